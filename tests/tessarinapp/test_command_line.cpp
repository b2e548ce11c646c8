// The stand-alone program run as a script runs it: a command-line batch on
// reference meshes through the OBJ plug-in, checked for the face counts
// reached and the distance of every output to its source; what it prints,
// on a terminal and redirected; and the exit status with the line on
// standard error for each way a batch fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <regex>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_compare.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/io_plugins.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tests/support/obj_grid_support.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/wait_support.h"


namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";
const std::string kMeshes = std::string(TESSARIN_SHARED_DATA) + "/meshes/";

using testsupport::ProgramRun;
using testsupport::RunAs;

ProgramRun RunProgram(const std::vector<std::string>& args, const RunAs& how = {}) {
  return testsupport::RunProgram(kProgram, args, how);
}

// The same, both outputs in one text.
int RunProgram(const std::vector<std::string>& args, std::string& out) {
  return RunProgramCapturing(kProgram, args, out);
}

void WriteGrid(const fs::path& path, int n) { testsupport::WriteObjGrid(path.string(), n); }

// A scene read through the OBJ plug-in, released at the end of the scope.
struct Scene {
  C3DScene* scene = nullptr;
  explicit Scene(const std::string& path) {
    static const bool registered = [] {
      SetPluginsDirectory(GetApplicationPath(true), true);
      RegisterIOPlugins(FILE_KIND_3D, L"");
      return true;
    }();
    (void)registered;
    C3DIo io(CFileNameSpec(xFromHostName(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    scene = io.Read();
  }
  ~Scene() {
    if (scene) DeleteMe(scene);
  }
  C3DGeomObject* First() const {
    C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
    C3DGeomObject* object = nullptr;
    while (scene->GetNextNode(object, pos))
      if (object && object->GetFaceList()) return object;
    return nullptr;
  }
};

unsigned int Triangles(const C3DGeomObject* object) {
  unsigned int n = 0;
  const C3DFaceList& faces = *object->GetFaceList();
  for (unsigned int f = 0; f < faces.GetSize(); ++f)
    if (faces.GetFaceSize(f) >= 3) n += unsigned(faces.GetFaceSize(f) - 2);
  return n;
}

class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
    char pattern[] = "/tmp/tessarinapp_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }
  fs::path m_dir;
};

TEST_F(CommandLine, ReducesReferenceMeshesToTheirLevelsCloseToTheSource) {
  const char* meshes[] = {"fandisk", "homer"};
  std::string files;
  for (const char* m : meshes) {
    if (!fs::exists(kMeshes + m + ".obj")) GTEST_SKIP() << "reference meshes absent";
    files += (files.empty() ? "" : ";") + kMeshes + m + ".obj";
  }
  const std::vector<std::string> args{"-input-files", files, "-output-dir", (m_dir / "out").string(),
                                      "-level1", "50", "-level2", "90", "-noui"};
  std::string out;
  ASSERT_EQ(RunProgram(args, out), 0) << out;
  EXPECT_NE(out.find("2 files, 0 failed, 4 outputs"), std::string::npos) << out;
  for (const char* m : meshes) {
    Scene source(kMeshes + m + ".obj");
    ASSERT_NE(source.scene, nullptr);
    const unsigned int total = Triangles(source.First());
    for (int level : {1, 2}) {
      const std::string path = (m_dir / "out" / (std::string(m) + std::to_string(level) + ".obj")).string();
      Scene result(path);
      ASSERT_NE(result.scene, nullptr) << path << "\n" << out;
      const double kept = level == 1 ? 0.5 : 0.1;
      const unsigned int triangles = Triangles(result.First());
      EXPECT_NEAR(double(triangles), kept * total, 0.02 * total) << path;
      const double distance = GeomCompare(source.First(), result.First(), MESHCOMPARE_HAUSDORFF,
                                          std::numeric_limits<double>::infinity(),
                                          GC_SAMPLE_VERTEX | GC_SAMPLE_EDGE | GC_SAMPLE_FACE);
      EXPECT_LT(distance, level == 1 ? 0.01 : 0.03) << path;
    }
  }
}

TEST_F(CommandLine, AMultiresolutionOutputReplaysFromTheFullMeshDownToTheLowestLevel) {
  const std::string mesh = kMeshes + "fandisk.obj";
  if (!fs::exists(mesh)) GTEST_SKIP() << "reference meshes absent";
  const std::vector<std::string> args{"-input-files", mesh, "-output-dir", (m_dir / "out").string(), "-level1", "50",
                                      "-level2", "90", "-output-convertformat", ".mr", "-noui"};
  std::string out;
  ASSERT_EQ(RunProgram(args, out), 0) << out;
  EXPECT_NE(out.find("1 file, 0 failed, 1 output"), std::string::npos) << out;
  const fs::path file = m_dir / "out" / "fandisk1.mr";
  ASSERT_TRUE(fs::exists(file)) << out;
  Scene source(mesh);
  ASSERT_NE(source.scene, nullptr);
  const unsigned int total = Triangles(source.First());

  CMRReader* reader = new CMRReader;
  ASSERT_TRUE(reader->LoadMR(file.wstring().c_str(), nullptr, (m_dir / "x").wstring().c_str()));
  ASSERT_EQ(reader->GetMRCount(), 1u);
  ASSERT_TRUE(reader->BuildBegin());
  {
    CMRObject decoded;
    ASSERT_TRUE(reader->BuildAddObject(1, &decoded));
    ASSERT_TRUE(reader->BuildEnd(0));
    decoded.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    EXPECT_EQ(decoded.GetFaces().GetSize(), total);
    decoded.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    EXPECT_NEAR(double(decoded.GetFaces().GetSize()), 0.1 * total, 0.02 * total);
    decoded.SetObjectRatio(0.5, 0, MRRATIO_RATIO);
    EXPECT_GT(decoded.GetFaces().GetSize(), unsigned(0.2 * total));
    EXPECT_LT(decoded.GetFaces().GetSize(), unsigned(0.9 * total));
  }
  DeleteMe(reader);
}

TEST_F(CommandLine, StatusTellsFailuresAndMissingBatches) {
  fs::create_directories(m_dir / "in");
  std::ofstream(m_dir / "in" / "bad.obj") << "v 0 0 0\nf 1 2 3\n";
  std::string out;
  EXPECT_EQ(RunProgram({"-input-dir", (m_dir / "in").string(), "-output-dir", (m_dir / "out").string(), "-noui"}, out), 1)
      << out;
  EXPECT_NE(out.find("bad.obj: cannot be read: line 2"), std::string::npos) << out;
  // No batch and no display: the program says why it does nothing.
  EXPECT_EQ(RunProgram({}, out), 2);
  EXPECT_NE(out.find("needs a display"), std::string::npos) << out;
  // Without a display, a run that only prints the banner or stores the
  // Maya bridge's path has done its work.
  RunAs home;
  home.environment = {"HOME=" + m_dir.string()};
  const ProgramRun version = RunProgram({"-version"}, home);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tessarin Command Line 13 (SDK 6300)\nCopyright (C) Kelvane. All rights reserved.\n");
  EXPECT_EQ(version.err, "");
  const ProgramRun maya = RunProgram({"-conf-maya", "/opt/maya/bin/Maya2Kelvane", "-noui"}, home);
  EXPECT_EQ(maya.status, 0) << maya.err;
  EXPECT_EQ(maya.err, "");
  std::string stored;
  for (const char c : std::string("/opt/maya/bin/Maya2Kelvane")) stored += {c, '\0'};
  EXPECT_NE(testsupport::ReadAll(m_dir / ".config/Kelvane/TessarinApp/Preferences/3dprefs.prefs").find(stored),
            std::string::npos);
  // Anything more asks for the window.
  EXPECT_EQ(RunProgram({"-conf-maya", "/opt/maya/bin/Maya2Kelvane", (m_dir / "in" / "bad.obj").string()}, home).status,
            2);
}

// The libraries that only some paths need (archives, digests and
// signatures, JPEG transforms, GL entry points beyond 1.1) are not loaded by the version or by a batch that reads and
// writes OBJ files: the loader's record of the libraries it starts lists
// none of them.
TEST_F(CommandLine, VersionAndABatchLoadNoLibraryOnlySomePathsNeed) {
  WriteGrid(m_dir / "grid.obj", 4);
  const std::vector<std::vector<std::string>> runs{
      {"-version"},
      {"-input-files", (m_dir / "grid.obj").string(), "-output-dir", (m_dir / "out").string(), "-level1", "50",
       "-noui"}};
  RunAs traced;
  traced.environment = {"LD_DEBUG=libs", "HOME=" + m_dir.string()};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    const ProgramRun run = RunProgram(args, traced);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(run.err.find("calling init:"), std::string::npos) << "no record of the loader";
    for (const char* library : {"/libcrypto.so", "/libzip.so", "/libturbojpeg.so", "/libGLEW.so"})
      EXPECT_EQ(run.err.find(library), std::string::npos) << library;
  }
}

// The README's main job: the sample scene at 50 % and 10 % keeps about those
// shares of its triangles (each object's share follows the scene's
// progressive ratios, so the scene's total lies a little above the level).
TEST_F(CommandLine, TheSampleSceneReachesItsLevels) {
  C3DScene* sample = sample::CreateSampleScene(1);
  ASSERT_NE(sample, nullptr);
  unsigned int total = 0;
  {
    C3DNodePos pos = sample->GetFirstNode(nullptr, 0, nullptr);
    C3DGeomObject* object = nullptr;
    while (sample->GetNextNode(object, pos))
      if (object && object->GetFaceList()) total += Triangles(object);
  }
  std::string error;
  const std::string file = (m_dir / "sample.3dif").string();
  const bool saved = sample::SaveSampleScene(*sample, file, error);
  DeleteMe(sample);
  ASSERT_TRUE(saved) << error;
  ASSERT_GT(total, 0u);
  std::string out;
  ASSERT_EQ(RunProgram({"-input-files", file, "-output-dir", (m_dir / "out").string(), "-level1", "50", "-level2", "90",
                        "-output-convertformat", ".obj", "-noui"},
                       out),
            0)
      << out;
  const struct {
    const char* name;
    double low, high;
  } levels[] = {{"sample1.obj", 0.45, 0.55}, {"sample2.obj", 0.07, 0.13}};
  for (const auto& level : levels) {
    Scene result((m_dir / "out" / level.name).string());
    ASSERT_NE(result.scene, nullptr) << level.name << "\n" << out;
    unsigned int kept = 0;
    C3DNodePos pos = result.scene->GetFirstNode(nullptr, 0, nullptr);
    C3DGeomObject* object = nullptr;
    while (result.scene->GetNextNode(object, pos))
      if (object && object->GetFaceList()) kept += Triangles(object);
    EXPECT_GE(kept, level.low * total) << level.name;
    EXPECT_LE(kept, level.high * total) << level.name;
  }
}


// The numbers of a text that match pattern's first group, in order.
std::vector<unsigned long> Numbers(const std::string& text, const std::string& pattern) {
  std::vector<unsigned long> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back(std::stoul((*it)[1].str()));
  return found;
}

TEST_F(CommandLine, CountsAreTrianglesAndTheSummaryGoesLevelByLevel) {
  fs::create_directories(m_dir / "in");
  WriteGrid(m_dir / "in" / "a.obj", 16);  // 512 triangles
  WriteGrid(m_dir / "in" / "b.obj", 8);   // 128 triangles
  const std::string files = (m_dir / "in" / "a.obj").string() + ";" + (m_dir / "in" / "b.obj").string();
  ProgramRun run = RunProgram({"-input-files", files, "-output-dir", (m_dir / "out").string(), "-level1", "50", "-level2",
                        "90", "-noui"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("a.obj: 512 triangles\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("b.obj: 128 triangles\n"), std::string::npos) << run.out;
  // Each level's total is the sum of that level's outputs, never a sum
  // over levels.
  for (const auto& [level, name] :
       {std::pair{1, "level 1, reduced by 50 %"}, std::pair{2, "level 2, reduced by 90 %"}}) {
    SCOPED_TRACE(name);
    const std::vector<unsigned long> outputs =
        Numbers(run.out, std::string("-> [^\n]*") + std::to_string(level) + "\\.obj: (\\d+) triangles \\(" + name + "\\)");
    ASSERT_EQ(outputs.size(), 2u) << run.out;
    const std::vector<unsigned long> total =
        Numbers(run.out, std::string("\n  ") + name + ": 640 triangles in, (\\d+) out\n");
    ASSERT_EQ(total.size(), 1u) << run.out;
    EXPECT_EQ(total[0], outputs[0] + outputs[1]);
  }

  // A multiresolution file counts in triangles too: its full level and the
  // lowest one asked.
  run = RunProgram({"-input-files", (m_dir / "in" / "a.obj").string(), "-output-dir", (m_dir / "mr").string(),
                    "-level1", "50", "-level2", "90", "-output-convertformat", ".mr", "-noui"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<unsigned long> lowest =
      Numbers(run.out, "a1\\.mr: every level from 512 triangles \\(full\\) down to (\\d+) \\(reduced by 90 %\\)\n");
  ASSERT_EQ(lowest.size(), 1u) << run.out;
  EXPECT_LT(lowest[0], 100u);
  EXPECT_NE(run.out.find("\n  every level down to a reduction by 90 %: 512 triangles in, 512 (full) down to " +
                         std::to_string(lowest[0]) + " out\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("faces"), std::string::npos) << run.out;
}

TEST_F(CommandLine, EachWayABatchFailsEndsWithItsStatusAndALineOnStandardError) {
  fs::create_directories(m_dir / "in");
  fs::create_directories(m_dir / "nothing");
  WriteGrid(m_dir / "in" / "grid.obj", 8);
  // A triangle on a line: nothing of it is left after any reduction.
  std::ofstream(m_dir / "in" / "line.obj") << "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n";
  std::ofstream(m_dir / "in" / "bad.obj") << "v 0 0 0\nf 1 2 3\n";
  std::ofstream(m_dir / "taken") << "a file where a folder should be";
  // The output's own name is taken by a folder: the write fails.
  fs::create_directories(m_dir / "blocked" / "grid1.obj");
  const std::string in = (m_dir / "in").string() + "/", taken = (m_dir / "taken").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string error;  // a line of standard error holds it
  };
  const std::vector<Case> cases = {
      {"output folder is a file", {"-input-files", in + "grid.obj", "-output-dir", taken, "-level1", "50"}, 1,
       in + "grid.obj: Can't create " + taken + "/ folder. " + taken + " is a file, not a folder."},
      {"multiresolution output folder is a file",
       {"-input-files", in + "grid.obj", "-output-dir", taken, "-level1", "50", "-output-convertformat", ".mr"}, 1,
       in + "grid.obj: Can't create " + taken + "/ folder. " + taken + " is a file, not a folder."},
      {"output folder under a file", {"-input-files", in + "grid.obj", "-output-dir", taken + "/sub", "-level1", "50"},
       1, in + "grid.obj: Can't create " + taken + "/sub/ folder. " + taken + " is a file, not a folder."},
      {"a level leaves nothing", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "out").string(), "-level1",
                                  "100"},
       1, in + "grid.obj: Nothing is left of the scene at 100 %"},
      {"nothing is left of the scene", {"-input-files", in + "line.obj", "-output-dir", (m_dir / "out").string(),
                                        "-level1", "50"},
       1, in + "line.obj: Nothing is left of the scene at 50 %"},
      {"the output's name is a folder's",
       {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "blocked").string(), "-level1", "50"}, 1,
       in + "grid.obj: " + (m_dir / "blocked" / "grid1.obj").string() + " is a folder, not a file."},
      {"a file cannot be read", {"-input-files", in + "bad.obj", "-output-dir", (m_dir / "out").string(), "-level1",
                                 "50"},
       1, in + "bad.obj: cannot be read: line 2"},
      {"a level above 100", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(), "-level1",
                             "1000"},
       2, "TessarinApp: -level1 1000: a level is a percentage from 0 to 100"},
      {"a negative level", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(), "-level2",
                            "-5"},
       2, "TessarinApp: -level2 -5: a level is a percentage from 0 to 100"},
      // Values that are not what they look like run nothing either.
      {"a level that is no number", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                     "-level1", "abc"},
       2, "TessarinApp: -level1 abc: a level is a percentage from 0 to 100"},
      {"an empty level", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(), "-level1", ""},
       2, "TessarinApp: -level1 \"\": a level is a percentage from 0 to 100"},
      {"a level in exponent form", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                    "-level1", "1e9"},
       2, "TessarinApp: -level1 1e9: a level is a percentage from 0 to 100"},
      {"a level followed by letters", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                       "-level1", "50abc"},
       2, "TessarinApp: -level1 50abc: a level is a percentage from 0 to 100"},
      {"a level without its value", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                     "-noui", "-level1"},
       2, "TessarinApp: -level1: the option needs a value"},
      {"a count that is no number", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                     "-levelnbr", "4x"},
       2, "TessarinApp: -levelnbr 4x: the value is not a whole number"},
      {"a threshold that is no number", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                         "-level1", "50", "-mergepoints", "-mergepoints-threshold", "nan"},
       2, "TessarinApp: -mergepoints-threshold nan: the value is not a number"},
      {"an unknown output format", {"-input-files", in + "grid.obj", "-output-dir", (m_dir / "refused").string(),
                                    "-level1", "50", "-output-convertformat", ".stl"},
       2, "TessarinApp: -output-convertformat .stl: no scene file type of this name can be written"},
      {"an output format of no scene", {"-input-files", in + "grid.obj", "-output-dir",
                                        (m_dir / "refused").string(), "-level1", "50", "-output-convertformat", ".3ds"},
       2, "TessarinApp: -output-convertformat .3ds: no scene file type of this name can be written"},
      {"a file list that is an option", {"-input-files", "-x.obj", "-output-dir", (m_dir / "refused").string(),
                                         "-level1", "50"},
       2, "TessarinApp: -input-files -x.obj: no file is named (a file whose name begins with \"-\" is named ./-x.obj)"},
      {"a file list of no name", {"-input-files", ";;", "-output-dir", (m_dir / "refused").string(), "-level1", "50"},
       2, "TessarinApp: -input-files ;;: no file is named"},
      {"no file to read", {"-input-dir", (m_dir / "nothing").string(), "-output-dir", (m_dir / "out").string()}, 2,
       "TessarinApp: no scene file was found to reduce in " + (m_dir / "nothing").string() + "\n"},
      {"no folder to read", {"-input-dir", (m_dir / "missing").string(), "-output-dir", (m_dir / "out").string()}, 2,
       "TessarinApp: no scene file was found to reduce in " + (m_dir / "missing").string() +
           " (there is no such folder)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    if (args.back() != "-level1") args.push_back("-noui");
    // Run in the folder of the sources: a batch without files would take
    // theirs.
    RunAs how;
    how.directory = (m_dir / "in").string();
    const ProgramRun run = RunProgram(args, how);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(("\n" + run.err).find("\n" + c.error), std::string::npos) << run.err;
    // The reason is the real one, and it is not on standard output.
    EXPECT_EQ(run.err.find("disk or directory is full"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find(c.error), std::string::npos) << run.out;
  }
  // A refused level runs nothing.
  EXPECT_FALSE(fs::exists(m_dir / "refused"));
}

