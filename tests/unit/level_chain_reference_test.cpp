// The level chain reduction against a plain, texel-by-texel reference, over many image shapes.
#include "level_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Level {
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> texels;
    uint8_t at(uint32_t x, uint32_t y, int c) const {
        return texels[(size_t(y) * width + x) * 4 + size_t(c)];
    }
};

// Each texel is the float mean of its 2 x 2 block, truncated; a block that would reach past a
// level one texel wide or high reads its last column or row again.
std::vector<Level> ReferenceChain(const Level& level0, int count, AlphaRule alphaRule) {
    std::vector<Level> chain{level0};
    for (int i = 1; i < count; ++i) {
        const Level& src = chain.back();
        Level dst{std::max<uint32_t>(1, uint32_t(uint64_t(level0.width) >> i)),
                  std::max<uint32_t>(1, uint32_t(uint64_t(level0.height) >> i)),
                  {}};
        dst.texels.resize(size_t(dst.width) * dst.height * 4);
        for (uint32_t j = 0; j < dst.height; ++j) {
            for (uint32_t k = 0; k < dst.width; ++k) {
                const uint32_t x0 = std::min(2 * k, src.width - 1), x1 = std::min(2 * k + 1, src.width - 1);
                const uint32_t y0 = std::min(2 * j, src.height - 1), y1 = std::min(2 * j + 1, src.height - 1);
                for (int c = 0; c < 4; ++c) {
                    const float sum = float(src.at(x0, y0, c)) + float(src.at(x0, y1, c)) +
                                      float(src.at(x1, y1, c)) + float(src.at(x1, y0, c));
                    uint8_t value = uint8_t(int(sum * 0.25f));
                    if (c == 3 && alphaRule == AlphaRule::SetZero)
                        value = 0;
                    dst.texels[(size_t(j) * dst.width + k) * 4 + size_t(c)] = value;
                }
            }
        }
        chain.push_back(std::move(dst));
    }
    return chain;
}

Level RandomLevel(uint32_t width, uint32_t height, std::mt19937& random) {
    Level level{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint8_t& value : level.texels)
        value = uint8_t(byte(random));
    return level;
}

// Builds the chain from an image allocated at exactly the level's size, so a read past its
// end shows up under the sanitizers, and compares every level byte for byte.
void ExpectChainMatchesReference(const Level& level0, int count, AlphaRule alphaRule) {
    auto image = std::make_unique<ImageRGBA>(level0.width, level0.height);
    std::memcpy(image->getData(), level0.texels.data(), level0.texels.size());
    const LevelChain chain = BuildLevelChain(std::move(image), count, alphaRule);
    const std::vector<Level> expected = ReferenceChain(level0, count, alphaRule);

    ASSERT_EQ(chain.size(), expected.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        const Level& want = expected[i];
        ASSERT_EQ(chain[i]->getWidth(), want.width) << "level " << i;
        ASSERT_EQ(chain[i]->getHeight(), want.height) << "level " << i;
        const uint8_t* got = chain[i]->getData();
        const auto mismatch = std::mismatch(want.texels.begin(), want.texels.end(), got);
        if (mismatch.first != want.texels.end()) {
            const size_t byte = size_t(mismatch.first - want.texels.begin());
            const size_t texel = byte / 4;
            ADD_FAILURE() << "level " << i << " (" << want.width << " x " << want.height << "), texel ("
                          << texel % want.width << ", " << texel / want.width << ") channel " << byte % 4
                          << ": got " << int(*mismatch.second) << ", want " << int(*mismatch.first);
            return;
        }
    }
}

// Enough levels to reach 1 x 1 and then two more, which reduce a single texel to itself.
int LevelsPastOneTexel(uint32_t width, uint32_t height) {
    return LevelCount(std::max(width, height)) + 2;
}

const AlphaRule kAlphaRules[] = {AlphaRule::Keep, AlphaRule::SetZero};

const char* NameOf(AlphaRule rule) {
    return rule == AlphaRule::Keep ? "keep alpha" : "alpha 0";
}

