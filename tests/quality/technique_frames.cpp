// The square drawn offscreen with each technique and with the references.
#include "technique_frames.h"

#include "compare_render.h"
#include "d3d10_platform.h"
#include "frame_render.h"
#include "release.h"
#include "tile_map.h"
#include "tile_resources.h"
#include "tile_set.h"
#include "trackball.h"
#include "virtual_texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Draws one textured square into an offscreen back buffer, once per call, so that callers can read
// the pixels back or time the draw. The constructor makes the device, builds the tile textures
// into the tile builder's globals, then loads two effects and binds those globals to them. setView
// stores a camera matrix that stays in force for later draws. draw and timedDraw both go through
// prepare, which clears the targets and sets every input, and frame then returns what the last
// draw left. Setup errors end the process instead of being returned.
const SquareView kSquareViews[3] = {
    {"start", 1.0f, 0.0f},
    {"zoomed-out", 8.0f, 0.0f},
    {"tilted", 1.0f, 60.0f},
};
const SquareView kFarView = {"far", 24.0f, 0.0f};
const SquareView kCornerView = {"corner", 2.0f, 0.0f, -0.8f, 0.6f};
const SquareView kCloseView = {"close", 0.25f, 0.0f};
const SquareView kCloseTiltedView = {"close-tilted", 0.25f, 60.0f};

namespace {

// Indexed by the value of Technique, so the order here must match the enum. The strings are also
// the names looked up in the effect files, so a changed entry makes prepare end the process.
const char* const kTechniqueNames[kTechniqueCount] = {
    "RenderTileMap",
    "RenderInterpolatedTileMap",
    "RenderInterpolatedTileMapConditional",
    "RenderPackedTileMap",
    "RenderStochasticTexture",
    "RenderBaseline",
    "RenderGroundTruth",
    "RenderGroundTruthExactLod",
    "RenderLevelOfDetail",
    "RenderMapEdge",
    "RenderCoverage",
};

// std::exit does not unwind the stack, so a TechniqueFrames whose constructor fails here is never
// destroyed half built.
[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "technique frames: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::exit(1);
}

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr))
        Fail(what);
}

ID3D10Effect* LoadEffectFile(ID3D10Device* device, const std::string& path) {
    ID3D10Effect* effect = nullptr;
    if (FAILED(D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, device, nullptr,
                                           nullptr, &effect, nullptr, nullptr)))
        Fail("the effect does not load", path);
    return effect;
}

// A failed SetResource ends the process, which is why bindTileVariables asks IsValid before it
// calls this for optional variables.
void SetView(ID3D10Effect* effect, const char* name, ID3D10ShaderResourceView* view) {
    if (FAILED(effect->GetVariableByName(name)->AsShaderResource()->SetResource(view)))
        Fail("cannot bind", name);
}

// Adds up all mip levels of all array slices, and gives 0 for a null texture. A 4x2 texture at 4
// bytes a texel with 3 levels and one slice takes 32 + 8 + 4 = 44 bytes.
size_t TextureBytes(ID3D10Texture2D* texture) {
    if (texture == nullptr)
        return 0;
    D3D10_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    size_t bytes = 0;
    for (UINT l = 0; l < desc.MipLevels; ++l) {
        // Each level halves the size, and the clamp to 1 keeps the short side of a non-square
        // texture from reaching 0 in the last levels.
        const size_t w = std::max<UINT>(1, desc.Width >> l), h = std::max<UINT>(1, desc.Height >> l);
        // Only the 16-bit RGBA format is counted at 8 bytes a texel; every other format is taken
        // as 4, so a texture of another texel size needs a case here.
        bytes += w * h * (desc.Format == DXGI_FORMAT_R16G16B16A16_UNORM ? 8 : 4) * desc.ArraySize;
    }
    return bytes;
}

} // namespace

const char* TechniqueName(Technique technique) {
    return kTechniqueNames[int(technique)];
}

