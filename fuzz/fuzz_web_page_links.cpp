// Reads arbitrary bytes as the link records the page renderer writes after
// a web page's pixels: a malformed block is refused, never read out of
// bounds, and what is read holds no empty rectangle or oversized address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmapqorl/io2d/html_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<XWebPageLink> links;
  if (ParseWebPageLinks(data, size, links)) {
    if (links.size() > kMaxWebPageLinks) std::abort();
    for (const XWebPageLink& link : links)
      if (link.area.right <= link.area.left || link.area.bottom <= link.area.top || link.address.IsEmpty() ||
          size_t(link.address.GetLength()) > kMaxWebPageAddress)
        std::abort();
  }
  return 0;
}
