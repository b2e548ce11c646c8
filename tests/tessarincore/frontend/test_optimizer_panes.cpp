// The optimizer window's scene and material panes driven through the
// window layer: the point options and the materials the reduction leaves
// out, the padlocks of objects with a level of their own and their
// removal, and the selection kept in step between tree and scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/item_views.h"
#include "platform/win32/menus.h"
#include "platform/win32/window_input.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/frontend/optimizer_panes.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_trees.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

using opttest::AddObject;
using opttest::Grid;

// Held as plain flag words so that they can be OR-ed, stored in a table and masked against
// GetOptimizeMode; SetOptimizeMode takes the enum, hence the casts back at some calls.
constexpr OPTIMIZE_MODE_WORD kSelected = OPTIMIZE_EXCLUDE_SELECTED;
constexpr OPTIMIZE_MODE_WORD kUnselected = OPTIMIZE_EXCLUDE_UNSELECTED;

// The items of a tree in tree order as "text:state", state 1 checked, 2
// unchecked, 3 mixed; "*" marks selected items.
std::wstring Items(CCustomTree& tree) {
  std::wstring out;
  // The walk also goes down into children, so a group is followed by what it holds, as in
  // "group:2,inside:2".
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true)) {
    if (!out.empty()) out += L",";
    out += tree.GetItemText(item) + L":" + std::to_wstring(int(tree.IsCheck(item)));
    if (tree.IsItemSelected(item)) out += L"*";
  }
  // A tree without items gives an empty string, which tests use to check that a pane is empty.
  return out;
}

// Finds the first item whose text matches exactly, or null if there is none. Texts must be unique
// within a tree for the result to be the intended item. Tests look items up again before each
// click instead of keeping a handle across a change of the tree.
HTREEITEM ItemOf(CCustomTree& tree, const std::wstring& text) {
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true))
    if (tree.GetItemText(item) == text) return item;
  return nullptr;
}

// A click of the mouse on the check box (or padlock) of an item.
void ClickStateIcon(CCustomTree& tree, HTREEITEM item) {
  RECT row{};
  // FALSE asks for the rectangle of the whole row, not just the label, because the state icon lies
  // outside the label. A failed assertion here leaves only this helper; the calling test runs on.
  ASSERT_TRUE(tree.GetItemRect(item, &row, FALSE));
  POINT box{-1, -1};
  // The icon's position is found by hit testing, not from assumed indents: x moves right along the
  // middle of the row until the tree reports the state icon, and the negative box.x ends the
  // search once set. A first hit at x = 20 gives a click at 22, just inside the icon's left edge.
  for (int x = 0; x < row.right && box.x < 0; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, (row.top + row.bottom) / 2), &flags) && (flags & TVHT_ONITEMSTATEICON))
      box = POINT{x + 2, (row.top + row.bottom) / 2};
  }
  ASSERT_GE(box.x, 0) << "the item shows a state icon";
  ::ClientToScreen(tree.m_hWnd, &box);
  wintest::Click(box);
  // The click's messages are handled before returning, so callers can read the new state at once.
  wintest::Pump();
}

