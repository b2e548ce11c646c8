// The undo list: a chain of document states with at most 11 entries.
#include <gtest/gtest.h>

#include "command_test_support.h"

namespace {

using namespace command_test;

// An action that writes its number to a shared log when it is destroyed, so a test can see which
// actions the list deleted and in what order.
class Step : public CUndoAction {
 public:
  Step(int n, std::vector<int>& deleted) : CUndoAction(FCC("STEP"), nullptr, L"Step", 0), n(n), m_deleted(deleted) {}
  ~Step() override { m_deleted.push_back(n); }
  const int n;

 private:
  std::vector<int>& m_deleted;
};

struct UndoList : testing::Test {
  std::vector<int> deleted;  // outlives the list, whose actions log into it
  CUndoCommand list;
  // Step i: undo +i, redo -i.
  void Add(int i) { list.AddUndo(new Step(i, deleted), new Step(-i, deleted)); }
  // A null action reads as 0, a number no step uses. The cast holds because this fixture puts
  // nothing but Step objects in the list.
  int N(CUndoAction* a) { return a != nullptr ? static_cast<Step*>(a)->n : 0; }
};

TEST_F(UndoList, FirstStepMakesTwoStates) {
  Add(1);
  ASSERT_EQ(list.GetSize(), 2);
  // An entry is a state: its undo leads to the state before, its redo to the state after. The
  // first entry therefore has no undo and the last no redo.
  EXPECT_EQ(list.GetEntry(0).undo, nullptr);
  EXPECT_EQ(list.GetEntry(1).redo, nullptr);
  EXPECT_EQ(list.GetPosition(), 1);
  // With 0 the action is only looked at; with 1 the position moves as well.
  EXPECT_EQ(N(list.GetUndo(0)), 1);
  EXPECT_EQ(list.GetPosition(), 1);
  EXPECT_EQ(N(list.GetUndo(1)), 1);
  EXPECT_EQ(list.GetUndo(1), nullptr);
  EXPECT_EQ(N(list.GetRedo(1)), -1);
  EXPECT_EQ(list.GetRedo(1), nullptr);
}

TEST_F(UndoList, ElevenEntriesAtMost) {
  for (int i = 1; i <= 10; ++i) Add(i);
  EXPECT_EQ(list.GetSize(), 11);
  Add(11);
  EXPECT_EQ(list.GetSize(), 11);
  EXPECT_EQ(deleted, std::vector<int>{-1});  // the oldest entry went
  int steps = 0;
  // Undoing hands out 11 down to 2 and stops at the first entry. The undo of step 1 was not
  // deleted with the oldest entry, yet it is not offered.
  for (int expected = 11; list.GetUndo(0) != nullptr; --expected, ++steps) EXPECT_EQ(N(list.GetUndo(1)), expected);
  EXPECT_EQ(steps, 10);
  for (int expected = -2; list.GetRedo(0) != nullptr; --expected) EXPECT_EQ(N(list.GetRedo(1)), expected);
  EXPECT_EQ(list.GetPosition(), 10);
}

TEST_F(UndoList, AStepAfterUndoingDiscardsTheRedoneStates) {
  for (int i = 1; i <= 4; ++i) Add(i);
  list.GetUndo(1);
  list.GetUndo(1);
  Add(5);
  // The entries of states 4 and 3 go, newest first, then the redo of the
  // current entry.
  EXPECT_EQ(deleted, (std::vector<int>{4, 3, -4, -3}));
  // States 0, 1 and 2 stay, and step 5 adds the fourth entry.
  ASSERT_EQ(list.GetSize(), 4);
  EXPECT_EQ(N(list.GetEntry(2).redo), -5);
  EXPECT_EQ(N(list.GetUndo(1)), 5);
  EXPECT_EQ(N(list.GetRedo(0)), -5);

  // After undoing everything the whole list starts again.
  deleted.clear();
  while (list.GetUndo(1) != nullptr) {
  }
  Add(6);
  // Undo and redo of steps 1, 2 and 5.
  EXPECT_EQ(deleted.size(), 6u);  // the six actions of the four entries
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_EQ(N(list.GetEntry(0).redo), -6);
}

TEST_F(UndoList, LockedListStoresNothing) {
  list.Lock();
  list.Lock();
  EXPECT_EQ(list.CanStore(), 0);
  // These live on the stack, so the test relies on a locked list not taking ownership of them.
  Step undo(1, deleted), redo(-1, deleted);
  list.AddUndo(&undo, &redo);
  EXPECT_EQ(list.GetSize(), 0);
  // Locks are counted: after two calls of Lock, one Unlock is not enough.
  list.Unlock();
  EXPECT_EQ(list.CanStore(), 0);
  list.Unlock();
  EXPECT_EQ(list.CanStore(), 1);
}

TEST_F(UndoList, SavedMarkersAroundAState) {
  for (int i = 1; i <= 3; ++i) Add(i);
  list.GetUndo(1);  // at state 2
  CUndoAction *undo = nullptr, *redo = nullptr;
  // Gives the two actions that lead into a state, not out of it: state 2 is reached by undoing
  // step 3 or redoing step 2. With -1 the same is asked for state 1.
  list.GetInitialDocumentUndoRedo(0, undo, redo);
  EXPECT_EQ(N(undo), 3);
  EXPECT_EQ(N(redo), -2);
  list.GetInitialDocumentUndoRedo(-1, undo, redo);
  EXPECT_EQ(N(undo), 2);
  EXPECT_EQ(N(redo), -1);
}

TEST(UndoAction, NamesAndIdsComeFromTheCommand) {
  TestCommand command("SIMP", 12, L"&Blur");
  command.GetCustomData().SetUInt(FCC("RADI"), 3);
  // An empty name falls back to the command's own, while the redo below keeps the one it is given.
  CUndoAction* undo = CCommandUndo::CreateUndoCommand(&command, String(), UNDO_KEEPS_DOCUMENT);
  CUndoAction* redo = CCommandUndo::CreateRedoCommand(&command, String(L"Again"), 0);
  EXPECT_EQ(Text(undo->GetName()), L"&Blur");
  EXPECT_EQ(Text(redo->GetName()), L"Again");
  EXPECT_EQ(undo->GetCommandInfo().GetID(), 12u);
  EXPECT_EQ(undo->GetType(), int(FCC("COUN")));
  // UNDO_STEP is added to the flags passed in.
  EXPECT_EQ(undo->GetFlags(), UNDO_KEEPS_DOCUMENT | UNDO_STEP);
  EXPECT_EQ(redo->GetFlags(), unsigned(REDO_STEP));
  EXPECT_EQ(undo->IsDocumentModified(), 0);
  EXPECT_EQ(redo->IsDocumentModified(), 1);
  unsigned int radius = 0;
  EXPECT_TRUE(static_cast<CCommandUndo*>(undo)->GetData().GetUInt(FCC("RADI"), radius));
  EXPECT_EQ(radius, 3u);
  const CUndoAction plain(FCC("PLAI"), nullptr, L"Plain", 0);
  EXPECT_EQ(plain.GetCommandInfo().GetVersion(), 1u);
  EXPECT_EQ(plain.GetCommandInfo().GetID(), 0u);
  // No list took these two actions, so the test deletes them.
  delete undo;
  delete redo;
}

}  // namespace
