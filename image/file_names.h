// File names as the programs compare them, the same in every locale: the demo runs in the user's
// locale, where the C library's tolower would change more than A to Z ('I' becomes a dotless i
// in Turkish).
#pragma once

#include <string>
#include <vector>

// A to Z lowered, every other byte kept.
inline std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// a to z raised, every other byte kept.
inline std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The part after the last '/', or the whole path.
inline std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part before the last '/': "." for a bare name, "/" for a name at the root.
inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The extension of the file's own name (after its last dot, never in a folder name), lowered;
// empty when the name has none.
inline std::string LowerExtension(const std::string& path) {
    const std::string name = BaseName(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

// How many characters (UTF-8 sequences) the text has.
inline size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The path as a person reads it in at most `limit` characters: whole when it fits, else its first
// folder and as many of its last parts as fit, "…" standing for the folders between, so that no
// name is cut inside. Only a name too long by itself loses its middle characters.
inline std::string ShortenPath(const std::string& path, size_t limit) {
    static const std::string ellipsis = "\xE2\x80\xA6";
    if (CharacterCount(path) <= limit)
        return path;
    const size_t firstEnd = path.find('/', 1);
    const std::string head = firstEnd == std::string::npos ? std::string() : path.substr(0, firstEnd + 1);
    std::string tail = BaseName(path);
    if (!head.empty() && CharacterCount(head) + 2 + CharacterCount(tail) <= limit) {
        // The folders just above the name too, while they fit.
        for (size_t slash = path.size() - tail.size() - 1; slash > firstEnd;) {
            const size_t previous = path.rfind('/', slash - 1);
            const std::string longer = path.substr(previous + 1);
            if (previous <= firstEnd || CharacterCount(head) + 2 + CharacterCount(longer) > limit)
                break;
            tail = longer;
            slash = previous;
        }
        return head + ellipsis + "/" + tail;
    }
    // Byte offsets of the characters, to keep the start and the end whole.
    std::vector<size_t> starts;
    for (size_t i = 0; i < path.size(); ++i)
        if ((static_cast<unsigned char>(path[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const size_t kept = limit > 1 ? limit - 1 : 0, end = kept / 2, start = kept - end;
    return path.substr(0, starts[start]) + ellipsis + path.substr(starts[starts.size() - end]);
}
