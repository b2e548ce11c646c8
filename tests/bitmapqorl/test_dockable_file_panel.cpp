// The dockable thumbnail file panel over a frame's document list, headless:
// the pane and its list as the frame creates them, clicks on thumbnails
// that make a file current or are refused by a running tool, and the
// frame's list changes passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Magick++.h>

#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/viewer2d/dockable_file_panel.h"
#include "io2d_test_support.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/custom_frame.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// Stands in for the viewer's frame: the panel's calls land here, and log keeps them in the order
// they came, which is what the click test compares.
class PanelTestFrame : public CCustomFrameWnd, public CThumbnailPanelFrame {
 public:
  CLayerFileList files;
  CFileNameSpec current;
  bool refuseClose = false;
  bool failLoad = false;
  std::vector<std::wstring> log;

  CWnd* GetPanelParent() override { return this; }
  const CDocumentFileList* GetFileList() const override { return &files; }
  CFileNameSpec GetCurrentFilePath() const override { return current; }
  // The attempt is logged before the load can fail, so a failed load still leaves its "open"
  // entry. On failure current stays as it was and 0xFFFFFFFF is returned instead of an index into
  // files.
  unsigned SetCurrentFile(const CFileNameSpec& path, bool, bool) override {
    log.push_back(L"open " + std::wstring(fileStripPath(path.GetFileName(), false)));
    if (failLoad) return 0xFFFFFFFFu;
    current = path;
    return files.GetFileIndex(path);
  }
  CommandResult CloseRunningCommands() override {
    log.push_back(refuseClose ? L"close refused" : L"close");
    // CommandResult(1) stands for a result other than CMD_OK, which makes the panel give up the
    // change.
    return refuseClose ? CommandResult(1) : CMD_OK;
  }
  void ThumbnailSelectionIsChanging() override { log.push_back(L"changing"); }
};

void WriteImage(const TempFolder& folder, const char* name, const char* colour) {
  // Twice as wide as high, so that a thumbnail fitted into a square shows whether the aspect was
  // kept.
  Magick::Image image{Magick::Geometry{40, 20}, Magick::Color{colour}};
  image.magick("TIFF");
  image.write(folder.Host(name));
}

class FilePanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  void SetUp() override {
    // With the manual clock, time moves only when Wait advances it, so timers do not depend on how
    // fast the machine runs.
    UseManualClock(80000);
    for (const char* n : {"one.tiff", "two.tiff", "three.tiff"}) {
      WriteImage(folder, n, "navy");
      frame.files.AddTailFile(CFileNameSpec(folder.Path(n), 0));
    }
    frame.current = CFileNameSpec(folder.Path("one.tiff"), 0);
    ASSERT_TRUE(frame.Create(nullptr, L"viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 700)));
    list = new CFileThumbnailList;
    panel = new CDockableFilePanel(&frame, list, 0);
    ASSERT_TRUE(panel->Create(0));
    panel->SetDockControl(list, true);
    panel->MoveWindow(0, 0, 300, 600);
    list->MoveWindow(0, 0, 300, 600);
    wintest::Pump();
  }
  // The worker is ended first, while the list it works for still exists. The fixture deletes both
  // list and panel itself, and the system clock comes back last, once no window is left to use a
  // timer.
  void TearDown() override {
    panel->EndTask(true);
    panel->Destroy();
    delete list;
    delete panel;
    frame.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  // Advances in steps of 50 ms so that timers fire in turn instead of all at the end: 400 ms makes
  // 8 steps. WaitIdle joins the manual clock with the real worker thread, and the last Pump
  // delivers what the worker left in the queue.
  void Wait(int ms) {
    for (int t = 0; t < ms; t += 50) {
      AdvanceManualClock(50);
      wintest::Pump();
      list->GetThumbnailThread()->WaitIdle();
    }
    wintest::Pump();
  }
  // The item's rectangle is in the list's client coordinates, while the simulated click takes a
  // screen point. The centre of the icon is surely on the item.
  void ClickItem(int index) {
    CRect r;
    list->CListCtrl::GetItemRect(index, &r, LVIR_ICON);
    POINT p{r.CenterPoint().x, r.CenterPoint().y};
    ::ClientToScreen(list->m_hWnd, &p);
    wintest::Click(p);
    wintest::Pump();
  }

  TempFolder folder;
  // Deletes itself when its window goes.
  PanelTestFrame& frame = *new PanelTestFrame;
  CFileThumbnailList* list = nullptr;
  CDockableFilePanel* panel = nullptr;
};

}  // namespace

TEST_F(FilePanel, APanelShowsTheFramesFilesAtOnce) {
  EXPECT_EQ(panel->GetDlgCtrlID(), 59423);
  wchar_t caption[64] = {};
  ::GetWindowTextW(panel->m_hWnd, caption, 64);
  EXPECT_EQ(std::wstring(caption), L"Images list");
  EXPECT_EQ(panel->GetControl(), list);
  EXPECT_EQ(list->GetParent(), panel);
  EXPECT_TRUE(list->IsFlagSet(_IMAGESCTRL_FLAGS(0x64)));
  EXPECT_NE(list->GetExStyle() & WS_EX_CLIENTEDGE, 0u);
  // The items are there before any time has passed; the thumbnails need the timer and the worker,
  // hence the Wait before they are checked.
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(std::wstring(list->GetItemText(0, 0)), L"one.tiff");
  EXPECT_EQ(std::wstring(list->GetItemText(2, 0)), L"three.tiff");
  EXPECT_EQ(list->GetThumbnailSize(), CSize(150, 150));
  Wait(1000);
  for (int i = 0; i < 3; ++i) EXPECT_NE(list->GetItemRecord(unsigned(i))->thumbnail, nullptr) << i;
  // The 40 x 20 picture is enlarged to the full width: 150 / 40 = 3.75, and 20 x 3.75 = 75.
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail->GetWidth(), 150);
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail->GetHeight(), 75);
}

