// The bars of the window layer: status bars ("msctls_statusbar32": parts,
// text and simple mode), toolbars ("ToolbarWindow32": buttons with images
// from image lists, check and group buttons, drop-down arrows, tooltips),
// tooltips ("tooltips_class32": tools over windows or rectangles, shown on
// hover or tracked) and rebars ("ReBarWindow32": bands holding child
// windows in rows), with the styles, messages, records and notifications
// of the platform.
#pragma once

#include "platform/win32/image_list.h"
#include "platform/win32/item_views.h"
#include "platform/win32/user_types.h"
#include "platform/win32/window_messages.h"

inline constexpr const wchar_t* STATUSCLASSNAMEW = L"msctls_statusbar32";
inline constexpr const wchar_t* TOOLBARCLASSNAMEW = L"ToolbarWindow32";
inline constexpr const wchar_t* TOOLTIPS_CLASSW = L"tooltips_class32";
inline constexpr const wchar_t* REBARCLASSNAMEW = L"ReBarWindow32";

// The placement styles the bars share.
inline constexpr DWORD CCS_TOP = 0x0001;
// The low two bits work as one value, not as separate flags: CCS_BOTTOM (3) equals CCS_TOP |
// CCS_NOMOVEY. Mask with 3 and compare, because a plain test for CCS_TOP also succeeds on a bottom
// bar.
inline constexpr DWORD CCS_NOMOVEY = 0x0002;
inline constexpr DWORD CCS_BOTTOM = 0x0003;
inline constexpr DWORD CCS_NORESIZE = 0x0004;
inline constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
inline constexpr DWORD CCS_ADJUSTABLE = 0x0020;
inline constexpr DWORD CCS_NODIVIDER = 0x0040;
inline constexpr DWORD CCS_VERT = 0x0080;

// A mouse notification of a bar (NM_CLICK and the rest).
struct NMMOUSE {
  // The header stays first in this and the other notification records: WM_NOTIFY hands over an
  // NMHDR pointer, which the receiver casts to the full record once it has looked at the code.
  NMHDR hdr;
  DWORD_PTR dwItemSpec;
  DWORD_PTR dwItemData;
  POINT pt;
  LPARAM dwHitInfo;
};

// ---- Status bars ----
inline constexpr DWORD SBARS_SIZEGRIP = 0x0100;
inline constexpr DWORD SBARS_TOOLTIPS = 0x0800;
// The part index travels in the low byte of wParam, with the SBT_ drawing flags ORed in above it.
inline constexpr UINT SB_SETTEXTW = WM_USER + 11;
inline constexpr UINT SB_GETTEXTW = WM_USER + 13;
// SB_GETTEXTW is given no buffer size, so ask for the length first and allocate one character more
// for the terminator.
inline constexpr UINT SB_GETTEXTLENGTHW = WM_USER + 12;
// In the platform's protocol the array holds the right edge of each part, not its width, and -1
// stretches a part to the bar's right border.
inline constexpr UINT SB_SETPARTS = WM_USER + 4;
inline constexpr UINT SB_GETPARTS = WM_USER + 6;
inline constexpr UINT SB_GETBORDERS = WM_USER + 7;
inline constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
inline constexpr UINT SB_SIMPLE = WM_USER + 9;
inline constexpr UINT SB_GETRECT = WM_USER + 10;
inline constexpr UINT SB_ISSIMPLE = WM_USER + 14;
inline constexpr UINT SB_SETICON = WM_USER + 15;
inline constexpr UINT SB_SETTIPTEXTW = WM_USER + 17;
inline constexpr UINT SB_GETTIPTEXTW = WM_USER + 19;
inline constexpr UINT SB_GETICON = WM_USER + 20;
// Uses the number common to the controls instead of one from the WM_USER row around it.
inline constexpr UINT SB_SETBKCOLOR = CCM_SETBKCOLOR;
// The names without a suffix stand for the wide messages, so text passed with them must be
// wchar_t.
inline constexpr UINT SB_SETTEXT = SB_SETTEXTW;
inline constexpr UINT SB_GETTEXT = SB_GETTEXTW;
// These flags start at 0x0100 to leave the low byte free for the part: SBT_POPOUT | 2 is 0x0202,
// and masking with 0xFF gives part 2 back.
inline constexpr UINT SBT_NOBORDERS = 0x0100;
inline constexpr UINT SBT_POPOUT = 0x0200;
inline constexpr UINT SBT_RTLREADING = 0x0400;
inline constexpr UINT SBT_NOTABPARSING = 0x0800;
inline constexpr UINT SBT_OWNERDRAW = 0x1000;
// The highest value of the part byte addresses the simple-mode text instead of a numbered part.
inline constexpr UINT SB_SIMPLEID = 0x00FF;
// Notification codes count down from zero in unsigned arithmetic, which wraps by definition: 0U -
// 880 is 0xFFFFFC90. Compare them as UINT; widened to a 64-bit signed type the value is a large
// positive number, not -880.
inline constexpr UINT SBN_FIRST = 0U - 880;
inline constexpr UINT SBN_SIMPLEMODECHANGE = SBN_FIRST - 0;
inline constexpr int kStatusBarHeight = 22;

