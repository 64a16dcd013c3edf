// The benchmark's PSNR of one pair of the comparison view at one camera, for the end-to-end test
// that turns the demo's camera with the mouse: "Interpolation" (the technique the demo starts
// with) against ROW, drawn offscreen at the demo's window size as scripts/bench draws them.
//
//   view_psnr ROW DISTANCE TILT_DEGREES [PAN_X PAN_Y]
//
// Prints the PSNR in dB; exit code 2 for a bad command line.
#include "frame_compare.h"
#include "technique_frames.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    struct Row {
        const char* name;
        Technique technique;
    };
    static const Row kRows[] = {{"No interpolation", Technique::TileMap},
                                {"Interpolation", Technique::Interpolated},
                                {"Interpolation (cond.)", Technique::InterpolatedCond},
                                {"Packing", Technique::Packed},
                                {"Ground truth", Technique::GroundTruth}};
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (argc > 1 && argv[1] == std::string(r.name))
            row = &r;
    if (!row || (argc != 4 && argc != 6)) {
        std::fprintf(stderr, "usage: view_psnr ROW DISTANCE TILT_DEGREES [PAN_X PAN_Y]\n");
        return 2;
    }
    SquareView view{"given", std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr)};
    if (argc == 6) {
        view.panX = std::strtof(argv[4], nullptr);
        view.panY = std::strtof(argv[5], nullptr);
    }
    FramesSetup setup;
    setup.tileSetFile = MediaDir() + "/4x4.pipes.png";
    setup.effectFile = MediaDir() + "/patchworks.fx";
    setup.referenceFile = ReferenceEffectFile();
    TechniqueFrames frames(setup);
    frames.setView(view);
    frames.draw(Technique::Coverage);
    const std::vector<bool> mask = CoverageMask(frames.frame());
    frames.draw(Technique::Interpolated);
    const std::vector<uint8_t> left = frames.frame();
    frames.draw(row->technique);
    std::printf("%.2f\n", CompareFrames(left, frames.frame(), mask).psnrDb);
    return 0;
}