// Runs a real optimizer session on a scene that each test builds itself. The order is AddMaterial
// and AddGrid first, then Open, then Compute if a reduction is needed. The accessors for window,
// sheet and trees go through info, so they must not be used before a session has started.
class OptimizerPanes : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    InitTessarin(0);
    scene = new C3DScene;
  }
  void TearDown() override {
    // A test that stopped before starting a session leaves info null. The session ends before the
    // remaining windows are destroyed, and the library is closed after both, in the reverse order
    // of SetUp.
    if (info != nullptr) StopOptimizer(info, nullptr);
    wintest::DestroyAll();
    // Frees MFC's temporary wrapper objects, which are otherwise released in idle processing.
    AfxDeleteTempMap();
    CloseTessarin(0);
    ScratchProduct::TearDown();
  }
  unsigned int AddMaterial(const wchar_t* name) {
    unsigned int id = kNoMaterialID;
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
    material->SetName(name);
    return material->GetMaterialID();
  }
  // A grid object named name whose faces use the materials in turn.
  C3DSceneNode* AddGrid(const wchar_t* name, const std::vector<unsigned int>& materials, int n = 6) {
    // The second argument differs for each object of a test: 0 for the first, 1 for the second.
    C3DExtObject* grid = Grid(n, int(nodes.size()));
    // With {wood, iron}, face 0 gets wood, face 1 iron, face 2 wood again. An empty list ends the
    // loop before the modulo could divide by zero and leaves the faces as Grid made them; the
    // material tree then lists "Default material".
    for (unsigned int f = 0; f < grid->GetFaceList()->GetSize() && !materials.empty(); ++f)
      grid->GetFaceList()->SetFaceMaterial(f, materials[f % materials.size()]);
    C3DSceneNode* node = AddObject(*scene, grid);
    node->SetName(name);
    // The position in this list is the index that Reducible takes. Nodes added to the scene by
    // other means are not in it.
    nodes.push_back(node);
    return node;
  }
  void Open() {
    file = CFileNameSpec(frontendtest::Wide(m_root + "/scene.3dif"), 0);
    info = InitOptimizer(scene, file, nullptr, 0);
    // A failure returns from Open only, not from the test that called it.
    ASSERT_NE(info, nullptr);
    Window().UnlockWindow();
    wintest::Pump();
  }
  COptimizerWnd& Window() { return *info->window; }
  CTessorSheet& Sheet() { return *info->sheet; }
  // The material pane shares its tab group with the scene pane: it comes
  // to the front before it is clicked.
  C3DTessorMaterialTree& Materials() {
    // Activating the pane is skipped when it is already in front, so repeated calls within one
    // statement cost nothing more.
    if (!Window().GetMaterialPane()->IsPaneActive()) {
      Window().ActivatePanel(COptimizerWnd::PANE_MATERIAL, false);
      wintest::Pump();
    }
    return *Window().GetMaterialPane()->GetMaterialTree();
  }
  C3DTessorObjectTree& Objects() { return *Window().GetScenePane()->GetObjectTree(); }
  // The index follows the order of the AddGrid calls: after adding "a" and "b", 0 is a and 1 is b.
  C3DExtObject* Reducible(int i) { return TessorReducibleObject(nodes[size_t(i)]); }
  // The window tells its trees the scene changed, as a command that
  // changes it does.
  void Rebroadcast() {
    // Needed after a test has changed settings directly on the optimizer, bypassing the trees; the
    // expected item states are read only after this.
    Window().SceneChanged(SCENE_CHANGE_REPLACED, nullptr, false);
    wintest::Pump();
  }
  void Compute() {
    Sheet().GetRatioBar().Optimize(0.5);
    // The reduction is not taken as finished when Optimize returns: messages are pumped until the
    // sheet reports the multiresolution mode. From then on the nodes' base objects are expected to
    // be CMultiresolutionObject, which the padlock tests rely on.
    ASSERT_TRUE(wintest::PumpUntil([&] { return Sheet().IsMultiresolutionMode(); }));
    wintest::Pump();
  }

  C3DScene* scene = nullptr;
  CFileNameSpec file;
  std::vector<C3DSceneNode*> nodes;
  // Null until a session starts; TearDown uses this to decide whether there is one to stop.
  _TessorInfo* info = nullptr;
};

// Both trees must also be registered with the window as callback windows. The grid has no lock, so
// its item reads "a:2".
TEST_F(OptimizerPanes, ThePanesAreMadeWithTheirCaptionsAndTrees) {
  AddGrid(L"a", {});
  Open();
  ASSERT_NE(Window().GetScenePane(), nullptr);
  ASSERT_NE(Window().GetMaterialPane(), nullptr);
  EXPECT_EQ(Window().GetScenePane()->GetWindowText(), L"Scene");
  EXPECT_EQ(Window().GetMaterialPane()->GetWindowText(), L"Materials");
  EXPECT_TRUE(Window().IsCallbackWnd(&Objects()));
  EXPECT_TRUE(Window().IsCallbackWnd(&Materials()));
  EXPECT_EQ(Items(Objects()), L"a:2");
  // Closing the file empties both trees.
  Objects().Close();
  Materials().Close();
  EXPECT_EQ(Items(Objects()), L"");
  EXPECT_EQ(Items(Materials()), L"");
}

