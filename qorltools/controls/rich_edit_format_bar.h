// A small formatting bar that a dialog places right above one of its rich
// edits: font name and size, bold, italic, underline, text colour, the three
// alignments and bullets. It shows the format of the rich edit's selection
// (down, up, or indeterminate for a mixed selection) and applies the user's
// choices to it. The dialog forwards its commands (DoToolbarCmd) and the
// rich edit's notifications (RichEditIsNotified) to it.
//
// The bar is a control bar inside the dialog; it places itself
// (NotifyDialogSizeChanged), as no frame lays it out, and brings its
// buttons up to their commands without disabling those nobody handles.
#pragma once

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/control_classes.h"
#include "platform/mfc/dialog.h"
#include "platform/win32/rich_edit.h"
#include "qorltools/controls/font_combo.h"

inline constexpr UINT IDB_FORMAT_BAR = 5005;
inline constexpr int ID_FORMAT_BOLD = 60100, ID_FORMAT_ITALIC = 60101, ID_FORMAT_UNDERLINE = 60102,
                     ID_FORMAT_COLOR = 60103, ID_FORMAT_LEFT = 60104, ID_FORMAT_CENTER = 60105,
                     ID_FORMAT_RIGHT = 60106, ID_FORMAT_BULLET = 60107, ID_FORMAT_SIZE = 60108,
                     ID_FORMAT_NAME = 60109;
inline constexpr UINT kFormatBarId = 0xE800;

class CRichEditFormatBar : public CToolBar {
 public:
  CRichEditFormatBar();
  ~CRichEditFormatBar() override;

  // 0 when the bar, its picture or its buttons cannot be made.
  int Create(CDialog* dialog, int richEditId, int anchorId = 0, int noFrame = 0, int leftId = -1, int rightId = -1);
  // 0: not the bar's command.
  int DoToolbarCmd(int id);
  void RichEditIsNotified(int code);
  void NotifyDialogSizeChanged();
  void UpdateToolbar();
  void SyncToView();
  void PositionCombos();
  UINT GetToolbarID() const { return kFormatBarId; }
  void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) override;

  void OnBullet();
  void OnCharBold() { OnCharEffect(CFM_BOLD, CFE_BOLD); }
  void OnCharItalic() { OnCharEffect(CFM_ITALIC, CFE_ITALIC); }
  void OnCharUnderline() { OnCharEffect(CFM_UNDERLINE, CFE_UNDERLINE); }
  void OnCharColor();
  void OnParaLeft() { OnParaAlign(PFA_LEFT); }
  void OnParaCenter() { OnParaAlign(PFA_CENTER); }
  void OnParaRight() { OnParaAlign(PFA_RIGHT); }

  // The colour chooser the colour button opens: true with the colour the
  // user chose. The default (and null) is the application's colour dialog,
  // which the programs use; another chooser is for tests, which answer
  // without a dialog.
  using ColorChooser = bool (*)(CWnd* owner, COLORREF& color);
  static void SetColorChooser(ColorChooser chooser);

  CCustomFontCombo& NameCombo() { return m_fontName; }
  CComboBox& SizeCombo() { return m_fontSize; }

 protected:
  CHARFORMATW& GetCharFormatSelection();
  PARAFORMAT& GetParaFormatSelection();
  void SetCharFormat(CHARFORMATW format);
  void SetParaFormat(PARAFORMAT& format);
  void EnableButton(int id, int enable);
  void SetButtonState(int id, int state);
  void OnCharEffect(DWORD mask, DWORD effect);
  void OnParaAlign(WORD alignment);
  void OnUpdateCharEffect(int id, DWORD mask, DWORD effect);
  void OnUpdateParaAlign(int id, WORD alignment);
  void OnFontNameKillFocus();
  void OnFontSizeKillFocus();
  void OnCloseUp();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  HWND RichEdit() const;
  bool RichEditEnabled() const;
  void FocusText();

  CCustomFontCombo m_fontName;
  CComboBox m_fontSize;
  int m_noFrame = 0;
  int m_richEditId = 0;
  int m_anchorId = 0;
  int m_leftId = -1;
  int m_rightId = -1;
  int m_paraEnabled = 1;
  int m_bulletIndent = 360;
  CDialog* m_dialog = nullptr;
  PARAFORMAT m_para{};
  bool m_paraStale = true;
  CHARFORMATW m_char{};
  bool m_charStale = true;
};
