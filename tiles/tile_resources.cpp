// The tile resource builder: the CPU steps in order, each texture and view replaced as it is made.
#include "tile_resources.h"

#include "build_memory.h"
#include "fatal_error.h"
#include "release.h"
#include "stochastic_sample.h"
#include "tile_map.h"
#include "tile_set.h"

#include <memory>
#include <utility>
#include <vector>

ID3D10Texture2D* g_Tex2D = nullptr;
ID3D10ShaderResourceView* g_Tex2DRV = nullptr;
ID3D10Texture2D* g_Array2D = nullptr;
ID3D10ShaderResourceView* g_Array2DRV = nullptr;
ID3D10Texture2D* g_TileMap = nullptr;
ID3D10ShaderResourceView* g_TileMapRV = nullptr;
ID3D10Texture2D* g_PFTileMap = nullptr;
ID3D10ShaderResourceView* g_PFTileMapRV = nullptr;
float g_TileWidth = 0.0f;
ID3D10Texture2D* g_GaussTex = nullptr;
ID3D10ShaderResourceView* g_GaussTexRV = nullptr;
ID3D10Texture2D* g_InvTableTex = nullptr;
ID3D10ShaderResourceView* g_InvTableRV = nullptr;

namespace {

std::vector<D3D10_SUBRESOURCE_DATA> ToSubresources(const std::vector<SubresourceData>& levels) {
    std::vector<D3D10_SUBRESOURCE_DATA> out;
    out.reserve(levels.size());
    for (const SubresourceData& level : levels)
        out.push_back({level.pSysMem, level.SysMemPitch, level.SysMemSlicePitch});
    return out;
}

D3D10_TEXTURE2D_DESC TextureDesc(UINT width, UINT height, UINT levels, UINT slices, DXGI_FORMAT format) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = levels;
    desc.ArraySize = slices;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    return desc;
}

D3D10_SHADER_RESOURCE_VIEW_DESC ViewDesc(const D3D10_TEXTURE2D_DESC& tex) {
    D3D10_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = tex.Format;
    if (tex.ArraySize > 1) {
        desc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.MostDetailedMip = 0;
        desc.Texture2DArray.MipLevels = tex.MipLevels;
        desc.Texture2DArray.FirstArraySlice = 0;
        desc.Texture2DArray.ArraySize = tex.ArraySize;
    } else {
        desc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MostDetailedMip = 0;
        desc.Texture2D.MipLevels = tex.MipLevels;
    }
    return desc;
}

// The old texture goes before the new one is made; the old view only once the new texture
// exists (it keeps the old texture's storage alive until then).
void Replace(ID3D10Device* pd3dDevice, const D3D10_TEXTURE2D_DESC& tex2dDesc,
             const D3D10_SUBRESOURCE_DATA* initial, ID3D10Texture2D*& texture,
             ID3D10ShaderResourceView*& view, const char* textureText, const char* viewText) {
    ReleaseAndClear(texture);
    if (FAILED(pd3dDevice->CreateTexture2D(&tex2dDesc, initial, &texture)))
        FatalDX10Error(textureText);
    const D3D10_SHADER_RESOURCE_VIEW_DESC tex2dRVDesc = ViewDesc(tex2dDesc);
    ReleaseAndClear(view);
    if (FAILED(pd3dDevice->CreateShaderResourceView(texture, &tex2dRVDesc, &view)))
        FatalDX10Error(viewText);
}

// Declared first in a build, so that it runs once the build's working data is gone.
struct FreePagesBackAtEnd {
    ~FreePagesBackAtEnd() { ReturnFreeHeapPages(); }
};

std::unique_ptr<ImageRGBA> BuildTileTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet);

} // namespace

void CreateTileTextures(ID3D10Device* pd3dDevice, const char* fileName) {
    const FreePagesBackAtEnd freePagesBack;
    // Load: ends the process for unreadable files and unsupported sizes, before anything is
    // replaced. The picture given back is gone before the pages go back.
    BuildTileTextures(pd3dDevice, LoadTileSetRGBA(fileName));
}

void CreateTileTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet) {
    const FreePagesBackAtEnd freePagesBack;
    BuildTileTextures(pd3dDevice, std::move(tileSet));
}

void CreateTileSetTextures(ID3D10Device* pd3dDevice, const char* fileName) {
    CreateTileSetTextures(pd3dDevice, LoadTileSetRGBA(fileName));
}

void CreateTileSetTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet) {
    const FreePagesBackAtEnd freePagesBack;
    const std::unique_ptr<ImageRGBA> picture = BuildTileTextures(pd3dDevice, std::move(tileSet));
    CreateStochasticTextures(pd3dDevice, *picture);
}

