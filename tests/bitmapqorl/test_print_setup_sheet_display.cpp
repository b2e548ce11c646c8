// The print setup sheet with the image page on an X11 display: the preview
// shows the image at the page's middle, and real clicks the X server
// delivers zoom the preview in and close the sheet.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "bitmapqorl/print/bitmap_print_page.h"
#include "platform/win32/display_x11.h"
#include "qorltools/resources/string_table.h"
#include "tests/bitmapqorl/bitmap_test_support.h"
#include "tests/bitmapqorl/print_sheet_support.h"
#include "tests/support/virtual_display.h"

using namespace printsheet;

namespace {

struct DisplayPrinters {
  static std::vector<PrinterEntry> List() { return {{"Screen", false, true}}; }
};
using PrintSetupSheetDisplay = SheetTestOf<DisplayPrinters>;

template <typename F>
bool LoopUntil(F done) {
  return wintest::PumpUntil(done, 3);
}

using wintest::CentreIn;

TEST_F(PrintSetupSheetDisplay, ThePreviewShowsTheImageAndRealClicksZoomAndClose) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  auto image = std::make_unique<CLayerBitmap>();
  const rgbPixel green{0, 160, 0};
  image->AddLayer(FilledBitmap<rgbBitmap>(200, 100, green));
  CPrintBitmapHandler handler(image.get());
  handler.GetCustomData().SetUInt(FCC("AUTM"), 0);
  CPrintBitmapPage page(image.get(), &handler, nullptr);
  CGenericPrintSetupSheet sheet(0, &handler, &owner);
  sheet.AddPage(&page);
  bool shown = false, zoomed = false, closed = false;
  owner.steps.push_back([&] {
    HWND top = sheet.m_hWnd;
    CPrintPreviewButton& preview = sheet.GetPreview();
    // The image is centred on the page, which is centred in the view.
    const POINT middle = CentreIn(top, preview.m_hWnd);
    shown = LoopUntil([&] {
      const COLORREF c = GetDisplayedPixel(top, middle.x, middle.y);
      return c != CLR_INVALID && GetGValue(c) > 100 && GetRValue(c) < 90 && GetBValue(c) < 90;
    });
    const int before = preview.GetNumerator();
    const POINT in = CentreIn(top, ::GetDlgItem(top, IDC_PRINT_ZOOM_IN));
    ASSERT_TRUE(SendDisplayClick(top, in.x, in.y));
    zoomed = LoopUntil([&] { return preview.GetNumerator() == 2 * before; });
    const POINT cancel = CentreIn(top, ::GetDlgItem(top, IDCANCEL));
    closed = SendDisplayClick(top, cancel.x, cancel.y);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(zoomed);
  EXPECT_TRUE(closed);
}

// The width a control's text takes on one line in the control's font.
int TextWidth(HWND control) {
  wchar_t text[256] = {};
  ::GetWindowTextW(control, text, 256);
  HDC dc = ::GetDC(control);
  HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  ::DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return r.right - r.left;
}

// The sheet's labels are shown whole: the image page's "Action to perform
// when opening the command:" in its frame, and "Page" beside the page number.
TEST_F(PrintSetupSheetDisplay, ItsLabelsAreNotCut) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  auto image = std::make_unique<CLayerBitmap>();
  image->AddLayer(FilledBitmap<rgbBitmap>(20, 10, rgbPixel{0, 0, 0}));
  CPrintBitmapHandler handler(image.get());
  CPrintBitmapPage page(image.get(), &handler, nullptr);
  CGenericPrintSetupSheet sheet(0, &handler, &owner);
  sheet.AddPage(&page);
  int actionRoom = 0, actionText = 0, pageRoom = 0, pageText = 0;
  owner.steps.push_back([&] {
    HWND action = ::GetDlgItem(page.m_hWnd, 31);
    RECT r;
    ::GetClientRect(action, &r);
    // A frame's caption starts after its corner and leaves as much room at
    // the other end.
    actionRoom = r.right - 2 * 8;
    actionText = TextWidth(action);
    HWND label = ::GetDlgItem(sheet.m_hWnd, IDC_PRINT_PAGE_LABEL);
    ::GetClientRect(label, &r);
    pageRoom = r.right;
    pageText = TextWidth(label);
    ::PostMessageW(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_GT(actionText, 0);
  EXPECT_LE(actionText, actionRoom);
  EXPECT_GT(pageText, 0);
  EXPECT_LE(pageText, pageRoom);
}


// The texts of a window's controls, at its depth, that do not fit their
// room: a static's text wrapped to its width against its height (one line
// when it does not wrap), a frame's caption between its corners, a check
// box's or a radio button's text beside its box, a push button's inside
// its edges.
std::vector<std::wstring> CutTexts(HWND parent) {
  std::vector<std::wstring> cut;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    for (const std::wstring& inner : CutTexts(c)) cut.push_back(inner);
    if (!::IsWindowVisible(c)) continue;
    wchar_t name[64] = {}, text[512] = {};
    ::GetClassNameW(c, name, 64);
    ::GetWindowTextW(c, text, 512);
    if (text[0] == L'\0') continue;
    const std::wstring kind = name;
    const LONG style = ::GetWindowLongW(c, GWL_STYLE);
    RECT room;
    ::GetClientRect(c, &room);
    UINT format = DT_CALCRECT | DT_SINGLELINE;
    if (kind == L"Static") {
      const LONG type = style & SS_TYPEMASK;
      if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
        continue;
      if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) format = DT_CALCRECT | DT_WORDBREAK;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    } else if (kind == L"Button") {
      const LONG type = style & BS_TYPEMASK;
      if (type == BS_GROUPBOX) room.right -= 2 * 8;
      else if (type == BS_OWNERDRAW) continue;
      else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) room.right -= 6;
      else room.right -= 13 + 4;
      if (style & BS_MULTILINE) format = DT_CALCRECT | DT_WORDBREAK;
    } else {
      continue;
    }
    HDC dc = ::GetDC(c);
    HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(c, WM_GETFONT, 0, 0)));
    RECT need{0, 0, room.right, 0};
    ::DrawTextW(dc, text, -1, &need, format);
    ::SelectObject(dc, old);
    ::ReleaseDC(c, dc);
    if (need.right > room.right || ((format & DT_WORDBREAK) && need.bottom > room.bottom))
      cut.push_back(std::wstring(text) + L" (" + std::to_wstring(need.right) + L"x" + std::to_wstring(need.bottom) +
                    L" in " + std::to_wstring(room.right) + L"x" + std::to_wstring(room.bottom) + L")");
  }
  return cut;
}

