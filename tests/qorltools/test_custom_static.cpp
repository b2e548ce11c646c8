// The markup static on the window layer, headless: the markup drawn into a
// memory bitmap and its colours read back, the anchors its links leave, a
// click on a link, and the only link forms that open anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "qorltools/framework/custom_static.h"
#include "qorltools/runtime/xexception.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// Both the control's background and the colour that Paint skips, so the two must stay equal.
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Green keeps plain text apart from red markup, blue links and grey disabled text.
constexpr COLORREF kControlText = RGB(0, 160, 0);

// The hue classes of the inks found, text being smoothed on white.
struct Inks {
  bool red = false, green = false, blue = false, grey = false;
};

// Makes DrawTextW callable from the tests, so that the drawing can go into a bitmap instead of the
// screen.
class TestStatic : public CCustomStatic {
 public:
  using CCustomStatic::DrawTextW;
  // Paints the control into a white bitmap of its size and classifies the inks.
  Inks Paint() {
    CRect r;
    GetClientRect(&r);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, r.Width(), r.Height());
    HGDIOBJ old = dc.SelectObject(bitmap.GetSafeHandle());
    GetTextSize();
    // Nothing here clears the bitmap, so the drawing itself has to lay the white background; black
    // left over would be classed as grey.
    DrawTextW(&dc, false);
    Inks inks;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) {
        const COLORREF c = ::GetPixel(dc.GetSafeHdc(), x, y);
        if (c == kWhite) continue;
        const int red = GetRValue(c), green = GetGValue(c), blue = GetBValue(c);
        // The margin of 40 accepts half-covered edges: green on white at 50 percent is about (127,
        // 207, 127), still green. A paler edge such as (242, 250, 242) falls under grey, so grey
        // may accompany coloured text, and MarkupInks does not compare it.
        if (red > green + 40 && red > blue + 40) inks.red = true;
        else if (green > red + 40 && green > blue + 40) inks.green = true;
        else if (blue > red + 40 && blue > green + 40) inks.blue = true;
        else if (std::abs(red - green) < 10 && std::abs(green - blue) < 10) inks.grey = true;
      }
    // The bitmap is destroyed before the device context, being declared after it, so it must be
    // deselected first.
    dc.SelectObject(old);
    return inks;
  }
};

// The link handlers are plain functions without a user pointer, so what they record has to live at
// file level.
std::vector<std::vector<std::string>> g_opened;
std::vector<unsigned long> g_help;
// Stands in for starting a program: it keeps the argument vector and reports success, which
// GotoURL's result then reflects.
bool RecordOpen(const std::vector<std::string>& argv) {
  g_opened.push_back(argv);
  return true;
}
void RecordHelp(unsigned long context) { g_help.push_back(context); }

class MarkupStatic : public ::testing::Test {
 protected:
  void SetUp() override {
    // A framework parent, which reflects the control's notifications.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"markup", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 200, nullptr,
                               nullptr));
    parent = owner.m_hWnd;
    // The 300 by 60 size matters: wrapping is measured against the width, and the centring test
    // expects the middle at 150.
    HWND hwnd = ::CreateWindowExW(0, WC_STATIC, L"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 60, parent, HMENU(1),
                                  nullptr, nullptr);
    // Attaches the C++ object to an already created static control, so that its messages reach
    // CCustomStatic.
    ASSERT_TRUE(control.SubclassWindow(hwnd));
    control.SetBkColor(kWhite);
    control.SetTextColor(kControlText);
    // The records outlive each test, so they are emptied before the next one counts entries.
    g_opened.clear();
    g_help.clear();
    // Installed before any link can be followed, so that no test starts a real program or help
    // viewer.
    CCustomStatic::SetLinkHandlers(&RecordOpen, &RecordHelp);
  }
  // The handlers are reset first because they are shared by all CCustomStatic objects; the control
  // goes before the window that contains it.
  void TearDown() override {
    CCustomStatic::SetLinkHandlers(nullptr, nullptr);
    control.DestroyWindow();
    owner.DestroyWindow();
    wintest::DestroyAll();
  }
  Inks Show(const wchar_t* text) {
    control.SetWindowText(text);
    return control.Paint();
  }
  // Replaces the control's text and lays it out anew, so sizes from successive calls can be
  // compared directly.
  CXSize SizeOf(const wchar_t* text) {
    control.SetWindowText(text);
    return control.GetTextSize();
  }
  CWnd owner;
  HWND parent = nullptr;
  TestStatic control;
};

struct InkCase {
  const char* name;
  const wchar_t* text;
  bool red, green, blue;
};

