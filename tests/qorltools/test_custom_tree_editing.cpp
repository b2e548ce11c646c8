// The custom tree's editing layer, headless: check states with their
// propagation and refusals, clicks on the boxes, renaming, deleting the
// selection, and drags with their delay, copy and move rules, driven by
// scripted input on the manual clock.
#include <gtest/gtest.h>

#include "tests/qorltools/custom_tree_support.h"

using namespace treetest;

namespace {

// Hides the fixture's Make with one that fills the tree with the sample, so the tests here start
// with seven items bound to nodes.
class TreeEditing : public TreeFixture {
 protected:
  RecordingTree& Make(int mode, DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    return MakeSample(mode, style);
  }
  // Gives each item an explicit unchecked state, so the expected strings start as OOOOOOO, and
  // then drops whatever that recorded.
  RecordingTree& MakeChecked() {
    Make(CUSTOMTREE_CHECK_BOXES);
    tree->CheckAll(TREE_CHECK_UNCHECKED, false);
    tree->Reset();
    return *tree;
  }
  // IsCheck is used as an index into the letters: 1 gives X, 2 gives O, 3 gives M, and 0, an item
  // without a check state, gives a dash. A value outside that range would read past the letters.
  std::wstring Checks() {
    std::wstring out;
    for (HTREEITEM item : AllItems(*tree)) out += L"-XOM"[tree->IsCheck(item)];
    return out;
  }

};

// Items in order: a a1 a11 a2 b b1 c; X checked, O unchecked, M mixed.

TEST_F(TreeEditing, CheckingAParentPropagatesDownAndARefusingChildMarksItsAncestorsMixed) {
  MakeChecked();
  tree->UserCheckItem(I(L"b"), TREE_CHECK_CHECKED);
  EXPECT_EQ(Checks(), L"OOOOXXO");
  // The refusal covers a1 itself and not its branch: a11 is still checked. a1 keeps O although its
  // only child is X, and a becomes M because a1 and a2 differ.
  tree->refuseCheck = {I(L"a1")};
  tree->UserCheckItem(I(L"a"), TREE_CHECK_CHECKED);
  EXPECT_EQ(Checks(), L"MOXXXXO") << "a1 keeps its state, a is mixed";
  // One bracket for each of the two UserCheckItem calls, however many items each of them changed.
  EXPECT_EQ(tree->checkBrackets, 2);
}

TEST_F(TreeEditing, CheckingTheLastUncheckedChildChecksTheParent) {
  MakeChecked();
  // a1 takes a11 down with it, and a turns mixed because a2 is still unchecked. Checking a2 then
  // leaves a with equal children, so it becomes checked.
  tree->UserCheckItem(I(L"a1"), TREE_CHECK_CHECKED);
  EXPECT_EQ(Checks(), L"MXXOOOO");
  tree->UserCheckItem(I(L"a2"), TREE_CHECK_CHECKED);
  EXPECT_EQ(Checks(), L"XXXXOOO");
  tree->UserCheckItem(I(L"b1"), TREE_CHECK_CHECKED);
  EXPECT_EQ(Checks(), L"XXXXXXO");
  tree->UserCheckItem(I(L"a11"), TREE_CHECK_UNCHECKED);
  EXPECT_EQ(Checks(), L"MOOXXXO") << "a1 follows its only child, a sees two states";
}

TEST_F(TreeEditing, BulkChecksVisitCollapsedItemsAndAskPermission) {
  MakeChecked();
  // The items below a are hidden from here on, and the bulk operations must reach them all the
  // same.
  tree->Expand(I(L"a"), TVE_COLLAPSE);
  tree->refuseCheck = {I(L"c")};
  tree->CheckAll(TREE_CHECK_CHECKED, true);
  EXPECT_EQ(Checks(), L"XXXXXXO");
  tree->refuseCheck.clear();
  // Each item flips on its own: the six checked ones go off, and c, which had refused, goes on.
  tree->InvertCheck(false);
  EXPECT_EQ(Checks(), L"OOOOOOX");
  CXArray<CTreeNode*> wanted;
  wanted.Add(nodes[1]);
  wanted.Add(nodes[5]);
  // The listed nodes a1 and b1 get the given state and the remaining items the opposite one.
  // Parents are not recomputed: b ends up checked over its unchecked child b1.
  tree->CheckItems(wanted, TREE_CHECK_UNCHECKED, true);
  EXPECT_EQ(Checks(), L"XOXXXOX");
}

TEST_F(TreeEditing, ClickingTheBoxOfAnUnselectedItemChangesOnlyThatItem) {
  MakeChecked();
  ClickWith(PointOn(*tree, I(L"b1"), TVHT_ONITEMLABEL));
  ClickWith(PointOn(*tree, I(L"c"), TVHT_ONITEMLABEL), {VK_CONTROL});
  EXPECT_EQ(Selected(*tree), L"b1,c");
  // a2 is not part of the selection b1,c, so the click checks a2 alone and moves the selection to
  // it. a turns mixed as the parent of a2.
  ClickWith(PointOn(*tree, I(L"a2"), TVHT_ONITEMSTATEICON));
  EXPECT_EQ(Checks(), L"MOOXOOO");
  EXPECT_EQ(Selected(*tree), L"a2");
}

TEST_F(TreeEditing, ClickingTheBoxOfOneOfSeveralSelectedItemsSetsThemAll) {
  MakeChecked();
  ClickWith(PointOn(*tree, I(L"a2"), TVHT_ONITEMLABEL));
  ClickWith(PointOn(*tree, I(L"c"), TVHT_ONITEMLABEL), {VK_CONTROL});
  // c belongs to the selection, so its new state goes to a2 as well and the selection stays. The
  // second click, on a2, takes both back to unchecked.
  ClickWith(PointOn(*tree, I(L"c"), TVHT_ONITEMSTATEICON));
  EXPECT_EQ(Checks(), L"MOOXOOX");
  EXPECT_EQ(Selected(*tree), L"a2,c");
  ClickWith(PointOn(*tree, I(L"a2"), TVHT_ONITEMSTATEICON));
  EXPECT_EQ(Checks(), L"OOOOOOO");
}

TEST_F(TreeEditing, DeletingTheSelectionSkipsItemsThatWentWithAnAncestor) {
  Make(0);
  // Children are selected before their parents, so a deletion that goes by the order of selection
  // differs from one that goes by the tree.
  for (const wchar_t* text : {L"a11", L"a1", L"a", L"a2", L"b1", L"b"})
    tree->SelectItem(I(text), TREESEL_SELECT, false);
  // a is selected already; setting the state again must not give it a second entry in the
  // selection.
  tree->SetItemState(I(L"a"), TVIS_SELECTED, TVIS_SELECTED);
  tree->UserDeleteSelectedItems(0);
  EXPECT_EQ(ModelNames(model), L"c");
  // No item may be asked about twice. The bounds below leave the order free: two calls if a and b
  // take their branches along, six if each selected item is asked for separately.
  for (size_t i = 0; i < tree->deleteCalls.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(tree->deleteCalls[i], tree->deleteCalls[j]);
  EXPECT_LE(tree->deleteCalls.size(), 6u);
  EXPECT_GE(tree->deleteCalls.size(), 2u);
  EXPECT_EQ(tree->GetSelectedItemsNbr(), 0);
}

// Counts the deletions requested for handles the control no longer knows. The test comes before
// the base call, since that call may remove the item.
class CheckingTree : public RecordingTree {
 public:
  CheckingTree() : RecordingTree(0) {}
  int stale = 0;
  int UserDeleteItem(HTREEITEM item) override {
    TVITEMW t{};
    t.mask = TVIF_HANDLE;
    t.hItem = item;
    if (!GetItem(&t)) ++stale;  // the item is gone already
    return RecordingTree::UserDeleteItem(item);
  }
};

TEST_F(TreeEditing, NoDeletionIsAskedForAnItemAlreadyRemoved) {
  nodes = Build(model, {{-1, L"a"}, {0, L"a1"}, {1, L"a11"}, {0, L"a2"}, {-1, L"b"}, {4, L"b1"}, {-1, L"c"}});
  auto* t = new CheckingTree;
  // The fixture's pointer serves the helpers, while t keeps the derived type, which is needed to
  // read stale.
  tree = t;
  ASSERT_TRUE(t->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 480}, &parent, 7));
  t->AttachTree(&model, 1, 1);
  // Each parent is selected together with its children, so deleting a would leave stale handles
  // for a1, a11 and a2 if they were not skipped.
  t->SelectAll(true);
  t->refuseDelete = {I(L"c")};
  t->UserDeleteSelectedItems(0);
  EXPECT_EQ(t->stale, 0);
  EXPECT_EQ(ModelNames(model), L"c");
  EXPECT_EQ(Selected(*t), L"c") << "a refused item stays";
}

