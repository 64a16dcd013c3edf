// The demo's real start-up driven by a script.
#include "scripted_demo.h"

#include "control_panel.h"
#include "frame_render.h"
#include "startup.h"

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <cstdlib>

namespace {

// Runs the demo's real start-up with a frame callback that draws first and then calls the next
// step, so a step sees the finished frame and its own changes show in the following one.
// RunScriptedDemo fills the script and its position, which the callback shares; the frame after
// the last step shuts the program down.
std::vector<DemoStep> g_Steps;
size_t g_NextStep = 0;

void CALLBACK ScriptedFrameRender(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime,
                                  void* pUserContext) {
    OnD3D10FrameRender(pd3dDevice, fTime, fElapsedTime, pUserContext);
    if (g_NextStep < g_Steps.size())
        g_Steps[g_NextStep++]();
    else
        DXUTShutdown(0);
}

} // namespace

ScriptedRun RunScriptedDemo(std::vector<DemoStep> steps, const WCHAR* options) {
    static bool s_Ran = false;
    if (s_Ran) {
        std::fprintf(stderr, "RunScriptedDemo: one run per process (ctest gives each test its own)\n");
        return {-1, 0};
    }
    s_Ran = true;
    g_Steps = std::move(steps);
    g_NextStep = 0;
    const int exitCode = RunTessarine(ScriptedFrameRender, options);
    return {exitCode, g_NextStep};
}

// To be called from inside a step: the callback has already advanced the position, so going back
// by one runs the same step again after the next frame.
void RepeatThisStep() {
    if (g_NextStep > 0)
        --g_NextStep;
}

void KeepSharedLibrariesLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos || line.find(".so", path) == std::string::npos)
            continue;
        // RTLD_NOLOAD loads nothing new; RTLD_NODELETE keeps a library that is already loaded in
        // memory after its last dlclose.
        dlopen(line.c_str() + path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

void SelectRow(CDXUTListBox* list, int row, int controlId) {
    list->SelectItem(row);
    OnControlEvent(EVENT_LISTBOX_SELECTION, controlId, list, nullptr);
}