// ---- Toolbars ----
inline constexpr DWORD TBSTYLE_BUTTON = 0x0000;
// The values up to 0x0020 describe a button, not the toolbar window. Put into a window style they
// would mean something else: TBSTYLE_CHECK has the same bit as CCS_NOMOVEY.
inline constexpr DWORD TBSTYLE_SEP = 0x0001;
inline constexpr DWORD TBSTYLE_CHECK = 0x0002;
inline constexpr DWORD TBSTYLE_GROUP = 0x0004;
// Two bits together, so a button is a check-group button only if both are set; a nonzero result of
// the mask also matches a plain group or a plain check button.
inline constexpr DWORD TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
inline constexpr DWORD TBSTYLE_DROPDOWN = 0x0008;
inline constexpr DWORD TBSTYLE_AUTOSIZE = 0x0010;
inline constexpr DWORD TBSTYLE_NOPREFIX = 0x0020;
// The same bits as the TBSTYLE_ button values, typed BYTE to fit TBBUTTON::fsStyle. BTNS_SHOWTEXT
// and BTNS_WHOLEDROPDOWN use the two remaining bits, so the byte has no room for another style.
inline constexpr BYTE BTNS_BUTTON = 0x00;
inline constexpr BYTE BTNS_SEP = 0x01;
inline constexpr BYTE BTNS_CHECK = 0x02;
inline constexpr BYTE BTNS_GROUP = 0x04;
inline constexpr BYTE BTNS_CHECKGROUP = BTNS_GROUP | BTNS_CHECK;
inline constexpr BYTE BTNS_DROPDOWN = 0x08;
inline constexpr BYTE BTNS_AUTOSIZE = 0x10;
inline constexpr BYTE BTNS_NOPREFIX = 0x20;
inline constexpr BYTE BTNS_SHOWTEXT = 0x40;
inline constexpr BYTE BTNS_WHOLEDROPDOWN = 0x80;
// From here on the values are styles of the toolbar window; they lie above the low byte and would
// be cut off if stored in fsStyle.
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
inline constexpr DWORD TBSTYLE_ALTDRAG = 0x0400;
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
inline constexpr DWORD TBSTYLE_LIST = 0x1000;
inline constexpr DWORD TBSTYLE_CUSTOMERASE = 0x2000;
inline constexpr DWORD TBSTYLE_TRANSPARENT = 0x8000;
// Extended styles are a separate word, set by TB_SETEXTENDEDSTYLE. They reuse low numbers, so
// TBSTYLE_EX_DRAWDDARROWS in the ordinary style word would read as TBSTYLE_SEP.
inline constexpr DWORD TBSTYLE_EX_DRAWDDARROWS = 0x0001;
inline constexpr DWORD TBSTYLE_EX_MIXEDBUTTONS = 0x0008;
inline constexpr DWORD TBSTYLE_EX_HIDECLIPPEDBUTTONS = 0x0010;
inline constexpr DWORD TBSTYLE_EX_DOUBLEBUFFER = 0x0080;
// The layer's own: a button that opens its menu wherever clicked
// (BTNS_WHOLEDROPDOWN) is marked by a small triangle in its bottom-right
// corner instead of an arrow beside it.
inline constexpr DWORD TBSTYLE_EX_CORNERMARKS = 0x10000000;
// States combine in the BYTE fsState, and the eight values fill it. Enabled is a set bit, so a
// zeroed state means a disabled button; an enabled, checked one is 0x04 | 0x01 = 0x05.
inline constexpr BYTE TBSTATE_CHECKED = 0x01;
inline constexpr BYTE TBSTATE_PRESSED = 0x02;
inline constexpr BYTE TBSTATE_ENABLED = 0x04;
inline constexpr BYTE TBSTATE_HIDDEN = 0x08;
inline constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
inline constexpr BYTE TBSTATE_WRAP = 0x20;
inline constexpr BYTE TBSTATE_ELLIPSES = 0x40;
inline constexpr BYTE TBSTATE_MARKED = 0x80;

