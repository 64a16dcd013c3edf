// The interpolating techniques against the ground truth at a small size: a shader change that
// brings seams back pulls them under the floor. Also the references themselves: the assembled
// virtual texture and the frame comparison.
#include "frame_compare.h"
#include "level_chain.h"
#include "png_writer.h"
#include "technique_frames.h"
#include "tile_map.h"
#include "tile_resources.h"
#include "tile_set.h"
#include "virtual_texture.h"

#include "d3d10_platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Measured on llvmpipe at 256 x 192 with 16-texel tiles: the interpolating techniques reach
// 51 dB at the start view, 52.5 dB tilted, 62.8 dB zoomed out (where the pre-filtered map
// takes over) and 48.4 dB at the corner; "RenderTileMap" with its seams gives 36 dB zoomed
// out, and an interpolating technique that reads every texel from the cell's own tile gives
// 33 to 36 dB.
constexpr double kPsnrFloorDb = 45.0;

// The shipped pipes picture reduced twice: 16-texel tiles that still match along their edges,
// so that the whole virtual texture (2048 texels square) is quick to build.
std::string g_SmallTileSetDir;

void RemoveSmallTileSet() {
    std::remove((g_SmallTileSetDir + "/4x4.small.png").c_str());
    rmdir(g_SmallTileSetDir.c_str());
}

std::string SmallTileSet() {
    static std::string path;
    if (!path.empty())
        return path;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tessarine-quality-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return path;
    g_SmallTileSetDir = pattern;
    std::atexit(RemoveSmallTileSet);
    std::unique_ptr<ImageRGBA> full = LoadTileSetRGBA((MediaDir() + "/4x4.pipes.png").c_str());
    LevelChain chain = BuildLevelChain(std::move(full), 3, AlphaRule::Keep);
    ImageRGBA& small = *chain[2];
    std::vector<uint8_t> rgb(size_t(small.getWidth()) * small.getHeight() * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgb[3 * i + c] = small.getData()[4 * i + c];
    const std::string file = pattern + "/4x4.small.png";
    if (writePng8(file, small.getWidth(), small.getHeight(), 3, rgb.data()))
        path = file;
    return path;
}

FramesSetup SmallSetup() {
    FramesSetup setup;
    setup.width = 256;
    setup.height = 192;
    setup.tileSetFile = SmallTileSet();
    setup.effectFile = MediaDir() + "/patchworks.fx";
    setup.referenceFile = ReferenceEffectFile();
    return setup;
}

struct ViewFrames {
    std::vector<bool> mask;
    std::vector<uint8_t> truth;
};

ViewFrames Reference(TechniqueFrames& frames, const SquareView& view) {
    frames.setView(view);
    frames.draw(Technique::Coverage);
    ViewFrames out;
    out.mask = CoverageMask(frames.frame());
    frames.draw(Technique::GroundTruth);
    out.truth = frames.frame();
    return out;
}

double Psnr(TechniqueFrames& frames, const ViewFrames& reference, Technique technique) {
    frames.draw(technique);
    const FrameComparison c = CompareFrames(frames.frame(), reference.truth, reference.mask);
    EXPECT_GT(c.pixels, 1000u) << "the square is hardly in the frame";
    return c.psnrDb;
}

class QualityTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(SmallTileSet().empty()) << "cannot write the small tile set";
        s_frames = new TechniqueFrames(SmallSetup());
    }
    static void TearDownTestSuite() {
        delete s_frames;
        s_frames = nullptr;
    }
    static TechniqueFrames* s_frames;
};
TechniqueFrames* QualityTest::s_frames = nullptr;

TEST_F(QualityTest, InterpolatingTechniquesStayAboveTheFloorAtEveryView) {
    for (const SquareView& view : {kSquareViews[0], kSquareViews[1], kSquareViews[2], kCornerView}) {
        SCOPED_TRACE(view.name);
        const ViewFrames reference = Reference(*s_frames, view);
        for (Technique technique : {Technique::Interpolated, Technique::InterpolatedCond}) {
            SCOPED_TRACE(TechniqueName(technique));
            const double psnr = Psnr(*s_frames, reference, technique);
            RecordProperty(std::string(view.name) + "/" + TechniqueName(technique), std::to_string(psnr));
            EXPECT_GE(psnr, kPsnrFloorDb);
        }
    }
}

