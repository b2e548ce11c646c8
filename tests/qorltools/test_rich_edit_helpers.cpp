// The rich-edit helpers on the window layer's rich-edit control (loading
// RTF and plain text, reading it back, measuring and rendering) and the
// slider over a patterned parent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/mfc/file_dialog.h"
#include "qorltools/framework/rich_edit_helpers.h"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/qorltools/striped_window_support.h"

namespace {

// Each test gets a fresh top-level window with a rich edit in it. The helpers are judged by what
// the control then holds, read back through Text() and BoldAt(), and by their return values, whose
// meaning differs between helpers.
class RichEditHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    top = wintest::MakeTopLevel();
    parent.Attach(top);
    ASSERT_TRUE(CreateRichEdit(ctrl, &parent));
  }
  void TearDown() override {
    ctrl.DestroyWindow();
    // The wrapper gives up the handle before the window is destroyed, since the window was made by
    // the test support and only attached here.
    parent.Detach();
    wintest::DestroyAll();
    wintest::Pump();
  }
  std::wstring Text() const { return ctrl.GetTextRange(0, ctrl.GetTextLength()); }
  bool BoldAt(long at) {
    // This moves the selection, so a test that depends on the selection must set it again after
    // asking.
    ctrl.SetSel(at, at + 1);
    CHARFORMATW format{};
    format.dwMask = CFM_BOLD;
    ctrl.GetSelectionCharFormat(format);
    return (format.dwEffects & CFE_BOLD) != 0;
  }
  std::string WriteFile(const char* name, const std::string& bytes) {
    // The process id in front of the name keeps test programs running side by side from sharing a
    // file.
    const std::string path = (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
    std::ofstream(path, std::ios::binary) << bytes;
    files.push_back(path);
    return path;
  }
  // Runs after TearDown, when the control is already gone, and also removes the files of a test
  // that stopped at a failed assertion.
  ~RichEditHelpersTest() override {
    for (const std::string& f : files) std::remove(f.c_str());
  }
  HWND top = nullptr;
  CWnd parent;
  CCustomRichEditCtrl ctrl;
  std::vector<std::string> files;
};