// Message numbers are unique only within one window class: WM_USER + 1 is TB_ENABLEBUTTON for a
// toolbar and TTM_ACTIVATE for a tooltip. Sent to the wrong kind of window, a message is taken for
// another one.
inline constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
inline constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
inline constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
inline constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
inline constexpr UINT TB_INDETERMINATE = WM_USER + 5;
inline constexpr UINT TB_ISBUTTONENABLED = WM_USER + 9;
inline constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
inline constexpr UINT TB_ISBUTTONPRESSED = WM_USER + 11;
inline constexpr UINT TB_ISBUTTONHIDDEN = WM_USER + 12;
inline constexpr UINT TB_ISBUTTONINDETERMINATE = WM_USER + 13;
// Replaces the whole state byte, whereas messages such as TB_CHECKBUTTON change one state; read
// the state with TB_GETSTATE first to keep the other bits.
inline constexpr UINT TB_SETSTATE = WM_USER + 17;
inline constexpr UINT TB_GETSTATE = WM_USER + 18;
inline constexpr UINT TB_ADDBITMAP = WM_USER + 19;
inline constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
inline constexpr UINT TB_GETBUTTON = WM_USER + 23;
inline constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
// Some toolbar messages name a button by its position and others by its command identifier. This
// one turns an identifier into a position, which stays valid only until buttons are inserted or
// deleted before it.
inline constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
// Takes a position, while TB_GETRECT takes a command identifier.
inline constexpr UINT TB_GETITEMRECT = WM_USER + 29;
// The platform's protocol has the caller send sizeof(TBBUTTON) before adding buttons, so that the
// control knows the record layout in use.
inline constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
inline constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
inline constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
inline constexpr UINT TB_AUTOSIZE = WM_USER + 33;
inline constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
inline constexpr UINT TB_SETTOOLTIPS = WM_USER + 36;
inline constexpr UINT TB_SETPARENT = WM_USER + 37;
inline constexpr UINT TB_SETROWS = WM_USER + 39;
inline constexpr UINT TB_GETROWS = WM_USER + 40;
inline constexpr UINT TB_SETCMDID = WM_USER + 42;
inline constexpr UINT TB_SETINDENT = WM_USER + 47;
inline constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
inline constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
inline constexpr UINT TB_GETRECT = WM_USER + 51;
inline constexpr UINT TB_SETHOTIMAGELIST = WM_USER + 52;
inline constexpr UINT TB_GETHOTIMAGELIST = WM_USER + 53;
inline constexpr UINT TB_SETDISABLEDIMAGELIST = WM_USER + 54;
inline constexpr UINT TB_GETDISABLEDIMAGELIST = WM_USER + 55;
inline constexpr UINT TB_SETSTYLE = WM_USER + 56;
inline constexpr UINT TB_GETSTYLE = WM_USER + 57;
inline constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;
inline constexpr UINT TB_SETBUTTONWIDTH = WM_USER + 59;
inline constexpr UINT TB_SETMAXTEXTROWS = WM_USER + 60;
inline constexpr UINT TB_GETBUTTONINFOW = WM_USER + 63;
inline constexpr UINT TB_SETBUTTONINFOW = WM_USER + 64;
inline constexpr UINT TB_INSERTBUTTONW = WM_USER + 67;
inline constexpr UINT TB_ADDBUTTONSW = WM_USER + 68;
inline constexpr UINT TB_HITTEST = WM_USER + 69;
inline constexpr UINT TB_GETHOTITEM = WM_USER + 71;
inline constexpr UINT TB_SETHOTITEM = WM_USER + 72;
inline constexpr UINT TB_GETBUTTONTEXTW = WM_USER + 75;
inline constexpr UINT TB_ADDSTRINGW = WM_USER + 77;
inline constexpr UINT TB_GETMAXSIZE = WM_USER + 83;
inline constexpr UINT TB_SETEXTENDEDSTYLE = WM_USER + 84;
inline constexpr UINT TB_GETEXTENDEDSTYLE = WM_USER + 85;
inline constexpr UINT TB_GETPADDING = WM_USER + 86;
inline constexpr UINT TB_SETPADDING = WM_USER + 87;
// The layer's own: the opacity (0 to 255, 128 at first) of the grey picture
// of a disabled button drawn from the normal images, when no disabled list
// is set. The previous opacity.
inline constexpr UINT TB_SETDISABLEDALPHA = WM_USER + 140;
inline constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSW;
inline constexpr UINT TB_INSERTBUTTON = TB_INSERTBUTTONW;

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  // On 64-bit targets these six bytes follow ten bytes of fields and bring dwData to offset 16,
  // its natural alignment, without hidden padding.
  BYTE bReserved[6];
  DWORD_PTR dwData;
  // Pointer-sized because it can hold either the index of a string added to the toolbar or a
  // pointer to the text itself.
  INT_PTR iString;
};
struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;  // a bitmap handle when hInst is null
};
// These bits of dwMask tell which fields of TBBUTTONINFOW are to be read or filled; a field whose
// bit is clear is left out of the exchange.
inline constexpr UINT TBIF_IMAGE = 0x0001;
inline constexpr UINT TBIF_TEXT = 0x0002;
inline constexpr UINT TBIF_STATE = 0x0004;
inline constexpr UINT TBIF_STYLE = 0x0008;
inline constexpr UINT TBIF_LPARAM = 0x0010;
inline constexpr UINT TBIF_COMMAND = 0x0020;
inline constexpr UINT TBIF_SIZE = 0x0040;
// Selects no field: it makes the message's wParam a position instead of a command identifier.
inline constexpr UINT TBIF_BYINDEX = 0x80000000;
struct TBBUTTONINFOW {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  // Capacity of pszText in characters, not bytes, when text is being fetched.
  int cchText;
};
// Each control counts down from its own base, and the ranges defined here do not meet: toolbars
// use -700 to -720, tooltips -520 to -530, rebars -831 to -839 and status bars -880.
inline constexpr UINT TBN_FIRST = 0U - 700;
inline constexpr UINT TBN_BEGINDRAG = TBN_FIRST - 1;
inline constexpr UINT TBN_ENDDRAG = TBN_FIRST - 2;
inline constexpr UINT TBN_DROPDOWN = TBN_FIRST - 10;
inline constexpr UINT TBN_HOTITEMCHANGE = TBN_FIRST - 13;
inline constexpr UINT TBN_GETINFOTIPW = TBN_FIRST - 19;
inline constexpr UINT TBN_GETBUTTONINFOW = TBN_FIRST - 20;
// The answers to TBN_DROPDOWN. The default is zero, which is also what a parent returns for a
// notification it doesn't handle.
inline constexpr LRESULT TBDDRET_DEFAULT = 0;
inline constexpr LRESULT TBDDRET_NODEFAULT = 1;
inline constexpr LRESULT TBDDRET_TREATPRESSED = 2;
struct NMTOOLBARW {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPWSTR pszText;
  RECT rcButton;
};
inline constexpr DWORD HICF_MOUSE = 0x0001;
inline constexpr DWORD HICF_ARROWKEYS = 0x0002;
// With this flag the pointer or focus has left the buttons and idNew names no button, so test it
// before using idNew.
inline constexpr DWORD HICF_LEAVING = 0x0020;
struct NMTBHOTITEM {
  NMHDR hdr;
  int idOld;
  int idNew;
  DWORD dwFlags;
};
// The width of the arrow part of a drop-down button.
inline constexpr int kToolbarArrowWidth = 14;

