// The framework's object of the rich edit control: CRichEditCtrl wraps its
// messages (formats, selection, streaming, formatting into a device context).
#pragma once

#include <string>

#include "platform/mfc/wnd.h"
#include "platform/win32/rich_edit.h"

class CDC;

// Keeps no copy of the control's state: each call becomes a message to the window, so the window
// must exist before anything but the two creating methods is used.
class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(RICHEDIT_CLASSW, nullptr, style, rect, parent, id); }
  BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(exStyle, RICHEDIT_CLASSW, nullptr, style, rect, parent, id);
  }
  // 0 when the mode was set (only an empty control changes it).
  BOOL SetTextMode(UINT mode) { return BOOL(SendMessage(EM_SETTEXTMODE, mode)); }
  UINT GetTextMode() const { return UINT(SendMessage(EM_GETTEXTMODE)); }
  // The control calls the stream's callback while the message is being handled, so the EDITSTREAM
  // and what its cookie refers to need to live only until this returns. The callback's error code
  // is left in the stream's dwError.
  long StreamIn(int format, EDITSTREAM& stream) { return long(SendMessage(EM_STREAMIN, WPARAM(format), LPARAM(&stream))); }
  long StreamOut(int format, EDITSTREAM& stream) { return long(SendMessage(EM_STREAMOUT, WPARAM(format), LPARAM(&stream))); }
  // Positions count characters, with end exclusive: (2, 5) selects three characters, equal values
  // place the caret, and (0, -1) selects everything.
  void SetSel(long start, long end) {
    CHARRANGE range{LONG(start), LONG(end)};
    SendMessage(EM_EXSETSEL, 0, LPARAM(&range));
  }
  void SetSel(CHARRANGE& range) { SendMessage(EM_EXSETSEL, 0, LPARAM(&range)); }
  // The range starts at zero, so both results are defined even if the message goes unanswered.
  // Equal results mean an empty selection.
  void GetSel(long& start, long& end) const {
    CHARRANGE range{0, 0};
    SendMessage(EM_EXGETSEL, 0, LPARAM(&range));
    start = range.cpMin, end = range.cpMax;
  }
  void GetSel(CHARRANGE& range) const { SendMessage(EM_EXGETSEL, 0, LPARAM(&range)); }
  // With the default canUndo the user cannot undo the replacement; pass TRUE for edits that should
  // be undoable.
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, WPARAM(canUndo), LPARAM(text)); }
  std::wstring GetSelText() const;
  std::wstring GetTextRange(long first, long last) const;
  long GetTextLength() const { return long(SendMessage(WM_GETTEXTLENGTH)); }
  // Code page 1200 is UTF-16, so the count is in wchar_t units. The default flags do not ask for
  // line breaks to be counted as CR LF pairs, which lets GetTextRange use the result as a limit
  // for positions.
  long GetTextLengthEx(DWORD flags = GTL_DEFAULT, UINT codepage = 1200) const {
    GETTEXTLENGTHEX how{flags, codepage};
    return long(SendMessage(EM_GETTEXTLENGTHEX, WPARAM(&how)));
  }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
  BOOL SetDefaultCharFormat(CHARFORMATW& format) { return Format(SCF_DEFAULT, format); }
  BOOL SetSelectionCharFormat(CHARFORMATW& format) { return Format(SCF_SELECTION, format); }
  // The cast reaches the shared Format helper, but the size must be that of the larger structure:
  // with the helper's default size the control would take it for a plain CHARFORMATW and ignore
  // the added fields.
  BOOL SetDefaultCharFormat(CHARFORMAT2W& format) { return Format(SCF_DEFAULT, static_cast<CHARFORMATW&>(format), sizeof(format)); }
  BOOL SetSelectionCharFormat(CHARFORMAT2W& format) {
    return Format(SCF_SELECTION, static_cast<CHARFORMATW&>(format), sizeof(format));
  }
  // After the call the format's dwMask tells which attributes are valid; for a selection, those
  // that are the same throughout it.
  DWORD GetDefaultCharFormat(CHARFORMATW& format) const { return Read(SCF_DEFAULT, format, sizeof(format)); }
  DWORD GetSelectionCharFormat(CHARFORMATW& format) const { return Read(SCF_SELECTION, format, sizeof(format)); }
  DWORD GetSelectionCharFormat(CHARFORMAT2W& format) const {
    return Read(SCF_SELECTION, static_cast<CHARFORMATW&>(format), sizeof(format));
  }
  // The caller fills dwMask to choose which paragraph attributes change; only the size is set
  // here.
  BOOL SetParaFormat(PARAFORMAT& format) {
    format.cbSize = sizeof(PARAFORMAT);
    return BOOL(SendMessage(EM_SETPARAFORMAT, 0, LPARAM(&format)));
  }
  DWORD GetParaFormat(PARAFORMAT& format) const {
    format.cbSize = sizeof(PARAFORMAT);
    return DWORD(SendMessage(EM_GETPARAFORMAT, 0, LPARAM(&format)));
  }
  COLORREF SetBackgroundColor(BOOL system, COLORREF color) { return COLORREF(SendMessage(EM_SETBKGNDCOLOR, WPARAM(system), LPARAM(color))); }
  // Returns the previous mask, so a caller can silence notifications during an update and then put
  // it back.
  DWORD SetEventMask(DWORD mask) { return DWORD(SendMessage(EM_SETEVENTMASK, 0, LPARAM(mask))); }
  DWORD GetEventMask() const { return DWORD(SendMessage(EM_GETEVENTMASK)); }
  // The first character that did not fit; the range's bottom comes back lowered to the text's end.
  long FormatRange(FORMATRANGE* range, BOOL display = TRUE) { return long(SendMessage(EM_FORMATRANGE, WPARAM(display), LPARAM(range))); }
  BOOL SetTargetDevice(HDC dc, long lineWidth) { return BOOL(SendMessage(EM_SETTARGETDEVICE, WPARAM(dc), LPARAM(lineWidth))); }
  // Zero asks for the control's default limit, not for unlimited text.
  void LimitText(long limit = 0) { SendMessage(EM_EXLIMITTEXT, 0, LPARAM(limit)); }
  long GetLimitText() const { return long(SendMessage(EM_GETLIMITTEXT)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly))); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, WPARAM(modified)); }
  void Clear() { SendMessage(WM_CLEAR); }

 private:
  // The control tells the structure's version by cbSize, so it is written here on each call and
  // callers need not set it. They must still set dwMask, since attributes outside it stay
  // unchanged.
  BOOL Format(WPARAM which, CHARFORMATW& format, UINT size = sizeof(CHARFORMATW)) {
    format.cbSize = size;
    return BOOL(SendMessage(EM_SETCHARFORMAT, which, LPARAM(&format)));
  }
  // The size has no default here, so each caller has to name the structure it really passes, which
  // bounds what the control may write into it.
  DWORD Read(WPARAM which, CHARFORMATW& format, UINT size) const {
    format.cbSize = size;
    return DWORD(SendMessage(EM_GETCHARFORMAT, which, LPARAM(&format)));
  }
};
