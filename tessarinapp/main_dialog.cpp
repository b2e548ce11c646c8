/*
 * Drives the stand-alone program's main dialog and the optimizer sessions started from it.
 * WindowProc turns button presses and close requests into calls: a chosen file is read, converted
 * and handed to TessarinRunSession, a batch runs in its own sheet, and the options menu borrows
 * its commands from a short-lived hidden frame. The dialog is hidden while a session or a batch
 * runs and shown again afterwards. The folder of the chosen file goes into the profile, from which
 * TessarinRestoreCurrentFolder takes it back. Close sets the flag that ends the program's message
 * loop.
 */
#include "tessarinapp/main_dialog.h"

#include <unistd.h>

#include <utility>

#include "3dqorl/resources/session_pictures.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/stock_commands.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/file_choice_dialogs.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/services/app_profile.h"
#include "tessarinapp/app_resources.h"
#include "tessarincore/frontend/batch_optimizer.h"
#include "tessarincore/frontend/batch_options.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_object_creator.h"

namespace {

// The system menu's about entry.
constexpr UINT kAboutCommand = 0x10;
// The record of the main dialog between interactive batches.
constexpr unsigned int kPrefsKey1 = FCC("TSNC");
constexpr unsigned int kPrefsKey2 = FCC("BTCH");
// The batch of the button: the scenes are the batch's, the source page
// offers "Select...".
constexpr unsigned int kInteractiveBatch = BATCH_OWNS_SCENE | BATCH_SELECT_FILES;
// Pictures of the two large buttons, and their layout.
constexpr int kFileButtonPicture = IDB_OPTIMIZE_FILE_PICTURE;
constexpr int kBatchButtonPicture = IDB_BATCH_PICTURE;
constexpr int kButtonLayout = 0xD00;
// "Loading file...", "Reading scene %s", the file search window.
constexpr unsigned int kLoadingText = 5269;
constexpr unsigned int kReadingText = 9286;
// The scene kinds and the class filter of the open dialog.
constexpr unsigned int kSceneKinds = 0x4000;
// The window command id of the command-line help entry.
constexpr UINT kCommandLineHelpId = 1;

// OnOptimizeFile writes this profile entry and TessarinRestoreCurrentFolder reads it, so both must
// keep using the same two names.
const wchar_t* const kSettings = L"settings";
const wchar_t* const kCurrentFolder = L"curdir";

}  // namespace

// The tests run from left to right, so chdir is reached only with a non-empty path that is a
// directory. In the other cases the process keeps the folder it had.
bool TessarinMakeCurrentFolder(const CXTString<wchar_t>& folder) {
  return !folder.IsEmpty() && fileIsDirectory(folder, true) && ::chdir(xHostPath(folder).c_str()) == 0;
}

void TessarinRestoreCurrentFolder() {
  // A profile without the entry yields the empty default, which TessarinMakeCurrentFolder turns
  // down, so a first run stays in its starting folder.
  if (CApplicationProfile* profile = GetApplicationProfile())
    TessarinMakeCurrentFolder(profile->GetProfileString(kSettings, kCurrentFolder, L""));
}

C3DScene* TessarinReadScene(const CXTString<wchar_t>& path) {
  CFileNameSpec file(path, 0);
  C3DIo io(file, 1, nullptr);
  C3DScene* scene = io.Read(false, nullptr, 0x1000000);
  // The parser is closed before the null test, so a failed read closes it too.
  io.CloseParser();
  if (scene == nullptr) return nullptr;
  C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
  TessorConvertScene(*scene, creator);
  return scene;
}

// Takes over a non-null scene whatever the result: a refused one is deleted here, so a caller must
// not touch or delete it after the call.
bool TessarinRunSession(CWnd* wnd, C3DScene* scene, bool fromDde) {
  if (scene == nullptr) return false;
  CFileNameSpec file = scene->GetFilename();
  const unsigned int flags = OPTIMIZER_SESSION_SAVE | (fromDde ? OPTIMIZER_SESSION_EMPTY_SCENE : 0u);
  _TessorInfo* info = InitOptimizer(scene, file, wnd, flags);
  if (info == nullptr) {
    // Refused (a scene without objects): still ours.
    DeleteMe(scene);
    return false;
  }
  CWinApp* app = AfxGetApp();
  if (wnd != nullptr && wnd->m_hWnd != nullptr) wnd->ShowWindow(SW_HIDE);
  // While the session runs, code that asks the application for its main window gets the optimizer
  // window instead of the hidden dialog.
  if (app != nullptr) app->m_pMainWnd = info->window;
  StartOptimizer(info, 1.0f);
  // Set back before StopOptimizer ends the session, so the application no longer points at the
  // session's window by then. A null wnd leaves it without a main window.
  if (app != nullptr) app->m_pMainWnd = wnd;
  if (wnd != nullptr && wnd->m_hWnd != nullptr) wnd->ShowWindow(SW_SHOW);
  StopOptimizer(info, wnd);
  return true;
}


// ---- The Options menu's frame ----