// The camera is a scene node like the others but gets no item, while the group gets one with its
// grid beneath it. The grid is added by hand because AddGrid offers no parent.
TEST_F(OptimizerPanes, TheSceneTreeShowsGroupsAndReducibleObjectsOnly) {
  auto* group = new C3DSceneNode(new C3DGroup);
  group->SetName(L"group");
  scene->AddNode(nullptr, group, true);
  C3DExtObject* grid = Grid(4);
  auto* inside = new C3DSceneNode(grid);
  inside->SetName(L"inside");
  scene->AddNode(group, inside, true);
  auto* camera = new C3DSceneNode(new C3DCamera);
  camera->SetName(L"camera");
  scene->AddNode(nullptr, camera, true);
  Open();
  EXPECT_EQ(Items(Objects()), L"group:2,inside:2");
}

// The point items by how many of the objects keep their selected or
// unselected points.
TEST_F(OptimizerPanes, ThePointItemsTellWhetherAllSomeOrNoObjectsExcludeThosePoints) {
  // The flag bits set on the first and second object, and the tree text expected for that pair.
  struct Case {
    OPTIMIZE_MODE_WORD a, b;
    const wchar_t* items;
  };
  // Both objects excluding gives 1, one of two gives 3, none gives 2. In the second row a excludes
  // its selected points and b nothing, so the first item is mixed, while no object excludes
  // unselected points and the second item stays 2.
  const Case cases[] = {
      {kSelected, kSelected, L"Exclude Selected Points:1,Exclude Unselected Points:2,Default material:1"},
      {kSelected, 0, L"Exclude Selected Points:3,Exclude Unselected Points:2,Default material:1"},
      {0, kUnselected, L"Exclude Selected Points:2,Exclude Unselected Points:3,Default material:1"},
      {0, 0, L"Exclude Selected Points:2,Exclude Unselected Points:2,Default material:1"},
  };
  AddGrid(L"a", {});
  AddGrid(L"b", {});
  Open();
  for (const Case& c : cases) {
    CSceneOptimizer& optimizer = Sheet().GetOptimizer();
    for (int i = 0; i < 2; ++i) {
      // The same two objects serve every row, so both bits are cleared first; otherwise those of
      // the previous row would carry over into the next.
      optimizer.SetOptimizeMode(Reducible(i), OPTIMIZE_MODE(kSelected | kUnselected), false);
      const OPTIMIZE_MODE_WORD bits = i == 0 ? c.a : c.b;
      if (bits != 0) optimizer.SetOptimizeMode(Reducible(i), OPTIMIZE_MODE(bits), true);
    }
    Rebroadcast();
    EXPECT_EQ(Items(Materials()), c.items) << c.a << " " << c.b;
  }
}

