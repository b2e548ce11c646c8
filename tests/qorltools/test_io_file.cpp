// IoFile: buffered and direct reads and writes, byte-order reversal, short
// reads, the error prompts and the folder search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "qorltools/files/io_file.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/runtime/string_utils.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;

// The converter owns the narrow characters, so they are copied into the result before it goes out
// of scope.
std::string Narrow(const String& text) {
  const XCW2A utf8(text, xEncodingUtf8);
  return std::string(static_cast<const char*>(utf8));
}

class IoFileTest : public PlatformFolderTest {
 protected:
  // IoFile takes wide full paths, while Write, Read and Exists of the fixture take the bare name.
  String WPath(const std::string& name) const { return String(Path(name).c_str()); }
};

TEST(ReverseBufferTest, ReversesInPlace) {
  struct Case {
    int count;
    std::string before, after;
  };
  // The count may be less than the length: only that many bytes from the front take part, and 0 or
  // 1 changes nothing. With an odd count the middle byte stays.
  const Case cases[] = {{0, "abc", "abc"}, {1, "abc", "abc"}, {3, "abc", "cba"}, {4, "abcd", "dcba"}};
  for (const Case& c : cases) {
    std::string bytes = c.before;
    ReverseBuffer(bytes.data(), c.count);
    EXPECT_EQ(bytes, c.after) << c.count;
  }
}

TEST_F(IoFileTest, ReverseReadsWithAndWithoutMemoryBuffer) {
  Write("data.bin", std::string("\x01\x02\x03\x04\x01\x02\x03\x04", 8));
  // Direct and buffered files must behave the same, so one set of expectations runs over both.
  for (unsigned int flags : {IoFile::kSilent, IoFile::kSilent | IoFile::kMemoryBuffer}) {
    SCOPED_TRACE(flags);
    IoFile file(flags);
    ASSERT_TRUE(file.OpenFile(WPath("data.bin"), true));
    unsigned char value[4];
    ASSERT_TRUE(file.FileReverseRead(value, 4));
    EXPECT_EQ(std::string((char*)value, 4), std::string("\x04\x03\x02\x01", 4));
    // Two items of 2 bytes are reversed one by one: 01 02 03 04 becomes 02 01 04 03, not 04 03 02
    // 01.
    ASSERT_TRUE(file.FileReverseRead(value, 2, 2));
    EXPECT_EQ(std::string((char*)value, 4), std::string("\x02\x01\x04\x03", 4));
    // A short read reverses nothing.
    value[0] = 0xEE;
    // The two reads above have used up all 8 bytes. Without the flag for throwing, the failure is
    // only the return value.
    EXPECT_FALSE(file.FileReverseRead(value, 4));
    file.CloseFile();
  }
}

TEST_F(IoFileTest, WritesAreLittleEndianAndReverseWritesLeaveTheBuffer) {
  for (unsigned int flags : {IoFile::kSilent, IoFile::kSilent | IoFile::kMemoryBuffer}) {
    SCOPED_TRACE(flags);
    IoFile file(flags);
    ASSERT_TRUE(file.OpenFile(WPath("out.bin"), false));
    EXPECT_TRUE(file.IsWriting());
    file.WriteChar('A');
    file.WriteUShort(0x0102);
    file.WriteInt(0x03040506);
    file.WriteFloat(1.0f);
    // Const, because a reverse write must leave the caller's bytes in their order.
    const unsigned char value[4] = {1, 2, 3, 4};
    file.FileReverseWrite(value, 4);
    file.FileReverseWrite(value, 2, 2);
    EXPECT_EQ(value[0], 1);
    // 1 + 2 + 4 + 4 bytes of values and two writes of 4 make 19. The length is right before the
    // file is closed, in the buffered case too.
    EXPECT_EQ(file.FileGetLength(), 19u);
    file.CloseFile();
    // The length is passed explicitly since 1.0f is stored as 00 00 80 3F and a plain literal
    // would end at the first zero byte.
    EXPECT_EQ(Read("out.bin"), std::string("A\x02\x01\x06\x05\x04\x03\x00\x00\x80\x3F"
                                           "\x04\x03\x02\x01\x02\x01\x04\x03",
                                           19));
  }
}

