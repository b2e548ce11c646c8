#include "bitmapqorl/commands/qorl_command.h"

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/mfc/dc.h"
#include "platform/win32/window_input.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/string_utils.h"

#include <vector>

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kMbYesNoCancel = 3;
constexpr unsigned int kMbYesNo = 4;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerNo = 7;

String CommandString(unsigned int id) { return LoadResourceString(id, nullptr); }

}  // namespace

CQorlCommand::~CQorlCommand() {
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    delete entry.dialog;
  }
}

std::vector<CCommandDlg*> CQorlCommand::GetDialogs() const {
  std::vector<CCommandDlg*> dialogs;
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    if (entry.dialog != nullptr) dialogs.push_back(entry.dialog);
  }
  return dialogs;
}

// --- life cycle ---------------------------------------------------------------

void CQorlCommand::StampParameters() {
  unsigned char bytes[CCommandID::kStoredSize];
  GetCommandID().Store(bytes);
  m_parameters.SetBinary(COMMAND_PARAM_ID, bytes, sizeof bytes);
  m_parameters.SetUInt(COMMAND_PARAM_GROUP, GetGroup());
}

CommandResult CQorlCommand::InitCommand(CCommandFrameWnd* frame, HINSTANCE module) {
  m_frame = frame;
  m_module = module;
  StampParameters();
  return OnInitCommand(frame);
}

CommandResult CQorlCommand::OpenCommand(unsigned int& flags, void* data) {
  SetState(CS_APPLIED, 0);
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  SetCursor(CPoint(cursor.x, cursor.y));
  m_openData = m_frame != nullptr ? m_frame->OnOpenCommand(this, data) : data;
  return OnOpenCommand(flags, m_openData);
}

unsigned int CQorlCommand::GetRunningOptions() const {
  return m_manager != nullptr ? m_manager->GetOptions(this) : GetOptions();
}

CommandResult CQorlCommand::CancelCommand() {
  if (m_frame != nullptr) m_frame->OnCancelCommand(this);
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    entry.dialog->OnCancelCommand();
  }
  return OnCancelCommand();
}

CommandResult CQorlCommand::ApplyCommand() {
  m_output.RemoveAll();
  if (m_manager != nullptr && m_manager->GetScriptMode() == 1) return CMD_OK;
  if (m_frame != nullptr && m_frame->OnApplyCommand(this) == 0) {
    OnCancelCommand();
    return CMD_APPLY_REFUSED;
  }
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    if ((entry.mode & DIALOG_MODE_MODAL) && entry.dialog->GetSafeHwnd() != nullptr &&
        entry.dialog->IsWindowEnabled())
      entry.dialog->EnableWindow(FALSE);
    entry.dialog->OnApplyCommand();
  }
  const bool wasApplying = m_manager != nullptr && m_manager->IsFlagSet(MGR_APPLYING);
  if (m_manager != nullptr) m_manager->SetFlag(MGR_APPLYING, 1);
  const CommandResult result = OnApplyCommand();
  SetState(CS_APPLIED, result == CMD_OK);
  m_input.RemoveAll();
  if (m_manager != nullptr && !wasApplying) m_manager->SetFlag(MGR_APPLYING, 0);
  return result;
}

CommandResult CQorlCommand::ValidateCommand(CommandValidation validation) {
  const unsigned int options = GetRunningOptions();
  bool cancel = false;
  if (validation == VALIDATE_CANCEL) {
    if (!(options & OPT_CANCEL)) return CMD_STAY;
    cancel = true;
  } else if (validation == VALIDATE_ASK || validation == VALIDATE_ASK_YESNO) {
    if (!(options & OPT_VALIDATE)) {
      cancel = true;
    } else {
      String question;
      AskForValidation(question);
      const int answer = CMessageBox(static_cast<const wchar_t*>(question),
                                     validation == VALIDATE_ASK ? kMbYesNoCancel : kMbYesNo, 0);
      if (answer == kAnswerCancel) return CMD_STAY;
      if (answer == kAnswerNo) cancel = true;
    }
  }
  if (cancel) {
    ValidateDialogs(DIALOG_CANCEL);
    return CancelCommand();
  }
  if ((options & OPT_VALIDATE) && ValidateDialogs(DIALOG_VALIDATE)) {
    const CommandResult result = OnValidateCommand();
    if (result != CMD_OK) return result;
    return ApplyCommand();
  }
  return CMD_STAY;
}

