// Turning dropped pictures into tile sets on a worker thread.
#include "tileset_worker.h"

#include "detached_jobs.h"
#include "file_names.h"
#include "image_picture.h"
#include "png_input.h"
#include "quilt_method.h"
#include "tileset_check.h"
#include "tile_set.h"
#include "tileset_save.h"
#include "user_tilesets.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

// What a job's thread owns with the worker: the worker may drop its share at any time.
struct TileSetWorker::Job {
    std::string picturePath;
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    mutable std::mutex mutex; // guards the three below
    std::string step = "reading the picture";
    double fraction = 0;
    TileSetJobResult result;
};

namespace {


// A picture file the way its first bytes say (a PNG of any layout converted, a JPEG decoded at
// the size the make needs), stopped at once by the job's cancel; only regular files are read.
// What keeps it from being a tile set once converted to 8-bit RGB as make converts a sample
// (an opaque RGBA, grey or palette PNG of a tile set's size is one), and what the picture is of
// the file's size.
ReadStatus ReadSample(const std::string& path, const std::atomic<bool>* cancel, uint32_t minSide,
                      RgbPicture* picture, std::vector<std::string>* tileSetProblems, double* decodedScale,
                      std::string* message) {
    PictureReadOptions reading;
    reading.cancel = cancel;
    reading.minSide = minSide;
    PictureFacts facts;
    const ReadStatus status = ReadPicture(path, reading, picture, message, &facts);
    *tileSetProblems = facts.isPng ? ConvertedTileSetProblems(facts.png, facts.opaque) // a tile set is a PNG file
                                   : std::vector<std::string>{"is no PNG file; a tile set is one"};
    *decodedScale = facts.scaleEighths / 8.0;
    return status;
}

void RunJob(TileSetWorker::Job& job) {
    // Behind the frames: the maker's own threads inherit this thread's lower priority, and its
    // name, which shows what they are in a thread list.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    pthread_setname_np(pthread_self(), "tileset-maker");

    const std::string& picturePath = job.picturePath;
    TileSetJobResult result;
    result.picturePath = picturePath;
    RgbPicture sample;
    std::vector<std::string> tileSetProblems;
    double decodedScale = 1;
    ReadStatus read = ReadSample(picturePath, &job.cancel, DecodeSideForMake(MakeOptions{}), &sample,
                                 &tileSetProblems, &decodedScale, &result.message);
    // A picture whose tiles meet as a set's do, refused only for its alpha: the user is told why
    // it is made into a set as a photograph is.
    std::string takenAsPhotograph;
    if (read == ReadStatus::Read && !tileSetProblems.empty() && sample.width == sample.height &&
        IsSupportedTileSetSize(sample.width, sample.height) && IsTileSetAsItIs(sample))
    {
        // "has transparent texels; a tile set has no alpha": the panel keeps a note's words up to ": ".
        std::string problem = tileSetProblems.front();
        const size_t rule = problem.find("; ");
        if (rule != std::string::npos)
            problem.replace(rule, 2, ": ");
        takenAsPhotograph = "taken as a photograph as it " + problem;
    }
    const bool asItIs = read == ReadStatus::Read && tileSetProblems.empty() && IsTileSetAsItIs(sample);
    uint32_t tile = 0;
    if (read == ReadStatus::Read && !asItIs) {
        tile = SuggestTileSize(sample);
        // Measured on a reduced decode, the features are smaller than make sees them when it reads
        // the picture for that tile: read as make would, until the suggestion holds (as make's
        // "suggested tile size" line for that tile then says).
        for (int again = 0; again < 3 && tile != 0 && decodedScale < 1; ++again) {
            MakeOptions forTile;
            forTile.tile = tile;
            if (DecodeSideForMake(forTile) <= std::min(sample.width, sample.height))
                break;
            sample = RgbPicture{}; // not held twice
            read = ReadSample(picturePath, &job.cancel, DecodeSideForMake(forTile), &sample, &tileSetProblems,
                              &decodedScale, &result.message);
            if (read != ReadStatus::Read)
                break;
            const uint32_t suggested = SuggestTileSize(sample);
            if (suggested == tile)
                break;
            tile = suggested;
        }
    }
    if (read == ReadStatus::Failed) {
        result.kind = TileSetJobResult::Kind::Failed;
    } else if (read == ReadStatus::Cancelled) {
        result.kind = TileSetJobResult::Kind::Cancelled;
    } else if (asItIs) {
        result.kind = TileSetJobResult::Kind::TileSet;
        result.path = picturePath;
        result.picture = std::move(sample);
    } else if (job.cancel) {
        result.kind = TileSetJobResult::Kind::Cancelled;
    } else {
        MakeOptions options;
        options.tile = tile;
        options.decoded_scale = decodedScale;
        const unsigned cores = std::thread::hardware_concurrency();
        options.threads = cores > 1 ? int(cores) - 1 : 1;
        MakeProgress progress;
        progress.cancel = &job.cancel;
        progress.report = [&job](const std::string& step, double fraction) {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.step = step;
            job.fraction = fraction;
        };
        RgbPicture made;
        MakeResult outcome;
        if (tile == 0)
            outcome.error = "the picture is too small to make a tile set from (" + std::to_string(sample.width) +
                            " x " + std::to_string(sample.height) + " texels; at least 8 x 8)";
        else
            outcome = MakeTileSet(sample, options, progress, &made);
        sample = RgbPicture{}; // not held through the save
        SavedTileSet saved;
        if (outcome.status == MakeStatus::Cancelled || (outcome.status == MakeStatus::Made && job.cancel)) {
            result.kind = TileSetJobResult::Kind::Cancelled;
        } else if (outcome.status != MakeStatus::Made) {
            result.kind = TileSetJobResult::Kind::Failed;
            result.message = picturePath + ": " + outcome.error;
        } else if (const std::string earlier = FindSetMadeFrom(picturePath, TileSetRowName(picturePath));
                   !SaveNewTileSet(picturePath, TileSetRowName(picturePath), made, &saved, &result.message)) {
            result.kind = TileSetJobResult::Kind::Failed;
            result.message = picturePath + ": " + result.message;
        } else {
            result.kind = TileSetJobResult::Kind::Made;
            result.path = saved.path;
            result.notBeside = saved.notBeside;
            // What the sheet of `make --sheet` would say: where the grid or the seams may show,
            // the user is told so.
            std::vector<std::string> notes;
            if (!earlier.empty())
                notes.push_back("another copy, as a drop always makes the set anew: " + BaseName(earlier) +
                                " was made from this picture before");
            if (!takenAsPhotograph.empty())
                notes.push_back(takenAsPhotograph);
            // A set darker or flatter than the whole photograph, when its pieces came from the
            // part in focus alone, is that part's: said first, so that a miss does not read as a
            // broken set.
            const std::vector<std::string> missed = outcome.measures.missedTargets();
            if (!missed.empty() && outcome.focus_share < kWhollyInFocus)
                notes.push_back("only about " + std::to_string(int(std::lround(100 * outcome.focus_share))) +
                                " % of the picture is in focus, and the set's contrast and brightness are that "
                                "part's: its pieces come from it alone");
            notes.insert(notes.end(), missed.begin(), missed.end());
            for (const std::string& note : notes)
                result.message += (result.message.empty() ? "" : "; ") + note;
            result.picture = std::move(made);
        }
    }
    std::lock_guard<std::mutex> lock(job.mutex);
    job.result = std::move(result);
    job.finished = true;
}

} // namespace

