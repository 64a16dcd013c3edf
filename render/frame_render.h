// Frame rendering: the square's device objects and the per-frame draw.
#pragma once

#include "DXUT.h"

// One vertex of the square: a position of three floats, then a texture coordinate of two.
struct QuadVertex {
    float x, y, z;
    float u, v;
};
// The square in the plane z = 0 from -1 to 1, v growing downwards, as two clockwise triangles.
extern const QuadVertex kQuadVertices[4];
extern const uint32_t kQuadIndices[6];
extern const D3D10_INPUT_ELEMENT_DESC quad_layout[2];

extern ID3D10BlendState* g_pBlendState;
extern ID3D10InputLayout* g_QuadVL;
extern ID3D10Buffer* g_QuadVB;
extern ID3D10Buffer* g_QuadIB;

// The projection constants; the aspect ratio follows the recorded back-buffer size.
constexpr float kFieldOfViewY = 0.785f;
constexpr float kNearPlane = 0.01f;
constexpr float kFarPlane = 100.0f;

// Blending off, all four channels written. Its result is not examined.
void CreateBlendState(ID3D10Device* pd3dDevice);
// The input layout against "RenderTileMap" pass 0 and the square's two buffers; each failure
// ends the program with its text.
void CreateQuadObjects(ID3D10Device* pd3dDevice);

// The projection handed to "Proj": column-vector form, row by row.
D3DXMATRIX ProjectionMatrix(int backBufferWidth, int backBufferHeight);

void CALLBACK OnD3D10FrameRender(ID3D10Device* pd3dDevice, double fTime, float fElapsedTime,
                                 void* pUserContext);
