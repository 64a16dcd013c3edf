// compare.fx: the comparison view's passes, beside patchworks.fx.
//
// "RenderGroundTruth" draws the square from the whole virtual texture that the tile map
// describes, built on the CPU with every level, sampled by the driver's trilinear lookup: what
// every technique tries to reproduce without storing it, drawn as the quality benchmark draws
// it. "RenderCoverage" marks the square's pixels, so that the PSNR counts those only.
// "RenderDivider" draws the divider's two columns; "RenderDifference" covers the part right of
// them with the difference of the two frames ("RenderDifferenceInPlace" over the first frame as
// drawn, where the device's shaders read their target); "RenderLens" draws the magnifier.
//
// The difference reads both frames with point sampling at coordinates the vertex shader hands
// down, not with texelFetch at gl_FragCoord: llvmpipe runs that form in about two thirds of the
// time, and each pixel centre still falls on its own texel.

uniform mat4 Trackball;
uniform mat4 Proj;
uniform sampler2D GroundTruth; // 128 tiles on a side, every level down to one texel

uniform sampler2D Left;     // the first technique's frame from the difference's first column on, in GL's order
uniform sampler2D Right;    // the second technique's whole frame, drawn as the back buffer is
uniform int RightTopRowFirst; // 1: Right holds the frame's top row first (a window's device)
uniform float Divider;      // pixels from the left edge: the first column of the divider
// The pass's columns in clip space, -1 to 1, and where they start in each frame's u (they end
// at the right edge: u 1 in Right, LeftEndU in Left, which starts at the pass's first column).
uniform float PassClipX;
uniform float PassEndClipX = 1.0;
uniform float RightStartU;
uniform float LeftEndU;
uniform float DifferenceGain = 32.0; // one level of difference shows as 32 levels, channel by channel

uniform sampler2D Lens;  // the pixels around the cursor, LensCells on a side, GL's order
uniform float LensLeft;  // the lens's lower-left corner, in pixels as gl_FragCoord counts them
uniform float LensBottom;
uniform float LensCells = 25.0;
uniform float LensZoom = 8.0;

sampler_state PointClamp {
    Filter = MIN_MAG_MIP_POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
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

// The square's corners (-1 to 1) are the screen's.
vec4 ScreenVS() {
    uv = TexCoord;
    return vec4(Position.xy, 0.0, 1.0);
}

// The pass's columns, over the window's height.
vec4 PassVS() {
    uv = TexCoord;
    return vec4(mix(PassClipX, PassEndClipX, 0.5 * (Position.x + 1.0)), Position.y, 0.0, 1.0);
}

varying vec2 leftUv;
varying vec2 rightUv;

// Each pixel's centre at the centre of its texel in both frames.
vec4 DifferenceVS() {
    vec2 t = 0.5 * (Position.xy + 1.0); // 0 at the pass's lower left, 1 at its upper right
    rightUv = vec2(mix(RightStartU, 1.0, t.x), RightTopRowFirst != 0 ? 1.0 - t.y : t.y);
    leftUv = vec2(t.x * LeftEndU, t.y);
    uv = TexCoord;
    return vec4(mix(PassClipX, PassEndClipX, t.x), Position.y, 0.0, 1.0);
}

vec4 GroundTruthPS() { return vec4(texture(GroundTruth, uv).rgb, 1.0); }

// Drawn on white: every pixel the square covers turns black.
vec4 CoveragePS() { return vec4(0.0, 0.0, 0.0, 1.0); }

// Two columns, dark then light, so that the divider shows over any picture.
vec4 DividerPS() {
    return gl_FragCoord.x - Divider < 1.0 ? vec4(0.1, 0.1, 0.1, 1.0) : vec4(0.95, 0.95, 0.95, 1.0);
}

vec4 Difference(vec3 left, vec3 right) {
    return vec4(min(abs(left - right) * DifferenceGain, vec3(1.0)), 1.0);
}

vec4 DifferencePS() { return Difference(texture(Left, leftUv).rgb, texture(Right, rightUv).rgb); }

// The first frame is the pixel the pass draws over: nothing needs to be copied out of it.
vec4 DifferenceInPlacePS() { return Difference(TargetColour().rgb, texture(Right, rightUv).rgb); }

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

technique RenderDivider {
    pass P0 {
        VertexShader = PassVS;
        PixelShader = DividerPS;
        CullMode = NONE;
        DepthEnable = FALSE;
    }
}

technique RenderDifference {
    pass P0 {
        VertexShader = DifferenceVS;
        PixelShader = DifferencePS;
        Sampler(Left) = PointClamp;
        Sampler(Right) = PointClamp;
        CullMode = NONE;
        DepthEnable = FALSE;
    }
}

// Where the device reads the target in shaders: the same difference over the first frame as
// drawn, with no copy of it.
technique RenderDifferenceInPlace {
    pass P0 {
        VertexShader = DifferenceVS;
        PixelShader = DifferenceInPlacePS;
        Sampler(Right) = PointClamp;
        CullMode = NONE;
        DepthEnable = FALSE;
        ReadsTarget = TRUE;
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
