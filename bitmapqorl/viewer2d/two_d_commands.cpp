/*
 * Builds the viewer's commands from a table and carries out its tools, view switches and help. A
 * command's constructor finds its row by four-character id and applies the shortcut, places and
 * initial state; the creation function then hands the finished objects to the caller in a fixed
 * order. When a command runs, it looks up its viewer afresh and passes the work to that viewer or
 * its view, so a command without a viewer does nothing or shows as unchecked. The switches
 * themselves live in the viewer, and the UpdateState methods read them back from there.
 */
#include "bitmapqorl/viewer2d/two_d_commands.h"

#include <iterator>

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/notify_dialog2.h"
#include "bitmapqorl/viewer2d/two_d_resources.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_styles.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int S = FCC("SIMP"), I = FCC("INTE");
constexpr unsigned int V = KEY_VIRTUAL, SH = KEY_SHIFT, CT = KEY_CONTROL, AL = KEY_ALT;
constexpr unsigned int T = ACCESS_TOOLBAR;
// Virtual keys of the numeric pad.
constexpr unsigned int K_NUM0 = 96, K_ADD = 107, K_SUBTRACT = 109, K_DECIMAL = 110;

// In the viewer's order of creation. Places of kind 0 are not set.
const Command2DRow kRows[] = {
    {S, FCC("FILE"), FCC("OPEN"), IDS_2D_OPEN, IDS_2D_OPEN_HELP, 'O', V | CT, T, 4, 0, 0, 4, 0, 7017, 0},
    {S, FCC("FILE"), FCC("SAVE"), IDS_2D_SAVE, IDS_2D_SAVE_HELP, 'S', V | CT, 0, 4, 0x10000, 0, 0, 0, 7018, 0},
    {S, FCC("FILE"), FCC("SAVA"), IDS_2D_SAVE_AS, IDS_2D_SAVE_AS_HELP, 'S', V | CT | SH, 0, 8, 0x10001, 0, 0, 0, 0, 0},
    {S, FCC("FILE"), FCC("CLOS"), IDS_2D_CLOSE, IDS_2D_CLOSE_HELP, VK_F4, V | AL, 0, 8, 4, 0, 0, 0, 0, 0},
    {I, FCC("VWTO"), FCC("MOVE"), IDS_2D_MOVE, IDS_2D_MOVE_HELP, 'M', V, T, 8, 0x10002, 0, 0, 0, 7009,
     CS_PASSIVE | CS_LAST_COMMAND},
    {I, FCC("VWTO"), FCC("ZOOM"), IDS_2D_ZOOM, IDS_2D_ZOOM_HELP, K_ADD, V | CT, T, 8, 3, 0, 0, 0, 7045,
     CS_PASSIVE | CS_LAST_COMMAND | CS_NO_RIGHT_MENU},
    {S, FCC("VIEW"), FCC("ZOI2"), IDS_2D_ZOOM_IN, IDS_2D_ZOOM_IN_HELP, K_ADD, V, 0, 8, 0x20003, 0, 0, 0, 7046,
     CS_PASSIVE},
    {S, FCC("VIEW"), FCC("ZOO2"), IDS_2D_ZOOM_OUT, IDS_2D_ZOOM_OUT_HELP, K_SUBTRACT, V, 0, 8, 0x30003, 0, 0, 0, 7047,
     CS_PASSIVE},
    {S, FCC("VIEW"), FCC("ZOAU"), IDS_2D_FIT, IDS_2D_FIT_HELP, K_NUM0, V, 0, 8, 0x30004, 0, 0, 0, 7002, CS_PASSIVE},
    {S, FCC("VIEW"), FCC("ZOLK"), IDS_2D_LOCK_ZOOM, IDS_2D_LOCK_ZOOM_HELP, K_DECIMAL, V | CT, 0, 8, 0x10004, 0, 0, 0, 0,
     CS_PASSIVE},
    {S, FCC("VIEW"), FCC("ZORS"), IDS_2D_ACTUAL_SIZE, IDS_2D_ACTUAL_SIZE_HELP, K_DECIMAL, V, 0, 8, 0x20004, 0, 0, 0,
     7001, CS_PASSIVE},
    {S, FCC("VIEW"), FCC("FULL"), IDS_2D_FULL_SCREEN, IDS_2D_FULL_SCREEN_HELP, VK_TAB, V, T, 8, 6, 0, 8, 0x10003, 7019,
     CS_PASSIVE},
    {S, FCC("VIEW"), FCC("DSLY"), IDS_2D_IMAGES_LIST, IDS_2D_IMAGES_LIST_HELP, 'L', V, T, 8, 0, 0, 8, 0x10000, 7010,
     CS_PASSIVE},
    {S, FCC("VIEW"), FCC("ZOAP"), IDS_2D_AUTO_FIT, IDS_2D_AUTO_FIT_HELP, K_NUM0, V | AL, 0, 8, 4, 0, 0, 0, 0,
     CS_PASSIVE},
    {S, FCC("EDIT"), FCC("UNDO"), IDS_2D_UNDO, IDS_2D_UNDO_HELP, 'Z', V | CT, 0, 4, 0x20000, 0, 0, 0, 0,
     CS_NAME_CAN_CHANGE | CS_CANCELS_CURRENT},
    {S, FCC("EDIT"), FCC("REDO"), IDS_2D_REDO, IDS_2D_REDO_HELP, 'Y', V | CT, 0, 4, 0x30000, 1, 0, 0, 0,
     CS_NAME_CAN_CHANGE | CS_CANCELS_CURRENT},
    {S, FCC("EDIT"), FCC("COPY"), IDS_2D_COPY, IDS_2D_COPY_HELP, 'C', V | CT, 0, 4, 0x50000, 0, 0, 0, 7012,
     CS_CANCELS_CURRENT},
    {S, FCC("EDIT"), FCC("PAST"), IDS_2D_PASTE, IDS_2D_PASTE_HELP, 'V', V | CT, 0, 4, 0x60000, 1, 0, 0, 7028,
     CS_CANCELS_CURRENT},
    {S, FCC("EDIT"), FCC("OPTI"), 0, IDS_2D_OPTIONS_HELP, 'O', V, T, 4, 0, 1, 8, 3, 7026,
     CS_NAME_CAN_CHANGE | CS_PASSIVE},
    {S, FCC("FILE"), FCC("PRNT"), IDS_2D_PRINT, IDS_2D_PRINT_HELP, 'P', V | CT, T, 8, 2, 0, 8, 1, 7033, 0},
    {S, FCC("HELP"), FCC("2HLP"), IDS_2D_HELP, IDS_2D_HELP_HELP, VK_F1, V, 0, 4, 0, 0, 0, 0, 7020, CS_PASSIVE},
    {S, FCC("HELP"), FCC("2HPO"), IDS_2D_HELP_ON, IDS_2D_HELP_ON_HELP, VK_F1, V | SH, 0, 4, 0x10000, 0, 0, 0, 0, 0},
    {S, FCC("VIEW"), FCC("PLVD"), IDS_2D_PLAY_VIDEO, IDS_2D_PLAY_VIDEO_HELP, VK_SPACE, V | CT, T, 8, 0x20001, 0, 8,
     0x30000, 7005, 0},
    {S, FCC("VIEW"), FCC("SWAH"), IDS_2D_SHOW_ALPHA, IDS_2D_SHOW_ALPHA_HELP, 'A', V | CT, T, 8, 5, 0, 8, 0, 7011,
     CS_PASSIVE},
};

