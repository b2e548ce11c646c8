// Undo records: CUndoAction (one undo or redo step), CCommandUndo (a step
// that keeps a copy of a command's parameters) and CUndoCommand, the bounded
// list of {undo, redo} pairs of a frame with its current position.
//
// The list is a chain of document states: entry i stands for state i, its
// undo leads back to state i - 1 and its redo on to state i + 1. Entry 0 has
// no usable undo and the last entry no redo. At most 11 entries (10 undoable
// steps) are kept, the oldest going first. The list owns every action in it.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmapqorl/commands/command_id.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xstring.h"

class CQorlCommand;

inline constexpr unsigned int UNDO_STEP = 0x1;
inline constexpr unsigned int REDO_STEP = 0x2;
inline constexpr unsigned int UNDO_KEEPS_DOCUMENT = 0x10;  // the step does not modify the document

class CUndoAction {
 public:
  // The name is the command's when empty; the id is the command's.
  CUndoAction(unsigned int type, CQorlCommand* command, const CXTString<wchar_t>& name, unsigned int flags);
  CUndoAction(const CUndoAction&) = default;
  CUndoAction& operator=(const CUndoAction&) = default;
  virtual ~CUndoAction() = default;

  int GetType() const { return static_cast<int>(m_type); }
  CXTString<wchar_t> GetName() const { return m_name; }
  CCommandID GetCommandInfo() const { return m_commandId; }
  CQorlCommand* GetCommand() const { return m_command; }
  unsigned int GetFlags() const { return m_flags; }
  int IsDocumentModified() const { return (m_flags & UNDO_KEEPS_DOCUMENT) ? 0 : 1; }

 private:
  CQorlCommand* m_command;
  uint32_t m_type;
  uint32_t m_flags;
  CXTString<wchar_t> m_name;
  CCommandID m_commandId;
};

class CCommandUndo : public CUndoAction {
 public:
  static constexpr unsigned int kType = FCC("COUN");

  // A step holding the command's parameters as they are now.
  CCommandUndo(CQorlCommand* command, const CXTString<wchar_t>& name, unsigned int flags);
  CCommandUndo(const CCommandUndo&) = default;
  CCommandUndo& operator=(const CCommandUndo&) = default;
  ~CCommandUndo() override = default;

  static CUndoAction* CreateUndoCommand(CQorlCommand* command, CXTString<wchar_t> name, unsigned int flags);
  static CUndoAction* CreateRedoCommand(CQorlCommand* command, CXTString<wchar_t> name, unsigned int flags);
  CCustomData& GetData() { return m_parameters; }

 private:
  CCustomData m_parameters;
};

struct UndoRedoCommand {
  CUndoAction* undo;
  CUndoAction* redo;
};
static_assert(sizeof(UndoRedoCommand) == 16);

class CUndoCommand {
 public:
  static constexpr int kMaxEntries = 11;

  CUndoCommand() = default;
  CUndoCommand(const CUndoCommand&) = delete;
  CUndoCommand& operator=(const CUndoCommand&) = delete;
  ~CUndoCommand() { Clear(); }

  // Stores a step and takes both actions over; nothing while locked (the
  // actions stay with the caller).
  void AddUndo(CUndoAction* undo, CUndoAction* redo);
  CUndoAction* GetUndo(int move);
  CUndoAction* GetRedo(int move);
  // The two actions that lead into state current + offset.
  void GetInitialDocumentUndoRedo(int offset, CUndoAction*& undo, CUndoAction*& redo) const;
  void Clear();
  // Deletes the actions of one entry and removes it; the position stays.
  void ClearUndo(int index);
  void Lock() { ++m_lockCount; }
  void Unlock() { --m_lockCount; }
  int CanStore() const { return m_lockCount == 0 ? 1 : 0; }

  int GetSize() const { return static_cast<int>(m_entries.size()); }
  int GetPosition() const { return m_position; }
  const UndoRedoCommand& GetEntry(int index) const;

 private:
  std::vector<UndoRedoCommand> m_entries;
  int m_lockCount = 0;
  int m_position = -1;
};
