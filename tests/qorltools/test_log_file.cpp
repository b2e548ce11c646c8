// The log file: its UTF-16LE bytes, banner, open modes, level filter and
// per-thread indentation; the events log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "qorltools/runtime/xtime.h"
#include "qorltools/services/app_services.h"
#include "qorltools/services/log_file.h"
#include "tests/qorltools/test_in_child.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

CXTString<wchar_t> Wide(const std::string& s) { return CXTString<wchar_t>(XCA2W(s.c_str(), xEncodingUtf8)); }

// A file that cannot be opened reads as no bytes, just like an empty one, so a size of 0 here does
// not prove that the file exists. The tests also call this while the log is open, so they rely on
// each text having reached the file when its write returns.
Bytes ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Text as the log stores it: UTF-16LE units.
Bytes Utf16(const wchar_t* text) {
  Bytes bytes;
  // The low byte goes first. U+1F600 becomes the units D83D DE00 and so the bytes 3D D8 00 DE.
  for (char16_t unit : xToUtf16(text)) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// The text after the byte-order mark.
CXTString<wchar_t> ReadText(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  // Without the mark FF FE the result is empty, so a log in another encoding fails the comparisons
  // instead of being misread.
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return CXTString<wchar_t>();
  // The count is in 16-bit units: 12 bytes are 2 for the mark and 5 units of text.
  return xFromUtf16LE(bytes.data() + 2, static_cast<int64_t>(bytes.size() - 2) / 2);
}

// Runs body on a new thread, which has no indentation yet, and joins it, so whatever body wrote is
// in the log when this returns.
template <class Body>
void OnFreshThread(Body body) {
  std::thread worker(body);
  worker.join();
}

// Each test starts without a log and leaves none behind.
class LogFile : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/log_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    // The log belongs to the process and a second one is refused while the first is open, so one
    // left open would make every SetLogFile here fail.
    CloseLogFile();
  }
  void TearDown() override {
    CloseLogFile();
    SetLogLevel(LOGLEVEL_ALL);
    // Each call takes one tab off and returns the depth left. At depth 0 it returns 0 again, so
    // the loop also ends when there was nothing to remove. It clears only the calling thread's
    // tabs.
    while (LogFileAddTab(false) != 0) {
    }
    fs::remove_all(m_root);
  }

  std::string Path(const char* name) const { return m_root + "/" + name; }

  // Opens a fresh log and returns the size of its banner in bytes.
  size_t Open(const std::string& path, unsigned level = LOGLEVEL_ALL) {
    // A failure is reported here but does not stop the test. The size returned covers the
    // byte-order mark and the banner, and the tests use it as the offset of their own first text.
    EXPECT_TRUE(SetLogFile(Wide(path), LOGFILE_NEW, level));
    return ReadBytes(path).size();
  }

  std::string m_root;
};

TEST_F(LogFile, BannerBytes) {
  const std::string path = Path("banner.log");
  Open(path);
  const Bytes bytes = ReadBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  const CXTString<wchar_t> head = L"\n\n*************************\nLogging information for " + GetApplicationName(true) + L" (";
  const CXTString<wchar_t> tail = L")\nRelease Mode\n*************************\n";
  const Bytes headBytes = Utf16(head);
  const Bytes tailBytes = Utf16(tail);
  // The strict comparison leaves room for the date and also keeps the two std::equal calls below
  // inside the buffer.
  ASSERT_GT(bytes.size(), 2 + headBytes.size() + tailBytes.size());
  EXPECT_TRUE(std::equal(headBytes.begin(), headBytes.end(), bytes.begin() + 2));
  // Compared backwards from the last byte, so the length of the date in the middle does not
  // matter.
  EXPECT_TRUE(std::equal(tailBytes.rbegin(), tailBytes.rend(), bytes.rbegin()));
  // Between them the local date and time of "%c", such as "Thu Dec 31 09:30:00 2026".
  const CXTString<wchar_t> text = ReadText(path);
  // ReadText has dropped the mark, so the lengths of head and tail can be subtracted directly.
  const CXTString<wchar_t> date = text.Mid(head.GetLength(), text.GetLength() - head.GetLength() - tail.GetLength());
  // Only the lengths are compared, because the clock may move on between the banner and this call.
  EXPECT_EQ(date.GetLength(), CXTime::GetTickCount().Format(L"%c").GetLength());
}

