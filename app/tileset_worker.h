// Turning dropped pictures into tile sets on a worker thread, one after the other: load each,
// take it as it is when it is a tile set, else make a set from it with the suggested tile size
// and save it. The worker touches CPU data and files only; the main thread collects each
// finished picture and alone builds textures from it. The main thread never waits for the work:
// a job that is cancelled is left to end on its own thread, which owns all it uses.
#pragma once

#include "tileset_maker.h"

#include <deque>
#include <memory>
#include <string>

struct TileSetJobResult {
    enum class Kind {
        TileSet,   // the dropped file already is a tile set: `path` is that file
        Made,      // a set was made and saved at `path`; `message` says where its grid may show
        Cancelled, // nothing was written
        Failed,    // `message` says why; nothing was written
    };
    Kind kind = Kind::Failed;
    std::string picturePath; // the picture worked on
    std::string path;
    std::string message;
    std::string notBeside; // Made in the data folder: why not beside the picture ("FOLDER: reason")
    RgbPicture picture; // TileSet and Made: the tile set's texels
};

// Whether a picture that keeps the tile-set format rules is a tile set as it is: its tiles meet
// along their edges as the layout says (what `tessarine-tileset check` tests), or they are too
// small to make a set of (1 or 2 texels). A square photograph keeps the format rules too.
bool IsTileSetAsItIs(const RgbPicture& picture);

class TileSetWorker {
  public:
    TileSetWorker() = default;
    ~TileSetWorker() { cancel(); }
    TileSetWorker(const TileSetWorker&) = delete;
    TileSetWorker& operator=(const TileSetWorker&) = delete;

    // Puts a picture in the queue; its work starts at once when no other picture is in work.
    void add(const std::string& picturePath);
    // Whether a picture is in work or waiting, until the last result is collected.
    bool busy() const { return m_job != nullptr; }
    // The picture in work; empty when none is.
    std::string current() const;
    // The pictures waiting after the one in work.
    size_t waiting() const { return m_queue.size(); }
    // What the work on the current picture is doing and how much of it is done (0..1).
    void progress(std::string* step, double* fraction) const;
    // When the work on the current picture has ended: hands over its result, starts the next
    // picture in the queue and returns true.
    bool collect(TileSetJobResult* result);
    // Stops all work at once and returns how many pictures it dropped (the one in work and
    // those waiting). The job in work is told to stop and left to end on its own: it writes no
    // file and its result is dropped.
    size_t cancel();

    // The program's detached work whose thread has not ended yet (these jobs, those left to end
    // on their own included, and the comparison's ground-truth builds).
    static int RunningJobs();
    // Waits up to `seconds` for them all to end; whether they did. For the process's end only.
    static bool WaitForRunningJobs(double seconds);

    struct Job; // what a job's thread shares with the worker

  private:
    void startNext();

    std::shared_ptr<Job> m_job; // shared with its thread, which may outlive this worker
    std::deque<std::string> m_queue;
};
