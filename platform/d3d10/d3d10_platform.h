// Making a device over OpenGL 3.3 (offscreen or on the framework's context), its back buffer,
// and reading pixels back for tests and screenshots.
#pragma once

#include "d3d10.h"

#include <cstdint>
#include <vector>

// A device with its own headless EGL context and an offscreen back buffer (colour RGBA8, depth
// 24, stencil 8). HARDWARE is the default Mesa driver, REFERENCE is softpipe. Each device
// initialises and terminates its own EGL display, so devices of the two types can follow one
// another in one process; two live devices of different types at once are refused (E_FAIL).
HRESULT D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE driver, UINT width, UINT height, ID3D10Device** device);

// A device on the GL 3.3 core context that the caller has made current; the back buffer is the
// default framebuffer 0. The caller keeps the context current and alive until the device and
// every object made from it are released. The driver type is recorded only (the caller picked
// the driver when it made the context).
HRESULT D3D10CreateDeviceOnCurrentContext(D3D10_DRIVER_TYPE driver, UINT backBufferWidth,
                                          UINT backBufferHeight, ID3D10Device** device);

// After a window resize (framebuffer 0) or to reallocate the offscreen back buffer.
void D3D10ResizeBackBuffer(ID3D10Device* device, UINT width, UINT height);

// Owned by the device; no reference is added.
ID3D10RenderTargetView* D3D10GetBackBufferRenderTargetView(ID3D10Device* device);
ID3D10DepthStencilView* D3D10GetBackBufferDepthStencilView(ID3D10Device* device);

D3D10_DRIVER_TYPE D3D10GetDriverType(ID3D10Device* device);
// GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)" or "softpipe".
const char* D3D10GetRendererName(ID3D10Device* device);

// Makes the device's own context current (offscreen devices); a no-op for a device on the
// caller's context. Every device call does this itself; callers that issue GL of their own
// between device calls use it.
void D3D10MakeCurrent(ID3D10Device* device);

// The back buffer as RGBA8, top row first. For a window, read before the buffers are swapped.
HRESULT D3D10ReadBackBuffer(ID3D10Device* device, std::vector<uint8_t>* rgba, UINT* width, UINT* height);

// After a frame. A draw that used a program for the first time had the driver compile it then
// (llvmpipe compiles at the first draw, after an effect is made or reloaded), and the compiler's
// working memory now lies free in the heap, where the allocator keeps its pages resident: after a
// tile-set build has spread the heap, twenty reloads kept 20 MB that way. Those free pages go
// back to the kernel (glibc). Nothing happens after frames without such draws; true when it trimmed.
bool D3D10ReturnCompilerMemory(ID3D10Device* device);

// Waits until the device has run every command given so far (glFinish): a draw timed between
// two of these is timed whole, where llvmpipe's timer queries measure one bin only.
void D3D10WaitForIdle(ID3D10Device* device);

// Copies a rectangle of the back buffer into level 0 of an R8G8B8A8_UNORM texture of this device,
// at texel (0, 0), on the device's queue (no wait): what a comparison of two draws in one frame
// needs. x, y is the rectangle's lower-left corner counted from the bottom, and the texture's row
// 0 receives the rectangle's bottom row, as GL holds both; shaders read it back with texelFetch at
// gl_FragCoord. E_INVALIDARG for another texture or a rectangle outside either.
HRESULT D3D10CopyBackBufferToTexture(ID3D10Device* device, ID3D10Texture2D* texture, UINT x, UINT y, UINT width,
                                     UINT height);

// The way back: a rectangle of level 0 of such a texture into the back buffer at (toX, toY), both
// counted as GL counts them. No shader runs: the cheapest way to put a copied part back.
HRESULT D3D10CopyTextureToBackBuffer(ID3D10Device* device, ID3D10Texture2D* texture, UINT x, UINT y, UINT width,
                                     UINT height, UINT toX, UINT toY);

// Texture render targets are drawn exactly as the back buffer is, pixel for pixel. A window's
// back buffer is stored top row first, so its device's targets are too (true here): a shader's
// texelFetch then finds GL's row y of the frame at row height - 1 - y, and D3D10ReadTexture2D
// gives the top row first. D3D10CopyTextureToBackBuffer puts a target back as it was drawn.
bool D3D10TargetsTopRowFirst(ID3D10Device* device);

// Whether a pass with ReadsTarget = TRUE can run on this device: its shaders read the pixel of the
// target under the fragment (llvmpipe can, softpipe cannot). Apply of such a pass fails where not.
bool D3D10ReadsTargetInShaders(ID3D10Device* device);

// One level of one slice of a texture as the GL holds it: 4 bytes per texel, top row first
// (the first row uploaded), rows without gaps. E_INVALIDARG for a level or slice the texture
// does not have.
struct D3D10TextureReadback {
    UINT width = 0;
    UINT height = 0;
    UINT arraySize = 0;        // slices in the GL texture at this level
    UINT glTarget = 0;         // GL_TEXTURE_2D or GL_TEXTURE_2D_ARRAY
    UINT glInternalFormat = 0; // e.g. GL_RGBA8, GL_RGBA8UI
    UINT glMaxLevel = 0;       // GL_TEXTURE_MAX_LEVEL: the last level a sampler may reach
    std::vector<uint8_t> texels;
};
HRESULT D3D10ReadTexture2D(ID3D10Texture2D* texture, UINT mipLevel, UINT arraySlice,
                           D3D10TextureReadback* out);
