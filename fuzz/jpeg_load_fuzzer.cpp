// libFuzzer target for the JPEG loader: any bytes, named as a .jpg file, either load as a whole
// 8-bit RGB image of the size the file declares or are refused with the loader's message and
// nothing left open. The loader is driven through tryLoad, which reports what load would end the
// process with, so no exit needs catching; sanitizer reports and leaks are crashes.
#include "fuzz_input.h"
#include "image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what) {
    FuzzFail("jpeg_load_fuzzer", what);
}

// The lowest free descriptor: it moves when the loader leaves its file open.
int LowestFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteFuzzInput("jpeg_load_fuzzer", "jpg", data, size);

    const int freeBefore = LowestFreeDescriptor();
    std::string message;
    Image* image = Image::tryLoad(path.c_str(), &message);
    if (LowestFreeDescriptor() != freeBefore)
        Fail("the loader left its file open");
    if (image == nullptr) {
        if (message.rfind("ImageFormat_JPEG::load - ", 0) != 0)
            Fail("a refusal without the loader's message");
        return 0;
    }
    auto* rgb = dynamic_cast<ImageRGB*>(image);
    if (rgb == nullptr || rgb->getWidth() == 0 || rgb->getHeight() == 0)
        Fail("the loader returned something other than a whole RGB image");
    // Every byte is read, so a short buffer shows under AddressSanitizer.
    volatile unsigned sum = 0;
    const size_t bytes = size_t(3) * rgb->getWidth() * rgb->getHeight();
    for (size_t i = 0; i < bytes; ++i)
        sum = sum + rgb->getData()[i];
    delete image;
    return 0;
}
