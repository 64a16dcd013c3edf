// Copies between the back buffer and a texture, as the comparison view makes them: exact texels
// both ways in GL's row order, and rectangles or textures the copy cannot take refused.
#include "gl_test_support.h"

#include <epoxy/gl.h>

#include <cstring>

namespace {

using BackBufferCopyTest = LiveObjectsTest;

TEST_F(BackBufferCopyTest, ATextureGoesToTheBackBufferAndBackTexelForTexel) {
    constexpr UINT kWidth = 8, kHeight = 6;
    Ref<ID3D10Device> device = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE, kWidth, kHeight);
    const std::vector<uint8_t> given = Texels(4, 3, 7);
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 3);
    const D3D10_SUBRESOURCE_DATA init = {given.data(), 4 * 4, 0};
    Ref<ID3D10Texture2D> source, target;
    ASSERT_EQ(device->CreateTexture2D(&desc, &init, source.put()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, target.put()), S_OK);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    device->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(device.get()), grey);

    // Texel row r lands on GL row 2 + r, which is row kHeight - 3 - r from the top.
    ASSERT_EQ(D3D10CopyTextureToBackBuffer(device.get(), source.get(), 0, 0, 4, 3, 3, 2), S_OK);
    std::vector<uint8_t> frame;
    ASSERT_EQ(D3D10ReadBackBuffer(device.get(), &frame, nullptr, nullptr), S_OK);
    for (UINT r = 0; r < 3; ++r)
        EXPECT_EQ(0, std::memcmp(&frame[((kHeight - 3 - r) * kWidth + 3) * 4], &given[r * 4 * 4], 4 * 4)) << r;
    EXPECT_EQ(frame[0], 128) << "a pixel outside the rectangle changed";

    ASSERT_EQ(D3D10CopyBackBufferToTexture(device.get(), target.get(), 3, 2, 4, 3), S_OK);
    D3D10TextureReadback back;
    ASSERT_EQ(D3D10ReadTexture2D(target.get(), 0, 0, &back), S_OK);
    EXPECT_EQ(back.texels, given);
}

// The interface draws with GL of its own into whatever framebuffer is bound: after a copy that
// is the back buffer again, not the copy's texture.
TEST_F(BackBufferCopyTest, TheBackBufferStaysTheTargetAfterACopyOutOfIt) {
    Ref<ID3D10Device> device = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE, 8, 6);
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 3);
    Ref<ID3D10Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.put()), S_OK);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    device->ClearRenderTargetView(D3D10GetBackBufferRenderTargetView(device.get()), grey);
    GLint before = -1, after = -2;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &before);
    ASSERT_EQ(D3D10CopyBackBufferToTexture(device.get(), texture.get(), 0, 0, 4, 3), S_OK);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);
}

TEST_F(BackBufferCopyTest, RectanglesOutsideEitherAndOtherFormatsAreRefused) {
    Ref<ID3D10Device> device = MakeDevice(D3D10_DRIVER_TYPE_HARDWARE, 8, 6);
    const D3D10_TEXTURE2D_DESC desc = SampledDesc(4, 3);
    Ref<ID3D10Texture2D> texture, integer;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, texture.put()), S_OK);
    const D3D10_TEXTURE2D_DESC integerDesc = SampledDesc(4, 3, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT);
    ASSERT_EQ(device->CreateTexture2D(&integerDesc, nullptr, integer.put()), S_OK);
    struct Rect {
        UINT x, y, w, h;
    };
    for (const Rect& r : {Rect{0, 0, 5, 3}, Rect{0, 0, 4, 4}, Rect{5, 0, 4, 3}, Rect{0, 4, 4, 3}, Rect{0, 0, 0, 3}}) {
        EXPECT_EQ(D3D10CopyBackBufferToTexture(device.get(), texture.get(), r.x, r.y, r.w, r.h), E_INVALIDARG)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(D3D10CopyTextureToBackBuffer(device.get(), texture.get(), 0, 0, r.w, r.h, r.x, r.y), E_INVALIDARG)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    EXPECT_EQ(D3D10CopyBackBufferToTexture(device.get(), integer.get(), 0, 0, 4, 3), E_INVALIDARG);
    EXPECT_EQ(D3D10CopyTextureToBackBuffer(device.get(), integer.get(), 0, 0, 4, 3, 0, 0), E_INVALIDARG);
    EXPECT_EQ(D3D10CopyBackBufferToTexture(device.get(), nullptr, 0, 0, 4, 3), E_INVALIDARG);
}

} // namespace
