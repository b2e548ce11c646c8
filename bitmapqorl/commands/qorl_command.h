// CQorlCommand: the base of every command: identity, access, state bits,
// parameter, input and output bags, open dialogs, and the virtual
// operations through which the command manager and the frame drive it.
// Only GetName and GetCommandID must be written by a derived command.
#pragma once

#include <vector>

#include "bitmapqorl/commands/command_access.h"
#include "bitmapqorl/commands/command_id.h"
#include "platform/mfc/geometry_types.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class CBitmap;
class CCommandDlg;
class CCommandFrameWnd;
class CCommandMgr;
class CCustomMenu;
class CDC;

// Keys the framework keeps in a command's parameter bag.
inline constexpr unsigned int COMMAND_PARAM_ID = FCC("COID");
inline constexpr unsigned int COMMAND_PARAM_GROUP = FCC("COGP");
inline constexpr unsigned int COMMAND_PARAM_PANEL_SHOWN = FCC("SWPD");

// A derived class fills in the virtual hooks, and the manager and the frame call the non-virtual
// entry points. CustomMessage, OpenDialog and CancelDialog show the pattern: each just forwards to
// its On hook. The default hooks describe a command that initialises, opens, validates and closes
// with CMD_OK, cancels with CMD_CANCELLED and reports CMD_NOT_APPLIED when applied, so a subclass
// overrides only what it needs.
class CQorlCommand {
 public:
  CQorlCommand() = default;
  // A command owns its dialogs through raw pointers in m_dialogs, so a copy would give the same
  // dialogs two owners. Commands are therefore handled by pointer or reference.
  CQorlCommand(const CQorlCommand&) = delete;
  CQorlCommand& operator=(const CQorlCommand&) = delete;
  virtual ~CQorlCommand();

  // --- life cycle (the manager) ---
  // Keeps frame and module, stamps 'COID' and 'COGP', then OnInitCommand.
  CommandResult InitCommand(CCommandFrameWnd* frame, HINSTANCE module);
  CommandResult OpenCommand(unsigned int& flags, void* data);
  CommandResult ApplyCommand();
  CommandResult ValidateCommand(CommandValidation validation);
  CommandResult CancelCommand();
  CommandResult CloseCommand();
  void GetFocus(int reason, CQorlCommand* other, CommandResult result);
  void LooseFocus(int reason, CQorlCommand* other);
  // Closes the current command of the manager with that validation.
  CommandResult UserValidateCommand(CommandValidation validation);
  int CustomMessage(unsigned int message, void* data) { return OnCustomMessage(message, data); }
  int OpenDialog() { return OnOpenDialog(); }
  int CancelDialog(unsigned int id) { return OnCancelDialog(id); }

  // --- dialogs (the command owns them) ---
  void AddDialog(CCommandDlg* dialog, unsigned int id, unsigned int mode);
  // Closes the dialog's entry (DialogClosed) and deletes the dialog.
  void RemoveDialog(CCommandDlg* dialog);
  void DialogClosed(unsigned int id);
  CCommandDlg* GetDialog(unsigned int id) const;
  unsigned int GetDialogID(CCommandDlg* dialog) const;  // 0xFFFFFFFF when absent
  unsigned int GetDialogMode(unsigned int id) const;
  // Counts the entries of m_dialogs, so it follows AddDialog and RemoveDialog and says nothing
  // about whether a dialog is visible.
  int GetDialogCount() const { return static_cast<int>(m_dialogs.GetCount()); }
  // The open dialogs, in the order of the dialog table.
  std::vector<CCommandDlg*> GetDialogs() const;
  int ValidateDialog(DialogValidation validation, unsigned int id);
  int ValidateDialogs(DialogValidation validation);
  int UserValidateDialog(DialogValidation validation, unsigned int id);
  void UpdateOK(unsigned int value);