void CMenuOptimizerWnd::AddCommands() {
  // BuildOptionsMenu and RunOptionsChoice find their commands by identifier in this frame's
  // manager, so an entry added to the menu needs its command registered here or by the base class.
  AddOwnedCommand(new CHelpCommand, nullptr);
  AddOwnedCommand(new CHelpCheckUpgrade, nullptr);
  AddOwnedCommand(new CHelpTechnicalSupport, nullptr);
  AddOwnedCommand(new CHelpForum, nullptr);
  AddOwnedCommand(new CHelpAboutKelvane, nullptr);
  AddOwnedCommand(new CHelpAbout, nullptr);
  CCommandFrameWnd::AddCommands();
}

// ---- The main dialog ----

CTessarinDlg::CTessarinDlg() : CQorlDialog(&m_data, IDD_TESSARIN_MAIN, nullptr) {
  m_lpDialogTemplate = TessarinMainTemplate();
  m_icon = ::LoadIconW(TessarinAppResources(), MAKEINTRESOURCEW(IDI_TESSARIN));
}

CTessarinDlg::~CTessarinDlg() {
  // The window goes first, because its picture control still shows the bitmap deleted on the next
  // line.
  if (m_hWnd != nullptr) DestroyWindow();
  if (m_picture != nullptr) ::DeleteObject(m_picture);
}

BOOL CTessarinDlg::Create(CWnd* parent) { return CQorlDialog::Create(IDD_TESSARIN_MAIN, parent); }

BOOL CTessarinDlg::OnInitDialog() {
  CQorlDialog::OnInitDialog();
  // With FALSE, GetSystemMenu gives this window its own copy of the system menu, so the added
  // entry appears in no other window.
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    const CXTString<wchar_t> about = xLoadString(IDS_ABOUT_TESSARIN);
    if (!about.IsEmpty()) {
      ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(system, MF_STRING, kAboutCommand, about);
    }
  }
  if (m_icon != nullptr) {
    SetIcon(m_icon, TRUE);
    SetIcon(m_icon, FALSE);
  }
  // The dialog's picture, bitmap 1000, centred in its static.
  if (m_picture == nullptr) m_picture = ::LoadBitmapW(TessarinAppResources(), MAKEINTRESOURCEW(IDB_TESSARIN_PICTURE));
  // The control only borrows the bitmap; the dialog keeps the handle and deletes it in the
  // destructor.
  if (m_picture != nullptr) ::SendDlgItemMessageW(m_hWnd, IDC_MAIN_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(m_picture));
  // Subclassing needs the controls to exist, hence its place after the base class's OnInitDialog,
  // and it comes before the pictures are set.
  m_fileButton.SubclassDlgItem(IDC_OPTIMIZE_FILE, this);
  m_batchButton.SubclassDlgItem(IDC_BATCH, this);
  m_optionsButton.SubclassDlgItem(IDC_OPTIONS, this);
  m_optionsButton.m_bOSMenu = FALSE;
  m_optionsButton.m_bRightArrow = FALSE;
  m_optionsButton.m_bStayPressed = FALSE;
  m_optionsButton.m_bDefaultClick = FALSE;
  // Their pictures are the 3D library's.
  for (const auto& [button, id] : {std::pair{&m_fileButton, kFileButtonPicture}, std::pair{&m_batchButton, kBatchButtonPicture}}) {
    CBitmap picture;
    if (LoadDIBBitmap(picture, SessionPictureResources(), unsigned(id))) button->SetBitmap(picture, kButtonLayout);
  }
  return TRUE;
}

void CTessarinDlg::Close() {
  if (m_closed) return;
  // Set before the window is destroyed, so that a second request, such as another queued IDOK,
  // returns at once and posts no second quit message.
  m_closed = true;
  DestroyWindow();
  ::PostQuitMessage(0);
}

LRESULT CTessarinDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off: 0x13
      // still compares as 0x10. An identifier added to this menu must therefore have those bits
      // clear.
      if ((wParam & 0xFFF0) == kAboutCommand) {
        TessorShowAbout();
        return 0;
      }
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        // Closing is the exit button.
        PostMessage(WM_COMMAND, IDOK, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The close box of the display's window manager.
      PostMessage(WM_COMMAND, IDOK, 0);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // Neither identifier has its notification code checked, so the posted messages above,
        // whose high word is 0, arrive here as well.
        case IDOK:
        case IDCANCEL:
          Close();
          return 0;
        case IDC_OPTIMIZE_FILE:
          if (HIWORD(wParam) == BN_CLICKED) {
            OnOptimizeFile();
            return 0;
          }
          break;
        case IDC_BATCH:
          if (HIWORD(wParam) == BN_CLICKED) {
            OnBatch();
            return 0;
          }
          break;
        case IDC_OPTIONS:
          // Without a default click, a press anywhere on the button is a
          // press on its arrow.
          if (HIWORD(wParam) == kArrowButtonNotification) {
            OnOptions();
            return 0;
          }
          break;
        default: break;
      }
      break;
    default: break;
  }
  return CQorlDialog::WindowProc(message, wParam, lParam);
}

