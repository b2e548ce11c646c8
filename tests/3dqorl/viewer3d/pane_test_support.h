// What the viewer panes' tests share: a viewer frame with a view, its panes
// and stand-in viewer commands that record how the panes run them, on the
// window layer's manual clock.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/resources/pane_resources.h"
#include "3dqorl/viewer3d/command_3d.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/material_tree.h"
#include "3dqorl/viewer3d/object_tree.h"
#include "platform/win32/window_timers.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace panetest {

using String = CXTString<wchar_t>;

// A view the frame owns as a member: its window does not delete it.
class MemberView : public C3DView {
 public:
  void PostNcDestroy() override {}
};

// A viewer command that only records what it was given.
class StubCommand : public C3DCommand {
 public:
  explicit StubCommand(unsigned int id) : m_id(FCC("3DCO"), FCC("3DCO"), FCC("SIMP"), FCC("TOOL"), id, 1) {}
  String GetName() const override { return L"stub"; }
  CCommandID GetCommandID() const override { return m_id; }

 private:
  CCommandID m_id;
};

// What the frame was asked to run.
struct RunRecord {
  unsigned int id;
  unsigned int flags;
  unsigned long long nodeId;  // NXCM's and NXPI's parameter (the id itself)
  std::vector<C3DSceneNode*> nodes;  // the selection commands' list
  std::vector<unsigned long long> ids;  // DELN's list
};

class PaneFrame : public C3DFrameViewer {
 public:
  PaneFrame() {
    command_test::UseTestPreferences();
    SetViewer(&view);
  }
  ~PaneFrame() override {
    if (m_hWnd != nullptr) DestroyWindow();
    SetViewer(nullptr);
  }
  bool Make() {
    if (!Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 700))) return false;
    // The scenes list shares the panes' tab group: the objects tab goes in front.
    ActivatePanel(PANEL3D_OBJECTS, false);
    return true;
  }
  void PostNcDestroy() override {}
  // The tests register the commands the panes run as stubs of their own.
  void AddCommands() override {}
  int RunCommand(CQorlCommand* command, unsigned int flags, void* data) override {
    RunRecord r{command->GetCommandID().GetID(), flags, 0, {}, {}};
    // Both take the node id itself as their parameter, as the commands read it.
    if (r.id == FCC("NXCM") || r.id == FCC("NXPI")) r.nodeId = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data));
    // The node deletion itself: the listed nodes leave the scene.
    if (r.id == FCC("DELN") && data != nullptr) {
      const auto* ids = static_cast<const CXArray<unsigned long long>*>(data);
      for (int i = 0; i < ids->GetSize(); ++i) {
        r.ids.push_back((*ids)[i]);
        if (C3DScene* scene = GetCurrentScene())
          if (C3DSceneNode* node = scene->GetNodeByID((*ids)[i], false)) scene->RemoveNode(node, true);
      }
    }
    if ((r.id == FCC("SLAL") || r.id == FCC("SLNN") || r.id == FCC("SLIN")) && data != nullptr) {
      auto* nodes = *static_cast<C3DNodeArray**>(data);
      for (int i = 0; i < nodes->GetSize(); ++i) r.nodes.push_back((*nodes)[i]);
      // The select-all command itself: the listed nodes, or the scene.
      if (r.id == FCC("SLAL") && GetCurrentScene() != nullptr) {
        if (r.nodes.empty()) GetCurrentScene()->SelectAll();
        for (C3DSceneNode* n : r.nodes) n->SetFlag(SCENE_NODE_SELECTED, true);
      }
    }
    runs.push_back(r);
    return 1;
  }
  void ShowProperties(C3DSceneNode* node) override { propertiesOf.push_back(node); }
  void ShowProperties(unsigned int material, unsigned int) override { materialProperties.push_back(material); }
  // Registers stand-ins for the commands the panes run.
  void AddStubs(const std::vector<unsigned int>& ids) {
    for (unsigned int id : ids) {
      stubs.push_back(std::make_unique<StubCommand>(id));
      GetCommands()->AddCommand(stubs.back().get(), nullptr);
    }
  }
  // Steps that stand for the user in a modal dialog the frame owns, one
  // each time the dialog waits.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && !steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return C3DFrameViewer::WindowProc(message, wParam, lParam);
  }
  C3DObjectTree* Objects() {
    auto* panel = dynamic_cast<C3DObjectPanel*>(GetPanelControlWnd(PANEL3D_OBJECTS));
    return panel != nullptr ? &panel->GetObjectTree() : nullptr;
  }
  C3DMaterialTree* Materials() {
    auto* panel = dynamic_cast<C3DMaterialPanel*>(GetPanelControlWnd(PANEL3D_MATERIALS));
    return panel != nullptr ? &panel->GetMaterialTree() : nullptr;
  }
  MemberView view;
  std::vector<RunRecord> runs;
  std::vector<C3DSceneNode*> propertiesOf;
  std::vector<unsigned int> materialProperties;
  std::vector<std::unique_ptr<StubCommand>> stubs;
  std::deque<std::function<void(HWND)>> steps;
};

// Messages as the application's loop delivers them: the windows from the
// message's own up to its top-level window may take it first.
using command_test::AppPump;

// Moves the manual clock on in steps of 10 ms, pumping after each.
inline void Wait(unsigned int ms) {
  for (unsigned int t = 0; t < ms; t += 10) {
    AdvanceManualClock(10);
    wintest::Pump();
  }
}

// The items of a tree in tree order, as "text:state" ("*" marks selected
// ones). Siblings show in the tree control's unsorted order: last first.
inline std::wstring Items(CCustomTree& tree) {
  std::wstring out;
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true)) {
    if (!out.empty()) out += L",";
    out += tree.GetItemText(item);
    out += L":" + std::to_wstring(int(tree.IsCheck(item)));
    if (tree.IsItemSelected(item)) out += L"*";
  }
  return out;
}

inline HTREEITEM ItemOf(CCustomTree& tree, const std::wstring& text) {
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true))
    if (tree.GetItemText(item) == text) return item;
  return nullptr;
}

// A frame on the manual clock with its panes and a scene being shown.
class PaneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(100000);
    ASSERT_TRUE(frame.Make());
    wintest::Pump();
    scene = new C3DScene;
  }
  void TearDown() override {
    if (frame.m_hWnd != nullptr) frame.DestroyWindow();
    wintest::Pump();
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  C3DSceneNode* Node(C3DSceneNode* parent, const wchar_t* name, C3DBaseObject* object = nullptr) {
    return scenetest::Add(*scene, parent, name, object != nullptr ? object : new C3DDummy);
  }
  // Shows the scene and lets the panes' delayed rebuild run.
  void Show() {
    frame.SetCurrentScene(scene, true);
    Wait(1100);
  }
  PaneFrame frame;
  C3DScene* scene = nullptr;
};

}  // namespace panetest
