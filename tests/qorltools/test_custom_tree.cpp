// The custom tree control, headless: the model binding with its order and
// refusals, the selection set that mirrors the selected state, the mouse
// and keyboard selection tables, driven by scripted input on the manual
// clock.
#include <gtest/gtest.h>

#include <random>

#include "tests/qorltools/custom_tree_support.h"

using namespace treetest;

namespace {

using CustomTree = TreeFixture;

// Joins the item texts with commas in the order AllItems returns them. The separator depends on
// out being empty, so a first item with an empty text would also leave out the comma after it.
std::wstring Texts(CCustomTree& tree) {
  std::wstring out;
  for (HTREEITEM item : AllItems(tree)) out += (out.empty() ? L"" : L",") + tree.GetItemText(item);
  return out;
}

// ---- Model binding ----

TEST_F(CustomTree, UnsortedAttachShowsSiblingsReversedAndSortedAttachInOrder) {
  // Each pair is the parent's index in this list and the name, with -1 for the top level: b2 and
  // b1 hang under entry 0, which is b.
  Build(model, {{-1, L"b"}, {-1, L"c"}, {-1, L"a"}, {0, L"b2"}, {0, L"b1"}});
  Make(0).AttachTree(&model, 1, 0);
  // With the last argument 0 each sibling list comes out back to front: b,c,a shows as a,c,b, and
  // the children b2,b1 as b1,b2.
  EXPECT_EQ(Texts(*tree), L"a,c,b,b1,b2");
  tree->AttachTree(&model, 1, 1);  // the same model again: nothing of it is deleted
  EXPECT_EQ(Texts(*tree), L"a,b,b1,b2,c");
  // Sorting concerns the control alone; the model still holds its nodes in the order they were
  // built.
  EXPECT_EQ(ModelNames(model), L"b,b2,b1,c,a");
  // The path through the model is root, first child b, its first child b2, then the right sibling
  // b1. It shows that the item carries the model's own node.
  EXPECT_EQ(tree->GetItemNode(I(L"b1")), model.GetRoot()->GetChild()->GetChild()->GetRight());
}

// Refuses nodes by name through the virtual hook that AttachTree consults. The static cast has no
// check, so this tree may be bound just to models whose nodes are NamedNode.
class RefusingTree : public RecordingTree {
 public:
  RefusingTree() : RecordingTree(0) {}
  bool CanAddNode(CTreeNode* node) override { return static_cast<NamedNode*>(node)->Name() != L"hidden"; }
};

TEST_F(CustomTree, ARefusedNodeLeavesItsChildrenUnderTheAcceptedAncestor) {
  // hidden is entry 1, so x and y are its children, while z is a direct child of top. Refusing
  // hidden must lift x and y by one level and leave z where it is.
  Build(model, {{-1, L"top"}, {0, L"hidden"}, {1, L"x"}, {1, L"y"}, {0, L"z"}});
  tree = new RefusingTree;
  ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 300}, &parent, 7));
  tree->AttachTree(&model, 1, 1);
  HTREEITEM top = I(L"top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(I(L"hidden"), nullptr);
  EXPECT_EQ(tree->GetParentItem(I(L"x")), top);
  EXPECT_EQ(tree->GetParentItem(I(L"y")), top);
  EXPECT_EQ(tree->GetParentItem(I(L"z")), top);
  EXPECT_EQ(tree->GetNextSiblingItem(top), nullptr) << "nothing climbs above the accepted ancestor";
}

