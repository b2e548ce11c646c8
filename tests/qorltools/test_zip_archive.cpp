// ZIP archives: whole-archive extraction into a folder and its clean-up,
// the archive object (create, extend, list, extract, rename), paths that
// lead into an archive, and entries that would write outside the
// destination. Archives with chosen names and attributes are written byte
// by byte from the ZIP layout (stored entries).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "qorltools/files/zip_archive.h"
#include "qorltools/services/log_file.h"
#include "test_platform_folder.h"
#include "tests/support/mapped_files.h"

namespace {

using String = CXTString<wchar_t>;

// Copies the characters into a std::wstring, so that gtest compares and prints text and the result
// outlives a temporary String.
std::wstring W(const String& s) { return std::wstring(static_cast<const wchar_t*>(s)); }
String Wide(const std::string& s) { return String(s.c_str()); }

// An entry as BuildZip writes it: the name goes out byte for byte, with no check or clean-up, so
// that a test can store any path. A name ending in '/' becomes a folder and unixMode is then
// ignored; for a link, data holds the target path.
struct ZipEntry {
  std::string name;
  std::string data;
  uint32_t unixMode = 0100644;  // S_IFREG | 0644; 0120777 makes a link
};

// Bit-by-bit CRC-32 with the reflected polynomial. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in only for a set bit. Empty data gives 0, as
// folder entries need; "123456789" gives 0xCBF43926.
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the low byte first whatever the host's byte order, as ZIP requires: 0x0800 becomes 00 08.
// Bits above the sixteenth are dropped.
void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 comes out as 50 4B 03 04, the letters PK followed by 3
// and 4.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Every entry dated 2020-06-15 10:30:00 (local time).
constexpr uint16_t kDosTime = (10 << 11) | (30 << 5);
// Years since 1980, month and day share one word: 40, 6 and 15 give 0x50CF. The time word packs
// the hour, the minute and half the seconds in the same way, here 0x53C0 with no seconds.
constexpr uint16_t kDosDate = ((2020 - 1980) << 9) | (6 << 5) | 15;

// A ZIP file of stored entries: local headers with the data, the central
// directory (made on a Unix system, so that the mode is in the high half of
// the external attributes), the end record.
std::string BuildZip(const std::vector<ZipEntry>& entries) {
  // The central directory grows beside the local entries, because it must follow all of them yet
  // needs the offset of each.
  std::string out, central;
  for (const ZipEntry& e : entries) {
    // Taken before the header is written, so that it points at the entry's signature. In
    // kSmallTree the first entry takes 30 + 5 + 5 bytes, so "sub/" starts at 40 and "sub/b.txt" at
    // 74.
    const uint32_t offset = uint32_t(out.size());
    const uint32_t crc = Crc32(e.data);
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0x0800);  // UTF-8 name
    Put16(out, 0);       // stored
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, crc);
    // Compressed and uncompressed size are the same number, since stored data is not packed.
    Put32(out, uint32_t(e.data.size()));
    Put32(out, uint32_t(e.data.size()));
    Put16(out, uint32_t(e.name.size()));
    Put16(out, 0);
    out += e.name;
    out += e.data;

