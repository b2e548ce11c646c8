// The print setup sheet against a private CUPS server, driven by scripted
// input while its modal loop waits: the preview area and its controls, the
// units, the page stepping in the order pages print, the zoom limits, the
// scroll bars, the clip display and the two records written on OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorltools/framework/window_helpers.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "tests/bitmapqorl/print_sheet_support.h"

using namespace printsheet;

namespace {

using PrintSetupSheet = SheetTest;

TEST_F(PrintSetupSheet, GrowsToTheMonitorWithThePreviewBesideThePages) {
  SheetWithPage setup(0, &owner);
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    RECT frame;
    ::GetWindowRect(sheet.m_hWnd, &frame);
    // The expected size comes from the monitor the sheet is on, less 100 pixels each way, so the
    // check does not depend on one screen size.
    const CRect screen = GetScreenRect(CRect(frame));
    EXPECT_EQ(frame.right - frame.left, screen.Width() - 100);
    EXPECT_EQ(frame.bottom - frame.top, screen.Height() - 100);
    HWND preview = Item(sheet, IDC_PRINT_PREVIEW);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(::IsWindowVisible(preview));
    const RECT tab = InParent(Item(sheet, AFX_IDC_TAB_CONTROL)), p = InParent(preview);
    EXPECT_EQ(p.left, tab.right + 5);
    EXPECT_EQ(p.top, tab.top + 15);
    EXPECT_EQ(TextOf(Item(sheet, IDOK)), L"&Print");
    EXPECT_EQ(InParent(Item(sheet, IDOK)).left, 5);
    EXPECT_TRUE(::IsWindowVisible(Item(sheet, ID_APPLY_NOW)));
    // The row under the preview, right to left: unit, page number, label,
    // clip area, fit, zoom in, zoom out.
    const int ids[] = {IDC_PRINT_UNIT,      IDC_PRINT_PAGE_NUMBER, IDC_PRINT_PAGE_LABEL, IDC_PRINT_CLIP_AREA,
                       IDC_PRINT_ZOOM_FIT, IDC_PRINT_ZOOM_IN,     IDC_PRINT_ZOOM_OUT};
    // Starts just past the preview's right edge. Each control's left edge must then lie left of
    // the one before, so the loop checks the order of the row, not the gaps in it.
    int right = p.right + 1;
    for (int id : ids) {
      const RECT r = InParent(Item(sheet, id));
      EXPECT_LT(r.left, right) << id;
      EXPECT_EQ(r.top, p.bottom + 5) << id;
      right = r.left;
    }
    EXPECT_EQ(TextOf(Item(sheet, IDC_PRINT_PAGE_LABEL)), L"Page");
    EXPECT_EQ(TextOf(Item(sheet, IDC_PRINT_PAGE_NUMBER)), L"1");
    // The printer settings page comes after the caller's.
    ASSERT_EQ(sheet.GetPageCount(), 2);
    // The caller's page is at index 0 and the sheet has put its own printer settings page behind
    // it.
    EXPECT_EQ(sheet.GetPage(1), sheet.GetSetupPage());
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
  EXPECT_EQ(std::wstring(sheet.GetSetupPage()->GetCaption()), L"Printer Settings");
}

TEST_F(PrintSetupSheet, WithoutPreviewNoPreviewControlsAndNoPaperNotice) {
  SheetWithPage setup(PRINT_PAGE_NO_PREVIEW | PRINT_PAGE_NO_APPLY, &owner);
  RecordingPage& page = setup.page;
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    // These controls must not exist at all, which a null handle shows; being hidden would not be
    // enough.
    for (int id : {IDC_PRINT_PREVIEW, IDC_PRINT_ZOOM_IN, IDC_PRINT_ZOOM_OUT, IDC_PRINT_ZOOM_FIT, IDC_PRINT_PAGE_NUMBER,
                   IDC_PRINT_UNIT})
      EXPECT_EQ(Item(sheet, id), nullptr) << id;
    EXPECT_FALSE(::IsWindowVisible(Item(sheet, ID_APPLY_NOW)));
    // Without a preview the sheet keeps a paper change to itself, so the page that records such
    // notices has none.
    sheet.PaperSizeChange(false);
    EXPECT_TRUE(page.paperChanges.empty());
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, TheUnitListChoosesCentimetresMillimetresAndInches) {
  SheetWithPage setup(0, &owner);
  PagedDocument& doc = setup.doc;
  RecordingPage& page = setup.page;
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    HWND unit = Item(sheet, IDC_PRINT_UNIT);
    // A failed ASSERT leaves only this step's lambda, not the whole test, so the lines after
    // DoModal or Run are still reached.
    ASSERT_EQ(::SendMessageW(unit, CB_GETCOUNT, 0, 0), 3);
    // The position in this array is the entry's index in the list, so changing the list's order
    // means changing this array.
    const _UNIT_MODE expected[] = {UNIT_CENTIMETER, UNIT_MILLIMETER, UNIT_INCH};
    // The first key goes to entry 0 from the current millimetres.
    ::SetFocus(unit);
    // Home has to be a real change of selection for the page to be told; it is, since millimetres
    // are entry 1.
    wintest::Tap(VK_HOME);
    wintest::Pump();
    for (int entry = 0; entry < 3; ++entry) {
      // Entry 0 was already chosen by Home, so Down is pressed only for entries 1 and 2.
      if (entry > 0) {
        ::SetFocus(unit);
        wintest::Tap(VK_DOWN);
        wintest::Pump();
      }
      EXPECT_EQ(::SendMessageW(unit, CB_GETCURSEL, 0, 0), entry);
      EXPECT_EQ(doc.GetCurrentUnit(), expected[entry]) << entry;
      // Calling back() on an empty vector is undefined, so the step has to stop here if the page
      // was never told.
      ASSERT_FALSE(page.units.empty());
      EXPECT_EQ(page.units.back(), expected[entry]);
    }
    // Pixels are not in the list, and the sheet falls back to centimetres. The loop ended on
    // inches, so both checks see a real change and not a leftover.
    sheet.SetCurrentUnit(UNIT_PIXEL);
    EXPECT_EQ(doc.GetCurrentUnit(), UNIT_CENTIMETER);
    EXPECT_EQ(::SendMessageW(unit, CB_GETCURSEL, 0, 0), 0);
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

// The page spin's arrow keys in the page number, then the number shown
// after each.
std::vector<std::wstring> PressSpin(CGenericPrintSetupSheet& sheet, bool up, int times) {
  HWND edit = ::GetDlgItem(sheet.m_hWnd, IDC_PRINT_PAGE_NUMBER);
  std::vector<std::wstring> shown;
  for (int i = 0; i < times; ++i) {
    ::SetFocus(edit);
    wintest::Tap(up ? VK_UP : VK_DOWN);
    // The key takes effect only when its messages are handled, so the number must be read after
    // the pump.
    wintest::Pump();
    shown.push_back(TextOf(edit));
  }
  return shown;
}

TEST_F(PrintSetupSheet, TheSpinWalksThePagesInTheOrderTheyPrint) {
  SheetWithPage setup(PRINT_PAGE_MULTI_PAGE, &owner, 5);
  PagedDocument& doc = setup.doc;
  RecordingPage& page = setup.page;
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    doc.EnableTwoSide(1);
    doc.SetTwoSideMode(PRINT_TWOSIDE_ODD_THEN_EVEN);
    // With 5 pages, odd then even, the printing order is 1, 3, 5, 2, 4. Four steps up from page 1
    // show 3, 5, 2 and 4, and the fifth stays on 4 because nothing prints after it.
    EXPECT_EQ(PressSpin(sheet, true, 5), (std::vector<std::wstring>{L"3", L"5", L"2", L"4", L"4"}));
    EXPECT_EQ(doc.GetPreviewPageNbr(), 4);
    TypeInto(Item(sheet, IDC_PRINT_PAGE_NUMBER), L"2");
    // Going down from 2, the first even page, leads to 5, the last odd page, and not to page 1.
    EXPECT_EQ(PressSpin(sheet, false, 1), std::vector<std::wstring>{L"5"});
    // One-sided: one page at a time.
    doc.EnableTwoSide(0);
    // Continues from the 5 shown above, now in plain page order.
    EXPECT_EQ(PressSpin(sheet, false, 2), (std::vector<std::wstring>{L"4", L"3"}));
    // The page was told the page count once; neither the stepping nor the two-sided switch repeats
    // the notice.
    EXPECT_EQ(page.pageCounts, std::vector<int>{5});
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, TypedPageNumbersAreClampedToThePagesThatPrint) {
  SheetWithPage setup(PRINT_PAGE_MULTI_PAGE, &owner, 5);
  PagedDocument& doc = setup.doc;
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    HWND edit = Item(sheet, IDC_PRINT_PAGE_NUMBER);
    struct Case {
      bool twoSided;
      _PRINT_TWOSIDE_MODE mode;
      const wchar_t* typed;
      const wchar_t* shown;
      int preview;
    } cases[] = {
        {false, PRINT_TWOSIDE_ODD_THEN_EVEN, L"7", L"5", 5},
        {false, PRINT_TWOSIDE_ODD_THEN_EVEN, L"0", L"1", 1},
        {false, PRINT_TWOSIDE_ODD_THEN_EVEN, L"3", L"3", 3},
        {true, PRINT_TWOSIDE_ODD, L"4", L"3", 3},
        {true, PRINT_TWOSIDE_EVEN, L"5", L"4", 4},
        {true, PRINT_TWOSIDE_EVEN, L"1", L"2", 2},
    };
    // One-sided, 7 is cut to 5 and 0 raised to 1. With odd pages only, 4 goes down to 3; with even
    // pages only, 5 goes down to 4, but 1 has to go up to 2, as no even page lies below it. The
    // corrected number must reach both the box and the preview.
    for (const Case& c : cases) {
      doc.EnableTwoSide(c.twoSided);
      doc.SetTwoSideMode(c.mode);
      TypeInto(edit, c.typed);
      EXPECT_EQ(TextOf(edit), c.shown) << c.typed;
      EXPECT_EQ(doc.GetPreviewPageNbr(), c.preview) << c.typed;
    }
    // Unreadable text is ignored.
    TypeInto(edit, L"x");
    // The last case left the preview on page 2, and it must still be there.
    EXPECT_EQ(doc.GetPreviewPageNbr(), 2);
    // A stored range bounds the pages.
    doc.SetPrintedPageMode(PRINT_PAGES_RANGE);
    doc.SetPrintedPageRange(2, 3);
    // The last case left even pages only, under which 2 would be the single page of the range 2 to
    // 3. Two-sided printing must be off for 3 to be the upper limit.
    doc.EnableTwoSide(0);
    TypeInto(edit, L"5");
    EXPECT_EQ(TextOf(edit), L"3");
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, ZoomStopsAtFourTimesTheFitAndAtATwentiethOrOne) {
  SheetWithPage setup(0, &owner);
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    CPrintPreviewButton& preview = sheet.GetPreview();
    const double fit = preview.FitFraction();
    ASSERT_GT(fit, 0.0);
    // The zoom is kept as a fraction of two integers, and the sheet opens at the one that fits the
    // page into the view.
    EXPECT_NEAR(double(preview.GetNumerator()) / preview.GetDenominator(), fit, 1e-9);
    const int fitNumerator = preview.GetNumerator();
    HWND in = Item(sheet, IDC_PRINT_ZOOM_IN), out = Item(sheet, IDC_PRINT_ZOOM_OUT);
    int doublings = 0;
    // A press that leaves the numerator as it was means the limit is reached. The count of 10 only
    // keeps a missing limit from looping for ever.
    for (int i = 0; i < 10; ++i) {
      const int before = preview.GetNumerator();
      optiontest::Press(in);
      if (preview.GetNumerator() == before) break;
      EXPECT_EQ(preview.GetNumerator(), 2 * before);
      ++doublings;
    }
    // Refused once the fraction is beyond four times the fit of the view
    // (which the scroll bars make smaller).
    EXPECT_GE(doublings, 2);
    // After two doublings the fraction is 4 times the opening fit. If scroll bars have made the
    // current fit smaller, that is already beyond the limit and the next press is refused. If the
    // fit is unchanged, 4 is not beyond 4, so a third doubling to 8 times goes through.
    EXPECT_LE(doublings, 3);
    EXPECT_GT(double(preview.GetNumerator()) / preview.GetDenominator(), 4 * preview.FitFraction());
    optiontest::Press(Item(sheet, IDC_PRINT_ZOOM_FIT));
    // Fit must bring back the exact opening numerator, although the view was narrowed by scroll
    // bars a moment ago.
    EXPECT_EQ(preview.GetNumerator(), fitNumerator);
    for (int i = 0; i < 30; ++i) {
      const int before = preview.GetNumerator();
      optiontest::Press(out);
      if (preview.GetNumerator() == before) break;
      // This is integer division, so an odd numerator loses its half: 25 becomes 12.
      EXPECT_EQ(preview.GetNumerator(), before / 2);
    }
    const double last = double(preview.GetNumerator()) / preview.GetDenominator();
    // Zooming out has two stops. A sixteenth of the fit, 0.0625, is still above a twentieth, so a
    // further halving to a thirty-second, 0.03125, is allowed and is the last. A small numerator
    // may reach 1 sooner, and halving that would give 0.
    EXPECT_TRUE(last < 0.05 * fit || preview.GetNumerator() == 1) << last;
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, TheWheelZoomsAtTheCursor) {
  SheetWithPage setup(0, &owner);
  CGenericPrintSetupSheet& sheet = setup.sheet;
  CPrintPreviewButton& preview = sheet.GetPreview();
  // Declared outside the steps, because the first one fills it and the later ones compare with it.
  int fit = 0;
  // The wheel goes through the sheet's own loop, which hands it to the
  // sheet before any window.
  const auto wheel = [&](int delta) {
    // The zoom is centred on the cursor, so the pointer must be over the middle of the preview
    // before the wheel turns.
    wintest::MoveMouse(dlgtest::CentreOf(preview.m_hWnd));
    INPUT in{};
    in.type = INPUT_MOUSE;
    // The field is unsigned, so turning the wheel back is passed as the bit pattern of the
    // negative delta.
    in.mi.mouseData = DWORD(delta);
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // This only queues the input. The sheet's loop must run before the zoom changes, which is why
    // each result is checked in the following step.
    SendInput(1, &in, sizeof(INPUT));
  };
  owner.steps.push_back([&] {
    fit = preview.GetNumerator();
    wheel(WHEEL_DELTA);
  });
  owner.steps.push_back([&] {
    EXPECT_EQ(preview.GetNumerator(), 2 * fit);
    // Zoomed in at the page's middle: the view shows the middle.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(preview.m_hWnd, SB_VERT, &info));
    // The middle of the view is the scroll position plus half the visible part, and it should fall
    // on half the range. The 3 pixels allow for rounding.
    EXPECT_NEAR(info.nPos + int(info.nPage) / 2, info.nMax / 2, 3);
    wheel(-WHEEL_DELTA);
  });
  owner.steps.push_back([&] { EXPECT_EQ(preview.GetNumerator(), fit); });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, PageDownOnTheScrollBarAdvancesOnePage) {
  SheetWithPage setup(0, &owner);
  CGenericPrintSetupSheet& sheet = setup.sheet;
  owner.steps.push_back([&] {
    CPrintPreviewButton& preview = sheet.GetPreview();
    // At the fit the whole page is visible, so there is no vertical scroll bar yet; zooming in has
    // to bring it.
    EXPECT_EQ(::GetWindowLongPtrW(preview.m_hWnd, GWL_STYLE) & WS_VSCROLL, 0);
    optiontest::Press(Item(sheet, IDC_PRINT_ZOOM_IN));
    optiontest::Press(Item(sheet, IDC_PRINT_ZOOM_IN));
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(::GetScrollInfo(preview.m_hWnd, SB_VERT, &info));
    ASSERT_GT(info.nPage, 0u);
    // The range must leave room below the first screen, or the page step and the drag of 30 pixels
    // could be stopped by its end.
    ASSERT_GT(info.nMax, int(3 * info.nPage));
    ::SendMessageW(preview.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    ::SendMessageW(preview.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    // From the top, at 0, one page down lands exactly on the height of the visible part; the line
    // up after it takes off 1.
    EXPECT_EQ(::GetScrollPos(preview.m_hWnd, SB_VERT), int(info.nPage));
    ::SendMessageW(preview.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(::GetScrollPos(preview.m_hWnd, SB_VERT), int(info.nPage) - 1);
    // Dragging moves the page with the mouse.
    RECT r;
    ::GetWindowRect(preview.m_hWnd, &r);
    const POINT from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const int before = ::GetScrollPos(preview.m_hWnd, SB_VERT);
    // Moving the mouse up by 30 pixels pulls the page up with it, so the scroll position grows by
    // the same 30.
    Drag(from, POINT{from.x, from.y - 30});
    EXPECT_EQ(::GetScrollPos(preview.m_hWnd, SB_VERT), before + 30);
  });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST_F(PrintSetupSheet, TheClipSwitchPaintsTheUnprintableBordersRedAndIsRemembered) {
  // The document and the page are declared outside the block, so they outlive the sheet that
  // points to them.
  PagedDocument doc;
  RecordingPage page(&doc);
  {
    CGenericPrintSetupSheet sheet(0, &doc, &owner);
    sheet.AddPage(&page);
    owner.steps.push_back([&] {
      CPrintPreviewButton& preview = sheet.GetPreview();
      // The flag says that the area is hidden, so a set flag means the switch is off.
      EXPECT_TRUE(doc.IsFlagSet(PRINT_PAGE_HIDE_CLIP_AREA));
      PreviewPicture hidden(preview);
      EXPECT_EQ(hidden.Count(RGB(255, 0, 0)), 0);
      // White and grey pixels show that the preview was really drawn, so the count of 0 for red
      // does not come from an empty picture.
      EXPECT_GT(hidden.Count(RGB(255, 255, 255)), 0);
      EXPECT_GT(hidden.Count(RGB(128, 128, 128)), 0);
      optiontest::Press(Item(sheet, IDC_PRINT_CLIP_AREA));
      EXPECT_FALSE(doc.IsFlagSet(PRINT_PAGE_HIDE_CLIP_AREA));
      // The one switch clears both flags, so the overflow is shown together with the clip area.
      EXPECT_FALSE(doc.IsFlagSet(PRINT_PAGE_HIDE_OVERFLOW));
      // The lookup gives only a window handle. The permanent map leads back to the C++ object, and
      // the cast yields null if it is of another class.
      auto* button = dynamic_cast<CCustomButton*>(CWnd::FromHandlePermanent(Item(sheet, IDC_PRINT_CLIP_AREA)));
      ASSERT_NE(button, nullptr);
      // A COLORREF keeps red in its lowest byte, so this is the same red as RGB(255, 0, 0).
      EXPECT_EQ(button->GetBackgroundColor(), 0x0000FFu);
      PreviewPicture shown(preview);
      EXPECT_GT(shown.Count(RGB(255, 0, 0)), 0);
      // Told not to draw, the control leaves its pixels alone.
      doc.SetFlag(PRINT_PAGE_NO_PREVIEW_DRAWING, 1);
      PreviewPicture blank(preview);
      // The picture starts filled with RGB(1, 2, 3), so a count equal to the client area means no
      // pixel was painted over.
      EXPECT_EQ(blank.Count(RGB(1, 2, 3)), blank.client.right * blank.client.bottom);
      doc.SetFlag(PRINT_PAGE_NO_PREVIEW_DRAWING, 0);
      optiontest::Press(Item(sheet, IDOK));
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
  }
  // OK wrote both records: the sheet's switch and the handler's settings.
  CCustomData sheetRecord, handlerRecord;
  ASSERT_TRUE(sheetRecord.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("PRNT"), qorl::FourCC("SHEE")));
  int shown = 0;
  // The record holds the switch in the opposite sense to the flag: 1 means the area is shown. The
  // variable starts at 0, so the 1 must have been read.
  EXPECT_TRUE(sheetRecord.GetBool(qorl::FourCC("SWCL"), shown, 0));
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(handlerRecord.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("PRNT"), qorl::FourCC("GENE")));
  CXTString<wchar_t> printer;
  EXPECT_TRUE(handlerRecord.GetString(qorl::FourCC("PRTN"), printer));
  EXPECT_EQ(std::wstring(printer), L"Office");
  // The next sheet starts with the switch on.
  PagedDocument again;
  RecordingPage second(&again);
  CGenericPrintSetupSheet sheet(0, &again, &owner);
  sheet.AddPage(&second);
  // The first document opened with this flag set. This one is new and nobody pressed the switch,
  // so the cleared flag comes from the stored record.
  owner.steps.push_back([&] { EXPECT_FALSE(again.IsFlagSet(PRINT_PAGE_HIDE_CLIP_AREA)); });
  EXPECT_EQ(Run(sheet), IDCANCEL);
}

TEST(PrintResources, TemplatesAndTextsInEnglishAndFrench) {
  // The thread's UI language and the string table's language are separate settings. Both are saved
  // here, switched together for each case and put back after the loop, so later tests on this
  // thread see the old ones.
  const LANGID before = ::GetThreadUILanguage();
  const unsigned short strings = xGetThreadResourceLanguage();
  const struct {
    LANGID language;
    unsigned short stringLanguage;
    const wchar_t *setup, *image, *print, *twoSide;
  } cases[] = {
      {kEnglishUs, XLANG_ENGLISH_US, L"Printer Settings", L"Image Settings", L"&Print", L"Odd pages then even pages"},
      {kFrench, XLANG_FRENCH, L"Paramètres de l'imprimante", L"Paramètres de l'image", L"&Imprimer",
       L"Pages impaires puis pages paires"},
  };
  for (const auto& c : cases) {
    ::SetThreadUILanguage(c.language);
    xSetThreadResourceLanguage(c.stringLanguage);
    ASSERT_NE(PrintPageSetupTemplate(), nullptr);
    EXPECT_EQ(std::wstring(PrintPageSetupTemplate()->title), c.setup);
    EXPECT_EQ(std::wstring(PrintBitmapPageTemplate()->title), c.image);
    EXPECT_EQ(std::wstring(PrintString(IDS_PRINT_BUTTON)), c.print);
    const std::wstring items(PrintTwoSideItems());
    // The list's entries are joined by '|', so the text before the first one is the first entry.
    // Without a separator, find returns npos and the whole string is compared.
    EXPECT_EQ(items.substr(0, items.find(L'|')), c.twoSide);
  }
  ::SetThreadUILanguage(before);
  xSetThreadResourceLanguage(strings);
  // The zoom pictures: 64 x 64, 32 bits.
  for (UINT id : {IDB_PRINT_ZOOM_FIT, IDB_PRINT_ZOOM_IN, IDB_PRINT_ZOOM_OUT}) {
    CBitmap picture;
    ASSERT_TRUE(picture.Attach(::LoadBitmapW(PrintResourceModule(), MAKEINTRESOURCEW(WORD(id))))) << id;
    BITMAP info{};
    picture.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 64);
    EXPECT_EQ(info.bmBitsPixel, 32);
  }
}

TEST_F(PrintSetupSheet, ASheetWithoutPagesIsRefused) {
  PagedDocument doc;
  CGenericPrintSetupSheet sheet(PRINT_PAGE_OWN_SETUP_PAGE, &doc, &owner);
  // With this flag the sheet relies on the caller for the printer settings page, and as no page
  // has been added either, there is nothing to build the buttons for.
  EXPECT_THROW(sheet.CreateCustomButtons(), std::invalid_argument);
  // Its own printer settings page announced but never registered.
  RecordingPage page(&doc);
  sheet.AddPage(&page);
  EXPECT_THROW(sheet.DoModal(), std::invalid_argument);
  // The refusal comes before a window is left behind, and the same sheet object can still be
  // opened further down.
  EXPECT_EQ(sheet.m_hWnd, nullptr);
  // Registered, the caller's page serves.
  CPrintPageSetup own(&doc);
  sheet.AddPage(&own);
  // Adding the page is not enough: the sheet must also be told that it is the printer settings
  // page, or DoModal throws as it did above.
  sheet.SetSetupPage(&own);
  owner.steps.push_back([&] { EXPECT_EQ(sheet.GetSetupPage(), &own); });
  EXPECT_EQ(Run(sheet), IDCANCEL);
  // Just the two pages added here; the sheet did not append a printer settings page of its own.
  EXPECT_EQ(sheet.GetPageCount(), 2);
}

}  // namespace
