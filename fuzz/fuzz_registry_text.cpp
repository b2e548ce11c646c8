// Reads arbitrary bytes as a registry hive file. A file that is read must
// write back to a form that reads as the same tree and writes identically;
// a malformed one is refused with an empty tree, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win32/registry_text.h"

using win32_registry::FormatHiveText;
using win32_registry::ParseHiveText;
using win32_registry::RegKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring root = L"HKEY_CURRENT_USER";
  RegKey tree;
  if (!ParseHiveText(data, size, root, tree)) {
    if (!tree.subKeys.empty() || !tree.values.empty()) std::abort();
    return 0;
  }
  const std::string once = FormatHiveText(tree, root);
  RegKey again;
  if (!ParseHiveText(reinterpret_cast<const uint8_t*>(once.data()), once.size(), root, again)) std::abort();
  if (FormatHiveText(again, root) != once) std::abort();
  return 0;
}
