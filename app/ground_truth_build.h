// Building the ground truth of the comparison view on a worker thread: the whole texture that the
// tile map describes, with every level, from the tile set's texels and the map (CPU data only).
// The main thread uploads the finished chain. A build no longer wanted is abandoned, never waited
// for: its thread ends on its own and frees what it made.
#pragma once

#include "level_chain.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GroundTruthBuild {
  public:
    GroundTruthBuild() = default;
    ~GroundTruthBuild() { abandon(); }
    GroundTruthBuild(const GroundTruthBuild&) = delete;
    GroundTruthBuild& operator=(const GroundTruthBuild&) = delete;

    // Starts on the tile set's texels and its tile map (kTileMapBytes); a build in flight is
    // abandoned first.
    void start(std::unique_ptr<ImageRGBA> tileSet, std::vector<uint8_t> tileMap);
    // From start until the chain is collected or the build abandoned.
    bool busy() const { return m_job != nullptr; }
    // What the build is doing and how much of it is done (0..1).
    void progress(std::string* step, double* fraction) const;
    // When the build has ended: hands over the chain and returns true.
    bool collect(LevelChain* chain);
    void abandon();

  private:
    struct Job;
    std::shared_ptr<Job> m_job;
};
