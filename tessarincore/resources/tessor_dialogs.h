// The front end's dialog templates (the optimizer's settings pages, its
// ratio bar and the MagicTessor dialog, the batch's progress window), with the item lists of their combo boxes, which a
// template cannot hold: each dialog fills its lists from these when it
// opens. Registered with the window layer on first use.
#pragma once

#include "platform/win32/resources.h"
#include "qorltools/runtime/xstring.h"

inline constexpr UINT IDD_TESSOR_ADVANCED = 3124;
inline constexpr UINT IDD_MAGIC_TESSOR = 3126;
inline constexpr UINT IDD_TESSOR_OPTIMIZATION = 3127;
inline constexpr UINT IDD_TESSOR_VALIDATE = 3130;
// The batch's progress window, its current-file text and its list.
inline constexpr UINT IDD_BATCH_INFO = 3133;
inline constexpr int IDC_BATCH_CURRENT_FILE = 8;
inline constexpr int IDC_BATCH_LINES = 9;
// The pages of the batch sheet: optimised files, source files,
// optimisation.
inline constexpr UINT IDD_BATCH_DESTINATION = 3131;
inline constexpr UINT IDD_BATCH_SOURCE = 3132;
inline constexpr UINT IDD_BATCH_OPTIMIZE = 3134;

class CDefaultDlg;

// The combo boxes whose closed box shows a short name and whose open list
// the long one (material boundaries, texture seams, vertex colours, normal
// breaks), with the same ids on the optimizer's page and on the batch's.
class CShortLongCombos {
 public:
  // Saves each list's items as the dialog filled them (once) and shows the
  // short ones.
  void Init(CDefaultDlg& dialog);
  // A list that drops down gets its long items, one that closes its short
  // ones, the selection kept; false for other controls and notifications.
  bool Swap(CDefaultDlg& dialog, unsigned int id, unsigned int notification);

 private:
  CXTString<wchar_t> m_long[4];
};

// The module the templates are registered under.
HINSTANCE TessorDialogModule();
// The template of a dialog above; null for another id.
const DialogTemplate* TessorDialogTemplate(UINT id);
// The items of a combo box of one of the dialogs, separated by '|'; empty
// for a control without a list.
CXTString<wchar_t> TessorComboItems(UINT dialogId, int controlId);
