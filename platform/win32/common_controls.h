// The list, combo and common controls of the window layer: list boxes,
// combo boxes (simple, drop-down with an edit child, drop-down list;
// sorted, owner-drawn), trackbars, up-down controls, progress bars, tab
// controls, hot-key controls, date-time pickers and animation controls,
// with the styles, messages, records and notifications of the platform.
//
// Each control keeps its state in the window, answers its messages,
// notifies its parent (WM_COMMAND, WM_NOTIFY, WM_HSCROLL/WM_VSCROLL) and
// paints through the drawing interface. The classes are registered when the
// layer starts; InitCommonControlsEx only answers TRUE.
#pragma once

#include "platform/win32/controls.h"
#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

// Fixes the numeric contract between windows that create these controls and the window procedures
// behind them. A caller creates a control by class name with style bits, drives it with messages,
// and hears back through notification codes or records. Message numbers are meaningful within one
// class: WM_USER + 1 is TBM_GETRANGEMIN to a trackbar, PBM_SETRANGE to a progress bar and
// HKM_SETHOTKEY to a hot-key control, so sending one to the wrong window runs a different command
// instead of failing. Style bits overlap in the same way. Small WORD codes arrive in WM_COMMAND or
// scroll messages, while codes counted down from zero arrive in NMHDR::code.
inline constexpr const wchar_t* WC_LISTBOX = L"ListBox";
inline constexpr const wchar_t* WC_COMBOBOX = L"ComboBox";
inline constexpr const wchar_t* WC_COMBOLBOX = L"ComboLBox";
inline constexpr const wchar_t* TRACKBAR_CLASS = L"msctls_trackbar32";
inline constexpr const wchar_t* UPDOWN_CLASS = L"msctls_updown32";
inline constexpr const wchar_t* PROGRESS_CLASS = L"msctls_progress32";
inline constexpr const wchar_t* WC_TABCONTROL = L"SysTabControl32";
inline constexpr const wchar_t* HOTKEY_CLASS = L"msctls_hotkey32";
inline constexpr const wchar_t* DATETIMEPICK_CLASS = L"SysDateTimePick32";
inline constexpr const wchar_t* ANIMATE_CLASS = L"SysAnimate32";

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
// The class sets are bit masks and may be combined: 0xFF | 0x4000 gives 0x40FF.
inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
inline constexpr DWORD ICC_STANDARD_CLASSES = 0x4000;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// The high byte is set, which no plain RGB colour has, so this marker cannot be mistaken for black
// (0x00000000).
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;
inline constexpr UINT CCM_FIRST = 0x2000;
inline constexpr UINT CCM_SETBKCOLOR = CCM_FIRST + 1;

// List boxes.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_NOREDRAW = 0x0004;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
// An owner-drawn list without this style stores just the item value passed in place of a string,
// so text queries return that value and sorting has to ask the parent.
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr DWORD LBS_MULTICOLUMN = 0x0200;
inline constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
inline constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
inline constexpr DWORD LBS_NODATA = 0x2000;
inline constexpr DWORD LBS_NOSEL = 0x4000;

inline constexpr UINT LB_ADDSTRING = 0x0180;
// Inserts at the given index even in a sorted list, where LB_ADDSTRING would look for the sorted
// place; mixing the two can leave the list out of order.
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
// Takes the first and last index in wParam and lParam; a first index greater than the last removes
// the selection from the range. LB_SELITEMRANGE packs both ends into lParam, which limits them to
// 16 bits.
inline constexpr UINT LB_SELITEMRANGEEX = 0x0183;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
// For single-selection lists. An index of -1 clears the selection and returns LB_ERR although
// nothing failed.
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
// The length leaves out the terminating null, so a buffer for LB_GETTEXT needs at least one more
// character.
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETSELITEMS = 0x0191;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SELITEMRANGE = 0x019B;
inline constexpr UINT LB_SETANCHORINDEX = 0x019C;
inline constexpr UINT LB_GETANCHORINDEX = 0x019D;
inline constexpr UINT LB_SETCARETINDEX = 0x019E;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// The low word of the result is the nearest item and the high word is 1 when the point lies
// outside the client area, so the whole result is not an index.
inline constexpr UINT LB_ITEMFROMPOINT = 0x01A9;
inline constexpr LRESULT LB_OKAY = 0;
// Zero is a valid index, so failure must be tested against this value and not against zero. Stored
// item data of -1 looks the same as an error.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;
// These codes travel in the high word of wParam in WM_COMMAND, with the control id in the low
// word. List and combo codes differ: 3 is LBN_SELCANCEL here but CBN_SETFOCUS from a combo box, so
// a handler must know the sender's kind.
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD LBN_SELCANCEL = 3;
inline constexpr WORD LBN_SETFOCUS = 4;
inline constexpr WORD LBN_KILLFOCUS = 5;

