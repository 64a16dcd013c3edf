// The text helper over the D3DX10 font and sprite.
#include "text_helper.h"

#include "win_gdi.h"

#include <cstdarg>
#include <cwchar>

// Draws lines of text one below the other, keeping position and colour between calls. Callers put
// the drawing between Begin and End, which open and close the sprite's batch and do nothing
// without a sprite. The formatted variant goes through DrawTextLine, so it moves the position too.
// The two Direct3D 9 pointers are ignored.
CDXUTTextHelper::CDXUTTextHelper(ID3DXFont*, ID3DXSprite*, ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10,
                                 int nLineHeight)
    : CDXUTTextHelper(pFont10, pSprite10, nLineHeight) {}

CDXUTTextHelper::CDXUTTextHelper(ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10, int nLineHeight)
    : m_pFont10(pFont10), m_pSprite10(pSprite10), m_nLineHeight(nLineHeight) {}

void CDXUTTextHelper::Begin() {
    if (m_pSprite10)
        m_pSprite10->Begin(D3DX10_SPRITE_SAVE_STATE);
}

HRESULT CDXUTTextHelper::DrawTextLine(const WCHAR* strMsg) {
    if (!m_pFont10)
        return E_FAIL;
    // Only the top left corner counts: DT_NOCLIP lets the text run past the zero right and bottom.
    RECT rc{m_pt.x, m_pt.y, 0, 0};
    m_pFont10->DrawTextW(m_pSprite10, strMsg, -1, &rc, DT_NOCLIP, m_clr);
    m_pt.y += m_nLineHeight;
    return S_OK;
}

HRESULT CDXUTTextHelper::DrawTextLine(const char* strMsg) {
    if (!m_pFont10)
        return E_FAIL;
    RECT rc{m_pt.x, m_pt.y, 0, 0};
    m_pFont10->DrawTextA(m_pSprite10, strMsg, -1, &rc, DT_NOCLIP, m_clr);
    m_pt.y += m_nLineHeight;
    return S_OK;
}

HRESULT CDXUTTextHelper::DrawFormattedTextLine(const WCHAR* strMsg, ...) {
    WCHAR buffer[512];
    va_list args;
    va_start(args, strMsg);
    std::vswprintf(buffer, 512, strMsg, args);
    va_end(args);
    // Makes sure the text ends inside the buffer, so at most 511 characters are drawn.
    buffer[511] = 0;
    return DrawTextLine(buffer);
}

void CDXUTTextHelper::End() {
    if (m_pSprite10 && m_pSprite10->inBatch())
        m_pSprite10->End();
}
