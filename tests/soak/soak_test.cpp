// An hour of use in a few minutes: the demo on the real framework and driver switches tile sets
// a few hundred times, reloads the effect, changes technique, toggles the reference device and
// full screen and resizes the window. Every device must leave nothing behind, and resident
// memory must not climb with the rebuilds. Run under AddressSanitizer, a leak fails the process.
#include "app_state.h"
#include "control_panel.h"
#include "d3d10_debug.h"
#include "device_lifecycle.h"
#include "effect_interface.h"
#include "frame_render.h"
#include "scripted_demo.h"
#include "tile_resources.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARINE_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSARINE_UNDER_ASAN 1
#endif
#if TESSARINE_UNDER_ASAN
// The sanitizer runtime's own count; GCC installs no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// What each device left behind when the system had released it.
struct LiveCounts {
    bool onlyTheDeviceLeft;
    std::string counts; // every kind's count, for the failure message
};
std::vector<LiveCounts> g_DeviceEnds;
// When a device's creation callback starts: that device only, nothing from an earlier one.
std::vector<LiveCounts> g_LiveAtCreation;

bool OnlyTheDeviceIsLeft();

LiveCounts TakeLiveCounts() {
    std::string counts;
    for (int k = 0; k < int(D3D10ObjectKind::Count); ++k)
        counts += std::to_string(D3D10DebugLiveCount(D3D10ObjectKind(k))) + " ";
    return {OnlyTheDeviceIsLeft(), counts};
}

void CALLBACK SoakDeviceDestroyed(void* pUserContext) {
    OnD3D10DeviceDestroyed(pUserContext);
    g_DeviceEnds.push_back(TakeLiveCounts());
}

HRESULT CALLBACK SoakDeviceCreated(ID3D10Device* pd3dDevice, const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc,
                                   void* pUserContext) {
    g_LiveAtCreation.push_back(TakeLiveCounts());
    KeepSharedLibrariesLoaded();
    return OnD3D10DeviceCreated(pd3dDevice, pBackBufferSurfaceDesc, pUserContext);
}

// Resident memory as the kernel reports it and top shows it: free blocks that the allocator keeps
// count, as they do for the user.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The same once the allocator has returned its free pages: what the process really holds. Only
// reported; the sanitizer's allocator is not glibc's.
long TrimmedResidentKiB() {
#if !TESSARINE_UNDER_ASAN
    malloc_trim(0);
#endif
    return ResidentKiB();
}

// Bytes the process holds on the heap now, from whichever allocator it runs on. Resident memory
// also counts free blocks that the allocator keeps, so only the heap figure shows a leak exactly.
long HeapKiB() {
#if TESSARINE_UNDER_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#endif
}

int Knob(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::max(1, std::atoi(value)) : fallback;
}

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
        if (chdir(TESSARINE_MEDIA_DIR) != 0)
            FAIL() << "no media folder at " << TESSARINE_MEDIA_DIR;
    }
};

// Per-kind live counts that a device may still hold when the system has released everything:
// the device itself and its back buffer's two views.
bool OnlyTheDeviceIsLeft() {
    for (int k = 0; k < int(D3D10ObjectKind::Count); ++k) {
        const auto kind = D3D10ObjectKind(k);
        const bool own = kind == D3D10ObjectKind::Device || kind == D3D10ObjectKind::RenderTargetView ||
                         kind == D3D10ObjectKind::DepthStencilView;
        if (D3D10DebugLiveCount(kind) != (own ? 1 : 0))
            return false;
    }
    return true;
}

