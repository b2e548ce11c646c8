// Preference record files: the stored form byte by byte, replacement of
// records, damaged files, the temporary file, and the memory file's growth.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "qorltools/files/prefs_file.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kA = FCC("AAAA");
constexpr unsigned int kB = FCC("BBBB");
constexpr unsigned int kC = FCC("CCCC");
constexpr unsigned int kD = FCC("DDDD");
constexpr unsigned int kValue = FCC("ABCD");

// Low byte first whatever the host order: 5 becomes 05 00 00 00.
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xFF);
  return s;
}

// The stored form of an empty bag: the magic and a zero total.
std::string EmptyBag() { return "5SUC" + U32(0); }

// The stored form of a bag holding ' INT' value under 'ABCD'.
std::string IntBag(int32_t value) {
  // The total 36 counts the bytes after itself: five numbers (20), the key (4), the size (4), the
  // type (4) and the value (4). With magic and total the bag takes 44 bytes. Key and type read
  // backwards because their codes are stored low byte first. The first number is given an explicit
  // length, since its zero bytes would otherwise end the string early.
  return "5SUC" + U32(36) + std::string("\x01\x00\x00\x00", 4) + U32(1) + U32(4) + U32(0) + U32(0) + "DCBA" +
         U32(4) + "TNI " + U32(uint32_t(value));
}

// Two 4-byte keys and the bag: 52 bytes around an IntBag, 16 around an EmptyBag. A file is a
// 4-byte record count followed by such records.
std::string Record(uint32_t key1, uint32_t key2, const std::string& bag) { return U32(key1) + U32(key2) + bag; }

CCustomData IntData(int value) {
  CCustomData data;
  data.SetInt(kValue, value);
  return data;
}

// Gives -1 for a bag without the value; no test stores that number.
int ValueOf(const CCustomData& data) {
  int value = -1;
  data.GetInt(kValue, value, -1);
  return value;
}

class PrefsFileTest : public PlatformFolderTest {
 protected:
  String File(const std::string& name = "test.prefs") const { return String(Path(name).c_str()); }
};

TEST_F(PrefsFileTest, SaveIntoMissingFileWritesOneRecord) {
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(5), File(), kA, kB));
  EXPECT_EQ(Read("test.prefs"), U32(1) + Record(kA, kB, IntBag(5)));
  EXPECT_FALSE(Exists("test.prefs.tmp"));
}

TEST_F(PrefsFileTest, SaveReplacesEveryRecordOfTheKeysAndPutsItLast) {
  Write("test.prefs", U32(3) + Record(kA, kB, IntBag(1)) + Record(kC, kD, IntBag(2)) + Record(kA, kB, IntBag(3)));
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(9), File(), kA, kB));
  // Both old kA/kB records are gone, so the count drops from 3 to 2, and the new one follows the
  // untouched kC/kD record.
  EXPECT_EQ(Read("test.prefs"), U32(2) + Record(kC, kD, IntBag(2)) + Record(kA, kB, IntBag(9)));

  CCustomData loaded;
  ASSERT_TRUE(LoadCustomDataFromPrefs(loaded, File(), kC, kD));
  EXPECT_EQ(ValueOf(loaded), 2);
  // The bag's own members file and read the same records.
  ASSERT_TRUE(IntData(4).SaveToPrefs(File(), kC, kD));
  ASSERT_TRUE(loaded.LoadFromPrefs(File(), kC, kD));
  EXPECT_EQ(ValueOf(loaded), 4);
  // Saving kC/kD moved it behind kA/kB, although it stood first before.
  EXPECT_EQ(Read("test.prefs"), U32(2) + Record(kA, kB, IntBag(9)) + Record(kC, kD, IntBag(4)));
}