TEST_F(CustomTree, DeletingItemsDeletesTheirNodesUnlessAskedToKeepThem) {
  MakeSample(0);
  // With false the items of a1 and a11 go but their nodes stay, so the model still lists seven
  // names. The call with true below takes b's node and its child b1 as well.
  EXPECT_TRUE(tree->DeleteItem(I(L"a1"), false));
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
  EXPECT_TRUE(tree->DeleteItem(I(L"b"), true));
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,c");
  // Refreshing a node that has no item builds its path.
  HTREEITEM a11 = tree->UpdateItem(nodes[2], true);
  // nodes[2] is a11, whose item went together with a1's. UpdateItem with true has to create a1's
  // item again first, since a11 needs it as its parent.
  ASSERT_NE(a11, nullptr);
  EXPECT_EQ(Text(*tree, tree->GetParentItem(a11)), L"a1");
  // Now that the item exists, the same handle comes back and no second item is made for the node.
  EXPECT_EQ(tree->UpdateItem(nodes[2], false), a11);
  tree->DeleteAllItems(true);
  EXPECT_EQ(ModelNames(model), L"");
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 0);
  tree->DetachTree(0);
  EXPECT_EQ(tree->GetTree(), nullptr);
}

TEST_F(CustomTree, NavigationWalksCollapsedBranchesAndFindsSelectedNeighbours) {
  MakeSample(0);
  tree->Expand(I(L"a"), TVE_COLLAPSE);
  // The visible rows are a, b, c after the collapse, yet a step from a2 or a11 still follows the
  // full tree order a,a1,a11,a2,b,b1,c.
  EXPECT_EQ(Text(*tree, tree->GetNextItem(I(L"a2"), true)), L"b");
  EXPECT_EQ(Text(*tree, tree->GetNextItem(I(L"a11"), true)), L"a2");
  EXPECT_EQ(Text(*tree, tree->GetPrevItem(I(L"b"))), L"a2");
  EXPECT_EQ(Text(*tree, tree->GetPrevItem(I(L"a2"))), L"a11");
  EXPECT_EQ(Text(*tree, tree->GetLastItem(nullptr)), L"c");
  // With false the count covers all descendants, a1, a11 and a2; with true it covers the direct
  // children, a1 and a2.
  EXPECT_EQ(tree->GetChildCount(I(L"a"), false), 3);
  EXPECT_EQ(tree->GetChildCount(I(L"a"), true), 2);
  tree->SelectItem(I(L"a1"), TREESEL_SELECT, false);
  EXPECT_EQ(Text(*tree, tree->GetPrevSelectedItem(I(L"a2"), true)), L"a1");
  EXPECT_EQ(Text(*tree, tree->GetNextSelectedItem(I(L"a"), false)), L"a1");
  EXPECT_EQ(Text(*tree, tree->GetFirstSelectedItem()), L"a1");
  // A null start does not mean "from the beginning" here; GetFirstSelectedItem serves that
  // purpose.
  EXPECT_EQ(tree->GetNextSelectedItem(nullptr, false), nullptr);
}

// ---- The selection mirror ----

