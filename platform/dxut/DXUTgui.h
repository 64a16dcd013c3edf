// The framework's dialogs and controls: the resource manager, dialogs, buttons and list boxes.
// Their logic (hit tests, focus, capture, hot keys, events) is ours; they are drawn with ImGui.
#pragma once

#include "d3d10.h"
#include "dxgi.h"
#include "text_fit.h"
#include "win_user.h"
#include "windows_types.h"

#include <memory>
#include <string>
#include <vector>

class CDXUTDialog;
class CDXUTControl;
class DrawListRenderer;
struct ImDrawList;
struct ImDrawListSharedData;
struct ImFont;
struct ImFontAtlas;

// Events that controls report to their dialog's callback.
#define EVENT_BUTTON_CLICKED 0x0101
#define EVENT_LISTBOX_ITEM_DBLCLK 0x0701
#define EVENT_LISTBOX_SELECTION 0x0702     // a row became selected (press, drag or arrow key)
#define EVENT_LISTBOX_SELECTION_END 0x0703 // the button that selected a row went up

enum DXUT_CONTROL_TYPE {
    DXUT_CONTROL_BUTTON,
    DXUT_CONTROL_LISTBOX,
    DXUT_CONTROL_STATIC,
    DXUT_CONTROL_PROGRESSBAR,
    DXUT_CONTROL_PLOT,
};

// List-box styles.
#define DXUT_LISTBOX_SINGLE 0
#define DXUT_LISTBOX_MULTISELECTION 1

typedef void(CALLBACK* PCALLBACKDXUTGUIEVENT)(UINT nEvent, int nControlID, CDXUTControl* pControl,
                                              void* pUserContext);

// Drawing resources shared by the dialogs registered with it: the controls' font and the GL objects
// that draw them, made with each device and freed with it.
class CDXUTDialogResourceManager {
  public:
    CDXUTDialogResourceManager();
    ~CDXUTDialogResourceManager();
    CDXUTDialogResourceManager(const CDXUTDialogResourceManager&) = delete;
    CDXUTDialogResourceManager& operator=(const CDXUTDialogResourceManager&) = delete;

    // E_INVALIDARG for a null device, E_FAIL when the GL objects cannot be made.
    HRESULT OnD3D10CreateDevice(ID3D10Device* pd3dDevice);
    HRESULT OnD3D10ResizedSwapChain(ID3D10Device* pd3dDevice,
                                    const DXGI_SURFACE_DESC* pBackBufferSurfaceDesc);
    void OnD3D10ReleasingSwapChain();
    void OnD3D10DestroyDevice();
    // The manager itself takes no message; it returns false.
    bool MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // For the dialogs.
    void RegisterDialog(CDXUTDialog* pDialog);
    void UnregisterDialog(CDXUTDialog* pDialog);
    int GetDialogCount() const { return static_cast<int>(m_Dialogs.size()); }
    bool IsDeviceReady() const { return m_DeviceReady; }
    ImFont* GetFont() const { return m_Font; }
    float GetFontSize() const;
    void* GetFontTexture() const;
    DrawListRenderer& GetRenderer() { return *m_Renderer; }
    ImDrawListSharedData& GetSharedData() { return *m_Shared; }
    UINT GetBackBufferWidth() const { return m_BackBufferWidth; }
    UINT GetBackBufferHeight() const { return m_BackBufferHeight; }

  private:
    std::vector<CDXUTDialog*> m_Dialogs;
    std::unique_ptr<ImFontAtlas> m_Atlas;
    std::unique_ptr<DrawListRenderer> m_Renderer;
    std::unique_ptr<ImDrawListSharedData> m_Shared;
    ImFont* m_Font = nullptr;
    bool m_DeviceReady = false;
    UINT m_BackBufferWidth = 0;
    UINT m_BackBufferHeight = 0;
};

