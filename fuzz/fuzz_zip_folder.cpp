// A zip archive of any bytes opened as a folder of the shell: it lists or
// fails, and every name it lists is one plain element (no separator, no
// climbing), wherever the archive's own names point.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/shell.h"

namespace {

// Walks depth first and aborts the process on a bad name, which is how the fuzzer learns of it.
// The archive's root is depth 0 and folders open only below depth 4, so names are checked on five
// levels and nesting cannot recurse without end.
void ListAll(IShellFolder* folder, int depth) {
  IEnumIDList* items = nullptr;
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) != S_OK)
    return;
  // The item is freed in the loop's step, after the body, because BindToObject still needs it once
  // its name is checked.
  for (LPITEMIDLIST item = nullptr; items->Next(1, &item, nullptr) == S_OK; CoTaskMemFree(item)) {
    STRRET text{};
    if (folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &text) == S_OK) {
      // Copied first, since the shell's string is freed on the next line.
      const std::wstring name = text.pOleStr != nullptr ? text.pOleStr : L"";
      CoTaskMemFree(text.pOleStr);
      if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos) std::abort();
    }
    IShellFolder* inner = nullptr;
    if (depth < 4 && folder->BindToObject(item, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&inner)) == S_OK) {
      ListAll(inner, depth + 1);
      inner->Release();
    }
  }
  items->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps parallel fuzzer processes off each other's file; within one process each
  // input overwrites the last.
  static const std::string path = "/tmp/fuzz_zip_folder_" + std::to_string(getpid()) + ".zip";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size != 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  IShellFolder* desktop = nullptr;
  SHGetDesktopFolder(&desktop);
  // Widening byte by byte is right because the path is plain ASCII.
  const std::wstring wide(path.begin(), path.end());
  LPITEMIDLIST list = nullptr;
  IShellFolder* archive = nullptr;
  if (desktop->ParseDisplayName(nullptr, nullptr, wide.c_str(), nullptr, &list, nullptr) == S_OK &&
      desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&archive)) == S_OK) {
    ListAll(archive, 0);
    archive->Release();
  }
  CoTaskMemFree(list);
  desktop->Release();
  ::unlink(path.c_str());
  return 0;
}
