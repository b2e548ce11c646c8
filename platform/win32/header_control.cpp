// Header controls: a row of column titles in display order, each with a
// width, text, alignment, image and sort mark; the dividers between them
// are dragged to resize (HDN_BEGINTRACK, HDN_TRACK, HDN_ENDTRACK) and a
// title pressed and released is an item click.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/item_view_support.h"
#include "platform/win32/item_views.h"

using namespace kwin;

namespace {

struct Column {
  std::wstring text;
  int width = 100;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM param = 0;
  int image = -1;
};

struct Header {
  std::vector<Column> items;
  // Holds each index from 0 to Count - 1 exactly once. Inserting, deleting and reordering must
  // keep it so, because painting and hit testing reach the items through it.
  std::vector<int> order;  // item indexes in display order
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  int pressed = -1;
  // The item whose divider is dragged, or -1, with the mouse x and the column width at the moment
  // the drag began.
  int tracking = -1, trackStart = 0, trackWidth = 0;
};

// Pixels on either side of a right edge that still count as the divider.
constexpr int kDividerSlack = 4;

int Count(const Header* h) { return int(h->items.size()); }

// Adds up widths in display order until the item is reached. With order {1, 0} and widths 100 for
// item 0 and 50 for item 1, item 0 spans 50 to 150. An index that is not in the order gives an
// all-zero rectangle.
RECT ItemRect(HWND hwnd, const Header* h, int index) {
  RECT client;
  GetClientRect(hwnd, &client);
  int x = 0;
  for (int i : h->order) {
    const int w = h->items[size_t(i)].width;
    if (i == index) return RECT{x, 0, x + w, client.bottom};
    x += w;
  }
  return RECT{0, 0, 0, 0};
}

// The item under a point and what part of it: HHT_ONDIVIDER near an item's
// right edge (the divider belongs to the item at its left).
int HitTest(HWND hwnd, const Header* h, POINT p, UINT* flags) {
  *flags = HHT_NOWHERE;
  RECT client;
  GetClientRect(hwnd, &client);
  if (p.y < 0 || p.y >= client.bottom) return -1;
  // Goes from right to left so that a column of width 0 can be widened again. With widths 100 and
  // 0 both dividers lie at x = 100, and the last one in display order, the collapsed column, is
  // found first.
  for (auto it = h->order.rbegin(); it != h->order.rend(); ++it) {
    const RECT r = ItemRect(hwnd, h, *it);
    if (p.x >= r.right - kDividerSlack && p.x < r.right + kDividerSlack) {
      *flags = HHT_ONDIVIDER;
      return *it;
    }
  }
  for (int i : h->order) {
    const RECT r = ItemRect(hwnd, h, i);
    if (p.x >= r.left && p.x < r.right) {
      *flags = HHT_ONHEADER;
      return i;
    }
  }
  return -1;
}

// Passes back the parent's answer; for the notifications that ask for consent, the callers treat
// non-zero as a refusal.
LRESULT Notify(HWND hwnd, UINT code, int item, HDITEMW* record = nullptr, int button = 0) {
  NMHEADERW n{};
  n.iItem = item;
  n.iButton = button;
  n.pitem = record;
  return NotifyParent(hwnd, &n.hdr, code);
}

void Fill(const Column& c, int order, HDITEMW* out) {
  if (out->mask & HDI_WIDTH) out->cxy = c.width;
  if (out->mask & HDI_TEXT) CopyTextOut(c.text, out->pszText, out->cchTextMax);
  if (out->mask & HDI_FORMAT) out->fmt = c.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = c.param;
  if (out->mask & HDI_IMAGE) out->iImage = c.image;
  if (out->mask & HDI_ORDER) out->iOrder = order;
}

// Leaves HDI_ORDER alone, since the position is kept in the header and not in the column; the
// insert and set paths handle it themselves.
void Apply(Column& c, const HDITEMW& in) {
  if (in.mask & HDI_WIDTH) c.width = std::max(0, in.cxy);
  // LPSTR_TEXTCALLBACKW is a marker and not a readable string, so the old text is kept instead of
  // reading through it.
  if ((in.mask & HDI_TEXT) && in.pszText != LPSTR_TEXTCALLBACKW) c.text = TextOf(in.pszText);
  if (in.mask & HDI_FORMAT) c.fmt = in.fmt;
  if (in.mask & HDI_LPARAM) c.param = in.lParam;
  if (in.mask & HDI_IMAGE) c.image = in.iImage;
}

int OrderOf(const Header* h, int index) {
  const auto it = std::find(h->order.begin(), h->order.end(), index);
  return it == h->order.end() ? -1 : int(it - h->order.begin());
}

// The index must be present in the order, as the result of find is erased unchecked. The clamp
// uses the size after the removal: moving 0 to position 5 in {0, 1, 2} leaves {1, 2}, clamps to 2
// and ends as {1, 2, 0}.
void MoveToOrder(Header* h, int index, int order) {
  h->order.erase(std::find(h->order.begin(), h->order.end(), index));
  order = std::clamp(order, 0, int(h->order.size()));
  h->order.insert(h->order.begin() + order, index);
}

// Sets an item through the parent's consent (HDN_ITEMCHANGING, non-zero
// refuses), telling it afterwards (HDN_ITEMCHANGED).
bool SetItem(HWND hwnd, Header* h, int index, const HDITEMW& in) {
  if (index < 0 || index >= Count(h)) return false;
  // The parent gets a copy because the notification takes a writable record; what is applied below
  // is the caller's own data.
  HDITEMW copy = in;
  if (Notify(hwnd, HDN_ITEMCHANGINGW, index, &copy) != 0) return false;
  Apply(h->items[size_t(index)], in);
  if (in.mask & HDI_ORDER) MoveToOrder(h, index, in.iOrder);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, HDN_ITEMCHANGEDW, index, &copy);
  return true;
}

