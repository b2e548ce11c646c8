#include "qorltools/runtime/large_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kLargeBlock = size_t(64) << 10;
// Every block starts with its mapped size (0 for a heap block), so that the
// release needs neither size nor kind; the header keeps the data aligned to
// 16 bytes.
struct alignas(16) Header {
  size_t mapped;
};

size_t Total(size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(Header) - 65536) throw std::bad_alloc();
  return bytes + sizeof(Header);
}

size_t Pages(size_t total) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  return (total + page - 1) / page * page;
}
static_assert(sizeof(Header) == 16);

}  // namespace

void* xAllocateBlock(size_t bytes) {
  const size_t total = Total(bytes);
  Header* h = nullptr;
  if (total >= kLargeBlock) {
    const size_t mapped = Pages(total);
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    h = static_cast<Header*>(p);
    h->mapped = mapped;
  } else {
    h = static_cast<Header*>(std::malloc(total));
    if (h == nullptr) throw std::bad_alloc();
    h->mapped = 0;
  }
  return h + 1;
}

void xFreeBlock(void* block) {
  if (block == nullptr) return;
  Header* h = static_cast<Header*>(block) - 1;
  if (h->mapped != 0)
    munmap(h, h->mapped);
  else
    std::free(h);
}

void xReturnFreeHeapPages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void xMapHeapBlocksFrom(size_t bytes) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, int(bytes));
#else
  (void)bytes;
#endif
}
