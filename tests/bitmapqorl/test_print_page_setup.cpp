// The printer settings page on the print setup sheet against a private
// CUPS server, driven by scripted input: the margins caption, margins
// copied with Ctrl and adjusted to the printable area, the page range, the
// printer change keeping the paper, the two-sided controls, and the stored
// settings read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qorltools/runtime/fourcc.h"
#include "tests/bitmapqorl/print_sheet_support.h"

using namespace printsheet;

namespace {

using PrinterSettingsPage = SheetTest;

// A sheet whose only page is the printer settings page.
struct SetupOnly {
  // Members are built in declaration order, so doc exists before the sheet takes its address, and
  // it is destroyed after the sheet. The page count is set in the body, once the sheet has already
  // been constructed.
  SetupOnly(unsigned flags, CWnd* owner, int pages = 1) : sheet(flags, &doc, owner) { doc.pages = pages; }
  CPrintPageSetup& Page() { return *sheet.GetSetupPage(); }
  // Looks the control up in the page's window, so it is of use only while the sheet is open,
  // inside a queued step.
  HWND Item(int id) { return ::GetDlgItem(Page().m_hWnd, id); }
  std::wstring Text(int id) { return TextOf(Item(id)); }
  PagedDocument doc;
  CGenericPrintSetupSheet sheet;
};

TEST_F(PrinterSettingsPage, TheMarginsCaptionNamesTheUnit) {
  SetupOnly s(0, &owner);
  owner.steps.push_back([&] {
    const struct {
      _UNIT_MODE unit;
      const wchar_t* caption;
    } cases[] = {{UNIT_INCH, L"Margins (in in)"}, {UNIT_MILLIMETER, L"Margins (in mm)"},
                 {UNIT_CENTIMETER, L"Margins (in cm)"}};
    for (const auto& c : cases) {
      // The unit is set through the sheet, not the document. Centimetres have to stay the last
      // case, because the check after the loop reads the left margin in that unit: 5.08 mm is
      // 0.508 cm, shown with two decimals as 0.51.
      s.sheet.SetCurrentUnit(c.unit);
      EXPECT_EQ(s.Text(IDC_PS_MARGINS), c.caption);
    }
    // The margins follow in the unit: the printable border of 5.08 mm.
    EXPECT_EQ(s.Text(IDC_PS_LEFT), L"0.51");
    EXPECT_EQ(s.Text(IDC_PS_COPIES), L"1");
  });
  // Run ends a sheet that its steps leave open, and the result is IDCANCEL. A step that closes the
  // sheet itself goes with DoModal instead, as in the test that presses OK.
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, CtrlCopiesAMarginToTheOppositeSide) {
  SetupOnly s(0, &owner);
  owner.steps.push_back([&] {
    // Without Ctrl only the edited side moves: top becomes 12 while bottom stays at 5.08.
    TypeInto(s.Item(IDC_PS_TOP), L"12");
    EXPECT_NEAR(s.doc.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu).top, 12.0f, 1e-4f);
    EXPECT_NEAR(s.doc.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu).bottom, 5.08f, 0.01f);
    ::SetFocus(s.Item(IDC_PS_LEFT));
    ::SendMessageW(s.Item(IDC_PS_LEFT), EM_SETSEL, 0, -1);
    // The whole text is selected, so the digits replace the old value instead of joining it. Left
    // becomes 14 and right stays at 4.91, which makes the later jump to 15 on the right the work
    // of Ctrl alone.
    dlgtest::Type(L"14");
    wintest::Pump();
    EXPECT_NEAR(s.doc.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu).right, 4.91f, 0.01f);
    // Ctrl held while the spin's arrow key steps the value to 15.
    wintest::Key(VK_CONTROL, true);
    wintest::Tap(VK_UP);
    wintest::Pump();
    // The arrow key's messages are pumped before Ctrl goes up, so the change is handled with Ctrl
    // still down.
    wintest::Key(VK_CONTROL, false);
    wintest::Pump();
    const CFRect m = s.doc.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu);
    EXPECT_NEAR(m.left, 15.0f, 1e-4f);
    EXPECT_NEAR(m.right, 15.0f, 1e-4f);
    // The opposite side's box has to be rewritten too, not just the document's value.
    EXPECT_EQ(s.Text(IDC_PS_RIGHT), L"15.00");
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, AdjustingWithMirrorMarginsTakesTheLargerBorderBothSides) {
  SetupOnly s(PRINT_PAGE_MULTI_PAGE, &owner, 4);
  owner.steps.push_back([&] {
    const CFRect printable = s.doc.GetPrintableArea(UNIT_MILLIMETER);
    // The printable area is a rectangle on the paper, so its right edge must be taken from the
    // paper width to get the width of the right border.
    const float left = printable.left, right = s.doc.GetPaperSize(UNIT_MILLIMETER).cx - printable.right;
    // With equal borders, the larger one could not be told from each side keeping its own, and the
    // checks below would prove nothing.
    ASSERT_NE(left, right);
    // Moves the left margin well away from its border, so the adjustment has something to change.
    TypeInto(s.Item(IDC_PS_LEFT), L"30");
    optiontest::Press(s.Item(IDC_PS_TWO_SIDED));
    EXPECT_TRUE(::IsWindowEnabled(s.Item(IDC_PS_MIRROR)));
    // The mirror box is usable only once two-sided printing is on, so the order of these presses
    // matters.
    optiontest::Press(s.Item(IDC_PS_MIRROR));
    EXPECT_EQ(s.doc.IsMirrorMarginsEnabled(0), 1);
    optiontest::Press(s.Item(IDC_PS_ADJUST));
    const CFRect m = s.doc.GetMargins(UNIT_MILLIMETER, 0xFFFFFFFFu);
    // Mirrored pages swap their left and right margins, so each margin must clear both borders.
    // With borders of 5.08 and 4.91, both margins become 5.08.
    EXPECT_FLOAT_EQ(m.left, std::max(left, right));
    EXPECT_FLOAT_EQ(m.right, std::max(left, right));
    EXPECT_EQ(s.Text(IDC_PS_LEFT), s.Text(IDC_PS_RIGHT));
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, ThePageRangeKeepsFromBeforeTo) {
  SetupOnly s(0, &owner, 10);
  owner.steps.push_back([&] {
    EXPECT_FALSE(::IsWindowEnabled(s.Item(IDC_PS_FROM)));
    optiontest::Press(s.Item(IDC_PS_RANGE));
    EXPECT_EQ(s.doc.GetPrintedPageMode(), PRINT_PAGES_RANGE);
    EXPECT_TRUE(::IsWindowEnabled(s.Item(IDC_PS_FROM)));
    const struct {
      const wchar_t *to, *from;
      int first, last;
    } cases[] = {{L"3", L"5", 5, 5},   {L"3", L"12", 10, 10}, {L"8", L"2", 2, 8},
                 {L"8", L"0", 1, 8},   {L"0", L"12", 10, 10}};
    // To is typed first, then From, and only the result of both is checked. In a document of 10
    // pages, 3 then 5 gives 5 to 5, because From pushes To up; 3 then 12 gives 10 to 10, because
    // From is first cut to the last page; 8 then 0 gives 1 to 8.
    for (const auto& c : cases) {
      TypeInto(s.Item(IDC_PS_TO), c.to);
      TypeInto(s.Item(IDC_PS_FROM), c.from);
      int first = 0, last = 0;
      s.doc.GetPrintedPageRange(first, last);
      EXPECT_EQ(first, c.first) << c.from;
      EXPECT_EQ(last, c.last) << c.from;
      // To is not the box being typed in when From pushes it, so its text must be refreshed as
      // well.
      EXPECT_EQ(s.Text(IDC_PS_TO), std::to_wstring(c.last));
      // Never a page the document does not have.
      EXPECT_LE(s.doc.GetPageNbrToPrint(0), 10);
      EXPECT_GE(s.doc.GetPageNbrToPrint(0), 1);
    }
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, AnotherPrinterKeepsThePaperItOffers) {
  SetupOnly s(0, &owner);
  owner.steps.push_back([&] {
    HWND printers = s.Item(IDC_PS_PRINTER), papers = s.Item(IDC_PS_PAPER);
    // The Home and End keys below pick the right entry only if the list has exactly the two
    // expected printers.
    ASSERT_EQ(::SendMessageW(printers, CB_GETCOUNT, 0, 0), 2);
    // Sorted: "A4", "US Letter"; the other one than the server's default.
    const bool letter = s.doc.GetFormID() != DMPAPER_LETTER;
    // If the current paper is not Letter, Letter is wanted and End reaches it as the last entry;
    // otherwise A4 is wanted and Home reaches it as the first.
    const short wanted = letter ? DMPAPER_LETTER : DMPAPER_A4;
    ::SetFocus(papers);
    wintest::Tap(letter ? VK_END : VK_HOME);
    wintest::Pump();
    EXPECT_EQ(s.doc.GetFormID(), wanted);
    // Sorted: "Duplex", "Office".
    ::SetFocus(printers);
    wintest::Tap(VK_HOME);
    wintest::Pump();
    EXPECT_EQ(std::wstring(s.doc.GetPrinterName()), L"Duplex");
    // The wanted paper differs from the one the sheet opened with, so finding it here means the
    // choice was carried over to the new printer.
    EXPECT_EQ(s.doc.GetFormID(), wanted);
    const int selected = int(::SendMessageW(papers, CB_GETCURSEL, 0, 0));
    // The entry's item data holds the form id, so this compares the selected paper itself and not
    // its position in the list.
    EXPECT_EQ(::SendMessageW(papers, CB_GETITEMDATA, WPARAM(selected), 0), wanted);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, ACancelledDriverDialogChangesNothing) {
  SetupOnly s(0, &owner);
  owner.steps.push_back([&] {
    const short paper = short(s.doc.GetFormID());
    optiontest::Press(s.Item(IDC_PS_PROPERTIES));
    EXPECT_EQ(short(s.doc.GetFormID()), paper);
    // The document reports 1 for portrait and 0 for landscape, which are not the DMORIENT values
    // of the driver block.
    EXPECT_EQ(s.doc.GetOrientation(), 1);
    EXPECT_EQ(::SendMessageW(s.Item(IDC_PS_PORTRAIT), BM_GETCHECK, 0, 0), BST_CHECKED);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, DriverDuplexDisablesTheTwoSidedControls) {
  SetupOnly s(PRINT_PAGE_MULTI_PAGE, &owner, 4);
  s.doc.SetPrinterName(L"Duplex");
  ASSERT_EQ(s.doc.DriverSupportTwoSidedMode(), 1);
  DEVMODEW* dm = s.doc.LockDevMode();
  ASSERT_NE(dm, nullptr);
  // The block may be written only between the lock and the unlock. The unlock here passes 1 after
  // a change; the test that only reads the block passes 0.
  dm->dmDuplex = DMDUP_VERTICAL;
  s.doc.UnlockDevMode(1);
  owner.steps.push_back([&] {
    EXPECT_TRUE(::IsWindowVisible(s.Item(IDC_PS_TWO_SIDED)));
    // Odd pages alone would print just 1 and 3 of the 4 pages. Since the controls end up disabled,
    // the user could not undo that, so the mode has to return to one that covers all pages.
    s.doc.SetTwoSideMode(PRINT_TWOSIDE_ODD);
    optiontest::Press(s.Item(IDC_PS_ALL));
    for (int id : {IDC_PS_TWO_SIDED, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR})
      EXPECT_FALSE(::IsWindowEnabled(s.Item(id))) << id;
    EXPECT_EQ(s.doc.GetTwoSideMode(), PRINT_TWOSIDE_ODD_THEN_EVEN);
  });
  EXPECT_EQ(Run(s.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, SinglePageDocumentsHideTheTwoSidedAndFirstPageControls) {
  for (bool multi : {false, true}) {
    // Both rounds have 3 pages, so it is the flag that decides what is shown, not the page count.
    SetupOnly s(multi ? PRINT_PAGE_MULTI_PAGE : 0, &owner, 3);
    owner.steps.push_back([&] {
      for (int id : {IDC_PS_TWO_SIDED, IDC_PS_TWO_SIDE_MODE, IDC_PS_MIRROR, IDC_PS_FIRST_PAGE_ON, IDC_PS_FIRST_PAGE,
                     IDC_PS_FIRST_PAGE_SPIN})
        EXPECT_EQ(::IsWindowVisible(s.Item(id)) != 0, multi) << id;
      EXPECT_TRUE(::IsWindowEnabled(s.Item(IDC_PS_TWO_SIDED)) || !multi);
      // Copies and first page number never go below 1.
      TypeInto(s.Item(IDC_PS_COPIES), L"0");
      // The typed 0 is corrected in the document and also written back to the box.
      EXPECT_EQ(s.doc.GetCopies(), 1);
      EXPECT_EQ(s.Text(IDC_PS_COPIES), L"1");
    });
    // The step refers to this round's s and multi, so it must have run before the round ends and
    // destroys them.
    EXPECT_EQ(Run(s.sheet), IDCANCEL);
  }
}

TEST_F(PrinterSettingsPage, OkStoresTheSettingsThatTheNextSheetReads) {
  unsigned shownPaper = 0;
  {
    // The inner scope destroys the first sheet and its document, so what the next sheet shows must
    // come from the stored settings.
    SetupOnly s(0, &owner);
    owner.steps.push_back([&] {
      optiontest::Press(s.Item(IDC_PS_LANDSCAPE));
      EXPECT_EQ(s.doc.GetOrientation(), 0);
      TypeInto(s.Item(IDC_PS_COPIES), L"3");
      TypeInto(s.Item(IDC_PS_TOP), L"20");
      // Copied out while the document still exists, for the comparison with the stored record.
      shownPaper = s.doc.GetFormID();
      optiontest::Press(::GetDlgItem(s.sheet.m_hWnd, IDOK));
    });
    EXPECT_EQ(s.sheet.DoModal(), IDOK);
  }
  CCustomData record;
  ASSERT_TRUE(record.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("PRNT"), qorl::FourCC("GENE")));
  unsigned unit = 0, paper = 0;
  // Starts at a value that is neither orientation, so the 0 checked below must come from the
  // record.
  int portrait = -1;
  float top = 0;
  EXPECT_TRUE(record.GetUInt(qorl::FourCC("UNIT"), unit));
  EXPECT_EQ(unit, unsigned(UNIT_MILLIMETER));
  EXPECT_TRUE(record.GetUInt(qorl::FourCC("PAPI"), paper));
  EXPECT_EQ(paper, shownPaper);
  EXPECT_TRUE(record.GetBool(qorl::FourCC("ORIE"), portrait));
  EXPECT_EQ(portrait, 0);
  EXPECT_TRUE(record.GetFloat(qorl::FourCC("TMAR"), top));
  EXPECT_FLOAT_EQ(top, 20.0f);
  EXPECT_EQ(record.GetDataSize(qorl::FourCC("DEVM")), sizeof(DEVMODEW));
  // The next sheet opens on them; the stored driver block brings the
  // orientation, the copies start again at 1.
  SetupOnly next(0, &owner);
  owner.steps.push_back([&] {
    EXPECT_EQ(next.doc.GetOrientation(), 0);
    EXPECT_EQ(next.Text(IDC_PS_TOP), L"20.00");
    EXPECT_EQ(::SendMessageW(next.Item(IDC_PS_LANDSCAPE), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(next.doc.GetCopies(), 1);
  });
  EXPECT_EQ(Run(next.sheet), IDCANCEL);
}

TEST_F(PrinterSettingsPage, StoredDriverBlocksOfAnotherSizeOrDeviceAreIgnored) {
  // No sheet is opened here: hand-made records go straight to the page's PreInitData, and the
  // effect is read from the document.
  PagedDocument doc;
  CPrintPageSetup page(&doc);
  const int size = doc.GetDevModeSize();
  ASSERT_EQ(size, int(sizeof(DEVMODEW)));
  std::vector<unsigned char> block(size_t(size), 0);
  // A copy of the document's own block carries the matching device name and size; each case below
  // then spoils one of them or neither.
  std::memcpy(block.data(), doc.LockDevMode(), block.size());
  doc.UnlockDevMode(0);
  auto* stored = reinterpret_cast<DEVMODEW*>(block.data());
  // Landscape and 9 copies both differ from the document's state, so a block that was applied by
  // mistake would show.
  stored->dmOrientation = DMORIENT_LANDSCAPE;
  stored->dmCopies = 9;
  const unsigned key = qorl::FourCC("DEVM");
  // Too short to hold the settings: never read or written into.
  CCustomData shortBag;
  // Ten bytes end inside the device name, which alone takes 64, so the orientation field is not in
  // the data at all.
  shortBag.SetBinary(key, block.data(), 10);
  page.PreInitData(shortBag);
  EXPECT_EQ(doc.GetOrientation(), 1);
  // Another device.
  CCustomData other;
  std::vector<unsigned char> renamed = block;
  // One changed character is the only difference from the block that is accepted below.
  reinterpret_cast<DEVMODEW*>(renamed.data())->dmDeviceName[0] = u'X';
  other.SetBinary(key, renamed.data(), unsigned(renamed.size()));
  page.PreInitData(other);
  EXPECT_EQ(doc.GetOrientation(), 1);
  // The same device: applied, with the page's copies. The stored
  // orientation key wins over the block's.
  CCustomData same;
  same.SetBinary(key, block.data(), unsigned(block.size()));
  same.SetBool(qorl::FourCC("ORIE"), 0);
  page.PreInitData(same);
  EXPECT_EQ(doc.GetOrientation(), 0);
  // The 9 copies in the block are not taken over, even though the block itself is accepted.
  EXPECT_EQ(doc.GetCopies(), 1);
}

}  // namespace
