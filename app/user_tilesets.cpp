// The user's own tile sets.
#include "user_tilesets.h"

#include "control_panel.h"
#include "effect_interface.h"
#include "file_names.h"
#include "image_picture.h"
#include "make_panel.h"
#include "make_panel_messages.h"
#include "png_input.h"
#include "tile_resources.h"
#include "tile_set.h"
#include "tileset_check.h"
#include "tileset_save.h"
#include "tileset_worker.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <list>

namespace {

struct UserTileSet {
    std::string text;
    std::string fileName; // its c_str() is the row's item pointer, so entries never move
    dev_t device;
    ino_t inode;
};

// A list, so that the file names' storage stays where the list rows point.
std::list<UserTileSet> g_UserTileSets;

// Same file: the same inode on the same device, whatever path names it.
// Whether the file is a regular one, as the maker's readers open it; a named pipe would block
// the opener until another program writes to it.
bool IsPictureFile(const std::string& path, std::string* message) {
    std::FILE* file = OpenPictureFile(path, message);
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

// The tile set's texels as the maker's RGB picture, alpha dropped.
RgbPicture AsRgbPicture(ImageRGBA& tileSet) {
    RgbPicture picture;
    picture.width = tileSet.getWidth();
    picture.height = tileSet.getHeight();
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    const uint8_t* rgba = tileSet.getData();
    for (size_t i = 0, n = size_t(picture.width) * picture.height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            picture.rgb[i * 3 + c] = rgba[i * 4 + c];
    return picture;
}

// A user's tile set: as the fixed sets are loaded, or else, for a PNG file that is one once
// converted as make converts a sample (opaque RGBA, grey, palette, 16-bit), converted so.
std::unique_ptr<ImageRGBA> LoadUserTileSet(const std::string& path, std::string* message) {
    std::unique_ptr<ImageRGBA> tileSet = TryLoadTileSetRGBA(path.c_str(), message);
    if (tileSet || ContentOf(path) != PictureContent::Png)
        return tileSet;
    PngPicture png;
    std::string error;
    if (!ReadPng(path, PngConversion::ToRgb8, &png, &error))
        return nullptr;
    const std::vector<std::string> problems = ConvertedTileSetProblems(png.header, png.opaque);
    if (!problems.empty()) {
        if (IsSupportedTileSetSize(png.width, png.height)) // the layout, not the size, is what refuses it
            *message = path + ": not a tile set: it " + problems.front();
        return nullptr;
    }
    return TileSetImageOf(png.width, png.height, png.rgb);
}

bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name as it is when no row reads so yet, else "NAME (2)", "NAME (3)" ...: two rows never
// read the same.
std::string UniqueRowName(const std::string& name) {
    auto taken = [](const std::string& text) {
        return std::any_of(std::begin(g_TileSets), std::end(g_TileSets),
                           [&](const TileSetEntry& set) { return text == set.text; }) ||
               std::any_of(g_UserTileSets.begin(), g_UserTileSets.end(),
                           [&](const UserTileSet& set) { return text == set.text; });
    };
    std::string text = name;
    for (int n = 2; taken(text); ++n)
        text = name + " (" + std::to_string(n) + ")";
    return text;
}

} // namespace

std::unique_ptr<ImageRGBA> TileSetImageOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    auto tileSet = std::make_unique<ImageRGBA>(width, height);
    uint8_t* rgba = tileSet->getData();
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            rgba[i * 4 + c] = rgb[i * 3 + c];
    return tileSet;
}

std::string TileSetRowName(const std::string& path) {
    const std::string name = BaseName(path);
    if (name.size() > 8 && name.compare(0, 4, "4x4.") == 0 && LowerExtension(name) == "png")
        return name.substr(4, name.size() - 8);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<std::string> FindExtraTileSets(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= 8 || name.compare(0, 4, "4x4.") != 0 || name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        const bool fixed = std::any_of(std::begin(g_TileSets), std::end(g_TileSets),
                                       [&](const TileSetEntry& set) { return name == set.fileName; });
        if (!fixed)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = folder == "." ? name : folder + "/" + name;
    return names;
}

int AddUserTileSet(const std::string& path) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    int row = 0;
    for (const TileSetEntry& entry : g_TileSets) {
        if (exists && SameFile(status, entry.fileName))
            return row;
        ++row;
    }
    for (const UserTileSet& set : g_UserTileSets) {
        if (exists ? (set.device == status.st_dev && set.inode == status.st_ino) : set.fileName == path)
            return row;
        ++row;
    }
    g_UserTileSets.push_back({UniqueRowName(TileSetRowName(path)), path, status.st_dev, status.st_ino});
    if (g_TileSetList && g_TileSetList->GetSize() == row)
        g_TileSetList->AddItem(g_UserTileSets.back().text.c_str(),
                               const_cast<char*>(g_UserTileSets.back().fileName.c_str()));
    return row;
}

void AddStartupTileSets(const std::vector<std::string>& commandLineFiles) {
    std::vector<std::string> messages;
    std::string reused;
    // A picture given again on a later start: the set made from it before, from the picture as it
    // is now, is taken (as a dropped tile set is: a row, selected), not made again.
    auto makeOrReuse = [&](const std::string& file) {
        const std::string made = FindSetMadeFrom(file, TileSetRowName(file));
        QueueTileSetPicture(made.empty() ? file : made);
        if (!made.empty())
            reused = "Using " + made + ", made from " + BaseName(file) + " before (the picture is unchanged since)";
    };
    auto add = [&](const std::string& file, bool asDropped) {
        std::string message;
        struct stat status {};
        const bool there = ::stat(file.c_str(), &status) == 0;
        if (there && !IsPictureFile(file, &message)) { // never a named pipe: opening it would block here
            messages.push_back(MessageForPeople(file, message));
            return;
        }
        // A -tileset: file that is no tile set is taken as a drop is: the worker reads it, makes a
        // set from it or says why not. A tile set is a PNG file; anything else goes there unread.
        if (asDropped && there && ContentOf(file) != PictureContent::Png) {
            makeOrReuse(file);
            return;
        }
        const std::unique_ptr<ImageRGBA> tileSet = LoadUserTileSet(file, &message);
        if (tileSet && (!asDropped || IsTileSetAsItIs(AsRgbPicture(*tileSet))))
            AddUserTileSet(file);
        else if (asDropped && there)
            makeOrReuse(file);
        else
            messages.push_back(MessageForPeople(file, message));
    };
    for (const std::string& file : commandLineFiles)
        add(file, true);
    for (const std::string& extra : FindExtraTileSets("."))
        add(extra, false);
    if (!reused.empty())
        ShowPanelMessage(reused, PanelMessageKind::Notice);
    ShowPanelRefusals(messages);
}

void AppendUserTileSetRows() {
    for (const UserTileSet& set : g_UserTileSets)
        g_TileSetList->AddItem(set.text.c_str(), const_cast<char*>(set.fileName.c_str()));
}

bool IsUserTileSet(const void* itemData) {
    return std::any_of(g_UserTileSets.begin(), g_UserTileSets.end(),
                       [&](const UserTileSet& set) { return set.fileName.c_str() == itemData; });
}

void BuildUserTileSetTextures(const char* fileName, std::unique_ptr<ImageRGBA> tileSet) {
    const unsigned tileWidth = tileSet->getWidth() / 4;
    CreateTileSetTextures(DXUTGetD3D10Device(), std::move(tileSet));
    BindEffectVariables(DXUTGetD3D10Device());
    NoteTileSetInUse(fileName);
    const std::string notice = TinyTilesNotice(fileName, tileWidth);
    if (!notice.empty())
        ShowPanelMessage(notice, PanelMessageKind::Notice);
}

bool ActivateUserTileSet(const char* fileName, std::string* message) {
    struct stat status {};
    if (::stat(fileName, &status) == 0 && !IsPictureFile(fileName, message))
        return false; // replaced by a named pipe since it was listed: opening it would block
    std::unique_ptr<ImageRGBA> tileSet = LoadUserTileSet(fileName, message);
    if (!tileSet)
        return false;
    BuildUserTileSetTextures(fileName, std::move(tileSet));
    return true;
}
