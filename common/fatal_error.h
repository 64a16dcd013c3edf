// The fatal-error helper of device creation, effect loading and texture binding.
#pragma once

#include <string>

// Cleared by tests: the text then goes to standard error only, as it does after the framework's
// -noerrormsgboxes (DXUTGetShowMsgBoxOnError false) and wherever there is no display.
extern bool g_ShowErrorMessageBoxes;

// Writes the text (the failing call written out) to standard error, shows it in a box captioned
// "DX10 Error" with the error icon, shuts the framework down and ends the process with -1.
[[noreturn]] void FatalDX10Error(const char* text);
// The same with `boxDetail` below the text in the box alone: standard error has the text as
// above, and the detail, where the caller has written it already.
[[noreturn]] void FatalDX10Error(const char* text, const std::string& boxDetail);

// The box of a fatal error, with the error icon and no owner window, when boxes are on and a display
// exists; otherwise nothing. Writes nothing to standard error: the caller has.
void ShowFatalErrorBox(const char* caption, const char* text);
