// The tile resource builder on the real Mesa driver: every level and slice of the four textures
// against the CPU data, sizes and formats, replacement on rebuild, and the fatal paths.
#include "gl_test_support.h"

#include "fatal_error.h"
#include "format_registry.h"
#include "stochastic_sample.h"
#include "test_support.h"
#include "tile_map.h"
#include "tile_resources.h"
#include "tile_set.h"

#include <epoxy/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// The generator runs on from build to build, so the map the next build draws is known only
// by drawing it: a forked child draws it from the same generator state and hands it over.
std::vector<uint8_t> NextTileMap() {
    int fds[2];
    // An empty result fails the caller's size assertion, so a failed transfer shows up as a wrong
    // length and not as a wrong map.
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    // The draw advances only the child's copy of the generator. The parent's state stays where it
    // was, so its next build draws this same map.
    if (pid == 0) {
        close(fds[0]);
        const std::vector<uint8_t> map = GenerateTileMap();
        size_t done = 0;
        // A write to a pipe may take fewer bytes than offered, so the loop goes on from the first
        // byte not yet taken.
        while (done < map.size()) {
            const ssize_t n = write(fds[1], map.data() + done, map.size() - done);
            if (n <= 0)
                _exit(1);
            done += size_t(n);
        }
        // _exit skips exit handlers and static destructors, so the child does not run teardown for
        // state it only inherited from the test process.
        _exit(0);
    }
    // The parent must drop its own write end: while it is open, a child that dies early gives no
    // end of file and the read loop below would wait forever.
    close(fds[1]);
    std::vector<uint8_t> map(kTileMapBytes);
    size_t done = 0;
    while (done < map.size()) {
        const ssize_t n = read(fds[0], map.data() + done, map.size() - done);
        // Zero is end of file and a negative value is an error. Both leave the map short.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    // Waiting comes after reading, because a child blocked on a full pipe could not exit. The
    // status is not looked at; the number of bytes received tells whether the child finished.
    waitpid(pid, &status, 0);
    map.resize(done);
    return map;
}

// Drops the references the globals hold and nulls each one, so a second call or a later build
// finds nothing to release again. Null entries are skipped, which lets the fixture call this after
// tests that built only four of the six textures, or none.
void ReleaseTileTextures() {
    for (ID3D10Texture2D** t : {&g_Tex2D, &g_Array2D, &g_TileMap, &g_PFTileMap}) {
        if (*t)
            (*t)->Release();
        *t = nullptr;
    }
    for (ID3D10Texture2D** t : {&g_GaussTex, &g_InvTableTex}) {
        if (*t)
            (*t)->Release();
        *t = nullptr;
    }
    // By D3D10's rules a view holds its own reference to its texture, so the textures can be
    // released before their views.
    for (ID3D10ShaderResourceView** v :
         {&g_Tex2DRV, &g_Array2DRV, &g_TileMapRV, &g_PFTileMapRV, &g_GaussTexRV, &g_InvTableRV}) {
        if (*v)
            (*v)->Release();
        *v = nullptr;
    }
}

// Returns the texels of one level of one slice. A caller that also wants the size and the GL
// format and level count passes info. A failed read is recorded without stopping the test, since a
// function that returns a value cannot use ASSERT.
std::vector<uint8_t> Read(ID3D10Texture2D* texture, UINT level, UINT slice,
                          D3D10TextureReadback* info = nullptr) {
    D3D10TextureReadback back;
    EXPECT_EQ(D3D10ReadTexture2D(texture, level, slice, &back), S_OK);
    if (info)
        *info = back;
    return back.texels;
}

// Copies the picture as tightly packed rows of 4 bytes per pixel, so it compares directly with
// what Read returns; 32 x 32 gives 4096 bytes.
std::vector<uint8_t> Bytes(ImageRGBA& image) {
    const uint8_t* p = image.getData();
    return std::vector<uint8_t>(p, p + size_t(image.getWidth()) * image.getHeight() * 4);
}

class TileResourcesTest : public LiveObjectsTest {
  protected:
    void SetUp() override {
        // The base check for leftover objects runs before this fixture makes a device of its own.
        LiveObjectsTest::SetUp();
        m_device = MakeDevice();
    }
    void TearDown() override {
        // The order matters: textures and views go first, then the device, and only then does the
        // base class check that nothing is left alive.
        ReleaseTileTextures();
        m_device.reset();
        LiveObjectsTest::TearDown();
    }
    // Writes a square three-channel PNG into the test's folder and returns its path. The side is
    // part of the name, so pictures of different sizes in one test do not overwrite each other.
    std::string TileSet(uint32_t side) {
        return WritePng8File(m_dir, "4x4.test" + std::to_string(side) + ".png", side, side, 3,
                             PatternPixels(side, side, 3, side));
    }
    TempDir m_dir;
    Ref<ID3D10Device> m_device;
};

// What a picture of the given side must produce. A tile is a quarter of the side, and the levels
// run from the tile's size down to one texel: side 256 has tiles of 64, and 64, 32, 16, 8, 4, 2, 1
// makes 7 levels.
struct SizeCase {
    uint32_t side;
    float tileWidth;
    UINT levels;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.side;
}

class TileSetSizeTest : public TileResourcesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(TileSetSizeTest, TexturesHaveTheSizesLevelsAndFormatsOfTheTable) {
    const SizeCase& c = GetParam();
    CreateTileTextures(m_device.get(), TileSet(c.side).c_str());
    EXPECT_EQ(g_TileWidth, c.tileWidth);
    struct Expected {
        ID3D10Texture2D* texture;
        ID3D10ShaderResourceView* view;
        UINT side, levels, slices;
        DXGI_FORMAT format;
        GLenum glFormat;
    };
    const UINT tile = c.side / 4;
    // Filled after the build because it copies the global pointers. The packed picture has as many
    // levels as a tile, not as its own side would allow: at side 256 its last level is 256 >> 6 =
    // 4 texels wide, one per tile. The tile map and the pre-filtered map keep the same sizes for
    // each picture.
    const Expected all[] = {
        {g_Tex2D, g_Tex2DRV, c.side, c.levels, 1, DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8},
        {g_Array2D, g_Array2DRV, tile, c.levels, 16, DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8},
        {g_TileMap, g_TileMapRV, 128, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT, GL_RGBA8UI},
        {g_PFTileMap, g_PFTileMapRV, 256, 9, 1, DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8},
    };
    for (const Expected& e : all) {
        // Stops the test here, since the checks below call through both pointers.
        ASSERT_TRUE(e.texture && e.view);
        D3D10_TEXTURE2D_DESC desc{};
        e.texture->GetDesc(&desc);
        EXPECT_EQ(desc.Width, e.side);
        EXPECT_EQ(desc.Height, e.side);
        EXPECT_EQ(desc.MipLevels, e.levels);
        EXPECT_EQ(desc.ArraySize, e.slices);
        EXPECT_EQ(desc.Format, e.format);
        D3D10TextureReadback gl;
        // Reading the last level proves that it exists in GL, besides being listed in the
        // description.
        Read(e.texture, e.levels - 1, 0, &gl);
        EXPECT_EQ(gl.glInternalFormat, e.glFormat);
        EXPECT_EQ(gl.glMaxLevel, e.levels - 1) << "a sampler must reach every level";
        EXPECT_EQ(gl.arraySize, e.slices);
        EXPECT_EQ(gl.width, std::max(1u, e.side >> (e.levels - 1)));
        D3D10_SHADER_RESOURCE_VIEW_DESC view{};
        e.view->GetDesc(&view);
        EXPECT_EQ(view.Format, e.format);
        // The view description keeps its per-dimension fields in a union, so only the member that
        // matches ViewDimension may be read.
        if (e.slices > 1) {
            EXPECT_EQ(view.ViewDimension, D3D10_SRV_DIMENSION_TEXTURE2DARRAY);
            EXPECT_EQ(view.Texture2DArray.MipLevels, e.levels);
            EXPECT_EQ(view.Texture2DArray.ArraySize, 16u);
        } else {
            EXPECT_EQ(view.ViewDimension, D3D10_SRV_DIMENSION_TEXTURE2D);
            EXPECT_EQ(view.Texture2D.MipLevels, e.levels);
        }
        ID3D10Resource* viewed = nullptr;
        e.view->GetResource(&viewed);
        EXPECT_EQ(viewed, e.texture);
        // GetResource added a reference; without this release the texture would be reported as
        // left alive in TearDown.
        viewed->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileSetSizeTest,
                         ::testing::Values(SizeCase{4, 1.0f, 1}, SizeCase{256, 64.0f, 7},
                                           SizeCase{512, 128.0f, 8}),
                         [](const ::testing::TestParamInfo<SizeCase>& param) {
                             return "Side" + std::to_string(param.param.side);
                         });

class TileSetContentsTest : public TileResourcesTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TileSetContentsTest, EveryLevelAndSliceIsTheCpuDataByteForByte) {
    const std::string path = TileSet(GetParam());
    // Must come right before the build: any draw from the generator in between would make the
    // build's map differ from this one.
    const std::vector<uint8_t> map = NextTileMap();
    ASSERT_EQ(map.size(), kTileMapBytes);
    CreateTileTextures(m_device.get(), path.c_str());

    // Repeats the build's steps on the CPU with the library's own functions, so this test checks
    // the upload and the order of levels and slices, not the filtering itself.
    std::unique_ptr<ImageRGBA> tileSet = LoadTileSetRGBA(path.c_str());
    const TileSetMeasure m = MeasureTileSet(*tileSet);
    // The chain takes over the picture, so it has to be measured before this line.
    const LevelChain packed = BuildLevelChain(std::move(tileSet), m.levels, AlphaRule::Keep);
    for (int l = 0; l < m.levels; ++l)
        EXPECT_EQ(Read(g_Tex2D, UINT(l), 0), Bytes(*packed[size_t(l)])) << "Packed level " << l;
    const TileArray tiles = CutTileArray(packed, m.tileWidth, m.tileHeight, m.levels);
    for (int t = 0; t < kTileCount; ++t) {
        for (int l = 0; l < m.levels; ++l) {
            // The level's bytes lie in one run from this pointer; the byte count comes from that
            // level's own width and height.
            const uint8_t* level = tiles.level(t, l);
            const size_t bytes = size_t(tiles.levelWidth(l)) * tiles.levelHeight(l) * 4;
            EXPECT_EQ(Read(g_Array2D, UINT(l), UINT(t)), std::vector<uint8_t>(level, level + bytes))
                << "Array2d slice " << t << " level " << l;
        }
    }
    EXPECT_EQ(Read(g_TileMap, 0, 0), map);
    // Built from the map the child drew, so these levels match only if the build used that same
    // map.
    const PreFilteredMap preFiltered = BuildPreFilteredMap(map, tiles);
    for (int l = 0; l < kPreFilteredLevels; ++l)
        EXPECT_EQ(Read(g_PFTileMap, UINT(l), 0), Bytes(*preFiltered.levels[size_t(l)]))
            << "PreFiltered level " << l;
}

INSTANTIATE_TEST_SUITE_P(Sides, TileSetContentsTest, ::testing::Values(4u, 32u, 256u, 512u),
                         [](const ::testing::TestParamInfo<uint32_t>& param) {
                             return "Side" + std::to_string(param.param);
                         });

TEST_F(TileResourcesTest, ARebuildReleasesThePreviousTexturesAndViewsExactlyOnce) {
    const std::string path = TileSet(16);
    CreateTileTextures(m_device.get(), path.c_str());
    // Side 16 gives tiles of 4 texels, so level 1 of slice 5 is 2 x 2. Choosing a slice and a
    // level other than 0 also shows that those come back the same.
    const std::vector<uint8_t> packed = Read(g_Tex2D, 0, 0), array = Read(g_Array2D, 1, 5);
    const std::vector<uint8_t> map = Read(g_TileMap, 0, 0);
    // The counters run on for the whole process, so the test compares differences from here.
    const int64_t textures = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
    const int64_t views = D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView);

    CreateTileTextures(m_device.get(), path.c_str());
    EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D) - textures, 4);
    EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView) - views, 4);
    // Four alive and not eight: the old objects really died and were not just released once.
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 4) << "the previous textures are gone";
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 4);
    // The same file gives the same "Packed" and "Array2d", and a new map.
    EXPECT_EQ(Read(g_Tex2D, 0, 0), packed);
    EXPECT_EQ(Read(g_Array2D, 1, 5), array);
    EXPECT_NE(Read(g_TileMap, 0, 0), map);

    ReleaseTileTextures();
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 0);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 0);
}

