// FatalDX10Error: the text on standard error, exit code -1, and no box that could block where
// nobody can see it.
#include "fatal_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct Environment {
    const char* name;
    const char* display;     // null: unset
    const char* videoDriver; // null: unset
};
// Names the case in test listings instead of its bytes.
void PrintTo(const Environment& c, std::ostream* os) {
    *os << c.name;
}

class FatalErrorDeathTest : public ::testing::TestWithParam<Environment> {};

// The box is asked for (the flag is left on); without a usable display the helper must not
// wait for it.
TEST_P(FatalErrorDeathTest, WritesTheTextAndExitsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Environment& env = GetParam();
    EXPECT_EXIT(
        {
            if (env.display)
                setenv("DISPLAY", env.display, 1);
            else
                unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (env.videoDriver)
                setenv("SDL_VIDEODRIVER", env.videoDriver, 1);
            else
                unsetenv("SDL_VIDEODRIVER");
            g_ShowErrorMessageBoxes = true;
            FatalDX10Error("D3DX10CreateSprite( pd3dDevice, 512, &g_pSprite10 )");
        },
        ::testing::ExitedWithCode(255), Exactly("D3DX10CreateSprite( pd3dDevice, 512, &g_pSprite10 )\n"));
}

INSTANTIATE_TEST_SUITE_P(Displays, FatalErrorDeathTest,
                         ::testing::Values(Environment{"NoDisplay", nullptr, nullptr},
                                           Environment{"OffscreenDriver", ":99", "offscreen"},
                                           Environment{"DummyDriver", ":99", "dummy"}),
                         [](const ::testing::TestParamInfo<Environment>& param) {
                             return std::string(param.param.name);
                         });

// Under the test script's X server a box would wait for a click. SDL shows it from a forked
// process, so the watchdog ends the child's whole process group: a box shown against the flag
// fails the test instead of hanging it.
TEST(FatalErrorDeathTest, TheFlagKeepsTheBoxAwayWhereADisplayExists) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display: nothing could show a box";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setpgid(0, 0);
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                kill(0, SIGKILL);
            }).detach();
            unsetenv("SDL_VIDEODRIVER");
            g_ShowErrorMessageBoxes = false;
            FatalDX10Error("fxTileMap->SetResource(g_TileMapRV)");
        },
        ::testing::ExitedWithCode(255), Exactly("fxTileMap->SetResource(g_TileMapRV)\n"));
}

} // namespace
