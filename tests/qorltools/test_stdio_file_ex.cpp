/*
 * Checks CStdioFileEx in both directions: raw bytes are written to a scratch folder and read back
 * through the class, or text is written through the class and the resulting bytes are compared.
 * The cases cover how the encoding is chosen, how CR, LF and CR LF cut lines, what counts as a
 * character, and how scans and seeks treat text already read. Writing tests close the file by
 * leaving an inner scope before they look at its bytes, since buffered output may not be on disk
 * earlier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorltools/files/stdio_file_ex.h"
#include "test_stdio_file_support.h"

namespace {

constexpr unsigned int kReadText = CXFile::modeRead | CXFile::typeText;
// The flag matters for files without a mark: the same bytes read as UTF-8 with it and in the
// system code page without it.
constexpr unsigned int kReadUtf8 = kReadText | CXStdioFile::typeUtf8;

using StdioFileEx = TextFileScratch;

// Reads until ReadString fails, so the file is left at its end and a caller must seek before
// reading again.
std::vector<std::wstring> AllLines(CStdioFileEx& file) {
  std::vector<std::wstring> lines;
  CXTString<wchar_t> line;
  while (file.ReadString(line)) lines.push_back(WText(line));
  return lines;
}

// Puts the low byte first to match the FF FE mark, which callers prepend themselves. U+1F600 comes
// in as the two units D83D DE00 and goes out as 3D D8 00 DE.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += char(u & 0xFF);
    bytes += char(u >> 8);
  }
  return bytes;
}

TEST_F(StdioFileEx, FileEncodingFromTheMark) {
  struct Case {
    std::string bytes;
    xStringEncoding encoding;
    bool mark;
  };
  // The literals are split after the mark because a hex escape takes in every hex digit that
  // follows, and the letter a is one.
  const Case cases[] = {
      {"\xFF\xFE" "a", xEncodingUtf16, true},
      {"\xEF\xBB\xBF" "a", xEncodingUtf8, true},
      {"\xFE\xFF" "a", xEncodingDefault, false},  // big-endian marks are not read
      {"\xEF\xBB", xEncodingDefault, false},
      {"", xEncodingDefault, false},
      {"plain", xEncodingDefault, false},
  };
  for (const Case& c : cases) {
    WriteBytes("e.txt", c.bytes);
    // Starts from the opposite of the expected value, so a call that leaves the reference
    // untouched fails the check.
    bool mark = !c.mark;
    EXPECT_EQ(CStdioFileEx::GetFileEncoding(Path("e.txt"), mark), c.encoding);
    EXPECT_EQ(mark, c.mark);
  }
  bool mark = true;
  EXPECT_EQ(CStdioFileEx::GetFileEncoding(Path("missing.txt"), mark), xEncodingDefault);
  EXPECT_FALSE(mark);
}

TEST_F(StdioFileEx, Utf8MarkIsSkippedAgainAfterASeekToTheStart) {
  WriteBytes("u8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\r\nzwei\r\n");
  CStdioFileEx file(Path("u8.txt"), kReadText);
  EXPECT_EQ(file.GetEncoding(), xEncodingUtf8);
  CXTString<wchar_t> line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"caf\u00e9");
  // Position 0 lies before the three mark bytes. The next read must step over them again, or the
  // line would begin with U+FEFF.
  EXPECT_EQ(file.Seek(0, CXFile::begin), 0u);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"caf\u00e9");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"zwei");
  EXPECT_FALSE(file.ReadString(line));
}

TEST_F(StdioFileEx, Utf16FileWithCrLfGivesCleanLines) {
  const std::string bytes = "\xFF\xFE" + Utf16(u"one\r\ntwo \U0001F600\r\nthree");
  WriteBytes("u16.txt", bytes);
  CStdioFileEx file(Path("u16.txt"), kReadText);
  EXPECT_EQ(file.GetEncoding(), xEncodingUtf16);
  EXPECT_TRUE(file.HasMark());
  EXPECT_FALSE(file.IsCarriageReturnFile());
  EXPECT_EQ(AllLines(file), (std::vector<std::wstring>{L"one", L"two \U0001F600", L"three"}));
  // The mark is left out, but line ends and both halves of the surrogate pair count: 38 bytes give
  // 18 characters.
  EXPECT_EQ(file.GetCharCount(), (bytes.size() - 2) / 2);
  // Code pages do not apply to UTF-16 files.
  file.SetCodePage(xStringEncoding(1251));
  EXPECT_EQ(file.GetEncoding(), xEncodingUtf16);
}

TEST_F(StdioFileEx, CarriageReturnFilesGiveOneLinePerRead) {
  struct Case {
    std::string bytes;
    std::vector<std::wstring> lines;
  };
  // Two CRs in a row enclose an empty line, while a CR at the very end adds none. In such a file a
  // lone LF cuts as well, so the last case gives four lines.
  const Case cases[] = {
      {"a\rb\rc", {L"a", L"b", L"c"}},
      {"a\r\rb\r", {L"a", L"", L"b"}},
      {"\ra\rb", {L"", L"a", L"b"}},
      {"a\rb\nc\rd", {L"a", L"b", L"c", L"d"}},
  };
  for (const Case& c : cases) {
    WriteBytes("cr.txt", c.bytes);
    CStdioFileEx file(Path("cr.txt"), kReadText);
    EXPECT_TRUE(file.IsCarriageReturnFile());
    EXPECT_EQ(AllLines(file), c.lines);
    // A seek drops the text being cut; reading starts again.
    file.Seek(0, CXFile::begin);
    CXTString<wchar_t> line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(WText(line), c.lines[0]);
  }
  // A CR directly followed by LF does not make a carriage-return file, and neither character stays
  // in the lines.
  WriteBytes("crlf.txt", "a\r\nb\r\n");
  CStdioFileEx crlf(Path("crlf.txt"), kReadText);
  EXPECT_FALSE(crlf.IsCarriageReturnFile());
  EXPECT_EQ(AllLines(crlf), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(StdioFileEx, Utf16CarriageReturnFile) {
  WriteBytes("cr16.txt", "\xFF\xFE" + Utf16(u"x\ry\r\rz"));
  CStdioFileEx file(Path("cr16.txt"), kReadText);
  EXPECT_TRUE(file.IsCarriageReturnFile());
  EXPECT_EQ(AllLines(file), (std::vector<std::wstring>{L"x", L"y", L"", L"z"}));
}

TEST_F(StdioFileEx, UnmarkedFilesByFlag) {
  WriteBytes("plain.txt", "caf\xC3\xA9\n");
  {
    CStdioFileEx file(Path("plain.txt"), kReadUtf8);
    EXPECT_EQ(file.GetEncoding(), xEncodingUtf8);
    EXPECT_EQ(AllLines(file), std::vector<std::wstring>{L"caf\u00e9"});
  }
  {
    // Without the UTF-8 flag: the system code page (Windows-1252).
    CStdioFileEx file(Path("plain.txt"), kReadText);
    EXPECT_EQ(file.GetEncoding(), xEncodingDefault);
    EXPECT_EQ(AllLines(file), std::vector<std::wstring>{L"caf\u00c3\u00a9"});
    // In a one-byte code page every byte is a character: c, a, f, C3, A9 and the line feed make 6.
    EXPECT_EQ(file.GetCharCount(), 6u);
    file.SetCodePage(xStringEncoding(65001));
    EXPECT_EQ(file.GetEncoding(), xEncodingUtf8);
    // The reads above ran to the end, so the file is rewound to decode the same bytes with the new
    // code page.
    file.Seek(0, CXFile::begin);
    EXPECT_EQ(AllLines(file), std::vector<std::wstring>{L"caf\u00e9"});
  }
}

TEST_F(StdioFileEx, RawUtf16WritingPutsOneMarkFirst) {
  {
    CStdioFileEx file(Path("out16.txt"), CXFile::modeCreate | CXFile::modeWrite | CXStdioFile::typeUnicode);
    file.WriteString(L"a\n");
    file.WriteString(L"\U0001F600");
    EXPECT_TRUE(file.HasMark());
    // The letter, the line feed and the two units of U+1F600 make 4; the mark is not counted.
    EXPECT_EQ(file.GetCharCount(), 4u);
  }
  EXPECT_EQ(ReadBytes("out16.txt"), "\xFF\xFE" + Utf16(u"a\n\U0001F600"));
  CStdioFileEx back(Path("out16.txt"), kReadText);
  EXPECT_EQ(AllLines(back), (std::vector<std::wstring>{L"a", L"\U0001F600"}));
}

TEST_F(StdioFileEx, NarrowWritingUsesTheEncodingWithoutTranslation) {
  struct Case {
    unsigned int flags;
    int codePage;  // 0: leave as opened
    std::string bytes;
  };
  const unsigned int create = CXFile::modeCreate | CXFile::modeWrite | CXFile::typeText;
  // The same text gives E9 in the system code page and C3 A9 in UTF-8, whether UTF-8 comes from
  // the open flag or from a code page set before the first write. No mark is written and the line
  // feed gains no CR.
  const Case cases[] = {
      {create, 0, "caf\xE9\n"},
      {create | CXStdioFile::typeUtf8, 0, "caf\xC3\xA9\n"},
      {create, 65001, "caf\xC3\xA9\n"},
  };
  for (const Case& c : cases) {
    {
      CStdioFileEx file(Path("out8.txt"), c.flags);
      if (c.codePage != 0) file.SetCodePage(xStringEncoding(c.codePage));
      file.WriteString(L"caf\u00e9\n");
    }
    EXPECT_EQ(ReadBytes("out8.txt"), c.bytes);
  }
}

TEST_F(StdioFileEx, MixedWritesStayInOrder) {
  // Stream writes and direct writes on one file land where they were made.
  {
    CStdioFileEx file(Path("mix.txt"), CXFile::modeCreate | CXFile::modeReadWrite | CXFile::typeBinary);
    file.Write("ab", 2);
    file.WriteString(L"cd");
    file.Write("ef", 2);
    EXPECT_EQ(file.GetPosition(), 6u);
    // X replaces the b at offset 1, and the direct read must then go on at offset 2 and find cd.
    // This holds only if both kinds of access share one position.
    file.Seek(1, CXFile::begin);
    file.WriteString(L"X");
    char rest[2];
    EXPECT_EQ(file.Read(rest, 2), 2u);
    EXPECT_EQ(std::string(rest, 2), "cd");
  }
  EXPECT_EQ(ReadBytes("mix.txt"), "aXcdef");
}

TEST_F(StdioFileEx, SkipLinesStopsAtTheEnd) {
  WriteBytes("two.txt", "1\n2\n");
  CStdioFileEx file(Path("two.txt"), kReadText);
  // Asking for three lines of a two-line file is no error; the file just ends up at its end.
  file.SkipLines(3, 0);
  CXTString<wchar_t> line;
  EXPECT_FALSE(file.ReadString(line));
  file.SkipLines(1, 0);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"2");
}

TEST_F(StdioFileEx, FormattedScanFromTheStreamAndFromPendingText) {
  WriteBytes("scan.txt", "\xEF\xBB\xBF" "12 abc\n34\n\n7 last\n");
  CStdioFileEx file(Path("scan.txt"), kReadText);
  int a = 0, b = 0;
  wchar_t word[8] = {};
  // The buffer size, in characters, follows the buffer pointer for %s.
  EXPECT_EQ(file.FScanfS(L"%d %s", &a, word, 8u), 2);
  EXPECT_EQ(a, 12);
  EXPECT_STREQ(word, L"abc");
  // A scan goes on over line ends as a stream scan does.
  EXPECT_EQ(file.FScanfS(L"%d %d", &a, &b), 2);
  EXPECT_EQ(a, 34);
  EXPECT_EQ(b, 7);
  CXTString<wchar_t> line;
  // The scan stopped right after the 7, so the line read returns the rest with its leading blank.
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L" last");

  WriteBytes("scancr.txt", "5 x\r6 y\r");
  CStdioFileEx cr(Path("scancr.txt"), kReadText);
  ASSERT_TRUE(cr.ReadString(line));
  EXPECT_EQ(WText(line), L"5 x");
  // The first ReadString left the text after the CR waiting to be cut. The scan has to take its 6
  // from there and leave the blank and y for the next line read.
  EXPECT_EQ(cr.FScanfS(L"%d", &a), 1);
  EXPECT_EQ(a, 6);
  ASSERT_TRUE(cr.ReadString(line));
  EXPECT_EQ(WText(line), L" y");
}

TEST_F(StdioFileEx, ConstructorOpensWithTheFileEncoding) {
  WriteBytes("u16.txt", "\xFF\xFE" + Utf16(u"x\r\n"));
  CStdioFileEx file(Path("u16.txt"), kReadText);
  EXPECT_EQ(file.GetEncoding(), xEncodingUtf16);
  EXPECT_EQ(AllLines(file), std::vector<std::wstring>{L"x"});
  // The constructor throws for a missing file; a constructor that did not throw would give -1
  // here.
  EXPECT_EQ(ThrownFileCause([&] { CStdioFileEx missing(Path("missing.txt"), kReadText); }),
            CXFileException::fileNotFound);
  const CXRuntimeClass* cls = CXRuntimeClass::FromName("CStdioFileEx");
  ASSERT_NE(cls, nullptr);
  // The object made by name belongs to the caller, hence the delete at the end.
  CXObject* created = cls->CreateObject();
  ASSERT_NE(created, nullptr);
  EXPECT_NE(dynamic_cast<CStdioFileEx*>(created), nullptr);
  delete created;
}

TEST_F(StdioFileEx, ClosedFileCountsNothing) {
  // Without an open file, counting and reading report nothing instead of throwing.
  CStdioFileEx file(false);
  EXPECT_EQ(file.GetCharCount(), 0u);
  CXTString<wchar_t> line;
  EXPECT_FALSE(file.ReadString(line));
}

}  // namespace
