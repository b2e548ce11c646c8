// Tabbed settings windows whose pages share one property bag.
//
// The sheet owns the bag: the owner fills it before the sheet runs, every
// page takes its values from it (PreInitData, then the layer's InitData),
// and OK or Apply validates the pages and writes every page's values back,
// pages never opened included (those save their members unvalidated). A
// page whose values are invalid is activated and keeps the sheet open; with
// several, the last of them in the sheet's order stays active.
//
// The sheet may carry extra push buttons after Apply (or Cancel when Apply
// is hidden), with the command ids 53280, 53281, ... in the order added.
#pragma once

#include "platform/mfc/property_sheet.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CCustomPropertySheet;

struct _PrintSheetCustomButton {
  CWnd* button = nullptr;  // made with the sheet's window
  CXTString<wchar_t> text;
  int width = 0;  // 0: the width of the anchor button
};

class CCustomPropertyPage : public CPropertyPage, public CDefaultDlg {
  DECLARE_DYNAMIC(CCustomPropertyPage)
 public:
  CCustomPropertyPage(unsigned templateId, unsigned captionId);
  ~CCustomPropertyPage() override;

  // Remembers the sheet and binds the layer to this page and the sheet's bag.
  virtual void SetPropertySheet(CCustomPropertySheet* sheet);
  // Takes the page's values from the bag.
  virtual void PreInitData(CCustomData& record) = 0;
  CCustomPropertySheet* GetPropertySheet() const { return m_customSheet; }

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnOK() override {}
  void OnCancel() override {}
  // The sheet is positioned, not its pages.
  void InitDialogPosition() override {}
  void SaveDialogPosition() override {}

 private:
  CCustomPropertySheet* m_customSheet = nullptr;
};

class CCustomPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CCustomPropertySheet)
 public:
  using ButtonCallback = int (*)(int index, void* user);
  static constexpr unsigned kFirstCustomId = 53280;

  CCustomPropertySheet(unsigned captionId, CWnd* parent = nullptr, unsigned selectPage = 0);
  CCustomPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, unsigned selectPage = 0);
  CCustomPropertySheet();
  ~CCustomPropertySheet() override;

  CCustomData& GetData() { return m_record; }
  virtual void AddPage(CCustomPropertyPage* page);
  virtual void InitPagesFromData(CCustomData& record);
  // Validates and saves every page into record; false when one failed.
  virtual int SaveDataFromPages(CCustomData& record);
  // A subclass's work on OK or Apply; false keeps the sheet open.
  virtual bool OnApplyOrOK(bool) { return true; }
  virtual bool OnPushCustomButton(int) { return true; }
  virtual void CreateCustomButtons();

  void AddButton(const CXTString<wchar_t>& text, int width);
  void SetCustomButtonCallback(ButtonCallback callback, void* user) {
    m_callback = callback;
    m_user = user;
  }
  static unsigned GetFirstCustomID() { return kFirstCustomId; }
  int GetCustomButtonCount() const { return int(m_buttons.GetSize()); }
  CWnd* GetCustomButton(int index) const;
  // Hides Apply; Cancel and OK move right into its place.
  void RemoveApplyButton();

  BOOL OnInitDialog() override;
  // OK, Apply and the custom buttons.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  void Init() {
    m_callback = nullptr;
    m_user = nullptr;
  }
  // Fits the sheet to its largest page.
  void UpdateSheetSize();

 private:
  CCustomData m_record;
  CXArray<_PrintSheetCustomButton> m_buttons;
  ButtonCallback m_callback = nullptr;
  void* m_user = nullptr;
};