// Null when the command has no frame or its frame is not a C2DFrameViewer, so each caller tests
// the result before using it.
C2DFrameViewer* ViewerOf(const CQorlCommand& command) {
  return dynamic_cast<C2DFrameViewer*>(command.GetCommandFrameWnd());
}

// Copies one table row into the command's access data. A menu or toolbar kind of 0 leaves that
// place untouched: the save row, with toolbar kind 0, gets a menu position but no toolbar
// position. A state of 0 likewise leaves the command's state as its base class set it.
void ApplyRow(CQorlCommand& command, const Command2DRow& row) {
  CCommandAccess& access = command.GetAccess();
  access.SetAccess(row.key, row.modifiers, row.options);
  if (row.menuKind != 0) access.SetMenuPosition(row.menuKind, row.menuPosition, row.menuSeparator);
  if (row.toolbarKind != 0) access.SetToolbarPosition(row.toolbarKind, row.toolbarPosition, 0);
  access.SetBitmap(row.bitmap, 0);
  if (row.state != 0) command.SetState(row.state, 1);
}

// Loads the cursor of the tool, the system's when the library has none.
void ShowCursor(unsigned int id, LPCWSTR fallback) {
  HCURSOR cursor = ::LoadCursorW(Viewer2DResourceModule(), MAKEINTRESOURCEW(WORD(id)));
  ::SetCursor(cursor != nullptr ? cursor : ::LoadCursorW(nullptr, fallback));
}

}  // namespace