TEST_F(IoFileTest, ShortReadsFailOrThrowEndOfFile) {
  Write("data.bin", "ab");
  for (unsigned int memory : {0u, IoFile::kMemoryBuffer}) {
    SCOPED_TRACE(memory);
    IoFile quiet(IoFile::kSilent | memory);
    ASSERT_TRUE(quiet.OpenFile(WPath("data.bin"), true));
    char buffer[4];
    // The failed read still consumes the two bytes there are, so the next one finds nothing.
    EXPECT_FALSE(quiet.FileRead(buffer, 3));
    EXPECT_EQ(quiet.FileBufferRead(buffer, 4), 0u);

    IoFile strict(IoFile::kSilent | IoFile::kThrowOnShortRead | memory);
    ASSERT_TRUE(strict.OpenFile(WPath("data.bin"), true));
    // A partial read that reports its count does not throw, even with the flag; only the reads
    // after it, with nothing left, do.
    EXPECT_EQ(strict.FileBufferRead(buffer, 4), 2u);
    for (int attempt = 0; attempt < 2; ++attempt) {
      // Stays -1 if nothing is thrown, so a missing exception fails the comparison below.
      int cause = -1;
      String name;
      try {
        if (attempt == 0)
          strict.FileRead(buffer, 1);
        else
          strict.FileBufferRead(buffer, 1);
      } catch (CXException* e) {
        // Cause and name are copied out here, before the exception is released after the handler.
        if (auto* f = dynamic_cast<CXFileException*>(e)) {
          cause = f->m_cause;
          name = f->m_fileName;
        }
      }
      XDeleteThreadException();
      EXPECT_EQ(cause, CXFileException::endOfFile) << attempt;
      EXPECT_EQ(name, WPath("data.bin"));
    }
  }
}

TEST_F(IoFileTest, FilesUpToTheLimitAreReadIntoMemory) {
  for (unsigned long long extra : {0ull, 1ull}) {
    SCOPED_TRACE(extra);
    const std::string path = Path("big.bin");
    Write("big.bin", "");
    // Gives the file its exact size without writing the content. The limit itself still goes into
    // memory; one byte more does not.
    ASSERT_EQ(truncate(path.c_str(), off_t(IoFile::kMaxMemoryFile + extra)), 0);
    IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
    ASSERT_TRUE(file.OpenFile(WPath("big.bin"), true));
    const bool inMemory = dynamic_cast<CCustomMemFile*>(file.GetCFile()) != nullptr;
    EXPECT_EQ(inMemory, extra == 0);
    // When the file is too large the flag is dropped as well, so GetFlags tells how the file is
    // really read.
    EXPECT_EQ((file.GetFlags() & IoFile::kMemoryBuffer) != 0, extra == 0);
    EXPECT_EQ(file.FileGetLength(), IoFile::kMaxMemoryFile + extra);
    file.CloseFile();
  }
}

TEST_F(IoFileTest, EmptyFileIsReadIntoMemory) {
  Write("empty.bin", "");
  IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
  ASSERT_TRUE(file.OpenFile(WPath("empty.bin"), true));
  // Size 0 is no special case: the file is held in memory and the first read fails.
  EXPECT_NE(dynamic_cast<CCustomMemFile*>(file.GetCFile()), nullptr);
  char byte;
  EXPECT_FALSE(file.FileRead(&byte, 1));
}

TEST_F(IoFileTest, BufferedWriterKeepsTheOldFileUntilCloseFile) {
  Write("doc.bin", "previous content");
  {
    // Destroyed at the end of the block without CloseFile, so its three bytes are discarded and
    // the old content must survive.
    IoFile abandoned(IoFile::kSilent | IoFile::kMemoryBuffer);
    ASSERT_TRUE(abandoned.OpenFile(WPath("doc.bin"), false));
    abandoned.FileWrite("new", 3);
  }
  EXPECT_EQ(Read("doc.bin"), "previous content");

  IoFile writer(IoFile::kSilent | IoFile::kMemoryBuffer);
  ASSERT_TRUE(writer.OpenFile(WPath("doc.bin"), false));
  writer.FileWrite("new", 3);
  // Only this call replaces the content on disk. The object holds no file afterwards.
  writer.CloseFile();
  EXPECT_EQ(Read("doc.bin"), "new");
  EXPECT_EQ(writer.GetCFile(), nullptr);
}

