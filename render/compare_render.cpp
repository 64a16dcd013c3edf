// Drawing the comparison view.
#include "compare_render.h"

#include "release.h"

#include <algorithm>
#include <chrono>

namespace {

// An R8G8B8A8_UNORM texture that shaders sample; 0 levels is every level.
D3D10_TEXTURE2D_DESC SampledDesc(UINT width, UINT height, UINT levels, UINT bind = D3D10_BIND_SHADER_RESOURCE) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = levels;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = bind;
    return desc;
}

constexpr int kLensCells = 25; // pixels on a side that the lens shows; it is kLensZoom times that
constexpr int kLensZoom = 8;

ID3D10Effect* g_pCompareEffect = nullptr;
ID3D10EffectTechnique* g_GroundTruthTechnique = nullptr;
ID3D10EffectTechnique* g_CoverageTechnique = nullptr;
ID3D10EffectTechnique* g_DividerTechnique = nullptr;
ID3D10EffectTechnique* g_DifferenceTechnique = nullptr;
ID3D10EffectTechnique* g_DifferenceInPlaceTechnique = nullptr;
ID3D10EffectTechnique* g_LensTechnique = nullptr;

// Copies of the back buffer: the first technique's frame right of the divider (the difference
// where the device's shaders do not read their target), the pixels under the lens; or a target's
// colour.
struct FrameCopy {
    ID3D10Texture2D* texture = nullptr;
    ID3D10ShaderResourceView* view = nullptr;
    UINT width = 0, height = 0;

    void release() {
        ReleaseAndClear(view);
        ReleaseAndClear(texture);
        width = height = 0;
    }
    bool fit(ID3D10Device* device, UINT w, UINT h, UINT bind = D3D10_BIND_SHADER_RESOURCE) {
        if (texture && width == w && height == h)
            return true;
        release();
        const D3D10_TEXTURE2D_DESC desc = SampledDesc(w, h, 1, bind);
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture)) ||
            FAILED(device->CreateShaderResourceView(texture, nullptr, &view))) {
            release();
            return false;
        }
        width = w;
        height = h;
        return true;
    }
};
FrameCopy g_LeftCopy, g_LensCopy;
// Where the lens copied last stands, until it is drawn.
struct LensCells {
    int left = 0, bottom = 0; // the lens's lower-left corner, GL's pixels
    bool copied = false;
};
LensCells g_LensCells;

// The second technique's whole frame: a render target of the back buffer's size and formats,
// colour and depth, that the draw goes to in place of the back buffer.
struct FrameTarget {
    FrameCopy colour;
    ID3D10Texture2D* depth = nullptr;
    ID3D10RenderTargetView* target = nullptr;
    ID3D10DepthStencilView* depthTarget = nullptr;

    void release() {
        ReleaseAndClear(target);
        ReleaseAndClear(depthTarget);
        ReleaseAndClear(depth);
        colour.release();
    }
    bool fit(ID3D10Device* device, UINT w, UINT h) {
        if (target && colour.width == w && colour.height == h)
            return true;
        release();
        D3D10_TEXTURE2D_DESC desc = SampledDesc(w, h, 1, D3D10_BIND_DEPTH_STENCIL);
        desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        if (!colour.fit(device, w, h, D3D10_BIND_SHADER_RESOURCE | D3D10_BIND_RENDER_TARGET) ||
            FAILED(device->CreateRenderTargetView(colour.texture, nullptr, &target)) ||
            FAILED(device->CreateTexture2D(&desc, nullptr, &depth)) ||
            FAILED(device->CreateDepthStencilView(depth, nullptr, &depthTarget))) {
            release();
            return false;
        }
        return true;
    }
    // White and the far plane, as the back buffer is cleared, then the target of the draws.
    void clearAndBind(ID3D10Device* device) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        device->OMSetRenderTargets(1, &target, depthTarget);
        device->ClearRenderTargetView(target, white);
        // Depth and stencil together: a plain fill, where depth alone keeps each stencil byte.
        device->ClearDepthStencilView(depthTarget, D3D10_CLEAR_DEPTH | D3D10_CLEAR_STENCIL, 1.0f, 0);
    }
};
FrameTarget g_RightFrame;

ID3D10Texture2D* g_GroundTruth = nullptr;
ID3D10ShaderResourceView* g_GroundTruthRV = nullptr;

void SetResource(const char* name, ID3D10ShaderResourceView* view) {
    g_pCompareEffect->GetVariableByName(name)->AsShaderResource()->SetResource(view);
}