// Base of the controls. Positions are relative to the dialog's top-left corner.
class CDXUTControl {
  public:
    CDXUTControl(CDXUTDialog* pDialog, DXUT_CONTROL_TYPE type);
    virtual ~CDXUTControl() = default;
    CDXUTControl(const CDXUTControl&) = delete;
    CDXUTControl& operator=(const CDXUTControl&) = delete;

    int GetID() const { return m_ID; }
    void SetID(int ID) { m_ID = ID; }
    DXUT_CONTROL_TYPE GetType() const { return m_Type; }
    void SetLocation(int x, int y) { m_x = x, m_y = y; }
    void SetSize(int width, int height) { m_width = width, m_height = height; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool GetEnabled() const { return m_bEnabled; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool GetVisible() const { return m_bVisible; }
    void SetHotkey(UINT nHotkey) { m_nHotkey = nHotkey; }
    UINT GetHotkey() const { return m_nHotkey; }
    void SetUserData(void* pUserData) { m_pUserData = pUserData; }
    void* GetUserData() const { return m_pUserData; }
    bool HasFocus() const { return m_bHasFocus; }
    CDXUTDialog* GetDialog() const { return m_pDialog; }

    // pt is relative to the dialog. Each returns true when the control consumed the message.
    virtual bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam);
    virtual void OnHotkey() {}
    virtual bool CanHaveFocus() const { return false; }
    virtual void OnFocusIn() { m_bHasFocus = true; }
    virtual void OnFocusOut() { m_bHasFocus = false; }
    virtual void OnMouseLeave() {}
    virtual bool ContainsPoint(POINT pt) const;
    // Draws at the dialog's origin (ox, oy) in back-buffer pixels.
    virtual void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) = 0;

  protected:
    CDXUTDialog* m_pDialog;
    DXUT_CONTROL_TYPE m_Type;
    int m_ID = 0;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_bEnabled = true;
    bool m_bVisible = true;
    bool m_bHasFocus = false;
    UINT m_nHotkey = 0;
    void* m_pUserData = nullptr;
};

class CDXUTButton : public CDXUTControl {
  public:
    explicit CDXUTButton(CDXUTDialog* pDialog);

    void SetText(const WCHAR* strText);
    void SetText(const char* strText);
    const std::string& GetTextUtf8() const { return m_Text; }
    bool IsPressed() const { return m_bPressed; }

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void OnHotkey() override;
    bool CanHaveFocus() const override { return m_bVisible && m_bEnabled; }
    void OnFocusOut() override;
    void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) override;

  private:
    std::string m_Text; // UTF-8
    bool m_bPressed = false;
};

// How a static text looks: a plain label, or a message that reports a failure, a success or a
// notice, each with a mark of its own colour at its left edge (a failure also on a red backdrop).
enum class DXUT_STATIC_LOOK { Plain, Error, Success, Notice };

// Text in the control's rectangle, wrapped at its width, on a dark backdrop so that it reads over
// the scene; takes no input.
class CDXUTStatic : public CDXUTControl {
  public:
    explicit CDXUTStatic(CDXUTDialog* pDialog);

    void SetText(const char* strText);
    const std::string& GetTextUtf8() const { return m_Text; }
    void SetLook(DXUT_STATIC_LOOK look) { m_Look = look; }
    DXUT_STATIC_LOOK GetLook() const { return m_Look; }
    // What becomes of a word wider than the control (LongWords::Break by default).
    void SetLongWords(LongWords rule) { m_LongWords = rule; }
    // The height the text takes at the control's width, backdrop included; one line's height
    // while no device has made the font.
    int GetTextHeight() const;
    // The lines as drawn at the control's width, for tests.
    std::vector<std::string> GetDrawnLines() const;
    bool ContainsPoint(POINT) const override { return false; }
    void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) override;

  private:
    std::string m_Text; // UTF-8
    DXUT_STATIC_LOOK m_Look = DXUT_STATIC_LOOK::Plain;
    LongWords m_LongWords = LongWords::Break;
};

