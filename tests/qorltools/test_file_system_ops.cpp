/*
 * Checks the operations that change or question the real file system: making and removing folders,
 * temporary and unique names, access, the current folder, counts, dates, copying and renaming. The
 * fixture gives each test a scratch folder and points TMPDIR into it, so that temporary names land
 * there and can be predicted. Files are mostly prepared and inspected through the standard library
 * or system calls, so the functions under test are not used to confirm themselves. The environment
 * and the current folder belong to the whole process, so whatever changes them has to put them
 * back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/thread_tree.h"
#include "test_stdio_file_support.h"

namespace {

namespace fs = std::filesystem;

// Redirects TMPDIR into the scratch folder for the length of one test. A flag remembers whether
// the variable existed, because an unset variable and an empty one must be restored differently.
class FileSystemOps : public TextFileScratch {
 protected:
  // The base class must run first, since Host() needs the scratch folder it creates. The old value
  // is copied into a string before setenv, which may make the pointer from getenv invalid.
  void SetUp() override {
    TextFileScratch::SetUp();
    const char* tmp = getenv("TMPDIR");
    m_hadTmpDir = tmp != nullptr;
    if (m_hadTmpDir) m_oldTmpDir = tmp;
    // Temporary names land in the test's own folder.
    fs::create_directory(Host("tmp"));
    setenv("TMPDIR", Host("tmp").c_str(), 1);
  }
  // The variable is restored before the base class cleans up. The framework also calls this after
  // a failed assertion, so later tests do not inherit the changed value.
  void TearDown() override {
    if (m_hadTmpDir)
      setenv("TMPDIR", m_oldTmpDir.c_str(), 1);
    else
      unsetenv("TMPDIR");
    TextFileScratch::TearDown();
  }
  // lstat looks at the name itself and does not follow links, so a dangling link counts as
  // existing.
  bool Exists(const std::string& name) const {
    struct stat st;
    return lstat(Host(name).c_str(), &st) == 0;
  }
  CXTString<wchar_t> Tmp(const std::string& name) const { return Path("tmp/" + name); }

  bool m_hadTmpDir = false;
  std::string m_oldTmpDir;
};

TEST_F(FileSystemOps, CreateDirectoryWithParents) {
  fs::create_directory(Host("a"));
  // Just "a" exists, so "b" and "c" are both made by this call. The trailing slash in the path
  // makes no difference.
  EXPECT_TRUE(fileCreateDirectory(Path("a/b/c/"), true));
  EXPECT_TRUE(fs::is_directory(Host("a/b/c")));
  EXPECT_TRUE(fileCreateDirectory(Path("a/b/c"), true));  // already there
  // Without the flag a missing parent is an error, and "x" is not made on the way.
  EXPECT_FALSE(fileCreateDirectory(Path("x/y"), false));
  EXPECT_FALSE(Exists("x"));
  EXPECT_TRUE(fileCreateDirectory(Path("x"), false));
}

TEST_F(FileSystemOps, FailedLevelRemovesWhatTheCallCreated) {
  fs::create_directory(Host("a"));
  // The last level cannot be made: its name is longer than any name.
  const std::string tooLong(300, 'c');
  // "b" can be made before the long name fails, so the call has to take it away again. "a" was
  // there before and must survive: only levels made by the same call are undone.
  EXPECT_FALSE(fileCreateDirectory(Path("a/b/" + tooLong + "/"), true));
  EXPECT_TRUE(fs::is_directory(Host("a")));
  EXPECT_FALSE(Exists("a/b"));
  // A file in the way stops the chain as well.
  WriteBytes("a/file", "x");
  EXPECT_FALSE(fileCreateDirectory(Path("a/file/d/e"), true));
  EXPECT_FALSE(Exists("a/file/d"));
}

TEST_F(FileSystemOps, RemoveDirectoryKeepsListedExtensions) {
  fs::create_directory(Host("k"));
  WriteBytes("k/a.txt", "a");
  WriteBytes("k/b.prefs", "b");
  WriteBytes("k/c.PREFS", "c");
  CXArray<CXTString<wchar_t>> keep;
  // The extension is compared without case, so ".Prefs" keeps both "b.prefs" and "c.PREFS".
  keep.Add(L".Prefs");
  // Kept files leave the folder non-empty, so it stays and the result is false, although "a.txt"
  // is already deleted. A false result does not mean that nothing was removed.
  EXPECT_FALSE(fileRemoveDirectory(Path("k"), false, true, &keep));
  EXPECT_FALSE(Exists("k/a.txt"));
  EXPECT_TRUE(Exists("k/b.prefs"));
  EXPECT_TRUE(Exists("k/c.PREFS"));
  EXPECT_TRUE(Exists("k"));
}

TEST_F(FileSystemOps, RemoveDirectoryWithAndWithoutContent) {
  fs::create_directories(Host("r/sub/deeper"));
  WriteBytes("r/top.obj", "1");
  WriteBytes("r/sub/deeper/f.obj", "2");
  // The second argument asks for subfolders to be entered and the third for files to be deleted.
  // Without the third, a folder with content is refused.
  EXPECT_FALSE(fileRemoveDirectory(Path("r"), true, false, nullptr));  // not empty
  // Without recurse subfolders stay, so the folder does.
  EXPECT_FALSE(fileRemoveDirectory(Path("r"), false, true, nullptr));
  EXPECT_FALSE(Exists("r/top.obj"));
  EXPECT_TRUE(Exists("r/sub/deeper/f.obj"));
  EXPECT_TRUE(fileRemoveDirectory(Path("r/"), true, true, nullptr));
  EXPECT_FALSE(Exists("r"));
  // The folder went with the call before, and a missing folder is reported as a failure.
  EXPECT_FALSE(fileRemoveDirectory(Path("r"), true, true, nullptr));
  fs::create_directory(Host("empty"));
  EXPECT_TRUE(fileRemoveDirectory(Path("empty"), false, false, nullptr));
}

TEST_F(FileSystemOps, RecursiveRemovalNeverFollowsLinks) {
  // This tree stands outside the one to be removed and is reached from it by two links, one to a
  // folder and one to a file. Removal must delete the links themselves; entering the folder link
  // would destroy what is checked below.
  fs::create_directories(Host("outside/inner"));
  WriteBytes("outside/keep.txt", "precious");
  WriteBytes("outside/inner/keep2.txt", "precious");
  fs::create_directories(Host("tree/sub"));
  WriteBytes("tree/sub/f.txt", "x");
  fs::create_directory_symlink(Host("outside"), Host("tree/sub/link"));
  fs::create_symlink(Host("outside/keep.txt"), Host("tree/filelink.txt"));
  EXPECT_TRUE(fileRemoveDirectory(Path("tree"), true, true, nullptr));
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(ReadBytes("outside/keep.txt"), "precious");
  EXPECT_EQ(ReadBytes("outside/inner/keep2.txt"), "precious");
  // A link given as the folder itself is refused.
  fs::create_directory_symlink(Host("outside"), Host("alias"));
  EXPECT_FALSE(fileRemoveDirectory(Path("alias"), true, true, nullptr));
  EXPECT_EQ(ReadBytes("outside/keep.txt"), "precious");
}

TEST_F(FileSystemOps, TmpFolderTakesTheNextFreeNumberPrivately) {
  // The plain name and number 1 are taken, so the next free name is "Render2".
  fs::create_directory(Host("tmp/Render"));
  fs::create_directory(Host("tmp/Render1"));
  const std::wstring expected = WText(Tmp("Render2/"));
  // With false the name is only worked out. Nothing is created, so the next call arrives at the
  // same name and makes the folder.
  EXPECT_EQ(WText(fileCreateTmpFolder(L"Render", false)), expected);
  EXPECT_FALSE(Exists("tmp/Render2"));
  EXPECT_EQ(WText(fileCreateTmpFolder(L"Render", true)), expected);
  struct stat st;
  ASSERT_EQ(lstat(Host("tmp/Render2").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 takes in the special bits as well as the permissions, so the folder must be
  // open to its owner and have nothing else set.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // A link in the way, even a dangling one, is skipped and left alone.
  fs::create_symlink(Host("nowhere"), Host("tmp/Render3"));
  // The backslash at the end of the name is dropped before the number is added. "Render3" is taken
  // by the link, so the count goes on to 4.
  EXPECT_EQ(WText(fileCreateTmpFolder(L"Render\\", true)), WText(Tmp("Render4/")));
  EXPECT_FALSE(Exists("nowhere"));
  // Folders named on the way are made private too.
  EXPECT_EQ(WText(fileCreateTmpFolder(L"jobs/Render", true)), WText(Tmp("jobs/Render/")));
  ASSERT_EQ(lstat(Host("tmp/jobs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // ... and may not be links.
  fs::create_directory_symlink(Host("tmp"), Host("tmp/loop"));
  // A link among the named folders makes the call fail with empty text, the same answer an empty
  // name gets.
  EXPECT_EQ(WText(fileCreateTmpFolder(L"loop/x", true)), L"");
  EXPECT_EQ(WText(fileCreateTmpFolder(L"", true)), L"");
}

// Folders left behind by earlier sessions take every numbered name: the
// next folder is still made, privately, under a name no one can guess.
TEST_F(FileSystemOps, TmpFolderPastTheNumberedNamesGetsARandomPrivateName) {
  fs::create_directory(Host("tmp/Dropped"));
  // Together with the plain name this takes 100 names, up to "Dropped99".
  for (int n = 1; n < 100; ++n) fs::create_directory(Host("tmp/Dropped" + std::to_string(n)));
  std::set<std::wstring> made;
  for (int i = 0; i < 2; ++i) {
    const std::wstring folder = WText(fileCreateTmpFolder(L"Dropped", true));
    const std::wstring prefix = WText(Tmp("Dropped."));
    // The folder is the prefix, six characters and a slash, hence 7 more. The test stops here on a
    // mismatch, because the lines below step back from the end by that number.
    ASSERT_EQ(folder.size(), prefix.size() + 7) << std::string(folder.begin(), folder.end());
    EXPECT_EQ(folder.substr(0, prefix.size()), prefix);
    EXPECT_EQ(folder.back(), L'/');
    // From 7 before the end to 1 before it are the six characters without the slash.
    const std::string leaf = "tmp/Dropped." + std::string(folder.end() - 7, folder.end() - 1);
    struct stat st;
    ASSERT_EQ(lstat(Host(leaf).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    made.insert(folder);
  }
  EXPECT_EQ(made.size(), 2u) << "each call makes a folder of its own";
  EXPECT_FALSE(Exists("tmp/Dropped100"));
}

TEST_F(FileSystemOps, TmpRootPrefersTheUsersOwnFolders) {
  // The order of choice is TMPDIR, then XDG_RUNTIME_DIR, then "/tmp/". Each step below takes one
  // away to reach the next.
  EXPECT_EQ(WText(fileGetTmpRoot()), WText(Path("tmp/")));
  unsetenv("TMPDIR");
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string oldRuntime = runtime != nullptr ? runtime : "";
  fs::create_directory(Host("run"));
  // The mode is set explicitly, because the one a new folder gets depends on the umask of the
  // process.
  chmod(Host("run").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", Host("run").c_str(), 1);
  EXPECT_EQ(WText(fileGetTmpRoot()), WText(Path("run/")));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(WText(fileGetTmpRoot()), L"/tmp/");
  // The variable is put back only if it existed; otherwise it stays unset, as before. TMPDIR is
  // left to the fixture.
  if (runtime != nullptr) setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
}

TEST_F(FileSystemOps, UniqueNames) {
  WriteBytes("model.obj", "m");
  // The flag chooses the style, " (1)" or a bare "1" before the extension. A taken number is
  // passed over, and a name that is still free comes back unchanged.
  EXPECT_EQ(WText(fileCreateUniqueName(Path("model.obj"), true, -1)), WText(Path("model (1).obj")));
  EXPECT_EQ(WText(fileCreateUniqueName(Path("model.obj"), false, 0)), WText(Path("model1.obj")));
  WriteBytes("model1.obj", "m");
  EXPECT_EQ(WText(fileCreateUniqueName(Path("model.obj"), false, -1)), WText(Path("model2.obj")));
  EXPECT_EQ(WText(fileCreateUniqueName(Path("fresh.obj"), true, -1)), WText(Path("fresh.obj")));
  WriteBytes("tmp/scene.obj", "s");
  // Just the file name is used and its folder dropped. "scene.obj" already stands in the temporary
  // folder, so a number is added.
  EXPECT_EQ(WText(fileCreateTmpName(L"C:\\data\\scene.obj")), WText(Tmp("scene1.obj")));
  EXPECT_EQ(WText(fileCreateTmpName(L"other.obj")), WText(Tmp("other.obj")));
}

TEST_F(FileSystemOps, CheckAccess) {
  WriteBytes("present.txt", "p");
  EXPECT_TRUE(fileCheckAccess(Path("present.txt"), FILE_ACCESS_READ));
  EXPECT_TRUE(fileCheckAccess(Path("present.txt"), FILE_ACCESS_READ | FILE_ACCESS_WRITE | FILE_ACCESS_SHARE_READ));
  // Asking whether a file could be created must not empty one that exists, which the next line
  // confirms.
  EXPECT_TRUE(fileCheckAccess(Path("present.txt"), FILE_ACCESS_CREATE));
  EXPECT_EQ(ReadBytes("present.txt"), "p");
  EXPECT_FALSE(fileCheckAccess(Path("missing.txt"), FILE_ACCESS_READ));
  // The answer is yes for a file that could be made, and no trace of the question may remain on
  // disk.
  EXPECT_TRUE(fileCheckAccess(Path("missing.txt"), FILE_ACCESS_CREATE | FILE_ACCESS_WRITE));
  EXPECT_FALSE(Exists("missing.txt"));
  // A file cannot be created in a folder that does not exist, and a folder itself is refused even
  // for reading.
  EXPECT_FALSE(fileCheckAccess(Path("nofolder/missing.txt"), FILE_ACCESS_CREATE));
  EXPECT_FALSE(fileCheckAccess(CXTString<wchar_t>(m_root.c_str()), FILE_ACCESS_READ));
}

TEST_F(FileSystemOps, CurrentFolderStack) {
  // The current folder belongs to the whole process, so the starting point is kept and compared at
  // the end.
  const std::wstring start = WText(fileGetCurrentDirectory());
  EXPECT_EQ(start.back(), L'/');
  EXPECT_FALSE(filePopCurrentDirectory());
  fs::create_directory(Host("A"));
  fs::create_directory(Host("B"));
  EXPECT_TRUE(filePushCurrentDirectory(Path("A"), nullptr));
  EXPECT_EQ(WText(fileGetCurrentDirectory()), WText(Path("A/")));
  EXPECT_TRUE(filePushCurrentDirectory(Path("B"), nullptr));
  // A failed change still pushes.
  EXPECT_FALSE(filePushCurrentDirectory(Path("missing"), nullptr));
  EXPECT_TRUE(filePopCurrentDirectory());
  EXPECT_EQ(WText(fileGetCurrentDirectory()), WText(Path("B/")));
  EXPECT_TRUE(filePopCurrentDirectory());
  EXPECT_EQ(WText(fileGetCurrentDirectory()), WText(Path("A/")));
  EXPECT_TRUE(filePopCurrentDirectory());
  EXPECT_EQ(WText(fileGetCurrentDirectory()), start);
  EXPECT_FALSE(filePopCurrentDirectory());
}

TEST_F(FileSystemOps, CountsSizesAndKinds) {
  fs::create_directory(Host("c"));
  WriteBytes("c/one", "abc");
  WriteBytes("c/two", "");
  fs::create_directory(Host("c/empty"));
  // The two files and the empty folder make 3; the folder counts as an entry.
  EXPECT_EQ(fileGetFileCount(Path("c"), false), 3);
  fs::create_directories(Host("c/full/deep"));
  WriteBytes("c/full/deep/f", "");
  fs::create_directory_symlink(Host("c"), Host("c/full/loop"));
  // Links to folders count one and are not entered.
  EXPECT_EQ(fileGetFileCount(Path("c"), true), 7);
  EXPECT_EQ(fileGetFileCount(Path("c/one"), true), 0);
  EXPECT_EQ(fileGetFileCount(Path("missing"), true), 0);

  EXPECT_EQ(fileGetSize(Path("c/one")), 3u);
  // Failure has all bits set and so differs from the 0 of an empty file. Callers must test for it
  // before adding sizes up.
  EXPECT_EQ(fileGetSize(Path("c/missing")), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(fileDirectoryExists(Path("c")));
  EXPECT_FALSE(fileDirectoryExists(Path("c/one")));
  EXPECT_FALSE(fileIsOnNetworkDrive(Path("c")));
  EXPECT_TRUE(fileIsOnNetworkDrive(L"\\\\server\\share\\x"));
  EXPECT_FALSE(fileIsExecutable(Path("c/one")));

  EXPECT_EQ(fileGetDriveType(L"C:\\maps\\wood.jpg"), unsigned(FILE_DRIVE_NO_ROOT));
  EXPECT_EQ(fileGetDriveType(L"\\\\server\\share\\x"), unsigned(FILE_DRIVE_REMOTE));
  EXPECT_EQ(fileGetDriveType(L""), unsigned(FILE_DRIVE_UNKNOWN));
  // The path does not exist, yet the drive it would lie on is still reported. Both answers are
  // accepted because a temporary folder may be kept in memory.
  const unsigned int local = fileGetDriveType(Path("c/missing/deeper"));
  EXPECT_TRUE(local == FILE_DRIVE_FIXED || local == FILE_DRIVE_RAMDISK) << local;
  if (fs::is_directory("/dev/shm")) {
    EXPECT_EQ(fileGetDriveType(L"/dev/shm"), unsigned(FILE_DRIVE_RAMDISK));
  }
}

TEST_F(FileSystemOps, Dates) {
  WriteBytes("d.txt", "d");
  const CXTime when(2020, 5, 17, 10, 30, 0, -1);
  EXPECT_TRUE(fileSetLastWriteDate(Path("d.txt"), when));
  CXTime read;
  ASSERT_TRUE(fileGetLastWriteDate(Path("d.txt"), read));
  // Compares the time read back from disk with the one set, so a time shifted by a wrong zone
  // conversion would show.
  EXPECT_EQ(read.GetTime(), when.GetTime());
  // The creation date can be read but not set, and the attempt is reported as a failure.
  EXPECT_FALSE(fileSetCreationDate(Path("d.txt"), when));
  EXPECT_TRUE(fileGetCreationDate(Path("d.txt"), read));
  EXPECT_FALSE(fileGetLastWriteDate(Path("missing"), read));
}

TEST_F(FileSystemOps, CopyDeleteRenameAndNetworkNames) {
  WriteBytes("s.txt", "s");
  WriteBytes("t.txt", "t");
  // The third argument forbids replacing an existing target. With false the content is
  // overwritten.
  EXPECT_FALSE(fileCopy(Path("s.txt"), Path("t.txt"), true));
  EXPECT_TRUE(fileCopy(Path("s.txt"), Path("t.txt"), false));
  EXPECT_EQ(ReadBytes("t.txt"), "s");
  // Renaming refuses an existing target, unlike the plain system call, which would replace the
  // file.
  EXPECT_FALSE(fileRename(Path("s.txt"), Path("t.txt")));
  EXPECT_TRUE(fileRename(Path("s.txt"), Path("u.txt")));
  EXPECT_TRUE(fileDelete(Path("u.txt")));
  EXPECT_FALSE(fileDelete(Path("u.txt")));

  CXTString<wchar_t> unc;
  // A name already in network form is returned as it is, with true. A local path gives false, but
  // the output still receives the input text.
  EXPECT_TRUE(fileConvertToUNCPath(L"\\\\NODE7\\data\\a\\b.obj", unc));
  EXPECT_EQ(WText(unc), L"\\\\NODE7\\data\\a\\b.obj");
  EXPECT_FALSE(fileConvertToUNCPath(Path("t.txt"), unc));
  EXPECT_EQ(WText(unc), WText(Path("t.txt")));
}

TEST_F(FileSystemOps, AskForReplaceIsNoOnASilentThread) {
  // A silent thread cannot ask the user, so the answer is no and the file would be kept. The mode
  // outlives the call, so it is switched off again for the tests that follow.
  SetSilentThread(true, 0);
  EXPECT_FALSE(fileAskForReplace(Path("t.txt")));
  SetSilentThread(false, 0);
}

TEST(CurrentDirMap, StoresOneFolderPerKind) {
  CCurrentDir dirs;
  CXTString<wchar_t> unused;
  CXTString<wchar_t> a(L"/data/a/"), b(L"/data/b/");
  EXPECT_EQ(WText(dirs.GetDirectory(unused, DirectoryType(1))), L"");
  // Setting a folder returns the one it replaces, or empty text the first time. Kinds are
  // independent: kind 2 starts empty although kind 1 is set.
  EXPECT_EQ(WText(dirs.SetDirectory(a, DirectoryType(1))), L"");
  EXPECT_EQ(WText(dirs.SetDirectory(b, DirectoryType(1))), L"/data/a/");
  EXPECT_EQ(WText(dirs.SetDirectory(a, DirectoryType(2))), L"");
  // The copy and then the assignment must carry over all kinds, so kind 1 is read from the first
  // and kind 2 from the second.
  CCurrentDir copy(dirs);
  EXPECT_EQ(WText(copy.GetDirectory(unused, DirectoryType(1))), L"/data/b/");
  CCurrentDir assigned;
  assigned = copy;
  EXPECT_EQ(WText(assigned.GetDirectory(unused, DirectoryType(2))), L"/data/a/");
}

}  // namespace
