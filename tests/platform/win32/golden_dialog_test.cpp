// A reference dialog that holds every control of the window layer, shown on
// a private X server as a user sees it (the window manager's frame aside),
// read back and compared with a golden picture kept with the tests, within a
// few levels per channel. Fonts are the deterministic ones
// (Liberation Sans through fontconfig), so the picture is the same on every
// machine of the build. TESSARIN_WRITE_GOLDEN=1 writes the picture afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/bars.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/item_views.h"
#include "platform/win32/rich_edit.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_styles.h"
#include "tests/support/golden_picture.h"
#include "window_test_support.h"

namespace {

// Builds a dialog from a template in memory, gives its controls content by messages, paints it and
// checks its pixels twice: a few points against the display, then the whole picture against the
// stored file. The ids tie the steps together, since ReferenceDialog assigns them and Fill finds
// the controls again by them. The controls must exist before Fill runs, and the forced redraw must
// come before Picture copies the window.
enum : int {
  kEdit = 100, kMultiLine, kCombo, kList, kCheck, kThreeState, kRadioA, kRadioB, kTrack, kProgress, kUpDown,
  kBuddy, kTabs, kListView, kTree, kScroll, kRich, kHotKey, kStatus, kGroup, kFrame, kLabel,
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Positions and sizes are dialog units, scaled by the template's font, so another face or point
// size moves and resizes everything in the picture. The order of the entries is the tab order, and
// WS_GROUP on Radio A starts the group that Radio B belongs to. The combo box's height of 60
// includes its drop-down list. The status bar has an empty rectangle because it places itself
// along the bottom of its parent.
DialogTemplate ReferenceDialog() {
  return DialogTemplate{
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME,
      0,
      0,
      0,
      330,
      236,
      L"Every control",
      L"MS Shell Dlg",
      8,
      {
          {kChild | SS_LEFT, 0, 7, 7, 60, 8, kLabel, WC_STATIC, L"&Name:"},
          {kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 5, 90, 12, kEdit, WC_EDIT, L"Tessarin"},
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE, 0, 7, 22, 153, 30, kMultiLine, WC_EDIT,
           L"One line\r\nTwo lines\r\nThree lines\r\nFour lines"},
          {kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 7, 57, 153, 60, kCombo, WC_COMBOBOX, L""},
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL, 0, 7, 74, 70, 40, kList, WC_LISTBOX, L""},
          {kChild | BS_GROUPBOX, 0, 82, 72, 78, 58, kGroup, WC_BUTTON, L"Options"},
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 88, 82, 68, 10, kCheck, WC_BUTTON, L"Check"},
          {kChild | WS_TABSTOP | BS_AUTO3STATE, 0, 88, 94, 68, 10, kThreeState, WC_BUTTON, L"Three states"},
          {kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 88, 106, 68, 10, kRadioA, WC_BUTTON, L"Radio A"},
          {kChild | BS_AUTORADIOBUTTON, 0, 88, 118, 68, 10, kRadioB, WC_BUTTON, L"Radio B"},
          {kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 5, 118, 75, 16, kTrack, TRACKBAR_CLASS, L""},
          {kChild, 0, 7, 136, 153, 10, kProgress, PROGRESS_CLASS, L""},
          {kChild | WS_TABSTOP | WS_BORDER, 0, 7, 150, 40, 12, kBuddy, WC_EDIT, L"5"},
          {kChild, 0, 47, 150, 10, 12, kUpDown, UPDOWN_CLASS, L""},
          {kChild | WS_TABSTOP, 0, 62, 150, 98, 12, kHotKey, HOTKEY_CLASS, L""},
          {kChild | SBS_HORZ, 0, 7, 166, 153, 10, kScroll, WC_SCROLLBAR, L""},
          {kChild | SS_ETCHEDFRAME, 0, 7, 180, 153, 24, kFrame, WC_STATIC, L""},
          {kChild | WS_TABSTOP, 0, 168, 5, 155, 50, kTabs, WC_TABCONTROL, L""},
          {kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT, 0, 168, 60, 155, 50, kListView, WC_LISTVIEW, L""},
          {kChild | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 168, 115, 155, 45,
           kTree, WC_TREEVIEW, L""},
          {kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE, 0, 168, 165, 155, 22, kRich, RICHEDIT_CLASSW, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 218, 192, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 273, 192, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
          {kChild, 0, 0, 0, 0, 0, kStatus, STATUSCLASSNAMEW, L"Ready"},
      },
  };
}

