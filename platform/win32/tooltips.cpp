// Tooltips: a pop-up that names the tool under the mouse. Tools are windows
// (TTF_IDISHWND) or rectangles of a window; their text is kept, loaded or
// asked of the tool's window (TTN_GETDISPINFO) when the tip shows. The tip
// shows once the mouse has rested on a tool for the initial delay, either
// from mouse messages relayed to it or, for TTF_SUBCLASS tools, by watching
// the mouse itself; it hides when the mouse leaves, on a click, or after
// the auto-pop delay. Tracking tips (TTF_TRACK) show where they are told.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/item_view_support.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_timers.h"

using namespace kwin;

namespace {

// One registered tool, identified by the pair hwnd and id. Its text has one of three sources,
// chosen in SetText: the kept text, a string resource, or a question to the tool's window. With
// TTF_IDISHWND the id is itself a window handle, and rect plays no part in finding the tool.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{0, 0, 0, 0};
  HINSTANCE instance = nullptr;
  std::wstring text;
  // True while the text must be asked for each time; TextFor clears it when an answer comes back
  // with TTF_DI_SETITEM.
  bool callback = false;
  UINT_PTR resource = 0;  // a string id when lpszText named one
  LPARAM param = 0;
};

// Timers on the tip's own window. The watch timer repeats as long as UpdateWatch wants it, the
// show timer is killed at its first tick, and the pop timer ends in Hide.
constexpr UINT_PTR kWatchTimer = 1, kShowTimer = 2, kPopTimer = 3;
// In milliseconds: the mouse is polled 20 times a second.
constexpr UINT kWatchPeriod = 50;

// The state of one tooltip window. The slots current, shown and tracking are positions in tools,
// with -1 for none, so a tool must be removed through DeleteTool, which renumbers them.
struct Tooltip {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;   // the tool under the mouse
  int shown = -1;     // the tool whose tip shows
  int tracking = -1;  // the tracked tool
  POINT trackAt{0, 0};
  // Milliseconds. The reshow delay replaces the initial one when the mouse comes from a tool whose
  // tip was showing.
  int initial = 500, autoPop = 5000, reshow = 100;
  // A positive width wraps the text at words; otherwise the tip is a single line.
  int maxWidth = -1;
  COLORREF back = CLR_DEFAULT, text = CLR_DEFAULT;
  RECT margin{4, 2, 4, 2};
  std::wstring title;
  HFONT font = nullptr;
  // Show stores it so that WM_PAINT draws the very text that was measured, without asking the
  // tool's window again.
  std::wstring showing;  // the text of the tip on screen
};

