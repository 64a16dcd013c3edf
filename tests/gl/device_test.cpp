// The device layer on the real Mesa drivers: devices, descriptors refused, textures read back,
// reference counts and fault injection.
#include "gl_test_support.h"
#include "input_signature.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

namespace {

using DeviceTest = LiveObjectsTest;

// Each device is released at the end of its pass through the inner loop, so the next one may ask
// for the other driver; while one lived, that request would be refused. Three rounds make the
// switch happen in both directions more than once.
TEST_F(DeviceTest, HardwareAndReferenceDevicesAlternateOnTheirOwnDrivers) {
    const char* startValue = std::getenv("GALLIUM_DRIVER");
    // The value is copied into a string because a later change to the environment may invalidate
    // the pointer from getenv. "(unset)" takes the place of a null pointer, which a std::string
    // must not be built from.
    const std::string before = startValue ? startValue : "(unset)";
    for (int round = 0; round < 3; ++round) {
        for (D3D10_DRIVER_TYPE driver : {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_REFERENCE}) {
            Ref<ID3D10Device> device = MakeDevice(driver);
            ASSERT_TRUE(device.get());
            const std::string renderer = D3D10GetRendererName(device.get());
            // The expected name is searched for anywhere in the renderer string, so text around it
            // does not matter. Mesa's softpipe is expected for REFERENCE and llvmpipe for
            // HARDWARE.
            EXPECT_NE(renderer.find(driver == D3D10_DRIVER_TYPE_REFERENCE ? "softpipe" : "llvmpipe"),
                      std::string::npos)
                << renderer;
            EXPECT_EQ(D3D10GetDriverType(device.get()), driver);
            // The choice of driver does not leak into the environment (a later window's driver).
            const char* value = std::getenv("GALLIUM_DRIVER");
            // The same "(unset)" text is used here, so a variable that was absent before and is
            // absent now compares equal.
            EXPECT_EQ(value ? value : "(unset)", before);
        }
    }
}

// Both Refs have to stay alive until the third creation: two HARDWARE devices may live side by
// side, and it is their presence that makes a REFERENCE device fail with E_FAIL.
TEST_F(DeviceTest, TwoLiveDevicesMustShareTheDriver) {
    Ref<ID3D10Device> first = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE);
    Ref<ID3D10Device> second = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE);
    ASSERT_TRUE(second.get());
    ID3D10Device* other = nullptr;
    EXPECT_EQ(D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE_REFERENCE, 8, 8, &other), E_FAIL);
    EXPECT_EQ(other, nullptr);
}

// The buffer starts at 8x4 and becomes 5x3, so a size left over from the creation would show in
// the width and height read back. A wrong size stops the test before any pixel is compared.
TEST_F(DeviceTest, ClearsTheBackBufferAndReadsItBackAfterAResize) {
    Ref<ID3D10Device> device = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE, 8, 4);
    D3D10ResizeBackBuffer(device.get(), 5, 3);
    const FLOAT colour[4] = {1.0f, 0.2f, 0.0f, 1.0f};
    // The views are asked for after the resize, so that the clear is aimed at the 5x3 buffer.
    device->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(device.get()), colour);
    device->ClearDepthStencilView(D3D10GetBackBufferDepthStencilView(device.get()), D3D10_CLEAR_DEPTH, 1.0f,
                                  0);
    std::vector<uint8_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_EQ(D3D10ReadBackBuffer(device.get(), &pixels, &w, &h), S_OK);
    ASSERT_EQ(w, 5u);
    ASSERT_EQ(h, 3u);
    // Four bytes make one pixel in the order red, green, blue, alpha. The clear colour 0.2 comes
    // back as 0.2 * 255 = 51.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i], 255);
        EXPECT_EQ(pixels[i + 1], 51);
        EXPECT_EQ(pixels[i + 2], 0);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

// One texture layout to upload, together with what GL should report for it. The target and
// internal format are expectations that are compared with the readback and take no part in the
// creation.
struct UploadCase {
    const char* name;
    UINT width, height, levels, slices;
    DXGI_FORMAT format;
    UINT padding; // bytes after each row of the given data
    GLenum target;
    GLenum internalFormat;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.name;
}

class TextureUploadTest : public LiveObjectsTest, public ::testing::WithParamInterface<UploadCase> {};

