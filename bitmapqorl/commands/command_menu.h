// CCommandMenu: a custom menu bound to a command manager. Items are inserted
// by command id with the command's menu text, greyed or checked as the
// command's state says, and a pick runs the command through the manager's
// frame. AddCommandToMenu places a command in a menu by the menu place of
// its access.
#pragma once

#include "qorltools/framework/custom_menu.h"
#include "qorltools/runtime/hash_map.h"

class CCommandMgr;
class CQorlCommand;

class CCommandMenu : public CCustomMenu {
  DECLARE_DYNCREATE(CCommandMenu)
 public:
  // Made empty by the run-time class: no manager, the large look.
  CCommandMenu() : CCommandMenu(nullptr, true) {}
  CCommandMenu(CCommandMgr* manager, bool large);
  ~CCommandMenu() override;

  void SetCommandMgr(CCommandMgr* manager) { m_manager = manager; }
  CCommandMgr* GetCommandMgr() const { return m_manager; }

  // A menu of this object's own class with its manager and, for a
  // sub-menu, the parent's size.
  CCustomMenu* CreateMenuObject(CCustomMenu* parent) override;

  // Inserts the item of a command at position (0xFFFFFFFF: the end), greyed
  // when the command is disabled; data goes with a pick of the item. False
  // when nothing was inserted: no manager, no such active command with a
  // window id, or a disabled one with onlyIfEnabled.
  bool InsertCommand(unsigned int commandId, unsigned int position, void* data = nullptr) {
    return InsertCommand(commandId, position, false, data);
  }
  bool InsertEnableCommand(unsigned int commandId, unsigned int position, void* data = nullptr) {
    return InsertCommand(commandId, position, true, data);
  }
  bool InsertCommand(unsigned int commandId, unsigned int position, bool onlyIfEnabled, void* data);
  // Inserts an item at its alphabetical place; 0.
  int SortInsertMenuUsingCommandBitmap(unsigned int flags, unsigned long long itemId, const wchar_t* text,
                                       CQorlCommand* command);
  // The data given with the item of a command id; null when none.
  void* GetCommandData(unsigned int commandId) const;

  // With TPM_RETURNCMD in flags: the picked command's id (the picked item
  // id when it is no command), nothing run. Otherwise a picked command runs
  // through the frame, and any other pick is sent to window as WM_COMMAND;
  // the picked item id.
  unsigned TrackPopupMenu(CPoint point, CWnd* window, unsigned flags, int extra) override;
  // Whether the last pick was a command.
  bool WasCommandPicked() const { return m_lastPickWasCommand; }

 private:
  CHashMap<unsigned int, unsigned int, void*> m_data{23};
  CCommandMgr* m_manager = nullptr;
  bool m_lastPickWasCommand = false;
};

// Places a command in the menu by its menu place; 1 when an item was added.
int AddCommandToMenu(CCommandMgr& manager, CQorlCommand* command, CCommandMenu* menu);
// Once every command has its place: in the menu and its sub-menus, a run of
// separators becomes one, none starts or ends a menu, and a sub-menu left
// with nothing but separators (its commands all left out) is taken out.
void TidyCommandMenu(HMENU menu);
// Inserts the item of a command id at position with flags; the next free
// position (position itself when nothing was inserted).
int AddCommandToMenu(CCommandMenu* menu, CCommandMgr* manager, unsigned int commandId, unsigned int position,
                     unsigned int flags);
