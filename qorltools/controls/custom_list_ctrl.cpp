#include "qorltools/controls/custom_list_ctrl.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <vector>

#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"

IMPLEMENT_DYNCREATE(CCustomListCtrl, CMFCListCtrl)

namespace {

constexpr int kScrollZone = 20;
constexpr COLORREF kMarkColor = 0xFF0000;

// The ordering that places the selected block at the insertion index and
// keeps the relative order of the other items.
struct ReorderContext {
  std::vector<bool> selected;
  int insert;
};

int CompareForReorder(LPARAM a, LPARAM b, LPARAM context) {
  const auto* c = reinterpret_cast<const ReorderContext*>(context);
  const bool sa = c->selected[size_t(a)], sb = c->selected[size_t(b)];
  if (sa == sb) return a < b ? -1 : a > b ? 1 : 0;
  // An unselected item goes after the block when it lies at or beyond the insertion index.
  if (sa) return b >= c->insert ? -1 : 1;
  return a >= c->insert ? 1 : -1;
}

std::wstring Lower(std::wstring s) {
  for (wchar_t& ch : s) ch = wchar_t(std::towlower(wint_t(ch)));
  return s;
}

}  // namespace

CCustomListCtrl::~CCustomListCtrl() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CCustomListCtrl::SetFlag(int flag, int on) {
  if (on)
    m_flags |= flag;
  else
    m_flags &= ~flag;
}

// ---- Custom drawing ----

BOOL CCustomListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == NM_CUSTOMDRAW) {
      *result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      return TRUE;
    }
    if (header->code == LVN_BEGINDRAG) {
      SetFlag(CUSTOMLIST_DRAGGING | CUSTOMLIST_BUTTON_DRAG, 1);
      *result = 0;
      return TRUE;
    }
  }
  return CMFCListCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CCustomListCtrl::CustomDraw(NMLVCUSTOMDRAW* cd) {
  CDC* dc = CDC::FromHandle(cd->nmcd.hdc);
  const int item = int(cd->nmcd.dwItemSpec);
  const UINT state = cd->nmcd.uItemState;
  const LPARAM data = cd->nmcd.lItemlParam;
  LRESULT answer = 0;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      m_savedItemFont = m_savedCellFont = nullptr;
      m_topItemCache = -1;
      m_lowestPainted = GetItemCount() - 1;
      if (IsDraw() && OnDraw(dc)) answer |= CDRF_SKIPDEFAULT;
      if (IsNotifyPostPaint()) answer |= CDRF_NOTIFYPOSTPAINT;
      if (IsNotifyItemDraw()) answer |= CDRF_NOTIFYITEMDRAW;
      return answer;
    case CDDS_POSTPAINT:
      if (IsPostDraw()) OnPostDraw(dc);
      return 0;
    case CDDS_ITEMPREPAINT: {
      CRect client;
      GetClientRect(&client);
      if (cd->nmcd.rc.bottom <= 0 || cd->nmcd.rc.top >= client.bottom) return CDRF_SKIPDEFAULT;
      m_lowestPainted = std::min(m_lowestPainted, item);
      const COLORREF text = TextColorForItem(item, state, data), back = BkColorForItem(item, state, data);
      if (text != CLR_DEFAULT) cd->clrText = text;
      if (back != CLR_DEFAULT) cd->clrTextBk = back;
      if (CFont* font = FontForItem(item, state, data)) {
        m_savedItemFont = dc->SelectObject(font->m_hObject);
        answer |= CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT;
      }
      if (IsItemDraw(item, state, data) && OnItemDraw(dc, item, state, data)) answer |= CDRF_SKIPDEFAULT;
      if (IsNotifyItemPostPaint(item, state, data)) answer |= CDRF_NOTIFYPOSTPAINT;
      if (IsNotifySubItemDraw(item, state, data)) answer |= CDRF_NOTIFYSUBITEMDRAW;
      return answer;
    }
    case CDDS_ITEMPOSTPAINT:
      if (m_savedItemFont != nullptr) {
        dc->SelectObject(m_savedItemFont);
        m_savedItemFont = nullptr;
      }
      if (IsItemPostDraw()) OnItemPostDraw(dc, item, state, data);
      return 0;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const int column = cd->iSubItem;
      const COLORREF text = TextColorForSubItem(item, column, state, data);
      const COLORREF back = BkColorForSubItem(item, column, state, data);
      if (text != CLR_DEFAULT) cd->clrText = text;
      if (back != CLR_DEFAULT) cd->clrTextBk = back;
      if (CFont* font = FontForSubItem(item, column, state, data)) {
        m_savedCellFont = dc->SelectObject(font->m_hObject);
        answer |= CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT;
      }
      if (IsSubItemDraw(item, column, state, data) && OnSubItemDraw(dc, item, column, state, data))
        answer |= CDRF_SKIPDEFAULT;
      if (IsNotifySubItemPostPaint(item, column, state, data)) answer |= CDRF_NOTIFYPOSTPAINT;
      return answer;
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
      if (m_savedCellFont != nullptr) {
        dc->SelectObject(m_savedCellFont);
        m_savedCellFont = nullptr;
      }
      if (IsSubItemPostDraw()) OnSubItemPostDraw(dc, item, cd->iSubItem, state, data);
      return 0;
    default: return 0;
  }
}