TEST_F(TileResourcesTest, ABuildOnANewDeviceStartsFromReleasedGlobals) {
    CreateTileTextures(m_device.get(), TileSet(8).c_str());
    ReleaseTileTextures();
    // Without this reset both devices would exist together for a moment, because the right side of
    // the assignment runs before the old device is let go.
    m_device.reset();
    m_device = MakeDevice(D3D10_DRIVER_TYPE_REFERENCE);
    CreateTileTextures(m_device.get(), TileSet(64).c_str());
    EXPECT_EQ(g_TileWidth, 16.0f);
    ID3D10Device* owner = nullptr;
    // The texture's owner shows that the build used the new device. GetDevice adds a reference,
    // which is given back below.
    g_PFTileMap->GetDevice(&owner);
    EXPECT_EQ(owner, m_device.get());
    owner->Release();
}

// PNG files under another extension, counting the loads: which builds read the file how often.
class CountingPngPlugin : public ImageFormat_plugin {
  public:
    void save(const char*, Image*) override {}
    Image* load(const char* fileName) override {
        ++loads;
        // The PNG plugin is called directly, so the file's extension plays no part in how its
        // contents are read.
        return ImageFormatManager::getInstance()->getPlugin("png")->load(fileName);
    }
    const char* getExtension() override { return "counted"; }
    int loads = 0;
};

