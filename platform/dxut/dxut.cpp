// The application framework over SDL2 and Dear ImGui (placeholder).
#include "DXUT.h"

void DXUTShutdown(int) {}
