// Hostile PNG files: thousands of deterministic mutations of small valid files, each loaded in
// a child process. Every outcome must be a complete image of the declared size, or exit -1 with
// the loader's message; never a signal, a hang, another exit code or a sanitizer report.
#include "image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

struct Mutator {
    uint32_t state;
    explicit Mutator(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

// The valid files every mutation starts from: the layouts the loader accepts, and two it rejects.
std::vector<std::vector<uint8_t>> SeedFiles(const TempDir& dir) {
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(ReadFileBytes(WritePng8File(dir, "rgb.png", 8, 8, 3, PatternPixels(8, 8, 3, 1))));
    seeds.push_back(ReadFileBytes(WritePng8File(dir, "rgba.png", 5, 3, 4, PatternPixels(5, 3, 4, 2))));
    PngWriteOptions adam7;
    adam7.width = 17;
    adam7.height = 11;
    adam7.interlaced = true;
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "adam7.png", adam7, PatternPixels(17, 11, 3, 3))));
    PngWriteOptions trns;
    trns.width = trns.height = 4;
    trns.transparency = {0, 1, 0, 2, 0, 3};
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "trns.png", trns, PatternPixels(4, 4, 3, 4))));
    PngWriteOptions palette;
    palette.width = palette.height = 6;
    palette.colorType = 3;
    palette.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    std::vector<uint8_t> indices(36);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i % 4);
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "palette.png", palette, indices)));
    PngWriteOptions grey;
    grey.width = grey.height = 7;
    grey.colorType = 0;
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "grey.png", grey, PatternPixels(7, 7, 1, 5))));
    return seeds;
}

struct Outcome {
    bool ok;
    std::string why;
};

// Loads the file in a child. The child checks a returned image against the file's header.
Outcome LoadInChild(const std::string& path, const std::vector<uint8_t>& bytes) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {false, "pipe failed"};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        alarm(20);
        std::unique_ptr<Image> image(Image::load(path.c_str()));
        const bool headerReadable = bytes.size() >= 24;
        const uint32_t width = headerReadable ? ReadBigEndian32(&bytes[16]) : 0;
        const uint32_t height = headerReadable ? ReadBigEndian32(&bytes[20]) : 0;
        const int components = image->getNumComponents();
        if (!image || image->getWidth() != width || image->getHeight() != height ||
            (components != 3 && components != 4)) {
            std::fprintf(stderr, "partial or wrong image");
            std::_Exit(3);
        }
        // Touch every byte, so a short buffer shows under the sanitizer.
        unsigned sum = 0;
        const uint8_t* data = image->getData();
        for (size_t i = 0, n = size_t(width) * height * components; i < n; ++i)
            sum += data[i];
        std::fprintf(stderr, "image %u", sum & 1);
        std::exit(0);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    if (output.find("Sanitizer") != std::string::npos)
        return {false, "sanitizer report: " + output};
    if (WIFSIGNALED(status))
        return {false, std::string("signal ") + strsignal(WTERMSIG(status)) + ": " + output};
    const int code = WEXITSTATUS(status);
    // libpng's warnings may come first; the child's own line comes last.
    if (code == 0 && output.size() >= 7 && output.compare(output.size() - 7, 6, "image ") == 0)
        return {true, ""};
    if (code == 255 && output.find("ImageFormat_PNG::load - ") != std::string::npos && output.back() != '\n')
        return {true, ""};
    return {false, "exit " + std::to_string(code) + ": " + output};
}

using Mutation = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, Mutator&)>;

void Sweep(const char* kind, int perSeed, const Mutation& mutate) {
    TempDir dir;
    const auto seeds = SeedFiles(dir);
    const std::string path = dir.file("mutated.png");
    int failures = 0;
    for (size_t s = 0; s < seeds.size(); ++s) {
        for (int i = 0; i < perSeed; ++i) {
            Mutator random(uint32_t(s * 100003 + size_t(i)));
            const auto bytes = mutate(seeds[s], random);
            WriteFileBytes(path, bytes);
            const Outcome outcome = LoadInChild(path, bytes);
            if (!outcome.ok && ++failures <= 5)
                ADD_FAILURE() << kind << " seed " << s << " mutation " << i << ": " << outcome.why;
        }
    }
    EXPECT_EQ(failures, 0) << kind;
}

