// Rich edit controls: plain text and RTF streamed in and out, character
// formats of the selection, and formatting into a device context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/win32/notify_recorder.h"
#include "platform/mfc/rich_edit_classes.h"
#include "platform/win32/gdi.h"
#include "platform/win32/rich_edit.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// A stream over a byte string: read from its start, or appended to.
struct Bytes {
  std::string data;
  size_t at = 0;
  LONG pieces = 0;
  DWORD failWith = 0;
};
DWORD ReadBytes(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  auto* b = reinterpret_cast<Bytes*>(cookie);
  if (b->failWith != 0) return b->failWith;
  const size_t n = std::min(size_t(size), std::min<size_t>(b->data.size() - b->at, 7));  // in small pieces
  std::memcpy(buffer, b->data.data() + b->at, n);
  b->at += n;
  *done = LONG(n);
  ++b->pieces;
  return 0;
}
DWORD WriteBytes(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  auto* b = reinterpret_cast<Bytes*>(cookie);
  b->data.append(reinterpret_cast<const char*>(buffer), size_t(size));
  *done = size;
  return 0;
}

class RichEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 310, 210), CWnd::FromHandle(parent.hwnd), 50));
  }
  void TearDown() override {
    edit.DestroyWindow();
    DestroyAll();
  }
  long In(const std::string& bytes, int format) {
    Bytes b{bytes};
    EDITSTREAM s{DWORD_PTR(&b), 0, &ReadBytes};
    return edit.StreamIn(format, s);
  }
  std::string Out(int format) {
    Bytes b;
    EDITSTREAM s{DWORD_PTR(&b), 0, &WriteBytes};
    edit.StreamOut(format, s);
    return b.data;
  }
  std::wstring Text() {
    std::wstring t(size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
    t.resize(size_t(GetWindowTextW(edit, t.data(), int(t.size()))));
    return t;
  }
  CHARFORMATW FormatOf(long a, long b) {
    edit.SetSel(a, b);
    CHARFORMATW f{};
    edit.GetSelectionCharFormat(f);
    return f;
  }

  NotifyParent parent;
  CRichEditCtrl edit;
};

TEST_F(RichEdits, PlainTextStreamsInAndOutInEachEncoding) {
  struct Case {
    const char* name;
    int format;
    std::string bytes;
    std::wstring text;
  };
  std::string wide(std::wstring(L"caf\u00e9 \u20ac").size() * sizeof(wchar_t), '\0');
  std::memcpy(wide.data(), L"caf\u00e9 \u20ac", wide.size());
  const Case cases[] = {
      {"latin-1", int(SF_TEXT), "caf\xe9\r\nnext", L"caf\u00e9\r\nnext"},
      {"utf-8", int(SF_TEXT | SF_USECODEPAGE | (CP_UTF8 << 16)), "caf\xc3\xa9 \xe2\x82\xac", L"caf\u00e9 \u20ac"},
      {"wide characters", int(SF_TEXT | SF_UNICODE), wide, L"caf\u00e9 \u20ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long characters = long(c.text.size());
    for (size_t i = 0; i + 1 < c.text.size(); ++i) characters -= c.text.compare(i, 2, L"\r\n") == 0;
    EXPECT_EQ(In(c.bytes, c.format), characters);  // a paragraph mark is one character
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Out(c.format), c.bytes);
  }
  // A paragraph counts as one character between positions.
  In("ab\r\ncd", SF_TEXT);
  EXPECT_EQ(edit.GetTextLengthEx(), 5);
  EXPECT_EQ(edit.GetTextLengthEx(GTL_USECRLF), 6);
  EXPECT_EQ(edit.GetTextRange(3, 5), L"cd");
  // With SFF_SELECTION the stream replaces the selection only.
  edit.SetSel(1, 2);
  In("XY", int(SF_TEXT | SFF_SELECTION));
  EXPECT_EQ(Text(), L"aXY\r\ncd");
  edit.SetSel(1, 3);
  EXPECT_EQ(Out(int(SF_TEXT | SFF_SELECTION)), "XY");
}

