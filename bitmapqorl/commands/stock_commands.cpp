/*
 * Builds ready-made window and help commands on a shared base that turns a small definition into
 * an identity, texts, a shortcut and a menu place. Each derived constructor passes its constants
 * to the base, and OnApplyCommand then acts on the frame, opens help or a web page, or runs the
 * upgrade check. The window commands need both a manager and a frame, while the help commands can
 * run without a frame. Menu shift and outside services are file-wide settings: the shift is read
 * when a command is constructed, the services when it is applied.
 */
#include "bitmapqorl/commands/stock_commands.h"

#include <filesystem>
#include <string>

#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/shell.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/mail.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/services/profile_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kWindowCategory = FCC("WNDW");
constexpr unsigned int kHelpCategory = FCC("HLPY");
// Windows virtual-key codes, so they are passed to SetAccess together with KEY_VIRTUAL.
constexpr unsigned int kF1 = 112;
constexpr unsigned int kF12 = 123;

// Set it before the help commands are created, as their constructors read it through HelpShift.
// That takes the low 16 bits as a signed number: 2 moves them two sections down, 0xFFFF moves them
// by -1.
unsigned int g_helpPosition = 0;
StockHelpServices& Services() {
  // Built on first use, so the settings exist even when another file's static initialiser asks for
  // them.
  static StockHelpServices services;
  return services;
}

// The sections the help commands made now move by.
int HelpShift() { return int(int16_t(uint16_t(g_helpPosition))); }

String ProductName() { return GetInternalProductName(); }

// The frame of the command's manager; null without a manager.
CCommandFrameWnd* FrameOf(const CQorlCommand& command) {
  // A command without a manager counts as having no frame, even if one was kept. The window
  // commands turn this null into CMD_NOT_APPLIED.
  return command.GetCommandMgr() != nullptr ? command.GetCommandFrameWnd() : nullptr;
}

}  // namespace

void SetHelpCommandsPosition(unsigned int sections) { g_helpPosition = sections; }
void SetStockHelpServices(const StockHelpServices& services) { Services() = services; }
const StockHelpServices& GetStockHelpServices() { return Services(); }

// --- the base ------------------------------------------------------------------------

CStockCommand::CStockCommand(const Definition& definition, unsigned int key, unsigned int modifiers,
                             unsigned int bitmap, int order, int section)
    : m_definition(definition) {
  SetState(CS_PASSIVE, 1);
  CCommandAccess& access = GetAccess();
  access.SetAccess(key, modifiers, 0);
  access.SetBitmap(bitmap, 0);
  // The order goes in the high 16 bits and the section in the low 16: order 1 in section 2 gives
  // 0x10002. The section must stay within 0 to 0xFFFF, since a negative one would overwrite the
  // order bits.
  access.SetMenuPosition(PLACE_SECTION, (order << 16) | section, 0);
}

CCommandID CStockCommand::GetCommandID() const {
  return CCommandID(STOCK_GROUP, STOCK_GROUP, COMMAND_SIMPLE, m_definition.category, m_definition.id, 1);
}

String CStockCommand::Text(unsigned int id) const {
  String format;
  if (m_definition.libraryTexts) {
    // The library's resources are selected only while this object lives, so the text is loaded
    // inside the block. The string itself is declared outside and outlives it.
    CUseResourceHandle library(QorlBitmapResourceHandle());
    format = LoadResourceString(id, nullptr);
  } else {
    format = LoadResourceString(id, nullptr);
  }
  // A text without %s skips the formatter, so a lone percent sign in it, as in "100 %", comes back
  // unchanged.
  if (format.Find(L"%s") < 0) return format;
  return FormatString(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(ProductName()));
}

String CStockCommand::GetName() const { return Text(m_definition.nameId); }

int CStockCommand::OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) {
  // Other kinds leave text untouched and return 0.
  if (type != HELP_DESCRIPTION) return 0;
  text = Text(m_definition.descriptionId);
  return 1;
}

// --- window commands -----------------------------------------------------------------

CTogglePanelCommand::CTogglePanelCommand()
    : CStockCommand({kWindowCategory, FCC("GNTG"), IDS_TOGGLE_PANELS, IDS_TOGGLE_PANELS_HELP, false}, kF12,
                    KEY_VIRTUAL, 0, 0, 0) {}

CommandResult CTogglePanelCommand::OnApplyCommand() {
  CCommandFrameWnd* frame = FrameOf(*this);
  if (frame == nullptr) return CMD_NOT_APPLIED;
  // One hidden panel is enough to make this show them: AreSomePanelsHidden gives true and
  // HidePanels gets false. Only with no panel hidden does it hide them.
  frame->HidePanels(!frame->AreSomePanelsHidden());
  return CMD_OK;
}

