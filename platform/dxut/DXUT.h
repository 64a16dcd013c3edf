// The application framework over SDL2 and Dear ImGui (placeholder: shutdown only, for now).
#pragma once

void DXUTShutdown(int nExitCode = 0);
