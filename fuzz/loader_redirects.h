// Included first into the fuzz build's copy of png_format.cpp (and nowhere else): after the
// system headers are in, the loader's calls of exit, fopen, fclose and libpng's read-structure
// functions are renamed to the stand-ins of loader_hooks.cpp.
#pragma once

#include <png.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
[[noreturn]] void tessarine_fuzz_exit(int code) noexcept;
std::FILE* tessarine_fuzz_fopen(const char* name, const char* mode);
int tessarine_fuzz_fclose(std::FILE* file);
png_structp tessarine_fuzz_png_create_read_struct(png_const_charp version, png_voidp errorPointer,
                                                  png_error_ptr onError, png_error_ptr onWarning);
png_infop tessarine_fuzz_png_create_info_struct(png_const_structrp png);
void tessarine_fuzz_png_destroy_read_struct(png_structpp png, png_infopp info, png_infopp endInfo);
}

// The loader spells them std::exit, std::fopen, std::fclose.
namespace std {
using ::tessarine_fuzz_exit;
using ::tessarine_fuzz_fclose;
using ::tessarine_fuzz_fopen;
} // namespace std

#define exit tessarine_fuzz_exit
#define fopen tessarine_fuzz_fopen
#define fclose tessarine_fuzz_fclose
#define png_create_read_struct tessarine_fuzz_png_create_read_struct
#define png_create_info_struct tessarine_fuzz_png_create_info_struct
#define png_destroy_read_struct tessarine_fuzz_png_destroy_read_struct
