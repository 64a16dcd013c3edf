// The D3DX9 maths functions: identity, transpose, product and the right-handed perspective.
#include "d3dx9_math.h"

#include <cmath>
#include <cstring>

// Implements the D3DX matrix functions on row-major 4x4 floats. This constructor copies 16
// consecutive floats, so the source must hold that many. Transpose and product build their result
// in a local matrix before storing it, which is what lets the output be one of the inputs.
D3DXMATRIX::D3DXMATRIX(const float* values) {
    std::memcpy(m, values, sizeof(m));
}

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
    : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}} {}

// Exact comparison without tolerance; a matrix holding a NaN is unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
    D3DXMATRIX t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = pM->m[c][r];
    *pOut = t;
    return pOut;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
    D3DXMATRIX p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += pM1->m[r][k] * pM2->m[k][c];
            p.m[r][c] = sum;
        }
    *pOut = p;
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf) {
    const float h = 1.0f / std::tan(fovy / 2.0f);
    const float w = h / aspect;
    // zn and zf must differ. With zn 1 and zf 5 depth is -1.25: z = -1 gives 1.25 - 1.25 = 0, and
    // z = -5 gives 6.25 - 1.25 = 5, which divided by w = 5 is 1.
    const float depth = zf / (zn - zf);
    *pOut = D3DXMATRIX(w, 0, 0, 0, 0, h, 0, 0, 0, 0, depth, -1, 0, 0, zn * depth, 0);
    return pOut;
}
