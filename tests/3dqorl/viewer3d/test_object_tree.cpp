// The viewer frame's panels and the object tree pane: creation on demand,
// the tree kept in step with the scene, check boxes, selection both ways,
// filtering and the filter box's delays.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include "3dqorl/objects/camera.h"
#include "3dqorl/viewer3d/display_commands.h"
#include "3dqorl/viewer3d/render_sheet.h"
#include "3dqorl/scene/material.h"

using namespace panetest;

namespace {

// Counts the batches a tree applies.
class Listener : public C3DCallbackWnd {
 public:
  Listener() : C3DCallbackWnd(50, 0) {}
  void ShowObjects(bool shown) override { objects.push_back(shown); }
  void NodeDisplayChanged() override { ++displays; }
  std::vector<bool> objects;
  int displays = 0;
};

}  // namespace

// The panes made with the frame's client dock at once: the menu bar spans
// the frame, the panes' group and the view share the room below it side by
// side.
TEST_F(PaneFixture, ThePanesDockBesideTheViewUnderTheMenuBar) {
  const CCustomDockablePane* objects = frame.GetFramePanels()->GetPanelPane(PANEL3D_OBJECTS);
  ASSERT_NE(objects, nullptr);
  const CWnd* group = objects->GetParent();
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->m_hWnd, frame.m_hWnd) << "the panes share a tab group";
  const auto rectOf = [](HWND w) {
    CRect r;
    ::GetWindowRect(w, &r);
    return r;
  };
  const CRect menu = rectOf(frame.GetMenuBar().m_hWnd), panes = rectOf(group->m_hWnd),
              view = rectOf(frame.view.m_hWnd);
  CRect client;
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  EXPECT_EQ(menu.Width(), client.Width());
  EXPECT_GE(panes.top, menu.bottom);
  EXPECT_GT(panes.Width(), 0);
  EXPECT_GT(view.Width(), 0);
  CRect overlap;
  EXPECT_FALSE(overlap.IntersectRect(&panes, &view)) << "the view covers the panes";
}

TEST_F(PaneFixture, ThePanelsAreMadeOnceAndOnlyForTheirIds) {
  auto* panels = dynamic_cast<C3DPanels*>(frame.GetFramePanels());
  ASSERT_NE(panels, nullptr);
  ASSERT_NE(frame.Objects(), nullptr);
  ASSERT_NE(frame.Materials(), nullptr);
  // The notes panel comes with the OpenGL 3 renderer the view reports.
  ASSERT_NE(panels->GetPanelControl(PANEL3D_NOTES), nullptr);
  const unsigned count = panels->GetPanelCount();
  // The scenes list, the notes, the materials and the objects.
  EXPECT_EQ(count, 4u);
  EXPECT_NE(dynamic_cast<CFileThumbnailList*>(panels->GetPanelControl(PANEL3D_FILES)), nullptr);
  // A second request answers the existing controller.
  EXPECT_EQ(panels->CreatePanel(PANEL3D_MATERIALS), panels->GetPanelControl(PANEL3D_MATERIALS));
  // An unknown id makes nothing.
  EXPECT_EQ(panels->CreatePanel(4), nullptr);
  EXPECT_EQ(panels->GetPanelCount(), count);
  // Both trees follow the frame, with their kind ids.
  EXPECT_NE(frame.FindCallbackWnd(kObjectTreeKind), 0xFFFFFFFFu);
  EXPECT_NE(frame.FindCallbackWnd(kMaterialTreeKind), 0xFFFFFFFFu);
  EXPECT_EQ(frame.Objects()->GetMode() & 0xFFFF, kObjectTreeMode);
  EXPECT_EQ(frame.Materials()->GetMode() & 0xFFFF, kMaterialTreeMode);
  EXPECT_EQ(panels->GetPanelPane(PANEL3D_OBJECTS)->GetDlgCtrlID(), int(kPanel3DPaneBaseId + 2));
}