void SetFloat(const char* name, float value) {
    g_pCompareEffect->GetVariableByName(name)->AsScalar()->SetFloat(value);
}

void SetInt(const char* name, int value) {
    g_pCompareEffect->GetVariableByName(name)->AsScalar()->SetInt(value);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// From start, when nothing but the target's clear is waiting on the device, until the draw has
// run.
double TimedDraw(ID3D10Device* device, ID3D10EffectTechnique* technique, std::chrono::steady_clock::time_point start) {
    technique->GetPassByIndex(0)->Apply(0);
    device->DrawIndexed(6, 0, 0);
    D3D10WaitForIdle(device);
    return MillisecondsSince(start);
}

float ClipX(UINT pixels, UINT width) {
    return 2.0f * float(pixels) / float(width) - 1.0f;
}

void ClearBackBuffer(ID3D10Device* device) {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->ClearRenderTargetView(DXUTGetD3D10RenderTargetView(), white);
    device->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
}

std::vector<uint8_t> ReadFrame(ID3D10Device* device) {
    std::vector<uint8_t> rgba;
    D3D10ReadBackBuffer(device, &rgba, nullptr, nullptr);
    return rgba;
}

// A render target's frame as ReadFrame gives the back buffer's: top row first. A target that
// the device does not store top row first holds GL's bottom row first.
std::vector<uint8_t> ReadTarget(ID3D10Texture2D* texture, bool topRowFirst) {
    D3D10TextureReadback read;
    if (FAILED(D3D10ReadTexture2D(texture, 0, 0, &read)))
        return {};
    if (!topRowFirst) {
        const size_t row = size_t(read.width) * 4;
        for (UINT y = 0; y < read.height / 2; ++y)
            std::swap_ranges(read.texels.begin() + y * row, read.texels.begin() + (y + 1) * row,
                             read.texels.end() - (y + 1) * row);
    }
    return std::move(read.texels);
}

void DrawToBackBuffer(ID3D10Device* device) {
    ID3D10RenderTargetView* back[] = {DXUTGetD3D10RenderTargetView()};
    device->OMSetRenderTargets(1, back, DXUTGetD3D10DepthStencilView());
}

} // namespace

bool PrepareCompareEffect(ID3D10Device* pd3dDevice, std::string* message) {
    if (g_pCompareEffect)
        return true;
    WCHAR path[MAX_PATH];
    if (FAILED(DXUTFindDXSDKMediaFileCch(path, MAX_PATH, L"compare.fx"))) {
        *message = "The comparison needs compare.fx, which is not beside patchworks.fx.";
        return false;
    }
    if (FAILED(D3DX10CreateEffectFromFileW(path, nullptr, nullptr, "fx_4_0", 0, 0, pd3dDevice, nullptr, nullptr,
                                           &g_pCompareEffect, nullptr, nullptr))) {
        *message = "compare.fx does not compile; its errors are on standard error.";
        return false;
    }
    g_GroundTruthTechnique = g_pCompareEffect->GetTechniqueByName("RenderGroundTruth");
    g_CoverageTechnique = g_pCompareEffect->GetTechniqueByName("RenderCoverage");
    g_DividerTechnique = g_pCompareEffect->GetTechniqueByName("RenderDivider");
    g_DifferenceTechnique = g_pCompareEffect->GetTechniqueByName("RenderDifference");
    g_DifferenceInPlaceTechnique = g_pCompareEffect->GetTechniqueByName("RenderDifferenceInPlace");
    g_LensTechnique = g_pCompareEffect->GetTechniqueByName("RenderLens");
    if (!g_GroundTruthTechnique->IsValid() || !g_CoverageTechnique->IsValid() || !g_DividerTechnique->IsValid() ||
        !g_DifferenceTechnique->IsValid() || !g_DifferenceInPlaceTechnique->IsValid() ||
        !g_LensTechnique->IsValid()) {
        ReleaseAndClear(g_pCompareEffect);
        *message = "compare.fx lacks one of its six techniques.";
        return false;
    }
    if (g_GroundTruthRV)
        SetResource("GroundTruth", g_GroundTruthRV);
    return true;
}

