// Dialogs: controls, message routing with focus, capture and hot keys, events and drawing.
#include "DXUTgui.h"

#include "draw_list_renderer.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace {
// Focus is one for the whole program, as there is one keyboard.
CDXUTControl* g_FocusControl = nullptr;

// A message that is neither listed here nor a key message is turned away by MsgProc before its
// lParam is read as a position, so a new kind of mouse message must be added here to reach the
// controls.
bool isMouseMessage(UINT uMsg) {
    switch (uMsg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// WM_CHAR counts as a key so that the focused control receives typed characters, but MsgProc does
// not compare it with hot keys, since its wParam is a character and not a virtual key code.
bool isKeyMessage(UINT uMsg) {
    return uMsg == WM_KEYDOWN || uMsg == WM_KEYUP || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP ||
           uMsg == WM_CHAR;
}
} // namespace

CDXUTControl::CDXUTControl(CDXUTDialog* pDialog, DXUT_CONTROL_TYPE type) : m_pDialog(pDialog), m_Type(type) {}

// False means "not taken", which lets MsgProc go on to look for a hot key.
bool CDXUTControl::HandleKeyboard(UINT, WPARAM, LPARAM) {
    return false;
}
bool CDXUTControl::HandleMouse(UINT, POINT, WPARAM, LPARAM) {
    return false;
}

// The left and top edges belong to the control, the right and bottom ones do not, so neighbours
// that touch never share a pixel. With m_x 10 and m_width 100, x from 10 to 109 is inside and 110
// is not; a control of zero width or height contains no point.
bool CDXUTControl::ContainsPoint(POINT pt) const {
    return pt.x >= m_x && pt.x < m_x + m_width && pt.y >= m_y && pt.y < m_y + m_height;
}

CDXUTDialog::CDXUTDialog() = default;

CDXUTDialog::~CDXUTDialog() {
    // The manager may be destroyed before us at exit, so it is not told; only the focus is dropped.
    for (auto& control : m_Controls)
        if (g_FocusControl == control.get())
            g_FocusControl = nullptr;
}

// Call this with a manager before adding controls: addControl refuses them while m_pManager is
// null. Without bRegisterDialog the dialog still draws through the manager and is just left out of
// its list.
void CDXUTDialog::Init(CDXUTDialogResourceManager* pManager, bool bRegisterDialog) {
    m_pManager = pManager;
    if (pManager && bRegisterDialog)
        pManager->RegisterDialog(this);
}

void CDXUTDialog::SetCallback(PCALLBACKDXUTGUIEVENT pCallback, void* pUserContext) {
    m_pCallbackEvent = pCallback;
    m_pCallbackEventUserContext = pUserContext;
}

// Takes ownership in both cases: an accepted control lives in m_Controls, a refused one is
// destroyed with the argument. The ID must be new to this dialog, because GetControl finds a
// control by ID alone.
HRESULT CDXUTDialog::addControl(std::unique_ptr<CDXUTControl> control) {
    if (!m_pManager || GetControl(control->GetID()))
        return E_INVALIDARG;
    m_Controls.push_back(std::move(control));
    return S_OK;
}

HRESULT CDXUTDialog::AddButton(int ID, const WCHAR* strText, int x, int y, int width, int height,
                               UINT nHotkey, bool, CDXUTButton** ppCreated) {
    auto button = std::make_unique<CDXUTButton>(this);
    // The plain pointer is kept because button is empty once it has been moved into addControl.
    CDXUTButton* raw = button.get();
    raw->SetID(ID);
    raw->SetText(strText);
    raw->SetLocation(x, y);
    raw->SetSize(width, height);
    raw->SetHotkey(nHotkey);
    const HRESULT hr = addControl(std::move(button));
    // After a refusal raw points to a destroyed button, so the caller gets null instead.
    if (ppCreated)
        *ppCreated = SUCCEEDED(hr) ? raw : nullptr;
    return hr;
}

HRESULT CDXUTDialog::AddButton(int ID, const char* strText, int x, int y, int width, int height, UINT nHotkey,
                               bool bIsDefault, CDXUTButton** ppCreated) {
    CDXUTButton* created = nullptr;
    // The wide overload does the creating, with an empty text; the narrow text is set afterwards,
    // and only if the button was accepted, as created is null otherwise.
    const HRESULT hr = AddButton(ID, L"", x, y, width, height, nHotkey, bIsDefault, &created);
    if (created)
        created->SetText(strText);
    if (ppCreated)
        *ppCreated = created;
    return hr;
}

HRESULT CDXUTDialog::AddListBox(int ID, int x, int y, int width, int height, DWORD dwStyle,
                                CDXUTListBox** ppCreated) {
    auto list = std::make_unique<CDXUTListBox>(this);
    CDXUTListBox* raw = list.get();
    raw->SetID(ID);
    raw->SetLocation(x, y);
    raw->SetSize(width, height);
    raw->SetStyle(dwStyle);
    const HRESULT hr = addControl(std::move(list));
    if (ppCreated)
        *ppCreated = SUCCEEDED(hr) ? raw : nullptr;
    return hr;
}

HRESULT CDXUTDialog::AddStatic(int ID, const char* strText, int x, int y, int width, int height,
                               CDXUTStatic** ppCreated) {
    auto text = std::make_unique<CDXUTStatic>(this);
    CDXUTStatic* raw = text.get();
    raw->SetID(ID);
    raw->SetText(strText);
    raw->SetLocation(x, y);
    raw->SetSize(width, height);
    const HRESULT hr = addControl(std::move(text));
    if (ppCreated)
        *ppCreated = SUCCEEDED(hr) ? raw : nullptr;
    return hr;
}

HRESULT CDXUTDialog::AddProgressBar(int ID, int x, int y, int width, int height, CDXUTProgressBar** ppCreated) {
    auto bar = std::make_unique<CDXUTProgressBar>(this);
    CDXUTProgressBar* raw = bar.get();
    raw->SetID(ID);
    raw->SetLocation(x, y);
    raw->SetSize(width, height);
    const HRESULT hr = addControl(std::move(bar));
    if (ppCreated)
        *ppCreated = SUCCEEDED(hr) ? raw : nullptr;
    return hr;
}

CDXUTControl* CDXUTDialog::GetControl(int ID) const {
    for (const auto& control : m_Controls)
        if (control->GetID() == ID)
            return control.get();
    return nullptr;
}

// The type tag is checked before the cast, so an ID that belongs to another kind of control gives
// null, just as an unknown ID does.
CDXUTButton* CDXUTDialog::GetButton(int ID) const {
    CDXUTControl* control = GetControl(ID);
    return control && control->GetType() == DXUT_CONTROL_BUTTON ? static_cast<CDXUTButton*>(control)
                                                                : nullptr;
}

CDXUTListBox* CDXUTDialog::GetListBox(int ID) const {
    CDXUTControl* control = GetControl(ID);
    return control && control->GetType() == DXUT_CONTROL_LISTBOX ? static_cast<CDXUTListBox*>(control)
                                                                 : nullptr;
}

CDXUTControl* CDXUTDialog::controlAtPoint(POINT pt) const {
    // Later controls are drawn on top, so they are hit first. No clipping to the dialog's size.
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it)
        if ((*it)->GetVisible() && (*it)->GetEnabled() && (*it)->ContainsPoint(pt))
            return it->get();
    return nullptr;
}

