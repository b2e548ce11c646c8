// What other programs hand over in drags and on the clipboard: a
// text/uri-list read as local paths, and a shell file list block read as
// names. Neither reads outside its bytes, and every path read is absolute
// with no climbing element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/drag_drop.h"
#include "platform/win32/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  for (const std::string& path : LocalPathsOfUriList(text, size, "host")) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) std::abort();
    if (path.find("/../") != std::string::npos || (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
      std::abort();
  }
  ReadFileList(data, size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (size != 0) std::memcpy(GlobalLock(block), data, size);
  const UINT count = DragQueryFileW(block, 0xFFFFFFFF, nullptr, 0);
  wchar_t name[8];
  for (UINT i = 0; i < count && i < 64; ++i) DragQueryFileW(block, i, name, 8);
  POINT at;
  DragQueryPoint(block, &at);
  GlobalFree(block);
  return 0;
}
