// List views: items with subitem texts, images, states and item data,
// shown as large icons in a grid, small icons in rows, a list in columns or
// a report of rows under a header; a selection with a focus item and a
// mark, sorting on insertion and by the caller's comparison, virtual lists
// (LVS_OWNERDATA) whose items the parent describes on demand, label
// editing, custom drawing, and the notifications of each change.
#include <algorithm>
#include <climits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/win32/item_view_support.h"
#include "platform/win32/item_views.h"
#include "platform/win32/scroll_bars.h"

using namespace kwin;

namespace {

// An ordinary list holds one of these per item; InsertItem refuses virtual lists. `texts` and
// `callback` run in parallel and are resized, inserted into and erased from together. Both start
// with one element, so texts[0], the item's own label, can be read without a size check.
struct Item {
  std::vector<std::wstring> texts{std::wstring()};
  std::vector<bool> callback{false};  // the subitem's text comes from LVN_GETDISPINFO
  // May hold I_IMAGECALLBACK; ItemImage then asks the parent at each use until an answer carries
  // LVIF_DI_SETITEM.
  int image = 0;
  LPARAM param = 0;
  // LVIS_ bits. The bits under LVIS_STATEIMAGEMASK hold the state image index; for check boxes 1
  // is unchecked and 2 is checked.
  UINT state = 0;
  // Counted in small image widths, not pixels; PartRect applies it in report view alone.
  int indent = 0;
  // Content coordinates, so scrolling does not change them. INT_MIN in x means that no place was
  // set, and Bounds then derives the cell from the index.
  POINT position{INT_MIN, INT_MIN};  // set by LVM_SETITEMPOSITION in the icon views
};

// Painting pairs column c with subitem text c by position in the vector, so inserting or deleting
// a column has to shift the texts of the items as well.
struct Column {
  int fmt = LVCFMT_LEFT;
  int width = 60;
  std::wstring text;
  int subItem = 0;
  int image = -1;
};

// The state of one control. Content lives either in `items` or in `virtualCount` and
// `virtualState`, depending on LVS_OWNERDATA. Count, Valid, StateOf and StoreState hide that
// choice; code that touches `items` directly has to rule out a virtual list first.
struct ListView {
  std::vector<Item> items;
  int virtualCount = 0;          // the item count of a virtual list
  // Has to keep exactly virtualCount elements: StateOf checks an index against the count and then
  // reads this vector without another check.
  std::vector<UINT> virtualState;  // the states of a virtual list's items
  std::vector<Column> columns;
  HWND header = nullptr;
  HIMAGELIST normal = nullptr, small = nullptr, state = nullptr;
  HFONT font = nullptr;
  DWORD exStyle = 0;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, textBack = CLR_DEFAULT;
  // Bounds subtracts these from content coordinates. Layout is the place that clamps them and
  // passes them on to the scroll bars.
  int originX = 0, originY = 0;  // the scroll position, in pixels
  // An index, so insertion, deletion and sorting have to move it along with its item; -1 means no
  // mark.
  int mark = -1;                 // the selection mark (the anchor of a range)
  int hot = -1;
  LVINSERTMARK insertMark{sizeof(LVINSERTMARK), 0, -1, 0};
  // Set while Layout runs, because showing a scroll bar resizes the client area and sends WM_SIZE,
  // which leads back into Layout.
  bool layingOut = false;
  // A press that may become a drag or a label edit.
  int pressItem = -1;
  POINT pressPoint{0, 0};
  // The first tells whether the pressed item was already the sole selection before the press,
  // which the release needs for label editing. The second limits a press to one LVN_BEGINDRAG.
  bool pressWasSelected = false, dragSent = false;
  LabelEditor editor;
  int editItem = -1;
};

// The view is kept in the type bits of the window style and has no copy in ListView, so
// LVM_SETVIEW works by rewriting the style.
DWORD View(HWND hwnd) { return ControlStyle(hwnd) & LVS_TYPEMASK; }
bool Virtual(HWND hwnd) { return (ControlStyle(hwnd) & LVS_OWNERDATA) != 0; }
int Count(HWND hwnd, const ListView* l) { return Virtual(hwnd) ? l->virtualCount : int(l->items.size()); }
// An index of -1, used throughout for "none", fails this check, so helpers that start with it
// accept `hot` or a failed hit as they are.
bool Valid(HWND hwnd, const ListView* l, int i) { return i >= 0 && i < Count(hwnd, l); }

UINT StateOf(HWND hwnd, const ListView* l, int i) {
  if (!Valid(hwnd, l, i)) return 0;
  return Virtual(hwnd) ? l->virtualState[size_t(i)] : l->items[size_t(i)].state;
}
// Writes the bits with no range check and no notification. Changes the parent should hear of go
// through SetState.
void StoreState(HWND hwnd, ListView* l, int i, UINT state) {
  if (Virtual(hwnd)) l->virtualState[size_t(i)] = state; else l->items[size_t(i)].state = state;
}

// Returns the parent's answer. It matters for LVN_ITEMCHANGING, where non-zero refuses the change,
// and for LVN_DELETEALLITEMS; the other callers ignore it.
LRESULT NotifyList(HWND hwnd, UINT code, int item, int subItem = 0, UINT newState = 0, UINT oldState = 0,
                   UINT changed = 0, POINT at = {0, 0}, LPARAM param = 0) {
  NMLISTVIEW n{};
  n.iItem = item, n.iSubItem = subItem, n.uNewState = newState, n.uOldState = oldState, n.uChanged = changed;
  n.ptAction = at, n.lParam = param;
  return NotifyParent(hwnd, &n.hdr, code);
}

// ---- Item data, through LVN_GETDISPINFO where the parent keeps it ----

// The text of an item's subitem.
std::wstring ItemText(HWND hwnd, ListView* l, int i, int sub) {
  if (!Valid(hwnd, l, i) || sub < 0) return {};
  // Three cases follow: a stored text is returned as it is; an ordinary item with no entry for
  // this column gives an empty text; a virtual list or a callback entry asks the parent. An item
  // with one text asked for subitem 2 takes the second way, without a message.
  const bool stored = !Virtual(hwnd) && size_t(sub) < l->items[size_t(i)].texts.size();
  if (stored && !l->items[size_t(i)].callback[size_t(sub)]) return l->items[size_t(i)].texts[size_t(sub)];
  if (!Virtual(hwnd) && !stored) return {};
  wchar_t buffer[1024] = {0};
  NMLVDISPINFOW d{};
  d.item.mask = LVIF_TEXT;
  d.item.iItem = i, d.item.iSubItem = sub;
  d.item.pszText = buffer, d.item.cchTextMax = int(std::size(buffer));
  d.item.lParam = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
  NotifyParent(hwnd, &d.hdr, LVN_GETDISPINFOW);
  // The parent may have filled the buffer or pointed pszText at a string of its own. Either is
  // copied here, before the buffer goes out of scope. Null and LPSTR_TEXTCALLBACKW are not
  // readable strings, so they are ruled out first.
  return d.item.pszText != nullptr && d.item.pszText != LPSTR_TEXTCALLBACKW ? std::wstring(d.item.pszText) : std::wstring();
}

int ItemImage(HWND hwnd, ListView* l, int i) {
  if (!Valid(hwnd, l, i)) return -1;
  if (!Virtual(hwnd) && l->items[size_t(i)].image != I_IMAGECALLBACK) return l->items[size_t(i)].image;
  NMLVDISPINFOW d{};
  d.item.mask = LVIF_IMAGE;
  d.item.iItem = i;
  // Preset, so that a parent which leaves the field alone yields no image rather than image 0.
  d.item.iImage = -1;
  NotifyParent(hwnd, &d.hdr, LVN_GETDISPINFOW);
  // With LVIF_DI_SETITEM the parent hands its answer over for good: it replaces I_IMAGECALLBACK,
  // and later calls return it without a message.
  if (!Virtual(hwnd) && (d.item.mask & LVIF_DI_SETITEM)) l->items[size_t(i)].image = d.item.iImage;
  return d.item.iImage;
}

// ---- Geometry ----

int RowHeight([[maybe_unused]] HWND hwnd, const ListView* l) {
  // One height serves all rows, so row positions are a multiplication and the visible rows a
  // division. Images of 16 pixels give 18, images of 32 give 34, and the floor of 17 keeps the
  // divisor above zero.
  return std::max({17, ImageHeight(l->small) + 2, ImageHeight(l->state) + 2});
}
// Zero whenever no header shows, so geometry code can add it in each view without a test. Layout
// also uses it to decide whether the header window is visible.
int HeaderHeight(HWND hwnd) {
  return View(hwnd) == LVS_REPORT && !(ControlStyle(hwnd) & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0;
}
RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}
// The extra height leaves room for the label under the icon. With 32 by 32 images the cell is
// max(76, 56) by max(64, 66), so 76 by 66.
SIZE IconCell(const ListView* l) { return SIZE{std::max(76, ImageWidth(l->normal) + 24), std::max(64, ImageHeight(l->normal) + 34)}; }
// The widest label, held between 40 and 300, plus the small image and 12 pixels: a widest text of
// 120 with 16 pixel images gives 148. Nothing is cached, and texts may come from the parent by
// message, so each call can ask for up to 200 texts. Callers divide by the result, which the floor
// of 40 keeps above zero.
int ListColumnWidth(HWND hwnd, ListView* l) {
  int widest = 40;
  const int n = std::min(Count(hwnd, l), 200);  // the first items set the column width
  for (int i = 0; i < n; ++i) widest = std::max(widest, TextWidth(hwnd, l->font, ItemText(hwnd, l, i, 0)));
  return std::min(widest, 300) + ImageWidth(l->small) + 12;
}
int ReportWidth(const ListView* l) {
  int w = 0;
  for (const Column& c : l->columns) w += c.width;
  return w;
}
// At least one, even in a window lower than a row, because Bounds and VisibleRange divide by it.
int RowsPerColumn(HWND hwnd, const ListView* l) {
  return std::max(1, int(Client(hwnd).bottom) / RowHeight(hwnd, l));
}
// Follows the client width, so icons without a set place flow into new rows when the window is
// resized. Both guards keep a division by zero out, here and in Bounds.
int ColumnsPerRow(HWND hwnd, int cellWidth) {
  return std::max(1, int(Client(hwnd).right) / std::max(1, cellWidth));
}
int SmallCellWidth(HWND hwnd, ListView* l) { return ListColumnWidth(hwnd, l); }

// The item's whole rectangle in client coordinates.
RECT Bounds(HWND hwnd, ListView* l, int i) {
  const int rowH = RowHeight(hwnd, l);
  switch (View(hwnd)) {
    case LVS_REPORT: {
      // With 18 pixel rows and a scroll position of 36, item 5 starts 90 - 36 = 54 pixels below
      // the header.
      const int y = HeaderHeight(hwnd) + i * rowH - l->originY;
      return RECT{-l->originX, y, ReportWidth(l) - l->originX, y + rowH};
    }
    case LVS_LIST: {
      const int rows = RowsPerColumn(hwnd, l), w = ListColumnWidth(hwnd, l);
      // Items run down a column and then on to the next: with 10 rows per column, item 23 is in
      // column 2, row 3.
      const int x = (i / rows) * w - l->originX, y = (i % rows) * rowH;
      return RECT{x, y, x + w, y + rowH};
    }
    default: {
      const bool icon = View(hwnd) == LVS_ICON;
      const SIZE cell = icon ? IconCell(l) : SIZE{SmallCellWidth(hwnd, l), rowH};
      POINT at;
      // A set place wins over the grid. The other items keep the cell of their own index, so
      // moving one icon does not shift its neighbours.
      if (!Virtual(hwnd) && l->items[size_t(i)].position.x != INT_MIN) {
        at = l->items[size_t(i)].position;
      } else {
        const int perRow = ColumnsPerRow(hwnd, int(cell.cx));
        // Items run along a row first: with 4 per row, item 9 is in column 1 of row 2.
        at = POINT{(i % perRow) * cell.cx, (i / perRow) * cell.cy};
      }
      // Turns content into client coordinates. ContentSize and LVM_SETITEMPOSITION add the origin
      // back to undo this.
      return RECT{at.x - l->originX, at.y - l->originY, at.x + cell.cx - l->originX, at.y + cell.cy - l->originY};
    }
  }
}

// Measured from the start of the content, before scrolling. With widths 100, 60 and 80, column 2
// starts at 160, and a column index of 3 gives 240, the right edge of the last column, which the
// grid lines rely on.
int ColumnLeft(const ListView* l, int column) {
  int x = 0;
  for (int c = 0; c < column && c < int(l->columns.size()); ++c) x += l->columns[size_t(c)].width;
  return x;
}

// The parts of an item: LVIR_ICON, LVIR_LABEL, LVIR_BOUNDS, LVIR_SELECTBOUNDS.
RECT PartRect(HWND hwnd, ListView* l, int i, int part) {
  RECT b = Bounds(hwnd, l, i);
  if (part == LVIR_BOUNDS) return b;
  if (View(hwnd) == LVS_ICON) {
    // The icon area is at least 32 pixels each way, so labels have a sensible place even without
    // an image list.
    const int iw = std::max(32, ImageWidth(l->normal)), ih = std::max(32, ImageHeight(l->normal));
    const int cx = (b.left + b.right) / 2;
    RECT icon{cx - iw / 2, b.top + 2, cx + iw / 2, b.top + 2 + ih};
    RECT label{b.left + 2, icon.bottom + 2, b.right - 2, b.bottom - 2};
    return part == LVIR_ICON ? icon : part == LVIR_LABEL ? label : RECT{b.left, b.top, b.right, b.bottom};
  }
  // In the other three views the parts follow from left to right: state image, indent, small
  // image, label. An unscrolled report row with check boxes, an indent of 2 and 16 pixel images
  // has its icon at 2 + 16 + 32 = 50 and its label at 68.
  int x = b.left + 2;
  if (l->state != nullptr || (l->exStyle & LVS_EX_CHECKBOXES)) x += std::max(16, ImageWidth(l->state));
  if (View(hwnd) == LVS_REPORT && !Virtual(hwnd)) x += l->items[size_t(i)].indent * std::max(16, ImageWidth(l->small));
  const int iw = l->small != nullptr ? ImageWidth(l->small) : 0;
  RECT icon{x, b.top, x + iw, b.bottom};
  int right = b.right;
  // Report bounds span all columns, while the label must end with column 0 or it would run under
  // the first subitem.
  if (View(hwnd) == LVS_REPORT && !l->columns.empty()) right = b.left + l->columns[0].width;
  RECT label{icon.right + (iw > 0 ? 2 : 0), b.top, right, b.bottom};
  if (part == LVIR_ICON) return icon;
  if (part == LVIR_LABEL) return label;
  const bool full = View(hwnd) == LVS_REPORT && (l->exStyle & LVS_EX_FULLROWSELECT);
  // Reached for LVIR_SELECTBOUNDS: icon and label together, stretched to the end of the row when
  // full rows are selected.
  return RECT{icon.left, b.top, full ? b.right : label.right, b.bottom};
}

// Subitem 0 shares its row space with the state image and icon, so its parts come from PartRect.
// For later subitems the whole cell is returned whichever part was asked, and a subitem without a
// column gets zero width.
RECT SubItemRect(HWND hwnd, ListView* l, int i, int sub, int part) {
  if (sub == 0) return PartRect(hwnd, l, i, part);
  const RECT b = Bounds(hwnd, l, i);
  const int left = b.left + ColumnLeft(l, sub);
  const int width = sub < int(l->columns.size()) ? l->columns[size_t(sub)].width : 0;
  return RECT{left, b.top, left + width, b.bottom};
}

SIZE ContentSize(HWND hwnd, ListView* l) {
  const int n = Count(hwnd, l), rowH = RowHeight(hwnd, l);
  switch (View(hwnd)) {
    case LVS_REPORT: return SIZE{ReportWidth(l), n * rowH};
    case LVS_LIST: {
      const int rows = RowsPerColumn(hwnd, l);
      // Rounded up, so 23 items at 10 rows need (23 + 9) / 10 = 3 columns. The height is 0 because
      // a list view scrolls only sideways.
      return SIZE{((n + rows - 1) / rows) * ListColumnWidth(hwnd, l), 0};
    }
    default: {
      SIZE s{0, 0};
      // Icons may have been placed anywhere, so the extent has to be taken from each item's far
      // edges. Adding the origin makes the result independent of the scroll position.
      for (int i = 0; i < n; ++i) {
        RECT b = Bounds(hwnd, l, i);
        s.cx = std::max<LONG>(s.cx, b.right + l->originX);
        s.cy = std::max<LONG>(s.cy, b.bottom + l->originY);
      }
      return s;
    }
  }
}

// The visible range of items for the views laid out in order.
std::pair<int, int> VisibleRange(HWND hwnd, ListView* l) {
  const int n = Count(hwnd, l), rowH = RowHeight(hwnd, l);
  const RECT c = Client(hwnd);
  if (View(hwnd) == LVS_REPORT) {
    // The result is a half-open range. With 18 pixel rows, a scroll position of 36 and 90 pixels
    // under the header, first is 2 and last is 126 / 18 = 7, so items 2 up to but not including 8
    // are returned. The extra one covers a row cut by the bottom edge.
    const int first = l->originY / rowH;
    const int last = (l->originY + int(c.bottom) - HeaderHeight(hwnd)) / rowH;
    return {std::min(first, n), std::min(last + 1, n)};
  }
  if (View(hwnd) == LVS_LIST) {
    const int rows = RowsPerColumn(hwnd, l), w = ListColumnWidth(hwnd, l);
    const int first = (l->originX / w) * rows;
    // The two extra columns cover those cut by the left and right edges. At 350 pixels of width,
    // 100 pixel columns, 10 rows and a scroll position of 200, the range is 20 to 20 + 5 * 10 =
    // 70, cut to the item count.
    return {std::min(first, n), std::min(first + (int(c.right) / w + 2) * rows, n)};
  }
  // Set places follow no order, so all items are candidates here and the callers test each
  // rectangle themselves.
  return {0, n};
}

int HitItem(HWND hwnd, ListView* l, POINT p, UINT* flags, int* subItem) {
  *flags = LVHT_NOWHERE;
  if (subItem != nullptr) *subItem = -1;
  const RECT c = Client(hwnd);
  // Points over the header or outside the client area are answered first; otherwise a scrolled row
  // lying beneath the header could be hit. Without a header this test catches negative y alone.
  if (p.y < HeaderHeight(hwnd)) {
    *flags = LVHT_ABOVE;
    return -1;
  }
  if (p.y >= c.bottom) { *flags = LVHT_BELOW; return -1; }
  if (p.x < 0) { *flags = LVHT_TOLEFT; return -1; }
  if (p.x >= c.right) { *flags = LVHT_TORIGHT; return -1; }
  // Items are tried in index order and the first hit wins, which settles the matter where placed
  // icons overlap.
  const auto [first, last] = VisibleRange(hwnd, l);
  for (int i = first; i < last; ++i) {
    const RECT b = Bounds(hwnd, l, i);
    if (!PtInRect(&b, p)) continue;
    // In report view the rest of the row counts as label, so a click on a subitem finds its item.
    // In the other views a point inside the bounds but off all parts goes on to the next item.
    const RECT icon = PartRect(hwnd, l, i, LVIR_ICON), label = PartRect(hwnd, l, i, LVIR_LABEL);
    const bool hasState = l->state != nullptr || (l->exStyle & LVS_EX_CHECKBOXES);
    // This strip has to match the step PartRect makes for the state image and the rectangle
    // PaintItem draws it in, or clicks would miss the visible check box.
    if (hasState && View(hwnd) != LVS_ICON && p.x < icon.left && p.x >= icon.left - std::max(16, ImageWidth(l->state)))
      *flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&icon, p)) *flags = LVHT_ONITEMICON;
    else if (PtInRect(&label, p) || View(hwnd) == LVS_REPORT) *flags = LVHT_ONITEMLABEL;
    else continue;
    if (subItem != nullptr) {
      *subItem = 0;
      // Subitem 0 stands unless the point lies in a later column. The right edge is exclusive, so
      // a column of zero width cannot be hit.
      for (int s = 0; s < int(l->columns.size()); ++s) {
        const RECT sr = SubItemRect(hwnd, l, i, s, LVIR_BOUNDS);
        if (s > 0 && p.x >= sr.left && p.x < sr.right) *subItem = s;
      }
    }
    return i;
  }
  // A point inside the view that touches no item ends here, with the flags still at LVHT_NOWHERE.
  return -1;
}

