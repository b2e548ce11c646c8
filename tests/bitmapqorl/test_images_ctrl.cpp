// The thumbnail list control, headless on the virtual clock: the items an
// entry gives by its frames, layers and flags, the worker filling a folder
// of images (a damaged one left without a thumbnail and not tried again),
// editing items, the debounced selection notices from scripted keys, and
// ending the worker while it reads.
#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include <Magick++.h>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/viewer2d/images_ctrl.h"
#include "command_test_support.h"
#include "io2d_test_support.h"
#include "platform/win32/window_timers.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// In these tests the value stands for no particular frame or layer, for insertion at the end of
// the list, and for the index of a path that is not found.
constexpr unsigned kAny = LayerDocumentInfo::kAny;

// A parent that records the notices its list passes on.
class NoticeParent : public CWnd {
 public:
  // The 700 x 500 frame is larger than the 660 x 440 list that the fixture puts in it.
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"thumbs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 700, 500, nullptr,
                    nullptr);
  }
  // The wParam values in order of arrival, so that a test can compare both the kinds of notice and
  // their sequence.
  std::vector<WPARAM> notices;
  // A notice ends here with the result 1 and does not reach CWnd. Other messages keep their normal
  // handling.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_IMAGESCTRL_NOTIFICATION) {
      notices.push_back(wParam);
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The using-declarations make the constructors, InsertLayer and ReplaceThumbnail callable from the
// tests, whatever access the base gives them.
class TestImagesCtrl : public CImagesCtrl {
 public:
  using CImagesCtrl::CImagesCtrl;
  using CImagesCtrl::InsertLayer;
  using CImagesCtrl::ReplaceThumbnail;
  std::vector<unsigned> Frames() const {
    std::vector<unsigned> frames;
    for (int i = 0; i < GetItemCount(); ++i) frames.push_back(GetItemRecord(unsigned(i))->info.frame);
    return frames;
  }
};

// An image of `frames` frames (its current one `current`) with two layers.
CLayerBitmap* Animation(unsigned frames, unsigned current, const wchar_t* name = L"/anim/movie.gif") {
  // The caller owns the result. The name serves for labels and lookups, and nothing is written to
  // disk under it. Both layers are 16 x 8, a 2:1 shape that later thumbnail sizes depend on.
  auto* image = new CLayerBitmap;
  image->AddLayer(FilledBitmap<rgbBitmap>(16, 8, rgbPixel{255, 0, 0}));
  image->AddLayer(FilledBitmap<rgbBitmap>(16, 8, rgbPixel{0, 255, 0}));
  image->SetFileFrameInfo(current, frames);
  image->SetFilename(CFileNameSpec(name, 0));
  return image;
}

// The format is set explicitly, so the file is a TIFF whatever its name ends in.
void WriteImage(const TempFolder& folder, const char* name, const char* colour, int w, int h) {
  Magick::Image image{Magick::Geometry{size_t(w), size_t(h)}, Magick::Color{colour}};
  image.magick("TIFF");
  image.write(folder.Host(name));
}

class ImagesCtrl : public ::testing::Test {
 protected:
  // The image library is started once for the suite, before a test makes its first Magick::Image.
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  // The manual clock is set before a window exists, so the timers the list starts later run on
  // virtual time.
  void SetUp() override {
    UseManualClock(50000);
    ASSERT_TRUE(parent.Make());
  }
  // Also runs after tests that deleted the list and set it to null, or that stopped halfway. The
  // child window goes before its parent, and the system clock comes back last.
  void TearDown() override {
    if (list != nullptr && list->m_hWnd != nullptr) list->DestroyWindow();
    delete list;
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  // The flags are set before the window is created. With a null info the list still has a worker
  // record, which RunThumbnails reaches through GetThumbnailThread. A record passed in belongs to
  // the list afterwards, so the tests never delete it.
  void Make(unsigned flags, CThreadImagesCtrlInfo* info = nullptr, DWORD style = 0) {
    list = new TestImagesCtrl(info);
    list->SetFlags(int(flags));
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS | style, RECT{0, 0, 660, 440},
                             &parent, 7));
  }
  // Thumbnail ticks until the timer stops (at most n).
  void RunThumbnails(int n = 50) {
    // A turn lets one timer period of virtual time pass, delivers the tick and then waits for the
    // worker, so its result is in place before the next tick. The bound n turns a timer that never
    // stops into a failed expectation instead of a hang.
    for (int i = 0; i < n && list->IsThumbnailTimerRunning(); ++i) {
      AdvanceManualClock(250);
      wintest::Pump();
      list->GetThumbnailThread()->WaitIdle();
    }
  }
  std::vector<bool> Thumbnails() const {
    std::vector<bool> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemRecord(unsigned(i))->thumbnail != nullptr);
    return out;
  }

  NoticeParent parent;
  // Owned by the fixture. A test that deletes the list must assign a new one or null, or TearDown
  // deletes it a second time.
  TestImagesCtrl* list = nullptr;
  TempFolder folder;
};

