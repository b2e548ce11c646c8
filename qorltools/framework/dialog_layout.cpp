// The layout half of the dialog layer: the reference layout of the
// controls, queued modifications applied against it, resizable controls,
// text-sized controls, draggable child dialogs and the dialog position.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cwchar>
#include <vector>

#include "qorltools/framework/separator_ctrl.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/framework/drawing_helpers.h"

namespace {

constexpr int kSeparatorPlacedHeight = 20;
constexpr int kSeparatorTitleLine = 30;
constexpr int kSeparatorContainsTop = 12;
constexpr int kSeparatorGripWidth = 40;
constexpr int kMinimumStretchedWidth = 20;

bool IsSeparator(HWND hwnd) { return dynamic_cast<CSeparatorCtrl*>(CWnd::FromHandlePermanent(hwnd)) != nullptr; }

bool HasVisibleStyle(HWND hwnd) { return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

int Height(const RECT& r) { return r.bottom - r.top; }
int Width(const RECT& r) { return r.right - r.left; }

void Place(HWND hwnd, const RECT& r) {
  ::SetWindowPos(hwnd, nullptr, r.left, r.top, Width(r), Height(r),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING | SWP_NOREDRAW);
}

// The rectangle of a window in the client coordinates of its parent.
RECT RectInParent(HWND hwnd, HWND parent) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT AsWindowRect(RECT r, HWND dialog) {
  ::AdjustWindowRectEx(&r, DWORD(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       DWORD(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  return r;
}

}  // namespace

DlgControlInfo* CDefaultDlg::InfoOf(HWND control) {
  for (auto& [hwnd, info] : m_controls)
    if (hwnd == control) return &info;
  return nullptr;
}

const DlgControlInfo* CDefaultDlg::InfoOf(HWND control) const {
  for (const auto& [hwnd, info] : m_controls)
    if (hwnd == control) return &info;
  return nullptr;
}

DlgControlInfo CDefaultDlg::GetControlInfo(unsigned id) const {
  const DlgControlInfo* info = InfoOf(Control(id));
  return info != nullptr ? *info : DlgControlInfo{};
}

void CDefaultDlg::OnInitDialogChangeItems() {
  m_controls.clear();
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    DlgControlInfo info;
    info.reference = info.layout = info.placed = RectInParent(child, dialog);
    info.flags = HasVisibleStyle(child) ? unsigned(DLG_CTRL_VISIBLE) : 0u;
    m_controls.emplace_back(child, info);
  }
  SetFlags(DLG_FLAG_MODIFIED_LAYOUT, false);
}

void CDefaultDlg::RestoreDialogState(bool keepVisibility) {
  if (!IsFlagSet(DLG_FLAG_MODIFIED_LAYOUT)) return;
  for (auto& [hwnd, info] : m_controls) {
    info.layout = info.placed = info.reference;
    Place(hwnd, info.reference);
    if (!keepVisibility) ::ShowWindow(hwnd, (info.flags & DLG_CTRL_VISIBLE) != 0 ? SW_SHOWNA : SW_HIDE);
  }
  SetFlags(DLG_FLAG_MODIFIED_LAYOUT, false);
}

bool CDefaultDlg::IsControlBelow(CWnd* a, CWnd* b, bool overlap) const {
  const DlgControlInfo* ia = InfoOf(a != nullptr ? a->m_hWnd : nullptr);
  const DlgControlInfo* ib = InfoOf(b != nullptr ? b->m_hWnd : nullptr);
  if (ia == nullptr || ib == nullptr || ib->reference.top <= ia->reference.top) return false;
  return !overlap || (ib->reference.left < ia->reference.right && ia->reference.left < ib->reference.right);
}

bool CDefaultDlg::IsControlRight(CWnd* a, CWnd* b, bool overlap) const {
  const DlgControlInfo* ia = InfoOf(a != nullptr ? a->m_hWnd : nullptr);
  const DlgControlInfo* ib = InfoOf(b != nullptr ? b->m_hWnd : nullptr);
  if (ia == nullptr || ib == nullptr || ib->reference.left < ia->reference.right) return false;
  return !overlap || (ib->reference.top < ia->reference.bottom && ia->reference.top < ib->reference.bottom);
}

bool CDefaultDlg::IsControlBetween(CWnd* a, CWnd* b) const {
  const DlgControlInfo* ia = InfoOf(a != nullptr ? a->m_hWnd : nullptr);
  const DlgControlInfo* ib = InfoOf(b != nullptr ? b->m_hWnd : nullptr);
  if (ia == nullptr || ib == nullptr || ia == ib) return false;
  return ia->reference.top < ib->reference.top && ib->reference.bottom <= ia->reference.bottom;
}

CWnd* CDefaultDlg::FindControl(CWnd* control, bool visibleOnly, bool above) const {
  const DlgControlInfo* own = InfoOf(control != nullptr ? control->m_hWnd : nullptr);
  if (own == nullptr) return control;
  HWND best = nullptr;
  RECT client{};
  ::GetClientRect(DialogWindow(), &client);
  int bestEdge = above ? INT_MIN : client.bottom;
  for (const auto& [hwnd, info] : m_controls) {
    if (hwnd == control->m_hWnd || (visibleOnly && !HasVisibleStyle(hwnd))) continue;
    if (above) {
      int bottom = info.reference.bottom;
      if (IsSeparator(hwnd) && IsControlBetween(CWnd::FromHandle(hwnd), control))
        bottom = info.reference.top + kSeparatorContainsTop;
      if (bottom <= own->reference.top && bottom > bestEdge) bestEdge = bottom, best = hwnd;
    } else if (info.reference.top >= own->reference.bottom && info.reference.top < bestEdge) {
      bestEdge = info.reference.top, best = hwnd;
    }
  }
  return best != nullptr ? CWnd::FromHandle(best) : control;
}

void CDefaultDlg::ModifyControl(unsigned id, unsigned flags, int value) {
  HWND control = Control(id);
  if (control == nullptr) return;
  if ((flags & (DLG_MOD_COLLAPSE_GROUP | DLG_MOD_FOLD | DLG_MOD_FOLD_HEIGHT)) != 0)
    for (const auto& [hwnd, info] : m_controls)
      if (IsControlBetween(CWnd::FromHandle(control), CWnd::FromHandle(hwnd)))
        m_modifications.push_back({DLG_MOD_HIDE, unsigned(::GetDlgCtrlID(hwnd)), -1});
  m_modifications.push_back({flags, id, value});
}

void CDefaultDlg::ModifyControls(unsigned flags, ...) {
  va_list args;
  va_start(args, flags);
  for (unsigned id = va_arg(args, unsigned); id != 0; id = va_arg(args, unsigned)) ModifyControl(id, flags, -1);
  va_end(args);
}

void CDefaultDlg::SetResizableControls(int horizontal, ...) {
  va_list args;
  va_start(args, horizontal);
  for (unsigned id = va_arg(args, unsigned); id != 0; id = va_arg(args, unsigned)) {
    const int weight = va_arg(args, int);
    DlgControlInfo* info = InfoOf(Control(id));
    if (info == nullptr) continue;
    if (horizontal) {
      info->flags |= DLG_CTRL_STRETCH_X;
      info->horizontalWeight = weight;
      SetFlags(DLG_FLAG_FILL_WIDTH, true);
    } else {
      info->flags |= DLG_CTRL_STRETCH_Y;
      info->verticalWeight = weight;
      SetFlags(DLG_FLAG_FILL_HEIGHT, true);
    }
  }
  va_end(args);
}

void CDefaultDlg::SetControlFlag(unsigned id, unsigned bits, bool on) {
  if (DlgControlInfo* info = InfoOf(Control(id))) info->flags = on ? (info->flags | bits) : (info->flags & ~bits);
}

void CDefaultDlg::SetRedraw(bool on) {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return;
  if (!on) {
    if (m_redrawDepth++ == 0) {
      m_redrawWasHidden = ::IsWindowVisible(dialog) ? 0 : 1;
      if (!m_redrawWasHidden) ::SendMessageW(dialog, WM_SETREDRAW, FALSE, 0);
    }
    return;
  }
  if (m_redrawDepth == 0 || --m_redrawDepth != 0) return;
  if (!m_redrawWasHidden) ::SendMessageW(dialog, WM_SETREDRAW, TRUE, 0);
  ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CDefaultDlg::ShowControlAndResizeDlg(unsigned flags, unsigned id, int value) {
  HWND control = Control(id);
  DlgControlInfo* own = InfoOf(control);
  if (own == nullptr) return;
  if ((flags & (DLG_MOD_COLLAPSE | DLG_MOD_COLLAPSE_GROUP)) != 0) ::ShowWindow(control, SW_HIDE);
  if ((own->flags & DLG_CTRL_VISIBLE) == 0) return;
  const bool separator = IsSeparator(control);
  int gap = 0;
  if ((flags & (DLG_MOD_COLLAPSE | DLG_MOD_COLLAPSE_GROUP | DLG_MOD_FOLD)) != 0) {
    CWnd* self = CWnd::FromHandle(control);
    CWnd* above = FindControl(self, false, true);
    if (above->m_hWnd != control && !(IsSeparator(above->m_hWnd) && IsControlBetween(above, self)))
      gap = own->reference.top - InfoOf(above->m_hWnd)->reference.bottom;
    if ((flags & DLG_MOD_REDUCE_GAP) != 0) gap -= value;
  }
  int shift = -Height(own->layout) - gap;
  if ((flags & (DLG_MOD_COLLAPSE | DLG_MOD_COLLAPSE_GROUP | DLG_MOD_FOLD)) != 0) {
    // Controls side by side in one row, or rows that overlap, close their
    // common space once: only the part of this one's rows not closed yet.
    const int from = own->reference.top - gap, to = own->reference.top + Height(own->layout);
    std::vector<std::pair<int, int>> open{{from, to}};
    for (const auto& [closedFrom, closedTo] : m_closedRows) {
      std::vector<std::pair<int, int>> rest;
      for (const auto& [a, b] : open) {
        if (closedTo <= a || closedFrom >= b) {
          rest.emplace_back(a, b);
          continue;
        }
        if (a < closedFrom) rest.emplace_back(a, closedFrom);
        if (closedTo < b) rest.emplace_back(closedTo, b);
      }
      open = std::move(rest);
    }
    int closedAlready = to - from;
    for (const auto& [a, b] : open) closedAlready -= b - a;
    shift += closedAlready;
    if (from < to) m_closedRows.emplace_back(from, to);
  }
  if (separator && (flags & DLG_MOD_FOLD) != 0) shift += kSeparatorTitleLine;
  // The value of 0x100 has reduced the gap already; otherwise it is a new height.
  if (value != -1 && (flags & DLG_MOD_REDUCE_GAP) == 0) shift += value;
  const int top = own->reference.top;
  for (auto& [hwnd, info] : m_controls)
    if (hwnd != control && HasVisibleStyle(hwnd) && info.reference.top > top) ::OffsetRect(&info.layout, 0, shift);
  if ((flags & (DLG_MOD_FOLD_HEIGHT | DLG_MOD_HEIGHT)) != 0 && value != -1) own->layout.bottom = own->layout.top + value;
}

void CDefaultDlg::DoControlModification(bool collapseEmptyGroups) {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) {
    m_modifications.clear();
    return;
  }
  SetRedraw(false);
  RestoreDialogState(false);
  m_closedRows.clear();
  if (collapseEmptyGroups) {
    std::vector<unsigned> hidden;
    auto remove = [&](unsigned id) { std::erase(hidden, id); };
    for (const auto& [hwnd, info] : m_controls)
      if (!HasVisibleStyle(hwnd)) hidden.push_back(unsigned(::GetDlgCtrlID(hwnd)));
    for (const DlgModificationInfo& m : m_modifications) {
      if ((m.flags & (DLG_MOD_HIDE | DLG_MOD_COLLAPSE)) != 0) hidden.push_back(m.id);
      if ((m.flags & DLG_MOD_SHOW) != 0) remove(m.id);
    }
    for (const auto& [separator, sepInfo] : m_controls) {
      if (!IsSeparator(separator)) continue;
      std::vector<unsigned> contents;
      for (const auto& [hwnd, info] : m_controls)
        if (!IsSeparator(hwnd) && IsControlBetween(CWnd::FromHandle(separator), CWnd::FromHandle(hwnd)))
          contents.push_back(unsigned(::GetDlgCtrlID(hwnd)));
      bool anyVisible = false;
      for (unsigned id : contents)
        if (std::find(hidden.begin(), hidden.end(), id) == hidden.end()) anyVisible = true;
      if (anyVisible) continue;
      for (DlgModificationInfo& m : m_modifications)
        if (std::find(contents.begin(), contents.end(), m.id) != contents.end()) m = {DLG_MOD_HIDE, m.id, -1};
      m_modifications.push_back({DLG_MOD_COLLAPSE_GROUP, unsigned(::GetDlgCtrlID(separator)), -1});
    }
  }
  for (const DlgModificationInfo& m : m_modifications) {
    HWND control = Control(m.id);
    if (control == nullptr) continue;
    if ((m.flags & DLG_MOD_HIDE) != 0) ::ShowWindow(control, SW_HIDE);
    else if ((m.flags & DLG_MOD_SHOW) != 0) ::ShowWindow(control, SW_SHOWNA);
  }
  RECT client;
  ::GetClientRect(dialog, &client);
  for (const DlgModificationInfo& m : m_modifications) {
    if ((m.flags & 0x1F8) != 0) ShowControlAndResizeDlg(m.flags, m.id, m.value);
    if ((m.flags & DLG_MOD_CENTER) != 0)
      if (DlgControlInfo* info = InfoOf(Control(m.id))) {
        const int width = Width(info->reference);
        info->layout.left = (Width(client) - width) / 2;
        info->layout.right = info->layout.left + width;
      }
  }
  if (!m_modifications.empty()) SetFlags(DLG_FLAG_MODIFIED_LAYOUT, true);
  SetControlsPos(true);
  RECT size = GetDialogRect(RECT_PLACED);
  int width = Width(size), height = Height(size);
  if (IsChildDialog() && ::GetParent(dialog) != nullptr) {
    const RECT free = GetParentRect();
    if (IsFlagSet(DLG_FLAG_MIN_HEIGHT)) {
      if (height < Height(free)) height = Height(free);
    } else if (IsFlagSet(DLG_FLAG_FILL_HEIGHT)) {
      height = Height(free);
    }
    if (IsFlagSet(DLG_FLAG_FILL_WIDTH)) width = Width(free) - 2;
  }
  SetRedraw(true);
  ::SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  SetClipFlag();
  m_modifications.clear();
}

RECT CDefaultDlg::GetDialogRect(_DialogRectInfo which) const {
  HWND dialog = DialogWindow();
  RECT all{};
  for (const auto& [hwnd, info] : m_controls) {
    if (!HasVisibleStyle(hwnd)) continue;
    const RECT& r = which == RECT_REFERENCE ? info.reference : (which == RECT_PLACED ? info.placed : info.layout);
    ::UnionRect(&all, &all, &r);
  }
  if (!::IsRectEmpty(&all) && !IsChildDialog()) all.bottom += 5;
  all.right += all.left;
  all.left = all.top = 0;
  return AsWindowRect(all, dialog);
}

RECT CDefaultDlg::GetParentRect() const {
  HWND dialog = DialogWindow();
  HWND parent = dialog != nullptr ? ::GetParent(dialog) : nullptr;
  RECT free{};
  if (parent == nullptr) return free;
  ::GetWindowRect(parent, &free);
  for (HWND sibling = ::GetWindow(parent, GW_CHILD); sibling != nullptr; sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling == dialog || !::IsWindowVisible(sibling)) continue;
    RECT r, rest;
    ::GetWindowRect(sibling, &r);
    if (::SubtractRect(&rest, &free, &r)) free = rest;
  }
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&free), 2);
  return free;
}