// Shows or hides the header and the scroll bars for the view and content.
void Layout(HWND hwnd, ListView* l) {
  // A nested call through WM_SIZE has nothing to do: the outer call reads the client area afresh
  // after changing the bars.
  if (l->layingOut) return;
  l->layingOut = true;
  if (l->header != nullptr) {
    const bool show = HeaderHeight(hwnd) > 0;
    RECT c = Client(hwnd);
    // The header shifts left with the content and grows by the same amount, so it still reaches
    // the right edge: at a client width of 300 and a scroll position of 50 it starts at -50 and is
    // at least 350 wide.
    SetWindowPos(l->header, nullptr, -l->originX, 0, std::max<int>(int(c.right) + l->originX, ReportWidth(l)),
                 kHeaderHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(l->header, show ? SW_SHOWNA : SW_HIDE);
  }
  if (!(ControlStyle(hwnd) & LVS_NOSCROLL)) {
    for (int pass = 0; pass < 2; ++pass) {  // a bar shown takes room the other may then need
      const RECT c = Client(hwnd);
      const SIZE content = ContentSize(hwnd, l);
      const int viewH = int(c.bottom) - HeaderHeight(hwnd);
      const bool needV = View(hwnd) != LVS_LIST && content.cy > viewH;
      const bool needH = content.cx > c.right;
      // The wanted bars are compared with the style first, so ShowScrollBar runs only when
      // something changes.
      if (needV != ((ControlStyle(hwnd) & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, needV);
      if (needH != ((ControlStyle(hwnd) & WS_HSCROLL) != 0)) ShowScrollBar(hwnd, SB_HORZ, needH);
    }
    // Measured again, because the bars may have changed the client area, and in the list and icon
    // views that also rearranges the content.
    const RECT c = Client(hwnd);
    const SIZE content = ContentSize(hwnd, l);
    const int viewH = std::max(0, int(c.bottom) - HeaderHeight(hwnd));
    // Callers hand in unchecked scroll positions and depend on this clamp. With content 500 high
    // and a view of 200 the position stays within 0 to 300; content smaller than the view forces
    // it to 0.
    l->originY = std::clamp(l->originY, 0, std::max(0, int(content.cy) - viewH));
    l->originX = std::clamp(l->originX, 0, std::max(0, int(content.cx - c.right)));
    // Report view starts on a whole row: with 18 pixel rows a position of 50 becomes 36.
    // EnsureVisible allows for this by rounding up beforehand.
    if (View(hwnd) == LVS_REPORT) l->originY -= l->originY % RowHeight(hwnd, l);
    if (ControlStyle(hwnd) & WS_VSCROLL) {
      // The range is inclusive, hence the content height less one. With the view height as page
      // size, the furthest thumb position is 499 - 200 + 1 = 300 for content of 500 and a view of
      // 200, the same limit as the clamp above.
      SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, int(content.cy) - 1), UINT(viewH),
                   l->originY, 0};
      SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
    }
    if (ControlStyle(hwnd) & WS_HSCROLL) {
      SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, int(content.cx) - 1),
                   UINT(c.right), l->originX, 0};
      SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
    }
  }
  // Placed a second time, since the clamp may have moved originX and a new vertical bar may have
  // narrowed the client area after the first placement.
  if (l->header != nullptr)
    SetWindowPos(l->header, nullptr, -l->originX, 0, std::max<int>(int(Client(hwnd).right) + l->originX, ReportWidth(l)),
                 kHeaderHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  l->layingOut = false;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Takes positions out of range, even negative ones, because Layout clamps them. That lets callers
// add or subtract a step without checks.
void ScrollTo(HWND hwnd, ListView* l, int x, int y) {
  l->originX = x, l->originY = y;
  Layout(hwnd, l);
}

void EnsureVisible(HWND hwnd, ListView* l, int i) {
  if (!Valid(hwnd, l, i)) return;
  const RECT b = Bounds(hwnd, l, i), c = Client(hwnd);
  int x = l->originX, y = l->originY;
  const int top = HeaderHeight(hwnd);
  // Scrolls by the least distance: an item above ends directly under the header, one below at the
  // bottom edge, and a fully visible one does not move.
  if (b.top < top) y -= top - b.top;
  else if (b.bottom > c.bottom) y += b.bottom - c.bottom;
  if (View(hwnd) != LVS_REPORT) {
    if (b.left < 0) x += b.left;
    else if (b.right > c.right) x += b.right - c.right;
  }
  if (View(hwnd) == LVS_REPORT && b.bottom > c.bottom) {
    const int rowH = RowHeight(hwnd, l);
    // Layout rounds a report position down, which would cut off the item's bottom again, so it is
    // rounded up first. A needed position of 50 with 18 pixel rows becomes 54 here instead of 36
    // there.
    y = ((y + rowH - 1) / rowH) * rowH;
  }
  // Layout repaints the whole view, so it is skipped when the item already shows.
  if (x != l->originX || y != l->originY) ScrollTo(hwnd, l, x, y);
}

// ---- State changes ----

void InvalidateItem(HWND hwnd, ListView* l, int i) {
  if (!Valid(hwnd, l, i)) return;
  RECT b = Bounds(hwnd, l, i);
  b.right = std::max(b.right, Client(hwnd).right);
  InvalidateRect(hwnd, &b, TRUE);
}

// Changes the state bits of `mask` of one item, through LVN_ITEMCHANGING
// (which may refuse; not sent by virtual lists) and LVN_ITEMCHANGED.
bool SetState(HWND hwnd, ListView* l, int i, UINT state, UINT mask) {
  if (!Valid(hwnd, l, i)) return false;
  // Bits outside the mask survive: clearing LVIS_SELECTED on an item that is selected and focused
  // leaves it focused.
  const UINT old = StateOf(hwnd, l, i), now = (old & ~mask) | (state & mask);
  // An unchanged state counts as success and sends nothing, so loops over all items notify the
  // parent only of real changes.
  if (now == old) return true;
  const LPARAM param = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
  // Asked before anything is written, so a refusal leaves this item and the previous focus and
  // selection as they were.
  if (!Virtual(hwnd) && NotifyList(hwnd, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, {0, 0}, param) != 0) return false;
  // At most one item has the focus. The bit is taken from the former holder directly through
  // StoreState, without notifications.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    for (int j = 0; j < Count(hwnd, l); ++j)
      if (j != i && (StateOf(hwnd, l, j) & LVIS_FOCUSED)) {
        StoreState(hwnd, l, j, StateOf(hwnd, l, j) & ~LVIS_FOCUSED);
        InvalidateItem(hwnd, l, j);
      }
  }
  // With LVS_SINGLESEL the other items are cleared through SetState, so the parent hears of each.
  // The recursion goes one level deep, since a call that only clears a bit enters neither of these
  // loops.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (ControlStyle(hwnd) & LVS_SINGLESEL)) {
    for (int j = 0; j < Count(hwnd, l); ++j)
      if (j != i && (StateOf(hwnd, l, j) & LVIS_SELECTED)) SetState(hwnd, l, j, 0, LVIS_SELECTED);
  }
  StoreState(hwnd, l, i, now);
  InvalidateItem(hwnd, l, i);
  // Sent after the new state is stored, so a parent that queries the item from its handler sees
  // the new value.
  NotifyList(hwnd, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, {0, 0}, param);
  return true;
}

