// What the fuzz build puts in place of the process exit and of the file and libpng calls in the
// PNG loader, so that a load which would end the process returns to the fuzz target instead,
// with the loader's open file and libpng structures released.
#pragma once

#include <csetjmp>

// Where tessarine_fuzz_exit jumps to; set with setjmp around each load.
extern std::jmp_buf g_LoaderExit;
// The code the loader passed to exit, for the last load that ended that way.
extern int g_LoaderExitCode;
// Open files and libpng read structures of the loader that are not yet released.
int LoaderResourcesHeld();
