// The static text control that dialogs fill with marked-up text. This
// build shows the text without its markup: tags ("<b>", "</font>",
// "<br>" as a line break) are taken out, the words stay.
#pragma once

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

class CCustomStatic : public CWnd {
 public:
  // Shows text (its markup taken out) in the control.
  void SetMarkupText(const CXTString<wchar_t>& text);
  // The text without its markup.
  static CXTString<wchar_t> StripMarkup(const CXTString<wchar_t>& text);
};