TEST_F(IoFileTest, CloseAndDeleteFileLeavesNoFile) {
  // The file has to be gone whichever value is passed.
  for (bool argument : {false, true}) {
    IoFile file(IoFile::kSilent);
    ASSERT_TRUE(file.OpenFile(WPath("gone.bin"), false));
    file.FileWrite("x", 1);
    file.CloseAndDeleteFile(argument);
    EXPECT_FALSE(Exists("gone.bin"));
  }
}

TEST_F(IoFileTest, FailedOpenLeavesTheFileClosedWithTheCause) {
  IoFile file(IoFile::kSilent | IoFile::kMemoryBuffer);
  CXFileException error;
  // The cause comes back through the third argument; the failure is not thrown. No half-open file
  // may be left in the object, in either of its two forms.
  EXPECT_FALSE(file.OpenFile(WPath("missing.bin"), true, &error));
  EXPECT_EQ(error.m_cause, CXFileException::fileNotFound);
  EXPECT_EQ(file.GetCFile(), nullptr);
  EXPECT_EQ(file.GetTextFile(), nullptr);
}

TEST_F(IoFileTest, TextLinesRoundTrip) {
  IoFile writer(IoFile::kSilent | IoFile::kTextMode);
  ASSERT_TRUE(writer.OpenFile(WPath("text.txt"), false));
  EXPECT_FALSE(writer.IsBinaryMode());
  writer.WriteString(L"first\nsecond\n");
  writer.CloseFile();

  // The text is written once and read back both directly and through memory.
  for (unsigned int memory : {0u, IoFile::kMemoryBuffer}) {
    SCOPED_TRACE(memory);
    IoFile reader(IoFile::kSilent | IoFile::kTextMode | memory);
    ASSERT_TRUE(reader.OpenFile(WPath("text.txt"), true));
    String line;
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(line, String(L"first"));
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_EQ(line, String(L"second"));
    // The newline that ends the second line does not start a third, empty one.
    EXPECT_FALSE(reader.ReadString(line));
  }
}

