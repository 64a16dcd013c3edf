// The media search over the working directory, the program's folders and the share folder.
#include "media_search.h"

#include "d3dx10_font.h"
#include "file_names.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESSARINE_SHARE_DIR
// Finds a media file by name in an ordered list of folders and gives its absolute path, or a text
// listing where it looked. DXUTMediaSearchFolders builds the list around the program's own folder,
// and DXUTFindMediaFile takes the first match. DXUTFindDXSDKMediaFileCch joins these steps for
// callers with a wide-character buffer. An empty folder name stands for the working directory
// throughout. A build can define its own share folder in place of this default.
#define TESSARINE_SHARE_DIR "/usr/local/share/tessarine"
#endif

namespace {
// stat follows symbolic links, so a link to a folder counts; any failure of the call reads as no
// folder.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty folder leaves the name as it is, relative to the working directory.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// realpath also resolves links, but it needs the path to exist; when it fails the path comes back
// unchanged.
std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}
} // namespace

// The order is the priority: a file in the working directory hides one of the same name further
// down the list.
std::vector<std::string> DXUTMediaSearchFolders(const std::string& programFolder) {
    std::vector<std::string> folders{""};
    if (!programFolder.empty()) {
        folders.push_back(programFolder);
        folders.push_back(join(programFolder, "media"));
        folders.push_back(join(programFolder, "../media"));
    }
    folders.push_back(TESSARINE_SHARE_DIR);
    return folders;
}

std::string DXUTGetProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminator, so the length it returned has to delimit the string.
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string DXUTFindMediaFile(const std::string& name, const std::vector<std::string>& folders) {
    if (name.empty())
        return {};
    // An absolute name is checked by itself and never joined to the folders.
    if (name.front() == '/')
        return isRegularFile(name) ? absolute(name) : std::string();
    for (const std::string& folder : folders) {
        const std::string candidate = join(folder, name);
        if (isRegularFile(candidate))
            return absolute(candidate);
    }
    return {};
}

namespace {
// The name, then each folder on a line of its own, absolute, marked when it does not exist; paths
// longer than `pathLimit` characters (0: no limit) shortened in their middle.
std::string describeFailedSearch(const std::string& name, const std::vector<std::string>& folders,
                                 size_t pathLimit) {
    std::string text = name + " is in none of the folders where the program looks for its media files:\n";
    for (const std::string& folder : folders) {
        // stat fails on an empty path, so the working directory is tested as ".".
        const bool exists = isFolder(folder.empty() ? "." : folder);
        const std::string path = exists ? absolute(folder.empty() ? "." : folder)
                                        : std::filesystem::absolute(folder).lexically_normal().string();
        text += "  " + (pathLimit ? ShortenPath(path, pathLimit) : path);
        if (folder.empty())
            text += " (the working directory)";
        else if (!exists)
            text += " (no such folder)";
        text += "\n";
    }
    return text;
}
} // namespace

std::string DXUTDescribeFailedMediaSearch(const std::string& name, const std::vector<std::string>& folders) {
    return "DXUT: " + describeFailedSearch(name, folders, 0);
}

std::string DXUTDescribeMediaSearchForBox(const std::string& name) {
    // A box as wide as its longest line: long paths would make it wider than the screen.
    constexpr size_t kBoxPathLimit = 60;
    return describeFailedSearch(name, DXUTMediaSearchFolders(DXUTGetProgramFolder()), kBoxPathLimit);
}

// When the file is not found, the buffer receives the requested name, or an empty string if that
// does not fit. A found path that does not fit gives E_INVALIDARG and an empty string, never a
// shortened path.
HRESULT DXUTFindDXSDKMediaFileCch(WCHAR* strDestPath, int cchDest, LPCWSTR strFilename) {
    if (!strDestPath || cchDest <= 0 || !strFilename || !strFilename[0])
        return E_INVALIDARG;
    const std::string name = WideToUtf8(strFilename);
    const std::vector<std::string> folders = DXUTMediaSearchFolders(DXUTGetProgramFolder());
    const std::string found = DXUTFindMediaFile(name, folders);

    auto copyOut = [&](const std::wstring& text) {
        // One element is kept for the terminator: 10 characters need a cchDest of 11. On failure
        // nothing is written, so the callers below empty the buffer themselves.
        if (text.size() + 1 > static_cast<size_t>(cchDest))
            return false;
        text.copy(strDestPath, text.size());
        strDestPath[text.size()] = 0;
        return true;
    };
    if (found.empty()) {
        std::fputs(DXUTDescribeFailedMediaSearch(name, folders).c_str(), stderr);
        if (!copyOut(strFilename))
            strDestPath[0] = 0;
        return HRESULT_FILE_NOT_FOUND;
    }
    std::wstring wide;
    // UTF-8 decoding back to code points keeps non-ASCII folder names intact.
    for (size_t i = 0; i < found.size();) {
        const auto c = static_cast<unsigned char>(found[i]);
        uint32_t cp = c;
        size_t extra = 0;
        // The lead byte tells how many bytes follow and holds the top bits; each later byte adds
        // six. For E2 82 AC, cp starts at 2 with two bytes to come, becomes 0x82 and then 0x20AC.
        if (c >= 0xF0 && c < 0xF8)
            cp = c & 0x07u, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0Fu, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1Fu, extra = 1;
        // Keeps the loop below from reading past the end of the string.
        if (extra && i + extra >= found.size())
            extra = 0, cp = c; // cut short: keep the byte
        for (size_t k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(found[i + k]) & 0x3Fu);
        wide.push_back(static_cast<wchar_t>(cp));
        // Steps over the lead byte and the bytes it used, so each pass starts at the next unread
        // byte.
        i += 1 + extra;
    }
    if (!copyOut(wide)) {
        strDestPath[0] = 0;
        return E_INVALIDARG;
    }
    return S_OK;
}
