// List boxes: rows with text and an item pointer; selection by mouse, drag, wheel and arrow keys.
#include "DXUTgui.h"

#include "control_look.h"
#include "d3dx10_font.h"
#include "text_fit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {
// Keeps a list box's rows, selection and scroll position, handles its input and draws it. The
// mouse and keyboard handlers work out a row index and hand it to selectAndReport, which selects
// through SelectItem and then sends the dialog an event; SelectItem alone sends none. Selection is
// held twice, in m_nSelected and in each row's bSelected flag, and m_nScrollTop is the first row
// shown. RowAt and Render derive row positions from the same border, row height and scroll
// position, so they have to change together.
void copyText(WCHAR (&target)[256], const WCHAR* text) {
    std::wcsncpy(target, text ? text : L"", 255);
    // wcsncpy writes no terminator when the text has 255 characters or more, so the last element
    // is set by hand.
    target[255] = 0;
}
} // namespace

CDXUTListBox::CDXUTListBox(CDXUTDialog* pDialog) : CDXUTControl(pDialog, DXUT_CONTROL_LISTBOX) {}
CDXUTListBox::~CDXUTListBox() = default;

HRESULT CDXUTListBox::AddItem(const WCHAR* wszText, void* pData) {
    CDXUTListBoxItem item{};
    copyText(item.strText, wszText);
    item.pData = pData;
    item.bSelected = false;
    m_Items.push_back(item);
    return S_OK;
}

// 8-bit texts are UTF-8, as file names are; a byte that starts no valid sequence stands for itself.
HRESULT CDXUTListBox::AddItem(const char* szText, void* pData) {
    return AddItem(Utf8ToWideLenient(szText).c_str(), pData);
}

// An index equal to the size appends; anything beyond it is refused.
HRESULT CDXUTListBox::InsertItem(int nIndex, const WCHAR* wszText, void* pData) {
    if (nIndex < 0 || nIndex > GetSize())
        return E_INVALIDARG;
    CDXUTListBoxItem item{};
    copyText(item.strText, wszText);
    item.pData = pData;
    m_Items.insert(m_Items.begin() + nIndex, item);
    // The selection stays with its row: with row 2 selected, an insertion at 2 moves it to 3.
    if (m_nSelected >= nIndex)
        ++m_nSelected;
    return S_OK;
}

void CDXUTListBox::RemoveItem(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    m_Items.erase(m_Items.begin() + nIndex);
    if (m_nSelected == nIndex)
        m_nSelected = -1;
    else if (m_nSelected > nIndex)
        --m_nSelected;
    // With fewer rows than fit, the inner result is negative and the outer max brings it back to
    // 0: 3 rows and room for 5 give -2, then 0.
    m_nScrollTop = std::max(0, std::min(m_nScrollTop, GetSize() - GetVisibleRowCount()));
}

void CDXUTListBox::RemoveAllItems() {
    m_Items.clear();
    m_nSelected = -1;
    m_nScrollTop = 0;
    m_bDrag = false;
}

// The pointer leads into the item vector, so adding, inserting or removing rows can invalidate it.
CDXUTListBoxItem* CDXUTListBox::GetItem(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize())
        return nullptr;
    return &m_Items[static_cast<size_t>(nIndex)];
}

// With multiple selection, start at -1 and pass each result back in until -1 returns. With single
// selection the argument is ignored.
int CDXUTListBox::GetSelectedIndex(int nPreviousSelected) {
    if (m_dwStyle & DXUT_LISTBOX_MULTISELECTION) {
        for (int i = nPreviousSelected + 1; i < GetSize(); ++i)
            if (m_Items[static_cast<size_t>(i)].bSelected)
                return i;
        return -1;
    }
    return m_nSelected;
}

// A negative index clears the selection, and one past the end picks the last row.
void CDXUTListBox::SelectItem(int nNewIndex) {
    if (m_Items.empty() || nNewIndex < 0) {
        m_nSelected = -1;
        for (auto& item : m_Items)
            item.bSelected = false;
        return;
    }
    nNewIndex = std::min(nNewIndex, GetSize() - 1);
    // With multiple selection the other rows keep their flags, and m_nSelected is just the row
    // chosen last.
    if (!(m_dwStyle & DXUT_LISTBOX_MULTISELECTION))
        for (auto& item : m_Items)
            item.bSelected = false;
    m_Items[static_cast<size_t>(nNewIndex)].bSelected = true;
    m_nSelected = nNewIndex;
    scrollToShow(nNewIndex);
}

