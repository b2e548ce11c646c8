// The optimizer's dialog templates (the settings pages, the ratio bar and
// the MagicTessor dialog), with the item lists of their combo boxes, which a
// template cannot hold: each dialog fills its lists from these when it
// opens. Registered with the window layer on first use.
#pragma once

#include "platform/win32/resources.h"
#include "qorltools/runtime/xstring.h"

inline constexpr UINT IDD_TESSOR_ADVANCED = 3124;
inline constexpr UINT IDD_MAGIC_TESSOR = 3126;
inline constexpr UINT IDD_TESSOR_OPTIMIZATION = 3127;
inline constexpr UINT IDD_TESSOR_VALIDATE = 3130;

// The module the templates are registered under.
HINSTANCE TessorDialogModule();
// The template of a dialog above; null for another id.
const DialogTemplate* TessorDialogTemplate(UINT id);
// The items of a combo box of one of the dialogs, separated by '|'; empty
// for a control without a list.
CXTString<wchar_t> TessorComboItems(UINT dialogId, int controlId);