int CCustomListCtrl::OnItemPostDraw(CDC* dc, int item, UINT, LPARAM) {
  if (item != m_markedItem || !(m_markFlags & (LISTMARK_BEFORE | LISTMARK_AFTER))) return 0;
  CRect r;
  if (!CListCtrl::GetItemRect(item, &r, LVIR_BOUNDS)) return 0;
  const bool icons = GetView() == LV_VIEW_ICON;
  if (m_markFlags & LISTMARK_BEFORE)
    icons ? dc->FillSolidRect(r.left, r.top, 2, r.Height(), kMarkColor) : dc->FillSolidRect(r.left, r.top, r.Width(), 2, kMarkColor);
  if (m_markFlags & LISTMARK_AFTER)
    icons ? dc->FillSolidRect(r.right - 2, r.top, 2, r.Height(), kMarkColor)
          : dc->FillSolidRect(r.left, r.bottom - 2, r.Width(), 2, kMarkColor);
  return 0;
}

void CCustomListCtrl::SpecificDraw(int item, int markFlags) {
  m_markedItem = item;
  m_markFlags = markFlags;
  CRect r;
  if (item >= 0 && CListCtrl::GetItemRect(item, &r, LVIR_BOUNDS)) InvalidateRect(&r, (markFlags & LISTMARK_ERASE) != 0);
}

// ---- The insertion mark and dragging ----

void CCustomListCtrl::SetInsertionMark(int item, int before) {
  if (!IsFlagSet(CUSTOMLIST_REORDER) || IsFlagSet(CUSTOMLIST_REORDER_REFUSED)) return;
  if (item == m_insertionMark && (before != 0) == (m_markBefore != 0)) return;
  if (m_insertionMark >= 0) SpecificDraw(m_insertionMark, LISTMARK_ERASE);
  m_insertionMark = item;
  m_markBefore = before;
  if (item < 0) return;
  SpecificDraw(item, before ? LISTMARK_BEFORE : LISTMARK_AFTER);
}

void CCustomListCtrl::RemoveMark() {
  if (m_insertionMark >= 0) SpecificDraw(m_insertionMark, LISTMARK_ERASE);
  m_insertionMark = -1;
  m_markBefore = 1;
}

int CCustomListCtrl::GetInsertionMark() const {
  if (m_insertionMark < 0) return -1;
  return m_insertionMark + (m_markBefore ? 0 : 1);
}

void CCustomListCtrl::BeginDrag() {
  if (IsDragging()) return;
  m_insertionMark = -1;
  m_markBefore = 1;
  SetFlag(CUSTOMLIST_DRAGGING | CUSTOMLIST_ASK_ORDER_BEGIN, 1);
  SetFlag(CUSTOMLIST_REORDER_REFUSED, 0);
  m_scrollTicks = 0;
  m_dragTimer = SetTimer(kListDragTimer, 75);
}

void CCustomListCtrl::EndDrag() {
  if (!IsDragging()) return;
  KillTimer(kListDragTimer);
  m_dragTimer = UINT_PTR(-1);
  if (IsFlagSet(CUSTOMLIST_REORDER) && !IsFlagSet(CUSTOMLIST_REORDER_REFUSED)) MoveSelectedItemsToInsertionMark();
  RemoveMark();
  SetFlag(CUSTOMLIST_DRAGGING | CUSTOMLIST_BUTTON_DRAG | CUSTOMLIST_ASK_ORDER_BEGIN, 0);
}

