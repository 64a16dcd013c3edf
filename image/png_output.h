// Writing PNG files whole or not at all, and giving them a name that replaces no other file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Why a write failed.
struct FileWriteError {
    int number = 0;     // the system's errno; 0 when the failure is not the system's
    std::string reason; // for people: "the disk is full", "Permission denied", ...
};

// The reason for people for a system error: ENOSPC and EDQUOT say that the disk is full.
std::string WriteErrorReason(int errorNumber);

// A PNG file written in full before it has a name, so that no reader sees half a picture and a
// process killed meanwhile leaves nothing behind: an unnamed file (O_TMPFILE) where the file
// system has them, else a short temporary name of its own in the same folder (whatever the final
// name's length, the temporary one fits the file system's limit).
class UnnamedPngFile {
  public:
    UnnamedPngFile() = default;
    ~UnnamedPngFile(); // a file that got no name is dropped
    UnnamedPngFile(const UnnamedPngFile&) = delete;
    UnnamedPngFile& operator=(const UnnamedPngFile&) = delete;

    // Writes 8-bit RGB (channels 3) or RGBA (4) pixels into a new file in `folder`.
    // `source`, when given, is kept in the file as a "Source" text chunk.
    bool write(const std::string& folder, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               FileWriteError* error, const std::string& source = {});
    // Gives the written file the first of the names fileNameAt(1), fileNameAt(2), ... (up to
    // `tries`, names within the folder) that no file has; an existing file is never replaced, even
    // one that appears while this runs. Returns the file's path, or empty with the error (EEXIST
    // when every name was taken).
    std::string giveFreeName(const std::function<std::string(int)>& fileNameAt, int tries, FileWriteError* error);
    // Gives the written file the name `fileName` within the folder, replacing a file of that name.
    bool giveName(const std::string& fileName, FileWriteError* error);

  private:
    void drop();

    std::string m_folder;
    int m_fd = -1;
    std::string m_temporary; // the temporary name, empty for an unnamed file
};

// Writes 8-bit RGB (channels 3) or RGBA (4) pixels in full and then gives the file the name
// `path`, replacing a file of that name: what a command-line tool asked for an output file
// does. A failed write leaves the old file, if any, as it was. Returns false with
// "PATH: cannot write (reason)".
bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, std::string* error);
// The same, with the reason alone.
bool WritePngWhole(const std::string& path, uint32_t width, uint32_t height, int channels,
                   const uint8_t* pixels, FileWriteError* error);

// Whether a new file can be made beside `path`: makes one there and drops it.
// False with "PATH: cannot write (reason)".
bool CanWriteBeside(const std::string& path, std::string* error);
