// Turning a dropped picture into a tile set on a worker thread: load it, take it as it is when it
// keeps the tile-set format rules, else make a set from it with the suggested tile size and save
// it. The worker touches CPU data and files only; the main thread collects the finished picture
// and alone builds textures from it.
#pragma once

#include "tileset_maker.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

struct TileSetJobResult {
    enum class Kind {
        TileSet,   // the dropped file already is a tile set: `path` is that file
        Made,      // a set was made and saved at `path`; `message` says where its grid may show
        Cancelled, // nothing was written
        Failed,    // `message` says why; nothing was written
    };
    Kind kind = Kind::Failed;
    std::string path;
    std::string message;
    RgbPicture picture; // TileSet and Made: the tile set's texels
};

class TileSetWorker {
  public:
    TileSetWorker() = default;
    ~TileSetWorker() { cancel(); }
    TileSetWorker(const TileSetWorker&) = delete;
    TileSetWorker& operator=(const TileSetWorker&) = delete;

    // Starts on a picture; the worker must not be busy.
    void start(const std::string& picturePath);
    // From start until the result is collected or the work cancelled.
    bool busy() const { return m_thread.joinable(); }
    // What the make is doing and how much of it is done (0..1).
    void progress(std::string* step, double* fraction) const;
    // When the work has ended: joins the thread, hands over the result and returns true.
    bool collect(TileSetJobResult* result);
    // Asks the work to stop and waits until its thread has ended; the result is dropped. A file
    // being written when it comes is finished (it is written whole or not at all) and kept.
    void cancel();

    // Where a set made from the picture is saved: 4x4.NAME.png beside it, NAME as its row would
    // be named, numbered (NAME-2, NAME-3 ...) rather than overwriting a file; in the user's data
    // folder ($XDG_DATA_HOME/tessarine, by default ~/.local/share/tessarine) when the picture's
    // folder takes no new file. Empty, with the message, when neither can be written.
    static std::string SavePathFor(const std::string& picturePath, std::string* message);

  private:
    void run(std::string picturePath);

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex; // guards the three below
    std::string m_step;
    double m_fraction = 0;
    TileSetJobResult m_result;
};