bool DrawComparedSquare(ID3D10Device* pd3dDevice, const CompareDraw& request, CompareResult* result) {
    const DXGI_SURFACE_DESC* backBuffer = DXUTGetDXGIBackBufferSurfaceDesc();
    const UINT width = backBuffer->Width, height = backBuffer->Height;
    if (!g_RightFrame.fit(pd3dDevice, width, height))
        return false;
    g_pCompareEffect->GetVariableByName("Proj")->AsMatrix()->SetMatrix(request.proj);
    g_pCompareEffect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(request.view);
    ID3D10EffectTechnique* right = request.right ? request.right : g_GroundTruthTechnique;
    const bool topRowFirst = D3D10TargetsTopRowFirst(pd3dDevice);

    std::vector<uint8_t> coverage, leftFrame;
    if (request.measure) {
        g_CoverageTechnique->GetPassByIndex(0)->Apply(0);
        pd3dDevice->DrawIndexed(6, 0, 0);
        coverage = ReadFrame(pd3dDevice);
        ClearBackBuffer(pd3dDevice);
    }

    // Each technique draws its whole frame over the window with the same camera, as a frame
    // without the comparison draws it: a clear of its target, then the square, timed together
    // (llvmpipe does the clear in the draw's own pass over each tile, as it does in that frame).
    // The first into the back buffer, whose clear the frame has given, where it stays left of the
    // divider; the second into its target.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    result->leftMs = TimedDraw(pd3dDevice, request.left, start);
    if (request.measure)
        leftFrame = ReadFrame(pd3dDevice);
    const Clock::time_point rightStart = Clock::now();
    g_RightFrame.clearAndBind(pd3dDevice);
    result->rightMs = TimedDraw(pd3dDevice, right, rightStart);
    DrawToBackBuffer(pd3dDevice);
    result->measured = request.measure;
    if (request.measure)
        result->comparison = CompareFrames(leftFrame, ReadTarget(g_RightFrame.colour.texture, topRowFirst),
                                           CoverageMask(coverage));

    const UINT divider = UINT(std::clamp(request.divider, 0, int(width)));
    const UINT dividerEnd = std::min(width, divider + 2);
    const UINT shown = width - dividerEnd;
    // The split puts the second frame back by a copy, which runs no shader. The difference is
    // drawn over the first frame's part, reading it where it lies where the device lets shaders
    // read their target, elsewhere from a copy of it. The divider is drawn over either.
    const bool inPlace = D3D10ReadsTargetInShaders(pd3dDevice);
    const bool difference =
        request.difference && shown > 0 &&
        (inPlace || (g_LeftCopy.fit(pd3dDevice, width, height) &&
                     SUCCEEDED(D3D10CopyBackBufferToTexture(pd3dDevice, g_LeftCopy.texture, dividerEnd, 0, shown,
                                                            height))));
    if (difference) {
        SetResource("Right", g_RightFrame.colour.view);
        SetInt("RightTopRowFirst", topRowFirst ? 1 : 0);
        SetFloat("PassClipX", ClipX(dividerEnd, width));
        SetFloat("PassEndClipX", 1.0f);
        SetFloat("RightStartU", float(dividerEnd) / float(width));
        if (!inPlace) {
            SetResource("Left", g_LeftCopy.view);
            SetFloat("LeftEndU", float(shown) / float(g_LeftCopy.width));
        }
        (inPlace ? g_DifferenceInPlaceTechnique : g_DifferenceTechnique)->GetPassByIndex(0)->Apply(0);
        pd3dDevice->DrawIndexed(6, 0, 0);
        // The next frame may take the target again.
        SetResource("Right", nullptr);
    } else if (shown > 0) {
        D3D10CopyTextureToBackBuffer(pd3dDevice, g_RightFrame.colour.texture, dividerEnd, 0, shown, height,
                                     dividerEnd, 0);
    }
    if (dividerEnd > divider) {
        SetFloat("Divider", float(divider));
        SetFloat("PassClipX", ClipX(divider, width));
        SetFloat("PassEndClipX", ClipX(dividerEnd, width));
        g_DividerTechnique->GetPassByIndex(0)->Apply(0);
        pd3dDevice->DrawIndexed(6, 0, 0);
    }
    D3D10WaitForIdle(pd3dDevice);
    result->totalMs = MillisecondsSince(start);
    return true;
}

double DrawTimedSquare(ID3D10Device* pd3dDevice, ID3D10EffectTechnique* technique) {
    return TimedDraw(pd3dDevice, technique, std::chrono::steady_clock::now());
}