// The map's last column and row carry no neighbour indices (bytes 1 to 3 are 0 there), though
// a texel there still has a neighbour below or to the right: an interpolating technique that
// takes those zeros for tile 0 blends the wrong tile into every border it filters across there.
// Measured at this size over those cells: 33.6 dB when the effect reads the zero bytes, 53.2 dB
// when it reads the neighbour's own map texel there.
TEST_F(QualityTest, InterpolatingTechniquesFilterTheMapsLastColumnAndRow) {
    const ViewFrames reference = Reference(*s_frames, kCornerView);
    s_frames->draw(Technique::MapEdge);
    const std::vector<bool> edge = CoverageMask(s_frames->frame());
    for (Technique technique : {Technique::Interpolated, Technique::InterpolatedCond}) {
        SCOPED_TRACE(TechniqueName(technique));
        s_frames->draw(technique);
        const FrameComparison c = CompareFrames(s_frames->frame(), reference.truth, edge);
        ASSERT_GT(c.pixels, 200u) << "the map's last column and row are hardly in the frame";
        RecordProperty(std::string("corner-edge/") + TechniqueName(technique), std::to_string(c.psnrDb));
        EXPECT_GE(c.psnrDb, kPsnrFloorDb);
    }
}

// The floor tells seams from none: the technique without interpolation, whose borders are
// seams by design, falls under it once the tiles are a few pixels wide.
TEST_F(QualityTest, SeamsOfTheTechniqueWithoutInterpolationFallUnderTheFloor) {
    const ViewFrames reference = Reference(*s_frames, kSquareViews[1]);
    const double seamed = Psnr(*s_frames, reference, Technique::TileMap);
    RecordProperty("zoomed-out/RenderTileMap", std::to_string(seamed));
    EXPECT_LT(seamed, kPsnrFloorDb);
}

// Each cell of the reference holds its own tile's texels, and at the level where a tile is one
// texel the reference is the pre-filtered map's level 1, texel for texel: the ground truth and
// the system's tile textures describe the same picture.
TEST_F(QualityTest, GroundTruthIsTheTileMapsPicture) {
    std::unique_ptr<ImageRGBA> tileSet = LoadTileSetRGBA(SmallTileSet().c_str());
    const std::vector<uint8_t>& map = s_frames->tileMap();
    const uint32_t tileW = s_frames->tileWidth();
    ASSERT_EQ(tileW, 16u);
    const LevelChain chain = VirtualTextureChain(*tileSet, map);
    ASSERT_EQ(chain.size(), 12u); // 2048 down to 1
    ASSERT_EQ(chain[0]->getWidth(), 2048u);

    const uint8_t* whole = chain[0]->getData();
    const uint8_t* tiles = tileSet->getData();
    const struct {
        uint32_t x, y;
    } cells[] = {{0, 0}, {1, 0}, {0, 1}, {127, 0}, {0, 127}, {77, 45}, {127, 127}};
    for (const auto& cell : cells) {
        const uint32_t t = map[cell.y * kTileMapRowPitch + cell.x * 4];
        for (uint32_t r : {0u, 7u, tileW - 1}) {
            for (uint32_t c : {0u, 9u, tileW - 1}) {
                const uint8_t* got = whole + ((size_t(cell.y) * tileW + r) * 2048 + cell.x * tileW + c) * 4;
                const uint8_t* want = tiles + ((size_t(t / 4) * tileW + r) * 64 + (t % 4) * tileW + c) * 4;
                EXPECT_EQ(std::vector<uint8_t>(got, got + 3), std::vector<uint8_t>(want, want + 3))
                    << "cell " << cell.x << "," << cell.y << " tile " << t << " texel " << c << "," << r;
            }
        }
    }

    D3D10TextureReadback preFiltered;
    ASSERT_EQ(D3D10ReadTexture2D(g_PFTileMap, 1, 0, &preFiltered), S_OK);
    const ImageRGBA& oneTexelPerTile = *chain[4];
    ASSERT_EQ(oneTexelPerTile.getWidth(), preFiltered.width);
    const uint8_t* level = const_cast<ImageRGBA&>(oneTexelPerTile).getData();
    size_t differing = 0;
    for (size_t i = 0; i < preFiltered.texels.size() / 4; ++i)
        for (size_t c = 0; c < 3; ++c)
            differing += level[4 * i + c] != preFiltered.texels[4 * i + c];
    EXPECT_EQ(differing, 0u);
}

struct CoveredBox {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int topWidth = 0, bottomWidth = 0; // covered pixels in the first and last covered row
};

CoveredBox Covered(const std::vector<bool>& mask, int width) {
    CoveredBox box;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i])
            continue;
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
    }
    for (int x = 0; x < width; ++x) {
        box.topWidth += mask[size_t(box.top) * width + x];
        box.bottomWidth += mask[size_t(box.bottom) * width + x];
    }
    return box;
}

