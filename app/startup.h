// Start-up: the control panel, the framework, the window, the device and the main loop.
#pragma once

#include "DXUT.h"

// Runs the demo until its window closes and returns the framework's exit code. The frame
// callback is OnD3D10FrameRender in the program; tests pass one that wraps it.
// extraCommandLine is added to the process's own options.
int RunTessarine(LPDXUTCALLBACKD3D10FRAMERENDER frameRender, const WCHAR* extraCommandLine);
