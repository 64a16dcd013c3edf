// Drawing the comparison view: two techniques drawn whole in the same frame, the second into a
// frame of its own, the split (or the difference) put together from them, the ground-truth texture, the PSNR of the
// visible square and the magnifier's lens. The device objects live from their first use to
// ReleaseCompareObjects.
#pragma once

#include "DXUT.h"
#include "frame_compare.h"
#include "level_chain.h"

#include <string>

// What one comparison frame draws. The square's input layout, buffers and topology are set, and
// the back buffer is cleared, as the frame sets them before its own draw.
struct CompareDraw {
    ID3D10EffectTechnique* left = nullptr;  // the technique in use
    ID3D10EffectTechnique* right = nullptr; // null: the ground truth
    D3DXMATRIX proj;
    D3DXMATRIX view;
    int divider = 0; // back-buffer pixels from the left: the divider's first column
    bool difference = false;
    bool measure = false; // read both frames back and compare them
};

struct CompareResult {
    // Each technique's frame: its target's clear and the draw, until the device has run them.
    double leftMs = 0;
    double rightMs = 0;
    // The whole comparison from the frame's clear on: both frames, the copies, the divider and the
    // waits (with the PSNR's read-backs in the frames that take it, after a change of view).
    double totalMs = 0;
    bool measured = false;
    FrameComparison comparison; // when measured: right against left over the square's pixels
};

// Loads compare.fx (found through the media search) on first use. False, with the reason, when it
// cannot be had: the comparison then stays off.
bool PrepareCompareEffect(ID3D10Device* pd3dDevice, std::string* message);
// Draws the frame's square as the request says: the first technique into the back buffer, the
// second into a target of the back buffer's size (made again when it changes), then the part
// right of the divider from the target, or the difference of the two. False, having drawn nothing, when the device does not
// make the target. The back buffer is the target again on return.
bool DrawComparedSquare(ID3D10Device* pd3dDevice, const CompareDraw& request, CompareResult* result);
// The frame's square with the technique alone, into the back buffer that the frame has cleared,
// timed as DrawComparedSquare times each technique: the milliseconds from the clear on.
double DrawTimedSquare(ID3D10Device* pd3dDevice, ID3D10EffectTechnique* technique);
// The lens of 8x nearest-neighbour zoom around the pixel (x, y), counted from the top left: the
// copy takes the pixels the back buffer holds now (the square, before anything is drawn over
// it), the draw puts the lens over the frame, at its end. False when nothing could be copied.
bool CopyMagnifierCells(ID3D10Device* pd3dDevice, int x, int y);
// The lens of the last copy, once; nothing without a copy since the last draw.
void DrawMagnifierLens(ID3D10Device* pd3dDevice);

// Whether the device can make a texture of side x side texels with every level (a check-only
// call: nothing is made).
bool CanMakeGroundTruth(ID3D10Device* pd3dDevice, UINT side);
// A texture of every level of the chain (R8G8B8A8_UNORM, sampled) and its view: what a ground
// truth is made of, here and in the benchmark.
HRESULT CreateChainTexture(ID3D10Device* pd3dDevice, const LevelChain& chain, ID3D10Texture2D** texture,
                           ID3D10ShaderResourceView** view);
// Uploads the chain as the ground-truth texture that a null right technique draws with. False
// when the device refuses it.
bool CreateGroundTruthTexture(ID3D10Device* pd3dDevice, const LevelChain& chain);
bool HasGroundTruthTexture();
// Every level of the ground-truth texture, 0 when there is none.
size_t GroundTruthTextureBytes();
void ReleaseGroundTruthTexture();

// Every object above, at device destruction.
void ReleaseCompareObjects();