int CDXUTListBox::GetRowHeight() const {
    return control_look::kListRowHeight;
}

// Counts whole rows only, and at least one, so that paging still moves in a list too low for a
// single row.
int CDXUTListBox::GetVisibleRowCount() const {
    return std::max(1, (m_height - 2 * control_look::kListBorder) / GetRowHeight());
}

int CDXUTListBox::GetHeightForRows(int rows) const {
    return rows * GetRowHeight() + 2 * control_look::kListBorder;
}

// Gives -1 outside the rows, which includes the empty space below the last item.
int CDXUTListBox::RowAt(POINT pt) const {
    if (pt.x < m_x || pt.x >= m_x + m_width)
        return -1;
    const int top = m_y + control_look::kListBorder;
    // Has to come before the division, which rounds towards zero and would turn a point just above
    // the rows into row 0.
    if (pt.y < top)
        return -1;
    const int visibleRow = (pt.y - top) / GetRowHeight();
    if (visibleRow >= GetVisibleRowCount())
        return -1;
    const int row = m_nScrollTop + visibleRow;
    return row < GetSize() ? row : -1;
}

// Scrolls no further than needed. With 5 rows visible from 0, row 7 moves the top to 3, so rows 3
// to 7 show.
void CDXUTListBox::scrollToShow(int row) {
    if (row < m_nScrollTop)
        m_nScrollTop = row;
    else if (row >= m_nScrollTop + GetVisibleRowCount())
        m_nScrollTop = row - GetVisibleRowCount() + 1;
}

void CDXUTListBox::KeepSelectedInView() {
    // The row count or height may have changed since the last scroll, so the position is brought
    // into range before the selected row is shown.
    m_nScrollTop = std::max(0, std::min(m_nScrollTop, GetSize() - GetVisibleRowCount()));
    if (m_nSelected >= 0)
        scrollToShow(m_nSelected);
}

// Selects first, so a handler of the event already finds the new row. It reports even when the row
// is unchanged; callers that want changes only compare beforehand.
void CDXUTListBox::selectAndReport(int row) {
    SelectItem(row);
    m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
}

// A navigation key counts as handled even when the selection is already at the end and nothing is
// sent. With nothing selected, Up and Down both pick row 0.
bool CDXUTListBox::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg != WM_KEYDOWN || m_Items.empty())
        return false;
    const int last = GetSize() - 1;
    const int page = GetVisibleRowCount();
    int row = m_nSelected;
    switch (wParam) {
    case VK_UP:
        row = row < 0 ? 0 : std::max(0, row - 1);
        break;
    case VK_DOWN:
        row = row < 0 ? 0 : std::min(last, row + 1);
        break;
    case VK_PRIOR:
        row = std::max(0, (row < 0 ? 0 : row) - page);
        break;
    case VK_NEXT:
        row = std::min(last, (row < 0 ? 0 : row) + page);
        break;
    case VK_HOME:
        row = 0;
        break;
    case VK_END:
        row = last;
        break;
    default:
        return false;
    }
    if (row != m_nSelected)
        selectAndReport(row);
    return true;
}