bool SameTool(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

// Gives -1 for a null info as well as for an unknown tool, so a caller that gets an index of 0 or
// more may read info without its own null check.
int FindTool(const Tooltip* t, const TTTOOLINFOW* info) {
  if (info == nullptr) return -1;
  for (int i = 0; i < int(t->tools.size()); ++i)
    if (SameTool(t->tools[size_t(i)], info->hwnd, info->uId)) return i;
  return -1;
}

void SetText(Tool& tool, const TTTOOLINFOW& info) {
  // The callback marker is a special pointer value, not an address, so it is recognised before
  // anything reads lpszText as a string.
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  tool.resource = 0;
  tool.text.clear();
  if (tool.callback) return;
  // A null pointer would pass IS_INTRESOURCE too, so it is tested first and does not become string
  // id 0.
  if (info.lpszText != nullptr && IS_INTRESOURCE(info.lpszText)) tool.resource = UINT_PTR(info.lpszText);
  else tool.text = TextOf(info.lpszText);
}

// Copies a tool into the caller's structure. Here lpszText is an input, the buffer to write to.
// What goes into it is the kept text: a tool with a callback or a resource is not asked or loaded.
void Fill(const Tool& tool, TTTOOLINFOW* out) {
  out->uFlags = tool.flags;
  out->hwnd = tool.hwnd;
  out->uId = tool.id;
  out->rect = tool.rect;
  out->hinst = tool.instance;
  out->lParam = tool.param;
  // Null, the callback marker and a resource id are no buffers to write to. The structure carries
  // no buffer size, so 80 is passed as the limit.
  if (out->lpszText != nullptr && out->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(out->lpszText))
    CopyTextOut(tool.text, out->lpszText, 80);
}

// The text a tool shows now: kept, from a string resource, or asked of
// the tool's window.
std::wstring TextFor(HWND hwnd, Tool& tool) {
  if (tool.resource != 0) {
    wchar_t buffer[512] = {0};
    // If the string cannot be loaded the zeroed buffer gives an empty text, and Show then shows no
    // tip. Longer strings are cut to 511 characters.
    LoadStringW(tool.instance, UINT(tool.resource), buffer, int(std::size(buffer)));
    return buffer;
  }
  if (!tool.callback) return tool.text;
  // Zeroed, so that a window that does not answer leaves lpszText null and szText empty, which
  // gives an empty text.
  NMTTDISPINFOW d{};
  d.hdr.hwndFrom = hwnd;
  d.hdr.idFrom = tool.id;
  d.hdr.code = TTN_GETDISPINFOW;
  d.uFlags = tool.flags;
  d.lParam = tool.param;
  // The tool's window is asked; it may pass the question to its own parent.
  SendMessageW(tool.hwnd, WM_NOTIFY, WPARAM(tool.id), LPARAM(&d));
  std::wstring text;
  // The answer may come in three forms: written into szText, as a string id in the module d.hinst,
  // or as a pointer to the window's own text.
  if (d.lpszText == nullptr || d.lpszText == LPSTR_TEXTCALLBACKW) {
    text = d.szText;
  } else if (IS_INTRESOURCE(d.lpszText)) {
    wchar_t buffer[512] = {0};
    LoadStringW(d.hinst, UINT(UINT_PTR(d.lpszText)), buffer, int(std::size(buffer)));
    text = buffer;
  } else {
    text = d.lpszText;
  }
  // With TTF_DI_SETITEM the answer becomes the kept text, and the next call returns it without
  // sending a message.
  if (d.uFlags & TTF_DI_SETITEM) tool.text = text, tool.callback = false;
  return text;
}

// The tool under a point of the screen.
int ToolAt(const Tooltip* t, POINT screen) {
  // Both kinds of tool are compared with this one window, so a rectangle does not match where a
  // child window covers it. Where rectangles overlap, the tool added first wins.
  HWND under = WindowFromPoint(screen);
  for (int i = 0; i < int(t->tools.size()); ++i) {
    const Tool& tool = t->tools[size_t(i)];
    // Tracked tools show through TTM_TRACKACTIVATE, not by the mouse resting on them.
    if (tool.flags & TTF_TRACK) continue;
    if (tool.flags & TTF_IDISHWND) {
      if (HWND(tool.id) == under) return i;
      continue;
    }
    if (tool.hwnd != under) continue;
    // The rectangle is in client coordinates of the tool's window, the point in screen
    // coordinates. PtInRect leaves out the right and bottom edges.
    POINT p = screen;
    ScreenToClient(tool.hwnd, &p);
    if (PtInRect(&tool.rect, p)) return i;
  }
  return -1;
}

// The window size for a text: the text, the margins and 2 pixels more on each side, plus 16 for a
// title line. WM_PAINT insets by the same amounts, so both must change together. With the default
// margins a text of 100 by 13 gives 112 by 21.
SIZE Measure(HWND hwnd, const Tooltip* t, const std::wstring& text) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, t->font != nullptr ? HGDIOBJ(t->font) : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, t->maxWidth > 0 ? t->maxWidth : 10000, 0};
  // WM_PAINT must make the same choice between wrapping and a single line, or the text would not
  // fit the size measured here.
  const UINT flags = DT_CALCRECT | DT_NOPREFIX | (t->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, text.c_str(), -1, &r, flags);
  ReleaseDC(hwnd, dc);
  int h = int(r.bottom - r.top);
  if (!t->title.empty()) h += 16;
  return SIZE{r.right - r.left + t->margin.left + t->margin.right + 4, h + t->margin.top + t->margin.bottom + 4};
}

// Also cancels a wait that has not yet shown a tip, since both timers are killed before the test
// for a visible one.
void Hide(HWND hwnd, Tooltip* t) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (t->shown < 0) return;
  // A copy, because the handler of TTN_POP may add or delete tools and so move the vector's
  // elements.
  const Tool tool = t->tools[size_t(t->shown)];
  // Cleared before TTN_POP is sent, so a Hide reached from the handler finds nothing shown and
  // does not send it twice.
  t->shown = -1;
  ShowWindow(hwnd, SW_HIDE);
  NMHDR h{hwnd, tool.id, TTN_POP};
  if (tool.hwnd != nullptr) SendMessageW(tool.hwnd, WM_NOTIFY, WPARAM(tool.id), LPARAM(&h));
}