// A linear search that returns the first match, so ids must stay unique in the table. The result
// points into a static array and stays valid for the whole run, which lets every command keep it
// without owning it.
const Command2DRow* Find2DCommandRow(unsigned int id) {
  for (const Command2DRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

// Ownership of each new object passes to add. The order follows the table, except that the save
// group, which is no C2DCommand and has no row, comes between open and save. A new command needs
// both a row and a line here.
void Create2DViewerCommands(void (*add)(CQorlCommand* command, void* user), void* user) {
  add(new C2DOpen, user);
  add(new C2DSaveGroup, user);
  add(new C2DSave, user);
  add(new C2DSaveAs, user);
  add(new C2DCloseViewer, user);
  add(new C2DMoveCommand, user);
  add(new C2DZoomCommand, user);
  add(new C2DZoomInCommand2, user);
  add(new C2DZoomOutCommand2, user);
  add(new C2DAutoZoom, user);
  add(new C2DLockZoom, user);
  add(new C2DResetZoomCommand, user);
  add(new C2DFullScreenCommand, user);
  add(new C2DDisplayLayerCommand, user);
  add(new C2DAutoZoomPrefsCommand, user);
  add(new C2DUndo, user);
  add(new C2DRedo, user);
  add(new C2DCopy, user);
  add(new C2DPaste, user);
  add(new C2DCommandOptions, user);
  add(new C2DPrint, user);
  add(new C2DHelp, user);
  add(new C2DHelpOn, user);
  add(new C2DPlayVideo, user);
  add(new C2DDisplayAlphaCommand, user);
}

// --- the base ---------------------------------------------------------------------

C2DCommand::C2DCommand(unsigned int id) : m_nameId(0), m_row(Find2DCommandRow(id)) {
  Viewer2DResourceModule();
  if (m_row == nullptr) return;
  m_nameId = m_row->name;
  ApplyRow(*this, *m_row);
  // The zoom steps also answer to the characters of the main keyboard.
  if (id == FCC("ZOI2")) GetAccess().AddKeyAccess('+', 0);
  if (id == FCC("ZOO2")) GetAccess().AddKeyAccess('-', 0);
}

// The text is loaded at each call from m_nameId, not from the row. The id 0 means no fixed name,
// as in the OPTI row, whose class builds its own name.
String C2DCommand::GetName() const { return m_nameId != 0 ? LoadResourceString(m_nameId, nullptr) : String(); }

// COMMAND2D_GROUP fills both the group and the module place, so viewer commands differ only by
// class, category and id.
CCommandID C2DCommand::GetCommandID() const {
  if (m_row == nullptr) return CCommandID();
  return CCommandID(COMMAND2D_GROUP, COMMAND2D_GROUP, m_row->commandClass, m_row->category, m_row->id, 1);
}

// Returns 0 for a kind it does not answer and 1 when text has been filled; on 0 the text is left
// unchanged.
int C2DCommand::OnGetHelp(HelpInfo kind, String& text) {
  if (kind != HELP_DESCRIPTION || m_row == nullptr) return 0;
  text = LoadResourceString(m_row->help, nullptr);
  return 1;
}

// --- the move tool ----------------------------------------------------------------

int C2DMoveCommand::OnLButtonDown(unsigned int, const CPoint& point) {
  m_last = point;
  m_dragging = 1;
  return 1;
}

void C2DMoveCommand::OnMouseMove(unsigned int, const CPoint& point) {
  // GetKeyState is negative while the key is down, so zero or more means the button has been
  // released. The class handles no button-up message, so this is where a drag ends, even when the
  // release happened outside the window.
  if (::GetKeyState(int(VK_LBUTTON)) >= 0) {
    m_dragging = 0;
    return;
  }
  // The button may be down because of a press that this tool never received; such a move must not
  // scroll from a stale point.
  if (m_dragging == 0) return;
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer != nullptr && viewer->GetView() != nullptr) {
    // The difference is old point minus new: a drag from x 100 to x 130 gives -30, so the scroll
    // offset runs against the mouse movement.
    CSize delta(m_last.x - point.x, m_last.y - point.y);
    viewer->GetView()->Scroll(delta);
  }
  // Advancing the point makes each move scroll only by its own step; otherwise the earlier
  // distance would be added again every time.
  m_last = point;
}

int C2DMoveCommand::SetCursor(const CPoint&) {
  ShowCursor(IDC_2D_MOVE_CURSOR, IDC_SIZEALL);
  return 1;
}

// The tool is enabled only while the view's window exists and has at least one scroll bar style.
// The window handle is tested first because GetStyle needs a real window.
void C2DMoveCommand::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  const C2DView* view = viewer != nullptr ? viewer->GetView() : nullptr;
  const bool scrolls = view != nullptr && view->m_hWnd != nullptr && (view->GetStyle() & (WS_HSCROLL | WS_VSCROLL)) != 0;
  SetState(CS_ENABLED, scrolls);
  const CCommandMgr* manager = GetCommandMgr();
  const CQorlCommand* current = manager != nullptr ? manager->GetCurrentCommand() : nullptr;
  // The check mark compares ids rather than pointers, so it shows for whichever MOVE command the
  // manager holds as current.
  SetState(CS_CHECKED, current != nullptr && current->GetID() == FCC("MOVE"));
}

