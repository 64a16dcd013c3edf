// Vertex input signatures: what a pass's vertex stage reads, by semantic, and where GL finds it.
#pragma once

#include "windows_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace d3d10layer {

struct SignatureElement {
    std::string semantic; // upper case, without the index
    UINT index = 0;
    UINT components = 0; // 1 to 4
};

// Fixed attribute locations, so that one input layout serves every program: POSITION 0,
// TEXCOORD0..7 1..8, NORMAL 9, COLOR0..1 10..11, TANGENT 12, BINORMAL 13. -1 for others.
// Semantics compare without regard to case, as on the real platform.
int SemanticLocation(const std::string& semantic, UINT index);

// "TEXCOORD1" -> ("TEXCOORD", 1); "POSITION" -> ("POSITION", 0).
void SplitSemantic(const std::string& text, std::string* name, UINT* index);

// The bytes a pass description hands out as pIAInputSignature.
std::vector<uint8_t> EncodeSignature(const std::vector<SignatureElement>& elements);
// False when the bytes are not a signature of this layer.
bool DecodeSignature(const void* bytes, SIZE_T size, std::vector<SignatureElement>* elements);

} // namespace d3d10layer