// Each row lists the inks that must appear and, by false, those that must not. In the nested case
// red is false because no character stands directly inside the red font: "b" is blue and "after"
// is green.
const InkCase kInkCases[] = {
    {"PlainIsTheControlColour", L"plain text", false, true, false},
    {"FontColourByName", L"<font color=\"Red\">red</font>", true, false, false},
    {"FontColourByNumbers", L"<FONT COLOR=\"255,0,0\">red</FONT>", true, false, false},
    {"TextAfterTheFontIsTheControlColour", L"<font color=\"#FF0000\">red</font> plain", true, true, false},
    // "</font>" after two nested fonts restores the start colour, not the outer font's.
    {"NestedFontsEndAtTheStart", L"<font color=\"red\"><font color=\"blue\">b</font>after</font>", false, true, true},
    // After a link inside a coloured font, the text returns to the control's colour.
    {"LinkInAColouredFontReturnsToTheControlColour",
     L"<font color=\"red\"><a href=\"http://example.com\">link</a>after</font>", false, true, true},
    {"MixedCaseTagIsText", L"<Font color=\"red\">x", false, true, false},
    {"UnknownTagIsText", L"a <q> b", false, true, false},
    {"ValueWithoutClosingQuoteIsNotApplied", L"<font color=\"red>x", false, true, false},
};

class MarkupInks : public MarkupStatic, public ::testing::WithParamInterface<InkCase> {};

