// Messages about the user's files, for people.
#include "make_panel_messages.h"

#include "file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool Has(const std::string& text, const char* fragment) {
    return text.find(fragment) != std::string::npos;
}

// What a file that is not a regular one is, as the file system says now.
std::string KindOfFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return "not a regular file";
    if (S_ISFIFO(status.st_mode))
        return "a named pipe";
    if (S_ISSOCK(status.st_mode))
        return "a socket";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "a device";
    return "not a regular file";
}

// Why a file named in "cannot open" did not open, as the file system says now.
std::string WhyNotOpened(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? "cannot be found: there is no such file" : std::string("cannot be opened: ") +
                                                                                  std::strerror(errno);
    if (::access(path.c_str(), R_OK) != 0)
        return "cannot be read: you have no permission to read it";
    return "cannot be opened";
}

// The reason in plain words, from the fragments the loaders' texts are known to carry; the first
// rule that matches wins.
std::string PlainReason(const std::string& path, const std::string& text) {
    if (Has(text, "Cannot find any plugin") || Has(text, "Cannot determine file type"))
        return "is not a picture; the demo reads PNG and JPEG files";
    if (Has(text, "a folder, not a picture"))
        return "is a folder, not a picture";
    if (Has(text, "cannot open"))
        return WhyNotOpened(path);
    if (Has(text, "Premature end") || Has(text, "Read Error") || Has(text, "ends early") ||
        Has(text, "Not enough image data") || Has(text, "truncated"))
        return "is damaged: it ends early";
    if (Has(text, "not a PNG file") || Has(text, "Not a JPEG file") || Has(text, "not a JPEG file"))
        return "is damaged or not what its name says: it holds no " +
               std::string(LowerExtension(path) == "png" ? "PNG" : "JPEG") + " picture";
    if (Has(text, "corrupted") || Has(text, "damaged"))
        return "is damaged and cannot be read";
    if (Has(text, "too large"))
        return "is too large for the demo to open";
    if (Has(text, "too small to make a tile set"))
        return "is too small to make a tile set from";
    if (Has(text, "unsupported tile set size"))
        return "is not a tile set: a tile set is square, 4 \xC3\x97 4 tiles of 2^k \xC3\x97 2^k texels; drop the "
               "picture onto the window to make one from it";
    if (Has(text, "not supported") || Has(text, "unsupported"))
        return "is a kind of picture the demo cannot read";
    if (Has(text, "save") || Has(text, "write") || Has(text, "No space") || Has(text, "Permission denied"))
        return "was made into a tile set, but the set could not be saved";
    return "cannot be used";
}

} // namespace

std::string MessageForPeople(const std::string& path, const std::string& libraryText) {
    std::string name = BaseName(path);
    if (name.empty())
        name = path;
    const std::string reason = PlainReason(path, libraryText);
    // The worker's own texts ("PATH: why", no library behind them): one line, with their figures.
    const std::string own = path + ": ";
    if (libraryText.compare(0, own.size(), own) == 0 && Has(libraryText, "is not a regular file"))
        return name + " is " + KindOfFile(path) + ", not a picture file; only files are read";
    if (libraryText.compare(0, own.size(), own) == 0 &&
        (Has(libraryText, "a folder, not a picture") || Has(libraryText, "too small to make a tile set"))) {
        const size_t figures = libraryText.find(" (", own.size());
        return name + " " + reason + (figures == std::string::npos ? "" : libraryText.substr(figures));
    }
    return name + " " + reason + "\n" + libraryText;
}

std::string TinyTilesNotice(const std::string& path, unsigned tileWidth) {
    if (tileWidth == 0 || tileWidth > 2)
        return {};
    const std::string side = std::to_string(tileWidth);
    return BaseName(path) + " is in use, but its tiles are tiny: " + side + " \xC3\x97 " + side +
           (tileWidth == 1 ? " texel" : " texels") + " each, so the square shows only a few colours per tile";
}

std::string MadeForPanel(const std::string& path, const std::string& notes, const std::string& notBeside) {
    // Saved beside the picture, the name says it all; saved elsewhere, the folder is news.
    std::string text = "Made " + (notBeside.empty() ? BaseName(path) : path);
    // Each note's words up to its figures: "the set loses contrast: its luminance spread is ...".
    for (size_t start = 0; start < notes.size();) {
        size_t end = notes.find("; ", start);
        if (end == std::string::npos)
            end = notes.size();
        const std::string note = notes.substr(start, end - start);
        text += "; " + note.substr(0, note.find(": "));
        start = end + 2;
    }
    return notBeside.empty() ? text : text + "\nnot saved beside the picture: " + notBeside;
}
