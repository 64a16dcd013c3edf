// Effects on the real Mesa drivers: variables and techniques by name, compile and parse errors
// with file and line, and passes that draw into the back buffer.
#include "gl_test_support.h"

#include "d3dx10_effect.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <iterator>
#include <string>

namespace {

// Line numbers matter: the error tests below point at lines of their own sources.
const char kTinyEffect[] = R"(// A tiny effect: colours, a picture, slices and indices.
uniform mat4 Trackball;
uniform mat4 Proj;
uniform float Red;
uniform float Green;
uniform float Unused;
uniform float Lod;
uniform float SliceIndex;
uniform sampler2D Picture;
uniform sampler2DArray Slices;
uniform usampler2D Indices;

sampler_state PointClamp {
    Filter = MIN_MAG_MIP_POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
};
sampler_state Smooth { Filter = ANISOTROPIC; MaxAnisotropy = 8; AddressU = WRAP; AddressV = WRAP; MipLODBias = -0.5; };

vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;

vec4 TransformVS() {
    uv = TexCoord;
    return Proj * (Trackball * vec4(Position, 1.0));
}
vec4 ColourPS() { return vec4(Red, Green, 0.0, 1.0); }
vec4 PicturePS() { return textureLod(Picture, uv, Lod); }
vec4 SlicePS() { return texture(Slices, vec3(uv, SliceIndex)); }
vec4 IndexPS() {
    uvec4 t = texelFetch(Indices, ivec2(uv * vec2(textureSize(Indices, 0))), 0);
    return vec4(t) / 255.0;
}
vec4 GradPS() { return textureGrad(Picture, uv, dFdx(uv), dFdy(uv)); }

technique Colour { pass P0 { VertexShader = TransformVS; PixelShader = ColourPS; } }
technique Picture {
    pass P0 { VertexShader = TransformVS; PixelShader = PicturePS; Sampler(Picture) = PointClamp; CullMode = NONE; }
}
technique Slices { pass P0 { VertexShader = TransformVS; PixelShader = SlicePS; Sampler(Slices) = PointClamp; } }
technique Indices { pass P0 { VertexShader = TransformVS; PixelShader = IndexPS; DepthEnable = FALSE; } }
technique Smooth {
    pass P0 { VertexShader = TransformVS; PixelShader = GradPS; Sampler(Picture) = Smooth; }
    pass P1 { VertexShader = TransformVS; PixelShader = ColourPS; }
}
)";

// The identity reads the same by rows and by columns, so tests that use it say nothing about the
// order of matrix elements.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Replaces a file of the same name. The stream closes at the end of its statement, so the text is
// complete on disk when the path is returned.
std::string WriteText(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Each byte of the path becomes one wide character, which is right for ASCII paths only. The
// arguments for macros, includes and errors stay null.
HRESULT LoadEffect(ID3D10Device* device, const std::string& path, ID3D10Effect** effect) {
    const std::wstring wide(path.begin(), path.end());
    return D3DX10CreateEffectFromFileW(wide.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, device, nullptr,
                                       nullptr, effect, nullptr, nullptr);
}

// The square exactly as the frame draws it: v grows downwards.
struct Quad {
    Ref<ID3D10Buffer> vertices, indices;
    Ref<ID3D10InputLayout> layout;

    Quad(ID3D10Device* device, ID3D10EffectTechnique* technique) {
        // Each vertex is x, y, z, u, v. The corners run bottom left, top left, top right, bottom
        // right, which is clockwise and so the front side in Direct3D. The bottom left corner has
        // v = 1 and the top left v = 0.
        const float v[] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1};
        // Two triangles share the rising diagonal from corner 0 to corner 2: the first lies above
        // it, the second below it.
        const uint32_t i[] = {0, 1, 2, 0, 2, 3};
        const D3D10_BUFFER_DESC vb = {sizeof v, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
        const D3D10_BUFFER_DESC ib = {sizeof i, D3D10_USAGE_DEFAULT, D3D10_BIND_INDEX_BUFFER, 0, 0};
        const D3D10_SUBRESOURCE_DATA vd = {v, 0, 0}, id = {i, 0, 0};
        EXPECT_EQ(device->CreateBuffer(&vb, &vd, vertices.put()), S_OK);
        EXPECT_EQ(device->CreateBuffer(&ib, &id, indices.put()), S_OK);
        const D3D10_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
        };
        D3D10_PASS_DESC pass{};
        // The layout is checked against the input signature of the technique's first pass. It also
        // serves other techniques, because the passes of an effect here share one signature.
        EXPECT_EQ(technique->GetPassByIndex(0)->GetDesc(&pass), S_OK);
        EXPECT_EQ(device->CreateInputLayout(elements, 2, pass.pIAInputSignature, pass.IAInputSignatureSize,
                                            layout.put()),
                  S_OK);
    }
    // The square's layout, buffers and topology as the device's input.
    void Bind(ID3D10Device* device) const {
        device->IASetInputLayout(layout.get());
        ID3D10Buffer* vb = vertices.get();
        // Five floats of 4 bytes make 20 bytes per vertex, which agrees with the offset of 12
        // given for TEXCOORD.
        const UINT stride = 20, offset = 0;
        device->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        device->IASetIndexBuffer(indices.get(), DXGI_FORMAT_R32_UINT, 0);
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }
};

