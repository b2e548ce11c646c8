// A colour read and written as "r,g,b" (three decimal numbers), as "#RRGGBB"
// or as one of the 140 colour names (any case of letters).
#pragma once

#include "platform/win32/user_types.h"
#include "qorltools/runtime/xstring.h"

class CXNamedColors {
 public:
  CXNamedColors() = default;
  explicit CXNamedColors(COLORREF color) : m_color(color) {}
  explicit CXNamedColors(const CXTString<wchar_t>& text) { Set(text); }
  virtual ~CXNamedColors() = default;

  COLORREF Get() const { return m_color; }
  void Set(COLORREF color) { m_color = color; }
  // Any of the three forms; black when the text is none of them.
  void Set(const CXTString<wchar_t>& text);
  // The name alone (black when unknown), the hash form alone (black unless
  // exactly "#" and six hex digits).
  void SetFromName(const CXTString<wchar_t>& name);
  void SetFromHex(const CXTString<wchar_t>& text);

  // "#RRGGBB" in upper-case hex.
  CXTString<wchar_t> GetHex() const;
  // The first name with exactly this colour, else "Black".
  CXTString<wchar_t> GetName() const;

 private:
  COLORREF m_color = 0;
};
