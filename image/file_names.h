// File names as the programs compare them, the same in every locale: the demo runs in the user's
// locale, where the C library's tolower would change more than A to Z ('I' becomes a dotless i
// in Turkish).
#pragma once

#include <string>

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
