// Draws Dear ImGui draw lists (the framework's controls and the D3DX text) with OpenGL 3.3.
#pragma once

#include <imgui.h>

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

    // Draws in pixel coordinates of the current viewport, origin top left. Every piece of GL state
    // that this touches is put back afterwards, so the device layer's own state tracking stays right.
    void render(const ImDrawList& list);

  private:
    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    unsigned sampler_ = 0;
    int projectionLocation_ = -1;
    int textureLocation_ = -1;
};

// The atlas's alpha mask as a GL texture on the current context; returns the GL name (0 on failure)
// and records it as the atlas's texture id.
unsigned CreateAtlasTexture(ImFontAtlas& atlas);
void DestroyAtlasTexture(ImFontAtlas& atlas);

// Current viewport size in pixels.
ImVec2 CurrentViewportSize();
