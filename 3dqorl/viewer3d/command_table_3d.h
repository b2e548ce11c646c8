// The identities of the 3D viewer's commands: for each command id its
// kind, category, name, help text, shortcut, access options, state bits,
// pictures and menu and toolbar places, as the command's constructor sets
// them; and C3DTableCommand, the base of the viewer commands that take
// their identity from that table.
#pragma once

#include "3dqorl/viewer3d/command_3d.h"

// One row; options -1 and places of kind 0 are not set.
struct Command3DRow {
  unsigned int kind;
  unsigned int category;
  unsigned int id;
  const wchar_t* name;
  const wchar_t* help;
  unsigned int key;
  unsigned int modifiers;
  int options;
  unsigned int stateOn;
  unsigned int stateOff;
  unsigned int bitmap;
  unsigned int toolbarBitmap;
  unsigned int menuKind;
  int menuPosition;
  unsigned int toolbarKind;
  int toolbarPosition;
};

// The row of a command id; null for an id of no viewer command here.
const Command3DRow* Find3DCommandRow(unsigned int id);
// The group and module of every viewer command.
inline constexpr unsigned int COMMAND3D_GROUP = FCC("3DCO");

class C3DTableCommand : public C3DCommand {
 public:
  // Takes the row's identity, texts and access; an id without a row
  // gives an empty identity of that id.
  explicit C3DTableCommand(unsigned int id);

  CXTString<wchar_t> GetName() const override;
  CCommandID GetCommandID() const override;
  // Kind 1: the help text.
  int OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) override;

 protected:
  const Command3DRow* Row() const { return m_row; }
  unsigned int Id() const { return m_id; }

 private:
  unsigned int m_id;
  const Command3DRow* m_row;
};

class CCommandMenu;
class CCustomMenu;

// A new popup command menu of the command's manager; with a title the
// entries go into an owner-drawn sub-menu of that title, which *entries
// receives (the menu itself otherwise).
CCommandMenu* New3DCommandMenu(C3DCommand* command, const wchar_t* title, CCustomMenu** entries);
// Shows the built menu in the frame's menu at position, in place of the
// command's own entry, until the menu closes.
void Add3DDynamicMenu(C3DCommand* command, CCustomMenu* menu, unsigned int position, CCommandMenu* built);
