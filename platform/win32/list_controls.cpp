// List boxes and combo boxes. Both keep their items in one model: text
// (when the control has strings), item data and a selection flag, sorted
// on insertion when asked (by text without case, or through the parent's
// WM_COMPAREITEM for owner-drawn items without strings).
#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/control_support.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_tree.h"

using namespace kwin;

namespace {

// Implements the window procedures of list boxes, combo boxes and the combo box's pop-up list. A
// message first meets the shared item model, which handles adding, removing, finding and reading
// items, and what the model declines goes to the control's own switch. Each control's state is
// made at WM_NCCREATE, hangs on window long 0 and is freed at WM_NCDESTROY, so messages outside
// that span get default handling. The pop-up owns no items: it reaches the combo box through its
// own window long 0 and draws and scrolls that box's model. Selection set by message changes state
// silently, while the user's choices go through separate helpers that also notify the parent.
DWORD StyleOf(HWND hwnd) { return ControlStyle(hwnd); }
void NotifyParent(HWND hwnd, WORD code) { NotifyParentCommand(hwnd, code); }

// Compares without case, looking at no more than `count` characters of either string. This makes a
// prefix test when `count` is the length of b: "Banana" against "ba" with count 2 gives 0, while
// "b" against "ba" agrees in its one character and then loses on length, 1 against 2, giving -1. A
// count of 0 makes any two strings equal.
int CompareNoCase(const std::wstring& a, const std::wstring& b, size_t count = std::wstring::npos) {
  const size_t n = std::min({a.size(), b.size(), count});
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  const size_t la = std::min(a.size(), count), lb = std::min(b.size(), count);
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// In a list without strings `text` stays empty and `data` is the item itself, the value that
// sorting, searching and owner drawing work with.
struct Item {
  std::wstring text;
  ULONG_PTR data = 0;
  bool selected = false;
};

// The items of a list box or of a combo box's list.
struct ListModel {
  // Besides notifications, the owner supplies the control id and the parent window for the
  // owner-draw messages, so it has to be set before any item is inserted or removed.
  HWND owner = nullptr;  // the control that notifies its parent
  UINT ctlType = ODT_LISTBOX;
  bool hasStrings = true, sorted = false, ownerDraw = false;
  std::vector<Item> items;
  // -1 stands for none, both here and in `anchor`. Insert and Remove shift the two indexes so that
  // they stay on the same items.
  int current = -1;  // the selection (single) or the caret (multiple)
  // The fixed end of a Shift selection in an extended list box.
  int anchor = -1;
  // The first item drawn; painting, hit testing and scrolling all count rows from it.
  int top = 0;
  // One height serves every row, so row positions are plain multiples of it.
  int itemHeight = 16;

  int Count() const { return int(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  // Compares a new item with an existing one as the list sorts them.
  int Compare(const Item& a, int existing) {
    if (hasStrings) return CompareNoCase(a.text, items[size_t(existing)].text);
    // Without strings only the parent knows the order. The new item has no index yet and goes in
    // as -1, and the parent's answer is read by its sign, negative meaning that the new item comes
    // first.
    COMPAREITEMSTRUCT c{ctlType, UINT(GetDlgCtrlID(owner)), owner, UINT(-1), a.data, UINT(existing),
                        items[size_t(existing)].data, 0};
    return int(SendMessageW(GetParent(owner), WM_COMPAREITEM, c.CtlID, LPARAM(&c)));
  }

  // Returns the index the item landed on. `add` distinguishes the adding messages, which honour
  // sorting, from the inserting ones, which take the position as given even in a sorted list.
  int Insert(int at, Item item, bool add) {
    if (add && sorted) {
      // A binary search for the place after the last item that is not greater, so equal items keep
      // their order of arrival. Adding "b" to "a", "B", "c": mid 1 compares equal and low becomes
      // 2, then mid 2 is greater and high becomes 2, so "b" lands at 2, behind "B". The result
      // relies on the list being in order already.
      int low = 0, high = Count();
      while (low < high) {
        const int mid = (low + high) / 2;
        if (Compare(item, mid) < 0) high = mid; else low = mid + 1;
      }
      at = low;
    } else if (at < 0 || at > Count()) {
      // An insert accepts -1 as "at the end"; any other index out of range is refused and the list
      // stays as it was.
      if (!add && at != -1) return int(LB_ERR);
      at = Count();
    }
    items.insert(items.begin() + at, std::move(item));
    // An item inserted at or before the current one pushes it down by one. With nothing current
    // the index is -1, which is below any `at`, so it stays -1.
    if (current >= at) ++current;
    if (anchor >= at) ++anchor;
    return at;
  }

  // Returns false and changes nothing for an index out of range.
  bool Remove(int at) {
    if (!Valid(at)) return false;
    // The parent is told before the item goes, while its data can still be read from the list, so
    // that it can release what the data refers to.
    if (ownerDraw) {
      DELETEITEMSTRUCT d{ctlType, UINT(GetDlgCtrlID(owner)), UINT(at), owner, items[size_t(at)].data};
      SendMessageW(GetParent(owner), WM_DELETEITEM, d.CtlID, LPARAM(&d));
    }
    items.erase(items.begin() + at);
    // Removing the current item leaves no selection instead of passing it to a neighbour; removing
    // an earlier one moves the index down, so that with 5 current, deleting 2 gives 4.
    if (current == at) current = -1; else if (current > at) --current;
    if (anchor == at) anchor = -1; else if (anchor > at) --anchor;
    // Keeps `top` on an existing item when the tail of the list goes, or at 0 when the list is
    // empty.
    top = std::min(top, std::max(0, Count() - 1));
    return true;
  }

  // Goes through Remove from the last item backwards, so that the parent of an owner-drawn list
  // gets a WM_DELETEITEM for each item.
  void Clear() {
    while (!items.empty()) Remove(Count() - 1);
    current = anchor = -1;
    top = 0;
  }

  // The first item after `after` (wrapping) that starts with, or equals, the
  // text; owner-drawn lists without strings compare the item data.
  int Find(int after, const wchar_t* text, bool exact, LPARAM data) const {
    const int n = Count();
    if (n == 0) return -1;
    // -1, or any index out of range, starts the search at the first item.
    const int start = (after < -1 || after >= n) ? -1 : after;
    const std::wstring wanted = hasStrings && text != nullptr ? std::wstring(text) : std::wstring();
    // Visits each item once, the one at `after` last. With 3 items and after = 2 the order is 0,
    // 1, 2, so an item that is the only match is found again from itself.
    for (int k = 1; k <= n; ++k) {
      const int i = (start + k) % n;
      if (!hasStrings) {
        if (items[size_t(i)].data == ULONG_PTR(data)) return i;
        continue;
      }
      // The prefix form limits the comparison to the length of the wanted text; an empty text
      // therefore matches the first item visited. The exact form still ignores case.
      const int cmp = exact ? CompareNoCase(items[size_t(i)].text, wanted)
                            : CompareNoCase(items[size_t(i)].text, wanted, wanted.size());
      if (cmp == 0) return i;
    }
    return -1;
  }

  int TextLength(int i) const { return Valid(i) ? int(items[size_t(i)].text.size()) : int(LB_ERR); }
  // Returns the length without the terminator, or LB_ERR. The buffer's size is not known here: the
  // caller must provide room for TextLength(i) + 1 characters, or for one ULONG_PTR when the list
  // has no strings.
  int CopyText(int i, wchar_t* out) const {
    if (!Valid(i) || out == nullptr) return int(LB_ERR);
    if (!hasStrings) {
      *reinterpret_cast<ULONG_PTR*>(out) = items[size_t(i)].data;
      return int(sizeof(ULONG_PTR));
    }
    const std::wstring& t = items[size_t(i)].text;
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
    return int(t.size());
  }

  // Asks the parent once for a height that then holds for all rows, offering the present one as
  // the default. Answers outside 1 to 1023 are ignored.
  void MeasureFixed() {
    if (!ownerDraw) return;
    MEASUREITEMSTRUCT m{ctlType, UINT(GetDlgCtrlID(owner)), 0, 0, UINT(itemHeight), 0};
    SendMessageW(GetParent(owner), WM_MEASUREITEM, m.CtlID, LPARAM(&m));
    if (m.itemHeight > 0 && m.itemHeight < 1024) itemHeight = int(m.itemHeight);
  }

  // Draws one item, through the parent when owner-drawn.
  // Draws item i; `lit`, when not -2, names the one item shown selected.
  void DrawItem(HDC dc, int i, RECT r, bool focus, bool enabled, int lit = -2) const {
    // With `lit` at -2 the item's own flag decides. The dropped list of a combo box passes its hot
    // item instead, so the highlight can follow the pointer while the selection flags stay
    // untouched; -1 there lights nothing.
    const bool selected = Valid(i) && (lit == -2 ? items[size_t(i)].selected : i == lit);
    if (ownerDraw) {
      // An index of -1 is allowed: a combo box without a selection draws its field this way, and
      // the parent receives item id UINT(-1) with data 0.
      DRAWITEMSTRUCT d{ctlType, UINT(GetDlgCtrlID(owner)), UINT(i), ODA_DRAWENTIRE,
                       UINT((selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                       owner, dc, r, Valid(i) ? items[size_t(i)].data : 0};
      SendMessageW(GetParent(owner), WM_DRAWITEM, d.CtlID, LPARAM(&d));
      return;
    }
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (Valid(i)) {
      RECT t{r.left + 2, r.top, r.right, r.bottom};
      DrawTextW(dc, items[size_t(i)].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (focus) DrawFocusRect(dc, &r);
  }
};

// The common messages of the item model; false for the others. `lb`
// chooses the list box numbering of the messages (else the combo box's).
bool ModelMessage(ListModel& m, bool lb, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // lParam is read as text or as item data depending on hasStrings, so one message can carry
  // either; a null text becomes an empty string.
  auto text = [&](LPARAM l) { return reinterpret_cast<const wchar_t*>(l); };
  auto itemOf = [&](LPARAM l) {
    Item item;
    if (m.hasStrings) item.text = text(l) != nullptr ? text(l) : L"";
    else item.data = ULONG_PTR(l);
    return item;
  };
  // The two controls number the same requests differently. Picking the numbers here lets one chain
  // of tests serve both, and since LB_ERR and CB_ERR are both -1, LB_ERR can be the failure result
  // for either.
  const UINT add = lb ? LB_ADDSTRING : CB_ADDSTRING, insert = lb ? LB_INSERTSTRING : CB_INSERTSTRING;
  const UINT remove = lb ? LB_DELETESTRING : CB_DELETESTRING, reset = lb ? LB_RESETCONTENT : CB_RESETCONTENT;
  const UINT count = lb ? LB_GETCOUNT : CB_GETCOUNT, getText = lb ? LB_GETTEXT : CB_GETLBTEXT;
  const UINT getLength = lb ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, find = lb ? LB_FINDSTRING : CB_FINDSTRING;
  const UINT findExact = lb ? LB_FINDSTRINGEXACT : CB_FINDSTRINGEXACT;
  const UINT getData = lb ? LB_GETITEMDATA : CB_GETITEMDATA, setData = lb ? LB_SETITEMDATA : CB_SETITEMDATA;
  const UINT getHeight = lb ? LB_GETITEMHEIGHT : CB_GETITEMHEIGHT, setHeight = lb ? LB_SETITEMHEIGHT : CB_SETITEMHEIGHT;
  const UINT getTop = lb ? LB_GETTOPINDEX : CB_GETTOPINDEX, setTop = lb ? LB_SETTOPINDEX : CB_SETTOPINDEX;
  if (message == add || message == insert) {
    *result = m.Insert(message == add ? -1 : int(intptr_t(wParam)), itemOf(lParam), message == add);
  } else if (message == remove) {
    *result = m.Remove(int(intptr_t(wParam))) ? m.Count() : LB_ERR;
  } else if (message == reset) {
    m.Clear();
    *result = 0;
  } else if (message == count) {
    *result = m.Count();
  } else if (message == getText) {
    *result = m.CopyText(int(intptr_t(wParam)), reinterpret_cast<wchar_t*>(lParam));
  } else if (message == getLength) {
    *result = m.hasStrings ? m.TextLength(int(intptr_t(wParam))) : (m.Valid(int(intptr_t(wParam))) ? LRESULT(sizeof(ULONG_PTR)) : LB_ERR);
  } else if (message == find || message == findExact) {
    *result = m.Find(int(intptr_t(wParam)), text(lParam), message == findExact, lParam);
  } else if (message == getData) {
    const int i = int(intptr_t(wParam));
    *result = m.Valid(i) ? LRESULT(m.items[size_t(i)].data) : LB_ERR;
  } else if (message == setData) {
    const int i = int(intptr_t(wParam));
    if (!m.Valid(i)) *result = LB_ERR;
    else m.items[size_t(i)].data = ULONG_PTR(lParam), *result = 0;
  } else if (message == getHeight) {
    *result = m.itemHeight;
  } else if (message == setHeight) {
    // Heights outside 1 to 255 are refused, which also keeps zero out of the row arithmetic.
    if (lParam <= 0 || lParam > 255) *result = LB_ERR;
    else m.itemHeight = int(lParam), *result = 0;
  } else if (message == getTop) {
    *result = m.top;
  } else if (message == setTop) {
    // Sets the top item directly, to any valid index, without clamping it to the last full page as
    // scrolling does.
    const int i = int(intptr_t(wParam));
    if (!m.Valid(i)) *result = LB_ERR;
    else m.top = i, *result = 0;
  } else {
    // Tells the caller that the message is not one of the model's, so that its own switch goes on.
    return false;
  }
  // Only changes to the set of items ask for a repaint here. An insertion that was refused
  // repaints too, which is harmless.
  if (message == add || message == insert || message == remove || message == reset)
    InvalidateRect(m.owner, nullptr, TRUE);
  return true;
}

// ---- List boxes ----

struct ListBoxState {
  ListModel model;
  // The modes are settled at creation: `extended` wins over `multiple`, so the two are not both
  // true, and with neither set the list holds a single selection. With `nosel` the user's choices
  // are ignored.
  bool multiple = false, extended = false, nosel = false;
  HFONT font = nullptr;
};
constexpr int kListState = 0;
// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared it.
ListBoxState* ListOf(HWND hwnd) { return reinterpret_cast<ListBoxState*>(GetWindowLongPtrW(hwnd, kListState)); }

// Counts whole rows only, and at least one, so that scroll limits and paging stay meaningful in a
// tiny window: 100 pixels with rows of 16 give 6.
int VisibleRows(HWND hwnd, const ListModel& m) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, int(r.bottom - r.top) / std::max(1, m.itemHeight));
}

// Scrolls by the least amount that brings the item into view. With 6 rows and top 0, item 8 gives
// top 3, so that rows 3 to 8 show and the item is the last of them. An invalid index leaves the
// position alone.
void EnsureVisible(HWND hwnd, ListModel& m, int i) {
  if (!m.Valid(i)) return;
  const int rows = VisibleRows(hwnd, m);
  if (i < m.top) m.top = i;
  else if (i >= m.top + rows) m.top = i - rows + 1;
}

// Selects item i and clears the rest; -1 clears all and leaves no current item.
bool SelectOnly(ListBoxState* s, int i) {
  bool changed = false;
  for (int k = 0; k < s->model.Count(); ++k) {
    const bool want = k == i;
    if (s->model.items[size_t(k)].selected != want) s->model.items[size_t(k)].selected = want, changed = true;
  }
  if (s->model.current != i) changed = true;
  s->model.current = i;
  return changed;
}

// Both ends are included, may come in either order and are cut to the items that exist.
void SelectRange(ListBoxState* s, int a, int b, bool on) {
  if (a > b) std::swap(a, b);
  for (int k = std::max(0, a); k <= b && k < s->model.Count(); ++k) s->model.items[size_t(k)].selected = on;
}

// A user's choice of an item by click or key, with Shift and Ctrl for the
// extended selection.
void UserSelect(HWND hwnd, ListBoxState* s, int i, bool shift, bool control, bool toggle) {
  ListModel& m = s->model;
  if (!m.Valid(i) || s->nosel) return;
  if (s->extended) {
    if (shift) {
      // The anchor stays put, so repeated Shift choices pivot around it: with anchor 2, choosing 5
      // selects 2 to 5, and then choosing 0 clears those and selects 0 to 2. Holding Ctrl as well
      // keeps what was selected before. Without an anchor the chosen item becomes it.
      const int from = m.Valid(m.anchor) ? m.anchor : i;
      if (!control) SelectRange(s, 0, m.Count() - 1, false);
      SelectRange(s, from, i, true);
      m.anchor = from;
    } else if (control && toggle) {
      m.items[size_t(i)].selected = !m.items[size_t(i)].selected;
      m.anchor = i;
    } else if (!control) {
      SelectOnly(s, i);
      m.anchor = i;
    }
    // Reached in every extended case, also for Ctrl with an arrow key, where no branch above
    // applies and the caret alone moves.
    m.current = i;
  } else if (s->multiple) {
    if (toggle) m.items[size_t(i)].selected = !m.items[size_t(i)].selected;
    m.current = i;
  } else {
    SelectOnly(s, i);
  }
  // Scrolling and repainting precede the notification, so a parent that queries the list in its
  // LBN_SELCHANGE handler finds the new state.
  EnsureVisible(hwnd, m, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
}

// The item under a client y, or -1 below the last one. With top 3 and rows of 16, y = 40 gives 3 +
// 2 = 5.
int ItemAt(HWND hwnd, const ListModel& m, int y) {
  const int i = m.top + y / std::max(1, m.itemHeight);
  (void)hwnd;
  return m.Valid(i) ? i : -1;
}

LRESULT CALLBACK_ListBox(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxState* s = ListOf(hwnd);
  if (message == WM_NCCREATE) {
    auto* state = new ListBoxState;
    // The style comes from the creation data. Of these flags, only the string setting depends on
    // another: a list that draws itself has strings in any case, an owner-drawn one only with
    // LBS_HASSTRINGS.
    const DWORD style = reinterpret_cast<const CREATESTRUCTW*>(lParam)->style;
    state->model.owner = hwnd;
    state->model.ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    state->model.hasStrings = !state->model.ownerDraw || (style & LBS_HASSTRINGS);
    state->model.sorted = (style & LBS_SORT) != 0;
    state->extended = (style & LBS_EXTENDEDSEL) != 0;
    state->multiple = (style & LBS_MULTIPLESEL) != 0 && !state->extended;
    state->nosel = (style & LBS_NOSEL) != 0;
    SetWindowLongPtrW(hwnd, kListState, LONG_PTR(state));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Some messages arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no state to work
  // on.
  if (s == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  ListModel& m = s->model;
  const bool multi = s->multiple || s->extended;
  LRESULT result = 0;
  // The model goes first, so the switch below holds only what differs from the combo box.
  if (ModelMessage(m, true, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_CREATE: m.MeasureFixed(); return 0;
    case WM_NCDESTROY:
      // Clearing first lets the parent release its item data while the model still exists. The
      // stored pointer is zeroed after the delete, so later messages take the path without state.
      m.Clear();
      delete s;
      SetWindowLongPtrW(hwnd, kListState, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFONT: s->font = HFONT(wParam); if (lParam) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(s->font);
    // Reports the background as erased, which keeps the default fill from flashing before the
    // paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      if (StyleOf(hwnd) & WS_VSCROLL) {
        // The bar shows the rows in view among all, before the frame it sits in is drawn.
        SCROLLINFO bar{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, m.Count() - 1),
                       UINT(VisibleRows(hwnd, m)), m.top, 0};
        // With 20 items and 6 rows the range is 0 to 19 and the page 6, so the thumb stops at 14,
        // the same limit that WM_VSCROLL computes as 20 - 6.
        SetScrollInfo(hwnd, SB_VERT, &bar, FALSE);
      }
      ControlPaintScope p(hwnd, s->font, COLOR_WINDOW);
      const bool focused = GetFocus() == hwnd, enabled = IsWindowEnabled(hwnd);
      // Drawing starts at the top item and stops at the first row that would begin below the
      // client area, so a partly visible last row is still drawn.
      for (int i = m.top, y = 0; i < m.Count() && y < p.client.bottom; ++i, y += m.itemHeight)
        m.DrawItem(p.dc, i, RECT{0, y, p.client.right, y + m.itemHeight}, focused && i == m.current, enabled);
      return 0;
    }
    case WM_VSCROLL: {
      const int rows = VisibleRows(hwnd, m), last = std::max(0, m.Count() - rows);
      int top = m.top;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= rows; break;
        case SB_PAGEDOWN: top += rows; break;
        case SB_THUMBTRACK:
        // The position travels in the high word of wParam, so dragging the thumb can address rows
        // up to 65535.
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = last; break;
        default: return 0;
      }
      // One clamp serves all the cases above, which may therefore step past either end; the last
      // page stays full when there are enough items.
      top = std::clamp(top, 0, last);
      if (top != m.top) {
        m.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_GETCURSEL:
      if (multi) return m.current;
      return m.current;
    // Selection by the program sends no LBN_SELCHANGE. An index of -1 clears the selection and
    // still returns LB_ERR, so that result alone does not mean that nothing happened.
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      const int i = int(intptr_t(wParam));
      SelectOnly(s, m.Valid(i) ? i : -1);
      EnsureVisible(hwnd, m, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return m.Valid(i) ? i : LB_ERR;
    }
    case LB_GETSEL: {
      const int i = int(intptr_t(wParam));
      return m.Valid(i) ? (m.items[size_t(i)].selected ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // Here the index is in lParam and the on/off state in wParam. Index -1 applies the state to
      // all items and leaves caret and anchor where they are.
      const int i = int(intptr_t(lParam));
      if (i == -1) {
        for (Item& item : m.items) item.selected = wParam != 0;
      } else if (m.Valid(i)) {
        m.items[size_t(i)].selected = wParam != 0;
        m.current = m.anchor = i;
      } else {
        return LB_ERR;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return LRESULT(std::count_if(m.items.begin(), m.items.end(), [](const Item& i) { return i.selected; }));
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the room in the caller's array, counted in ints. Indexes come out in ascending
      // order, and the result is the number written, which may be less than the number selected.
      for (int i = 0; i < m.Count() && n < int(wParam) && out != nullptr; ++i)
        if (m.items[size_t(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
      if (!multi) return LB_ERR;
      // Both ends are packed into lParam, so this form reaches items up to 65535; the one below
      // takes full integers.
      SelectRange(s, LOWORD(lParam), HIWORD(lParam), wParam != 0);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_SELITEMRANGEEX: {
      if (!multi) return LB_ERR;
      const int a = int(intptr_t(wParam)), b = int(lParam);
      // The order of the ends carries the on/off state: 2 then 5 selects items 2 to 5, while 5
      // then 2 deselects them.
      if (a <= b) SelectRange(s, a, b, true); else SelectRange(s, b, a, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_SELECTSTRING: {
      // lParam is passed twice, as text and as item data, and Find uses the one that fits the
      // list. A failed search leaves the selection alone.
      const int i = m.Find(int(intptr_t(wParam)), reinterpret_cast<const wchar_t*>(lParam), false, lParam);
      if (i < 0) return LB_ERR;
      if (multi) {
        m.items[size_t(i)].selected = true;
        m.current = i;
      } else {
        SelectOnly(s, i);
      }
      EnsureVisible(hwnd, m, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_GETANCHORINDEX: return m.anchor;
    case LB_SETANCHORINDEX: m.anchor = m.Valid(int(intptr_t(wParam))) ? int(intptr_t(wParam)) : -1; return 0;
    case LB_GETCARETINDEX: return m.current;
    case LB_SETCARETINDEX:
      if (!m.Valid(int(intptr_t(wParam)))) return LB_ERR;
      m.current = int(intptr_t(wParam));
      EnsureVisible(hwnd, m, m.current);
      return 0;
    case LB_GETITEMRECT: {
      const int i = int(intptr_t(wParam));
      RECT* r = reinterpret_cast<RECT*>(lParam);
      // An empty list still answers for index 0, which gives the caller the place of a first row.
      if (r == nullptr || (!m.Valid(i) && !(i == 0 && m.Count() == 0))) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      *r = RECT{0, (i - m.top) * m.itemHeight, client.right, (i - m.top + 1) * m.itemHeight};
      return 1;
    }
    // The low word is the nearest item, the high word 1 when the point is past the items. With 5
    // items, top 0 and rows of 16, y = 100 gives row 6, which does not exist, so the answer is
    // item 4 with 1. Only y is looked at.
    case LB_ITEMFROMPOINT: {
      const int y = GET_Y_LPARAM(lParam);
      const int i = m.top + std::max(0, y) / std::max(1, m.itemHeight);
      const bool outside = !m.Valid(i);
      return MAKELRESULT(WORD(outside ? std::max(0, m.Count() - 1) : i), WORD(outside ? 1 : 0));
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Taken before the item is looked up, so a click on the blank part below the items focuses
      // the list too.
      SetFocus(hwnd);
      const int i = ItemAt(hwnd, m, GET_Y_LPARAM(lParam));
      if (i < 0) return 0;
      // The first press of a double click came as WM_LBUTTONDOWN and has already made the
      // selection. Selecting again here would flip a multiple-selection item back.
      if (message == WM_LBUTTONDBLCLK) {
        if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, LBN_DBLCLK);
        return 0;
      }
      UserSelect(hwnd, s, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      if (StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) {
        // The parent may take over the key: -2 means that it has dealt with it, an index names the
        // item to select, and -1 or an index outside the list falls through to the usual keys.
        const LRESULT answer = SendMessageW(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(WORD(wParam), WORD(std::max(0, m.current))), LPARAM(hwnd));
        if (answer == -2) return 0;
        if (answer >= 0 && m.Valid(int(answer))) {
          UserSelect(hwnd, s, int(answer), shift, control, false);
          return 0;
        }
      }
      int target = m.current;
      const int rows = VisibleRows(hwnd, m);
      switch (wParam) {
        case VK_UP: target = std::max(0, m.current - 1); break;
        case VK_DOWN: target = std::min(m.Count() - 1, m.current + 1); break;
        // Paging moves one row less than a page, so a row of the old page stays in view: with 6
        // rows, Page Down from item 2 goes to 7.
        case VK_PRIOR: target = std::max(0, m.current - rows + 1); break;
        case VK_NEXT: target = std::min(m.Count() - 1, m.current + rows - 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = m.Count() - 1; break;
        case VK_SPACE:
          // Passed as Ctrl with toggle, which flips the caret's item and keeps the others in both
          // multiple and extended lists.
          if (multi && m.Valid(m.current)) UserSelect(hwnd, s, m.current, false, true, true);
          return 0;
        default: return 0;
      }
      if (m.Count() == 0) return 0;
      // Needed with no current item and one visible row: Page Down computes -1 + 1 - 1 = -1. An
      // empty list, where End also gives -1, has returned already.
      if (target < 0) target = 0;
      // In a multiple-selection list the arrows move only the caret; no flag changes, so no
      // notification is sent.
      if (s->multiple) {
        m.current = target;
        EnsureVisible(hwnd, m, target);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (target != m.current || !m.Valid(target) || !m.items[size_t(target)].selected) {
        UserSelect(hwnd, s, target, shift, control, false);
      }
      return 0;
    }
    case WM_CHAR: {
      // Typing a letter moves to the next item that starts with it.
      const wchar_t c[2] = {wchar_t(wParam), 0};
      // Control characters such as Enter or Tab are no search text, and a list without strings has
      // nothing to compare.
      if (c[0] < L' ' || !m.hasStrings) return 0;
      // Starts after the current item and wraps, so pressing the same letter repeatedly walks
      // through all items that begin with it.
      const int i = m.Find(m.current, c, false, 0);
      if (i >= 0) UserSelect(hwnd, s, i, false, false, false);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // A full notch is 3 rows: a delta of 120 gives -3, toward the start. The division comes
      // before the multiplication, so a delta smaller than a notch, such as 60, moves nothing.
      const int steps = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      m.top = std::clamp(m.top + steps, 0, std::max(0, m.Count() - VisibleRows(hwnd, m)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParent(hwnd, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- Combo boxes ----

struct ComboState {
  ListModel model;
  // One of the three basic types, fixed at creation: CBS_SIMPLE, with its list drawn inside the
  // box, CBS_DROPDOWN with an edit child, or CBS_DROPDOWNLIST without one.
  DWORD type = CBS_DROPDOWN;
  // Null in a drop-down list. Many cases test this pointer instead of the type to tell whether
  // there is text to edit.
  HWND edit = nullptr;
  HWND list = nullptr;  // the dropped list: a pop-up of its own, above every window
  int hot = -1;         // the item under the pointer in the dropped list
  bool dropped = false;
  // The least width asked for the open list; 0 leaves it as wide as the box.
  int droppedWidth = 0;
  int selectionHeight = 18;
  int droppedHeight = 0;  // the height the window was made with: that of the open list
  HFONT font = nullptr;
  bool settingEdit = false;  // the combo box writes its edit child: no CBN_EDITCHANGE
};
constexpr int kComboState = 0;
ComboState* ComboOf(HWND hwnd) { return reinterpret_cast<ComboState*>(GetWindowLongPtrW(hwnd, kComboState)); }

std::wstring EditText(HWND edit) {
  // One extra character makes room for the terminator; the string is then cut to what was actually
  // copied.
  std::wstring text(size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
  return text;
}

// The selection shown in the edit child (and as the combo's text).
void ShowSelection(HWND hwnd, ComboState* s) {
  const ListModel& m = s->model;
  const std::wstring text = m.Valid(m.current) && m.hasStrings ? m.items[size_t(m.current)].text : std::wstring();
  if (s->edit != nullptr) {
    // Setting the edit's text makes it report EN_CHANGE to the combo box. The flag has WM_COMMAND
    // drop that report, so the parent does not take it for typing.
    s->settingEdit = true;
    SetWindowTextW(s->edit, text.c_str());
    SendMessageW(s->edit, EM_SETSEL, 0, -1);
    s->settingEdit = false;
  }
  // The default procedure is called directly because the box's own WM_SETTEXT refuses when there
  // is no edit child and would write to the edit a second time when there is one.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The silent way to select, used by the messages; an invalid index clears the selection.
// UserComboSelect adds the notification.
void SetComboSelection(HWND hwnd, ComboState* s, int i) {
  ListModel& m = s->model;
  for (Item& item : m.items) item.selected = false;
  m.current = m.Valid(i) ? i : -1;
  if (m.Valid(m.current)) m.items[size_t(m.current)].selected = true;
  s->hot = m.current;
  if (s->list != nullptr) InvalidateRect(s->list, nullptr, TRUE);
  ShowSelection(hwnd, s);
}

// A drop-down combo box is as high as its selection field; the height it
// was made with is that of the field and its dropped list together.
void FitHeight(HWND hwnd, ComboState* s) {
  if (s->type == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s->selectionHeight, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

constexpr const wchar_t* kComboListClass = L"ComboLBox";

// Opens the list as a bordered pop-up below the box (above it where the
// screen ends), holding the mouse so that a click anywhere else closes it.
void ShowList(HWND hwnd, ComboState* s) {
  const ListModel& m = s->model;
  RECT r;
  GetWindowRect(hwnd, &r);
  const RECT work = ScreenWorkArea();
  const int width = std::min<int>(std::max<int>(s->droppedWidth, r.right - r.left), work.right - work.left);
  // No more rows than the work area holds on the roomier side of the box.
  const int room = std::max<int>(work.bottom - r.bottom, r.top - work.top) - 2;
  // The 2 is the list's border. Made 200 high with a field of 18 and rows of 16, the box has 180
  // pixels for rows, enough for 11, provided the screen has that room; fewer items make the list
  // shorter.
  const int fitting = std::min((s->droppedHeight - s->selectionHeight - 2), room) / std::max(1, m.itemHeight);
  const int rows = std::max(1, std::min(m.Count(), fitting));
  const int height = rows * m.itemHeight + 2;
  int y = r.bottom;
  // Goes above only when it overruns the work area below and fits whole above; otherwise it stays
  // below.
  if (y + height > work.bottom && r.top - height >= work.top) y = r.top - height;
  // Kept on the screen across too, a wide list moved left.
  const int x = std::max<int>(work.left, std::min<int>(r.left, work.right - width));
  s->hot = m.current;
  // Opens with the current item in view, moving the old scroll position as little as possible,
  // then clamps so that no blank rows follow the last item.
  int top = m.top;
  if (m.Valid(m.current) && m.current < top) top = m.current;
  if (m.Valid(m.current) && m.current >= top + rows) top = m.current - rows + 1;
  s->model.top = std::clamp(top, 0, std::max(0, m.Count() - rows));
  if (s->list == nullptr) {
    // The owner is the top-level window rather than the box, so the list is a window of its own
    // that can reach beyond the dialog. While this call runs s->list is still null, and the list's
    // procedure gives its creation messages default handling.
    s->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, L"", WS_POPUP | WS_BORDER, x, y,
                              width, height, GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, nullptr);
    if (s->list == nullptr) return;
    // Ties the pop-up to its box; CALLBACK_ComboList finds the state through this value.
    SetWindowLongPtrW(s->list, 0, LONG_PTR(hwnd));
  }
  // Shown without activation, so the focus and the keyboard stay with the box or its edit child.
  SetWindowPos(s->list, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetCapture(s->list);
}

void HideList(ComboState* s) {
  HWND list = s->list;
  if (list == nullptr) return;
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED to the
  // list. Its procedure then sees that it is no longer the box's list and does not try to close it
  // a second time.
  s->list = nullptr;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
}

// Opens or closes the list; a simple box, or one already in the wanted state, does nothing and
// notifies nobody. `accept` only chooses between CBN_SELENDOK and CBN_SELENDCANCEL and does not
// change the selection.
void Drop(HWND hwnd, ComboState* s, bool down, bool accept) {
  if (s->type == CBS_SIMPLE || s->dropped == down) return;
  if (down) {
    // Sent before the list is measured, so a parent that fills the box on CBN_DROPDOWN gets a
    // pop-up sized for the new items.
    NotifyParent(hwnd, CBN_DROPDOWN);
    s->dropped = true;
    if (IsWindow(hwnd)) ShowList(hwnd, s);
  } else {
    // Reset first, so that a nested call caused by the capture or focus moving during the close
    // returns at the test above.
    s->dropped = false;
    HideList(s);
    NotifyParent(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    NotifyParent(hwnd, CBN_CLOSEUP);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Choosing the item that is already current sends no CBN_SELCHANGE, so arrow keys held at either
// end of the list stay quiet.
void UserComboSelect(HWND hwnd, ComboState* s, int i) {
  if (!s->model.Valid(i) || i == s->model.current) return;
  SetComboSelection(hwnd, s, i);
  NotifyParent(hwnd, CBN_SELCHANGE);
}

// Keys of the combo box, also those its edit child passes on.
bool ComboKey(HWND hwnd, ComboState* s, WPARAM key) {
  const ListModel& m = s->model;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  switch (key) {
    case VK_F4: Drop(hwnd, s, !s->dropped, true); return true;
    case VK_UP:
    case VK_DOWN:
      if (alt) {
        Drop(hwnd, s, !s->dropped, true);
        return true;
      }
      if (m.Count() == 0) return true;
      // With nothing selected the current index is -1, and both keys lead to item 0.
      UserComboSelect(hwnd, s, key == VK_UP ? std::max(0, m.current - 1) : std::min(m.Count() - 1, m.current + 1));
      return true;
    case VK_HOME:
    case VK_END:
      if (s->edit != nullptr) return false;
      if (m.Count() > 0) UserComboSelect(hwnd, s, key == VK_HOME ? 0 : m.Count() - 1);
      return true;
    case VK_RETURN:
    case VK_ESCAPE: {
      // A dropped list takes Enter and Escape for itself.
      const bool wasDropped = s->dropped;
      if (wasDropped) Drop(hwnd, s, false, key == VK_RETURN);
      return wasDropped;
    }
    default: return false;
  }
}

// The edit child: keys that move the selection go to the combo box, and
// changes of the text become the combo's CBN_EDITCHANGE.
WNDPROC gEditProc = nullptr;

LRESULT CALLBACK_ComboEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  ComboState* s = ComboOf(combo);
  // The box sees each key first, so Up and Down change the selection here while ordinary typing
  // goes on to the edit's own procedure.
  if (s != nullptr && message == WM_KEYDOWN && ComboKey(combo, s, wParam)) return 0;
  if (s != nullptr && message == WM_GETDLGCODE) {
    LRESULT code = CallWindowProcW(gEditProc, hwnd, message, wParam, lParam);
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // Asks a dialog to leave Enter and Escape to this window while the list is open; otherwise
    // they would press its default or cancel button and the list would stay open.
    if (s->dropped && msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  if (s != nullptr && (message == WM_SETFOCUS || message == WM_KILLFOCUS)) {
    const LRESULT r = CallWindowProcW(gEditProc, hwnd, message, wParam, lParam);
    // wParam is the window that gains the focus. When that is the box itself the list stays open,
    // because the box hands the focus straight back to the edit.
    if (message == WM_KILLFOCUS && s->dropped && HWND(wParam) != combo) Drop(combo, s, false, true);
    NotifyParent(combo, message == WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
    return r;
  }
  return CallWindowProcW(gEditProc, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK_ComboBox(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState* s = ComboOf(hwnd);
  if (message == WM_NCCREATE) {
    auto* state = new ComboState;
    const DWORD style = reinterpret_cast<const CREATESTRUCTW*>(lParam)->style;
    state->type = style & CBS_TYPEMASK;
    if (state->type == 0) state->type = CBS_DROPDOWN;
    state->model.owner = hwnd;
    state->model.ctlType = ODT_COMBOBOX;
    state->model.ownerDraw = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    state->model.hasStrings = !state->model.ownerDraw || (style & CBS_HASSTRINGS);
    state->model.sorted = (style & CBS_SORT) != 0;
    SetWindowLongPtrW(hwnd, kComboState, LONG_PTR(state));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (s == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  ListModel& m = s->model;
  LRESULT result = 0;
  // These two can take the selected item away, so the shown text must follow. Without an edit
  // child it is refreshed whenever the current index moved. With one, deleting an item leaves the
  // text as it is, and only a full reset empties it.
  if (message == CB_DELETESTRING || message == CB_RESETCONTENT) {
    const int before = m.current;
    ModelMessage(m, false, message, wParam, lParam, &result);
    if (m.current != before && s->edit == nullptr) ShowSelection(hwnd, s);
    if (message == CB_RESETCONTENT && s->edit != nullptr) ShowSelection(hwnd, s);
    return result;
  }
  if (ModelMessage(m, false, message, wParam, lParam, &result)) return result;
  const int buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
  switch (message) {
    case WM_WINDOWPOSCHANGING: {
      // A box with a drop-down list keeps the height of its selection field;
      // a taller height asked for is that of the open list.
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      // With SWP_NOSIZE the height field means nothing and is left alone. Otherwise a request of
      // 200 on a field of 18 stores 200 for the open list and passes on 18, while a request of 10
      // is raised to 18 and stores nothing.
      if (s->type != CBS_SIMPLE && pos != nullptr && !(pos->flags & SWP_NOSIZE) && pos->cy != s->selectionHeight) {
        if (pos->cy > s->selectionHeight) s->droppedHeight = pos->cy;
        pos->cy = s->selectionHeight;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CREATE: {
      m.MeasureFixed();
      RECT made;
      GetWindowRect(hwnd, &made);
      // Read before FitHeight shrinks the window, since the height given at creation is that of
      // the field and list together.
      s->droppedHeight = made.bottom - made.top;
      FitHeight(hwnd, s);
      if (s->type != CBS_DROPDOWNLIST) {
        RECT r;
        GetClientRect(hwnd, &r);
        const DWORD style = StyleOf(hwnd);
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        // A simple box has no button, so its edit takes the full width.
        const int right = s->type == CBS_SIMPLE ? r.right : r.right - buttonWidth;
        s->edit = CreateWindowExW(0, WC_EDIT, L"", editStyle, 1, 1, std::max(0, right - 2), s->selectionHeight - 2,
                                  hwnd, reinterpret_cast<HMENU>(intptr_t(kComboEditId)), nullptr, nullptr);
        if (s->edit != nullptr) {
          // Puts this module's procedure in front of the edit's own. The original is kept once for
          // all combo boxes, as their edits share one window class.
          const auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(s->edit, GWLP_WNDPROC, LONG_PTR(&CALLBACK_ComboEdit)));
          if (gEditProc == nullptr) gEditProc = old;
        }
      }
      return 0;
    }
    case WM_NCDESTROY:
      // The pop-up is no child of the box and would not be destroyed along with it. It must go
      // while the state it draws from still exists.
      HideList(s);
      m.Clear();
      delete s;
      SetWindowLongPtrW(hwnd, kComboState, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_COMMAND:
      // The edit child's changes.
      if (HWND(lParam) == s->edit && s->edit != nullptr && !s->settingEdit) {
        if (HIWORD(wParam) == EN_CHANGE) {
          // The box's own text is kept equal to the edit's before the parent hears of the change.
          DefWindowProcW(hwnd, WM_SETTEXT, 0, LPARAM(EditText(s->edit).c_str()));
          NotifyParent(hwnd, CBN_EDITCHANGE);
        } else if (HIWORD(wParam) == EN_UPDATE) {
          NotifyParent(hwnd, CBN_EDITUPDATE);
        }
      }
      return 0;
    case WM_SETFONT:
      s->font = HFONT(wParam);
      if (s->edit != nullptr) SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
      return 0;
    case WM_GETFONT: return LRESULT(s->font);
    case WM_SETTEXT:
      if (s->edit == nullptr) return CB_ERR;  // a drop-down list shows only its items
      // Text set by the program reaches both the edit and the box, without CBN_EDITCHANGE and
      // without changing the selected item.
      s->settingEdit = true;
      SetWindowTextW(s->edit, reinterpret_cast<LPCWSTR>(lParam));
      s->settingEdit = false;
      DefWindowProcW(hwnd, WM_SETTEXT, 0, lParam);
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (s->edit != nullptr) return SendMessageW(s->edit, message, wParam, lParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCCALCSIZE: {
      // A drop-down box's scroll-bar styles are its list's: the box keeps no strip for them.
      const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
      const DWORD style = StyleOf(hwnd);
      // Only the form with a plain rectangle in lParam, where wParam is 0, is corrected, by giving
      // back the width and height the default procedure took for the bars.
      if (s->type != CBS_SIMPLE && !wParam && lParam != 0) {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (style & WS_VSCROLL) r->right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL) r->bottom += GetSystemMetrics(SM_CYHSCROLL);
      }
      return done;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, s->font, COLOR_3DFACE);
      HDC dc = p.dc;
      const RECT& client = p.client;
      RECT field{0, 0, client.right, std::min<LONG>(client.bottom, s->selectionHeight)};
      DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
      if (s->edit == nullptr) {
        // Without an edit child the box paints its own value, inside the sunken edge and left of
        // the button.
        RECT item{2, 2, field.right - buttonWidth - 2, field.bottom - 2};
        const bool focused = GetFocus() == hwnd;
        if (m.ownerDraw) {
          m.DrawItem(dc, m.current, item, focused, IsWindowEnabled(hwnd));
        } else {
          // The field is lit by the focus rather than by the item's selection flag, so an
          // unfocused box shows its value in plain colours.
          FillRect(dc, &item, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_WINDOW));
          SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
          if (m.Valid(m.current)) {
            RECT t{item.left + 2, item.top, item.right, item.bottom};
            DrawTextW(dc, m.items[size_t(m.current)].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
          }
        }
      }
      if (s->type != CBS_SIMPLE) {
        RECT button{field.right - buttonWidth, 1, field.right - 1, field.bottom - 1};
        DrawFrameControl(dc, &button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) | (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
      }
      // The list of a simple combo box; a dropped one has a window of its own.
      if (s->type == CBS_SIMPLE) {
        int y = field.bottom;
        // Rows below the field, starting at the scroll position; the WM_LBUTTONDOWN case maps
        // clicks back with the same arithmetic.
        for (int i = m.top; i < m.Count() && y < client.bottom; ++i, y += m.itemHeight)
          m.DrawItem(dc, i, RECT{1, y, client.right - 1, y + m.itemHeight}, false, IsWindowEnabled(hwnd));
      }
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      // The same request as in CALLBACK_ComboEdit, for a box that holds the focus itself because
      // it has no edit child.
      if (s->dropped && msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case CB_GETCURSEL: return m.current;
    case CB_SETCURSEL: {
      const int i = int(intptr_t(wParam));
      // Sends no CBN_SELCHANGE. As with the list box, -1 clears the selection and still returns
      // the error value.
      SetComboSelection(hwnd, s, i);
      return m.Valid(i) ? i : CB_ERR;
    }
    case CB_SELECTSTRING: {
      const int i = m.Find(int(intptr_t(wParam)), reinterpret_cast<const wchar_t*>(lParam), false, lParam);
      if (i < 0) return CB_ERR;
      SetComboSelection(hwnd, s, i);
      return i;
    }
    case CB_SHOWDROPDOWN: Drop(hwnd, s, wParam != 0, true); return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDWIDTH: {
      RECT r;
      GetClientRect(hwnd, &r);
      return s->droppedWidth > 0 ? s->droppedWidth : r.right;
    }
    case CB_SETDROPPEDWIDTH: s->droppedWidth = int(wParam); return s->droppedWidth;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return CB_ERR;
      GetWindowRect(hwnd, r);
      // Gives the extent with the list open, even while it is closed.
      if (s->type != CBS_SIMPLE) r->bottom = r->top + std::max(s->droppedHeight, s->selectionHeight);
      return TRUE;
    }
    case CB_LIMITTEXT: if (s->edit == nullptr) return CB_ERR; SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0); return TRUE;
    case CB_GETEDITSEL: if (s->edit == nullptr) return CB_ERR; return SendMessageW(s->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (s->edit == nullptr) return CB_ERR;
      // The two ends are signed 16-bit halves of lParam. Going through SHORT keeps 0xFFFF as -1,
      // which EM_SETSEL treats specially, instead of turning it into position 65535.
      SendMessageW(s->edit, EM_SETSEL, WPARAM(SHORT(LOWORD(lParam))), LPARAM(SHORT(HIWORD(lParam))));
      return TRUE;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      if (info == nullptr) return FALSE;
      RECT r;
      GetClientRect(hwnd, &r);
      info->rcItem = RECT{2, 2, r.right - buttonWidth - 2, s->selectionHeight - 2};
      info->rcButton = RECT{r.right - buttonWidth, 1, r.right - 1, s->selectionHeight - 1};
      info->stateButton = 0;
      info->hwndCombo = hwnd;
      // A box without an edit child names itself as the item window, and the list handle is null
      // while the list is closed.
      info->hwndItem = s->edit != nullptr ? s->edit : hwnd;
      info->hwndList = s->list;
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(s->edit != nullptr ? s->edit : hwnd);
      const int y = GET_Y_LPARAM(lParam);
      if (s->type == CBS_SIMPLE && y >= s->selectionHeight) {
        // Counts rows from below the field: with a field of 18, rows of 16 and top 0, y = 40 gives
        // 22 / 16 = item 1.
        const int i = m.top + (y - s->selectionHeight) / std::max(1, m.itemHeight);
        if (m.Valid(i)) UserComboSelect(hwnd, s, i);
        Drop(hwnd, s, false, true);
        return 0;
      }
      Drop(hwnd, s, !s->dropped, true);
      return 0;
    }
    case WM_KEYDOWN: ComboKey(hwnd, s, wParam); return 0;
    case WM_MOUSEWHEEL: {
      // A closed box steps through its items as the arrow keys do, a notch an item.
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Each notch is a key press of its own, so a delta of -240 sends Down twice and may notify
      // the parent for each item passed.
      for (int i = 0; i < std::abs(notches); ++i) ComboKey(hwnd, s, notches > 0 ? VK_UP : VK_DOWN);
      return 0;
    }
    case WM_CHAR: {
      if (s->edit != nullptr) return SendMessageW(s->edit, message, wParam, lParam);
      const wchar_t c[2] = {wchar_t(wParam), 0};
      if (c[0] < L' ' || !m.hasStrings) return 0;
      // Repeating a letter cycles through the matching items, as in the list box; if the only
      // match is the current item, UserComboSelect does nothing.
      const int i = m.Find(m.current, c, false, 0);
      if (i >= 0) UserComboSelect(hwnd, s, i);
      return 0;
    }
    case WM_SETFOCUS:
      if (s->edit != nullptr) {
        // The edit takes over the focus, and its procedure sends CBN_SETFOCUS and CBN_KILLFOCUS.
        // The box therefore sends none itself in this case, which would double them.
        SetFocus(s->edit);
        return 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s->edit != nullptr) return 0;
      // Losing the focus closes an open list as accepted, since the selection has already been
      // applied.
      Drop(hwnd, s, false, true);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The dropped list of a combo box: it draws the box's items, follows the
// pointer, chooses on the button's release and closes on a click elsewhere.
LRESULT CALLBACK_ComboList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, 0));
  ComboState* s = combo != nullptr && IsWindow(combo) ? ComboOf(combo) : nullptr;
  // Covers the pop-up's creation, before it is tied to a box, and its destruction, after HideList
  // has let go of it.
  if (s == nullptr || s->list != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
  ListModel& m = s->model;
  // These are client coordinates only for the mouse move and button messages. For the others the
  // values mean something else, and their cases do not use them.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT client;
  GetClientRect(hwnd, &client);
  const bool inside = PtInRect(&client, pt);
  const int at = inside ? m.top + pt.y / std::max(1, m.itemHeight) : -1;
  switch (message) {
    // A click in the list must not activate it, as that would take the focus from the box and
    // close the list.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (another list opened, a menu): this one closes.
      if (HWND(lParam) != hwnd) Drop(combo, s, false, false);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, s->font, COLOR_WINDOW);
      for (int i = m.top, y = 0; i < m.Count() && y < p.client.bottom; ++i, y += m.itemHeight)
        m.DrawItem(p.dc, i, RECT{0, y, p.client.right, y + m.itemHeight}, false, true, s->hot);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (m.Valid(at) && at != s->hot) {
        // Only the highlight follows the pointer; the selection changes on release, so leaving the
        // list and clicking elsewhere keeps the old one.
        s->hot = at;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The capture brings clicks from outside here as well; they cancel. A press inside waits for
      // the button's release.
      if (!inside) Drop(combo, s, false, false);
      return 0;
    case WM_LBUTTONUP:
      if (!m.Valid(at)) return 0;  // the release of the click that opened the list
      // The selection is made while the list is still up, so CBN_SELCHANGE reaches the parent
      // before CBN_SELENDOK and CBN_CLOSEUP. Drop then destroys this very window, so nothing may
      // use it afterwards.
      UserComboSelect(combo, s, at);
      Drop(combo, s, false, true);
      return 0;
    case WM_MOUSEWHEEL: {
      // Rows are counted from the pop-up's own client area, as its height has nothing to do with
      // that of the box.
      const int rows = std::max(1, int(client.bottom) / std::max(1, m.itemHeight));
      m.top = std::clamp(m.top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3, 0, std::max(0, m.Count() - rows));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

// Has to run before the first of these controls is created; the combo box also needs the pop-up's
// class to open its list. CS_DBLCLKS is what makes WM_LBUTTONDBLCLK, and with it LBN_DBLCLK, reach
// the list box.
void RegisterListControls() {
  RegisterControlClass(kComboListClass, &CALLBACK_ComboList, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
  RegisterControlClass(WC_LISTBOX, &CALLBACK_ListBox, CS_DBLCLKS, IDC_ARROW);
  RegisterControlClass(WC_COMBOBOX, &CALLBACK_ComboBox, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace kwin
