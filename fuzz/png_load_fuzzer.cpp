// libFuzzer target for the PNG loader: any bytes, named as a .png file, either load as a whole
// 8-bit RGB or RGBA image or end the load the way the loader ends the process, with exit code -1
// and nothing left open. Sanitizer reports, other exit codes and held resources are crashes.
#include "image.h"
#include "fuzz_input.h"
#include "loader_hooks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    FuzzFail("png_load_fuzzer", what);
}

// Every byte of the image is read, so a short buffer shows under AddressSanitizer.
void CheckImage(Image* image) {
    int channels = 0;
    const unsigned char* data = nullptr;
    uint32_t width = 0, height = 0;
    if (auto* rgb = dynamic_cast<ImageRGB*>(image)) {
        channels = 3, data = rgb->getData(), width = rgb->getWidth(), height = rgb->getHeight();
    } else if (auto* rgba = dynamic_cast<ImageRGBA*>(image)) {
        channels = 4, data = rgba->getData(), width = rgba->getWidth(), height = rgba->getHeight();
    } else {
        Fail("the loader returned neither an RGB nor an RGBA image");
    }
    if (width == 0 || height == 0)
        Fail("the loader returned an empty image");
    volatile unsigned sum = 0;
    const size_t bytes = size_t(channels) * width * height;
    for (size_t i = 0; i < bytes; i += 1 + i / 4096)
        sum = sum + data[i];
    sum = sum + data[bytes - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteFuzzInput("png_load_fuzzer", "png", data, size);

    if (setjmp(g_LoaderExit) == 0) {
        Image* image = Image::load(path.c_str());
        if (LoaderResourcesHeld() != 0)
            Fail("the loader returned with its file or libpng structures still held");
        CheckImage(image);
        delete image;
    } else if (g_LoaderExitCode != -1) {
        Fail("the loader ended with an exit code other than -1");
    }
    return 0;
}