void CDefaultDlg::SetControlsPos(bool force) {
  HWND dialog = DialogWindow();
  if (dialog == nullptr) return;
  int hiddenH = 0, hiddenV = 0;
  for (auto& [hwnd, info] : m_controls) {
    info.placed = info.layout;
    if (IsSeparator(hwnd)) info.placed.bottom = info.placed.top + kSeparatorPlacedHeight;
    if (!HasVisibleStyle(hwnd)) {
      if ((info.flags & DLG_CTRL_STRETCH_X) != 0 && info.horizontalWeight != 0) hiddenH = info.horizontalWeight;
      if ((info.flags & DLG_CTRL_STRETCH_Y) != 0 && info.verticalWeight != 0) hiddenV = info.verticalWeight;
    }
  }
  RECT window, wanted = GetDialogRect(RECT_PLACED);
  ::GetWindowRect(dialog, &window);
  const int dx = Width(window) - Width(wanted), dy = Height(window) - Height(wanted);
  if (dx == 0 && dy == 0 && !force) return;
  auto share = [](int extra, int weight, int hidden) {
    const int w = weight >= 2 ? weight - hidden : weight;
    return w > 0 ? extra / w : 0;
  };
  SetRedraw(false);
  for (auto& [hwnd, info] : m_controls) {
    const bool visible = HasVisibleStyle(hwnd);
    const bool horizontal = (info.flags & DLG_CTRL_STRETCH_X) != 0;
    const bool vertical = (info.flags & DLG_CTRL_STRETCH_Y) != 0;
    int e = 0, f = 0;
    if (horizontal && info.horizontalWeight == 0) ::OffsetRect(&info.placed, dx, 0);
    else if (horizontal && visible) e = share(dx, info.horizontalWeight, hiddenH);
    if (vertical && info.verticalWeight != 0 && visible) f = share(dy, info.verticalWeight, hiddenV);
    if ((e != 0 || f != 0) && SetResizableControlPos(CWnd::FromHandle(hwnd), e, e != 0, f, f != 0)) continue;
    Place(hwnd, info.placed);
  }
  SetRedraw(true);
}