// The texels go in with padded rows and are compared without padding. A pitch that is ignored, an
// order of slices and levels that is mixed up, or rows that are flipped would therefore show as a
// difference.
TEST_P(TextureUploadTest, EveryLevelAndSliceReadsBackAsGivenTopRowFirst) {
    const UploadCase& c = GetParam();
    Ref<ID3D10Device> device = MakeDevice();
    // "given" keeps the tight texels to compare with, "padded" the bytes handed to the device.
    // Both are in subresource order: the levels of slice 0 first, then those of slice 1, and so
    // on.
    std::vector<std::vector<uint8_t>> given, padded;
    std::vector<D3D10_SUBRESOURCE_DATA> entries;
    for (UINT slice = 0; slice < c.slices; ++slice) {
        for (UINT level = 0; level < c.levels; ++level) {
            // Each level halves the size, rounds down and stops at 1. The chain of 8x4 is 8x4,
            // 4x2, 2x1, 1x1, and 5x3 is followed by 2x1.
            const UINT w = std::max(1u, c.width >> level), h = std::max(1u, c.height >> level);
            // The last argument differs for each slice and level, since no case has 16 levels or
            // more: slice 2, level 1 gives 33. A subresource stored in another's place is then
            // asked to match another pattern.
            given.push_back(Texels(w, h, slice * 16 + level));
            // The buffer is filled with 0xEE first, and the texels are then copied over the start
            // of each row. In the padded case level 0 has rows of 5 * 4 + 12 = 32 bytes, the last
            // 12 of which stay 0xEE.
            std::vector<uint8_t> rows((w * 4 + c.padding) * h, 0xEE);
            for (UINT y = 0; y < h; ++y)
                std::copy_n(given.back().begin() + y * w * 4, w * 4, rows.begin() + y * (w * 4 + c.padding));
            padded.push_back(rows);
        }
    }
    // The entries point into the vectors in "padded", which therefore has to be complete first and
    // must outlive the CreateTexture2D call.
    for (const auto& rows : padded)
        entries.push_back({rows.data(), 0, 0});
    // The level is recovered from the index, because the levels of a slice lie next to each other.
    // With width 4 and 3 levels, entry 4 is level 4 % 3 = 1, so its rows are 2 texels or 8 bytes
    // apart, plus the padding.
    for (UINT i = 0; i < entries.size(); ++i)
        entries[i].SysMemPitch = std::max(1u, c.width >> (i % c.levels)) * 4 + c.padding;

    const D3D10_TEXTURE2D_DESC desc = SampledDesc(c.width, c.height, c.levels, c.slices, c.format);
    Ref<ID3D10Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&desc, entries.data(), texture.put()), S_OK);
    for (UINT slice = 0; slice < c.slices; ++slice) {
        for (UINT level = 0; level < c.levels; ++level) {
            D3D10TextureReadback back;
            ASSERT_EQ(D3D10ReadTexture2D(texture.get(), level, slice, &back), S_OK);
            EXPECT_EQ(back.width, std::max(1u, c.width >> level));
            EXPECT_EQ(back.height, std::max(1u, c.height >> level));
            EXPECT_EQ(back.arraySize, c.slices);
            EXPECT_EQ(back.glTarget, c.target);
            EXPECT_EQ(back.glInternalFormat, c.internalFormat);
            // The highest level GL may sample is counted from 0: four levels give 3.
            EXPECT_EQ(back.glMaxLevel, c.levels - 1);
            // This is the same index as in the upload loop: slice 2, level 1 of a texture with 3
            // levels is entry 7.
            EXPECT_EQ(back.texels, given[slice * c.levels + level])
                << "slice " << slice << " level " << level;
        }
    }
    // Levels and slices are counted from 0, so the count itself is the first index out of range.
    // One call goes wrong in the level, the other in the slice, while the other index stays valid.
    D3D10TextureReadback none;
    EXPECT_EQ(D3D10ReadTexture2D(texture.get(), c.levels, 0, &none), E_INVALIDARG);
    EXPECT_EQ(D3D10ReadTexture2D(texture.get(), 0, c.slices, &none), E_INVALIDARG);
}