TEST_F(PaneFixture, ShowingAndHidingThePaneTellsTheWindows) {
  Listener listener;
  frame.AddCallbackWnd(&listener, true);
  const bool first = frame.ShowObjects(2);
  const bool second = frame.ShowObjects(2);
  EXPECT_NE(first, second);
  EXPECT_FALSE(frame.ShowObjects(0));
  EXPECT_EQ(listener.objects, (std::vector<bool>{first, second, false}));
  // The pane's own close entry hides it.
  frame.ActivatePanel(PANEL3D_OBJECTS, false);
  frame.Objects()->OnCmdMsg(ID_OBJECTS_HIDE, 0, nullptr, nullptr);
  EXPECT_FALSE(listener.objects.back());
  frame.AddCallbackWnd(&listener, false);
}

TEST_F(PaneFixture, TheTreeIsRebuiltAfterTheQuietTimeOfASceneChange) {
  C3DSceneNode* a = Node(nullptr, L"a");
  Node(a, L"a1");
  Node(nullptr, L"b")->SetFlag(SCENE_NODE_HIDDEN, true);
  frame.SetCurrentScene(scene, true);
  C3DObjectTree& tree = *frame.Objects();
  Wait(700);
  EXPECT_EQ(Items(tree), L"");
  Wait(300);
  EXPECT_EQ(Items(tree), L"b:2,a:1,a1:1");
  // A node added with its pointer shows at once.
  C3DSceneNode* c = Node(nullptr, L"c");
  frame.SceneChanged(SCENE_CHANGE_NODE_ADDED, c, false);
  EXPECT_EQ(Items(tree), L"b:2,a:1,a1:1,c:1");
  // Renaming an item renames the node and reaches every window.
  String name = L"first";
  EXPECT_EQ(tree.UserRenameItem(ItemOf(tree, L"a"), name), 1);
  EXPECT_EQ(std::wstring(a->GetName()), L"first");
  EXPECT_NE(ItemOf(tree, L"first"), nullptr);
  // A custom item refuses renaming and is nobody's node.
  String text = L"extra";
  HTREEITEM custom = tree.AddCustomItem(text, 7, TREE_CHECK_CHECKED);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(tree.UserRenameItem(custom, name), 0);
  EXPECT_EQ(tree.GetItemNode(custom), nullptr);
  EXPECT_EQ(tree.GetItemRecord(custom)->value, 7);
}

TEST_F(PaneFixture, ReplacingTheSceneDropsTheOldItemsAtOnce) {
  Node(nullptr, L"old");
  Show();
  C3DObjectTree& tree = *frame.Objects();
  EXPECT_EQ(Items(tree), L"old:1");
  C3DScene* next = new C3DScene;
  scenetest::Add(*next, nullptr, L"new", new C3DDummy);
  frame.SetCurrentScene(next, true);
  // The old scene may go before the rebuild: no item points into it.
  EXPECT_EQ(Items(tree), L"");
  DeleteMe(scene);
  scene = next;
  Wait(1000);
  EXPECT_EQ(Items(tree), L"new:1");
}

namespace {

class CountingTree : public C3DObjectTree {
 public:
  using C3DObjectTree::C3DObjectTree;
  unsigned int DoCheckStateChange() override {
    ++batches;
    return C3DObjectTree::DoCheckStateChange();
  }
  int batches = 0;
};

}  // namespace

TEST_F(PaneFixture, CheckBoxesHideNodesGroupsAndShowMixedGroups) {
  C3DSceneNode* plain = Node(nullptr, L"plain");
  C3DSceneNode* under = Node(plain, L"under");
  C3DSceneNode* group = Node(nullptr, L"group", new C3DGroup);
  C3DSceneNode* g1 = Node(group, L"g1");
  C3DSceneNode* g2 = Node(group, L"g2");
  Show();
  C3DObjectTree& tree = *frame.Objects();
  // A node with children in a plain hierarchy: only that node.
  tree.UserCheckItem(ItemOf(tree, L"plain"), TREE_CHECK_UNCHECKED);
  EXPECT_TRUE(plain->IsFlagSet(SCENE_NODE_HIDDEN));
  EXPECT_FALSE(under->IsFlagSet(SCENE_NODE_HIDDEN));
  // A group: the whole group.
  tree.UserCheckItem(ItemOf(tree, L"group"), TREE_CHECK_UNCHECKED);
  EXPECT_TRUE(group->IsFlagSet(SCENE_NODE_HIDDEN) && g1->IsFlagSet(SCENE_NODE_HIDDEN) && g2->IsFlagSet(SCENE_NODE_HIDDEN));
  // One child shown again: the group is mixed.
  tree.UserCheckItem(ItemOf(tree, L"g1"), TREE_CHECK_CHECKED);
  EXPECT_EQ(tree.IsCheck(ItemOf(tree, L"group")), TREE_CHECK_MIXED);
  // A change made elsewhere comes back through the display notification.
  g2->SetFlag(SCENE_NODE_HIDDEN, false);
  plain->SetFlag(SCENE_NODE_HIDDEN, false);
  frame.NodeDisplayChanged();
  EXPECT_EQ(Items(tree), L"group:1,g2:1,g1:1,plain:1,under:1");
}