// The fixture owns one device and one effect. A test calls Open first and may then set variables
// and call Draw or Texture, which use both without checking that they exist.
class EffectTest : public LiveObjectsTest {
  protected:
    void Open(D3D10_DRIVER_TYPE driver = D3D10_DRIVER_TYPE_HARDWARE, UINT side = 4) {
        m_device = MakeDevice(driver, side, side);
        // The file stays in m_dir after loading, so a test can load the same effect again.
        ASSERT_EQ(LoadEffect(m_device.get(), WriteText(m_dir, "tiny.fx", kTinyEffect), m_effect.put()), S_OK);
        // TransformVS multiplies by both matrices, so they have to be set before the first draw.
        // The identity leaves the square covering the whole back buffer.
        m_effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(kIdentity);
        m_effect->GetVariableByName("Proj")->AsMatrix()->SetMatrix(kIdentity);
    }
    void TearDown() override {
        // The members would otherwise live until the fixture is destroyed, which is after the base
        // class TearDown has run. They are therefore released before it is called.
        m_effect.reset();
        m_device.reset();
        LiveObjectsTest::TearDown();
    }
    // Clears to white, draws the square with pass 0 and reads the back buffer.
    std::vector<uint8_t> Draw(const char* technique, UINT pass = 0, UINT indexCount = 6,
                              UINT startIndex = 0) {
        ID3D10EffectTechnique* t = m_effect->GetTechniqueByName(technique);
        EXPECT_TRUE(t->IsValid());
        // The square is made anew for each draw and always with the layout for "Colour", whatever
        // technique is drawn.
        Quad quad(m_device.get(), m_effect->GetTechniqueByName("Colour"));
        ID3D10Device* d = m_device.get();
        const FLOAT white[4] = {1, 1, 1, 1};
        d->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(d), white);
        // Without this clear the depth left by an earlier draw of the same square would hide the
        // next one.
        d->ClearDepthStencilView(D3D10GetBackBufferDepthStencilView(d), D3D10_CLEAR_DEPTH, 1.0f, 0);
        quad.Bind(d);
        // With the members at their null defaults this sets the platform's default blending. The
        // last argument is the sample mask with all bits set.
        d->OMSetBlendState(m_blendState, m_blendFactor, 0xFFFFFFFF);
        // Apply comes after the variables and the input are set and before the draw, because it
        // hands the current values to the pass's program.
        EXPECT_EQ(t->GetPassByIndex(pass)->Apply(0), S_OK);
        d->DrawIndexed(indexCount, startIndex, 0);
        std::vector<uint8_t> pixels;
        EXPECT_EQ(D3D10ReadBackBuffer(d, &pixels, nullptr, nullptr), S_OK);
        return pixels;
    }
    // Makes a square texture with its texels and returns a view of the whole. The caller's list
    // must come in empty, because its entries are counted from 0 as subresources; afterwards texel
    // data for slice s and level l is at s * levels + l.
    Ref<ID3D10ShaderResourceView> Texture(UINT side, UINT levels, UINT slices, DXGI_FORMAT format,
                                          std::vector<std::vector<uint8_t>>* texels) {
        std::vector<D3D10_SUBRESOURCE_DATA> entries;
        for (UINT s = 0; s < slices; ++s) {
            for (UINT l = 0; l < levels; ++l) {
                const UINT w = std::max(1u, side >> l);
                // The last argument to Texels is different for each subresource as long as there
                // are at most 10 levels: slice 2, level 0 gives 20.
                texels->push_back(Texels(w, w, 10 * s + l));
            }
        }
        // The pointers are taken once the list is complete. The level follows from the index: with
        // side 4 and 3 levels, entry 2 has side 1 and a pitch of 4 bytes.
        for (UINT k = 0; k < texels->size(); ++k)
            entries.push_back({(*texels)[k].data(), std::max(1u, side >> (k % levels)) * 4, 0});
        const D3D10_TEXTURE2D_DESC desc = SampledDesc(side, side, levels, slices, format);
        Ref<ID3D10Texture2D> texture;
        EXPECT_EQ(m_device->CreateTexture2D(&desc, entries.data(), texture.put()), S_OK);
        Ref<ID3D10ShaderResourceView> view;
        EXPECT_EQ(m_device->CreateShaderResourceView(texture.get(), nullptr, view.put()), S_OK);
        // The one reference moves from the local Ref into the returned one without a change of
        // count. The texture's own Ref ends here, and the view keeps the texture alive.
        return Ref<ID3D10ShaderResourceView>(view.detach());
    }

    TempDir m_dir;
    Ref<ID3D10Device> m_device;
    Ref<ID3D10Effect> m_effect;
    // Neither this state nor the factor below is owned here. What a test assigns to them has to
    // outlive its calls to Draw.
    ID3D10BlendState* m_blendState = nullptr;
    const FLOAT* m_blendFactor = nullptr;
};

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& pixels, UINT side, UINT x, UINT y) {
    // Rows follow each other from the top without padding, four bytes per pixel. With side 8,
    // pixel (3, 3) starts at (3 * 8 + 3) * 4 = 108. The coordinates are not checked against the
    // size.
    const size_t at = (size_t(y) * side + x) * 4;
    return std::vector<uint8_t>(pixels.begin() + std::ptrdiff_t(at), pixels.begin() + std::ptrdiff_t(at + 4));
}

TEST_F(EffectTest, EveryDeclaredVariableIsFoundByNameWithItsKind) {
    Open();
    for (const char* name : {"Trackball", "Proj"})
        EXPECT_TRUE(m_effect->GetVariableByName(name)->AsMatrix()->IsValid()) << name;
    // "Unused" is dropped by the GLSL compiler, but stays a variable of the effect.
    for (const char* name : {"Red", "Green", "Unused", "Lod", "SliceIndex"})
        EXPECT_TRUE(m_effect->GetVariableByName(name)->AsScalar()->IsValid()) << name;
    for (const char* name : {"Picture", "Slices", "Indices"})
        EXPECT_TRUE(m_effect->GetVariableByName(name)->AsShaderResource()->IsValid()) << name;
    // No program uses this variable, so the value read back can only come from the effect's own
    // copy.
    EXPECT_EQ(m_effect->GetVariableByName("Unused")->AsScalar()->SetFloat(2.0f), S_OK);
    float value = 0;
    EXPECT_EQ(m_effect->GetVariableByName("Unused")->AsScalar()->GetFloat(&value), S_OK);
    EXPECT_EQ(value, 2.0f);
}

TEST_F(EffectTest, UnknownNamesAndWrongKindsGiveInvalidObjectsWhoseCallsFail) {
    Open();
    // A name that is not found gives an object and not null, so a chain such as
    // GetVariableByName(...)->AsMatrix()->SetMatrix(...) can be written without checks. The
    // failure shows in IsValid and in the result of the last call.
    ID3D10EffectVariable* unknown = m_effect->GetVariableByName("NoSuchVariable");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->IsValid());
    EXPECT_EQ(unknown->AsMatrix()->SetMatrix(kIdentity), E_FAIL);
    EXPECT_EQ(unknown->AsScalar()->SetFloat(1.0f), E_FAIL);
    EXPECT_EQ(unknown->AsShaderResource()->SetResource(nullptr), E_FAIL);
    // A matrix is no scalar and no texture; a texture is no matrix.
    EXPECT_FALSE(m_effect->GetVariableByName("Trackball")->AsScalar()->IsValid());
    // The variable exists, but asking for it as another kind gives an invalid object, so the call
    // fails and the matrix cannot be overwritten by a scalar.
    EXPECT_EQ(m_effect->GetVariableByName("Trackball")->AsScalar()->SetFloat(1.0f), E_FAIL);
    EXPECT_EQ(m_effect->GetVariableByName("Picture")->AsMatrix()->SetMatrix(kIdentity), E_FAIL);
    EXPECT_EQ(m_effect->GetVariableByName("Red")->AsShaderResource()->SetResource(nullptr), E_FAIL);

    ID3D10EffectTechnique* none = m_effect->GetTechniqueByName("NoSuchTechnique");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->IsValid());
    // The invalid technique hands on invalidity in the same way: its passes can be asked for, and
    // their calls fail.
    EXPECT_FALSE(none->GetPassByIndex(0)->IsValid());
    D3D10_PASS_DESC desc{};
    EXPECT_EQ(none->GetPassByIndex(0)->GetDesc(&desc), E_FAIL);
    EXPECT_EQ(none->GetPassByIndex(0)->Apply(0), E_FAIL);
    // Passes are counted from 0. "Colour" has one, so index 1 is out of range, while "Smooth" has
    // two and index 1 is its last.
    EXPECT_FALSE(m_effect->GetTechniqueByName("Colour")->GetPassByIndex(1)->IsValid());
    EXPECT_TRUE(m_effect->GetTechniqueByName("Smooth")->GetPassByIndex(1)->IsValid());
}

