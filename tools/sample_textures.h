// Procedural sample textures from which the textured tile sets are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A square 8-bit RGB picture that repeats seamlessly.
struct SamplePicture {
    uint32_t side = 0;
    std::vector<uint8_t> rgb;
};

// The names drawn: "pebbles", "leopard", "candies", "peppers", "towel".
const std::vector<std::string>& SampleTextureNames();

// Draws the named sample at side x side texels (side a multiple of 64); false for an unknown name.
bool DrawSampleTexture(const std::string& name, uint32_t side, uint64_t seed, SamplePicture* out);
