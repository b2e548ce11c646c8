#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "qorltools/runtime/xstdio_file.h"
#include "test_stdio_file_support.h"

namespace {

constexpr unsigned int kReadText = CXFile::modeRead | CXFile::typeText;
constexpr unsigned int kWriteText = CXFile::modeCreate | CXFile::modeWrite | CXFile::typeText;

// Exposes the 8-bit line reader.
class NarrowReader : public CXStdioFile {
 public:
  using CXStdioFile::CXStdioFile;
  bool ReadNarrow(CXTString<char>& line) { return ReadStringA(line); }
};

using StdioFile = TextFileScratch;

TEST_F(StdioFile, TextStreamGivesLinesWithoutLineEnds) {
  WriteBytes("a.txt", "a\r\nb");
  CXStdioFile file(Path("a.txt"), kReadText);
  CXTString<wchar_t> line;
  EXPECT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"a");
  EXPECT_TRUE(file.ReadString(line));
  EXPECT_EQ(WText(line), L"b");
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_TRUE(line.IsEmpty());
}

TEST_F(StdioFile, LongLinesAreReadWhole) {
  // Lengths around each doubling of the line buffer, with and without a
  // final line feed: a last line that fills the buffer exactly is kept.
  for (size_t length : {size_t(254), size_t(255), size_t(256), size_t(511), size_t(1000), size_t(5000)}) {
    for (bool lineFeed : {true, false}) {
      const std::string text(length, 'x');
      WriteBytes("long.txt", "first\r\n" + text + (lineFeed ? "\r\n" : ""));
      CXStdioFile file(Path("long.txt"), kReadText);
      CXTString<wchar_t> line;
      ASSERT_TRUE(file.ReadString(line));
      EXPECT_EQ(WText(line), L"first");
      ASSERT_TRUE(file.ReadString(line)) << length << " " << lineFeed;
      EXPECT_EQ(line.GetLength(), int(length));
      EXPECT_FALSE(file.ReadString(line));
    }
  }
}

TEST_F(StdioFile, BothLineReadersShareOneBuffer) {
  // A narrow read allocates the buffer, a wide read of a longer line uses
  // and grows it, and a narrow read after that still fits.
  const std::string longLine(700, 'w');
  WriteBytes("mixed.txt", "n\n" + longLine + "\n" + std::string(300, 'm') + "\nend");
  NarrowReader file(Path("mixed.txt"), kReadText);
  CXTString<char> narrow;
  CXTString<wchar_t> wide;
  ASSERT_TRUE(file.ReadNarrow(narrow));
  EXPECT_STREQ(narrow, "n");
  ASSERT_TRUE(file.ReadString(wide));
  EXPECT_EQ(wide.GetLength(), 700);
  ASSERT_TRUE(file.ReadNarrow(narrow));
  EXPECT_EQ(narrow.GetLength(), 300);
  ASSERT_TRUE(file.ReadString(wide));
  EXPECT_EQ(WText(wide), L"end");
}

TEST_F(StdioFile, FixedBufferReadStopsAtItsSize) {
  WriteBytes("six.txt", "abcdef\n");
  CXStdioFile file(Path("six.txt"), kReadText);
  wchar_t buffer[4];
  ASSERT_NE(file.ReadString(buffer, 4), nullptr);
  EXPECT_STREQ(buffer, L"abc");
  ASSERT_NE(file.ReadString(buffer, 4), nullptr);
  EXPECT_STREQ(buffer, L"def");
  ASSERT_NE(file.ReadString(buffer, 4), nullptr);
  EXPECT_STREQ(buffer, L"\n");
  EXPECT_EQ(file.ReadString(buffer, 4), nullptr);
}

TEST_F(StdioFile, WriteStringTranslatesLineFeedsInTextStreams) {
  struct Case {
    unsigned int flags;
    const wchar_t* text;
    std::string bytes;
  };
  const Case cases[] = {
      {kWriteText, L"x\n", "x\r\n"},
      {CXFile::modeCreate | CXFile::modeWrite | CXFile::typeBinary, L"x\n", std::string("x\0\n\0", 4)},
      {kWriteText | CXStdioFile::typeUnicode, L"\u00e9\n", std::string("\xE9\0\r\0\n\0", 6)},
      {kWriteText, L"\u00e9", "\xE9"},
  };
  for (const Case& c : cases) {
    {
      CXStdioFile file(Path("w.txt"), c.flags);
      file.WriteString(c.text);
      file.Close();
    }
    EXPECT_EQ(ReadBytes("w.txt"), c.bytes);
  }
}