TEST_F(EffectTest, EveryPassHasTheSameInputSignature) {
    Open();
    D3D10_PASS_DESC first{}, other{};
    ASSERT_EQ(m_effect->GetTechniqueByName("Colour")->GetPassByIndex(0)->GetDesc(&first), S_OK);
    ASSERT_EQ(m_effect->GetTechniqueByName("Indices")->GetPassByIndex(0)->GetDesc(&other), S_OK);
    EXPECT_STREQ(first.Name, "P0");
    // Two empty signatures would be equal as well, so the size is checked before the contents.
    ASSERT_GT(first.IAInputSignatureSize, 0u);
    // The strings are built from the whole range of bytes, so a zero byte inside a signature does
    // not end the comparison early. Quad depends on this equality when one layout serves several
    // techniques.
    EXPECT_EQ(std::string(first.pIAInputSignature, first.pIAInputSignature + first.IAInputSignatureSize),
              std::string(other.pIAInputSignature, other.pIAInputSignature + other.IAInputSignatureSize));
}

// The square reaches from -1 to 1 on both axes, so all 16 pixels have to take the colour. Green
// 0.2 is stored as 0.2 * 255 = 51.
TEST_F(EffectTest, APassDrawsItsColourOverTheWholeBackBuffer) {
    Open();
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(1.0f);
    m_effect->GetVariableByName("Green")->AsScalar()->SetFloat(0.2f);
    const std::vector<uint8_t> pixels = Draw("Colour");
    for (size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i, pixels.begin() + i + 4),
                  (std::vector<uint8_t>{255, 51, 0, 255}))
            << "pixel " << i / 4;
}

// A pass uploads a variable only when its value changed since that pass last used it: every
// change, and only a change, must still reach the draw, in that pass and in another program.
TEST_F(EffectTest, AValueChangedBetweenDrawsReachesEveryPassThatUsesIt) {
    Open();
    ID3D10EffectScalarVariable* red = m_effect->GetVariableByName("Red")->AsScalar();
    m_effect->GetVariableByName("Green")->AsScalar()->SetFloat(0.0f);
    // Sets red if a number is given, draws one pass, and names the red byte expected in the first
    // pixel.
    struct Step {
        float red; // NAN: left as it is
        const char* technique;
        UINT pass;
        uint8_t expected;
    };
    // "Colour" and pass 1 of "Smooth" run the same shaders in two passes. Step 3 lets the second
    // pass see 0. Red then turns to 1 while only "Colour" draws, and step 6 must still bring 255
    // to the second pass. Step 5 sets the same value again, and step 8 checks the way back, where
    // 0.2 set for "Smooth" must reach "Colour" as 51.
    const Step steps[] = {
        {1.0f, "Colour", 0, 255}, {0.0f, "Colour", 0, 0},    {NAN, "Smooth", 1, 0},
        {1.0f, "Colour", 0, 255}, {1.0f, "Colour", 0, 255}, {NAN, "Smooth", 1, 255},
        {0.2f, "Smooth", 1, 51},  {NAN, "Colour", 0, 51},
    };
    for (const Step& step : steps) {
        // NAN is not equal even to itself, so it has to be found with isnan and not with a
        // comparison.
        if (!std::isnan(step.red))
            red->SetFloat(step.red);
        EXPECT_EQ(Draw(step.technique, step.pass)[0], step.expected)
            << step.technique << " pass " << step.pass << " after red " << step.red;
    }
}

// The compiler's memory goes back after frames whose draws used a program for the first time:
// a new technique, a reloaded effect (whose programs may take the GL names of the old ones), and
// never after frames that only drew with programs drawn before.
TEST_F(EffectTest, CompilerMemoryGoesBackOnlyAfterFirstDrawsOfPrograms) {
    Open();
    ID3D10Device* d = m_device.get();
    EXPECT_FALSE(D3D10ReturnCompilerMemory(d)) << "nothing drawn yet";
    // reloadFirst replaces the effect before the draw, and firstDraw is the answer expected from
    // D3D10ReturnCompilerMemory after it.
    struct Frame {
        const char* technique;
        UINT pass;
        bool reloadFirst;
        bool firstDraw;
    };
    // Pass 1 of "Smooth" uses the same two entries as "Colour" and still counts as a first draw.
    // Going back to "Colour" in frame 4 does not. Frame 5 draws the same technique after a reload,
    // so it counts again.
    const Frame frames[] = {
        {"Colour", 0, false, true},  {"Colour", 0, false, false}, {"Smooth", 1, false, true},
        {"Smooth", 1, false, false}, {"Colour", 0, false, false}, {"Colour", 0, true, true},
        {"Colour", 0, false, false},
    };
    for (size_t f = 0; f < std::size(frames); ++f) {
        if (frames[f].reloadFirst) {
            // The old effect goes before the new one is made, which is what allows its GL names to
            // be taken again. A program remembered by its name alone would look as if it had been
            // drawn before.
            m_effect.reset();
            ASSERT_EQ(LoadEffect(d, m_dir.file("tiny.fx"), m_effect.put()), S_OK);
            // The variables belong to the effect, so the matrices set in Open were lost with the
            // old one.
            m_effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(kIdentity);
            m_effect->GetVariableByName("Proj")->AsMatrix()->SetMatrix(kIdentity);
        }
        Draw(frames[f].technique, frames[f].pass);
        EXPECT_EQ(D3D10ReturnCompilerMemory(d), frames[f].firstDraw) << "frame " << f;
        // A true answer uses up the reason for it, so asking twice without a draw in between gives
        // false the second time.
        EXPECT_FALSE(D3D10ReturnCompilerMemory(d)) << "frame " << f << ", asked again";
    }
}

