/*
 * Both getters size a buffer from character positions plus a terminating null, let the control
 * fill it, then cut it to the count returned.
 */
#include "platform/mfc/rich_edit_classes.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

std::wstring CRichEditCtrl::GetSelText() const {
  long a = 0, b = 0;
  GetSel(a, b);
  std::wstring text(size_t(std::max(0L, b - a)) + 1, L'\0');
  text.resize(size_t(SendMessage(EM_GETSELTEXT, 0, LPARAM(text.data()))));
  return text;
}

std::wstring CRichEditCtrl::GetTextRange(long first, long last) const {
  const long length = GetTextLengthEx();
  // A negative or too large last means the end: of 10 characters, (4, -1) reads 4 to 10.
  if (last < 0 || last > length) last = length;
  first = std::max(0L, std::min(first, last));
  std::wstring text(size_t(last - first) + 1, L'\0');
  TEXTRANGEW range{CHARRANGE{LONG(first), LONG(last)}, text.data()};
  text.resize(size_t(SendMessage(EM_GETTEXTRANGE, 0, LPARAM(&range))));
  return text;
}