// A bar filled in proportion to a value from 0 to 1, with a text centred on it; takes no input.
class CDXUTProgressBar : public CDXUTControl {
  public:
    explicit CDXUTProgressBar(CDXUTDialog* pDialog);

    // Clamped to 0..1.
    void SetValue(float value);
    float GetValue() const { return m_Value; }
    void SetText(const char* strText);
    const std::string& GetTextUtf8() const { return m_Text; }
    bool ContainsPoint(POINT) const override { return false; }
    void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) override;

  private:
    float m_Value = 0;
    std::string m_Text; // UTF-8
};

// Up to two series of values drawn as lines over a dark backdrop, the first in yellow, the second
// in cyan, scaled so that the largest value shown reaches the top; takes no input.
class CDXUTPlot : public CDXUTControl {
  public:
    explicit CDXUTPlot(CDXUTDialog* pDialog);

    // The oldest value first; the newest is drawn at the right edge.
    void SetSeries(int index, const std::vector<float>& values);
    const std::vector<float>& GetSeries(int index) const { return m_Series[index == 1 ? 1 : 0]; }
    bool ContainsPoint(POINT) const override { return false; }
    void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) override;

  private:
    std::vector<float> m_Series[2];
};

struct CDXUTListBoxItem {
    WCHAR strText[256];
    void* pData;
    bool bSelected;
};

class CDXUTListBox : public CDXUTControl {
  public:
    explicit CDXUTListBox(CDXUTDialog* pDialog);
    ~CDXUTListBox() override;

    DWORD GetStyle() const { return m_dwStyle; }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    int GetSize() const { return static_cast<int>(m_Items.size()); }

    // Texts longer than 255 characters are cut. E_OUTOFMEMORY cannot happen here; S_OK always.
    HRESULT AddItem(const WCHAR* wszText, void* pData);
    HRESULT AddItem(const char* szText, void* pData);
    HRESULT InsertItem(int nIndex, const WCHAR* wszText, void* pData);
    void RemoveItem(int nIndex);
    void RemoveAllItems();
    // Null for an index out of range.
    CDXUTListBoxItem* GetItem(int nIndex);
    // Single selection: the selected row or -1; nPreviousSelected is used by multiple selection only,
    // where it returns the next selected row after it.
    int GetSelectedIndex(int nPreviousSelected = -1);
    // GetItem(GetSelectedIndex(nPreviousSelected)): null while no row is selected.
    CDXUTListBoxItem* GetSelectedItem(int nPreviousSelected = -1) {
        return GetItem(GetSelectedIndex(nPreviousSelected));
    }
    // Selects a row (clamped to the list) without an event; -1 clears the selection.
    void SelectItem(int nNewIndex);
    int GetScrollPosition() const { return m_nScrollTop; }
    // After a change of the control's height: the rows shown stay within the list, and the
    // selected row among them.
    void KeepSelectedInView();
    // Pixel height of one row.
    int GetRowHeight() const;
    // Rows that fit into the control's height.
    int GetVisibleRowCount() const;
    // The control's height that shows `rows` rows, borders included.
    int GetHeightForRows(int rows) const;
    // The row under pt (relative to the dialog), or -1 where there is none.
    int RowAt(POINT pt) const;

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    bool CanHaveFocus() const override { return m_bVisible && m_bEnabled; }
    void Render(ImDrawList& list, float ox, float oy, float fElapsedTime) override;

  private:
    void selectAndReport(int row);
    void scrollToShow(int row);

    std::vector<CDXUTListBoxItem> m_Items;
    DWORD m_dwStyle = 0;
    int m_nSelected = -1;
    int m_nScrollTop = 0;
    bool m_bDrag = false;
};

class CDXUTDialog {
  public:
    CDXUTDialog();
    ~CDXUTDialog();
    CDXUTDialog(const CDXUTDialog&) = delete;
    CDXUTDialog& operator=(const CDXUTDialog&) = delete;

