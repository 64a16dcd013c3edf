// Whole-file PNG writing.
#include "png_output.h"

#include "png_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates a new, empty temporary file beside `path` under a name of its own; returns the name,
// or an empty string with errno set.
std::string CreateTemporaryBeside(const std::string& path) {
    // The process id keeps processes apart and the atomic counter keeps threads apart: x.png
    // becomes x.png.part-4242-0, then x.png.part-4242-1.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the open fail if the name exists, so another file is never taken over.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a name already in use is worth another try; after 100 of them errno is still
        // EEXIST.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
    return path + ": cannot write (" + reason + ")";
}

} // namespace

bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, std::string* error) {
    // In the same folder, so that the rename below does not have to cross file systems.
    const std::string partial = CreateTemporaryBeside(path);
    if (partial.empty()) {
        *error = CannotWrite(path, std::strerror(errno));
        return false;
    }
    std::string reason;
    if (!writePng8(partial, width, height, channels, pixels, &reason)) {
        std::remove(partial.c_str());
        *error = CannotWrite(path, reason);
        return false;
    }
    // Replaces an existing file in one step: readers see the old picture or the new one.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = CannotWrite(path, std::strerror(errno));
        // Comes after the message is built, because remove may change errno.
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

bool CanWriteBeside(const std::string& path, std::string* error) {
    const std::string probe = CreateTemporaryBeside(path);
    if (probe.empty()) {
        *error = CannotWrite(path, std::strerror(errno));
        return false;
    }
    // Only the probe is removed; a file already at `path` is not touched.
    std::remove(probe.c_str());
    return true;
}
