// The tile resource builder: from a tile-set file to the four textures the effect samples, and
// the stochastic technique's two beside them.
#pragma once

#include "d3d10.h"
#include "image.h"

#include <memory>

// Each holds one reference; the device-destruction callback releases them.
extern ID3D10Texture2D* g_Tex2D; // "Packed"
extern ID3D10ShaderResourceView* g_Tex2DRV;
extern ID3D10Texture2D* g_Array2D; // "Array2d"
extern ID3D10ShaderResourceView* g_Array2DRV;
extern ID3D10Texture2D* g_TileMap; // "TileMap"
extern ID3D10ShaderResourceView* g_TileMapRV;
extern ID3D10Texture2D* g_PFTileMap; // "PreFiltered"
extern ID3D10ShaderResourceView* g_PFTileMapRV;
extern float g_TileWidth; // tile width in texels of level 0

// Builds all four textures and views from the file, replacing the previous ones, and records
// the tile width. Ends the process (exit -1) when the file does not load or a creation fails.
void CreateTileTextures(ID3D10Device* pd3dDevice, const char* fileName);

// The same build from a tile set already in memory (a supported size, see
// IsSupportedTileSetSize): for tile sets the user hands over while the demo runs, loaded
// without ending the process when they are unusable.
void CreateTileTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet);

// By-example stochastic texturing of the tile-set picture ("Packed" level 0 as the sample).
extern ID3D10Texture2D* g_GaussTex; // "Gaussian": the sample made Gaussian, every level to 1 x 1
extern ID3D10ShaderResourceView* g_GaussTexRV;
extern ID3D10Texture2D* g_InvTableTex; // "InverseTable": two rows per level of "Gaussian"
extern ID3D10ShaderResourceView* g_InvTableRV;

// Builds both textures and views from a tile-set picture, replacing the previous ones. Ends the
// process (exit -1) when a creation fails.
void CreateStochasticTextures(ID3D10Device* pd3dDevice, const ImageRGBA& tileSet);

// What choosing a tile set builds: CreateTileTextures, then CreateStochasticTextures from the
// same picture, so the file is read once. Ends the process where CreateTileTextures would.
void CreateTileSetTextures(ID3D10Device* pd3dDevice, const char* fileName);
void CreateTileSetTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet);