CommandResult CQorlCommand::CloseCommand() {
  const CommandResult result = OnCloseCommand();
  m_parameters.SetBool(COMMAND_PARAM_PANEL_SHOWN, 0);
  for (;;) {
    CCommandDlg* open = nullptr;
    unsigned int pos = m_dialogs.GetFirst();
    while (pos != kHashEndPosition && open == nullptr) {
      DialogEntry entry;
      m_dialogs.GetNext(pos, entry);
      if (entry.dialog->GetSafeHwnd() != nullptr) open = entry.dialog;
    }
    if (open == nullptr) break;
    if (open->IsPanelOptions() && open->IsWindowVisible()) m_parameters.SetBool(COMMAND_PARAM_PANEL_SHOWN, 1);
    open->DestroyDialog();
  }
  if (result != CMD_STAY) {
    if (m_manager != nullptr) m_manager->RemoveAllTimers(this);
    if (m_frame != nullptr) m_frame->OnCloseCommand(this, m_openData);
    m_openData = nullptr;
  }
  return result;
}

void CQorlCommand::GetFocus(int reason, CQorlCommand* other, CommandResult result) {
  POINT cursor{0, 0};
  ::GetCursorPos(&cursor);
  SetCursor(CPoint(cursor.x, cursor.y));
  OnGetFocus(reason, other, result);
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    entry.dialog->OnCommandGetFocus(reason, other, result);
  }
}

void CQorlCommand::LooseFocus(int reason, CQorlCommand* other) {
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    entry.dialog->OnCommandLooseFocus(reason, other);
  }
  OnLooseFocus(reason, other);
  if (other == nullptr) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
}

CommandResult CQorlCommand::UserValidateCommand(CommandValidation validation) {
  if (m_manager == nullptr) return CMD_NO_COMMAND;
  return m_manager->CloseCurrentCommand(validation);
}

// --- dialogs ------------------------------------------------------------------

void CQorlCommand::AddDialog(CCommandDlg* dialog, unsigned int id, unsigned int mode) {
  DialogEntry* present = m_dialogs.Find(id);
  if (present != nullptr && (present->mode & DIALOG_MODE_MODAL) && --m_modalCount == 0) SetState(CS_MODAL, 0);
  m_dialogs.Insert(id, DialogEntry{dialog, mode});
  if (dialog != nullptr) dialog->SetCommand(this);
  if (mode & DIALOG_MODE_MODAL) {
    ++m_modalCount;
    SetState(CS_MODAL, 1);
  }
}

void CQorlCommand::RemoveDialog(CCommandDlg* dialog) {
  const unsigned int id = GetDialogID(dialog);
  if (id == 0xFFFFFFFFu || dialog == nullptr) return;
  const unsigned int mode = GetDialogMode(id);
  DialogClosed(id);
  m_dialogs.Remove(id);
  dialog->SetCommand(nullptr);
  delete dialog;
  if ((mode & DIALOG_MODE_MODAL) && --m_modalCount <= 0) {
    m_modalCount = 0;
    SetState(CS_MODAL, 0);
  }
}

void CQorlCommand::DialogClosed(unsigned int id) {
  CCommandDlg* dialog = GetDialog(id);
  if (dialog != nullptr) dialog->OnDialogExit(GetState(CS_APPLIED));
  OnCloseDialog(id);
}

CCommandDlg* CQorlCommand::GetDialog(unsigned int id) const {
  const DialogEntry* entry = m_dialogs.Find(id);
  return entry != nullptr ? entry->dialog : nullptr;
}

unsigned int CQorlCommand::GetDialogID(CCommandDlg* dialog) const {
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int id = 0;
    DialogEntry entry;
    m_dialogs.GetNext(pos, id, entry);
    if (entry.dialog == dialog) return id;
  }
  return 0xFFFFFFFFu;
}

unsigned int CQorlCommand::GetDialogMode(unsigned int id) const {
  const DialogEntry* entry = m_dialogs.Find(id);
  return entry != nullptr ? entry->mode : 0;
}

int CQorlCommand::ValidateDialog(DialogValidation validation, unsigned int id) {
  CCommandDlg* dialog = GetDialog(id);
  if (dialog == nullptr) return 0;
  if (validation == DIALOG_VALIDATE) return dialog->ValidateControls(1, nullptr) ? OnValidateDialog(id) : 0;
  if (validation == DIALOG_CANCEL) return OnCancelDialog(id);
  return 0;
}