// A texture drawn into as the comparison view draws its second frame: the same draw lands there
// and not in the back buffer, its depth buffer works as the back buffer's does, and without one
// nothing is hidden. A target released while bound gives the draws back to the back buffer.
TEST_F(EffectTest, ATextureTargetTakesTheDrawWithItsOwnDepthBuffer) {
    Open(D3D10_DRIVER_TYPE_HARDWARE, 8);
    ID3D10Device* d = m_device.get();
    Quad quad(d, m_effect->GetTechniqueByName("Colour"));
    D3D10_TEXTURE2D_DESC desc = SampledDesc(8, 8);
    // The colour texture can be sampled as well as drawn into. The depth texture is derived from
    // it and so has the same 8x8 size.
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE | D3D10_BIND_RENDER_TARGET;
    D3D10_TEXTURE2D_DESC depthDesc = desc;
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    depthDesc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    Ref<ID3D10Texture2D> colour, depth;
    ASSERT_EQ(d->CreateTexture2D(&desc, nullptr, colour.put()), S_OK);
    ASSERT_EQ(d->CreateTexture2D(&depthDesc, nullptr, depth.put()), S_OK);
    Ref<ID3D10RenderTargetView> target;
    Ref<ID3D10DepthStencilView> targetDepth;
    ASSERT_EQ(d->CreateRenderTargetView(colour.get(), nullptr, target.put()), S_OK);
    ASSERT_EQ(d->CreateDepthStencilView(depth.get(), nullptr, targetDepth.put()), S_OK);

    ID3D10RenderTargetView* backBuffer = D3D10GetBackBufferRenderTargetView(d);
    ID3D10DepthStencilView* backDepth = D3D10GetBackBufferDepthStencilView(d);
    const FLOAT grey[4] = {0.5f, 0.5f, 0.5f, 1.0f}, white[4] = {1, 1, 1, 1};
    // The back buffer gets a colour that neither square has, so any draw that lands there by
    // mistake is noticed. 0.5 is read back as 128.
    d->ClearRenderTargetView(backBuffer, grey);
    // The 0.5 at index 11 is added to z, so this square lies at depth 0.5, behind the one drawn
    // with the identity at 0.
    const float behind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1};
    // Red in front, then green behind it.
    const auto drawTwo = [&] {
        quad.Bind(d);
        // The near square comes first on purpose. With a working depth buffer the far one is
        // rejected and red stays, and without one the later green covers it, so the colour tells
        // which happened.
        for (const bool front : {true, false}) {
            m_effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(front ? kIdentity : behind);
            m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(front ? 1.0f : 0.0f);
            m_effect->GetVariableByName("Green")->AsScalar()->SetFloat(front ? 0.0f : 1.0f);
            // The variables are set before Apply in each round, since the draw sees the values
            // handed over there. ASSERT can be used because this lambda returns nothing; the next
            // one returns a pixel and so uses EXPECT.
            ASSERT_EQ(m_effect->GetTechniqueByName("Colour")->GetPassByIndex(0)->Apply(0), S_OK);
            d->DrawIndexed(6, 0, 0);
        }
    };
    const auto texel = [&](UINT x, UINT y) {
        D3D10TextureReadback back;
        EXPECT_EQ(D3D10ReadTexture2D(colour.get(), 0, 0, &back), S_OK);
        return Pixel(back.texels, 8, x, y);
    };
    const std::vector<uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};

    ID3D10RenderTargetView* targets[] = {target.get()};
    d->OMSetRenderTargets(1, targets, targetDepth.get());
    // Both clears name the texture's own views, so the back buffer keeps its grey for the check
    // below.
    d->ClearRenderTargetView(target.get(), white);
    d->ClearDepthStencilView(targetDepth.get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    drawTwo();
    EXPECT_EQ(texel(3, 3), red) << "the texture's depth buffer did not hide the square behind";
    std::vector<uint8_t> frame;
    ASSERT_EQ(D3D10ReadBackBuffer(d, &frame, nullptr, nullptr), S_OK);
    // The grey is still there, so neither the draws nor the two clears reached the back buffer.
    EXPECT_EQ(Pixel(frame, 8, 3, 3), std::vector<uint8_t>({128, 128, 128, 255})) << "the back buffer was drawn";

    // The texture still holds red from the first round and is not cleared, so green can only come
    // from the second square of this draw.
    d->OMSetRenderTargets(1, targets, nullptr);
    drawTwo();
    EXPECT_EQ(texel(3, 3), green) << "without a depth buffer the last draw shows";

    // Back to the back buffer, which draws as before; then a target that goes while bound.
    ID3D10RenderTargetView* back[] = {backBuffer};
    d->OMSetRenderTargets(1, back, backDepth);
    // The draws that come next have to pass the depth test in the back buffer's own depth buffer,
    // so it starts at the far value 1.
    d->ClearDepthStencilView(backDepth, D3D10_CLEAR_DEPTH, 1.0f, 0);
    drawTwo();
    ASSERT_EQ(D3D10ReadBackBuffer(d, &frame, nullptr, nullptr), S_OK);
    EXPECT_EQ(Pixel(frame, 8, 3, 3), red);
    d->OMSetRenderTargets(1, targets, nullptr);
    // This drops the test's reference while the view is the current target. "targets" still holds
    // the old pointer and must not be used after this.
    target.reset();
    d->ClearRenderTargetView(backBuffer, grey);
    d->ClearDepthStencilView(backDepth, D3D10_CLEAR_DEPTH, 1.0f, 0);
    drawTwo();
    ASSERT_EQ(D3D10ReadBackBuffer(d, &frame, nullptr, nullptr), S_OK);
    // Red rather than green also shows that the back buffer's depth buffer is in use again, though
    // the target bound last had none.
    EXPECT_EQ(Pixel(frame, 8, 3, 3), red) << "a released target still took the draws";
}