// Goes item by item through SetState, so the parent can refuse and is told of each change
// separately.
void SetAllStates(HWND hwnd, ListView* l, UINT state, UINT mask) {
  for (int i = 0; i < Count(hwnd, l); ++i) SetState(hwnd, l, i, state, mask);
}

int SelectedCount(HWND hwnd, const ListView* l) {
  int n = 0;
  for (int i = 0; i < Count(hwnd, l); ++i) n += (StateOf(hwnd, l, i) & LVIS_SELECTED) != 0;
  return n;
}

// The focus is a state bit of the item, not an index in ListView, so it travels with its item
// through insertion, deletion and sorting with no adjustment. The price is this search; -1 means
// that no item has it.
int FocusedItem(HWND hwnd, const ListView* l) {
  for (int i = 0; i < Count(hwnd, l); ++i)
    if (StateOf(hwnd, l, i) & LVIS_FOCUSED) return i;
  return -1;
}

// Selects only item i and gives it the focus, as a plain click or key does.
void SelectOnly(HWND hwnd, ListView* l, int i) {
  // Item i is left out, so an item that is already selected is not reported as cleared and then
  // selected again.
  for (int j = 0; j < Count(hwnd, l); ++j)
    if (j != i && (StateOf(hwnd, l, j) & LVIS_SELECTED)) SetState(hwnd, l, j, 0, LVIS_SELECTED);
  if (Valid(hwnd, l, i)) {
    SetState(hwnd, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Restarts range selection: a later press or key with Shift extends from this item.
    l->mark = i;
    EnsureVisible(hwnd, l, i);
  }
}

void SelectRange(HWND hwnd, ListView* l, int from, int to, bool keepOthers) {
  // A range may run upwards from the mark: mark 7 and a press on 3 select 3 to 7. The mark itself
  // is not moved, so the next Shift press grows or shrinks the range from the same anchor.
  // keepOthers serves Ctrl together with Shift.
  if (from > to) std::swap(from, to);
  for (int j = 0; j < Count(hwnd, l); ++j) {
    const bool in = j >= from && j <= to;
    if (in) SetState(hwnd, l, j, LVIS_SELECTED, LVIS_SELECTED);
    else if (!keepOthers) SetState(hwnd, l, j, 0, LVIS_SELECTED);
  }
}

int NextItem(HWND hwnd, ListView* l, int start, UINT flags) {
  const int n = Count(hwnd, l);
  const UINT geometry = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  const UINT need = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  // All state bits asked for have to be set together. With no state flag given, `need` is 0 and
  // every item matches.
  auto matches = [&](int i) { return (StateOf(hwnd, l, i) & need) == need; };
  if (geometry != 0) {
    if (!Valid(hwnd, l, start)) return -1;
    // The nearest item in the direction asked, by the items' places.
    const RECT from = Bounds(hwnd, l, start);
    int best = -1;
    long long bestDistance = LLONG_MAX;
    for (int i = 0; i < n; ++i) {
      if (i == start || !matches(i)) continue;
      const RECT r = Bounds(hwnd, l, i);
      const long long dx = r.left - from.left, dy = r.top - from.top;
      // An item counts only when it is exactly in line with the start: same left edge for above
      // and below, same top for left and right. If several directions are given, the first in this
      // order decides.
      const bool ok = (geometry & LVNI_ABOVE) ? dy < 0 && dx == 0
                      : (geometry & LVNI_BELOW) ? dy > 0 && dx == 0
                      : (geometry & LVNI_TOLEFT) ? dx < 0 && dy == 0
                                                 : dx > 0 && dy == 0;
      // Squared distances are enough for comparing. The strict test keeps the lower index when two
      // items are equally near.
      if (ok && dx * dx + dy * dy < bestDistance) best = i, bestDistance = dx * dx + dy * dy;
    }
    return best;
  }
  // The start itself is left out, so -1 searches from item 0, and a caller can walk all matches by
  // passing each result back in.
  for (int i = std::max(-1, start) + 1; i < n; ++i)
    if (matches(i)) return i;
  return -1;
}

// ---- Items ----

void ApplyItem(HWND hwnd, ListView* l, Item& item, const LVITEMW& in) {
  // Writes just the fields named in the mask. State is deliberately not among them: callers pass
  // it to SetState, which keeps the focus and single selection rules and notifies.
  const size_t sub = size_t(std::max(0, in.iSubItem));
  if (in.mask & LVIF_TEXT) {
    // Skipped subitems become empty texts: setting subitem 3 on an item with one text grows both
    // vectors to 4, with 1 and 2 empty.
    if (item.texts.size() <= sub) item.texts.resize(sub + 1), item.callback.resize(sub + 1, false);
    item.callback[sub] = in.pszText == LPSTR_TEXTCALLBACKW;
    // The callback mark and a stored text exclude each other; setting an ordinary text later
    // clears the mark and ends the queries to the parent.
    item.texts[sub] = item.callback[sub] ? std::wstring() : TextOf(in.pszText);
  }
  // Image, item data and indent belong to the whole item, so they are ignored when a subitem is
  // addressed.
  if (sub != 0) return;
  if (in.mask & LVIF_IMAGE) item.image = in.iImage;
  if (in.mask & LVIF_PARAM) item.param = in.lParam;
  if (in.mask & LVIF_INDENT) item.indent = in.iIndent;
  (void)hwnd, (void)l;
}

int InsertItem(HWND hwnd, ListView* l, const LVITEMW& in) {
  // Subitems are filled in later through SetItem; an insertion that names one fails with -1.
  if (Virtual(hwnd) || in.iSubItem != 0) return -1;
  Item item;
  LVITEMW base = in;
  ApplyItem(hwnd, l, item, base);
  // An index past the end appends and a negative one goes to the front.
  int at = std::clamp(in.iItem, 0, int(l->items.size()));
  const DWORD style = ControlStyle(hwnd);
  // A callback text is not known here without asking the parent, so such an item keeps the index
  // it was given even in a sorted list.
  if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !item.callback[0]) {
    const bool down = (style & LVS_SORTDESCENDING) != 0;
    // Finds the first item that belongs after the new one. Equal texts are passed over, so items
    // with the same text stay in order of insertion: "b" put into a, b, c in ascending order lands
    // at index 2.
    at = 0;
    while (at < int(l->items.size())) {
      const int c = CompareTextNoCase(item.texts[0], l->items[size_t(at)].texts[0]);
      if (down ? c > 0 : c < 0) break;
      ++at;
    }
  }
  l->items.insert(l->items.begin() + at, std::move(item));
  // The item under the mark has moved down by one if it was at or after the new place: mark 4
  // becomes 5 after an insertion at 4.
  if (l->mark >= at) ++l->mark;
  NotifyList(hwnd, LVN_INSERTITEM, at);
  // The state comes after LVN_INSERTITEM, so the parent knows the item before it hears that it is
  // selected or focused.
  if (in.mask & LVIF_STATE) SetState(hwnd, l, at, in.state, in.stateMask);
  Layout(hwnd, l);
  return at;
}

