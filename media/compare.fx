// compare.fx: the comparison view's passes, beside patchworks.fx.
//
// "RenderGroundTruth" draws the square from the whole virtual texture that the tile map
// describes, built on the CPU with every level, sampled by the driver's trilinear lookup: what
// every technique tries to reproduce without storing it, drawn as the quality benchmark draws
// it. "RenderCoverage" marks the square's pixels, so that the PSNR counts those only.
// "RenderSplitRight" covers the part right of the divider with the second technique's frame, or
// with the difference of the two; "RenderLens" draws the magnifier. The last two read frames,
// or parts of them copied from the back buffer, in GL's order, with texelFetch.

uniform mat4 Trackball;
uniform mat4 Proj;
uniform sampler2D GroundTruth; // 128 tiles on a side, every level down to one texel

uniform sampler2D Left;     // the first technique's frame from the divider on: texel (0, y) is pixel (Divider, y)
uniform sampler2D Right;    // the second technique's whole frame, drawn as the back buffer is
uniform int RightTopRowFirst; // 1: Right holds the frame's top row first (a window's device)
uniform float Divider;      // pixels from the left edge: the first column of the divider
uniform float DividerClipX; // the same in clip space, -1 to 1
uniform float DividerEndClipX = 1.0; // where the pass ends, in clip space
uniform int ShowDifference; // 1: |Left - Right| in place of Right
uniform float DifferenceGain = 32.0; // one level of difference shows as 32 levels, channel by channel

uniform sampler2D Lens;  // the pixels around the cursor, LensCells on a side, GL's order
uniform float LensLeft;  // the lens's lower-left corner, in pixels as gl_FragCoord counts them
uniform float LensBottom;
uniform float LensCells = 25.0;
uniform float LensZoom = 8.0;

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

// The square's corners (-1 to 1) are the screen's.
vec4 ScreenVS() {
    uv = TexCoord;
    return vec4(Position.xy, 0.0, 1.0);
}

// The screen right of the divider.
vec4 SplitVS() {
    uv = TexCoord;
    return vec4(mix(DividerClipX, DividerEndClipX, 0.5 * (Position.x + 1.0)), Position.y, 0.0, 1.0);
}

vec4 GroundTruthPS() { return vec4(texture(GroundTruth, uv).rgb, 1.0); }

// Drawn on white: every pixel the square covers turns black.
vec4 CoveragePS() { return vec4(0.0, 0.0, 0.0, 1.0); }

// Two columns of divider, dark then light, so that it shows over any picture; from the column
// after them on, the second technique's frame (which the split puts back by a copy), or the
// difference of the two.
vec4 SplitRightPS() {
    float x = gl_FragCoord.x - Divider;
    if (x < 0.0)
        discard;
    if (x < 1.0)
        return vec4(0.1, 0.1, 0.1, 1.0);
    if (x < 2.0)
        return vec4(0.95, 0.95, 0.95, 1.0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 r = RightTopRowFirst != 0 ? ivec2(p.x, textureSize(Right, 0).y - 1 - p.y) : p;
    vec3 right = texelFetch(Right, r, 0).rgb;
    if (ShowDifference != 0)
        right = min(abs(texelFetch(Left, p - ivec2(int(Divider), 0), 0).rgb - right) * DifferenceGain, vec3(1.0));
    return vec4(right, 1.0);
}

// LensCells x LensCells pixels, each LensZoom pixels wide, in a two-pixel frame.
vec4 LensPS() {
    vec2 d = gl_FragCoord.xy - vec2(LensLeft, LensBottom);
    float side = LensCells * LensZoom;
    if (d.x < -2.0 || d.y < -2.0 || d.x >= side + 2.0 || d.y >= side + 2.0)
        discard;
    if (d.x < 0.0 || d.y < 0.0 || d.x >= side || d.y >= side)
        return vec4(0.1, 0.1, 0.1, 1.0);
    return vec4(texelFetch(Lens, ivec2(floor(d / LensZoom)), 0).rgb, 1.0);
}

technique RenderGroundTruth {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = GroundTruthPS;
        Sampler(GroundTruth) = TrilinearClamp;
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

technique RenderSplitRight {
    pass P0 {
        VertexShader = SplitVS;
        PixelShader = SplitRightPS;
        CullMode = NONE;
        DepthEnable = FALSE;
    }
}

technique RenderLens {
    pass P0 {
        VertexShader = ScreenVS;
        PixelShader = LensPS;
        CullMode = NONE;
        DepthEnable = FALSE;
    }
}