// Shares out the space from both ends: the image takes the left, the sort mark the right, and the
// text is cut with an ellipsis to fit what remains. BF_ADJUST makes DrawEdge shrink edge to the
// area inside the border.
void PaintItem(HDC dc, const Header* h, const Column& c, RECT r, bool pressed) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = r;
  DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
  RECT text = edge;
  InflateRect(&text, -4, 0);
  if (pressed) OffsetRect(&text, 1, 1);
  if ((c.fmt & HDF_IMAGE) && h->images != nullptr && c.image >= 0) {
    RECT icon{text.left, text.top, text.left + ImageWidth(h->images), text.bottom};
    DrawListImage(h->images, c.image, dc, icon);
    text.left = icon.right + 3;
  }
  const bool sorted = (c.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
  if (sorted) {
    // The sort mark: a small triangle at the right, pointing up or down.
    const int x = text.right - 5, y = (text.top + text.bottom) / 2;
    const bool up = (c.fmt & HDF_SORTUP) != 0;
    // For x = 50 and y = 10 the upward mark has its base at (46, 12) and (54, 12) and its tip at
    // (50, 8).
    const POINT tri[3] = {{x - 4, up ? y + 2 : y - 2}, {x + 4, up ? y + 2 : y - 2}, {x, up ? y - 2 : y + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // The mark reaches 9 pixels in from the right, so 12 leaves a gap of 3 before the text.
    text.right -= 12;
  }
  const int justify = c.fmt & HDF_JUSTIFYMASK;
  const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, c.text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

LRESULT CALLBACK_Header(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Header* h = ControlLifetime<Header>(hwnd, message);
  if (h == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case HDM_GETITEMCOUNT: return Count(h);
    case HDM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
      if (in == nullptr) return -1;
      // An index past the end appends, and a negative one inserts at the front.
      const int index = std::clamp(int(wParam), 0, Count(h));
      Column c;
      Apply(c, *in);
      h->items.insert(h->items.begin() + index, c);
      // Existing indexes must shift before the new one is put in, or it would be shifted too.
      // Inserting at 1 turns {1, 0} into {2, 0}, and only then is 1 added. Without HDI_ORDER the
      // new item is displayed last, whatever its index.
      for (int& i : h->order)
        if (i >= index) ++i;
      h->order.insert(h->order.begin() + std::clamp((in->mask & HDI_ORDER) ? in->iOrder : int(h->order.size()), 0,
                                                    int(h->order.size())),
                      index);
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case HDM_DELETEITEM: {
      const int index = int(wParam);
      if (index < 0 || index >= Count(h)) return FALSE;
      h->items.erase(h->items.begin() + index);
      // The deleted index is taken out while the old numbering still holds, then the higher ones
      // close the gap: deleting 0 from {2, 0, 1} gives {2, 1} and then {1, 0}.
      h->order.erase(std::find(h->order.begin(), h->order.end(), index));
      for (int& i : h->order)
        if (i > index) --i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_GETITEMW: {
      auto* out = reinterpret_cast<HDITEMW*>(lParam);
      const int index = int(wParam);
      if (out == nullptr || index < 0 || index >= Count(h)) return FALSE;
      Fill(h->items[size_t(index)], OrderOf(h, index), out);
      return TRUE;
    }
    case HDM_SETITEMW: {
      const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
      return in != nullptr && SetItem(hwnd, h, int(wParam), *in);
    }
    case HDM_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      const int index = int(wParam);
      if (out == nullptr || index < 0 || index >= Count(h)) return FALSE;
      *out = ItemRect(hwnd, h, index);
      return TRUE;
    }
    case HDM_LAYOUT: {
      // Places the header at the top of the rectangle and takes its row from it.
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) return FALSE;
      RECT* r = layout->prc;
      // A hidden header takes no height, so the caller's rectangle keeps its full size. The window
      // is not moved here; the caller gets the position to apply.
      const int height = (ControlStyle(hwnd) & HDS_HIDDEN) ? 0 : kHeaderHeight;
      *layout->pwpos = WINDOWPOS{hwnd, nullptr, int(r->left), int(r->top), int(r->right - r->left), height, 0};
      r->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      info->iItem = HitTest(hwnd, h, info->pt, &info->flags);
      return info->iItem;
    }
    case HDM_ORDERTOINDEX: return wParam < h->order.size() ? h->order[wParam] : int(wParam);
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (out == nullptr || int(wParam) != Count(h)) return FALSE;
      std::copy(h->order.begin(), h->order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      const auto* in = reinterpret_cast<const int*>(lParam);
      if (in == nullptr || int(wParam) != Count(h)) return FALSE;
      // A sorted permutation reads 0, 1, 2 and so on, so {0, 0, 2} fails at position 1. The
      // current order is replaced only after the whole check has passed.
      std::vector<int> order(in, in + wParam), sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < Count(h); ++i)
        if (sorted[size_t(i)] != i) return FALSE;  // not a permutation of the items
      h->order = std::move(order);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = h->images;
      // Only the handle is stored; the previous one goes back to the caller and is not destroyed.
      h->images = HIMAGELIST(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LRESULT(old);
    }
    case HDM_GETIMAGELIST: return LRESULT(h->images);
    case WM_SETFONT: h->font = HFONT(wParam); if (lParam) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(h->font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      UINT flags = 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int i = HitTest(hwnd, h, p, &flags);
      if (i < 0) return 0;
      if (flags == HHT_ONDIVIDER) {
        if (message == WM_LBUTTONDBLCLK) {
          Notify(hwnd, HDN_DIVIDERDBLCLICKW, i);
          return 0;
        }
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = h->items[size_t(i)].width;
        // The parent is asked before any drag state is set, so a refusal leaves nothing to undo.
        if (Notify(hwnd, HDN_BEGINTRACKW, i, &item) != 0) return 0;
        h->tracking = i, h->trackStart = p.x, h->trackWidth = item.cxy;
        // Capture keeps the moves and the button release coming here when the pointer leaves the
        // header.
        SetCapture(hwnd);
      } else if (message == WM_LBUTTONDBLCLK) {
        Notify(hwnd, HDN_ITEMDBLCLICKW, i);
      } else if (ControlStyle(hwnd) & HDS_BUTTONS) {
        h->pressed = i;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (h->tracking >= 0) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        // Measured from the start of the drag and not from the last move: a width of 100 grabbed
        // at x = 98 and now at x = 130 gives 132. Dragging past the left edge stops at 0.
        item.cxy = std::max(0, h->trackWidth + GET_X_LPARAM(lParam) - h->trackStart);
        if (Notify(hwnd, HDN_TRACKW, h->tracking, &item) == 0) {
          h->items[size_t(h->tracking)].width = item.cxy;
          InvalidateRect(hwnd, nullptr, TRUE);
          NMHEADERW n{};
          n.iItem = h->tracking;
          n.pitem = &item;
          // The owner (a list view) follows the width while it is dragged.
          NotifyParent(hwnd, &n.hdr, HDN_ITEMCHANGEDW);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (h->tracking >= 0) {
        const int i = h->tracking;
        // Cleared before ReleaseCapture and the notifications, so messages that arrive during
        // those calls find the drag already over.
        h->tracking = -1;
        ReleaseCapture();
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = std::max(0, h->trackWidth + p.x - h->trackStart);
        // If the parent then refuses HDN_ENDTRACK or the item change, the column keeps the width
        // it had before the drag.
        h->items[size_t(i)].width = h->trackWidth;  // the change goes through the consent of the parent
        if (Notify(hwnd, HDN_ENDTRACKW, i, &item) == 0) SetItem(hwnd, h, i, item);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (h->pressed >= 0) {
        const int i = h->pressed;
        h->pressed = -1;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        UINT flags = 0;
        // A release over another item, over a divider or outside the header cancels the click.
        if (HitTest(hwnd, h, p, &flags) == i && flags == HHT_ONHEADER) Notify(hwnd, HDN_ITEMCLICKW, i);
      }
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      UINT flags = 0;
      HitTest(hwnd, h, p, &flags);
      SetCursor(LoadCursorW(nullptr, flags == HHT_ONDIVIDER ? IDC_SIZEWE : IDC_ARROW));
      return TRUE;
    }
    // Non-zero tells the system that the background is dealt with, which avoids a separate erase
    // before painting.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, h->font, COLOR_BTNFACE);
      for (int i : h->order) PaintItem(p.dc, h, h->items[size_t(i)], ItemRect(hwnd, h, i), i == h->pressed);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

void RegisterHeaderControl() {
  // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which the double-click
  // notifications depend.
  RegisterControlClass(WC_HEADER, &CALLBACK_Header, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, IDC_ARROW);
}

}  // namespace kwin