// Registers the plugin on the first call only and keeps it for the life of the process. Its count
// is never set back, so callers compare it with an earlier value.
CountingPngPlugin& CountedLoads() {
    static CountingPngPlugin* plugin = [] {
        auto* p = new CountingPngPlugin;
        ImageFormatManager::getInstance()->registerPlugin(p);
        return p;
    }();
    return *plugin;
}

// The stochastic technique's two textures hold what the CPU build computes, at every level, in
// the formats the effect samples, built from the picture the tile textures were built from: the
// file is read once. A rebuild replaces both and their views.
TEST_F(TileResourcesTest, StochasticTexturesHoldTheGaussianSampleAndItsTables) {
    const std::string path = TileSet(32);
    // Swaps the last three letters: "4x4.test32.png" becomes "4x4.test32.counted", which sends the
    // load to the counting plugin.
    const std::string counted = path.substr(0, path.size() - 3) + "counted";
    ASSERT_EQ(std::rename(path.c_str(), counted.c_str()), 0);
    const int loadsBefore = CountedLoads().loads;
    CreateTileSetTextures(m_device.get(), counted.c_str());
    // Checked before the next line, which loads the file once more for the comparison.
    EXPECT_EQ(CountedLoads().loads - loadsBefore, 1);
    std::unique_ptr<ImageRGBA> picture = LoadTileSetRGBA(counted.c_str());
    EXPECT_EQ(Read(g_Tex2D, 0, 0), std::vector<uint8_t>(picture->getData(), picture->getData() + 32 * 32 * 4));
    const StochasticSample sample = BuildStochasticSample(*picture);
    // Must stop the test on a mismatch, because the loop below indexes six levels.
    ASSERT_EQ(sample.levels.size(), 6u); // 32 down to 1

    D3D10_TEXTURE2D_DESC gauss, table;
    g_GaussTex->GetDesc(&gauss);
    g_InvTableTex->GetDesc(&table);
    EXPECT_EQ(gauss.Format, DXGI_FORMAT_R16G16B16A16_UNORM);
    EXPECT_EQ(gauss.Width, 32u);
    EXPECT_EQ(gauss.MipLevels, 6u);
    EXPECT_EQ(table.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(table.Width, kInverseTableSize);
    // Two rows for each of the six levels, 12 in all.
    EXPECT_EQ(table.Height, 2u * 6u);
    EXPECT_EQ(table.MipLevels, 1u);
    for (UINT l = 0; l < 6; ++l) {
        const std::vector<uint16_t>& texels = sample.levels[l].texels;
        // The levels hold 16-bit values while the readback is in bytes, hence the cast and the
        // factor of 2.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texels.data());
        EXPECT_EQ(Read(g_GaussTex, l, 0), std::vector<uint8_t>(bytes, bytes + texels.size() * 2)) << "level " << l;
    }
    EXPECT_EQ(Read(g_InvTableTex, 0, 0), InverseTablePairs(sample));

    const int64_t textures = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
    const int64_t views = D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView);
    // Builds only the stochastic pair again: two textures and two views are released, and the four
    // tile textures stay, so six of each remain alive.
    CreateStochasticTextures(m_device.get(), *picture);
    EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D) - textures, 2);
    EXPECT_EQ(D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView) - views, 2);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D), 6);
    EXPECT_EQ(D3D10DebugLiveCount(D3D10ObjectKind::ShaderResourceView), 6);
}