// The comparison's difference reads the first frame where it lies: a pass that reads its target
// gets the pixel under each fragment, and runs only on a device that can.
TEST_F(EffectTest, APassThatReadsItsTargetGetsThePixelUnderTheFragmentWhereTheDeviceCan) {
    // ScreenVS ignores both matrices, so they need no values here. The square covers the screen,
    // and InvertPS makes its colour from the pixel already in the target.
    const char kReading[] = R"(
uniform mat4 Trackball;
uniform mat4 Proj;
vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;
vec4 ScreenVS() { uv = TexCoord; return vec4(Position.xy, 0.0, 1.0); }
vec4 InvertPS() { return vec4(1.0 - TargetColour().rgb, 1.0); }
vec4 RedPS() { return vec4(1.0, 0.0, 0.0, 1.0); }
technique Invert {
    pass P0 { VertexShader = ScreenVS; PixelShader = InvertPS; CullMode = NONE; DepthEnable = FALSE; ReadsTarget = TRUE; }
}
technique Red { pass P0 { VertexShader = ScreenVS; PixelShader = RedPS; CullMode = NONE; DepthEnable = FALSE; } }
)";
    const std::string path = WriteText(m_dir, "reading.fx", kReading);
    // The device and effect belong to one round of the loop and are released at its end, so the
    // second driver is not asked for while the first is in use.
    for (const D3D10_DRIVER_TYPE driver : {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_REFERENCE}) {
        SCOPED_TRACE(driver == D3D10_DRIVER_TYPE_HARDWARE ? "llvmpipe" : "softpipe");
        Ref<ID3D10Device> device = MakeDevice(driver, 4, 4);
        ID3D10Device* d = device.get();
        Ref<ID3D10Effect> effect;
        ASSERT_EQ(LoadEffect(d, path, effect.put()), S_OK) << "the file's reading function must compile anywhere";
        ID3D10EffectPass* invert = effect->GetTechniqueByName("Invert")->GetPassByIndex(0);
        // The layout comes from "Red", which can be used on both drivers. It fits "Invert" too, as
        // both passes have the same vertex entry.
        Quad quad(d, effect->GetTechniqueByName("Red"));
        quad.Bind(d);
        // The colours are given as whole steps of 255, so the clear stores the bytes 64, 128 and
        // 192. Inverted they are 255 - 64 = 191, 127 and 63.
        const FLOAT colour[4] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 1.0f};
        // Clearing the colour is enough, since both techniques switch the depth test off.
        d->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(d), colour);
        std::vector<uint8_t> pixels;
        if (!D3D10ReadsTargetInShaders(d)) {
            // softpipe: the pass refuses, and nothing is drawn with it.
            EXPECT_EQ(driver, D3D10_DRIVER_TYPE_REFERENCE);
            // The effect loads on this device, and only the pass that reads its target is refused,
            // at the moment it is applied. "Red" from the same file still works.
            EXPECT_EQ(invert->Apply(0), E_FAIL);
            EXPECT_EQ(effect->GetTechniqueByName("Red")->GetPassByIndex(0)->Apply(0), S_OK);
            continue;
        }
        ASSERT_EQ(invert->Apply(0), S_OK);
        d->DrawIndexed(6, 0, 0);
        ASSERT_EQ(D3D10ReadBackBuffer(d, &pixels, nullptr, nullptr), S_OK);
        // The index runs through the 4x4 pixels row by row: 6 is column 2 of row 1.
        for (UINT i = 0; i < 16; ++i)
            EXPECT_EQ(Pixel(pixels, 4, i % 4, i / 4), std::vector<uint8_t>({191, 127, 63, 255})) << i;
        // A pass that does not ask draws as before.
        ASSERT_EQ(effect->GetTechniqueByName("Red")->GetPassByIndex(0)->Apply(0), S_OK);
        d->DrawIndexed(6, 0, 0);
        ASSERT_EQ(D3D10ReadBackBuffer(d, &pixels, nullptr, nullptr), S_OK);
        EXPECT_EQ(Pixel(pixels, 4, 2, 1), std::vector<uint8_t>({255, 0, 0, 255}));
    }
    // The temporary Ref lives until the end of the full expression, so the device is still there
    // while the question is answered.
    EXPECT_TRUE(D3D10ReadsTargetInShaders(MakeDevice(D3D10_DRIVER_TYPE_HARDWARE, 4, 4).get()))
        << "llvmpipe reads its target in shaders (GL_EXT_shader_framebuffer_fetch)";
}

TEST_F(EffectTest, TargetsThatDoNotFitTogetherAreRefused) {
    Open(D3D10_DRIVER_TYPE_HARDWARE, 8);
    ID3D10Device* d = m_device.get();
    D3D10_TEXTURE2D_DESC desc = SampledDesc(8, 8);
    Ref<ID3D10Texture2D> sampled, colour, depth, smallDepth;
    ASSERT_EQ(d->CreateTexture2D(&desc, nullptr, sampled.put()), S_OK);
    desc.BindFlags = D3D10_BIND_RENDER_TARGET;
    ASSERT_EQ(d->CreateTexture2D(&desc, nullptr, colour.put()), S_OK);
    desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    desc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    ASSERT_EQ(d->CreateTexture2D(&desc, nullptr, depth.put()), S_OK);
    // The depth texture becomes 4 wide and stays 8 high, so it fits the 8x8 colour texture in one
    // direction only.
    desc.Width = 4;
    ASSERT_EQ(d->CreateTexture2D(&desc, nullptr, smallDepth.put()), S_OK);
    Ref<ID3D10RenderTargetView> target;
    Ref<ID3D10DepthStencilView> targetDepth, small;
    // The three refusals depend on the bind flags of the texture: one that is only sampled is no
    // target, one for depth is no colour target, and one for colour is no depth buffer.
    EXPECT_EQ(d->CreateRenderTargetView(sampled.get(), nullptr, target.put()), E_INVALIDARG);
    EXPECT_EQ(d->CreateRenderTargetView(depth.get(), nullptr, target.put()), E_INVALIDARG);
    EXPECT_EQ(d->CreateDepthStencilView(colour.get(), nullptr, targetDepth.put()), E_INVALIDARG);
    // The views themselves are all valid, including the small one. What is refused below is their
    // combination.
    ASSERT_EQ(d->CreateRenderTargetView(colour.get(), nullptr, target.put()), S_OK);
    ASSERT_EQ(d->CreateDepthStencilView(depth.get(), nullptr, targetDepth.put()), S_OK);
    ASSERT_EQ(d->CreateDepthStencilView(smallDepth.get(), nullptr, small.put()), S_OK);

    // Each refused pair leaves the texture target bound, as it was set before.
    ID3D10RenderTargetView* targets[] = {target.get()};
    ID3D10RenderTargetView* back[] = {D3D10GetBackBufferRenderTargetView(d)};
    d->OMSetRenderTargets(1, targets, nullptr);
    // The call returns nothing, so a refusal can only be seen from where the next draw lands.
    // Tried here are the back buffer with a texture's depth, a texture with the back buffer's
    // depth, a depth buffer of another size, and no target at all.
    d->OMSetRenderTargets(1, back, targetDepth.get());
    d->OMSetRenderTargets(1, targets, D3D10GetBackBufferDepthStencilView(d));
    d->OMSetRenderTargets(1, targets, small.get());
    d->OMSetRenderTargets(0, nullptr, nullptr);
    const FLOAT white[4] = {1, 1, 1, 1};
    // This clears the view it is given, though the texture is the bound target.
    d->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(d), white);
    // With red at 0 a draw into the back buffer would turn the red byte from 255 to 0.
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(0.0f);
    Quad quad(d, m_effect->GetTechniqueByName("Colour"));
    quad.Bind(d);
    ASSERT_EQ(m_effect->GetTechniqueByName("Colour")->GetPassByIndex(0)->Apply(0), S_OK);
    d->DrawIndexed(6, 0, 0);
    std::vector<uint8_t> frame;
    ASSERT_EQ(D3D10ReadBackBuffer(d, &frame, nullptr, nullptr), S_OK);
    // White means that the draw went into the texture, the target bound before the refused calls.
    EXPECT_EQ(Pixel(frame, 8, 3, 3), std::vector<uint8_t>({255, 255, 255, 255}));
    // The back buffer is bound again before the Refs of this test let go of their views.
    d->OMSetRenderTargets(1, back, D3D10GetBackBufferDepthStencilView(d));
}

