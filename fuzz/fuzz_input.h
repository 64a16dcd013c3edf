// The fuzz targets' input: the loaders read files by name and pick the plug-in by extension, so
// each input is written to one file of the process, named for the format, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Ends the run as a crash, with what went wrong.
[[noreturn]] inline void FuzzFail(const char* target, const char* what) {
    std::fprintf(stderr, "\n%s: %s\n", target, what);
    std::abort();
}

// Writes the input to $TMPDIR/tessarine_fuzz_PID.EXTENSION and returns that path.
inline const std::string& WriteFuzzInput(const char* target, const char* extension, const uint8_t* data,
                                         size_t size) {
    struct InputFile {
        std::string path;
        explicit InputFile(const char* ext) {
            const char* dir = std::getenv("TMPDIR");
            path = std::string(dir && *dir ? dir : "/tmp") + "/tessarine_fuzz_" + std::to_string(getpid()) + "." +
                   ext;
        }
        ~InputFile() { std::remove(path.c_str()); }
    };
    static const InputFile file(extension);
    std::FILE* out = std::fopen(file.path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        FuzzFail(target, "cannot write the input file");
    return file.path;
}