void CCustomListCtrl::OnDragOver(const CPoint& point, DWORD effect) {
  if (!IsDragging() || !IsFlagSet(CUSTOMLIST_REORDER) || IsFlagSet(CUSTOMLIST_REORDER_REFUSED)) return;
  if (effect != 2) {
    RemoveMark();
    return;
  }
  if (IsFlagSet(CUSTOMLIST_ASK_ORDER_BEGIN) && !OrderChangeBegin()) {
    RemoveMark();
    SetFlag(CUSTOMLIST_REORDER_REFUSED, 1);
    return;
  }
  UINT flags = 0;
  const int hit = HitTest(point, &flags);
  if (hit >= 0) {
    SetInsertionMark(hit, 1);
    return;
  }
  // Over empty space: the nearest item; only the last one takes a mark after it.
  const int count = GetItemCount();
  int nearest = -1;
  long long best = LLONG_MAX;
  for (int i = std::max(0, GetTopIndex()); i < count; ++i) {
    CRect r;
    if (!CListCtrl::GetItemRect(i, &r, LVIR_BOUNDS)) continue;
    const long long dx = point.x < r.left ? r.left - point.x : point.x >= r.right ? point.x - r.right + 1 : 0;
    const long long dy = point.y < r.top ? r.top - point.y : point.y >= r.bottom ? point.y - r.bottom + 1 : 0;
    const long long d = dx * dx + dy * dy;
    if (d < best) best = d, nearest = i;
  }
  if (nearest >= 0 && nearest == count - 1) SetInsertionMark(nearest, 0);
}

bool CCustomListCtrl::IsMouseInClientRect() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (::WindowFromPoint(cursor) != m_hWnd) return false;
  ::ScreenToClient(m_hWnd, &cursor);
  CRect client;
  GetClientRect(&client);
  return client.PtInRect(CPoint(cursor.x, cursor.y)) != 0;
}

void CCustomListCtrl::OnDragTimer() {
  if (!IsDragging()) return;
  ++m_scrollTicks;
  if (IsFlagSet(CUSTOMLIST_BUTTON_DRAG) && ::GetAsyncKeyState(VK_LBUTTON) >= 0) {
    EndDrag();
    return;
  }
  if (IsFlagSet(CUSTOMLIST_REORDER) && !IsMouseInClientRect()) {
    if (!IsFlagSet(CUSTOMLIST_REORDER_REFUSED)) RemoveMark();
    return;
  }
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  PerformScroll(CPoint(cursor.x, cursor.y));
}

void CCustomListCtrl::PerformScroll(const CPoint& point) {
  CRect client;
  GetClientRect(&client);
  auto due = [&](int distance) { return m_scrollTicks % (std::max(0, distance) / 5 + 1) == 0; };
  if (point.y < client.top + kScrollZone) {
    if (due(point.y - client.top)) SendMessage(WM_VSCROLL, SB_LINEUP);
  } else if (point.y > client.bottom - kScrollZone) {
    if (due(client.bottom - point.y)) SendMessage(WM_VSCROLL, SB_LINEDOWN);
  } else if (point.x < client.left + kScrollZone) {
    if (due(point.x - client.left)) SendMessage(WM_HSCROLL, SB_LINELEFT);
  } else if (point.x > client.right - kScrollZone) {
    if (due(client.right - point.x)) SendMessage(WM_HSCROLL, SB_LINERIGHT);
  }
}

int CCustomListCtrl::MoveSelectedItemsToInsertionMark() {
  const int insert = GetInsertionMark();
  if (insert < 0) return 0;
  if (GetSelectedCount() > 0 && OrderChangeEnd() && IsMouseInClientRect()) {
    int lowest = INT_MAX, highest = -1, count = 0;
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) {
      lowest = std::min(lowest, i);
      highest = std::max(highest, i);
      ++count;
    }
    const int first = std::min(insert, lowest);
    const int last = insert > highest ? insert - 1 : highest;
    if (count > 0 && count != last - first + 1) {
      SelectedItemOrderChanged(insert, first, last, count);
      return 1;
    }
  }
  RemoveMark();
  return 0;
}