// The program's loop: pre-translation, then dispatch.
void ProgramLoop() { command_test::AppPump(); }

}  // namespace

TEST_F(ImagesCtrl, AnAnimationListsAtMostThirtyFramesAroundItsCurrentOne) {
  struct Case {
    unsigned current;
    std::vector<unsigned> frames;
  };
  // The window of thirty starts fifteen before the current frame and is moved to stay within 0 to
  // 99. Frame 50 gives 35 to 64, frame 5 would start at -10 and gives 0 to 29, and frame 95 would
  // start at 80 and gives 70 to 99.
  std::vector<unsigned> from35, from0, from70;
  for (unsigned f = 35; f < 65; ++f) from35.push_back(f);
  for (unsigned f = 0; f < 30; ++f) from0.push_back(f);
  for (unsigned f = 70; f < 100; ++f) from70.push_back(f);
  // Without a current frame the thirty items are spread over the whole animation: item i shows
  // frame i * 100 / 30 rounded down, so item 1 is frame 3, item 3 is frame 10 and item 29 is frame
  // 96.
  const std::vector<Case> cases = {
      {kAny, {0,  3,  6,  10, 13, 16, 20, 23, 26, 30, 33, 36, 40, 43, 46,
              49, 53, 56, 59, 63, 66, 69, 73, 76, 80, 83, 86, 90, 93, 96}},
      {50, from35},
      {5, from0},
      {95, from70},
  };
  Make(IMAGESCTRL_STANDARD_LAYER);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // The cast picks the overload for file names, since a bare nullptr would not say which list is
    // meant. A null list and an empty one are both accepted, and the exact frame comparison below
    // shows that nothing of the previous case remains.
    list->SetFileList(static_cast<CXArray<CFileNameSpec>*>(nullptr), CSize(40, 40));
    CXArray<CFileNameSpec> none;
    list->SetFileList(&none, CSize(40, 40));
    // kAny is no frame number, so in that case the bitmap itself holds frame 0.
    std::unique_ptr<CLayerBitmap> movie(Animation(100, c.current == kAny ? 0 : c.current));
    EXPECT_EQ(list->InsertLayer(L"/anim/movie.gif", movie.get(), kAny, c.current), 0);
    EXPECT_EQ(list->Frames(), c.frames);
    // The standard layer only, and a thumbnail only for the frame the bitmap holds.
    EXPECT_EQ(list->GetItemRecord(0)->info.layer, kAny);
    // For current frame 50 this is item 15 alone, because 50 - 35 = 15. The other frames are not
    // in the bitmap, so there is nothing to make their thumbnails from.
    for (int i = 0; i < list->GetItemCount(); ++i)
      EXPECT_EQ(list->GetItemRecord(unsigned(i))->thumbnail != nullptr,
                list->GetItemRecord(unsigned(i))->info.frame == movie->GetFileCurrentFrame());
  }
  // The list still holds the last case, whose window begins at frame 70.
  EXPECT_EQ(std::wstring(list->GetItemText(0, 0)), L"movie.gif - Image 70");
}

