// What the program's end leaves: a run of the program (a command-line
// batch, without a window) saves the 3D preferences at its last close of
// the 3D library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

fs::path FindFile(const fs::path& folder, const std::string& name) {
  if (!fs::exists(folder)) return {};
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename() == name) return e.path();
  return {};
}

TEST(ProgramShutDown, TheLastCloseOfThe3DLibrarySavesThe3DPreferences) {
  if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
  const fs::path root = fs::temp_directory_path() / ("program_shutdown_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "in");
  C3DScene* sample = sample::CreateSampleScene(1);
  std::string error;
  ASSERT_TRUE(sample::SaveSampleScene(*sample, (root / "in" / "sample.3dif").string(), error)) << error;
  DeleteMe(sample);
  testsupport::RunAs how;
  how.environment = {"XDG_CONFIG_HOME=" + (root / "config").string(), "XDG_DATA_HOME=" + (root / "data").string(),
                     "TESSARIN_COMMON_DIR=" + (root / "common").string()};
  const testsupport::ProgramRun run = testsupport::RunProgram(
      kProgram,
      {"-input-dir", (root / "in").string(), "-output-dir", (root / "out").string(), "-level1", "50", "-noui"}, how);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const fs::path saved = FindFile(root / "config", "3dprefs.prefs");
  ASSERT_FALSE(saved.empty());
  // The record of the 3D preferences, its two keys as little-endian words.
  EXPECT_NE(testsupport::ReadAll(saved).find("WVD3FERP"), std::string::npos);
  fs::remove_all(root);
}

}  // namespace
