// patchworks.fx: four ways of drawing the square through the 128 x 128 tile map.
//
// The map coordinate m = uv * 128 counts cells: floor(m) is the cell, fract(m) the position
// inside its tile. All four techniques take their level of detail from the continuous m, never
// from the per-cell tile coordinate, so mipmapping does not jump at cell borders.
// docs/techniques.md explains each technique and what to look for.

uniform mat4 Trackball;          // the camera, column-vector form
uniform mat4 Proj;               // the projection, column-vector form
uniform sampler2DArray Array2d;  // slice t: tile t with its own levels down to one texel
uniform sampler2D Packed;        // the tile-set picture with its levels
uniform usampler2D TileMap;      // per cell: this tile, right, below, below-right
uniform sampler2D PreFiltered;   // 256 x 256: level 1 holds one texel per cell
uniform float TileWidth;         // texels of one tile at level 0
uniform float TileWidth_inv;

// Inside one tile: no filtering across its border.
sampler_state TileClamp {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

// The packed picture repeats along edges of equal colour, so wrapping is safe.
sampler_state PackedWrap {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

sampler_state MapClamp {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;

const float kMapCells = 128.0;

vec4 SquareVS() {
    uv = TexCoord;
    return Proj * (Trackball * vec4(Position, 1.0));
}

// Level of detail in texels of level 0 of a tile, computed the way the hardware does for an
// isotropic trilinear lookup: the longer of the two screen-space footprint axes.
float TileLod(vec2 m) {
    vec2 dx = dFdx(m) * TileWidth;
    vec2 dy = dFdy(m) * TileWidth;
    return 0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-20));
}

// The level with one texel per tile.
float LastTileLevel() { return log2(TileWidth); }

// log2 of a tile's width in texels at a level. Tile widths are powers of two, so the cell of a
// texel (at least 0) is a shift and its place in the tile a mask: integer division has no vector
// instruction on a CPU, and llvmpipe divided each pixel's coordinates one by one.
int TileShift(int level) { return int(LastTileLevel() + 0.5) - level; }

ivec2 CellOf(vec2 m) { return clamp(ivec2(floor(m)), ivec2(0), ivec2(int(kMapCells) - 1)); }

// Bilinear filtering of the whole virtual texture at one level: each of the four texels is read
// from the tile of the cell it lies in, found through the neighbour indices of TileMap.
vec3 BilinearAcrossTiles(vec2 m, int level) {
    int shift = TileShift(level);
    int w = 1 << shift;
    int side = int(kMapCells) * w;
    vec2 p = m * float(w) - 0.5; // texel centres at integers
    vec2 base = floor(p);
    vec2 f = p - base;
    ivec2 lo = clamp(ivec2(base), ivec2(0), ivec2(side - 1));
    ivec2 hi = clamp(ivec2(base) + 1, ivec2(0), ivec2(side - 1));
    ivec2 cellLo = lo >> shift;
    ivec2 cellHi = hi >> shift;
    uvec4 tiles = texelFetch(TileMap, cellLo, 0);
    // The map's last column and row carry no neighbour indices (0 there), but a texel there can
    // still reach one neighbour, the cell below or to the right, and that cell is cellHi.
    if (cellLo.x == int(kMapCells) - 1 || cellLo.y == int(kMapCells) - 1)
        tiles.gba = uvec3(texelFetch(TileMap, cellHi, 0).r);
    bool right = cellHi.x != cellLo.x;
    bool down = cellHi.y != cellLo.y;
    uint t00 = tiles.r;
    uint t10 = right ? tiles.g : tiles.r;
    uint t01 = down ? tiles.b : tiles.r;
    uint t11 = right ? (down ? tiles.a : tiles.g) : (down ? tiles.b : tiles.r);
    ivec2 inLo = lo & (w - 1);
    ivec2 inHi = hi & (w - 1);
    vec3 c00 = texelFetch(Array2d, ivec3(inLo.x, inLo.y, int(t00)), level).rgb;
    vec3 c10 = texelFetch(Array2d, ivec3(inHi.x, inLo.y, int(t10)), level).rgb;
    vec3 c01 = texelFetch(Array2d, ivec3(inLo.x, inHi.y, int(t01)), level).rgb;
    vec3 c11 = texelFetch(Array2d, ivec3(inHi.x, inHi.y, int(t11)), level).rgb;
    return mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
}

// Trilinear filtering across tile borders; where a tile covers less than a texel the
// pre-filtered map, whose level 1 equals the last tile level cell by cell, takes over.
vec3 InterpolatedColour(vec2 m, float lod) {
    float last = LastTileLevel();
    if (lod >= last)
        return textureLod(PreFiltered, m / kMapCells, lod - last + 1.0).rgb;
    lod = max(lod, 0.0);
    int fine = int(floor(lod));
    float t = lod - float(fine);
    vec3 colour = BilinearAcrossTiles(m, fine);
    if (t > 0.0)
        colour = mix(colour, BilinearAcrossTiles(m, fine + 1), t);
    return colour;
}

// "No interpolation": one lookup in the cell's own tile. The sampler clamps at the tile's
// border, so seams show where tiles meet.
vec4 TileMapPS() {
    vec2 m = uv * kMapCells;
    ivec2 cell = CellOf(m);
    uint tile = texelFetch(TileMap, cell, 0).r;
    vec2 local = m - vec2(cell);
    return vec4(textureGrad(Array2d, vec3(local, float(tile)), dFdx(m), dFdy(m)).rgb, 1.0);
}

// "Interpolation": every pixel filters across tile borders.
vec4 InterpolatedTileMapPS() {
    vec2 m = uv * kMapCells;
    return vec4(InterpolatedColour(m, TileLod(m)), 1.0);
}

// Whether the condition holds for any pixel of this one's 2 x 2 quad; the same answer for all
// four. The derivatives run in uniform control flow.
bool AnyInQuad(bool condition) {
    float any = condition ? 1.0 : 0.0;
    any += abs(dFdx(any));
    any += abs(dFdy(any));
    return any > 0.0;
}

// The cell whose TileMap texel names the four tiles that a filter footprint of at most one texel
// of the last tile level can reach: this cell, or the one left of or above it, on the side of
// the cell's centre where the sample lies; never in the map's last column or row, whose
// neighbour indices are 0.
ivec2 BaseCell(vec2 m) {
    ivec2 toward = ivec2(lessThan(fract(m), vec2(0.5)));
    return clamp(ivec2(floor(m)) - toward, ivec2(0), ivec2(int(kMapCells) - 2));
}

// BilinearAcrossTiles with the map read once: tiles[ox + 2 oy] is the tile of cell
// base + (ox, oy), and every texel of the footprint lies in one of those four cells.
vec3 BilinearAroundCell(vec2 m, int level, ivec2 base, uvec4 tiles) {
    int shift = TileShift(level);
    int w = 1 << shift;
    int side = int(kMapCells) * w;
    vec2 p = m * float(w) - 0.5; // texel centres at integers
    vec2 floorP = floor(p);
    vec2 f = p - floorP;
    ivec2 lo = clamp(ivec2(floorP), ivec2(0), ivec2(side - 1));
    ivec2 hi = clamp(ivec2(floorP) + 1, ivec2(0), ivec2(side - 1));
    ivec2 oLo = (lo >> shift) - base;
    ivec2 oHi = (hi >> shift) - base;
    ivec2 inLo = lo & (w - 1);
    ivec2 inHi = hi & (w - 1);
    // The tile of each texel picked by selects, which llvmpipe runs a little faster than
    // indexing tiles by a computed index.
    ivec4 t = ivec4(tiles);
    ivec2 rowLo = oLo.y == 0 ? t.xy : t.zw;
    ivec2 rowHi = oHi.y == 0 ? t.xy : t.zw;
    vec3 c00 = texelFetch(Array2d, ivec3(inLo.x, inLo.y, oLo.x == 0 ? rowLo.x : rowLo.y), level).rgb;
    vec3 c10 = texelFetch(Array2d, ivec3(inHi.x, inLo.y, oHi.x == 0 ? rowLo.x : rowLo.y), level).rgb;
    vec3 c01 = texelFetch(Array2d, ivec3(inLo.x, inHi.y, oLo.x == 0 ? rowHi.x : rowHi.y), level).rgb;
    vec3 c11 = texelFetch(Array2d, ivec3(inHi.x, inHi.y, oHi.x == 0 ? rowHi.x : rowHi.y), level).rgb;
    return mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
}

// What the conditional technique decides for a pixel, every decision taken per 2 x 2 quad from
// derivatives taken before any branch.
struct ConditionalPaths {
    float lod;        // exact, in texels of level 0 of a tile
    bool preFiltered; // the pre-filtered map draws this pixel
    float level;      // lod clamped to the tiles' levels
    int fine;         // the finer of the two levels blended
    float t;          // the weight of the coarser one
    ivec2 base;       // BaseCell(m)
    int bandLevels;   // levels of the band filter the quad needs: 0 inside a cell, 1 or 2
    bool ownTile;     // the quad looks up its own tile: inside a cell at least 8 pixels wide,
                      // not wholly pre-filtered
    int rounds;       // rounds of the band filter's loop: its levels in the band, 1 (the finer
                      // level) for a quad that looks up its own tile, 0 wholly pre-filtered
};

ConditionalPaths ConditionalDecisions(vec2 m) {
    ConditionalPaths p;
    p.lod = TileLod(m);
    float last = LastTileLevel();
    p.preFiltered = p.lod >= last;
    p.level = clamp(p.lod, 0.0, last);
    p.fine = int(floor(p.level));
    p.t = p.level - float(p.fine);
    p.base = BaseCell(m);
    vec2 local = fract(m);
    float halfTexel = 0.5 * float(1 << int(ceil(p.level))) * TileWidth_inv; // of the coarser level, in cells
    bool inside = all(greaterThanEqual(local, vec2(halfTexel))) && all(lessThanEqual(local, vec2(1.0 - halfTexel)));
    // Where cells are under 8 pixels wide (a cell spans 2^(last - lod) pixels), every warp of 8 x 4
    // or 8 x 8 pixels reaches over a cell border: a GPU would run the own tile's lookup beside the
    // band filter in each of them. There every quad takes the band filter and no warp pays both.
    bool narrow = p.lod > last - 3.0;
    bool filterQuad = AnyInQuad(!p.preFiltered && (!inside || narrow));
    bool twoLevels = AnyInQuad(p.t > 0.0);
    bool anyTileLevel = AnyInQuad(!p.preFiltered); // not after &&: no derivative in a branch
    p.bandLevels = filterQuad ? (twoLevels ? 2 : 1) : 0;
    p.ownTile = p.bandLevels == 0 && anyTileLevel;
    p.rounds = p.ownTile ? 1 : p.bandLevels;
    return p;
}

// The TileMap texel of p.base, read only by quads that draw from the tiles: a warp wholly drawn
// from the pre-filtered map skips it.
uvec4 TilesAround(ConditionalPaths p) {
    uvec4 tiles = uvec4(0u);
    if (p.rounds > 0)
        tiles = texelFetch(TileMap, p.base, 0);
    return tiles;
}

// The cheap side's coarser level: one hardware lookup in the pixel's own tile at the whole level
// fine + 1, so bilinear: llvmpipe samples a second level only where a lookup's level has a
// fraction, and a GPU filters it in one instruction. Inside a cell the coarser level's footprint
// stays in the own tile, where the band filter's texels are that tile's texels.
vec3 OwnTileCoarser(vec2 m, ConditionalPaths p, uvec4 tiles) {
    ivec2 own = CellOf(m) - p.base;
    uvec2 row = own.y == 0 ? tiles.xy : tiles.zw;
    return textureLod(Array2d, vec3(fract(m), float(own.x == 0 ? row.x : row.y)), float(p.fine + 1)).rgb;
}

// "Interpolation (cond.)": the picture of "Interpolation", with the neighbour lookups of the
// coarser level only in quads where its filter footprint reaches over a tile's border, or where
// cells are under 8 pixels wide; a quad wholly inside a wider cell takes the finer level from the
// band filter's first round (there all four texels are its own tile's) and the coarser one from
// one hardware bilinear lookup in its tile.
// Every branch around a texel fetch is taken per 2 x 2 quad, never per pixel: softpipe fetches a
// texel at the level of the quad's first pixel for all four, and a first pixel that took the
// other side of a branch holds a level left over from other work there.
// The band filter's levels are the rounds of a do ... while, the own tile's lookup and the
// pre-filtered one are behind ifs. llvmpipe runs an if under a mask and never skips it, but
// leaves a loop as soon as no pixel of its 8-pixel vector is active, testing after the body, so
// every vector pays the loop's first round: the quads inside the cells use it for their finer
// level. A vector wholly inside a cell pays one round and one bilinear lookup instead of two
// levels, a vector in the band the rounds it needs and no empty one. The own tile's lookup is at a
// whole level, and the pre-filtered one at level 1 (one texel a cell, the hand-over level) in
// quads that draw from the tiles, so that llvmpipe, running both under the mask, samples one
// level for each, not two: it samples a second level only for a lookup whose level has a
// fraction. A GPU skips an if for a warp where no pixel takes it: a warp inside the cells runs
// one round and the lookup, a warp in the band the filter, and a warp drawn wholly from the
// pre-filtered map neither, nor the map fetch they share.
// docs/performance.md has the forms measured and their figures.
vec4 InterpolatedTileMapConditionalPS() {
    vec2 m = uv * kMapCells;
    ConditionalPaths p = ConditionalDecisions(m);
    uvec4 tiles = TilesAround(p);
    vec3 colour = vec3(0.0);
    if (p.rounds > 0) {
        int level = 0;
        do {
            vec3 band = BilinearAroundCell(m, p.fine + level, p.base, tiles);
            colour = level == 0 ? band : mix(colour, band, p.t);
        } while (++level < p.rounds);
    }
    if (p.ownTile)
        colour = mix(colour, OwnTileCoarser(m, p, tiles), p.t);
    if (p.preFiltered)
        colour = textureLod(PreFiltered, m / kMapCells, p.rounds > 0 ? 1.0 : p.lod - LastTileLevel() + 1.0).rgb;
    return vec4(colour, 1.0);
}

// "Packing": the cell's tile looked up in the packed picture. Filtering reaches into the tile
// beside it in the picture, whose shared edge has the same colour as the map's real neighbour.
vec4 PackedTileMapPS() {
    vec2 m = uv * kMapCells;
    ivec2 cell = CellOf(m);
    uint tile = texelFetch(TileMap, cell, 0).r;
    vec2 origin = vec2(float(tile % 4u), float(tile / 4u));
    vec2 p = (origin + (m - vec2(cell))) * 0.25;
    return vec4(textureGrad(Packed, p, dFdx(m) * 0.25, dFdy(m) * 0.25).rgb, 1.0);
}

// The square can be turned to show its back, so no face is culled.
technique RenderTileMap {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = TileMapPS;
        Sampler(Array2d) = TileClamp;
        CullMode = NONE;
    }
}