TEST_F(TreeEditing, DeletingWithANeighbourSelectsTheNearestUnselectedAncestor) {
  Make(0);
  tree->SelectItem(I(L"a11"), true);
  tree->SelectItem(I(L"a2"), TREESEL_SELECT, false);
  tree->Reset();
  // a11 and a2 go. The search starts from a11, the first selected item, and climbs to a1, which is
  // not selected itself and therefore survives.
  tree->UserDeleteSelectedItems(1);
  EXPECT_EQ(Selected(*tree), L"a1") << "the parent of a11, the first selected item";
  EXPECT_EQ(ModelNames(model), L"a,a1,b,b1,c");
  ASSERT_EQ(tree->changes.size(), 1u) << "one notification for the whole deletion";
  EXPECT_EQ(tree->changes[0], std::make_pair(I(L"a1"), 1));
  // The Delete key takes the same path with a neighbour: a1 goes and its parent a is selected.
  KeyWith(VK_DELETE);
  EXPECT_EQ(ModelNames(model), L"a,b,b1,c");
  EXPECT_EQ(Selected(*tree), L"a");
  // Read-only mode blocks the key. b stays in the model although it is selected when Delete is
  // pressed.
  tree->SetMode(CUSTOMTREE_READ_ONLY, 1, 0);
  tree->SelectItem(I(L"b"), true);
  KeyWith(VK_DELETE);
  EXPECT_EQ(ModelNames(model), L"a,b,b1,c");
}

