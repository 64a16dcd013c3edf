// The registry of image formats, and Image::load, which dispatches on the extension.
#include "format_registry.h"

#include "file_names.h"
#include "image.h"
#include "image_failure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void failWith(const std::string& message) {
    // The message goes through "%s" because it can contain a file name, whose percent signs must
    // not be read as conversions.
    ReportImageFailure("%s", message.c_str());
    std::exit(-1);
}

// The last dot of the whole name counts, even when it lies in a folder name.
const char* extensionOf(const char* fileName, std::string* message) {
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr) {
        *message = std::string("Image - Cannot determine file type ('") + fileName + "')";
        return nullptr;
    }
    // Points into fileName, so it lives only as long as that string. "a.b/c" gives "b/c", and a
    // name ending in a dot gives an empty extension.
    return dot + 1;
}

} // namespace

// A plug-in that does not override this leaves the message unwritten, and Image::tryLoad then ends
// the process wherever its load does.
Image* ImageFormat_plugin::tryLoad(const char* fileName, std::string*) {
    return load(fileName);
}

ImageFormatManager* ImageFormatManager::getInstance() {
    static ImageFormatManager* instance = new ImageFormatManager;
    return instance;
}

// The key is stored as given while findPlugin lowers what it looks up, so an extension with
// capitals would never be found. Only the pointer is kept: the plug-in must outlive its use here.
void ImageFormatManager::registerPlugin(ImageFormat_plugin* plugin) {
    m_plugins.emplace(plugin->getExtension(), plugin);
}

ImageFormat_plugin* ImageFormatManager::findPlugin(const char* extension, std::string* message) {
    // Only A to Z change, as in the C locale, whatever the program's locale.
    auto found = m_plugins.find(AsciiLower(extension));
    if (found == m_plugins.end()) {
        *message = std::string("ImageFormatManager - Cannot find any plugin for '") + extension +
                   "' (unknown format)";
        return nullptr;
    }
    return found->second;
}

// Never returns null, which lets Image::load call through the result unchecked.
ImageFormat_plugin* ImageFormatManager::getPlugin(const char* extension) {
    std::string message;
    ImageFormat_plugin* plugin = findPlugin(extension, &message);
    if (plugin == nullptr)
        failWith(message);
    return plugin;
}

Image* Image::load(const char* fileName) {
    ImageFormatManager* registry = ImageFormatManager::getInstance();
    std::string message;
    const char* extension = extensionOf(fileName, &message);
    if (extension == nullptr)
        failWith(message);
    return registry->getPlugin(extension)->load(fileName);
}

// The message pointer must be valid, since both lookup steps write through it on failure.
Image* Image::tryLoad(const char* fileName, std::string* message) {
    ImageFormatManager* registry = ImageFormatManager::getInstance();
    const char* extension = extensionOf(fileName, message);
    if (extension == nullptr)
        return nullptr;
    ImageFormat_plugin* plugin = registry->findPlugin(extension, message);
    return plugin ? plugin->tryLoad(fileName, message) : nullptr;
}