TEST_F(CustomTree, TheSelectionSetFollowsEveryWayTheSelectedStateChanges) {
  MakeSample(0);
  // The fixed seed gives the same sequence on each run, so the step and op printed by a failure
  // can be reproduced.
  std::mt19937 random(81);
  int inserted = 0;
  for (int step = 0; step < 600; ++step) {
    // The list is taken afresh in each step, because the step before may have deleted items and
    // left old handles invalid.
    std::vector<HTREEITEM> items = AllItems(*tree);
    const int op = int(random() % 10);
    // The test for an empty list also prevents a remainder by zero. The cases that need an item
    // skip their work when it is null.
    HTREEITEM item = items.empty() ? nullptr : items[random() % items.size()];
    switch (op) {
      case 0:
      case 1:
      case 2: if (item) tree->SetItemState(item, (random() % 2) ? TVIS_SELECTED : 0, TVIS_SELECTED); break;
      case 3:
      // One call in four passes null, which takes the caret away and is one more way for the
      // selected state to change.
      case 4: tree->Select(random() % 4 == 0 ? nullptr : item, TVGN_CARET); break;
      case 5: if (item) tree->DeleteItem(item, true); break;
      // The extra draw makes a full clear rare, about one step in eighty; otherwise the tree would
      // seldom grow large enough to test much.
      case 6: if (random() % 8 == 0) tree->DeleteAllItems(true); break;
      case 7: if (item) tree->Expand(item, TVE_TOGGLE); break;
      // Ops 8 and 9 insert an item directly into the control. No node is attached to it, so the
      // later deletions also meet items without one.
      default: {
        TVINSERTSTRUCTW in{};
        // The && binds tighter than the ?:, so an empty tree, where item is null, gets its new
        // item at the root.
        in.hParent = item != nullptr && random() % 2 ? item : TVI_ROOT;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT | TVIF_STATE;
        // The string is a named local because the struct holds a bare pointer into it, which must
        // stay valid until InsertItem returns.
        const std::wstring text = L"n" + std::to_wstring(++inserted);
        in.item.pszText = const_cast<LPWSTR>(text.c_str());
        // Half of the items arrive already selected. That state comes with the insertion and not
        // through a later state change, so the set has to pick it up there too.
        in.item.state = random() % 2 ? TVIS_SELECTED : 0;
        in.item.stateMask = TVIS_SELECTED;
        tree->InsertItem(&in);
        break;
      }
    }
    // The simple model: the items whose state says selected.
    int selected = 0;
    // Recounts from the control's own state bits, independently of the set. A mismatch stops the
    // test at the first bad step, before later operations blur the cause.
    for (HTREEITEM at : AllItems(*tree)) {
      const bool state = tree->GetItemState(at, TVIS_SELECTED) != 0;
      selected += state;
      ASSERT_EQ(tree->IsItemSelected(at), state) << "step " << step << " op " << op;
    }
    ASSERT_EQ(tree->GetSelectedItemsNbr(), selected) << "step " << step;
    ASSERT_EQ(int(tree->GetSelectedCount()), selected);
  }
}

TEST_F(CustomTree, DeletingAllItemsEmptiesTheSetAndNullClearsEverything) {
  MakeSample(0);
  tree->SelectAll(true);
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 7);
  // A null item with true clears the selection, the caret and the anchor, as the next three checks
  // show. The caret is read through the base class, past any override.
  tree->SelectItem(nullptr, true);
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 0);
  EXPECT_EQ(tree->CTreeCtrl::GetSelectedItem(), nullptr);
  EXPECT_EQ(tree->GetAnchorItem(), nullptr);
  // Inverting an empty selection selects all seven items, which gives DeleteAllItems a full set to
  // empty.
  tree->InvertSelection();
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 7);
  tree->DeleteAllItems(false);
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 0);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c") << "the nodes were kept";
}

TEST_F(CustomTree, BatchChangesAreReportedOnceWhenTheOutermostBracketCloses) {
  MakeSample(0);
  // Building the sample may already have recorded changes, so the counters start from zero here.
  tree->Reset();
  tree->BeginMultiSelection();
  // Inside the bracket a, a1, a11 and a2 become selected, then the call for c replaces them all.
  // The report must describe the final state and not these steps.
  tree->SelectItem(I(L"a"), TREESEL_SELECT | TREESEL_ALL_DESCENDANTS, false);
  tree->SelectItem(I(L"c"), true);
  EXPECT_EQ(tree->multiChanges, 0);
  EXPECT_TRUE(tree->changes.empty());
  tree->EndMultiSelection();
  EXPECT_EQ(tree->multiChanges, 0) << "only c is left selected";
  ASSERT_EQ(tree->changes.size(), 1u);
  // A result of one selected item is reported as a single change with that item, not as a multiple
  // change; the SelectAll below gives the opposite case.
  EXPECT_EQ(tree->changes[0], std::make_pair(I(L"c"), 1));
  tree->Reset();
  tree->SelectAll(true);
  EXPECT_EQ(tree->multiChanges, 1);
  EXPECT_TRUE(tree->changes.empty());
}