TEST_P(MarkupInks, DrawTheColoursTheMarkupSays) {
  const InkCase& c = GetParam();
  const Inks inks = Show(c.text);
  EXPECT_EQ(inks.red, c.red);
  EXPECT_EQ(inks.green, c.green);
  EXPECT_EQ(inks.blue, c.blue);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupInks, ::testing::ValuesIn(kInkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkupStatic, TagsLineBreaksAndFontsChangeTheMeasuredSize) {
  // The reference for the comparisons below; they use relations and not pixel counts, so they do
  // not depend on the installed font's exact metrics.
  const CXSize plain = SizeOf(L"abcdef");
  EXPECT_GT(SizeOf(L"<b>abcdef</b>").cx, plain.cx);
  EXPECT_EQ(SizeOf(L"<B>abcdef</B>").cx, SizeOf(L"<b>abcdef</b>").cx);
  EXPECT_EQ(SizeOf(L"</b>abcdef").cx, plain.cx);  // a closing tag alone changes nothing
  EXPECT_GT(SizeOf(L"<font size=\"6\">abcdef</font>").cy, plain.cy);
  const CXSize broken = SizeOf(L"abc<br>def");
  EXPECT_GT(broken.cy, plain.cy);
  // A newline character and the br tag must break the line in the same way, giving equal heights
  // and widths.
  EXPECT_EQ(SizeOf(L"abc\ndef").cy, broken.cy);
  EXPECT_EQ(SizeOf(L"abc\ndef").cx, broken.cx);
  // A face name longer than the font record holds is cut, not overrun.
  EXPECT_GT(SizeOf(L"<font face=\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop\">abc</font>").cx, 0);
  // Words wrap inside the width; a word wider than the control goes on.
  EXPECT_GT(SizeOf(L"word word word word word word word word word word word word word word").cy, plain.cy);
  // What counts here is that the layout ends. A loop that kept moving the oversized word to a
  // fresh line would never return.
  EXPECT_GT(SizeOf(L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW x").cy, 0);
}

TEST_F(MarkupStatic, LinksLeaveAnchorsOnlyWhileEnabled) {
  // The blanks around the address are deliberate: the anchor's target must come back without them.
  control.SetWindowText(L"see <a href=\" http://example.com/a \">the page</a> now");
  // The layout pass records the anchors, so it has to run before they are counted or read.
  control.GetTextSize();
  // Asserted and not merely expected, because the lines below read anchor 0.
  ASSERT_EQ(control.GetAnchorCount(), 1u);
  EXPECT_EQ(control.GetAnchorTarget(0), CXTString<wchar_t>(L"http://example.com/a"));
  EXPECT_GT(control.GetAnchor(0).left, 0);
  // With one anchor, 0 is the last valid index; an index equal to the count throws.
  EXPECT_THROW(control.GetAnchorTarget(1), CXInvalidArgException);

  control.EnableWindow(FALSE);
  // The disabled state takes effect at the next drawing, which uses grey and leaves no anchors;
  // drawing again after enabling brings back both the blue and the anchor.
  const Inks disabled = control.Paint();
  EXPECT_EQ(control.GetAnchorCount(), 0u);
  EXPECT_FALSE(disabled.blue);
  EXPECT_TRUE(disabled.grey);
  control.EnableWindow(TRUE);
  EXPECT_TRUE(control.Paint().blue);
  EXPECT_EQ(control.GetAnchorCount(), 1u);
}

TEST_F(MarkupStatic, ACentredTextMovesItsAnchors) {
  control.SetWindowText(L"<a href=\"http://example.com\">x</a>");
  control.GetTextSize();
  const CRect left = control.GetAnchor(0);
  control.SetFlags(CCustomStatic::kCenterHorizontally);
  // The text is set again after the flag so that the next GetTextSize lays it out centred.
  control.SetWindowText(L"<a href=\"http://example.com\">x</a>");
  control.GetTextSize();
  const CRect centred = control.GetAnchor(0);
  // Half of the control's 300 pixels, with 2 pixels of tolerance for rounding.
  EXPECT_NEAR((centred.left + centred.right) / 2, 150, 2);
  EXPECT_LT(left.left, centred.left);
}

TEST_F(MarkupStatic, ClickingALinkOpensItsTarget) {
  control.SetWindowText(L"go <a href=\"https://example.com/x?a=1\">here</a>");
  control.GetTextSize();
  ASSERT_EQ(control.GetAnchorCount(), 1u);
  const CRect anchor = control.GetAnchor(0);
  // Anchors are in client coordinates, whereas the simulated click takes a screen position, hence
  // the conversion that follows.
  POINT p{(anchor.left + anchor.right) / 2, (anchor.top + anchor.bottom) / 2};
  ::ClientToScreen(control.m_hWnd, &p);
  wintest::Click(p);
  // Lets the queued mouse messages reach the control before the result is checked.
  wintest::Pump();
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], (std::vector<std::string>{"xdg-open", "https://example.com/x?a=1"}));
  // A click beside the link opens nothing.
  ::ClientToScreen(control.m_hWnd, &(p = POINT{1, 1}));
  wintest::Click(p);
  wintest::Pump();
  // The count is still 1 from the first click, since the list was not cleared in between.
  EXPECT_EQ(g_opened.size(), 1u);
}

struct TargetCase {
  const wchar_t* target;
  const char* opened;  // the argument given to the opener; null when refused
};

// The scheme matches in either case, but the target is passed on as written, a blank included. For
// explore:, a directory opens itself and a file opens its folder, so /etc/passwd gives /etc;
// relative or absent paths are refused. These rows need /tmp and /etc/passwd to exist on the test
// machine.
const TargetCase kTargetCases[] = {
    {L"http://example.com", "http://example.com"},
    {L"HTTPS://example.com/a b", "HTTPS://example.com/a b"},
    {L"mailto:someone@example.com", "mailto:someone@example.com"},
    {L"explore:/tmp", "/tmp"},
    {L"explore:/etc/passwd", "/etc"},
    {L"explore:relative/path", nullptr},
    {L"explore:/no/such/file/anywhere", nullptr},
    {L"/usr/bin/xterm", nullptr},
    {L"file:///bin/sh", nullptr},
    {L"javascript:alert(1)", nullptr},
    {L"-e http://example.com", nullptr},
    {L"http://example.com/\n--help", nullptr},
    {L"", nullptr},
};

TEST_F(MarkupStatic, OnlySafeTargetsOpenAndThenWithAnArgumentVector) {
  for (const TargetCase& c : kTargetCases) {
    // Emptied for each row, so that an entry can only come from the target under test.
    g_opened.clear();
    const bool opened = CCustomStatic::GotoURL(CXTString<wchar_t>(c.target), SW_SHOW);
    const std::string shown = std::string(XCW2A(c.target, xEncodingUtf8));
    if (c.opened == nullptr) {
      EXPECT_FALSE(opened) << shown;
      EXPECT_TRUE(g_opened.empty()) << shown;
    } else {
      EXPECT_TRUE(opened) << shown;
      // A failure here ends the whole test, not just this row, because the next line reads element
      // 0.
      ASSERT_EQ(g_opened.size(), 1u) << shown;
      EXPECT_EQ(g_opened[0], (std::vector<std::string>{"xdg-open", c.opened})) << shown;
    }
  }
}

TEST_F(MarkupStatic, HelpTargetsAskForTheirContextNumber) {
  EXPECT_TRUE(CCustomStatic::GotoURL(CXTString<wchar_t>(L"hlp:1234"), SW_SHOW));
  EXPECT_FALSE(CCustomStatic::GotoURL(CXTString<wchar_t>(L"hlp:abc"), SW_SHOW));
  // Only the numeric target reaches the help handler; "abc" is refused without a call, and neither
  // one goes to the opener.
  EXPECT_EQ(g_help, (std::vector<unsigned long>{1234}));
  EXPECT_TRUE(g_opened.empty());
}

}  // namespace
