// A multiresolution file the batch wrote, read back by the batch from a
// local HTTP server the test starts: every object comes with all its data,
// as from the file itself; a file cut short on the server fails the read
// with its cause and a failed exit. Writing it, the batch says once what
// the file leaves out of the scene.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tests/support/run_program.h"
#include "tests/tessarinapp/private_home_support.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// python3's HTTP server over a folder, on a free port of 127.0.0.1.
class HttpServer {
 public:
  explicit HttpServer(const fs::path& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string dir = folder.string();
    const char* argv[] = {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                          dir.c_str(), nullptr};
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // "Serving HTTP on 127.0.0.1 port N (...)": the server listens.
    std::string line;
    char c;
    while (m_pid > 0 && line.find(") ...") == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(port (\d+))"))) m_port = std::stoi(m[1]);
  }
  ~HttpServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status;
      waitpid(m_pid, &status, 0);
    }
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  int Port() const { return m_port; }
  std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

using apptest::Batch;
using apptest::TrianglesRead;

TEST(MultiresolutionUrl, TheBatchReadsAWrittenFileFromAServerAsFromTheFile) {
  if (!fs::exists(apptest::kTessarinApp)) GTEST_SKIP() << "the program is not built";
  apptest::PrivateHome home;
  ASSERT_TRUE(home.Made());
  const fs::path web = home.Root() / "web";
  C3DScene* sample = sample::CreateSampleScene(1);
  std::string error;
  ASSERT_TRUE(sample::SaveSampleScene(*sample, (home.Root() / "sample.3dif").string(), error)) << error;
  DeleteMe(sample);
  testsupport::ProgramRun run =
      Batch({"-input-files", (home.Root() / "sample.3dif").string(), "-output-dir", web.string(), "-level1", "50",
             "-output-convertformat", ".mr", "-output-logfile", (home.Root() / "batch.log").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const fs::path written = web / "sample1.mr";
  ASSERT_TRUE(fs::exists(written)) << run.out;
  // What the file leaves out of the sample is said once, in the log before
  // the file is written.
  const std::string leftOut = "left out: 1 camera and 1 light.";
  const std::string log = testsupport::ReadAll(home.Root() / "batch.log");
  EXPECT_NE(run.out.find(leftOut), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(leftOut), run.out.rfind(leftOut)) << run.out;
  ASSERT_NE(log.find(leftOut), std::string::npos) << log;
  EXPECT_EQ(log.find(leftOut), log.rfind(leftOut)) << log;
  EXPECT_LT(log.find(leftOut), log.find("File successfully saved")) << log;
  // The same file cut inside its data, after the objects' headers.
  const std::string bytes = testsupport::ReadAll(written);
  std::ofstream(web / "cut.mr", std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 5);

  run = Batch({"-input-files", written.string(), "-output-dir", (home.Root() / "local").string(), "-convert-only",
               "-output-convertformat", ".3dif"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const long local = TrianglesRead(run.out);
  ASSERT_GT(local, 40000) << run.out;

  HttpServer server(web);
  ASSERT_GT(server.Port(), 0) << "python3's HTTP server did not start";
  // Three runs: the data is waited for whatever the threads' timing.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const fs::path out = home.Root() / ("url" + std::to_string(attempt));
    run = Batch({"-input-files", server.Url("sample1.mr"), "-output-dir", out.string(), "-convert-only",
                 "-output-convertformat", ".3dif"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(TrianglesRead(run.out), local) << run.out;
    EXPECT_TRUE(fs::exists(out / "sample10.3dif")) << run.out;
  }
  run = Batch({"-input-files", server.Url("cut.mr"), "-output-dir", (home.Root() / "cut").string(), "-convert-only",
               "-output-convertformat", ".3dif"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("cut.mr could not be read to their end"), std::string::npos) << run.out << run.err;
  EXPECT_FALSE(fs::exists(home.Root() / "cut/cut0.3dif"));
}

}  // namespace
