// The effect interface: loading "patchworks.fx", its variables and techniques, the two lists'
// rows, and binding the tile resources to the effect.
#pragma once

#include "DXUT.h"

extern ID3D10Effect* g_pEffect10;
extern ID3D10EffectMatrixVariable* g_fxTrackball;
extern ID3D10EffectMatrixVariable* g_fxProj;
extern ID3D10EffectTechnique* g_RenderTMTechnique;
extern ID3D10EffectTechnique* g_RenderInterpTMTechnique;
extern ID3D10EffectTechnique* g_RenderInterpCondTMTechnique;
extern ID3D10EffectTechnique* g_RenderPackedTMTechnique;
extern ID3D10EffectTechnique* g_RenderStochasticTechnique; // invalid when the effect has none
extern ID3D10EffectTechnique* g_CurrentTechnique;

// The rows of the tile-set list: display text and the file name its item pointer carries.
struct TileSetEntry {
    const char* text;
    const char* fileName;
};
extern const TileSetEntry g_TileSets[8];

// Releases the previous effect, compiles the file anew, refreshes every handle, makes
// "RenderInterpolatedTileMap" current and refills both lists. Ends the program on failure.
HRESULT LoadEffect(ID3D10Device* pd3dDevice);
// Binds the four tile views and the tile width to the current effect, then the two views of
// the stochastic technique where the effect declares their variables. Ends the program when a
// view cannot be bound.
HRESULT BindEffectVariables(ID3D10Device* pd3dDevice);