// The cases are a full chain down to 1x1, odd sizes with a pitch wider than the row, an array of
// five slices with three levels each, and an integer format. The names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TextureUploadTest,
    ::testing::Values(
        UploadCase{"chain", 8, 4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 0, GL_TEXTURE_2D, GL_RGBA8},
        UploadCase{"padded", 5, 3, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, 12, GL_TEXTURE_2D, GL_RGBA8},
        UploadCase{"array", 4, 4, 3, 5, DXGI_FORMAT_R8G8B8A8_UNORM, 0, GL_TEXTURE_2D_ARRAY, GL_RGBA8},
        UploadCase{"uint", 16, 16, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT, 0, GL_TEXTURE_2D, GL_RGBA8UI}),
    [](const ::testing::TestParamInfo<UploadCase>& param) { return std::string(param.param.name); });

// breakIt receives a descriptor and data that fit together and changes them so that the creation
// has to be refused.
struct TextureRule {
    const char* name;
    std::function<void(D3D10_TEXTURE2D_DESC&, D3D10_SUBRESOURCE_DATA&)> breakIt;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const TextureRule& c, std::ostream* os) {
    *os << c.name;
}

class TextureRefusalTest : public LiveObjectsTest, public ::testing::WithParamInterface<TextureRule> {};

TEST_P(TextureRefusalTest, IsRefusedWithInvalidArgAndCreatesNothing) {
    Ref<ID3D10Device> device = MakeDevice();
    std::vector<uint8_t> texels = Texels(8, 8, 1);
    D3D10_TEXTURE2D_DESC desc = SampledDesc(8, 8);
    // The pitch is 8 texels of 4 bytes, which is exactly one row of the 8x8 texture.
    D3D10_SUBRESOURCE_DATA data = {texels.data(), 32, 0};
    GetParam().breakIt(desc, data);
    // The pointer starts out as something other than null. If it began as null, a refused call
    // that never touched it would pass the check below as well.
    ID3D10Texture2D* texture = reinterpret_cast<ID3D10Texture2D*>(&desc); // must be overwritten
    EXPECT_EQ(device->CreateTexture2D(&desc, &data, &texture), E_INVALIDARG);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 0);
}

// The numbers sit just past a limit: 8193 is one more than the 8192 texels Direct3D 10 allows, 5
// levels are one more than 8, 4, 2, 1 needs, and a pitch of 28 is one texel short of the 32-byte
// row.
INSTANTIATE_TEST_SUITE_P(
    Rules, TextureRefusalTest,
    ::testing::Values(TextureRule{"ZeroWidth", [](auto& d, auto&) { d.Width = 0; }},
                      TextureRule{"TooWide", [](auto& d, auto&) { d.Width = 8193; }},
                      TextureRule{"MoreLevelsThanTheSizeAllows", [](auto& d, auto&) { d.MipLevels = 5; }},
                      TextureRule{"NoSlices", [](auto& d, auto&) { d.ArraySize = 0; }},
                      TextureRule{"UnknownFormat", [](auto& d, auto&) { d.Format = DXGI_FORMAT_UNKNOWN; }},
                      TextureRule{"Multisampled", [](auto& d, auto&) { d.SampleDesc.Count = 4; }},
                      TextureRule{"Dynamic", [](auto& d, auto&) { d.Usage = D3D10_USAGE_DYNAMIC; }},
                      TextureRule{"RenderTargetWithData",
                                  [](auto& d, auto&) { d.BindFlags |= D3D10_BIND_RENDER_TARGET; }},
                      TextureRule{"RenderTargetWithLevels",
                                  [](auto& d, auto&) {
                                      d.BindFlags = D3D10_BIND_RENDER_TARGET;
                                      d.MipLevels = 2;
                                  }},
                      TextureRule{"SampledDepth",
                                  [](auto& d, auto&) { d.Format = DXGI_FORMAT_D24_UNORM_S8_UINT; }},
                      TextureRule{"ColourAsDepth", [](auto& d, auto&) { d.BindFlags = D3D10_BIND_DEPTH_STENCIL; }},
                      TextureRule{"CpuAccess", [](auto& d, auto&) { d.CPUAccessFlags = 0x10000; }},
                      TextureRule{"MiscFlags", [](auto& d, auto&) { d.MiscFlags = 1; }},
                      TextureRule{"DataWithoutMemory", [](auto&, auto& s) { s.pSysMem = nullptr; }},
                      TextureRule{"PitchShorterThanARow", [](auto&, auto& s) { s.SysMemPitch = 28; }}),
    [](const ::testing::TestParamInfo<TextureRule>& param) { return std::string(param.param.name); });

