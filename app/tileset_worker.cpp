// Turning a dropped picture into a tile set on a worker thread.
#include "tileset_worker.h"

#include "file_names.h"
#include "image_picture.h"
#include "png_input.h"
#include "tileset_check.h"
#include "user_tilesets.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// PNG pictures of any layout through the maker's reader (grey, palette, 16-bit and alpha are
// converted); everything else through the image library's plug-ins, with their messages.
bool ReadPicture(const std::string& path, RgbPicture* picture, bool* keepsTileSetRules, std::string* message) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        *message = path + ": a folder, not a picture";
        return false;
    }
    if (LowerExtension(path) == "png") {
        PngHeader header;
        if (!ReadPngPicture(path, picture, message, &header))
            return false;
        *keepsTileSetRules = TileSetFormatProblems(header).empty();
        return true;
    }
    *keepsTileSetRules = false; // a tile set is a PNG file
    return LoadPictureThroughImageLibrary(path, picture, message);
}

// A picture that keeps the format rules is taken as it is only when its tiles also meet along
// their edges as the layout says (what `tessarine-tileset check` tests): a square photograph of
// 512 x 512 keeps the format rules too, and is made into a tile set like any other.
bool MatchesItsEdgeLayout(const RgbPicture& picture) {
    TileSetPicture tileSet;
    tileSet.tile = picture.width / 4;
    tileSet.rgb = picture.rgb;
    const std::vector<EdgeReport> edges = CheckTileSetEdges(tileSet);
    return std::all_of(edges.begin(), edges.end(), [](const EdgeReport& edge) { return edge.ok; });
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The first of folder/4x4.NAME.png, 4x4.NAME-2.png, ... that is not there yet.
std::string FreeName(const std::string& folder, const std::string& name) {
    for (int n = 1;; ++n) {
        const std::string path = folder + "/4x4." + (n == 1 ? name : name + "-" + std::to_string(n)) + ".png";
        if (!Exists(path))
            return path;
    }
}

bool MakeFolders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/tessarine";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tessarine";
}

} // namespace

std::string TileSetWorker::SavePathFor(const std::string& picturePath, std::string* message) {
    std::string name = TileSetRowName(picturePath);
    if (name.empty())
        name = "tileset";
    std::string path = FreeName(FolderOf(picturePath), name);
    if (CanWriteFile(path, message))
        return path;
    const std::string beside = *message;
    const std::string folder = UserDataFolder();
    path = FreeName(folder, name);
    if (MakeFolders(folder) && CanWriteFile(path, message))
        return path;
    *message = beside + "; " + *message;
    return {};
}

void TileSetWorker::start(const std::string& picturePath) {
    m_cancel = false;
    m_finished = false;
    m_step = "reading the picture";
    m_fraction = 0;
    m_result = TileSetJobResult{};
    m_thread = std::thread(&TileSetWorker::run, this, picturePath);
}

void TileSetWorker::progress(std::string* step, double* fraction) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    *step = m_step;
    *fraction = m_fraction;
}

bool TileSetWorker::collect(TileSetJobResult* result) {
    if (!m_thread.joinable() || !m_finished)
        return false;
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    *result = std::move(m_result);
    return true;
}

void TileSetWorker::cancel() {
    if (!m_thread.joinable())
        return;
    m_cancel = true;
    m_thread.join();
}

void TileSetWorker::run(std::string picturePath) {
    // Behind the frames: the maker's own threads inherit this thread's lower priority, and its
    // name, which shows what they are in a thread list.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    pthread_setname_np(pthread_self(), "tileset-maker");

    TileSetJobResult result;
    RgbPicture sample;
    bool keepsTileSetRules = false;
    if (!ReadPicture(picturePath, &sample, &keepsTileSetRules, &result.message)) {
        result.kind = TileSetJobResult::Kind::Failed;
    } else if (keepsTileSetRules && (sample.width / 4 <= 2 || MatchesItsEdgeLayout(sample))) {
        // Tiles of 1 or 2 texels have no inner edge to check, and are too small to make from.
        result.kind = TileSetJobResult::Kind::TileSet;
        result.path = picturePath;
        result.picture = std::move(sample);
    } else if (m_cancel) {
        result.kind = TileSetJobResult::Kind::Cancelled;
    } else {
        MakeOptions options;
        options.tile = SuggestTileSize(sample);
        const unsigned cores = std::thread::hardware_concurrency();
        options.threads = cores > 1 ? int(cores) - 1 : 1;
        MakeProgress progress;
        progress.cancel = &m_cancel;
        progress.report = [this](const std::string& step, double fraction) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_step = step;
            m_fraction = fraction;
        };
        RgbPicture made;
        MakeResult outcome;
        if (options.tile == 0)
            outcome.error = "the picture is too small to make a tile set from (" + std::to_string(sample.width) +
                            " x " + std::to_string(sample.height) + " texels; at least 8 x 8)";
        else
            outcome = MakeTileSet(sample, options, progress, &made);
        if (outcome.status == MakeStatus::Cancelled || (outcome.status == MakeStatus::Made && m_cancel)) {
            result.kind = TileSetJobResult::Kind::Cancelled;
        } else if (outcome.status != MakeStatus::Made) {
            result.kind = TileSetJobResult::Kind::Failed;
            result.message = picturePath + ": " + outcome.error;
        } else {
            result.path = SavePathFor(picturePath, &result.message);
            if (!result.path.empty() && WriteTileSetPng(result.path, made, &result.message)) {
                result.kind = TileSetJobResult::Kind::Made;
                // What the sheet of `make --sheet` would say: where the grid or the seams may
                // show, the user is told so.
                result.message.clear();
                for (const std::string& missed : outcome.measures.missedTargets())
                    result.message += (result.message.empty() ? "" : "; ") + missed;
                result.picture = std::move(made);
            } else {
                result.kind = TileSetJobResult::Kind::Failed;
                result.path.clear();
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = std::move(result);
    m_finished = true;
}
