// What the program leaves when a write of a batch cannot be finished: under
// a file-size limit the write fails (the program is not killed by SIGXFSZ),
// the batch says so, and the output written before stays whole, with no
// temporary file beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

// A square grid of n by n cells, two triangles each.
void WriteGrid(const fs::path& path, int n) {
  std::ofstream out(path);
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) out << "v " << x << ' ' << y << ' ' << ((x * 7 + y * 3) % 5) * 0.1 << '\n';
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
      out << "f " << a << ' ' << b << ' ' << d << "\nf " << a << ' ' << d << ' ' << c << '\n';
    }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lowers the soft file-size limit that programs started meanwhile inherit.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lower = m_old;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
};

}  // namespace

TEST(InterruptedWrites, AWriteOverTheFileSizeLimitFailsAndKeepsTheEarlierOutput) {
  const fs::path dir = fs::temp_directory_path() / ("interrupted_writes_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  WriteGrid(dir / "in" / "grid.obj", 60);
  const std::vector<std::string> args{"-input-dir",  (dir / "in").string(), "-output-dir", (dir / "out").string(),
                                      "-level1",     "50",
                                      "-output-convertformat", ".mr", "-noui"};
  std::string out;
  ASSERT_EQ(RunProgramCapturing(kProgram, args, out), 0) << out;
  std::vector<fs::path> written;
  for (const auto& e : fs::directory_iterator(dir / "out")) written.push_back(e.path());
  ASSERT_EQ(written.size(), 1u) << out;
  const std::string before = ReadAll(written.front());
  ASSERT_GT(before.size(), 2048u);

  int status = 0;
  {
    FileSizeLimit limit(before.size() / 2);
    status = RunProgramCapturing(kProgram, args, out);
  }
  EXPECT_EQ(status, 1) << "-1 is a program ended by a signal\n" << out;
  EXPECT_NE(out.find("cannot be written"), std::string::npos) << out;
  std::vector<fs::path> after;
  for (const auto& e : fs::directory_iterator(dir / "out")) after.push_back(e.path());
  EXPECT_EQ(after, written);
  EXPECT_EQ(ReadAll(written.front()), before);
  fs::remove_all(dir);
}