technique RenderInterpolatedTileMap {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = InterpolatedTileMapPS;
        Sampler(PreFiltered) = MapClamp;
        CullMode = NONE;
    }
}

technique RenderInterpolatedTileMapConditional {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = InterpolatedTileMapConditionalPS;
        Sampler(Array2d) = TileClamp;
        Sampler(PreFiltered) = MapClamp;
        CullMode = NONE;
    }
}

technique RenderPackedTileMap {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = PackedTileMapPS;
        Sampler(Packed) = PackedWrap;
        CullMode = NONE;
    }
}

// "Stochastic (by example)": no tile map at all. The square is covered by a grid of triangles;
// each vertex reads the tile-set picture (the sample) at a random offset of its own, and the
// three reads of a pixel's triangle are blended so that their variance stays that of one read.
// The blend works on the sample made Gaussian, channel by channel, and the inverse table turns
// the result back into the sample's colours, so the blend keeps the sample's histogram instead
// of washing it out to grey. docs/techniques.md says what happens at coarse levels.
uniform sampler2D Gaussian;     // the sample made Gaussian (mean 0.5), every level down to 1 x 1
uniform sampler2D InverseTable; // rows 2 l, 2 l + 1: Gaussian value to colour at levels l, l + 1

// The table is read by its nearest entry: a point-sampled lookup picks the entry that a texelFetch
// of floor(value x width) would, and clamps it to the table's ends itself; on llvmpipe it measured
// a little faster than the fetch and its clamp (docs/performance.md).
sampler_state TablePoint {
    Filter = MIN_MAG_MIP_POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

sampler_state GaussianWrap {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

const float kGaussianMean = 0.5;
// A stored code c reads as c / 65535 but stands for table entry c / 16 of 4096: scaled, every
// texel of the sample meets the centre of its own entry.
const float kTableScale = 65535.0 / 65536.0;
// Triangles a little under a third of the sample wide: big enough to keep its features whole.
const float kGridScale = 3.4641016; // 2 sqrt(3)

// A random offset in the sample for each vertex of the triangle grid, from an integer hash
// (Jarzynski and Olano's pcg2d): exact on every driver, unlike a sine-based one. Its first step,
// vertex x 1664525 + 1013904223, is taken by the caller: linear, it is shared by the three
// vertices of a triangle (HashStart).
vec2 VertexOffset(uvec2 v) {
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v ^= v >> 16u;
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v ^= v >> 16u;
    return vec2(ivec2(v >> 8u)) * (1.0 / 16777216.0); // 24 bits: as signed, one conversion
}

const uint kHashStep = 1664525u;
uvec2 HashStart(ivec2 vertex) { return uvec2(vertex) * kHashStep + 1013904223u; }

// The colour of three Gaussian values, one per channel, at level fine + t: the nearest entry of
// each, one lookup per channel giving its colour at both levels that the lookups blended.
// e: the values already scaled by kTableScale; rows: the table's height.
vec3 InverseColour(vec3 e, int fine, float t, int rows) {
    // Red at both levels, then green at both, in row 2 fine; blue in the row after.
    float row = (2.0 * float(fine) + 0.5) / float(rows);
    float next = row + 1.0 / float(rows);
    vec2 r = textureLod(InverseTable, vec2(e.r, row), 0.0).rg;
    vec2 gr = textureLod(InverseTable, vec2(e.g, row), 0.0).ba;
    vec2 b = textureLod(InverseTable, vec2(e.b, next), 0.0).rg;
    return mix(vec3(r.x, gr.x, b.x), vec3(r.y, gr.y, b.y), t);
}

vec4 StochasticPS() {
    // Sample units: the picture once per 4 x 4 cells, as "Packing" draws it.
    vec2 s = uv * (kMapCells * 0.25);
    // The level of detail from the continuous coordinate, as the hardware takes it for an
    // isotropic trilinear lookup; the offsets are constant over a triangle, so it is every
    // lookup's level. Taken once here, in uniform control flow, it needs no derivative of the
    // offset coordinates, which jump at every triangle edge.
    vec2 size = vec2(textureSize(Gaussian, 0));
    vec2 dx = dFdx(s) * size;
    vec2 dy = dFdy(s) * size;
    float lod = 0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-20));
    ivec2 table = textureSize(InverseTable, 0);
    float last = float(table.y / 2 - 1);
    lod = clamp(lod, 0.0, last);

    // The pixel's triangle on a grid skewed into equilateral triangles, and its weights.
    vec2 skewed = mat2(1.0, 0.0, -0.57735027, 1.15470054) * (s * kGridScale);
    ivec2 base = ivec2(floor(skewed));
    vec2 f = fract(skewed);
    float z = 1.0 - f.x - f.y;
    bool lower = z > 0.0;
    vec3 w = lower ? vec3(z, f.y, f.x) : vec3(-z, 1.0 - f.y, 1.0 - f.x);
    // Cubed weights: most pixels are mostly one read, so fewer features show as ghosts of two
    // overlaid ones; the division below keeps the variance whatever the weights.
    w = w * w * w;
    // The vertices: base + (0, 0), (0, 1), (1, 0) below the diagonal, base + (1, 1), (1, 0),
    // (0, 1) above it, their hashes started from base's.
    uvec2 h = HashStart(base);
    uvec2 d1 = uvec2(lower ? 0u : kHashStep);
    uvec2 d2 = lower ? uvec2(0u, kHashStep) : uvec2(kHashStep, 0u);
    vec3 g1 = textureLod(Gaussian, s + VertexOffset(h + d1), lod).rgb;
    vec3 g2 = textureLod(Gaussian, s + VertexOffset(h + d2), lod).rgb;
    vec3 g3 = textureLod(Gaussian, s + VertexOffset(h + d2.yx), lod).rgb;
    // Independent reads of equal variance: the deviations from the mean, divided by the weights'
    // length, keep it: (sum w (g - mean)) k + mean, with the mean taken out once and the result
    // scaled for the table in the same step.
    float k = inversesqrt(dot(w, w));
    vec3 e = (w.x * g1 + w.y * g2 + w.z * g3) * (k * kTableScale) +
             (kGaussianMean * kTableScale) * (1.0 - k * (w.x + w.y + w.z));

    // The table's entries at the two levels the lookups blended, blended alike.
    int fine = int(lod);
    return vec4(InverseColour(e, fine, lod - float(fine), table.y), 1.0);
}

technique RenderStochasticTexture {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = StochasticPS;
        Sampler(Gaussian) = GaussianWrap;
        Sampler(InverseTable) = TablePoint;
        CullMode = NONE;
    }
}