// Without an out pointer the call still judges the descriptor: S_FALSE says that a creation would
// be accepted, E_INVALIDARG that it would not. Neither answer may leave a texture behind, which
// the live count confirms.
TEST_F(DeviceTest, ACallWithoutAPlaceForTheObjectOnlyChecks) {
    Ref<ID3D10Device> device = MakeDevice();
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 4);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, nullptr), S_FALSE);
    D3D10_TEXTURE2D_DESC bad = desc;
    bad.Height = 0;
    EXPECT_EQ(device->CreateTexture2D(&bad, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 0);
}

// The slice count decides which form WholeView fills in, Texture2D for one slice and
// Texture2DArray for more. breakIt has to change the fields of that same form.
struct ViewRule {
    const char* name;
    UINT slices;
    std::function<void(D3D10_SHADER_RESOURCE_VIEW_DESC&)> breakIt;
};
// Names the case in test listings instead of its bytes.
void PrintTo(const ViewRule& c, std::ostream* os) {
    *os << c.name;
}

class ViewRefusalTest : public LiveObjectsTest, public ::testing::WithParamInterface<ViewRule> {};

// Builds the description of a view that covers all levels and slices from the first on, in the
// plain form for one slice and in the array form otherwise. It is the valid start from which the
// refusal cases depart.
D3D10_SHADER_RESOURCE_VIEW_DESC WholeView(UINT levels, UINT slices) {
    D3D10_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    if (slices > 1) {
        v.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2DARRAY;
        v.Texture2DArray = {0, levels, 0, slices};
    } else {
        v.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        v.Texture2D = {0, levels};
    }
    return v;
}

// GL 3.3 has no texture views: a view is the whole texture or nothing.
TEST_P(ViewRefusalTest, IsRefusedWithInvalidArg) {
    const ViewRule& rule = GetParam();
    Ref<ID3D10Device> device = MakeDevice();
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(8, 8, 3, rule.slices);
    Ref<ID3D10Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.put()), S_OK);
    Ref<ID3D10ShaderResourceView> whole;
    D3D10_SHADER_RESOURCE_VIEW_DESC view = WholeView(3, rule.slices);
    // The unchanged description has to be accepted first. Only then does the refusal below follow
    // from what breakIt changed and not from the texture or the rest of the description.
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), &view, whole.put()), S_OK);
    rule.breakIt(view);
    Ref<ID3D10ShaderResourceView> refused;
    EXPECT_EQ(device->CreateShaderResourceView(texture.get(), &view, refused.put()), E_INVALIDARG);
    EXPECT_EQ(refused.get(), nullptr);
    // The one view counted is "whole", which is still held, so the refused call has added none.
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 1);
}

// The texture has 3 levels, and 4 slices in the array cases, so a first level of 1, 2 levels or 3
// slices each describe just a part of it. Two cases change nothing but the dimension, which then
// disagrees with the texture.
INSTANTIATE_TEST_SUITE_P(
    Rules, ViewRefusalTest,
    ::testing::Values(ViewRule{"LaterFirstLevel", 1, [](auto& v) { v.Texture2D.MostDetailedMip = 1; }},
                      ViewRule{"FewerLevels", 1, [](auto& v) { v.Texture2D.MipLevels = 2; }},
                      ViewRule{"OtherFormat", 1, [](auto& v) { v.Format = DXGI_FORMAT_R8G8B8A8_UINT; }},
                      ViewRule{"ArrayViewOfOneSlice", 1,
                               [](auto& v) { v.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2DARRAY; }},
                      ViewRule{"PlainViewOfAnArray", 4,
                               [](auto& v) { v.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D; }},
                      ViewRule{"LaterFirstSlice", 4, [](auto& v) { v.Texture2DArray.FirstArraySlice = 1; }},
                      ViewRule{"FewerSlices", 4, [](auto& v) { v.Texture2DArray.ArraySize = 3; }},
                      ViewRule{"ArrayFewerLevels", 4, [](auto& v) { v.Texture2DArray.MipLevels = 1; }}),
    [](const ::testing::TestParamInfo<ViewRule>& param) { return std::string(param.param.name); });

