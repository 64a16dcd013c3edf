// The program's entry point.
#include "frame_render.h"
#include "startup.h"
#include "win_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return RunTessarine(OnD3D10FrameRender, nullptr);
}