// Shares F12 with the toggle command; KEY_CONTROL is what tells the two shortcuts apart. Order 1
// puts it after the toggle in section 0.
CShowAllPanelsCommand::CShowAllPanelsCommand()
    : CStockCommand({kWindowCategory, FCC("GNSA"), IDS_SHOW_ALL_PANELS, IDS_SHOW_ALL_PANELS_HELP, false}, kF12,
                    KEY_VIRTUAL | KEY_CONTROL, 0, 1, 0) {}

CommandResult CShowAllPanelsCommand::OnApplyCommand() {
  CCommandFrameWnd* frame = FrameOf(*this);
  if (frame == nullptr) return CMD_NOT_APPLIED;
  frame->ShowAllPanels();
  return CMD_OK;
}

CResetWindowsCommand::CResetWindowsCommand()
    : CStockCommand({kWindowCategory, FCC("RSWD"), IDS_RESET_WINDOWS, IDS_RESET_WINDOWS_HELP, true}, 0, 0, 0, 2, 0) {}

CommandResult CResetWindowsCommand::OnApplyCommand() {
  CCommandFrameWnd* frame = FrameOf(*this);
  if (frame == nullptr) return CMD_NOT_APPLIED;
  frame->ResetWindowPosition();
  return CMD_OK;
}

// Opens section 1, with the status bar command at order 1 behind it; the panel and layout commands
// fill section 0.
CShowToolBarCommand::CShowToolBarCommand()
    : CStockCommand({kWindowCategory, FCC("GNST"), IDS_SHOW_TOOLBARS, IDS_SHOW_TOOLBARS_HELP, false}, 0, 0, 0, 0, 1) {}

CommandResult CShowToolBarCommand::OnApplyCommand() {
  CCommandFrameWnd* frame = FrameOf(*this);
  if (frame == nullptr) return CMD_NOT_APPLIED;
  frame->ShowToolbars(!frame->AreToolbarsShown(), true);
  return CMD_OK;
}

CShowStatusBarCommand::CShowStatusBarCommand()
    : CStockCommand({kWindowCategory, FCC("GNSS"), IDS_SHOW_STATUS_BAR, IDS_SHOW_STATUS_BAR_HELP, false}, 0, 0, 0, 1,
                    1) {}

CommandResult CShowStatusBarCommand::OnApplyCommand() {
  CCommandFrameWnd* frame = FrameOf(*this);
  if (frame == nullptr) return CMD_NOT_APPLIED;
  frame->ShowStatusBar(!frame->IsStatusBarShown());
  return CMD_OK;
}

// --- help commands -------------------------------------------------------------------

CHelpCommand::CHelpCommand()
    : CStockCommand({kHelpCategory, FCC("STHL"), IDS_HELP, IDS_HELP_HELP, true}, kF1, KEY_VIRTUAL, 7020, 0, 0) {}

CommandResult CHelpCommand::OnApplyCommand() {
  // The frame is only prepared, never required: without one, help is still shown.
  CCommandFrameWnd* frame = GetCommandFrameWnd();
  if (frame != nullptr) frame->PrepareForHelp();
  return ShowApplicationHelp() ? CMD_OK : CMD_NOT_APPLIED;
}

bool ShowApplicationHelp() {
  CWinApp* app = AfxGetApp();
  // The application's own help, at the page of the window asking.
  if (app != nullptr && app->ShowHelpTopic(0)) return true;
  // Both a missing application object and a null path end as an empty string, because building a
  // std::wstring from a null pointer is undefined.
  const wchar_t* path = app != nullptr ? app->m_pszHelpFilePath : nullptr;
  const std::wstring file = path != nullptr ? path : L"";
  std::error_code error;
  // With the error_code overload, a path that cannot be examined counts as absent instead of
  // throwing.
  const bool exists = !file.empty() && std::filesystem::is_regular_file(file, error);
  // The path is one argument of the viewer, never parsed by a shell.
  const XCW2A narrow(file.c_str(), xEncodingUtf8);
  // The tests run in this order so that the viewer is started only for an existing file whose path
  // could be converted. If any of them fails, the user gets the message below.
  if (exists && static_cast<const char*>(narrow) != nullptr && SHOpenWithDesktop(static_cast<const char*>(narrow)))
    return true;
  TellHelpNotShown(file.c_str());
  return false;
}

void TellHelpNotShown(const CXTString<wchar_t>& file) {
  std::error_code error;
  // Looked up again here because the message depends on it: a file that exists was not opened, one
  // that does not is not installed. An empty path counts as not installed and is shown as "-".
  const bool exists = !file.IsEmpty() && std::filesystem::is_regular_file(xHostPath(file), error);
  String message;
  {
    CUseResourceHandle library(QorlBitmapResourceHandle());
    message = FormatString(exists ? IDS_HELP_NOT_OPENED : IDS_HELP_NOT_INSTALLED,
                           file.IsEmpty() ? L"-" : static_cast<const wchar_t*>(file));
  }
  // Shown after the block has ended, so the library's resources are no longer selected while the
  // box is up.
  CMessageBox(static_cast<const wchar_t*>(message), MB_OK | MB_ICONWARNING, 0);
}

