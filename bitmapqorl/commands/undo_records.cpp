/*
 * Captures a command's id, name and parameters in undo and redo actions, and keeps these in one
 * list that a position moves along. AddUndo splits a pair over two neighbouring entries: the redo
 * goes into the current one, the undo into a new one after it. GetUndo and GetRedo hand out
 * pointers the list still owns, so a later AddUndo or Clear may delete them.
 */
#include "bitmapqorl/commands/undo_records.h"

#include "bitmapqorl/commands/qorl_command.h"
#include "qorltools/runtime/xexception.h"

CUndoAction::CUndoAction(unsigned int type, CQorlCommand* command, const CXTString<wchar_t>& name, unsigned int flags)
    : m_command(command), m_type(type), m_flags(flags), m_name(name) {
  if (command == nullptr) return;
  m_commandId = command->GetCommandID();
  if (m_name.IsEmpty()) m_name = command->GetName();
}

CCommandUndo::CCommandUndo(CQorlCommand* command, const CXTString<wchar_t>& name, unsigned int flags)
    : CUndoAction(kType, command, name, flags) {
  if (command != nullptr) command->GetParameters(m_parameters);
}

CUndoAction* CCommandUndo::CreateUndoCommand(CQorlCommand* command, CXTString<wchar_t> name, unsigned int flags) {
  return new CCommandUndo(command, name, flags | UNDO_STEP);
}

CUndoAction* CCommandUndo::CreateRedoCommand(CQorlCommand* command, CXTString<wchar_t> name, unsigned int flags) {
  return new CCommandUndo(command, name, flags | REDO_STEP);
}

const UndoRedoCommand& CUndoCommand::GetEntry(int index) const {
  if (index < 0 || index >= GetSize()) XThrowException<CXInvalidArgException>();
  return m_entries[static_cast<size_t>(index)];
}

void CUndoCommand::AddUndo(CUndoAction* undo, CUndoAction* redo) {
  if (m_lockCount > 0) return;
  int n = GetSize();
  // Storing after an undo drops the states ahead. With 5 entries and position 2, entries 4 and 3
  // go, then entry 2's redo, which led to state 3. At position 0 the whole list starts afresh.
  if (m_position < n - 1) {
    if (m_position <= 0) {
      Clear();
      n = 0;
    } else {
      while (n > m_position + 1) ClearUndo(--n);
      UndoRedoCommand& current = m_entries[static_cast<size_t>(m_position)];
      delete current.redo;
      current.redo = nullptr;
    }
  }
  // The first step makes two entries, {null, redo} and {undo, null}, and ends at position 1.
  if (n == 0) {
    m_entries.push_back({nullptr, redo});
    m_position = 0;
  } else {
    m_entries[static_cast<size_t>(m_position)].redo = redo;
  }
  m_entries.push_back({undo, nullptr});
  ++m_position;
  // A twelfth entry pushes out entry 0. The others shift down by one, so the position goes from 11
  // to 10 to stay on the same state.
  if (GetSize() > kMaxEntries) {
    ClearUndo(0);
    --m_position;
  }
}

CUndoAction* CUndoCommand::GetUndo(int move) {
  if (m_position < 1) return nullptr;
  CUndoAction* action = m_entries[static_cast<size_t>(m_position)].undo;
  if (move) --m_position;
  return action;
}

CUndoAction* CUndoCommand::GetRedo(int move) {
  if (m_entries.empty() || m_position >= GetSize() - 1 || m_position < 0) return nullptr;
  CUndoAction* action = m_entries[static_cast<size_t>(m_position)].redo;
  if (move) ++m_position;
  return action;
}

void CUndoCommand::GetInitialDocumentUndoRedo(int offset, CUndoAction*& undo, CUndoAction*& redo) const {
  undo = redo = nullptr;
  if (m_entries.empty()) return;
  // At position 3 with offset -1, s is 2: the redo comes from entry 1, the undo from entry 3.
  const int s = m_position + offset;
  if (s - 1 >= 0 && s - 1 < GetSize()) redo = m_entries[static_cast<size_t>(s - 1)].redo;
  if (s + 1 >= 0 && s + 1 < GetSize()) undo = m_entries[static_cast<size_t>(s + 1)].undo;
}

void CUndoCommand::Clear() {
  for (size_t i = m_entries.size(); i-- > 0;) {
    delete m_entries[i].undo;
    delete m_entries[i].redo;
  }
  m_entries.clear();
  m_position = -1;
}

void CUndoCommand::ClearUndo(int index) {
  if (index < 0 || index >= GetSize()) XThrowException<CXInvalidArgException>();
  const auto at = m_entries.begin() + index;
  delete at->undo;
  delete at->redo;
  m_entries.erase(at);
}