TEST_F(LogFile, TextIsWrittenAsFormatted) {
  const std::string path = Path("text.log");
  const size_t banner = Open(path);
  WriteToLogFile(L"x%d\n", 5);
  WriteToLogFile("n%s%c\n", "ar", 'w');
  // In a wide format %s takes wide text and %S narrow text.
  WriteToLogFile(L"%s|%S\n", L"\u00e9\U0001F600", "a");
  // A null text adds no bytes: the expected array goes straight from the line before to the line
  // after.
  WriteToLogFile(static_cast<const wchar_t*>(nullptr));
  // 1 << 40 is 1099511627776, which does not fit 32 bits, so a cut-off value would show.
  WriteToLogFile(L"%I64d\n", 1ll << 40);
  const Bytes bytes = ReadBytes(path);
  const Bytes expected = {
      'x', 0, '5', 0, '\n', 0,                                     // no carriage return
      'n', 0, 'a', 0, 'r', 0, 'w', 0, '\n', 0,                     // narrow text
      0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, '|', 0, 'a', 0, '\n', 0,  // a surrogate pair
      '1', 0, '0', 0, '9', 0, '9', 0, '5', 0, '1', 0, '1', 0, '6', 0, '2', 0, '7', 0, '7', 0, '7', 0, '6', 0, '\n', 0,
  };
  // The sizes must match before std::equal, which takes its length from the expected bytes alone.
  ASSERT_EQ(bytes.size(), banner + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<long>(banner)));
}

// The level against the writing thread's indentation depth.
TEST_F(LogFile, LevelFilter) {
  // A line is written when its depth is not above the level: level 1 lets depth 1 through and
  // stops depth 2. LOGLEVEL_ALL passes both depths tried and LOGLEVEL_NONE neither.
  const struct {
    unsigned level;
    int depth;
    bool written;
  } cases[] = {
      {LOGLEVEL_ALL, 0, true}, {LOGLEVEL_ALL, 1, true}, {LOGLEVEL_NONE, 0, false}, {LOGLEVEL_NONE, 1, false},
      {0, 0, true},            {0, 1, false},           {1, 1, true},            {1, 2, false},
  };
  const std::string path = Path("level.log");
  Open(path);
  for (const auto& c : cases) {
    const unsigned previous = SetLogLevel(c.level);
    // Holds for each case because the loop ends by setting LOGLEVEL_ALL again.
    EXPECT_EQ(previous, LOGLEVEL_ALL);
    for (int i = 0; i < c.depth; ++i) LogFileAddTab(true);
    const size_t before = ReadBytes(path).size();
    EXPECT_EQ(IsLogFileEnabled(), c.written) << c.level << " " << c.depth;
    WriteToLogFile(L"line\n");
    WriteToLogFile("line\n");
    const size_t written = ReadBytes(path).size() - before;
    // Two writes of depth tabs and the five characters of "line\n", at two bytes a character.
    // Level 1 at depth 1 gives 2 * 2 * (1 + 5) = 24 bytes.
    EXPECT_EQ(written, c.written ? 2 * 2 * (c.depth + 5u) : 0u) << c.level << " " << c.depth;
    while (LogFileAddTab(false) != 0) {
    }
    SetLogLevel(LOGLEVEL_ALL);
  }
}

