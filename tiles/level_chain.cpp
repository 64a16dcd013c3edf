// Level chain reduction.
#include "level_chain.h"

#include <algorithm>

int LevelCount(uint32_t tileWidth) {
    int count = 1;
    while (count < 32 && (uint64_t(1) << count) <= tileWidth)
        ++count;
    return count;
}

namespace {

// The common case: both neighbours of every block exist. Written as plain byte arithmetic on
// whole rows so the compiler vectorises it; the sum of four bytes is exact, so >> 2 equals the
// truncated float mean.
void reduceRows(const uint8_t* top, const uint8_t* bottom, uint8_t* out, uint32_t outWidth) {
    for (uint32_t k = 0; k < outWidth; ++k) {
        const uint8_t* a = top + 8 * size_t(k);
        const uint8_t* b = bottom + 8 * size_t(k);
        for (int c = 0; c < 4; ++c)
            out[4 * size_t(k) + c] = uint8_t((unsigned(a[c]) + a[4 + c] + b[c] + b[4 + c]) >> 2);
    }
}

void reduceLevel(ImageRGBA& src, ImageRGBA& dst) {
    const uint32_t sw = src.getWidth(), sh = src.getHeight();
    const uint32_t dw = dst.getWidth(), dh = dst.getHeight();
    const uint8_t* s = src.getData();
    uint8_t* d = dst.getData();
    const size_t srcPitch = size_t(sw) * 4;
    for (uint32_t j = 0; j < dh; ++j) {
        // A level that is one texel wide or high has no second column or row to read: the
        // block is clamped to the level instead of reading past it.
        const uint32_t y0 = std::min(2 * j, sh - 1), y1 = std::min(2 * j + 1, sh - 1);
        const uint8_t* top = s + y0 * srcPitch;
        const uint8_t* bottom = s + y1 * srcPitch;
        uint8_t* out = d + size_t(j) * dw * 4;
        const uint32_t full = std::min(dw, sw / 2);
        reduceRows(top, bottom, out, full);
        for (uint32_t k = full; k < dw; ++k) {
            const uint32_t x0 = std::min(2 * k, sw - 1), x1 = std::min(2 * k + 1, sw - 1);
            for (int c = 0; c < 4; ++c)
                out[4 * size_t(k) + c] = uint8_t((unsigned(top[4 * x0 + c]) + top[4 * x1 + c] +
                                                  bottom[4 * x0 + c] + bottom[4 * x1 + c]) >> 2);
        }
    }
}

} // namespace

LevelChain BuildLevelChain(std::unique_ptr<ImageRGBA> level0, int count, AlphaRule alphaRule) {
    LevelChain chain;
    chain.reserve(size_t(std::max(count, 1)));
    const uint32_t w0 = level0->getWidth(), h0 = level0->getHeight();
    chain.push_back(std::move(level0));
    for (int i = 1; i < count; ++i) {
        const uint32_t w = i < 32 ? std::max<uint32_t>(1, w0 >> i) : 1;
        const uint32_t h = i < 32 ? std::max<uint32_t>(1, h0 >> i) : 1;
        auto level = std::make_unique<ImageRGBA>(w, h);
        reduceLevel(*chain.back(), *level);
        if (alphaRule == AlphaRule::SetZero) {
            uint8_t* texel = level->getData();
            for (size_t n = size_t(w) * h; n > 0; --n, texel += 4)
                texel[3] = 0;
        }
        chain.push_back(std::move(level));
    }
    return chain;
}

std::vector<SubresourceData> LevelSubresources(const LevelChain& chain) {
    std::vector<SubresourceData> entries;
    entries.reserve(chain.size());
    for (const auto& level : chain)
        entries.push_back({level->getData(), level->getWidth() * 4, 0});
    return entries;
}