// Combo boxes.
inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
// The combo type is a two-bit number, not a set of flags: 3 contains the bits of both other types.
// Mask with CBS_TYPEMASK and compare the result; testing style & CBS_DROPDOWN would also match a
// drop-down list. For example, 0x0103 & 0x0003 is 3, a sorted drop-down list.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_TYPEMASK = 0x0003;
inline constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr DWORD CBS_SORT = 0x0100;
inline constexpr DWORD CBS_HASSTRINGS = 0x0200;
inline constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
inline constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;
inline constexpr DWORD CBS_UPPERCASE = 0x2000;
inline constexpr DWORD CBS_LOWERCASE = 0x4000;

inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_LIMITTEXT = 0x0141;
inline constexpr UINT CB_SETEDITSEL = 0x0142;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
// Changing the selection by message does not send CBN_SELCHANGE, so the caller must do its own
// follow-up work.
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
// An index of -1 addresses the selection field; 0 addresses the list items, or the first item when
// heights vary.
inline constexpr UINT CB_SETITEMHEIGHT = 0x0153;
inline constexpr UINT CB_GETITEMHEIGHT = 0x0154;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
inline constexpr UINT CB_GETTOPINDEX = 0x015B;
inline constexpr UINT CB_SETTOPINDEX = 0x015C;
inline constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
inline constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;
inline constexpr UINT CB_GETCOMBOBOXINFO = 0x0164;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DBLCLK = 2;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_EDITCHANGE = 5;
// Comes before the changed text is shown, and CBN_EDITCHANGE after it, the reverse of their
// numeric order.
inline constexpr WORD CBN_EDITUPDATE = 6;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;
// Tells that the user's choice is to be kept, where CBN_SELENDCANCEL tells that it is to be
// dropped; CBN_CLOSEUP alone does not say which happened.
inline constexpr WORD CBN_SELENDOK = 9;
inline constexpr WORD CBN_SELENDCANCEL = 10;
// The id of a combo box's edit child.
inline constexpr int kComboEditId = 1001;

// The caller sets cbSize before asking for the record. Compare hwndItem with hwndCombo before
// sending edit messages, since they are equal when there is no edit child.
struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;
  RECT rcButton;
  DWORD stateButton;
  HWND hwndCombo;
  HWND hwndItem;  // the edit child, or the combo box itself without one
  HWND hwndList;
};

// Carried by WM_COMPAREITEM for sorted owner-drawn controls without strings. The parent answers
// -1, 0 or 1 as item 1 sorts before, equal to or after item 2.
struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
};

// Carried by WM_DELETEITEM when an item goes away; it is the parent's chance to release what
// itemData refers to.
struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
};

