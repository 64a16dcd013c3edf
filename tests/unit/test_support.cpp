// Shared fixtures for the unit tests.
#include "test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Gives the tests temporary folders, a Turkish locale, repeatable pixels, PNG files and a way to
// take a PNG apart and join it again. A test typically makes a TempDir, fills it through the write
// helpers and passes the returned path to the code it checks. To forge a damaged file, bytes go
// through ReadFileBytes and ParsePng, a chunk is changed, and SerializePng and WriteFileBytes put
// the result back. The locale is process-wide state, so UseTurkishLocale has to be paired with
// UseCLocale.
bool UseTurkishLocale(const TempDir& dir) {
    const std::string name = "tr_TR.ISO-8859-9";
    const std::string make = "localedef -i tr_TR -f ISO-8859-9 " + dir.file(name) + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.path().c_str(), 1);
    return std::setlocale(LC_CTYPE, name.c_str()) != nullptr;
}

// Undoes both process-wide changes; a LOCPATH left behind would name a folder that TempDir
// removes.
void UseCLocale() {
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessarine-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the path is copied only afterwards. ADD_FAILURE is
    // used because gtest's ASSERT macros return from the function, which a constructor does not
    // allow.
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary folder";
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, int channels, uint32_t seed) {
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : pixels) {
        state = state * 1664525u + 1013904223u;
        // The state wraps modulo 2^32, which leaves its low bits with short periods; the top byte
        // varies best.
        byte = uint8_t(state >> 24);
    }
    return pixels;
}

std::string WritePng8File(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height,
                          int channels, const std::vector<uint8_t>& pixels) {
    const std::string path = dir.file(name);
    std::string error;
    EXPECT_TRUE(writePng8(path, width, height, channels, pixels.data(), &error)) << error;
    return path;
}

std::string WritePngFile(const TempDir& dir, const std::string& name, const PngWriteOptions& options,
                         const std::vector<uint8_t>& rows) {
    const std::string path = dir.file(name);
    std::string error;
    EXPECT_TRUE(writePng(path, options, rows.data(), &error)) << error;
    return path;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators copy raw bytes, whitespace included. A file that cannot be opened
    // gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Exactly(const std::string& text) {
    std::string pattern = "^";
    for (char c : text) {
        // Death tests search for the pattern anywhere in the output, hence the anchors; "a.png
        // (8)" becomes "^a\.png \(8\)$".
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBigEndian32(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

PngFile ParsePng(const std::vector<uint8_t>& bytes) {
    PngFile file;
    file.signature.assign(bytes.begin(), bytes.begin() + 8);
    size_t at = 8;
    // A chunk is length, type, data and CRC, 12 bytes besides the data. An IHDR at 8 with 13 data
    // bytes has its type at 12, data at 16, CRC at 29, and the next chunk starts at 33. The length
    // is used unchecked, so the input must hold complete chunks.
    while (at + 12 <= bytes.size()) {
        PngChunk chunk;
        const uint32_t length = ReadBigEndian32(&bytes[at]);
        chunk.type.assign(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        chunk.data.assign(bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + length));
        chunk.crc = ReadBigEndian32(&bytes[at + 8 + length]);
        file.chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return file;
}

std::vector<uint8_t> SerializePng(const PngFile& file, bool fixCrc) {
    std::vector<uint8_t> out = file.signature;
    for (const PngChunk& chunk : file.chunks) {
        uint8_t word[4];
        WriteBigEndian32(word, uint32_t(chunk.data.size()));
        out.insert(out.end(), word, word + 4);
        // The CRC covers type and data but not the length, so its start is noted after the length
        // is out.
        const size_t typeAt = out.size();
        out.insert(out.end(), chunk.type.begin(), chunk.type.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        uint32_t crc = chunk.crc;
        if (fixCrc)
            crc = uint32_t(crc32(0, &out[typeAt], uInt(out.size() - typeAt)));
        WriteBigEndian32(word, crc);
        out.insert(out.end(), word, word + 4);
    }
    return out;
}
