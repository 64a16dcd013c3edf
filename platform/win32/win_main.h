// The Win32-style entry point that the system defines and the layer's main() calls.
#pragma once

#include "win_user.h"

// Defined by the program. hInstance and hPrevInstance are null; lpCmdLine holds the arguments
// after the program name, separated by single spaces.
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
