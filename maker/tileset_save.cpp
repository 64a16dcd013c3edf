// Saving made tile sets under names of their own.
#include "tileset_save.h"

#include "file_names.h"
#include "png_input.h"
#include "png_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Enough for every reasonable folder; a folder with more sets than this takes the data folder.
constexpr int kNameTries = 10000;

// pathconf gives -1 both for an error and for a folder without a limit, so either case falls back
// to NAME_MAX.
size_t NameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

// Makes the folder and the ones above it; empty, or "cannot make FOLDER (reason)".
std::string MakeFolders(const std::string& path) {
    // Starts at 1 so that the leading slash of an absolute path is not taken for a folder: /a/b
    // makes /a, then /a/b. The position just past the end stands for the last part, which has no
    // slash after it.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string prefix = path.substr(0, at);
        // A folder that exists already counts as made, which also covers another process making it
        // at the same moment.
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return "cannot make " + prefix + " (" + std::strerror(errno) + ")";
    }
    return {};
}

// Writes the set into `folder` under the first free name; empty, or the reason it could not.
std::string SaveIn(const std::string& folder, const std::string& name, const RgbPicture& tileset,
                   const std::string& source, std::string* path) {
    UnnamedPngFile file;
    FileWriteError failure;
    if (!file.write(folder, tileset.width, tileset.height, 3, tileset.rgb.data(), &failure, source))
        return failure.reason;
    // Asked for each folder, since the picture's folder and the data folder may lie on file
    // systems with different limits.
    const size_t limit = NameLimit(folder);
    *path = file.giveFreeName([&](int n) { return TileSetFileName(name, n, limit); }, kNameTries, &failure);
    if (!path->empty())
        return {};
    // EEXIST is told apart so that the message can say the names ran out, and from which one on.
    return failure.number == EEXIST ? "every name from " + TileSetFileName(name, 1, limit) + " on is taken"
                                    : failure.reason;
}

} // namespace

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over as if it were unset, so the result does not depend on the
    // working directory here.
    if (data && data[0] == '/')
        return std::string(data) + "/tessarine";
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the folder is ./.local/share/tessarine, below the working
    // directory.
    return std::string(home && *home ? home : ".") + "/.local/share/tessarine";
}

std::string TileSetFileName(const std::string& name, int n, size_t nameLimit) {
    const std::string number = n == 1 ? "" : "-" + std::to_string(n);
    // The bytes that shortening must leave alone. For n = 12 they are 4 + 3 + 4 = 11, so a limit
    // of 255 leaves 244 for the name.
    const size_t fixed = 4 + number.size() + 4; // "4x4." NAME number ".png"
    std::string kept = name.empty() ? "tileset" : name;
    if (fixed + kept.size() > nameLimit) {
        // Stops at 0 because the unsigned subtraction would wrap around. The prefix, number and
        // ending stay whole even then, so a limit below `fixed` is exceeded.
        size_t size = nameLimit > fixed ? nameLimit - fixed : 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With room for 2 bytes, "n"
        // followed by a two-byte letter has such a byte at kept[2], so size drops to 1 and only
        // "n" stays. The index is in range because size is below kept.size() here.
        while (size > 0 && (static_cast<unsigned char>(kept[size]) & 0xC0) == 0x80)
            --size; // kept[size] continues a character that would be cut
        kept.resize(size);
    }
    return "4x4." + kept + number + ".png";
}

std::string PictureIdentity(const std::string& picturePath) {
    // Resolves symbolic links and relative parts, so different ways of naming one file give one
    // digest. The buffer is malloc's and is freed below, once it is copied; free takes null as
    // well.
    char* full = ::realpath(picturePath.c_str(), nullptr);
    struct stat status {};
    const bool known = full != nullptr && ::stat(full, &status) == 0;
    const std::string path = full ? full : "";
    std::free(full);
    if (!known)
        return {};
    uint64_t digest = 0xcbf29ce484222325u; // 64-bit FNV-1a: the same on every build and machine
    for (const unsigned char c : path)
        digest = (digest ^ c) * 0x100000001b3u;
    // Sixteen hexadecimal digits and the terminating zero.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    // FindSetMadeFrom compares this text as a whole, so changing its form makes sets saved before
    // unrecognisable.
    return std::string("picture ") + hex + "; " + std::to_string(status.st_size) + " bytes; modified " +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

std::string FindSetMadeFrom(const std::string& picturePath, const std::string& name) {
    const std::string identity = PictureIdentity(picturePath);
    // Going on with an empty identity would match any set whose own source is empty.
    if (identity.empty())
        return {};
    // The names a save tries first; a folder with more sets than these makes the set again.
    constexpr int kNamesLookedAt = 100;
    // The same order as in SaveNewTileSet: beside the picture first, then the data folder.
    for (const std::string& folder : {FolderOf(picturePath), UserDataFolder()}) {
        const size_t limit = NameLimit(folder);
        // A number without a match is skipped and does not end the search, since a set may have
        // been deleted while higher numbers remain.
        for (int n = 1; n <= kNamesLookedAt; ++n) {
            const std::string path = (folder == "." ? "" : folder + "/") + TileSetFileName(name, n, limit);
            struct stat status {};
            if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                continue;
            PngPicture set;
            std::string error;
            // A file that cannot be read is simply no match; its error text is dropped.
            if (ReadPng(path, PngConversion::None, &set, &error) && set.header.source == identity)
                return path;
        }
    }
    return {};
}

bool SaveNewTileSet(const std::string& picturePath, const std::string& name, const RgbPicture& tileset,
                    SavedTileSet* saved, std::string* error) {
    // The cast comes first so that the product is worked out in size_t and not in 32 bits.
    if (tileset.rgb.size() != size_t(tileset.width) * tileset.height * 3 || tileset.width == 0) {
        *error = "cannot save the tile set (its size does not match its pixels)";
        return false;
    }
    const std::string source = PictureIdentity(picturePath);
    const std::string beside = FolderOf(picturePath);
    const std::string besideReason = SaveIn(beside, name, tileset, source, &saved->path);
    if (besideReason.empty()) {
        saved->notBeside.clear();
        return true;
    }
    const std::string data = UserDataFolder();
    // The data folder is made only after the picture's folder has refused the set.
    std::string dataReason = MakeFolders(data);
    if (dataReason.empty())
        dataReason = SaveIn(data, name, tileset, source, &saved->path);
    if (dataReason.empty()) {
        saved->notBeside = beside + ": " + besideReason;
        return true;
    }
    // Clears what the failed attempts may have left, so no path is reported for a set that was not
    // saved.
    saved->path.clear();
    *error = "the tile set was not saved: beside the picture, " + beside + ": " + besideReason +
             "; in the data folder, " + data + ": " + dataReason;
    return false;
}
