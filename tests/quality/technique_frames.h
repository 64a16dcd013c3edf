// The square drawn offscreen with each technique of the effect file and with the references,
// under the demo's own camera and projection: frames for comparing the techniques' quality,
// and timed draws for comparing their speed.
#pragma once

#include "d3d10.h"
#include "d3dx10_effect.h"

#include <cstdint>
#include <string>
#include <vector>

// Distance, turn and pan of the camera; the turn is about the screen's x axis, top edge away,
// the pan moves the square in its own units.
struct SquareView {
    const char* name;
    float distance;
    float tiltDegrees;
    float panX = 0;
    float panY = 0;
};
// "start" (distance 1), "zoomed-out" (distance 8), "tilted" (distance 1, 60 degrees).
extern const SquareView kSquareViews[3];
// "far" (distance 24): tiles smaller than a pixel, where the pre-filtered map draws.
extern const SquareView kFarView;
// "corner" (distance 2, panned): the map's last column and row, where its texels carry no
// neighbour indices, filtered through the tiles' own levels.
extern const SquareView kCornerView;
// "close" (distance 0.25): cells about 56 pixels wide, most pixels far from any cell border.
extern const SquareView kCloseView;
// "close-tilted" (distance 0.25, 60 degrees): from cells wider than the close view's in front
// to a few pixels at the top.
extern const SquareView kCloseTiltedView;

enum class Technique {
    TileMap,             // "RenderTileMap"
    Interpolated,        // "RenderInterpolatedTileMap"
    InterpolatedCond,    // "RenderInterpolatedTileMapConditional"
    Packed,              // "RenderPackedTileMap"
    Stochastic,          // "RenderStochasticTexture": the picture without a tile map
    Baseline,            // the tile-set picture, one trilinear lookup
    GroundTruth,         // the whole virtual texture, the driver's trilinear lookup
    GroundTruthExactLod, // the same with an exactly computed level of detail
    LevelOfDetail,       // the exact level of detail of the virtual texture, encoded in red
    MapEdge,             // black on the map's last column and row
    Coverage,            // black wherever the square is drawn
};
constexpr int kTechniqueCount = 11;
const char* TechniqueName(Technique technique);

struct DrawTime {
    double gpuMs;  // GL_TIME_ELAPSED around the draw
    double wallMs; // the draw between two glFinish calls
};

struct FramesSetup {
    D3D10_DRIVER_TYPE driver = D3D10_DRIVER_TYPE_HARDWARE; // REFERENCE is softpipe
    UINT width = 1024;
    UINT height = 768;
    std::string tileSetFile;
    std::string effectFile;    // patchworks.fx
    std::string referenceFile; // reference.fx
};

// One offscreen device with the tile textures of one tile set. CreateTileTextures and
// CreateStochasticTextures fill the tile resource builder's globals, so only one of these may live at a time. A setup that
// fails ends the process with a message and exit code 1.
class TechniqueFrames {
  public:
    explicit TechniqueFrames(const FramesSetup& setup);
    ~TechniqueFrames();
    TechniqueFrames(const TechniqueFrames&) = delete;
    TechniqueFrames& operator=(const TechniqueFrames&) = delete;

    void setView(const SquareView& view);
    // Clears to white (depth to 1) and draws the square once.
    void draw(Technique technique);
    // draw, timed; the clear is finished before the clock starts.
    DrawTime timedDraw(Technique technique);
    // Another effect over the same square, with the variables of patchworks.fx and reference.fx
    // that it declares bound as for those two: floors, probes and scratch forms of a technique.
    // nullptr, with the compiler's message on standard error, when it does not load. The frames
    // own and release it.
    ID3D10Effect* loadEffect(const std::string& path);
    // draw and timedDraw of a technique of such an effect.
    void draw(ID3D10Effect* effect, const char* technique);
    DrawTime timedDraw(ID3D10Effect* effect, const char* technique);

    // The back buffer as RGBA8, top row first.
    std::vector<uint8_t> frame();

    // Every level of "Packed", "Array2d", "TileMap" and "PreFiltered".
    size_t tileTextureBytes() const;
    // Every level of "Gaussian" and "InverseTable".
    size_t stochasticTextureBytes() const;
    size_t groundTruthBytes() const;
    const std::vector<uint8_t>& tileMap() const { return m_tileMap; }
    uint32_t tileWidth() const { return m_tileWidth; }
    std::string renderer() const;
    ID3D10Device* device() const { return m_device; }

  private:
    void bindTileVariables(ID3D10Effect* effect);
    void createQuad();
    void createGroundTruth(const std::string& tileSetFile);
    ID3D10Effect* effectOf(Technique technique) const;
    ID3D10EffectPass* prepare(ID3D10Effect* effect, const char* technique);

    UINT m_width;
    UINT m_height;
    uint32_t m_tileWidth = 0;
    ID3D10Device* m_device = nullptr;
    ID3D10Effect* m_effect = nullptr;
    ID3D10Effect* m_reference = nullptr;
    std::vector<ID3D10Effect*> m_loaded; // by loadEffect
    ID3D10BlendState* m_blendState = nullptr;
    ID3D10InputLayout* m_layout = nullptr;
    ID3D10Buffer* m_vertices = nullptr;
    ID3D10Buffer* m_indices = nullptr;
    ID3D10Texture2D* m_groundTruth = nullptr;
    ID3D10ShaderResourceView* m_groundTruthRV = nullptr;
    std::vector<uint8_t> m_tileMap;
    float m_proj[16] = {};
    float m_view[16] = {};
    unsigned m_query = 0;
};

// The reference effect beside this file.
std::string ReferenceEffectFile();
// The demo's media folder: patchworks.fx and the tile sets.
std::string MediaDir();