// A refused or failed change must also put the selection back on the first item, although the
// click had already moved it.
TEST_F(FilePanel, ClickingAThumbnailMakesItsFileCurrentUnlessAToolRefusesToClose) {
  struct Case {
    const char* name;
    bool refuse, fail;
    std::vector<std::wstring> log;
    std::wstring current;
    int selected;
  };
  const std::vector<Case> cases = {
      {"accepted", false, false, {L"changing", L"close", L"open two.tiff"}, L"two.tiff", 1},
      {"a tool refuses", true, false, {L"changing", L"close refused"}, L"one.tiff", 0},
      {"the file cannot be loaded", false, true, {L"changing", L"close", L"open two.tiff"}, L"one.tiff", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frame and panel are both set back to the first file, so no case depends on how the one
    // before it ended. The Wait then lets this change settle before the log is cleared, keeping
    // its calls out of the comparison.
    frame.current = CFileNameSpec(folder.Path("one.tiff"), 0);
    panel->SetCurrentFile(folder.Path("one.tiff"));
    EXPECT_TRUE(list->IsFileSelected(folder.Path("one.tiff")));
    Wait(400);
    frame.log.clear();
    frame.refuseClose = c.refuse;
    frame.failLoad = c.fail;
    ClickItem(1);
    Wait(600);  // the 300 ms delay, seen by the next 250 ms tick
    EXPECT_EQ(frame.log, c.log);
    EXPECT_EQ(std::wstring(fileStripPath(frame.current.GetFileName(), false)), c.current);
    EXPECT_EQ(list->GetSelectedItem(), c.selected);
  }
}

TEST_F(FilePanel, TheFramesListChangesReachTheThumbnails) {
  Wait(1000);
  const NTBitmap* kept = list->GetItemRecord(1)->thumbnail;
  ASSERT_NE(kept, nullptr);
  panel->RenameFile(folder.Path("two.tiff"), folder.Path("deux.tiff"));
  EXPECT_EQ(std::wstring(list->GetItemText(1, 0)), L"deux.tiff");
  // The same bitmap pointer shows that a rename keeps the thumbnail rather than computing it
  // again.
  EXPECT_EQ(list->GetItemRecord(1)->thumbnail, kept);

  panel->RemoveFile(folder.Path("one.tiff"));
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetFilePath(0), folder.Path("deux.tiff"));

  WriteImage(folder, "four.tiff", "red");
  // An index of -1 appends, so the new file becomes item 2, without a thumbnail until the worker
  // has run.
  panel->InsertFile(folder.Path("four.tiff"), -1);
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemRecord(2)->thumbnail, nullptr);
  Wait(400);
  EXPECT_NE(list->GetItemRecord(2)->thumbnail, nullptr);

  // The frame's list read again: its three files.
  panel->FilesChanged();
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(std::wstring(list->GetItemText(0, 0)), L"one.tiff");

  // Waiting for the worker, then ending it: later changes compute nothing.
  panel->EndTask(false);
  EXPECT_TRUE(list->GetThumbnailThread()->HasThread());
  panel->EndTask(true);
  EXPECT_FALSE(list->GetThumbnailThread()->HasThread());
}

TEST_F(FilePanel, HidingThePaneStopsTheThumbnailTimerAndShowingResumesIt) {
  panel->ShowWindow(SW_HIDE);
  wintest::Pump();
  EXPECT_FALSE(list->IsThumbnailTimerRunning());
  // The first test gets its thumbnails within the same 1000 ms, so a null here shows that hiding
  // held the work back, not that the wait was too short.
  Wait(1000);
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail, nullptr);
  panel->ShowWindow(SW_SHOW);
  wintest::Pump();
  EXPECT_TRUE(list->IsThumbnailTimerRunning());
  Wait(1000);
  EXPECT_NE(list->GetItemRecord(0)->thumbnail, nullptr);
}