// Whether a tool's tip may show now: not while the window of the tool is
// disabled (a modal window its button opened has the user), nor while
// another window holds the mouse (an open menu or drop list).
bool MayShowFor(const Tool& tool) {
  if (tool.hwnd == nullptr) return true;
  HWND top = GetAncestor(tool.hwnd, GA_ROOT);
  if (top == nullptr || !IsWindowEnabled(top)) return false;
  HWND capture = GetCapture();
  // Capture inside the tool's own top-level window does not prevent the tip.
  return capture == nullptr || GetAncestor(capture, GA_ROOT) == top;
}

// Shows the tip of a tool below the mouse (or at the tracking point).
void Show(HWND hwnd, Tooltip* t, int index, bool tracked) {
  Tool& tool = t->tools[size_t(index)];
  const std::wstring text = TextFor(hwnd, tool);
  // An empty text also takes down the tip that is up, so no old text stays on screen. A tracked
  // tip is shown on request and skips the MayShowFor test.
  if (text.empty() || (!tracked && !MayShowFor(tool))) {
    Hide(hwnd, t);
    return;
  }
  t->showing = text;
  const SIZE size = Measure(hwnd, t, text);
  POINT at = t->trackAt;
  if (!tracked) {
    GetCursorPos(&at);
    // Moves the tip below the pointer, so that the pointer does not cover its text.
    at.y += 20;
  }
  if (tool.flags & TTF_CENTERTIP) at.x -= size.cx / 2;
  // TTN_SHOW goes out before the window is moved. A non-zero answer says the handler has placed
  // the tip itself, and SWP_NOMOVE then keeps that position while the size is still set.
  NMHDR h{hwnd, tool.id, TTN_SHOW};
  const bool placed = tool.hwnd != nullptr && SendMessageW(tool.hwnd, WM_NOTIFY, WPARAM(tool.id), LPARAM(&h)) != 0;
  t->shown = index;
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE | (placed ? SWP_NOMOVE : 0));
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Setting a timer that already runs restarts it, so each showing gets the whole auto-pop time. A
  // tracked tip has no such limit.
  if (!tracked) SetTimer(hwnd, kPopTimer, UINT(t->autoPop), nullptr);
}

// The mouse at a point of the screen: a new tool starts the wait, leaving
// the tools hides the tip.
void MouseAt(HWND hwnd, Tooltip* t, POINT screen) {
  // While a tip is tracked the mouse has no say over what shows.
  if (!t->active || t->tracking >= 0) return;
  const int tool = ToolAt(t, screen);
  // Staying on one tool must not restart the wait: with a poll every 50 ms a delay of 500 ms would
  // never run out. It also keeps a tip that timed out or was clicked away from returning until the
  // mouse has left the tool.
  if (tool == t->current) return;
  t->current = tool;
  // Read before Hide, which clears shown.
  const bool wasShown = t->shown >= 0;
  Hide(hwnd, t);
  // By default a first tip waits 500 ms, and moving on from a visible tip waits 100 ms. A delay of
  // 0 becomes 1.
  if (tool >= 0) SetTimer(hwnd, kShowTimer, UINT(std::max(1, wasShown ? t->reshow : t->initial)), nullptr);
}

bool WantsWatching(const Tooltip* t) {
  return std::any_of(t->tools.begin(), t->tools.end(), [](const Tool& tool) { return (tool.flags & TTF_SUBCLASS) != 0; });
}

// To be called after each change of the tools, their flags or the active state, so that the poll
// runs just while an active tooltip has a TTF_SUBCLASS tool.
void UpdateWatch(HWND hwnd, Tooltip* t) {
  if (WantsWatching(t) && t->active) SetTimer(hwnd, kWatchTimer, kWatchPeriod, nullptr);
  else KillTimer(hwnd, kWatchTimer);
}

// Hide comes first because it reads the tool at its old index. Then the slots are renumbered: with
// tool 1 deleted, a shown index of 3 becomes 2 and a current index of 1 becomes -1, so a show
// timer still running finds no tool.
void DeleteTool(HWND hwnd, Tooltip* t, int index) {
  if (t->shown == index) Hide(hwnd, t);
  auto shift = [index](int& slot) {
    if (slot == index) slot = -1;
    else if (slot > index) --slot;
  };
  shift(t->shown), shift(t->current), shift(t->tracking);
  t->tools.erase(t->tools.begin() + index);
  UpdateWatch(hwnd, t);
}

