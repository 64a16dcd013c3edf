// The image library's failure report: standard error first, then the hook.
#include "image_failure.h"

#include <cstdio>
#include <string>

namespace {
ImageFailureHook g_Hook = nullptr;
}

void SetImageFailureHook(ImageFailureHook hook) {
    g_Hook = hook;
}

void ReportImageFailureV(const char* format, va_list args) {
    va_list again;
    // The sizing pass uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    // A formatting error gives a negative size and so an empty message, which the hook still
    // receives.
    std::string message(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    std::fputs(message.c_str(), stderr);
    // Flushed first, so the text is out even if the hook blocks.
    std::fflush(stderr);
    if (g_Hook)
        g_Hook(message.c_str());
}

void ReportImageFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ReportImageFailureV(format, args);
    va_end(args);
}
