/*
 * Runs the platform primitives against a real POSIX file system while expecting Windows-style
 * paths, error codes and attributes. The path and error tests are mostly tables that pass literals
 * through W and compare the result, often narrowed by N. The PlatformFiles tests prepare files
 * with the fixture's helpers and POSIX calls, run a primitive, then look at the disk again.
 * Failures travel through the thread's last error, which xOsErrorToFileError turns into a small
 * cause number, so a cause has to be checked before another call can replace it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xtime.h"
#include "test_platform_folder.h"

namespace {

// Only a char pointer is passed on, so text after an embedded zero byte would be lost.
CXTString<wchar_t> W(const std::string& s) { return CXTString<wchar_t>(s.c_str()); }

// Cuts each wide character down to one char, so a comparison is faithful only for ASCII: U+0141
// would come out as 0x41, 'A'.
std::string N(const CXTString<wchar_t>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s[i]);
  return out;
}

using PlatformFiles = PlatformFolderTest;

}  // namespace

// The errno goes in through the last error and the cause comes out of it without an argument, so
// both conversions are tested together. Several errnos share a cause: EACCES, EPERM, EROFS and
// EEXIST all give 5, while EINVAL and EPROTO give the general 1.
TEST(PlatformErrors, ErrnoValuesMapToFileCauses) {
  const struct {
    int errnoValue;
    int cause;
  } cases[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},  {EACCES, 5},
      {EPERM, 5},   {EROFS, 5},   {EEXIST, 5},       {ENOTEMPTY, 7}, {EBUSY, 7}, {ESPIPE, 9},
      {EIO, 10},    {ENOSPC, 13}, {EINVAL, 1},       {EPROTO, 1},
  };
  for (const auto& c : cases) {
    SetLastErrorFromErrno(c.errnoValue);
    EXPECT_EQ(xOsErrorToFileError(), c.cause) << "errno " << c.errnoValue;
  }
}

// Sets the code directly, which tests the second conversion without the errno step. Code 0 stays
// 0, while 50 and 160 both give 1.
TEST(PlatformErrors, WindowsCodesMapByTheTable) {
  const struct {
    DWORD code;
    int cause;
  } cases[] = {{0, 0},     {2, 2},     {18, 2},  {267, 3},  {206, 3}, {4, 4},   {183, 5},
               {11, 6},    {145, 7},   {16, 7},  {62, 8},   {131, 9}, {997, 10}, {32, 11},
               {33, 12},   {112, 13},  {39, 13}, {38, 14},  {50, 1},  {160, 1}};
  for (const auto& c : cases) {
    SetLastError(c.code);
    EXPECT_EQ(xOsErrorToFileError(), c.cause) << "code " << c.code;
  }
}

TEST(PlatformErrors, MessageTextOfTheLastError) {
  CXTString<wchar_t> text;
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(xGetLastErrorMessage(text));
  // The text ends with its own line break, which a caller that builds a longer message has to
  // expect.
  EXPECT_EQ(N(text), "The system cannot find the file specified.\r\n");
  // An errno keeps the host's own description.
  SetLastErrorFromErrno(EIO);
  xGetLastErrorMessage(text);
  // The host's wording can vary, and leaving out the first letter lets both "Error" and "error"
  // match.
  EXPECT_NE(N(text).find("rror"), std::string::npos) << N(text);
  // A code without a message still returns true. The text held the EIO message before the call, so
  // the empty result shows that it was cleared.
  SetLastError(123456);
  EXPECT_TRUE(xGetLastErrorMessage(text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST(PlatformErrors, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1 so that the 0 must come from the new thread's own last error. A value shared
  // between threads would read ERROR_ACCESS_DENIED instead.
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); }).join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(PlatformAttributes, SystemWordsGiveLibraryBits) {
  EXPECT_EQ(xAttributesFromSystem(FILE_ATTRIBUTE_NORMAL), 1u);
  EXPECT_EQ(xAttributesFromSystem(FILE_ATTRIBUTE_ARCHIVE), 0u);
  // Three flags give three separate bits, 2 + 4 + 8 = 14. The folder search below gets 8 for a
  // plain folder, so 2 and 4 belong to read-only and hidden.
  EXPECT_EQ(xAttributesFromSystem(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY), 14u);
  // INVALID_FILE_ATTRIBUTES has every bit set, so it needs its own case; testing it bit by bit
  // would report a hidden, read-only folder.
  EXPECT_EQ(xAttributesFromSystem(INVALID_FILE_ATTRIBUTES), 0u);
}

// The code selects the part: 0 the root, 1 the folder, 3 the text after the last separator, 5 the
// last suffix with its dot, 6 the path without that suffix, 7 the path with "." and ".." resolved,
// 8 the query of a URL. Code 2 differs from 3 at a trailing slash: "/a/b/" gives "b" for 2 and
// nothing for 3.
TEST(PlatformPaths, PartsOfAPath) {
  const struct {
    const char* path;
    int code;
    const char* part;
    // Success does not mean a non-empty part: the folder of "name" is empty with true, while the
    // folder of "/" returns "/" with false.
    bool ok;
  } cases[] = {
      {"/a/b.tar.gz", 5, ".gz", true},
      {"/a/b.tar.gz", 3, "b.tar.gz", true},
      {"/a/b.tar.gz", 1, "/a", true},
      {"/a/b.tar.gz", 4, "/a", true},
      {"/a/b.tar.gz", 6, "/a/b.tar", true},
      {"/a/b.tar.gz", 2, "b.tar.gz", true},
      {"/a/b.tar.gz", 9, "", false},
      {"/a/b.tar.gz", 0, "/", true},
      {"C:\\a\\b.tar.gz", 5, ".gz", true},
      {"C:\\a\\b.tar.gz", 3, "b.tar.gz", true},
      {"C:\\a\\b.tar.gz", 1, "C:\\a", true},
      {"C:\\a\\b.tar.gz", 0, "C:\\", true},
      {"\\\\srv\\share\\x.txt", 0, "\\\\srv\\share", true},
      {"\\\\srv\\share\\x.txt", 1, "\\\\srv\\share", true},
      {"rel/name", 0, "", false},
      {"/a", 1, "/", true},
      {"/", 1, "/", false},
      {"name", 1, "", true},
      {"/a/b/", 1, "/a/b", true},
      {"/a/b/", 2, "b", true},
      {"/a/b/", 3, "", true},
      {"/a.b/c", 5, "", true},
      {"/a/v1.2 final", 5, "", true},
      {"/a/./b/../c", 7, "/a/c", true},
      {"/../a", 7, "/a", true},
      {"x/../../y", 7, "../y", true},
      {"C:\\a\\..\\b", 7, "C:\\b", true},
      {"http://h/p/m.obj?v=2#top", 8, "v=2", true},
      {"http://h/p/m.obj", 8, "", false},
      {"/a/m.obj?v=2", 8, "", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a call that never sets it fails the check.
    bool ok = !c.ok;
    EXPECT_EQ(N(xPathGetPart(W(c.path), c.code, &ok)), c.part) << c.path << " code " << c.code;
    EXPECT_EQ(ok, c.ok) << c.path << " code " << c.code;
  }
  // The success flag is optional.
  EXPECT_EQ(N(xPathGetPart(W("/a/b.c"), 5, nullptr)), ".c");
}

TEST(PlatformPaths, CanonicalFormFailsForOverlongPaths) {
  // The resolved form would be just "/b", but the limit applies to the input as well. The path
  // then comes back unchanged with the flag false.
  const CXTString<wchar_t> longPath = W("/" + std::string(MAX_PATH, 'a') + "/../b");
  bool ok = true;
  EXPECT_EQ(xPathGetPart(longPath, 7, &ok), longPath);
  EXPECT_FALSE(ok);
}

// Test 1 is a usable length, 2 a relative path, 3 a root, 4 an existing folder, 5 a URL and 6 a
// network path with either kind of slash. A root may lack its final separator, as in "C:". Unknown
// numbers such as 0 and 9 give false.
TEST(PlatformPaths, Checks) {
  const struct {
    const char* path;
    int test;
    bool result;
  } cases[] = {
      {"", 1, false},         {"/a", 1, true},           {"a/b", 2, true},
      {"/a", 2, false},       {"C:\\a", 2, false},       {"http://h/x", 2, false},
      {"/", 3, true},         {"C:", 3, true},           {"C:\\", 3, true},
      {"\\\\srv\\share", 3, true}, {"\\\\srv\\share\\", 3, true}, {"/a", 3, false},
      {"C:\\a", 3, false},    {"http://h/x", 5, true},   {"C:\\a", 5, false},
      {"file:///x", 5, true}, {"\\\\srv\\share\\a", 6, true}, {"//srv/share/a", 6, true},
      {"/srv", 6, false},     {"\\\\srv\\share\\a", 7, true}, {"/", 4, true},
      {"/no/such/folder/here", 4, false}, {"/a", 0, false}, {"/a", 9, false},
  };
  for (const auto& c : cases) EXPECT_EQ(xPathCheck(W(c.path), c.test), c.result) << c.path << " test " << c.test;
  // The longest accepted path has MAX_PATH - 1 characters, which leaves room for a terminator
  // within MAX_PATH.
  EXPECT_TRUE(xPathCheck(W(std::string(MAX_PATH - 1, 'a')), 1));
  EXPECT_FALSE(xPathCheck(W(std::string(MAX_PATH, 'a')), 1));
}

TEST(PlatformPaths, URLKinds) {
  EXPECT_EQ(xPathGetURLKind(W("/a/b")), 0);
  EXPECT_EQ(xPathGetURLKind(W("C:\\a")), 0);
  EXPECT_EQ(xPathGetURLKind(W("http://h/folder/")), 1);
  EXPECT_EQ(xPathGetURLKind(W("http://h/folder/?q=1")), 1);
  EXPECT_EQ(xPathGetURLKind(W("http://h/m.obj?v=2")), 2);
}

// The base counts as a folder with or without a final slash. From "/a/b" to "/a/c/d.txt" the
// common part is "/a", so one ".." leaves "b" and "c/d.txt" follows. Results use forward slashes
// even for drive paths, and a target on another drive or a network share comes back unchanged.
TEST(PlatformPaths, RelativeAndAbsolute) {
  const struct {
    const char* base;
    const char* target;
    const char* relative;
  } cases[] = {
      {"/a/b", "/a/c/d.txt", "../c/d.txt"},
      {"/a/b/", "/a/b/d.txt", "./d.txt"},
      {"/a/b", "/a", ".."},
      {"/a/b", "/x/y", "../../x/y"},
      {"C:\\a\\b", "C:\\a\\c\\d.txt", "../c/d.txt"},
      {"C:\\a\\b", "D:\\a\\c.txt", "D:\\a\\c.txt"},
      {"/a/b", "\\\\srv\\share\\c.txt", "\\\\srv\\share\\c.txt"},
      // Host names compare with case.
      {"/a/B", "/a/b/c", "../b/c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(N(xMakeRelativePath(W(c.base), W(c.target), false)), c.relative) << c.base << " " << c.target;

  EXPECT_EQ(N(xMakeAbsolutePath(W("/a/b/"), W("../c/d.txt"))), "/a/c/d.txt");
  EXPECT_EQ(N(xMakeAbsolutePath(W("/a/b"), W("c"))), "/a/b/c");
  // An absolute second path replaces the base altogether.
  EXPECT_EQ(N(xMakeAbsolutePath(W("/a/b/"), W("/x/y"))), "/x/y");
  EXPECT_EQ(N(xMakeAbsolutePath(W("C:\\a\\"), W("..\\b"))), "C:\\b");
}

TEST_F(PlatformFiles, CreateAndRemoveFolders) {
  EXPECT_TRUE(xCreateDirectory(W(Path("d"))));
  // An existing folder counts as success, but a file of that name, tried further down, fails with
  // cause 5.
  EXPECT_TRUE(xCreateDirectory(W(Path("d"))));  // already there
  // Missing parents are not created.
  EXPECT_FALSE(xCreateDirectory(W(Path("missing/d"))));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Write("file", "x");
  EXPECT_FALSE(xCreateDirectory(W(Path("file"))));
  EXPECT_EQ(xOsErrorToFileError(), 5);

  Write("d/inner", "x");
  // Removal is not recursive: the folder has to be emptied first, otherwise it stays and the cause
  // is 7.
  EXPECT_FALSE(xRemoveDirectory(W(Path("d"))));
  EXPECT_EQ(xOsErrorToFileError(), 7);
  ASSERT_EQ(unlink(Path("d/inner").c_str()), 0);
  EXPECT_TRUE(xRemoveDirectory(W(Path("d"))));
  EXPECT_FALSE(Exists("d"));
  // Backslashes separate too.
  EXPECT_TRUE(xCreateDirectory(W(m_dir + "\\e")));
  EXPECT_TRUE(Exists("e"));
}

TEST_F(PlatformFiles, FileInfoAndAttributes) {
  XFILE_STATUS status;
  EXPECT_FALSE(xGetFileInfo(W(Path("missing")), status));
  EXPECT_EQ(status.attributes, 0u);
  // A failed query reports size -1, which cannot be confused with the 0 of an empty file.
  EXPECT_EQ(status.size, -1);
  EXPECT_EQ(xOsErrorToFileError(), 2);
  // POSIX reports ENOENT both for a missing file and for a missing folder on the way to it.
  // Telling cause 3 from cause 2 therefore takes more than the errno table.
  EXPECT_FALSE(xGetFileInfo(W(Path("missing/deeper")), status));
  EXPECT_EQ(xOsErrorToFileError(), 3);

  Write("plain", "12345");
  ASSERT_TRUE(xGetFileInfo(W(Path("plain")), status));
  EXPECT_EQ(status.attributes, 1u);
  EXPECT_EQ(status.size, 5);

  // The leading dot makes the folder hidden and mode 0555 makes it read-only; with the folder bit
  // that is 14.
  ASSERT_EQ(mkdir(Path(".hidden").c_str(), 0555), 0);
  ASSERT_TRUE(xGetFileInfo(W(Path(".hidden")), status));
  EXPECT_EQ(status.attributes, 14u);
  EXPECT_EQ(status.size, 0);
  chmod(Path(".hidden").c_str(), 0755);
}

TEST_F(PlatformFiles, CopyMoveDelete) {
  Write("a", "content");
  // Mode 0640 differs from the common default of 0644, so the copy has to take its mode from the
  // source.
  ASSERT_EQ(chmod(Path("a").c_str(), 0640), 0);
  EXPECT_TRUE(xCopyFile(W(Path("a")), W(Path("b")), true));
  EXPECT_EQ(Read("b"), "content");
  struct stat sa, sb;
  stat(Path("a").c_str(), &sa);
  stat(Path("b").c_str(), &sb);
  EXPECT_EQ(sb.st_mode & 0777, 0640u);
  EXPECT_EQ(sb.st_mtim.tv_sec, sa.st_mtim.tv_sec);

  Write("c", "old");
  // With true as the last argument an existing target is refused and keeps its content; with false
  // it is overwritten.
  EXPECT_FALSE(xCopyFile(W(Path("a")), W(Path("c")), true));
  EXPECT_EQ(xOsErrorToFileError(), 5);
  EXPECT_EQ(Read("c"), "old");
  EXPECT_TRUE(xCopyFile(W(Path("a")), W(Path("c")), false));
  EXPECT_EQ(Read("c"), "content");
  // Never onto itself: the data stays.
  EXPECT_FALSE(xCopyFile(W(Path("a")), W(Path("a")), false));
  // Source and target are one file here, so truncating the target first would have destroyed the
  // data before it was read.
  EXPECT_EQ(Read("a"), "content");
  EXPECT_FALSE(xCopyFile(W(Path("missing")), W(Path("x")), false));
  EXPECT_EQ(xOsErrorToFileError(), 2);

  // Moving never replaces.
  EXPECT_FALSE(xMoveFile(W(Path("a")), W(Path("b"))));
  // A POSIX rename silently replaces an existing file, so this refusal has to be arranged
  // separately.
  EXPECT_EQ(xOsErrorToFileError(), 5);
  EXPECT_TRUE(xMoveFile(W(Path("a")), W(Path("moved"))));
  EXPECT_FALSE(Exists("a"));
  EXPECT_EQ(Read("moved"), "content");
  ASSERT_TRUE(xCreateDirectory(W(Path("folder"))));
  EXPECT_TRUE(xMoveFile(W(Path("folder")), W(Path("folder2"))));
  EXPECT_TRUE(Exists("folder2"));

  EXPECT_TRUE(xDeleteFile(W(Path("moved"))));
  EXPECT_FALSE(Exists("moved"));
  EXPECT_FALSE(xDeleteFile(W(Path("moved"))));
  EXPECT_EQ(xOsErrorToFileError(), 2);
  // Deleting works on files only; even an empty folder is refused and stays.
  EXPECT_FALSE(xDeleteFile(W(Path("folder2"))));
  EXPECT_TRUE(Exists("folder2"));
}

// The last argument selects the time. Times 2 and 3 can be set and read back, 1 can only be read,
// and 0 and 4 are refused.
TEST_F(PlatformFiles, FileTimes) {
  Write("t", "x");
  // 2021-06-15 12:34:56 UTC
  const CXTime when(1623760496LL);
  EXPECT_TRUE(xSetFileTime(when, W(Path("t")), 2));
  CXTime read;
  EXPECT_TRUE(xGetFileTime(read, W(Path("t")), 2));
  EXPECT_EQ(read.GetTime(), when.GetTime());
  // One hour less than the value set for time 2, so reading time 3 cannot pass by returning the
  // other one.
  EXPECT_TRUE(xSetFileTime(when - CXDuration(3600), W(Path("t")), 3));
  EXPECT_TRUE(xGetFileTime(read, W(Path("t")), 3));
  EXPECT_EQ(read.GetTime(), when.GetTime() - 3600);
  EXPECT_TRUE(xGetFileTime(read, W(Path("t")), 1));
  EXPECT_GT(read.GetTime(), 0);

  EXPECT_FALSE(xSetFileTime(when, W(Path("t")), 1));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(xGetFileTime(read, W(Path("t")), 4));
  EXPECT_FALSE(xSetFileTime(when, W(Path("t")), 0));
  EXPECT_FALSE(xGetFileTime(read, W(Path("missing")), 2));
  EXPECT_FALSE(xSetFileTime(when, W(Path("missing")), 2));
}

TEST_F(PlatformFiles, CurrentAndTemporaryFolders) {
  CXTString<wchar_t> saved;
  // The current folder belongs to the whole process, so it is saved here and restored before
  // TearDown deletes the temporary folder.
  ASSERT_TRUE(xGetCurrentDirectory(saved));
  EXPECT_EQ(saved[saved.GetLength() - 1], L'/');
  EXPECT_TRUE(xSetCurrentDirectory(W(m_dir)));
  CXTString<wchar_t> now;
  EXPECT_TRUE(xGetCurrentDirectory(now));
  char real[4096];
  // The system reports the current folder with symbolic links resolved, so the expected path must
  // be resolved too.
  ASSERT_NE(realpath(m_dir.c_str(), real), nullptr);
  EXPECT_EQ(N(now), std::string(real) + "/");
  EXPECT_FALSE(xSetCurrentDirectory(W(Path("missing"))));
  EXPECT_TRUE(xSetCurrentDirectory(saved));

  const char* old = getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
  // tells whether the variable was set.
  const std::string keep = old != nullptr ? old : "";
  setenv("TMPDIR", "/var/tmp", 1);
  CXTString<wchar_t> temp;
  EXPECT_TRUE(xGetTempPath(temp));
  // The final slash is added when TMPDIR lacks one, and "/tmp/" is used when the variable is not
  // set.
  EXPECT_EQ(N(temp), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_TRUE(xGetTempPath(temp));
  EXPECT_EQ(N(temp), "/tmp/");
  if (old != nullptr) setenv("TMPDIR", keep.c_str(), 1);

  const CXTString<wchar_t> module = xGetModuleFileName();
  EXPECT_NE(N(module).find("qorltools_tests"), std::string::npos);
  EXPECT_EQ(xResolveShellPath(W("/a/b")), W("/a/b"));
}

TEST_F(PlatformFiles, ExecutablesAndFolders) {
  Write("tool", "#!/bin/sh\n");
  EXPECT_FALSE(xPathCheck(W(Path("tool")), 8));
  chmod(Path("tool").c_str(), 0755);
  EXPECT_TRUE(xPathCheck(W(Path("tool")), 8));
  // Folders usually carry execute bits as well, so test 8 has to ask for a regular file in
  // addition to the permission.
  EXPECT_FALSE(xPathCheck(W(m_dir), 8));
  EXPECT_TRUE(xPathCheck(W(m_dir), 4));
  EXPECT_FALSE(xPathCheck(W(Path("tool")), 4));
  EXPECT_FALSE(xPathCheck(W(m_dir), 7));
}

TEST_F(PlatformFiles, FolderSearch) {
  Write("a.txt", "1");
  Write("b.txt", "22");
  Write("noext", "333");
  Write("c.dat", "");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);

  // Runs one search to its end. The first call already fills the record with a match, hence the do
  // loop, and the set makes the result independent of the order in which the folder lists its
  // names. At the end the record is cleared and the last error is ERROR_NO_MORE_FILES, which is
  // read before the search is closed.
  auto collect = [](const std::string& pattern) {
    std::set<std::string> names;
    XFIND_RECORD record;
    void* search = xFindFirstFile(W(pattern), record);
    if (search == nullptr) return names;
    do names.insert(N(record.name));
    while (xFindNextFile(search, record));
    EXPECT_TRUE(record.name.IsEmpty());
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(xFindClose(search));
    return names;
  };
  EXPECT_EQ(collect(Path("*.txt")), (std::set<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(collect(Path("?.txt")), (std::set<std::string>{"a.txt", "b.txt"}));
  // "*.*" matches every name, even those without a dot such as "noext", and the entries "." and
  // "..". Letter case does matter, as the next check shows.
  EXPECT_EQ(collect(Path("*.*")), (std::set<std::string>{".", "..", "a.txt", "b.txt", "noext", "c.dat", "sub"}));
  EXPECT_EQ(collect(Path("*.TXT")), (std::set<std::string>{}));
  EXPECT_EQ(collect(Path("noext")), (std::set<std::string>{"noext"}));
  EXPECT_EQ(collect(m_dir + "\\b*"), (std::set<std::string>{"b.txt"}));

  XFIND_RECORD record;
  void* search = xFindFirstFile(W(Path("b.txt")), record);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(record.size, 2u);
  EXPECT_EQ(record.attributes, 1u);
  xFindClose(search);
  search = xFindFirstFile(W(Path("s*")), record);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(record.attributes, 8u);
  xFindClose(search);

  // Stale values show that a failed search clears the record instead of leaving the previous match
  // in it.
  record.name = W("stale");
  record.size = 7;
  EXPECT_EQ(xFindFirstFile(W(Path("*.none")), record), nullptr);
  EXPECT_TRUE(record.name.IsEmpty());
  EXPECT_EQ(record.size, 0u);
  EXPECT_EQ(xOsErrorToFileError(), 2);
  EXPECT_EQ(xFindFirstFile(W(Path("missing/*")), record), nullptr);
  EXPECT_EQ(xOsErrorToFileError(), 3);

  EXPECT_FALSE(xFindNextFile(nullptr, record));
  EXPECT_FALSE(xFindClose(nullptr));
}

TEST(PlatformSearch, PatternAtTheLengthLimit) {
  XFIND_RECORD record;
  record.name = W("stale");
  record.attributes = 3;
  // The folder part counts too: 5 characters for "/tmp/" and MAX_PATH - 5 for the name make
  // exactly MAX_PATH, the first length refused.
  const std::string pattern = "/tmp/" + std::string(MAX_PATH - 5, 'a');
  ASSERT_EQ(pattern.size(), static_cast<size_t>(MAX_PATH));
  EXPECT_EQ(xFindFirstFile(W(pattern), record), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  EXPECT_TRUE(record.name.IsEmpty());
  EXPECT_EQ(record.attributes, 0u);
}

TEST_F(PlatformFiles, OpenCreateAndTruncate) {
  // Neither create flag: the file must exist.
  EXPECT_EQ(xOpenFile(W(Path("new")), 0x0), nullptr);
  EXPECT_EQ(xOsErrorToFileError(), 2);
  EXPECT_FALSE(Exists("new"));

  // 0x1000 creates the file, 0x2000 keeps existing content and 0x2 opens for both reading and
  // writing.
  HANDLE h = xOpenFile(W(Path("new")), 0x1000 | 0x2000 | 0x2);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(Exists("new"));
  // A handle is the descriptor plus one, so descriptor 0 does not turn into a null handle;
  // descriptor 3 is handle 4.
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(h) - 1);
  // Close-on-exec keeps the descriptor out of programs started later.
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(xWriteFile(h, "hello", 5), 5);
  EXPECT_TRUE(xCloseHandle(h));

  // 0x1000 with 0x2000 keeps the content; 0x1000 alone truncates.
  h = xOpenFile(W(Path("new")), 0x1000 | 0x2000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(xGetFileLength(h), 5);
  xCloseHandle(h);
  h = xOpenFile(W(Path("new")), 0x1000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(xGetFileLength(h), 0);
  xCloseHandle(h);
  EXPECT_EQ(Read("new"), "");

  EXPECT_EQ(xOpenFile(W(""), 0), nullptr);
  EXPECT_EQ(xOpenFile(W(m_dir + "/" + std::string(MAX_PATH, 'n')), 0x1000), nullptr);
  // POSIX lets a folder be opened for reading, so it has to be refused explicitly.
  EXPECT_EQ(xOpenFile(W(m_dir), 0), nullptr);
  EXPECT_EQ(xOsErrorToFileError(), 5);
  // Closing a null handle succeeds, unlike the other calls on null handles, which report failure.
  EXPECT_TRUE(xCloseHandle(nullptr));
}

TEST_F(PlatformFiles, ReadWriteSeekLength) {
  HANDLE h = xOpenFile(W(Path("data")), 0x1000 | 0x2);
  ASSERT_NE(h, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(xReadFile(h, buffer, 0), 0);
  EXPECT_EQ(xReadFile(h, nullptr, 4), -1);
  EXPECT_EQ(xReadFile(nullptr, buffer, 4), -1);
  EXPECT_EQ(xWriteFile(h, nullptr, 4), -1);
  EXPECT_EQ(xWriteFile(h, "0123456789", 10), 10);
  EXPECT_EQ(xGetFilePosition(h), 10);
  // 0 means the end of the file and -1 a failure, so a caller must tell the two apart.
  EXPECT_EQ(xReadFile(h, buffer, 4), 0);  // at the end
  EXPECT_EQ(xSeekFile(h, 2, 0), 2);
  EXPECT_EQ(xReadFile(h, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // The last argument is the origin: 0 start, 1 current position, 2 end. The read of 4 bytes from
  // 2 ended at 6, so -1 gives 5; -3 from the end of 10 bytes gives 7, and -20 from there would be
  // negative and fails.
  EXPECT_EQ(xSeekFile(h, -1, 1), 5);
  EXPECT_EQ(xSeekFile(h, -3, 2), 7);
  EXPECT_EQ(xSeekFile(h, -20, 1), -1);
  EXPECT_EQ(xOsErrorToFileError(), 9);
  EXPECT_EQ(xSeekFile(nullptr, 0, 0), -1);
  EXPECT_EQ(xGetFileLength(h), 10);
  EXPECT_TRUE(xSetFileLength(h, 4));
  EXPECT_EQ(xGetFileLength(h), 4);
  // Setting the length also moves the position, here from 7 to the new end at 4. Growing to 8
  // afterwards fills the gap with zero bytes.
  EXPECT_EQ(xGetFilePosition(h), 4);
  EXPECT_TRUE(xSetFileLength(h, 8));
  EXPECT_EQ(xGetFileLength(h), 8);
  EXPECT_TRUE(xFlushFile(h));
  EXPECT_FALSE(xSetFileLength(nullptr, 1));
  EXPECT_FALSE(xFlushFile(nullptr));
  EXPECT_EQ(xGetFileLength(nullptr), -1);
  EXPECT_EQ(xGetFilePosition(nullptr), -1);
  xCloseHandle(h);
  EXPECT_EQ(Read("data"), std::string("0123\0\0\0\0", 8));
}

TEST_F(PlatformFiles, ReadOnlyHandleRefusesWrites) {
  Write("ro", "abc");
  HANDLE h = xOpenFile(W(Path("ro")), 0x0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(xWriteFile(h, "x", 1), -1);
  // A handle opened without a write flag reports the refused write as cause 5, the same as a
  // denied permission.
  EXPECT_EQ(xOsErrorToFileError(), 5);
  xCloseHandle(h);
  EXPECT_EQ(Read("ro"), "abc");
}