  // --- parameters and data ---
  void GetParameters(CCustomData& data) const { data = m_parameters; }
  // Hands out the live bag, while GetParameters assigns it to the caller's own. Writing through
  // this reference changes the command at once and skips the ownership test that SetParameters
  // makes.
  CCustomData& GetCustomData() { return m_parameters; }
  const CCustomData& GetCustomData() const { return m_parameters; }
  // 0, nothing changed, when the bag belongs to another command.
  int SetParameters(const CCustomData& data);
  bool AreParametersValid(const CCustomData& data) const;
  void SetInputData(CCustomData& data) { m_input = data; }
  CCustomData& GetInputData() { return m_input; }
  void GetOutputData(CCustomData& data) const { data = m_output; }
  CCustomData& GetOutput() { return m_output; }
  // Format and detail are stored together because the default GetInputDataFormat returns them as a
  // pair. A derived class that overrides that getter makes the values set here invisible to its
  // callers.
  void SetInputDataFormat(unsigned int format, unsigned int detail) {
    m_inputFormat = format;
    m_inputDetail = detail;
  }
  void SetOutputDataFormat(unsigned int format) { m_outputFormat = format; }

  // --- state ---
  void SetState(unsigned int bits, int on) { m_state = on ? (m_state | bits) : (m_state & ~bits); }
  // True only when all the bits asked for are set. With CS_ENABLED alone in the state, asking for
  // CS_ENABLED | CS_SHORTCUT gives false. A mask of 0 gives true whatever the state.
  bool GetState(unsigned int bits) const { return (m_state & bits) == bits; }
  unsigned int GetStateBits() const { return m_state; }
  void Enable(int on) { SetState(CS_ENABLED, on); }
  bool IsEnabled() const { return GetState(CS_ENABLED); }
  bool IsInactive() const { return GetState(CS_INACTIVE); }
  // Needs both bits, so Enable(0) silences the shortcut without touching CS_SHORTCUT, and
  // Enable(1) brings it back as it was.
  bool IsKeyShortcutEnabled() const { return GetState(CS_ENABLED | CS_SHORTCUT); }
  bool IsChecked() const { return GetState(CS_CHECKED); }
  bool NameCanChange() const { return GetState(CS_NAME_CAN_CHANGE); }
  // This and the placement queries below answer from m_access, so they mean something only once
  // the command's access has been filled in, by its constructor, OnInitAccess or SetAccess.
  int IsInMenu() const { return m_access.IsInMenu(); }
  int IsInToolbar() const { return m_access.IsInToolbar(); }
  int HasToolbarMenu() const { return m_access.HasToolbarMenu(); }
  int IsToolbarMultichoice() const { return m_access.IsToolbarMultichoice(); }
  int IsHidden() const { return m_access.IsHidden(); }
  CCommandAccess& GetAccess() { return m_access; }
  const CCommandAccess& GetAccess() const { return m_access; }
  void SetAccess(const CCommandAccess& access) { m_access = access; }
  unsigned int GetMenuPosition(int& position, int& sub) const { return m_access.GetMenuPosition(position, sub); }
  unsigned int GetToolbarPosition(int& position, int& sub) const {
    return m_access.GetToolbarPosition(position, sub);
  }
  // This getter and the five after it ask the virtual GetCommandID each time; nothing is cached.
  // None of them may be called from the constructor or destructor of CQorlCommand itself, where
  // GetCommandID is still, or again, pure virtual.
  unsigned int GetGroup() const { return GetCommandID().GetGroup(); }
  unsigned int GetModule() const { return GetCommandID().GetModule(); }
  unsigned int GetClass() const { return GetCommandID().GetClass(); }
  unsigned int GetCategory() const { return GetCommandID().GetCategory(); }
  unsigned int GetID() const { return GetCommandID().GetID(); }
  unsigned int GetVersion() const { return GetCommandID().GetVersion(); }
  // Null until InitCommand has kept a frame, so code that can run earlier has to test it.
  CCommandFrameWnd* GetCommandFrameWnd() const { return m_frame; }
  CCommandMgr* GetCommandMgr() const { return m_manager; }
  // The manager is set apart from the frame that InitCommand keeps, so one can be present without
  // the other. The window commands test both before they act.
  void SetCommandMgr(CCommandMgr* manager) { m_manager = manager; }
  HINSTANCE GetInstance() const { return m_module; }
  bool IsScripting() const;

