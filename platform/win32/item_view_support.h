// What the item views and bars share: copying text into a caller's buffer,
// measuring text, drawing an image of a list, and the in-place label editor
// of list and tree views. Only the layer's own sources include this header.
#pragma once

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/win32/common_controls.h"
#include "platform/win32/control_support.h"
#include "platform/win32/controls.h"
#include "platform/win32/image_list.h"
#include "platform/win32/virtual_keys.h"

#pragma GCC visibility push(hidden)

namespace kwin {

// Copies text into a buffer of `max` characters with its terminator; the
// characters copied, without the terminator.
inline int CopyTextOut(const std::wstring& text, LPWSTR buffer, int max) {
  if (buffer == nullptr || max <= 0) return 0;
  const int n = std::min(int(text.size()), max - 1);
  std::wmemcpy(buffer, text.data(), size_t(n));
  buffer[n] = L'\0';
  return n;
}

inline std::wstring TextOf(LPCWSTR text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// Compares two texts without case, as the item views sort.
inline int CompareTextNoCase(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return prefix.size() <= text.size() && CompareTextNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The width of a text in a font (the dialog font when null).
inline int TextWidth(HWND hwnd, HFONT font, const std::wstring& text) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, font != nullptr ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  ReleaseDC(hwnd, dc);
  return int(size.cx);
}

inline int ImageWidth(HIMAGELIST list) {
  int cx = 0, cy = 0;
  return list != nullptr && ImageList_GetIconSize(list, &cx, &cy) ? cx : 0;
}
inline int ImageHeight(HIMAGELIST list) {
  int cx = 0, cy = 0;
  return list != nullptr && ImageList_GetIconSize(list, &cx, &cy) ? cy : 0;
}

// Draws image `index` of a list centred in a rectangle; nothing for an index
// outside the list.
inline void DrawListImage(HIMAGELIST list, int index, HDC dc, const RECT& r, UINT style = ILD_TRANSPARENT) {
  if (list == nullptr || index < 0 || index >= ImageList_GetImageCount(list)) return;
  const int x = r.left + (r.right - r.left - ImageWidth(list)) / 2, y = r.top + (r.bottom - r.top - ImageHeight(list)) / 2;
  ImageList_Draw(list, index, dc, x, y, style);
}

// Fills a rectangle with a colour a caller set; nothing for CLR_DEFAULT
// or CLR_NONE (the control's own colour stays).
inline void FillColor(HDC dc, const RECT& r, COLORREF color) {
  if (color == CLR_DEFAULT || color == CLR_NONE) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// An item view gaining or losing the focus repaints its selection and tells
// its parent (NM_SETFOCUS, NM_KILLFOCUS).
inline LRESULT ItemViewFocus(HWND hwnd, UINT message) {
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR h{};
  NotifyParent(hwnd, &h, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

// Sent to the owner of a label editor when the edit ends: wParam is TRUE
// when its text is taken (Return, or the focus moving away), FALSE when the
// edit is cancelled (Escape).
inline constexpr UINT kLabelEditEnded = WM_USER + 0x3F0;

// An edit box over an item's label: Return and a loss of focus take the
// text, Escape cancels; the owner hears of it through kLabelEditEnded.
class LabelEditor {
 public:
  HWND edit() const { return edit_; }
  bool active() const { return edit_ != nullptr; }

  HWND Begin(HWND owner, RECT r, const std::wstring& text, HFONT font) {
    Cancel();
    edit_ = CreateWindowExW(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                            r.top, r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    if (edit_ == nullptr) return nullptr;
    SendMessageW(edit_, WM_SETFONT, WPARAM(font), FALSE);
    SetPropW(edit_, kOwnerProp, HANDLE(owner));
    SetPropW(edit_, kProcProp, HANDLE(SetWindowLongPtrW(edit_, GWLP_WNDPROC, LONG_PTR(&Proc))));
    SendMessageW(edit_, EM_SETSEL, 0, -1);
    SetFocus(edit_);
    return edit_;
  }
  // The edit's text, and the edit gone.
  std::wstring End() {
    std::wstring text;
    if (edit_ == nullptr) return text;
    text.resize(size_t(GetWindowTextLengthW(edit_)) + 1);
    text.resize(size_t(GetWindowTextW(edit_, text.data(), int(text.size()))));
    Cancel();
    return text;
  }
  void Cancel() {
    if (edit_ == nullptr) return;
    HWND e = edit_;
    edit_ = nullptr;
    HWND owner = HWND(GetPropW(e, kOwnerProp));
    const bool focused = GetFocus() == e;
    SetPropW(e, kOwnerProp, nullptr);
    DestroyWindow(e);
    if (focused && owner != nullptr && IsWindow(owner)) SetFocus(owner);
  }

 private:
  static constexpr const wchar_t* kOwnerProp = L"LabelEditOwner";
  static constexpr const wchar_t* kProcProp = L"LabelEditProc";
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC base = WNDPROC(GetPropW(hwnd, kProcProp));
    HWND owner = HWND(GetPropW(hwnd, kOwnerProp));
    switch (message) {
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_HASSETSEL;
      case WM_KEYDOWN:
        if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && owner != nullptr) {
          PostMessageW(owner, kLabelEditEnded, wParam == VK_RETURN, LPARAM(hwnd));
          return 0;
        }
        break;
      case WM_CHAR:
        if (wParam == L'\r' || wParam == 27) return 0;
        break;
      case WM_KILLFOCUS:
        if (owner != nullptr) PostMessageW(owner, kLabelEditEnded, TRUE, LPARAM(hwnd));
        break;
      default: break;
    }
    return CallWindowProcW(base, hwnd, message, wParam, lParam);
  }
  HWND edit_ = nullptr;
};

// Registration of each class (the layer's RegisterItemViewsAndBars calls them).
void RegisterHeaderControl();
void RegisterListView();
void RegisterTreeView();
void RegisterStatusBar();
void RegisterToolbar();
void RegisterTooltips();
void RegisterRebar();
void RegisterScrollBarControl();
void RegisterRichEdit();

}  // namespace kwin

#pragma GCC visibility pop
