// Files written beside their target and renamed over it: what a write cut
// short, a second writer and an ending signal leave in the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qorltools/files/replacing_file.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a folder of its own holding one target path. Comparing the whole listing from
// Files() with a fixed list is what catches a leftover temporary: a stray name fails the test
// whatever it looks like.
class ReplacingFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart; clearing first removes what
    // an earlier process with the same id left.
    dir_ = fs::temp_directory_path() / ("replacing_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    target_ = (dir_ / "scene.bin").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The unnamed stream dies at the end of the statement, so the text is flushed and closed before
  // the caller goes on.
  void WriteTarget(const std::string& text) const { std::ofstream(target_, std::ios::binary) << text; }
  std::string ReadTarget() const {
    std::ifstream in(target_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::string target_;
};

}  // namespace

TEST_F(ReplacingFile, CommitReplacesTheTargetAndKeepsItsPermissions) {
  WriteTarget("old");
  // 0640 differs from what a new file usually gets (0644 under umask 022, 0600 from mkstemp), so
  // finding it after the commit shows it came from the old target.
  chmod(target_.c_str(), 0640);
  CReplacingFile file(target_);
  ASSERT_TRUE(file.Open());
  EXPECT_EQ(ReadTarget(), "old");  // untouched until the commit
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadTarget(), "new");
  EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.bin"});
}

TEST_F(ReplacingFile, WhatIsNotCommittedLeavesNoTrace) {
  WriteTarget("old");
  {
    CReplacingFile file(target_);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("partial", 7));
  }
  {
    // Both targets are staged and the family is destroyed without a commit. The second target did
    // not exist before, so it must not appear afterwards either.
    CReplacingFiles family;
    EXPECT_FALSE(family.Stage(target_).empty());
    EXPECT_FALSE(family.Stage((dir_ / "scene.bin.0").string()).empty());
  }
  EXPECT_EQ(ReadTarget(), "old");
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.bin"});
}

TEST_F(ReplacingFile, TwoWritersOfOneTargetUseTheirOwnTemporaries) {
  CReplacingFile first(target_), second(target_);
  ASSERT_TRUE(first.Open());
  ASSERT_TRUE(second.Open());
  EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());

  // A writer in another process gets another name too.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child holds copies of first and second. It leaves through _exit, which runs no
  // destructors, so it cannot remove the parent's temporaries; the inner block is there so that
  // its own file is still destroyed.
  if (pid == 0) {
    close(pipeFds[0]);
    int code = 1;
    {
      CReplacingFile other(target_);
      if (other.Open()) {
        const std::string& name = other.TemporaryPath();
        code = write(pipeFds[1], name.data(), name.size()) == ssize_t(name.size()) ? 0 : 1;
      }
    }
    _exit(code);
  }
  // Until the parent closes its copy of the write end, the read loop below would never see the end
  // of the pipe and would hang.
  close(pipeFds[1]);
  std::string childName;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) childName.append(buffer, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(childName, first.TemporaryPath());
  EXPECT_NE(childName, second.TemporaryPath());
  EXPECT_EQ(fs::path(childName).parent_path(), dir_);

  ASSERT_TRUE(first.Write("one", 3));
  ASSERT_TRUE(second.Write("two", 3));
  EXPECT_TRUE(first.Commit());
  EXPECT_TRUE(second.Commit());
  // The order of the commits decides the content: the second rename replaces the file the first
  // one put there.
  EXPECT_EQ(ReadTarget(), "two");
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.bin"});
}

// Under a file-size limit the write fails with EFBIG (the program ignores
// SIGXFSZ) and the earlier file stays whole.
TEST_F(ReplacingFile, WriteCutShortBySizeLimitKeepsTheEarlierFile) {
  WriteTarget("earlier content");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallTemporaryFileCleanup();
    // The limit is set in the child because a lowered hard limit cannot normally be raised again.
    // 65536 bytes against 4096 make sure the write crosses it.
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Exit codes tell the outcomes apart: 0 is the expected EFBIG, 1 a write that succeeded, 2
    // another error, 3 a failed Open.
    int code = 3;
    {
      CReplacingFile file(target_);
      if (file.Open()) {
        const std::vector<char> bytes(65536, 'x');
        code = file.Write(bytes.data(), bytes.size()) ? 1 : errno == EFBIG ? 0 : 2;
      }
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadTarget(), "earlier content");
  EXPECT_EQ(Files(), std::vector<std::string>{"scene.bin"});
}

// A process ended by SIGINT or SIGTERM while it writes removes its
// temporaries and still ends by that signal.
TEST_F(ReplacingFile, EndingSignalRemovesLiveTemporaries) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    WriteTarget("earlier content");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(ready[0]);
      InstallTemporaryFileCleanup();
      CReplacingFile first(target_), second((dir_ / "scene.bin.0").string());
      if (!first.Open() || !second.Open() || !first.Write("partial", 7)) _exit(1);
      (void)!write(ready[1], "r", 1);
      // The child never leaves this loop, so no destructor runs and the removal can come only from
      // the signal handling.
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    // Waits until both temporaries exist. If the child exits early, the read returns 0 and the
    // test fails instead of hanging.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // The target and two temporaries.
    EXPECT_EQ(Files().size(), 3u);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(ReadTarget(), "earlier content");
    EXPECT_EQ(Files(), std::vector<std::string>{"scene.bin"});
  }
}