// The frames are the demo's: its projection and camera put the square where they put it on
// screen. At distance 8 the square spans 1 / (8 tan(0.785 / 2)) of the half-height, 29 of the
// 96 pixels, and as many across; tilted, its top edge is the far one.
TEST_F(QualityTest, ViewsPutTheSquareWhereTheDemosCameraPutsIt) {
    const double halfSide = 96.0 / (8.0 * std::tan(0.785 / 2.0));
    s_frames->setView(kSquareViews[1]);
    s_frames->draw(Technique::Coverage);
    const CoveredBox far = Covered(CoverageMask(s_frames->frame()), 256);
    EXPECT_NEAR(far.right - far.left + 1, 2 * halfSide, 1.5);
    EXPECT_NEAR(far.bottom - far.top + 1, 2 * halfSide, 1.5);
    EXPECT_NEAR(0.5 * (far.left + far.right + 1), 128, 1);
    EXPECT_NEAR(0.5 * (far.top + far.bottom + 1), 96, 1);

    s_frames->setView(kSquareViews[2]);
    s_frames->draw(Technique::Coverage);
    const CoveredBox tilted = Covered(CoverageMask(s_frames->frame()), 256);
    EXPECT_GT(tilted.top, 0) << "the far edge lies inside the frame";
    EXPECT_LT(tilted.topWidth, tilted.bottomWidth);
}

// A setup that cannot be built says why and ends with exit code 1, before any frame.
// The reference device draws the interpolating techniques as the default driver does, the
// conditional one included: a fetch in a branch that only some pixels of a quad take came out
// wrong on softpipe (short dashes along the cell borders, 25 to 35 dB). One device at a time,
// both drawing the same map; the shipped 64-texel tiles at the demo's size (at half the size the
// fault did not show).
TEST(ReferenceDeviceTest, InterpolatingTechniquesDrawAsOnTheDefaultDriver) {
    const SquareView views[] = {kSquareViews[0], kCloseView};
    const Technique techniques[] = {Technique::Interpolated, Technique::InterpolatedCond};
    std::vector<std::vector<uint8_t>> hardware;
    std::vector<std::vector<bool>> masks;
    FramesSetup setup = SmallSetup();
    setup.width = 1024;
    setup.height = 768;
    setup.tileSetFile = MediaDir() + "/4x4.pipes.png";
    const uint32_t mapState = TileMapRandomState();
    {
        TechniqueFrames frames(setup);
        for (const SquareView& view : views) {
            frames.setView(view);
            frames.draw(Technique::Coverage);
            masks.push_back(CoverageMask(frames.frame()));
            for (Technique technique : techniques) {
                frames.draw(technique);
                hardware.push_back(frames.frame());
            }
        }
    }
    SetTileMapRandomState(mapState);
    setup.driver = D3D10_DRIVER_TYPE_REFERENCE;
    TechniqueFrames frames(setup);
    size_t at = 0;
    for (size_t v = 0; v < std::size(views); ++v) {
        frames.setView(views[v]);
        for (Technique technique : techniques) {
            frames.draw(technique);
            const FrameComparison c = CompareFrames(frames.frame(), hardware[at++], masks[v]);
            EXPECT_GT(c.pixels, 1000u) << views[v].name;
            EXPECT_GE(c.psnrDb, kPsnrFloorDb) << TechniqueName(technique) << " at the " << views[v].name
                                              << " view, largest error " << c.maxError;
        }
    }
}

TEST(TechniqueFramesDeathTest, AnEffectThatDoesNotLoadEndsTheSetup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FramesSetup setup = SmallSetup();
    setup.referenceFile = "/nonexistent/reference.fx";
    EXPECT_EXIT(TechniqueFrames frames(setup), ::testing::ExitedWithCode(1),
                "the effect does not load: /nonexistent/reference.fx");
}

TEST(FrameCompareTest, PsnrOverTheMaskedPixelsOnly) {
    // Four pixels; the last is masked out and differs wildly.
    const std::vector<uint8_t> reference = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 0, 0, 0, 255};
    std::vector<uint8_t> frame = reference;
    frame[12] = frame[13] = frame[14] = 255;
    const std::vector<bool> mask = {true, true, true, false};

    FrameComparison same = CompareFrames(frame, reference, mask);
    EXPECT_EQ(same.pixels, 3u);
    EXPECT_EQ(same.psnrDb, kIdenticalPsnrDb);
    EXPECT_EQ(same.maxError, 0);

    frame[4] = 40 + 17; // one channel of nine, off by 17
    FrameComparison off = CompareFrames(frame, reference, mask);
    EXPECT_NEAR(off.psnrDb, 10 * std::log10(255.0 * 255.0 / (17.0 * 17.0 / 9.0)), 1e-9);
    EXPECT_EQ(off.maxError, 17);

    EXPECT_EQ(CompareFrames(frame, reference, {false, false, false, false}).pixels, 0u);
}