// The two options exclude each other: a click on one must switch the other off in the objects as
// well as in the tree.
TEST_F(OptimizerPanes, CheckingOnePointOptionClearsTheOtherOnEveryObject) {
  AddGrid(L"a", {});
  AddGrid(L"b", {});
  Open();
  for (int i = 0; i < 2; ++i) Sheet().GetOptimizer().SetOptimizeMode(Reducible(i), OPTIMIZE_EXCLUDE_SELECTED, true);
  Rebroadcast();
  ASSERT_EQ(Items(Materials()), L"Exclude Selected Points:1,Exclude Unselected Points:2,Default material:1");
  ClickStateIcon(Materials(), ItemOf(Materials(), L"Exclude Unselected Points"));
  // The mask limits the comparison to the two point bits, whatever else the mode word holds.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Reducible(i)->GetOptimizeMode() & (kSelected | kUnselected), kUnselected);
  // The star shows that clicking the box also selected the item.
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:1*,Default material:1");
  // Clearing it leaves both off.
  ClickStateIcon(Materials(), ItemOf(Materials(), L"Exclude Unselected Points"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Reducible(i)->GetOptimizeMode() & (kSelected | kUnselected), 0u);
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:2*,Default material:1");
}

// An item's state counts only the objects that use the material: iron is on a alone, so it reads 1
// although b has no iron. Wood is on both and left out by b, so it reads 3.
TEST_F(OptimizerPanes, AMaterialExcludedByOneOfItsTwoObjectsIsMixedAndCheckingIncludesItOnBoth) {
  const unsigned int wood = AddMaterial(L"wood");
  const unsigned int iron = AddMaterial(L"iron");
  AddGrid(L"a", {wood, iron});
  AddGrid(L"b", {wood});
  Open();
  // False takes the material out of the reduction, which puts it in the object's excluded list.
  Sheet().GetOptimizer().SelectMaterial(Reducible(1), wood, false);
  Rebroadcast();
  EXPECT_EQ(Items(Materials()),
            L"Exclude Selected Points:2,Exclude Unselected Points:2,wood:3,iron:1");
  // Clicking a mixed item goes to checked, not unchecked, so b's exclusion is lifted and a stays
  // as it was.
  ClickStateIcon(Materials(), ItemOf(Materials(), L"wood"));
  EXPECT_EQ(Reducible(0)->GetExcludedMaterials().IsFound(wood), 0u);
  EXPECT_EQ(Reducible(1)->GetExcludedMaterials().IsFound(wood), 0u);
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:2,wood:1*,iron:1");
  // Unchecking leaves it out of both.
  ClickStateIcon(Materials(), ItemOf(Materials(), L"wood"));
  EXPECT_NE(Reducible(0)->GetExcludedMaterials().IsFound(wood), 0u);
  EXPECT_NE(Reducible(1)->GetExcludedMaterials().IsFound(wood), 0u);
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:2,wood:2*,iron:1");
}

// The exclusion itself must survive the loss of the result, and the tree must still list the same
// items with wood now unchecked. No star is expected here, unlike after clicks made without a
// result.
TEST_F(OptimizerPanes, ExcludingAMaterialAfterAReductionDropsTheResultAndKeepsTheItems) {
  const unsigned int wood = AddMaterial(L"wood");
  AddGrid(L"a", {wood}, 10);
  Open();
  Compute();
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:2,wood:1");
  ClickStateIcon(Materials(), ItemOf(Materials(), L"wood"));
  EXPECT_FALSE(Sheet().IsMultiresolutionMode()) << "a settings change drops the result";
  EXPECT_NE(Reducible(0)->GetExcludedMaterials().IsFound(wood), 0u);
  EXPECT_EQ(Items(Materials()), L"Exclude Selected Points:2,Exclude Unselected Points:2,wood:2");
}

TEST_F(OptimizerPanes, ASceneWithoutReducibleObjectsShowsNoPointItemsAndNoMaterials) {
  AddMaterial(L"wood");
  file = CFileNameSpec(frontendtest::Wide(m_root + "/empty.3dif"), 0);
  // Started directly instead of through Open, because a scene without reducible objects needs the
  // empty-scene flag. The material exists in the scene, but no object uses it, so it is not
  // listed.
  info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_EMPTY_SCENE);
  ASSERT_NE(info, nullptr);
  wintest::Pump();
  EXPECT_EQ(Items(Materials()), L"");
  EXPECT_EQ(Items(Objects()), L"");
}

TEST_F(OptimizerPanes, APadlockShowsALockedLevelAndAClickGivesTheObjectTheGlobalRatio) {
  AddGrid(L"a", {}, 10);
  AddGrid(L"b", {}, 10);
  Open();
  Compute();
  // Taken from the tree's node after the reduction, when the base object is the one that can be
  // replayed at different levels.
  auto* a = dynamic_cast<CMultiresolutionObject*>(
      Objects().GetItemSceneNode(ItemOf(Objects(), L"a"))->GetBaseObject());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Items(Objects()), L"a:2,b:2");
  EXPECT_FALSE(Objects().AnyChecked(false)) << "\"Unlock Optimization\" is disabled";
  // A level of its own for a, as the sheet gives it.
  a->LockRatio(true);
  a->SetObjectRatio(0.2, 0, 17);
  // The lock was set on the object behind the tree's back, so the tree has to be told to read the
  // states again.
  Objects().Resynchronise();
  EXPECT_EQ(Items(Objects()), L"a:1,b:2");
  EXPECT_TRUE(Objects().AnyChecked(false));
  // Checking is the sheet's: a click where no padlock is does nothing but
  // select.
  ClickStateIcon(Objects(), ItemOf(Objects(), L"b"));
  // b is now selected but still unlocked, and a's lock is untouched by a click on another row.
  EXPECT_EQ(Items(Objects()), L"a:1,b:2*");
  // One click on a padlock does two things, both checked below: it removes the lock and moves the
  // object to the ratio of the global slider.
  ClickStateIcon(Objects(), ItemOf(Objects(), L"a"));
  EXPECT_FALSE(a->IsRatioLocked());
  EXPECT_NEAR(a->GetCurrentRatio(), Sheet().GetGlobalSliderRatio(), 0.01) << "to the nearest replayed step";
  EXPECT_EQ(Items(Objects()), L"a:2*,b:2");
}

