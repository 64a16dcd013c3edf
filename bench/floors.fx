// floors.fx: the least a frame of each kind of technique can cost, drawn over the same square in
// the same rounds as the techniques (technique_bench). Each is the work its technique cannot do
// without, and nothing else; the pictures mean nothing.
//
// RenderFlatColour      one colour: the fixed cost of a draw and of writing its pixels
// RenderMapFetch        the tile map's texel of the pixel's cell, and nothing else
// RenderMapFetchLookup  that fetch and one textureGrad in the cell's tile: the tile map's floor
// RenderThreeLookups    three trilinear lookups of the Gaussian sample: the stochastic floor

uniform mat4 Trackball;
uniform mat4 Proj;
uniform sampler2DArray Array2d;
uniform usampler2D TileMap;
uniform sampler2D Gaussian;

sampler_state TileClamp {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

sampler_state GaussianWrap {
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = WRAP;
    AddressV = WRAP;
};

vertex_in vec3 Position : POSITION;
vertex_in vec2 TexCoord : TEXCOORD0;
varying vec2 uv;

vec4 SquareVS() {
    uv = TexCoord;
    return Proj * (Trackball * vec4(Position, 1.0));
}

vec4 FlatColourPS() { return vec4(0.5, 0.5, 0.5, 1.0); }

vec4 MapFetchPS() {
    uint tile = texelFetch(TileMap, ivec2(uv * 128.0), 0).r;
    return vec4(float(tile) * (1.0 / 16.0), 0.0, 0.0, 1.0);
}

vec4 MapFetchLookupPS() {
    vec2 m = uv * 128.0;
    uint tile = texelFetch(TileMap, ivec2(m), 0).r;
    return vec4(textureGrad(Array2d, vec3(fract(m), float(tile)), dFdx(m), dFdy(m)).rgb, 1.0);
}

// At three offsets far apart, as the stochastic technique reads three random places of the sample.
vec4 ThreeLookupsPS() {
    vec2 s = uv * 32.0;
    vec3 sum = texture(Gaussian, s).rgb + texture(Gaussian, s + vec2(0.37, 0.61)).rgb +
               texture(Gaussian, s + vec2(0.71, 0.19)).rgb;
    return vec4(sum * (1.0 / 3.0), 1.0);
}

technique RenderFlatColour {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = FlatColourPS;
        CullMode = NONE;
    }
}

technique RenderMapFetch {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = MapFetchPS;
        CullMode = NONE;
    }
}

technique RenderMapFetchLookup {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = MapFetchLookupPS;
        Sampler(Array2d) = TileClamp;
        CullMode = NONE;
    }
}

technique RenderThreeLookups {
    pass P0 {
        VertexShader = SquareVS;
        PixelShader = ThreeLookupsPS;
        Sampler(Gaussian) = GaussianWrap;
        CullMode = NONE;
    }
}