TEST(RichEditHeader, EndsWithinTheFirstElevenCharacters) {
  // The header is five characters long, so with n characters before it the last one is at index n
  // + 4: six before give 10, the last index allowed, and seven give 11. What comes before need not
  // be blank, and the letters must be lower case.
  struct Case {
    const char* text;
    bool rtf;
  } cases[] = {
      {"{\\rtf1 x}", true},     {"      {\\rtf1 x}", true},  // six before: ends at 10
      {"       {\\rtf1 x}", false},                          // seven before: ends at 11
      {"{\\rt", false},         {"", false},           {"plain {\\rtf", true},
      {"{\\RTF1 x}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRtfHeader(c.text, int(std::strlen(c.text))), c.rtf) << c.text;
    // The narrow and wide overloads must agree. Widening character by character is enough because
    // the cases are plain ASCII.
    const std::wstring wide(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(IsRtfHeader(wide.c_str(), int(wide.size())), c.rtf) << c.text;
  }
  // A null text is answered with false even when the length claims five characters. The cast picks
  // the narrow overload.
  EXPECT_FALSE(IsRtfHeader(static_cast<const char*>(nullptr), 5));
}

TEST_F(RichEditHelpersTest, CreatesAReadOnlyRichTextChild) {
  EXPECT_EQ(::GetParent(ctrl.m_hWnd), top);
  EXPECT_NE(ctrl.GetStyle() & ES_READONLY, 0u);
  EXPECT_NE(ctrl.GetStyle() & ES_MULTILINE, 0u);
  EXPECT_NE(ctrl.GetExStyle() & WS_EX_TRANSPARENT, 0u);
  EXPECT_EQ(ctrl.GetTextMode() & TM_RICHTEXT, TM_RICHTEXT);
}

TEST_F(RichEditHelpersTest, AutomaticFormatFollowsTheHeader) {
  // Formatted text when the header starts the text, the raw text with more
  // than six characters before it.
  EXPECT_GT(SetTxtToRichEdit(ctrl, L"{\\rtf1 {\\b bold} rest}", RICHTEXT_AUTO), 0);
  EXPECT_EQ(Text(), L"bold rest");
  EXPECT_TRUE(BoldAt(0));
  // Index 6 lies in "rest", after the bold group has closed.
  EXPECT_FALSE(BoldAt(6));

  // Seven characters before the header put its end at index 11, so the text is taken as plain. The
  // return value is then the number of characters, and the braces stay visible.
  const CXTString<wchar_t> late(L"1234567{\\rtf1 {\\b bold}}");
  EXPECT_EQ(SetTxtToRichEdit(ctrl, late, RICHTEXT_AUTO), late.GetLength());
  EXPECT_EQ(Text(), L"1234567{\\rtf1 {\\b bold}}");

  EXPECT_EQ(SetRtfTxtToRichEdit(ctrl, "{\\rtf1 {\\b narrow}}", RICHTEXT_AUTO), 1);
  EXPECT_EQ(Text(), L"narrow");
  EXPECT_TRUE(BoldAt(0));
  EXPECT_EQ(SetRtfTxtToRichEdit(ctrl, "", RICHTEXT_PLAIN), 0);
}

TEST_F(RichEditHelpersTest, TextRoundTripsAsRtfAndPlainText) {
  // The escape stands for one character, so the plain text has six: four for the first word, a
  // space and the bold B at index 5.
  ASSERT_EQ(SetRtfTxtToRichEdit(ctrl, "{\\rtf1 caf\\'e9 {\\b B}}", RICHTEXT_RTF), 1);
  CXTString<char> rtf;
  EXPECT_GT(GetRtfTxtFromRichEdit(ctrl, rtf, RICHTEXT_AUTO), 0);
  // Asking for the automatic format when reading back yields RTF, which this header check
  // confirms.
  EXPECT_TRUE(IsRtfHeader(static_cast<const char*>(rtf), rtf.GetLength()));
  CXTString<wchar_t> plain;
  EXPECT_EQ(GetTxtFromRichEdit(ctrl, plain, RICHTEXT_PLAIN), 6);
  EXPECT_STREQ(static_cast<const wchar_t*>(plain), L"caf\u00e9 B");
  CXTString<wchar_t> wideRtf;
  EXPECT_GT(GetTxtFromRichEdit(ctrl, wideRtf, RICHTEXT_RTF), 0);
  // Emptied first, so what is found afterwards can come only from the RTF that was read out.
  ctrl.SetWindowText(L"");
  EXPECT_EQ(SetTxtToRichEdit(ctrl, wideRtf, RICHTEXT_AUTO), 1);
  EXPECT_EQ(Text(), L"caf\u00e9 B");
  EXPECT_TRUE(BoldAt(5));
}

TEST_F(RichEditHelpersTest, HelpersAnswerNothingWithoutAWindow) {
  CCustomRichEditCtrl none;
  // The strings start with content, so finding rtf empty below shows that the helper cleared it
  // rather than left it alone.
  CXTString<char> rtf("x");
  CXTString<wchar_t> wide(L"x");
  EXPECT_EQ(SetRtfTxtToRichEdit(none, "{\\rtf1 a}", RICHTEXT_AUTO), 0);
  EXPECT_EQ(SetTxtToRichEdit(none, L"a", RICHTEXT_PLAIN), 0);
  EXPECT_EQ(GetRtfTxtFromRichEdit(none, rtf, RICHTEXT_AUTO), 0);
  EXPECT_TRUE(rtf.IsEmpty());
  EXPECT_EQ(GetTxtFromRichEdit(none, wide, RICHTEXT_PLAIN), 0);
  // The device context is a working one, so the empty answers come from the missing control alone.
  CClientDC dc(&parent);
  EXPECT_EQ(GetRTFHeight(none, dc, "{\\rtf1 a}", 100), CSize(0, 0));
  EXPECT_EQ(DrawRTFToDC(&dc, none, CSize(100, 100), false, CRect(0, 0, 0, 0)), CSize(0, 0));
  CBitmap bitmap;
  EXPECT_FALSE(DrawRTFToBitmap(bitmap, none, dc, "{\\rtf1 a}", CSize(100, 0), RGB(255, 255, 255), CRect(0, 0, 0, 0)));
}

TEST_F(RichEditHelpersTest, FitKeepsTheLineCountAtTheNarrowestWidth) {
  CClientDC dc(&parent);
  const CXTString<char> rtf("{\\rtf1 one two three four five six seven eight nine ten}");
  // The text fits on one line within 2000, so the height is that of one line and the width shrinks
  // to what that line needs.
  const CSize wide = GetRTFHeight(ctrl, dc, rtf, 2000);
  ASSERT_GT(wide.cy, 0);
  EXPECT_LT(wide.cx, 2000);  // one line, as narrow as the line
  // No text is passed here: the call works on what GetRTFHeight left in the control. The height of
  // 10000 leaves room for further lines, so a wrap would show as a larger cy.
  const CSize atWidth = DrawRTFToDC(&dc, ctrl, CSize(wide.cx + 6, 10000), false, CRect(0, 0, 0, 0));
  EXPECT_EQ(atWidth.cy, wide.cy);  // still one line at the fitted width
  // At 120 the ten words wrap, so the result is taller, and the fitted width must stay within the
  // limit.
  const CSize narrow = GetRTFHeight(ctrl, dc, rtf, 120);
  EXPECT_GT(narrow.cy, wide.cy);
  EXPECT_LE(narrow.cx, 120);
  EXPECT_EQ(GetRTFHeight(ctrl, dc, "", 100), CSize(0, 0));
}

TEST_F(RichEditHelpersTest, BitmapsAreFittedDrawnAndRefusedWhenOccupiedOrEmpty) {
  CClientDC dc(&parent);
  const CXTString<char> rtf("{\\rtf1 {\\b Fitted} text for the bitmap}");
  CBitmap fitted;
  // A size of zero asks for a bitmap fitted to the text. The margins are left 2, top 3, right 4
  // and bottom 5, which add 6 to the width and 8 to the height.
  ASSERT_TRUE(DrawRTFToBitmap(fitted, ctrl, dc, rtf, CSize(0, 0), RGB(255, 255, 255), CRect(2, 3, 4, 5)));
  BITMAP info{};
  fitted.GetBitmap(&info);
  const CSize fit = GetRTFHeight(ctrl, dc, rtf, 200);
  EXPECT_EQ(info.bmWidth, fit.cx + 6);
  EXPECT_EQ(info.bmHeight, fit.cy + 8);
  // Ink on the background inside the margins, none in the margin.
  CDC memory;
  memory.CreateCompatibleDC(&dc);
  HGDIOBJ previous = memory.SelectObject(fitted.m_hObject);
  int ink = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      // The mask drops the top byte, leaving the three colour bytes that RGB() builds.
      if ((memory.GetPixel(x, y) & 0xFFFFFF) == RGB(255, 255, 255)) continue;
      ++ink;
      EXPECT_GE(x, 2);
      EXPECT_GE(y, 3);
    }
  // A bitmap can be selected into one device context at a time, so it is released before it is
  // handed to the helper again.
  memory.SelectObject(previous);
  // The margin checks above run only for pixels that differ from the background, so a blank bitmap
  // would pass them; this count rules that out.
  EXPECT_GT(ink, 0);

  EXPECT_FALSE(DrawRTFToBitmap(fitted, ctrl, dc, rtf, CSize(0, 0), 0, CRect(0, 0, 0, 0)));  // occupied
  CBitmap bad;
  ctrl.SetWindowText(L"");
  EXPECT_FALSE(DrawRTFToBitmap(bad, ctrl, dc, "", CSize(50, 20), 0, CRect(0, 0, 0, 0)));  // nothing drawn
  // A refused call leaves the bitmap without an object, so it could still be used for another
  // attempt.
  EXPECT_EQ(bad.m_hObject, nullptr);

  // Without a control: a temporary one under the thread's main window.
  ::ShowWindow(top, SW_SHOW);
  CBitmap own;
  EXPECT_TRUE(DrawRTFToBitmap(own, "{\\rtf1 alone}", CSize(80, 30), RGB(0, 0, 255)));
  own.GetBitmap(&info);
  // A size that is given is taken as it is, not fitted to the text.
  EXPECT_EQ(info.bmWidth, 80);
  EXPECT_EQ(info.bmHeight, 30);
}

TEST_F(RichEditHelpersTest, TheImportAsksForTheFileInTheOpenDialogAndCancelLoadsNothing) {
  const std::string rtf = WriteFile("import.rtf", "{\\rtf1 {\\b bold} plain}");
  dlgtest::CScriptOwner owner;
  // The owner runs the queued steps while the import waits in its dialog, so each step has to be
  // queued before the call that opens it.
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 500, nullptr,
                             nullptr));
  std::wstring title;
  // The dialog's title, then the path typed and confirmed.
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    // Stored now and compared after the import, because the dialog is gone by then.
    title = dlgtest::WindowTextOf(dialog);
    ::SetDlgItemTextW(dialog, IDC_FILE_NAME, std::wstring(rtf.begin(), rtf.end()).c_str());
    ::SetFocus(::GetDlgItem(dialog, IDC_FILE_NAME));
    wintest::Tap(VK_RETURN);
  });
  EXPECT_EQ(LoadTxtInRichEdit(&owner, ctrl, 1), 1);
  EXPECT_EQ(title, L"Select a text to import");
  EXPECT_EQ(Text(), L"bold plain");
  EXPECT_TRUE(BoldAt(0));
  owner.steps.push_back([] { wintest::Tap(VK_ESCAPE); });
  // Cancelling answers 0 and leaves the text of the first import in place.
  EXPECT_EQ(LoadTxtInRichEdit(&owner, ctrl, 1), 0);
  EXPECT_EQ(Text(), L"bold plain");
  owner.DestroyWindow();
}

