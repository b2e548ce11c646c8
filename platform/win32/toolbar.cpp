// Toolbars: a row of buttons with images from image lists and optional
// text; push, check and group buttons, separators, drop-down buttons whose
// arrow part (or whole face) sends TBN_DROPDOWN, hot tracking, and a
// tooltip window whose texts the parent gives through TTN_GETDISPINFO.
// A click sends WM_COMMAND with the button's command id.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/item_view_support.h"

using namespace kwin;

namespace {

struct Button {
  int image = -1;
  int command = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = BTNS_BUTTON;
  DWORD_PTR data = 0;
  INT_PTR string = -1;  // an index into the toolbar's strings, or a text pointer
  std::wstring text;
  int width = 0;  // a separator's width, or a width set through TBIF_SIZE
};

struct Toolbar {
  std::vector<Button> buttons;
  std::vector<std::wstring> strings;
  HIMAGELIST images = nullptr, hot = nullptr, disabled = nullptr;
  HIMAGELIST own = nullptr;  // the list TB_ADDBITMAP fills
  SIZE bitmap{16, 15};
  SIZE button{23, 22};
  SIZE padding{7, 6};
  DWORD exStyle = 0;
  HWND tooltip = nullptr;
  HWND notify = nullptr;  // the window told of clicks (the parent, or TB_SETPARENT's)
  HFONT font = nullptr;
  int hotItem = -1;
  int pressed = -1;
  bool pressedInside = false;
  int indent = 0;
  int rows = 1;
  BYTE disabledAlpha = 128;
  bool tracking = false;
  ~Toolbar() {
    if (own != nullptr) ImageList_Destroy(own);
  }
};

HWND NotifyWindow(HWND hwnd, Toolbar* t) { return t->notify != nullptr ? t->notify : GetParent(hwnd); }

LRESULT Notify(HWND hwnd, Toolbar* t, NMHDR* header, UINT code) {
  header->hwndFrom = hwnd;
  header->idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  header->code = code;
  HWND to = NotifyWindow(hwnd, t);
  return to != nullptr ? SendMessageW(to, WM_NOTIFY, header->idFrom, LPARAM(header)) : 0;
}

bool IsSeparator(const Button& b) { return (b.style & BTNS_SEP) != 0; }
bool CornerMark(const Toolbar* t, const Button& b) {
  return (b.style & BTNS_WHOLEDROPDOWN) && (t->exStyle & TBSTYLE_EX_CORNERMARKS);
}
bool HasArrow(const Toolbar* t, const Button& b) {
  if (CornerMark(t, b)) return false;
  return (b.style & BTNS_WHOLEDROPDOWN) || ((b.style & BTNS_DROPDOWN) && (t->exStyle & TBSTYLE_EX_DRAWDDARROWS));
}

const std::wstring& TextOfButton(const Toolbar* t, const Button& b) {
  static const std::wstring none;
  if (!b.text.empty()) return b.text;
  if (b.string >= 0 && size_t(b.string) < t->strings.size()) return t->strings[size_t(b.string)];
  return none;
}

// A tip given for a button shows the text up to a tab, as the button does.
void CutAtTab(NMTTDISPINFOW& d) {
  if (d.lpszText == nullptr || d.lpszText == LPSTR_TEXTCALLBACKW || d.lpszText == d.szText) {
    if (wchar_t* tab = std::wcschr(d.szText, L'\t')) *tab = 0;
    return;
  }
  if (IS_INTRESOURCE(d.lpszText)) return;
  const wchar_t* tab = std::wcschr(d.lpszText, L'\t');
  if (tab == nullptr) return;
  const size_t length = std::min<size_t>(size_t(tab - d.lpszText), std::size(d.szText) - 1);
  std::wmemcpy(d.szText, d.lpszText, length);
  d.szText[length] = 0;
  d.lpszText = d.szText;
}

// What a button shows: its text up to a tab; the part after it (a menu
// item's accelerator) is for menus.
std::wstring ShownText(const Toolbar* t, const Button& b) {
  const std::wstring& text = TextOfButton(t, b);
  return text.substr(0, text.find(L'\t'));
}

bool ListStyle(HWND hwnd) { return (ControlStyle(hwnd) & TBSTYLE_LIST) != 0; }

int TextHeight(HWND hwnd, const Toolbar* t) {
  for (const Button& b : t->buttons)
    if (!TextOfButton(t, b).empty() && !ListStyle(hwnd)) return 16;
  return 0;
}

int ButtonWidth(HWND hwnd, Toolbar* t, const Button& b) {
  if (IsSeparator(b)) return b.width > 0 ? b.width : 8;
  if (b.width > 0) return b.width;
  const std::wstring text = ShownText(t, b);
  int w = t->button.cx;
  if (!text.empty()) {
    const int tw = TextWidth(hwnd, t->font, text) + 8;
    w = ListStyle(hwnd) ? t->bitmap.cx + tw + 6 : std::max(w, tw);
  } else if (b.style & BTNS_AUTOSIZE) {
    w = t->bitmap.cx + t->padding.cx;
  }
  if (HasArrow(t, b)) w += (b.style & BTNS_WHOLEDROPDOWN) ? kToolbarArrowWidth - 6 : kToolbarArrowWidth;
  return w;
}

int ButtonHeight(HWND hwnd, const Toolbar* t) { return t->button.cy + TextHeight(hwnd, t); }

// The rectangle of each button, in order, wrapping where the style allows.
std::vector<RECT> Layout(HWND hwnd, Toolbar* t) {
  std::vector<RECT> out(t->buttons.size(), RECT{0, 0, 0, 0});
  RECT c;
  GetClientRect(hwnd, &c);
  const bool wrap = (ControlStyle(hwnd) & TBSTYLE_WRAPABLE) != 0;
  const bool vertical = (ControlStyle(hwnd) & CCS_VERT) != 0;
  const int h = ButtonHeight(hwnd, t);
  int x = t->indent + 2, y = 2;
  int rows = 1;
  for (size_t i = 0; i < t->buttons.size(); ++i) {
    const Button& b = t->buttons[i];
    if (b.state & TBSTATE_HIDDEN) continue;
    const int w = ButtonWidth(hwnd, t, b);
    if (wrap && x > t->indent + 2 && x + w > c.right && !IsSeparator(b)) {
      x = t->indent + 2, y += h, ++rows;
    }
    // In a vertical bar (CCS_VERT) a separator is a thin row across the
    // buttons' width, not a slot of a button's height.
    if (vertical && IsSeparator(b)) {
      out[i] = RECT{x, y, x + t->button.cx, y + w};
      if (i + 1 < t->buttons.size()) y += w;
      continue;
    }
    out[i] = RECT{x, y, x + w, y + h};
    x += w;
    // A vertical bar stands its buttons one under the other.
    if ((vertical || (b.state & TBSTATE_WRAP)) && i + 1 < t->buttons.size()) x = t->indent + 2, y += h, ++rows;
  }
  t->rows = rows;
  return out;
}

RECT ButtonRect(HWND hwnd, Toolbar* t, int index) {
  const auto rects = Layout(hwnd, t);
  return index >= 0 && size_t(index) < rects.size() ? rects[size_t(index)] : RECT{0, 0, 0, 0};
}

int IndexOf(const Toolbar* t, int command) {
  for (int i = 0; i < int(t->buttons.size()); ++i)
    if (t->buttons[size_t(i)].command == command) return i;
  return -1;
}

int HitTest(HWND hwnd, Toolbar* t, POINT p) {
  const auto rects = Layout(hwnd, t);
  for (int i = 0; i < int(rects.size()); ++i)
    if (PtInRect(&rects[size_t(i)], p)) return i;
  return -1;
}

// The size the toolbar needs: its buttons' extent.
SIZE Extent(HWND hwnd, Toolbar* t) {
  SIZE s{0, ButtonHeight(hwnd, t) + 4};
  for (const RECT& r : Layout(hwnd, t)) {
    s.cx = std::max<LONG>(s.cx, r.right + 2);
    s.cy = std::max<LONG>(s.cy, r.bottom + 2);
  }
  return s;
}

// The registered tools follow the buttons: one per button, by command id.
void SyncTools(HWND hwnd, Toolbar* t) {
  if (t->tooltip == nullptr) return;
  while (SendMessageW(t->tooltip, TTM_GETTOOLCOUNT, 0, 0) > 0) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(TTTOOLINFOW);
    if (!SendMessageW(t->tooltip, TTM_ENUMTOOLSW, 0, LPARAM(&info))) break;
    SendMessageW(t->tooltip, TTM_DELTOOLW, 0, LPARAM(&info));
  }
  const auto rects = Layout(hwnd, t);
  for (size_t i = 0; i < t->buttons.size(); ++i) {
    if (IsSeparator(t->buttons[i])) continue;
    TTTOOLINFOW info{};
    info.cbSize = sizeof(TTTOOLINFOW);
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = hwnd;
    info.uId = UINT_PTR(t->buttons[i].command);
    info.rect = rects[i];
    info.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(t->tooltip, TTM_ADDTOOLW, 0, LPARAM(&info));
  }
}