    Put32(central, 0x02014b50);
    Put16(central, (3 << 8) | 20);  // made by Unix
    Put16(central, 20);
    Put16(central, 0x0800);
    Put16(central, 0);
    Put16(central, kDosTime);
    Put16(central, kDosDate);
    Put32(central, crc);
    Put32(central, uint32_t(e.data.size()));
    Put32(central, uint32_t(e.data.size()));
    Put16(central, uint32_t(e.name.size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    // back() is undefined on an empty string, hence the test before it.
    const bool folder = !e.name.empty() && e.name.back() == '/';
    // A plain file's 0100644 gives 0x81A40000. A folder gets 040755 and also the DOS folder bit in
    // the low half, together 0x41ED0010.
    Put32(central, ((folder ? 040755u : e.unixMode) << 16) | (folder ? 0x10u : 0u));
    Put32(central, offset);
    central += e.name;
  }
  // Read before the directory is appended, since the end record must give the place where it
  // starts; for kSmallTree that is 117.
  const uint32_t centralOffset = uint32_t(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then entries in all; they are equal because the archive is not split.
  Put16(out, uint32_t(entries.size()));
  Put16(out, uint32_t(entries.size()));
  Put32(out, uint32_t(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

// Tests address these entries by index, so the order counts: 0 is a file at the top, 1 the folder,
// 2 a file inside it.
const std::vector<ZipEntry> kSmallTree = {{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.txt", "beta"}};

// Points TMPDIR at the test's own folder, so that a temporary folder made by CMiniZip appears
// where Exists and Read look for it. The variable belongs to the whole process, so TearDown must
// put it back for later tests.
class ZipTest : public PlatformFolderTest {
 protected:
  void SetUp() override {
    PlatformFolderTest::SetUp();
    const char* tmp = getenv("TMPDIR");
    m_hadTmp = tmp != nullptr;
    // Copied at once, because the setenv below may overwrite or free the text that getenv
    // returned.
    if (m_hadTmp) m_savedTmp = tmp;
    setenv("TMPDIR", m_dir.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set is removed again rather than set to an empty text, which
    // programs can tell apart.
    if (m_hadTmp)
      setenv("TMPDIR", m_savedTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    PlatformFolderTest::TearDown();
  }

  // Returns the full path, ready to hand to Extract or Open.
  String WriteZip(const std::string& name, const std::vector<ZipEntry>& entries) {
    Write(name, BuildZip(entries));
    return Wide(Path(name));
  }

  bool m_hadTmp = false;
  std::string m_savedTmp;
};

// Keeps the order of extraction, so that one comparison checks the number, the order and the
// names.
std::vector<std::wstring> Listed(const CMiniZip& zip) {
  std::vector<std::wstring> out;
  for (int i = 0; i < zip.GetExtractedFiles().GetSize(); ++i) out.push_back(W(zip.GetExtractedFiles()[i]));
  return out;
}

TEST_F(ZipTest, MiniZipExtractsIntoNewTemporaryFolderAndCleansIt) {
  const String archive = WriteZip("tree.zip", kSmallTree);
  ASSERT_EQ(mkdir(Path("MiniZip").c_str(), 0700), 0);  // taken: the next number is used

  CMiniZip zip;
  // No destination is given, so Extract makes a folder of its own below TMPDIR and Clean may later
  // remove it whole.
  ASSERT_TRUE(zip.Extract(archive, String()));
  const std::wstring root = W(Wide(Path("MiniZip1/")));
  EXPECT_EQ(Listed(zip), (std::vector<std::wstring>{root + L"a.txt", root + L"sub/", root + L"sub/b.txt"}));
  EXPECT_EQ(Read("MiniZip1/a.txt"), "alpha");
  EXPECT_EQ(Read("MiniZip1/sub/b.txt"), "beta");
  struct stat st;
  ASSERT_EQ(stat(Path("MiniZip1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // private to the user
  ASSERT_EQ(stat(Path("MiniZip1/a.txt").c_str(), &st), 0);
  struct tm when = {};
  // tm_year counts from 1900 and tm_mon from 0, so 120 and 5 mean June 2020. With tm_isdst at -1
  // mktime works out daylight saving itself, which a ZIP time does not record.
  when.tm_year = 120, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 10, when.tm_min = 30, when.tm_isdst = -1;
  EXPECT_EQ(st.st_mtime, mktime(&when));  // the entry's time

  // Only the folder this extraction made goes away; the MiniZip that was there before stays, and
  // the list is emptied.
  EXPECT_TRUE(zip.Clean());
  EXPECT_FALSE(Exists("MiniZip1"));
  EXPECT_TRUE(Exists("MiniZip"));
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0);
}

TEST_F(ZipTest, MiniZipCleanWithGivenFolderDeletesOnlyTheFiles) {
  const String archive = WriteZip("tree.zip", kSmallTree);
  {
    // The inner block ends the object's life before the last two checks, which look at what its
    // destructor did.
    CMiniZip zip;
    ASSERT_TRUE(zip.Extract(archive, Wide(Path("out"))));
    // The folder entry is listed too, although Clean leaves the folder itself in place when the
    // destination was given.
    EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 3);
    EXPECT_EQ(W(zip.GetExtractedFiles()[0]), W(Wide(Path("out/a.txt"))));
    EXPECT_TRUE(zip.Clean());
    EXPECT_FALSE(Exists("out/a.txt"));
    EXPECT_FALSE(Exists("out/sub/b.txt"));
    EXPECT_TRUE(Exists("out/sub"));

    // A second extraction, left for the destructor to clean.
    ASSERT_TRUE(zip.Extract(archive, Wide(Path("out"))));
    EXPECT_TRUE(Exists("out/a.txt"));
  }
  EXPECT_FALSE(Exists("out/a.txt"));
  EXPECT_TRUE(Exists("out/sub"));
}

TEST_F(ZipTest, MiniZipOfMissingOrDamagedArchiveIsEmpty) {
  CMiniZip zip;
  EXPECT_FALSE(zip.Extract(Wide(Path("missing.zip")), String()));
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0);
  // An archive that cannot be found fails before any temporary folder is made.
  EXPECT_FALSE(Exists("MiniZip"));

  // Starts with a local header's signature but has no directory or end record. The space after
  // \x04 also ends the hex escape.
  Write("bad.zip", "PK\x03\x04 not an archive");
  EXPECT_FALSE(zip.Extract(Wide(Path("bad.zip")), String()));
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0);
  EXPECT_TRUE(Exists("MiniZip"));  // made for the extraction, removed by the next one
  // Even a call that has its own destination and fails first clears what the previous extraction
  // left.
  EXPECT_FALSE(zip.Extract(Wide(Path("bad.zip")), Wide(Path("out"))));
  EXPECT_FALSE(Exists("MiniZip"));
  EXPECT_EQ(zip.GetExtractedFiles().GetSize(), 0);
}

// Entries that would be written outside the destination, each beside a
// harmless one.
TEST_F(ZipTest, EntriesLeavingTheDestinationAreRefused) {
  // Parent steps with either slash, absolute paths, a drive, a server and a link.
  // "deep/../../evil3" first steps back to the destination and then out of it. The order matters
  // below: the link is entry 6, and the harmless file must be last.
  const std::vector<ZipEntry> evil = {
      {"../evil", "x"},       {"/abs_zip_entry", "x"},  {"..\\evil2", "x"}, {"deep/../../evil3", "x"},
      {"C:/evil4", "x"},      {"\\\\server\\evil5", "x"}, {"link", "/etc/passwd", 0120777},
      {"ok.txt", "fine"},
  };
  const String archive = WriteZip("evil.zip", evil);
  ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);

  CMiniZip zip;
  // Refused entries do not make the whole extraction fail; they are skipped, and only ok.txt
  // reaches the list.
  ASSERT_TRUE(zip.Extract(archive, Wide(Path("out"))));
  EXPECT_EQ(Listed(zip), (std::vector<std::wstring>{W(Wide(Path("out/ok.txt")))}));
  // The places where the entries would land, seen from the test's folder: "../evil" from out is
  // evil beside it.
  for (const char* name : {"evil", "evil2", "evil3", "out/link", "out/C:", "out/evil4"})
    EXPECT_FALSE(Exists(name)) << name;
  struct stat st;
  // lstat also reports a link whose target is missing, which stat would not. The path is absolute
  // because this entry would land at the root, outside the test's folder.
  EXPECT_NE(lstat("/abs_zip_entry", &st), 0);

  CZip archiveObject;
  // The archive object extracts single entries by index and has to refuse the same names as
  // CMiniZip does.
  ASSERT_TRUE(archiveObject.Open(archive, CZipArchive::zipOpenReadOnly, 0));
  // i + 1 < size() leaves out the last entry, the harmless one.
  for (size_t i = 0; i + 1 < evil.size(); ++i) {
    EXPECT_FALSE(archiveObject.ExtractFile(static_cast<unsigned short>(i), Wide(Path("out2")), true, nullptr, 65536)) << evil[i].name;
    // A replacement name does not get an entry accepted either. From out2, "../renamed" would land
    // at renamed in the test's folder, which is checked after the loop.
    EXPECT_FALSE(archiveObject.ExtractFile(static_cast<unsigned short>(i), Wide(Path("out2")), true, L"../renamed", 65536));
  }
  EXPECT_FALSE(Exists("renamed"));
  EXPECT_TRUE(archiveObject.ExtractFile(static_cast<unsigned short>(evil.size() - 1), Wide(Path("out2")), true,
                                        nullptr, 65536));
  EXPECT_EQ(Read("out2/ok.txt"), "fine");
  CZipHeader header;
  // A refused entry can still be listed. The link is recognised by the mode 0120777 that BuildZip
  // put in the external attributes.
  ASSERT_TRUE(archiveObject.GetFileInfo(header, 6));
  EXPECT_TRUE(header.IsSymbolicLink());
}

TEST_F(ZipTest, RefusedEntriesAreLogged) {
  const String archive = WriteZip("evil.zip", {{"../evil", "x"}, {"link", "/etc", 0120777}, {"ok.txt", "fine"}});
  ASSERT_TRUE(SetLogFile(Wide(Path("zip.log")), LOGFILE_NEW, LOGLEVEL_ALL));
  {
    CMiniZip zip;
    EXPECT_TRUE(zip.Extract(archive, Wide(Path("out"))));
  }
  // The log is closed before it is read, so that every message is in the file.
  CloseLogFile();
  std::string text;
  for (char c : Read("zip.log"))
    if (c != 0) text += c;  // UTF-16LE, ASCII here
  EXPECT_NE(text.find("Zip entry \"../evil\" refused"), std::string::npos) << text;
  EXPECT_NE(text.find("Zip entry \"link\" refused: symbolic links"), std::string::npos) << text;
  // An entry that is extracted leaves no message, even with all levels logged.
  EXPECT_EQ(text.find("ok.txt"), std::string::npos);
}

TEST_F(ZipTest, LinkAlreadyInDestinationIsNotFollowed) {
  ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0700), 0);
  // A link in place of the folder: "sub/b.txt" written through it would end up in elsewhere.
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("out/sub").c_str()), 0);
  // The link's target does not exist yet, so opening a.txt for writing through the link would
  // create it; its absence afterwards is the proof.
  ASSERT_EQ(symlink(Path("elsewhere/target.txt").c_str(), Path("out/a.txt").c_str()), 0);
  const String archive = WriteZip("tree.zip", kSmallTree);

  CMiniZip zip;
  // The result is left unchecked; what counts is that nothing appears behind the links.
  zip.Extract(archive, Wide(Path("out")));
  EXPECT_FALSE(Exists("elsewhere/b.txt"));
  EXPECT_FALSE(Exists("elsewhere/target.txt"));

  CZip archiveObject;
  ASSERT_TRUE(archiveObject.Open(archive, CZipArchive::zipOpenReadOnly, 0));
  // Entry 2 has the link in its folder path, entry 0 has it as the file itself.
  EXPECT_FALSE(archiveObject.ExtractFile(2, Wide(Path("out")), true, nullptr, 65536));
  EXPECT_FALSE(archiveObject.ExtractFile(0, Wide(Path("out")), true, nullptr, 65536));
  EXPECT_FALSE(Exists("elsewhere/b.txt"));
  EXPECT_FALSE(Exists("elsewhere/target.txt"));
}

// libzip is loaded by the first archive opened, not at start-up; 0 when it
// was not mapped before and an archive made then reads back.
int ArchiveAfterALateLoad(const String& path) {
  // Each failure has its own number, so that the exit code of the child process names the step
  // that went wrong.
  if (MappedFilesContaining("/libzip") != 0) return 1;
  {
    // The block makes the destructor finish the archive before it is opened again for reading.
    CZip zip;
    if (!zip.Open(path, CZipArchive::zipCreate, 0)) return 2;
    if (!zip.AddNewFile(L"/dev/null", L"empty", 6)) return 3;
  }
  CZip zip;
  if (!zip.Open(path, CZipArchive::zipOpenReadOnly, 0) || zip.GetCount(false) != 1) return 4;
  // The library must be mapped by now. Without this check the first test would also pass if the
  // name never showed up at all.
  return MappedFilesContaining("/libzip") == 0 ? 5 : 0;
}

TEST_F(ZipTest, FirstArchiveLoadsTheLibrary) {
  // In this style the child starts the program afresh and runs only this test, so libraries loaded
  // by earlier tests are not mapped in it. A plain fork would inherit them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const String path = Wide(Path("late.zip"));
  // The child runs the test's set-up again, in a folder of its own that no
  // tear-down of its removes.
  const auto run = [&] {
    // The code is kept first, as TearDown must run before std::exit, which does not return to the
    // fixture.
    const int code = ArchiveAfterALateLoad(path);
    TearDown();
    std::exit(code);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ZipTest, CreatedArchiveListsCountsFindsAndExtracts) {
  // One letter repeated packs well, so the compressed size checked below is sure to be smaller.
  Write("a.txt", std::string(5000, 'a'));
  Write("b.obj", "v 0 0 0\n");
  ASSERT_EQ(mkdir(Path("models").c_str(), 0700), 0);
  const String path = Wide(Path("made.zip"));
  {
    CZip zip;
    ASSERT_TRUE(zip.Open(path, CZipArchive::zipCreate, 0));
    EXPECT_FALSE(zip.IsClosed());
    EXPECT_FALSE(zip.IsReadOnly());
    EXPECT_EQ(W(zip.GetArchivePath()), W(path));
    // With false the entry is stored under the bare file name, "a.txt", not under the full path.
    EXPECT_TRUE(zip.AddNewFile(Wide(Path("a.txt")), false, 6));
    EXPECT_TRUE(zip.AddNewFile(Wide(Path("models")), L"models", 6));
    // Added with a backslash, yet found below with either slash. The order of adding gives the
    // indexes: a.txt 0, models 1, b.obj 2.
    EXPECT_TRUE(zip.AddNewFile(Wide(Path("b.obj")), L"models\\b.obj", 6));
    // A file that cannot be read adds no entry, so the count stays at 3.
    EXPECT_FALSE(zip.AddNewFile(Wide(Path("missing.txt")), false, 6));
  }  // closed by the destructor

  CZip zip;
  ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpenReadOnly, 0));
  EXPECT_TRUE(zip.IsReadOnly());
  // true counts files only, false counts the folder entry as well.
  EXPECT_EQ(zip.GetCount(true), 2);
  EXPECT_EQ(zip.GetCount(false), 3);
  EXPECT_EQ(zip.FindFile(L"models/b.obj", CZipArchive::ffDefault, false), 2);
  EXPECT_EQ(zip.FindFile(L"models\\b.obj", CZipArchive::ffDefault, false), 2);
  EXPECT_EQ(zip.FindFile(L"MODELS/B.OBJ", CZipArchive::ffDefault, false), -1);
  EXPECT_EQ(zip.FindFile(L"MODELS/B.OBJ", CZipArchive::ffNoCaseSens, false), 2);
  // With true only the last part of each entry's name is compared, so "b.obj" is found inside
  // models.
  EXPECT_EQ(zip.FindFile(L"b.obj", CZipArchive::ffDefault, true), 2);
  // A folder is found without its closing slash.
  EXPECT_EQ(zip.FindFile(L"models", CZipArchive::ffDefault, false), 1);
  EXPECT_EQ(zip.FindFile(L"none", CZipArchive::ffDefault, false), -1);

  CWordArray found;
  // A leftover value shows that FindMatchingFiles clears the list first: found[0] must be 2, not
  // 99.
  found.Add(99);
  // The pattern ignores case, unlike FindFile by default.
  EXPECT_EQ(zip.FindMatchingFiles(found, L"*.OBJ", false), 1);
  EXPECT_EQ(found[0], 2);
  // With true the pattern is held against the whole path. The star also matches nothing, so the
  // folder entry counts along with b.obj.
  EXPECT_EQ(zip.FindMatchingFiles(found, L"models/*", true), 2);

  CZipHeader header;
  ASSERT_TRUE(zip.GetFileInfo(header, 0));
  EXPECT_EQ(W(header.GetFileName()), L"a.txt");
  EXPECT_EQ(header.GetUncompressedSize(), 5000u);
  EXPECT_LT(header.m_compressedSize, 5000u);  // deflated
  // Valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(zip.GetFileInfo(header, 3));

  // true rebuilds the stored folders below the destination; false, used next, drops them and keeps
  // the file name. A name given as the fourth argument replaces the entry's own.
  EXPECT_TRUE(zip.ExtractFile(2, Wide(Path("x")), true, nullptr, 65536));
  EXPECT_EQ(Read("x/models/b.obj"), "v 0 0 0\n");
  EXPECT_TRUE(zip.ExtractFile(2, Wide(Path("y")), false, nullptr, 65536));
  EXPECT_EQ(Read("y/b.obj"), "v 0 0 0\n");
  EXPECT_TRUE(zip.ExtractFile(0, Wide(Path("y")), false, L"other.txt", 65536));
  EXPECT_EQ(Read("y/other.txt"), std::string(5000, 'a'));
  EXPECT_FALSE(zip.ExtractFile(7, Wide(Path("y")), false, nullptr, 65536));
  zip.Close(0, false);
  EXPECT_TRUE(zip.IsClosed());
  EXPECT_EQ(zip.GetCount(false), 0);
}

TEST_F(ZipTest, ArchiveIsExtendedAndEntriesDeleted) {
  const String path = WriteZip("tree.zip", kSmallTree);
  Write("c.txt", "gamma");
  {
    CZip zip;
    ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpen, 0));
    EXPECT_TRUE(zip.AddNewFile(Wide(Path("c.txt")), L"sub/c.txt", 6));
    CXStringArrayW gone;
    gone.Add(L"a.txt");
    // A name that is not in the archive does not stop the others from being deleted.
    gone.Add(L"no such entry");
    zip.DeleteFiles(gone);
    zip.Close(0, false);
  }
  CZip zip;
  ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpenReadOnly, 0));
  // Three entries, plus c.txt, less a.txt.
  EXPECT_EQ(zip.GetCount(false), 3);
  EXPECT_EQ(zip.FindFile(L"a.txt", 0, false), -1);
  // Looked up by name, because adding and deleting can change an entry's index.
  const int c = zip.FindFile(L"sub/c.txt", 0, false);
  ASSERT_GE(c, 0);
  EXPECT_TRUE(zip.ExtractFile(static_cast<unsigned short>(c), Wide(Path("out")), true, nullptr, 65536));
  EXPECT_EQ(Read("out/sub/c.txt"), "gamma");

  CZip missing;
  EXPECT_FALSE(missing.Open(Wide(Path("none.zip")), CZipArchive::zipOpenReadOnly, 0));
  EXPECT_TRUE(missing.IsClosed());
}