TEST_F(ImagesCtrl, FlagsDecideTheItemsOfAnEntry) {
  struct Case {
    const char* name;
    unsigned flags;
    bool withBitmap;
    int items;
    const wchar_t* firstLabel;
  };
  // The animation has three frames of two layers. No flags give 3 x 2 = 6 items, a flag that
  // settles on one layer leaves 3, and one item per entry leaves a single item whose label has no
  // frame number.
  const std::vector<Case> cases = {
      {"every layer of every frame", 0, true, 6, L"movie.gif - Image 0"},
      {"one item per entry", IMAGESCTRL_ONE_PER_ENTRY, true, 1, L"movie.gif"},
      {"layer 0 only", IMAGESCTRL_FIRST_LAYER, true, 3, L"movie.gif - Image 0"},
      {"layer 0 of animations", IMAGESCTRL_FIRST_LAYER_ANIM, true, 3, L"movie.gif - Image 0"},
      {"standard layer per frame", IMAGESCTRL_STANDARD_LAYER, true, 3, L"movie.gif - Image 0"},
      {"a file alone gives nothing", 0, false, 0, nullptr},
      {"a file with one item per entry", IMAGESCTRL_ONE_PER_ENTRY, false, 1, L"movie.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Flags are given before creation, so a case needs a new list. The window is destroyed before
    // its object is deleted; on the first pass there is no list and the delete does nothing.
    if (list != nullptr) list->DestroyWindow();
    delete list;
    Make(c.flags);
    std::unique_ptr<CLayerBitmap> movie(Animation(3, 0));
    list->InsertLayer(L"/anim/movie.gif", c.withBitmap ? movie.get() : nullptr, kAny, kAny);
    ASSERT_EQ(list->GetItemCount(), c.items);
    if (c.firstLabel != nullptr) {
      EXPECT_EQ(list->GetItemText(0, 0), CXTString<wchar_t>(c.firstLabel));
    }
  }
  // A still image with its layers: each labelled by its type.
  if (list != nullptr) list->DestroyWindow();
  delete list;
  Make(0);
  // One frame with two layers gives two items when no flag reduces them.
  std::unique_ptr<CLayerBitmap> still(Animation(1, 0, L"/pics/still.tiff"));
  list->InsertLayer(L"/pics/still.tiff", still.get(), kAny, kAny);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(1, 0), CXTString<wchar_t>(L"still.tiff - Image 0"));
}

TEST_F(ImagesCtrl, InsertFilePlacesItemsAndEditsFindThemByPath) {
  Make(IMAGESCTRL_ONE_PER_ENTRY);
  CXArray<CFileNameSpec> files;
  for (const char* n : {"a.tiff", "b.tiff", "c.tiff", "d.tiff", "e.tiff"}) files.Add(CFileNameSpec(folder.Path(n), 0));
  list->SetFileList(&files, CSize(32, 32));
  // Index 2 puts x between b and c. Index 9 lies past the six items then present, so y is appended
  // at 6. Reading index 7 gives an empty path, not an error.
  list->InsertFile(folder.Path("x.tiff"), 2);
  list->InsertFile(folder.Path("y.tiff"), 9);
  EXPECT_EQ(list->GetFilePath(2), folder.Path("x.tiff"));
  EXPECT_EQ(list->GetFilePath(6), folder.Path("y.tiff"));
  EXPECT_EQ(list->GetFilePath(7), CXTString<wchar_t>());
  EXPECT_EQ(list->FindFileIndex(folder.Path("zzz.tiff")), kAny);

  // Renaming keeps the thumbnail and changes the label.
  auto* thumbnail = new NTBitmap;
  // On success the list takes the bitmap over: the test does not delete it, and the same pointer
  // is still in the item after the renaming.
  EXPECT_TRUE(list->ReplaceThumbnail(folder.Path("b.tiff"), thumbnail));
  // This bitmap lives on the stack, so a refused call must leave it with the caller. A list that
  // kept it would later delete memory that was never allocated.
  NTBitmap spare;
  EXPECT_FALSE(list->ReplaceThumbnail(99u, &spare));
  EXPECT_TRUE(list->RenameFile(folder.Path("b.tiff"), folder.Path("renamed.tiff")));
  EXPECT_EQ(list->GetItemText(1, 0), CXTString<wchar_t>(L"renamed.tiff"));
  EXPECT_EQ(list->GetItemRecord(1)->thumbnail, thumbnail);
  // The old path is gone from the list once renamed, so a second renaming finds no item.
  EXPECT_FALSE(list->RenameFile(folder.Path("b.tiff"), folder.Path("other.tiff")));

  // Removing x moves c back from index 3 to 2 and leaves a, renamed, c, d, e and y. The second
  // removal finds nothing and says so.
  EXPECT_TRUE(list->RemoveFile(folder.Path("x.tiff")));
  EXPECT_FALSE(list->RemoveFile(folder.Path("x.tiff")));
  EXPECT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(list->GetFilePath(2), folder.Path("c.tiff"));
  EXPECT_FALSE(list->SelectFile(folder.Path("x.tiff"), true));
  EXPECT_TRUE(list->SelectFile(folder.Path("c.tiff"), true));
  EXPECT_TRUE(list->IsFileSelected(folder.Path("c.tiff")));
  CXArray<unsigned> selected;
  EXPECT_EQ(list->GetSelectedIndexes(selected), 1);
  EXPECT_EQ(selected[0], 2u);
}