LRESULT CALLBACK_Tooltip(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tooltip* t = ControlLifetime<Tooltip>(hwnd, message);
  if (t == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case TTM_ADDTOOLW: {
      const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      // A second tool with the same hwnd and id is refused, so the first match in FindTool is the
      // only one.
      if (info == nullptr || FindTool(t, info) >= 0) return FALSE;
      Tool tool;
      tool.flags = info->uFlags, tool.hwnd = info->hwnd, tool.id = info->uId, tool.rect = info->rect;
      tool.instance = info->hinst, tool.param = info->lParam;
      SetText(tool, *info);
      t->tools.push_back(tool);
      UpdateWatch(hwnd, t);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const int i = FindTool(t, reinterpret_cast<const TTTOOLINFOW*>(lParam));
      if (i >= 0) DeleteTool(hwnd, t, i);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i >= 0) t->tools[size_t(i)].rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i < 0) return FALSE;
      Fill(t->tools[size_t(i)], info);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i < 0) return 0;
      Tool& tool = t->tools[size_t(i)];
      // The hwnd and id stay as they are, since they are what the tool was found by.
      tool.flags = info->uFlags, tool.rect = info->rect, tool.instance = info->hinst, tool.param = info->lParam;
      SetText(tool, *info);
      UpdateWatch(hwnd, t);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i < 0) return 0;
      Tool& tool = t->tools[size_t(i)];
      // Set along with the text, because TextFor loads a string id from this module.
      tool.instance = info->hinst;
      SetText(tool, *info);
      // A tip on screen is measured and placed again at once for its new text.
      if (t->shown == i) Show(hwnd, t, i, t->tracking == i);
      return 0;
    }
    case TTM_GETTEXTW: {
      auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i < 0 || info->lpszText == nullptr) return 0;
      const std::wstring text = TextFor(hwnd, t->tools[size_t(i)]);
      // wParam is the size of the caller's buffer in characters; 0 stands for 80.
      return CopyTextOut(text, info->lpszText, wParam != 0 ? int(wParam) : 80);
    }
    case TTM_GETTOOLCOUNT: return LRESULT(t->tools.size());
    case TTM_ENUMTOOLSW: {
      auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
      if (info == nullptr || wParam >= t->tools.size()) return FALSE;
      Fill(t->tools[wParam], info);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
      auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
      // The current tool here is the one whose tip shows, not the one under the mouse. A null info
      // just asks whether there is one.
      if (t->shown < 0) return FALSE;
      if (info != nullptr) Fill(t->tools[size_t(t->shown)], info);
      return TRUE;
    }
    case TTM_HITTESTW: {
      auto* hit = reinterpret_cast<TTHITTESTINFOW*>(lParam);
      if (hit == nullptr) return FALSE;
      // The point comes in client coordinates of hit->hwnd, while ToolAt wants screen coordinates.
      POINT screen = hit->pt;
      ClientToScreen(hit->hwnd, &screen);
      const int i = ToolAt(t, screen);
      if (i < 0) return FALSE;
      Fill(t->tools[size_t(i)], &hit->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      const auto* p = reinterpret_cast<const POINT*>(lParam);
      return p != nullptr ? LRESULT(WindowFromPoint(*p)) : 0;
    }
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      // With current cleared, a mouse still resting on the same tool counts as a new arrival after
      // reactivation.
      if (!t->active) Hide(hwnd, t), t->current = -1;
      UpdateWatch(hwnd, t);
      return 0;
    case TTM_SETDELAYTIME: {
      // Read as a signed word, so that -1 arrives negative and restores the default.
      const int ms = int(SHORT(LOWORD(lParam)));
      switch (wParam) {
        case TTDT_INITIAL: t->initial = ms < 0 ? 500 : ms; break;
        case TTDT_AUTOPOP: t->autoPop = ms < 0 ? 5000 : ms; break;
        case TTDT_RESHOW: t->reshow = ms < 0 ? 100 : ms; break;
        default:
          t->initial = ms < 0 ? 500 : ms;
          // The other two delays follow the initial one: 500 gives 5000 for auto-pop and 100 for
          // reshow.
          t->autoPop = t->initial * 10, t->reshow = t->initial / 5;
          break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam == TTDT_INITIAL ? t->initial : wParam == TTDT_AUTOPOP ? t->autoPop : wParam == TTDT_RESHOW ? t->reshow : t->initial;
    case TTM_SETMAXTIPWIDTH: { const int old = t->maxWidth; t->maxWidth = int(lParam); return old; }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_SETTIPBKCOLOR: t->back = COLORREF(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPBKCOLOR: return t->back == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : t->back;
    case TTM_SETTIPTEXTCOLOR: t->text = COLORREF(wParam); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case TTM_GETTIPTEXTCOLOR: return t->text == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->text;
    case TTM_SETMARGIN: if (lParam != 0) t->margin = *reinterpret_cast<const RECT*>(lParam); return 0;
    case TTM_GETMARGIN: if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = t->margin; return 0;
    case TTM_SETTITLEW: t->title = TextOf(reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case TTM_POP: Hide(hwnd, t); return 0;
    case TTM_POPUP: {
      POINT p;
      GetCursorPos(&p);
      const int i = ToolAt(t, p);
      if (i >= 0) Show(hwnd, t, i, false);
      return 0;
    }
    case TTM_UPDATE:
      // Showing it again asks for the text anew and fits the window to it.
      if (t->shown >= 0) Show(hwnd, t, t->shown, t->tracking == t->shown);
      return 0;
    case TTM_GETBUBBLESIZE: {
      auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
      const int i = FindTool(t, info);
      if (i < 0) return 0;
      const SIZE s = Measure(hwnd, t, TextFor(hwnd, t->tools[size_t(i)]));
      return MAKELONG(WORD(s.cx), WORD(s.cy));
    }
    case TTM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return FALSE;
      // A non-zero wParam turns a text rectangle into the window rectangle around it, and zero
      // goes the other way. With the default margins, 0,0,100,13 becomes -6,-4,106,17.
      const int sign = wParam ? 1 : -1;
      r->left -= sign * (t->margin.left + 2), r->top -= sign * (t->margin.top + 2);
      r->right += sign * (t->margin.right + 2), r->bottom += sign * (t->margin.bottom + 2);
      return TRUE;
    }
    case TTM_TRACKACTIVATE: {
      const int i = FindTool(t, reinterpret_cast<const TTTOOLINFOW*>(lParam));
      // Setting tracking before Show makes MouseAt ignore the mouse from here on.
      if (wParam && i >= 0) {
        t->tracking = i;
        Show(hwnd, t, i, true);
      } else if (!wParam && (i < 0 || i == t->tracking)) {
        t->tracking = -1;
        Hide(hwnd, t);
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      // The coordinates are signed, as monitors left of or above the primary one have negative
      // positions. They are kept even with no tip up, for the next tracked Show.
      t->trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (t->tracking >= 0 && t->shown == t->tracking)
        SetWindowPos(hwnd, nullptr, t->trackAt.x, t->trackAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_RELAYEVENT: {
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      if (m == nullptr) return 0;
      switch (m->message) {
        case WM_MOUSEMOVE: {
          POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
          ClientToScreen(m->hwnd, &p);
          MouseAt(hwnd, t, p);
          break;
        }
        // A click also ends a running wait. The current tool stays set, so the tip does not come
        // back while the mouse remains on it.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
          Hide(hwnd, t);
          KillTimer(hwnd, kShowTimer);
          break;
        default: break;
      }
      return 0;
    }
    case WM_TIMER:
      // A tip shown under the mouse goes once it may no longer show.
      if (t->shown >= 0 && t->shown != t->tracking && !MayShowFor(t->tools[size_t(t->shown)])) Hide(hwnd, t);
      if (wParam == kWatchTimer) {
        POINT p;
        GetCursorPos(&p);
        MouseAt(hwnd, t, p);
      } else if (wParam == kShowTimer) {
        // Windows timers repeat until killed, and the wait must end once.
        KillTimer(hwnd, kShowTimer);
        if (t->current >= 0 && t->active) Show(hwnd, t, t->current, false);
      } else if (wParam == kPopTimer) {
        Hide(hwnd, t);
      }
      return 0;
    case WM_SETFONT: t->font = HFONT(wParam); return 0;
    case WM_GETFONT: return LRESULT(t->font);
    // Mouse hits pass through the tip to the window below it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ControlPaintScope p(hwnd, t->font, COLOR_INFOBK);
      FillColor(p.dc, p.client, t->back);
      FrameRect(p.dc, &p.client, GetSysColorBrush(COLOR_WINDOWFRAME));
      SetTextColor(p.dc, t->text == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : t->text);
      RECT r = p.client;
      // The same inset per side that Measure added.
      r.left += t->margin.left + 2, r.top += t->margin.top + 2, r.right -= t->margin.right + 2, r.bottom -= t->margin.bottom + 2;
      if (!t->title.empty()) {
        DrawTextW(p.dc, t->title.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX);
        r.top += 16;
      }
      DrawTextW(p.dc, t->showing.c_str(), -1, &r, DT_NOPREFIX | (t->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

// Must run before a window of TOOLTIPS_CLASSW is created. CS_SAVEBITS lets the system restore what
// the short-lived tip covered.
void RegisterTooltips() {
  RegisterControlClass(TOOLTIPS_CLASSW, &CALLBACK_Tooltip, CS_SAVEBITS, IDC_ARROW);
}

}  // namespace kwin
