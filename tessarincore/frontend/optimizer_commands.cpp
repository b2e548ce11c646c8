/*
 * Implements the optimizer window's own commands: saving, toggling the constraint display and
 * toggling tooltips. Each command finds its target when it runs, going from the command's frame
 * window to the optimizer window and on to its settings sheet, and the two sheet commands cope
 * with either being absent. Saving takes two steps, where opening the command decides which scene
 * is written and applying it asks for a file and writes. The toggles keep no state of their own;
 * their check marks are read back from the sheet or the tooltip class.
 */
#include "tessarincore/frontend/optimizer_commands.h"

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/commands/command_menu.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"

namespace {

// The first three parts shared by the identifiers of these commands; the parts that follow tell
// the commands apart.
constexpr unsigned int kGroup = FCC("3DCO");
constexpr unsigned int kModule = FCC("TSCM");
constexpr unsigned int kClass = FCC("SIMP");
// Results of the save.
constexpr CommandResult kCancelled = static_cast<CommandResult>(11);
constexpr CommandResult kFailed = static_cast<CommandResult>(7);
// "An error occurred when saving the scene..."
constexpr unsigned int kSaveFailedString = 9270;
// The file kinds of the save dialog: 3D scenes.
constexpr int kSceneFiles = 0x4000;
constexpr unsigned long long kSaveFlags = 0x40000000ull;
// Menu tracking option of the toolbar menu.
constexpr unsigned int kTrackOption = 0x10000000;

}  // namespace

// ---- base

COptimizerWnd* C3DTessorCommand::GetOptimizerWnd() const {
  // The cast yields null when the frame is some other kind of window, and GetSheet passes that
  // null on to its callers.
  return dynamic_cast<COptimizerWnd*>(GetCommandFrameWnd());
}

CTessorSheet* C3DTessorCommand::GetSheet() const {
  const COptimizerWnd* window = GetOptimizerWnd();
  return window != nullptr ? window->GetTessorSheet() : nullptr;
}

int C3DTessorCommand::HelpText(HelpInfo type, unsigned int stringId, CXTString<wchar_t>& text) const {
  // For other kinds of help the text is left untouched and 0 is returned.
  if (type != HELP_DESCRIPTION) return 0;
  text = xLoadString(stringId);
  return 1;
}

CXTString<wchar_t> C3DTessorCommand::Name(unsigned int stringId) const { return xLoadString(stringId); }

// ---- Save As

C3DTessorSaveAs::C3DTessorSaveAs() {
  SetState(CS_PASSIVE, 1);
  CCommandAccess access('S', 0x203, 0x2C0);
  access.SetMenuPosition(4, 0x10000, 0);
  access.SetBitmap(7018, 0);
  access.SetToolbarPosition(8, 0x10000, 0);
  SetAccess(access);
}

CCommandID C3DTessorSaveAs::GetCommandID() const {
  return CCommandID(kGroup, kModule, kClass, FCC("FILE"), FCC("TSSA"), 1);
}

void C3DTessorSaveAs::UpdateState() { Enable(1); }

CommandResult C3DTessorSaveAs::OnOpenCommand(unsigned int&, void* data) {
  // Set afresh at each opening, so OnApplyCommand does not act on the choice of an earlier run.
  m_keepSource = data != nullptr;
  return CMD_OK;
}

CommandResult C3DTessorSaveAs::OnApplyCommand() {
  COptimizerWnd* window = GetOptimizerWnd();
  CTessorSheet* sheet = GetSheet();
  if (window == nullptr || sheet == nullptr) return CMD3D_NO_SCENE;
  const C3DScene* current = window->GetCurrentScene();
  C3DIo io(current != nullptr ? current->GetFilename() : window->GetCurrentFile(), 0, window);
  // The file is asked for before a scene is fetched, so cancelling makes no copy and leaves
  // nothing to release.
  if (!io.FileDialogBox(kSceneFiles, false)) return kCancelled;
  CSceneOptimizer& optimizer = sheet->GetOptimizer();
  // A multiresolution scene is written in its frozen form; without one the source scene is
  // written.
  unsigned int flags = optimizer.HasMultiresolutionScene() ? CSceneOptimizer::SCENE_FROZEN : CSceneOptimizer::SCENE_SOURCE;
  if (!m_keepSource) flags |= CSceneOptimizer::SCENE_COPY;
  C3DScene* scene = optimizer.GetScene(flags);
  const bool saved = scene != nullptr && io.Save(true, scene, nullptr, kSaveFlags);
  // Only the copy belongs to this method, and it is deleted whether or not the save succeeded.
  // Without SCENE_COPY the scene is still the optimizer's and must not be deleted here.
  if (scene != nullptr && !m_keepSource) DeleteMe(scene);
  if (!saved) {
    window->SetHelp(kSaveFailedString, 1);
    return kFailed;
  }
  // Reached only after a successful save, so a cancelled or failed one does not mark the document
  // as saved.
  window->DocumentSaved();
  return CMD_OK;
}

int C3DTessorSaveAs::OnToolbarMenu(CPoint& at) {
  CCommandMenu menu(GetCommandMgr(), false);
  if (!menu.CreatePopupMenu()) return 1;
  // The code must equal the last code in GetCommandID above, or the menu entry no longer refers to
  // this command.
  menu.InsertCommand(FCC("TSSA"), 0xFFFFFFFFu);
  menu.InsertCommand(FCC("SAVB"), 0xFFFFFFFFu);
  menu.TrackPopupMenu(at, GetCommandFrameWnd(), kTrackOption, 0);
  menu.DestroyMenu();
  return 1;
}

// ---- Display Constraints

C3DTessorShowConstraint::C3DTessorShowConstraint() {
  CCommandAccess access(0, 0, 0x50);
  access.SetBitmap(3001, 0);
  access.SetToolbarPosition(8, 0, 0);
  SetAccess(access);
}

CCommandID C3DTessorShowConstraint::GetCommandID() const {
  return CCommandID(kGroup, kModule, kClass, FCC("TSCM"), FCC("CTRS"), 1);
}

void C3DTessorShowConstraint::UpdateState() {
  const CTessorSheet* sheet = GetSheet();
  SetState(CS_CHECKED, sheet != nullptr && sheet->GetDisplayMode() == 1);
}

CommandResult C3DTessorShowConstraint::OnApplyCommand() {
  // Mode 0 becomes 1 and every other mode becomes 0, so a mode of 2 would also go to 0. Without a
  // sheet nothing happens and the result is still CMD_OK.
  if (CTessorSheet* sheet = GetSheet()) sheet->ChangeDisplayMode(sheet->GetDisplayMode() == 0 ? 1 : 0, true);
  return CMD_OK;
}

// ---- Activate Tooltips

C3DNoTooltip::C3DNoTooltip() {
  SetState(CS_PASSIVE, 1);
  CCommandAccess access;
  access.SetMenuPosition(8, 4, 0);
  SetAccess(access);
}

CCommandID C3DNoTooltip::GetCommandID() const {
  return CCommandID(kGroup, kModule, kClass, FCC("VIEW"), FCC("TSTT"), 1);
}

void C3DNoTooltip::UpdateState() { SetState(CS_CHECKED, CCustomToolTip::IsTooltipsEnabled()); }

CommandResult C3DNoTooltip::OnApplyCommand() {
  // The switch belongs to the tooltip class rather than to this command or its window.
  CCustomToolTip::EnableTooltips(!CCustomToolTip::IsTooltipsEnabled());
  return CMD_OK;
}
