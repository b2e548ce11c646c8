// A parent window for control tests: it keeps what each WM_NOTIFY and
// WM_COMMAND told it (copied while the record is alive) and answers
// notifications through a function the test sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/item_views.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_tree.h"

namespace wintest {

// One flat record serves every kind of notification; a field that a kind does not fill keeps its
// default. Handles are kept as bare values and may name something already destroyed when a test
// reads them.
struct Note {
  UINT code = 0;
  HWND from = nullptr;
  UINT_PTR id = 0;
  // Reused by kind: first and last row for LVN_ODCACHEHINT, new and old id for TBN_HOTITEMCHANGE,
  // and for header notifications subItem is the width.
  int item = -1, subItem = 0;
  UINT newState = 0, oldState = 0, changed = 0;
  LPARAM param = 0;
  std::wstring text;
  // Tells a null text pointer, as sent when a label edit is cancelled, from an empty string; text
  // is empty in both cases.
  bool nullText = false;
  UINT action = 0;
  HTREEITEM itemNew = nullptr, itemOld = nullptr;
  DWORD stage = 0;
  int level = 0;
  POINT point{0, 0};
};

// Only one may be alive at a time, because the window procedure finds its object through a single
// static pointer.
class NotifyParent {
 public:
  NotifyParent() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"TestNotifyParent";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, L"TestNotifyParent", L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 320, nullptr,
                           nullptr, nullptr, nullptr);
    // Set after the window exists, so messages during its creation are not recorded.
    Current() = this;
  }
  ~NotifyParent() {
    // The window goes while Current() still points here, so what its children report as they die
    // is still recorded and answered.
    DestroyWindow(hwnd);
    Current() = nullptr;
  }
  NotifyParent(const NotifyParent&) = delete;
  NotifyParent& operator=(const NotifyParent&) = delete;

  // r holds edges in the parent's client area, and the size is their difference: the default {10,
  // 10, 310, 210} gives 300 x 200. For a child window the menu argument carries the control id.
  HWND Make(const wchar_t* cls, DWORD style, RECT r = {10, 10, 310, 210}, int id = 10, const wchar_t* text = L"") {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                           reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  }
  // The notification codes, in order, of the kinds the filter keeps (all when empty).
  std::vector<UINT> Codes(const std::vector<UINT>& keep = {}) const {
    std::vector<UINT> out;
    for (const Note& n : notes)
      if (keep.empty() || std::find(keep.begin(), keep.end(), n.code) != keep.end()) out.push_back(n.code);
    return out;
  }
  // Returns copies, which stay valid when later notifications make notes grow.
  std::vector<Note> Of(UINT code) const {
    std::vector<Note> out;
    for (const Note& n : notes)
      if (n.code == code) out.push_back(n);
    return out;
  }

  HWND hwnd = nullptr;
  std::vector<Note> notes;
  std::vector<WPARAM> commands;  // the wParam of each WM_COMMAND
  // pos is the 16-bit position from the message, and from is null when the window's own scroll bar
  // sent it.
  struct Scroll {
    UINT message;
    WORD code, pos;
    HWND from;
  };
  std::vector<Scroll> scrolls;  // each WM_HSCROLL and WM_VSCROLL
  // Gets the live record after it has been noted, so it may write into it, for instance to supply
  // display text. When empty, the answer is 0.
  std::function<LRESULT(NMHDR*)> answer;

 private:
  static NotifyParent*& Current() {
    static NotifyParent* current = nullptr;
    return current;
  }
  // h points to the head of a larger structure whose type follows from the code, so a cast holds
  // only for the codes listed in its case. Other codes keep just the three header fields.
  static void Copy(NMHDR* h, Note& n) {
    n.code = h->code, n.from = h->hwndFrom, n.id = h->idFrom;
    auto text = [&](LPCWSTR s) {
      n.nullText = s == nullptr;
      // LPSTR_TEXTCALLBACKW is a marker value, not the address of a string, and must not be read.
      if (s != nullptr && s != LPSTR_TEXTCALLBACKW) n.text = s;
    };
    switch (h->code) {
      case LVN_ITEMCHANGING: case LVN_ITEMCHANGED: case LVN_INSERTITEM: case LVN_DELETEITEM: case LVN_DELETEALLITEMS:
      case LVN_COLUMNCLICK: case LVN_BEGINDRAG: case LVN_BEGINRDRAG: {
        auto* l = reinterpret_cast<NMLISTVIEW*>(h);
        n.item = l->iItem, n.subItem = l->iSubItem, n.newState = l->uNewState, n.oldState = l->uOldState;
        n.changed = l->uChanged, n.param = l->lParam, n.point = l->ptAction;
        break;
      }
      case LVN_BEGINLABELEDITW: case LVN_ENDLABELEDITW: case LVN_GETDISPINFOW: {
        auto* d = reinterpret_cast<NMLVDISPINFOW*>(h);
        n.item = d->item.iItem, n.subItem = d->item.iSubItem, n.param = d->item.lParam;
        // Text is read only when an edit ends. In LVN_GETDISPINFOW the pointer is a buffer for the
        // answer, with nothing to read yet.
        if (h->code == LVN_ENDLABELEDITW) text(d->item.pszText);
        break;
      }
      case LVN_ODCACHEHINT: {
        auto* c = reinterpret_cast<NMLVCACHEHINT*>(h);
        n.item = c->iFrom, n.subItem = c->iTo;
        break;
      }
      case TVN_SELCHANGINGW: case TVN_SELCHANGEDW: case TVN_ITEMEXPANDINGW: case TVN_ITEMEXPANDEDW: case TVN_DELETEITEMW:
      case TVN_BEGINDRAGW: case TVN_BEGINRDRAGW: {
        auto* t = reinterpret_cast<NMTREEVIEWW*>(h);
        n.action = t->action, n.itemNew = t->itemNew.hItem, n.itemOld = t->itemOld.hItem;
        // A deletion describes its item in itemOld; the other tree notifications here use itemNew.
        n.param = h->code == TVN_DELETEITEMW ? t->itemOld.lParam : t->itemNew.lParam;
        n.newState = t->itemNew.state, n.point = t->ptDrag;
        break;
      }
      case TVN_BEGINLABELEDITW: case TVN_ENDLABELEDITW: case TVN_GETDISPINFOW: {
        auto* d = reinterpret_cast<NMTVDISPINFOW*>(h);
        n.itemNew = d->item.hItem, n.param = d->item.lParam;
        if (h->code == TVN_ENDLABELEDITW) text(d->item.pszText);
        break;
      }
      case NM_CUSTOMDRAW: {
        auto* c = reinterpret_cast<NMCUSTOMDRAW*>(h);
        // dwItemSpec is pointer-sized; the cast keeps the low 32 bits, enough for an index.
        n.stage = c->dwDrawStage, n.item = int(c->dwItemSpec), n.param = c->lItemlParam;
        break;
      }
      case TBN_DROPDOWN: n.item = reinterpret_cast<NMTOOLBARW*>(h)->iItem; break;
      case TBN_HOTITEMCHANGE: {
        auto* t = reinterpret_cast<NMTBHOTITEM*>(h);
        n.item = t->idNew, n.subItem = t->idOld;
        break;
      }
      case HDN_ITEMCHANGINGW: case HDN_ITEMCHANGEDW: case HDN_ITEMCLICKW: case HDN_BEGINTRACKW: case HDN_ENDTRACKW:
      case HDN_TRACKW: case HDN_DIVIDERDBLCLICKW: {
        auto* hd = reinterpret_cast<NMHEADERW*>(h);
        n.item = hd->iItem;
        // cxy means something only when the mask has HDI_WIDTH; otherwise subItem stays 0.
        if (hd->pitem != nullptr && (hd->pitem->mask & HDI_WIDTH)) n.subItem = hd->pitem->cxy;
        break;
      }
      default: break;
    }
  }
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    NotifyParent* self = Current();
    if (self != nullptr && message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      Note n;
      Copy(h, n);
      // Noted before answering, so notifications caused by the answer come later in the list, and
      // changes it makes to the record do not show in the note.
      self->notes.push_back(n);
      return self->answer ? self->answer(h) : 0;
    }
    // Commands and scrolls are noted and then still go to DefWindowProcW, unlike notifications.
    if (self != nullptr && message == WM_COMMAND) self->commands.push_back(wParam);
    if (self != nullptr && (message == WM_HSCROLL || message == WM_VSCROLL))
      self->scrolls.push_back(Scroll{message, LOWORD(wParam), HIWORD(wParam), HWND(lParam)});
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

}  // namespace wintest
