/*
 * Describes a toolbar button to the command framework and opens its popup menu of opening and
 * merging commands. The menu holds nothing but command ids, looked up through the frame's command
 * manager, so what each entry does is decided by the commands registered there.
 */
#include "3dqorl/viewer3d/open_group.h"

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kGroup = FCC("3DCO");
// "Open..." and "3D Open file tools".
constexpr unsigned int kNameString = 9615, kHelpString = 9616;
constexpr unsigned int kBitmap = 7017;
// Tracking flag of a command menu: the chosen command runs.
constexpr unsigned int kRunChosen = 0x10000000;

}  // namespace

void C3DOpenGroup::GetCommandInfo(CCommandAccess& access, CommandInfo& info) const {
  info.id = CCommandID(kGroup, kGroup, COMMAND_SIMPLE, FCC("FILE"), FCC("OPGP"), 1);
  info.name = xLoadString(kNameString);
  info.help = xLoadString(kHelpString);
  access.SetBitmap(kBitmap, 0);
  access.SetToolbarPosition(8, 0, 0);
}

int C3DOpenGroup::OnToolbarMenu(CPoint& point) {
  CCommandFrameWnd* frame = GetCommandFrameWnd();
  CCommandMgr* manager = GetCommandMgr();
  // The menu needs the manager to build its entries and the frame to own it while it tracks. The
  // result is 1 on these early exits too, so it does not tell whether a menu was shown.
  if (frame == nullptr || manager == nullptr) return 1;
  CCommandMenu menu(manager, false);
  if (!menu.CreatePopupMenu()) return 1;
  menu.InsertCommand(FCC("OPEN"), 0xFFFFFFFF);
  menu.AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  menu.InsertCommand(FCC("FMRG"), 0xFFFFFFFF);
  menu.InsertCommand(FCC("DMRG"), 0xFFFFFFFF);
  menu.TrackPopupMenu(point, frame, kRunChosen, 0);
  menu.DestroyMenu();
  return 1;
}