// The device keeps the vertex array of the last draw; another offset into the same buffer, with
// the same layout, must still move what is drawn.
TEST_F(EffectTest, AnotherVertexOffsetWithTheSameLayoutReachesTheDraw) {
    Open(D3D10_DRIVER_TYPE_HARDWARE, 8);
    // The background is white, so a red byte of 0 marks a drawn pixel and 255 one that was left
    // alone.
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(0.0f);
    ID3D10Device* d = m_device.get();
    Quad quad(d, m_effect->GetTechniqueByName("Colour"));
    // Two squares one after the other: the whole back buffer, then its left half only.
    const float v[] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, -1, 0, 1, 1,
                       -1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1, 0, 1, 1};
    const D3D10_BUFFER_DESC vb = {sizeof v, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    const D3D10_SUBRESOURCE_DATA vd = {v, 0, 0};
    Ref<ID3D10Buffer> vertices;
    ASSERT_EQ(d->CreateBuffer(&vb, &vd, vertices.put()), S_OK);
    // A square is 4 vertices of 20 bytes, so the second one starts at byte 80. The last round goes
    // back to 0, which would fail if the state of the second draw were kept.
    for (const UINT offset : {0u, 80u, 0u}) {
        const FLOAT white[4] = {1, 1, 1, 1};
        d->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(d), white);
        d->ClearDepthStencilView(D3D10GetBackBufferDepthStencilView(d), D3D10_CLEAR_DEPTH, 1.0f, 0);
        d->IASetInputLayout(quad.layout.get());
        ID3D10Buffer* buffer = vertices.get();
        const UINT stride = 20;
        // The input is bound by hand, because Quad::Bind uses the square's own buffer and an
        // offset of 0. Its layout and index buffer are used unchanged.
        d->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        d->IASetIndexBuffer(quad.indices.get(), DXGI_FORMAT_R32_UINT, 0);
        d->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        ASSERT_EQ(m_effect->GetTechniqueByName("Colour")->GetPassByIndex(0)->Apply(0), S_OK);
        d->DrawIndexed(6, 0, 0);
        std::vector<uint8_t> pixels;
        ASSERT_EQ(D3D10ReadBackBuffer(d, &pixels, nullptr, nullptr), S_OK);
        // Column 1 lies in both squares and column 6 only in the wide one, so column 6 tells which
        // offset the draw used.
        EXPECT_EQ(Pixel(pixels, 8, 1, 4)[0], 0) << "offset " << offset;
        EXPECT_EQ(Pixel(pixels, 8, 6, 4)[0], offset == 0 ? 0 : 255) << "offset " << offset;
    }
}

// "Trackball" arrives row by row with the translation at index 3: the square moves right by
// half the back buffer, leaving the left half white.
TEST_F(EffectTest, MatricesAreTakenRowByRowForColumnVectors) {
    Open(D3D10_DRIVER_TYPE_HARDWARE, 8);
    // The 1 at index 3 is added to x. The view is 2 units wide, so this is half of it: the left
    // edge moves from -1 to 0, which is column 4 of 8. Read by columns the 1 would end up in w and
    // give no plain shift.
    const float shift[16] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(shift);
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(0.0f);
    const std::vector<uint8_t> pixels = Draw("Colour");
    for (UINT y = 0; y < 8; ++y) {
        for (UINT x = 0; x < 8; ++x) {
            const uint8_t red = pixels[(y * 8 + x) * 4];
            EXPECT_EQ(red, x < 4 ? 255 : 0) << x << "," << y;
        }
    }
}

// Mirrored, the square's triangles turn counter-clockwise: the platform's default state culls
// them, a pass with CullMode NONE draws them.
TEST_F(EffectTest, BackFacesAreCulledUnlessThePassSaysOtherwise) {
    Open();
    // Turning x around leaves the square covering the same pixels, so only the direction of its
    // triangles can make it disappear.
    const float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_effect->GetVariableByName("Trackball")->AsMatrix()->SetMatrix(mirror);
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(0.0f);
    const std::vector<uint8_t> culled = Draw("Colour");
    // The back buffer is white all over, so nothing of the square was drawn.
    EXPECT_EQ(culled, std::vector<uint8_t>(culled.size(), 255));
    std::vector<std::vector<uint8_t>> texels;
    Ref<ID3D10ShaderResourceView> view = Texture(4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, &texels);
    // "Picture" is the technique with CullMode = NONE and needs a texture. For this check it is
    // enough that the result is not all white.
    m_effect->GetVariableByName("Picture")->AsShaderResource()->SetResource(view.get());
    const std::vector<uint8_t> drawn = Draw("Picture");
    EXPECT_NE(drawn, std::vector<uint8_t>(drawn.size(), 255));
}

