/*
 * Implements commands that toggle the viewer's lists, switch full-screen mode and open the render
 * sheet. Their constructors pass ids, shortcut and places to the base class, while the frame does
 * the real work in OnApplyCommand. The frame is fetched anew on each call, and without one the
 * command does nothing and still returns CMD_OK. The list commands take their check mark from the
 * frame in UpdateState, so they keep no shown state of their own.
 */
#include "3dqorl/viewer3d/display_commands.h"

#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "3dqorl/viewer3d/render_sheet.h"
#include "bitmapqorl/commands/command_access.h"
#include "qorltools/framework/notify_dialog.h"

namespace {

constexpr int kToggle = 2;
constexpr unsigned int kFullScreenNotice = 3000;
constexpr unsigned int kNoticeFlags = 1;

}  // namespace

C3DDisplaySceneCommand::C3DDisplaySceneCommand() : C3DSimpleCommand(FCC("VIEW"), FCC("DSSC"), 9603, 9604) {
  GetAccess().SetAccess('L', KEY_VIRTUAL, 0);
  SetPlaces(8, 0);
}

void C3DDisplaySceneCommand::UpdateState() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  SetState(CS_CHECKED, frame != nullptr && frame->AreThumbnailsShown());
}

CommandResult C3DDisplaySceneCommand::OnApplyCommand() {
  // ShowThumbnails runs first, as the argument, and its result becomes the flag's new value, so
  // the flag follows what the toggle returned rather than being flipped on its own.
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->SetFrameFlag(FRAME3D_THUMBNAILS_SHOWN, frame->ShowThumbnails(PANEL_TOGGLE));
  return CMD_OK;
}

C3DShowObjectsCommand::C3DShowObjectsCommand() : C3DSimpleCommand(FCC("VIEW"), FCC("SHOB"), 9605, 9606) {
  SetState(CS_PASSIVE, 1);
  GetAccess().SetAccess('O', KEY_VIRTUAL, 0);
  GetAccess().SetBitmap(9023, 0);
  SetPlaces(8, 0x10000);
}

void C3DShowObjectsCommand::UpdateState() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  // A missing frame gives an unchecked item, because the test for null comes before the panel is
  // asked for.
  SetState(CS_CHECKED, frame != nullptr && frame->IsPanelShown(PANEL3D_OBJECTS));
}

CommandResult C3DShowObjectsCommand::OnApplyCommand() {
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->ShowObjects(kToggle);
  return CMD_OK;
}

C3DShowMaterialsCommand::C3DShowMaterialsCommand() : C3DSimpleCommand(FCC("VIEW"), FCC("SHMA"), 9607, 9608) {
  SetState(CS_PASSIVE, 1);
  GetAccess().SetAccess('M', KEY_VIRTUAL, 0);
  GetAccess().SetBitmap(9025, 0);
  SetPlaces(8, 0x20000);
}

void C3DShowMaterialsCommand::UpdateState() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  SetState(CS_CHECKED, frame != nullptr && frame->IsPanelShown(PANEL3D_MATERIALS));
}

CommandResult C3DShowMaterialsCommand::OnApplyCommand() {
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->ShowMaterials(kToggle);
  return CMD_OK;
}

C3DFullScreenCommand::C3DFullScreenCommand() : C3DSimpleCommand(FCC("VIEW"), FCC("FULL"), 9609, 9610) {
  SetState(CS_PASSIVE, 1);
  GetAccess().SetAccess(VK_TAB, KEY_VIRTUAL, ACCESS_TOOLBAR);
  GetAccess().SetBitmap(7019, 0);
  SetPlaces(8, 5, 8, 0x10003);
}

CommandResult C3DFullScreenCommand::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return CMD_OK;
  frame->ToggleFullScreen();
  // Tested after the toggle, so the notice and the callback belong to entering full screen;
  // leaving it skips both.
  if (frame->IsFullScreen()) {
    CNotifyDlg::ShowDialog(kNoticeFlags, kFullScreenNotice, LoadResourceString(9613, nullptr),
                           LoadResourceString(9614, nullptr));
    frame->AddMessageCallback(&CCommandFrameWnd::CancelFullScreen, nullptr);
  }
  return CMD_OK;
}

C3DPrefsCommand::C3DPrefsCommand() : C3DSimpleCommand(FCC("EDIT"), FCC("PREF"), 9611, 9612) {
  SetState(CS_PASSIVE, 1);
  GetAccess().SetAccess('P', KEY_VIRTUAL | KEY_ALT, ACCESS_TOOLBAR);
  GetAccess().SetBitmap(7029, 0);
  SetPlaces(8, 7, 8, 3);
}

CommandResult C3DPrefsCommand::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  // The sheet works on a particular view, so a frame that has none yet opens no dialog.
  if (frame == nullptr || frame->Get3DView() == nullptr) return CMD_OK;
  CRenderSheet sheet(frame, frame->Get3DView());
  sheet.DoModal();
  return CMD_OK;
}
