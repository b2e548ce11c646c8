// Automation strings: a character count is kept just before the characters,
// and the characters are always followed by a NUL.
#include "platform/win32/oleauto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The count sits in a header as large as the strictest alignment, so the
// characters after it stay aligned.
struct BstrHeader {
  alignas(std::max_align_t) UINT count;
};

BstrHeader* HeaderOf(BSTR s) { return reinterpret_cast<BstrHeader*>(s) - 1; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* p, UINT n) {
  const size_t bytes = sizeof(BstrHeader) + (size_t(n) + 1) * sizeof(OLECHAR);
  auto* h = static_cast<BstrHeader*>(std::malloc(bytes));
  if (h == nullptr) {
    std::fprintf(stderr, "SysAllocStringLen: out of memory (%zu bytes)\n", bytes);
    std::abort();
  }
  h->count = n;
  BSTR s = reinterpret_cast<BSTR>(h + 1);
  if (p != nullptr)
    std::memcpy(s, p, size_t(n) * sizeof(OLECHAR));
  else
    std::memset(s, 0, size_t(n) * sizeof(OLECHAR));
  s[n] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* p) {
  if (p == nullptr) return nullptr;
  return SysAllocStringLen(p, UINT(std::wcslen(p)));
}

void SysFreeString(BSTR s) {
  if (s != nullptr) std::free(HeaderOf(s));
}

UINT SysStringLen(BSTR s) { return s == nullptr ? 0 : HeaderOf(s)->count; }