bool CopyMagnifierCells(ID3D10Device* pd3dDevice, int x, int y) {
    const DXGI_SURFACE_DESC* backBuffer = DXUTGetDXGIBackBufferSurfaceDesc();
    const int width = int(backBuffer->Width), height = int(backBuffer->Height);
    g_LensCells = LensCells();
    if (width < kLensCells || height < kLensCells)
        return false;
    // GL counts rows from the bottom; the cells around the cursor stay inside the back buffer.
    const int glY = height - 1 - y;
    const int left = std::clamp(x - kLensCells / 2, 0, width - kLensCells);
    const int bottom = std::clamp(glY - kLensCells / 2, 0, height - kLensCells);
    if (!g_LensCopy.fit(pd3dDevice, kLensCells, kLensCells) ||
        FAILED(D3D10CopyBackBufferToTexture(pd3dDevice, g_LensCopy.texture, UINT(left), UINT(bottom), kLensCells,
                                            kLensCells)))
        return false;
    // The cell of the cursor's pixel is centred on the cursor, as far as the window lets it: it
    // covers columns x - 4 to x + 3 and rows y - 4 to y + 3, which are GL's rows glY + 4 down to
    // glY - 3.
    const int side = kLensCells * kLensZoom;
    g_LensCells.left = std::clamp(x - (x - left) * kLensZoom - kLensZoom / 2, 2, std::max(2, width - side - 2));
    g_LensCells.bottom =
        std::clamp(glY - (glY - bottom) * kLensZoom - (kLensZoom / 2 - 1), 2, std::max(2, height - side - 2));
    g_LensCells.copied = true;
    return true;
}

void DrawMagnifierLens(ID3D10Device* pd3dDevice) {
    if (!g_LensCells.copied)
        return;
    g_LensCells.copied = false;
    SetResource("Lens", g_LensCopy.view);
    SetFloat("LensLeft", float(g_LensCells.left));
    SetFloat("LensBottom", float(g_LensCells.bottom));
    SetFloat("LensCells", float(kLensCells));
    SetFloat("LensZoom", float(kLensZoom));
    g_LensTechnique->GetPassByIndex(0)->Apply(0);
    pd3dDevice->DrawIndexed(6, 0, 0);
}

bool CanMakeGroundTruth(ID3D10Device* pd3dDevice, UINT side) {
    // Past the largest side any device makes, the answer is known without asking (the device
    // would log its refusal at every pick of the row).
    if (side > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION)
        return false;
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(side, side, 0);
    return pd3dDevice->CreateTexture2D(&desc, nullptr, nullptr) == S_FALSE;
}

HRESULT CreateChainTexture(ID3D10Device* pd3dDevice, const LevelChain& chain, ID3D10Texture2D** texture,
                           ID3D10ShaderResourceView** view) {
    const std::vector<SubresourceData> levels = LevelSubresources(chain);
    std::vector<D3D10_SUBRESOURCE_DATA> init;
    for (const SubresourceData& level : levels)
        init.push_back({level.pSysMem, level.SysMemPitch, 0});
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(chain[0]->getWidth(), chain[0]->getHeight(), UINT(chain.size()));
    HRESULT hr = pd3dDevice->CreateTexture2D(&desc, init.data(), texture);
    if (FAILED(hr))
        return hr;
    hr = pd3dDevice->CreateShaderResourceView(*texture, nullptr, view);
    if (FAILED(hr))
        ReleaseAndClear(*texture);
    return hr;
}

bool CreateGroundTruthTexture(ID3D10Device* pd3dDevice, const LevelChain& chain) {
    ReleaseGroundTruthTexture();
    if (FAILED(CreateChainTexture(pd3dDevice, chain, &g_GroundTruth, &g_GroundTruthRV)))
        return false;
    if (g_pCompareEffect)
        SetResource("GroundTruth", g_GroundTruthRV);
    return true;
}

bool HasGroundTruthTexture() {
    return g_GroundTruthRV != nullptr;
}

size_t GroundTruthTextureBytes() {
    if (!g_GroundTruth)
        return 0;
    D3D10_TEXTURE2D_DESC desc;
    g_GroundTruth->GetDesc(&desc);
    size_t bytes = 0;
    for (UINT l = 0; l < desc.MipLevels; ++l)
        bytes += size_t(std::max<UINT>(1, desc.Width >> l)) * std::max<UINT>(1, desc.Height >> l) * 4;
    return bytes;
}

void ReleaseGroundTruthTexture() {
    if (g_pCompareEffect)
        SetResource("GroundTruth", nullptr);
    ReleaseAndClear(g_GroundTruthRV);
    ReleaseAndClear(g_GroundTruth);
}

void ReleaseCompareObjects() {
    ReleaseGroundTruthTexture();
    g_RightFrame.release();
    g_LeftCopy.release();
    g_LensCopy.release();
    ReleaseAndClear(g_pCompareEffect);
    g_GroundTruthTechnique = g_CoverageTechnique = g_DividerTechnique = g_DifferenceTechnique =
        g_DifferenceInPlaceTechnique = g_LensTechnique = nullptr;
}