bool DeleteItem(HWND hwnd, ListView* l, int i) {
  if (!Valid(hwnd, l, i)) return false;
  if (Virtual(hwnd)) {
    l->virtualState.erase(l->virtualState.begin() + i);
    --l->virtualCount;
  } else {
    // Sent while the item still exists, with its item data, so the parent can look at it and free
    // what belongs to it.
    NotifyList(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, {0, 0}, l->items[size_t(i)].param);
    l->items.erase(l->items.begin() + i);
  }
  // The mark follows its item: mark 5 becomes 4 when item 2 goes, and the mark is dropped when its
  // own item goes.
  if (l->mark == i) l->mark = -1; else if (l->mark > i) --l->mark;
  Layout(hwnd, l);
  return true;
}

void DeleteAll(HWND hwnd, ListView* l) {
  // A parent that answers LVN_DELETEALLITEMS with non-zero hears of no item on its own.
  const bool each = NotifyList(hwnd, LVN_DELETEALLITEMS, -1) == 0;
  // A virtual list stores no items, so its parent gets only the one message for the whole list.
  if (each && !Virtual(hwnd))
    for (int i = 0; i < int(l->items.size()); ++i) NotifyList(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, {0, 0}, l->items[size_t(i)].param);
  // The data is cleared after the notifications, so a parent's handler can still read the items.
  l->items.clear();
  l->virtualCount = 0;
  l->virtualState.clear();
  l->mark = -1;
  l->originX = l->originY = 0;
  Layout(hwnd, l);
}

BOOL GetItem(HWND hwnd, ListView* l, LVITEMW* out) {
  if (out == nullptr || !Valid(hwnd, l, out->iItem)) return FALSE;
  const int i = out->iItem;
  if (out->mask & LVIF_TEXT) CopyTextOut(ItemText(hwnd, l, i, out->iSubItem), out->pszText, out->cchTextMax);
  // Image, data, state and indent exist for the item alone; when a subitem is asked for, these
  // fields keep what the caller put there.
  if (out->iSubItem == 0) {
    if (out->mask & LVIF_IMAGE) out->iImage = ItemImage(hwnd, l, i);
    if (out->mask & LVIF_PARAM) out->lParam = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
    if (out->mask & LVIF_STATE) out->state = StateOf(hwnd, l, i) & out->stateMask;
    if (out->mask & LVIF_INDENT) out->iIndent = Virtual(hwnd) ? 0 : l->items[size_t(i)].indent;
  }
  return TRUE;
}

BOOL SetItem(HWND hwnd, ListView* l, const LVITEMW* in) {
  if (in == nullptr || !Valid(hwnd, l, in->iItem)) return FALSE;
  // Texts and images of a virtual list belong to the parent, so state is all that can be set here.
  if (Virtual(hwnd)) {
    if (in->mask & LVIF_STATE) return SetState(hwnd, l, in->iItem, in->state, in->stateMask);
    return FALSE;
  }
  // A subitem needs a column: with 3 columns 0 to 2 are accepted. Subitem 0 is accepted with no
  // columns too, as the icon and list views have none.
  if (in->iSubItem < 0 || (in->iSubItem > 0 && in->iSubItem >= std::max<int>(1, int(l->columns.size())))) return FALSE;
  ApplyItem(hwnd, l, l->items[size_t(in->iItem)], *in);
  if ((in->mask & LVIF_STATE) && in->iSubItem == 0 && !SetState(hwnd, l, in->iItem, in->state, in->stateMask)) return FALSE;
  InvalidateItem(hwnd, l, in->iItem);
  return TRUE;
}

int FindItem(HWND hwnd, ListView* l, int start, const LVFINDINFOW* find) {
  if (find == nullptr) return -1;
  const int n = Count(hwnd, l);
  // Only the parent knows the contents of a virtual list, so it does the search. The start given
  // is exclusive and iStart is the first item to look at, hence the one added; -1 becomes 0.
  if (Virtual(hwnd)) {
    NMLVFINDITEMW f{};
    f.iStart = start + 1;
    f.lvfi = *find;
    return int(NotifyParent(hwnd, &f.hdr, LVN_ODFINDITEMW));
  }
  const std::wstring wanted = TextOf(find->psz);
  // Looks at each item at most once. With 5 items and a start of 2 it tries 3 and 4, then with
  // LVFI_WRAP goes on to 0, 1 and finally 2 itself.
  for (int k = 0; k < n; ++k) {
    const int i = start + 1 + k;
    if (i >= n && !(find->flags & LVFI_WRAP)) break;
    const int at = i % n;
    // A search by item data ignores the text altogether.
    if (find->flags & LVFI_PARAM) {
      if (l->items[size_t(at)].param == find->lParam) return at;
      continue;
    }
    const std::wstring text = ItemText(hwnd, l, at, 0);
    if ((find->flags & LVFI_PARTIAL) ? StartsWithNoCase(text, wanted) : CompareTextNoCase(text, wanted) == 0) return at;
  }
  return -1;
}

// Sorts the items by the caller's comparison, of item data (LVM_SORTITEMS)
// or of indexes as they stood before the sort (LVM_SORTITEMSEX).
BOOL Sort(HWND hwnd, ListView* l, PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex) {
  if (compare == nullptr || Virtual(hwnd)) return FALSE;
  // A list of old indexes is sorted and the items stay put until the end, so the comparison can be
  // given indexes from before the sort and the caller can read items while it compares.
  std::vector<int> order(l->items.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so items the caller calls equal keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const LPARAM x = byIndex ? LPARAM(a) : l->items[size_t(a)].param, y = byIndex ? LPARAM(b) : l->items[size_t(b)].param;
    return compare(x, y, sortParam) < 0;
  });
  std::vector<Item> sorted;
  sorted.reserve(order.size());
  int mark = -1;
  // `order` gives the old index for each new place, so the mark is found on the way: with order 2,
  // 0, 1 a mark of 0 becomes 1. Selection and focus move inside the items.
  for (int i : order) {
    if (i == l->mark) mark = int(sorted.size());
    sorted.push_back(std::move(l->items[size_t(i)]));
  }
  l->items = std::move(sorted);
  l->mark = mark;
  Layout(hwnd, l);
  return TRUE;
}

// ---- Columns ----

void SyncHeaderItem(ListView* l, int c, bool insert) {
  // The columns here are the source and this copies one of them to the header. The column has to
  // be in the vector already, so insertion calls this afterwards.
  if (l->header == nullptr) return;
  const Column& col = l->columns[size_t(c)];
  HDITEMW h{};
  h.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  h.cxy = col.width;
  h.pszText = const_cast<LPWSTR>(col.text.c_str());
  // Only the justification bits are passed on; the HDF_ and LVCFMT_ values for left, right and
  // centre are the same.
  h.fmt = HDF_STRING | (col.fmt & LVCFMT_JUSTIFYMASK);
  SendMessageW(l->header, insert ? HDM_INSERTITEMW : HDM_SETITEMW, WPARAM(c), LPARAM(&h));
}

int AutoWidth(HWND hwnd, ListView* l, int c, bool useHeader) {
  int w = useHeader ? TextWidth(hwnd, l->font, l->columns[size_t(c)].text) + 12 : 0;
  // Measures all items, not a sample, and asks the parent for texts it keeps itself.
  for (int i = 0; i < Count(hwnd, l); ++i) w = std::max(w, TextWidth(hwnd, l->font, ItemText(hwnd, l, i, c)) + 12);
  // Column 0 also holds the images: a widest text of 80 with 16 pixel images and check boxes gives
  // 80 + 12 + 16 + 16 = 124.
  if (c == 0) w += ImageWidth(l->small) + (l->state != nullptr || (l->exStyle & LVS_EX_CHECKBOXES) ? 16 : 0);
  return std::max(w, 8);
}

