// Tree views: items under items, each with a text, images, states and item
// data; branches expand and collapse (TVN_ITEMEXPANDING may refuse), one
// item is the caret (TVN_SELCHANGING may refuse), check boxes are state
// images 1 and 2, labels are edited in place, and the tree is drawn with
// its lines, buttons, images and custom drawing.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/item_view_support.h"
#include "platform/win32/item_views.h"
#include "platform/win32/scroll_bars.h"

using namespace kwin;

namespace {

// One item of the tree. Its address is its HTREEITEM. The links parent and kids do not own: items
// are freed in Delete or by the destructor of Tree. The root is a Node inside Tree that stands for
// no item and is not in live.
struct Node {
  std::wstring text;
  bool textCallback = false;
  int image = 0, selectedImage = 0;
  int children = 0;  // cChildren as set: 0, 1 or I_CHILDRENCALLBACK
  // Tells an explicit cChildren of 0 from none given. Without it the answer follows from kids.
  bool childrenSet = false;
  LPARAM param = 0;
  // The TVIS_ bits, with the index of the state image in bits 12 to 15.
  UINT state = 0;
  // Null for the root alone; a top-level item points to the root, which is how the walks upward
  // know where to stop.
  Node* parent = nullptr;
  std::vector<Node*> kids;
};

// The state of one tree window. The pointers caret, drop, insertMark, pressed and editing do not
// own their items and must not outlive them: Delete clears all but the caret, which its callers
// clear first. A new pointer of this kind needs the same care.
struct Tree {
  Node root;
  // Each inserted item, without the root. It owns the items and is the test of whether a handle
  // still names one.
  std::unordered_set<Node*> live;
  Node* caret = nullptr;
  Node* drop = nullptr;
  Node* insertMark = nullptr;
  bool insertAfter = false;
  HIMAGELIST normal = nullptr, state = nullptr;
  HFONT font = nullptr;
  int indent = 19;
  int itemHeight = -1;  // -1: from the font and images
  int top = 0;          // the first visible row in view
  int originX = 0;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT, line = CLR_DEFAULT;
  // Set while Layout runs. Showing a scroll bar resizes the client area, and the WM_SIZE that
  // follows calls Layout again.
  bool layingOut = false;
  bool redrawOff = false;  // WM_SETREDRAW FALSE: layout and painting wait
  // A press that may become a drag or a label edit.
  Node* pressed = nullptr;
  POINT pressPoint{0, 0};
  // pressWasCaret tells a click that selects from a second click that may edit; dragSent keeps one
  // press from starting more than one drag.
  bool pressWasCaret = false, dragSent = false, rightPress = false;
  LabelEditor editor;
  Node* editing = nullptr;
  ~Tree() {
    for (Node* n : live) delete n;
  }
};

HTREEITEM Handle(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// The handle is looked up by its address and not dereferenced, so the handle of a deleted item
// gives null. TVI_ROOT gives null too; ParentOf is for callers that accept the root.
Node* NodeOf(Tree* t, HTREEITEM h) {
  Node* n = reinterpret_cast<Node*>(h);
  return t->live.count(n) != 0 ? n : nullptr;
}
// The parent named by an insertion: the root for TVI_ROOT or null.
Node* ParentOf(Tree* t, HTREEITEM h) { return h == nullptr || h == TVI_ROOT ? &t->root : NodeOf(t, h); }

// A linear search among the siblings. The item must have a parent, so this is not for the root.
int IndexIn(const Node* n) {
  const auto& kids = n->parent->kids;
  return int(std::find(kids.begin(), kids.end(), n) - kids.begin());
}

// 0 for a top-level item, 1 for its child. The walk stops at the root, which has no parent.
int Level(const Node* n) {
  int level = 0;
  for (const Node* p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent) ++level;
  return level;
}

// An item is not its own ancestor, so callers that mean the whole branch test the item itself as
// well.
bool IsAncestor(const Node* ancestor, const Node* n) {
  for (const Node* p = n->parent; p != nullptr; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Sends an NMTREEVIEW and returns the parent's answer, which for TVN_SELCHANGING and
// TVN_ITEMEXPANDING refuses when it is not zero. A null item leaves its half of the structure
// zeroed.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, Node* oldItem, Node* newItem, POINT drag = {0, 0}) {
  NMTREEVIEWW n{};
  n.action = action;
  auto fill = [](TVITEMW& item, Node* node) {
    if (node == nullptr) return;
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.hItem = Handle(node);
    item.state = node->state;
    item.stateMask = 0xFFFF;
    item.lParam = node->param;
  };
  fill(n.itemOld, oldItem);
  fill(n.itemNew, newItem);
  n.ptDrag = drag;
  return NotifyParent(hwnd, &n.hdr, code);
}

// A callback text is asked for at every call and not kept, so measuring, sorting and painting each
// send their own question.
std::wstring TextOfNode(HWND hwnd, Node* n) {
  if (!n->textCallback) return n->text;
  wchar_t buffer[1024] = {0};
  NMTVDISPINFOW d{};
  d.item.mask = TVIF_TEXT;
  d.item.hItem = Handle(n);
  // The parent may write into this buffer or point pszText at its own text; both are read back
  // through pszText.
  d.item.pszText = buffer, d.item.cchTextMax = int(std::size(buffer));
  d.item.lParam = n->param;
  d.item.state = n->state;
  NotifyParent(hwnd, &d.hdr, TVN_GETDISPINFOW);
  return d.item.pszText != nullptr && d.item.pszText != LPSTR_TEXTCALLBACKW ? std::wstring(d.item.pszText) : std::wstring();
}

// I_IMAGECALLBACK is resolved at each call and the answer is not stored in the item.
int ImageOf(HWND hwnd, Node* n, bool selected) {
  const int image = selected ? n->selectedImage : n->image;
  if (image != I_IMAGECALLBACK) return image;
  NMTVDISPINFOW d{};
  d.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  d.item.hItem = Handle(n);
  d.item.lParam = n->param;
  d.item.state = n->state;
  NotifyParent(hwnd, &d.hdr, TVN_GETDISPINFOW);
  return selected ? d.item.iSelectedImage : d.item.iImage;
}

// Whether the item has children or says it has (cChildren, asked of the
// parent for I_CHILDRENCALLBACK).
bool HasChildren(HWND hwnd, Node* n) {
  // Real children outweigh what cChildren says. An item without any can still report some, which
  // lets the parent insert them when it opens.
  if (!n->kids.empty()) return true;
  if (!n->childrenSet) return false;
  if (n->children != I_CHILDRENCALLBACK) return n->children != 0;
  NMTVDISPINFOW d{};
  d.item.mask = TVIF_CHILDREN;
  d.item.hItem = Handle(n);
  d.item.lParam = n->param;
  NotifyParent(hwnd, &d.hdr, TVN_GETDISPINFOW);
  return d.item.cChildren != 0;
}

bool Expanded(const Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// The items shown, in order: every item whose ancestors are all expanded.
void CollectVisible(Node* n, std::vector<Node*>& out) {
  // Depth first, each item before its children. A closed item hides its branch, but open items
  // inside keep their state and show again when it opens.
  for (Node* k : n->kids) {
    out.push_back(k);
    if (Expanded(k)) CollectVisible(k, out);
  }
}
// Built anew on every call. A row number is an index into this list, so it holds until an item is
// inserted, deleted, moved, opened or closed.
std::vector<Node*> Visible(Tree* t) {
  std::vector<Node*> out;
  CollectVisible(&t->root, out);
  return out;
}
// -1 for an item inside a closed branch.
int RowOf(Tree* t, Node* n) {
  const auto v = Visible(t);
  const auto it = std::find(v.begin(), v.end(), n);
  return it == v.end() ? -1 : int(it - v.begin());
}

// A height that was set wins. Otherwise it is at least 18 and leaves 2 pixels beyond the taller
// image: 16-pixel images give 18, 32-pixel ones 34.
int RowHeight(Tree* t) {
  if (t->itemHeight > 0) return t->itemHeight;
  return std::max({18, ImageHeight(t->normal) + 2, ImageHeight(t->state) + 2});
}
RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}
// Whole rows, and at least 1 so that paging moves even in a tiny window: 100 pixels at a row
// height of 18 give 5, 10 pixels give 1.
int RowsInView(HWND hwnd, Tree* t) { return std::max(1, int(Client(hwnd).bottom) / RowHeight(t)); }

// Where an item's parts begin: its indent, then button, check box, image and label.
struct Parts {
  // Client coordinates. The check box, icon and label follow one another from left to right, and
  // HitTest relies on that order.
  RECT row, button, check, icon, label;
};
bool HasRootLines(HWND hwnd) { return (ControlStyle(hwnd) & (TVS_LINESATROOT)) != 0; }

// Places the parts for a row of Visible. With a height of 18 and top at 2, row 5 starts at y 54.
// With root lines and an indent of 19, an item of level 1 has x 38 and its button from 19 to 38.
// Without root lines a top-level button lies left of the view.
Parts PartsOf(HWND hwnd, Tree* t, Node* n, int row) {
  Parts p{};
  const int h = RowHeight(t), y = (row - t->top) * h;
  const RECT c = Client(hwnd);
  p.row = RECT{0, y, c.right, y + h};
  const int level = Level(n) + (HasRootLines(hwnd) ? 1 : 0);
  const int x = level * t->indent - t->originX;
  p.button = RECT{x - t->indent, y, x, y + h};
  int at = x;
  // TVS_CHECKBOXES reserves the column even without a state image list, since Paint then draws the
  // boxes itself.
  if (t->state != nullptr || (ControlStyle(hwnd) & TVS_CHECKBOXES)) {
    const int w = std::max(16, ImageWidth(t->state));
    p.check = RECT{at, y, at + w, y + h};
    at += w;
  } else {
    // Empty, but in its place, so that comparisons with its edges still work in HitTest.
    p.check = RECT{at, y, at, y + h};
  }
  const int iw = ImageWidth(t->normal);
  p.icon = RECT{at, y, at + iw, y + h};
  at += iw + (iw > 0 ? 3 : 0);
  // The 6 pixels are 3 on each side of the text; Paint starts the text 3 pixels in.
  const int tw = TextWidth(hwnd, t->font, TextOfNode(hwnd, n)) + 6;
  p.label = RECT{at, y + 1, at + tw, y + h - 1};
  return p;
}

// Brings the scroll bar, top and the picture into line with the rows. It belongs after each change
// of rows or sizes. Callers may leave top out of range, as it is clamped here.
void Layout(HWND hwnd, Tree* t) {
  if (t->layingOut || t->redrawOff) return;
  t->layingOut = true;
  const int rows = int(Visible(t).size());
  // Showing or hiding the bar may change the client area, so the need is judged a second time with
  // the size that results.
  for (int pass = 0; pass < 2; ++pass) {
    const bool need = !(ControlStyle(hwnd) & TVS_NOSCROLL) && rows > RowsInView(hwnd, t);
    if (need != ((ControlStyle(hwnd) & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, need);
  }
  // Keeps the last page full: 20 rows with 5 in view let top go up to 15.
  t->top = std::clamp(t->top, 0, std::max(0, rows - RowsInView(hwnd, t)));
  if (ControlStyle(hwnd) & WS_VSCROLL) {
    // The range includes its maximum, hence rows - 1. With 20 rows and a page of 5 the bar stops
    // at 19 - 5 + 1 = 15, the same limit as the clamp of top.
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, rows - 1), UINT(RowsInView(hwnd, t)), t->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
  }
  t->layingOut = false;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Expands every ancestor and scrolls until the item is in view.
void EnsureVisible(HWND hwnd, Tree* t, Node* n, UINT action);

// ---- Expanding ----

// Expands or collapses one item; `user` sends the notifications whatever
// was done before (a TVM_EXPAND sends them only until the item was once
// expanded). False when nothing was to be done or the parent refused.
bool Expand(HWND hwnd, Tree* t, Node* n, UINT code, bool user) {
  UINT action = code & TVE_ACTIONMASK;
  // From here on the action is a plain expand or collapse, and that is also what the parent is
  // told.
  if (action == TVE_TOGGLE) action = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  const bool expand = action == TVE_EXPAND;
  // An item already as asked needs nothing, except with TVE_COLLAPSERESET, which must still delete
  // the children of a closed item.
  if (expand == Expanded(n) && !(code & TVE_COLLAPSERESET)) return false;
  if (expand && !HasChildren(hwnd, n)) return false;
  const bool notify = user || !(n->state & TVIS_EXPANDEDONCE);
  // Sent before any state changes, so that a refusal leaves the item as it was. The parent may
  // insert the children while handling it.
  if (notify && NotifyTree(hwnd, TVN_ITEMEXPANDINGW, action, nullptr, n) != 0) return false;
  if (!t->live.count(n)) return false;  // the parent deleted it
  if (expand) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // A hidden caret would leave the keyboard without a visible start. The move cannot be refused:
    // TVN_SELCHANGED goes out without a TVN_SELCHANGING before it.
    if (t->caret != nullptr && IsAncestor(n, t->caret)) {
      // The caret inside a closed branch moves to the branch.
      Node* old = t->caret;
      old->state &= ~TVIS_SELECTED;
      t->caret = n;
      n->state |= TVIS_SELECTED;
      NotifyTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, old, n);
    }
  }
  if (code & TVE_COLLAPSERESET) {
    // The children go, and the next opening asks for them anew.
    std::vector<Node*> kids = n->kids;
    // Without this bit the next TVM_EXPAND notifies the parent again, which gives it the chance to
    // refill the branch.
    n->state &= ~TVIS_EXPANDEDONCE;
    // Walks a copy, because each deletion takes the item out of n->kids.
    for (Node* k : kids) SendMessageW(hwnd, TVM_DELETEITEM, 0, LPARAM(Handle(k)));
  }
  Layout(hwnd, t);
  // Checked again, since handlers called during the deletions and the caret move may have deleted
  // the item.
  if (notify && t->live.count(n)) NotifyTree(hwnd, TVN_ITEMEXPANDEDW, action, nullptr, n);
  // With TVS_SINGLEEXPAND an item opened by the user closes its open siblings. The nested calls
  // collapse, so they do not get here again.
  if (expand && (ControlStyle(hwnd) & TVS_SINGLEEXPAND) && user && n->parent != nullptr)
    for (Node* sibling : n->parent->kids)
      if (sibling != n && Expanded(sibling)) Expand(hwnd, t, sibling, TVE_COLLAPSE, true);
  return true;
}

// ---- Selection ----

bool Select(HWND hwnd, Tree* t, Node* n, UINT action) {
  // Choosing the caret again sends no selection notifications; it just brings the item back into
  // view.
  if (n == t->caret) {
    if (n != nullptr) EnsureVisible(hwnd, t, n, action);
    return true;
  }
  Node* old = t->caret;
  // Asked while the old caret still stands, so a refusal has nothing to undo. A null n asks to
  // leave the tree without a caret.
  if (NotifyTree(hwnd, TVN_SELCHANGINGW, action, old, n) != 0) return false;
  if (old != nullptr) old->state &= ~TVIS_SELECTED;
  t->caret = n;
  if (n != nullptr) {
    n->state |= TVIS_SELECTED;
    EnsureVisible(hwnd, t, n, action);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  // Sent last, so that a handler asking for the caret or its state sees the new one.
  NotifyTree(hwnd, TVN_SELCHANGEDW, action, old, n);
  return true;
}

// Opens closed ancestors, the outer ones first through the recursion, then scrolls. The expansions
// pass user as false, so an ancestor that was open once before opens without notifications.
void EnsureVisible(HWND hwnd, Tree* t, Node* n, UINT action) {
  for (Node* p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent)
    if (!Expanded(p)) {
      EnsureVisible(hwnd, t, p, action);
      Expand(hwnd, t, p, TVE_EXPAND, false);
    }
  const int row = RowOf(t, n);
  // Still hidden when the parent refused to open an ancestor; the view then stays where it is.
  if (row < 0) return;
  const int rows = RowsInView(hwnd, t);
  // Scrolls no further than needed. With 5 rows in view from row 0, row 7 moves top to 3, so rows
  // 3 to 7 show.
  if (row < t->top) t->top = row;
  else if (row >= t->top + rows) t->top = row - rows + 1;
  Layout(hwnd, t);
}

// ---- Items ----

void ApplyItem(HWND hwnd, Tree* t, Node* n, const TVITEMW& in) {
  // Members that the mask does not name are left alone, which lets Insert and TVM_SETITEM share
  // this. Layout and repainting are left to the caller.
  if (in.mask & TVIF_TEXT) {
    n->textCallback = in.pszText == LPSTR_TEXTCALLBACKW;
    n->text = n->textCallback ? std::wstring() : TextOf(in.pszText);
  }
  if (in.mask & TVIF_IMAGE) n->image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n->selectedImage = in.iSelectedImage;
  // From now on cChildren counts as given, even when it is 0.
  if (in.mask & TVIF_CHILDREN) n->children = in.cChildren, n->childrenSet = true;
  if (in.mask & TVIF_PARAM) n->param = in.lParam;
  // Bits outside stateMask stay: a state of 0x0022 with the mask 0xF000 and the value 0x2000
  // becomes 0x2022, so the check changes while the item stays open and selected.
  if (in.mask & TVIF_STATE) {
    // The selected state is the item's own: the caret moves only through
    // TVM_SELECTITEM, and an item other than the caret may show selected too.
    n->state = (n->state & ~in.stateMask) | (in.state & in.stateMask);
  }
  (void)hwnd;
  (void)t;
}

// Returns null, and inserts nothing, for a null structure or a parent that is no longer in the
// tree.
Node* Insert(HWND hwnd, Tree* t, const TVINSERTSTRUCTW* in) {
  if (in == nullptr) return nullptr;
  Node* parent = ParentOf(t, in->hParent);
  if (parent == nullptr) return nullptr;
  auto node = std::make_unique<Node>();
  node->parent = parent;
  // State image 1 is the empty box. It is set before ApplyItem so that a state given with the item
  // can replace it.
  if (ControlStyle(hwnd) & TVS_CHECKBOXES) node->state |= INDEXTOSTATEIMAGEMASK(1);
  ApplyItem(hwnd, t, node.get(), in->item);
  auto& kids = parent->kids;
  // The end of the list also serves when hInsertAfter is null, names a deleted item or names one
  // under another parent.
  size_t at = kids.size();
  if (in->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (in->hInsertAfter == TVI_SORT) {
    // The new item goes behind all that sort before it or equal to it, so equal texts keep the
    // order of insertion. The search stops at the first greater text, so it expects siblings
    // already in order: b between a and c lands at index 1.
    const std::wstring text = TextOfNode(hwnd, node.get());
    at = 0;
    while (at < kids.size() && CompareTextNoCase(TextOfNode(hwnd, kids[at]), text) <= 0) ++at;
  } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != nullptr) {
    Node* after = NodeOf(t, in->hInsertAfter);
    if (after != nullptr && after->parent == parent) at = size_t(IndexIn(after)) + 1;
  }
  Node* raw = node.release();
  kids.insert(kids.begin() + std::ptrdiff_t(at), raw);
  // From here NodeOf accepts the handle and the tree owns the item.
  t->live.insert(raw);
  Layout(hwnd, t);
  return raw;
}

// Frees an item and its branch, children before parents. It does not look after the caret or the
// layout: a caller must first clear a caret inside the branch, and call Layout afterwards if the
// window lives on.
void Delete(HWND hwnd, Tree* t, Node* n) {
  if (t->editing == n) {
    // Cleared before Cancel, so that an EndEdit reached from there would find no item to report
    // on.
    t->editing = nullptr;
    t->editor.Cancel();
  }
  // A copy, because each call erases its item from n->kids.
  for (Node* k : std::vector<Node*>(n->kids)) Delete(hwnd, t, k);
  // Sent while the item is still linked and live, so the parent can query it and read its lParam
  // to free what belongs to it.
  NotifyTree(hwnd, TVN_DELETEITEMW, 0, n, nullptr);
  // No pointer may keep the address once the item is freed.
  if (t->drop == n) t->drop = nullptr;
  if (t->insertMark == n) t->insertMark = nullptr;
  if (t->pressed == n) t->pressed = nullptr;
  auto& kids = n->parent->kids;
  kids.erase(std::find(kids.begin(), kids.end(), n));
  t->live.erase(n);
  delete n;
}

// Deletes an item and its branch; a caret inside moves to the next item, the
// one before, or the parent.
BOOL DeleteItem(HWND hwnd, Tree* t, HTREEITEM h) {
  // Null and TVI_ROOT empty the whole tree.
  if (h == nullptr || h == TVI_ROOT) {
    Node* old = t->caret;
    // Cleared first, since Delete would leave it pointing at a freed item.
    t->caret = nullptr;
    for (Node* k : std::vector<Node*>(t->root.kids)) Delete(hwnd, t, k);
    // Both items are null, because the old caret no longer exists to be described.
    if (old != nullptr) NotifyTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, nullptr, nullptr);
    t->top = 0;
    Layout(hwnd, t);
    return TRUE;
  }
  Node* n = NodeOf(t, h);
  if (n == nullptr) return FALSE;
  Node* next = nullptr;
  const bool caretInside = t->caret == n || (t->caret != nullptr && IsAncestor(n, t->caret));
  if (caretInside) {
    const int i = IndexIn(n);
    const auto& siblings = n->parent->kids;
    // All three choices lie outside the branch being deleted, so the pointer stays good. Of the
    // siblings A, B and C, deleting B gives C, deleting C gives B, and deleting an only child
    // gives its parent.
    next = size_t(i) + 1 < siblings.size() ? siblings[size_t(i) + 1]
           : i > 0                         ? siblings[size_t(i) - 1]
           : n->parent != &t->root         ? n->parent
                                           : nullptr;
    t->caret = nullptr;
  }
  // Taken now, as Delete frees n.
  Node* parent = n->parent;
  Delete(hwnd, t, n);
  // An item that lost its last child no longer counts as open, unless cChildren was given for it.
  if (parent != &t->root && parent->kids.empty() && !parent->childrenSet) parent->state &= ~TVIS_EXPANDED;
  if (caretInside) {
    if (next != nullptr) next->state |= TVIS_SELECTED;
    // The old item is reported as null, being freed already, and no TVN_SELCHANGING is sent.
    t->caret = next;
    NotifyTree(hwnd, TVN_SELCHANGEDW, TVC_UNKNOWN, nullptr, next);
  }
  Layout(hwnd, t);
  return TRUE;
}

// The first switch answers questions about the tree, for which n may be null; the second needs an
// item to start from.
Node* Next(HWND hwnd, Tree* t, Node* n, UINT code) {
  switch (code) {
    case TVGN_ROOT: return t->root.kids.empty() ? nullptr : t->root.kids.front();
    case TVGN_CARET: return t->caret;
    case TVGN_DROPHILITE: return t->drop;
    case TVGN_FIRSTVISIBLE: {
      const auto v = Visible(t);
      // An empty tree has top at 0 and no row there.
      return size_t(t->top) < v.size() ? v[size_t(t->top)] : nullptr;
    }
    case TVGN_LASTVISIBLE: {
      const auto v = Visible(t);
      return v.empty() ? nullptr : v.back();
    }
    default: break;
  }
  if (n == nullptr) return nullptr;
  switch (code) {
    case TVGN_NEXT: {
      const auto& s = n->parent->kids;
      const size_t i = size_t(IndexIn(n));
      return i + 1 < s.size() ? s[i + 1] : nullptr;
    }
    case TVGN_PREVIOUS: {
      const int i = IndexIn(n);
      return i > 0 ? n->parent->kids[size_t(i) - 1] : nullptr;
    }
    // The inner root is not an item, so a top-level item reports no parent.
    case TVGN_PARENT: return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_CHILD: return n->kids.empty() ? nullptr : n->kids.front();
    // Goes by the rows on show, across branches. An item inside a closed branch has no row and
    // gives null.
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      const auto v = Visible(t);
      const auto it = std::find(v.begin(), v.end(), n);
      if (it == v.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 == v.end() ? nullptr : *(it + 1);
      return it == v.begin() ? nullptr : *(it - 1);
    }
    default: (void)hwnd; return nullptr;
  }
}

BOOL GetItem(HWND hwnd, Tree* t, TVITEMW* out) {
  if (out == nullptr) return FALSE;
  Node* n = NodeOf(t, out->hItem);
  if (n == nullptr) return FALSE;
  // A callback text is asked of the parent here, while the images below are returned as stored, so
  // I_IMAGECALLBACK can come back as such.
  if (out->mask & TVIF_TEXT) CopyTextOut(TextOfNode(hwnd, n), out->pszText, out->cchTextMax);
  if (out->mask & TVIF_IMAGE) out->iImage = n->image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selectedImage;
  // Without a given value the answer follows from the real children, as 0 or 1.
  if (out->mask & TVIF_CHILDREN) out->cChildren = n->childrenSet ? n->children : (n->kids.empty() ? 0 : 1);
  if (out->mask & TVIF_PARAM) out->lParam = n->param;
  if (out->mask & TVIF_STATE) out->state = n->state & out->stateMask;
  return TRUE;
}

// The sort is stable, so items that compare equal keep their order. A compare function gets the
// two items' lParam values, not their handles; without one the texts decide, ignoring case. The
// rows move, so the caller lays out afterwards.
void SortChildren(HWND hwnd, Tree* t, Node* parent, bool recurse, PFNTVCOMPARE compare, LPARAM param) {
  auto& kids = parent->kids;
  if (compare != nullptr)
    std::stable_sort(kids.begin(), kids.end(), [&](Node* a, Node* b) { return compare(a->param, b->param, param) < 0; });
  else
    std::stable_sort(kids.begin(), kids.end(),
                     [&](Node* a, Node* b) { return CompareTextNoCase(TextOfNode(hwnd, a), TextOfNode(hwnd, b)) < 0; });
  // Goes on below each child, open or closed.
  if (recurse)
    for (Node* k : kids) SortChildren(hwnd, t, k, true, compare, param);
}

// ---- Label editing ----

HWND BeginEdit(HWND hwnd, Tree* t, Node* n) {
  if (n == nullptr) return nullptr;
  SetFocus(hwnd);
  NMTVDISPINFOW d{};
  d.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  d.item.hItem = Handle(n);
  d.item.lParam = n->param;
  d.item.state = n->state;
  // A non-zero answer refuses the edit. The handler may also have deleted the item, hence the
  // second test.
  if (NotifyParent(hwnd, &d.hdr, TVN_BEGINLABELEDITW) != 0 || !t->live.count(n)) return nullptr;
  // Comes before PartsOf, because opening ancestors and scrolling change the row that the edit box
  // is placed on.
  EnsureVisible(hwnd, t, n, TVC_UNKNOWN);
  RECT r = PartsOf(hwnd, t, n, RowOf(t, n)).label;
  // Room to type: 20 pixels more than the label and at least 100 in all, so a label of 40 gives
  // 100 and one of 120 gives 140.
  r.right = std::max<LONG>(r.right + 20, r.left + 100);
  t->editing = n;
  return t->editor.Begin(hwnd, r, TextOfNode(hwnd, n), t->font);
}

// Ends the edit: the parent's TVN_ENDLABELEDIT answer, non-zero, keeps the
// new text; a cancelled edit sends a null text.
void EndEdit(HWND hwnd, Tree* t, bool accept) {
  if (!t->editor.active()) return;
  Node* n = t->editing;
  // Cleared before the editor ends, so that a second call reached meanwhile would find no item and
  // stop.
  t->editing = nullptr;
  std::wstring text = t->editor.End();
  // An edit whose item has gone ends without a notification.
  if (n == nullptr || !t->live.count(n)) return;
  NMTVDISPINFOW d{};
  d.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
  d.item.hItem = Handle(n);
  d.item.pszText = accept ? text.data() : nullptr;
  d.item.cchTextMax = int(text.size());
  d.item.lParam = n->param;
  // The item must have survived the handler. One with a callback text stores nothing, since its
  // text is the parent's to keep.
  if (NotifyParent(hwnd, &d.hdr, TVN_ENDLABELEDITW) != 0 && accept && t->live.count(n) && !n->textCallback) {
    n->text = text;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// ---- Painting ----

LRESULT CustomDraw(HWND hwnd, HDC dc, DWORD stage, RECT r, Node* n, UINT itemState, int level, COLORREF* text,
                   COLORREF* back) {
  // Asks the parent through NM_CUSTOMDRAW and returns its answer. The colours go in and come back
  // through the pointers; stages without colours pass null. A null item stands for the stages of
  // the whole control.
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = stage;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = r;
  cd.nmcd.dwItemSpec = DWORD_PTR(n);
  cd.nmcd.uItemState = itemState;
  cd.nmcd.lItemlParam = n != nullptr ? n->param : 0;
  cd.clrText = text != nullptr ? *text : CLR_DEFAULT;
  cd.clrTextBk = back != nullptr ? *back : CLR_DEFAULT;
  cd.iLevel = level;
  const LRESULT answer = NotifyParent(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (text != nullptr) *text = cd.clrText;
  if (back != nullptr) *back = cd.clrTextBk;
  return answer;
}

// Either horizontal or vertical: when y0 and y1 differ, x1 is not used. The ends may come in any
// order and both count, so 0 to 6 sets pixels 0, 2, 4 and 6.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  // Every other pixel, as the tree's lines are drawn.
  if (y0 == y1) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); x += 2) SetPixel(dc, x, y0, color);
  } else {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); y += 2) SetPixel(dc, x0, y, color);
  }
}