TEST_F(StdioFile, SeekBeyondThe32BitRangeIsABadSeek) {
  WriteBytes("s.txt", "0123456789");
  CXStdioFile file(Path("s.txt"), kReadText | CXFile::typeBinary);
  EXPECT_EQ(ThrownFileCause([&] { file.Seek(1ll << 31, CXFile::begin); }), CXFileException::badSeek);
  EXPECT_EQ(file.Seek(4, CXFile::begin), 4u);
  EXPECT_EQ(file.GetLength(), 10u);
  // GetLength leaves the position where it was.
  EXPECT_EQ(file.GetPosition(), 4u);
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1), 1u);
  EXPECT_EQ(c, '4');
}

TEST_F(StdioFile, OpenFailuresAndNullArguments) {
  EXPECT_EQ(ThrownFileCause([&] { CXStdioFile file(Path("missing.txt"), kReadText); }), CXFileException::fileNotFound);
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([] { CXStdioFile file(nullptr, kReadText); }));
  CXStdioFile empty(nullptr, kReadText | CXStdioFile::modeNoPath);
  EXPECT_EQ(empty.GetStream(), nullptr);

  CXStdioFile quiet(false);
  CXFileException error;
  EXPECT_FALSE(quiet.Open(Path("missing.txt"), kReadText, &error));
  EXPECT_EQ(error.m_cause, CXFileException::fileNotFound);
  EXPECT_FALSE(quiet.Open(nullptr, kReadText));
  CXTString<wchar_t> line;
  EXPECT_FALSE(quiet.ReadString(line));
  EXPECT_EQ(quiet.Read(&error, 0), 0u);
  EXPECT_EQ(quiet.ReadString(nullptr, 4), nullptr);
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([] {
    CXStdioFile loud(true);
    loud.WriteString(nullptr);
  }));
}

TEST_F(StdioFile, StreamErrorsFollowTheErrorRule) {
  WriteBytes("ro.txt", "abc");
  // Reading a stream opened for writing sets its error indicator.
  CXStdioFile loud(Path("ro.txt"),
                   CXFile::modeWrite | CXFile::modeCreate | CXFile::modeNoTruncate | CXFile::typeBinary);
  char buffer[4];
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([&] { loud.Read(buffer, 3); }));
  CXStdioFile quiet(false);
  ASSERT_TRUE(
      quiet.Open(Path("ro.txt"), CXFile::modeWrite | CXFile::modeCreate | CXFile::modeNoTruncate | CXFile::typeBinary));
  EXPECT_EQ(quiet.Read(buffer, 3), 0u);
}

TEST_F(StdioFile, AWrappedStreamStaysTheCallers) {
  FILE* stream = std::fopen(Host("wrapped.txt").c_str(), "w");
  ASSERT_NE(stream, nullptr);
  {
    CXStdioFile file(stream, true);
    EXPECT_EQ(file.GetStream(), stream);
    EXPECT_NE(file.GetHandle(), nullptr);
    file.Write("ab", 2);
    file.Flush();
  }
  // Still open after the object is gone.
  EXPECT_GE(std::fputs("cd", stream), 0);
  std::fclose(stream);
  EXPECT_EQ(ReadBytes("wrapped.txt"), "abcd");
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([] { CXStdioFile file(static_cast<FILE*>(nullptr), true); }));
}

TEST_F(StdioFile, CloseAndAbortForgetTheStream) {
  WriteBytes("c.txt", "x");
  CXStdioFile file(Path("c.txt"), kReadText);
  file.Close();
  EXPECT_EQ(file.GetStream(), nullptr);
  EXPECT_EQ(file.GetHandle(), nullptr);
  ASSERT_TRUE(file.Open(Path("c.txt"), kReadText));
  file.Abort();
  EXPECT_EQ(file.GetStream(), nullptr);
  file.Abort();
}

}  // namespace
