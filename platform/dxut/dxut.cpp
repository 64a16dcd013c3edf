// The framework's core: its state, DXUTInit with the command line, the program's options and the
// callbacks it registers.
#include "framework_state.h"

#include "message_box.h"
#include "process_arguments.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace framework_core;

namespace framework_core {

State& state() {
    static State s;
    return s;
}

std::string narrow(const WCHAR* text) {
    return text ? WideToUtf8(text) : std::string();
}

// Framework failures: a box (or standard error) with the reason, and the exit code kept.
void reportFailure(const std::string& text, int exitCode) {
    State& s = state();
    MessageBoxA(nullptr, text.c_str(), s.title.c_str(), MB_ICONERROR);
    if (!s.failureRecorded) {
        s.exitCode = exitCode;
        s.failureRecorded = true;
    }
}

bool usable() {
    State& s = state();
    if (!s.initialised) {
        std::fprintf(stderr, "DXUT: DXUTInit must come first\n");
        if (!s.failureRecorded) {
            s.exitCode = DXUT_EXIT_NOT_INITIALISED;
            s.failureRecorded = true;
        }
        return false;
    }
    return !s.unusable && !s.shutDown;
}

} // namespace framework_core

namespace {

// Declared by the program before DXUTInit, which starts every other piece of state afresh.
std::vector<DXUTProgramOption>& programOptions() {
    static std::vector<DXUTProgramOption> options;
    return options;
}

bool parentFolderExists(const std::string& file) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return true;
    struct stat st {};
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace


HRESULT DXUTInit(bool bParseCommandLine, bool bShowMsgBoxOnError, const WCHAR* strExtraCommandLineParams,
                 bool) {
    State& s = state();
    if (s.window || s.device)
        DXUTShutdown(0);
    s = State{};
    s.initialised = true;
    s.showMsgBoxes = bShowMsgBoxOnError;
    SetMessageBoxesShown(bShowMsgBoxOnError);
    s.startCounter = SDL_GetPerformanceCounter();

    std::vector<std::string> arguments;
    if (bParseCommandLine) {
        arguments = GetProcessArguments();
        for (const std::string& extra : SplitCommandLine(narrow(strExtraCommandLineParams)))
            arguments.push_back(extra);
    }
    std::string error;
    const bool parsed = ParseDXUTCommandLine(arguments, &s.commandLine, &error, programOptions());
    // A run scripted with -quitafterframe ends by itself, with nobody to dismiss a box: a box would
    // hold it for good (under Xvfb, for ever). Its errors go to standard error, its exit code at once.
    if (s.commandLine.noErrorMsgBoxes || (parsed && s.commandLine.quitAfterFrame > 0)) {
        s.showMsgBoxes = false;
        SetMessageBoxesShown(false);
    }
    if (!parsed || s.commandLine.help) {
        // No frame is drawn, so the screenshot is not tried and nothing is said of it.
        s.commandLine.screenshot.clear();
        s.unusable = true;
        s.failureRecorded = true;
        if (!parsed) {
            std::fprintf(stderr, "DXUT: %s\n%s", error.c_str(), DXUTCommandLineUsage(programOptions()).c_str());
            s.exitCode = DXUT_EXIT_BAD_COMMAND_LINE;
            return E_INVALIDARG;
        }
        std::fputs(DXUTCommandLineUsage(programOptions()).c_str(), stdout);
        std::fflush(stdout);
        s.exitCode = DXUT_EXIT_OK;
        return S_FALSE;
    }
    if (!s.commandLine.screenshot.empty() && !parentFolderExists(s.commandLine.screenshot)) {
        // Not made: a typing error in the name would otherwise leave folders behind. The reason is
        // the message, also in the box of an interactive start; the screenshot is not tried, so
        // nothing else is said of it.
        // Said as the other command-line errors are, the usage after it; the box has the reason alone.
        const std::string reason = "option -screenshot:" + s.commandLine.screenshot +
                                   " names a folder that does not exist, so no frame can be written there (the "
                                   "folder is not made)";
        std::fprintf(stderr, "DXUT: %s\n%s", reason.c_str(), DXUTCommandLineUsage(programOptions()).c_str());
        std::fflush(stderr);
        if (GetMessageBoxesShown())
            ShowSdlMessageBox(SDL_MESSAGEBOX_ERROR, s.title.c_str(), reason.c_str());
        if (!s.failureRecorded) {
            s.exitCode = DXUT_EXIT_BAD_COMMAND_LINE;
            s.failureRecorded = true;
        }
        s.commandLine.screenshot.clear();
        s.unusable = true;
        return E_INVALIDARG;
    }
    return S_OK;
}

void DXUTAddProgramOption(const char* name, const char* valueName, const char* description,
                          std::function<std::string(const std::string& value)> check) {
    for (const DXUTProgramOption& option : programOptions())
        if (option.name == name)
            return;
    programOptions().push_back({name, valueName, description, std::move(check)});
}

std::vector<std::string> DXUTGetProgramOptionValues(const char* name) {
    const auto& values = state().commandLine.programValues;
    const auto found = values.find(name);
    return found == values.end() ? std::vector<std::string>() : found->second;
}

void DXUTSetCallbackDeviceChanging(LPDXUTCALLBACKMODIFYDEVICESETTINGS cb, void* ctx) {
    state().callbacks.deviceChanging = cb;
    state().callbacks.deviceChangingContext = ctx;
}
void DXUTSetCallbackMsgProc(LPDXUTCALLBACKMSGPROC cb, void* ctx) {
    state().callbacks.msgProc = cb;
    state().callbacks.msgProcContext = ctx;
}
void DXUTSetCallbackKeyboard(LPDXUTCALLBACKKEYBOARD cb, void* ctx) {
    state().callbacks.keyboard = cb;
    state().callbacks.keyboardContext = ctx;
}
void DXUTSetCallbackFrameMove(LPDXUTCALLBACKFRAMEMOVE cb, void* ctx) {
    state().callbacks.frameMove = cb;
    state().callbacks.frameMoveContext = ctx;
}
void DXUTSetCallbackMouse(LPDXUTCALLBACKMOUSE cb, bool bIncludeMouseMove, void* ctx) {
    state().callbacks.mouse = cb;
    state().callbacks.mouseIncludesMoves = bIncludeMouseMove;
    state().callbacks.mouseContext = ctx;
}
void DXUTSetCallbackD3D10DeviceAcceptable(LPDXUTCALLBACKISD3D10DEVICEACCEPTABLE cb, void* ctx) {
    state().callbacks.acceptable = cb;
    state().callbacks.acceptableContext = ctx;
}
void DXUTSetCallbackD3D10DeviceCreated(LPDXUTCALLBACKD3D10DEVICECREATED cb, void* ctx) {
    state().callbacks.created = cb;
    state().callbacks.createdContext = ctx;
}
void DXUTSetCallbackD3D10SwapChainResized(LPDXUTCALLBACKD3D10SWAPCHAINRESIZED cb, void* ctx) {
    state().callbacks.resized = cb;
    state().callbacks.resizedContext = ctx;
}
void DXUTSetCallbackD3D10FrameRender(LPDXUTCALLBACKD3D10FRAMERENDER cb, void* ctx) {
    state().callbacks.frameRender = cb;
    state().callbacks.frameRenderContext = ctx;
}
void DXUTSetCallbackD3D10SwapChainReleasing(LPDXUTCALLBACKD3D10SWAPCHAINRELEASING cb, void* ctx) {
    state().callbacks.releasing = cb;
    state().callbacks.releasingContext = ctx;
}
void DXUTSetCallbackD3D10DeviceDestroyed(LPDXUTCALLBACKD3D10DEVICEDESTROYED cb, void* ctx) {
    state().callbacks.destroyed = cb;
    state().callbacks.destroyedContext = ctx;
}

bool DXUTGetShowMsgBoxOnError() {
    return state().showMsgBoxes;
}