TEST(ObjectTreeBatches, NestedBracketsApplyOnce) {
  UseManualClock(100000);
  {
    PaneFrame frame;
    ASSERT_TRUE(frame.Make());
    CountingTree tree(&frame);
    tree.BeginCheckStateChange();
    tree.BeginCheckStateChange();
    tree.EndCheckStateChange();
    EXPECT_EQ(tree.batches, 0);
    tree.EndCheckStateChange();
    EXPECT_EQ(tree.batches, 1);
    EXPECT_EQ(tree.GetCheckStateNesting(), 0);
    // An unmatched end changes nothing.
    tree.EndCheckStateChange();
    EXPECT_EQ(tree.batches, 1);
    EXPECT_EQ(tree.DoCheckStateChange(), 0x10000u);
  }
  wintest::DestroyAll();
  UseSystemClock();
}

TEST_F(PaneFixture, ClickingOneOfSeveralSelectedBoxesGivesAllTheOppositeState) {
  C3DSceneNode* a = Node(nullptr, L"a");
  C3DSceneNode* b = Node(nullptr, L"b");
  b->SetFlag(SCENE_NODE_HIDDEN, true);
  a->SetFlag(SCENE_NODE_SELECTED, true);
  b->SetFlag(SCENE_NODE_SELECTED, true);
  Show();
  C3DObjectTree& tree = *frame.Objects();
  EXPECT_EQ(Items(tree), L"b:2*,a:1*");
  // Scripted: a click on a's box with both selected.
  POINT box{};
  RECT row{};
  tree.GetItemRect(ItemOf(tree, L"a"), &row, FALSE);
  for (int x = 0; x < row.right; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, (row.top + row.bottom) / 2), &flags) && (flags & TVHT_ONITEMSTATEICON)) {
      box = POINT{x + 2, (row.top + row.bottom) / 2};
      break;
    }
  }
  ::ClientToScreen(tree.m_hWnd, &box);
  ::SetForegroundWindow(frame.m_hWnd);
  wintest::Click(box);
  wintest::Pump();
  EXPECT_TRUE(a->IsFlagSet(SCENE_NODE_HIDDEN));
  EXPECT_TRUE(b->IsFlagSet(SCENE_NODE_HIDDEN));
  // "Display Selection" on displayed items keeps them displayed.
  tree.DisplaySelection(true);
  tree.DisplaySelection(true);
  EXPECT_FALSE(a->IsFlagSet(SCENE_NODE_HIDDEN));
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_HIDDEN));
}

TEST_F(PaneFixture, ForeignSelectionChangesReachTheTreeOnceAfterTheQuietTime) {
  std::vector<C3DSceneNode*> nodes;
  for (int i = 0; i < 10; ++i) nodes.push_back(Node(nullptr, (L"n" + std::to_wstring(i)).c_str()));
  Show();
  C3DObjectTree& tree = *frame.Objects();
  // Ten changes 40 ms apart.
  for (int i = 0; i < 10; ++i) {
    scene->SelectNone();
    scene->Select(nodes[size_t(i)], 0);
    frame.NodeSelectionChanged();
    Wait(40);
  }
  EXPECT_EQ(tree.GetSelectedItemsNbr(), 0);
  Wait(400);
  EXPECT_EQ(tree.GetSelectedItemsNbr(), 0);
  Wait(200);
  EXPECT_EQ(tree.GetSelectedItemsNbr(), 1);
  EXPECT_TRUE(tree.IsItemSelected(ItemOf(tree, L"n9")));
  EXPECT_EQ(tree.GetLastSceneSelectionTick(), -1);
}