// The buffer itself is valid and gets created. With a null description there is nothing else to
// object to, so the refusal comes from the kind of resource.
TEST_F(DeviceTest, AViewOfABufferIsRefused) {
    Ref<ID3D10Device> device = MakeDevice();
    const D3D10_BUFFER_DESC desc = {64, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    Ref<ID3D10Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, buffer.put()), S_OK);
    Ref<ID3D10ShaderResourceView> view;
    EXPECT_EQ(device->CreateShaderResourceView(buffer.get(), nullptr, view.put()), E_INVALIDARG);
}

TEST_F(DeviceTest, BufferDescriptorsOutsideVertexAndIndexUseAreRefused) {
    Ref<ID3D10Device> device = MakeDevice();
    // In order: no size, dynamic use with CPU access, a constant buffer, no bind flag, and
    // immutable use. The call below passes null as the initial data in each case, which is what
    // makes the last one invalid.
    const D3D10_BUFFER_DESC cases[] = {
        {0, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0},
        {64, D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, 0x10000, 0},
        {64, D3D10_USAGE_DEFAULT, D3D10_BIND_CONSTANT_BUFFER, 0, 0},
        {64, D3D10_USAGE_DEFAULT, 0, 0, 0},
        {64, D3D10_USAGE_IMMUTABLE, D3D10_BIND_INDEX_BUFFER, 0, 0}, // immutable without data
    };
    for (const D3D10_BUFFER_DESC& desc : cases) {
        Ref<ID3D10Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, buffer.put()), E_INVALIDARG) << desc.ByteWidth;
    }
}

TEST_F(DeviceTest, InputLayoutMustFeedEverySignatureInput) {
    Ref<ID3D10Device> device = MakeDevice();
    using d3d10layer::EncodeSignature;
    // The signature asks for two inputs, and the third number of each matches the count of floats
    // in the element formats below.
    const std::vector<uint8_t> signature = EncodeSignature({{"POSITION", 0, 3}, {"TEXCOORD", 0, 2}});
    // TEXCOORD starts at byte 12, straight after the three 4-byte floats of POSITION.
    const D3D10_INPUT_ELEMENT_DESC quad[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    Ref<ID3D10InputLayout> layout;
    EXPECT_EQ(device->CreateInputLayout(quad, 2, signature.data(), signature.size(), layout.put()), S_OK);
    // With one element POSITION is fed and TEXCOORD is not, so the layout is refused.
    EXPECT_EQ(device->CreateInputLayout(quad, 1, signature.data(), signature.size(), layout.put()),
              E_INVALIDARG);
    // Two elements are as many as the signature has inputs, but both are POSITION. The check has
    // to go by the semantics, since a mere count would let this through.
    const D3D10_INPUT_ELEMENT_DESC twice[] = {quad[0], quad[0]};
    EXPECT_EQ(device->CreateInputLayout(twice, 2, signature.data(), signature.size(), layout.put()),
              E_INVALIDARG);
    const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(device->CreateInputLayout(quad, 2, garbage, sizeof garbage, layout.put()), E_INVALIDARG);
    // One byte cut off the end makes the signature incomplete, which has to be noticed from the
    // size passed in.
    EXPECT_EQ(device->CreateInputLayout(quad, 2, signature.data(), signature.size() - 1, layout.put()),
              E_INVALIDARG);
    // The first call did create a layout. The count is 0 here only because the later use of the
    // same Ref gave it up.
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::InputLayout), 0);
}

TEST_F(DeviceTest, AnAllZeroBlendDescriptorWithAWriteMaskIsAccepted) {
    Ref<ID3D10Device> device = MakeDevice();
    D3D10_BLEND_DESC desc{};
    // The remaining zeros are no valid blend factors or operations, as those enumerations begin at
    // 1 in Direct3D 10. They are tolerated as long as blending is off for the target.
    desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    Ref<ID3D10BlendState> state;
    EXPECT_EQ(device->CreateBlendState(&desc, state.put()), S_OK);
    desc.BlendEnable[0] = TRUE; // now the zero factors are no factors at all
    Ref<ID3D10BlendState> blending;
    EXPECT_EQ(device->CreateBlendState(&desc, blending.put()), E_INVALIDARG);
    desc.RenderTargetWriteMask[0] = 0x1F;
    EXPECT_EQ(device->CreateBlendState(&desc, blending.put()), E_INVALIDARG);
}