// An output folder named on the command line holds the outputs whatever
// form the source's name takes; a relative one is taken from the source's
// folder, the current one for a name without a folder.
TEST_F(CommandLine, TheOutputFolderHoldsTheOutputsWhateverFormTheSourcesNameTakes) {
  fs::create_directories(m_dir / "in");
  WriteGrid(m_dir / "in" / "s.obj", 4);
  const std::string in = (m_dir / "in").string();
  struct Case {
    const char* what;
    std::string source, destination;
    fs::path written;
  };
  const std::vector<Case> cases = {
      {"a bare name, a relative folder", "s.obj", "outd", m_dir / "in" / "outd" / "s1.obj"},
      {"a bare name, an absolute folder", "s.obj", (m_dir / "abs").string(), m_dir / "abs" / "s1.obj"},
      {"a name under the current folder", "./s.obj", "dot", m_dir / "in" / "dot" / "s1.obj"},
      {"an absolute name, a relative folder", in + "/s.obj", "rel", m_dir / "in" / "rel" / "s1.obj"},
  };
  RunAs how;
  how.directory = in;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = RunProgram({"-input-files", c.source, "-output-dir", c.destination, "-level1", "1", "-noui",
                                       "-output-convertformat", ".obj"},
                                      how);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::is_regular_file(c.written)) << run.out;
    EXPECT_FALSE(fs::exists(m_dir / "in" / "s1.obj"));
  }
}

