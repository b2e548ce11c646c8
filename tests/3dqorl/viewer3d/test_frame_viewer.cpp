// The 3D viewer frame's events: the callback list and its order, the
// relays, the scene switch, the view's flags and the settings word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "qorltools/services/app_profile.h"
#include "../scene/scene_archive_support.h"

namespace {

using Log = std::vector<std::string>;

// A window that logs what the frame tells it.
class Listener : public C3DCallbackWnd {
 public:
  Listener(const char* name, uint32_t id, uint16_t priority, Log& log)
      : C3DCallbackWnd(id, priority), m_name(name), m_log(log) {}
  void Close() override { Say("close"); }
  void OnSceneIsChanging(C3DScene*, C3DScene* outgoing) override {
    Say(outgoing == nullptr ? "changing from none" : "changing");
  }
  void SceneChanged(C3DScene*, uint32_t kind, void* data) override {
    Say("changed " + std::to_string(kind) + (data != nullptr ? " with data" : ""));
  }
  void NodeSelectionChanged(const C3DNodeArray& nodes) override {
    Say("selection " + std::to_string(nodes.GetSize()));
  }
  void NodeDisplayChanged() override { Say("display"); }

 private:
  void Say(const std::string& what) { m_log.push_back(m_name + " " + what); }
  std::string m_name;
  Log& m_log;
};

// A window that overrides nothing.
class Silent : public C3DCallbackWnd {
 public:
  Silent() : C3DCallbackWnd(7, 0) {}
};

class FrameViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("frameviewer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    profile.SetProfileFile(CXTString<wchar_t>((dir / "app.ini").c_str()));
    SetApplicationProfile(&profile);
    frame.SetViewer(&view);
  }
  void TearDown() override {
    frame.SetViewer(nullptr);
    SetApplicationProfile(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::vector<const C3DCallbackWnd*> Order() const {
    std::vector<const C3DCallbackWnd*> order;
    for (int i = 0; i < frame.GetCallbackWndCount(); ++i) order.push_back(frame.GetCallbackWnd(i));
    return order;
  }
  std::filesystem::path dir;
  CApplicationProfile profile;
  C3DView view;
  C3DFrameViewer frame;
  Log log;
};

}  // namespace

TEST_F(FrameViewerTest, WindowsTakeTheirPlaceByPriorityAndOnlyOnce) {
  Listener high("high", 10, 10, log), low("low", 2, 0, log), other("other", 1, 0, log), again("again", 2, 10, log);
  // A priority-0 window goes in front of a lone priority-10 window.
  EXPECT_EQ(frame.AddCallbackWnd(&high, true), 1);
  EXPECT_EQ(frame.AddCallbackWnd(&low, true), 2);
  EXPECT_EQ(Order(), (std::vector<const C3DCallbackWnd*>{&low, &high}));
  // Twice: one entry.
  EXPECT_EQ(frame.AddCallbackWnd(&low, true), 2);
  EXPECT_EQ(frame.AddCallbackWnd(nullptr, true), 2);
  // A priority-0 window goes in front of the last of priority 0 or more.
  EXPECT_EQ(frame.AddCallbackWnd(&other, true), 3);
  EXPECT_EQ(Order(), (std::vector<const C3DCallbackWnd*>{&low, &other, &high}));
  // A priority-10 window in front of the priority-10 one.
  EXPECT_EQ(frame.AddCallbackWnd(&again, true), 4);
  EXPECT_EQ(Order(), (std::vector<const C3DCallbackWnd*>{&low, &other, &again, &high}));
  // The search finds the first of a kind; removal keeps the others' order.
  EXPECT_EQ(frame.FindCallbackWnd(2), 0u);
  EXPECT_EQ(frame.FindCallbackWnd(103), 0xFFFFFFFFu);
  EXPECT_EQ(frame.AddCallbackWnd(&low, false), 3);
  EXPECT_EQ(frame.FindCallbackWnd(2), 1u);
  EXPECT_EQ(frame.AddCallbackWnd(&low, false), 3);
  EXPECT_EQ(Order(), (std::vector<const C3DCallbackWnd*>{&other, &again, &high}));
  // In front of a list of priority-0 windows, a priority-10 window goes first.
  C3DFrameViewer second;
  Listener a("a", 1, 0, log), b("b", 1, 0, log);
  second.AddCallbackWnd(&a, true);
  second.AddCallbackWnd(&b, true);
  second.AddCallbackWnd(&high, true);
  EXPECT_EQ(second.GetCallbackWnd(0), &high);
}

TEST_F(FrameViewerTest, EventsReachEveryWindowInListOrder) {
  Listener first("first", 1, 0, log), second("second", 2, 0, log);
  Silent silent;
  frame.AddCallbackWnd(&second, true);
  frame.AddCallbackWnd(&first, true);
  frame.AddCallbackWnd(&silent, true);

  C3DScene* scene = new C3DScene;
  C3DSceneNode* node = scenetest::Add(*scene, nullptr, L"n", new C3DDummy);
  node->SetFlag(SCENE_NODE_SELECTED, true);
  frame.SetCurrentScene(scene, true);
  EXPECT_EQ(frame.GetCurrentScene(), scene);
  EXPECT_EQ(view.GetScene(), scene);
  // The current scene again, or none, tells nobody.
  frame.SetCurrentScene(scene, false);
  frame.SetCurrentScene(nullptr, false);
  frame.NodeSelectionChanged();
  frame.NodeDisplayChanged();
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, true);
  EXPECT_EQ(log, (Log{"first changing from none", "second changing from none", "first changed 1", "second changed 1",
                      "first selection 1", "second selection 1", "first display", "second display",
                      "first changed 16384", "second changed 16384"}));
  log.clear();
  frame.DestroyWindow();  // no window: nothing is told
  EXPECT_TRUE(log.empty());
  view.SetScene(nullptr, 0);
  DeleteMe(scene);
}