// Every text of the sheet, of its image page and of its printer page shows
// whole on the display, in English and in French.
TEST_F(PrintSetupSheetDisplay, NoTextOfItsPagesIsCutInEnglishOrFrench) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const LANGID before = ::GetThreadUILanguage();
  const unsigned short strings = xGetThreadResourceLanguage();
  for (const auto& [language, stringLanguage] : {std::pair{kEnglishUs, XLANG_ENGLISH_US}, std::pair{kFrench, XLANG_FRENCH}}) {
    ::SetThreadUILanguage(language);
    xSetThreadResourceLanguage(stringLanguage);
    auto image = std::make_unique<CLayerBitmap>();
    image->AddLayer(FilledBitmap<rgbBitmap>(20, 10, rgbPixel{0, 0, 0}));
    CPrintBitmapHandler handler(image.get());
    CPrintBitmapPage page(image.get(), &handler, nullptr);
    CGenericPrintSetupSheet sheet(0, &handler, &owner);
    sheet.AddPage(&page);
    std::vector<std::wstring> cut;
    int pages = 0;
    owner.steps.push_back([&] {
      pages = sheet.GetPageCount();
      for (int i = pages - 1; i >= 0; --i) sheet.SetActivePage(i);
      cut = CutTexts(sheet.m_hWnd);
      ::PostMessageW(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(pages, 2) << "the image page and the printer page";
    for (const std::wstring& text : cut) ADD_FAILURE() << "language " << language << ": " << std::string(text.begin(), text.end());
  }
  ::SetThreadUILanguage(before);
  xSetThreadResourceLanguage(strings);
}

}  // namespace
