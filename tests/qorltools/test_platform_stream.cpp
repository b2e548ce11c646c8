/*
 * Checks C streams laid over platform handles: line end translation, the Ctrl-Z end mark, wide
 * text and file positions. The tests put raw bytes in one file, open it with library flags, use
 * ordinary stdio or the xStream calls, and compare the raw bytes afterwards. The stream has to be
 * closed before the bytes are compared, because output may still sit in its buffer. Positions
 * count bytes in the file, not characters delivered.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"
#include "test_platform_folder.h"

namespace {

// Every test works on the single file "f" in its own temporary folder.
class PlatformStream : public PlatformFolderTest {
 protected:
  void WriteBytes(const std::string& bytes) const { Write("f", bytes); }
  std::string ReadBytes() const { return Read("f"); }
  // Opens the file with the open flags and wraps it in a stream.
  FILE* Open(unsigned int flags) const {
    HANDLE h = xOpenFile(CXTString<wchar_t>(Path("f").c_str()), flags);
    if (h == nullptr) return nullptr;
    FILE* stream = xOpenStream(h, flags);
    // A failed xOpenStream leaves the handle with the caller, so it is closed here. After success,
    // closing the stream is enough.
    if (stream == nullptr) xCloseHandle(h);
    return stream;
  }
};

}  // namespace

// 0x8000 selects "b" instead of "t". 0x1000 alone gives "w" and with 0x2000 "a"; without 0x1000, a
// low value of 1 appends, 2 gives "r+", and 0 or 3 only reads.
TEST(PlatformStreamMode, ModeTexts) {
  const struct {
    unsigned int flags;
    const char* mode;
  } cases[] = {
      {0x1000 | 0x8000, "w+b"}, {0x1000 | 0x1, "wt"},         {0x2, "r+t"},
      {0x1, "at"},              {0x0, "rt"},                  {0x3, "rt"},
      {0x8000, "rb"},           {0x1000 | 0x2000 | 0x2, "a+t"}, {0x1000 | 0x2000 | 0x1 | 0x8000, "ab"},
      {0x2 | 0x8000, "r+b"},
  };
  for (const auto& c : cases) EXPECT_STREQ(xStreamModeText(c.flags), c.mode) << std::hex << c.flags;
}

TEST_F(PlatformStream, TextWritesCarriageReturns) {
  FILE* f = Open(0x1000 | 0x1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fputs("a\n", f), 1);
  // Two characters were written but three bytes count, because the line feed became "\r\n".
  EXPECT_EQ(ftell(f), 3);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(ReadBytes(), "a\r\n");
}

TEST_F(PlatformStream, TextReadsLines) {
  WriteBytes("a\r\nb");
  FILE* f = Open(0x0);
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a\n");
  EXPECT_EQ(ftell(f), 3);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(feof(f));
  fclose(f);
}

TEST_F(PlatformStream, TextKeepsLoneCarriageReturnsAndStopsAtCtrlZ) {
  WriteBytes("x\ry\r\n\x1Atail");
  FILE* f = Open(0x0);
  ASSERT_NE(f, nullptr);
  char buffer[32] = {};
  // Only a carriage return directly before a line feed is dropped, so the one after "x" stays. The
  // 0x1A byte ends the text, which leaves 4 characters and hides "tail".
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 4u);
  EXPECT_EQ(std::string(buffer, 4), "x\ry\n");
  fclose(f);
}

TEST_F(PlatformStream, TextLineEndSplitAcrossReadAhead) {
  // The carriage return is the last byte of the first read-ahead block.
  std::string bytes(4095, 'a');
  bytes += "\r\nz";
  WriteBytes(bytes);
  FILE* f = Open(0x0);
  ASSERT_NE(f, nullptr);
  std::string all;
  // An int keeps EOF distinct from every character value.
  int c;
  while ((c = fgetc(f)) != EOF) all += static_cast<char>(c);
  fclose(f);
  // The line end becomes a single "\n" only if the carriage return is held until the next block
  // shows what follows it.
  EXPECT_EQ(all, std::string(4095, 'a') + "\nz");
}

TEST_F(PlatformStream, ReadWriteTextWithSeeks) {
  WriteBytes("one\r\ntwo\r\n");
  FILE* f = Open(0x2);
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  // Writing after reading overwrites from the stream's position.
  ASSERT_EQ(fseek(f, 0, SEEK_CUR), 0);
  // C requires a seek between reading and writing, even one that does not move. "TWO\n" becomes 5
  // bytes and exactly covers "two\r\n", so the file keeps its 10 bytes.
  EXPECT_EQ(fputs("TWO\n", f), 1);
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(ftell(f), 10);
  ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "TWO\n");
  fclose(f);
  EXPECT_EQ(ReadBytes(), "one\r\nTWO\r\n");
}

TEST_F(PlatformStream, AppendAndCreateModes) {
  WriteBytes("old\r\n");
  FILE* f = Open(0x1);  // "at": append to the existing file
  ASSERT_NE(f, nullptr);
  fputs("new\n", f);
  fclose(f);
  EXPECT_EQ(ReadBytes(), "old\r\nnew\r\n");

  f = Open(0x1000 | 0x1);  // "wt": created empty, write only
  ASSERT_NE(f, nullptr);
  // Reading a write-only stream fails, yet the following write still works.
  EXPECT_EQ(fgetc(f), EOF);
  fputs("w", f);
  fclose(f);
  EXPECT_EQ(ReadBytes(), "w");

  f = Open(0x1000 | 0x8000);  // "w+b": readable, no translation
  ASSERT_NE(f, nullptr);
  fputs("b\n", f);
  rewind(f);
  EXPECT_EQ(fgetc(f), 'b');
  EXPECT_EQ(fgetc(f), '\n');
  fclose(f);
  EXPECT_EQ(ReadBytes(), "b\n");
}

TEST_F(PlatformStream, StreamHandles) {
  HANDLE h = xOpenFile(CXTString<wchar_t>(Path("f").c_str()), 0x1000 | 0x2);
  ASSERT_NE(h, nullptr);
  FILE* text = xOpenStream(h, 0x2);
  ASSERT_NE(text, nullptr);
  // The stream returns the very handle it was made from, in text and in binary mode.
  EXPECT_EQ(xGetStreamHandle(text), h);
  fclose(text);

  h = xOpenFile(CXTString<wchar_t>(Path("f").c_str()), 0x2);
  ASSERT_NE(h, nullptr);
  FILE* binary = xOpenStream(h, 0x2 | 0x8000);
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(xGetStreamHandle(binary), h);
  fclose(binary);

  EXPECT_EQ(xGetStreamHandle(nullptr), nullptr);
  EXPECT_EQ(xOpenStream(nullptr, 0), nullptr);
}

TEST_F(PlatformStream, WideTextIsUtf16) {
  FILE* f = Open(0x1000 | 0x1 | 0x400);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(xStreamPutWs(L"\u00e9\U0001F600\n", f), 0);
  fclose(f);
  // Little-endian units without a byte order mark: U+1F600 is stored as the pair D83D DE00, and
  // the line feed as two units, 0D 00 0A 00.
  EXPECT_EQ(ReadBytes(), std::string("\xE9\x00\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 10));

  WriteBytes(std::string("a\x00\r\x00\n\x00\xE9\x00\x3D\xD8\x00\xDE", 12));
  f = Open(0x400);
  ASSERT_NE(f, nullptr);
  wchar_t line[16];
  ASSERT_NE(xStreamGetWs(line, 16, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"a\n");
  // Three units of two bytes each, with the carriage return counted though it was not delivered.
  EXPECT_EQ(ftell(f), 6);
  ASSERT_NE(xStreamGetWs(line, 16, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"\u00e9\U0001F600");
  EXPECT_EQ(xStreamGetWs(line, 16, f), nullptr);
  fclose(f);
}

TEST_F(PlatformStream, WideStringsOnAnsiTextStreams) {
  FILE* f = Open(0x1000 | 0x2);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(xStreamPutWs(L"caf\u00e9 \u20ac\n", f), 0);
  // No form in the ANSI code page: refused, nothing written.
  EXPECT_EQ(xStreamPutWs(L"\u4e2d", f), -1);
  rewind(f);
  // Room for three characters and the terminator, so the line arrives as "caf", "é €" and a lone
  // line feed.
  wchar_t line[4];
  // At most size - 1 characters at a time, the line feed included.
  ASSERT_NE(xStreamGetWs(line, 4, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"caf");
  ASSERT_NE(xStreamGetWs(line, 4, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"\u00e9 \u20ac");
  ASSERT_NE(xStreamGetWs(line, 4, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"\n");
  EXPECT_EQ(xStreamGetWs(line, 4, f), nullptr);
  fclose(f);
  EXPECT_EQ(ReadBytes(), "caf\xE9 \x80\r\n");
}

TEST_F(PlatformStream, WideStringsOnBinaryStreams) {
  FILE* f = Open(0x1000 | 0x8000);
  ASSERT_NE(f, nullptr);
  EXPECT_GE(xStreamPutWs(L"a\n", f), 0);
  rewind(f);
  wchar_t line[8];
  ASSERT_NE(xStreamGetWs(line, 8, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"a\n");
  fclose(f);
  // Binary mode writes two-byte units even without 0x400 and adds no carriage return.
  EXPECT_EQ(ReadBytes(), std::string("a\x00\n\x00", 4));
}

TEST_F(PlatformStream, DirectLineReadsKeepTheStreamState) {
  WriteBytes("one\r\ntwo\r\nthree");
  FILE* f = Open(0x0);
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(xStreamGetS(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(ftell(f), 5);
  // A character pushed back is read first.
  const int c = fgetc(f);
  EXPECT_EQ(c, 't');
  ungetc(c, f);
  ASSERT_NE(xStreamGetS(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "two\n");
  // A size of 3 leaves room for two characters, so the position moves from 10 to 12 and the rest
  // of the line waits for the next call.
  ASSERT_NE(xStreamGetS(line, 3, f), nullptr);
  EXPECT_STREQ(line, "th");
  EXPECT_EQ(ftell(f), 12);
  ASSERT_NE(xStreamGetS(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ree");
  // The last line has no line feed, so reading it reaches the end. The next call returns null
  // without setting the error flag.
  EXPECT_TRUE(feof(f));
  EXPECT_EQ(xStreamGetS(line, sizeof line, f), nullptr);
  EXPECT_FALSE(ferror(f));
  fclose(f);
}

TEST_F(PlatformStream, DirectWideLineReadsKeepPositions) {
  WriteBytes(std::string("a\0\r\0\n\0b\0", 8));
  FILE* f = Open(0x400);
  ASSERT_NE(f, nullptr);
  wchar_t line[8];
  ASSERT_NE(xStreamGetWs(line, 8, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"a\n");
  // "a", the carriage return and the line feed take 6 of the 8 bytes, so buffering ahead must not
  // show in the position.
  EXPECT_EQ(ftell(f), 6);
  ASSERT_NE(xStreamGetWs(line, 8, f), nullptr);
  EXPECT_EQ(std::wstring(line), L"b");
  EXPECT_TRUE(feof(f));
  fclose(f);
}
