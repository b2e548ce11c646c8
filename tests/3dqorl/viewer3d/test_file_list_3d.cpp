// The 3D document list: scenes read once and cached by name, failed reads
// not cached, and thumbnails drawn off-screen at twice their size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/viewer3d/file_list_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

// Each test starts with a freshly written one-cube scene file on disk and a frame whose viewer is
// the fixture's own view.
class FileList3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("filelist3d_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = String((dir / "cube.3dif").c_str());
    C3DScene* scene = new C3DScene;
    C3DMaterial* red = scene->GetMaterials().CreateNewMaterial();
    red->SetDiffuseColor(0, CRGBColor(255, 0, 0));
    // The cube takes the red material's id, which is what the thumbnail test later looks for in
    // the pixels.
    scenetest::Add(*scene, nullptr, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, red->GetMaterialID(), 1));
    C3DIo io(CFileNameSpec(path, C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
    ASSERT_TRUE(io.Save(scene));
    DeleteMe(scene);
    frame.SetViewer(&view);
  }
  void TearDown() override {
    frame.SetViewer(nullptr);
    // With an error code the removal reports failure instead of throwing, so cleanup cannot end
    // the test with an exception.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  String path;
  // Declared before the frame, so it is destroyed after it.
  C3DView view;
  C3DFrameViewer frame;
};

}  // namespace

TEST_F(FileList3DTest, ScenesAreReadOnceAndFailedReadsAreTriedAgain) {
  C3DFileList list(&frame);
  list.AddTailFile(CFileNameSpec(path, 0));
  const void* first = list.ReadFile(0u, FILELIST3D_SILENT, nullptr);
  ASSERT_NE(first, nullptr);
  // Cached: the file is no longer needed.
  std::filesystem::remove(dir / "cube.3dif");
  EXPECT_EQ(list.ReadFile(0u, FILELIST3D_SILENT, nullptr), first);

  const String missing((dir / "none.3dif").c_str());
  list.AddTailFile(CFileNameSpec(missing, 0));
  EXPECT_EQ(list.ReadFile(1u, FILELIST3D_SILENT, nullptr), nullptr);
  // The lookup goes by file name, not by list index; the failed read must have left no entry
  // behind.
  EXPECT_FALSE(list.IsInCache(DocumentFileInfo(missing)));
  EXPECT_EQ(list.GetFileBitmap(1u, CSize(8, 8), FILELIST3D_SILENT, nullptr), nullptr);
  list.RemoveAll();
}

TEST_F(FileList3DTest, ThumbnailsAreDrawnAtTwiceTheSizeOnWhite) {
  C3DFileList list(&frame);
  list.AddTailFile(CFileNameSpec(path, 0));
  CLayerBitmap* picture = list.GetFileBitmap(0u, CSize(64, 48), FILELIST3D_SILENT, nullptr);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->GetSize(), 1);
  const Bitmap* layer = picture->GetLayer(0);
  // The layer has the requested size, not the 128 by 96 of the doubled drawing.
  EXPECT_EQ(layer->GetWidth(), 64);
  EXPECT_EQ(layer->GetHeight(), 48);
  const rgbPixel corner = static_cast<const rgbPixel*>(layer->GetLine(0))[0];
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.g, 255);
  EXPECT_EQ(corner.b, 255);
  // The red cube shows somewhere in the picture.
  int reddish = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const rgbPixel p = static_cast<const rgbPixel*>(layer->GetLine(y))[x];
      // The limits leave room for shading: (180, 20, 20) counts, while the white background (255,
      // 255, 255) and a pale edge blend such as (255, 128, 128) fail on green and blue.
      if (p.r > 100 && p.g < 80 && p.b < 80) ++reddish;
    }
  EXPECT_GT(reddish, 0);
  // The caller owns the returned picture.
  delete picture;
  // Without a frame or a scene there is no picture.
  EXPECT_EQ(C3DFileList::GetBitmapFromScene(nullptr, nullptr, CSize(8, 8)), nullptr);
  list.RemoveAll();
}