TEST_F(ImagesCtrl, TheWorkerFillsAFolderAndLeavesADamagedFileWithoutThumbnail) {
  WriteImage(folder, "red.tiff", "red", 60, 30);
  WriteImage(folder, "blue.tiff", "blue", 20, 40);
  // The file starts like a little-endian TIFF, but its directory offset, 0x7fffffff, is far beyond
  // its eleven bytes, so it fails while being read.
  WriteBytes(folder.Host("bad.tiff"), {'I', 'I', 42, 0, 0xff, 0xff, 0xff, 0x7f, 1, 2, 3});
  WriteImage(folder, "green.tiff", "lime", 10, 10);
  CLayerFileList documents;
  for (const char* n : {"red.tiff", "bad.tiff", "blue.tiff", "green.tiff"})
    documents.AddTailFile(CFileNameSpec(folder.Path(n), 0));
  // Read by the interface thread already: the worker takes its cache.
  ASSERT_NE(documents.LoadLayerBitmap(3u, LAYERLIST_SILENT, nullptr), nullptr);

  Make(IMAGESCTRL_ONE_PER_ENTRY | IMAGESCTRL_SINGLE_SELECTION | IMAGESCTRL_ONLY_VISIBLE);
  list->SetFileList(&documents, CSize(48, 48));
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_TRUE(list->IsThumbnailTimerRunning());
  RunThumbnails();
  EXPECT_FALSE(list->IsThumbnailTimerRunning());
  // The order is that of the documents: the damaged file is item 1, and its failure does not keep
  // the worker from the two after it.
  EXPECT_EQ(Thumbnails(), (std::vector<bool>{true, false, true, true}));
  // The damaged item is no longer pending either. If a failure left it so, the timer would go on
  // handing it out.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(list->GetItemRecord(unsigned(i))->pending);
  // Fitted into the thumbnail size, proportions kept.
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail->GetWidth(), 48);
  // 60 x 30 is scaled by 0.8 to 48 x 24. The 20 x 40 image is scaled up by 1.2, which gives the
  // height 48 checked next.
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail->GetHeight(), 24);
  EXPECT_EQ(list->GetItemRecord(2)->thumbnail->GetHeight(), 48);

  // The damaged file is not tried again until it is invalidated.
  list->EnableThumbnailsTimer(true);
  RunThumbnails();
  EXPECT_EQ(list->GetItemRecord(1)->thumbnail, nullptr);
  WriteImage(folder, "bad.tiff", "white", 8, 8);
  // A good file on disk is not enough. Invalidating without a bitmap marks the item pending again
  // and gets it to the worker on a later tick.
  list->InvalidateFile(folder.Path("bad.tiff"), nullptr);
  EXPECT_TRUE(list->GetItemRecord(1)->pending);
  RunThumbnails();
  EXPECT_NE(list->GetItemRecord(1)->thumbnail, nullptr);

  // A bitmap given makes the thumbnail at once.
  std::unique_ptr<CLayerBitmap> image(Animation(1, 0));
  // Neither the clock nor the message loop moves between this call and the checks, so the
  // thumbnail is made within the call: 16 x 8 times 3 is 48 x 24.
  list->InvalidateFile(0u, image.get());
  EXPECT_FALSE(list->GetItemRecord(0)->pending);
  EXPECT_EQ(list->GetItemRecord(0)->thumbnail->GetHeight(), 24);
  list->InvalidateFile(9u, image.get());  // beyond the items: nothing
}

TEST_F(ImagesCtrl, TheInterfaceThreadReadsTheListWhileTheWorkerUsesItsCache) {
  CLayerFileList documents;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "p" + std::to_string(i) + ".tiff";
    WriteImage(folder, name.c_str(), i % 2 ? "red" : "blue", 12, 12);
    documents.AddTailFile(CFileNameSpec(folder.Path(name.c_str()), 0));
  }
  Make(IMAGESCTRL_ONE_PER_ENTRY);
  list->SetFileList(&documents, CSize(16, 16));
  // Each tick the viewer reads a document while the worker computes.
  for (unsigned i = 0; i < 40 && list->IsThumbnailTimerRunning(); ++i) {
    AdvanceManualClock(250);
    wintest::Pump();
    // The read comes after the tick that gives the worker an item and before the wait for it, so
    // both threads can be using the document list at this point.
    EXPECT_NE(documents.LoadLayerBitmap(i % 12, LAYERLIST_SILENT, nullptr), nullptr);
    list->GetThumbnailThread()->WaitIdle();
  }
  EXPECT_EQ(Thumbnails(), std::vector<bool>(12, true));
}

