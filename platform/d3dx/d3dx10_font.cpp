// The D3DX10 font over fontconfig and an ImGui font atlas.
#include "d3dx10_font.h"

#include "d3dx10_sprite.h"
#include "draw_list_renderer.h"
#include "font_lookup.h"
#include "framework_debug.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>

namespace {
// Creates fonts from a face name, measures and draws their text, and converts between wide text
// and UTF-8. Both draw calls reduce their string to UTF-8 and meet in drawUtf8, which adds glyphs
// either to the open batch of a sprite or to a temporary list rendered at once. Each font owns its
// atlas, the atlas texture and a renderer, so creation and the final Release both need the GL
// context to be current.
int g_LiveFonts = 0;

ImU32 toImColor(const D3DXCOLOR& c) {
    // Clamps before scaling, so that an out-of-range channel cannot spill into its neighbours in
    // the packed colour; 0.5 becomes 127.5 and rounds to 128.
    auto channel = [](float v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<int>(std::lround(v * 255.0f));
    };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// Values past U+10FFFF, which include negative wide characters after the cast, are written as the
// replacement character U+FFFD.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        appendUtf8(out, 0xFFFD);
    }
}

// Metrics of Liberation Sans and Arial: ascent plus descent over the em, for character heights.
constexpr float kCellPerEm = 2288.0f / 2048.0f;
} // namespace

std::string WideToUtf8(const wchar_t* text, int count) {
    std::string out;
    if (!text)
        return out;
    // A negative count stops at the terminating zero; otherwise exactly count characters are read,
    // zeros included, and no terminator is needed.
    for (int i = 0; count < 0 ? text[i] != 0 : i < count; ++i)
        appendUtf8(out, static_cast<uint32_t>(text[i]));
    return out;
}

std::wstring Utf8ToWideLenient(const char* text) {
    std::wstring wide;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        // The sequence length comes from the lead byte; 0 marks a byte that cannot start one, such
        // as a stray continuation byte.
        const int length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 0;
        uint32_t code = length == 1 ? *p : length == 2 ? (*p & 0x1Fu) : length == 3 ? (*p & 0x0Fu) : (*p & 0x07u);
        int i = 1;
        // The terminating zero is no continuation byte, so a sequence cut short at the end of the
        // text stops here without reading beyond it.
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i)
            code = (code << 6) | (p[i] & 0x3Fu);
        // The smallest code that needs this length. Overlong forms fall below it: C0 80 decodes to
        // 0, which is under 0x80, and is rejected.
        const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        const bool valid = length == 1 || (length > 1 && i == length && code >= least && code <= 0x10FFFF &&
                                           (code < 0xD800 || code > 0xDFFF));
        // Only one byte is consumed. For E9 followed by 't', E9 announces three bytes but 't' does
        // not continue it, so E9 becomes U+00E9 and 't' is read next.
        if (!valid) {
            wide.push_back(static_cast<wchar_t>(*p++));
            continue;
        }
        wide.push_back(static_cast<wchar_t>(code));
        p += length;
    }
    return wide;
}

std::string ValidUtf8(const char* text) {
    return WideToUtf8(Utf8ToWideLenient(text).c_str());
}

ID3DX10Font::ID3DX10Font() : renderer_(std::make_unique<DrawListRenderer>()) {
    ++g_LiveFonts;
}

// The texture must go while atlas_ still holds its id, and the renderer frees its GL names only
// through destroy. This also runs for a font whose creation failed halfway.
ID3DX10Font::~ID3DX10Font() {
    if (atlas_)
        DestroyAtlasTexture(*atlas_);
    renderer_->destroy();
    --g_LiveFonts;
}

int ID3DX10Font::liveCount() {
    return g_LiveFonts;
}

ULONG ID3DX10Font::AddRef() {
    return ++refCount_;
}

ULONG ID3DX10Font::Release() {
    // The count is copied first because the member no longer exists after the delete.
    const ULONG left = --refCount_;
    if (left == 0)
        delete this;
    return left;
}

INT ID3DX10Font::DrawTextW(ID3DX10Sprite* pSprite, LPCWSTR pString, INT count, LPRECT pRect, UINT format,
                           D3DXCOLOR color) {
    return drawUtf8(pSprite, WideToUtf8(pString, count), pRect, format, color);
}

INT ID3DX10Font::DrawTextA(ID3DX10Sprite* pSprite, LPCSTR pString, INT count, LPRECT pRect, UINT format,
                           D3DXCOLOR color) {
    if (!pString)
        return 0;
    // The bytes are taken as UTF-8, and a count that is not negative must lie within the string.
    const size_t length = count < 0 ? std::strlen(pString) : static_cast<size_t>(count);
    return drawUtf8(pSprite, std::string(pString, length), pRect, format, color);
}

