/*
 * Exercises the file classes on three grounds: memory files that manage a growing buffer, disk
 * files on real paths, and folder searches by pattern. Failures come in two styles, chosen by a
 * flag at construction: a loud file throws a registered exception, a quiet one returns a harmless
 * result, and many tests check both. FileCause turns a throw into a cause number. Disk tests share
 * a fixture that gives each its own folder and reads and writes through the C library, so results
 * are checked without relying on the class being tested.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xplatform_internal.h"
#include "tests/support/exception_support.h"

namespace {

// A memory file that shows its capacity.
class ProbeMemFile : public CXMemFile {
 public:
  using CXMemFile::CXMemFile;
  unsigned long long Capacity() const { return m_capacity; }
  unsigned long long GrowBy() const { return m_growBy; }
  bool OwnsBuffer() const { return m_ownsBuffer; }
  bool ThrowsErrors() const { return m_memThrowErrors; }
};

// Runs f and returns the cause of the registered CXFileException it threw,
// or -1 when it threw none.
template <class F>
int FileCause(F f) {
  return ThrownCause<CXFileException>(f);
}

std::vector<uint8_t> Content(const CXMemFile& f) {
  // Copies the bytes up to the length, not the capacity, so spare room in the buffer does not show
  // in comparisons.
  return std::vector<uint8_t>(f.GetBuffer(), f.GetBuffer() + f.GetLength());
}

std::string Text(const CXMemFile& f) {
  return std::string(reinterpret_cast<const char*>(f.GetBuffer()), f.GetLength());
}

CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(s.c_str()); }

// A fresh folder for each test, removed afterwards.
class XFileDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset TMPDIR and an empty one both fall back to /tmp; an empty one would otherwise put
    // the folder in the file system's root.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/xfile_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with a
    // terminating zero, which the next line adds.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // On failure this leaves SetUp before dir_ is set. TearDown still runs then, which is why it
    // checks for an empty name before removing anything.
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    dir_ = buf.data();
  }
  void TearDown() override {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& content) const {
    FILE* f = std::fopen(Path(name).c_str(), "wb");
    // A failed assertion here ends only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  std::string ReadFile(const std::string& name) const {
    std::string s;
    FILE* f = std::fopen(Path(name).c_str(), "rb");
    // A marker and not an empty string, so that a missing file cannot be mistaken for an existing
    // empty one.
    if (f == nullptr) return "<missing>";
    char c[256];
    size_t n;
    while ((n = std::fread(c, 1, sizeof c, f)) > 0) s.append(c, n);
    std::fclose(f);
    return s;
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }

  std::string dir_;
};

}  // namespace

// --- memory files -------------------------------------------------------------

TEST(XMemFile, GrowsInWholeStepsOfGrowBy) {
  struct Case {
    unsigned int growBy;
    unsigned int write;
    unsigned long long capacity;
  };
  // Capacity is the smallest number of whole steps that holds the data: 5000 bytes need three
  // steps of 2048, which is 6144, and 250 bytes need three steps of 100. A step of 0 behaves like
  // 2048.
  const Case cases[] = {{2048, 10, 2048}, {2048, 5000, 6144}, {100, 250, 300}, {0, 10, 2048}};
  for (const Case& c : cases) {
    ProbeMemFile f(c.growBy);
    std::vector<uint8_t> data(c.write, 0xAB);
    f.Write(data.data(), c.write);
    EXPECT_EQ(f.Capacity(), c.capacity) << c.growBy << " " << c.write;
    EXPECT_EQ(f.GetLength(), c.write);
    EXPECT_EQ(f.GetPosition(), c.write);
  }
}

TEST(XMemFile, ReadWriteAndPositions) {
  CXMemFile f;
  f.Write("hello world", 11);
  EXPECT_EQ(f.SeekToBegin(), 0u);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  // Offsets from the end count from the length: 11 - 3 = 8, which leaves three bytes for the read
  // of eight that follows.
  EXPECT_EQ(f.Seek(-3, CXFile::end), 8u);
  EXPECT_EQ(f.Read(buf, 8), 3u);  // only what is left
  EXPECT_EQ(std::string(buf, 3), "rld");
  EXPECT_EQ(f.Read(buf, 8), 0u);
  // The reads stopped at 11, so five back is 6, the place of the w. Writing there replaces one
  // byte and leaves the length at 11.
  EXPECT_EQ(f.Seek(-5, CXFile::current), 6u);
  f.Write("W", 1);
  EXPECT_EQ(Text(f), "hello World");
  EXPECT_EQ(f.SeekToEnd(), 11u);
  EXPECT_EQ(f.Seek(3, CXFile::SeekPosition(7)), 11u);  // unknown origin: unchanged
}

TEST(XMemFile, SeekPastTheEndThenWriteFillsTheGapWithZeros) {
  ProbeMemFile f;
  // Seeking past the end reserves capacity but does not change the length. Only the write at
  // position 100 makes the length 101 and brings the gap into the content.
  EXPECT_EQ(f.Seek(100, CXFile::begin), 100u);
  EXPECT_GE(f.Capacity(), 100u);
  EXPECT_EQ(f.GetLength(), 0u);
  f.Write("x", 1);
  EXPECT_EQ(f.GetLength(), 101u);
  const std::vector<uint8_t> bytes = Content(f);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[100], 'x');
}

TEST(XMemFile, BadSeeks) {
  CXMemFile f;
  f.Write("abc", 3);
  // With length 3, ten past the end and ten before it (3 - 10 = -7) are both refused. A refused
  // seek leaves the position at 3, as checked below.
  EXPECT_EQ(FileCause([&] { f.Seek(10, CXFile::end); }), 9);
  EXPECT_EQ(FileCause([&] { f.Seek(-10, CXFile::end); }), 9);
  EXPECT_EQ(FileCause([&] { f.Seek(-1, CXFile::begin); }), 9);
  EXPECT_EQ(f.GetPosition(), 3u);

  CXMemFile quiet(2048, false);
  quiet.Write("abc", 3);
  // A quiet file clamps where a loud one throws: past the end gives the length, 3, and before the
  // beginning gives 0.
  EXPECT_EQ(quiet.Seek(10, CXFile::end), 3u);
  EXPECT_EQ(quiet.Seek(-1, CXFile::begin), 0u);
  EXPECT_EQ(quiet.GetPosition(), 0u);
}

TEST(XMemFile, SetLength) {
  CXMemFile f;
  f.Write("0123456789", 10);
  // Shrinking below the current position pulls the position along, from 10 to 3.
  EXPECT_TRUE(f.SetLength(3));
  EXPECT_EQ(f.GetPosition(), 3u);
  EXPECT_EQ(f.GetLength(), 3u);
  // The buffer may still hold the old digits beyond the new length, so growing again has to clear
  // them; otherwise 3, 4 and 5 would reappear.
  EXPECT_TRUE(f.SetLength(6));  // the new bytes read as zeros
  EXPECT_EQ(Content(f), (std::vector<uint8_t>{'0', '1', '2', 0, 0, 0}));
  // This is one more than a 32-bit length can express. It must be refused; cut down to 32 bits it
  // would silently become 0.
  EXPECT_TRUE(ThrowsException<CXMemoryException>([&] { f.SetLength(1ull << 32); }));
  CXMemFile quiet(2048, false);
  EXPECT_FALSE(quiet.SetLength(1ull << 32));
}

TEST(XMemFile, NullBuffersAreInvalidArguments) {
  CXMemFile f;
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([&] { f.Write(nullptr, 4); }));
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([&] { f.Read(nullptr, 4); }));
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([&] { CXMemFile g(nullptr, 10, false); }));
  CXMemFile quiet(2048, false);
  quiet.Write(nullptr, 4);
  EXPECT_EQ(quiet.GetLength(), 0u);
  EXPECT_EQ(quiet.Read(nullptr, 4), 0u);
  // The size of 10 is ignored along with the null pointer. Keeping it would leave a file that
  // claims bytes it does not have.
  quiet.Attach(nullptr, 10, true);
  EXPECT_EQ(quiet.GetLength(), 0u);
  EXPECT_EQ(quiet.GetBuffer(), nullptr);
}

TEST(XMemFile, CallersBufferIsNeverMovedOrFreed) {
  unsigned char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  {
    ProbeMemFile f(data, sizeof data, false);
    EXPECT_EQ(f.GetLength(), 8u);
    // A growth step of 0 marks a borrowed buffer as fixed in size, unlike a file with its own
    // memory, where 0 means the default step.
    EXPECT_EQ(f.GrowBy(), 0u);
    f.Seek(2, CXFile::begin);
    f.Write("XY", 2);  // inside the buffer: written in place
    EXPECT_EQ(data[2], 'X');
    // The position is 4, so ten more bytes would end at 14 in a buffer of 8. The write is refused
    // and the length stays 8.
    EXPECT_TRUE(ThrowsException<CXMemoryException>([&] { f.Write("0123456789", 10); }));
    EXPECT_EQ(f.GetBuffer(), data);
    EXPECT_EQ(f.GetLength(), 8u);
    EXPECT_TRUE(ThrowsException<CXMemoryException>([&] { f.SetLength(9); }));
  }
  {
    ProbeMemFile quiet(data, sizeof data, false, false);
    quiet.SeekToEnd();
    quiet.Write("z", 1);
    EXPECT_EQ(quiet.GetLength(), 8u);
    EXPECT_FALSE(quiet.SetLength(100));
    EXPECT_EQ(quiet.Seek(20, CXFile::begin), 8u);  // growth refused: stays at the end
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    // The position is at the end, so there is no room for the four bytes asked for and the file
    // hands out none.
    EXPECT_EQ(quiet.BufferCommand(CXFile::bufferWrite, 4, &start, &end), 0u);
    EXPECT_EQ(quiet.GetBuffer(), data);
  }
  EXPECT_EQ(data[0], 'a');  // the destructors left the caller's memory alone
}

TEST(XMemFile, OwnedBufferIsTakenOver) {
  // The file will free this block itself, so it has to come from the class's own Alloc, and the
  // test must not free it afterwards.
  unsigned char* data = CXMemFile::Alloc(4);
  std::memcpy(data, "abcd", 4);
  ProbeMemFile f(data, 4, true);
  EXPECT_EQ(f.GrowBy(), 2048u);
  f.SeekToEnd();
  f.Write("ef", 2);
  // Growth adds whole steps to the existing capacity, 4 + 2048 = 2052, and does not round up to a
  // multiple of the step.
  EXPECT_EQ(f.Capacity(), 2052u);
  EXPECT_EQ(Text(f), "abcdef");
  EXPECT_EQ(CXMemFile::Alloc(0), nullptr);
}

TEST(XMemFile, DetachAndClose) {
  ProbeMemFile f(100, false);
  f.Write("abc", 3);
  // The caller now owns the buffer and has to free it. The file goes back to defaults, not to its
  // constructor arguments: it throws again although built quiet, and its step is 2048 instead of
  // 100.
  unsigned char* buffer = f.Detach();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(f.GetBuffer(), nullptr);
  EXPECT_TRUE(f.OwnsBuffer());
  EXPECT_TRUE(f.ThrowsErrors());
  f.Write("x", 1);
  // The detached buffer is still allocated here, so differing addresses prove that the file took
  // new memory. Freed earlier, the same address could have been handed out again.
  EXPECT_NE(f.GetBuffer(), buffer);
  EXPECT_EQ(f.Capacity(), 2048u);
  CXMemFile::Free(buffer);

  f.Close();
  EXPECT_EQ(f.GetBuffer(), nullptr);
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_EQ(f.GetPosition(), 0u);
}

TEST(XMemFile, CopiesHaveTheirOwnBuffer) {
  CXMemFile f;
  f.Write("abc", 3);
  CXMemFile g(f);
  EXPECT_NE(g.GetBuffer(), f.GetBuffer());
  EXPECT_EQ(Content(g), Content(f));
  // The position is copied as well, so the next write appends to the copy, while the original
  // keeps its three bytes.
  EXPECT_EQ(g.GetPosition(), 3u);
  g.Write("d", 1);
  EXPECT_EQ(f.GetLength(), 3u);
  f = g;
  EXPECT_EQ(f.GetLength(), 4u);
}

TEST(XMemFile, BufferCommands) {
  ProbeMemFile f(16);
  unsigned char* start = nullptr;
  unsigned char* end = nullptr;
  EXPECT_EQ(f.BufferCommand(CXFile::bufferCheck, 0, nullptr, nullptr), 1u);

  // Write: room for the count, the position stays until the commit.
  EXPECT_EQ(f.BufferCommand(CXFile::bufferWrite, 10, &start, &end), 10u);
  EXPECT_EQ(f.Capacity(), 16u);
  // The test fills the buffer directly. The file learns of these bytes only through the commit,
  // which moves the position and the length to 10.
  std::memcpy(start, "0123456789", 10);
  EXPECT_EQ(f.GetPosition(), 0u);
  EXPECT_EQ(f.BufferCommand(CXFile::bufferCommit, 10, nullptr, nullptr), 0u);
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_EQ(f.GetLength(), 10u);
  // Both pointers are needed to hand out a range; with one of them null, no room is given.
  EXPECT_EQ(f.BufferCommand(CXFile::bufferWrite, 4, nullptr, &end), 0u);

  // Read: up to the length, the position advances.
  f.SeekToBegin();
  EXPECT_EQ(f.BufferCommand(CXFile::bufferRead, 4, &start, &end), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(start), 4), "0123");
  EXPECT_EQ(f.GetPosition(), 4u);
  // The request is cut to what is left, 10 - 4 = 6. Adding the huge count to the position in 32
  // bits would overflow, so it must not be compared that way.
  EXPECT_EQ(f.BufferCommand(CXFile::bufferRead, 0xFFFFFFFFu, &start, &end), 6u);
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_EQ(f.BufferCommand(CXFile::bufferRead, 4, &start, &end), 0u);

  // A seek past the end leaves nothing to read and zeros behind a commit.
  f.Seek(12, CXFile::begin);
  EXPECT_EQ(f.BufferCommand(CXFile::bufferRead, 4, &start, &end), 0u);
  // An empty read must not pull the position back to the length, or the commit below would land at
  // 10 and leave no gap.
  EXPECT_EQ(f.GetPosition(), 12u);
  EXPECT_EQ(f.BufferCommand(CXFile::bufferWrite, 2, &start, &end), 2u);
  start[0] = 'a';
  start[1] = 'b';
  f.BufferCommand(CXFile::bufferCommit, 2, nullptr, nullptr);
  EXPECT_EQ(Content(f), (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 'a', 'b'}));

  // A commit never moves the position past the buffer.
  f.BufferCommand(CXFile::bufferCommit, 1000, nullptr, nullptr);
  EXPECT_EQ(f.GetPosition(), f.Capacity());
}

TEST(XMemFile, RunTimeClasses) {
  CXMemFile f;
  EXPECT_TRUE(f.IsKindOf(CXFile::GetThisRuntimeClassDescriptor()));
  // Asked through an object, the class record must be the object's own and not the one inherited
  // from CXFile.
  EXPECT_STREQ(f.GetRuntimeClassDescriptor()->m_pszClassName, "CXMemFile");
  EXPECT_EQ(f.GetRuntimeClassDescriptor()->m_nSchema, 0x10000000u);
  CXFileFind find;
  EXPECT_STREQ(find.GetRuntimeClassDescriptor()->m_pszClassName, "CXFileFind");
  CXFile file;
  EXPECT_STREQ(file.GetRuntimeClassDescriptor()->m_pszClassName, "CXFile");
}

// --- disk files ---------------------------------------------------------------

TEST_F(XFileDisk, OpenByFlags) {
  const CXTString<wchar_t> path = Wide(Path("a.bin"));
  CXFile f(false);
  CXFileException error;
  // Reading alone does not create a file. Open reports the failure by its result and fills in the
  // cause and name, without throwing.
  EXPECT_FALSE(f.Open(path, CXFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, 2);
  EXPECT_TRUE(error.m_fileName == path);
  EXPECT_FALSE(Exists("a.bin"));

  ASSERT_TRUE(f.Open(path, CXFile::modeCreate | CXFile::modeWrite));
  f.Write("hello", 5);
  f.Close();
  EXPECT_EQ(ReadFile("a.bin"), "hello");

  // With modeNoTruncate the five existing bytes survive modeCreate. The file opens at the
  // beginning, so the seek to the end is needed to append and not overwrite.
  ASSERT_TRUE(f.Open(path, CXFile::modeCreate | CXFile::modeNoTruncate | CXFile::modeReadWrite));
  EXPECT_EQ(f.GetLength(), 5u);
  f.SeekToEnd();
  f.Write("!", 1);
  f.Close();
  EXPECT_EQ(ReadFile("a.bin"), "hello!");

  ASSERT_TRUE(f.Open(path, CXFile::modeCreate | CXFile::modeWrite));  // truncates
  f.Close();
  EXPECT_EQ(ReadFile("a.bin"), "");
}

TEST_F(XFileDisk, BadPathsNeverReachTheFileSystem) {
  CXFile f;
  CXFileException error;
  EXPECT_FALSE(f.Open(L"", CXFile::modeCreate | CXFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, 3);
  EXPECT_FALSE(f.Open(nullptr, CXFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, 3);

  std::string longName = Path("");
  // Pads the path to exactly 260 characters, the shortest length this test expects to be refused.
  longName.append(260 - longName.size(), 'x');
  ASSERT_EQ(longName.size(), 260u);
  EXPECT_FALSE(f.Open(Wide(longName), CXFile::modeCreate | CXFile::modeWrite, &error));
  EXPECT_EQ(error.m_cause, 3);
  // The folder and its slash are cut off because Exists puts them back. The create flag was set,
  // so a missing file shows that the path was refused before anything was created.
  EXPECT_FALSE(Exists(longName.substr(dir_.size() + 1)));
  EXPECT_TRUE(f.GetFilePath().IsEmpty());
}

TEST_F(XFileDisk, ReadWriteSeekAndLength) {
  const CXTString<wchar_t> path = Wide(Path("data.bin"));
  CXFile f(path, CXFile::modeCreate | CXFile::modeReadWrite);
  EXPECT_TRUE(f.GetFilePath() == path);
  EXPECT_TRUE(f.GetFileName() == L"data.bin");
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetPosition(), 10u);
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.Seek(-4, CXFile::end), 6u);
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(f.Read(buf, 0), 0u);
  // A disk file answers a seek before the beginning with kBadPosition even in its throwing form,
  // whereas a memory file throws there.
  EXPECT_EQ(f.Seek(-1, CXFile::begin), CXFile::kBadPosition);
  EXPECT_TRUE(f.SetLength(3));
  EXPECT_EQ(f.GetPosition(), 3u);
  EXPECT_EQ(f.GetLength(), 3u);
  f.Flush();
  // A disk file answers 0, meaning that it offers no direct buffer access; a memory file answers 1
  // to the same question.
  EXPECT_EQ(f.BufferCommand(CXFile::bufferCheck, 0, nullptr, nullptr), 0u);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.GetFilePath().IsEmpty());
  EXPECT_EQ(ReadFile("data.bin"), "012");
}

TEST_F(XFileDisk, OpeningConstructorThrowsWithCauseAndName) {
  const CXTString<wchar_t> path = Wide(Path("missing.bin"));
  CXTString<wchar_t> name;
  int cause = -1;
  try {
    CXFile f(path, CXFile::modeRead);
  } catch (CXFileException* e) {
    // Both values are copied inside the handler, because the release after it deletes the
    // exception and its fields with it.
    cause = e->m_cause;
    name = e->m_fileName;
  }
  XDeleteThreadException();
  EXPECT_EQ(cause, 2);
  EXPECT_TRUE(name == path);
}

TEST_F(XFileDisk, FailuresThrowOrReturnQuietly) {
  CXFile quiet(false);
  char buf[4];
  EXPECT_EQ(quiet.Read(buf, 4), 0u);
  quiet.Write("ab", 2);
  EXPECT_EQ(quiet.GetLength(), 0u);
  EXPECT_FALSE(quiet.SetLength(10));
  quiet.Flush();
  quiet.Close();
  quiet.SetFilePath(nullptr);
  EXPECT_EQ(quiet.GetPosition(), CXFile::kBadPosition);

  CXFile loud;
  // Sets a name without opening anything, so each operation below fails on the missing handle and
  // the exception can still say which file was meant.
  loud.SetFilePath(L"/nowhere/x.bin");
  EXPECT_GT(FileCause([&] { loud.Read(buf, 4); }), 0);
  EXPECT_GT(FileCause([&] { loud.Write("ab", 2); }), 0);
  EXPECT_GT(FileCause([&] { loud.GetLength(); }), 0);
  EXPECT_GT(FileCause([&] { loud.SetLength(1); }), 0);
  CXTString<wchar_t> name;
  try {
    loud.Flush();
  } catch (CXFileException* e) {
    name = e->m_fileName;
  }
  XDeleteThreadException();
  EXPECT_TRUE(name == L"/nowhere/x.bin");
  EXPECT_TRUE(ThrowsException<CXInvalidArgException>([&] { loud.SetFilePath(nullptr); }));

  // Writing through a handle opened for reading fails.
  WriteFile("r.bin", "abc");
  // The open succeeds and only the write fails, which shows that the access mode is enforced on
  // the handle and that the content stays unchanged.
  CXFile reader(Wide(Path("r.bin")), CXFile::modeRead);
  EXPECT_GT(FileCause([&] { reader.Write("x", 1); }), 0);
  EXPECT_EQ(ReadFile("r.bin"), "abc");
}

TEST(XFile, FailedCloseNamesTheFile) {
  // A descriptor number far above any open one: closing it fails.
  CXFile f(xHandleFromFd(1 << 20), true);
  f.SetFilePath(L"/data/scene.bin");
  CXTString<wchar_t> name;
  int cause = -1;
  try {
    f.Close();
  } catch (CXFileException* e) {
    cause = e->m_cause;
    name = e->m_fileName;
  }
  XDeleteThreadException();
  EXPECT_GT(cause, 0);
  EXPECT_TRUE(name == L"/data/scene.bin");
  // Handle and path are given up even though Close threw, so the file does not count as open and a
  // second close is not attempted on the same handle.
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(f.GetFilePath().IsEmpty());

  CXFile quiet(xHandleFromFd(1 << 20), false);
  quiet.Close();
  EXPECT_FALSE(quiet.IsOpen());
}

TEST_F(XFileDisk, WrappedHandleIsNotOwned) {
  CXFile owner(Wide(Path("w.bin")), CXFile::modeCreate | CXFile::modeReadWrite);
  {
    CXFile wrapper(owner.GetHandle(), true);
    // Both objects use one handle and so share one file position. The write leaves it at 3, which
    // is why the owner has to seek back before reading.
    wrapper.Write("abc", 3);
  }  // the wrapper's destructor leaves the handle open
  owner.SeekToBegin();
  char buf[3];
  EXPECT_EQ(owner.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

// --- folder search ------------------------------------------------------------

TEST_F(XFileDisk, FindFileListsEntriesWithLookAhead) {
  WriteFile("a.txt", "12345");
  WriteFile("b.dat", "");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);

  CXFileFind find;
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_TRUE(find.GetFileName().IsEmpty());
  EXPECT_FALSE(find.IsDirectory());

  ASSERT_TRUE(find.FindFile(Wide(Path("*.*"))));
  EXPECT_TRUE(find.GetFileName().IsEmpty());  // nothing current before the first step
  std::set<std::string> names;
  int dots = 0;
  bool more = true;
  while (more) {
    // The result says whether another entry follows, not whether this step found one. The entry
    // just reached must be handled even when the answer is false, or the last one would be lost.
    more = find.FindNextFile();
    const CXTString<wchar_t> name = find.GetFileName();
    std::string narrow;
    for (int i = 0; i < name.GetLength(); ++i) narrow += char(name[i]);
    // Collected in a set because the order in which a folder lists its entries is not fixed.
    names.insert(narrow);
    if (find.IsDots()) ++dots;
    if (narrow == "a.txt") {
      EXPECT_EQ(find.GetFileLength(), 5u);
      EXPECT_FALSE(find.IsDirectory());
      EXPECT_TRUE(find.GetFilePath() == Wide(Path("a.txt")));
    }
    if (narrow == "sub") {
      EXPECT_TRUE(find.IsDirectory());
      EXPECT_TRUE(find.AreFileAttributesSet(0x8, true));
      // The last argument chooses between all bits and at least one. The folder has 0x8 but not
      // 0x2, so the pair fails when all are required and passes when one is enough.
      EXPECT_FALSE(find.AreFileAttributesSet(0x8 | 0x2, true));
      EXPECT_TRUE(find.AreFileAttributesSet(0x8 | 0x2, false));
      // The path of a folder ends in a slash, that of a file does not.
      EXPECT_TRUE(find.GetFilePath() == Wide(Path("sub/")));
      EXPECT_FALSE(find.IsDots());
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "a.txt", "b.dat", "sub"}));
  EXPECT_EQ(dots, 2);
  EXPECT_FALSE(find.GetFileName().IsEmpty());  // the last entry stays current

  find.Close();
  EXPECT_TRUE(find.GetFileName().IsEmpty());
  EXPECT_FALSE(find.FindFile(Wide(Path("*.none"))));
  // A search without a match leaves nothing to step through, so stepping afterwards fails just as
  // it does before the first search.
  EXPECT_FALSE(find.FindNextFile());
}

TEST_F(XFileDisk, FindFileRootIsAbsolute) {
  WriteFile("only.txt", "x");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The pattern below is relative, so the search has to run from inside the folder. The working
  // directory belongs to the whole process, which makes restoring it essential.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  CXFileFind find;
  // The result is kept and asserted only after the directory is restored. A failed assertion here
  // would leave the test at once, with the process still inside a folder that TearDown removes.
  const bool found = find.FindFile(L"only.txt");
  if (found) find.FindNextFile();
  const CXTString<wchar_t> path = find.GetFilePath();
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(found);
  // The path was asked for while the folder was current and compared after leaving it, so it has
  // to carry the full folder name.
  EXPECT_TRUE(path == Wide(Path("only.txt")));
}