TEST_F(TreeEditing, RenamingCallsTheHookOnlyForAChangedText) {
  // Labels can be edited only with TVS_EDITLABELS, which the default style of Make leaves out.
  Make(0, TVS_HASBUTTONS | TVS_EDITLABELS);
  tree->SelectItem(I(L"b"), true);
  KeyWith(VK_F2);
  CEdit* edit = tree->GetEditControl();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(tree->EditItem(I(L"c")), 0) << "one edit at a time";
  // Enter with the text untouched closes the edit, and no rename may be recorded for it.
  KeyWith(VK_RETURN);
  EXPECT_EQ(tree->GetEditControl(), nullptr);
  EXPECT_TRUE(tree->renames.empty());
  ASSERT_EQ(tree->EditItem(I(L"b")), 1);
  ::SetWindowTextW(tree->GetEditControl()->m_hWnd, L"bee");
  KeyWith(VK_RETURN);
  ASSERT_EQ(tree->renames.size(), 1u);
  EXPECT_EQ(tree->renames[0], L"bee");
  // The new text reaches the item, and the item keeps its selection through the rename.
  EXPECT_NE(I(L"bee"), nullptr);
  EXPECT_EQ(Selected(*tree), L"bee");
}

// ---- Drags ----

class DragTest : public TreeEditing {
 protected:
  // Presses on from, waits, moves to to and releases there.
  void Drag(const wchar_t* from, const wchar_t* to, ULONGLONG wait, bool control) {
    const POINT start = PointOn(*tree, I(from), TVHT_ONITEMLABEL);
    POINT end{};
    if (to != nullptr) {
      end = PointOn(*tree, I(to), TVHT_ONITEMLABEL);
    } else {
      // Without a target the drop goes to a client point below the last row, converted to screen
      // coordinates like the points from PointOn.
      end = POINT{30, 420};
      ::ClientToScreen(tree->m_hWnd, &end);
    }
    Press(start, true);
    wintest::Pump();
    // The clock advances between the press and the first move, so wait is the delay the tree
    // measures: 50 is too short for a drag, 100 is enough.
    AdvanceManualClock(wait);
    // A short first move begins the drag near the pressed item; the second one carries it to the
    // target.
    wintest::MoveMouse(POINT{start.x + 8, start.y + 3});
    wintest::Pump();
    wintest::MoveMouse(end);
    wintest::Pump();
    // Control goes down after the moves, just before the release, so copy or move is settled at
    // the drop, and the press itself is a plain one.
    if (control) wintest::Key(VK_CONTROL, true);
    Press(end, false);
    if (control) wintest::Key(VK_CONTROL, false);
    wintest::Pump();
    // Lets timers still pending after the drop run out before the test looks at the tree.
    AdvanceManualClock(1000);
    wintest::Pump();
  }
};

