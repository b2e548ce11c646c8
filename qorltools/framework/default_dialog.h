// The data-exchange layer of every dialog (CDefaultDlg) and the standard
// dialog base (CQorlDialog).
//
// The layer binds a dialog to one property bag: InitData reads the bag into
// members, ExchangeData ties each member to its control with the Exchange*
// operations (the direction is the layer's reading flag), SaveData writes
// the members back. Each change the user makes becomes DialogChange, which
// runs the validation callbacks and VerifyData; OK validates every control
// and saves only when all values are valid. The layer also keeps the
// reference layout of the controls, applies queued layout changes against
// it, stretches resizable controls and remembers the dialog's position in
// the bag under 'DGXP' and 'DGYP'.
//
// The layer talks to its dialog through the registered message
// WM_DLG_REGISTER_MSG ("QorlDialogRegisterMsg"), whose first parameter is a
// code: 1 show, 2 re-evaluate a control, 3 focus a control, 4 make a control
// the default button, 5 close with the second parameter as result, 6
// re-layout after a size change.
#pragma once

#include <vector>

#include "platform/mfc/dialog.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xtime.h"

// The identifier of the registered message "QorlDialogRegisterMsg".
extern const unsigned int WM_DLG_REGISTER_MSG;

// Codes of the registered message (first parameter).
enum : unsigned {
  DLG_MSG_SHOW = 1,
  DLG_MSG_CHANGE = 2,
  DLG_MSG_FOCUS = 3,
  DLG_MSG_DEFAULT_BUTTON = 4,
  DLG_MSG_CLOSE = 5,
  DLG_MSG_RELAYOUT = 6,
};

// Layer flags.
enum : unsigned {
  DLG_FLAG_FILL_WIDTH = 0x1,
  DLG_FLAG_FILL_HEIGHT = 0x2,
  DLG_FLAG_NO_CANCEL = 0x4,
  DLG_FLAG_MIN_HEIGHT = 0x8,
  DLG_FLAG_KEEP_ENTER = 0x10,
  DLG_FLAG_INITIALISED = 0x1000,
  DLG_FLAG_MODIFIED_LAYOUT = 0x2000,
  DLG_FLAG_DRAGGABLE = 0x4000,
  DLG_FLAG_OVER_EMPTY = 0x8000,
  DLG_FLAG_DRAGGING = 0x10000,
  DLG_FLAG_MODAL = 0x20000,
};

// Range flags of the numeric exchanges.
enum : unsigned {
  DLG_RANGE_REPORT = 0x1,
  DLG_RANGE_MIN = 0x10,
  DLG_RANGE_MAX = 0x20,
  DLG_RANGE_EMPTY_OK = 0x40,
};

// Layout modification flags.
enum : unsigned {
  DLG_MOD_HIDE = 0x1,
  DLG_MOD_SHOW = 0x2,
  DLG_MOD_CENTER = 0x4,
  DLG_MOD_COLLAPSE = 0x8,
  DLG_MOD_COLLAPSE_GROUP = 0x10,
  DLG_MOD_FOLD = 0x20,
  DLG_MOD_FOLD_HEIGHT = 0x40,
  DLG_MOD_HEIGHT = 0x80,
  DLG_MOD_REDUCE_GAP = 0x100,
};

// Control flags of the layout.
enum : unsigned {
  DLG_CTRL_VISIBLE = 0x1,
  DLG_CTRL_STRETCH_X = 0x2,
  DLG_CTRL_STRETCH_Y = 0x4,
  DLG_CTRL_FIT_TEXT = 0x8,
};

struct DlgControlInfo {
  RECT reference{};
  RECT layout{};
  RECT placed{};
  unsigned flags = 0;
  int horizontalWeight = 0;
  int verticalWeight = 0;
};

struct DlgModificationInfo {
  unsigned flags;
  unsigned id;
  int value;
};

struct _VerifyDataInfo {
  int (*callback)(unsigned id, unsigned notification, void* user);
  void* user;
};

class CDefaultDlg {
 public:
  enum _DialogRectInfo { RECT_REFERENCE = 0, RECT_PLACED = 1, RECT_LAYOUT = 2 };

  CDefaultDlg();
  CDefaultDlg(const CDefaultDlg&) = default;
  CDefaultDlg& operator=(const CDefaultDlg&) = default;

