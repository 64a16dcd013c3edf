// simt_probes.fx: appended by technique_bench to patchworks.fx (or to the form given with
// --effect), so that it uses that file's own functions. For the estimate of what
// "Interpolation" and "Interpolation (cond.)" would cost on a GPU that branches per warp:
//
// RenderPathDecisions  per pixel, the paths the two techniques take, as colour (read back):
//                      red   the rounds of the conditional technique's band filter loop
//                            (0, 1, 2) / 4: its levels in the band, 1 where it looks up the own
//                            tile (whose finer level is the loop's first round)
//                      green 0.6 where the conditional technique draws the pre-filtered map,
//                            plus 0.2 where it looks up the pixel's own tile
//                      blue  "Interpolation"'s levels (0: the pre-filtered map, 1, 2) / 4
// The rest run one path each, straight-line at every pixel, for its cost:
// RenderInterpolatedCommon, ...Level, ...PreFiltered: "Interpolation"'s level of detail, then
//                      that with one level of the filter across tiles, or the pre-filtered lookup;
// RenderConditionalCommon, ...Map, ...Cheap, ...Round, ...PreFiltered: the conditional
//                      technique's decisions, then those with the map fetch, the map fetch with
//                      the own tile's bilinear lookup or with one round of the band filter, or the
//                      decisions with the pre-filtered lookup.
// Each probe's colour depends on all of its work, so the compiler keeps it.

// "Interpolation"'s path: 0 for the pre-filtered map, else how many levels it blends.
int InterpolatedLevels(float lod) {
    if (lod >= LastTileLevel())
        return 0;
    float level = max(lod, 0.0);
    return level > floor(level) ? 2 : 1;
}

vec4 PathDecisionsPS() {
    vec2 m = uv * kMapCells;
    ConditionalPaths p = ConditionalDecisions(m);
    return vec4(float(p.rounds) * 0.25, (p.preFiltered ? 0.6 : 0.0) + (p.ownTile ? 0.2 : 0.0),
                float(InterpolatedLevels(p.lod)) * 0.25, 1.0);
}

vec4 InterpolatedCommonPS() {
    float lod = TileLod(uv * kMapCells);
    return vec4(fract(lod), 0.0, 0.0, 1.0);
}

vec4 InterpolatedLevelPS() {
    vec2 m = uv * kMapCells;
    float lod = TileLod(m);
    int fine = int(floor(clamp(lod, 0.0, LastTileLevel())));
    return vec4(BilinearAcrossTiles(m, fine) + fract(lod), 1.0);
}

vec4 InterpolatedPreFilteredPS() {
    vec2 m = uv * kMapCells;
    float lod = TileLod(m);
    return vec4(textureLod(PreFiltered, m / kMapCells, lod - LastTileLevel() + 1.0).rgb, 1.0);
}

// The decisions' own results, all of them, as one colour.
vec3 DecisionsColour(ConditionalPaths p) {
    return vec3(p.t + float(p.bandLevels), float(p.base.y) * (1.0 / 128.0),
                p.preFiltered ? 1.0 : (float(p.base.x) + (p.ownTile ? 1.0 : 0.0)) * (1.0 / 256.0));
}

// The map fetch at every pixel, where the technique reads it only for quads that draw the tiles.
uvec4 TilesAtEveryPixel(ConditionalPaths p) { return texelFetch(TileMap, p.base, 0); }

vec3 TilesColour(uvec4 tiles) { return vec3(float(tiles.x + tiles.w), float(tiles.y + tiles.z), 0.0) * (1.0 / 32.0); }

vec4 ConditionalCommonPS() {
    ConditionalPaths p = ConditionalDecisions(uv * kMapCells);
    return vec4(DecisionsColour(p), 1.0);
}

vec4 ConditionalMapPS() {
    ConditionalPaths p = ConditionalDecisions(uv * kMapCells);
    return vec4(DecisionsColour(p) + TilesColour(TilesAtEveryPixel(p)), 1.0);
}

vec4 ConditionalCheapPS() {
    vec2 m = uv * kMapCells;
    ConditionalPaths p = ConditionalDecisions(m);
    uvec4 tiles = TilesAtEveryPixel(p);
    return vec4(DecisionsColour(p) + TilesColour(tiles) + OwnTileCoarser(m, p, tiles), 1.0);
}

vec4 ConditionalRoundPS() {
    vec2 m = uv * kMapCells;
    ConditionalPaths p = ConditionalDecisions(m);
    uvec4 tiles = TilesAtEveryPixel(p);
    return vec4(DecisionsColour(p) + TilesColour(tiles) + BilinearAroundCell(m, p.fine, p.base, tiles), 1.0);
}

vec4 ConditionalPreFilteredPS() {
    vec2 m = uv * kMapCells;
    ConditionalPaths p = ConditionalDecisions(m);
    return vec4(DecisionsColour(p) + textureLod(PreFiltered, m / kMapCells, p.lod - LastTileLevel() + 1.0).rgb, 1.0);
}

technique RenderPathDecisions {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = PathDecisionsPS;
        Sampler(Array2d) = TileClamp;
        CullMode = NONE;
    }
}

technique RenderInterpolatedCommon {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = InterpolatedCommonPS;
        CullMode = NONE;
    }
}

technique RenderInterpolatedLevel {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = InterpolatedLevelPS;
        CullMode = NONE;
    }
}

technique RenderInterpolatedPreFiltered {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = InterpolatedPreFilteredPS;
        Sampler(PreFiltered) = MapClamp;
        CullMode = NONE;
    }
}

technique RenderConditionalCommon {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ConditionalCommonPS;
        CullMode = NONE;
    }
}

technique RenderConditionalMap {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ConditionalMapPS;
        CullMode = NONE;
    }
}

technique RenderConditionalCheap {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ConditionalCheapPS;
        Sampler(Array2d) = TileClamp;
        CullMode = NONE;
    }
}

technique RenderConditionalRound {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ConditionalRoundPS;
        Sampler(Array2d) = TileClamp;
        CullMode = NONE;
    }
}

technique RenderConditionalPreFiltered {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ConditionalPreFilteredPS;
        Sampler(PreFiltered) = MapClamp;
        CullMode = NONE;
    }
}
