// The PSNR that the demo's comparison view shows against the benchmark's figure for the same view:
// the real program started with -compare at its start view, its report line read from standard
// output, against frames drawn offscreen as scripts/bench draws them.
#include "frame_compare.h"
#include "technique_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace {

// The program's line at exit: 'comparison: "Interpolation" | "NAME": PSNR 51.97 dB over ...'.
double ShownPsnr(const std::string& rightRow, std::string* output) {
    // Without a display the program draws offscreen, and no window takes the focus from other tests.
    const std::string command = "cd '" + MediaDir() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" TESSARINE_EXE
                                "' -noerrormsgboxes -quitafterframe:3 '-compare:" + rightRow + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        *output += buffer;
    if (pclose(pipe) != 0)
        return -1;
    std::smatch match;
    static const std::regex psnr(R"(PSNR ([0-9.]+) dB)");
    return std::regex_search(*output, match, psnr) ? std::stod(match[1]) : -1;
}

TEST(ComparisonView, ShowsTheBenchmarksPsnrForTheSameView) {
    struct Case {
        const char* row;
        Technique technique;
    };
    const Case cases[] = {{"Ground truth", Technique::GroundTruth}, {"No interpolation", Technique::TileMap}};

    FramesSetup setup;
    setup.tileSetFile = MediaDir() + "/4x4.pipes.png";
    setup.effectFile = MediaDir() + "/patchworks.fx";
    setup.referenceFile = ReferenceEffectFile();
    TechniqueFrames frames(setup);
    frames.setView(kSquareViews[0]); // the demo's start
    frames.draw(Technique::Coverage);
    const std::vector<bool> mask = CoverageMask(frames.frame());
    frames.draw(Technique::Interpolated); // the technique the demo starts with, on the left
    const std::vector<uint8_t> left = frames.frame();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        frames.draw(c.technique);
        const double bench = CompareFrames(left, frames.frame(), mask).psnrDb;
        std::string output;
        const double shown = ShownPsnr(c.row, &output);
        ASSERT_GT(shown, 0) << output;
        EXPECT_NEAR(shown, bench, 0.5) << output;
    }
}

} // namespace