// Two sources of one name written into one folder: the second output takes
// a free name and the first is kept.
TEST_F(CommandLine, TwoSourcesOfOneNameKeepBothOutputs) {
  fs::create_directories(m_dir / "sameA");
  fs::create_directories(m_dir / "sameB");
  WriteGrid(m_dir / "sameA" / "m.obj", 4);
  WriteGrid(m_dir / "sameB" / "m.obj", 8);
  RunAs how;
  how.directory = m_dir.string();
  const ProgramRun run =
      RunProgram({"-input-files", "sameA/m.obj;sameB/m.obj", "-level1", "50", "-output-dir", "out", "-noui"}, how);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // A relative output folder is the first source's folder's.
  const fs::path first = m_dir / "sameA" / "out" / "m1.obj", second = m_dir / "sameA" / "out" / "m1 (1).obj";
  EXPECT_NE(run.out.find("-> sameA/out/m1.obj: 16 triangles"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("-> sameA/out/m1 (1).obj: "), std::string::npos) << run.out;
  ASSERT_TRUE(fs::exists(first) && fs::exists(second)) << run.out;
  EXPECT_EQ(Triangles(Scene(first.string()).First()), 16u);
  EXPECT_GT(Triangles(Scene(second.string()).First()), 32u);
  // A second run replaces the outputs of the first, as asked.
  const ProgramRun again =
      RunProgram({"-input-files", "sameA/m.obj;sameB/m.obj", "-level1", "50", "-output-dir", "out", "-noui"}, how);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("-> sameA/out/m1 (1).obj: "), std::string::npos) << again.out;
  EXPECT_FALSE(fs::exists(m_dir / "sameA" / "out" / "m1 (2).obj")) << again.out;
  // Asked never to replace a file, the batch takes free names.
  const ProgramRun kept = RunProgram({"-input-files", "sameA/m.obj;sameB/m.obj", "-level1", "50", "-output-dir", "out",
                                      "-noui", "-output-preventoverwrite"},
                                     how);
  ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
  EXPECT_NE(kept.out.find("-> sameA/out/m1 (2).obj: 16 triangles"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("-> sameA/out/m1 (3).obj: "), std::string::npos) << kept.out;
}

// A log file that cannot be opened is said on standard error, and the
// batch goes on to its outputs and its status.
TEST_F(CommandLine, ALogFileThatCannotBeOpenedIsSaidAndTheBatchGoesOn) {
  fs::create_directories(m_dir / "in");
  fs::create_directories(m_dir / "folder");
  WriteGrid(m_dir / "in" / "grid.obj", 4);
  std::ofstream(m_dir / "file") << "a file where a folder should be";
  const std::string source = (m_dir / "in" / "grid.obj").string(), file = (m_dir / "file").string(),
                    folder = (m_dir / "folder").string();
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"batch log under a file", {"-output-logfile", file + "/logs/batch.log"},
       file + "/logs/batch.log: the batch log cannot be opened, the batch goes on without it: " + file +
           " is a file, not a folder.\n"},
      {"batch log that is a folder", {"-output-logfile", folder},
       folder + ": the batch log cannot be opened, the batch goes on without it: " + folder +
           " is a folder, not a file.\n"},
      {"process log that is a folder", {"-logfile", folder},
       "TessarinApp: -logfile " + folder + ": the log file cannot be opened, the program goes on without it: " +
           folder + " is a folder, not a file.\n"},
      {"process log under a file", {"-logfile", file + "/program.log"},
       "TessarinApp: -logfile " + file + "/program.log: the log file cannot be opened, the program goes on without "
       "it: " + file + " is a file, not a folder.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir / "out");
    std::vector<std::string> args{"-input-files", source, "-output-dir", (m_dir / "out").string(), "-level1", "50",
                                  "-noui"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunAs how;
    how.environment = {"HOME=" + m_dir.string()};
    const ProgramRun run = RunProgram(args, how);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, c.error);
    EXPECT_TRUE(fs::exists(m_dir / "out" / "grid1.obj")) << run.out;
  }
}

