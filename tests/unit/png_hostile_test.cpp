// Hostile PNG files: thousands of deterministic mutations of small valid files, each loaded in
// a child process. Every outcome must be a complete image of the declared size, or exit -1 with
// the loader's message; never a signal, a hang, another exit code or a sanitizer report.
#include "hostile_sweep.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The valid files every mutation starts from: the layouts the loader accepts, and two it rejects.
std::vector<std::vector<uint8_t>> SeedFiles(const TempDir& dir) {
    // The files are read back into memory at once, so the seeds do not depend on the directory
    // after this returns.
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
    // Four palette entries allow indices 0 to 3, and i % 4 stays within them, so the seed itself
    // is well formed.
    std::vector<uint8_t> indices(36);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t(i % 4);
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "palette.png", palette, indices)));
    // Grey is turned down by its component count, which is checked after decoding, so these
    // mutations still exercise the whole decoder.
    PngWriteOptions grey;
    grey.width = grey.height = 7;
    grey.colorType = 0;
    seeds.push_back(ReadFileBytes(WritePngFile(dir, "grey.png", grey, PatternPixels(7, 7, 1, 5))));
    return seeds;
}

// Width sits at 8 signature + 4 length + 4 type = 16 and height at 20, so 24 bytes are needed to
// read both. A shorter file keeps the default DeclaredSize. The signature and chunk type are not
// looked at.
const HostileFormat kPng{"png", "ImageFormat_PNG::load - ", [](const std::vector<uint8_t>& bytes) {
                              DeclaredSize size;
                              if (bytes.size() >= 24)
                                  size = {true, ReadBigEndian32(&bytes[16]), ReadBigEndian32(&bytes[20])};
                              return size;
                          }};

void Sweep(const char* kind, int perSeed, const Mutation& mutate) {
    TempDir dir;
    HostileSweep(kPng, kind, SeedFiles(dir), perSeed, mutate);
}

TEST(PngHostile, BitFlips) {
    Sweep("bit flips", 120, FlipBits);
}

// A flip under a stale CRC tends to stop at the checksum. Serializing the parsed file again gives
// the chunk a matching CRC, so the damaged value gets through to the code that interprets it.
TEST(PngHostile, BitFlipsWithCrcFixedUp) {
    Sweep("bit flips, CRC fixed", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        // One to four flips. The chunk is drawn before the byte, so a short chunk is hit as often
        // as a long one. A flip that lands on an empty chunk such as IEND does nothing, so a file
        // may come out unchanged.
        for (uint32_t flips = 1 + random.below(4); flips > 0; --flips) {
            PngChunk& chunk = file.chunks[random.below(uint32_t(file.chunks.size()))];
            if (!chunk.data.empty())
                chunk.data[random.below(uint32_t(chunk.data.size()))] ^= uint8_t(1u << random.below(8));
        }
        return SerializePng(file);
    });
}

TEST(PngHostile, Truncations) {
    Sweep("truncations", 80, Truncate);
}

TEST(PngHostile, ChunkLengths) {
    Sweep("chunk lengths", 80, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        // The length is overwritten in the finished bytes, because in the parsed form it exists
        // just as the size of the data.
        auto bytes = SerializePng(file);
        // Find the chunk's length field and overwrite it: small shifts, and absurd values.
        size_t at = 8;
        // Skips the signature and then 12 bytes of length, type and CRC plus the data for each
        // earlier chunk. The second chunk starts at 8 + 12 + 13 = 33.
        const size_t target = random.below(uint32_t(file.chunks.size()));
        for (size_t c = 0; c < target; ++c)
            at += 12 + file.chunks[c].data.size();
        const uint32_t length = ReadBigEndian32(&bytes[at]);
        // For an empty chunk length - 1 wraps to 0xFFFFFFFF. 0x7FFFFFFF is the largest length PNG
        // allows. The below(64) draw happens whichever entry is picked, so each case uses up the
        // same number of draws.
        const uint32_t choices[] = {
            0, length + 1, length - 1, length * 2, 0x7FFFFFFF, 0xFFFFFFFF, length + 1 + random.below(64)};
        WriteBigEndian32(&bytes[at], choices[random.below(7)]);
        return bytes;
    });
}

TEST(PngHostile, HeaderFieldsWithCrcFixedUp) {
    Sweep("IHDR fields", 120, [](const std::vector<uint8_t>& seed, Mutator& random) {
        PngFile file = ParsePng(seed);
        // A reference, so the writes below change the chunk that gets serialized. Width is at 0,
        // height at 4, and five one-byte fields follow at 8 to 12.
        std::vector<uint8_t>& ihdr = file.chunks[0].data;
        switch (random.below(7)) {
        case 0: { // width
            // One more than the real width makes the rows longer than the stored data, while 0 and
            // 0xFFFFFFFF lie outside PNG's range of 1 to 0x7FFFFFFF.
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
            // Powers of two from 1 to 16 are depths PNG knows, though not for every colour type;
            // 32 is none.
            ihdr[8] = uint8_t(1u << random.below(6));
            break; // bit depth 1..32
        case 3:
            // 0 to 7 covers the five defined types as well as the undefined 1, 5 and 7.
            ihdr[9] = uint8_t(random.below(8));
            break; // colour type
        case 4:
            // PNG defines just 0 here and for the filter method; interlace also has 1, so 2 is
            // undefined in all three.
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
        // Half the cases lose a chunk, which may be IHDR or IEND. The others gain a copy placed
        // before an existing chunk, so it can precede IHDR but never follow the last one.
        // vector::insert copes with a source element from the same vector.
        if (random.below(2) == 0)
            file.chunks.erase(file.chunks.begin() + long(c));
        else
            file.chunks.insert(file.chunks.begin() + long(random.below(uint32_t(file.chunks.size()))),
                               file.chunks[c]);
        return SerializePng(file);
    });
}

} // namespace
