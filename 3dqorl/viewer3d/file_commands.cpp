/*
 * Opens, saves and closes 3D files, posts help requests, and holds the base class that gives the
 * viewer's simple commands their name, id, help text and places. The open and save commands follow
 * the same path: they check the frame, let the user choose a file through a dialog, then hand the
 * result to the frame's OpenFile. What happened travels back as a CommandResult, where
 * CMD_CANCELLED means that nothing was chosen or opened. Texts are kept as resource ids and loaded
 * when asked for.
 */
#include "3dqorl/viewer3d/file_commands.h"

#include "3dqorl/scene/scene_io.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "bitmapqorl/commands/command_access.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int k3DFileKind = 0x4000;
constexpr unsigned int kAllFormats = FCC("ALLF");
// Bit of the open mode word: one file only.
constexpr unsigned int kOpenSingleFile = 0x2;
// Open flags of the document frame: the first file replaces, later ones add;
// a saved file is opened with every flag.
constexpr unsigned int kOpenFirst = 0, kOpenNext = OPEN_ADD, kOpenSaved = 15;
constexpr unsigned int kNoFile = 0xFFFFFFFFu;
// The framework's standard help requests.
constexpr WPARAM kHelpCommand = 0xE146, kContextHelpCommand = 0xE145;
// Tracking flag of a command menu: the chosen command runs.
constexpr unsigned int kRunChosen = 0x10000000;

// Posting returns at once, and the frame handles the request later from its message queue. A frame
// without a window is skipped because there is nothing to post to.
void PostHelp(C3DFrameViewer* frame, WPARAM id) {
  if (frame != nullptr && frame->GetSafeHwnd() != nullptr) frame->PostMessage(WM_COMMAND, id, 0);
}

}  // namespace

C3DSimpleCommand::C3DSimpleCommand(unsigned int category, unsigned int id, unsigned int nameId, unsigned int helpId)
    : m_category(category), m_id(id), m_nameId(nameId), m_helpId(helpId) {}

String C3DSimpleCommand::GetName() const { return LoadResourceString(m_nameId, nullptr); }

CCommandID C3DSimpleCommand::GetCommandID() const {
  // The category in this id decides where the frame puts the command: with 'FILE', for example,
  // C3DFrameViewer picks the File popup and the file toolbar.
  return CCommandID(FCC("3DCO"), FCC("3DCO"), FCC("SIMP"), m_category, m_id, 1);
}

int C3DSimpleCommand::OnGetHelp(HelpInfo type, String& text) {
  // Only the description is answered here; for other kinds of help the text stays untouched and 0
  // is returned.
  if (type != HELP_DESCRIPTION) return 0;
  text = LoadResourceString(m_helpId, nullptr);
  return 1;
}

void C3DSimpleCommand::SetPlaces(unsigned int menuKind, int menuPosition, unsigned int toolbarKind,
                                 int toolbarPosition) {
  GetAccess().SetMenuPosition(menuKind, menuPosition, 0);
  // Toolbar kind 0 means no toolbar place, so a call with two arguments sets the menu place alone.
  if (toolbarKind != 0) GetAccess().SetToolbarPosition(toolbarKind, toolbarPosition, 0);
}

// ---- Close ----

C3DCloseViewer::C3DCloseViewer() : C3DSimpleCommand(FCC("FILE"), FCC("CLOS"), 9590, 9591) {
  GetAccess().SetAccess(VK_F4, KEY_VIRTUAL | KEY_ALT, 0);
  SetPlaces(8, 5);
}

void C3DCloseViewer::SetNameAndKey(unsigned int nameId, unsigned int key, unsigned int modifiers) {
  // GetName loads its text from m_nameId on each call, so the new name applies from the next
  // request.
  m_nameId = nameId;
  GetAccess().SetKeyAccess(key, modifiers);
}

CommandResult C3DCloseViewer::OnApplyCommand() {
  if (C3DFrameViewer* frame = Get3DFrameWnd()) frame->PostCloseWindow();
  return CMD_OK;
}

// ---- Open ----

C3DOpen::C3DOpen() : C3DSimpleCommand(FCC("FILE"), FCC("OPEN"), 9592, 9593) {
  GetAccess().SetAccess('O', KEY_VIRTUAL | KEY_CONTROL, 0);
  GetAccess().SetBitmap(7017, 0);
  SetPlaces(4, 0, 4, 0);
}

CommandResult C3DOpen::OnOpenCommand(unsigned int&, void* data) {
  // The pointer carries a number, not an address, and must not be dereferenced. A null pointer
  // gives mode 0, which lets several files be chosen.
  m_mode = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(data));
  return CMD_OK;
}

