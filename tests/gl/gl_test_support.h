// Fixtures for the GL tests: owned references, offscreen devices, texture descriptors.
#pragma once

#include "d3d10.h"
#include "d3d10_debug.h"
#include "d3d10_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One reference, released at scope end (the way the system's globals hold theirs).
template <class T> class Ref {
  public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : m_p(other.detach()) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            reset();
            m_p = other.detach();
        }
        return *this;
    }
    void reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** put() {
        reset();
        return &m_p;
    }
    T* detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

  private:
    T* m_p = nullptr;
};

inline Ref<ID3D10Device> MakeDevice(D3D10_DRIVER_TYPE driver = D3D10_DRIVER_TYPE_HARDWARE, UINT width = 64,
                                    UINT height = 64) {
    ID3D10Device* device = nullptr;
    const HRESULT hr = D3D10CreateDeviceOffscreen(driver, width, height, &device);
    EXPECT_EQ(hr, S_OK);
    return Ref<ID3D10Device>(device);
}

inline D3D10_TEXTURE2D_DESC SampledDesc(UINT width, UINT height, UINT levels = 1, UINT slices = 1,
                                        DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = levels;
    desc.ArraySize = slices;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    return desc;
}

// Texel bytes that differ from texel to texel and from level to level.
inline std::vector<uint8_t> Texels(UINT width, UINT height, uint32_t seed) {
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 37 + seed * 101 + (i >> 7)) & 0xFF);
    return bytes;
}

// Every test starts and ends with nothing alive, and no object was released twice.
class LiveObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(D3D10DebugLiveTotal(), 0);
        m_deadBefore = D3D10DebugDeadReleases();
        D3D10DebugClearFaults();
    }
    void TearDown() override {
        D3D10DebugClearFaults();
        EXPECT_EQ(D3D10DebugLiveTotal(), 0) << "objects left alive";
        EXPECT_EQ(D3D10DebugDeadReleases(), m_deadBefore) << "an object was released after it died";
    }
    int64_t m_deadBefore = 0;
};
