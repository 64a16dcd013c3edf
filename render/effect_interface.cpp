// The effect interface.
#include "effect_interface.h"

#include "control_panel.h"
#include "fatal_error.h"
#include "tile_resources.h"
#include "user_tilesets.h"

// Compiles patchworks.fx into one global effect, caches the handles the frame code draws with, and
// connects the effect to the tile resources. LoadEffect comes first: it replaces the effect,
// fetches the techniques and the two matrices again and refills both lists, whose rows carry
// technique pointers and file names. BindEffectVariables then looks up the shader variables by
// name in that effect and gives them the current global views and tile width. Bindings belong to
// the effect object, so each reload needs a new bind before drawing.
ID3D10Effect* g_pEffect10 = nullptr;
ID3D10EffectMatrixVariable* g_fxTrackball = nullptr;
ID3D10EffectMatrixVariable* g_fxProj = nullptr;
ID3D10EffectTechnique* g_RenderTMTechnique = nullptr;
ID3D10EffectTechnique* g_RenderInterpTMTechnique = nullptr;
ID3D10EffectTechnique* g_RenderInterpCondTMTechnique = nullptr;
ID3D10EffectTechnique* g_RenderPackedTMTechnique = nullptr;
ID3D10EffectTechnique* g_RenderStochasticTechnique = nullptr;
ID3D10EffectTechnique* g_CurrentTechnique = nullptr;

// The length is also fixed in the header's extern declaration, so a new row means changing both.
// The file names are string literals, so the list items can point at them for the whole run.
const TileSetEntry g_TileSets[8] = {
    {"Pebbles", "4x4.pebbles.png"}, {"Leopard", "4x4.leopard.png"}, {"Candies", "4x4.candies.png"},
    {"Peppers", "4x4.peppers.png"}, {"Pipes", "4x4.pipes.png"},     {"Towel", "4x4.towel.png"},
    {"Borders", "4x4.borders.png"}, {"Flat", "4x4.flat.png"},
};