// A save that changes nothing leaves the file itself in place (same inode,
// no replacement); one that changes a value, or only the order of the
// records, replaces it.
TEST_F(PrefsFileTest, SaveRewritesTheFileOnlyWhenItsBytesChange) {
  // A replacement is written while the old file still exists, so the two cannot share an inode
  // number. A missing file gives 0.
  const auto inode = [this] {
    struct stat st;
    return stat(Path("test.prefs").c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(5), File(), kA, kB));
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(6), File(), kC, kD));
  const std::string stored = U32(2) + Record(kA, kB, IntBag(5)) + Record(kC, kD, IntBag(6));
  ASSERT_EQ(Read("test.prefs"), stored);
  ino_t before = inode();
  // The value is the same and the record is already last, so the resulting bytes equal the stored
  // ones.
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(6), File(), kC, kD));
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(Read("test.prefs"), stored);

  struct Case {
    const char* what;
    unsigned int key1, key2;
    int value;
    std::string expected;
  };
  // The cases build on each other: each starts from the file the one before it left, so their
  // order matters. The 7 saved by the first case is still there in the other two.
  const Case cases[] = {
      {"a value changed", kC, kD, 7, U32(2) + Record(kA, kB, IntBag(5)) + Record(kC, kD, IntBag(7))},
      {"same value, record moved last", kA, kB, 5, U32(2) + Record(kC, kD, IntBag(7)) + Record(kA, kB, IntBag(5))},
      {"a record added", kB, kC, 1,
       U32(3) + Record(kC, kD, IntBag(7)) + Record(kA, kB, IntBag(5)) + Record(kB, kC, IntBag(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    before = inode();
    ASSERT_TRUE(SaveCustomDataToPrefs(IntData(c.value), File(), c.key1, c.key2));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(Read("test.prefs"), c.expected);
    EXPECT_FALSE(Exists("test.prefs.tmp"));
  }
}

TEST_F(PrefsFileTest, EmptyBagIsStoredInItsShortFormAndLoadsBack) {
  ASSERT_TRUE(SaveCustomDataToPrefs(CCustomData(), File(), kA, kB));
  EXPECT_EQ(Read("test.prefs"), U32(1) + Record(kA, kB, EmptyBag()));
  // Filled beforehand, so that an empty bag afterwards shows the load replaced its contents.
  CCustomData loaded = IntData(1);
  EXPECT_TRUE(LoadCustomDataFromPrefs(loaded, File(), kA, kB));
  EXPECT_FALSE(loaded.HasData());
}

TEST_F(PrefsFileTest, LoadOfMissingKeysEmptiesTheBagAndLeavesTheFile) {
  const std::string bytes = U32(1) + Record(kC, kD, IntBag(2));
  Write("test.prefs", bytes);
  // The old value must not survive a failed load, or a caller could take it for a stored one.
  CCustomData loaded = IntData(7);
  EXPECT_FALSE(LoadCustomDataFromPrefs(loaded, File(), kA, kB));
  EXPECT_FALSE(loaded.HasData());
  EXPECT_EQ(Read("test.prefs"), bytes);

  EXPECT_FALSE(LoadCustomDataFromPrefs(loaded, File("missing.prefs"), kA, kB));
  EXPECT_FALSE(Exists("missing.prefs"));
}

TEST_F(PrefsFileTest, LoadStopsAtTheMatchBeforeATruncatedRecord) {
  // Cut to 20 of 52 bytes: keys, magic and total take 16, so only 4 of the 36 bytes promised by
  // the total follow. The wanted record comes first, so the load succeeds without reaching the
  // damage and sets nothing aside.
  const std::string truncated = Record(kC, kD, IntBag(2)).substr(0, 20);
  const std::string bytes = U32(2) + Record(kA, kB, IntBag(4)) + truncated;
  Write("test.prefs", bytes);
  CCustomData loaded;
  EXPECT_TRUE(LoadCustomDataFromPrefs(loaded, File(), kA, kB));
  EXPECT_EQ(ValueOf(loaded), 4);
  EXPECT_EQ(Read("test.prefs"), bytes);
  EXPECT_FALSE(Exists("test.prefs.bad"));
}

TEST_F(PrefsFileTest, DamagedFileIsSetAsideAndItsGoodRecordsKept) {
  // The count promises three records, but only one whole record and 30 bytes of a second follow.
  // The keys asked for are in neither, so the search runs on into the damage.
  const std::string bytes = U32(3) + Record(kC, kD, IntBag(2)) + Record(kA, kD, IntBag(3)).substr(0, 30);
  Write("test.prefs", bytes);
  CCustomData loaded = IntData(1);
  EXPECT_FALSE(LoadCustomDataFromPrefs(loaded, File(), kA, kB));
  EXPECT_FALSE(loaded.HasData());
  EXPECT_EQ(Read("test.prefs.bad"), bytes);
  // The count is rewritten to 1 to match the one record that could be saved.
  EXPECT_EQ(Read("test.prefs"), U32(1) + Record(kC, kD, IntBag(2)));
}

TEST_F(PrefsFileTest, FileDamagedBeforeAnyRecordIsSetAsideWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case fails before one record is complete: no count at all, two of its four bytes, a wrong
  // magic, and a total of 1000 with nothing behind it.
  const Case cases[] = {
      {"empty file", ""},
      {"short count", std::string("\x01\x00", 2)},
      {"bad magic", U32(1) + Record(kA, kB, "XXXX" + U32(0))},
      {"total past the end", U32(1) + Record(kA, kB, "5SUC" + U32(1000))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("test.prefs", c.bytes);
    CCustomData loaded;
    EXPECT_FALSE(LoadCustomDataFromPrefs(loaded, File(), kA, kB));
    EXPECT_FALSE(Exists("test.prefs"));
    // From the second case on, a test.prefs.bad from the case before is already there, so setting
    // a file aside has to replace an older one.
    EXPECT_EQ(Read("test.prefs.bad"), c.bytes);
    // The next save starts a new file.
    EXPECT_TRUE(SaveCustomDataToPrefs(IntData(3), File(), kA, kB));
    EXPECT_EQ(Read("test.prefs"), U32(1) + Record(kA, kB, IntBag(3)));
  }
}

TEST_F(PrefsFileTest, SaveIntoDamagedFileFailsAndKeepsIt) {
  // The count says 2, but after the first record only 4 bytes remain, less than the two keys need.
  // Unlike a load, a save neither repairs the file nor sets it aside.
  const std::string bytes = U32(2) + Record(kC, kD, IntBag(2)) + "junk";
  Write("test.prefs", bytes);
  EXPECT_FALSE(SaveCustomDataToPrefs(IntData(9), File(), kA, kB));
  EXPECT_EQ(Read("test.prefs"), bytes);
  EXPECT_FALSE(Exists("test.prefs.tmp"));
}

TEST_F(PrefsFileTest, StaleTemporaryFileIsReplacedAndALinkThereIsNotFollowed) {
  Write("test.prefs.tmp", "stale");
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(1), File(), kA, kB));
  EXPECT_FALSE(Exists("test.prefs.tmp"));

  Write("victim", "keep me");
  // Writing through this link would overwrite the victim, so the save has to put a file of its own
  // in the link's place.
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("test.prefs.tmp").c_str()), 0);
  ASSERT_TRUE(SaveCustomDataToPrefs(IntData(2), File(), kA, kB));
  EXPECT_EQ(Read("victim"), "keep me");
  EXPECT_EQ(Read("test.prefs"), U32(1) + Record(kA, kB, IntBag(2)));
  struct stat st;
  // lstat looks at the name itself, so a leftover link would be noticed even if its target were
  // gone.
  EXPECT_NE(lstat(Path("test.prefs.tmp").c_str(), &st), 0);
}