TEST_F(LogFile, LevelNoneWritesNotEvenTheBanner) {
  const std::string path = Path("none.log");
  // Opening succeeds and creates the file, but the level already holds for the banner and the
  // byte-order mark, so the file stays at 0 bytes.
  EXPECT_TRUE(SetLogFile(Wide(path), LOGFILE_NEW, LOGLEVEL_NONE));
  EXPECT_FALSE(IsLogFileEnabled());
  WriteToLogFile(L"nothing\n");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(LogFile, OneLogAtATime) {
  const std::string first = Path("first.log");
  Open(first, 3);
  EXPECT_FALSE(SetLogFile(Wide(Path("second.log")), LOGFILE_NEW, LOGLEVEL_ALL));
  EXPECT_FALSE(fs::exists(Path("second.log")));
  // The level is still the 3 of the first log: the refused call changed neither the level nor the
  // disk.
  EXPECT_EQ(SetLogLevel(LOGLEVEL_ALL), 3u);
  EXPECT_TRUE(CloseLogFile());
  EXPECT_FALSE(CloseLogFile());
  EXPECT_FALSE(IsLogFileEnabled());
  const size_t size = ReadBytes(first).size();
  WriteToLogFile(L"closed\n");
  EXPECT_EQ(ReadBytes(first).size(), size);
}

TEST_F(LogFile, OpenModes) {
  // 0 empties an existing file; 1 appends without a second byte-order mark.
  const std::string path = Path("modes.log");
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // the log opens.
  std::ofstream(path) << "old content";
  Open(path);
  WriteToLogFile(L"a\n");
  CloseLogFile();
  const size_t first = ReadBytes(path).size();
  ASSERT_TRUE(SetLogFile(Wide(path), LOGFILE_APPEND, LOGLEVEL_ALL));
  WriteToLogFile(L"b\n");
  CloseLogFile();
  const CXTString<wchar_t> text = ReadText(path);
  EXPECT_EQ(text.Find(L"old"), -1);
  // ReadText has removed the first mark, so a mark found here would be one written by the append.
  EXPECT_EQ(text.Find(L"\xFEFF"), -1);
  EXPECT_GT(ReadBytes(path).size(), first);
  EXPECT_EQ(text.Right(2), L"b\n");
  // Appending writes a banner again: its two leading line feeds follow directly on the first
  // session's "a\n".
  EXPECT_GE(text.Find(L"a\n\n\n****"), 0);

  // 2 takes the first free " (n)" name.
  std::ofstream(Path("run.log")) << "";
  std::ofstream(Path("run (1).log")) << "";
  ASSERT_TRUE(SetLogFile(Wide(Path("run.log")), LOGFILE_UNIQUE, LOGLEVEL_ALL));
  CloseLogFile();
  // The names already taken are passed over, not emptied or written to.
  EXPECT_EQ(fs::file_size(Path("run.log")), 0u);
  EXPECT_GT(fs::file_size(Path("run (2).log")), 0u);

  // An unknown mode or a file that cannot be made leaves the log closed.
  EXPECT_FALSE(SetLogFile(Wide(Path("bad.log")), static_cast<LogFileMode>(7), LOGLEVEL_ALL));
  EXPECT_FALSE(SetLogFile(Wide(Path("missing/x.log")), LOGFILE_APPEND, LOGLEVEL_ALL));
  // The path is an existing folder, which cannot be opened as a file.
  EXPECT_FALSE(SetLogFile(Wide(m_root), LOGFILE_NEW, LOGLEVEL_ALL));
  EXPECT_FALSE(IsLogFileEnabled());
}

TEST_F(LogFile, Indentation) {
  const std::string path = Path("tabs.log");
  const size_t banner = Open(path);
  // The return value is the depth after the change.
  EXPECT_EQ(LogFileAddTab(true), 1u);
  EXPECT_EQ(LogFileAddTab(true), 2u);
  WriteToLogFile(L"a\n");
  EXPECT_EQ(LogFileAddTab(false), 1u);
  EXPECT_EQ(LogFileAddTab(false), 0u);
  EXPECT_EQ(LogFileAddTab(false), 0u);  // no entry
  // Written after one removal too many: the depth stayed at 0, so this line has no tab.
  WriteToLogFile("b\n");
  OnFreshThread([] {
    EXPECT_EQ(LogFileAddTab(true), 1u);  // each thread has its own
    WriteToLogFile(L"c\n");
    LogFileAddTab(false);
  });
  const Bytes bytes = ReadBytes(path);
  const Bytes expected = Utf16(L"\t\ta\nb\n\tc\n");
  ASSERT_EQ(bytes.size(), banner + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<long>(banner)));
}

