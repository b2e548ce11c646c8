// The standard colour dialog as its callers see it: a record with the
// initial colour and the flags, the chosen colour back on OK.
//
// No colour picker window exists on this platform yet: an installed answer
// hook stands for the user (a scripted or silent run), and without one the
// dialog answers as cancelled, the record unchanged.
#pragma once

#include "platform/win32/user_types.h"

inline constexpr DWORD CC_RGBINIT = 0x1;
inline constexpr DWORD CC_FULLOPEN = 0x2;
inline constexpr DWORD CC_SOLIDCOLOR = 0x80;
inline constexpr DWORD CC_ANYCOLOR = 0x100;

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  const wchar_t* lpTemplateName;
};

// Stands for the user: gets the record (rgbResult holds the initial
// colour with CC_RGBINIT) and returns true with rgbResult set for OK.
using ColourDialogAnswer = bool (*)(CHOOSECOLORW& record, void* user);
void SetColourDialogAnswer(ColourDialogAnswer answer, void* user);

// TRUE with the chosen colour in rgbResult; FALSE when cancelled or for a
// record of the wrong size.
BOOL ChooseColorW(CHOOSECOLORW* record);