int CQorlCommand::ValidateDialogs(DialogValidation validation) {
  // Collected first: a validation may close dialogs.
  std::vector<unsigned int> ids;
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    unsigned int id = 0;
    DialogEntry entry;
    m_dialogs.GetNext(pos, id, entry);
    ids.push_back(id);
  }
  for (unsigned int id : ids)
    if (m_dialogs.IsFound(id) && ValidateDialog(validation, id) == 0) return 0;
  return 1;
}

int CQorlCommand::UserValidateDialog(DialogValidation validation, unsigned int id) {
  CCommandDlg* dialog = GetDialog(id);
  if (dialog == nullptr) return 0;
  const unsigned int mode = GetDialogMode(id);
  if ((validation == DIALOG_VALIDATE && (mode & DIALOG_MODE_OWN_VALIDATE)) ||
      (validation == DIALOG_CANCEL && (mode & DIALOG_MODE_OWN_CANCEL))) {
    const int result = ValidateDialog(validation, id);
    if (result != 0) dialog->DestroyDialog();
    return result;
  }
  if (validation == DIALOG_VALIDATE) return UserValidateCommand(VALIDATE_APPLY) == CMD_OK ? 1 : 0;
  if (validation == DIALOG_CANCEL) return UserValidateCommand(VALIDATE_CANCEL) == CMD_CANCELLED ? 1 : 0;
  return 0;
}

void CQorlCommand::UpdateOK(unsigned int value) {
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, entry);
    entry.dialog->UpdateOK(value);
  }
}

bool CQorlCommand::FindOptionsPanel(unsigned int& id) const {
  unsigned int pos = m_dialogs.GetFirst();
  while (pos != kHashEndPosition) {
    DialogEntry entry;
    m_dialogs.GetNext(pos, id, entry);
    if (entry.dialog->IsPanelOptions()) return true;
  }
  return false;
}

// --- parameters ---------------------------------------------------------------

bool CQorlCommand::AreParametersValid(const CCustomData& data) const {
  if (!data.HasData()) return true;
  CCommandID stored;
  unsigned char bytes[CCommandID::kStoredSize];
  if (data.GetDataSize(COMMAND_PARAM_ID) == sizeof bytes && data.GetBinary(COMMAND_PARAM_ID, bytes, sizeof bytes))
    stored = CCommandID::Load(bytes);
  unsigned int group = 0;
  data.GetUInt(COMMAND_PARAM_GROUP, group, 0);
  const CCommandID own = GetCommandID();
  return !(stored != own) && group == own.GetGroup();
}

int CQorlCommand::SetParameters(const CCustomData& data) {
  if (!AreParametersValid(data)) return 0;
  m_parameters = data;
  if (!m_parameters.HasData()) StampParameters();
  return 1;
}

bool CQorlCommand::IsScripting() const { return m_manager != nullptr && m_manager->IsScripting(); }

// --- timers -------------------------------------------------------------------

void CQorlCommand::SetTimer(unsigned int id, unsigned int periodMs, bool persistent) {
  if (m_manager != nullptr) m_manager->AddTimer(this, id, periodMs, persistent);
}

void CQorlCommand::CloseTimer(unsigned int id) {
  if (m_manager != nullptr) m_manager->RemoveTimer(this, id);
}

void CQorlCommand::CloseAllTimer() {
  if (m_manager != nullptr) m_manager->RemoveAllTimers(this);
}

bool CQorlCommand::IsTimerEnabled(unsigned int id) const {
  return m_manager != nullptr && m_manager->IsTimerEnabled(this, id);
}

// --- keys, texts, pictures ------------------------------------------------------

int CQorlCommand::OnKey(unsigned char key) {
  if (key == 13 || key == 27) {
    if (GetState(CS_PASSIVE)) return 0;
    UserValidateCommand(key == 13 ? VALIDATE_APPLY : VALIDATE_CANCEL);
    return 1;
  }
  if ((key == 'O' || key == 'o') && (GetOptions() & OPT_OPTIONS)) {
    unsigned int id = 0;
    if (FindOptionsPanel(id))
      UserValidateDialog(DIALOG_VALIDATE, 1);
    else
      OnOpenDialog();
    return 1;
  }
  return 0;
}