void Changed(HWND hwnd, Toolbar* t) {
  SyncTools(hwnd, t);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Places the toolbar along the top of its parent, as wide as the parent
// and as high as its rows, unless the style says to stay.
void AutoSize(HWND hwnd, Toolbar* t) {
  const DWORD style = ControlStyle(hwnd);
  if (style & CCS_NORESIZE) return;
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  RECT pc;
  GetClientRect(parent, &pc);
  const SIZE s = Extent(hwnd, t);
  if (style & CCS_NOPARENTALIGN) {
    SetWindowPos(hwnd, nullptr, 0, 0, int(pc.right), int(s.cy), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const bool bottom = (style & CCS_BOTTOM) == CCS_BOTTOM;
  SetWindowPos(hwnd, nullptr, 0, bottom ? int(pc.bottom - s.cy) : 0, int(pc.right), int(s.cy), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ReadButton(Button& b, const TBBUTTON& in) {
  b.image = in.iBitmap;
  b.command = in.idCommand;
  b.state = in.fsState;
  b.style = in.fsStyle;
  b.data = in.dwData;
  b.string = -1;
  b.text.clear();
  if (IsSeparator(b)) {
    b.width = in.iBitmap > 0 ? in.iBitmap : 0;
  } else if (in.iString != -1 && in.iString != 0) {
    // A small value is an index into the toolbar's strings, anything else a text.
    if (!IS_INTRESOURCE(reinterpret_cast<const void*>(in.iString))) b.text = reinterpret_cast<LPCWSTR>(in.iString);
    else b.string = in.iString;
  }
}

void WriteButton(const Button& b, TBBUTTON* out) {
  *out = TBBUTTON{};
  out->iBitmap = IsSeparator(b) ? b.width : b.image;
  out->idCommand = b.command;
  out->fsState = b.state;
  out->fsStyle = b.style;
  out->dwData = b.data;
  out->iString = b.string;
}

void SetChecked(HWND hwnd, Toolbar* t, int index, bool checked) {
  Button& b = t->buttons[size_t(index)];
  if (checked && (b.style & BTNS_GROUP)) {
    // The others of the group (the neighbouring group buttons) go up.
    for (int i = index - 1; i >= 0 && (t->buttons[size_t(i)].style & BTNS_GROUP) && !IsSeparator(t->buttons[size_t(i)]); --i)
      t->buttons[size_t(i)].state &= BYTE(~TBSTATE_CHECKED);
    for (size_t i = size_t(index) + 1; i < t->buttons.size() && (t->buttons[i].style & BTNS_GROUP) && !IsSeparator(t->buttons[i]); ++i)
      t->buttons[i].state &= BYTE(~TBSTATE_CHECKED);
  }
  b.state = checked ? BYTE(b.state | TBSTATE_CHECKED) : BYTE(b.state & ~TBSTATE_CHECKED);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void SetHot(HWND hwnd, Toolbar* t, int index, DWORD flags) {
  if (index == t->hotItem) return;
  NMTBHOTITEM n{};
  n.idOld = t->hotItem >= 0 ? t->buttons[size_t(t->hotItem)].command : 0;
  n.idNew = index >= 0 ? t->buttons[size_t(index)].command : 0;
  n.dwFlags = flags | (index < 0 ? HICF_LEAVING : 0);
  if (Notify(hwnd, t, &n.hdr, TBN_HOTITEMCHANGE) != 0) return;
  t->hotItem = index;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The drop-down notification for a button: whether the parent took it.
LRESULT DropDown(HWND hwnd, Toolbar* t, int index) {
  NMTOOLBARW n{};
  n.iItem = t->buttons[size_t(index)].command;
  WriteButton(t->buttons[size_t(index)], &n.tbButton);
  n.rcButton = ButtonRect(hwnd, t, index);
  return Notify(hwnd, t, &n.hdr, TBN_DROPDOWN);
}

// A disabled button without pictures of its own: its picture in greys,
// faded into the face.
void DrawDisabledImage(HIMAGELIST list, int index, HDC dc, const RECT& r, BYTE alpha) {
  if (list == nullptr || index < 0 || index >= ImageList_GetImageCount(list)) return;
  IMAGELISTDRAWPARAMS params{};
  params.cbSize = sizeof(params);
  params.himl = list;
  params.i = index;
  params.hdcDst = dc;
  params.x = r.left + (r.right - r.left - ImageWidth(list)) / 2;
  params.y = r.top + (r.bottom - r.top - ImageHeight(list)) / 2;
  params.fStyle = ILD_TRANSPARENT;
  params.fState = ILS_SATURATE | ILS_ALPHA;
  params.Frame = alpha;
  ImageList_DrawIndirect(&params);
}

void PaintButton(HWND hwnd, Toolbar* t, HDC dc, int index, RECT r) {
  const Button& b = t->buttons[size_t(index)];
  const bool flat = (ControlStyle(hwnd) & TBSTYLE_FLAT) != 0;
  if (IsSeparator(b)) {
    // Across a vertical bar's row, down a horizontal bar's slot.
    if (r.right - r.left > r.bottom - r.top) {
      const int y = (r.top + r.bottom) / 2;
      RECT line{r.left + 2, y - 1, r.right - 2, y + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      return;
    }
    const int x = (r.left + r.right) / 2;
    RECT line{x - 1, r.top + 2, x + 1, r.bottom - 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    return;
  }
  const bool enabled = (b.state & TBSTATE_ENABLED) != 0;
  const bool down = (b.state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0 || (index == t->pressed && t->pressedInside);
  const bool hot = index == t->hotItem && enabled;
  if (b.state & TBSTATE_CHECKED && !down) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DLIGHT));
  }
  RECT face = r;
  if (down) {
    if (b.state & TBSTATE_CHECKED) FillRect(dc, &face, GetSysColorBrush(COLOR_3DLIGHT));
    DrawEdge(dc, &face, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  } else if (!flat || hot) {
    DrawEdge(dc, &face, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
  }
  RECT content = r;
  if (HasArrow(t, b)) {
    RECT arrow{r.right - kToolbarArrowWidth, r.top, r.right, r.bottom};
    if (!(b.style & BTNS_WHOLEDROPDOWN)) {
      if (!flat || hot || down) {
        RECT divider = arrow;
        DrawEdge(dc, &divider, EDGE_ETCHED, BF_LEFT);
      }
    } else {
      arrow.left += 6;
    }
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    const POINT tri[3] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, tri, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    content.right = (b.style & BTNS_WHOLEDROPDOWN) ? arrow.left : arrow.left;
  }
  if (down) OffsetRect(&content, 1, 1);
  const std::wstring text = ShownText(t, b);
  const int textRows = text.empty() || ListStyle(hwnd) ? 0 : TextHeight(hwnd, t);
  HIMAGELIST list = !enabled && t->disabled != nullptr ? t->disabled : hot && t->hot != nullptr ? t->hot : t->images;
  RECT image = content;
  if (ListStyle(hwnd) && !text.empty()) image.right = image.left + t->bitmap.cx + 6;
  image.bottom -= textRows;
  if (b.image >= 0 && b.image != I_IMAGENONE) {
    if (!enabled && t->disabled == nullptr) {
      DrawDisabledImage(list, b.image, dc, image, t->disabledAlpha);
    } else {
      DrawListImage(list, b.image, dc, image);
    }
  }
  if (CornerMark(t, b) && enabled) {
    const POINT corner[3] = {{r.right - 1, r.bottom - 1}, {r.right - 8, r.bottom - 1}, {r.right - 1, r.bottom - 8}};
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Polygon(dc, corner, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (!text.empty()) {
    RECT tr = content;
    if (ListStyle(hwnd)) tr.left = image.right;
    else tr.top = tr.bottom - textRows - 2;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &tr, (ListStyle(hwnd) ? DT_LEFT : DT_CENTER) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
}

LRESULT CALLBACK_Toolbar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Toolbar* t = ControlLifetime<Toolbar>(hwnd, message);
  if (t == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      if (ControlStyle(hwnd) & TBSTYLE_TOOLTIPS) {
        t->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, hwnd,
                                     nullptr, nullptr, nullptr);
      }
      AutoSize(hwnd, t);
      return 0;
    case WM_DESTROY:
      if (t->tooltip != nullptr) DestroyWindow(t->tooltip), t->tooltip = nullptr;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE: Changed(hwnd, t); return 0;
    case WM_SETFONT: t->font = HFONT(wParam); Changed(hwnd, t); return 0;
    case WM_GETFONT: return LRESULT(t->font);
    case WM_NOTIFY: {
      // The tooltip asks for a button's text: the parent answers, by command id.
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h != nullptr && h->hwndFrom == t->tooltip) {
        HWND to = NotifyWindow(hwnd, t);
        const LRESULT answer = to != nullptr ? SendMessageW(to, WM_NOTIFY, wParam, lParam) : 0;
        if (h->code == TTN_GETDISPINFOW) CutAtTab(*reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return answer;
      }
      return 0;
    }
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      const auto* in = reinterpret_cast<const TBBUTTON*>(lParam);
      if (in == nullptr) return FALSE;
      const size_t count = message == TB_ADDBUTTONSW ? size_t(wParam) : 1;
      size_t at = message == TB_ADDBUTTONSW ? t->buttons.size() : std::min<size_t>(size_t(int(wParam) < 0 ? t->buttons.size() : wParam), t->buttons.size());
      for (size_t i = 0; i < count; ++i) {
        Button b;
        ReadButton(b, in[i]);
        t->buttons.insert(t->buttons.begin() + std::ptrdiff_t(at++), b);
      }
      Changed(hwnd, t);
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      const int i = int(wParam);
      if (i < 0 || i >= int(t->buttons.size())) return FALSE;
      t->buttons.erase(t->buttons.begin() + i);
      if (t->hotItem == i) t->hotItem = -1; else if (t->hotItem > i) --t->hotItem;
      t->pressed = -1;
      Changed(hwnd, t);
      return TRUE;
    }
    case TB_BUTTONCOUNT: return LRESULT(t->buttons.size());
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (out == nullptr || wParam >= t->buttons.size()) return FALSE;
      WriteButton(t->buttons[wParam], out);
      return TRUE;
    }
    case TB_COMMANDTOINDEX: return IndexOf(t, int(wParam));
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE: {
      const int i = IndexOf(t, int(wParam));
      if (i < 0) return FALSE;
      const bool on = LOWORD(lParam) != 0;
      Button& b = t->buttons[size_t(i)];
      if (message == TB_CHECKBUTTON) {
        SetChecked(hwnd, t, i, on);
      } else {
        const BYTE bit = message == TB_ENABLEBUTTON ? TBSTATE_ENABLED : message == TB_PRESSBUTTON ? TBSTATE_PRESSED
                         : message == TB_HIDEBUTTON ? TBSTATE_HIDDEN : TBSTATE_INDETERMINATE;
        b.state = on ? BYTE(b.state | bit) : BYTE(b.state & ~bit);
      }
      if (message == TB_HIDEBUTTON) Changed(hwnd, t); else InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
      const int i = IndexOf(t, int(wParam));
      if (i < 0) return 0;
      const BYTE bit = message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                       : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED : message == TB_ISBUTTONHIDDEN ? TBSTATE_HIDDEN
                                                                                                          : TBSTATE_INDETERMINATE;
      return (t->buttons[size_t(i)].state & bit) != 0;
    }
    case TB_SETSTATE: {
      const int i = IndexOf(t, int(wParam));
      if (i < 0) return FALSE;
      const bool hiddenChanged = ((t->buttons[size_t(i)].state ^ BYTE(LOWORD(lParam))) & TBSTATE_HIDDEN) != 0;
      t->buttons[size_t(i)].state = BYTE(LOWORD(lParam));
      if (hiddenChanged) Changed(hwnd, t); else InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETSTATE: {
      const int i = IndexOf(t, int(wParam));
      return i < 0 ? -1 : t->buttons[size_t(i)].state;
    }
    case TB_SETCMDID:
      if (wParam >= t->buttons.size()) return FALSE;
      t->buttons[wParam].command = int(lParam);
      Changed(hwnd, t);
      return TRUE;
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      const int i = message == TB_GETITEMRECT ? int(wParam) : IndexOf(t, int(wParam));
      if (r == nullptr || i < 0 || i >= int(t->buttons.size()) || (t->buttons[size_t(i)].state & TBSTATE_HIDDEN)) return FALSE;
      *r = ButtonRect(hwnd, t, i);
      return TRUE;
    }
    case TB_HITTEST: {
      const auto* p = reinterpret_cast<const POINT*>(lParam);
      if (p == nullptr) return -1;
      const int i = HitTest(hwnd, t, *p);
      // Past the buttons: the negative of the nearest index, less one.
      if (i < 0) return -int(t->buttons.size()) - 1;
      return IsSeparator(t->buttons[size_t(i)]) ? -i - 1 : i;
    }
    case TB_SETBUTTONSIZE:
      t->button = SIZE{std::max(1, int(LOWORD(lParam))), std::max(1, int(HIWORD(lParam)))};
      Changed(hwnd, t);
      return TRUE;
    case TB_GETBUTTONSIZE: return MAKELONG(WORD(t->button.cx), WORD(ButtonHeight(hwnd, t)));
    case TB_SETBITMAPSIZE:
      t->bitmap = SIZE{std::max(1, int(LOWORD(lParam))), std::max(1, int(HIWORD(lParam)))};
      t->button = SIZE{std::max<LONG>(t->button.cx, t->bitmap.cx + 7), std::max<LONG>(t->button.cy, t->bitmap.cy + 7)};
      Changed(hwnd, t);
      return TRUE;
    case TB_SETBUTTONWIDTH: return TRUE;
    case TB_SETMAXTEXTROWS: return TRUE;
    case TB_SETPADDING: {
      const SIZE old = t->padding;
      t->padding = SIZE{int(LOWORD(lParam)), int(HIWORD(lParam))};
      return MAKELONG(WORD(old.cx), WORD(old.cy));
    }
    case TB_GETPADDING: return MAKELONG(WORD(t->padding.cx), WORD(t->padding.cy));
    case TB_SETINDENT: t->indent = int(wParam); Changed(hwnd, t); return TRUE;
    case TB_AUTOSIZE: AutoSize(hwnd, t); return 0;
    case TB_GETMAXSIZE: {
      auto* s = reinterpret_cast<SIZE*>(lParam);
      if (s == nullptr) return FALSE;
      *s = Extent(hwnd, t);
      return TRUE;
    }
    case TB_SETROWS: return 0;
    case TB_GETROWS: Layout(hwnd, t); return t->rows;
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      HIMAGELIST* slot = message == TB_SETIMAGELIST ? &t->images : message == TB_SETHOTIMAGELIST ? &t->hot : &t->disabled;
      HIMAGELIST old = *slot;
      *slot = HIMAGELIST(lParam);
      if (message == TB_SETIMAGELIST && *slot != nullptr) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(*slot, &cx, &cy);
        t->bitmap = SIZE{cx, cy};
        t->button = SIZE{std::max(t->button.cx, LONG(cx + 7)), std::max(t->button.cy, LONG(cy + 7))};
      }
      Changed(hwnd, t);
      return LRESULT(old);
    }
    case TB_SETDISABLEDALPHA: {
      const BYTE old = t->disabledAlpha;
      t->disabledAlpha = BYTE(std::min<WPARAM>(wParam, 255));
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TB_GETIMAGELIST: return LRESULT(t->images);
    case TB_GETHOTIMAGELIST: return LRESULT(t->hot);
    case TB_GETDISABLEDIMAGELIST: return LRESULT(t->disabled);
    case TB_ADDBITMAP: {
      // Bitmaps given by handle join the toolbar's own list; the system's
      // stock bitmaps are not kept.
      const auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam);
      if (add == nullptr || add->hInst != nullptr || add->nID == 0) return -1;
      if (t->own == nullptr) {
        t->own = ImageList_Create(int(t->bitmap.cx), int(t->bitmap.cy), ILC_COLOR32 | ILC_MASK, 4, 4);
        if (t->images == nullptr) t->images = t->own;
      }
      return ImageList_AddMasked(t->own, HBITMAP(add->nID), RGB(192, 192, 192));
    }
    case TB_ADDSTRINGW: {
      if (wParam != 0 || lParam == 0) return -1;  // strings from resources are not kept
      const int first = int(t->strings.size());
      for (auto p = reinterpret_cast<LPCWSTR>(lParam); *p != L'\0'; p += std::wcslen(p) + 1) t->strings.emplace_back(p);
      return first;
    }
    case TB_GETBUTTONTEXTW: {
      const int i = IndexOf(t, int(wParam));
      if (i < 0) return -1;
      const std::wstring& text = TextOfButton(t, t->buttons[size_t(i)]);
      if (lParam != 0) std::wmemcpy(reinterpret_cast<LPWSTR>(lParam), text.c_str(), text.size() + 1);
      return LRESULT(text.size());
    }
    case TB_GETBUTTONINFOW:
    case TB_SETBUTTONINFOW: {
      auto* info = reinterpret_cast<TBBUTTONINFOW*>(lParam);
      if (info == nullptr) return -1;
      const int i = (info->dwMask & TBIF_BYINDEX) ? int(wParam) : IndexOf(t, int(wParam));
      if (i < 0 || i >= int(t->buttons.size())) return -1;
      Button& b = t->buttons[size_t(i)];
      if (message == TB_GETBUTTONINFOW) {
        if (info->dwMask & TBIF_COMMAND) info->idCommand = b.command;
        if (info->dwMask & TBIF_IMAGE) info->iImage = b.image;
        if (info->dwMask & TBIF_STATE) info->fsState = b.state;
        if (info->dwMask & TBIF_STYLE) info->fsStyle = b.style;
        if (info->dwMask & TBIF_LPARAM) info->lParam = b.data;
        if (info->dwMask & TBIF_SIZE) info->cx = WORD(ButtonWidth(hwnd, t, b));
        if (info->dwMask & TBIF_TEXT) CopyTextOut(TextOfButton(t, b), info->pszText, info->cchText);
        return i;
      }
      if (info->dwMask & TBIF_COMMAND) b.command = info->idCommand;
      if (info->dwMask & TBIF_IMAGE) b.image = info->iImage;
      if (info->dwMask & TBIF_STATE) b.state = info->fsState;
      if (info->dwMask & TBIF_STYLE) b.style = info->fsStyle;
      if (info->dwMask & TBIF_LPARAM) b.data = info->lParam;
      if (info->dwMask & TBIF_SIZE) b.width = info->cx;
      if (info->dwMask & TBIF_TEXT) b.text = TextOf(info->pszText), b.string = -1;
      Changed(hwnd, t);
      return TRUE;
    }
    case TB_SETSTYLE: SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(lParam)); Changed(hwnd, t); return 0;
    case TB_GETSTYLE: return ControlStyle(hwnd);
    case TB_SETEXTENDEDSTYLE: {
      const DWORD old = t->exStyle;
      t->exStyle = DWORD(lParam);
      Changed(hwnd, t);
      return old;
    }
    case TB_GETEXTENDEDSTYLE: return t->exStyle;
    case TB_SETTOOLTIPS: t->tooltip = HWND(wParam); SyncTools(hwnd, t); return 0;
    case TB_GETTOOLTIPS: return LRESULT(t->tooltip);
    case TB_SETPARENT: {
      HWND old = NotifyWindow(hwnd, t);
      t->notify = HWND(wParam);
      return LRESULT(old);
    }
    case TB_SETHOTITEM: {
      const int old = t->hotItem;
      SetHot(hwnd, t, int(wParam) < int(t->buttons.size()) ? int(wParam) : -1, 0);
      return old;
    }
    case TB_GETHOTITEM: return t->hotItem;

    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int i = HitTest(hwnd, t, p);
      if (t->pressed >= 0) {
        const bool inside = i == t->pressed;
        if (inside != t->pressedInside) t->pressedInside = inside, InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      if (!t->tracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        t->tracking = true;
      }
      const bool hotOk = i >= 0 && !IsSeparator(t->buttons[size_t(i)]) && (t->buttons[size_t(i)].state & TBSTATE_ENABLED);
      SetHot(hwnd, t, hotOk ? i : -1, HICF_MOUSE);
      return 0;
    }
    case WM_MOUSELEAVE:
      t->tracking = false;
      if (t->pressed < 0) SetHot(hwnd, t, -1, HICF_MOUSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int i = HitTest(hwnd, t, p);
      if (i < 0) return 0;
      Button& b = t->buttons[size_t(i)];
      if (IsSeparator(b) || !(b.state & TBSTATE_ENABLED)) return 0;
      const RECT r = ButtonRect(hwnd, t, i);
      const bool onArrow = (b.style & BTNS_WHOLEDROPDOWN) ||
                           ((b.style & BTNS_DROPDOWN) && (!(t->exStyle & TBSTYLE_EX_DRAWDDARROWS) || p.x >= r.right - kToolbarArrowWidth));
      if (onArrow) {
        // The arrow shows pressed while the parent shows its menu.
        b.state |= TBSTATE_PRESSED;
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        const LRESULT answer = DropDown(hwnd, t, i);
        const int now = IndexOf(t, b.command);
        if (now >= 0) t->buttons[size_t(now)].state &= BYTE(~TBSTATE_PRESSED);
        InvalidateRect(hwnd, nullptr, TRUE);
        if (answer != TBDDRET_TREATPRESSED) return 0;
      }
      t->pressed = i;
      t->pressedInside = true;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (t->pressed < 0) return 0;
      const int i = t->pressed;
      const bool inside = HitTest(hwnd, t, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == i;
      t->pressed = -1;
      t->pressedInside = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!inside) return 0;
      Button& b = t->buttons[size_t(i)];
      if (b.style & BTNS_CHECK) SetChecked(hwnd, t, i, (b.style & BTNS_GROUP) ? true : !(b.state & TBSTATE_CHECKED));
      HWND to = NotifyWindow(hwnd, t);
      if (to != nullptr) SendMessageW(to, WM_COMMAND, MAKEWPARAM(WORD(b.command), BN_CLICKED), LPARAM(hwnd));
      return 0;
    }
    case WM_RBUTTONUP: {
      NMMOUSE m{};
      m.pt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int i = HitTest(hwnd, t, m.pt);
      m.dwItemSpec = i >= 0 ? DWORD_PTR(t->buttons[size_t(i)].command) : DWORD_PTR(-1);
      m.dwItemData = i >= 0 ? t->buttons[size_t(i)].data : 0;
      Notify(hwnd, t, &m.hdr, NM_RCLICK);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      const bool transparent = (ControlStyle(hwnd) & TBSTYLE_TRANSPARENT) != 0;
      ControlPaintScope p(hwnd, t->font, transparent ? -1 : COLOR_BTNFACE);
      if (transparent) FillRect(p.dc, &p.client, GetSysColorBrush(COLOR_BTNFACE));
      if (!(ControlStyle(hwnd) & CCS_NODIVIDER)) {
        RECT line{p.client.left, p.client.top, p.client.right, p.client.top + 2};
        DrawEdge(p.dc, &line, EDGE_ETCHED, BF_TOP);
      }
      const auto rects = Layout(hwnd, t);
      for (int i = 0; i < int(rects.size()); ++i)
        if (!(t->buttons[size_t(i)].state & TBSTATE_HIDDEN)) PaintButton(hwnd, t, p.dc, i, rects[size_t(i)]);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

void RegisterToolbar() {
  RegisterControlClass(TOOLBARCLASSNAMEW, &CALLBACK_Toolbar, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace kwin
