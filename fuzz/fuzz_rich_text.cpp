// Bytes streamed into a rich edit control as RTF and as plain text, then
// streamed out again: any input loads without fault, and what comes out as
// RTF loads again.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/message_queue.h"
#include "platform/win32/rich_edit.h"
#include "platform/win32/window_tree.h"

namespace {

struct Bytes {
  std::string data;
  size_t at = 0;
};
DWORD Read(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  auto* b = reinterpret_cast<Bytes*>(cookie);
  const size_t n = std::min(size_t(size), b->data.size() - b->at);
  std::memcpy(buffer, b->data.data() + b->at, n);
  b->at += n;
  *done = LONG(n);
  return 0;
}
DWORD Write(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* done) {
  reinterpret_cast<Bytes*>(cookie)->data.append(reinterpret_cast<const char*>(buffer), size_t(size));
  *done = size;
  return 0;
}

std::string Round(HWND edit, const std::string& in, WPARAM format) {
  Bytes source{in};
  EDITSTREAM s{DWORD_PTR(&source), 0, &Read};
  SendMessageW(edit, EM_STREAMIN, format, LPARAM(&s));
  Bytes out;
  EDITSTREAM o{DWORD_PTR(&out), 0, &Write};
  SendMessageW(edit, EM_STREAMOUT, SF_RTF, LPARAM(&o));
  return out.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HWND edit = CreateWindowExW(0, RICHEDIT_CLASSW, L"", ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string rtf = Round(edit, in, SF_RTF);
  Round(edit, in, SF_TEXT | SF_USECODEPAGE | (WPARAM(CP_UTF8) << 16));
  Round(edit, rtf, SF_RTF);
  return 0;
}