  // --- timers (kept by the manager) ---
  void SetTimer(unsigned int id, unsigned int periodMs, bool persistent);
  void CloseTimer(unsigned int id);
  void CloseAllTimer();
  bool IsTimerEnabled(unsigned int id) const;

  // --- texts and pictures ---
  // Every shortcut as text, joined with ", ".
  CXTString<wchar_t> GetKeyAccess() const;
  void GetHelp(HelpInfo type, CXTString<wchar_t>& text);
  int GetCommandHelp(HelpInfo type, CXTString<wchar_t>& out, const CXTString<wchar_t>& text,
                     const CHashMap<unsigned int, unsigned int, unsigned int>* options);
  int GetCommandHelp(HelpInfo type, CXTString<wchar_t>& out, unsigned int textId,
                     const CHashMap<unsigned int, unsigned int, unsigned int>* options);
  // Loads the picture from the command's resource module; 0 without one.
  int GetBitmap(CBitmap& bitmap, bool toolbar);

  // --- virtual operations, in slot order ---
 protected:
  // Run by the manager's UpdateState when the frame leaves it to the
  // command.
  friend class CCommandMgr;
  // Protected, yet the manager can call it on any command: access is checked against the static
  // type CQorlCommand, of which it is a friend. An override may therefore stay protected too, as
  // in CHelpDownloadUpgrade. The default leaves the state bits as they are.
  virtual void UpdateState() {}

 public:
  // Gives two results, the format as return value and the detail through the reference. An
  // override must set both, or the caller reads whatever detail held before.
  virtual unsigned int GetInputDataFormat(unsigned int& detail) const {
    detail = m_inputDetail;
    return m_inputFormat;
  }
  virtual unsigned int GetOutputDataFormat() const { return m_outputFormat; }
  virtual CXTString<wchar_t> GetName() const = 0;
  virtual CCommandID GetCommandID() const = 0;
  // The place to fill GetAccess() when the values need virtual calls, as CToolbarGroupCommand
  // does. A command whose access is known up front can set it in its constructor, as CStockCommand
  // does.
  virtual void OnInitAccess() {}
  virtual CommandResult OnAddingCommand() { return CMD_OK; }
  virtual CommandResult OnInitCommand(CCommandFrameWnd*) { return CMD_OK; }
  // The flags come by reference, so an override can change them for the code that opened the
  // command.
  virtual CommandResult OnOpenCommand(unsigned int& /*flags*/, void* /*data*/) { return CMD_OK; }
  virtual CommandResult OnCloseCommand() { return CMD_OK; }
  virtual CommandResult OnValidateCommand() { return CMD_OK; }
  virtual CommandResult OnCancelCommand() { return CMD_CANCELLED; }
  virtual void AskForValidation(CXTString<wchar_t>& question);
  virtual void OnGetFocus(int /*reason*/, CQorlCommand*, CommandResult) {}
  virtual void OnLooseFocus(int /*reason*/, CQorlCommand*) {}
  // The default reports that nothing was done. An override has to return CMD_OK itself after
  // acting, or its work is reported as not applied.
  virtual CommandResult OnApplyCommand() { return CMD_NOT_APPLIED; }
  virtual int OnCustomMessage(unsigned int, void*) { return 0; }
  virtual int SetCursor(const CPoint&) { return 0; }
  virtual bool OnMouseActivate(int) { return true; }
  virtual void OnMouseMove(unsigned int, const CPoint&) {}
  virtual int OnMouseWheel(unsigned int, short, CPoint) { return 0; }
  virtual int OnLButtonUp(unsigned int, const CPoint&) { return 0; }
  virtual int OnRButtonUp(unsigned int, const CPoint&) { return 0; }
  virtual int OnMButtonUp(unsigned int, const CPoint&) { return 0; }
  virtual int OnLButtonDown(unsigned int, const CPoint&) { return 0; }
  virtual int OnRButtonDown(unsigned int, const CPoint&) { return 0; }
  virtual int OnMButtonDown(unsigned int, const CPoint&) { return 0; }
  virtual int OnLButtonDblClk(unsigned int, const CPoint&) { return 0; }
  virtual int OnRButtonDblClk(unsigned int, const CPoint&) { return 0; }
  virtual int OnMButtonDblClk(unsigned int, const CPoint&) { return 0; }
  virtual int OnKey(unsigned char key);
  virtual void OnDraw(CDC*) {}
  virtual void OnEraseBkgnd(CDC*) {}
  virtual void OnTimer(unsigned int) {}
  virtual int HasDialog() { return 0; }
  virtual int OnOpenDialog() { return 0; }
  virtual void OnCloseDialog(unsigned int) {}
  // Accepts by default, like OnCancelDialog below, whereas HasDialog and OnOpenDialog default to
  // 0. A command that opens no dialogs can leave the whole group alone.
  virtual int OnValidateDialog(unsigned int) { return 1; }
  virtual int OnCancelDialog(unsigned int) { return 1; }
  virtual void OnUpdateFromDialog(unsigned int) {}
  // The class part of the identity decides: COMMAND_DIALOG gives validate and cancel, any other
  // class cancel alone. A CStockCommand is COMMAND_SIMPLE and so gets OPT_CANCEL.
  virtual unsigned int GetOptions() const {
    return GetClass() == COMMAND_DIALOG ? (OPT_VALIDATE | OPT_CANCEL) : OPT_CANCEL;
  }
  virtual CXTString<wchar_t> GetMenuName(int flag) const;
  virtual unsigned int GetBitmapID() const { return m_access.GetBitmapID(); }
  // Without a specific toolbar picture this falls back on the virtual GetBitmapID, not on the
  // access directly, so overriding GetBitmapID alone changes the menu picture and the toolbar
  // picture together.
  virtual unsigned int GetToolbarBitmapID() const {
    return m_access.HasSpecificToolbarBitmap() ? m_access.GetToolbarBitmapID() : GetBitmapID();
  }
  virtual int OnToolbarMenu(CPoint&) { return 0; }
  virtual CCustomMenu* OnPopupMenu(CCustomMenu*, unsigned int /*position*/) { return nullptr; }
  // Popup items are enabled unless an override says otherwise. The argument is the item's own id,
  // so one override can answer for several items.
  virtual unsigned int GetPopupCmdState(unsigned int) { return CS_ENABLED; }
  virtual bool GetPopupCmdHelp(unsigned int, HelpInfo, CXTString<wchar_t>&) { return false; }
  virtual int DoPopupCmd(unsigned int) { return 0; }
  // A return of 0 says that the command supplied no text. CStockCommand does so for each kind but
  // HELP_DESCRIPTION.
  virtual int OnGetHelp(HelpInfo, CXTString<wchar_t>&) { return 0; }