// --- the zoom tool and steps ------------------------------------------------------

int C2DZoomCommand::OnLButtonDown(unsigned int, const CPoint& point) {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr || viewer->GetView() == nullptr) return 1;
  viewer->CancelFastDrawMode();
  CQorlCoord& coord = viewer->GetView()->GetCoord();
  CRect rect;
  // The tracker runs until the button is released and answers false when no rectangle was drawn,
  // which is the plain click.
  if (!coord.DoRubberBandTracker(rect, point, 0, 1.0f)) {
    CPoint doc = point;
    // ZoomAndCenter takes its centre in document coordinates, so the clicked client point is
    // converted in a copy first.
    coord.ClientToDoc(doc);
    viewer->ZoomAndCenter(coord.GetDefaultRatio(TRUE), doc);
  } else if (rect.Width() > 5 || rect.Height() > 5) {
    viewer->ZoomOnRect(rect);
  }
  return 1;
}

// The counterpart of the left click: the same conversion and centring, but with the default ratio
// asked for in the other direction. There is no rectangle gesture on this button.
int C2DZoomCommand::OnRButtonDown(unsigned int, const CPoint& point) {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr || viewer->GetView() == nullptr) return 1;
  CQorlCoord& coord = viewer->GetView()->GetCoord();
  CPoint doc = point;
  coord.ClientToDoc(doc);
  viewer->ZoomAndCenter(coord.GetDefaultRatio(FALSE), doc);
  return 1;
}

int C2DZoomCommand::SetCursor(const CPoint&) {
  ShowCursor(IDC_2D_ZOOM_CURSOR, IDC_CROSS);
  return 1;
}

// For the key help, the general text is fetched first and the tool's own mouse and key notes are
// appended to it; other kinds go to the base class.
int C2DZoomCommand::OnGetHelp(HelpInfo kind, String& text) {
  if (kind != HELP_KEYS) return C2DCommand::OnGetHelp(kind, text);
  GetCommandHelp(HELP_KEYS, text, String(), nullptr);
  text += LoadResourceString(IDS_2D_ZOOM_KEYS, nullptr);
  return 1;
}

C2DZoomStepCommand::C2DZoomStepCommand(unsigned int id, bool in) : C2DCommand(id), m_in(in) {}
C2DZoomInCommand2::C2DZoomInCommand2() : C2DZoomStepCommand(FCC("ZOI2"), true) {}
C2DZoomOutCommand2::C2DZoomOutCommand2() : C2DZoomStepCommand(FCC("ZOO2"), false) {}

// Keeps the middle of the view in place: the client centre is converted to document coordinates
// before the zoom changes, since afterwards the same client point would name another spot in the
// image.
CommandResult C2DZoomStepCommand::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr || viewer->GetView() == nullptr) return CMD_OK;
  CQorlCoord& coord = viewer->GetView()->GetCoord();
  CPoint centre = coord.ClientCenter();
  coord.ClientToDoc(centre);
  viewer->ZoomAndCenter(coord.GetDefaultRatio(m_in ? TRUE : FALSE), centre);
  return CMD_OK;
}

CommandResult C2DResetZoomCommand::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer != nullptr && viewer->GetView() != nullptr) viewer->GetView()->SetZoom(1.0f);
  return CMD_OK;
}

CommandResult C2DAutoZoom::OnApplyCommand() {
  if (C2DFrameViewer* viewer = ViewerOf(*this)) viewer->AutoZoom(1);
  return CMD_OK;
}

// Auto fit and zoom lock exclude each other.
CommandResult C2DAutoZoomPrefsCommand::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  // The new value is the opposite of the stored one. Switching auto fit off changes only this
  // flag; the zoom lock is neither cleared nor restored.
  const bool on = !viewer->IsSettingsFlagSet(SETTINGS2D_AUTO_FIT);
  viewer->SetSettingsFlag(SETTINGS2D_AUTO_FIT, on);
  if (on) {
    viewer->SetSettingsFlag(SETTINGS2D_ZOOM_LOCK, false);
    viewer->AutoZoom(0);
  }
  return CMD_OK;
}

