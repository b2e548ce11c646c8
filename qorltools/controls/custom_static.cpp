#include "qorltools/controls/custom_static.h"

#include <cwctype>
#include <string>

CXTString<wchar_t> CCustomStatic::StripMarkup(const CXTString<wchar_t>& text) {
  std::wstring out;
  const wchar_t* p = text;
  while (*p != 0) {
    if (*p == L'<') {
      const wchar_t* end = std::wcschr(p, L'>');
      if (end == nullptr) {
        out += p;  // not a tag: kept as written
        break;
      }
      std::wstring tag(p + 1, end);
      for (wchar_t& c : tag) c = wchar_t(std::towlower(wint_t(c)));
      if (tag == L"br" || tag == L"br/") out += L"\n";
      p = end + 1;
      continue;
    }
    out += *p++;
  }
  return CXTString<wchar_t>(out.c_str());
}

void CCustomStatic::SetMarkupText(const CXTString<wchar_t>& text) {
  if (m_hWnd != nullptr) ::SetWindowTextW(m_hWnd, StripMarkup(text));
}