    void Init(CDXUTDialogResourceManager* pManager, bool bRegisterDialog = true);
    void SetCallback(PCALLBACKDXUTGUIEVENT pCallback, void* pUserContext = nullptr);

    // E_INVALIDARG when the id is taken or the dialog has no resource manager; the control is then not added.
    HRESULT AddButton(int ID, const WCHAR* strText, int x, int y, int width, int height, UINT nHotkey = 0,
                      bool bIsDefault = false, CDXUTButton** ppCreated = nullptr);
    HRESULT AddButton(int ID, const char* strText, int x, int y, int width, int height, UINT nHotkey = 0,
                      bool bIsDefault = false, CDXUTButton** ppCreated = nullptr);
    HRESULT AddListBox(int ID, int x, int y, int width, int height, DWORD dwStyle = 0,
                       CDXUTListBox** ppCreated = nullptr);
    HRESULT AddStatic(int ID, const char* strText, int x, int y, int width, int height,
                      CDXUTStatic** ppCreated = nullptr);
    HRESULT AddProgressBar(int ID, int x, int y, int width, int height, CDXUTProgressBar** ppCreated = nullptr);
    HRESULT AddPlot(int ID, int x, int y, int width, int height, CDXUTPlot** ppCreated = nullptr);

    CDXUTControl* GetControl(int ID) const;
    CDXUTButton* GetButton(int ID) const;
    CDXUTListBox* GetListBox(int ID) const;
    int GetControlCount() const { return static_cast<int>(m_Controls.size()); }
    CDXUTControl* GetControlAt(int index) const { return m_Controls[static_cast<size_t>(index)].get(); }

    void SetLocation(int x, int y) { m_x = x, m_y = y; }
    void GetLocation(POINT& pt) const { pt.x = m_x, pt.y = m_y; }
    void SetSize(int width, int height) { m_width = width, m_height = height; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool GetVisible() const { return m_bVisible; }
    CDXUTDialogResourceManager* GetManager() const { return m_pManager; }
    // The control under the cursor at the last mouse message, for drawing hover states.
    CDXUTControl* GetMouseOver() const { return m_pMouseOver; }

    // Routes one window message to the controls; true when one of them consumed it. Control events
    // are raised from here, before this returns.
    bool MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // E_FAIL while the resource manager has no device.
    HRESULT OnRender(float fElapsedTime);
    // Draws dialogs of one resource manager in one batch, each over the ones before it, as their
    // OnRender calls in that order would; E_FAIL (drawing none) when one has another manager or
    // the manager has no device.
    static HRESULT OnRenderTogether(CDXUTDialog* const* dialogs, size_t count, float fElapsedTime);

    // Called by the controls.
    void SendEvent(UINT nEvent, bool bTriggeredByUser, CDXUTControl* pControl);
    void RequestFocus(CDXUTControl* pControl);
    void SetCapture(CDXUTControl* pControl);
    void ReleaseCapture(CDXUTControl* pControl);

    // The one control that has the keyboard focus, in whatever dialog; null for none.
    static CDXUTControl* GetFocusControl();
    static void ClearFocus();

  private:
    HRESULT addControl(std::unique_ptr<CDXUTControl> control);
    CDXUTControl* controlAtPoint(POINT pt) const;

    CDXUTDialogResourceManager* m_pManager = nullptr;
    PCALLBACKDXUTGUIEVENT m_pCallbackEvent = nullptr;
    void* m_pCallbackEventUserContext = nullptr;
    std::vector<std::unique_ptr<CDXUTControl>> m_Controls;
    CDXUTControl* m_pCapture = nullptr;
    CDXUTControl* m_pMouseOver = nullptr;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    bool m_bVisible = true;
    // Kept from frame to frame so that its buffers are allocated once.
    std::unique_ptr<ImDrawList> m_DrawList;
};