TEST_F(Soak, AnHourOfUseLeavesNothingBehindAndMemoryStaysFlat) {
    // The run has four phases. Warm-up: every tile set, technique, driver, window size and full
    // screen once, so that the driver has built its caches. Rebuilds: tile sets, techniques and
    // reloads only, where memory must stay flat: as a user clicking through the tile-set list
    // sees it, resident memory after 400 switches stays within 10 % of the figure after the first
    // 20. Reloads: 20 reloads of the effect in a row, each followed by another technique, with
    // four resizes among them, and no tile build in between to hand memory back; resident memory
    // stays within those 10 % too. Device changes: the toggles and resizes again, after which
    // every device must still leave nothing behind. TESSARINE_SOAK_SWITCHES sets the rebuild
    // phase's length by hand.
    const int rebuilds = std::max(Knob("TESSARINE_SOAK_SWITCHES", 400), 21);
    const int warmUp = 40, tail = 60;
    const int switches = warmUp + rebuilds + tail;
    struct Sample {
        long resident, heap; // KiB
    };
    std::vector<Sample> afterSwitch; // one sample per tile-set rebuild
    int reloads = 0, refToggles = 0, fullScreenToggles = 0, resizes = 0, techniqueChanges = 0;
    int wrongStates = 0;

    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        KeepSharedLibrariesLoaded();
        DXUTSetCallbackD3D10DeviceDestroyed(SoakDeviceDestroyed);
        DXUTSetCallbackD3D10DeviceCreated(SoakDeviceCreated);
    });
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok && ++wrongStates <= 10)
            ADD_FAILURE() << what;
    };
    auto resize = [&](int width, int height) {
        steps.push_back([=, &resizes] {
            SDL_SetWindowSize(reinterpret_cast<SDL_Window*>(DXUTGetHWND()), width, height);
            ++resizes;
        });
        // The window system's size event takes a frame or two to come back.
        steps.push_back([] {});
        steps.push_back([] {});
        steps.push_back([&, width, height] {
            expect(g_BackBufferWidth == width && g_BackBufferHeight == height,
                   "resize to " + std::to_string(width) + "x" + std::to_string(height) + " gave " +
                       std::to_string(g_BackBufferWidth) + "x" + std::to_string(g_BackBufferHeight));
        });
    };
    auto fullScreenAndBack = [&] {
        for (int k = 0; k < 2; ++k) {
            steps.push_back([&] {
                OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEFULLSCREEN, nullptr, nullptr);
                ++fullScreenToggles;
            });
            steps.push_back([] {});
            steps.push_back([&, k] {
                expect(DXUTIsWindowed() == (k == 1), "full-screen state");
                expect(g_CurrentTechnique == g_RenderInterpTMTechnique && g_TileWidth == 64.0f,
                       "a new device after full screen starts from the defaults");
            });
        }
    };
    // The reference device draws slowly: one frame on it, then back.
    auto referenceAndBack = [&] {
        for (D3D10_DRIVER_TYPE next : {D3D10_DRIVER_TYPE_REFERENCE, D3D10_DRIVER_TYPE_HARDWARE})
            steps.push_back([&, next] {
                OnControlEvent(EVENT_BUTTON_CLICKED, IDC_TOGGLEREF, nullptr, nullptr);
                ++refToggles;
                expect(D3D10GetDriverType(DXUTGetD3D10Device()) == next, "driver type after F3");
                expect(g_CurrentTechnique == g_RenderInterpTMTechnique && g_TileWidth == 64.0f,
                       "a new device starts from the defaults");
            });
    };

    Sample afterReloads{};
    auto reloadsInARow = [&] {
        for (int r = 0; r < 20; ++r) {
            if (r % 5 == 0)
                resize(r % 10 == 0 ? 800 : 1024, r % 10 == 0 ? 600 : 768);
            steps.push_back([&] {
                OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                ++reloads;
            });
            steps.push_back([] {}); // the new effect's first frame
            steps.push_back([&, r] {
                const ID3D10EffectTechnique* chosen[] = {g_RenderTMTechnique, g_RenderInterpTMTechnique,
                                                         g_RenderInterpCondTMTechnique, g_RenderPackedTMTechnique,
                                                         g_RenderStochasticTechnique};
                SelectRow(g_TechniqueList, (r + 2) % 5, IDC_TECHNIQUE_LIST);
                ++techniqueChanges;
                expect(g_CurrentTechnique == chosen[(r + 2) % 5], "technique after reload " + std::to_string(r));
            });
            steps.push_back([] {}); // that technique's first frame
        }
        steps.push_back([&] { afterReloads = {ResidentKiB(), HeapKiB()}; });
    };

    for (int i = 0; i < switches; ++i) {
        if (i == warmUp + rebuilds)
            reloadsInARow();
        const int row = (i * 3 + 1) % 8; // every row, never the same twice in a row
        steps.push_back([&, row, i] {
            const int64_t textures = D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D);
            const int64_t views = D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView);
            SelectRow(g_TileSetList, row, IDC_TILESET_LIST);
            afterSwitch.push_back({ResidentKiB(), HeapKiB()});
            // The four tile textures and the stochastic technique's two, each with its view.
            expect(D3D10DebugReleaseCalls(D3D10ObjectKind::Texture2D) - textures == 6 &&
                       D3D10DebugReleaseCalls(D3D10ObjectKind::ShaderResourceView) - views == 6,
                   "switch " + std::to_string(i) + ": not six textures and six views replaced");
            expect(g_TileWidth == 64.0f,
                   "switch " + std::to_string(i) + ": tile width " + std::to_string(g_TileWidth));
        });
        if (i % 7 == 3)
            steps.push_back([&, i] {
                const ID3D10EffectTechnique* chosen[] = {g_RenderTMTechnique, g_RenderInterpTMTechnique,
                                                         g_RenderInterpCondTMTechnique,
                                                         g_RenderPackedTMTechnique, g_RenderStochasticTechnique};
                SelectRow(g_TechniqueList, i % 5, IDC_TECHNIQUE_LIST);
                ++techniqueChanges;
                expect(g_CurrentTechnique == chosen[i % 5], "technique row " + std::to_string(i % 5));
            });
        if (i % 20 == 10)
            steps.push_back([&] {
                OnControlEvent(EVENT_BUTTON_CLICKED, IDC_RELOAD_SHADER, nullptr, nullptr);
                ++reloads;
                expect(g_CurrentTechnique == g_RenderInterpTMTechnique, "the reload's technique");
            });
        const bool changes = i < warmUp || i >= warmUp + rebuilds;
        const int j = i < warmUp ? i : i - warmUp - rebuilds;
        if (changes && j == 5)
            resize(800, 600);
        if (changes && j == 12)
            fullScreenAndBack();
        if (changes && j == 20)
            referenceAndBack();
        if (changes && j == 28)
            resize(1024, 768);
        if (changes && j == 40)
            referenceAndBack();
        if (changes && j == 48)
            fullScreenAndBack();
    }

    const size_t stepCount = steps.size();
    const ScriptedRun run = RunScriptedDemo(std::move(steps));

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stepsRun, stepCount) << "the run stopped before its script ended";
    EXPECT_EQ(wrongStates, 0);
    ASSERT_EQ(int(afterSwitch.size()), switches);

    // Each device (the reference device and full screen both make a new one): nothing of the
    // system's left when its destruction callback ends, and nothing of any earlier device when
    // the next one is created.
    const int deviceChanges = refToggles + fullScreenToggles;
    EXPECT_EQ(int(g_DeviceEnds.size()), deviceChanges + 1);
    for (size_t d = 0; d < g_DeviceEnds.size(); ++d)
        EXPECT_TRUE(g_DeviceEnds[d].onlyTheDeviceLeft) << "device " << d << ": " << g_DeviceEnds[d].counts;
    EXPECT_EQ(int(g_LiveAtCreation.size()), deviceChanges);
    for (size_t d = 0; d < g_LiveAtCreation.size(); ++d)
        EXPECT_TRUE(g_LiveAtCreation[d].onlyTheDeviceLeft)
            << "alive as device " << d + 1 << " is created: " << g_LiveAtCreation[d].counts;
    EXPECT_EQ(D3D10DebugLiveTotal(), 0);
    EXPECT_EQ(D3D10DebugDeadReleases(), 0);

    // Memory across the rebuild phase: its first samples against the rest.
    const Sample first = afterSwitch.front(), warm = afterSwitch[warmUp], early = afterSwitch[warmUp + 19],
                 rebuilt = afterSwitch[warmUp + rebuilds - 1], last = afterSwitch.back();
    const long trimmed = TrimmedResidentKiB();
    long residentPeak = 0, heapPeak = 0;
    for (int k = warmUp; k < warmUp + rebuilds; ++k) {
        residentPeak = std::max(residentPeak, afterSwitch[k].resident);
        heapPeak = std::max(heapPeak, afterSwitch[k].heap);
    }
    std::printf("soak: %d tile-set switches, %d technique changes, %d reloads, %d REF toggles, "
                "%d full-screen toggles, %d resizes, %zu devices\n",
                switches, techniqueChanges, reloads, refToggles, fullScreenToggles, resizes,
                g_DeviceEnds.size());
    std::printf(
        "soak: KiB resident (untrimmed) / heap: switch 1 %ld / %ld; after warm-up (switch %d) %ld / %ld; "
        "20 rebuilds on %ld / %ld; peak over %d rebuilds %ld / %ld; after them %ld / %ld; after 20 "
        "reloads in a row %ld / %ld; after the device changes %ld / %ld; trimmed at the end %ld\n",
        first.resident, first.heap, warmUp + 1, warm.resident, warm.heap, early.resident, early.heap,
        rebuilds, residentPeak, heapPeak, rebuilt.resident, rebuilt.heap, afterReloads.resident,
        afterReloads.heap, last.resident, last.heap, trimmed);
    for (size_t k = 0; k < afterSwitch.size(); k += 20)
        std::printf("soak: switch %zu: resident %ld KiB, heap %ld KiB\n", k + 1, afterSwitch[k].resident,
                    afterSwitch[k].heap);
    RecordProperty("resident_kib_warm", int(warm.resident));
    RecordProperty("resident_kib_rebuilt", int(rebuilt.resident));
    RecordProperty("resident_kib_trimmed", int(trimmed));
    RecordProperty("heap_kib_warm", int(warm.heap));
    RecordProperty("heap_kib_rebuilt", int(rebuilt.heap));

    // A leak of one build's textures per switch (about 1.3 MB on the CPU side alone) would add
    // hundreds of megabytes over the rebuilds; a few megabytes cover the driver's caches.
    EXPECT_LE(heapPeak - warm.heap, 4 * 1024) << "the heap grew over the rebuilds";
    EXPECT_LE(residentPeak, early.resident + early.resident / 10)
        << "resident memory grew by more than 10 % over the rebuilds";
    // Reloads compile every program again; what the compiler frees must not stay resident. Kept,
    // it added some 5 MB here over the 20 reloads (20 MB in the demo after 400 clicks), where the
    // figure otherwise moves by about 1 MB from sample to sample.
    EXPECT_LE(afterReloads.heap - rebuilt.heap, 4 * 1024) << "the heap grew with the reloads";
#if !TESSARINE_UNDER_ASAN // the sanitizer's allocator keeps free memory its own way
    EXPECT_LE(afterReloads.resident - rebuilt.resident, 3 * 1024)
        << "resident memory grew with 20 reloads in a row: the compiler's free pages stayed";
#endif
    EXPECT_LE(afterReloads.resident, early.resident + early.resident / 10)
        << "resident memory grew by more than 10 % with 20 reloads in a row";
    // Device changes leave the heap where it was, and the back buffers they free go back.
    EXPECT_LE(last.heap - rebuilt.heap, 4 * 1024) << "the heap grew with the device changes";
    EXPECT_LE(last.resident, early.resident + early.resident / 10)
        << "resident memory grew by more than 10 % with the device changes";
}

} // namespace