TEST_F(ImagesCtrl, AHiddenListComputesNothingUntilShown) {
  WriteImage(folder, "red.tiff", "red", 8, 8);
  Make(IMAGESCTRL_ONE_PER_ENTRY | IMAGESCTRL_ONLY_VISIBLE);
  // Hiding must come before the files are set, because a visible list starts its timer as soon as
  // it has files.
  list->ShowWindow(SW_HIDE);
  CXArray<CFileNameSpec> files;
  files.Add(CFileNameSpec(folder.Path("red.tiff"), 0));
  list->SetFileList(&files, CSize(16, 16));
  EXPECT_FALSE(list->IsThumbnailTimerRunning());
  list->ShowWindow(SW_SHOW);
  EXPECT_TRUE(list->IsThumbnailTimerRunning());
  RunThumbnails();
  EXPECT_EQ(Thumbnails(), std::vector<bool>{true});
}

TEST_F(ImagesCtrl, KeyedSelectionsWithinTheDelayGiveOneNoticeOfEachKind) {
  Make(IMAGESCTRL_ONE_PER_ENTRY);
  CXArray<CFileNameSpec> files;
  for (const char* n : {"a.tiff", "b.tiff", "c.tiff", "d.tiff", "e.tiff", "f.tiff"})
    files.Add(CFileNameSpec(folder.Path(n), 0));
  // None of these files exists. Selecting needs the items alone.
  list->SetFileList(&files, CSize(32, 32));
  list->SelectIndex(0, true);  // by the program: no notice
  ::SetFocus(list->m_hWnd);
  for (int i = 0; i < 4; ++i) {
    wintest::Tap(VK_RIGHT);
    wintest::Pump();
    AdvanceManualClock(60);
    wintest::Pump();
  }
  // The four keys take 4 x 60 = 240 ms. The first one sends the changing notice, and the later
  // ones fall within the delay and put off the changed notice, which needs the 300 ms without a
  // key that follow.
  EXPECT_EQ(parent.notices, std::vector<WPARAM>{IMAGESCTRL_SELECTION_CHANGING});
  AdvanceManualClock(300);
  wintest::Pump();
  wintest::Pump();
  EXPECT_EQ(parent.notices, (std::vector<WPARAM>{IMAGESCTRL_SELECTION_CHANGING, IMAGESCTRL_SELECTION_CHANGED}));
  // Selection started at item 0 and moved right four times.
  EXPECT_EQ(list->GetSelectedItem(), 4);
}

TEST_F(ImagesCtrl, ControlAOnASingleSelectionListSelectsNothing) {
  for (unsigned flags : {0u, unsigned(IMAGESCTRL_SINGLE_SELECTION)}) {
    SCOPED_TRACE(flags);
    if (list != nullptr) list->DestroyWindow();
    delete list;
    // The parent outlives both lists, so notices of the first round would otherwise count in the
    // second.
    parent.notices.clear();
    Make(flags | IMAGESCTRL_ONE_PER_ENTRY);
    CXArray<CFileNameSpec> files;
    for (const char* n : {"a.tiff", "b.tiff", "c.tiff"}) files.Add(CFileNameSpec(folder.Path(n), 0));
    list->SetFileList(&files, CSize(32, 32));
    ::SetFocus(list->m_hWnd);
    // Control is held down around the tap, so the list sees the shortcut and not a plain letter.
    // ProgramLoop then delivers the keys, since it includes the pre-translation step.
    wintest::Key(VK_CONTROL, true);
    wintest::Tap('A');
    wintest::Key(VK_CONTROL, false);
    ProgramLoop();
    CXArray<unsigned> selected;
    // Without the single-selection flag the shortcut selects the three items and sends notices.
    // With it, nothing is selected and no notice is sent.
    EXPECT_EQ(list->GetSelectedIndexes(selected), flags == 0 ? 3 : 0);
    ProgramLoop();
    EXPECT_EQ(parent.notices.empty(), flags != 0);
  }
}