TEST(PngHostile, BitFlips) {
    Sweep("bit flips", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        auto bytes = seed;
        for (uint32_t flips = 1 + random.below(4); flips > 0; --flips)
            bytes[random.below(uint32_t(bytes.size()))] ^= uint8_t(1u << random.below(8));
        return bytes;
    });
}

TEST(PngHostile, BitFlipsWithCrcFixedUp) {
    Sweep("bit flips, CRC fixed", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        for (uint32_t flips = 1 + random.below(4); flips > 0; --flips) {
            PngChunk& chunk = file.chunks[random.below(uint32_t(file.chunks.size()))];
            if (!chunk.data.empty())
                chunk.data[random.below(uint32_t(chunk.data.size()))] ^= uint8_t(1u << random.below(8));
        }
        return SerializePng(file);
    });
}

TEST(PngHostile, Truncations) {
    Sweep("truncations", 80, [](const std::vector<uint8_t>& seed, Mutator& random) {
        return std::vector<uint8_t>(seed.begin(), seed.begin() + long(random.below(uint32_t(seed.size()))));
    });
}

TEST(PngHostile, ChunkLengths) {
    Sweep("chunk lengths", 80, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        auto bytes = SerializePng(file);
        // Find the chunk's length field and overwrite it: small shifts, and absurd values.
        size_t at = 8;
        const size_t target = random.below(uint32_t(file.chunks.size()));
        for (size_t c = 0; c < target; ++c)
            at += 12 + file.chunks[c].data.size();
        const uint32_t length = ReadBigEndian32(&bytes[at]);
        const uint32_t choices[] = {
            0, length + 1, length - 1, length * 2, 0x7FFFFFFF, 0xFFFFFFFF, length + 1 + random.below(64)};
        WriteBigEndian32(&bytes[at], choices[random.below(7)]);
        return bytes;
    });
}

TEST(PngHostile, HeaderFieldsWithCrcFixedUp) {
    Sweep("IHDR fields", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        std::vector<uint8_t>& ihdr = file.chunks[0].data;
        switch (random.below(7)) {
        case 0: { // width
            const uint32_t values[] = {0,          1,         ReadBigEndian32(&ihdr[0]) + 1, 65536, 60000,
                                       0x7FFFFFFF, 0xFFFFFFFF};
            WriteBigEndian32(&ihdr[0], values[random.below(7)]);
            break;
        }
        case 1: { // height
            const uint32_t values[] = {0,          1,         ReadBigEndian32(&ihdr[4]) + 1, 65536, 60000,
                                       0x7FFFFFFF, 0xFFFFFFFF};
            WriteBigEndian32(&ihdr[4], values[random.below(7)]);
            break;
        }
        case 2:
            ihdr[8] = uint8_t(1u << random.below(6));
            break; // bit depth 1..32
        case 3:
            ihdr[9] = uint8_t(random.below(8));
            break; // colour type
        case 4:
            ihdr[10] = uint8_t(random.below(3));
            break; // compression
        case 5:
            ihdr[11] = uint8_t(random.below(3));
            break; // filter
        default:
            ihdr[12] = uint8_t(random.below(3));
            break; // interlace
        }
        return SerializePng(file);
    });
}

TEST(PngHostile, ChunksDroppedOrRepeated) {
    Sweep("chunk order", 40, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        const size_t c = random.below(uint32_t(file.chunks.size()));
        if (random.below(2) == 0)
            file.chunks.erase(file.chunks.begin() + long(c));
        else
            file.chunks.insert(file.chunks.begin() + long(random.below(uint32_t(file.chunks.size()))),
                               file.chunks[c]);
        return SerializePng(file);
    });
}

} // namespace
