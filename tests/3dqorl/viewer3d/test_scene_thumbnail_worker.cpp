// The scene thumbnail worker: the frame's current file drawn from the scene
// the frame shows (unsaved changes included), other files from the
// document list, a damaged file left without a thumbnail and shown
// crossed out in the list, and a worker stopped while it waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/native_scene_io.h"
#include "3dqorl/viewer3d/file_list_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/scene_thumbnail_worker.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/win32/window_timers.h"
#include "tests/platform/win32/window_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

C3DScene* Cube(const CRGBColor& colour) {
  C3DScene* scene = new C3DScene;
  C3DMaterial* material = scene->GetMaterials().CreateNewMaterial();
  material->SetDiffuseColor(0, colour);
  scenetest::Add(*scene, nullptr, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, material->GetMaterialID(), 1));
  return scene;
}

// The frame's current file as the document frame will give it.
class TestWorker : public CThread3DThumbnailInfo {
 public:
  using CThread3DThumbnailInfo::CThread3DThumbnailInfo;
  CFileNameSpec currentFile;

 protected:
  CFileNameSpec FrameCurrentFile() const override { return currentFile; }
};

// Pixels of the thumbnail mostly of one channel.
struct Counts {
  int red = 0, green = 0;
};
Counts CountColours(const NTBitmap& thumbnail) {
  std::vector<uint8_t> rows;
  EXPECT_TRUE(thumbnail.GetRows(rows));
  Counts counts;
  const size_t step = size_t(thumbnail.GetDepthColor() / 8);
  for (size_t i = 0; i + 2 < rows.size(); i += step) {
    const int b = rows[i], g = rows[i + 1], r = rows[i + 2];
    if (r > 100 && g < 80 && b < 80) ++counts.red;
    if (g > 100 && r < 80 && b < 80) ++counts.green;
  }
  return counts;
}