// Red (1, 0.2, 0) over white, through the blend state set before the pass.
TEST_F(EffectTest, TheBlendStateBlendsAndMasksTheDrawnColour) {
    Open();
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(1.0f);
    m_effect->GetVariableByName("Green")->AsScalar()->SetFloat(0.2f);
    // Blending stays off in this zeroed descriptor, so the first state tests the write mask alone.
    D3D10_BLEND_DESC desc{};
    desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_GREEN | D3D10_COLOR_WRITE_ENABLE_ALPHA;
    Ref<ID3D10BlendState> masked, halfway;
    ASSERT_EQ(m_device->CreateBlendState(&desc, masked.put()), S_OK);
    m_blendState = masked.get();
    // Green and alpha are written, red and blue keep the white of the clear: 51 is the drawn 0.2,
    // and the two other 255s are the background.
    EXPECT_EQ(Pixel(Draw("Colour"), 4, 1, 1), (std::vector<uint8_t>{255, 51, 255, 255}));

    desc.BlendEnable[0] = TRUE;
    // Each colour channel becomes drawn * f + old * (1 - f) with the factor f from
    // OMSetBlendState. Alpha uses ONE and ZERO and so takes the drawn value unchanged.
    desc.SrcBlend = D3D10_BLEND_BLEND_FACTOR;
    desc.DestBlend = D3D10_BLEND_INV_BLEND_FACTOR;
    desc.BlendOp = D3D10_BLEND_OP_ADD;
    desc.SrcBlendAlpha = D3D10_BLEND_ONE;
    desc.DestBlendAlpha = D3D10_BLEND_ZERO;
    desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    ASSERT_EQ(m_device->CreateBlendState(&desc, halfway.put()), S_OK);
    // The fixture keeps only a pointer to this array, so it has to live as long as Draw is called
    // with it.
    const FLOAT half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    m_blendState = halfway.get();
    m_blendFactor = half;
    const std::vector<uint8_t> blended = Pixel(Draw("Colour"), 4, 2, 2);
    // Red is 1 in the drawn colour and in the background, so the mix stays at exactly 255. The
    // other two channels may differ by one from rounding; blue is (0 + 1) / 2, or 127.5 before it
    // is rounded.
    EXPECT_EQ(blended[0], 255);
    EXPECT_NEAR(blended[1], 153, 1); // (0.2 + 1) / 2
    EXPECT_NEAR(blended[2], 128, 1);
    // No blend state is the platform's default: no blending, every channel written.
    m_blendState = nullptr;
    EXPECT_EQ(Pixel(Draw("Colour"), 4, 2, 2), (std::vector<uint8_t>{255, 51, 0, 255}));
}

// Indices 3..5 are the triangle 0, 2, 3: the half of the square below its rising diagonal.
TEST_F(EffectTest, ADrawStartsAtItsFirstIndex) {
    Open(D3D10_DRIVER_TYPE_HARDWARE, 8);
    m_effect->GetVariableByName("Red")->AsScalar()->SetFloat(0.0f);
    // Three indices from position 3 on select the second triangle: bottom left, top right, bottom
    // right.
    const std::vector<uint8_t> pixels = Draw("Colour", 0, 3, 3);
    // The pixels checked lie beside the diagonal and not on it, where coverage would depend on the
    // rule for edges. Row 0 is the top, so (7, 1) lies below the rising line and (0, 6) just above
    // it.
    EXPECT_EQ(Pixel(pixels, 8, 7, 1)[0], 0) << "right of the diagonal is drawn";
    EXPECT_EQ(Pixel(pixels, 8, 6, 7)[0], 0) << "bottom right is drawn";
    EXPECT_EQ(Pixel(pixels, 8, 1, 7)[0], 0) << "below the diagonal is drawn";
    EXPECT_EQ(Pixel(pixels, 8, 0, 0)[0], 255) << "top left stays white";
    EXPECT_EQ(Pixel(pixels, 8, 0, 6)[0], 255) << "above the diagonal stays white";
}

// Runs the tests below once on each driver, with the fixture and effect of EffectTest.
class DriverEffectTest : public EffectTest, public ::testing::WithParamInterface<D3D10_DRIVER_TYPE> {};

// Point sampling at texel centres: the back buffer is the texture, top row first, because
// v grows downwards and row 0 is the top row on both sides.
TEST_P(DriverEffectTest, ATextureSampledByAPassReadsBackTexelForTexel) {
    // Back buffer and texture are both 4x4, so each pixel centre falls on a texel centre.
    Open(GetParam(), 4);
    std::vector<std::vector<uint8_t>> texels;
    Ref<ID3D10ShaderResourceView> view = Texture(4, 3, 1, DXGI_FORMAT_R8G8B8A8_UNORM, &texels);
    ASSERT_EQ(m_effect->GetVariableByName("Picture")->AsShaderResource()->SetResource(view.get()), S_OK);
    // "Lod" has not been set yet, so this also relies on a variable starting at 0, which selects
    // level 0.
    EXPECT_EQ(Draw("Picture"), texels[0]);
    // The view reaches the last level too: level 2 is one texel.
    m_effect->GetVariableByName("Lod")->AsScalar()->SetFloat(2.0f);
    // The levels have sides 4, 2 and 1. At level 2 all pixels of the back buffer therefore show
    // the same four bytes.
    const std::vector<uint8_t> last = Draw("Picture");
    for (size_t i = 0; i < last.size(); i += 4)
        EXPECT_EQ(std::vector<uint8_t>(last.begin() + i, last.begin() + i + 4), texels[2]);
}

TEST_P(DriverEffectTest, ArraySlicesAndIntegerTexelsReadBackExactly) {
    Open(GetParam(), 4);
    std::vector<std::vector<uint8_t>> slices, indices;
    Ref<ID3D10ShaderResourceView> array = Texture(4, 1, 3, DXGI_FORMAT_R8G8B8A8_UNORM, &slices);
    // The integer texels are fetched unfiltered, and IndexPS divides them by 255. The back buffer
    // multiplies by 255 when it stores them, so the original bytes come back.
    Ref<ID3D10ShaderResourceView> uints = Texture(4, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT, &indices);
    m_effect->GetVariableByName("Slices")->AsShaderResource()->SetResource(array.get());
    m_effect->GetVariableByName("Indices")->AsShaderResource()->SetResource(uints.get());
    m_effect->GetVariableByName("SliceIndex")->AsScalar()->SetFloat(2.0f);
    // The texture has one level, so the entry for slice 2 is simply number 2. The slices were
    // filled with different patterns, so another slice would not match.
    EXPECT_EQ(Draw("Slices"), slices[2]);
    EXPECT_EQ(Draw("Indices"), indices[0]);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverEffectTest,
                         ::testing::Values(D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_REFERENCE),
                         [](const ::testing::TestParamInfo<D3D10_DRIVER_TYPE>& param) {
                             return std::string(param.param == D3D10_DRIVER_TYPE_HARDWARE ? "Hardware"
                                                                                          : "Reference");
                         });

