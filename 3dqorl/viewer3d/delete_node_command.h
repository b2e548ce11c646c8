// DELN: deletes the selected nodes of the frame's scene with their
// subtrees, or the nodes of a list of 64-bit ids given when opening.
#pragma once

#include "3dqorl/viewer3d/command_table_3d.h"
#include "qorltools/runtime/xarray.h"

class C3DDeleteNodeCommand : public C3DTableCommand {
 public:
  C3DDeleteNodeCommand() : C3DTableCommand(FCC("DELN")) {}
  CommandResult OnOpenCommand(unsigned int& flags, void* data) override;
  CommandResult OnApplyCommand() override;

 private:
  CXArray<unsigned long long>* m_ids = nullptr;
};