TEST_F(PaneFixture, ATreeSelectionSelectsTheSceneAndACameraIsLookedThrough) {
  C3DSceneNode* mesh = Node(nullptr, L"mesh");
  C3DSceneNode* camera = Node(nullptr, L"camera", new C3DCamera(OBJECT_KIND_CAMERA));
  frame.AddStubs({FCC("NXCM")});
  Show();
  C3DObjectTree& tree = *frame.Objects();
  tree.SetFocus();
  tree.SelectItem(ItemOf(tree, L"mesh"), true);
  wintest::Pump();
  EXPECT_TRUE(mesh->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(camera->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_TRUE(frame.runs.empty());
  tree.SelectItem(ItemOf(tree, L"camera"), true);
  wintest::Pump();
  EXPECT_TRUE(camera->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(mesh->IsFlagSet(SCENE_NODE_SELECTED));
  ASSERT_EQ(frame.runs.size(), 1u);
  EXPECT_EQ(frame.runs[0].id, FCC("NXCM"));
  EXPECT_EQ(frame.runs[0].flags, 2u);
  EXPECT_EQ(frame.runs[0].nodeId, camera->GetNodeID());
  // Selected from the view, the camera is not looked through.
  scene->SelectNone();
  scene->Select(camera, 0);
  frame.NodeSelectionChanged();
  Wait(700);
  EXPECT_EQ(frame.runs.size(), 1u);
  EXPECT_TRUE(tree.IsItemSelected(ItemOf(tree, L"camera")));
}

TEST_F(PaneFixture, AFilterListsMatchesAndTheirAncestorsAndSpacesCancelIt) {
  C3DSceneNode* a = Node(nullptr, L"alpha");
  Node(a, L"wheel");
  C3DSceneNode* b = Node(nullptr, L"beta");
  Node(b, L"seat");
  Node(nullptr, L"gamma");
  Show();
  C3DObjectTree& tree = *frame.Objects();
  tree.Expand(ItemOf(tree, L"beta"), TVE_COLLAPSE);
  tree.FilterTree(L" wheel ");
  EXPECT_TRUE(tree.IsFilterActive());
  EXPECT_EQ(Items(tree), L"alpha:1,wheel:1");
  EXPECT_NE(tree.GetItemState(ItemOf(tree, L"wheel"), TVIS_BOLD), 0u);
  EXPECT_EQ(tree.GetItemState(ItemOf(tree, L"alpha"), TVIS_BOLD), 0u);
  // Select All works on the listed nodes only.
  frame.AddStubs({FCC("SLAL")});
  tree.OnCmdMsg(ID_OBJECTS_SELECT_ALL, 0, nullptr, nullptr);
  ASSERT_EQ(frame.runs.size(), 1u);
  EXPECT_EQ(frame.runs[0].nodes.size(), 2u);
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_TRUE(a->IsFlagSet(SCENE_NODE_SELECTED));
  // Spaces only: the full tree, beta collapsed again.
  tree.FilterTree(L"   ");
  EXPECT_FALSE(tree.IsFilterActive());
  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetItemState(ItemOf(tree, L"beta"), TVIS_EXPANDED), 0u);
  EXPECT_NE(tree.GetItemState(ItemOf(tree, L"alpha"), TVIS_EXPANDED), 0u);
  C3DNodeArray listed;
  EXPECT_EQ(tree.GetFilteredNodes(listed), 0);
  // Without a filter Select All works on the whole scene.
  tree.OnCmdMsg(ID_OBJECTS_SELECT_ALL, 0, nullptr, nullptr);
  EXPECT_TRUE(frame.runs.back().nodes.empty());
  EXPECT_TRUE(b->IsFlagSet(SCENE_NODE_SELECTED));
}

TEST_F(PaneFixture, DoubleClicksOpenPropertiesOrZoom) {
  C3DSceneNode* a = Node(nullptr, L"a");
  C3DSceneNode* child = Node(a, L"child");
  frame.AddStubs({FCC("ZOSL")});
  Show();
  C3DObjectTree& tree = *frame.Objects();
  // Elsewhere than icon, label or box: nothing.
  tree.DoubleClick(ItemOf(tree, L"child"), TVHT_ONITEMRIGHT);
  EXPECT_TRUE(frame.runs.empty());
  // A leaf zooms; an item with children does not.
  tree.DoubleClick(ItemOf(tree, L"child"), TVHT_ONITEMLABEL);
  tree.DoubleClick(ItemOf(tree, L"a"), TVHT_ONITEMLABEL);
  ASSERT_EQ(frame.runs.size(), 1u);
  EXPECT_EQ(frame.runs[0].id, FCC("ZOSL"));
  EXPECT_EQ(frame.runs[0].flags, 0u);
  // With Alt: the node's properties; a custom item has none.
  String text = L"custom";
  HTREEITEM custom = tree.AddCustomItem(text, 1, TREE_CHECK_CHECKED);
  wintest::Key(VK_MENU, true);
  wintest::Pump();
  tree.DoubleClick(ItemOf(tree, L"a"), TVHT_ONITEMICON);
  tree.DoubleClick(custom, TVHT_ONITEMICON);
  wintest::Key(VK_MENU, false);
  EXPECT_EQ(frame.propertiesOf, (std::vector<C3DSceneNode*>{a}));
  // Alt+Enter typed on the caret item opens its properties too.
  ::SetForegroundWindow(frame.m_hWnd);
  tree.SetFocus();
  tree.SelectItem(ItemOf(tree, L"child"), true);
  wintest::Key(VK_MENU, true);
  wintest::Tap(VK_RETURN);
  wintest::Key(VK_MENU, false);
  wintest::Pump();
  EXPECT_EQ(frame.propertiesOf, (std::vector<C3DSceneNode*>{a, child}));
}

TEST_F(PaneFixture, DeletingInTheTreeReportsOnceWithoutARebuild) {
  Node(nullptr, L"a");
  Node(nullptr, L"b");
  Show();
  C3DObjectTree& tree = *frame.Objects();
  tree.SelectItem(ItemOf(tree, L"a"), true);
  tree.UserDeleteSelectedItems(0);
  EXPECT_EQ(Items(tree), L"b:1*");
  EXPECT_EQ(scene->GetChildCount(nullptr, ~0u, 0, true), 1);
  // No delayed rebuild was asked for.
  EXPECT_EQ(frame.Objects()->GetFilterPanel()->GetPendingTime(), 0);
}

TEST(ViewerPanels, APanesTooltipPollsOnlyWhileTheFrameIsShown) {
  PaneFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
  CCustomDockablePane* pane = frame.GetFramePanels()->GetPanelPane(PANEL3D_OBJECTS);
  ASSERT_NE(pane, nullptr);
  const HWND tip = pane->GetToolTip().m_hWnd;
  ASSERT_NE(tip, nullptr);
  // Hidden: no timer keeps the thread busy, so a headless message box is
  // still answered while the frame exists.
  EXPECT_FALSE(::KillTimer(tip, CTIP_POLL_TIMER));
  frame.ShowWindow(SW_SHOW);
  EXPECT_TRUE(::KillTimer(tip, CTIP_POLL_TIMER));
  frame.ShowWindow(SW_HIDE);
  EXPECT_FALSE(::KillTimer(tip, CTIP_POLL_TIMER));
  frame.DestroyWindow();
  wintest::DestroyAll();
}

namespace {

// The texts of a menu's items, separators as "-".
std::wstring MenuTexts(HMENU menu) {
  std::wstring out;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {0};
    ::GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
    if (!out.empty()) out += L"|";
    out += text[0] != 0 ? text : L"-";
  }
  return out;
}

}  // namespace

TEST_F(PaneFixture, TheRightMenusCarryTheirCommands) {
  C3DSceneNode* a = Node(nullptr, L"a");
  frame.AddStubs({FCC("SLIS"), FCC("SLPR"), FCC("SLCH"), FCC("DELN"), FCC("SPRO"), FCC("MPRO")});
  frame.GetCommands()->InitCommands(String(), String());
  Show();
  CCommandMenu* menu = frame.Objects()->BuildRightMenu(ItemOf(*frame.Objects(), L"a"));
  ASSERT_NE(menu, nullptr);
  // The selection commands before "Expand Selection", then delete and
  // properties at the end, properties with the clicked node (command items
  // show their name and shortcut column).
  EXPECT_EQ(MenuTexts(::GetSubMenu(menu->m_hMenu, 0)),
            L"Select &All\tCtrl+A|Select &None\tCtrl+D|&Invert Selection\tCtrl+I|-|stub\t|stub\t|stub\t|-|&Expand "
            L"Selection|&Collapse Selection");
  EXPECT_EQ(MenuTexts(menu->m_hMenu), L"&Selection|S&how / Hide|-|E&xpand All|Collapse &All|-|stub\t|-|stub\t");
  EXPECT_EQ(menu->GetCommandData(FCC("SPRO")), a);
  menu->DestroyMenu();
  delete menu;
  // The material menu adds its properties only for a clicked item.
  CCommandMenu* materials = frame.Materials()->BuildRightMenu(nullptr);
  ASSERT_NE(materials, nullptr);
  EXPECT_EQ(MenuTexts(materials->m_hMenu), L"Show &All|Show &None|&Invert Display State");
  materials->DestroyMenu();
  delete materials;
  unsigned int id = kNoMaterialID;
  scene->GetMaterials().CreateNewMaterial(id)->SetName(L"paint");
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, false);
  Wait(1000);
  materials = frame.Materials()->BuildRightMenu(ItemOf(*frame.Materials(), L"paint"));
  ASSERT_NE(materials, nullptr);
  EXPECT_EQ(MenuTexts(materials->m_hMenu), L"Show &All|Show &None|&Invert Display State|-|stub\t");
  materials->DestroyMenu();
  delete materials;
}

