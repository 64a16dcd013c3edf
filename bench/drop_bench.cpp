// Frames while a dropped photograph becomes a tile set: the real demo on the real driver, with a
// 512 x 512 picture dropped onto its window (an SDL_DROPFILE event, as the window system sends
// it). Reports the frame times (wall clock from one frame to the next, what the user sees)
// before, during and after the make in the same run, and the load average.
//
//   drop_bench [PHOTO.jpg]    # default: a made-up 512 x 512 rock picture (ImageMagick)
//
// Run it under an X server (scripts/bench starts none; scripts/test's Xvfb or your desktop).
#include "make_panel.h"
#include "scripted_demo.h"
#include "tile_resources.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    size_t frames = 0;
    double median = 0, p95 = 0, max = 0; // milliseconds
};

// Takes its samples by value because it sorts them. For an even count the median is the upper of
// the two middle values: 300 samples give index 150, and the 95% figure comes from index 285. An
// empty series gives all zeros.
Figures Summarise(std::vector<double> ms) {
    Figures f;
    f.frames = ms.size();
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.max = ms.back();
    return f;
}

// If the file cannot be read, the three fields stay empty and only the two spaces come back.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "drop_bench: needs an X display\n");
        return 2;
    }
    char pattern[] = "/tmp/tessarine-drop-bench-XXXXXX";
    // mkdtemp writes the finished name into the array itself, so the copy into folder has to come
    // after it.
    if (!::mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    const std::string media = TESSARINE_MEDIA_DIR;
    // The demo runs from the scratch folder, so the media entries are linked into it by name.
    // Skipping names with a leading dot also leaves out the . and .. entries.
    if (DIR* dir = ::opendir(media.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ::symlink((media + "/" + entry->d_name).c_str(), (folder + "/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    const std::string photo = folder + "/photo.jpg";
    // The picture is put in place before the working directory changes, so a relative path on the
    // command line still resolves against the directory the program was started in.
    const int made =
        argc > 1 ? Shell("cp '" + std::string(argv[1]) + "' '" + photo + "'")
                 : Shell("convert -size 512x512 -seed 11 xc:gray +noise Random -blur 0x2.5 -normalize \\( -size "
                         "512x512 -seed 5 plasma:fractal -blur 0x8 \\) -compose overlay -composite -quality 90 '" +
                         photo + "'");
    if (made != 0 || ::chdir(folder.c_str()) != 0)
        return 1;

    constexpr int kWarmup = 30, kIdleFrames = 300;
    std::vector<double> before, during, after;
    double buildFrame = 0; // the frame that takes the finished set and builds its textures
    Clock::time_point last = Clock::now();
    // Returns the time since its previous call and restarts the measurement. Each step calls it
    // once per run, even where the result is dropped, or the next sample would span more than one
    // frame.
    auto interval = [&] {
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        return ms;
    };
    int warm = 0, tile = 0;
    double makeSeconds = 0;
    Clock::time_point dropped;
    const std::string loadBefore = LoadAverage();
    // The steps fill the locals above by reference, so those must outlive the run. A step that
    // asks to repeat runs again on the next frame; otherwise the script moves on.
    std::vector<DemoStep> steps = {
        [&] {
            interval();
            if (++warm < kWarmup)
                RepeatThisStep();
        },
        [&] {
            before.push_back(interval());
            if (before.size() < size_t(kIdleFrames))
                RepeatThisStep();
        },
        [&] {
            // Dropped, so this interval counts in neither the idle series nor the one for the
            // make.
            interval();
            SDL_Event event{};
            event.type = SDL_DROPFILE;
            // The receiver of an SDL drop event frees the file name with SDL_free, so the string
            // has to come from SDL's allocator.
            event.drop.file = SDL_strdup(photo.c_str());
            event.drop.windowID = SDL_GetWindowID(reinterpret_cast<SDL_Window*>(DXUTGetHWND()));
            SDL_PushEvent(&event);
            dropped = Clock::now();
        },
        [&] {
            const double ms = interval();
            // If no make is under way when this step first runs, during stays empty and the run is
            // reported as failed below.
            if (IsMakingTileSet()) {
                during.push_back(ms);
                RepeatThisStep();
            } else {
                // The first frame that finds the make over is kept out of during, so its texture
                // build cannot distort that series. The total time does include it.
                buildFrame = ms;
                makeSeconds = std::chrono::duration<double>(Clock::now() - dropped).count();
                tile = int(g_TileWidth);
            }
        },
        [&] {
            after.push_back(interval());
            if (after.size() < size_t(kIdleFrames))
                RepeatThisStep();
        },
    };
    const ScriptedRun run = RunScriptedDemo(std::move(steps), L"-noerrormsgboxes");
    const std::string loadAfter = LoadAverage();
    // Comes before the result is checked, so the folder is removed after a failed run too. The
    // media entries are links, so their targets stay.
    Shell("rm -rf '" + folder + "'");
    if (run.exitCode != 0 || during.empty()) {
        std::fprintf(stderr, "drop_bench: the run failed (exit %d, %zu frames during the make)\n", run.exitCode,
                     during.size());
        return 1;
    }

    std::printf("tile set made from %s: %d-texel tiles in %.2f s\n", argc > 1 ? argv[1] : "the made-up rock",
                tile, makeSeconds);
    std::printf("load average before %s, after %s; %u cores\n", loadBefore.c_str(), loadAfter.c_str(),
                unsigned(sysconf(_SC_NPROCESSORS_ONLN)));
    std::printf("%-22s %7s %10s %10s %10s\n", "frame time (ms)", "frames", "median", "95%", "longest");
    const std::pair<const char*, Figures> rows[] = {{"before the drop", Summarise(before)},
                                                    {"while making", Summarise(during)},
                                                    {"after it", Summarise(after)}};
    for (const auto& row : rows)
        std::printf("%-22s %7zu %10.2f %10.2f %10.2f\n", row.first, row.second.frames, row.second.median,
                    row.second.p95, row.second.max);
    std::printf("%-22s %7d %10.2f   (the textures built from the finished set, as a click on its row)\n",
                "the frame it ends in", 1, buildFrame);
    return 0;
}
