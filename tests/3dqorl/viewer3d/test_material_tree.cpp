// The material tree pane: the sorted list, hiding materials down to the
// faces and curves that use them, filtering and renaming.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/material.h"

using namespace panetest;

namespace {

// Adds named materials to the pane fixture's scene. The tests create them before Show, then
// compare the whole list as name:state text, where 1 is a shown material and 2 a hidden one.
class MaterialPane : public PaneFixture {
 protected:
  // Returns the id rather than the pointer, because faces, curves and scene lookups refer to
  // materials by id.
  unsigned int Material(const wchar_t* name) {
    unsigned int id = kNoMaterialID;
    C3DMaterial* material = scene->GetMaterials().CreateNewMaterial(id);
    material->SetName(name);
    return id;
  }
  C3DMaterialTree& Tree() { return *frame.Materials(); }
};

}  // namespace

TEST_F(MaterialPane, HidingAMaterialHidesExactlyItsFacesAndItsCurves) {
  const unsigned int red = Material(L"red"), blue = Material(L"blue");
  C3DObject* cube = CreateCubeObject(C3DTPoint<float>(0, 0, 0), 1, 1, 1, false, 0, 0);
  C3DFaceList* faces = cube->GetFaceList();
  ASSERT_EQ(faces->GetSize(), 6);
  // Faces 0, 1 and 4 get red and 2, 3 and 5 get blue, which gives the pattern "hh--h-" once red is
  // hidden. The red faces are not contiguous, so hiding a plain range would not pass.
  for (unsigned int f = 0; f < 6; ++f) faces->SetFaceMaterial(f, f < 2 || f == 4 ? red : blue);
  C3DSceneNode* mesh = Node(nullptr, L"mesh", cube);
  auto* curve = new C3DCurve;
  curve->SetMaterialID(red);
  C3DSceneNode* line = Node(nullptr, L"line", curve);
  Show();
  // Red was created first, yet blue leads: the list is sorted by name.
  EXPECT_EQ(Items(Tree()), L"blue:1,red:1");
  Tree().UserCheckItem(ItemOf(Tree(), L"red"), TREE_CHECK_UNCHECKED);
  EXPECT_TRUE(scene->GetMaterialByID(red)->IsFlagSet(kMaterialHidden));
  std::wstring hidden;
  for (unsigned int f = 0; f < 6; ++f) hidden += (faces->GetFaceFlags(f) & kFaceHiddenByMaterial) ? L'h' : L'-';
  EXPECT_EQ(hidden, L"hh--h-");
  // The batch marks the object changed for the renderer.
  cube->Invalidate(UPDATE_CHANGED, false);
  // Sets the flag on the material directly, past the tree, so the faces follow only when
  // DoCheckStateChange runs.
  scene->GetMaterialByID(blue)->SetFlag(kMaterialHidden, true);
  EXPECT_EQ(Tree().DoCheckStateChange(), 0x10000u);
  EXPECT_TRUE(cube->IsInvalidate(UPDATE_CHANGED));
  // Blue is shown again before the nodes are checked, so that only red is hidden at that point.
  scene->GetMaterialByID(blue)->SetFlag(kMaterialHidden, false);
  Tree().DoCheckStateChange();
  // The mesh stays displayed; the curve drawn with red is hidden.
  EXPECT_FALSE(mesh->IsFlagSet(SCENE_NODE_HIDDEN));
  EXPECT_TRUE(line->IsFlagSet(SCENE_NODE_HIDDEN));
  // Showing every material brings all back.
  Tree().OnSelectAll();
  for (unsigned int f = 0; f < 6; ++f) EXPECT_EQ(faces->GetFaceFlags(f) & kFaceHiddenByMaterial, 0u) << f;
  EXPECT_FALSE(line->IsFlagSet(SCENE_NODE_HIDDEN));
  // Hide all, then invert: shown again.
  Tree().OnSelectNone();
  EXPECT_EQ(Items(Tree()), L"blue:2,red:2");
  Tree().OnSelectInvert();
  EXPECT_EQ(Items(Tree()), L"blue:1,red:1");
}

// Each filter replaces the one before: "glass" empties the list although "st*" had matches, and a
// filter of spaces brings all three materials back.
TEST_F(MaterialPane, FilteringNarrowsTheListAndSpacesCancelIt) {
  Material(L"wood");
  Material(L"steel");
  Material(L"stone");
  Show();
  Tree().FilterTree(L"st*");
  EXPECT_EQ(Items(Tree()), L"steel:1,stone:1");
  Tree().FilterTree(L"glass");
  EXPECT_EQ(Items(Tree()), L"");
  Tree().FilterTree(L"  ");
  EXPECT_FALSE(Tree().IsFilterActive());
  EXPECT_EQ(Items(Tree()), L"steel:1,stone:1,wood:1");
}

TEST_F(MaterialPane, RenamingReachesTheItemThroughTheBroadcastAndKeepsTheOrder) {
  const unsigned int a = Material(L"alpha");
  Material(L"beta");
  Show();
  String name = L"zeta";
  EXPECT_EQ(Tree().UserRenameItem(ItemOf(Tree(), L"alpha"), name), 1);
  EXPECT_EQ(std::wstring(scene->GetMaterialByID(a)->GetName()), L"zeta");
  // The renamed item stays in front of "beta" although it now sorts after it; renaming changes the
  // text in place.
  EXPECT_EQ(Items(Tree()), L"zeta:1,beta:1");
  // A material that went refuses renaming.
  scene->RemoveMaterial(a);
  // The item is still found under its name after its material was removed, so the refusal comes
  // from the missing material, not from a missing item.
  EXPECT_EQ(Tree().UserRenameItem(ItemOf(Tree(), L"zeta"), name), 0);
  // A change of every material rebuilds after the delay.
  frame.SceneChanged(SCENE_CHANGE_MATERIAL, nullptr, false);
  // Has to outlast the rebuild delay, otherwise the stale "zeta" item would still be listed.
  Wait(1000);
  EXPECT_EQ(Items(Tree()), L"beta:1");
}

// With nothing selected, no properties open. Of the three requests made after beta is selected,
// two are expected to open them: the command and the double click on the label, but not the one to
// the right of the item.
TEST_F(MaterialPane, PropertiesOpenForTheSelectedOrDoubleClickedMaterial) {
  Material(L"alpha");
  const unsigned int b = Material(L"beta");
  Show();
  Tree().OnShowProperties();
  EXPECT_TRUE(frame.materialProperties.empty());
  Tree().SelectItem(ItemOf(Tree(), L"beta"), true);
  Tree().OnShowProperties();
  Tree().DoubleClick(ItemOf(Tree(), L"beta"), TVHT_ONITEMRIGHT);
  Tree().DoubleClick(ItemOf(Tree(), L"beta"), TVHT_ONITEMLABEL);
  EXPECT_EQ(frame.materialProperties, (std::vector<unsigned int>{b, b}));
}