bool CDXUTListBox::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_LBUTTONDOWN: {
        const int row = RowAt(pt);
        if (row >= 0) {
            selectAndReport(row);
            m_bDrag = true;
            // Capture keeps moves and the release coming to this list after the pointer has left
            // it.
            m_pDialog->SetCapture(this);
        }
        return true;
    }
    case WM_LBUTTONDBLCLK: {
        // The second press of a double click: a row picked by the first press is reported once
        // more as a double click.
        const int row = RowAt(pt);
        if (row >= 0) {
            if (row != m_nSelected)
                selectAndReport(row);
            m_bDrag = true;
            m_pDialog->SetCapture(this);
            m_pDialog->SendEvent(EVENT_LISTBOX_ITEM_DBLCLK, true, this);
        }
        return true;
    }
    case WM_LBUTTONUP:
        // Without a drag, the press did not start on a row here, so the release is claimed only
        // over the control and no end of selection is reported.
        if (!m_bDrag)
            return ContainsPoint(pt);
        m_bDrag = false;
        m_pDialog->ReleaseCapture(this);
        if (m_nSelected >= 0)
            m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION_END, true, this);
        return true;
    case WM_MOUSEMOVE:
        if (m_bDrag) {
            // Dragging above or below the rows scrolls towards that end.
            int row = RowAt(POINT{std::clamp<LONG>(pt.x, m_x, m_x + m_width - 1), pt.y});
            if (row < 0 && !m_Items.empty()) {
                // Each move steps one row past the visible ones, and selecting it scrolls: with
                // the top at 4, row 3 is selected and becomes the top. Over empty space below the
                // last item neither case applies and row stays -1.
                if (pt.y < m_y + control_look::kListBorder)
                    row = std::max(0, m_nScrollTop - 1);
                else if (pt.y >= m_y + m_height - control_look::kListBorder)
                    row = std::min(GetSize() - 1, m_nScrollTop + GetVisibleRowCount());
            }
            if (row >= 0 && row != m_nSelected)
                selectAndReport(row);
            return true;
        }
        return false;
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        const int maxTop = std::max(0, GetSize() - GetVisibleRowCount());
        // One notch up is a delta of 1 and scrolls three rows: a top of 5 becomes 2. The selection
        // does not move. maxTop is held at 0 or more because clamp needs its bounds in order.
        m_nScrollTop = std::clamp(m_nScrollTop - delta * 3, 0, maxTop);
        return true;
    }
    default:
        return false;
    }
}

void CDXUTListBox::Render(ImDrawList& list, float ox, float oy, float) {
    const ImVec2 a(ox + static_cast<float>(m_x), oy + static_cast<float>(m_y));
    const ImVec2 b(a.x + static_cast<float>(m_width), a.y + static_cast<float>(m_height));
    list.AddRectFilled(a, b, control_look::kListFill, control_look::kRounding);
    list.AddRect(a, b, m_bHasFocus ? control_look::kFocusBorder : control_look::kBorder,
                 control_look::kRounding);

    const ImFont* font = list._Data->Font;
    const float size = list._Data->FontSize;
    const float border = static_cast<float>(control_look::kListBorder);
    const float rowHeight = static_cast<float>(GetRowHeight());
    const int visible = GetVisibleRowCount();
    const bool scrolls = GetSize() > visible;
    // Room for the scroll bar is taken from the rows only when there are more of them than fit.
    const float scrollWidth = scrolls ? 6.0f : 0.0f;
    // Passing true intersects with the clip already in force, so the list cannot draw outside its
    // parent's area. It must be matched by the PopClipRect at the end.
    list.PushClipRect(ImVec2(a.x + border, a.y + border), ImVec2(b.x - border, b.y - border), true);
    for (int i = 0; i < visible && m_nScrollTop + i < GetSize(); ++i) {
        const CDXUTListBoxItem& item = m_Items[static_cast<size_t>(m_nScrollTop + i)];
        const float top = a.y + border + rowHeight * static_cast<float>(i);
        if (item.bSelected)
            list.AddRectFilled(ImVec2(a.x + border, top), ImVec2(b.x - border - scrollWidth, top + rowHeight),
                               control_look::kSelectedRow);
        if (font) {
            // A row too long for the list ends in an ellipsis rather than at the list's edge.
            const float textLeft = a.x + border + control_look::kListTextIndent;
            const float textWidth = b.x - border - scrollWidth - control_look::kListTextIndent - textLeft;
            const std::string text = FitText(font, size, WideToUtf8(item.strText), textWidth);
            const float textTop = top + std::floor((rowHeight - size) / 2);
            list.AddText(font, size, ImVec2(textLeft, textTop),
                         m_bEnabled ? control_look::kText : control_look::kDisabledText, text.c_str());
        }
    }
    if (scrolls) {
        const float trackTop = a.y + border;
        const float trackHeight = static_cast<float>(m_height) - 2 * border;
        // Thumb size and position are shares of the total. For 20 rows with 5 visible and a track
        // of 200, the thumb is 50 high; a top of 10 puts it 100 down, and the last top, 15, ends
        // it exactly at the track's end.
        const float thumbHeight = trackHeight * static_cast<float>(visible) / static_cast<float>(GetSize());
        const float thumbTop =
            trackTop + trackHeight * static_cast<float>(m_nScrollTop) / static_cast<float>(GetSize());
        list.AddRectFilled(ImVec2(b.x - border - scrollWidth + 1, thumbTop),
                           ImVec2(b.x - border, thumbTop + thumbHeight), control_look::kScrollBar, 2.0f);
    }
    list.PopClipRect();
}