// ---- Tooltips ----
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
inline constexpr DWORD TTS_NOANIMATE = 0x10;
inline constexpr DWORD TTS_NOFADE = 0x20;
inline constexpr DWORD TTS_BALLOON = 0x40;
inline constexpr DWORD TTS_CLOSE = 0x80;
// Makes uId a window handle, so the tool is that whole window; without it uId is the caller's own
// number and rect bounds the tool inside hwnd.
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_RTLREADING = 0x0004;
// Lets the tooltip watch the tool window's mouse messages itself; otherwise the owner has to
// forward them with TTM_RELAYEVENT.
inline constexpr UINT TTF_SUBCLASS = 0x0010;
// A tracked tool is shown and hidden by TTM_TRACKACTIVATE and placed by TTM_TRACKPOSITION, not by
// hovering. TTF_ABSOLUTE has an effect only together with it.
inline constexpr UINT TTF_TRACK = 0x0020;
inline constexpr UINT TTF_ABSOLUTE = 0x0080;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;
inline constexpr UINT TTF_PARSELINKS = 0x1000;
inline constexpr UINT TTF_DI_SETITEM = 0x8000;
// These select which delay TTM_SETDELAYTIME changes. The automatic choice derives the other three
// from a single time.
inline constexpr WPARAM TTDT_AUTOMATIC = 0;
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_WINDOWFROMPOINT = WM_USER + 16;
inline constexpr UINT TTM_TRACKACTIVATE = WM_USER + 17;
inline constexpr UINT TTM_TRACKPOSITION = WM_USER + 18;
inline constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
inline constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_SETMARGIN = WM_USER + 26;
inline constexpr UINT TTM_GETMARGIN = WM_USER + 27;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_UPDATE = WM_USER + 29;
inline constexpr UINT TTM_GETBUBBLESIZE = WM_USER + 30;
inline constexpr UINT TTM_ADJUSTRECT = WM_USER + 31;
inline constexpr UINT TTM_SETTITLEW = WM_USER + 33;
inline constexpr UINT TTM_POPUP = WM_USER + 34;
// A tool is identified by hwnd and uId together, so later messages about it must carry the same
// pair as the one that added it.
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
inline constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
inline constexpr UINT TTM_SETTOOLINFOW = WM_USER + 54;
inline constexpr UINT TTM_HITTESTW = WM_USER + 55;
inline constexpr UINT TTM_GETTEXTW = WM_USER + 56;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
inline constexpr UINT TTM_ENUMTOOLSW = WM_USER + 58;
inline constexpr UINT TTM_GETCURRENTTOOLW = WM_USER + 59;
struct TTTOOLINFOW {
  // Set to the size of the record before sending, as with the other records here that begin with
  // cbSize.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  // May hold the platform's callback marker instead of text; the tooltip then asks for the text
  // with TTN_GETDISPINFOW when it is needed.
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using TOOLINFOW = TTTOOLINFOW;
struct TTHITTESTINFOW {
  HWND hwnd;
  POINT pt;
  TTTOOLINFOW ti;
};
inline constexpr UINT TTN_FIRST = 0U - 520;
inline constexpr UINT TTN_GETDISPINFOA = TTN_FIRST - 0;
// The narrow and wide requests have different codes, -520 and -530, and the record below belongs
// to the wide one.
inline constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
inline constexpr UINT TTN_SHOW = TTN_FIRST - 1;
inline constexpr UINT TTN_POP = TTN_FIRST - 2;
inline constexpr UINT TTN_LINKCLICK = TTN_FIRST - 3;
inline constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
inline constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
inline constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTW;
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  // Room for 79 characters and the terminator. For longer text, point lpszText at storage that
  // outlives the handler's return.
  wchar_t szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using TOOLTIPTEXTW = NMTTDISPINFOW;

// ---- Rebars ----
inline constexpr DWORD RBS_TOOLTIPS = 0x0100;
inline constexpr DWORD RBS_VARHEIGHT = 0x0200;
inline constexpr DWORD RBS_BANDBORDERS = 0x0400;
inline constexpr DWORD RBS_FIXEDORDER = 0x0800;
inline constexpr DWORD RBS_REGISTERDROP = 0x1000;
inline constexpr DWORD RBS_AUTOSIZE = 0x2000;
inline constexpr DWORD RBS_VERTICALGRIPPER = 0x4000;
inline constexpr DWORD RBS_DBLCLKTOGGLE = 0x8000;
// Each bit of fMask covers one field or a group of fields in REBARBANDINFOW; RBBIM_COLORS, for
// example, covers both clrFore and clrBack.
inline constexpr UINT RBBIM_STYLE = 0x0001;
inline constexpr UINT RBBIM_COLORS = 0x0002;
inline constexpr UINT RBBIM_TEXT = 0x0004;
inline constexpr UINT RBBIM_IMAGE = 0x0008;
inline constexpr UINT RBBIM_CHILD = 0x0010;
// Covers the child's minimum sizes, whereas RBBIM_SIZE is the band's own cx and RBBIM_IDEALSIZE is
// cxIdeal.
inline constexpr UINT RBBIM_CHILDSIZE = 0x0020;
inline constexpr UINT RBBIM_SIZE = 0x0040;
inline constexpr UINT RBBIM_BACKGROUND = 0x0080;
inline constexpr UINT RBBIM_ID = 0x0100;
inline constexpr UINT RBBIM_IDEALSIZE = 0x0200;
inline constexpr UINT RBBIM_LPARAM = 0x0400;
inline constexpr UINT RBBIM_HEADERSIZE = 0x0800;
// Starts the band on a new row; bands without it continue the current one.
inline constexpr UINT RBBS_BREAK = 0x0001;
inline constexpr UINT RBBS_FIXEDSIZE = 0x0002;
inline constexpr UINT RBBS_CHILDEDGE = 0x0004;
inline constexpr UINT RBBS_HIDDEN = 0x0008;
inline constexpr UINT RBBS_NOVERT = 0x0010;
inline constexpr UINT RBBS_FIXEDBMP = 0x0020;
inline constexpr UINT RBBS_VARIABLEHEIGHT = 0x0040;
inline constexpr UINT RBBS_GRIPPERALWAYS = 0x0080;
inline constexpr UINT RBBS_NOGRIPPER = 0x0100;
// The chevron appears when the band is narrower than cxIdeal, so the style needs that field set as
// well.
inline constexpr UINT RBBS_USECHEVRON = 0x0200;
inline constexpr UINT RBBS_HIDETITLE = 0x0400;
inline constexpr UINT RB_DELETEBAND = WM_USER + 2;
inline constexpr UINT RB_GETBARINFO = WM_USER + 3;
inline constexpr UINT RB_SETBARINFO = WM_USER + 4;
inline constexpr UINT RB_HITTEST = WM_USER + 8;
inline constexpr UINT RB_GETRECT = WM_USER + 9;
inline constexpr UINT RB_INSERTBANDW = WM_USER + 10;
inline constexpr UINT RB_SETBANDINFOW = WM_USER + 11;
inline constexpr UINT RB_GETBANDCOUNT = WM_USER + 12;
inline constexpr UINT RB_GETROWCOUNT = WM_USER + 13;
inline constexpr UINT RB_GETROWHEIGHT = WM_USER + 14;
// Bands are addressed by position, which changes as bands are inserted, deleted or moved. Keep a
// band's wID and translate it just before use.
inline constexpr UINT RB_IDTOINDEX = WM_USER + 16;
inline constexpr UINT RB_SETBKCOLOR = WM_USER + 19;
inline constexpr UINT RB_GETBKCOLOR = WM_USER + 20;
inline constexpr UINT RB_SETTEXTCOLOR = WM_USER + 21;
inline constexpr UINT RB_GETTEXTCOLOR = WM_USER + 22;
inline constexpr UINT RB_SIZETORECT = WM_USER + 23;
inline constexpr UINT RB_GETBARHEIGHT = WM_USER + 27;
inline constexpr UINT RB_GETBANDINFOW = WM_USER + 28;
inline constexpr UINT RB_MINIMIZEBAND = WM_USER + 30;
inline constexpr UINT RB_MAXIMIZEBAND = WM_USER + 31;
inline constexpr UINT RB_GETBANDBORDERS = WM_USER + 34;
inline constexpr UINT RB_SHOWBAND = WM_USER + 35;
inline constexpr UINT RB_MOVEBAND = WM_USER + 39;
inline constexpr UINT RB_INSERTBAND = RB_INSERTBANDW;
inline constexpr UINT RB_SETBANDINFO = RB_SETBANDINFOW;
inline constexpr UINT RB_GETBANDINFO = RB_GETBANDINFOW;
struct REBARINFO {
  // Has no picture of its own to fill by default: himl counts only when fMask contains
  // RBIM_IMAGELIST.
  UINT cbSize;
  UINT fMask;
  HIMAGELIST himl;
};
inline constexpr UINT RBIM_IMAGELIST = 0x0001;
struct REBARBANDINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fStyle;
  COLORREF clrFore;
  COLORREF clrBack;
  LPWSTR lpText;
  UINT cch;
  int iImage;
  HWND hwndChild;
  UINT cxMinChild;
  UINT cyMinChild;
  UINT cx;
  HBITMAP hbmBack;
  UINT wID;
  UINT cyChild;
  UINT cyMaxChild;
  UINT cyIntegral;
  UINT cxIdeal;
  LPARAM lParam;
  UINT cxHeader;
  RECT rcChevronLocation;
  UINT uChevronState;
};
// Plain values, not bits: RBHT_CLIENT (3) equals RBHT_NOWHERE | RBHT_CAPTION, so compare flags for
// equality.
inline constexpr UINT RBHT_NOWHERE = 0x0001;
inline constexpr UINT RBHT_CAPTION = 0x0002;
inline constexpr UINT RBHT_CLIENT = 0x0003;
inline constexpr UINT RBHT_GRABBER = 0x0004;
struct RBHITTESTINFO {
  POINT pt;
  UINT flags;
  // -1 when the point lies on no band, so check it before using it as an index.
  int iBand;
};
inline constexpr UINT RBN_FIRST = 0U - 831;
inline constexpr UINT RBN_HEIGHTCHANGE = RBN_FIRST - 0;
inline constexpr UINT RBN_LAYOUTCHANGED = RBN_FIRST - 2;
inline constexpr UINT RBN_AUTOSIZE = RBN_FIRST - 3;
inline constexpr UINT RBN_BEGINDRAG = RBN_FIRST - 4;
inline constexpr UINT RBN_ENDDRAG = RBN_FIRST - 5;
// Sent while a band's child is being placed; the handler may change rcChild to give the child
// another rectangle within the band.
inline constexpr UINT RBN_CHILDSIZE = RBN_FIRST - 8;
struct NMREBARCHILDSIZE {
  NMHDR hdr;
  // The band's position at the time of the notification; wID is the identifier that stays with the
  // band when it moves.
  UINT uBand;
  UINT wID;
  RECT rcChild;
  RECT rcBand;
};
// The width of a band's gripper.
inline constexpr int kRebarGripperWidth = 10;
