// CCustomComboBox: an owner-drawn combo box whose items carry flags
// (disabled, bold, default) and an optional display text. In its settings
// mode it keeps a list of named choices that the user adds, deletes and
// marks as the default, with a companion check box in the same parent and
// a context menu.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/item_view_classes.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CDefaultDlg;

// Mode flags.
enum : int {
  COMBO_SETTINGS_LIST = 0x1,
  COMBO_CASE_SENSITIVE = 0x1000,
  COMBO_OWNER_KEEPS_LIST = 0x2000,
  COMBO_ENTER_ADDS = 0x4000,
};

// Item flags.
enum : int {
  COMBOITEM_DISABLED = 0x1,
  COMBOITEM_BOLD = 0x2,
  COMBOITEM_DEFAULT = 0x4,
};

// Codes of the WM_COMMAND the parent gets after a choice was added and
// before one is deleted.
inline constexpr int kComboChoiceAdded = 999;
inline constexpr int kComboChoiceDeleting = 1000;

// The commands of the settings menu (IDR_COMBO_SETTINGS_MENU).
inline constexpr UINT ID_COMBO_ADD = 44005;
inline constexpr UINT ID_COMBO_COPY = 44006;
inline constexpr UINT ID_COMBO_CUT = 44007;
inline constexpr UINT ID_COMBO_DELETE = 44008;
inline constexpr UINT ID_COMBO_PASTE = 44009;
inline constexpr UINT ID_COMBO_REMOVE_DEFAULT = 44010;
inline constexpr UINT ID_COMBO_SET_DEFAULT = 44011;

// The record of an item: created on demand, owned by the item.
struct _CustomComboData {
  int flags = 0;
  CXTString<wchar_t>* alternate = nullptr;
  ~_CustomComboData() { delete alternate; }
};

// The list text of an item of any combo box; an index the combo rejects
// gives an empty text.
void GetComboItemText(CComboBox* combo, int index, CXTString<wchar_t>& text);

class CCustomComboBox : public CComboBox {
  DECLARE_DYNAMIC(CCustomComboBox)
 public:
  CCustomComboBox() = default;
  ~CCustomComboBox() override;
  CCustomComboBox(const CCustomComboBox&) = delete;
  CCustomComboBox& operator=(const CCustomComboBox&) = delete;

  // ---- Choices ----
  int AddChoice(const CXTString<wchar_t>& text);
  int DeleteChoice(const CXTString<wchar_t>& text);
  int GetStringIndex(const CXTString<wchar_t>& text);
  int SelectItem(int index);
  int GetSelectedItem();
  void SetEditText(const CXTString<wchar_t>& text);
  int GetDefaultSetting(CXTString<wchar_t>& text);
  CEdit* GetEditControl() const;

  // ---- Item flags ----
  _CustomComboData* CreateItemData(int index);
  void EnableItem(int index, int enable);
  void SetItemFlags(int index, int on, int flags);
  int GetItemFlags(int index) const;
  int FindItem(int start, int flags) const;
  void SetAlternateString(int index, const CXTString<wchar_t>& text);
  void RemoveAlternateString(int index, const CXTString<wchar_t>& text);
  void DeleteAllItems();

  // ---- Settings list ----
  void SetSettingsList(CDefaultDlg* dialog, int checkBoxId, const CXArray<CXTString<wchar_t>>& choices,
                       const CXTString<wchar_t>& defaultChoice, int modeFlags);
  void SetSettingsMenu(const CXTString<wchar_t>& setDefaultLabel, const CXTString<wchar_t>& removeDefaultLabel);
  int GetMode() const { return m_mode; }

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void CheckSelection();
  void OnCheckButton(int removeOnly);
  void UserAddChoice();
  void UserDeleteChoice();
  void OnRightClick();
  static int ButtonVerifyData(unsigned controlId, unsigned code, void* combo);
  // Carries out a command of the settings menu.
  void RunMenuCommand(UINT command);
  bool IsSettings() const { return (m_mode & COMBO_SETTINGS_LIST) != 0; }
  CXTString<wchar_t> GetText() const;
  CButton* GetCheckBox() const;

 private:
  void FreeItemData(int index);

  int m_chosenFromList = 0;
  int m_mode = 0;
  int m_previousSelection = 0;
  int m_checkBoxId = -1;
  CXTString<wchar_t> m_setDefaultLabel;
  CXTString<wchar_t> m_removeDefaultLabel;
  CBorrowedWnd<CEdit> m_edit;
  CBorrowedWnd<CButton> m_checkBox;
};