// Runs while the dialog is still hidden, so these states are already set when it is first shown.
// Changing any value here changes the golden picture.
void Fill(HWND dlg) {
  HWND combo = GetDlgItem(dlg, kCombo), list = GetDlgItem(dlg, kList);
  for (const wchar_t* s : {L"First", L"Second", L"Third"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
    SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
  }
  // Selections count from zero: the combo box shows "Second", while the list highlights "First".
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  CheckDlgButton(dlg, kThreeState, BST_INDETERMINATE);
  CheckDlgButton(dlg, kRadioB, BST_CHECKED);
  SendMessageW(GetDlgItem(dlg, kTrack), TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  // The thumb stands at 7 on a scale of 0 to 10; TRUE asks for a redraw.
  SendMessageW(GetDlgItem(dlg, kTrack), TBM_SETPOS, TRUE, 7);
  SendMessageW(GetDlgItem(dlg, kProgress), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessageW(GetDlgItem(dlg, kProgress), PBM_SETPOS, 40, 0);
  // The up-down lacks UDS_SETBUDDYINT, so it leaves the buddy's text at the "5" from the template.
  SendMessageW(GetDlgItem(dlg, kUpDown), UDM_SETBUDDY, WPARAM(GetDlgItem(dlg, kBuddy)), 0);
  SendMessageW(GetDlgItem(dlg, kUpDown), UDM_SETRANGE32, 0, 10);
  // Range 0 to 100, page 20, position 30. With a page set, the furthest position is 100 - 20 + 1 =
  // 81, so 30 is kept as it is.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 20, 30, 0};
  SetScrollInfo(GetDlgItem(dlg, kScroll), SB_CTL, &si, TRUE);

  HWND tabs = GetDlgItem(dlg, kTabs);
  for (const wchar_t* s : {L"General", L"Borders", L"Channels"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(s);
    // The current count serves as the index, so each tab goes in after the last: 0, 1, then 2.
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)), LPARAM(&item));
  }

  HWND view = GetDlgItem(dlg, kListView);
  const wchar_t* columns[] = {L"Object", L"Faces"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = c == 0 ? 130 : 90;
    column.pszText = const_cast<wchar_t*>(columns[c]);
    SendMessageW(view, LVM_INSERTCOLUMNW, WPARAM(c), LPARAM(&column));
  }
  const wchar_t* rows[][2] = {{L"Sphere", L"960"}, {L"Teapot", L"6320"}};
  for (int r = 0; r < 2; ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<wchar_t*>(rows[r][0]);
    // Inserting makes the row with its first column only, and iSubItem must be zero here. The
    // second column's text follows through LVM_SETITEMTEXTW, which takes the row from WPARAM and
    // the column from iSubItem: for r = 1, "Teapot" is inserted, then "6320" is set beside it.
    SendMessageW(view, LVM_INSERTITEMW, 0, LPARAM(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<wchar_t*>(rows[r][1]);
    SendMessageW(view, LVM_SETITEMTEXTW, WPARAM(r), LPARAM(&item));
  }

  HWND tree = GetDlgItem(dlg, kTree);
  // Returns the new item's handle, which the calls below pass back as the parent of the next
  // level.
  auto add = [&](HTREEITEM parent, const wchar_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<wchar_t*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&insert)));
  };
  HTREEITEM scene = add(TVI_ROOT, L"Scene");
  add(scene, L"Sphere");
  add(scene, L"Teapot");
  // Comes after the children are added, because an item without children has nothing to expand.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(scene));

  SetDlgItemTextW(dlg, kRich, L"Rich text");
  // The focus shows in the picture, so it is put on a fixed control.
  SetFocus(GetDlgItem(dlg, IDOK));
}

// FALSE for every message leaves the work to the dialog manager. For WM_INITDIALOG it also keeps
// the manager from setting the default focus, which Fill then sets itself.
INT_PTR PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? FALSE : FALSE; }

// The dialog's whole window image (non-client area included), read back
// through its window DC, as 0xRRGGBB values row by row.
std::vector<uint32_t> Picture(HWND dlg, int& w, int& h) {
  RECT r;
  GetWindowRect(dlg, &r);
  w = int(r.right - r.left), h = int(r.bottom - r.top);
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, so pixel (x, y) is at y * w + x. At
  // 32 bits per pixel the rows need no padding, which lets the copy below run straight through.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP shot = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, shot);
  HDC window = GetWindowDC(dlg);
  BitBlt(mem, 0, 0, w, h, window, 0, 0, SRCCOPY);
  ReleaseDC(dlg, window);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  const auto* pixels = static_cast<const uint32_t*>(bits);
  // Drops the top byte, which holds no colour in a BI_RGB bitmap. The pixels belong to the bitmap,
  // so they must be copied out before it is deleted.
  for (size_t i = 0; i < out.size(); ++i) out[i] = pixels[i] & 0xFFFFFF;
  // A bitmap still selected into a device context cannot be deleted, hence this order.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(shot);
  return out;
}

TEST(GoldenDialog, EveryControlMatchesTheReferencePicture) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  const DialogTemplate t = ReferenceDialog();
  HWND dlg = CreateDialogIndirectParamW(nullptr, &t, nullptr, &PlainProc, 0);
  ASSERT_NE(dlg, nullptr);
  Fill(dlg);
  ShowWindow(dlg, SW_SHOWNORMAL);
  // RDW_UPDATENOW paints before the call returns, and the frame and child flags bring in the
  // non-client area and every control.
  RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  wintest::Pump();
  int w = 0, h = 0;
  const std::vector<uint32_t> picture = Picture(dlg, w, h);
  ASSERT_FALSE(picture.empty());
  // What the window's image holds is what the display shows.
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(dlg, w / 2, h - 3) != CLR_INVALID; }));
  for (POINT p : {POINT{3, 3}, POINT{w / 2, h / 2}, POINT{w - 4, h - 4}, POINT{w / 3, h / 5}}) {
    const uint32_t v = picture[size_t(p.y * w + p.x)];
    // The picture holds red in the high byte, a COLORREF in the low one, so the channels are taken
    // apart and rebuilt: 0x112233 becomes RGB(0x11, 0x22, 0x33), which is 0x332211.
    EXPECT_EQ(GetDisplayedPixel(dlg, int(p.x), int(p.y)), RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)) << p.x << "," << p.y;
  }

  const std::string path = std::string(TESSARIN_SOURCE_DIR) + "/tests/platform/win32/fixtures/reference-dialog.png";
  testsupport::ExpectGoldenPicture(picture, w, h, path);
  // The windows go while the display still exists, since it was declared first and is destroyed at
  // the end of the scope.
  DestroyWindow(dlg);
  wintest::DestroyAll();
}

}  // namespace