TEST_F(EffectTest, TheEffectKeepsItsBoundViewsAndDrawsNothingOnceReleased) {
    Open();
    std::vector<std::vector<uint8_t>> texels;
    Ref<ID3D10ShaderResourceView> view = Texture(4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, &texels);
    m_effect->GetVariableByName("Picture")->AsShaderResource()->SetResource(view.get());
    // The test's reference goes, and the one view still counted is held by the effect's variable,
    // which is enough to draw with it.
    view.reset();
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 1);
    EXPECT_EQ(Draw("Picture"), texels[0]);
    // A pass applied, then its effect released: the draw must not use the deleted program.
    Quad quad(m_device.get(), m_effect->GetTechniqueByName("Colour"));
    m_effect->GetTechniqueByName("Picture")->GetPassByIndex(0)->Apply(0);
    // The square was made before this, since its layout needs a pass of the effect. Its buffers
    // and layout do not depend on the effect afterwards, so the draw below has complete input and
    // lacks just the program.
    m_effect.reset();
    // The effect gave up the view bound to "Picture" when it went.
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 0);
    ID3D10Device* d = m_device.get();
    const FLOAT white[4] = {1, 1, 1, 1};
    d->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(d), white);
    d->IASetInputLayout(quad.layout.get());
    ID3D10Buffer* vb = quad.vertices.get();
    const UINT stride = 20, offset = 0;
    d->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    d->IASetIndexBuffer(quad.indices.get(), DXGI_FORMAT_R32_UINT, 0);
    d->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    d->DrawIndexed(6, 0, 0);
    std::vector<uint8_t> pixels;
    D3D10ReadBackBuffer(d, &pixels, nullptr, nullptr);
    // The draw was made with no program left to use, and the white of the clear has to remain
    // everywhere.
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 255));
}

// The source is written to a file of its own, and "expected" begins with the line number that the
// message has to name.
struct BrokenEffect {
    const char* name;
    const char* source;
    const char* expected; // on standard error, after "<path>:"
};
// Names the case in test listings instead of its bytes.
void PrintTo(const BrokenEffect& c, std::ostream* os) {
    *os << c.name;
}

class BrokenEffectTest : public LiveObjectsTest, public ::testing::WithParamInterface<BrokenEffect> {};

TEST_P(BrokenEffectTest, FailsAndNamesFileAndLine) {
    TempDir dir;
    Ref<ID3D10Device> device = MakeDevice();
    const std::string path = WriteText(dir, "broken.fx", GetParam().source);
    // The capture begins once the device exists, so that messages from its creation stay out. The
    // log is compared as a whole further down.
    testing::internal::CaptureStderr();
    Ref<ID3D10Effect> effect;
    // Starts as success, so E_FAIL can only be there if the call wrote it.
    HRESULT result = S_OK;
    const std::wstring wide(path.begin(), path.end());
    const HRESULT hr =
        D3DX10CreateEffectFromFileW(wide.c_str(), nullptr, nullptr, "fx_4_0", 0, 0, device.get(), nullptr,
                                    nullptr, effect.put(), nullptr, &result);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(effect.get(), nullptr);
    // The message has to begin with the path as it was passed in, then the line, as in "<path>:6:"
    // for the first case.
    EXPECT_NE(log.find(path + ":" + GetParam().expected), std::string::npos) << log;
    // Kept whole for a caller's box, until the next creation.
    EXPECT_EQ(D3DX10LastEffectErrors(), log);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Effect), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BrokenEffectTest,
    ::testing::Values(BrokenEffect{"GlslError",
                                   "vertex_in vec3 Position : POSITION;\n"
                                   "vec4 VS() { return vec4(Position, 1.0); }\n"
                                   "sampler_state S {\n"
                                   "    Filter = MIN_MAG_MIP_POINT;\n"
                                   "};\n"
                                   "vec4 PS() { return vec4(undeclaredName, 1.0); }\n"
                                   "technique T { pass P { VertexShader = VS; PixelShader = PS; } }\n",
                                   "6:"},
                      BrokenEffect{"UnknownFilter",
                                   "vertex_in vec3 Position : POSITION;\n"
                                   "sampler_state S {\n"
                                   "    Filter = BILINEAR;\n"
                                   "};\n",
                                   "3: unknown filter 'BILINEAR'"},
                      BrokenEffect{"UnknownSamplingState",
                                   "vertex_in vec3 Position : POSITION;\n"
                                   "uniform sampler2D Tex;\n"
                                   "vec4 VS() { return vec4(Position, 1.0); }\n"
                                   "vec4 PS() { return texture(Tex, vec2(0.0)); }\n"
                                   "technique T { pass P { VertexShader = VS; PixelShader = PS;\n"
                                   "    Sampler(Tex) = Missing; } }\n",
                                   "6: no sampling state 'Missing'"},
                      BrokenEffect{"PassWithoutPixelShader",
                                   "vertex_in vec3 Position : POSITION;\n"
                                   "vec4 VS() { return vec4(Position, 1.0); }\n"
                                   "technique T {\n"
                                   "  pass P { VertexShader = VS; }\n"
                                   "}\n",
                                   "4: pass 'P' needs a VertexShader and a PixelShader"},
                      BrokenEffect{"UnknownSemantic", "vertex_in vec3 Position : POSITIONS;\n",
                                   "1: semantic 'POSITIONS' has no fixed location"},
                      BrokenEffect{"UniformArray", "uniform float Weights[4];\n",
                                   "1: uniform arrays are not supported"},
                      BrokenEffect{"NoTechnique", "uniform float X;\n", "1: the file declares no technique"}),
    [](const ::testing::TestParamInfo<BrokenEffect>& param) { return std::string(param.param.name); });

TEST_F(EffectTest, AMissingFileOrUnofferedArgumentsFailTheCall) {
    // This test does without Open and uses its own device and effect. The effect is declared
    // second and so is released first.
    Ref<ID3D10Device> device = MakeDevice();
    Ref<ID3D10Effect> effect;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadEffect(device.get(), m_dir.file("absent.fx"), effect.put()), HRESULT_FILE_NOT_FOUND);
    // Taking the captured text also ends the capture, so later messages go to standard error as
    // usual.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("absent.fx: cannot open"), std::string::npos);
    const std::string path = WriteText(m_dir, "tiny.fx", kTinyEffect);
    // The list is a valid one, closed by a pair of nulls. It is refused because macros are not
    // supported, although the file itself is fine.
    const D3D10_SHADER_MACRO macros[] = {{"X", "1"}, {nullptr, nullptr}};
    EXPECT_EQ(D3DX10CreateEffectFromFileA(path.c_str(), macros, nullptr, "fx_4_0", 0, 0, device.get(),
                                          nullptr, nullptr, effect.put(), nullptr, nullptr),
              E_INVALIDARG);
    // The fault is used up by the next creation. The same path then loads, which shows that
    // neither the file nor the earlier failures stand in the way.
    D3D10DebugFailNthCall(D3D10FaultPoint::CreateEffect, 1);
    EXPECT_EQ(LoadEffect(device.get(), path, effect.put()), E_FAIL);
    EXPECT_EQ(LoadEffect(device.get(), path, effect.put()), S_OK);
}

} // namespace