// The profile is written only where a value changes: the file worked on at
// its start and the empty value at the batch's end, not the value it holds
// already. Each write of the user's profile replaces its file, counted here
// as the file put in place.
TEST_F(CommandLine, ABatchWritesTheProfileOnlyWhereAValueChanges) {
  fs::create_directories(m_dir / "in");
  WriteGrid(m_dir / "in" / "grid.obj", 4);
  const std::string grid = (m_dir / "in" / "grid.obj").string(), out = (m_dir / "out").string();
  RunAs how;
  how.environment = {"HOME=" + m_dir.string(), "XDG_CONFIG_HOME=" + (m_dir / ".config").string()};
  // A first run makes the profile's keys.
  ASSERT_EQ(RunProgram({"-input-files", grid, "-output-dir", out, "-level1", "50", "-noui"}, how).status, 0);
  const fs::path folder = m_dir / ".config" / "Kelvane";
  ASSERT_TRUE(fs::exists(folder / "user.reg"));
  const auto profileWrites = [&](const std::vector<std::string>& args) {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) return -1;
    const ProgramRun run = RunProgram(args, how);
    int writes = run.status == 0 ? 0 : -1;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; writes >= 0 && (n = read(watch, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
        const auto* event = reinterpret_cast<inotify_event*>(p);
        if ((event->mask & IN_MOVED_TO) && event->len > 0 && std::string(event->name) == "user.reg") ++writes;
      }
    close(watch);
    return writes;
  };
  EXPECT_EQ(profileWrites({"-input-files", grid, "-output-dir", out, "-level1", "50", "-noui"}), 2);
  EXPECT_EQ(profileWrites({"-input-files", grid + ";" + grid, "-output-dir", out, "-level1", "50", "-noui"}), 2);
}