TEST_F(RichEditHelpersTest, FilesLoadAsRtfOrTextAndHostileRtfShowsOnlyItsText) {
  ctrl.SetWindowText(L"kept");
  // The return value is 1 although nothing was loaded, so the text has to be looked at to tell the
  // cases apart.
  EXPECT_EQ(LoadTxtFileInRichEdit(L"/nonexistent/gone.txt", ctrl, 1), 1);
  EXPECT_EQ(Text(), L"kept");
  const std::string empty = WriteFile("empty.txt", "");
  const std::wstring emptyPath(empty.begin(), empty.end());
  // The last argument decides what an empty file does: with 0 the old text stays, with 1 it is
  // cleared. A missing file keeps the text even with 1.
  EXPECT_EQ(LoadTxtFileInRichEdit(emptyPath.c_str(), ctrl, 0), 1);
  EXPECT_EQ(Text(), L"kept");
  EXPECT_EQ(LoadTxtFileInRichEdit(emptyPath.c_str(), ctrl, 1), 1);
  EXPECT_EQ(Text(), L"");

  const std::string text = WriteFile("lines.txt", "first\r\nsecond");
  EXPECT_EQ(LoadTxtFileInRichEdit(std::wstring(text.begin(), text.end()).c_str(), ctrl, 1), 1);
  // The line break of two characters becomes a single carriage return, and one more ends the text
  // although the file has none there.
  EXPECT_EQ(Text(), L"first\rsecond\r");

  // Objects, pictures and field instructions are not shown; a truncated
  // escape at the end stops the reading.
  const std::string rtf = WriteFile("note.RTF",
                                    "{\\rtf1 {\\b Hi}{\\object {\\*\\objdata 0102}}{\\pict ff00}"
                                    "{\\field{\\*\\fldinst HYPERLINK \"file:///etc\"}{\\fldrslt link}}"
                                    "{\\field{\\fldinst INCLUDETEXT \"/etc/passwd\"}{\\fldrslt  two}} end\\'4");
  EXPECT_EQ(LoadTxtFileInRichEdit(std::wstring(rtf.begin(), rtf.end()).c_str(), ctrl, 1), 1);
  // "Hi" is followed by nothing from the object and the picture, then by the two field results.
  // The first space after the second result's keyword only ends the keyword; the next one is text,
  // hence " two". The cut escape adds nothing after " end".
  EXPECT_EQ(Text(), L"Hilink two end");
  EXPECT_TRUE(BoldAt(0));
}

}  // namespace