TEST(LevelChainReference, MatchesOnChosenShapes) {
    // Widths around the lengths a vectorised row loop works in (and one past them) leave every
    // possible tail; one-texel-wide and one-texel-high images and tiles wider than high take
    // the clamped edge path from level 1 on.
    const std::pair<uint32_t, uint32_t> shapes[] = {
        {1, 1},     {2, 1},     {1, 2},     {2, 2},   {3, 3},    {4, 4},    {5, 5},   {7, 3},   {8, 8},
        {9, 9},     {15, 15},   {16, 16},   {17, 17}, {31, 2},   {32, 32},  {33, 33}, {63, 5},  {64, 64},
        {65, 65},   {127, 1},   {1, 127},   {128, 1}, {1, 128},  {64, 4},   {4, 64},  {256, 8}, {8, 256},
        {257, 129}, {129, 257}, {256, 256}, {300, 7}, {1000, 3}, {3, 1000},
    };
    for (auto [width, height] : shapes) {
        std::mt19937 random(width * 7919u + height);
        const Level level0 = RandomLevel(width, height, random);
        for (AlphaRule rule : kAlphaRules) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + NameOf(rule));
            ExpectChainMatchesReference(level0, LevelsPastOneTexel(width, height), rule);
        }
    }
}

TEST(LevelChainReference, MatchesOnRandomShapes) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<uint32_t> side(1, 150);
    std::uniform_int_distribution<int> extraLevels(-3, 2);
    for (int n = 0; n < 300; ++n) {
        const uint32_t width = side(random), height = side(random);
        const AlphaRule rule = kAlphaRules[n % 2];
        // Short chains too: a build asks for the tile's level count, fewer than the image has.
        const int count = std::max(1, LevelsPastOneTexel(width, height) - 2 + extraLevels(random));
        const Level level0 = RandomLevel(width, height, random);
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + std::to_string(count) +
                     " levels, " + NameOf(rule));
        ExpectChainMatchesReference(level0, count, rule);
    }
}

TEST(LevelChainReference, ChainsLongerThanThirtyTwoLevelsEndInOneTexel) {
    // Level sizes come from shifting the level-0 size; past 31 levels a plain 32-bit shift
    // would be undefined.
    std::mt19937 random(34);
    const Level level0 = RandomLevel(5, 3, random);
    for (AlphaRule rule : kAlphaRules) {
        SCOPED_TRACE(NameOf(rule));
        ExpectChainMatchesReference(level0, 34, rule);
    }
}

TEST(LevelChainReference, SumsOfFourLargeBytesDoNotWrap) {
    // Bytes near 255 sum far past 8 bits; a reduction that adds in 8 bits, or averages with
    // rounding, gives other values here.
    struct {
        const char* name;
        uint8_t a, b, c, d;
    } cases[] = {
        {"all 255", 255, 255, 255, 255},
        {"three 255 and a 254", 255, 255, 255, 254},
        {"alternating 255 and 0", 255, 0, 255, 0},
        {"sum 1018, whose quarter drops a half", 255, 255, 255, 253},
        {"sum 3", 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        Level level0{96, 6, std::vector<uint8_t>(96 * 6 * 4)};
        for (uint32_t y = 0; y < level0.height; ++y)
            for (uint32_t x = 0; x < level0.width; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    level0.texels[(size_t(y) * level0.width + x) * 4 + size_t(ch)] =
                        (y % 2 == 0) ? (x % 2 == 0 ? c.a : c.b) : (x % 2 == 0 ? c.c : c.d);
        for (AlphaRule rule : kAlphaRules) {
            SCOPED_TRACE(std::string(c.name) + ", " + NameOf(rule));
            ExpectChainMatchesReference(level0, LevelsPastOneTexel(96, 6), rule);
        }
    }
}

TEST(LevelChainReference, LevelZeroIsLeftAsGiven) {
    std::mt19937 random(5);
    const Level level0 = RandomLevel(37, 21, random);
    auto image = std::make_unique<ImageRGBA>(level0.width, level0.height);
    std::memcpy(image->getData(), level0.texels.data(), level0.texels.size());
    const LevelChain chain = BuildLevelChain(std::move(image), 6, AlphaRule::SetZero);
    ASSERT_EQ(chain[0]->getWidth(), level0.width);
    EXPECT_EQ(std::memcmp(chain[0]->getData(), level0.texels.data(), level0.texels.size()), 0)
        << "level 0 keeps its alpha and every other byte under either rule";
}

} // namespace