TEST_F(DeviceTest, AViewKeepsItsTextureAndChildrenKeepTheirDevice) {
    Ref<ID3D10Device> device = MakeDevice();
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 4);
    std::vector<uint8_t> texels = Texels(4, 4, 3);
    const D3D10_SUBRESOURCE_DATA data = {texels.data(), 16, 0};
    // Texture and view are raw pointers so that the test decides when each reference goes and can
    // look at the counts in between.
    ID3D10Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    ID3D10ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    // detach hands the reference over without releasing it. The Release in the next line is then
    // the test's own, and its result can be checked.
    ID3D10Device* raw = device.detach();
    EXPECT_GT(raw->Release(), 0u); // the children still hold the device
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Device), 1);
    // The test's reference goes and one is left, the view's. The pointer therefore stays good for
    // the comparison further down.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 1) << "the view holds the texture";
    // GetResource hands out a reference of its own, which is released after the comparison.
    ID3D10Resource* resource = nullptr;
    view->GetResource(&resource);
    EXPECT_EQ(resource, texture);
    resource->Release();
    // The last reference to the view takes everything with it: the view lets go of the texture,
    // and the device goes with its last child, so the total is 0.
    view->Release();
    EXPECT_EQ(D3D10DebugLiveTotal(), 0);
}

TEST_F(DeviceTest, ReleasingADeadObjectIsCaughtNotFollowed) {
    Ref<ID3D10Device> device = MakeDevice();
    D3D10_BLEND_DESC desc{};
    ID3D10BlendState* state = nullptr;
    ASSERT_EQ(device->CreateBlendState(&desc, &state), S_OK);
    // Read before the first of the two releases. The expected rise of 2 shows that a call on a
    // dead object is counted too.
    const int64_t releases = D3D10DebugReleaseCalls(D3D10ObjectKind::BlendState);
    state->Release();
    // The capture starts after the valid release, so the message found in it belongs to the second
    // one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(state->Release(), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no longer exists"), std::string::npos);
    EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::BlendState), releases + 2);
    EXPECT_EQ(D3D10DebugDeadReleases(), m_deadBefore + 1);
    // The release of the dead object was deliberate. Raising the fixture's starting value by one
    // keeps it from counting as a new one in a later comparison.
    m_deadBefore += 1;
}

TEST_F(DeviceTest, TheNthCallOfAKindFailsWithTheResultAskedFor) {
    Ref<ID3D10Device> device = MakeDevice();
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 4);
    // The count starts at this call: the first creation passes, the second fails with the result
    // given here, and the third passes again because the fault is used up. Two textures are alive
    // afterwards.
    D3D10DebugFailNthCall(D3D10FaultPoint::CreateTexture2D, 2, E_OUTOFMEMORY);
    Ref<ID3D10Texture2D> a, b, c;
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, a.put()), S_OK);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, b.put()), E_OUTOFMEMORY);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, c.put()), S_OK);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 2);
    // Other kinds are unaffected by a texture fault.
    D3D10DebugFailNthCall(D3D10FaultPoint::CreateShaderResourceView, 1);
    Ref<ID3D10ShaderResourceView> view;
    // No result was named when this fault was set, so the call fails with E_FAIL. The same call
    // succeeds right after, on the same texture.
    EXPECT_EQ(device->CreateShaderResourceView(a.get(), nullptr, view.put()), E_FAIL);
    EXPECT_EQ(device->CreateShaderResourceView(a.get(), nullptr, view.put()), S_OK);
}

TEST_F(DeviceTest, AFailedDeviceCreationLeavesNothing) {
    // The fault hits the next creation, whose arguments are valid, so E_FAIL can be told apart
    // from the E_INVALIDARG given below for an unsupported driver type and for a width of 0.
    D3D10DebugFailNthCall(D3D10FaultPoint::CreateDevice, 1);
    ID3D10Device* device = nullptr;
    EXPECT_EQ(D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE_HARDWARE, 8, 8, &device), E_FAIL);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE_WARP, 8, 8, &device), E_INVALIDARG);
    EXPECT_EQ(D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE_HARDWARE, 0, 8, &device), E_INVALIDARG);
}

} // namespace
