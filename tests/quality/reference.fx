// reference.fx: what the four techniques of patchworks.fx are measured against.
//
// "Baseline" is the cheapest textured square: one hardware trilinear lookup of the tile-set
// picture, repeated 32 times across the square so that a texel covers as much of the screen as
// a texel of the tile map does. "GroundTruth" samples the whole virtual texture that the tile
// map describes, built on the CPU with its own full level chain: what every technique tries
// to reproduce without storing it. "Coverage" marks the square's pixels.

uniform mat4 Trackball;
uniform mat4 Proj;
uniform sampler2D Packed;      // the tile-set picture with its levels
uniform sampler2D GroundTruth; // 128 tiles on a side, every level down to one texel

sampler_state TrilinearWrap {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

sampler_state TrilinearClamp {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;

vec4 SquareVS() {
    uv = TexCoord;
    return Proj * (Trackball * vec4(Position, 1.0));
}

vec4 BaselinePS() { return vec4(texture(Packed, uv * 32.0).rgb, 1.0); }

vec4 GroundTruthPS() { return vec4(texture(GroundTruth, uv).rgb, 1.0); }

// The same texture with the level of detail worked out exactly (the longer footprint axis, in
// texels, through an exact log2) instead of by the driver, whose approximation differs from the
// one patchworks.fx computes: the difference between the two ground truths is the driver's,
// not a technique's.
vec4 GroundTruthExactLodPS() {
    vec2 t = uv * vec2(textureSize(GroundTruth, 0));
    vec2 dx = dFdx(t);
    vec2 dy = dFdy(t);
    float lod = 0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-20));
    return vec4(textureLod(GroundTruth, uv, lod).rgb, 1.0);
}

// The exact level of detail of the whole virtual texture, as (level + 8) / 32 in red, so
// that levels -8 to 24 read back in steps of 1/8.
vec4 LevelOfDetailPS() {
    vec2 t = uv * vec2(textureSize(GroundTruth, 0));
    vec2 dx = dFdx(t);
    vec2 dy = dFdy(t);
    float lod = 0.5 * log2(max(max(dot(dx, dx), dot(dy, dy)), 1e-20));
    return vec4(clamp((lod + 8.0) / 32.0, 0.0, 1.0), 0.0, 0.0, 1.0);
}

// Black on the map's last column and row of cells, white elsewhere: the cells whose neighbour
// indices the tile map leaves at 0.
vec4 MapEdgePS() {
    float edge = step(127.0, max(uv.x, uv.y) * 128.0);
    return vec4(vec3(1.0 - edge), 1.0);
}

// Drawn on white: every pixel the square covers turns black.
vec4 CoveragePS() { return vec4(0.0, 0.0, 0.0, 1.0); }

technique RenderBaseline {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = BaselinePS;
        Sampler(Packed) = TrilinearWrap;
        CullMode = NONE;
    }
}

technique RenderGroundTruth {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = GroundTruthPS;
        Sampler(GroundTruth) = TrilinearClamp;
        CullMode = NONE;
    }
}

technique RenderGroundTruthExactLod {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = GroundTruthExactLodPS;
        Sampler(GroundTruth) = TrilinearClamp;
        CullMode = NONE;
    }
}

technique RenderLevelOfDetail {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = LevelOfDetailPS;
        CullMode = NONE;
    }
}

technique RenderMapEdge {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = MapEdgePS;
        CullMode = NONE;
    }
}

technique RenderCoverage {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = CoveragePS;
        CullMode = NONE;
    }
}
