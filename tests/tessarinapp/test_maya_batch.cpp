// Maya ASCII scenes through the batch of the stand-alone program and the
// build's Maya bridge: the sample scene and one nine times its size
// written as Maya, reduced keeping their format, and read back; a Maya
// output is named in the form the bridge writes; the bridge's profile
// names the file it reads for the time of the read.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tests/support/run_program.h"
#include "tests/support/wait_support.h"
#include "tests/tessarinapp/private_home_support.h"

namespace fs = std::filesystem;

namespace {

using apptest::kMayaBridge;
using apptest::kTessarinApp;

using apptest::Batch;

// The triangle count the batch printed for a source it read.
long TrianglesRead(const std::string& out, const fs::path& source) {
  std::smatch m;
  const std::regex line(std::regex_replace(source.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"(: (\d+) triangles)");
  return std::regex_search(out, m, line) ? std::stol(m[1]) : -1;
}

class MayaBatch : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kTessarinApp) || !fs::exists(kMayaBridge)) GTEST_SKIP() << "the programs are not built";
    ASSERT_TRUE(m_home.Made());
    m_home.UseBuildBridge();
  }
  fs::path Dir() const { return m_home.Root(); }
  apptest::PrivateHome m_home;
};

// The sample, and the sample at three times its detail (nine times its
// faces, some eight million words of Maya ASCII).
TEST_F(MayaBatch, SampleScenesGoThroughMayaAsciiAndReadBack) {
  for (unsigned detail : {1u, 3u}) {
    SCOPED_TRACE(detail);
    const fs::path source = Dir() / ("sample" + std::to_string(detail) + ".3dif");
    C3DScene* sample = sample::CreateSampleScene(detail);
    std::string error;
    ASSERT_TRUE(sample::SaveSampleScene(*sample, source.string(), error)) << error;
    DeleteMe(sample);

    const fs::path maya = Dir() / "maya", reduced = Dir() / "reduced", back = Dir() / "back";
    testsupport::ProgramRun run =
        Batch({"-input-files", source.string(), "-output-dir", maya.string(), "-convert-only",
               "-output-convertformat", ".ma"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const long full = TrianglesRead(run.out, source);
    ASSERT_GT(full, 0) << run.out;
    const fs::path ma = maya / ("sample" + std::to_string(detail) + "0.ma");
    ASSERT_TRUE(fs::exists(ma)) << run.out;

    // Keeping the format: the output is Maya ASCII too.
    run = Batch({"-input-files", ma.string(), "-output-dir", reduced.string(), "-level1", "50"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(TrianglesRead(run.out, ma), full) << run.out;
    const fs::path level = reduced / ("sample" + std::to_string(detail) + "01.ma");
    ASSERT_TRUE(fs::exists(level)) << run.out;
    EXPECT_EQ(testsupport::ReadAll(level).rfind("//Maya ASCII", 0), 0u);

    run = Batch({"-input-files", level.string(), "-output-dir", back.string(), "-convert-only",
                 "-output-convertformat", ".3dif"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const long read = TrianglesRead(run.out, level);
    EXPECT_GT(read, 0) << run.out;
    EXPECT_LT(read, full) << run.out;
  }
}

// Asked for binary Maya, the batch writes the Maya ASCII the bridge can
// write, under a name that says so.
TEST_F(MayaBatch, MayaOutputIsNamedAsMayaAscii) {
  const fs::path source = Dir() / "cube.ma";
  fs::copy_file(fs::path(TESSARIN_SOURCE_DIR) / "tests/appplugins/maya/fixtures/cube.ma", source);
  const testsupport::ProgramRun run =
      Batch({"-input-files", source.string(), "-output-dir", (Dir() / "out").string(), "-convert-only",
             "-output-convertformat", ".mb"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(Dir() / "out/cube0.ma")) << run.out;
  EXPECT_FALSE(fs::exists(Dir() / "out/cube0.mb")) << run.out;
}

// The bridge's profile value "settings"/"readfile" as the user's registry
// file holds it (UTF-16LE text; the paths here are ASCII), or "<none>".
std::string ReadFileEntry(const fs::path& home) {
  const std::string wide = testsupport::ReadAll(home / "Kelvane/user.reg");
  std::string text;
  for (std::size_t i = 0; i + 1 < wide.size(); i += 2) text += wide[i];
  const std::size_t section = text.find("\\Maya Exchange\\settings]");
  if (section == std::string::npos) return "<none>";
  std::smatch m;
  const std::string rest = text.substr(section);
  const std::string until = rest.substr(0, rest.find("\n[", 1));
  return std::regex_search(until, m, std::regex(R"re("readfile"="([^"]*)")re")) ? m[1].str() : "<none>";
}

// A read from a pipe lasts until the test writes the scene into it: the
// profile names the file meanwhile, and nothing once the read is over.
TEST_F(MayaBatch, TheBridgesProfileNamesTheFileBeingRead) {
  const fs::path pipe = Dir() / "piped.ma";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::thread batch([&] {
    Batch({"-input-files", pipe.string(), "-output-dir", (Dir() / "out").string(), "-convert-only",
           "-output-convertformat", ".3dif"});
  });
  const fs::path home = Dir() / "home";
  const bool named = WaitFor([&] { return ReadFileEntry(home) == pipe.string(); });
  // The bridge opens the pipe right after naming it; without a name, the
  // pipe is only opened and closed, which ends a read waiting in it.
  const std::string scene = testsupport::ReadAll(fs::path(TESSARIN_SOURCE_DIR) / "tests/appplugins/maya/fixtures/cube.ma");
  const int fd = open(pipe.c_str(), named ? O_WRONLY : O_RDWR | O_NONBLOCK);
  if (fd >= 0) {
    if (named) {
      EXPECT_EQ(write(fd, scene.data(), scene.size()), ssize_t(scene.size()));
    }
    close(fd);
  }
  batch.join();
  EXPECT_TRUE(named) << ReadFileEntry(home);
  EXPECT_TRUE(WaitFor([&] { return ReadFileEntry(home).empty(); })) << ReadFileEntry(home);
}

}  // namespace