TEST_F(ZipTest, HeaderTimeIsTheEntryLocalTime) {
  const String path = WriteZip("tree.zip", kSmallTree);
  CZip zip;
  ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpenReadOnly, 0));
  CZipHeader header;
  // Entry 1 is the folder "sub/", which carries the same date as the files.
  ASSERT_TRUE(zip.GetFileInfo(header, 1));
  struct tm when = {};
  when.tm_year = 120, when.tm_mon = 5, when.tm_mday = 15, when.tm_hour = 10, when.tm_min = 30, when.tm_isdst = -1;
  EXPECT_EQ(header.GetTime(), static_cast<long long>(mktime(&when)));
  EXPECT_TRUE(header.IsDirectory());
  EXPECT_EQ(header.GetUncompressedSize(), 0u);
  const CZipHeader copy(header);
  // The copy keeps the name with the closing slash that marks a folder.
  EXPECT_EQ(W(copy.GetFileName()), L"sub/");
}

TEST_F(ZipTest, RenameFilesKeepsOnlyThePairsTried) {
  const String path = WriteZip("tree.zip", {{"a.txt", "1"}, {"b.txt", "2"}, {"sub/c.txt", "3"}});
  {
    CZip zip;
    ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpen, 0));
    CXStringArrayW olds, news;
    olds.Add(L"a.txt"), news.Add(L"b.txt");  // the new name exists
    // The only pair is dropped because its new name is taken, so both lists end up empty and the
    // result is 0.
    EXPECT_EQ(zip.RenameFiles(olds, news), 0);
    EXPECT_EQ(olds.GetSize(), 0);
    EXPECT_EQ(news.GetSize(), 0);

    olds.Add(L"a.txt"), news.Add(L"sub/a.txt");       // another folder
    olds.Add(L"missing.txt"), news.Add(L"m2.txt");    // not in the archive
    olds.Add(L"sub/c.txt"), news.Add(L"sub/d.txt");   // renamed
    olds.Add(L"b.txt"), news.Add(L"e.txt");           // renamed
    // RenameFiles shrinks both lists in step to the pairs it tried. Of four pairs the first two
    // are dropped, leaving "sub/c.txt" with "sub/d.txt" and "b.txt" with "e.txt"; the result is 1
    // because these succeed.
    EXPECT_EQ(zip.RenameFiles(olds, news), 1);
    ASSERT_EQ(olds.GetSize(), 2);
    EXPECT_EQ(W(olds[0]), L"sub/c.txt");
    EXPECT_EQ(W(news[1]), L"e.txt");

    CXStringArrayW shorter;
    // Lists of different length are turned down before anything is changed, so olds keeps its two
    // names.
    EXPECT_EQ(zip.RenameFiles(olds, shorter), 0);
    EXPECT_EQ(olds.GetSize(), 2);
  }
  CZip zip;
  ASSERT_TRUE(zip.Open(path, CZipArchive::zipOpenReadOnly, 0));
  EXPECT_GE(zip.FindFile(L"sub/d.txt", 0, false), 0);
  EXPECT_GE(zip.FindFile(L"e.txt", 0, false), 0);
  // Both pairs that would have renamed a.txt were dropped, so it keeps its name.
  EXPECT_GE(zip.FindFile(L"a.txt", 0, false), 0);
  EXPECT_EQ(zip.FindFile(L"b.txt", 0, false), -1);
}