// Gives the stochastic build the signature that FatalCase::build expects. The loaded picture is a
// temporary that lives until the call has returned.
void CreateStochasticTexturesFromFile(ID3D10Device* pd3dDevice, const char* fileName) {
    CreateStochasticTextures(pd3dDevice, *LoadTileSetRGBA(fileName));
}

struct FatalCase {
    const char* name;
    D3D10FaultPoint point;
    // Counted from 1, separately for each fault point, from the moment the fault is armed.
    int nth;
    const char* text;
    void (*build)(ID3D10Device*, const char*) = CreateTileTextures; // the builder the case runs
};
// Names the case in test listings instead of its bytes.
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class TileResourcesDeathTest : public TileResourcesTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(TileResourcesDeathTest, AFailedCreationEndsTheProcessWithItsText) {
    // In this style the child starts the test program afresh and runs the test up to the death
    // statement, so it has its own device and does not depend on driver threads that a plain fork
    // would lose.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalCase& c = GetParam();
    const std::string path = TileSet(16);
    g_ShowErrorMessageBoxes = false;
    // The fault is armed inside the statement, so it exists only in the child. Exit code -1 is
    // seen as 255 because only its low 8 bits are kept. A build that returns fails the test.
    EXPECT_EXIT(
        {
            D3D10DebugFailNthCall(c.point, c.nth);
            c.build(m_device.get(), path.c_str());
        },
        ::testing::ExitedWithCode(255), Exactly(std::string(c.text) + "\n"));
}

