// The demo's real start-up driven by a script: one step after each frame, then shutdown.
#pragma once

#include "DXUT.h"

#include <cstddef>
#include <functional>
#include <vector>

using DemoStep = std::function<void()>;

struct ScriptedRun {
    int exitCode;
    size_t stepsRun;
};

// Runs RunTessarine with a frame callback that draws the frame as the program does and then
// runs the step of that frame's index; after the last step the framework shuts down. Steps may
// add callbacks of their own. The controls are built once per process, so this runs once.
ScriptedRun RunScriptedDemo(std::vector<DemoStep> steps, const WCHAR* options = L"-noerrormsgboxes");

// Called from a step: that step runs again after the next frame instead of the following one,
// for steps that wait for something (each wait should bound its own frames).
void RepeatThisStep();

// The GL driver is loaded anew with each device and unloaded with it; what it leaks would then be
// reported from an unknown module, which no suppression can name. Called from a step (once the
// driver is in), this holds every loaded library, so that its blocks keep their names.
void KeepSharedLibrariesLoaded();

// Picks a row of a list and raises the list's selection event, as a click does.
void SelectRow(CDXUTListBox* list, int row, int controlId);