void C2DAutoZoomPrefsCommand::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_CHECKED, viewer != nullptr && viewer->IsSettingsFlagSet(SETTINGS2D_AUTO_FIT));
}

// Mirrors the auto fit command: switching the lock on clears auto fit and saves the present zoom,
// while switching it off leaves both the other flag and the zoom alone.
CommandResult C2DLockZoom::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  const bool on = !viewer->IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK);
  viewer->SetSettingsFlag(SETTINGS2D_ZOOM_LOCK, on);
  if (on) {
    viewer->SetSettingsFlag(SETTINGS2D_AUTO_FIT, false);
    viewer->SaveZoom();
  }
  return CMD_OK;
}

void C2DLockZoom::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_CHECKED, viewer != nullptr && viewer->IsSettingsFlagSet(SETTINGS2D_ZOOM_LOCK));
}

// --- display ----------------------------------------------------------------------

namespace {
constexpr unsigned int kNoticeFlags = 1;
constexpr unsigned int kFullScreenNotice = 3000;
constexpr unsigned int kEscTitle = 5215, kEscText = 5176;
}  // namespace

CommandResult C2DFullScreenCommand::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  viewer->ToggleFullScreen();
  // Read after the toggle, so the notice and the callback belong to entering full screen only;
  // leaving it adds neither.
  if (viewer->IsFullScreen()) {
    CNotifyDlg2::ShowDialog(kNoticeFlags, kFullScreenNotice, LoadResourceString(kEscTitle, L"Esc"),
                            LoadResourceString(kEscText, nullptr));
    viewer->AddMessageCallback(&CCommandFrameWnd::CancelFullScreen, nullptr);
  }
  return CMD_OK;
}

CommandResult C2DDisplayLayerCommand::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  viewer->ShowThumbnails(PANEL_TOGGLE);
  // The flag takes the visibility that results from the toggle, so these two lines must keep their
  // order.
  viewer->SetFlag(DOCFRAME_AUTO_THUMBNAILS, viewer->AreThumbnailsShown());
  return CMD_OK;
}

void C2DDisplayLayerCommand::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_CHECKED, viewer != nullptr && viewer->AreThumbnailsShown());
}

CommandResult C2DDisplayAlphaCommand::OnApplyCommand() {
  if (C2DFrameViewer* viewer = ViewerOf(*this)) viewer->ShowAlphaChannel(!viewer->IsAlphaChannelShown());
  return CMD_OK;
}

// Without a viewer the command is both disabled and unchecked. With one, the two states are
// independent: the first tells whether the channel can be shown, the second whether it is.
void C2DDisplayAlphaCommand::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_ENABLED, viewer != nullptr && viewer->CanShowAlphaChannel());
  SetState(CS_CHECKED, viewer != nullptr && viewer->IsAlphaChannelShown());
}

CommandResult C2DPlayVideo::OnApplyCommand() {
  C2DFrameViewer* viewer = ViewerOf(*this);
  if (viewer == nullptr) return CMD_OK;
  // The same question as in UpdateState, so a checked command closes the video and an unchecked
  // one opens the current image's.
  if (viewer->IsPlayingVideo(false))
    viewer->CloseVideo(1, 0);
  else
    viewer->OpenVideo(viewer->GetCurrentBitmap());
  // Refreshes the check mark from what the viewer now reports, so a video that did not open leaves
  // the command unchecked.
  if (CCommandMgr* manager = GetCommandMgr()) manager->UpdateState(this);
  return CMD_OK;
}

void C2DPlayVideo::UpdateState() {
  const C2DFrameViewer* viewer = ViewerOf(*this);
  SetState(CS_ENABLED, viewer != nullptr && viewer->CanPlayVideo() != 0);
  SetState(CS_CHECKED, viewer != nullptr && viewer->IsPlayingVideo(false) != 0);
}

// --- help -------------------------------------------------------------------------

namespace {
// The values of MFC's standard ID_HELP and ID_CONTEXT_HELP commands, which the frame receives like
// a menu choice.
constexpr WPARAM kHelpCommand = 0xE146, kContextHelpCommand = 0xE145;
// The message is posted, not sent, so the command returns before the frame starts on the help. A
// frame without a window is skipped.
void PostHelp(CCommandFrameWnd* frame, WPARAM id) {
  if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->PostMessage(WM_COMMAND, id, 0);
}
}  // namespace

CommandResult C2DHelp::OnApplyCommand() {
  PostHelp(GetCommandFrameWnd(), kHelpCommand);
  return CMD_OK;
}

CommandResult C2DHelpOn::OnApplyCommand() {
  PostHelp(GetCommandFrameWnd(), kContextHelpCommand);
  return CMD_OK;
}