 private:
  // One open dialog with its mode; its id is the key of the table, not a field. The pointer is
  // plain, so erasing an entry does not delete the dialog: RemoveDialog does both.
  struct DialogEntry {
    CCommandDlg* dialog = nullptr;
    unsigned int mode = 0;
  };

  // The options as the manager gives them while the command runs.
  unsigned int GetRunningOptions() const;
  void StampParameters();
  // The id of the first options panel among the open dialogs; false when
  // there is none.
  bool FindOptionsPanel(unsigned int& id) const;

  // These three hold what SetInputDataFormat and SetOutputDataFormat were given and stay 0 until
  // then.
  uint32_t m_inputFormat = 0;
  uint32_t m_outputFormat = 0;
  uint32_t m_inputDetail = 0;
  // A new command is enabled and its shortcut works from the start; the other bits, such as
  // CS_CHECKED and CS_PASSIVE, have to be switched on through SetState.
  uint32_t m_state = CS_ENABLED | CS_SHORTCUT;
  int32_t m_modalCount = 0;
  CCommandFrameWnd* m_frame = nullptr;
  void* m_openData = nullptr;
  HINSTANCE m_module = nullptr;
  // Keyed by dialog id, which is why GetDialogID, going from pointer to id, has an absent value to
  // report.
  CHashMap<unsigned int, unsigned int, DialogEntry> m_dialogs{23};
  CCommandAccess m_access;
  CCustomData m_parameters;
  CCustomData m_input;
  CCustomData m_output;
  CCommandMgr* m_manager = nullptr;
};
