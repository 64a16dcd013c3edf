// How the image library reports a failure before it ends the process.
#pragma once

#include <cstdarg>

// Called with the whole message after it has gone to standard error, just before the library ends
// the process with -1; the demo shows it in a box. Null, the default: nothing more happens.
using ImageFailureHook = void (*)(const char* message);
void SetImageFailureHook(ImageFailureHook hook);

// Writes the message to standard error exactly as formatted (no line end is added) and hands it to
// the hook. The caller then ends the process.
void ReportImageFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportImageFailureV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
