// Rich edit controls ("RichEdit20W", also registered as "RICHEDIT50W"):
// text in runs of character formats (bold, italic, underline, strike-out,
// size, colour, face), paragraphs ended by "\r", a selection, one
// paragraph format for the whole text, streaming in and out as plain text
// or RTF (EM_STREAMIN, EM_STREAMOUT), and formatting into a device
// context (EM_FORMATRANGE).
//
// Plain text streams as bytes of Latin-1 (or UTF-8 with SF_USECODEPAGE and
// code page 65001); with SF_UNICODE as wchar_t units, the layer's wide
// characters. RTF streams as 7-bit bytes: characters past them go as \uN.
#pragma once

#include "platform/win32/controls.h"
#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

inline constexpr const wchar_t* RICHEDIT_CLASSW = L"RichEdit20W";
inline constexpr const wchar_t* MSFTEDIT_CLASS = L"RICHEDIT50W";

inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_FORMATRANGE = WM_USER + 57;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
inline constexpr UINT EM_GETSELTEXT = WM_USER + 62;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
inline constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_STREAMOUT = WM_USER + 74;
inline constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
inline constexpr UINT EM_SETTEXTMODE = WM_USER + 89;
inline constexpr UINT EM_GETTEXTMODE = WM_USER + 90;
inline constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;

inline constexpr WPARAM TM_PLAINTEXT = 1;
inline constexpr WPARAM TM_RICHTEXT = 2;
inline constexpr WPARAM TM_SINGLELEVELUNDO = 4;
inline constexpr WPARAM TM_MULTILEVELUNDO = 8;
inline constexpr WPARAM TM_SINGLECODEPAGE = 16;
inline constexpr WPARAM TM_MULTICODEPAGE = 32;

inline constexpr WPARAM SF_TEXT = 0x0001;
inline constexpr WPARAM SF_RTF = 0x0002;
inline constexpr WPARAM SF_RTFNOOBJS = 0x0003;
inline constexpr WPARAM SF_TEXTIZED = 0x0004;
inline constexpr WPARAM SF_UNICODE = 0x0010;
inline constexpr WPARAM SF_USECODEPAGE = 0x0020;
inline constexpr WPARAM SFF_PLAINRTF = 0x4000;
inline constexpr WPARAM SFF_SELECTION = 0x8000;
inline constexpr UINT CP_UTF8 = 65001;

using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done);
struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};
struct TEXTRANGEW {
  CHARRANGE chrg;
  LPWSTR lpstrText;
};
struct FORMATRANGE {
  HDC hdc;
  HDC hdcTarget;
  RECT rc;      // twips
  RECT rcPage;  // twips
  CHARRANGE chrg;
};
struct GETTEXTLENGTHEX {
  DWORD flags;
  UINT codepage;
};
inline constexpr DWORD GTL_DEFAULT = 0;
inline constexpr DWORD GTL_USECRLF = 1;
inline constexpr DWORD GTL_NUMCHARS = 8;

inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_PROTECTED = 0x00000010;
inline constexpr DWORD CFM_LINK = 0x00000020;
inline constexpr DWORD CFM_WEIGHT = 0x00400000;
inline constexpr DWORD CFM_BACKCOLOR = 0x04000000;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_OFFSET = 0x10000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
inline constexpr DWORD CFM_EFFECTS = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK;
inline constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFE_PROTECTED = 0x00000010;
inline constexpr DWORD CFE_LINK = 0x00000020;
inline constexpr DWORD CFE_AUTOBACKCOLOR = 0x04000000;
inline constexpr DWORD CFE_AUTOCOLOR = 0x40000000;
inline constexpr WPARAM SCF_DEFAULT = 0x0000;
inline constexpr WPARAM SCF_SELECTION = 0x0001;
inline constexpr WPARAM SCF_WORD = 0x0002;
inline constexpr WPARAM SCF_ALL = 0x0004;
inline constexpr int LF_FACESIZE = 32;

// Sizes are in twips (a twentieth of a point).
struct CHARFORMATW {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  wchar_t szFaceName[LF_FACESIZE];
};
// The record above and more; cbSize tells the control which it is given.
struct CHARFORMAT2W : CHARFORMATW {
  WORD wWeight;
  SHORT sSpacing;
  COLORREF crBackColor;
  DWORD lcid;
  DWORD dwReserved;
  SHORT sStyle;
  WORD wKerning;
  BYTE bUnderlineType;
  BYTE bAnimation;
  BYTE bRevAuthor;
  BYTE bUnderlineColor;
};

inline constexpr DWORD PFM_STARTINDENT = 0x00000001;
inline constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
inline constexpr DWORD PFM_OFFSET = 0x00000004;
inline constexpr DWORD PFM_ALIGNMENT = 0x00000008;
inline constexpr DWORD PFM_NUMBERING = 0x00000020;
inline constexpr WORD PFN_BULLET = 1;
inline constexpr WORD PFN_ARABIC = 2;
inline constexpr WORD PFN_LCLETTER = 3;
inline constexpr WORD PFN_UCLETTER = 4;
inline constexpr WORD PFA_LEFT = 1;
inline constexpr WORD PFA_RIGHT = 2;
inline constexpr WORD PFA_CENTER = 3;
struct PARAFORMAT {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  WORD wEffects;
  LONG dxStartIndent;
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  SHORT cTabCount;
  LONG rgxTabs[32];
};

inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_UPDATE = 0x00000002;
inline constexpr DWORD ENM_SELCHANGE = 0x00080000;
inline constexpr UINT EN_SELCHANGE = 0x0702;
struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};