INT ID3DX10Font::drawUtf8(ID3DX10Sprite* pSprite, const std::string& text, LPRECT pRect, UINT format,
                          D3DXCOLOR color) {
    if (!font_ || !pRect)
        return 0;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // The huge maximum width and the wrap width of 0 mean that lines break only at newlines.
    const ImVec2 size = font_->CalcTextSizeA(pixelHeight_, 1e9f, 0.0f, begin, end);
    const int textHeight = static_cast<int>(std::ceil(size.y));
    // Measuring leaves left and top alone and returns before any drawing; fractions round up so
    // that the text fits the rectangle.
    if (format & DT_CALCRECT) {
        pRect->right = pRect->left + static_cast<LONG>(std::ceil(size.x));
        pRect->bottom = pRect->top + textHeight;
        return textHeight;
    }

    float x = static_cast<float>(pRect->left);
    float y = static_cast<float>(pRect->top);
    const float boxWidth = static_cast<float>(pRect->right - pRect->left);
    const float boxHeight = static_cast<float>(pRect->bottom - pRect->top);
    // A box 100 wide with text 41 wide shifts the start by floor(29.5) = 29. Centring wins when
    // DT_RIGHT is set too, and text wider than the box starts left of it.
    if (format & DT_CENTER)
        x += std::floor((boxWidth - size.x) / 2);
    else if (format & DT_RIGHT)
        x += boxWidth - size.x;
    if (format & DT_VCENTER)
        y += std::floor((boxHeight - size.y) / 2);
    else if (format & DT_BOTTOM)
        y += boxHeight - size.y;

    const bool batched = pSprite && pSprite->inBatch();
    // Declared before the list, which keeps a pointer to it, so that it is destroyed after the
    // list.
    ImDrawListSharedData shared;
    std::unique_ptr<ImDrawList> own;
    ImDrawList* list = nullptr;
    if (batched) {
        list = &pSprite->batch();
    } else {
        const ImVec2 viewport = CurrentViewportSize();
        shared.ClipRectFullscreen = ImVec4(0, 0, viewport.x, viewport.y);
        own = std::make_unique<ImDrawList>(&shared);
        // The reset gives the list its first command, so it has to precede the clip and texture
        // pushes.
        own->_ResetForNewFrame();
        own->PushClipRectFullScreen();
        list = own.get();
    }
    if (!(format & DT_NOCLIP))
        list->PushClipRect(ImVec2(static_cast<float>(pRect->left), static_cast<float>(pRect->top)),
                           ImVec2(static_cast<float>(pRect->right), static_cast<float>(pRect->bottom)), true);
    // A sprite batch can mix fonts, each with its own atlas, so the texture is set for this text
    // and popped afterwards.
    list->PushTextureID(atlas_->TexID);
    // Whole-pixel positions keep the linear filter from blurring the glyphs.
    list->AddText(font_, pixelHeight_, ImVec2(std::round(x), std::round(y)), toImColor(color), begin, end);
    list->PopTextureID();
    if (!(format & DT_NOCLIP))
        list->PopClipRect();
    if (own)
        renderer_->render(*own);
    return textHeight;
}

HRESULT D3DX10CreateFontW(ID3D10Device* pDevice, INT Height, UINT, UINT Weight, UINT, BOOL Italic, UINT, UINT,
                          UINT, UINT, LPCWSTR pFaceName, ID3DX10Font** ppFont) {
    if (!ppFont)
        return E_INVALIDARG;
    *ppFont = nullptr;
    if (!pDevice || !pFaceName)
        return E_INVALIDARG;
    HRESULT injected = S_OK;
    if (FrameworkFaultFires(FrameworkFaultPoint::CreateFont, &injected))
        return injected;

    const std::string file = FindFontFile(WideToUtf8(pFaceName), static_cast<int>(Weight), Italic != FALSE);
    if (file.empty())
        return E_FAIL;
    // Height 0 keeps this default. A negative height is scaled from em to cell: -12 gives 12 *
    // 1.1171875, about 13.4 pixels.
    float pixels = 15.0f;
    if (Height > 0)
        pixels = static_cast<float>(Height);
    else if (Height < 0)
        pixels = static_cast<float>(-Height) * kCellPerEm;

    auto* font = new ID3DX10Font();
    font->fileName_ = file;
    font->pixelHeight_ = pixels;
    font->weight_ = static_cast<int>(Weight);
    font->atlas_ = std::make_unique<ImFontAtlas>();
    ImFontConfig config;
    config.PixelSnapH = true;
    config.OversampleH = 2;
    // The atlas owns the returned font, so font_ is valid only as long as atlas_.
    font->font_ = font->atlas_->AddFontFromFileTTF(file.c_str(), pixels, &config);
    // The order matters: the atlas is built from the added font, then uploaded. On failure,
    // Release drops the only reference and the destructor frees what was made, while the caller's
    // pointer stays null.
    if (!font->font_ || !font->atlas_->Build() || !CreateAtlasTexture(*font->atlas_) ||
        !font->renderer_->create()) {
        font->Release();
        return E_FAIL;
    }
    *ppFont = font;
    return S_OK;
}