TEST_F(CommandLine, AFolderWithoutWritePermissionIsNamedAsTheCause) {
  // The program runs as a user without rights on the folder; the test's
  // folders are open to it.
  fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(m_dir / "in");
  fs::create_directories(m_dir / "home");
  fs::create_directories(m_dir / "closed");
  fs::create_directories(m_dir / "shared");
  WriteGrid(m_dir / "in" / "grid.obj", 8);
  // A folder open to all whose files only their owner may replace.
  fs::permissions(m_dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  for (const char* name : {"grid1.3dif", "grid1.mr"}) std::ofstream(m_dir / "shared" / name) << "kept";
  fs::permissions(m_dir / "home", fs::perms::all);
  fs::permissions(m_dir / "closed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::string home = (m_dir / "home").string(), closed = (m_dir / "closed").string();
  RunAs as;
  as.unprivileged = true;
  as.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home, "TESSARIN_COMMON_DIR=" + home};
  for (const char* format : {".3dif", ".mr"}) {
    SCOPED_TRACE(format);
    for (const std::string& destination : {closed, closed + "/sub"}) {
      const ProgramRun run = RunProgram({"-input-files", (m_dir / "in" / "grid.obj").string(), "-output-dir", destination,
                                  "-level1", "50", "-output-convertformat", format, "-noui"},
                                 as);
      if (run.status == 127) GTEST_SKIP() << "the program cannot run as another user here";
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("You have no permission to write in " + closed + "."), std::string::npos) << run.err;
    }
    // The folder may be written in, the file there may not be replaced:
    // the save itself fails. Only another user's file stands so.
    if (geteuid() != 0) continue;
    const ProgramRun run = RunProgram({"-input-files", (m_dir / "in" / "grid.obj").string(), "-output-dir",
                                (m_dir / "shared").string(), "-level1", "50", "-output-convertformat", format, "-noui"},
                               as);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(run.err.find((m_dir / "shared" / "grid1").string() + format + ": cannot be written: "), 0u) << run.err;
    EXPECT_EQ(testsupport::ReadAll(m_dir / "shared" / (std::string("grid1") + format)), "kept");
  }
}

