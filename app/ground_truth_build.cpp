// Building the ground truth on a worker thread.
#include "ground_truth_build.h"

#include "detached_jobs.h"
#include "virtual_texture.h"

#include <atomic>
#include <mutex>

struct GroundTruthBuild::Job {
    std::atomic<bool> abandoned{false};
    mutable std::mutex mutex; // guards the four below
    std::string step = "assembling the texture";
    double fraction = 0;
    bool done = false;
    LevelChain chain;
};

void GroundTruthBuild::start(std::unique_ptr<ImageRGBA> tileSet, std::vector<uint8_t> tileMap) {
    abandon();
    m_job = std::make_shared<Job>();
    // The thread holds the job and the inputs: an abandoned build frees them when it ends.
    // Counted with the program's other detached work, so that its end waits for this too.
    StartDetachedJob([job = m_job, tileSet = std::shared_ptr<ImageRGBA>(std::move(tileSet)),
                      tileMap = std::move(tileMap)]() {
        std::unique_ptr<ImageRGBA> whole = AssembleVirtualTexture(*tileSet, tileMap);
        if (job->abandoned)
            return;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->step = "reducing its levels";
            job->fraction = 0.6;
        }
        const int levels = LevelCount(whole->getWidth());
        LevelChain chain = BuildLevelChain(std::move(whole), levels, AlphaRule::Keep);
        std::lock_guard<std::mutex> lock(job->mutex);
        job->chain = std::move(chain);
        job->fraction = 1;
        job->done = true;
    });
}

void GroundTruthBuild::progress(std::string* step, double* fraction) const {
    if (!m_job) {
        *step = "";
        *fraction = 0;
        return;
    }
    std::lock_guard<std::mutex> lock(m_job->mutex);
    *step = m_job->step;
    *fraction = m_job->fraction;
}

bool GroundTruthBuild::collect(LevelChain* chain) {
    if (!m_job)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_job->mutex);
        if (!m_job->done)
            return false;
        *chain = std::move(m_job->chain);
    }
    m_job.reset();
    return true;
}

void GroundTruthBuild::abandon() {
    if (!m_job)
        return;
    m_job->abandoned = true;
    m_job.reset();
}