namespace {

// A worker record whose reads block until the test lets them go.
class GatedInfo : public CThreadImagesCtrlInfo {
 public:
  GatedInfo() { threadProc = &Proc; }
  // The worker must end here and not in the base destructor: Proc uses the atomics below, which
  // are already destroyed by the time the base destructor runs.
  ~GatedInfo() override { EndThread(); }
  // The gate starts closed. A test that does not want reads to block opens it before the list gets
  // the record.
  std::atomic<bool> open{false};
  std::atomic<int> reads{0};
  std::atomic<bool> reading{false};
  // Takes the current item, if there is one, then waits for the next request until WaitForRequest
  // returns false. The end is signalled as the last step, after the final use of an item.
  static bool Proc(void* data) {
    auto* self = static_cast<GatedInfo*>(data);
    do {
      // A new worker can run before it has been given an item, so the first pass may find none.
      if (self->current != nullptr) {
        self->reading = true;
        while (!self->open.load()) std::this_thread::yield();
        self->reading = false;
        ++self->reads;
        // The item counts as tried although no thumbnail was made, so one item leads to one read.
        self->current->pending = false;
      }
    } while (self->WaitForRequest());
    self->SignalEnd();
    return false;
  }
};

}  // namespace

TEST_F(ImagesCtrl, DestroyingTheListWhileTheWorkerReadsWaitsForTheRead) {
  auto* info = new GatedInfo;
  Make(IMAGESCTRL_ONE_PER_ENTRY, info);
  list->InsertFile(folder.Path("large.tiff"), kAny);
  info->WaitIdle();  // the new worker waits for its first item
  AdvanceManualClock(250);
  wintest::Pump();
  while (!info->reading.load()) std::this_thread::yield();
  EXPECT_FALSE(info->IsIdle());
  // DestroyWindow blocks this thread until the read ends, so another thread has to open the gate.
  // Without it the test would never finish.
  std::thread opener([info] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    info->open = true;
  });
  list->DestroyWindow();  // waits for the read before the items go
  // The count is 1 as soon as DestroyWindow returns, which shows that the read was over before the
  // items went.
  EXPECT_EQ(info->reads.load(), 1);
  delete list;            // ends the worker
  list = nullptr;
  opener.join();
}

TEST_F(ImagesCtrl, EndingAnIdleOrBusyWorkerNeverHangs) {
  // Many lists made and destroyed while their workers are handed items.
  for (int cycle = 0; cycle < 200; ++cycle) {
    auto* info = new GatedInfo;
    info->open = true;
    Make(IMAGESCTRL_ONE_PER_ENTRY, info);
    list->InsertFile(folder.Path("a.tiff"), kAny);
    // Even cycles end the list just after the tick that hands over the item, odd ones before any
    // tick, so both a busy and an unused worker are ended many times.
    if (cycle % 2 == 0) {
      AdvanceManualClock(250);
      wintest::Pump();
    }
    list->DestroyWindow();
    delete list;
    list = nullptr;
  }
  // A stopped record ends its idle worker and reports idle.
  GatedInfo info;
  ASSERT_TRUE(info.StartThread());
  info.WaitIdle();
  info.EndThread();
  EXPECT_FALSE(info.HasThread());
  EXPECT_TRUE(info.IsIdle());
  EXPECT_FALSE(info.Resume());
}

TEST_F(ImagesCtrl, SwappingTheWorkerRecordCarriesTheSizeAndStartsTheNewWorker) {
  Make(IMAGESCTRL_ONE_PER_ENTRY);
  CXArray<CFileNameSpec> files;
  files.Add(CFileNameSpec(folder.Path("a.tiff"), 0));
  list->SetFileList(&files, CSize(64, 20));
  auto* gated = new GatedInfo;
  gated->open = true;
  // No tick has passed since the files were set, so the item is still pending and falls to the new
  // worker. The gate is already open, or the wait in RunThumbnails would not return.
  list->SetThumbnailThread(gated);
  EXPECT_EQ(list->GetThumbnailThread(), gated);
  EXPECT_EQ(list->GetThumbnailSize(), CSize(64, 20));
  EXPECT_TRUE(gated->HasThread());
  RunThumbnails();
  EXPECT_EQ(gated->reads.load(), 1);
  list->SetThumbnailThread(nullptr);  // nothing
  EXPECT_EQ(list->GetThumbnailThread(), gated);
}