// Without a registered callback the event is dropped silently. The callback gets the control's ID
// as well as its pointer, so one function can serve the whole dialog.
void CDXUTDialog::SendEvent(UINT nEvent, bool, CDXUTControl* pControl) {
    if (m_pCallbackEvent && pControl)
        m_pCallbackEvent(nEvent, pControl->GetID(), pControl, m_pCallbackEventUserContext);
}

// A control that cannot have the focus leaves it where it was, and asking again for the control
// that has it sends no notifications.
void CDXUTDialog::RequestFocus(CDXUTControl* pControl) {
    if (g_FocusControl == pControl || !pControl->CanHaveFocus())
        return;
    if (g_FocusControl)
        g_FocusControl->OnFocusOut();
    // The global changes last: during both OnFocusOut and OnFocusIn, GetFocusControl still returns
    // the previous holder.
    pControl->OnFocusIn();
    g_FocusControl = pControl;
}

void CDXUTDialog::SetCapture(CDXUTControl* pControl) {
    m_pCapture = pControl;
}

// A control that does not hold the capture changes nothing here, so a late release cannot take it
// from the current holder.
void CDXUTDialog::ReleaseCapture(CDXUTControl* pControl) {
    if (m_pCapture == pControl)
        m_pCapture = nullptr;
}

CDXUTControl* CDXUTDialog::GetFocusControl() {
    return g_FocusControl;
}

void CDXUTDialog::ClearFocus() {
    if (g_FocusControl)
        g_FocusControl->OnFocusOut();
    g_FocusControl = nullptr;
}

