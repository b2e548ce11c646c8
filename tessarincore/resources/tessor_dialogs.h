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

// The module the templates are registered under.
HINSTANCE TessorDialogModule();
// The template of a dialog above; null for another id.
const DialogTemplate* TessorDialogTemplate(UINT id);
// The items of a combo box of one of the dialogs, separated by '|'; empty
// for a control without a list.
CXTString<wchar_t> TessorComboItems(UINT dialogId, int controlId);