int CTessarinDlg::OnOptimizeFile() {
  GetDataFromDialog();
  CFileNameSpec chosen;
  if (!fileOpenFile(this, chosen, kSceneKinds, FILE_FILTER_ALL)) return 0;
  const CXTString<wchar_t> path = chosen.GetFileName();
  const CXTString<wchar_t> folder = fileStripName(path);
  // Stored before the scene is read, so the folder is remembered even if reading fails.
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileString(kSettings, kCurrentFolder, folder);
  TessarinMakeCurrentFolder(folder);
  CSearchFileInfo search(this);
  CXTString<wchar_t> reading;
  reading.Format(static_cast<const wchar_t*>(xLoadString(kReadingText)),
                 static_cast<const wchar_t*>(fileStripPath(path, true)));
  search.SetSearchInformation(1, xLoadString(kLoadingText), reading, CSearchFileInfo::kAlternateAnimation);
  search.Create(this);
  BeginWaitCursor();
  C3DScene* scene = TessarinReadScene(path);
  // The search window and the wait cursor are both removed before the null test, so an unreadable
  // file leaves neither behind.
  search.Close();
  EndWaitCursor();
  if (scene == nullptr) return 0;
  TessarinRunSession(this, scene, false);
  return 1;
}

int CTessarinDlg::OnBatch() {
  GetDataFromDialog();
  const CXTString<wchar_t> prefs = GetPreferencesFile();
  m_data.LoadFromPrefs(prefs, kPrefsKey1, kPrefsKey2);
  ShowWindow(SW_HIDE);
  {
    // The order of declaration matters: the sheet refers to options and options to settings, and
    // they are destroyed in reverse. The block ends before the main dialog is shown again.
    CCustomData settings;
    BatchTessorOptions options(settings, kInteractiveBatch);
    options.PrefsLoadBatchOptions();
    CBatchSheet sheet(options, m_hWnd);
    options.SetCurrentFolder(fileGetCurrentDirectory());
    // Both records are saved only when this returns true; otherwise the stored preferences stay as
    // they were.
    if (DoBatchOptimization(sheet)) {
      options.PrefsSaveBatchOptions();
      m_data.SaveToPrefs(prefs, kPrefsKey1, kPrefsKey2);
    }
  }
  ShowWindow(SW_SHOW);
  return 1;
}

CCommandMenu* CTessarinDlg::BuildOptionsMenu(CCommandFrameWnd& frame) {
  auto* menu = new CCommandMenu(frame.GetCommands(), false);
  menu->CreatePopupMenu();
  const unsigned int separator = 0;
  // Zero stands for a separator here, which works because no four-letter code is zero.
  for (unsigned int id : {FCC("STHL"), separator, FCC("STUG"), separator, FCC("STTS"), FCC("STFU"), FCC("STBK"),
                          separator, FCC("STAB")}) {
    if (id == separator)
      menu->AppendMenu(MF_SEPARATOR);
    else
      menu->InsertCommand(id, 0xFFFFFFFFu);
  }
  // Position 1 is directly below the first entry. The list starts as STHL, separator, STUG;
  // afterwards it reads STHL, command-line help, separator, STUG.
  menu->InsertMenu(1, MF_BYPOSITION | MF_STRING, kCommandLineHelpId, xLoadString(IDS_COMMAND_LINE_HELP));
  return menu;
}

// Zero means the menu was dismissed. True says that a choice was recognized and passed on, not
// that its page or command succeeded.
bool CTessarinDlg::RunOptionsChoice(CCommandFrameWnd& frame, unsigned int id) {
  if (id == 0) return false;
  // The command-line help is a topic of the help file.
  if (id == kCommandLineHelpId) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return false;
    // Identifier 1 becomes topic 3000, for which CTessarinApp opens commandline.html, or the index
    // page when that file is missing.
    app->WinHelpInternal(CMenuOptimizerWnd::GetWindowHelpContext(id), HELP_CONTEXT);
    return true;
  }
  CQorlCommand* command = frame.GetCommands()->GetCommandById(id);
  if (command == nullptr) return false;
  frame.RunCommand(command, 0, nullptr);
  return true;
}

int CTessarinDlg::OnOptions() {
  CMenuOptimizerWnd frame;
  if (!frame.Create(nullptr, nullptr, WS_DISABLED, CRect(0, 0, 0, 0))) return 1;
  CCommandMenu* menu = BuildOptionsMenu(frame);
  CPoint at;
  ::GetCursorPos(&at);
  // TPM_RETURNCMD hands the choice back as the result instead of sending WM_COMMAND to the dialog.
  // That matters for the command-line entry: its identifier 1 equals IDOK, which WindowProc would
  // take as a request to close.
  const unsigned int chosen = menu->TrackPopupMenu(at, this, TPM_RETURNCMD | TPM_NONOTIFY, 0);
  menu->DestroyMenu();
  delete menu;
  // The menu is already gone, but the frame must still exist here, since the chosen command is
  // looked up in its manager and run through it.
  RunOptionsChoice(frame, chosen);
  // The frame lives on the stack; its empty PostNcDestroy keeps the destroyed window from deleting
  // the object.
  frame.DestroyWindow();
  return 1;
}