TEST_F(CommandLine, ATerminalSeesTheProgressOfEachLevelRedirectedOutputDoesNot) {
  fs::create_directories(m_dir / "in");
  WriteGrid(m_dir / "in" / "grid.obj", 16);
  const std::vector<std::string> args{"-input-files", (m_dir / "in" / "grid.obj").string(), "-output-dir",
                                      (m_dir / "out").string(), "-level1", "50", "-level2", "90", "-noui"};
  RunAs terminal;
  terminal.terminal = true;
  const ProgramRun shown = RunProgram(args, terminal);
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  // Rewritten in place: a carriage return, the line, and the rest of the
  // old line erased.
  EXPECT_NE(shown.out.find("\r  grid.obj, level 1, reduced by 50 %: 100 %\x1b[K"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\r  grid.obj, level 2, reduced by 90 %: 100 %\x1b[K"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("grid.obj: 512 triangles"), std::string::npos) << shown.out;

  const ProgramRun redirected = RunProgram(args);
  ASSERT_EQ(redirected.status, 0) << redirected.out << redirected.err;
  EXPECT_EQ(redirected.out.find('\r'), std::string::npos) << redirected.out;
  EXPECT_EQ(redirected.out.find('\x1b'), std::string::npos) << redirected.out;
  EXPECT_NE(redirected.out.find("grid.obj: 512 triangles\n"), std::string::npos) << redirected.out;
}

TEST_F(CommandLine, WithoutBatchOptionsOrDisplayTheBatchOptionsAreListed) {
  const ProgramRun run = RunProgram({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("needs a display"), std::string::npos) << run.err;
  // One line each: the name, its argument, what it does.
  for (const char* line : {"\n  -input-files F1;F2... +reduce these scene files\n",
                           "\n  -input-dir DIR +reduce every scene file of the folder\n",
                           "\n  -output-dir DIR +write the results into the folder",
                           "\n  -level1 \\.\\.\\. -level5 PERCENT +reduce by PERCENT", "\n  -noui +no progress window\n",
                           "\n  -output-convertformat EXT +write every result in this format"}) {
    EXPECT_TRUE(std::regex_search(run.err, std::regex(line))) << line << "\n" << run.err;
  }
}

TEST_F(CommandLine, TheProgramsFoldersCarryNoWindowsProgramName) {
  fs::create_directories(m_dir / "in");
  fs::create_directories(m_dir / "home");
  WriteGrid(m_dir / "in" / "grid.obj", 8);
  const std::string home = (m_dir / "home").string();
  RunAs as;
  as.environment = {"XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home, "TESSARIN_COMMON_DIR=" + home};
  const ProgramRun run = RunProgram({"-input-files", (m_dir / "in" / "grid.obj").string(), "-output-dir",
                              (m_dir / "out").string(), "-level1", "50", "-noui"},
                             as);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const auto& entry : fs::recursive_directory_iterator(m_dir / "home"))
    EXPECT_EQ(entry.path().string().find(".exe"), std::string::npos) << entry.path();
  EXPECT_EQ((run.out + run.err).find(".exe"), std::string::npos);
}

// Runs side by side share the profile, which names the file a run works on
// so that the next start can report it after a crash. A run started while
// another works on a file does not take that file for a crashed run's (nor
// copy it into a report); a run killed in the middle of its file leaves it,
// and the next start reports it.
TEST_F(CommandLine, AFileInProgressInAnotherRunIsNoCrashedRunsFile) {
  fs::create_directories(m_dir / "in");
  fs::create_directories(m_dir / "home");
  WriteGrid(m_dir / "in" / "busy.obj", 256);
  const std::string home = (m_dir / "home").string(), busy = (m_dir / "in" / "busy.obj").string();
  RunAs as;
  as.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home, "TESSARIN_COMMON_DIR=" + home};
  const auto reports = [&] {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home))
      n += entry.path().filename().string().rfind("FileReport", 0) == 0 ? 1 : 0;
    return n;
  };
  // The profile is kept in UTF-16; the test's paths are ASCII.
  const auto named = [&] {
    std::string text = testsupport::ReadAll(fs::path(home) / "Kelvane" / "user.reg");
    std::erase(text, '\0');
    return text.find("\"CurrentOptimizedFile\"=\"" + busy + "\"") != std::string::npos;
  };
  // A start that reduces nothing: it installs the crash handler, which
  // reports what a crashed run left.
  const auto start = [&] { return RunProgram({"-version"}, as); };
  RunAs first = as;
  bool held = false;
  first.whileRunning = [&](pid_t pid) {
    // Stopped while the profile names its file, the first run holds it.
    held = WaitFor([&] { return named(); });
    kill(pid, SIGSTOP);
    held = held && named();
    if (held) {
      const ProgramRun second = start();
      EXPECT_EQ(second.status, 0) << second.out << second.err;
      EXPECT_EQ(reports(), 0);
      EXPECT_TRUE(named());
    }
    kill(pid, SIGKILL);
  };
  RunProgram({"-input-files", busy, "-output-dir", (m_dir / "first").string(), "-level1", "99", "-noui"}, first);
  ASSERT_TRUE(held) << "the first run never named its file";
  const ProgramRun third = start();
  EXPECT_EQ(third.status, 0) << third.out << third.err;
  EXPECT_EQ(reports(), 1);
  EXPECT_FALSE(named());
}

// The README's main job: the sample generator and the batch count the scene
// in the same unit, and agree.
TEST_F(CommandLine, TheMainJobCountsTheSampleSceneInOneUnit) {
  const std::string generator = std::string(TESSARIN_BIN_DIR) + "/sample_generator";
  if (!fs::exists(generator)) GTEST_SKIP() << "the sample generator is not built";
  const std::string sample = (m_dir / "sample.3dif").string();
  std::string listing;
  ASSERT_EQ(RunProgramCapturing(generator, {sample}, listing), 0) << listing;
  const std::vector<unsigned long> made = Numbers(listing, "nodes, \\d+ points, (\\d+) triangles, ");
  ASSERT_EQ(made.size(), 1u) << listing;
  EXPECT_EQ(listing.find("faces"), std::string::npos) << listing;
  const ProgramRun run = RunProgram({"-input-files", sample, "-output-dir", (m_dir / "reduced").string(), "-level1",
                                     "50", "-level2", "90", "-noui"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("sample.3dif: " + std::to_string(made[0]) + " triangles\n"), std::string::npos) << run.out;
}

}  // namespace


// The teams' wait the OpenMP run time took, as it shows it (OMP_DISPLAY_ENV;
// the last display holds the settings it runs with): the program's own
// short wait when the user's environment names none, whatever the run, and
// the user's policy, block time or GNU spin count when it names one; the
// flat processor layout unless the user names a binding.
TEST_F(CommandLine, TheTeamsWaitIsTheProgramsUnlessTheUserChoseOne) {
  // The test's own environment names none of them.
  const testsupport::ScopedVariable unset[] = {
      testsupport::ScopedVariable("OMP_WAIT_POLICY"), testsupport::ScopedVariable("GOMP_SPINCOUNT"),
      testsupport::ScopedVariable("OMP_NUM_THREADS"), testsupport::ScopedVariable("KMP_BLOCKTIME"),
      testsupport::ScopedVariable("KMP_TOPOLOGY_METHOD"), testsupport::ScopedVariable("KMP_AFFINITY"),
      testsupport::ScopedVariable("OMP_PROC_BIND"), testsupport::ScopedVariable("OMP_PLACES"),
      testsupport::ScopedVariable("GOMP_CPU_AFFINITY")};
  fs::create_directories(m_dir / "in");
  WriteGrid(m_dir / "in" / "grid.obj", 4);
  enum Run { kFolder, kSmallFile, kBanner };
  struct Case {
    Run run;
    std::vector<std::string> environment;
    const char* policy;
    const char* blockTime;
    const char* layout;
  };
  const Case cases[] = {
      {kFolder, {}, "PASSIVE", "1", "flat"},
      {kFolder, {"OMP_NUM_THREADS=4"}, "PASSIVE", "1", "flat"},
      {kFolder, {"OMP_WAIT_POLICY=active"}, "ACTIVE", "2147483647", "flat"},
      {kFolder, {"OMP_WAIT_POLICY=passive"}, "PASSIVE", "0", "flat"},
      {kFolder, {"KMP_BLOCKTIME=5"}, "PASSIVE", "5", "flat"},
      {kFolder, {"GOMP_SPINCOUNT=77"}, "PASSIVE", "0", "flat"},
      {kFolder, {"GOMP_SPINCOUNT=300k"}, "PASSIVE", "7", "flat"},
      {kFolder, {"OMP_NUM_THREADS=1"}, "PASSIVE", "1", "flat"},
      {kFolder, {"KMP_TOPOLOGY_METHOD=all"}, "PASSIVE", "1", "all"},
      {kSmallFile, {}, "PASSIVE", "1", "flat"},
      {kBanner, {}, "PASSIVE", "1", "flat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.run)) + " " + (c.environment.empty() ? "no setting" : c.environment.front()));
    RunAs how;
    how.environment = c.environment;
    how.environment.push_back("OMP_DISPLAY_ENV=verbose");
    how.environment.push_back("HOME=" + m_dir.string());
    fs::remove_all(m_dir / "out");
    const std::string out = (m_dir / "out").string();
    const ProgramRun run =
        c.run == kBanner      ? RunProgram({"-version"}, how)
        : c.run == kSmallFile ? RunProgram({"-input-files", (m_dir / "in" / "grid.obj").string(), "-output-dir", out,
                                            "-level1", "50", "-noui"},
                                           how)
                              : RunProgram({"-input-dir", (m_dir / "in").string(), "-output-dir", out, "-level1", "50",
                                            "-noui"},
                                           how);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (c.run != kBanner) {
      EXPECT_TRUE(fs::exists(m_dir / "out" / "grid1.obj")) << run.out;
    }
    // The run time shows its settings once they are given, and again in a
    // forked helper (the crash reporter), which starts it afresh from the
    // environment: the program's own settings are those of one display.
    const std::string policy = std::string("OMP_WAIT_POLICY='") + c.policy + "'";
    const std::string blockTime = std::string("KMP_BLOCKTIME='") + c.blockTime + "'";
    const std::string layout = std::string("KMP_TOPOLOGY_METHOD='") + c.layout + "'";
    bool found = false;
    for (size_t at = run.err.find("OPENMP DISPLAY ENVIRONMENT BEGIN"); at != std::string::npos && !found;) {
      const size_t next = run.err.find("OPENMP DISPLAY ENVIRONMENT BEGIN", at + 1);
      const std::string shown = run.err.substr(at, next == std::string::npos ? std::string::npos : next - at);
      found = shown.find(policy) != std::string::npos && shown.find(blockTime) != std::string::npos &&
              shown.find(layout) != std::string::npos;
      at = next;
    }
    EXPECT_TRUE(found) << policy << " " << blockTime << " " << layout << "\n" << run.err;
  }
}
