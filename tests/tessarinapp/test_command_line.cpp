// The stand-alone program run as a script runs it: a command-line batch on
// reference meshes through the OBJ plug-in, checked for the face counts
// reached and the distance of every output to its source; and the exit
// status for a failed file and for no batch at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/support/run_program.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";
const std::string kMeshes = std::string(TESSARIN_SHARED_DATA) + "/meshes/";

int RunProgram(const std::vector<std::string>& args, std::string& out) { return RunProgramCapturing(kProgram, args, out); }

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
  EXPECT_EQ(RunProgram({"-version"}, out), 0);
  EXPECT_NE(out.find("Tessarin Command Line 13"), std::string::npos) << out;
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

}  // namespace