TEST_F(RichEdits, RtfCarriesTextAndCharacterFormats) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern Courier New;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Tool;}"
      "\\pard\\f0\\fs24 plain \\b bold\\b0  \\i\\cf1 red\\i0\\cf0\\par\r\n"
      "\\f1 mono \\u8364? \\'e9 \\{x\\}\\par\r\n}";
  EXPECT_GT(In(rtf, SF_RTF), 0);
  EXPECT_EQ(Text(), L"plain bold red\r\nmono \u20ac \u00e9 {x}");
  CHARFORMATW f = FormatOf(0, 5);  // "plain"
  EXPECT_TRUE(f.dwMask & CFM_BOLD);
  EXPECT_FALSE(f.dwEffects & CFE_BOLD);
  EXPECT_EQ(f.yHeight, 240);
  EXPECT_STREQ(f.szFaceName, L"Arial");
  f = FormatOf(6, 10);  // "bold"
  EXPECT_TRUE(f.dwEffects & CFE_BOLD);
  f = FormatOf(11, 14);  // "red"
  EXPECT_TRUE(f.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(f.dwEffects & CFE_AUTOCOLOR);
  EXPECT_EQ(f.crTextColor, RGB(255, 0, 0));
  f = FormatOf(15, 19);  // "mono"
  EXPECT_STREQ(f.szFaceName, L"Courier New");
  f = FormatOf(0, 10);  // plain and bold together: the bold bit is not common
  EXPECT_FALSE(f.dwMask & CFM_BOLD);
  EXPECT_TRUE(f.dwMask & CFM_SIZE);
  // What goes out comes back the same, text and formats.
  const std::string written = Out(SF_RTF);
  ASSERT_EQ(written.compare(0, 5, "{\\rtf"), 0);
  edit.SetWindowText(L"");
  EXPECT_GT(In(written, SF_RTF), 0);
  EXPECT_EQ(Text(), L"plain bold red\r\nmono \u20ac \u00e9 {x}");
  EXPECT_TRUE(FormatOf(6, 10).dwEffects & CFE_BOLD);
  EXPECT_EQ(FormatOf(11, 14).crTextColor, RGB(255, 0, 0));
  EXPECT_STREQ(FormatOf(15, 19).szFaceName, L"Courier New");
  // Parameters past any sensible size load as large ones (a character past the range as "?", its
  // fallback "b" passed over), and unknown words are passed over with their space.
  EXPECT_EQ(In("{\\rtf1 \\fs99999999999999999999 a\\u99999999999 b\\cf999999999999999999 c\\zzz d}", SF_RTF), 4);
  EXPECT_EQ(Text(), L"a?cd");
  // Bytes that are no RTF load as plain text; a failing stream loads nothing and says why.
  EXPECT_EQ(In("just text", SF_RTF), 9);
  EXPECT_EQ(Text(), L"just text");
  Bytes failing{"{\\rtf1 x}"};
  failing.failWith = 77;
  EDITSTREAM s{DWORD_PTR(&failing), 0, &ReadBytes};
  EXPECT_EQ(edit.StreamIn(SF_RTF, s), 0);
  EXPECT_EQ(s.dwError, 77u);
  EXPECT_EQ(Text(), L"");
}

TEST_F(RichEdits, SelectionFormatsApplyToTheRangeOrToWhatIsTypedNext) {
  edit.SetWindowText(L"one two");
  CHARFORMATW bold{};
  bold.dwMask = CFM_BOLD;
  bold.dwEffects = CFE_BOLD;
  edit.SetSel(4, 7);
  EXPECT_TRUE(edit.SetSelectionCharFormat(bold));
  EXPECT_TRUE(FormatOf(4, 7).dwEffects & CFE_BOLD);
  EXPECT_FALSE(FormatOf(0, 3).dwEffects & CFE_BOLD);
  // An empty selection sets the format of the text typed there.
  edit.SetSel(3, 3);
  CHARFORMATW red{};
  red.dwMask = CFM_COLOR;
  red.crTextColor = RGB(200, 0, 0);
  edit.SetSelectionCharFormat(red);
  SendMessageW(edit, WM_CHAR, L'!', 0);
  EXPECT_EQ(Text(), L"one! two");
  EXPECT_EQ(FormatOf(3, 4).crTextColor, RGB(200, 0, 0));
  EXPECT_TRUE(FormatOf(0, 3).dwEffects & CFE_AUTOCOLOR);
  // The whole text at once, and the paragraph alignment.
  CHARFORMATW size{};
  size.cbSize = sizeof(size);
  size.dwMask = CFM_SIZE;
  size.yHeight = 400;
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&size));
  EXPECT_EQ(FormatOf(0, 8).yHeight, 400);
  PARAFORMAT para{};
  para.dwMask = PFM_ALIGNMENT;
  para.wAlignment = PFA_CENTER;
  EXPECT_TRUE(edit.SetParaFormat(para));
  PARAFORMAT back{};
  edit.GetParaFormat(back);
  EXPECT_EQ(back.wAlignment, PFA_CENTER);
  // The text mode changes only while the control is empty.
  EXPECT_NE(edit.SetTextMode(TM_PLAINTEXT), 0);
  edit.SetWindowText(L"");
  EXPECT_EQ(edit.SetTextMode(TM_RICHTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE), 0);
  EXPECT_EQ(edit.GetTextMode(), UINT(TM_RICHTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE));
}

