// Device creation over GL and the device's extras for the framework, tools and tests.
#include "d3d10_platform.h"

#include "gl_device.h"
#include "gl_texture.h"

#include <cstddef> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using d3d10layer::AsGLDevice;
using d3d10layer::GLDevice;

HRESULT D3D10CreateDeviceOffscreen(D3D10_DRIVER_TYPE driver, UINT width, UINT height, ID3D10Device** device) {
    if (!device)
        return E_INVALIDARG;
    GLDevice* created = nullptr;
    // The `true` asks for an offscreen device. `created` starts as null and is stored whatever the
    // result, so the caller's pointer does not keep an old value.
    const HRESULT hr = GLDevice::Create(driver, true, width, height, &created);
    *device = created;
    return hr;
}

HRESULT D3D10CreateDeviceOnCurrentContext(D3D10_DRIVER_TYPE driver, UINT backBufferWidth,
                                          UINT backBufferHeight, ID3D10Device** device) {
    if (!device)
        return E_INVALIDARG;
    GLDevice* created = nullptr;
    // Differs from the offscreen variant only in the `false`, which leaves the device on the
    // context that is current.
    const HRESULT hr = GLDevice::Create(driver, false, backBufferWidth, backBufferHeight, &created);
    *device = created;
    return hr;
}

void D3D10ResizeBackBuffer(ID3D10Device* device, UINT width, UINT height) {
    // AsGLDevice may yield null, and each function here then has a harmless answer: nothing done,
    // null, false or E_INVALIDARG.
    if (GLDevice* d = AsGLDevice(device))
        d->ResizeBackBuffer(width, height);
}

ID3D10RenderTargetView* D3D10GetBackBufferRenderTargetView(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    return d ? d->renderTargetView() : nullptr;
}

ID3D10DepthStencilView* D3D10GetBackBufferDepthStencilView(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    return d ? d->depthStencilView() : nullptr;
}

D3D10_DRIVER_TYPE D3D10GetDriverType(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    // The NULL type is also the answer when there is no usable device, so it does not prove that
    // one exists.
    return d ? d->driverType() : D3D10_DRIVER_TYPE_NULL;
}

const char* D3D10GetRendererName(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    // An empty string rather than null, so the result can be printed without a check.
    return d ? d->rendererName() : "";
}

void D3D10MakeCurrent(ID3D10Device* device) {
    if (GLDevice* d = AsGLDevice(device))
        d->MakeCurrent();
}

HRESULT D3D10ReadBackBuffer(ID3D10Device* device, std::vector<uint8_t>* rgba, UINT* width, UINT* height) {
    GLDevice* d = AsGLDevice(device);
    return d ? d->ReadBackBuffer(rgba, width, height) : E_INVALIDARG;
}

void D3D10WaitForIdle(ID3D10Device* device) {
    if (GLDevice* d = AsGLDevice(device)) {
        // glFinish waits for the context that is current on this thread, so the device's own must
        // be made current first.
        d->MakeCurrent();
        glFinish();
    }
}

bool D3D10ReturnCompilerMemory(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    // Does nothing unless the device reports first draws of programs; the caller learns from the
    // result whether this was such a moment.
    if (!d || !d->TakeFirstDrawsOfPrograms())
        return false;
#if defined(__GLIBC__)
    // Asks glibc to give free heap pages back to the system. With other C libraries this step is
    // left out and the function still returns true.
    malloc_trim(0);
#endif
    return true;
}

HRESULT D3D10CopyBackBufferToTexture(ID3D10Device* device, ID3D10Texture2D* texture, UINT x, UINT y, UINT width,
                                     UINT height) {
    GLDevice* d = AsGLDevice(device);
    return d ? d->CopyBackBuffer(texture, x, y, width, height) : E_INVALIDARG;
}

HRESULT D3D10CopyTextureToBackBuffer(ID3D10Device* device, ID3D10Texture2D* texture, UINT x, UINT y, UINT width,
                                     UINT height, UINT toX, UINT toY) {
    GLDevice* d = AsGLDevice(device);
    return d ? d->CopyToBackBuffer(texture, x, y, width, height, toX, toY) : E_INVALIDARG;
}

bool D3D10ReadsTargetInShaders(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    // The null test comes first, so without a device the answer is false.
    return d && d->readsTargetInShaders();
}

bool D3D10TargetsTopRowFirst(ID3D10Device* device) {
    GLDevice* d = AsGLDevice(device);
    return d && d->flipsTargets();
}

HRESULT D3D10ReadTexture2D(ID3D10Texture2D* texture, UINT mipLevel, UINT arraySlice,
                           D3D10TextureReadback* out) {
    // The cast gives null both for a null pointer and for a texture of some other class. IsDead
    // then turns away a released texture before anything is read through it.
    auto* t = dynamic_cast<d3d10layer::GLTexture2D*>(texture);
    return t && !t->IsDead() ? t->Read(mipLevel, arraySlice, out) : E_INVALIDARG;
}