// The reference device must draw the stochastic technique as the hardware one does: every lookup
// takes explicit gradients and the vertex hash is integer arithmetic, so nothing is left to
// what a driver makes of derivatives in non-uniform control flow or of a sine of a large number.
TEST(StochasticTest, DrawsTheSamePictureOnBothDrivers) {
    const SquareView views[] = {kSquareViews[0], kSquareViews[1], kSquareViews[2], kCornerView};
    std::vector<std::vector<uint8_t>> hardware;
    std::vector<std::vector<bool>> masks;
    {
        TechniqueFrames frames(SmallSetup());
        for (const SquareView& view : views) {
            frames.setView(view);
            frames.draw(Technique::Coverage);
            masks.push_back(CoverageMask(frames.frame()));
            frames.draw(Technique::Stochastic);
            hardware.push_back(frames.frame());
        }
    }
    FramesSetup setup = SmallSetup();
    setup.driver = D3D10_DRIVER_TYPE_REFERENCE;
    TechniqueFrames frames(setup);
    ASSERT_NE(frames.renderer().find("softpipe"), std::string::npos) << frames.renderer();
    for (size_t v = 0; v < std::size(views); ++v) {
        SCOPED_TRACE(views[v].name);
        frames.setView(views[v]);
        frames.draw(Technique::Stochastic);
        const FrameComparison c = CompareFrames(frames.frame(), hardware[v], masks[v]);
        ASSERT_GT(c.pixels, 1000u);
        RecordProperty(std::string("softpipe/") + views[v].name, std::to_string(c.psnrDb));
        EXPECT_GE(c.psnrDb, kPsnrFloorDb);
    }
}

// The technique keeps the sample's colours: up close its frame has the sample's histogram, and
// from afar, where the coarse levels have lost the variance, it fades to the sample's mean colour
// as the ground truth does, not to the colour of the Gaussian mean.
TEST_F(QualityTest, StochasticKeepsTheSamplesHistogramAndFadesToItsMean) {
    std::unique_ptr<ImageRGBA> sample = LoadTileSetRGBA(SmallTileSet().c_str());
    const size_t texels = size_t(sample->getWidth()) * sample->getHeight();
    const SquareView close = {"close", 0.05f, 0.0f};
    s_frames->setView(close);
    s_frames->draw(Technique::Coverage);
    const std::vector<bool> mask = CoverageMask(s_frames->frame());
    s_frames->draw(Technique::Stochastic);
    const std::vector<uint8_t> stochastic = s_frames->frame();
    const double distance = HistogramDistance(stochastic, mask, sample->getData(), texels);
    RecordProperty("close/histogram_distance", std::to_string(distance));
    EXPECT_LT(distance, 6.0);

    // Against the sample's own mean: the ground truth's level chain rounds every reduction down,
    // which takes it about three levels below that mean by the far view.
    double sampleMean[3] = {};
    for (size_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            sampleMean[c] += sample->getData()[4 * i + size_t(c)] / double(texels);
    for (const SquareView& view : {kSquareViews[1], kFarView}) {
        SCOPED_TRACE(view.name);
        s_frames->setView(view);
        s_frames->draw(Technique::Coverage);
        const std::vector<bool> covered = CoverageMask(s_frames->frame());
        s_frames->draw(Technique::Stochastic);
        const std::vector<uint8_t> frame = s_frames->frame();
        for (int c = 0; c < 3; ++c) {
            double ours = 0;
            size_t n = 0;
            for (size_t i = 0; i < covered.size(); ++i)
                if (covered[i]) {
                    ours += frame[4 * i + size_t(c)];
                    ++n;
                }
            EXPECT_NEAR(ours / double(n), sampleMean[c], 1.5) << "channel " << c;
        }
    }
}

TEST(FrameCompareTest, HistogramDistanceIsTheMeanDifferenceOfSortedValues) {
    // Two pixels against a picture of two texels; the sorted reds differ by 10 and 30, green and
    // blue by nothing, whatever the order of the pixels.
    const std::vector<uint8_t> frame = {100, 5, 5, 255, 20, 7, 9, 255, 0, 0, 0, 255};
    const std::vector<bool> mask = {true, true, false};
    const uint8_t picture[] = {130, 7, 9, 0, 10, 5, 5, 0};
    EXPECT_NEAR(HistogramDistance(frame, mask, picture, 2), 20.0 / 3, 1e-9);
    EXPECT_EQ(HistogramDistance(frame, mask, frame.data(), 2), 0.0);
}

TEST(FrameCompareTest, CoverageMaskMarksTheDarkPixels) {
    const std::vector<uint8_t> coverage = {0, 0, 0, 255, 255, 255, 255, 255, 127, 127, 127, 255};
    EXPECT_EQ(CoverageMask(coverage), (std::vector<bool>{true, false, true}));
}

} // namespace
