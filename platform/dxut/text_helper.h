// The text helper: lines of text in one colour, one below the other, through a D3DX10 font and sprite.
#pragma once

#include "d3dx10_font.h"
#include "d3dx10_sprite.h"
#include "d3dx9_math.h"

// Direct3D 9 fonts and sprites are never made; the helper takes them only as null.
struct ID3DXFont;
struct ID3DXSprite;

class CDXUTTextHelper {
  public:
    // Borrows the font and sprite; releases neither.
    CDXUTTextHelper(ID3DXFont* pFont9, ID3DXSprite* pSprite9, ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10,
                    int nLineHeight);
    CDXUTTextHelper(ID3DX10Font* pFont10, ID3DX10Sprite* pSprite10, int nLineHeight);

    // Starts the sprite's batch; the text appears at End.
    void Begin();
    void SetInsertionPos(int x, int y) { m_pt = POINT{x, y}; }
    void SetForegroundColor(D3DXCOLOR clr) { m_clr = clr; }
    // Draws at the insertion position, which then moves one line height down. E_FAIL without a font.
    HRESULT DrawTextLine(const WCHAR* strMsg);
    HRESULT DrawTextLine(const char* strMsg);
    HRESULT DrawFormattedTextLine(const WCHAR* strMsg, ...);
    void End();

    POINT GetInsertionPos() const { return m_pt; }
    D3DXCOLOR GetForegroundColor() const { return m_clr; }
    int GetLineHeight() const { return m_nLineHeight; }

  private:
    ID3DX10Font* m_pFont10;
    ID3DX10Sprite* m_pSprite10;
    int m_nLineHeight;
    POINT m_pt{0, 0};
    D3DXCOLOR m_clr{1.0f, 1.0f, 1.0f, 1.0f};
};
