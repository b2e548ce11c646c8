// A multiresolution file the batch wrote, read back by the batch from a
// local HTTP server the test runs: every object comes with all its data,
// as from the file itself; a file cut short on the server fails the read
// with its cause and a failed exit. Writing it, the batch says once what
// the file leaves out of the scene.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tests/support/run_program.h"
#include "tests/tessarinapp/private_home_support.h"

namespace fs = std::filesystem;

namespace {

// A small HTTP server over a folder on a free port of 127.0.0.1: GET and
// HEAD of its files, one connection at a time, each closed after its answer.
class HttpServer {
 public:
  explicit HttpServer(const fs::path& folder) : m_folder(folder) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 8) != 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~HttpServer() {
    m_stop = true;
    if (m_socket >= 0) shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_socket >= 0) close(m_socket);
  }
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  int Port() const { return m_port; }
  std::string Url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }

 private:
  void Serve() {
    while (!m_stop) {
      const int client = accept(m_socket, nullptr, nullptr);
      if (client < 0) break;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      std::smatch m;
      std::string answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      if (std::regex_search(request, m, std::regex(R"(^(GET|HEAD) /([^ /?]+))")) && fs::is_regular_file(m_folder / m[2].str())) {
        const std::string body = testsupport::ReadAll(m_folder / m[2].str());
        answer = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + (m[1] == "GET" ? body : std::string());
      }
      for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      close(client);
    }
  }

  fs::path m_folder;
  int m_socket = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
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
  ASSERT_GT(server.Port(), 0) << "the HTTP server did not start";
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