BOOL SetColumnWidth(HWND hwnd, ListView* l, int c, int width) {
  if (View(hwnd) == LVS_LIST) return TRUE;  // list columns follow their widest item
  if (c < 0 || c >= int(l->columns.size())) return FALSE;
  // The two automatic widths are negative constants, so they have to be resolved before the clamp
  // to zero below.
  if (width == LVSCW_AUTOSIZE) width = AutoWidth(hwnd, l, c, false);
  else if (width == LVSCW_AUTOSIZE_USEHEADER) {
    width = AutoWidth(hwnd, l, c, true);
    if (c == int(l->columns.size()) - 1)  // the last column fills the rest of the view
      width = std::max(width, int(Client(hwnd).right) - ColumnLeft(l, c));
  }
  l->columns[size_t(c)].width = std::max(0, width);
  SyncHeaderItem(l, c, false);
  Layout(hwnd, l);
  return TRUE;
}

// Fields outside the mask keep their values. A new column therefore keeps the defaults of Column,
// such as a width of 60, and LVM_SETCOLUMN changes only what it names.
void ApplyColumn(Column& c, const LVCOLUMNW& in) {
  if (in.mask & LVCF_FMT) c.fmt = in.fmt;
  if (in.mask & LVCF_WIDTH) c.width = std::max(0, in.cx);
  if (in.mask & LVCF_TEXT) c.text = TextOf(in.pszText);
  if (in.mask & LVCF_SUBITEM) c.subItem = in.iSubItem;
  if (in.mask & LVCF_IMAGE) c.image = in.iImage;
}

// ---- Label editing ----

HWND BeginEdit(HWND hwnd, ListView* l, int i) {
  if (!Valid(hwnd, l, i)) {
    // LVM_EDITLABEL with an index out of range, such as -1, cancels a running edit.
    l->editor.Cancel();
    return nullptr;
  }
  SetFocus(hwnd);
  NMLVDISPINFOW d{};
  d.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  d.item.iItem = i;
  d.item.lParam = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
  // The parent refuses the edit with a non-zero answer.
  if (NotifyParent(hwnd, &d.hdr, LVN_BEGINLABELEDITW) != 0) return nullptr;
  // Scrolling comes before the label is measured, since the rectangle is in client coordinates and
  // would otherwise be out of date.
  EnsureVisible(hwnd, l, i);
  RECT r = PartRect(hwnd, l, i, LVIR_LABEL);
  // A short or empty label still gets an edit field of at least 80 by 20 pixels to type in.
  r.bottom = std::max(r.bottom, r.top + 20);
  r.right = std::max(r.right, r.left + 80);
  l->editItem = i;
  return l->editor.Begin(hwnd, r, ItemText(hwnd, l, i, 0), l->font);
}

// Ends the edit: the parent's LVN_ENDLABELEDIT answer, non-zero, keeps the
// new text; a cancelled edit sends a null text.
void EndEdit(HWND hwnd, ListView* l, bool accept) {
  if (!l->editor.active()) return;
  const int i = l->editItem;
  // The index is taken and cleared before the parent is told, so a handler that starts another
  // edit does not have its index overwritten afterwards.
  l->editItem = -1;
  std::wstring text = l->editor.End();
  // The item may have been deleted while its label was being edited.
  if (!Valid(hwnd, l, i)) return;
  NMLVDISPINFOW d{};
  d.item.mask = LVIF_TEXT;
  d.item.iItem = i;
  d.item.pszText = accept ? text.data() : nullptr;
  d.item.cchTextMax = int(text.size());
  d.item.lParam = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
  // The list stores the text only where it holds texts itself. For virtual lists and callback
  // labels the parent takes it from the notification.
  if (NotifyParent(hwnd, &d.hdr, LVN_ENDLABELEDITW) != 0 && accept && !Virtual(hwnd) && !l->items[size_t(i)].callback[0]) {
    l->items[size_t(i)].texts[0] = text;
    InvalidateItem(hwnd, l, i);
  }
}

// ---- Painting ----

LRESULT CustomDraw(HWND hwnd, HDC dc, DWORD stage, RECT r, int item, int sub, UINT itemState, LPARAM param,
                   COLORREF* text, COLORREF* back) {
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = r;
  cd.nmcd.dwItemSpec = DWORD_PTR(item);
  cd.nmcd.uItemState = itemState;
  cd.nmcd.lItemlParam = param;
  // Colours travel both ways: the parent sees the current ones and may replace them, and the
  // caller's variables receive the result. Stages where colours play no part pass null and get
  // none back.
  cd.clrText = text != nullptr ? *text : CLR_DEFAULT;
  cd.clrTextBk = back != nullptr ? *back : CLR_DEFAULT;
  cd.iSubItem = sub;
  const LRESULT answer = NotifyParent(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (text != nullptr) *text = cd.clrText;
  if (back != nullptr) *back = cd.clrTextBk;
  return answer;
}

// Neither CLR_DEFAULT nor CLR_NONE is a colour that can be drawn with, so both fall back to the
// system colour, looked up at each paint.
COLORREF Or(COLORREF c, int sys) { return c == CLR_DEFAULT || c == CLR_NONE ? GetSysColor(sys) : c; }

void DrawStateImage(HDC dc, ListView* l, UINT state, RECT r) {
  // Shifts the image index out of the state bits: INDEXTOSTATEIMAGEMASK(2) is 0x2000 and gives 2.
  const int index = int((state & LVIS_STATEIMAGEMASK) >> 12);
  // A state image list set by the caller takes precedence over the built-in check boxes.
  if (l->state != nullptr) {
    if (index > 0) DrawListImage(l->state, index, dc, r);  // image 0 of the list stands for no state
  } else if (l->exStyle & LVS_EX_CHECKBOXES) {
    const int cy = (r.top + r.bottom) / 2;
    // A box of 13 by 13 pixels, centred in the row; an index other than 2 draws it unchecked.
    RECT box{r.left + 2, cy - 6, r.left + 15, cy + 7};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (index == 2 ? DFCS_CHECKED : 0));
  }
}