// Trackbars.
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
// A zero style cannot be found with a bit test; horizontal means that TBS_VERT is absent.
// TBS_BOTTOM and TBS_RIGHT are zero in the same way.
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTTOM = 0x0000;
// Shares its bit with TBS_TOP; TBS_VERT decides which of the two the bit means.
inline constexpr DWORD TBS_LEFT = 0x0004;
inline constexpr DWORD TBS_RIGHT = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
inline constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;
inline constexpr DWORD TBS_TOOLTIPS = 0x0100;
inline constexpr DWORD TBS_REVERSED = 0x0200;
inline constexpr DWORD TBS_DOWNISLEFT = 0x0400;
inline constexpr UINT TBM_GETPOS = WM_USER;
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_GETTIC = WM_USER + 3;
inline constexpr UINT TBM_SETTIC = WM_USER + 4;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
// Packs the minimum into the low word and the maximum into the high word of lParam: 0 to 100 is
// 0x00640000. Limits beyond 16 bits need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_CLEARTICS = WM_USER + 9;
inline constexpr UINT TBM_SETSEL = WM_USER + 10;
inline constexpr UINT TBM_SETSELSTART = WM_USER + 11;
inline constexpr UINT TBM_SETSELEND = WM_USER + 12;
inline constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
inline constexpr UINT TBM_GETSELSTART = WM_USER + 17;
inline constexpr UINT TBM_GETSELEND = WM_USER + 18;
inline constexpr UINT TBM_CLEARSEL = WM_USER + 19;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
inline constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
inline constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
// Parts of a trackbar in its custom draw (NMCUSTOMDRAW::dwItemSpec).
inline constexpr DWORD_PTR TBCD_TICS = 1;
inline constexpr DWORD_PTR TBCD_THUMB = 2;
inline constexpr DWORD_PTR TBCD_CHANNEL = 3;
// Moves the thumb and also notifies the parent, which TBM_SETPOS does not do.
inline constexpr UINT TBM_SETPOSNOTIFY = WM_USER + 34;
// The codes sit in the low word of wParam in WM_HSCROLL or WM_VSCROLL. The high word holds a
// position just for TB_THUMBPOSITION and TB_THUMBTRACK; for the others, ask with TBM_GETPOS.
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// Up-down controls.
inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
inline constexpr DWORD UDS_HOTTRACK = 0x0100;
// The word order is the reverse of TBM_SETRANGE: the maximum is in the low word and the minimum in
// the high word, so 0 to 100 is 0x00000064. UDM_SETRANGE32 takes the minimum in wParam and the
// maximum in lParam.
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position is in the low word, and a nonzero high word reports an error; values beyond 16 bits
// need UDM_GETPOS32.
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETACCEL = WM_USER + 107;
inline constexpr UINT UDM_GETACCEL = WM_USER + 108;
inline constexpr UINT UDM_SETBASE = WM_USER + 109;
inline constexpr UINT UDM_GETBASE = WM_USER + 110;
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;
inline constexpr int UD_MAXVAL = 0x7FFF;
// The range is symmetric, so it ends at -32767 and leaves out -32768.
inline constexpr int UD_MINVAL = -UD_MAXVAL;
// Unsigned subtraction wraps by definition, giving 0xFFFFFD2F; UDN_DELTAPOS is one lower,
// 0xFFFFFD2E. Compare these codes as unsigned values.
inline constexpr UINT UDN_FIRST = 0U - 721;
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
// Sent before the position changes: iPos 10 with iDelta 1 proposes 11. A nonzero answer from the
// parent refuses the change.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
// One acceleration step: after the button has been held for nSec seconds, the position moves by
// nInc. Arrays of these are ordered by rising nSec.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

// Progress bars.
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;
inline constexpr DWORD PBS_MARQUEE = 0x08;
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
// Advances by the PBM_SETSTEP amount and starts again from the minimum once past the maximum,
// whereas PBM_DELTAPOS stops at the limit.
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
// wParam chooses the limit returned, TRUE for the low one and FALSE for the high one; a PBRANGE
// passed in lParam receives both.
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
inline constexpr UINT PBM_SETMARQUEE = WM_USER + 10;
inline constexpr UINT PBM_GETSTEP = WM_USER + 13;
inline constexpr UINT PBM_SETSTATE = WM_USER + 16;
inline constexpr UINT PBM_GETSTATE = WM_USER + 17;
// An alias of the shared message, 0x2001, so it lies outside the WM_USER run of the other progress
// messages.
inline constexpr UINT PBM_SETBKCOLOR = CCM_SETBKCOLOR;
inline constexpr int PBST_NORMAL = 1;
inline constexpr int PBST_ERROR = 2;
inline constexpr int PBST_PAUSED = 3;
struct PBRANGE {
  int iLow;
  int iHigh;
};

// Tab controls.
inline constexpr DWORD TCS_BUTTONS = 0x0100;
inline constexpr DWORD TCS_MULTILINE = 0x0200;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
inline constexpr DWORD TCS_FOCUSNEVER = 0x8000;
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETIMAGELIST = TCM_FIRST + 2;
inline constexpr UINT TCM_SETIMAGELIST = TCM_FIRST + 3;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Selects a tab without sending TCN_SELCHANGING or TCN_SELCHANGE, so the caller must switch the
// visible page itself.
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
// wParam sets the direction: TRUE turns a display area into the window rectangle it needs, FALSE
// turns a window rectangle into its display area.
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
inline constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
inline constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
inline constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
inline constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
inline constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;
inline constexpr UINT TCIF_STATE = 0x0010;
inline constexpr UINT TCN_FIRST = 0U - 550;
inline constexpr UINT TCN_KEYDOWN = TCN_FIRST - 0;
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
// Comes before the switch, and a nonzero answer keeps the current tab; TCN_SELCHANGE follows once
// the new tab is selected.
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;
// The TCIF bits in mask say which fields count, and the others are ignored. To read text, the
// caller points pszText at its own buffer and gives its size in characters in cchTextMax.
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
// The caller fills pt in client coordinates and the control fills flags; the message itself
// returns the tab index, or -1 for none.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

