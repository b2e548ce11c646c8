/*
 * Ties the section-plane commands to C3DSectionPlaneEdit, which does the work on the view. Opening
 * the placing command creates an edit, mouse moves feed it drags, and closing the command ends it.
 * The display switch has no edit of its own and does nothing while the placing command is active.
 */
#include "3dqorl/viewer3d/section_commands.h"

#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/cursor_resources.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"

void C3DCreateSectionPlane::UpdateState() { Enable(C3DSectionPlaneEdit::IsEnabled(GetView())); }

CommandResult C3DCreateSectionPlane::OnOpenCommand(unsigned int&, void*) {
  C3DView* view = GetView();
  // Refused before m_edit is created, so the mouse and close handlers find it null and do nothing.
  if (!C3DSectionPlaneEdit::IsEnabled(view)) return static_cast<CommandResult>(C3DSectionPlaneEdit::RESULT_REFUSED);
  m_edit = std::make_unique<C3DSectionPlaneEdit>(view);
  return static_cast<CommandResult>(m_edit->Open());
}

CommandResult C3DCreateSectionPlane::OnCloseCommand() {
  // The view may have changed its renderer since opening; the edit is then dropped without being
  // closed.
  if (m_edit != nullptr && C3DSectionPlaneEdit::IsEnabled(GetView())) m_edit->Close();
  m_edit.reset();
  return CMD_OK;
}

// The high bit of the key state means the button is down: the pan cursor shows while a middle drag
// would move the plane.
int C3DCreateSectionPlane::SetCursor(const CPoint&) {
  ::SetCursor(LoadViewerCursor((::GetKeyState(VK_MBUTTON) & 0x8000) != 0 ? IDC_VIEWER_PAN : IDC_VIEWER_FREE));
  return 1;
}

void C3DCreateSectionPlane::OnMouseMove(unsigned int, const CPoint& point) {
  CCommandMgr* manager = GetCommandMgr();
  if (manager == nullptr || m_edit == nullptr) return;
  // Drag gets the step since the previous mouse position, not since the press, because the plane
  // adds up each step.
  const CPoint last = manager->GetPrevMousePos();
  if ((point.x == last.x && point.y == last.y) || !manager->IsClick() || manager->IsStaticClick()) return;
  m_edit->Drag(manager->IsSingleClick(), last, point);
}

// Passes the wheel to the SELC command, so it acts as it does there while a plane is being placed;
// 0 if that command is not found.
int C3DCreateSectionPlane::OnMouseWheel(unsigned int flags, short delta, CPoint point) {
  CCommandMgr* manager = GetCommandMgr();
  CQorlCommand* select = manager != nullptr ? manager->GetCommandById(FCC("SELC")) : nullptr;
  return select != nullptr ? select->OnMouseWheel(flags, delta, point) : 0;
}

int C3DCreateSectionPlane::OnGetHelp(HelpInfo kind, CXTString<wchar_t>& text) {
  if (kind == HELP_DESCRIPTION) {
    text = L"Set the cutting plane position";
    return 1;
  }
  if (kind == HELP_HINT) return C3DTableCommand::OnGetHelp(HELP_DESCRIPTION, text);
  return 0;
}

void C3DDisplaySection::UpdateState() {
  const C3DView* view = GetView();
  Enable(C3DSectionPlaneEdit::IsEnabled(view));
  // The check mark follows the view's flag, so it also appears when opening an edit has switched
  // the section on.
  SetState(CS_CHECKED, view != nullptr && (view->GetViewFlags() & GLVIEW_SECTION) != 0);
}

// The placing command counts as editing both when it is current and when it waits on the stack
// under another command.
CommandResult C3DDisplaySection::OnApplyCommand() {
  CCommandMgr* manager = GetCommandMgr();
  bool editing = manager != nullptr && manager->GetCurrentCommand() != nullptr &&
                 manager->GetCurrentCommand()->GetID() == FCC("SCPL");
  for (int i = 0; manager != nullptr && i < manager->GetStackedCommandNbr(); ++i)
    if (CQorlCommand* stacked = manager->GetStackedCommand(i); stacked != nullptr && stacked->GetID() == FCC("SCPL"))
      editing = true;
  return static_cast<CommandResult>(C3DSectionPlaneEdit::ToggleDisplay(GetView(), editing));
}

int C3DSectionGroup::OnToolbarMenu(CPoint& point) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return 1;
  CCommandMenu* menu = New3DCommandMenu(this, nullptr, nullptr);
  menu->InsertCommand(FCC("SCPL"), 0xFFFFFFFF);
  menu->InsertCommand(FCC("SHSC"), 0xFFFFFFFF);
  menu->TrackPopupMenu(point, frame, 0x10000000, 0);
  menu->DestroyMenu();
  // The menu object belongs to this method, so it is deleted after its window menu is destroyed.
  delete menu;
  return 1;
}
