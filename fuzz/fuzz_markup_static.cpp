// Lays out arbitrary window text as the markup static's markup, in a
// narrow control so that words wrap: measuring and painting must not read
// past the text, whatever tags (unclosed, unknown, attributes without
// quotes, long face names) it holds, and every anchor keeps its target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mfc/dc.h"
#include "platform/win32/controls.h"
#include "qorltools/framework/custom_static.h"

namespace {

class FuzzStatic : public CCustomStatic {
 public:
  using CCustomStatic::DrawTextW;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = 8 + data[0];
  const DWORD style = WS_CHILD | ((data[1] & 1) != 0 ? SS_CENTER : 0) | ((data[1] & 2) != 0 ? SS_CENTERIMAGE : 0) |
                      ((data[1] & 4) != 0 ? WS_DISABLED : 0);
  std::wstring text;
  for (size_t i = 2; i + 1 < size; i += 2) text += wchar_t(data[i] | (data[i + 1] << 8));
  static HWND parent = ::CreateWindowExW(0, WC_STATIC, L"", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  HWND hwnd = ::CreateWindowExW(0, WC_STATIC, L"", style, 0, 0, width, 40, parent, nullptr, nullptr, nullptr);
  FuzzStatic control;
  if (!control.SubclassWindow(hwnd)) return 0;
  control.SetWindowText(text.c_str());
  const CXSize measured = control.GetTextSize();
  if (measured.cx < 0 || measured.cy < 0) std::abort();
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, width, 40);
  HGDIOBJ old = dc.SelectObject(bitmap.GetSafeHandle());
  control.DrawTextW(&dc, false);
  dc.SelectObject(old);
  for (size_t i = 0; i < control.GetAnchorCount(); ++i) control.GetAnchorTarget(i);
  control.DestroyWindow();
  return 0;
}