// Returns true when the message was taken. A hidden dialog takes nothing, not even its hot keys.
// Keys go to the focused control and then to hot keys; the mouse goes to the capturing control or
// else to the topmost one under the pointer.
bool CDXUTDialog::MsgProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_bVisible)
        return false;

    if (isKeyMessage(uMsg)) {
        // The focused control has the first say; what it does not take may be a hot key.
        if (g_FocusControl && g_FocusControl->GetDialog() == this && g_FocusControl->GetEnabled() &&
            g_FocusControl->GetVisible() && g_FocusControl->HandleKeyboard(uMsg, wParam, lParam))
            return true;
        // Bit 30 marks auto-repeat: holding F3 must not switch devices over and over.
        const bool repeat = (static_cast<uintptr_t>(lParam) & (1u << 30)) != 0;
        if ((uMsg == WM_KEYDOWN || uMsg == WM_SYSKEYDOWN) && !repeat) {
            // The first control added wins when two share a hot key, the reverse of the order in
            // controlAtPoint. A hot key of 0 means none, and disabled or hidden controls are
            // passed over.
            for (const auto& control : m_Controls) {
                if (control->GetHotkey() != 0 && control->GetHotkey() == wParam && control->GetEnabled() &&
                    control->GetVisible()) {
                    control->OnHotkey();
                    return true;
                }
            }
        }
        return false;
    }

    if (!isMouseMessage(uMsg))
        return false;

    // Controls are placed relative to the dialog, so its position is taken off: with m_x at 200, a
    // mouse x of 250 becomes 50. The macros keep the sign, so positions left of or above the
    // window stay negative.
    POINT pt{GET_X_LPARAM(lParam) - m_x, GET_Y_LPARAM(lParam) - m_y};

    // A control that holds the capture (a pressed button, a list being dragged) sees the mouse
    // wherever it goes, also outside the window.
    if (m_pCapture)
        return m_pCapture->HandleMouse(uMsg, pt, wParam, lParam);

    // While a control holds the capture this part is not reached, so a control the pointer has
    // left hears of it with the first mouse message after the release.
    CDXUTControl* hit = controlAtPoint(pt);
    if (hit != m_pMouseOver) {
        if (m_pMouseOver)
            m_pMouseOver->OnMouseLeave();
        m_pMouseOver = hit;
    }
    if (!hit) {
        // A click beside every control of the dialog takes the focus away from its controls.
        if ((uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) && g_FocusControl &&
            g_FocusControl->GetDialog() == this)
            ClearFocus();
        return false;
    }
    // The focus moves before the control handles the click, so its handler already finds the focus
    // settled.
    if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK)
        RequestFocus(hit);
    return hit->HandleMouse(uMsg, pt, wParam, lParam);
}

HRESULT CDXUTDialog::OnRender(float fElapsedTime) {
    CDXUTDialog* self = this;
    return OnRenderTogether(&self, 1, fElapsedTime);
}

// The dialogs' controls go into the first one's draw list, in order, and are drawn as one list:
// one upload, and a draw for each change of clip rectangle or texture rather than for each dialog.
HRESULT CDXUTDialog::OnRenderTogether(CDXUTDialog* const* dialogs, size_t count, float fElapsedTime) {
    // An empty array must be turned away first, because dialogs[0] supplies both the manager and
    // the draw list.
    if (count == 0)
        return S_OK;
    CDXUTDialogResourceManager* manager = dialogs[0]->m_pManager;
    // Each dialog is checked before anything is recorded, hidden ones included, so one dialog with
    // another manager fails the whole call. The null test comes first because manager is
    // dialogs[0]'s own pointer and may be null.
    for (size_t i = 0; i < count; ++i)
        if (!dialogs[i]->m_pManager || dialogs[i]->m_pManager != manager || !manager->IsDeviceReady())
            return E_FAIL;
    ImDrawListSharedData& shared = manager->GetSharedData();
    const ImVec2 viewport = CurrentViewportSize();
    // Set before PushClipRectFullScreen below, which reads it from the shared data; the clip thus
    // follows the current viewport.
    shared.ClipRectFullscreen = ImVec4(0, 0, viewport.x, viewport.y);
    std::unique_ptr<ImDrawList>& own = dialogs[0]->m_DrawList;
    // An ImDrawList keeps a pointer to its shared data, so a list made for another manager cannot
    // be reused. Otherwise it is kept between frames, with its buffers' memory.
    if (!own || own->_Data != &shared)
        own = std::make_unique<ImDrawList>(&shared);
    ImDrawList& list = *own;
    list._ResetForNewFrame();
    list.PushClipRectFullScreen();
    // The font texture must be current before controls add geometry, since text and plain fills
    // both take their texels from the atlas.
    list.PushTextureID(manager->GetFontTexture());
    // Array order decides what overlaps: a later dialog covers an earlier one, and within a dialog
    // a later control covers an earlier one, matching controlAtPoint.
    for (size_t i = 0; i < count; ++i) {
        const CDXUTDialog& dialog = *dialogs[i];
        if (!dialog.m_bVisible)
            continue;
        for (const auto& control : dialog.m_Controls)
            if (control->GetVisible())
                control->Render(list, static_cast<float>(dialog.m_x), static_cast<float>(dialog.m_y), fElapsedTime);
    }
    list.PopTextureID();
    // Up to here the controls have only recorded geometry; this call draws it for all the dialogs
    // at once.
    manager->GetRenderer().render(list);
    return S_OK;
}
