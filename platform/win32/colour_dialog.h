// The standard colour dialog as its callers see it: a record with the
// initial colour and the flags, the chosen colour back on OK.
//
// The dialog ("Color") shows 48 basic colours and 16 custom ones as
// swatches, the chosen colour's sample and its red, green and blue
// components (0 to 255) in edits; a click on a swatch chooses its colour,
// "Add to Custom Colors" puts the chosen colour in the selected custom
// slot (then the next). The custom colours are the caller's lpCustColors
// (16 entries), or the process's own when it passes none, and keep what
// the user added however the dialog ends. An installed answer hook stands
// for the user instead (a scripted or silent run); without a display the
// dialog is cancelled.
#pragma once

#include "platform/win32/user_types.h"

inline constexpr DWORD CC_RGBINIT = 0x1;
inline constexpr DWORD CC_FULLOPEN = 0x2;
inline constexpr DWORD CC_SOLIDCOLOR = 0x80;
inline constexpr DWORD CC_ANYCOLOR = 0x100;

inline constexpr int kBasicColourCount = 48;
inline constexpr int kCustomColourCount = 16;
// Controls of the dialog.
inline constexpr int IDC_COLOUR_BASIC = 720;
inline constexpr int IDC_COLOUR_CUSTOM = 721;
inline constexpr int IDC_COLOUR_RED = 706;
inline constexpr int IDC_COLOUR_GREEN = 707;
inline constexpr int IDC_COLOUR_BLUE = 708;
inline constexpr int IDC_COLOUR_SAMPLE = 709;
inline constexpr int IDC_COLOUR_ADD = 712;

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
// A basic colour of the dialog, row by row; CLR_INVALID past the last.
COLORREF GetBasicColour(int index);