TEST_F(PrefsFileTest, PathsWithoutAFileNameTouchNothing) {
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  // One path names an existing folder, the other ends in a slash. Neither may leave a file beside
  // the folder or inside it.
  for (const std::string& path : {Path("sub"), Path("sub") + "/"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(SaveCustomDataToPrefs(IntData(1), String(path.c_str()), kA, kB));
    CCustomData loaded;
    EXPECT_FALSE(LoadCustomDataFromPrefs(loaded, String(path.c_str()), kA, kB));
  }
  EXPECT_FALSE(Exists("sub.bad"));
  EXPECT_FALSE(Exists("sub.tmp"));
  EXPECT_TRUE(std::filesystem::is_empty(Path("sub")));
}

TEST_F(PrefsFileTest, FailedSavesKeepTheRecordFile) {
  // The superuser could read and write in spite of the modes set below, and the saves expected to
  // fail would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string bytes = U32(1) + Record(kC, kD, IntBag(2));
  Write("test.prefs", bytes);
  // A record file that cannot be read is not replaced by a new one.
  ASSERT_EQ(chmod(Path("test.prefs").c_str(), 0), 0);
  EXPECT_FALSE(SaveCustomDataToPrefs(IntData(9), File(), kA, kB));
  // The mode must be restored before the test can read the file back.
  ASSERT_EQ(chmod(Path("test.prefs").c_str(), 0644), 0);
  EXPECT_EQ(Read("test.prefs"), bytes);
  // Nor is one in a folder where the temporary file cannot be made.
  ASSERT_EQ(chmod(m_dir.c_str(), 0555), 0);
  // Mode 0555 still lets the record file be read, but no new name can be made in the folder.
  EXPECT_FALSE(SaveCustomDataToPrefs(IntData(9), File(), kA, kB));
  ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
  EXPECT_EQ(Read("test.prefs"), bytes);
}

// A save reads the whole file, changes one record and writes everything back. Unless saves exclude
// each other for that whole span, one thread would write back a list that lacks another's new
// record.
TEST_F(PrefsFileTest, ConcurrentSavesKeepEveryRecord) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int r = 0; r < kRounds; ++r) SaveCustomDataToPrefs(IntData(t * 100 + r), File(), kA, unsigned(t));
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    CCustomData loaded;
    ASSERT_TRUE(LoadCustomDataFromPrefs(loaded, File(), kA, unsigned(t))) << t;
    // The last round of each thread must win: thread 3 ends with 3 * 100 + 9 = 309.
    EXPECT_EQ(ValueOf(loaded), t * 100 + kRounds - 1);
  }
}