void PaintItem(HWND hwnd, ListView* l, HDC dc, int i, bool focused, LRESULT wanted) {
  const UINT state = StateOf(hwnd, l, i);
  const LPARAM param = Virtual(hwnd) ? 0 : l->items[size_t(i)].param;
  // A list without the focus shows its selection only with LVS_SHOWSELALWAYS, and then in button
  // colours instead of highlight colours.
  const bool selected = (state & LVIS_SELECTED) && (focused || (ControlStyle(hwnd) & LVS_SHOWSELALWAYS));
  UINT cdState = (selected ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0) | (i == l->hot ? CDIS_HOT : 0);
  COLORREF text = Or(l->text, COLOR_WINDOWTEXT), back = l->textBack;
  LRESULT itemAnswer = CDRF_DODEFAULT;
  const RECT bounds = Bounds(hwnd, l, i);
  // `wanted` is the parent's answer for the whole paint, and item stages are sent only if it asked
  // for them. The answer to this stage decides in turn about subitem stages and the closing stage
  // of the item.
  if (wanted & CDRF_NOTIFYITEMDRAW) {
    itemAnswer = CustomDraw(hwnd, dc, CDDS_ITEMPREPAINT, bounds, i, 0, cdState, param, &text, &back);
    if (itemAnswer & CDRF_SKIPDEFAULT) return;
  }
  const HIMAGELIST images = View(hwnd) == LVS_ICON ? l->normal : l->small;
  const RECT icon = PartRect(hwnd, l, i, LVIR_ICON);
  RECT label = PartRect(hwnd, l, i, LVIR_LABEL);
  if (l->state != nullptr || (l->exStyle & LVS_EX_CHECKBOXES))
    DrawStateImage(dc, l, state, RECT{icon.left - std::max(16, ImageWidth(l->state)), bounds.top, icon.left, bounds.bottom});
  DrawListImage(images, ItemImage(hwnd, l, i), dc, icon, ILD_TRANSPARENT);
  const COLORREF selBack = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
  const COLORREF selText = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  auto drawText = [&](int sub, RECT r, int fmt, bool highlight) {
    // Each cell starts from the item's colours, so a change the parent makes for one subitem does
    // not carry over to the next.
    COLORREF t = text, b = back;
    LRESULT cellAnswer = CDRF_DODEFAULT;
    if ((itemAnswer & CDRF_NOTIFYSUBITEMDRAW) && View(hwnd) == LVS_REPORT) {
      cellAnswer = CustomDraw(hwnd, dc, CDDS_ITEMPREPAINT | CDDS_SUBITEM, r, i, sub, cdState, param, &t, &b);
      if (cellAnswer & CDRF_SKIPDEFAULT) return;
    }
    if (highlight) {
      FillRect(dc, &r, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      // On a highlighted cell the selection colour replaces whatever text colour the parent chose.
      t = selText;
      (void)selBack;
    } else {
      FillColor(dc, r, b);
    }
    SetTextColor(dc, t);
    RECT tr = r;
    InflateRect(&tr, -2, 0);
    const std::wstring s = ItemText(hwnd, l, i, sub);
    if (View(hwnd) == LVS_ICON)
      DrawTextW(dc, s.c_str(), -1, &tr, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    else
      DrawTextW(dc, s.c_str(), -1, &tr,
                UINT(fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT) | DT_SINGLELINE |
                    DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (cellAnswer & CDRF_NOTIFYPOSTPAINT)
      CustomDraw(hwnd, dc, CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, r, i, sub, cdState, param, nullptr, nullptr);
  };
  const bool fullRow = View(hwnd) == LVS_REPORT && (l->exStyle & LVS_EX_FULLROWSELECT);
  // The row is filled before any cell is drawn, since it would otherwise cover their texts.
  if (fullRow && selected) {
    RECT row{label.left, bounds.top, bounds.right, bounds.bottom};
    FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }
  if (View(hwnd) != LVS_REPORT) {
    RECT tight = label;
    // The highlight and focus frame hug the text instead of filling the cell; the 4 extra pixels
    // make up for the inset of 2 on each side in drawText.
    if (View(hwnd) != LVS_ICON) tight.right = std::min<LONG>(label.right, label.left + TextWidth(hwnd, l->font, ItemText(hwnd, l, i, 0)) + 4);
    drawText(0, tight, LVCFMT_LEFT, selected);
    if ((state & LVIS_FOCUSED) && focused) DrawFocusRect(dc, &tight);
  } else {
    for (int c = 0; c < int(l->columns.size()); ++c) {
      // Column 0 is drawn in the label rectangle, because its images and indent take up the left
      // part of the column.
      RECT r = c == 0 ? label : SubItemRect(hwnd, l, i, c, LVIR_BOUNDS);
      drawText(c, r, l->columns[size_t(c)].fmt & LVCFMT_JUSTIFYMASK, selected && (c == 0 || fullRow));
    }
    if ((state & LVIS_FOCUSED) && focused) {
      RECT f = fullRow ? RECT{label.left, bounds.top, bounds.right, bounds.bottom} : label;
      DrawFocusRect(dc, &f);
    }
  }
  if (itemAnswer & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, dc, CDDS_ITEMPOSTPAINT, bounds, i, 0, cdState, param, nullptr, nullptr);
}

void Paint(HWND hwnd, ListView* l) {
  ControlPaintScope p(hwnd, l->font, -1);
  FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_WINDOW));
  FillColor(p.dc, p.client, l->back);
  const LRESULT wanted = CustomDraw(hwnd, p.dc, CDDS_PREPAINT, p.client, 0, 0, 0, 0, nullptr, nullptr);
  if (wanted & CDRF_SKIPDEFAULT) return;
  const auto [first, last] = VisibleRange(hwnd, l);
  if (Virtual(hwnd) && first < last) {
    NMLVCACHEHINT hint{};
    // iTo is inclusive, hence last - 1. The hint goes out before any item is drawn, so the parent
    // can load the whole range before it is asked for single texts.
    hint.iFrom = first, hint.iTo = last - 1;
    NotifyParent(hwnd, &hint.hdr, LVN_ODCACHEHINT);
  }
  // While a label is being edited the edit field has the focus; counting that as the list's own
  // keeps the selection in its active colours.
  const bool focused = GetFocus() == hwnd || (l->editor.active() && GetFocus() == l->editor.edit());
  const int top = HeaderHeight(hwnd);
  // Keeps items and grid lines out of the strip the header occupies.
  IntersectClipRect(p.dc, 0, top, p.client.right, p.client.bottom);
  for (int i = first; i < last; ++i) {
    const RECT b = Bounds(hwnd, l, i);
    // Icon views return all items as visible, so this test is what skips those out of sight.
    if (b.bottom <= top || b.top >= p.client.bottom || b.right <= 0 || b.left >= p.client.right) continue;
    PaintItem(hwnd, l, p.dc, i, focused, wanted);
  }
  if ((l->exStyle & LVS_EX_GRIDLINES) && View(hwnd) == LVS_REPORT) {
    HBRUSH grid = GetSysColorBrush(COLOR_3DLIGHT);
    const int rowH = RowHeight(hwnd, l);
    // Lines lie on the last pixel of each row and go on below the last item down to the bottom of
    // the view.
    for (int y = top + rowH - (l->originY % rowH); y < p.client.bottom; y += rowH) {
      RECT line{0, y - 1, p.client.right, y};
      FillRect(p.dc, &line, grid);
    }
    // Starts at 1 and includes the column count, so a line closes the right edge of each column,
    // the last one too.
    for (int c = 1; c <= int(l->columns.size()); ++c) {
      const int x = ColumnLeft(l, c) - l->originX;
      RECT line{x - 1, top, x, p.client.bottom};
      FillRect(p.dc, &line, grid);
    }
  }
  if (l->insertMark.iItem >= 0 && Valid(hwnd, l, l->insertMark.iItem)) {
    const RECT b = Bounds(hwnd, l, l->insertMark.iItem);
    const bool after = (l->insertMark.dwFlags & LVIM_AFTER) != 0;
    // A bar two pixels thick: lying across the edge between rows in report and list view, standing
    // beside the item in the icon views.
    RECT line = View(hwnd) == LVS_REPORT || View(hwnd) == LVS_LIST
                    ? RECT{b.left, (after ? b.bottom : b.top) - 1, b.right, (after ? b.bottom : b.top) + 1}
                    : RECT{(after ? b.right : b.left) - 1, b.top, (after ? b.right : b.left) + 1, b.bottom};
    FillRect(p.dc, &line, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
  if (wanted & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, p.dc, CDDS_POSTPAINT, p.client, 0, 0, 0, 0, nullptr, nullptr);
}

// ---- Input ----

void ToggleCheck(HWND hwnd, ListView* l, int i) {
  const UINT index = (StateOf(hwnd, l, i) & LVIS_STATEIMAGEMASK) >> 12;
  // 2 becomes 1 and anything else becomes 2, so an item with no state image yet ends up checked.
  // SetState lets the parent refuse.
  SetState(hwnd, l, i, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void Press(HWND hwnd, ListView* l, UINT message, WPARAM keys, POINT p) {
  // A running edit is accepted before the hit test, because the parent's handler may change the
  // items under the pointer.
  if (l->editor.active()) EndEdit(hwnd, l, true);
  SetFocus(hwnd);
  UINT flags = 0;
  const int i = HitItem(hwnd, l, p, &flags, nullptr);
  const bool right = message == WM_RBUTTONDOWN;
  const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  const bool single = (ControlStyle(hwnd) & LVS_SINGLESEL) != 0;
  l->pressItem = i, l->pressPoint = p, l->dragSent = false;
  // Has to be read before the selection changes below: SelectOnly makes the pressed item the sole
  // selection, and a first click could then not be told from a second.
  l->pressWasSelected = i >= 0 && (StateOf(hwnd, l, i) & LVIS_SELECTED) && SelectedCount(hwnd, l) == 1;
  if (i < 0) {
    if (!ctrl && !shift) SetAllStates(hwnd, l, 0, LVIS_SELECTED);
  } else if (flags == LVHT_ONITEMSTATEICON && (l->exStyle & LVS_EX_CHECKBOXES) && !right) {
    // A press on the check box leaves selection, focus and mark alone.
    ToggleCheck(hwnd, l, i);
  } else if (shift && !single && l->mark >= 0) {
    SelectRange(hwnd, l, l->mark, i, ctrl);
    SetState(hwnd, l, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else if (ctrl && !single && !right) {
    // The mask covers both bits, so passing LVIS_FOCUSED alone also clears the selection. The item
    // gets the focus whichever way the toggle goes.
    SetState(hwnd, l, i, (StateOf(hwnd, l, i) & LVIS_SELECTED) ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED,
             LVIS_SELECTED | LVIS_FOCUSED);
    l->mark = i;
  } else if (!(right && (StateOf(hwnd, l, i) & LVIS_SELECTED))) {
    // A right press on a selected item does not come here, so a context menu can act on the whole
    // selection.
    SelectOnly(hwnd, l, i);
  }
  // The release and the moves of a drag then arrive even outside the window; WM_LBUTTONUP or the
  // start of the drag gives the capture back.
  if (!right) SetCapture(hwnd);
  NMITEMACTIVATE a{};
  a.iItem = i, a.ptAction = p, a.uKeyFlags = (ctrl ? 2u : 0u) | (shift ? 1u : 0u);
  if (right) NotifyParent(hwnd, &a.hdr, NM_RCLICK);
}

void Key(HWND hwnd, ListView* l, WPARAM vk) {
  NMLVKEYDOWN k{};
  k.wVKey = WORD(vk);
  NotifyParent(hwnd, &k.hdr, LVN_KEYDOWN);
  // Counted after the notification, as the parent's handler may have added or removed items.
  const int n = Count(hwnd, l);
  if (n == 0) return;
  const int focus = FocusedItem(hwnd, l);
  const int current = std::max(0, focus);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  const bool single = (ControlStyle(hwnd) & LVS_SINGLESEL) != 0;
  int target = -1;
  const int rowH = RowHeight(hwnd, l);
  // One row less than fits, so a row of the old page stays in sight: a view of 10 rows moves by 9.
  const int page = std::max(1, (int(Client(hwnd).bottom) - HeaderHeight(hwnd)) / rowH - 1);
  const DWORD view = View(hwnd);
  const bool grid = view == LVS_ICON || view == LVS_SMALLICON;
  switch (vk) {
    // With no focused item the first arrow key goes to item 0. The icon views search by place,
    // since an index says nothing about where an icon was put.
    case VK_UP: target = focus < 0 ? 0 : grid ? NextItem(hwnd, l, current, LVNI_ABOVE) : current - 1; break;
    case VK_DOWN: target = focus < 0 ? 0 : grid ? NextItem(hwnd, l, current, LVNI_BELOW) : current + 1; break;
    case VK_LEFT:
      // One column to the left is a whole column of items: from 23 with 10 rows to 13. From the
      // first column the result is negative and is dropped below.
      if (view == LVS_LIST) target = current - RowsPerColumn(hwnd, l);
      else if (grid) target = NextItem(hwnd, l, current, LVNI_TOLEFT);
      else { ScrollTo(hwnd, l, l->originX - 20, l->originY); return; }
      break;
    case VK_RIGHT:
      if (view == LVS_LIST) target = std::min(n - 1, current + RowsPerColumn(hwnd, l));
      else if (grid) target = NextItem(hwnd, l, current, LVNI_TORIGHT);
      else { ScrollTo(hwnd, l, l->originX + 20, l->originY); return; }
      break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_PRIOR: target = std::max(0, current - page); break;
    case VK_NEXT: target = std::min(n - 1, current + page); break;
    case VK_SPACE:
      // Check boxes take the space key for themselves; without them Ctrl and Space toggle the
      // selection of the focused item.
      if (focus >= 0 && (l->exStyle & LVS_EX_CHECKBOXES)) ToggleCheck(hwnd, l, focus);
      else if (focus >= 0 && ctrl && !single) SetState(hwnd, l, focus, StateOf(hwnd, l, focus) ^ LVIS_SELECTED, LVIS_SELECTED);
      return;
    case VK_F2:
      if ((ControlStyle(hwnd) & LVS_EDITLABELS) && focus >= 0) BeginEdit(hwnd, l, focus);
      return;
    case VK_RETURN: {
      NMHDR h{};
      NotifyParent(hwnd, &h, NM_RETURN);
      NMITEMACTIVATE a{};
      a.iItem = focus;
      NotifyParent(hwnd, &a.hdr, LVN_ITEMACTIVATE);
      return;
    }
    case 'A':
      if (ctrl && !single) SetAllStates(hwnd, l, LVIS_SELECTED, LVIS_SELECTED);
      return;
    default: return;
  }
  // Steps past either end and searches that found nothing (-1) land here and leave selection and
  // focus unchanged.
  if (target < 0 || target >= n) return;
  if (shift && !single && l->mark >= 0) {
    SelectRange(hwnd, l, l->mark, target, false);
    SetState(hwnd, l, target, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(hwnd, l, target);
  } else if (ctrl && !single) {
    // Ctrl moves the focus without touching the selection, so Space can then toggle single items.
    SetState(hwnd, l, target, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(hwnd, l, target);
  } else {
    SelectOnly(hwnd, l, target);
  }
}

void Scroll(HWND hwnd, ListView* l, bool vertical, WORD code, int thumb) {
  const RECT c = Client(hwnd);
  // A list view moves sideways by whole columns, so its line step is a column width.
  const int line = vertical ? RowHeight(hwnd, l) : (View(hwnd) == LVS_LIST ? ListColumnWidth(hwnd, l) : 20);
  // A page is the view less one line, which keeps one line of overlap, and never less than a line
  // in a very small window.
  const int page = vertical ? std::max(line, int(c.bottom) - HeaderHeight(hwnd) - line) : std::max(line, int(c.right) - line);
  int pos = vertical ? l->originY : l->originX;
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    // Any large value will do, as Layout clamps it. It is halved because Layout adds the client
    // width to originX before the clamp, which would overflow from INT_MAX.
    case SB_BOTTOM: pos = INT_MAX / 2; break;
    default: return;
  }
  // Rounds down to a column edge, also for a dragged thumb: 250 with 100 pixel columns becomes
  // 200.
  if (View(hwnd) == LVS_LIST && !vertical) pos = (pos / line) * line;
  ScrollTo(hwnd, l, vertical ? l->originX : pos, vertical ? pos : l->originY);
}

LRESULT OnHeaderNotify(HWND hwnd, ListView* l, NMHDR* h) {
  auto* n = reinterpret_cast<NMHEADERW*>(h);
  // The list's parent hears of the header too (with the header as sender).
  HWND parent = GetParent(hwnd);
  // The parent is asked first and its answer goes back to the header, so it can still refuse what
  // the header asks about.
  const LRESULT answer = parent != nullptr ? SendMessageW(parent, WM_NOTIFY, h->idFrom, LPARAM(h)) : 0;
  if (h->code == HDN_ITEMCHANGEDW && n->pitem != nullptr && (n->pitem->mask & HDI_WIDTH) && n->iItem >= 0 &&
      n->iItem < int(l->columns.size())) {
    // Stored without SyncHeaderItem, because the header is where this width came from.
    l->columns[size_t(n->iItem)].width = n->pitem->cxy;
    Layout(hwnd, l);
  } else if (h->code == HDN_ITEMCLICKW && !(ControlStyle(hwnd) & LVS_NOSORTHEADER)) {
    NotifyList(hwnd, LVN_COLUMNCLICK, -1, n->iItem);
  } else if (h->code == HDN_DIVIDERDBLCLICKW && n->iItem >= 0) {
    SetColumnWidth(hwnd, l, n->iItem, LVSCW_AUTOSIZE);
  }
  return answer;
}

LRESULT CALLBACK_ListView(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ListView* l = ControlLifetime<ListView>(hwnd, message);
  if (l == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // Created with no size and not visible; Layout then places it and shows it if the view has a
      // header.
      l->header = CreateWindowExW(0, WC_HEADER, L"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, kHeaderHeight, hwnd,
                                  nullptr, nullptr, nullptr);
      Layout(hwnd, l);
      return 0;
    case WM_SIZE:
    // View, scrolling and header options are all read from the style, so a style change needs a
    // new layout just as a new size does.
    case WM_STYLECHANGED: Layout(hwnd, l); return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFONT:
      l->font = HFONT(wParam);
      if (l->header != nullptr) SendMessageW(l->header, WM_SETFONT, wParam, lParam);
      Layout(hwnd, l);
      return 0;
    case WM_GETFONT: return LRESULT(l->font);
    // Reports the background as erased, since Paint fills it itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, l); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return ItemViewFocus(hwnd, message);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h != nullptr && h->hwndFrom == l->header) return OnHeaderNotify(hwnd, l, h);
      return 0;
    }
    case WM_COMMAND: return 0;
    case kLabelEditEnded:
      // Comparing the handle keeps a message left over from an earlier edit from ending the
      // current one. A non-zero wParam accepts the text.
      if (HWND(lParam) == l->editor.edit()) EndEdit(hwnd, l, wParam != 0);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: Press(hwnd, l, message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A drag starts once the pointer is more than 4 pixels from the press in either direction,
      // so a shaky click stays a click.
      if ((wParam & MK_LBUTTON) && l->pressItem >= 0 && !l->dragSent &&
          (std::abs(p.x - l->pressPoint.x) > 4 || std::abs(p.y - l->pressPoint.y) > 4)) {
        l->dragSent = true;
        // Gives the mouse back before the parent is told, so it can capture it for its own drag.
        ReleaseCapture();
        NotifyList(hwnd, LVN_BEGINDRAG, l->pressItem, 0, 0, 0, 0, l->pressPoint,
                   Virtual(hwnd) ? 0 : l->items[size_t(l->pressItem)].param);
      } else if (l->exStyle & LVS_EX_TRACKSELECT) {
        UINT flags = 0;
        const int i = HitItem(hwnd, l, p, &flags, nullptr);
        // Redraws only when the hot item changes: the one that loses the mark and the one that
        // gains it, either of which may be -1.
        if (i != l->hot) {
          InvalidateItem(hwnd, l, l->hot);
          l->hot = i;
          InvalidateItem(hwnd, l, i);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (GetCapture() == hwnd) ReleaseCapture();
      UINT flags = 0;
      int sub = -1;
      const int i = HitItem(hwnd, l, p, &flags, &sub);
      const int pressed = l->pressItem;
      l->pressItem = -1;
      // A press that became a drag is no click, so it sends no NM_CLICK and starts no edit.
      if (l->dragSent) return 0;
      NMITEMACTIVATE a{};
      a.iItem = i, a.iSubItem = std::max(0, sub), a.ptAction = p;
      NotifyParent(hwnd, &a.hdr, NM_CLICK);
      // A click on the label of the item that was already the selection edits it.
      if (i >= 0 && i == pressed && l->pressWasSelected && flags == LVHT_ONITEMLABEL &&
          (ControlStyle(hwnd) & LVS_EDITLABELS) && !(wParam & (MK_CONTROL | MK_SHIFT)))
        BeginEdit(hwnd, l, i);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      int sub = -1;
      const int i = HitItem(hwnd, l, p, &flags, &sub);
      // The second press of a quick pair arrives as this message and not as WM_LBUTTONDOWN, so it
      // has to toggle here or fast clicking would lose every other click.
      if (i >= 0 && flags == LVHT_ONITEMSTATEICON && (l->exStyle & LVS_EX_CHECKBOXES)) {
        ToggleCheck(hwnd, l, i);
        return 0;
      }
      NMITEMACTIVATE a{};
      a.iItem = i, a.iSubItem = std::max(0, sub), a.ptAction = p;
      NotifyParent(hwnd, &a.hdr, NM_DBLCLK);
      if (i >= 0) {
        NMITEMACTIVATE act = a;
        NotifyParent(hwnd, &act.hdr, LVN_ITEMACTIVATE);
      }
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, l, wParam); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // The thumb position is read from the scroll bar, as the one in wParam has just 16 bits.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      const bool vertical = message == WM_VSCROLL;
      GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &info);
      Scroll(hwnd, l, vertical, LOWORD(wParam), info.nTrackPos);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // One notch forward is +120 and gives -3, three rows up. List view divides by 3 again and so
      // moves one column per notch.
      const int steps = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      if (View(hwnd) == LVS_LIST) ScrollTo(hwnd, l, l->originX + steps / 3 * ListColumnWidth(hwnd, l), l->originY);
      else ScrollTo(hwnd, l, l->originX, l->originY + steps * RowHeight(hwnd, l));
      return 0;
    }

    case LVM_GETITEMCOUNT: return Count(hwnd, l);
    case LVM_SETITEMCOUNT:
      if (Virtual(hwnd)) {
        l->virtualCount = std::max(0, int(wParam));
        // Items that remain keep their states, and added ones start with none.
        l->virtualState.resize(size_t(l->virtualCount), 0);
        if (l->mark >= l->virtualCount) l->mark = -1;
        if (!(lParam & LVSICF_NOSCROLL)) l->originY = std::min(l->originY, l->virtualCount * RowHeight(hwnd, l));
        Layout(hwnd, l);
      } else {
        // For an ordinary list the count is only a hint for memory; the number of items does not
        // change.
        l->items.reserve(wParam);
      }
      return TRUE;
    case LVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      return in != nullptr ? InsertItem(hwnd, l, *in) : -1;
    }
    case LVM_DELETEITEM: return DeleteItem(hwnd, l, int(wParam));
    case LVM_DELETEALLITEMS: DeleteAll(hwnd, l); return TRUE;
    case LVM_GETITEMW: return GetItem(hwnd, l, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(hwnd, l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (out == nullptr || !Valid(hwnd, l, int(wParam))) return 0;
      return CopyTextOut(ItemText(hwnd, l, int(wParam), out->iSubItem), out->pszText, out->cchTextMax);
    }
    case LVM_SETITEMTEXTW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (in == nullptr) return FALSE;
      // The caller supplies just the subitem and the text, so the mask and item index are filled
      // in on a copy before SetItem reads them.
      LVITEMW copy = *in;
      copy.mask = LVIF_TEXT;
      copy.iItem = int(wParam);
      return SetItem(hwnd, l, &copy);
    }
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (in == nullptr) return FALSE;
      // Item -1 addresses all items.
      if (int(wParam) == -1) {
        SetAllStates(hwnd, l, in->state, in->stateMask);
        return TRUE;
      }
      return SetState(hwnd, l, int(wParam), in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: return StateOf(hwnd, l, int(wParam)) & UINT(lParam);
    case LVM_GETNEXTITEM: return NextItem(hwnd, l, int(wParam), UINT(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT: return SelectedCount(hwnd, l);
    case LVM_GETSELECTIONMARK: return l->mark;
    case LVM_SETSELECTIONMARK: {
      const int old = l->mark;
      l->mark = Valid(hwnd, l, int(lParam)) ? int(lParam) : -1;
      return old;
    }
    case LVM_FINDITEMW: return FindItem(hwnd, l, int(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS: return Sort(hwnd, l, PFNLVCOMPARE(lParam), LPARAM(wParam), false);
    case LVM_SORTITEMSEX: return Sort(hwnd, l, PFNLVCOMPARE(lParam), LPARAM(wParam), true);
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // On entry r->left holds the part code, which is read before the rectangle overwrites it.
      if (r == nullptr || !Valid(hwnd, l, int(wParam))) return FALSE;
      *r = PartRect(hwnd, l, int(wParam), int(r->left));
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // On entry r->top is the subitem and r->left the part. The limit is at least 1, so subitem 0
      // can be asked for without columns.
      if (r == nullptr || !Valid(hwnd, l, int(wParam)) || r->top < 0 || r->top >= std::max<LONG>(1, LONG(l->columns.size())))
        return FALSE;
      *r = SubItemRect(hwnd, l, int(wParam), int(r->top), int(r->left));
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (p == nullptr || !Valid(hwnd, l, int(wParam))) return FALSE;
      const RECT b = Bounds(hwnd, l, int(wParam));
      *p = POINT{b.left, b.top};
      return TRUE;
    }
    case LVM_SETITEMPOSITION:
      if (Virtual(hwnd) || !Valid(hwnd, l, int(wParam)) || (View(hwnd) != LVS_ICON && View(hwnd) != LVS_SMALLICON)) return FALSE;
      // The position given is in client coordinates; adding the origin makes it independent of
      // later scrolling. 10 at a scroll position of 50 is stored as 60.
      l->items[wParam].position = POINT{GET_X_LPARAM(lParam) + l->originX, GET_Y_LPARAM(lParam) + l->originY};
      Layout(hwnd, l);
      return TRUE;
    case LVM_ARRANGE:
      // Forgetting the set places sends all icons back to the grid cells of their indexes.
      if (!Virtual(hwnd))
        for (Item& item : l->items) item.position = POINT{INT_MIN, INT_MIN};
      Layout(hwnd, l);
      return TRUE;
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      info->iItem = HitItem(hwnd, l, info->pt, &info->flags, message == LVM_SUBITEMHITTEST ? &info->iSubItem : nullptr);
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: EnsureVisible(hwnd, l, int(wParam)); return Valid(hwnd, l, int(wParam));
    case LVM_SCROLL: ScrollTo(hwnd, l, l->originX + int(wParam), l->originY + int(lParam)); return TRUE;
    case LVM_REDRAWITEMS:
      for (int i = std::max(0, int(wParam)); i <= int(lParam) && i < Count(hwnd, l); ++i) InvalidateItem(hwnd, l, i);
      return TRUE;
    case LVM_UPDATE: Layout(hwnd, l); return Valid(hwnd, l, int(wParam));
    case LVM_GETTOPINDEX: {
      if (View(hwnd) == LVS_REPORT) return std::min(Count(hwnd, l), l->originY / RowHeight(hwnd, l));
      if (View(hwnd) == LVS_LIST) return std::min(Count(hwnd, l), (l->originX / ListColumnWidth(hwnd, l)) * RowsPerColumn(hwnd, l));
      return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
      const RECT c = Client(hwnd);
      if (View(hwnd) == LVS_REPORT) return std::max(0, int(c.bottom) - HeaderHeight(hwnd)) / RowHeight(hwnd, l);
      if (View(hwnd) == LVS_LIST) return RowsPerColumn(hwnd, l) * std::max(1, int(c.right) / ListColumnWidth(hwnd, l));
      return Count(hwnd, l);
    }
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return FALSE;
      const SIZE s = ContentSize(hwnd, l);
      *r = RECT{-l->originX, -l->originY, s.cx - l->originX, s.cy - l->originY};
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHW: return TextWidth(hwnd, l->font, TextOf(reinterpret_cast<LPCWSTR>(lParam)));
    case LVM_INSERTCOLUMNW: {
      const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (in == nullptr) return -1;
      const int at = std::clamp(int(wParam), 0, int(l->columns.size()));
      Column c;
      // Preset to the column's own place, which ApplyColumn replaces if the caller names a
      // subitem.
      c.subItem = at;
      ApplyColumn(c, *in);
      l->columns.insert(l->columns.begin() + at, c);
      // Column 0 belongs to the item's label, so an insertion there moves no text. Inserting at 1
      // turns a, b, c into a, empty, b, c; items with fewer texts need nothing, as a missing text
      // reads as empty.
      if (at > 0)  // the subitem texts move with their column
        for (Item& item : l->items)
          if (int(item.texts.size()) > at) item.texts.insert(item.texts.begin() + at, L""), item.callback.insert(item.callback.begin() + at, false);
      SyncHeaderItem(l, at, true);
      Layout(hwnd, l);
      return at;
    }
    case LVM_DELETECOLUMN: {
      const int c = int(wParam);
      if (c < 0 || c >= int(l->columns.size())) return FALSE;
      l->columns.erase(l->columns.begin() + c);
      // The mirror of insertion: deleting column 0 removes no text, so the label of the item
      // always survives.
      for (Item& item : l->items)
        if (c > 0 && int(item.texts.size()) > c) item.texts.erase(item.texts.begin() + c), item.callback.erase(item.callback.begin() + c);
      if (l->header != nullptr) SendMessageW(l->header, HDM_DELETEITEM, WPARAM(c), 0);
      Layout(hwnd, l);
      return TRUE;
    }
    case LVM_GETCOLUMNW: {
      auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
      const int c = int(wParam);
      if (out == nullptr || c < 0 || c >= int(l->columns.size())) return FALSE;
      const Column& col = l->columns[size_t(c)];
      if (out->mask & LVCF_FMT) out->fmt = col.fmt;
      if (out->mask & LVCF_WIDTH) out->cx = col.width;
      if (out->mask & LVCF_TEXT) CopyTextOut(col.text, out->pszText, out->cchTextMax);
      if (out->mask & LVCF_SUBITEM) out->iSubItem = col.subItem;
      if (out->mask & LVCF_IMAGE) out->iImage = col.image;
      // The display order is kept by the header alone and asked for there; without a header it
      // equals the index.
      if (out->mask & LVCF_ORDER) {
        int order = c;
        if (l->header != nullptr) {
          HDITEMW h{};
          h.mask = HDI_ORDER;
          SendMessageW(l->header, HDM_GETITEMW, WPARAM(c), LPARAM(&h));
          order = h.iOrder;
        }
        out->iOrder = order;
      }
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
      const int c = int(wParam);
      if (in == nullptr || c < 0 || c >= int(l->columns.size())) return FALSE;
      ApplyColumn(l->columns[size_t(c)], *in);
      SyncHeaderItem(l, c, false);
      Layout(hwnd, l);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      if (View(hwnd) == LVS_LIST) return ListColumnWidth(hwnd, l);
      const int c = int(wParam);
      return c >= 0 && c < int(l->columns.size()) ? l->columns[size_t(c)].width : 0;
    }
    // The cast keeps the sign of the 16 bit value, so 0xFFFF arrives as -1, LVSCW_AUTOSIZE, and
    // not as a width of 65535.
    case LVM_SETCOLUMNWIDTH: return SetColumnWidth(hwnd, l, int(wParam), SHORT(LOWORD(lParam)));
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETCOLUMNORDERARRAY:
      return l->header != nullptr
                 ? SendMessageW(l->header, message == LVM_GETCOLUMNORDERARRAY ? HDM_GETORDERARRAY : HDM_SETORDERARRAY, wParam, lParam)
                 : FALSE;
    case LVM_GETHEADER: return LRESULT(l->header);
    case LVM_SETIMAGELIST: {
      HIMAGELIST* slot = int(wParam) == LVSIL_NORMAL ? &l->normal : int(wParam) == LVSIL_SMALL ? &l->small
                         : int(wParam) == LVSIL_STATE ? &l->state : nullptr;
      if (slot == nullptr) return 0;
      // The former list is handed back and not destroyed, so it is the caller's again. The layout
      // follows because image sizes set the row and cell sizes.
      HIMAGELIST old = *slot;
      *slot = HIMAGELIST(lParam);
      Layout(hwnd, l);
      return LRESULT(old);
    }
    case LVM_GETIMAGELIST:
      return LRESULT(int(wParam) == LVSIL_NORMAL ? l->normal : int(wParam) == LVSIL_SMALL ? l->small
                     : int(wParam) == LVSIL_STATE ? l->state : nullptr);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      // A mask of 0 means that all bits are replaced; otherwise bits outside the mask keep their
      // values.
      const DWORD old = l->exStyle, mask = wParam != 0 ? DWORD(wParam) : 0xFFFFFFFFu;
      l->exStyle = (old & ~mask) | (DWORD(lParam) & mask);
      // Runs only when check boxes are switched on. Items that already have a state image index
      // keep it.
      if ((l->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES) && !Virtual(hwnd))
        for (Item& item : l->items)  // every item starts unchecked
          if (!(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
      Layout(hwnd, l);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l->exStyle;
    case LVM_SETVIEW: {
      // The LV_VIEW_ values up to LV_VIEW_LIST equal the LVS_ type bits, which is why wParam can
      // go straight into the style. Higher values have no such bits and are refused.
      if (wParam > LV_VIEW_LIST) return -1;
      SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR((ControlStyle(hwnd) & ~LVS_TYPEMASK) | DWORD(wParam)));
      l->originX = l->originY = 0;
      Layout(hwnd, l);
      return 1;
    }
    case LVM_GETVIEW: return View(hwnd);
    case LVM_SETBKCOLOR: l->back = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return l->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : l->back;
    case LVM_SETTEXTCOLOR: l->text = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return l->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : l->text;
    case LVM_SETTEXTBKCOLOR: l->textBack = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return l->textBack;
    case LVM_SETHOTITEM: {
      const int old = l->hot;
      l->hot = int(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETHOTITEM: return l->hot;
    case LVM_SETINSERTMARK: {
      const auto* in = reinterpret_cast<const LVINSERTMARK*>(lParam);
      // The size tells which layout the caller was built with; a different one is refused before
      // any other field is read.
      if (in == nullptr || in->cbSize != sizeof(LVINSERTMARK)) return FALSE;
      l->insertMark = *in;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETINSERTMARK: {
      auto* out = reinterpret_cast<LVINSERTMARK*>(lParam);
      if (out == nullptr || out->cbSize != sizeof(LVINSERTMARK)) return FALSE;
      *out = l->insertMark;
      return TRUE;
    }
    case LVM_EDITLABELW: return LRESULT(BeginEdit(hwnd, l, int(wParam)));
    case LVM_GETEDITCONTROL: return LRESULT(l->editor.edit());
    case WM_DESTROY: {
      // The parent hears of every item going, so that it frees what it keeps for them.
      l->editor.Cancel();
      // Runs while the items still exist, so each LVN_DELETEITEM can carry its item data.
      DeleteAll(hwnd, l);
      // The image lists go with the view unless they are shared.
      if (!(ControlStyle(hwnd) & LVS_SHAREIMAGELISTS)) {
        std::vector<HIMAGELIST> owned;
        // The same handle may sit in more than one slot, so duplicates are dropped to destroy each
        // list once.
        for (HIMAGELIST list : {l->normal, l->small, l->state})
          if (list != nullptr && std::find(owned.begin(), owned.end(), list) == owned.end()) owned.push_back(list);
        for (HIMAGELIST list : owned) ImageList_Destroy(list);
      }
      // Any message that still arrives then finds no image list instead of a destroyed one.
      l->normal = l->small = l->state = nullptr;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

void RegisterListView() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, on which item activation and quick check
  // box clicks depend.
  RegisterControlClass(WC_LISTVIEW, &CALLBACK_ListView, CS_DBLCLKS, IDC_ARROW);
}

// Has to run before the first list view is created, since WM_CREATE there makes a child of the
// header class registered here.
void RegisterItemViewsAndBars() {
  RegisterHeaderControl();
  RegisterListView();
  RegisterTreeView();
  RegisterStatusBar();
  RegisterToolbar();
  RegisterTooltips();
  RegisterRebar();
  RegisterScrollBarControl();
  RegisterRichEdit();
}

}  // namespace kwin