// ---- Mouse and keyboard selection ----

struct ClickCase {
  // One row of the table: the clicks are made in order, each with its keys held down, and selected
  // is the expected comma-separated selection in tree order.
  const char* name;
  int mode;
  std::vector<std::pair<const wchar_t*, std::vector<UINT>>> clicks;
  const wchar_t* selected;
};

TEST_F(CustomTree, ClicksWithShiftAndControlFollowTheTable) {
  // Ranges follow the visible order a,a1,a11,a2,b,b1,c: a click on a11 and a shift click on b give
  // a11,a2,b. Each row names the mode it needs, and the rows in pairs, such as those on keeping
  // one item, differ in the mode alone.
  const std::vector<ClickCase> cases = {
      {"plain click selects one", 0, {{L"a1", {}}, {L"b", {}}}, L"b"},
      {"control adds and removes", 0, {{L"a1", {}}, {L"b", {VK_CONTROL}}, {L"c", {VK_CONTROL}}, {L"b", {VK_CONTROL}}},
       L"a1,c"},
      {"shift selects the visible range", 0, {{L"a11", {}}, {L"b", {VK_SHIFT}}}, L"a11,a2,b"},
      {"shift range upwards", 0, {{L"b1", {}}, {L"a2", {VK_SHIFT}}}, L"a2,b,b1"},
      {"shift without anchor selects only the item", 0, {{L"a2", {VK_SHIFT}}}, L"a2"},
      {"keep one keeps the only item", CUSTOMTREE_KEEP_ONE, {{L"c", {}}, {L"c", {VK_CONTROL}}}, L"c"},
      {"without keep one the last item goes", 0, {{L"c", {}}, {L"c", {VK_CONTROL}}}, L""},
      {"subtree selection takes the branch", CUSTOMTREE_SUBTREE_SELECTION, {{L"a", {}}}, L"a,a1,a11,a2"},
      {"subtree shift runs over siblings", CUSTOMTREE_SUBTREE_SELECTION, {{L"a", {}}, {L"c", {VK_SHIFT}}},
       L"a,a1,a11,a2,b,b1,c"},
      {"subtree control elsewhere starts anew", CUSTOMTREE_SUBTREE_SELECTION, {{L"a", {}}, {L"b1", {VK_CONTROL}}},
       L"b1"},
      {"single selection keeps the caret only", CUSTOMTREE_SINGLE_SELECTION, {{L"a", {}}, {L"c", {VK_CONTROL}}}, L"c"},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one model, so the nodes of the previous row must go before the sample is
    // built again.
    model.DeleteAll(true);
    MakeSample(c.mode);
    for (const auto& [text, keys] : c.clicks) ClickWith(Label(text), keys);
    EXPECT_EQ(Selected(*tree), c.selected);
    delete tree;
    // The pointer is cleared at once so that the freed tree is not reached through the fixture.
    tree = nullptr;
  }
}

TEST_F(CustomTree, ShiftArrowsExtendFromTheAnchorAndPlainArrowsMoveIt) {
  // The anchor stays on a1 while shift moves the caret down to a2 and back up to a11, so the range
  // grows and then shrinks. The plain Down starts from the caret at a11 and takes the anchor along
  // to a2.
  MakeSample(0);
  ClickWith(Label(L"a1"));
  KeyWith(VK_DOWN, {VK_SHIFT});
  KeyWith(VK_DOWN, {VK_SHIFT});
  EXPECT_EQ(Selected(*tree), L"a1,a11,a2");
  KeyWith(VK_UP, {VK_SHIFT});
  EXPECT_EQ(Selected(*tree), L"a1,a11");
  KeyWith(VK_DOWN);
  EXPECT_EQ(Selected(*tree), L"a2");
  EXPECT_EQ(tree->GetAnchorItem(), I(L"a2"));
  // Control with Space toggles the caret item, which was selected and so goes off; the caret stays
  // on a2, and the plain Space selects it again.
  KeyWith(VK_SPACE, {VK_CONTROL});
  EXPECT_EQ(Selected(*tree), L"");
  KeyWith(VK_SPACE);
  EXPECT_EQ(Selected(*tree), L"a2");
}