CommandResult C3DOpen::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr) return CMD_CANCELLED;
  // Comes before the file dialog, so that a user who cancels here keeps the current document and
  // is never asked for a file.
  if (const CommandResult answer = frame->AskForSave(0, 0); answer != CMD_OK) return answer;
  CXWaitCursor wait(true);
  CXArray<String, const String&> files;
  const String start = frame->GetCurrentFilePath().GetFileName();
  if (m_mode & kOpenSingleFile) {
    CFileNameSpec chosen(start, 0);
    if (fileOpenFile(frame, chosen, k3DFileKind, kAllFormats)) files.Add(chosen.GetFileName());
  } else {
    fileOpenFiles(frame, start, files, k3DFileKind, kAllFormats);
  }
  if (files.GetSize() == 0) return CMD_CANCELLED;
  bool opened = false;
  for (int i = 0; i < files.GetSize(); ++i) {
    const CFileNameSpec file(files[i], 0);
    // A file already in the list is passed over and does not count as opened, so choosing nothing
    // but listed files ends in CMD_CANCELLED.
    if (frame->FindFile(file) != kNoFile) continue;
    // The replacing open is used until one succeeds. With files A, B and C where A fails, A and B
    // are both tried with kOpenFirst and C is added with kOpenNext.
    if (frame->OpenFile(file, opened ? kOpenNext : kOpenFirst) != kNoFile) opened = true;
  }
  return opened ? CMD_OK : CMD_CANCELLED;
}

// ---- Save as ----

C3DSaveAs::C3DSaveAs() : C3DSimpleCommand(FCC("FILE"), FCC("SAVS"), 9594, 9595) {
  GetAccess().SetAccess('S', KEY_VIRTUAL | KEY_CONTROL | KEY_SHIFT, 704);
  GetAccess().SetBitmap(7018, 0);
  SetPlaces(8, 1, 8, 0x10000);
}

CommandResult C3DSaveAs::OnApplyCommand(C3DScene* scene) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  if (frame == nullptr || frame->SaveEnabled() == 0) return CMD_OK;
  CXWaitCursor wait(true);
  C3DIo io(frame->GetCurrentFilePath(), 0, frame);
  if (!io.FileDialogBox(k3DFileKind, false)) return CMD_CANCELLED;
  // A failed save returns before DocumentSaved, so the document is not reported as saved.
  if (!io.Save(true, scene, nullptr, 0)) {
    frame->SetHelp(9596, 1);
    return CMD_NOT_APPLIED;
  }
  frame->DocumentSaved();
  // The saved file is opened in the frame afterwards. A failure there only selects another help
  // text, since the save itself succeeded and CMD_OK stands.
  const bool reopened = frame->OpenFile(CFileNameSpec(io.GetCurrentCompleteFileName(), 0), kOpenSaved) != kNoFile;
  frame->SetHelp(reopened ? 9597 : 9598, 1);
  return CMD_OK;
}

int C3DSaveAs::OnToolbarMenu(CPoint& point) {
  C3DFrameViewer* frame = Get3DFrameWnd();
  CCommandMgr* manager = GetCommandMgr();
  if (frame == nullptr || manager == nullptr) return 1;
  CCommandMenu menu(manager, false);
  if (!menu.CreatePopupMenu()) return 1;
  menu.InsertCommand(GetID(), 0xFFFFFFFF);
  menu.InsertCommand(FCC("MAXL"), 0xFFFFFFFF);
  menu.AppendMenuW(MF_SEPARATOR, 0, nullptr, nullptr);
  // The frame is asked whether 'SAVB' is registered, and 'SVB2' takes its place in the menu if it
  // is not.
  menu.InsertCommand(frame->FindCommand(FCC("SAVB")) != nullptr ? FCC("SAVB") : FCC("SVB2"), 0xFFFFFFFF);
  menu.TrackPopupMenu(point, frame, kRunChosen, 0);
  menu.DestroyMenu();
  return 1;
}

// ---- Help ----

C3DHelp::C3DHelp() : C3DSimpleCommand(FCC("HELP"), FCC("3HLP"), 9599, 9600) {
  SetState(CS_PASSIVE, 1);
  GetAccess().SetAccess(VK_F1, KEY_VIRTUAL, 0);
  GetAccess().SetBitmap(7020, 0);
  SetPlaces(4, 0);
}

CommandResult C3DHelp::OnApplyCommand() {
  PostHelp(Get3DFrameWnd(), kHelpCommand);
  return CMD_OK;
}

C3DHelpOn::C3DHelpOn() : C3DSimpleCommand(FCC("HELP"), FCC("3HPO"), 9601, 9602) {
  GetAccess().SetAccess(VK_F1, KEY_VIRTUAL | KEY_SHIFT, 0);
  SetPlaces(4, 0x10000);
}

CommandResult C3DHelpOn::OnApplyCommand() {
  PostHelp(Get3DFrameWnd(), kContextHelpCommand);
  return CMD_OK;
}
