// The program's entry point.
#include "frame_render.h"
#include "startup.h"
#include "tileset_worker.h"
#include "win_main.h"

#include <cstdio>
#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const int exitCode = RunTessarine(OnD3D10FrameRender, nullptr);
    // A read that would not stop still runs on its own thread: ending without the program's
    // destructors keeps it from meeting a state being torn down.
    if (TileSetWorker::RunningJobs() > 0) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
