// The registry of image formats, and Image::load, which dispatches on the extension.
#include "format_registry.h"

#include "image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

ImageFormatManager* ImageFormatManager::getInstance() {
    static ImageFormatManager* instance = new ImageFormatManager;
    return instance;
}

void ImageFormatManager::registerPlugin(ImageFormat_plugin* plugin) {
    m_plugins.emplace(plugin->getExtension(), plugin);
}

ImageFormat_plugin* ImageFormatManager::getPlugin(const char* extension) {
    // Only A to Z change, as in the C locale: the program runs in the user's locale, where the
    // library's tolower would also change other bytes ('I' becomes a dotless i in Turkish).
    std::string key(extension);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    auto found = m_plugins.find(key);
    if (found == m_plugins.end()) {
        std::fprintf(stderr, "ImageFormatManager - Cannot find any plugin for '%s' (unknown format)",
                     extension);
        std::exit(-1);
    }
    return found->second;
}

Image* Image::load(const char* fileName) {
    ImageFormatManager* registry = ImageFormatManager::getInstance();
    // The last dot of the whole name counts, even when it lies in a folder name.
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr) {
        std::fprintf(stderr, "Image - Cannot determine file type ('%s')", fileName);
        std::exit(-1);
    }
    return registry->getPlugin(dot + 1)->load(fileName);
}