// The order matters: the tile textures must exist before their globals are read or bound,
// createQuad takes the input signature from m_effect, and createGroundTruth reads g_TileMap back.
TechniqueFrames::TechniqueFrames(const FramesSetup& setup) : m_width(setup.width), m_height(setup.height) {
    if (FAILED(D3D10CreateDeviceOffscreen(setup.driver, m_width, m_height, &m_device)))
        Fail("no offscreen device");
    CreateTileSetTextures(m_device, setup.tileSetFile.c_str());
    m_tileWidth = uint32_t(g_TileWidth);
    m_effect = LoadEffectFile(m_device, setup.effectFile);
    m_reference = LoadEffectFile(m_device, setup.referenceFile);
    bindTileVariables(m_effect);
    SetView(m_reference, "Packed", g_Tex2DRV);
    createQuad();
    createGroundTruth(setup.tileSetFile);
    SetView(m_reference, "GroundTruth", m_groundTruthRV);

    const D3DXMATRIX proj = ProjectionMatrix(int(m_width), int(m_height));
    for (int i = 0; i < 16; ++i)
        m_proj[i] = proj[i];
    // A draw before the caller's first setView therefore uses the "start" view and not an all-zero
    // matrix.
    setView(kSquareViews[0]);

    // Query objects belong to a GL context, so the device's own context must be current before the
    // raw GL call. The destructor does the same before it deletes the query.
    D3D10MakeCurrent(m_device);
    glGenQueries(1, &m_query);
}

// The device goes last, after everything created from it. The tile builder's globals are released
// here too, although they are not members, so nothing may use them once this object is gone.
TechniqueFrames::~TechniqueFrames() {
    D3D10MakeCurrent(m_device);
    glDeleteQueries(1, &m_query);
    ReleaseAndClear(m_groundTruthRV);
    ReleaseAndClear(m_groundTruth);
    ReleaseAndClear(m_indices);
    ReleaseAndClear(m_vertices);
    ReleaseAndClear(m_layout);
    ReleaseAndClear(m_blendState);
    for (ID3D10Effect*& effect : m_loaded)
        ReleaseAndClear(effect);
    ReleaseAndClear(m_reference);
    ReleaseAndClear(m_effect);
    ReleaseAndClear(g_InvTableRV);
    ReleaseAndClear(g_InvTableTex);
    ReleaseAndClear(g_GaussTexRV);
    ReleaseAndClear(g_GaussTex);
    ReleaseAndClear(g_PFTileMapRV);
    ReleaseAndClear(g_PFTileMap);
    ReleaseAndClear(g_TileMapRV);
    ReleaseAndClear(g_TileMap);
    ReleaseAndClear(g_Array2DRV);
    ReleaseAndClear(g_Array2D);
    ReleaseAndClear(g_Tex2DRV);
    ReleaseAndClear(g_Tex2D);
    ReleaseAndClear(m_device);
}

// The six variables, then the stochastic technique's two, bound as the demo binds them after
// every build; an effect that does not declare one (a floor, a probe) leaves it out.
void TechniqueFrames::bindTileVariables(ID3D10Effect* effect) {
    const struct {
        const char* name;
        ID3D10ShaderResourceView* view;
    } views[] = {{"Array2d", g_Array2DRV}, {"Packed", g_Tex2DRV},       {"TileMap", g_TileMapRV},
                 {"PreFiltered", g_PFTileMapRV}, {"Gaussian", g_GaussTexRV}, {"InverseTable", g_InvTableRV}};
    for (const auto& [name, view] : views)
        if (effect->GetVariableByName(name)->IsValid())
            SetView(effect, name, view);
    if (ID3D10EffectVariable* width = effect->GetVariableByName("TileWidth"); width->IsValid())
        width->AsScalar()->SetFloat(g_TileWidth);
    // The inverse is derived from the same global as the width so that the two agree: a width of
    // 64 gives 0.015625.
    if (ID3D10EffectVariable* inverse = effect->GetVariableByName("TileWidth_inv"); inverse->IsValid())
        inverse->AsScalar()->SetFloat(1.0f / g_TileWidth);
}

// Unlike LoadEffectFile, a failure here is reported and survived, so the caller has to test for
// nullptr. An effect that loads goes into m_loaded, and the destructor releases it.
ID3D10Effect* TechniqueFrames::loadEffect(const std::string& path) {
    ID3D10Effect* effect = nullptr;
    if (FAILED(D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, m_device, nullptr,
                                           nullptr, &effect, nullptr, nullptr))) {
        std::fprintf(stderr, "technique frames: %s does not load\n", path.c_str());
        return nullptr;
    }
    bindTileVariables(effect);
    m_loaded.push_back(effect);
    return effect;
}