namespace {

constexpr size_t kReasonLinesInBox = 6;

// The first `count` lines of the text, "…" after them when more follow.
std::string FirstLines(const std::string& text, size_t count) {
    // The end of the kept part, moved one line per turn. For "a\nb\nc" and a count of 2 it goes 0,
    // 2, 4, which leaves "c" out and gives "a\nb\n…".
    size_t end = 0;
    for (size_t line = 0; line < count && end < text.size(); ++line) {
        const size_t next = text.find('\n', end);
        // One past the newline, so the next search starts on the following line; a last line
        // without a newline ends the loop.
        end = next == std::string::npos ? text.size() : next + 1;
    }
    std::string lines = text.substr(0, end);
    while (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    // Newlines alone do not count as more text: "a\n\n" cut to one line gives "a" without the
    // mark.
    return end < text.size() && text.find_first_not_of('\n', end) != std::string::npos ? lines + "\n…" : lines;
}

} // namespace

// The only value returned is S_OK, because a failed search or compile ends in FatalDX10Error.
HRESULT LoadEffect(ID3D10Device* pd3dDevice) {
    // The previous effect goes first, so a reload that fails has nothing to fall back to.
    if (g_pEffect10) {
        // The effect owns its techniques and variables, so this one release ends them too. The
        // cached handles and the old list rows must not be used until they are set again below.
        g_pEffect10->Release();
        g_pEffect10 = nullptr;
    }

    WCHAR str[MAX_PATH];
    if (FAILED(DXUTFindDXSDKMediaFileCch(str, MAX_PATH, L"patchworks.fx")))
        // The search wrote the folders it tried to standard error; the box names them too.
        FatalDX10Error("DXUTFindDXSDKMediaFileCch( str, MAX_PATH, L\"patchworks.fx\" )",
                       DXUTDescribeMediaSearchForBox("patchworks.fx"));
    if (FAILED(D3DX10CreateEffectFromFileW(str, nullptr, nullptr, "fx_4_0", 0, 0, pd3dDevice, nullptr,
                                           nullptr, &g_pEffect10, nullptr, nullptr)))
        // The compiler wrote its reason to standard error; the box has its first lines too.
        FatalDX10Error(
            "D3DX10CreateEffectFromFile( str, NULL, NULL, \"fx_4_0\", 0, 0, pd3dDevice, NULL, NULL, "
            "&g_pEffect10, NULL, NULL )",
            FirstLines(D3DX10LastEffectErrors(), kReasonLinesInBox));

    // A name the effect lacks gives an object whose IsValid is false, not a null pointer, so these
    // chained calls can run on it. The same holds for the techniques below.
    g_fxTrackball = g_pEffect10->GetVariableByName("Trackball")->AsMatrix();
    g_fxProj = g_pEffect10->GetVariableByName("Proj")->AsMatrix();

    g_RenderTMTechnique = g_pEffect10->GetTechniqueByName("RenderTileMap");
    g_RenderInterpTMTechnique = g_pEffect10->GetTechniqueByName("RenderInterpolatedTileMap");
    g_RenderInterpCondTMTechnique = g_pEffect10->GetTechniqueByName("RenderInterpolatedTileMapConditional");
    g_RenderPackedTMTechnique = g_pEffect10->GetTechniqueByName("RenderPackedTileMap");
    g_RenderStochasticTechnique = g_pEffect10->GetTechniqueByName("RenderStochasticTexture");

    // The previous choice pointed into the released effect, so a reload returns to this technique.
    g_CurrentTechnique = g_RenderInterpTMTechnique;

    // The rows point into this effect, so they are made anew with it.
    g_TechniqueList->RemoveAllItems();
    g_TechniqueList->AddItem("No interpolation", g_RenderTMTechnique);
    g_TechniqueList->AddItem("Interpolation", g_RenderInterpTMTechnique);
    g_TechniqueList->AddItem("Interpolation (cond.)", g_RenderInterpCondTMTechnique);
    g_TechniqueList->AddItem("Packing", g_RenderPackedTMTechnique);
    // The comparison without a tile map; an effect file without it keeps the four rows.
    if (g_RenderStochasticTechnique->IsValid())
        g_TechniqueList->AddItem("Stochastic (by example)", g_RenderStochasticTechnique);
    FitLists();

    g_TileSetList->RemoveAllItems();
    // The item data is an untyped, non-const pointer, hence the cast; whoever reads it back must
    // not write through it.
    for (const TileSetEntry& entry : g_TileSets)
        g_TileSetList->AddItem(entry.text, const_cast<char*>(entry.fileName));
    // Clearing the list dropped these rows as well, so they are added again after the built-in
    // ones.
    AppendUserTileSetRows();
    return S_OK;
}

HRESULT BindEffectVariables(ID3D10Device*) {
    ID3D10EffectShaderResourceVariable* fxArray2D =
        g_pEffect10->GetVariableByName("Array2d")->AsShaderResource();
    // The effect keeps the view it is given here, so replacing the global view later has no effect
    // on drawing until this function runs again.
    if (FAILED(fxArray2D->SetResource(g_Array2DRV)))
        FatalDX10Error("fxArray2D->SetResource(g_Array2DRV)");

    ID3D10EffectShaderResourceVariable* fxTex2D =
        g_pEffect10->GetVariableByName("Packed")->AsShaderResource();
    if (FAILED(fxTex2D->SetResource(g_Tex2DRV)))
        FatalDX10Error("fxTex2D->SetResource(g_Tex2DRV)");

    g_pEffect10->GetVariableByName("TileWidth")->AsScalar()->SetFloat(g_TileWidth);
    // Kept in step with TileWidth: a width of 128 gives 0.0078125. The width must be set and not
    // zero by now.
    g_pEffect10->GetVariableByName("TileWidth_inv")->AsScalar()->SetFloat(1.0f / g_TileWidth);

    ID3D10EffectShaderResourceVariable* fxTileMap =
        g_pEffect10->GetVariableByName("TileMap")->AsShaderResource();
    if (FAILED(fxTileMap->SetResource(g_TileMapRV)))
        FatalDX10Error("fxTileMap->SetResource(g_TileMapRV)");

    ID3D10EffectShaderResourceVariable* fxPFTileMap =
        g_pEffect10->GetVariableByName("PreFiltered")->AsShaderResource();
    if (FAILED(fxPFTileMap->SetResource(g_PFTileMapRV)))
        FatalDX10Error("fxPFTileMap->SetResource(g_PFTileMapRV)");

    // Only an effect with the stochastic technique declares these; an older one goes without.
    ID3D10EffectShaderResourceVariable* fxGaussTex =
        g_pEffect10->GetVariableByName("Gaussian")->AsShaderResource();
    // IsValid is tested first so that a missing variable is skipped, while a failed bind of a
    // declared one is still fatal.
    if (fxGaussTex->IsValid() && FAILED(fxGaussTex->SetResource(g_GaussTexRV)))
        FatalDX10Error("fxGaussTex->SetResource(g_GaussTexRV)");

    ID3D10EffectShaderResourceVariable* fxInvTable =
        g_pEffect10->GetVariableByName("InverseTable")->AsShaderResource();
    if (fxInvTable->IsValid() && FAILED(fxInvTable->SetResource(g_InvTableRV)))
        FatalDX10Error("fxInvTable->SetResource(g_InvTableRV)");
    return S_OK;
}