bool CDefaultDlg::SetResizableControlPos(CWnd* control, int dx, bool horizontal, int dy, bool vertical) {
  if (control == nullptr || (!horizontal && !vertical) || (dx == 0 && dy == 0)) return false;
  DlgControlInfo* own = InfoOf(control->m_hWnd);
  if (own == nullptr) return false;
  int shiftX = dx, shiftY = dy;
  own->placed.right += dx;
  if (horizontal && Width(own->placed) < kMinimumStretchedWidth) {
    own->placed.right = own->layout.left + kMinimumStretchedWidth;
    shiftX = kMinimumStretchedWidth;
  }
  own->placed.bottom += dy;
  if (vertical && Height(own->placed) < Height(own->layout)) {
    own->placed.bottom = own->placed.top + Height(own->layout);
    shiftY = 0;
  }
  Place(control->m_hWnd, own->placed);
  for (auto& [hwnd, info] : m_controls) {
    if (hwnd == control->m_hWnd || !HasVisibleStyle(hwnd)) continue;
    bool moved = false;
    if (horizontal && info.reference.top < own->reference.bottom && own->reference.top < info.reference.bottom &&
        info.reference.left >= own->reference.right) {
      ::OffsetRect(&info.placed, shiftX, 0);
      moved = true;
    }
    if (vertical && info.reference.top > own->reference.top) {
      ::OffsetRect(&info.placed, 0, shiftY);
      moved = true;
    }
    if (moved) Place(hwnd, info.placed);
  }
  return true;
}