void TechniqueFrames::createQuad() {
    D3D10_BLEND_DESC blendDesc = {};
    // The zeroed description turns blending off but also masks out every colour channel; without
    // this line the draws would write no colour.
    blendDesc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    Check(m_device->CreateBlendState(&blendDesc, &m_blendState), "CreateBlendState");

    D3D10_PASS_DESC passDesc;
    // The layout is checked against the vertex inputs of this one pass, yet prepare uses it for
    // every technique, those of the reference and of loaded effects included. Their vertex shaders
    // must therefore take compatible inputs.
    ID3D10EffectTechnique* tileMap = m_effect->GetTechniqueByName("RenderTileMap");
    Check(tileMap->GetPassByIndex(0)->GetDesc(&passDesc), "RenderTileMap pass 0");
    Check(m_device->CreateInputLayout(quad_layout, 2, passDesc.pIAInputSignature,
                                      passDesc.IAInputSignatureSize, &m_layout),
          "CreateInputLayout");

    D3D10_BUFFER_DESC bufferDesc = {};
    bufferDesc.ByteWidth = sizeof kQuadVertices;
    bufferDesc.Usage = D3D10_USAGE_DEFAULT;
    bufferDesc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA initData = {kQuadVertices, 0, 0};
    Check(m_device->CreateBuffer(&bufferDesc, &initData, &m_vertices), "vertex buffer");
    // The description is reused, so the index buffer keeps the default usage and only its size and
    // bind flag change.
    bufferDesc.ByteWidth = sizeof kQuadIndices;
    bufferDesc.BindFlags = D3D10_BIND_INDEX_BUFFER;
    initData = {kQuadIndices, 0, 0};
    Check(m_device->CreateBuffer(&bufferDesc, &initData, &m_indices), "index buffer");
}

// The map comes back from the device, so the reference follows exactly the map the techniques
// draw; the tile set is loaded again the way the builder loads it.
void TechniqueFrames::createGroundTruth(const std::string& tileSetFile) {
    D3D10TextureReadback map;
    Check(D3D10ReadTexture2D(g_TileMap, 0, 0, &map), "reading the tile map back");
    m_tileMap = std::move(map.texels);
    // Checked before the chain is built from these bytes. The map stays in m_tileMap afterwards
    // for callers of tileMap().
    if (m_tileMap.size() != kTileMapBytes)
        Fail("the tile map has an unexpected size");

    std::unique_ptr<ImageRGBA> tileSet = LoadTileSetRGBA(tileSetFile.c_str());
    const LevelChain chain = VirtualTextureChain(*tileSet, m_tileMap);
    Check(CreateChainTexture(m_device, chain, &m_groundTruth, &m_groundTruthRV), "the ground-truth texture");
}

void TechniqueFrames::setView(const SquareView& view) {
    TrackballCamera camera;
    camera.reset(int(m_width), int(m_height));
    // The camera looks at the square from view.distance away, so the translation along z is
    // negative: distance 8 gives z = -8.
    camera.translation = {view.panX, view.panY, -view.distance};
    // A negative turn about x takes the top edge away from the viewer.
    const float half = -0.5f * view.tiltDegrees * 3.14159265f / 180.0f;
    // A quaternion in x, y, z, w order, which is why the angle was halved. A tilt of 60 degrees
    // gives half = -0.5236 and the rotation (-0.5, 0, 0, 0.866); a tilt of 0 gives the identity.
    camera.rotation = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
    // The camera gives the row-vector form; the effect takes the column-vector one.
    D3DXMATRIX matrix(camera.viewMatrix().data());
    D3DXMatrixTranspose(&matrix, &matrix);
    for (int i = 0; i < 16; ++i)
        m_view[i] = matrix[i];
}

ID3D10Effect* TechniqueFrames::effectOf(Technique technique) const {
    // Splits the enum at Baseline: the values before it are techniques of m_effect, Baseline and
    // those after it of m_reference. A new enumerator has to go on the side of the effect that
    // holds it.
    return int(technique) < int(Technique::Baseline) ? m_effect : m_reference;
}