class SceneThumbnails : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("scenethumbs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const char* name : {"shown.3dif", "other.3dif"}) {
      C3DScene* scene = Cube(CRGBColor(255, 0, 0));
      C3DIo io(CFileNameSpec(Path(name), C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
      ASSERT_TRUE(io.Save(scene));
      DeleteMe(scene);
    }
    FILE* f = std::fopen((dir / "damaged.3dif").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("3DIF\x01\xff\xff\xff garbage", f);
    std::fclose(f);
    frame.SetViewer(&view);
    for (const char* name : {"shown.3dif", "other.3dif", "damaged.3dif"}) list.AddTailFile(CFileNameSpec(Path(name), 0));
    worker.documentList = &list;
    worker.size = CSize(48, 48);
    worker.currentFile = CFileNameSpec(Path("shown.3dif"), 0);
    ASSERT_TRUE(worker.StartThread());
  }
  void TearDown() override {
    worker.EndThread();
    list.RemoveAll();
    frame.SetViewer(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  String Path(const char* name) const { return String((dir / name).c_str()); }
  // One request, answered.
  void Compute(ImagesCtrlItem& item) {
    worker.WaitIdle();
    worker.current = &item;
    ASSERT_TRUE(worker.Resume());
    worker.WaitIdle();
  }
  static ImagesCtrlItem Item(const String& path) {
    ImagesCtrlItem item;
    item.info.SetFilePath(CFileNameSpec(path, 0));
    return item;
  }

  std::filesystem::path dir;
  // The scene the frame shows: the view keeps a pointer to it, so it goes after the view.
  struct Shown {
    C3DScene* scene = nullptr;
    ~Shown() {
      if (scene != nullptr) DeleteMe(scene);
    }
  } shown;
  C3DView view;
  C3DFrameViewer frame;
  C3DFileList list{&frame};
  TestWorker worker{&frame};
};

}  // namespace

TEST_F(SceneThumbnails, TheShownFileIsDrawnFromTheSceneAsItStands) {
  // The frame shows the file's scene with an unsaved change: a green cube.
  shown.scene = Cube(CRGBColor(0, 255, 0));
  frame.SetCurrentScene(shown.scene, false);
  ImagesCtrlItem item = Item(Path("shown.3dif"));
  Compute(item);
  EXPECT_FALSE(item.pending);
  ASSERT_NE(item.thumbnail, nullptr);
  EXPECT_EQ(item.thumbnail->GetWidth(), 48);
  const Counts fromScene = CountColours(*item.thumbnail);
  EXPECT_GT(fromScene.green, 0);
  EXPECT_EQ(fromScene.red, 0);
  EXPECT_FALSE(list.IsInCache(DocumentFileInfo(Path("shown.3dif"))));

  // Another file comes from the document list, which keeps it.
  ImagesCtrlItem other = Item(Path("other.3dif"));
  Compute(other);
  ASSERT_NE(other.thumbnail, nullptr);
  EXPECT_GT(CountColours(*other.thumbnail).red, 0);
  EXPECT_TRUE(list.IsInCache(DocumentFileInfo(Path("other.3dif"))));

  // Without a scene in the frame the shown file is read from the list too.
  frame.SetViewer(nullptr);
  C3DFrameViewer empty;
  TestWorker fromList(&empty);
  fromList.documentList = &list;
  fromList.size = CSize(48, 48);
  fromList.currentFile = CFileNameSpec(Path("shown.3dif"), 0);
  ASSERT_TRUE(fromList.StartThread());
  fromList.WaitIdle();
  ImagesCtrlItem again = Item(Path("shown.3dif"));
  fromList.current = &again;
  ASSERT_TRUE(fromList.Resume());
  fromList.WaitIdle();
  ASSERT_NE(again.thumbnail, nullptr);
  EXPECT_GT(CountColours(*again.thumbnail).red, 0);
  fromList.EndThread();
  frame.SetViewer(&view);
}

TEST_F(SceneThumbnails, ADamagedSceneGetsNoThumbnailAndIsNoLongerPending) {
  ImagesCtrlItem damaged = Item(Path("damaged.3dif"));
  Compute(damaged);
  EXPECT_FALSE(damaged.pending);
  EXPECT_EQ(damaged.thumbnail, nullptr);
  // Without a document list the request is only answered.
  worker.documentList = nullptr;
  ImagesCtrlItem other = Item(Path("other.3dif"));
  Compute(other);
  EXPECT_FALSE(other.pending);
  EXPECT_EQ(other.thumbnail, nullptr);
}

TEST_F(SceneThumbnails, TheListShowsADamagedSceneCrossedOutBesideTheDrawnOnes) {
  UseManualClock(50000);
  // A window of the framework, which hands the list its drawing notices back.
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, AfxRegisterWndClass(0), L"scenes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 320,
                           nullptr, nullptr));
  auto* listWorker = new TestWorker(&frame);
  listWorker->currentFile = CFileNameSpec(Path("shown.3dif"), 0);
  {
    CImagesCtrl thumbnails(listWorker);
    thumbnails.SetFlags(IMAGESCTRL_ONE_PER_ENTRY);
    ASSERT_TRUE(thumbnails.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, RECT{0, 0, 500, 300}, &top, 7));
    thumbnails.SetFileList(&list, CSize(48, 48));
    ASSERT_EQ(thumbnails.GetItemCount(), 3);
    for (int i = 0; i < 20 && thumbnails.IsThumbnailTimerRunning(); ++i) {
      AdvanceManualClock(250);
      wintest::Pump();
      listWorker->WaitIdle();
    }
    EXPECT_FALSE(thumbnails.IsThumbnailTimerRunning());
    ASSERT_EQ(thumbnails.GetItemRecord(2)->thumbnail, nullptr);
    EXPECT_FALSE(thumbnails.GetItemRecord(2)->pending);

    thumbnails.Invalidate(TRUE);
    thumbnails.UpdateWindow();
    HDC dc = ::GetDC(thumbnails.m_hWnd);
    // Per item: pixels of the placeholder's pale fill, and red ones (the
    // cube's or the cross's).
    std::vector<std::pair<int, int>> seen;
    for (int item = 0; item < 3; ++item) {
      CRect icon;
      ASSERT_TRUE(thumbnails.GetItemRect(item, &icon, LVIR_ICON));
      int pale = 0, red = 0;
      for (int y = icon.top; y < icon.bottom; ++y)
        for (int x = icon.left; x < icon.right; ++x) {
          const COLORREF c = ::GetPixel(dc, x, y);
          pale += c == CImagesCtrl::kMissingFill;
          red += GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100;
        }
      seen.emplace_back(pale, red);
    }
    ::ReleaseDC(thumbnails.m_hWnd, dc);
    for (int item = 0; item < 2; ++item) {
      EXPECT_EQ(seen[item].first, 0) << item;
      EXPECT_GT(seen[item].second, 50) << item;
    }
    // The damaged scene: a pale square of most of the thumbnail, crossed out.
    EXPECT_GT(seen[2].first, 48 * 48 / 2);
    EXPECT_GT(seen[2].second, 20);
    thumbnails.DestroyWindow();
  }
  top.DestroyWindow();
  wintest::Pump();
  UseSystemClock();
}

TEST_F(SceneThumbnails, StoppingAWaitingWorkerEndsItWithTheWorkerIdle) {
  for (int i = 0; i < 100; ++i) {
    worker.WaitIdle();
    worker.EndThread();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_TRUE(worker.IsIdle());
    ASSERT_TRUE(worker.StartThread());
    // Stopped at once, before it ever waited.
    worker.EndThread();
    ASSERT_TRUE(worker.StartThread());
  }
}