TEST_F(CustomTree, ExpandingASelectedParentInSubtreeModeSelectsItsNewChildren) {
  MakeSample(CUSTOMTREE_SUBTREE_SELECTION);
  // b is collapsed before it is selected, so b1 is not taken along at first. The expansion then
  // has to add it.
  tree->Expand(I(L"b"), TVE_COLLAPSE);
  tree->SelectItem(I(L"b"), true);
  EXPECT_EQ(Selected(*tree), L"b");
  tree->Expand(I(L"b"), TVE_EXPAND);
  EXPECT_EQ(Selected(*tree), L"b,b1");
}

TEST_F(CustomTree, AClickOnEmptySpaceClearsOnlyWhenTheModeAsks) {
  MakeSample(CUSTOMTREE_EMPTY_CLICK_CLEARS);
  ClickWith(Label(L"b"));
  // A client point far below the seven rows; it is converted because the scripted mouse works in
  // screen coordinates.
  POINT empty{20, 400};
  ::ClientToScreen(tree->m_hWnd, &empty);
  ClickWith(empty);
  EXPECT_EQ(Selected(*tree), L"");
  EXPECT_EQ(tree->GetAnchorItem(), nullptr);
  // The two zeros switch the named bit off, after which the same click leaves b selected.
  tree->SetMode(CUSTOMTREE_EMPTY_CLICK_CLEARS, 0, 0);
  ClickWith(Label(L"b"));
  ClickWith(empty);
  EXPECT_EQ(Selected(*tree), L"b");
}

TEST_F(CustomTree, SetModeTouchesOnlyTheLowerBits) {
  RecordingTree& t = Make(CUSTOMTREE_SINGLE_SELECTION | CUSTOMTREE_KEEP_ONE);
  // CUSTOMTREE_MENU_SHOWING is passed in as well but must not show up in GetMode, while the check
  // box bit is added to the two already set.
  t.SetMode(CUSTOMTREE_MENU_SHOWING | CUSTOMTREE_CHECK_BOXES, 1, 0);
  EXPECT_EQ(t.GetMode(), unsigned(CUSTOMTREE_SINGLE_SELECTION | CUSTOMTREE_KEEP_ONE | CUSTOMTREE_CHECK_BOXES));
  // With a last argument of 1 the given bits replace the earlier ones; with 0 above they were
  // merged in.
  t.SetMode(CUSTOMTREE_SUBTREE_SELECTION, 1, 1);
  EXPECT_EQ(t.GetMode(), unsigned(CUSTOMTREE_SUBTREE_SELECTION));
}

TEST_F(CustomTree, TheImageListsComeFromTheLibrarysPictures) {
  RecordingTree& t = Make(CUSTOMTREE_CHECK_BOXES);
  // These counts are the baseline: the failed SetItemIcon and the successful replacement below
  // must both leave three item pictures.
  EXPECT_EQ(t.GetItemImageList().GetImageCount(), 3);
  EXPECT_EQ(t.GetStateImageList().GetImageCount(), 4);
  EXPECT_EQ(t.GetImageList(TVSIL_NORMAL), t.GetItemImageList().GetSafeHandle());
  EXPECT_EQ(t.GetImageList(TVSIL_STATE), t.GetStateImageList().GetSafeHandle());
  EXPECT_FALSE(t.SetItemIcon(4999)) << "no such picture";
  EXPECT_EQ(t.GetItemImageList().GetImageCount(), 3);
  EXPECT_TRUE(t.SetCloseFolderIcon(5004));
  EXPECT_EQ(t.GetItemImageList().GetImageCount(), 3) << "the old picture was replaced";
}

}  // namespace