namespace {

TEST(CustomSlider, ShowsItsParentsPixelsAroundItsOwnChannelAndThumb) {
  CStripedWnd parent(RGB(255, 0, 0), RGB(0, 0, 255));
  ASSERT_TRUE(parent.Make(CRect(0, 0, 300, 120)));
  parent.UpdateWindow();
  // Two sliders: each keeps its own thumb rectangle.
  CCustomSlider first, second;
  ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE, CRect(20, 10, 220, 50), &parent, 1));
  ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, CRect(20, 60, 120, 100), &parent, 2));
  first.SetRange(0, 100);
  second.SetRange(0, 100);
  first.SetPos(10);
  second.SetPos(90);
  // Painting is forced here, before the thumb rectangles and pixels are read; a queued repaint
  // would come too late for them.
  for (CCustomSlider* s : {&first, &second}) s->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Range positions 10 and 90 on sliders of different widths put the thumbs apart, so a rectangle
  // shared between the two would show up as equal.
  EXPECT_NE(first.GetThumbRect(), second.GetThumbRect());
  RECT thumb{};
  first.SendMessage(TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  // The stored rectangle must match what the control itself reports.
  EXPECT_EQ(first.GetThumbRect(), CRect(thumb));

  CClientDC dc(&first);
  // Away from the channel and thumb: the parent's stripes (the slider sits
  // at x = 20 in its parent).
  for (int x : {2, 5, 190})
    EXPECT_EQ(dc.GetPixel(x, 2) & 0xFFFFFF, parent.Stripe(x + 20)) << x;
  // The thumb's inside is the button face, its frame light and dark.
  const CRect t = first.GetThumbRect();
  EXPECT_EQ(dc.GetPixel(t.CenterPoint().x, t.CenterPoint().y) & 0xFFFFFF, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc.GetPixel(t.left, t.top) & 0xFFFFFF, GetSysColor(COLOR_BTNHIGHLIGHT));
  // Right and bottom lie just outside the rectangle, so the last pixel of the frame is one less in
  // each direction.
  EXPECT_EQ(dc.GetPixel(t.right - 1, t.bottom - 1) & 0xFFFFFF, GetSysColor(COLOR_BTNSHADOW));
  // The children go before the parent, while their wrappers still hold live windows.
  first.DestroyWindow();
  second.DestroyWindow();
  parent.DestroyWindow();
  wintest::Pump();
}

}  // namespace