TEST_F(DragTest, ADragStartingTooSoonAfterThePressDoesNotStart) {
  Make(0);
  Drag(L"c", L"b", 50, false);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
}

TEST_F(DragTest, APlainDropMovesAndAControlDropCopies) {
  Make(0);
  Drag(L"c", L"b", 100, false);
  // The list reads the same as before, because c moved from behind b's branch to the end of it.
  // The parent check is what shows the move.
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
  EXPECT_EQ(tree->GetParentItem(I(L"c")), I(L"b"));
  EXPECT_EQ(Selected(*tree), L"c");
  Drag(L"a1", L"c", 100, true);
  // The copy brings the whole branch: a1 and a11 appear again under c while the originals stay
  // under a.
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c,a1,a11");
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
  EXPECT_EQ(tree->GetDropHilightItem(), nullptr);
}

TEST_F(DragTest, ADropOnEmptySpaceGoesToTheTopLevel) {
  Make(0);
  Drag(L"b1", nullptr, 100, false);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,c,b1");
  // A null parent stands for the top level, where b1 was appended after c.
  EXPECT_EQ(tree->GetParentItem(I(L"b1")), nullptr);
}

TEST_F(DragTest, ADropOnOneOfItsOwnDescendantsChangesNothing) {
  Make(0);
  Drag(L"a", L"a11", 100, false);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
  EXPECT_EQ(tree->GetParentItem(I(L"a11")), I(L"a1"));
  Drag(L"a", L"a", 100, false);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
}

TEST_F(DragTest, TheDragTimerEndsADragWhoseButtonWasReleasedElsewhere) {
  Make(0);
  // Starts the drag directly, with no scripted button press. The button is therefore up when the
  // timer looks, and the drag ends without a drop.
  tree->BeginDrag(I(L"b"), CPoint(5, 5));
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_INTERNAL);
  EXPECT_EQ(tree->GetDragItem(), I(L"b"));
  AdvanceManualClock(100);
  wintest::Pump();
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
}

TEST_F(DragTest, DropIsValidRefusesOnlyTheDraggedItemsDescendants) {
  Make(0);
  EXPECT_EQ(tree->DropIsValid(I(L"a"), I(L"a11")), nullptr);
  // The item itself passes this test, although dropping a on a changes nothing in the test above.
  EXPECT_EQ(tree->DropIsValid(I(L"a"), I(L"a")), I(L"a"));
  EXPECT_EQ(tree->DropIsValid(I(L"a1"), I(L"a")), I(L"a"));
  // Null comes back here for a missing target and above for a refused one, so a caller cannot tell
  // the two apart from the result alone.
  EXPECT_EQ(tree->DropIsValid(I(L"a"), nullptr), nullptr);
  EXPECT_EQ(tree->DropIsValid(nullptr, I(L"c")), I(L"c"));
}

}  // namespace
