// "Tip of the Day": the tips are one RTF text of a program's resource of
// type "TXT", each tip ended by "endtip"; the dialog shows the tip after the
// one shown last and remembers its place in the profile (section "Tip":
// "ShowTipDlg", "CurrentTip").
#pragma once

#include "platform/mfc/dialog.h"
#include "qorltools/framework/rich_edit_helpers.h"

inline constexpr UINT IDD_TIP = 5116;
inline constexpr int IDC_TIP_DONT_DISPLAY = 5076;
inline constexpr int IDC_TIP_NEXT = 5045;
inline constexpr int IDC_TIP_TEXT = 5083;

// The start-up tip, unless the command line hides the splash or the user
// asked not to see it again.
void ShowTipAtStartup(UINT tipsId);
// The tip dialog, whatever the profile says.
void ShowTipOfTheDay(UINT tipsId);

class CCustomTipDlg : public CDialog {
 public:
  CCustomTipDlg(UINT tipsId, CWnd* parent);
  ~CCustomTipDlg() override;

  int m_dontDisplay = 0;
  int GetCurrentTip() const { return m_currentTip; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNextTip() { m_currentTip = ShowNextTip(m_currentTip); }
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the tip after tip n and answers its index; -1 when the text holds
  // no tip.
  int ShowNextTip(int n);
  // The first "endtip" at or after from (any case), or -1.
  LONG FindMarker(LONG from) const;

  CCustomRichEditCtrl m_tipBox;
  CCustomRichEditCtrl m_source;
  UINT m_tipsId;
  int m_currentTip = -1;
};
