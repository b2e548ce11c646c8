// Text the batch writes for a person is in the user's encoding: a source
// named "b é.3dif" is named in UTF-8 in the batch log and on standard
// output, under a UTF-8 locale and under the plain C locale alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/scoped_variable.h"
#include "tests/tessarinapp/private_home_support.h"
#include "tests/tessarinapp/sample_file_support.h"

namespace fs = std::filesystem;

namespace {

TEST(UserTextEncoding, TheBatchLogNamesFilesInUtf8) {
  if (!fs::exists(apptest::kTessarinApp)) GTEST_SKIP() << "the program is not built";
  apptest::PrivateHome home;
  ASSERT_TRUE(home.Made());
  const fs::path source = home.Root() / "b \xC3\xA9.3dif";
  ASSERT_TRUE(apptest::WriteSampleFile(source.string()));
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    testsupport::ScopedVariable all("LC_ALL", locale);
    const fs::path out = home.Root() / (std::string("out_") + locale);
    const testsupport::ProgramRun run =
        testsupport::RunProgram(apptest::kTessarinApp, {"-input-files", source.string(), "-output-dir", out.string(),
                                                        "-convert-only", "-output-convertformat", ".3dif",
                                                        "-output-logfile", "batch.log", "-noui"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string log = testsupport::ReadAll(out / "batch.log");
    EXPECT_NE(log.find("/b \xC3\xA9.3dif"), std::string::npos) << log;
    EXPECT_NE(log.find("/b \xC3\xA9" "0.3dif"), std::string::npos) << log;
    EXPECT_EQ(log.find('\xE9'), std::string::npos) << "no Windows-1252 byte";
    EXPECT_NE(run.out.find("/b \xC3\xA9.3dif"), std::string::npos) << run.out;
  }
}

}  // namespace