// Texts written under LogLock stay together: another thread's line waits.
TEST_F(LogFile, LogLockKeepsTextsTogether) {
  const std::string path = Path("lock.log");
  Open(path);
  // Taken before the worker starts, so its line cannot come first. The writes below are made by
  // the thread that holds the lock and must not block on it.
  LogLock(true);
  std::thread worker([] { WriteToLogFile(L"w\n"); });
  WriteToLogFile(L"a");
  // Gives the worker time to reach its write while the lock is held. Without the pause the test
  // could pass with no contention at all.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  WriteToLogFile(L"b\n");
  // Must come before the join: the worker waits for this lock, so joining first would never end.
  LogLock(false);
  worker.join();
  EXPECT_EQ(ReadText(path).Right(5), L"ab\nw\n");
}

// Start-up and the log's folder are process-wide: these run in a child,
// which removes the folder its own SetUp made before it ends.
#define EXPECT_IN_CHILD(body) EXPECT_IN_CHILD_THEN(body, (CloseLogFile(), fs::remove_all(m_root)))

// A line of any thread takes the main thread's indentation when it has one.
bool MainThreadIndentationWins(const std::string& path) {
  InitKelvaneApplication(nullptr, nullptr, 0, nullptr);
  if (!SetLogFile(Wide(path), LOGFILE_NEW, LOGLEVEL_ALL)) return false;
  LogFileAddTab(true);
  LogFileAddTab(true);
  // The worker has added no tab itself, so the two in front of "worker" are the main thread's.
  OnFreshThread([] { WriteToLogFile(L"worker\n"); });
  LogFileAddTab(false);
  LogFileAddTab(false);
  OnFreshThread([] { WriteToLogFile("plain\n"); });
  // Two tabs, "worker\n" and "plain\n" make 2 + 7 + 6 = 15 characters. The second line is bare
  // because the main thread was back at depth 0.
  return ReadText(path).Right(15) == L"\t\tworker\nplain\n";
}

TEST_F(LogFile, MainThreadIndentationWins) { EXPECT_IN_CHILD(MainThreadIndentationWins(Path("main.log"))); }

bool NameWithoutFolderGoesToTheDataFolder(const std::string& root) {
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  SetInternalProductName(L"Logger", true);
  if (!SetLogFile(L"plain.log", LOGFILE_NEW, LOGLEVEL_ALL)) return false;
  // A missing file makes fs::file_size throw instead of returning 0.
  return fs::file_size(root + "/Kelvane/Logger/plain.log") > 0;
}

TEST_F(LogFile, NameWithoutFolderGoesToTheDataFolder) { EXPECT_IN_CHILD(NameWithoutFolderGoesToTheDataFolder(m_root)); }

// The events log: only behind its switch, only the hooked thread, never the
// text of a password field, readable by the user alone.
bool EventsLog(const std::string& root) {
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  SetInternalProductName(L"Events", true);
  const std::string folder = root + "/Kelvane/Events/";
  // Removed first, so that a value inherited from the environment cannot switch the events log on.
  unsetenv("TESSARIN_EVENTS_LOG");
  LogEvents();
  LogEventsMessage(0x10, 1, 2, L"Title", L"Button", false);
  if (fs::exists(folder + "eventsLog0.txt")) return false;

  setenv("TESSARIN_EVENTS_LOG", "1", 1);
  fs::create_directories(folder);
  std::ofstream(folder + "eventsLog0.txt") << "taken";  // the first free number is used
  LogEvents();
  // The -1 must come out as the 32-bit 0xffffffff. The last argument marks a password field, so
  // "secret" is left out while the class name is kept.
  LogEventsMessage(0x0C, 0x1234, -1, L"secret", L"Edit", true);
  LogEventsMessage(0x10, 3, 4, L"Caf\u00e9", L"Button", false);
  OnFreshThread([] { LogEventsMessage(0x11, 0, 0, L"other", L"Static", false); });
  UnlogEvents();
  LogEventsMessage(0x12, 0, 0, L"after", L"Static", false);

  std::ifstream file(folder + "eventsLog1.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  struct stat status {};
  stat((folder + "eventsLog1.txt").c_str(), &status);
  return text ==
             "Msg 0x0000000c lParam 0xffffffff wParam 0x00001234 Window  Class Edit\n"
             "Msg 0x00000010 lParam 0x00000004 wParam 0x00000003 Window Caf\xe9 Class Button\n" &&
         (status.st_mode & 0777) == 0600;
}

TEST_F(LogFile, EventsLog) { EXPECT_IN_CHILD(EventsLog(m_root)); }

}  // namespace
