// URL and header text as servers send it (redirect targets, upgrade
// answers, links): splitting, canonicalising, unescaping and base64
// decoding never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/trust.h"
#include "platform/net/wininet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring url;
  for (size_t i = 0; i < size; ++i) url += static_cast<wchar_t>(data[i] < 0x80 ? data[i] : 0x80 + data[i] * 7);
  static INTERNET_URL_PARTS parts;
  InternetCrackUrlW(url.c_str(), parts);
  std::vector<wchar_t> out(64);
  DWORD n = static_cast<DWORD>(out.size());
  if (!InternetCanonicalizeUrlW(url.c_str(), out.data(), &n, 0) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    out.resize(n);
    InternetCanonicalizeUrlW(url.c_str(), out.data(), &n, 0);
  }
  n = static_cast<DWORD>(out.size());
  if (!InternetUnescapeW(url.c_str(), out.data(), &n) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    out.resize(n);
    InternetUnescapeW(url.c_str(), out.data(), &n);
  }
  std::vector<unsigned char> bytes;
  DecodeBase64(std::string(reinterpret_cast<const char*>(data), size), bytes);
  return 0;
}
