// Draws Dear ImGui draw lists (the framework's controls and the D3DX text) with OpenGL 3.3.
#pragma once

#include <imgui.h>

#include <vector>

struct ImFontAtlas;

// GL objects live on the context that was current at create(); destroy() must run on that same
// context, before it goes away. Both are safe to call twice.
class DrawListRenderer {
  public:
    DrawListRenderer() = default;
    DrawListRenderer(const DrawListRenderer&) = delete;
    DrawListRenderer& operator=(const DrawListRenderer&) = delete;
    ~DrawListRenderer(); // only forgets the names: the context may already be gone

    bool create();
    void destroy();
    bool valid() const { return program_ != 0; }

    // Draws in pixel coordinates of the current viewport, origin top left. The state it needs is
    // set through the GL state shadow (gl_state.h), so the device layer sees what it changed.
    void render(const ImDrawList& list);

  private:
    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned buffer_ = 0; // a list's vertices, then its indices
    unsigned sampler_ = 0;
    int projectionLocation_ = -1;
    float projectionSize_[2] = {-1, -1}; // the viewport the uploaded projection is for
    std::vector<unsigned char> upload_;  // kept from list to list so that it is allocated once
};

// The atlas's alpha mask as a GL texture on the current context; returns the GL name (0 on failure)
// and records it as the atlas's texture id.
unsigned CreateAtlasTexture(ImFontAtlas& atlas);
void DestroyAtlasTexture(ImFontAtlas& atlas);

// Current viewport size in pixels.
ImVec2 CurrentViewportSize();