// A box of 9 by 9 around the middle of the cell with a bar 5 pixels long, and a second bar across
// it when closed. Rectangles leave out their right and bottom edges, hence + 5 and + 3.
void PaintButton(HDC dc, const RECT& cell, bool expanded) {
  const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  RECT minus{cx - 2, cy, cx + 3, cy + 1};
  FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (!expanded) {
    RECT plus{cx, cy - 2, cx + 1, cy + 3};
    FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void Paint(HWND hwnd, Tree* t) {
  ControlPaintScope p(hwnd, t->font, -1);
  FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_WINDOW));
  FillColor(p.dc, p.client, t->back);
  const LRESULT wanted = CustomDraw(hwnd, p.dc, CDDS_PREPAINT, p.client, nullptr, 0, 0, nullptr, nullptr);
  // The parent has drawn the whole tree itself.
  if (wanted & CDRF_SKIPDEFAULT) return;
  const DWORD style = ControlStyle(hwnd);
  // Focus in the label editor counts as the tree's own, so the selection keeps its colours during
  // an edit.
  const bool focused = GetFocus() == hwnd || (t->editor.active() && GetFocus() == t->editor.edit());
  const COLORREF lineColor = t->line == CLR_DEFAULT ? GetSysColor(COLOR_GRAYTEXT) : t->line;
  const auto visible = Visible(t);
  // One row more than fits whole, for the one cut off at the bottom.
  const int rows = RowsInView(hwnd, t) + 1, h = RowHeight(t);
  for (int row = t->top; row < int(visible.size()) && row < t->top + rows; ++row) {
    Node* n = visible[size_t(row)];
    const Parts parts = PartsOf(hwnd, t, n, row);
    const int level = Level(n);
    const bool atRoot = n->parent == &t->root;
    const int midY = (parts.row.top + parts.row.bottom) / 2;
    if ((style & TVS_HASLINES) && (!atRoot || HasRootLines(hwnd))) {
      const int lx = (parts.button.left + parts.button.right) / 2;
      const bool last = IndexIn(n) + 1 == int(n->parent->kids.size());
      // Nothing lies above the first top-level item, so its line begins at the middle of the row.
      // A last sibling's line ends there in the same way.
      const bool first = atRoot && IndexIn(n) == 0;
      DottedLine(p.dc, lx, first ? midY : parts.row.top, lx, last ? midY : parts.row.bottom - 1, lineColor);
      DottedLine(p.dc, lx, midY, parts.button.right - 2, midY, lineColor);
      // The lines of the ancestors that have siblings below them pass through this row.
      int ax = lx;
      // Each step up moves one indent to the left. An ancestor that is the last of its siblings
      // has no line below it, so that column stays empty.
      for (Node* a = n->parent; a != nullptr && a->parent != nullptr; a = a->parent) {
        ax -= t->indent;
        const bool ancestorAtRoot = a->parent == &t->root;
        // Without root lines the top-level items have no column of their own.
        if (ancestorAtRoot && !HasRootLines(hwnd)) break;
        if (IndexIn(a) + 1 < int(a->parent->kids.size())) DottedLine(p.dc, ax, parts.row.top, ax, parts.row.bottom - 1, lineColor);
      }
    }
    if ((style & TVS_HASBUTTONS) && (!atRoot || HasRootLines(hwnd)) && HasChildren(hwnd, n))
      PaintButton(p.dc, parts.button, Expanded(n));
    // Bits 12 to 15 moved down: 0x2000 gives 2, the checked box.
    const UINT stateIndex = (n->state & TVIS_STATEIMAGEMASK) >> 12;
    if (t->state != nullptr) {
      // State image n is image n of the state list; image 0 stands for no state.
      if (stateIndex > 0) DrawListImage(t->state, int(stateIndex), p.dc, parts.check);
    } else if (style & TVS_CHECKBOXES) {
      RECT box{parts.check.left + 1, midY - 6, parts.check.left + 14, midY + 7};
      DrawFrameControl(p.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (stateIndex == 2 ? DFCS_CHECKED : 0));
    }
    // Without the focus a selection shows just with TVS_SHOWSELALWAYS, and then in the button
    // colours chosen below.
    const bool selected = (n->state & TVIS_SELECTED) && (focused || (style & TVS_SHOWSELALWAYS));
    const bool highlighted = selected || n == t->drop || (n->state & TVIS_DROPHILITED);
    UINT cdState = ((n->state & TVIS_SELECTED) ? CDIS_SELECTED : 0) | (n == t->caret && focused ? CDIS_FOCUS : 0);
    COLORREF text = t->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : t->text, back = CLR_DEFAULT;
    if (highlighted) {
      // The drop target gets the full highlight even without the focus, as the focus is often
      // elsewhere during a drag.
      text = GetSysColor(focused || n == t->drop ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
      back = GetSysColor(focused || n == t->drop ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    }
    LRESULT itemAnswer = CDRF_DODEFAULT;
    if (wanted & CDRF_NOTIFYITEMDRAW) {
      // The parent sees the colours already chosen for the item's state and may replace them
      // before the label is drawn.
      itemAnswer = CustomDraw(hwnd, p.dc, CDDS_ITEMPREPAINT, parts.row, n, cdState, level, &text, &back);
      // Skips the post-paint call for the item too.
      if (itemAnswer & CDRF_SKIPDEFAULT) continue;
    }
    // The selected image goes by the caret, not by the selected bit, which other items may carry
    // as well.
    DrawListImage(t->normal, ImageOf(hwnd, n, n == t->caret), p.dc, parts.icon);
    RECT label = parts.label;
    if (style & TVS_FULLROWSELECT) label.right = p.client.right;
    FillColor(p.dc, label, back);
    SetTextColor(p.dc, text);
    const std::wstring s = TextOfNode(hwnd, n);
    RECT tr = label;
    tr.left += 3;
    DrawTextW(p.dc, s.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Bold is made by drawing the text again one pixel to the right, with no second font.
    if (n->state & TVIS_BOLD) {
      OffsetRect(&tr, 1, 0);
      DrawTextW(p.dc, s.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (n == t->caret && focused) DrawFocusRect(p.dc, &label);
    if (n == t->insertMark) {
      // The mark is 2 pixels high and straddles the edge of the row, at the bottom for after and
      // at the top for before.
      const int y = t->insertAfter ? parts.row.bottom - 1 : parts.row.top;
      RECT mark{parts.icon.left, y - 1, parts.label.right, y + 1};
      FillRect(p.dc, &mark, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    if (itemAnswer & CDRF_NOTIFYPOSTPAINT)
      CustomDraw(hwnd, p.dc, CDDS_ITEMPOSTPAINT, parts.row, n, cdState, level, nullptr, nullptr);
  }
  (void)h;
  if (wanted & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, p.dc, CDDS_POSTPAINT, p.client, nullptr, 0, 0, nullptr, nullptr);
}

// ---- Hit testing and input ----

Node* HitTest(HWND hwnd, Tree* t, POINT pt, UINT* flags) {
  const RECT c = Client(hwnd);
  *flags = 0;
  // Outside the client area the directions combine, so a point may be both above and to the left.
  if (pt.y < 0) *flags |= TVHT_ABOVE;
  if (pt.y >= c.bottom) *flags |= TVHT_BELOW;
  if (pt.x < 0) *flags |= TVHT_TOLEFT;
  if (pt.x >= c.right) *flags |= TVHT_TORIGHT;
  if (*flags != 0) return nullptr;
  const auto visible = Visible(t);
  // With top at 3 and a height of 18, a y of 40 falls on row 5.
  const int row = t->top + int(pt.y) / RowHeight(t);
  if (row >= int(visible.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  Node* n = visible[size_t(row)];
  const Parts parts = PartsOf(hwnd, t, n, row);
  // The parts are tried from left to right, so comparing with the right edges is enough. A part of
  // no width is passed over.
  if (pt.x < parts.button.left) *flags = TVHT_ONITEMINDENT;
  else if (pt.x < parts.button.right && pt.x < parts.check.left) *flags = TVHT_ONITEMBUTTON;
  else if (pt.x < parts.check.right) *flags = TVHT_ONITEMSTATEICON;
  else if (pt.x < parts.icon.right) *flags = TVHT_ONITEMICON;
  else if (pt.x < parts.label.right) *flags = TVHT_ONITEMLABEL;
  else *flags = TVHT_ONITEMRIGHT;
  return n;
}

// State 2 goes to 1, and any other, 0 included, goes to 2; the remaining state bits stay. The
// parent gets no notification of its own for this.
void ToggleCheck(HWND hwnd, Tree* t, Node* n) {
  const UINT index = (n->state & TVIS_STATEIMAGEMASK) >> 12;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2);
  (void)t;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Press(HWND hwnd, Tree* t, POINT pt, bool right) {
  // Runs before the hit test, because the parent's answer to the finished edit may change the tree
  // under the mouse.
  if (t->editor.active()) EndEdit(hwnd, t, true);
  SetFocus(hwnd);
  UINT flags = 0;
  Node* n = HitTest(hwnd, t, pt, &flags);
  t->pressed = n, t->pressPoint = pt, t->dragSent = false, t->rightPress = right;
  // Noted before Select moves the caret, or the first click on an item would already look like a
  // second one to Release.
  t->pressWasCaret = n != nullptr && n == t->caret;
  if (n == nullptr) return;
  // A right press is remembered for a drag but does not move the caret.
  if (right) return;
  if (flags == TVHT_ONITEMBUTTON && HasChildren(hwnd, n)) {
    // With no pressed item, a click on a button cannot turn into a drag or a label edit.
    t->pressed = nullptr;
    Expand(hwnd, t, n, TVE_TOGGLE, true);
    return;
  }
  if (flags == TVHT_ONITEMSTATEICON && (ControlStyle(hwnd) & TVS_CHECKBOXES)) {
    t->pressed = nullptr;
    ToggleCheck(hwnd, t, n);
    return;
  }
  if (flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) {
    // To the right of the label a press selects just with TVS_FULLROWSELECT.
    if (!((flags & TVHT_ONITEMRIGHT) && !(ControlStyle(hwnd) & TVS_FULLROWSELECT))) Select(hwnd, t, n, TVC_BYMOUSE);
  }
  // Lets the release arrive even when the mouse has left the window.
  SetCapture(hwnd);
}

void Release(HWND hwnd, Tree* t, POINT pt, bool right) {
  if (GetCapture() == hwnd) ReleaseCapture();
  Node* pressed = t->pressed;
  t->pressed = nullptr;
  // A press that became a drag is no click.
  if (t->dragSent) return;
  NMHDR h{};
  if (NotifyParent(hwnd, &h, right ? NM_RCLICK : NM_CLICK) != 0) return;
  UINT flags = 0;
  // Looked up after the notification, whose handler may have changed the tree. The pressed pointer
  // is compared and not dereferenced.
  Node* n = HitTest(hwnd, t, pt, &flags);
  // An edit needs a left click that starts and ends on the same item, ends on its label, and found
  // that item already the caret: the first click selects, the next one edits.
  if (!right && n != nullptr && n == pressed && t->pressWasCaret && (flags & TVHT_ONITEMLABEL) &&
      (ControlStyle(hwnd) & TVS_EDITLABELS))
    BeginEdit(hwnd, t, n);
}

void Key(HWND hwnd, Tree* t, WPARAM vk) {
  NMTVKEYDOWN k{};
  k.wVKey = WORD(vk);
  // The parent hears of a key first and may swallow it.
  if (NotifyParent(hwnd, &k.hdr, TVN_KEYDOWN) != 0) return;
  const auto visible = Visible(t);
  if (visible.empty()) return;
  Node* c = t->caret;
  // -1 without a caret, so that Up and Down both lead to the first row.
  int row = c != nullptr ? RowOf(t, c) : -1;
  Node* target = nullptr;
  switch (vk) {
    case VK_UP: target = visible[size_t(std::max(0, row - 1))]; break;
    case VK_DOWN: target = visible[size_t(std::min(int(visible.size()) - 1, row + 1))]; break;
    case VK_HOME: target = visible.front(); break;
    case VK_END: target = visible.back(); break;
    // A page keeps one row in common: with 5 rows in view, row 10 goes up to 6, and Page Down goes
    // to 14.
    case VK_PRIOR: target = visible[size_t(std::max(0, row - RowsInView(hwnd, t) + 1))]; break;
    case VK_NEXT: target = visible[size_t(std::min(int(visible.size()) - 1, std::max(0, row) + RowsInView(hwnd, t) - 1))]; break;
    case VK_LEFT:
      if (c == nullptr) return;
      // The first press closes an open item and the next one moves to its parent; Right opens it
      // and then moves to its first child.
      if (Expanded(c)) Expand(hwnd, t, c, TVE_COLLAPSE, true);
      else if (c->parent != &t->root) target = c->parent;
      break;
    case VK_RIGHT:
      if (c == nullptr) return;
      if (!Expanded(c)) Expand(hwnd, t, c, TVE_EXPAND, true);
      else if (!c->kids.empty()) target = c->kids.front();
      break;
    case VK_ADD: if (c != nullptr) Expand(hwnd, t, c, TVE_EXPAND, true); return;
    case VK_SUBTRACT: if (c != nullptr) Expand(hwnd, t, c, TVE_COLLAPSE, true); return;
    case VK_SPACE:
      if (c != nullptr && (ControlStyle(hwnd) & TVS_CHECKBOXES)) ToggleCheck(hwnd, t, c);
      return;
    case VK_F2:
      if (c != nullptr && (ControlStyle(hwnd) & TVS_EDITLABELS)) BeginEdit(hwnd, t, c);
      return;
    case VK_RETURN: {
      NMHDR h{};
      NotifyParent(hwnd, &h, NM_RETURN);
      return;
    }
    default: return;
  }
  if (target != nullptr) Select(hwnd, t, target, TVC_BYKEYBOARD);
}

// The window procedure. The Tree comes from ControlLifetime, and a message without one gets the
// default handling.
LRESULT CALLBACK_TreeView(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* t = ControlLifetime<Tree>(hwnd, message);
  if (t == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
    case WM_SIZE: Layout(hwnd, t); return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_STYLECHANGED: Layout(hwnd, t); return 0;
    case WM_SETFONT: t->font = HFONT(wParam); if (lParam) InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETFONT: return LRESULT(t->font);
    case WM_ERASEBKGND: return 1;
    case WM_SETREDRAW:
      // While redrawing is off Layout returns at once, so many insertions cost one layout, done
      // when it is turned on again.
      t->redrawOff = wParam == 0;
      if (!t->redrawOff) Layout(hwnd, t);
      return 0;
    case WM_PAINT: Paint(hwnd, t); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return ItemViewFocus(hwnd, message);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case kLabelEditEnded:
      // Compared with the present edit window, so a message from an earlier one does not end this
      // edit.
      if (HWND(lParam) == t->editor.edit()) EndEdit(hwnd, t, wParam != 0);
      return 0;
    case WM_COMMAND: return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: Press(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_RBUTTONDOWN); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: Release(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, message == WM_RBUTTONUP); return 0;
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const bool button = (wParam & (t->rightPress ? MK_RBUTTON : MK_LBUTTON)) != 0;
      if (button && t->pressed != nullptr && !t->dragSent && !(ControlStyle(hwnd) & TVS_DISABLEDRAGDROP) &&
          (std::abs(p.x - t->pressPoint.x) > 4 || std::abs(p.y - t->pressPoint.y) > 4)) {
        // Set before the notification, so that further moves do not start the drag again and the
        // release sends no click.
        t->dragSent = true;
        // Given up before the parent is told, which may want the mouse for itself during the drag.
        if (GetCapture() == hwnd) ReleaseCapture();
        // Reports where the button went down, not where the mouse is now, as that is the point on
        // the item.
        NotifyTree(hwnd, t->rightPress ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, 0, nullptr, t->pressed, t->pressPoint);
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      NMHDR h{};
      if (NotifyParent(hwnd, &h, NM_DBLCLK) != 0) return 0;
      UINT flags = 0;
      Node* n = HitTest(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
      // TVHT_ONITEM includes the state icon, so that one is excluded here and toggles the check
      // below instead.
      if (n != nullptr && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)) && !(flags & TVHT_ONITEMSTATEICON))
        Expand(hwnd, t, n, TVE_TOGGLE, true);
      else if (n != nullptr && flags == TVHT_ONITEMSTATEICON && (ControlStyle(hwnd) & TVS_CHECKBOXES))
        ToggleCheck(hwnd, t, n);
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, t, wParam); return 0;
    case WM_VSCROLL: {
      // The scroll bar is asked for the position because wParam carries just 16 bits of it.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_VERT, &info);
      const int page = RowsInView(hwnd, t);
      switch (LOWORD(wParam)) {
        // The steps may overshoot at either end, and SB_BOTTOM goes past the last row on purpose;
        // Layout clamps them all.
        case SB_LINEUP: --t->top; break;
        case SB_LINEDOWN: ++t->top; break;
        case SB_PAGEUP: t->top -= page; break;
        case SB_PAGEDOWN: t->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: t->top = info.nTrackPos; break;
        case SB_TOP: t->top = 0; break;
        case SB_BOTTOM: t->top = int(Visible(t).size()); break;
        default: return 0;
      }
      Layout(hwnd, t);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of 120 forward moves the view up by 3 rows.
      t->top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      Layout(hwnd, t);
      return 0;

    case TVM_INSERTITEMW: return LRESULT(Insert(hwnd, t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: return DeleteItem(hwnd, t, HTREEITEM(lParam));
    case TVM_EXPAND: {
      Node* n = NodeOf(t, HTREEITEM(lParam));
      return n != nullptr && Expand(hwnd, t, n, UINT(wParam), false);
    }
    case TVM_GETITEMW: return GetItem(hwnd, t, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: {
      const auto* in = reinterpret_cast<const TVITEMW*>(lParam);
      Node* n = in != nullptr ? NodeOf(t, in->hItem) : nullptr;
      if (n == nullptr) return FALSE;
      ApplyItem(hwnd, t, n, *in);
      // A change of state alone moves no row unless an item opened or closed.
      if (in->mask == TVIF_STATE && !(in->stateMask & TVIS_EXPANDED)) {
        if (!t->redrawOff) InvalidateRect(hwnd, nullptr, TRUE);
      } else {
        Layout(hwnd, t);
      }
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      Node* n = NodeOf(t, HTREEITEM(wParam));
      return n != nullptr ? LRESULT(n->state & UINT(lParam)) : 0;
    }
    case TVM_GETNEXTITEM: {
      Node* n = NodeOf(t, HTREEITEM(lParam));
      // NodeOf gives null for null and TVI_ROOT, but the first child of the root is a valid
      // question.
      if (wParam == TVGN_CHILD && (HTREEITEM(lParam) == nullptr || HTREEITEM(lParam) == TVI_ROOT)) n = &t->root;
      return LRESULT(Handle(Next(hwnd, t, n, UINT(wParam))));
    }
    case TVM_SELECTITEM: {
      Node* n = NodeOf(t, HTREEITEM(lParam));
      // A null handle is a request to clear; one that is not null and unknown is an error.
      if (n == nullptr && lParam != 0) return FALSE;
      // The low byte holds the action, and any flags above it are ignored.
      switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(hwnd, t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE: t->drop = n; InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (n == nullptr) return FALSE;
          // Opens the ancestors first, so that the item has a row to put at the top.
          EnsureVisible(hwnd, t, n, TVC_UNKNOWN);
          t->top = RowOf(t, n);
          Layout(hwnd, t);
          return TRUE;
        default: return FALSE;
      }
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return FALSE;
      HTREEITEM asked = nullptr;
      std::memcpy(&asked, r, sizeof(asked));  // the item comes in where the rectangle goes out
      Node* n = NodeOf(t, asked);
      const int row = n != nullptr ? RowOf(t, n) : -1;
      // An item inside a closed branch has no rectangle.
      if (row < 0) return FALSE;
      const Parts parts = PartsOf(hwnd, t, n, row);
      *r = wParam ? parts.label : parts.row;
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(t->live.size());
    case TVM_GETINDENT: return t->indent;
    case TVM_SETINDENT: t->indent = std::max(int(wParam), 8); Layout(hwnd, t); return 0;
    case TVM_SETIMAGELIST: {
      // The previous list is handed back and not destroyed.
      HIMAGELIST* slot = int(wParam) == TVSIL_NORMAL ? &t->normal : int(wParam) == TVSIL_STATE ? &t->state : nullptr;
      if (slot == nullptr) return 0;
      HIMAGELIST old = *slot;
      *slot = HIMAGELIST(lParam);
      Layout(hwnd, t);
      return LRESULT(old);
    }
    case TVM_GETIMAGELIST:
      return LRESULT(int(wParam) == TVSIL_NORMAL ? t->normal : int(wParam) == TVSIL_STATE ? t->state : nullptr);
    case TVM_GETVISIBLECOUNT: return RowsInView(hwnd, t);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (info == nullptr) return 0;
      info->hItem = Handle(HitTest(hwnd, t, info->pt, &info->flags));
      return LRESULT(info->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      HTREEITEM parent = message == TVM_SORTCHILDREN ? HTREEITEM(lParam) : reinterpret_cast<const TVSORTCB*>(lParam) != nullptr
                                                                              ? reinterpret_cast<const TVSORTCB*>(lParam)->hParent
                                                                              : nullptr;
      if (message == TVM_SORTCHILDRENCB && lParam == 0) return FALSE;
      Node* n = ParentOf(t, parent);
      if (n == nullptr) return FALSE;
      const auto* cb = message == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(lParam) : nullptr;
      // A sort by callback covers one level; wParam asks for recursion in the plain sort alone.
      SortChildren(hwnd, t, n, message == TVM_SORTCHILDREN && wParam != 0, cb != nullptr ? cb->lpfnCompare : nullptr,
                   cb != nullptr ? cb->lParam : 0);
      Layout(hwnd, t);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      Node* n = NodeOf(t, HTREEITEM(lParam));
      if (n == nullptr) return FALSE;
      EnsureVisible(hwnd, t, n, TVC_UNKNOWN);
      return TRUE;
    }
    case TVM_EDITLABELW: return LRESULT(BeginEdit(hwnd, t, NodeOf(t, HTREEITEM(lParam))));
    case TVM_GETEDITCONTROL: return LRESULT(t->editor.edit());
    case TVM_ENDEDITLABELNOW: {
      const bool was = t->editor.active();
      // A non-zero wParam cancels the edit.
      EndEdit(hwnd, t, wParam == 0);
      return was;
    }
    case TVM_SETINSERTMARK:
      t->insertMark = NodeOf(t, HTREEITEM(lParam));
      t->insertAfter = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TVM_SETITEMHEIGHT: {
      const int old = RowHeight(t);
      // The low word is signed: -1 returns to the automatic height, and anything else below 1
      // becomes 1.
      t->itemHeight = int(SHORT(LOWORD(wParam))) == -1 ? -1 : std::max(1, int(SHORT(LOWORD(wParam))));
      Layout(hwnd, t);
      return old;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(t);
    case TVM_SETBKCOLOR: { const COLORREF old = t->back; t->back = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return old == CLR_DEFAULT ? -1 : LRESULT(old); }
    case TVM_GETBKCOLOR: return t->back == CLR_DEFAULT ? -1 : LRESULT(t->back);
    case TVM_SETTEXTCOLOR: { const COLORREF old = t->text; t->text = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return old == CLR_DEFAULT ? -1 : LRESULT(old); }
    case TVM_GETTEXTCOLOR: return t->text == CLR_DEFAULT ? -1 : LRESULT(t->text);
    case TVM_SETLINECOLOR: { const COLORREF old = t->line; t->line = COLORREF(lParam); InvalidateRect(hwnd, nullptr, TRUE); return LRESULT(old); }
    case TVM_GETLINECOLOR: return LRESULT(t->line);
    case TVM_GETSELECTEDCOUNT: {
      LRESULT n = 0;
      // Counts the selected bits, which TVM_SETITEM can set on several items, so the result may
      // exceed 1.
      for (Node* node : t->live) n += (node->state & TVIS_SELECTED) != 0;
      return n;
    }
    case TVM_SETEXTENDEDSTYLE:
    case TVM_GETEXTENDEDSTYLE: return 0;
    case WM_DESTROY:
      // The parent hears of every item going, so that it frees what it keeps for them.
      t->editor.Cancel();
      // Cleared first, as Delete does not look after the caret. No TVN_SELCHANGED goes out for a
      // window that is closing.
      t->caret = nullptr;
      for (Node* k : std::vector<Node*>(t->root.kids)) Delete(hwnd, t, k);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, on which opening a branch by double
// click depends.
void RegisterTreeView() {
  RegisterControlClass(WC_TREEVIEW, &CALLBACK_TreeView, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace kwin