TEST_F(RichEdits, FormattingIntoADeviceContextMeasuresAndDraws) {
  edit.SetWindowText(L"The quick brown fox jumps over the lazy dog again and again");
  const int width = 200, height = 200;
  wintest::Canvas canvas(width, height);
  HDC dc = canvas.dc;
  void* bits = canvas.bits;
  RECT all{0, 0, width, height};
  FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  const int twipsX = 1440 / GetDeviceCaps(dc, LOGPIXELSX), twipsY = 1440 / GetDeviceCaps(dc, LOGPIXELSY);
  const long length = edit.GetTextLengthEx();
  const auto format = [&](int w, int h, BOOL render, FORMATRANGE* out) {
    FORMATRANGE fr{dc, dc, RECT{0, 0, w * twipsX, h * twipsY}, RECT{0, 0, w * twipsX, h * twipsY}, CHARRANGE{0, -1}};
    const long fitted = edit.FormatRange(&fr, render);
    edit.FormatRange(nullptr, FALSE);
    *out = fr;
    return fitted;
  };
  FORMATRANGE wide, narrow, low;
  EXPECT_EQ(format(2000, 2000, FALSE, &wide), length);
  EXPECT_EQ(format(100, 2000, FALSE, &narrow), length);
  EXPECT_GT(narrow.rc.bottom, 2 * wide.rc.bottom);  // more lines when narrow
  EXPECT_LT(format(100, 20, FALSE, &low), length);  // the height runs out first
  EXPECT_LE(low.rc.bottom, 20 * twipsY);
  // Rendering draws the text in the rectangle and nowhere below it.
  format(width, height, TRUE, &wide);
  const auto* px = static_cast<const uint32_t*>(bits);
  int dark = 0, below = 0;
  const int usedRows = int(wide.rc.bottom / twipsY);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t p = px[size_t(y) * width + size_t(x)] & 0xFFFFFF;
      if (p != 0xFFFFFF) (y < usedRows + 1 ? dark : below)++;
    }
  EXPECT_GT(dark, 100);
  EXPECT_EQ(below, 0);
}

TEST_F(RichEdits, ParagraphFormatsBelongToTheParagraphsOfTheSelection) {
  edit.SetWindowText(L"one\r\ntwo\r\nthree");
  auto paraOf = [&](long a, long b) {
    edit.SetSel(a, b);
    PARAFORMAT p{};
    p.cbSize = sizeof(p);
    edit.GetParaFormat(p);
    return p;
  };
  // From inside "one" to inside "two": both paragraphs, not "three".
  edit.SetSel(1, 5);
  PARAFORMAT numbered{};
  numbered.cbSize = sizeof(numbered);
  numbered.dwMask = PFM_NUMBERING | PFM_STARTINDENT | PFM_OFFSET;
  numbered.wNumbering = PFN_ARABIC;
  numbered.dxStartIndent = 200;
  numbered.dxOffset = 360;
  ASSERT_TRUE(edit.SetParaFormat(numbered));
  struct Row {
    long a, b;
    WORD numbering;
    bool agree;
  };
  for (const Row& row : {Row{0, 0, PFN_ARABIC, true}, Row{4, 7, PFN_ARABIC, true}, Row{9, 12, 0, true},
                         Row{0, 12, PFN_ARABIC, false}}) {
    const PARAFORMAT p = paraOf(row.a, row.b);
    EXPECT_EQ(p.wNumbering, row.numbering) << row.a;
    EXPECT_EQ((p.dwMask & PFM_NUMBERING) != 0, row.agree) << row.a;
  }
  EXPECT_EQ(paraOf(5, 5).dxStartIndent, 200);
  // A paragraph split by a new line keeps its format on both sides; text
  // pasted into "three" takes that paragraph's.
  edit.SetSel(5, 5);
  edit.ReplaceSel(L"\r\n");
  EXPECT_EQ(paraOf(4, 4).wNumbering, PFN_ARABIC);
  EXPECT_EQ(paraOf(6, 6).wNumbering, PFN_ARABIC);
  EXPECT_EQ(paraOf(10, 10).wNumbering, 0);
  // Numbered paragraphs draw their numbers left of the text.
  const int width = 200, height = 100;
  wintest::Canvas canvas(width, height);
  HDC dc = canvas.dc;
  void* bits = canvas.bits;
  auto inkLeftOf = [&](int column) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    const int tx = 1440 / GetDeviceCaps(dc, LOGPIXELSX);
    FORMATRANGE fr{dc, dc, RECT{0, 0, width * tx, height * tx}, RECT{0, 0, width * tx, height * tx}, CHARRANGE{0, -1}};
    edit.FormatRange(&fr, TRUE);
    edit.FormatRange(nullptr, FALSE);
    const auto* px = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < column; ++x)
        if ((px[size_t(y) * width + size_t(x)] & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  };
  // Without numbering nothing stands left of the start indent; with it the
  // text itself starts there, and so does ink.
  edit.SetSel(0, -1);
  PARAFORMAT indented{};
  indented.cbSize = sizeof(indented);
  indented.dwMask = PFM_NUMBERING | PFM_STARTINDENT | PFM_OFFSET;
  indented.dxStartIndent = 720;
  ASSERT_TRUE(edit.SetParaFormat(indented));
  const int half = 720 * GetDeviceCaps(dc, LOGPIXELSX) / 1440;
  EXPECT_FALSE(inkLeftOf(half));
  indented.dxStartIndent = 0;
  indented.wNumbering = PFN_ARABIC;
  indented.dxOffset = 720;
  ASSERT_TRUE(edit.SetParaFormat(indented));
  EXPECT_TRUE(inkLeftOf(half));  // the numbers
}

}  // namespace