bool IsTileSetAsItIs(const RgbPicture& picture) {
    if (picture.width / 4 <= 2)
        return true;
    TileSetPicture tileSet;
    tileSet.tile = picture.width / 4;
    tileSet.rgb = picture.rgb;
    const std::vector<EdgeReport> edges = CheckTileSetEdges(tileSet);
    return std::all_of(edges.begin(), edges.end(), [](const EdgeReport& edge) { return edge.ok; });
}

void TileSetWorker::add(const std::string& picturePath) {
    m_queue.push_back(picturePath);
    if (!m_job)
        startNext();
}

void TileSetWorker::startNext() {
    m_job.reset();
    if (m_queue.empty())
        return;
    m_job = std::make_shared<Job>();
    m_job->picturePath = m_queue.front();
    m_queue.pop_front();
    StartDetachedJob([job = m_job]() { RunJob(*job); });
}

std::string TileSetWorker::current() const {
    return m_job ? m_job->picturePath : std::string();
}

void TileSetWorker::progress(std::string* step, double* fraction) const {
    if (!m_job) {
        step->clear();
        *fraction = 0;
        return;
    }
    std::lock_guard<std::mutex> lock(m_job->mutex);
    *step = m_job->step;
    *fraction = m_job->fraction;
}

bool TileSetWorker::collect(TileSetJobResult* result) {
    if (!m_job || !m_job->finished)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_job->mutex);
        *result = std::move(m_job->result);
    }
    startNext();
    return true;
}

size_t TileSetWorker::cancel() {
    const size_t dropped = m_queue.size() + (m_job ? 1 : 0);
    m_queue.clear();
    if (m_job)
        m_job->cancel = true;
    m_job.reset();
    return dropped;
}

int TileSetWorker::RunningJobs() {
    return DetachedJobsRunning();
}

bool TileSetWorker::WaitForRunningJobs(double seconds) {
    return WaitForDetachedJobs(seconds);
}