  // Virtual operations, in slot order.
  virtual void InitDialogPosition();
  virtual void SaveDialogPosition();
  virtual ~CDefaultDlg();
  virtual void InitData(CCustomData&) {}
  virtual void SaveData(CCustomData&) {}
  virtual void ExchangeData() {}
  virtual int VerifyData(unsigned id, unsigned notification);
  virtual void OnFocusChanged(unsigned, bool) {}
  virtual int DialogChange(unsigned id, int userChange, unsigned notification);
  virtual void SetDataToDialog();
  virtual void GetDataFromDialog();

  // Binding and access.
  void SetDialog(CDialog* dialog, CCustomData* record);
  CDialog* GetDialog() const { return m_dialog; }
  CCustomData* GetCustomData() const { return m_record; }
  void ReinitDialog(const CCustomData& record);
  void AddVerifyDataCallback(int (*callback)(unsigned, unsigned, void*), void* user);
  bool AreParamsValid() const { return m_paramsValid != 0; }
  bool IsValidating() const { return m_state == 2; }
  bool IsGettingDataFromDialog() const { return m_reading != 0; }
  static CXTString<wchar_t> GetClassNameW(const CWnd* wnd);
  static CXTString<wchar_t> GetClassNameW(HWND hwnd);
  int ValidateDialog(int save, CCustomData* record = nullptr);
  void InvalidParams(unsigned id, unsigned messageId, int force);
  bool IsFlagSet(unsigned bits) const { return (m_flags & bits) == bits; }
  bool IsOneFlagSet(unsigned bits) const { return (m_flags & bits) != 0; }

  // Control operations (a missing control: nothing, false or empty).
  CXTString<wchar_t> GetText(unsigned id, bool trim = false) const;
  bool SetText(unsigned id, const wchar_t* text);
  void SetTexts(const wchar_t* text, ...);
  void EnableControls(int enable, ...);
  void ShowControls(int show, ...);
  void SetRanges(int min, int max, ...);
  bool EnableControl(unsigned id, bool enable);
  bool IsControlEnabled(unsigned id) const;
  void EnableAllControls(bool enable);
  bool SetItemFont(unsigned id, CFont* font, bool redraw);
  bool SetRange(unsigned id, int min, int max);
  bool SlideText(unsigned id, int position);
  static bool SlideText(CDialog* dialog, unsigned id, int position);
  bool ComboSetDefaultHeight(unsigned id, int count);
  bool ComboFromExtractString(unsigned id, const CXTString<wchar_t>& items, int select);
  CXTString<wchar_t> ExtractStringFromCombo(unsigned id, int& count) const;
  bool IsItemClipped(unsigned id, int& clipped) const;
  bool IsUnfold(unsigned id) const;
  void SetUnfoldControls(unsigned id, ...);

  // The exchange family.
  int ExchangeInt(unsigned id, int& value, unsigned messageId, unsigned flags, int min, int max, int def);
  int ExchangeUInt(unsigned id, unsigned& value, unsigned messageId, unsigned flags, unsigned min, unsigned max,
                   int def);
  int ExchangeLong(unsigned id, long& value, unsigned messageId, unsigned flags, long min, long max, int def);
  int ExchangeULong(unsigned id, unsigned long& value, unsigned messageId, unsigned flags, unsigned long min,
                    unsigned long max, int def);
  int ExchangeULongInt(unsigned id, unsigned long long& value, unsigned messageId, unsigned flags,
                       unsigned long long min, unsigned long long max, int def);
  int ExchangeFloat(unsigned id, float& value, int decimals, unsigned messageId, unsigned flags, float min, float max,
                    float def);
  int ExchangeBool(unsigned id, int& value);
  int ExchangeBool(unsigned id, bool& value);
  int ExchangeGroup(unsigned firstId, unsigned lastId, unsigned& index);
  int ExchangeString(unsigned id, CXTString<wchar_t>& value, unsigned messageId, int allowEmpty);
  int ExchangeStringArray(int reading, unsigned id, CXTString<wchar_t>& text, CXStringArrayW& items, int withItems,
                          int allowEmpty, unsigned messageId);
  int ExchangeStringArray(unsigned id, CXTString<wchar_t>& text, CXStringArrayW& items, int withItems,
                          int allowEmpty, unsigned messageId);
  int ExchangeDate(unsigned id, CXTime& value);