// The objects and materials commands toggle their lists and show them
// checked while shown; the preferences command opens the render sheet over
// the frame's view, which the user closes.
// The state update is the command manager's; the test asks for it.
template <class Command>
struct Updated : Command {
  using Command::UpdateState;
};

TEST_F(PaneFixture, TheListCommandsToggleTheirPanesAndThePreferencesOpenTheSheet) {
  Updated<C3DShowObjectsCommand> objects;
  Updated<C3DShowMaterialsCommand> materials;
  C3DPrefsCommand preferences;
  for (CQorlCommand* c : std::initializer_list<CQorlCommand*>{&objects, &materials, &preferences})
    frame.GetCommands()->AddCommand(c, nullptr);
  // A pane in front goes; one behind another tab comes to the front first.
  const auto toggles = [&](auto& command, unsigned int panel) {
    const CCustomDockablePane* pane = frame.GetFramePanels()->GetPanelPane(panel);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(frame.IsPanelShown(panel));
    const bool inFront = pane->IsPaneActive();
    command.UpdateState();
    EXPECT_TRUE(command.GetStateBits() & CS_CHECKED);
    if (!inFront) {
      EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
      wintest::Pump();
      EXPECT_TRUE(pane->IsPaneActive());
      EXPECT_TRUE(frame.IsPanelShown(panel));
    }
    EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
    wintest::Pump();
    EXPECT_FALSE(frame.IsPanelShown(panel));
    command.UpdateState();
    EXPECT_FALSE(command.GetStateBits() & CS_CHECKED);
    EXPECT_EQ(command.OnApplyCommand(), CMD_OK);
    wintest::Pump();
    EXPECT_TRUE(frame.IsPanelShown(panel));
    command.UpdateState();
    EXPECT_TRUE(command.GetStateBits() & CS_CHECKED);
  };
  toggles(objects, PANEL3D_OBJECTS);
  toggles(materials, PANEL3D_MATERIALS);
  bool sheetShown = false;
  frame.steps.push_back([&sheetShown](HWND dialog) {
    sheetShown = dynamic_cast<CRenderSheet*>(CWnd::FromHandlePermanent(::GetAncestor(dialog, GA_ROOT))) != nullptr;
    wintest::Tap(VK_ESCAPE);
  });
  EXPECT_EQ(preferences.OnApplyCommand(), CMD_OK);
  EXPECT_TRUE(sheetShown);
  EXPECT_TRUE(frame.steps.empty());
  // The frame lets go of the commands before they go.
  frame.DestroyWindow();
}