// Does everything except applying the pass and drawing, so that timedDraw can keep the clear and
// the setup out of its measurement. All state is set again on each call, so draws with different
// effects can follow one another in any order.
ID3D10EffectPass* TechniqueFrames::prepare(ID3D10Effect* effect, const char* technique) {
    ID3D10EffectTechnique* fx = effect->GetTechniqueByName(technique);
    // A lookup of an unknown name yields an invalid object, not a null pointer, so IsValid is the
    // test.
    if (!fx->IsValid())
        Fail("the effect has no technique", technique);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_device->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(m_device), white);
    m_device->ClearDepthStencilView(D3D10GetBackBufferDepthStencilView(m_device), D3D10_CLEAR_DEPTH, 1.0f, 0);
    m_device->OMSetBlendState(m_blendState, nullptr, 0xFFFFFFFF);

    // Both matrices must be set before Apply, which hands the variables' current values to the
    // shaders. A setView call thus shows only in the next draw.
    effect->GetVariableByName("Proj")->AsMatrix()->SetMatrix(m_proj);
    effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(m_view);

    const UINT stride = sizeof(QuadVertex), offset = 0;
    m_device->IASetInputLayout(m_layout);
    m_device->IASetVertexBuffers(0, 1, &m_vertices, &stride, &offset);
    m_device->IASetIndexBuffer(m_indices, DXGI_FORMAT_R32_UINT, 0);
    m_device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    return fx->GetPassByIndex(0);
}

void TechniqueFrames::draw(Technique technique) {
    draw(effectOf(technique), TechniqueName(technique));
}

void TechniqueFrames::draw(ID3D10Effect* effect, const char* technique) {
    Check(prepare(effect, technique)->Apply(0), technique);
    // Six indices make the two triangles of the square.
    m_device->DrawIndexed(6, 0, 0);
}

DrawTime TechniqueFrames::timedDraw(Technique technique) {
    return timedDraw(effectOf(technique), TechniqueName(technique));
}

DrawTime TechniqueFrames::timedDraw(ID3D10Effect* effect, const char* technique) {
    ID3D10EffectPass* pass = prepare(effect, technique);
    // prepare goes through the device, while the finish and query calls below are raw GL and act
    // on whichever context is current.
    D3D10MakeCurrent(m_device);
    glFinish(); // the clear runs before the clock starts

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    glBeginQuery(GL_TIME_ELAPSED, m_query);
    // Apply lies inside the query and the clock, so both times include the cost of setting the
    // pass's state as well as the draw.
    pass->Apply(0);
    m_device->DrawIndexed(6, 0, 0);
    D3D10MakeCurrent(m_device);
    glEndQuery(GL_TIME_ELAPSED);
    // Waits until the GPU has finished; otherwise the wall time would cover little more than
    // submitting the commands.
    glFinish();
    const Clock::time_point end = Clock::now();

    GLuint64 elapsed = 0;
    glGetQueryObjectui64v(m_query, GL_QUERY_RESULT, &elapsed);
    // The query counts nanoseconds and the factor turns them into milliseconds: 2,500,000 becomes
    // 2.5.
    return {double(elapsed) * 1e-6, std::chrono::duration<double, std::milli>(end - start).count()};
}

// Reads whatever the last draw left, and the next draw clears it, so a caller comparing two
// techniques must take each frame before drawing the other.
std::vector<uint8_t> TechniqueFrames::frame() {
    std::vector<uint8_t> rgba;
    UINT w = 0, h = 0;
    Check(D3D10ReadBackBuffer(m_device, &rgba, &w, &h), "reading the back buffer");
    return rgba;
}

size_t TechniqueFrames::tileTextureBytes() const {
    return TextureBytes(g_Tex2D) + TextureBytes(g_Array2D) + TextureBytes(g_TileMap) +
           TextureBytes(g_PFTileMap);
}

size_t TechniqueFrames::stochasticTextureBytes() const {
    return TextureBytes(g_GaussTex) + TextureBytes(g_InvTableTex);
}

size_t TechniqueFrames::groundTruthBytes() const {
    return TextureBytes(m_groundTruth);
}

std::string TechniqueFrames::renderer() const {
    return D3D10GetRendererName(m_device);
}

std::string ReferenceEffectFile() {
    // The directory macro must expand to a string literal, since it is joined to the file name by
    // literal concatenation at compile time.
    return TESSARINE_QUALITY_DIR "/reference.fx";
}

std::string MediaDir() {
    return TESSARINE_MEDIA_DIR;
}
