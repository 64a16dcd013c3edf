// What the format plug-ins share about a refused load: the message, whole however long the file's
// name, and how load ends where tryLoad reports.
//
// Included only by the plug-ins' own .cpp files. The functions are static so that each plug-in
// file gets its own copy: the fuzz build compiles one of them with exit renamed (fuzz/).
#pragma once

#include "image.h"
#include "image_failure.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// Lives in a function without setjmp (tryLoad); the decoders that jump write it through a pointer.
struct LoadFailure {
    std::string message;
};

static bool fail(LoadFailure* failure, const char* format, ...) __attribute__((format(printf, 2, 3)));
static bool fail(LoadFailure* failure, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    failure->message.assign(size > 0 ? size_t(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(&failure->message[0], size_t(size) + 1, format, again);
    va_end(again);
    return false;
}

// The image tryLoad gives, or its message on standard error (and to the failure hook) and the
// end of the process (-1).
template <typename Plugin> static Image* loadOrEnd(Plugin* plugin, const char* fileName) {
    std::string message;
    Image* image = plugin->tryLoad(fileName, &message);
    if (image == nullptr) {
        ReportImageFailure("%s", message.c_str());
        // Nothing with storage of its own may stay alive across exit (the fuzz build jumps out).
        std::string().swap(message);
        std::exit(-1);
    }
    return image;
}
