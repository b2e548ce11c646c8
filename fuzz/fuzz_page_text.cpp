// Turns arbitrary bytes into the text a fetched web page shows. No markup
// (unclosed tags and comments, scripts without an end, long or malformed
// character references, bytes that are no UTF-8) may read past the page,
// and the text is never longer than the page could spell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qorltools/framework/web_page_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const CXTString<wchar_t> text = CWebPageView::PageText(page);
  if (text.GetLength() < 0 || static_cast<size_t>(text.GetLength()) > size * 4 + 1) std::abort();
  return 0;
}
