// The squared difference of two 8-bit RGB texels, summed over the channels.
#pragma once

#include <cstdint>

inline int SquaredDifference(const uint8_t* a, const uint8_t* b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = int(a[c]) - int(b[c]);
        sum += d * d;
    }
    return sum;
}