TEST_F(FrameViewerTest, ClosingTheWindowTellsEveryWindowToClose) {
  Listener first("first", 1, 0, log), second("second", 2, 0, log);
  // The frame deletes itself with its window.
  auto* shown = new C3DFrameViewer;
  ASSERT_TRUE(shown->Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100)));
  shown->AddCallbackWnd(&first, true);
  shown->AddCallbackWnd(&second, true);
  // The frame's own panes are listed too; the two are told in list order.
  Log expected;
  for (int i = 0; i < shown->GetCallbackWndCount(); ++i) {
    if (shown->GetCallbackWnd(i) == &first) expected.push_back("first close");
    if (shown->GetCallbackWnd(i) == &second) expected.push_back("second close");
  }
  ASSERT_EQ(expected.size(), 2u);
  shown->DestroyWindow();
  EXPECT_EQ(log, expected);
}

TEST_F(FrameViewerTest, ViewFlagsChangeOnlyWhenTheyDiffer) {
  const unsigned long long start = frame.GetViewFlags();
  EXPECT_EQ(start, view.GetViewSettings().viewFlags);
  frame.SetViewFlags(0x100000, 1);
  EXPECT_EQ(frame.GetViewFlags(), start | 0x100000);
  frame.SetViewFlags(0x100000, 0);
  EXPECT_EQ(frame.GetViewFlags(), start & ~0x100000ull);
  // The mode's low four bits replace those of the flags; a mode without
  // them changes nothing.
  frame.ChangeViewMode(0x23, ~0ull);
  EXPECT_EQ(frame.GetViewFlags() & 0xF, 0x3u);
  frame.ChangeViewMode(0x20, ~0ull);
  EXPECT_EQ(frame.GetViewFlags() & 0xF, 0x3u);
  ASSERT_NE(frame.GetViewSettings(), nullptr);
  C3DFrameViewer empty;
  EXPECT_EQ(empty.GetViewSettings(), nullptr);
  EXPECT_EQ(empty.GetViewFlags(), 0u);
}

TEST_F(FrameViewerTest, TheSettingsWordDefaultsAndIsWrittenBack) {
  EXPECT_EQ(C3DFrameViewer::GetSettings(), 0x3100u);
  EXPECT_TRUE(frame.IsSettingsFlagSet(0x1100));
  frame.SetSettingsFlag(SETTINGS3D_LARGE_TOOLBARS | SETTINGS3D_AUTO_FIT, false);
  EXPECT_EQ(profile.GetProfileInt(L"Render", L"settings", -1), 0x2000u);
  EXPECT_FALSE(frame.IsSettingsFlagSet(0x1100));
  C3DFrameViewer::ModifyDefaultSettings(SETTINGS3D_AUTO_FIT, true);
  EXPECT_EQ(C3DFrameViewer::GetSettings(), 0x3000u);
  EXPECT_EQ(frame.GetFullScreenCommand(), FCC("FULL"));
}