TEST(CustomMemFileTest, GrowthIsGeometricWithTheFlagAndLinearWithout) {
  struct Case {
    unsigned int flags;
    unsigned long long expected[3];
  };
  const Case cases[] = {
      {CCustomMemFile::kGeometricGrowth, {1024, 2048, 3276}},
      {0, {1024, 2048, 3072}},
  };
  // Total lengths, not write sizes: the loop writes 10, 1490 and 600 bytes. The two modes part
  // only at the third write, where 2100 bytes no longer fit in 2048: without the flag the capacity
  // goes to the next multiple of 1024, 3072, with it to 3276.
  const unsigned long long needs[3] = {10, 1500, 2100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    CCustomMemFile file(c.flags, 1024);
    std::vector<unsigned char> bytes(3000, 0x5A);
    unsigned long long written = 0;
    for (int i = 0; i < 3; ++i) {
      file.Write(bytes.data(), unsigned(needs[i] - written));
      written = needs[i];
      EXPECT_EQ(file.GetCapacity(), c.expected[i]) << needs[i];
    }
  }
  CCustomMemFile byDefault;
  EXPECT_EQ(byDefault.GetFlags(), CCustomMemFile::kGeometricGrowth);
  EXPECT_EQ(byDefault.GetGrowBy(), 1024u);
}

TEST(CustomMemFileTest, ZeroStepWithTheFlagStartsAt2048AndCopiesKeepTheFlags) {
  CCustomMemFile file(CCustomMemFile::kGeometricGrowth, 0);
  const unsigned char byte = 7;
  file.Write(&byte, 1);
  EXPECT_EQ(file.GetCapacity(), 2048u);
  CCustomMemFile copy(file);
  EXPECT_EQ(copy.GetFlags(), CCustomMemFile::kGeometricGrowth);
  EXPECT_EQ(copy.GetLength(), 1u);
  EXPECT_EQ(copy.GetBuffer()[0], 7);
}

}  // namespace
