// Stand-ins for exit, fopen, fclose and libpng's read-structure calls, which the fuzz build's
// copy of the PNG loader calls under these names (see fuzz/CMakeLists.txt). They track what the
// loader holds, so that when it ends a load with exit(-1) the fuzz target can release it and go
// on, and a real leak still shows.
#include "loader_hooks.h"

#include <png.h>

#include <cstdio>

std::jmp_buf g_LoaderExit;
int g_LoaderExitCode = 0;

namespace {

std::FILE* g_File = nullptr;
png_structp g_Png = nullptr;
png_infop g_Infos[2] = {nullptr, nullptr};

void releaseHeld() {
    if (g_Png) {
        png_destroy_read_struct(&g_Png, &g_Infos[0], &g_Infos[1]);
        g_Png = nullptr;
        g_Infos[0] = g_Infos[1] = nullptr;
    }
    if (g_File) {
        std::fclose(g_File);
        g_File = nullptr;
    }
}

} // namespace

int LoaderResourcesHeld() {
    return (g_File ? 1 : 0) + (g_Png ? 1 : 0);
}

extern "C" {

// The loader's failures all end here; longjmp leaves only frames with trivially destructible
// locals (the loader keeps no C++ object alive across its failure points).
[[noreturn]] void tessarine_fuzz_exit(int code) noexcept {
    g_LoaderExitCode = code;
    releaseHeld();
    std::longjmp(g_LoaderExit, 1);
}

std::FILE* tessarine_fuzz_fopen(const char* name, const char* mode) {
    g_File = std::fopen(name, mode);
    return g_File;
}

int tessarine_fuzz_fclose(std::FILE* file) {
    if (file == g_File)
        g_File = nullptr;
    return std::fclose(file);
}

png_structp tessarine_fuzz_png_create_read_struct(png_const_charp version, png_voidp errorPointer,
                                                  png_error_ptr onError, png_error_ptr onWarning) {
    g_Png = png_create_read_struct(version, errorPointer, onError, onWarning);
    g_Infos[0] = g_Infos[1] = nullptr;
    return g_Png;
}

png_infop tessarine_fuzz_png_create_info_struct(png_const_structrp png) {
    png_infop info = png_create_info_struct(png);
    if (png == g_Png)
        (g_Infos[0] ? g_Infos[1] : g_Infos[0]) = info;
    return info;
}

void tessarine_fuzz_png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo) {
    if (png && *png == g_Png) {
        g_Png = nullptr;
        g_Infos[0] = g_Infos[1] = nullptr;
    }
    png_destroy_read_struct(png, info, endInfo);
}

} // extern "C"