void CCustomListCtrl::SelectedItemOrderChanged(int insertIndex, int, int, int) {
  ReorderContext context;
  const int count = GetItemCount();
  context.selected.resize(size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) context.selected[size_t(i)] = GetItemState(i, LVIS_SELECTED) != 0;
  context.insert = insertIndex;
  SortItemsEx(&CompareForReorder, DWORD_PTR(&context));
}

void CCustomListCtrl::SelectItems(_LIST_SELECTION_MODE mode) {
  if (mode != LIST_SELECT_ALL && mode != LIST_DESELECT_ALL && mode != LIST_INVERT_ALL) return;
  const int count = GetItemCount();
  for (int i = 0; i < count; ++i) {
    const bool on = mode == LIST_SELECT_ALL || (mode == LIST_INVERT_ALL && !GetItemState(i, LVIS_SELECTED));
    SetItemState(i, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
}

LRESULT CCustomListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (IsDragging())
        OnDragOver(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), (::GetKeyState(VK_CONTROL) < 0) ? 2 : 1);
      break;
    case WM_TIMER:
      if (wParam == kListDragTimer) {
        OnDragTimer();
        return 0;
      }
      break;
    default: break;
  }
  return CMFCListCtrl::WindowProc(message, wParam, lParam);
}

// ---- Search and hit-testing ----

CXTString<wchar_t> CCustomListCtrl::GetItemText(int item, int column) const {
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = buffer.data();
    lv.cchTextMax = int(buffer.size());
    const int length = int(SendMessage(LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&lv)));
    if (length < int(buffer.size()) - 1) {
      buffer.resize(size_t(std::max(0, length)));
      return CXTString<wchar_t>(buffer.c_str());
    }
    buffer.assign(buffer.size() * 2, L'\0');
  }
}

int CCustomListCtrl::FindItemByTxt(const CXTString<wchar_t>& text, int ignoreCase, int column, int start) {
  const int count = GetItemCount();
  if (start < -1 || start >= count) start = -1;
  const std::wstring wanted = ignoreCase ? Lower(static_cast<const wchar_t*>(text)) : std::wstring(static_cast<const wchar_t*>(text));
  auto matches = [&](int i) {
    const CXTString<wchar_t> t = GetItemText(i, column);
    const std::wstring s = static_cast<const wchar_t*>(t);
    return (ignoreCase ? Lower(s) : s) == wanted;
  };
  for (int i = start + 1; i < count; ++i)
    if (matches(i)) return i;
  if (start != -1)
    for (int i = 0; i <= start; ++i)
      if (matches(i)) return i;
  return -1;
}

int CCustomListCtrl::GetFocusedItem() const { return GetNextItem(-1, LVNI_FOCUSED); }

int CCustomListCtrl::CellRectFromPoint(const CPoint& point, RECT* cell, int* column) {
  if (GetView() != LV_VIEW_DETAILS) {
    const int item = HitTest(point);
    if (item < 0) return -1;
    if (column != nullptr) *column = 0;
    if (cell != nullptr) CListCtrl::GetItemRect(item, cell, LVIR_BOUNDS);
    return item;
  }
  CRect client;
  GetClientRect(&client);
  const int top = GetTopIndex();
  const int last = std::min(GetItemCount(), top + GetCountPerPage() + 1);
  const int columns = GetHeaderCtrl().GetItemCount();
  for (int i = std::max(0, top); i < last; ++i) {
    CRect row;
    if (!CListCtrl::GetItemRect(i, &row, LVIR_BOUNDS) || point.y < row.top || point.y >= row.bottom) continue;
    int left = row.left;
    for (int c = 0; c < columns; ++c) {
      const int width = GetColumnWidth(c);
      if (point.x >= left && point.x < left + width) {
        if (column != nullptr) *column = c;
        if (cell != nullptr) *cell = RECT{left, row.top, std::min<LONG>(left + width, client.right), row.bottom};
        return i;
      }
      left += width;
    }
    return -1;
  }
  return -1;
}

int CCustomListCtrl::GetTopLeftItem() {
  if (GetItemCount() == 0) return -1;
  if (m_topItemCache >= 0) return m_topItemCache;
  int answer = 0;
  for (int i = std::min(m_lowestPainted, GetItemCount()) - 1; i >= 0; --i) {
    CRect r;
    if (CListCtrl::GetItemRect(i, &r, LVIR_ICON) && r.bottom < 0) {
      answer = i + 1;
      break;
    }
  }
  m_topItemCache = answer;
  return answer;
}
