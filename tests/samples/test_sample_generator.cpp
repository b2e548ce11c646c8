// The sample generator program's command line: it writes native scene
// files only and refuses any other output name before it builds anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kGenerator = std::string(TESSARIN_BIN_DIR) + "/sample_generator";

}  // namespace

TEST(SampleGeneratorProgram, WritesOnlyNativeSceneFiles) {
  if (!fs::exists(kGenerator)) GTEST_SKIP() << "not built";
  const fs::path dir = fs::temp_directory_path() / ("sample_generator_" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    int status;
  };
  const Case cases[] = {{"scene.obj", 2}, {"scene", 2}, {"scene.3dif.bak", 2}, {"scene.mr", 2}, {"Scene.3DIF", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path output = dir / c.name;
    std::string text;
    EXPECT_EQ(RunProgramCapturing(kGenerator, {output.string()}, text), c.status) << text;
    EXPECT_EQ(fs::exists(output), c.status == 0);
    if (c.status != 0) {
      EXPECT_NE(text.find("ending in .3dif"), std::string::npos) << text;
    }
  }
  fs::remove_all(dir);
}