void CDefaultDlg::FitTextHeight(HWND control) {
  DlgControlInfo* own = InfoOf(control);
  HWND dialog = DialogWindow();
  if (own == nullptr || dialog == nullptr) return;
  const int width = Width(own->reference);
  const int length = ::GetWindowTextLengthW(control);
  std::vector<wchar_t> text(size_t(length) + 1, L'\0');
  ::GetWindowTextW(control, text.data(), length + 1);
  const CSize size = GetTextLength(m_dialog, CXTString<wchar_t>(text.data()), width, ETEXT_MULTILINE, nullptr);
  const RECT measured{0, 0, width, size.cy};
  const int d = Height(measured) - Height(own->reference);
  if (d == 0) return;
  own->reference = {own->reference.left, own->reference.top, own->reference.left + width,
                    own->reference.top + Height(measured)};
  own->layout = own->placed = own->reference;
  Place(control, own->reference);
  const int top = own->reference.top;
  for (auto& [hwnd, info] : m_controls) {
    if (hwnd == control || info.reference.top <= top) continue;
    ::OffsetRect(&info.reference, 0, d);
    ::OffsetRect(&info.layout, 0, d);
    ::OffsetRect(&info.placed, 0, d);
    Place(hwnd, info.placed);
  }
  RECT r;
  ::GetWindowRect(dialog, &r);
  ::SetWindowPos(dialog, nullptr, 0, 0, Width(r), Height(r) + d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- draggable child dialogs ----------------------------------------------------------

void CDefaultDlg::SetClipFlag() {
  HWND dialog = DialogWindow();
  if (!IsFlagSet(DLG_FLAG_MIN_HEIGHT) || !IsChildDialog() || ::GetParent(dialog) == nullptr) return;
  RECT content{};
  for (const auto& [hwnd, info] : m_controls)
    if (HasVisibleStyle(hwnd)) ::UnionRect(&content, &content, &info.layout);
  content = AsWindowRect(content, dialog);
  const RECT free = GetParentRect();
  if (Height(free) < Height(content)) SetFlags(DLG_FLAG_DRAGGABLE, true);
  else SetFlags(DLG_FLAG_DRAGGABLE | DLG_FLAG_OVER_EMPTY | DLG_FLAG_DRAGGING, false);
}

bool CDefaultDlg::HandleDragMouse(const MSG* msg) {
  HWND dialog = DialogWindow();
  if (!IsFlagSet(DLG_FLAG_DRAGGABLE)) return false;
  if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd)) return false;
  POINT cursor = msg->pt;
  switch (msg->message) {
    case WM_MOUSEMOVE: {
      if (IsFlagSet(DLG_FLAG_DRAGGING)) {
        HWND parent = ::GetParent(dialog);
        const RECT free = GetParentRect();
        RECT r = RectInParent(dialog, parent);
        int top = r.top + (cursor.y - m_dragPoint.y);
        const int lowest = Height(r) > Height(free) ? free.bottom - Height(r) : free.top;
        if (top < lowest) top = lowest;
        if (top > free.top) top = free.top;
        ::SetWindowLongPtrW(dialog, GWL_STYLE, ::GetWindowLongPtrW(dialog, GWL_STYLE) | WS_CLIPSIBLINGS);
        ::SetWindowPos(dialog, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_dragPoint = cursor;
        return true;
      }
      POINT inDialog = cursor;
      ::ScreenToClient(dialog, &inDialog);
      bool empty = true;
      for (const auto& [hwnd, info] : m_controls) {
        if (!HasVisibleStyle(hwnd) || !::PtInRect(&info.placed, inDialog)) continue;
        const bool label = GetClassNameW(hwnd).CompareNoCase(L"Static") == 0;
        const bool separatorLine = IsSeparator(hwnd) && inDialog.x < info.placed.right - kSeparatorGripWidth;
        empty = !::IsWindowEnabled(hwnd) || label || separatorLine;
        break;
      }
      SetFlags(DLG_FLAG_OVER_EMPTY, empty);
      return false;
    }
    case WM_LBUTTONDOWN:
      if (!IsFlagSet(DLG_FLAG_OVER_EMPTY) || IsFlagSet(DLG_FLAG_DRAGGING)) return false;
      ::SetCapture(dialog);
      m_dragPoint = cursor;
      SetFlags(DLG_FLAG_DRAGGING, true);
      return true;
    case WM_LBUTTONUP:
      if (!IsFlagSet(DLG_FLAG_DRAGGING)) return false;
      ::ReleaseCapture();
      SetFlags(DLG_FLAG_DRAGGING, false);
      return true;
    default: return false;
  }
}