// The section is fixed at construction. With a shift of 1, the upgrade commands land in section 3,
// support, forum and web site in 4 and the about box in 5, while CHelpCommand stays in 0.
CHelpCheckUpgrade::CHelpCheckUpgrade()
    : CStockCommand({kHelpCategory, FCC("STUG"), IDS_CHECK_UPGRADE, IDS_CHECK_UPGRADE_HELP, true}, 0, 0, 0, 1,
                    HelpShift() + 2) {}

CommandResult CHelpCheckUpgrade::OnApplyCommand() {
  if (OnlineCheckUpgrade(true, true) == ouFailed) {
    // No answer from the server: the page would not open either.
    String message;
    {
      CUseResourceHandle library(QorlBitmapResourceHandle());
      const String server = GetOnlineUpgradeSettings().webServer;
      message = FormatString(IDS_UPGRADE_UNREACHABLE, server.IsEmpty() ? L"-" : static_cast<const wchar_t*>(server));
    }
    CMessageBox(static_cast<const wchar_t*>(message), MB_OK | MB_ICONWARNING, 0);
    return CMD_NOT_APPLIED;
  }
  WWWCheckUpgrade();
  return CMD_OK;
}

CHelpDownloadUpgrade::CHelpDownloadUpgrade()
    : CStockCommand({kHelpCategory, FCC("STDW"), IDS_DOWNLOAD_UPGRADE, IDS_DOWNLOAD_UPGRADE_HELP, true}, 0, 0, 7053,
                    2, HelpShift() + 2) {}

CommandResult CHelpDownloadUpgrade::OnApplyCommand() {
  // Only two states lead to an action: an available upgrade opens the download dialog and a
  // downloaded one is launched. Any other state does nothing and still returns CMD_OK.
  const _ONLINE_UPGRADE state = OnlineCheckUpgrade(true, false);
  if (state == ouUpgradeAvailable) {
    DownloadUpgradeDlg(AfxGetMainWnd());
  } else if (state == ouDownloaded) {
    LaunchDowloadedUpgrade();
  }
  return CMD_OK;
}

// Relies on the order of the _ONLINE_UPGRADE values: each state after ouUpToDate enables the
// command. Reordering that enumeration changes when it can be used.
void CHelpDownloadUpgrade::UpdateState() { SetState(CS_ENABLED, OnlineCheckUpgrade(true, false) > ouUpToDate); }

CHelpTechnicalSupport::CHelpTechnicalSupport()
    : CStockCommand({kHelpCategory, FCC("STTS"), IDS_TECHNICAL_SUPPORT, IDS_TECHNICAL_SUPPORT_HELP, true}, 0, 0, 7055,
                    0, HelpShift() + 3) {}

CommandResult CHelpTechnicalSupport::OnApplyCommand() {
  // The wizard needs both working mail and an installed function; if either is missing, the
  // support page opens instead.
  if (CanSendMail() && Services().technicalSupport != nullptr)
    Services().technicalSupport(GetCommandFrameWnd());
  else
    WWWTechnicalSupport();
  return CMD_OK;
}

CHelpForum::CHelpForum()
    : CStockCommand({kHelpCategory, FCC("STFU"), IDS_FORUM, IDS_FORUM_HELP, true}, 0, 0, 7054, 1, HelpShift() + 3) {}

CommandResult CHelpForum::OnApplyCommand() {
  // The query is appended as it stands, so forumPage must not carry one of its own.
  ConnectKelvane(Services().forumPage + L"?forum=tessarin");
  return CMD_OK;
}

CHelpAboutKelvane::CHelpAboutKelvane()
    : CStockCommand({kHelpCategory, FCC("STBK"), IDS_ABOUT_KELVANE, IDS_ABOUT_KELVANE_HELP, true}, 0, 0, 0, 2,
                    HelpShift() + 3) {}

CommandResult CHelpAboutKelvane::OnApplyCommand() {
  ConnectKelvane(Services().homePage);
  return CMD_OK;
}

CHelpAbout::CHelpAbout()
    : CStockCommand({kHelpCategory, FCC("STAB"), IDS_ABOUT, IDS_ABOUT_HELP, true}, 0, 0, 0, 0, HelpShift() + 4) {}

CommandResult CHelpAbout::OnApplyCommand() {
  CCommandFrameWnd* frame = GetCommandFrameWnd();
  // Without a frame the about box gets picture 0.
  const unsigned int picture = frame != nullptr ? frame->GetProductResourceID(1) : 0;
  if (Services().showAbout != nullptr) Services().showAbout(picture);
  return CMD_OK;
}