TEST_F(OptimizerPanes, UnlockOptimizationFreesEveryLockedObject) {
  AddGrid(L"a", {}, 10);
  AddGrid(L"b", {}, 10);
  Open();
  Compute();
  // The menu's two unlock entries, greyed or not.
  auto greyed = [&] {
    CCommandMenu* menu = Objects().BuildRightMenu();
    // An ASSERT would need a function returning void, so the null case is reported and then left
    // by hand.
    EXPECT_NE(menu, nullptr);
    if (menu == nullptr) return std::wstring();
    std::wstring out;
    for (UINT id : {UINT(ID_TESSOR_UNLOCK_SELECTION), UINT(ID_TESSOR_UNLOCK_ALL)})
      out += (::GetMenuState(menu->m_hMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0 ? L"g" : L"e";
    menu->DestroyMenu();
    delete menu;
    return out;
  };
  EXPECT_EQ(greyed(), L"gg");
  std::vector<CMultiresolutionObject*> replayable;
  for (HTREEITEM item = Objects().GetRootItem(); item != nullptr; item = Objects().GetNextItem(item, true)) {
    auto* object = dynamic_cast<CMultiresolutionObject*>(Objects().GetItemSceneNode(item)->GetBaseObject());
    ASSERT_NE(object, nullptr);
    // The lock alone is enough for the padlock; the object's level is not changed here.
    object->LockRatio(true);
    replayable.push_back(object);
  }
  Objects().Resynchronise();
  ASSERT_EQ(Items(Objects()), L"a:1,b:1");
  EXPECT_EQ(greyed(), L"ge") << "nothing selected, something locked";
  // The command is sent straight to the tree without opening the menu on screen.
  ASSERT_TRUE(Objects().OnMenuCommand(ID_TESSOR_UNLOCK_ALL));
  for (CMultiresolutionObject* object : replayable) EXPECT_FALSE(object->IsRatioLocked());
  EXPECT_EQ(Items(Objects()), L"a:2,b:2");
  EXPECT_EQ(Sheet().GetLockStatus(), 2) << "the sheet sees no lock left";
}

TEST_F(OptimizerPanes, SelectionGoesBothWaysBetweenTheSceneTreeAndTheScene) {
  C3DSceneNode* a = AddGrid(L"a", {});
  C3DSceneNode* b = AddGrid(L"b", {});
  Open();
  // From the view: the scene's selection reaches the tree.
  C3DNodeArray picked;
  picked.Add(b);
  // Stands in for a selection made in the view by handing the tree the list of selected nodes.
  Objects().NodeSelectionChanged(picked);
  EXPECT_EQ(Items(Objects()), L"a:2,b:2*") << "in the scene's order";
  // From the tree: a click on a's label selects a alone in the scene.
  RECT label{};
  // TRUE limits the rectangle to the label, so a click at its centre cannot land on the state
  // icon.
  ASSERT_TRUE(Objects().GetItemRect(ItemOf(Objects(), L"a"), &label, TRUE));
  POINT at{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  ::ClientToScreen(Objects().m_hWnd, &at);
  wintest::Click(at);
  wintest::Pump();
  // b was marked in the tree beforehand, so this also shows that a plain click replaces the
  // selection and does not add to it.
  EXPECT_TRUE(a->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_FALSE(b->IsFlagSet(SCENE_NODE_SELECTED));
  EXPECT_EQ(Items(Objects()), L"a:2*,b:2");
}

TEST_F(OptimizerPanes, TooltipsFollowTheKindOfTheItem) {
  const unsigned int wood = AddMaterial(L"wood");
  AddGrid(L"a", {wood});
  Open();
  const CXTString<wchar_t> material = Materials().GetTooltipText(ItemOf(Materials(), L"wood"));
  // A find result of 0 means the text begins with this title; the check after it accepts its
  // phrase anywhere in the text.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(material)).find(L"<b>Exclude material from optimization</b>"), 0u);
  EXPECT_NE(std::wstring(static_cast<const wchar_t*>(material)).find(L"whole scene if no selection"), std::wstring::npos);
  const CXTString<wchar_t> node = Objects().GetTooltipText(ItemOf(Objects(), L"a"));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(node)).find(L"<b>Tweak optimization</b>"), 0u);
}

}  // namespace