// Hot-key controls.
inline constexpr UINT HKM_SETHOTKEY = WM_USER + 1;
// The virtual key is in the low byte and the HOTKEYF bits in the high byte: Ctrl+Shift+A is
// 0x0341.
inline constexpr UINT HKM_GETHOTKEY = WM_USER + 2;
inline constexpr UINT HKM_SETRULES = WM_USER + 3;
// These bits do not match the MOD_ values of RegisterHotKey, where Alt is 1 and Shift is 4, so
// modifiers must be translated bit by bit.
inline constexpr BYTE HOTKEYF_SHIFT = 0x01;
inline constexpr BYTE HOTKEYF_CONTROL = 0x02;
inline constexpr BYTE HOTKEYF_ALT = 0x04;
inline constexpr BYTE HOTKEYF_EXT = 0x08;

// Date-time pickers.
inline constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
inline constexpr DWORD DTS_UPDOWN = 0x0001;
inline constexpr DWORD DTS_SHOWNONE = 0x0002;
inline constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
// Includes the DTS_UPDOWN bit (0x0009 = 0x0008 | 0x0001), so compare the whole value; testing for
// any shared bit would take a date picker with an up-down for a time picker.
inline constexpr DWORD DTS_TIMEFORMAT = 0x0009;
inline constexpr UINT DTM_FIRST = 0x1000;
inline constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
inline constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
inline constexpr UINT DTM_GETRANGE = DTM_FIRST + 3;
inline constexpr UINT DTM_SETRANGE = DTM_FIRST + 4;
inline constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;
inline constexpr LRESULT GDT_ERROR = -1;
// Success is zero here, so a result from DTM_GETSYSTEMTIME must be compared by name and not tested
// for truth.
inline constexpr LRESULT GDT_VALID = 0;
inline constexpr LRESULT GDT_NONE = 1;
// These are flags for the two-element SYSTEMTIME array of the range messages: GDTR_MIN marks
// element 0 as set and GDTR_MAX element 1; 3 means both.
inline constexpr WPARAM GDTR_MIN = 1;
inline constexpr WPARAM GDTR_MAX = 2;
inline constexpr UINT DTN_FIRST2 = 0U - 753;
inline constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST2 - 6;
// Read st when dwFlags is GDT_VALID; with GDT_NONE, possible under DTS_SHOWNONE, there is no date
// in it.
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};

// Animation controls: they open and "play" a clip without showing frames.
inline constexpr DWORD ACS_CENTER = 0x0001;
inline constexpr DWORD ACS_TRANSPARENT = 0x0002;
inline constexpr DWORD ACS_AUTOPLAY = 0x0004;
inline constexpr DWORD ACS_TIMER = 0x0008;
// The same number as UDM_SETPOS, and ACM_PLAY equals UDM_SETRANGE; the class of the receiving
// window decides.
inline constexpr UINT ACM_OPENW = WM_USER + 103;
// wParam is the repeat count, with -1 for endless play; lParam packs the first frame into the low
// word and the last into the high word.
inline constexpr UINT ACM_PLAY = WM_USER + 101;
inline constexpr UINT ACM_STOP = WM_USER + 102;
inline constexpr UINT ACM_ISPLAYING = WM_USER + 104;
inline constexpr WORD ACN_START = 1;
inline constexpr WORD ACN_STOP = 2;

// Split buttons.
inline constexpr DWORD BS_SPLITBUTTON = 0x000C;
// Button types are numbers in the low four bits: 0x000D contains all bits of 0x000C, so mask and
// compare rather than test bits.
inline constexpr DWORD BS_DEFSPLITBUTTON = 0x000D;
inline constexpr UINT BCM_FIRST = 0x1600;
inline constexpr UINT BCM_SETDROPDOWNSTATE = BCM_FIRST + 0x0006;
inline constexpr UINT BCN_FIRST = 0U - 1250;
// Counts upward from its base, unlike the other notification codes here: 0U - 1250 + 2 is 0U -
// 1248.
inline constexpr UINT BCN_DROPDOWN = BCN_FIRST + 0x0002;
// rcButton is in the button's client coordinates, so map it to the screen before placing a menu
// below it.
struct NMBCDROPDOWN {
  NMHDR hdr;
  RECT rcButton;
};
// Width of the drop-down part at the right of a split button.
inline constexpr int kSplitButtonArrowWidth = 16;