CXTString<wchar_t> CQorlCommand::GetKeyAccess() const {
  String text;
  for (int i = 0; i < m_access.GetKeyNbr(); ++i) {
    if (i > 0) text += L", ";
    text += Key2String(m_access.GetKey(i), m_access.GetModifier(i));
  }
  return text;
}

CXTString<wchar_t> CQorlCommand::GetMenuName(int flag) const {
  String name = GetName();
  if (flag != 0 && GetState(CS_POPUP)) {
    name.Replace(L"...", L"");
    return name;
  }
  return name + L"\t" + GetKeyAccess();
}

void CQorlCommand::AskForValidation(CXTString<wchar_t>& question) {
  question.Format(IDS_COMMAND_ASK_APPLY, static_cast<const wchar_t*>(CleanText(GetName())));
}

void CQorlCommand::GetHelp(HelpInfo type, CXTString<wchar_t>& text) {
  text.Empty();
  if (OnGetHelp(type, text) != 0) return;
  text.Empty();
  GetCommandHelp(type, text, String(), nullptr);
}

int CQorlCommand::GetCommandHelp(HelpInfo type, CXTString<wchar_t>& out, unsigned int textId,
                                 const CHashMap<unsigned int, unsigned int, unsigned int>* options) {
  return GetCommandHelp(type, out, CommandString(textId), options);
}

int CQorlCommand::GetCommandHelp(HelpInfo type, CXTString<wchar_t>& out, const CXTString<wchar_t>& text,
                                 const CHashMap<unsigned int, unsigned int, unsigned int>* options) {
  out.Empty();
  // The wording of an action: the options map's string, else the default.
  const auto wording = [options](unsigned int bit, unsigned int fallback) {
    unsigned int id = 0;
    if (options != nullptr && options->Find(bit, id)) return CommandString(id);
    return CommandString(fallback);
  };
  switch (type) {
    case HELP_DESCRIPTION:
    case HELP_HINT:
      out = text;
      return 1;
    case HELP_HTML:
    case HELP_TEXT: {
      const wchar_t* separator = type == HELP_HTML ? L"<br>" : L"\n";
      out = String(L"<b>") + CleanText(GetName());
      if (m_access.HasKeyShortcut()) out += String(L" - ") + GetKeyAccess();
      out += L"</b> ";
      String description;
      if (OnGetHelp(HELP_DESCRIPTION, description) == 0) description.Empty();
      if (!description.IsEmpty()) out += String(separator) + description;
      if (type == HELP_HTML) {
        String keys;
        if (OnGetHelp(HELP_KEYS, keys) == 0) GetCommandHelp(HELP_KEYS, keys, String(), nullptr);
        if (!keys.IsEmpty()) out += String(separator) + separator + keys;
      }
      return 1;
    }
    case HELP_KEYS: {
      const unsigned int o = GetRunningOptions();
      if (o & OPT_PREVIOUS_STEP)
        out += CommandString(IDS_COMMAND_KEY_BACKSPACE) + wording(OPT_PREVIOUS_STEP, IDS_COMMAND_PREVIOUS_STEP) + L"  ";
      if (o & OPT_OPTIONS) {
        if (m_manager != nullptr && m_manager->GetCurrentCommand() == this)
          out += CommandString(IDS_COMMAND_KEY_OPTIONS);
        else
          out += String(L"<b>Shift+") + GetKeyAccess() + L"</b> : ";
        out += wording(OPT_OPTIONS, IDS_COMMAND_OPTIONS) + L"  ";
      }
      if (o & OPT_VALIDATE)
        out += CommandString(IDS_COMMAND_KEY_RETURN) + wording(OPT_VALIDATE, IDS_COMMAND_VALIDATE) + L"  ";
      if (o & OPT_CANCEL) out += CommandString(IDS_COMMAND_KEY_ESC) + wording(OPT_CANCEL, IDS_COMMAND_CANCEL) + L"  ";
      String extra;
      if (m_manager != nullptr && m_manager->GetCommandHelp(this, HELP_KEYS, extra)) out += extra;
      return 1;
    }
    case HELP_NO_PARAMETERS:
      out = CommandString(IDS_NO_PARAMETERS);
      return 1;
    default:
      return 0;
  }
}

int CQorlCommand::GetBitmap(CBitmap& bitmap, bool toolbar) {
  const unsigned int id = toolbar ? GetToolbarBitmapID() : GetBitmapID();
  if (id == 0) return 0;
  return bitmap.Attach(::LoadBitmapW(m_module, MAKEINTRESOURCEW(id)));
}