namespace {

// Gives the picture back (the chain's level 0, which the reduction leaves as it was), for the
// stochastic textures to be built from without reading the file again.
std::unique_ptr<ImageRGBA> BuildTileTextures(ID3D10Device* pd3dDevice, std::unique_ptr<ImageRGBA> tileSet) {
    const UINT width = tileSet->getWidth();
    const UINT height = tileSet->getHeight();

    // Measure.
    const TileSetMeasure measure = MeasureTileSet(*tileSet);
    g_TileWidth = float(measure.tileWidth);
    const UINT levels = UINT(measure.levels);

    // Packed: the chain owns the tile-set image as its level 0.
    LevelChain packed = BuildLevelChain(std::move(tileSet), measure.levels, AlphaRule::Keep);
    const std::vector<D3D10_SUBRESOURCE_DATA> texMipData = ToSubresources(LevelSubresources(packed));
    Replace(pd3dDevice, TextureDesc(width, height, levels, 1, DXGI_FORMAT_R8G8B8A8_UNORM), &(texMipData[0]),
            g_Tex2D, g_Tex2DRV, "pd3dDevice->CreateTexture2D( &tex2dDesc, &(texMipData[0]), &g_Tex2D )",
            "pd3dDevice->CreateShaderResourceView( g_Tex2D, &tex2dRVDesc, &g_Tex2DRV )");

    // Array: 16 slices of all levels, slice-major.
    const TileArray tiles = CutTileArray(packed, measure.tileWidth, measure.tileHeight, measure.levels);
    const std::vector<D3D10_SUBRESOURCE_DATA> texArrayData = ToSubresources(tiles.texArrayData);
    Replace(
        pd3dDevice,
        TextureDesc(measure.tileWidth, measure.tileHeight, levels, kTileCount, DXGI_FORMAT_R8G8B8A8_UNORM),
        &(texArrayData[0]), g_Array2D, g_Array2DRV,
        "pd3dDevice->CreateTexture2D( &tex2dDesc, &(texArrayData[0]), &g_Array2D )",
        "pd3dDevice->CreateShaderResourceView( g_Array2D, &tex2dRVDesc, &g_Array2DRV )");

    // Tile map: a new random map on every build.
    const std::vector<uint8_t> tileMap = GenerateTileMap();
    const D3D10_SUBRESOURCE_DATA initData = {tileMap.data(), kTileMapRowPitch, 0};
    Replace(pd3dDevice, TextureDesc(kTileMapSide, kTileMapSide, 1, 1, DXGI_FORMAT_R8G8B8A8_UINT), &initData,
            g_TileMap, g_TileMapRV, "pd3dDevice->CreateTexture2D( &tex2dDesc, &initData, &g_TileMap )",
            "pd3dDevice->CreateShaderResourceView( g_TileMap, &tex2dRVDesc, &g_TileMapRV )");

    // Pre-filtered: from this build's map and tiles.
    const PreFilteredMap preFiltered = BuildPreFilteredMap(tileMap, tiles);
    const std::vector<D3D10_SUBRESOURCE_DATA> initDataPF = ToSubresources(preFiltered.initDataPF);
    Replace(
        pd3dDevice,
        TextureDesc(kPreFilteredSide, kPreFilteredSide, kPreFilteredLevels, 1, DXGI_FORMAT_R8G8B8A8_UNORM),
        &(initDataPF[0]), g_PFTileMap, g_PFTileMapRV,
        "pd3dDevice->CreateTexture2D( &tex2dDesc, &(initDataPF[0]), &g_PFTileMap )",
        "pd3dDevice->CreateShaderResourceView( g_PFTileMap, &tex2dRVDesc, &g_PFTileMapRV )");
    // The working data (the reduced levels, tile buffers, map, subresource arrays) goes out of
    // scope here; only the picture stays.
    return std::move(packed[0]);
}

} // namespace

void CreateStochasticTextures(ID3D10Device* pd3dDevice, const ImageRGBA& tileSet) {
    const StochasticSample sample = BuildStochasticSample(tileSet);
    const UINT levels = UINT(sample.levels.size());

    const std::vector<D3D10_SUBRESOURCE_DATA> gaussMipData = ToSubresources(GaussianSubresources(sample));
    Replace(pd3dDevice,
            TextureDesc(tileSet.getWidth(), tileSet.getHeight(), levels, 1, DXGI_FORMAT_R16G16B16A16_UNORM),
            &(gaussMipData[0]), g_GaussTex, g_GaussTexRV,
            "pd3dDevice->CreateTexture2D( &tex2dDesc, &(gaussMipData[0]), &g_GaussTex )",
            "pd3dDevice->CreateShaderResourceView( g_GaussTex, &tex2dRVDesc, &g_GaussTexRV )");

    const std::vector<uint8_t> pairs = InverseTablePairs(sample);
    const D3D10_SUBRESOURCE_DATA tableData = {pairs.data(), kInverseTableSize * 4, 0};
    Replace(pd3dDevice, TextureDesc(kInverseTableSize, 2 * levels, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM), &tableData,
            g_InvTableTex, g_InvTableRV, "pd3dDevice->CreateTexture2D( &tex2dDesc, &tableData, &g_InvTableTex )",
            "pd3dDevice->CreateShaderResourceView( g_InvTableTex, &tex2dRVDesc, &g_InvTableRV )");
}
