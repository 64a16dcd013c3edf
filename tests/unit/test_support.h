// Shared fixtures for the unit tests: temporary folders, PNG files written with libpng, exact
// death-test messages.
#pragma once

#include "png_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR, removed with its files at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// Switches LC_CTYPE to an 8-bit Turkish locale made in `dir`, where the C library lower-cases 'I'
// to the dotless i (0xFD) and 0xC9 ('É') to 0xE9; false when localedef cannot make it (Debian
// package locales). UseCLocale switches back.
bool UseTurkishLocale(const TempDir& dir);
void UseCLocale();

// Deterministic pixel bytes: every channel of every pixel differs from its neighbours.
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, int channels, uint32_t seed = 1);

// Writes an 8-bit RGB (3) or RGBA (4) PNG and returns its path; fails the test on error.
std::string WritePng8File(const TempDir& dir, const std::string& name, uint32_t width, uint32_t height,
                          int channels, const std::vector<uint8_t>& pixels);
std::string WritePngFile(const TempDir& dir, const std::string& name, const PngWriteOptions& options,
                         const std::vector<uint8_t>& rows);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A death-test pattern that matches exactly this text and nothing before or after it.
std::string Exactly(const std::string& text);

// A PNG file as its signature and chunks, for forging damaged files.
struct PngChunk {
    std::string type; // four letters
    std::vector<uint8_t> data;
    uint32_t crc = 0; // as stored in the file
};
struct PngFile {
    std::vector<uint8_t> signature;
    std::vector<PngChunk> chunks;
};
// Splits a well-formed PNG file into its chunks.
PngFile ParsePng(const std::vector<uint8_t>& bytes);
// Joins the chunks again; with fixCrc each chunk gets the CRC of its type and data.
std::vector<uint8_t> SerializePng(const PngFile& file, bool fixCrc = true);
uint32_t ReadBigEndian32(const uint8_t* p);
void WriteBigEndian32(uint8_t* p, uint32_t value);
