// A command-line batch from start to end: the options parsed from the
// command line, the files read and written through the OBJ plug-in and the
// scene I/O driver with the engine's default callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/io_plugins.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tests/support/obj_grid_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// Runs batches from a wide argument list through to files on disk, then reads the results back
// with the same scene I/O to count their faces. The fixture adds the plug-ins to the scratch
// product; each test writes a grid, parses its options, runs the batch and compares counts.
// FacesOf owns the scene it reads and deletes it after counting. It answers -1 for an unreadable
// file, so a missing output cannot pass for an empty scene.
int FacesOf(const std::string& path) {
  C3DIo io(CFileNameSpec(Wide(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* scene = io.Read();
  if (scene == nullptr) return -1;
  int faces = 0;
  C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene->GetNextNode(object, pos) != nullptr)
    if (object != nullptr) faces += int(object->GetFaceNbr());
  DeleteMe(scene);
  return faces;
}

class CommandLineBatch : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // A function-local static runs the lambda once per process, although SetUp runs before each
    // test, so the plug-ins are not registered a second time.
    static const bool registered = [] {
      SetPluginsDirectory(GetApplicationPath(true), true);
      RegisterIOPlugins(FILE_KIND_3D, L"");
      return true;
    }();
    (void)registered;
    // Class 0 means that no type is registered for .obj. Skipping here, in SetUp, also keeps the
    // test body from running.
    if (fileGetClass(L"x.obj") == 0) GTEST_SKIP() << "the OBJ plug-in is not in the plug-ins folder";
  }
};

TEST_F(CommandLineBatch, AFolderOfObjFilesIsReducedToEveryLevel) {
  std::filesystem::create_directories(Path("in"));
  testsupport::WriteObjGrid(Path("in/grid.obj"), 12);
  // The grid has 12 x 12 = 144 quads, and this read keeps them as quads.
  ASSERT_EQ(FacesOf(Path("in/grid.obj")), 144);
  CCustomData bag;
  BatchTessorOptions options(bag, 11);
  Arguments line({L"-input-dir", std::wstring(Wide(Path("in"))), L"-output-dir", std::wstring(Wide(Path("out"))),
                  L"-levelnbr", L"2", L"-output-logfile", L"batch.log", L"-noui"});
  ASSERT_TRUE(options.InitFromCommandLine(line.argc(), line.argv()));
  CBatchOptimizer batch(options, nullptr);
  EXPECT_TRUE(DoBatchOptimization(batch));

  const int first = FacesOf(Path("out/grid1.obj"));
  const int second = FacesOf(Path("out/grid2.obj"));
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 288);  // triangles of the 144 quads
  EXPECT_GT(second, 0);
  EXPECT_LT(second, first);
  // The relative log name was resolved under the output folder.
  const std::string log = LogFileText(Path("out/batch.log"));
  EXPECT_NE(log.find("Optimizing the scene to 50 %"), std::string::npos);
  EXPECT_NE(log.find("Optimizing the scene to 75 %"), std::string::npos);
  EXPECT_NE(log.find("Batch processing is completed"), std::string::npos);
  // The sources stay as they were.
  EXPECT_EQ(FacesOf(Path("in/grid.obj")), 144);
}

TEST_F(CommandLineBatch, ConvertOnlyWritesEachFileOnce) {
  std::filesystem::create_directories(Path("in"));
  testsupport::WriteObjGrid(Path("in/a.obj"), 3);
  CCustomData bag;
  BatchTessorOptions options(bag, 11);
  Arguments line({L"-input-files", std::wstring(Wide(Path("in/a.obj"))), L"-convert-only", L"-ouput-samedir"});
  ASSERT_TRUE(options.InitFromCommandLine(line.argc(), line.argv()));
  CBatchOptimizer batch(options, nullptr);
  EXPECT_TRUE(DoBatchOptimization(batch));
  // The 3 x 3 quads come through unreduced as 9 faces, and a converted file gets index 0 after its
  // name.
  EXPECT_EQ(FacesOf(Path("in/a0.obj")), 9);
}

}  // namespace
