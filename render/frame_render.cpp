// Frame rendering.
#include "frame_render.h"

#include "app_state.h"
#include "compare_view.h"
#include "control_panel.h"
#include "effect_interface.h"
#include "fatal_error.h"
#include "make_panel.h"

// Creates the square's device objects and draws every frame with them. CreateQuadObjects reads the
// vertex signature of g_RenderTMTechnique, so the effect must be loaded before it. Each frame
// clears the targets, sets the matrices and the square's buffers, then draws either the comparison
// or the current technique alone. The panels, the text and the lens follow on top, in that order.
ID3D10BlendState* g_pBlendState = nullptr;
ID3D10InputLayout* g_QuadVL = nullptr;
ID3D10Buffer* g_QuadVB = nullptr;
ID3D10Buffer* g_QuadIB = nullptr;

static_assert(sizeof(QuadVertex) == 20, "the input layout expects 20-byte vertices");

// TEXCOORD starts at byte 12, after three position floats, and its two floats end at 20, the
// stride asserted above.
const D3D10_INPUT_ELEMENT_DESC quad_layout[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

// v grows downwards: the picture's top row is at y = 1.
const QuadVertex kQuadVertices[4] = {
    {-1, -1, 0, 0, 1},
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
    {1, -1, 0, 1, 1},
};
// Both triangles share the diagonal 0 to 2 and run clockwise seen from +z; keep the winding equal,
// or culling could drop half of the square.
const uint32_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

void CreateBlendState(ID3D10Device* pd3dDevice) {
    D3D10_BLEND_DESC blendDesc = {};
    // The zeroed description leaves blending off, but a zero mask would also block every colour
    // write.
    blendDesc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    pd3dDevice->CreateBlendState(&blendDesc, &g_pBlendState);
}

void CreateQuadObjects(ID3D10Device* pd3dDevice) {
    D3D10_PASS_DESC passDesc;
    if (FAILED(g_RenderTMTechnique->GetPassByIndex(0)->GetDesc(&passDesc)))
        FatalDX10Error("g_RenderTMTechnique->GetPassByIndex( 0 )->GetDesc( &passDesc )");
    // One layout serves the square under every technique, so their vertex inputs must stay
    // compatible with this pass.
    if (FAILED(pd3dDevice->CreateInputLayout(quad_layout, 2, passDesc.pIAInputSignature,
                                             passDesc.IAInputSignatureSize, &g_QuadVL)))
        FatalDX10Error("pd3dDevice->CreateInputLayout( quad_layout, 2, passDesc.pIAInputSignature, "
                       "passDesc.IAInputSignatureSize, &g_QuadVL )");

    D3D10_BUFFER_DESC bufferDesc = {};
    bufferDesc.ByteWidth = sizeof kQuadVertices;
    bufferDesc.Usage = D3D10_USAGE_DEFAULT;
    bufferDesc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA initData = {kQuadVertices, 0, 0};
    if (FAILED(pd3dDevice->CreateBuffer(&bufferDesc, &initData, &g_QuadVB)))
        FatalDX10Error("pd3dDevice->CreateBuffer( &bufferDesc, &initData, &g_QuadVB )");

    // The description is reused: only the size and the bind flag differ from the vertex buffer's.
    bufferDesc.ByteWidth = sizeof kQuadIndices;
    bufferDesc.BindFlags = D3D10_BIND_INDEX_BUFFER;
    initData = {kQuadIndices, 0, 0};
    if (FAILED(pd3dDevice->CreateBuffer(&bufferDesc, &initData, &g_QuadIB)))
        FatalDX10Error("pd3dDevice->CreateBuffer( &bufferDesc, &initData, &g_QuadIB )");
}

D3DXMATRIX ProjectionMatrix(int backBufferWidth, int backBufferHeight) {
    D3DXMATRIX proj;
    // Divided as doubles, since integers would turn 1280 / 720 into 1. The height must not be
    // zero.
    const float aspect = float(double(backBufferWidth) / double(backBufferHeight));
    D3DXMatrixPerspectiveFovRH(&proj, kFieldOfViewY, aspect, kNearPlane, kFarPlane);
    // Returned already transposed for the effect, so callers must not transpose it again.
    D3DXMatrixTranspose(&proj, &proj);
    return proj;
}

void CALLBACK OnD3D10FrameRender(ID3D10Device* pd3dDevice, double, float fElapsedTime, void*) {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    pd3dDevice->ClearRenderTargetView(DXUTGetD3D10RenderTargetView(), white);
    pd3dDevice->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    pd3dDevice->OMSetBlendState(g_pBlendState, nullptr, 0xFFFFFFFF);

    D3DXMATRIX proj = ProjectionMatrix(g_BackBufferWidth, g_BackBufferHeight);
    g_fxProj->SetMatrix(proj);

    // The camera gives the row-vector form; the effect takes the column-vector one.
    D3DXMATRIX view(g_Trackball.viewMatrix().data());
    D3DXMatrixTranspose(&view, &view);
    g_fxTrackball->SetMatrix(view);

    const UINT stride = sizeof(QuadVertex), offset = 0;
    // Set before the branch below, because the comparison draws with this same layout, buffers and
    // topology.
    pd3dDevice->IASetInputLayout(g_QuadVL);
    pd3dDevice->IASetVertexBuffers(0, 1, &g_QuadVB, &stride, &offset);
    pd3dDevice->IASetIndexBuffer(g_QuadIB, DXGI_FORMAT_R32_UINT, 0);
    pd3dDevice->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    if (!DrawCompareView(pd3dDevice, proj, view)) {
        // Apply sends the effect's variables to the device, so both matrices have to be set before
        // it.
        g_CurrentTechnique->GetPassByIndex(0)->Apply(0);
        pd3dDevice->DrawIndexed(6, 0, 0);
    }
    RenderCompareOverlay(pd3dDevice, fElapsedTime);

    // Nothing drawn after the square may be hidden by its depth.
    pd3dDevice->ClearDepthStencilView(DXUTGetD3D10DepthStencilView(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    // The panel and the column below its lists in one batch.
    CDXUTDialog* const panel[] = {&g_ControlDlg, &g_MakeDlg};
    CDXUTDialog::OnRenderTogether(panel, 2, fElapsedTime);
    RenderStatsText();
    // Last, so that what it draws lies over the panel and the text.
    RenderCompareLens(pd3dDevice);
}