// The number in each case follows the order of creation: packed, array, tile map, pre-filtered,
// with textures and views counted apart. The fifth texture of a whole tile set is therefore the
// first stochastic one.
INSTANTIATE_TEST_SUITE_P(
    Failures, TileResourcesDeathTest,
    ::testing::Values(
        FatalCase{"PackedTexture", D3D10FaultPoint::CreateTexture2D, 1,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(texMipData[0]), &g_Tex2D )"},
        FatalCase{"PackedView", D3D10FaultPoint::CreateShaderResourceView, 1,
                  "pd3dDevice->CreateShaderResourceView( g_Tex2D, &tex2dRVDesc, &g_Tex2DRV )"},
        FatalCase{"ArrayTexture", D3D10FaultPoint::CreateTexture2D, 2,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(texArrayData[0]), &g_Array2D )"},
        FatalCase{"ArrayView", D3D10FaultPoint::CreateShaderResourceView, 2,
                  "pd3dDevice->CreateShaderResourceView( g_Array2D, &tex2dRVDesc, &g_Array2DRV )"},
        FatalCase{"TileMapTexture", D3D10FaultPoint::CreateTexture2D, 3,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &initData, &g_TileMap )"},
        FatalCase{"TileMapView", D3D10FaultPoint::CreateShaderResourceView, 3,
                  "pd3dDevice->CreateShaderResourceView( g_TileMap, &tex2dRVDesc, &g_TileMapRV )"},
        FatalCase{"PreFilteredTexture", D3D10FaultPoint::CreateTexture2D, 4,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(initDataPF[0]), &g_PFTileMap )"},
        FatalCase{"PreFilteredView", D3D10FaultPoint::CreateShaderResourceView, 4,
                  "pd3dDevice->CreateShaderResourceView( g_PFTileMap, &tex2dRVDesc, &g_PFTileMapRV )"},
        FatalCase{"GaussianTexture", D3D10FaultPoint::CreateTexture2D, 1,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(gaussMipData[0]), &g_GaussTex )",
                  CreateStochasticTexturesFromFile},
        FatalCase{"GaussianView", D3D10FaultPoint::CreateShaderResourceView, 1,
                  "pd3dDevice->CreateShaderResourceView( g_GaussTex, &tex2dRVDesc, &g_GaussTexRV )",
                  CreateStochasticTexturesFromFile},
        FatalCase{"TableTexture", D3D10FaultPoint::CreateTexture2D, 2,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &tableData, &g_InvTableTex )",
                  CreateStochasticTexturesFromFile},
        FatalCase{"TableView", D3D10FaultPoint::CreateShaderResourceView, 2,
                  "pd3dDevice->CreateShaderResourceView( g_InvTableTex, &tex2dRVDesc, &g_InvTableRV )",
                  CreateStochasticTexturesFromFile},
        // Choosing a set builds the four tile textures first, then the stochastic two.
        FatalCase{"TileSetPackedTexture", D3D10FaultPoint::CreateTexture2D, 1,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(texMipData[0]), &g_Tex2D )",
                  [](ID3D10Device* d, const char* f) { CreateTileSetTextures(d, f); }},
        FatalCase{"TileSetGaussianTexture", D3D10FaultPoint::CreateTexture2D, 5,
                  "pd3dDevice->CreateTexture2D( &tex2dDesc, &(gaussMipData[0]), &g_GaussTex )",
                  [](ID3D10Device* d, const char* f) { CreateTileSetTextures(d, f); }}),
    [](const ::testing::TestParamInfo<FatalCase>& param) { return std::string(param.param.name); });

using TileResourcesInputDeathTest = TileResourcesTest;

// Rejected by the load, before any texture exists: a 12 x 12 picture has tiles of 3 texels,
// whose reduction would read outside each tile's cell.
TEST_F(TileResourcesInputDeathTest, AnUnsupportedTileSetEndsTheProcessBeforeAnythingIsBuilt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = WritePng8File(m_dir, "4x4.odd.png", 12, 12, 3, PatternPixels(12, 12, 3));
    // Should the build return, the child exits with 0 or 1, and neither passes for the expected
    // 255.
    EXPECT_EXIT(
        {
            CreateTileTextures(m_device.get(), path.c_str());
            std::exit(D3D10DebugLiveCount(D3D10ObjectKind::Texture2D) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(255), "unsupported tile set size");
    // The build ran only in the child, so the parent's global is still null.
    EXPECT_EQ(g_Tex2D, nullptr);
}

} // namespace
