// The print setup sheet driven headless against the suite's private CUPS
// server: a document of a number of pages, a page that records what the
// sheet tells it, an owner that plays the user, and a preference folder of
// the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bitmapqorl/print/print_page_setup.h"
#include "bitmapqorl/print/print_resources.h"
#include "bitmapqorl/print/print_setup_sheet.h"
#include "qorltools/services/app_paths.h"
#include "tests/bitmapqorl/option_dialog_support.h"
#include "tests/bitmapqorl/print_test_support.h"

namespace printsheet {

class PagedDocument : public CPrintGenericHandler {
 public:
  int pages = 1;
  int noPrinter = 0;
  int GetPageNbr() override { return pages; }

 protected:
  void ReportNoPrinter() override { ++noPrinter; }
};

// A page of the caller's that only records the notifications.
class RecordingPage : public CPrintPropertyPage {
 public:
  explicit RecordingPage(CPrintGenericHandler* handler) : CPrintPropertyPage(handler, Template()) {}
  std::vector<_UNIT_MODE> units;
  std::vector<int> pageCounts;
  std::vector<bool> paperChanges;
  int marginChanges = 0;
  void OnUnitChanged(_UNIT_MODE unit) override { units.push_back(unit); }
  void OnPageNumberChange(int pages) override { pageCounts.push_back(pages); }
  void OnPaperSizeChange(CFSize, bool fromOrientation) override { paperChanges.push_back(fromOrientation); }
  void OnMarginsChanged() override { ++marginChanges; }

  static const DialogTemplate* Template() {
    static const DialogTemplate page = {DS_SETFONT | WS_CHILD | WS_CAPTION, 0, 0, 0, 200, 120, L"Document",
                                        L"MS Sans Serif", 8, {}};
    return &page;
  }
};

// A document, a recording page and the sheet that shows them.
struct SheetWithPage {
  SheetWithPage(unsigned flags, CWnd* owner, int pages = 1) : page(&doc), sheet(flags, &doc, owner) {
    doc.pages = pages;
    sheet.AddPage(&page);
  }
  PagedDocument doc;
  RecordingPage page;
  CGenericPrintSetupSheet sheet;
};

struct SheetPrinters {
  static std::vector<PrinterEntry> List() { return {{"Office", false, true}, {"Duplex", true, false}}; }
};

inline std::wstring TextOf(HWND hwnd) { return dlgtest::WindowTextOf(hwnd); }

inline RECT InParent(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Replaces the text of an edit as the user types it.
inline void TypeInto(HWND edit, const wchar_t* text) {
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  dlgtest::Type(text);
  wintest::Pump();
}

// The left button pressed at from, moved to to and released there.
inline void Drag(POINT from, POINT to) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = from.x;
  in.mi.dy = from.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &in, sizeof(INPUT));
  in.mi.dx = to.x;
  in.mi.dy = to.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(INPUT));
  in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &in, sizeof(INPUT));
  wintest::Pump();
}

// The preview drawn as the control draws it, into a bitmap of its size.
struct PreviewPicture {
  explicit PreviewPicture(CPrintPreviewButton& preview) {
    ::GetClientRect(preview.m_hWnd, &client);
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(dc, client.right, client.bottom);
    dc.SelectObject(&bitmap);
    dc.FillSolidRect(&client, RGB(1, 2, 3));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = preview.m_hWnd;
    item.hDC = dc;
    item.rcItem = client;
    preview.DrawItem(&item);
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) n += ::GetPixel(dc, x, y) == colour ? 1 : 0;
    return n;
  }
  RECT client{};
  CDC dc;
  CBitmap bitmap;
};

template <class Printers>
class SheetTestOf : public PrintServerTest<Printers> {
 protected:
  void SetUp() override {
    PrintServerTest<Printers>::SetUp();
    if (testing::Test::IsSkipped()) return;
    m_product = GetInternalProductName();
    m_folder = std::filesystem::temp_directory_path() / ("tessarin_print_sheet_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    SetInternalProductName(m_product, true);
    SetUserPreferencesPath(CXTString<wchar_t>(m_folder.wstring().c_str()));
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 500, nullptr,
                               nullptr));
  }
  void TearDown() override {
    if (owner.m_hWnd != nullptr) owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    if (!m_folder.empty()) {
      SetInternalProductName(m_product, true);
      std::filesystem::remove_all(m_folder);
    }
  }
  // Runs the sheet's modal loop with the steps; the last one ends with
  // Cancel (an idle loop would otherwise answer with Enter).
  INT_PTR Run(CGenericPrintSetupSheet& sheet) {
    auto last = owner.steps.empty() ? std::function<void()>([] {}) : std::move(owner.steps.back());
    if (!owner.steps.empty()) owner.steps.pop_back();
    owner.steps.push_back([&sheet, last] {
      last();
      if (sheet.m_hWnd != nullptr) optiontest::Press(::GetDlgItem(sheet.m_hWnd, IDCANCEL));
    });
    return sheet.DoModal();
  }
  HWND Item(CWnd& wnd, int id) const { return ::GetDlgItem(wnd.m_hWnd, id); }

  dlgtest::CScriptOwner owner;
  CXTString<wchar_t> m_product;
  std::filesystem::path m_folder;
};

using SheetTest = SheetTestOf<SheetPrinters>;

}  // namespace printsheet