  // Layout (public half).
  void OnInitDialogChangeItems();
  void ModifyControl(unsigned id, unsigned flags, int value = -1);
  void ModifyControls(unsigned flags, ...);
  void DoControlModification(bool collapseEmptyGroups);
  void SetResizableControls(int horizontal, ...);
  void SetControlFlag(unsigned id, unsigned bits, bool on);
  // The recorded layout of a control (all zero without an entry).
  DlgControlInfo GetControlInfo(unsigned id) const;

  // Shows the dialog (the deferred show); 1.
  LRESULT OnDifferShowDialog(WPARAM, LPARAM);

 protected:
  void SetFlags(unsigned bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  int ExchangeLong2(unsigned id, long long& value, unsigned messageId, unsigned flags, long long min, long long max,
                    long long def, int typeFlags);

  // Hooks the dialog classes call.
  BOOL OnInitDialog();
  BOOL OnPreCmdMsg(unsigned id, int code);
  BOOL OnPostCmdMsg(unsigned id, int code);
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL PreTranslateMessage(MSG* msg);
  void OnSize(int width, int height);
  bool IsEditMsg(const MSG* msg, bool& passOn);
  void InitRelayKeydown(const MSG* msg);

  // Layout (protected half).
  void SaveDialogState() { OnInitDialogChangeItems(); }
  void RestoreDialogState(bool keepVisibility);
  void ShowControlAndResizeDlg(unsigned flags, unsigned id, int value);
  void SetControlsPos(bool force);
  bool SetResizableControlPos(CWnd* control, int dx, bool horizontal, int dy, bool vertical);
  RECT GetDialogRect(_DialogRectInfo which) const;
  RECT GetParentRect() const;
  CWnd* FindControl(CWnd* control, bool visibleOnly, bool above) const;
  bool IsControlBelow(CWnd* a, CWnd* b, bool overlap) const;
  bool IsControlRight(CWnd* a, CWnd* b, bool overlap) const;
  bool IsControlBetween(CWnd* a, CWnd* b) const;
  void SetRedraw(bool on);
  void SetClipFlag();

  HWND DialogWindow() const { return m_dialog != nullptr ? m_dialog->m_hWnd : nullptr; }
  HWND Control(unsigned id) const;

 private:
  BOOL OnRegisteredMessage(WPARAM code, LPARAM value);
  bool StepUpDownBuddy(HWND buddy, int delta);
  void FitTextHeight(HWND control);
  DlgControlInfo* InfoOf(HWND control);
  const DlgControlInfo* InfoOf(HWND control) const;
  bool IsChildDialog() const;
  bool HandleDragMouse(const MSG* msg);
  void PostToDialog(unsigned code, LPARAM value) const;

  CCustomData* m_record = nullptr;
  CDialog* m_dialog = nullptr;
  SIZE m_rememberedSize{0, 0};
  int m_busy = 1;
  int m_paramsValid = 1;
  int m_state = 1;
  int m_reading = 1;
  int m_userChange = 0;
  int m_redrawWasHidden = 0;
  int m_redrawDepth = 0;
  int m_relayPending = 0;
  // The deferred show is posted and the dialog was not hidden since.
  int m_showPending = 0;
  MSG m_relayedKey{};
  std::vector<_VerifyDataInfo> m_callbacks;
  // In child order: the drag hit test walks the controls in this order.
  std::vector<std::pair<HWND, DlgControlInfo>> m_controls;
  std::vector<DlgModificationInfo> m_modifications;
  // The rows (reference tops and bottoms) whose space the modifications
  // being applied have closed already.
  std::vector<std::pair<int, int>> m_closedRows;
  unsigned m_flags = 0;
  POINT m_dragPoint{0, 0};
};

// The standard dialog base: the class library's dialog with the layer.
class CQorlDialog : public CDialogEx, public CDefaultDlg {
  DECLARE_DYNAMIC(CQorlDialog)
 public:
  CQorlDialog(CCustomData* record, unsigned templateId, CWnd* parent = nullptr);
  ~CQorlDialog() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  virtual BOOL CheckAutoCenter() { return FALSE; }
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
};
