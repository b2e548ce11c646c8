// The point-of-interest commands on a viewer frame with its notes pane:
// creation numbers the nodes over the scene and the titles per object,
// places the marker where the view's ray meets the object and looks
// through the new node; a miss or a wrong selection creates nothing;
// deletion follows the pane's selection; the notes switch follows the pane.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include <cmath>
#include <cstring>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/viewer3d/notes_pane.h"
#include "3dqorl/viewer3d/poi.h"
#include "3dqorl/viewer3d/poi_commands.h"

using namespace panetest;

namespace {

constexpr unsigned int kPoiKind = 0x1000000;

class PoiCommands : public PaneFixture {
 protected:
  void SetUp() override {
    PaneFixture::SetUp();
    frame.AddStubs({FCC("NXPI"), FCC("DELN")});
    for (CQorlCommand* c : std::initializer_list<CQorlCommand*>{create, remove, notes})
      frame.GetCommands()->AddCommand(c, nullptr);
  }
  void TearDown() override {
    PaneFixture::TearDown();
    delete create;
    delete remove;
    delete notes;
  }
  C3DSceneNode* Cube(const wchar_t* name) {
    return Node(nullptr, name, CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
  }
  // The view looks from the eye at the target.
  void Look(C3DTVector<float> eye, C3DTVector<float> target) {
    GlViewSettings s = frame.view.GetViewSettings();
    s.camera.SetSmoothView(eye, target, C3DTVector<float>(0, 0, 0), 1.0f);
    s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA;
    frame.view.SetViewSettings(s);
    // The tool takes the point of the user's last click: the middle of the view.
    CRect client;
    frame.view.GetClientRect(&client);
    create->OnLButtonUp(0, client.CenterPoint());
  }
  void SelectOnly(std::initializer_list<C3DSceneNode*> nodes) {
    scene->SelectNone();
    for (C3DSceneNode* n : nodes) n->SetFlag(SCENE_NODE_SELECTED, true);
  }
  int PoiCount() { return scene->GetChildCount(nullptr, kPoiKind, 0, true); }
  C3DNotePanel& Pane() { return *Get3DNotePanel(&frame); }

  C3DCreatePoiCommand* create = new C3DCreatePoiCommand;
  C3DDeletePoiCommand* remove = new C3DDeletePoiCommand;
  C3DShowNotesCommand* notes = new C3DShowNotesCommand;
};

TEST_F(PoiCommands, NodesAreNumberedOverTheSceneAndTitlesPerObject) {
  C3DSceneNode* a = Cube(L"A");
  C3DSceneNode* b = Cube(L"B");
  Show();
  Look(C3DTVector<float>(0, -10, 0), C3DTVector<float>(0, 0, 0));
  struct Case {
    C3DSceneNode* target;
    const wchar_t* name;
    const wchar_t* title;
  } cases[] = {
      {a, L"A - Point of Interest 1", L"A - Point of Interest #0"},
      {a, L"A - Point of Interest 2", L"A - Point of Interest #1"},
      {a, L"A - Point of Interest 3", L"A - Point of Interest #2"},
      {b, L"B - Point of Interest 4", L"B - Point of Interest #0"},
  };
  for (const Case& c : cases) {
    unsigned int flags = 0;
    create->OpenCommand(flags, nullptr);
    EXPECT_EQ(create->GetOptions(), 4u);
    SelectOnly({c.target});
    ASSERT_EQ(create->OnApplyCommand(), CMD_OK) << c.name;
    wintest::Pump();
    C3DNodeArray selected;
    ASSERT_EQ(scene->GetSelectedNodes(nullptr, selected, ~0u), 1) << c.name;
    C3DSceneNode* node = selected[0];
    EXPECT_EQ(node->GetName(), CXTString<wchar_t>(c.name));
    C3DPoi poi;
    ASSERT_TRUE(GetNodePoi(node, poi));
    EXPECT_EQ(poi.GetTitle(), CXTString<wchar_t>(c.title));
    EXPECT_EQ(poi.GetNote(), CXTString<wchar_t>(L"Edit your text..."));
    EXPECT_EQ(poi.GetTargetID(), c.target->GetNodeID());
    EXPECT_EQ(unsigned(poi.GetLayout()), 3u);
    // On the front face, pulled toward the eye by a hundredth of the
    // cube's diagonal, within a pixel of the middle; the box is the scene's
    // extent.
    EXPECT_NEAR(poi.GetPosition().y, -1.0f - 0.01f * std::sqrt(12.0f), 1e-3f);
    EXPECT_NEAR(poi.GetPosition().z, 0.0f, 1e-2f);
    EXPECT_NEAR(poi.GetPosition().x, 0.0f, 1e-2f);
    EXPECT_NEAR(poi.GetBBox().x, 2.0f, 1e-4f);
    // The command's created nodes, the view through the node, the pane on it.
    unsigned int count = 0;
    CXSingleLock lock;
    const void* made = create->GetCustomData().GetArray(COMMAND3D_NODES, count, sizeof(C3DSceneNode*), &lock);
    ASSERT_EQ(count, 1u);
    C3DSceneNode* first = nullptr;
    std::memcpy(&first, made, sizeof first);  // the bag's buffer keeps no alignment
    EXPECT_EQ(first, node);
    EXPECT_EQ(frame.view.GetViewSettings().cameraNode, (long long)node->GetNodeID());
    EXPECT_EQ(Pane().GetTitleEdit().GetWindowText(), std::wstring(c.title));
  }
  EXPECT_EQ(PoiCount(), 4);
}

TEST_F(PoiCommands, AWrongSelectionOrAMissedRayCreatesNothing) {
  C3DSceneNode* a = Cube(L"A");
  C3DSceneNode* b = Cube(L"B");
  Show();
  struct Case {
    const char* what;
    std::initializer_list<C3DSceneNode*> selected;
    C3DTVector<float> target;
  } cases[] = {
      {"nothing selected", {}, C3DTVector<float>(0, 0, 0)},
      {"two selected", {a, b}, C3DTVector<float>(0, 0, 0)},
      {"the ray passes by", {a}, C3DTVector<float>(10, -10, 0)},
  };
  for (const Case& c : cases) {
    Look(C3DTVector<float>(0, -10, 0), c.target);
    SelectOnly(c.selected);
    EXPECT_EQ(create->OnApplyCommand(), CMD3D_NOTHING_TO_DO) << c.what;
    EXPECT_EQ(PoiCount(), 0) << c.what;
    EXPECT_FALSE(create->IsPicked()) << c.what;
    EXPECT_EQ(create->GetOptions(), 4u) << c.what;
  }
}

// The tool's clicks as the command manager hands them on.
TEST_F(PoiCommands, AClickOnNothingOrADragCreatesNothing) {
  C3DSceneNode* a = Cube(L"A");
  Show();
  Look(C3DTVector<float>(0, -10, 0), C3DTVector<float>(0, 0, 0));
  ASSERT_EQ(frame.CCommandFrameWnd::RunCommand(create, 0, nullptr), 1);
  CCommandMgr& manager = *frame.GetCommands();
  ASSERT_EQ(manager.GetCurrentCommand(), create);
  a->SetFlag(SCENE_NODE_SELECTED, true);
  // The view's renderer picks nothing here: a click on empty space.
  manager.OnLButtonDown(MK_LBUTTON, CPoint(20, 20));
  manager.OnLButtonUp(0, CPoint(20, 20));
  EXPECT_EQ(create->GetLastPoint(), CPoint(20, 20));
  EXPECT_FALSE(create->IsPicked());
  EXPECT_EQ(create->GetOptions(), 4u);
  EXPECT_FALSE(a->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_EQ(PoiCount(), 0);
  // A drag is the select tool's and creates nothing.
  manager.OnLButtonDown(MK_LBUTTON, CPoint(20, 20));
  for (int x = 30; x <= 120; x += 10) manager.OnMouseMove(MK_LBUTTON, CPoint(x, 20));
  manager.OnLButtonUp(0, CPoint(120, 20));
  EXPECT_FALSE(create->IsPicked());
  EXPECT_EQ(PoiCount(), 0);
}

TEST_F(PoiCommands, TheRightMenuJoinsTheSelectToolsEntriesAndTheCancel) {
  Cube(L"A");
  Show();
  ASSERT_EQ(frame.CCommandFrameWnd::RunCommand(create, 0, nullptr), 1);
  CCommandMenu* menu = create->CreateRightMenu();
  EXPECT_NE(menu->GetMenuState(C3DSelectCommand::ID_FREE_ROTATION, MF_BYCOMMAND), 0xFFFFFFFFu);
  EXPECT_NE(menu->GetMenuState(ID_COMMAND_RIGHT_CANCEL, MF_BYCOMMAND), 0xFFFFFFFFu);
  // Nothing picked yet: nothing to validate.
  EXPECT_EQ(menu->GetMenuState(ID_COMMAND_RIGHT_VALIDATE, MF_BYCOMMAND), 0xFFFFFFFFu);
  menu->DestroyMenu();
  delete menu;
  create->DoRightMenuChoice(C3DSelectCommand::ID_FREE_ROTATION);
  EXPECT_EQ(create->GetNavigationMode(), unsigned(C3DViewerControl::MODE_FREE));
  create->DoRightMenuChoice(ID_COMMAND_RIGHT_CANCEL);
  EXPECT_NE(frame.GetCommands()->GetCurrentCommand(), create);
}

TEST_F(PoiCommands, OpeningTheToolEmptiesTheSelectionAndShowsTheNotes) {
  C3DSceneNode* a = Cube(L"A");
  Show();
  a->SetFlag(SCENE_NODE_SELECTED, true);
  frame.ShowNotes(0);
  unsigned int flags = 0;
  create->OpenCommand(flags, nullptr);
  EXPECT_FALSE(a->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_TRUE(frame.IsPanelShown(PANEL3D_NOTES));
  CXTString<wchar_t> hint;
  ASSERT_EQ(create->OnGetHelp(HELP_HINT, hint), 1);
  EXPECT_EQ(hint, CXTString<wchar_t>(
                      L"Select an object and click at the position at which you want to position the point of interest."));
}

TEST_F(PoiCommands, DeletionFollowsThePanesSelectionAndTheSwitchThePane) {
  C3DSceneNode* a = Cube(L"A");
  Show();
  Look(C3DTVector<float>(0, -10, 0), C3DTVector<float>(0, 0, 0));
  remove->UpdateState();
  EXPECT_FALSE(remove->GetStateBits() & CS_ENABLED);
  SelectOnly({a});
  ASSERT_EQ(create->OnApplyCommand(), CMD_OK);
  wintest::Pump();
  remove->UpdateState();
  EXPECT_TRUE(remove->GetStateBits() & CS_ENABLED);
  EXPECT_EQ(remove->OnApplyCommand(scene), CMD_OK);
  EXPECT_EQ(PoiCount(), 0);
  remove->UpdateState();
  EXPECT_FALSE(remove->GetStateBits() & CS_ENABLED);
  // Run anyway, it does nothing.
  EXPECT_EQ(remove->OnApplyCommand(scene), CMD_OK);

  frame.ShowNotes(0);
  notes->UpdateState();
  EXPECT_FALSE(notes->GetStateBits() & CS_CHECKED);
  EXPECT_EQ(notes->OnApplyCommand(), CMD_OK);
  notes->UpdateState();
  EXPECT_TRUE(frame.IsPanelShown(PANEL3D_NOTES));
  EXPECT_TRUE(notes->GetStateBits() & CS_CHECKED);
}

}  // namespace