TEST_F(IoFileTest, ErrorTextsFollowTheExceptionAndTheDirection) {
  const String path = WPath("doc.bin");
  // Builds the expected text from the string resource and the path, so the test does not depend on
  // the wording.
  const auto prompt = [&](unsigned int id) { return FormatString(id, static_cast<const wchar_t*>(path)); };
  struct Case {
    const char* what;
    bool reading;
    // Allocated for the table and released with Delete at the end of each turn of the loop below.
    CXException* exception;
    unsigned int prompt;  // 0: the text below
    const wchar_t* text;
  };
  // Access denied and the causes without a text of their own depend on the direction; a missing
  // file and a bad path share one text. A message carried by the exception wins over its cause,
  // and a user exception gives an empty text.
  const Case cases[] = {
      {"access denied reading", true, new CXFileException(CXFileException::accessDenied), 0xF123, nullptr},
      {"access denied writing", false, new CXFileException(CXFileException::accessDenied), 0xF124, nullptr},
      {"not found", true, new CXFileException(CXFileException::fileNotFound), 0xF121, nullptr},
      {"bad path", false, new CXFileException(CXFileException::badPath), 0xF121, nullptr},
      {"disk full", false, new CXFileException(CXFileException::diskFull), 0xF122, nullptr},
      {"other cause reading", true, new CXFileException(CXFileException::hardIO), 0xF101, nullptr},
      {"other cause writing", false, new CXFileException(CXFileException::hardIO), 0xF100, nullptr},
      {"own message", true,
       new CXFileException(CXFileException::accessDenied, String(), String(L"the file is locked")), 0,
       L"the file is locked"},
      {"archive end of file", true, new CXArchiveException(CXArchiveException::endOfFile), 0xF120, nullptr},
      {"archive generic", true, new CXArchiveException(CXArchiveException::generic), 0xF101, nullptr},
      {"user exception", true, new CXUserException(), 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IoFile file(IoFile::kSilent);
    // The direction is taken from how the file was opened. Reading needs an existing file, and a
    // writing case may have emptied it, so it is written anew.
    if (c.reading) {
      Write("doc.bin", "x");
      ASSERT_TRUE(file.OpenFile(path, true));
    } else {
      ASSERT_TRUE(file.OpenFile(path, false));
    }
    const String text = file.GetErrorText(c.exception);
    EXPECT_EQ(text, c.prompt != 0 ? prompt(c.prompt) : String(c.text));
    // A missing string resource could make both sides equally empty and let the comparison pass.
    if (c.prompt != 0) {
      EXPECT_FALSE(text.IsEmpty());
    }
    file.CloseFile();
    c.exception->Delete();
  }
}

TEST_F(IoFileTest, ReportErrorShowsOnlyWhenNotSilent) {
  // These exceptions live on the stack, so unlike those of the table above they must not be
  // released with Delete.
  CXFileException denied(CXFileException::accessDenied);
  IoFile silent(IoFile::kSilent);
  testing::internal::CaptureStderr();
  silent.ReportError(&denied);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  IoFile loud(0u);
  CXFileException missing;
  // The open fails on purpose: the object still remembers the path, which the report below has to
  // name.
  EXPECT_FALSE(loud.OpenFile(WPath("missing.bin"), true, &missing));
  CXUserException user;
  testing::internal::CaptureStderr();
  loud.ReportError(&user);
  // Nothing is shown for a user exception even by a file that is not silent, in line with its
  // empty text above.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  loud.ReportError(&denied);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find(Path("missing.bin")), std::string::npos) << shown;
  // The exception takes the path as its file name.
  EXPECT_EQ(denied.m_fileName, WPath("missing.bin"));
}

class IoFileFindTest : public IoFileTest {
 protected:
  void SetUp() override {
    IoFileTest::SetUp();
    // The names differ in one respect each: an extension in capitals, another extension, another
    // beginning, none at all. The folder below shares the beginning of the images.
    for (const char* name : {"imgX.PNG", "img1.png", "img2.tif", "other.png", "noext"}) Write(name, "x");
    ASSERT_EQ(mkdir(Path("imgdir").c_str(), 0755), 0);
  }
  // Entry -> matches.
  std::set<std::pair<std::string, bool>> Search(const std::string& path, const wchar_t* extension,
                                                bool namesOnly = false) {
    // A search that can't be opened gives an empty set. A set is used because the order of the
    // entries in a folder is not fixed.
    IoFile file;
    std::set<std::pair<std::string, bool>> found;
    if (!file.FindFileOpen(String(path.c_str()), String(extension))) return found;
    String entry;
    bool matches = false;
    while (file.FindFileNext(entry, matches, namesOnly)) found.insert({Narrow(entry), matches});
    file.FindFileClose();
    return found;
  }
};

TEST_F(IoFileFindTest, FolderWithoutExtensionReportsEveryEntryAsMatching) {
  // Entries come with their full path, and a folder is marked by a slash at its end.
  const std::set<std::pair<std::string, bool>> expected = {
      {Path("imgX.PNG"), true},  {Path("img1.png"), true}, {Path("img2.tif"), true},
      {Path("other.png"), true}, {Path("noext"), true},    {Path("imgdir") + "/", true}};
  EXPECT_EQ(Search(m_dir + "/", L""), expected);
}

TEST_F(IoFileFindTest, ExtensionFilterMatchesWithoutCase) {
  // Entries that fail the filter are left out altogether, not reported with a false flag; the
  // folder is among them.
  const std::set<std::pair<std::string, bool>> inFolder = {
      {Path("imgX.PNG"), true}, {Path("img1.png"), true}, {Path("other.png"), true}};
  EXPECT_EQ(Search(m_dir + "/", L".png"), inFolder);
  // A path that does not end in a slash gives the beginning of the names, so other.png drops out
  // here.
  const std::set<std::pair<std::string, bool>> named = {{"imgX.PNG", true}, {"img1.png", true}};
  EXPECT_EQ(Search(Path("img"), L".png", true), named);
  // An extension in the path is part of the pattern, with no filter.
  const std::set<std::pair<std::string, bool>> patterned = {{Path("img2.tif"), true}};
  // The pattern is matched without case too: img2.tif is found by .TIF, and the .png argument has
  // no effect.
  EXPECT_EQ(Search(Path("img*.TIF"), L".png"), patterned);
}

TEST_F(IoFileFindTest, NamesOnlyGiveFolderNames) {
  // With names only, the folder comes without path and without the slash it has in the full form.
  const auto found = Search(Path("img"), L"", true);
  EXPECT_TRUE(found.count({"imgdir", true})) << found.size();
  EXPECT_TRUE(found.count({"imgX.PNG", true}));
  EXPECT_FALSE(found.count({"other.png", true}));
}

}  // namespace