TEST_F(ZipTest, ExtractDirInfoSplitsAtTheArchive) {
  // A real folder whose name ends in .zip: the split must pass over it and stop at in.zip below.
  ASSERT_EQ(mkdir(Path("folder.zip").c_str(), 0700), 0);
  const std::string base = m_dir;
  // slash is handed on as the third argument; with 1 the archive's path comes back with a closing
  // separator.
  struct Case {
    std::string path;
    int slash;
    bool ok;
    std::string archive, inner;
  } cases[] = {
      {"/Data/Models.zip/cars/a.obj", 0, true, "/Data/Models.zip", "cars/a.obj"},
      {"C:\\Data\\Models.ZIP\\cars\\a.obj", 0, true, "C:\\Data\\Models.ZIP", "cars\\a.obj"},
      {"/Data/Models.zip", 1, true, "/Data/Models.zip/", ""},
      {"/Data/Models.zipper/a.obj", 0, false, "", ""},
      {"/Data/readme.txt", 0, false, "", ""},
      {base + "/folder.zip/in.zip/x", 0, true, base + "/folder.zip/in.zip", "x"},
  };
  for (const Case& c : cases) {
    // ExtractDirInfo rewrites path in place to the archive's part. inner starts with a text of its
    // own, so a case expecting nothing inside shows that it was really cleared.
    String path = Wide(c.path), inner = L"unchanged";
    EXPECT_EQ(CZip::ExtractDirInfo(path, inner, c.slash), c.ok) << c.path;
    // After a refusal the two strings are not looked at.
    if (!c.ok) continue;
    EXPECT_EQ(W(path), W(Wide(c.archive))) << c.path;
    EXPECT_EQ(W(inner), W(Wide(c.inner))) << c.path;
  }
}

}  // namespace
