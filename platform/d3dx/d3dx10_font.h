// The D3DX10 font: a face found through fontconfig, rasterised into an ImGui font atlas.
#pragma once

#include "d3dx9_math.h"
#include "win_gdi.h"
#include "win_user.h"

#include <memory>
#include <string>

struct ID3D10Device;
class ID3DX10Sprite;
struct ImFont;
struct ImFontAtlas;
class DrawListRenderer;

// Reference counted: Release frees it at zero. Its atlas texture belongs to the device's context,
// so it must be released before that context goes away.
class ID3DX10Font {
  public:
    ULONG AddRef();
    ULONG Release();

    // Draws text with its top-left corner at pRect's (left, top), aligned and, without DT_NOCLIP,
    // clipped to pRect. count -1 means up to the terminating zero. With a sprite inside Begin/End the
    // text joins the sprite's batch; otherwise it is drawn at once. With DT_CALCRECT nothing is drawn
    // and pRect's right and bottom receive the text's extent. Returns the text's height in pixels.
    INT DrawTextW(ID3DX10Sprite* pSprite, LPCWSTR pString, INT count, LPRECT pRect, UINT format,
                  D3DXCOLOR color);
    INT DrawTextA(ID3DX10Sprite* pSprite, LPCSTR pString, INT count, LPRECT pRect, UINT format,
                  D3DXCOLOR color);

    // The font file fontconfig chose, and the pixel height the glyphs were made at.
    const std::string& fileName() const { return fileName_; }
    float pixelHeight() const { return pixelHeight_; }
    int weight() const { return weight_; }

    static int liveCount();

  private:
    friend HRESULT D3DX10CreateFontW(ID3D10Device*, INT, UINT, UINT, UINT, BOOL, UINT, UINT, UINT, UINT,
                                     LPCWSTR, ID3DX10Font**);
    ID3DX10Font();
    ~ID3DX10Font();
    INT drawUtf8(ID3DX10Sprite* pSprite, const std::string& text, LPRECT pRect, UINT format, D3DXCOLOR color);

    ULONG refCount_ = 1;
    std::string fileName_;
    float pixelHeight_ = 0;
    int weight_ = 0;
    std::unique_ptr<ImFontAtlas> atlas_;
    ImFont* font_ = nullptr;
    std::unique_ptr<DrawListRenderer> renderer_; // for text drawn without a sprite batch
};
typedef ID3DX10Font* LPD3DX10FONT;

// Height > 0 is the cell height in pixels (ascent plus descent), < 0 the character height, 0 a
// default of 15. Width, mip levels, character set, precision, quality and pitch are accepted and
// have no effect. Fails with E_INVALIDARG for a null device, face or result pointer, and with E_FAIL
// when no font file matches or its glyphs cannot be made.
HRESULT D3DX10CreateFontW(ID3D10Device* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                          BOOL Italic, UINT CharSet, UINT OutputPrecision, UINT Quality, UINT PitchAndFamily,
                          LPCWSTR pFaceName, ID3DX10Font** ppFont);
inline HRESULT D3DX10CreateFont(ID3D10Device* pDevice, INT Height, UINT Width, UINT Weight, UINT MipLevels,
                                BOOL Italic, UINT CharSet, UINT OutputPrecision, UINT Quality,
                                UINT PitchAndFamily, LPCWSTR pFaceName, ID3DX10Font** ppFont) {
    return D3DX10CreateFontW(pDevice, Height, Width, Weight, MipLevels, Italic, CharSet, OutputPrecision,
                             Quality, PitchAndFamily, pFaceName, ppFont);
}

// UTF-8 of a wide string (wchar_t holds code points here).
std::string WideToUtf8(const wchar_t* text, int count = -1);
// 8-bit text as file names and libraries give it: UTF-8 where it is, and each byte that starts no
// valid sequence (a Latin-1 name, say) standing for itself, so that no byte swallows those after it.
std::wstring Utf8ToWideLenient(const char* text);
// The same text as valid UTF-8: what the controls draw.
std::string ValidUtf8(const char* text);
