// Running the tile-set tool in a child process.
#include "tool_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

// Runs the tile-set tool as a separate process and supplies the pictures its tests feed in and
// compare. The child's two output streams go to files in a temporary folder, which the parent
// reads back once the child has ended, so the tool may print any amount without blocking. The
// picture helpers turn PNG files into tile sets and back, and compute a synthetic test picture.
ToolRun RunTileSetTool(const std::vector<std::string>& args) {
    TempDir dir;
    const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr");
    std::vector<std::string> argv = {TESSARINE_TILESET_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    // execv takes a null-terminated array of mutable pointers. These point into the strings of
    // argv, so argv must not change once this loop has run.
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    ToolRun run;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves the test program's exit handlers and buffered output, copied by fork,
        // alone. A tool that cannot be started therefore shows up as exit code 127.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "cannot start the tool";
        return run;
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

std::string MediaFile(const std::string& name) {
    return std::string(TESSARINE_MEDIA_DIR) + "/4x4." + name + ".png";
}

TileSetPicture ReadTileSetFile(const std::string& path) {
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(path, PngConversion::None, &picture, &error)) << error;
    EXPECT_FALSE(picture.rgb.empty()) << path << " is " << DescribePngLayout(picture.header);
    EXPECT_EQ(picture.width, picture.height) << path;
    TileSetPicture tiles(picture.width / 4);
    // Pixels are taken over only when the byte counts agree, so the returned tile set keeps the
    // buffer size its constructor chose.
    if (picture.rgb.size() == tiles.rgb.size())
        tiles.rgb = std::move(picture.rgb);
    return tiles;
}

std::string WriteTileSetFile(const TempDir& dir, const std::string& name, const TileSetPicture& picture) {
    return WritePng8File(dir, name, picture.side(), picture.side(), 3, picture.rgb);
}

std::vector<uint8_t> WavePixels(uint32_t width, uint32_t height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double u = x, v = y;
            const double waves[3] = {std::sin(u * 0.21 + std::sin(v * 0.07) * 3) + std::cos(v * 0.17),
                                     std::sin(v * 0.23 + std::cos(u * 0.05) * 2) + std::sin((u + v) * 0.11),
                                     std::cos(u * 0.13 - v * 0.19) + std::sin(u * 0.031 * v * 0.029)};
            // Each wave is a sum of two sines or cosines, so it lies within -2 to 2 and the result
            // within 1.5 to 253.5, which fits a byte without wrapping.
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * width + x) * 3 + size_t(c)] = uint8_t(127.5 + 63 * waves[c]);
        }
    }
    return pixels;
}
