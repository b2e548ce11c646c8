// C3DOpenGroup: the File toolbar's button that gathers the ways of opening
// scenes: opening files, and merging files or folders into the current
// scene.
#pragma once

#include "bitmapqorl/commands/toolbar_group.h"

class C3DOpenGroup : public CToolbarGroupCommand {
 public:
  C3DOpenGroup() = default;
  // 'OPEN', a separator, 'FMRG' and 'DMRG'; the chosen one runs. 1.
  int OnToolbarMenu(CPoint& point) override;
  // '3DCO' 'FILE' 'OPGP', picture 7017 at the File toolbar's start.
  void GetCommandInfo(CCommandAccess& access, CommandInfo& info) const override;
};
