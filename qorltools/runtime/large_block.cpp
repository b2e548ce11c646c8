#include "qorltools/runtime/large_block.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Below 1 MiB a block comes from the heap: the members of a team each
// have an arena of their own there, where a mapping of its own, and its
// release, stops every other member's page faults and interrupts their
// cores to drop the old addresses.
constexpr size_t kLargeBlock = size_t(1) << 20;
// From 4 MiB on a block is laid on 2 MiB boundaries and asked to be backed
// by huge pages: the engine's tables are read at random places, and with
// small pages most of those reads also miss the address translation.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeBlock = size_t(4) << 20;
// Every block starts with its mapped size (0 for a heap block) and the
// distance from the mapping's start, so that the release needs neither
// size nor kind; the header keeps the data aligned to 16 bytes.
struct alignas(16) Header {
  size_t mapped;
  size_t offset;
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

// A mapping of total bytes whose header ends up just before a 2 MiB
// boundary, the data starting on it, and the tail past the data unmapped.
Header* MapHuge(size_t total) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t data = Pages(total - sizeof(Header));
  const size_t span = data + kHugePage + page;
  void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = (base + page + kHugePage - 1) / kHugePage * kHugePage;
  const uintptr_t head = start - page;
  if (head > base) munmap(p, head - base);
  const uintptr_t end = start + data;
  if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
  madvise(reinterpret_cast<void*>(start), data, MADV_HUGEPAGE);
  Header* h = reinterpret_cast<Header*>(start) - 1;
  h->mapped = end - head;
  h->offset = start - sizeof(Header) - head;
  return h;
}

}  // namespace

void* xAllocateBlock(size_t bytes) {
  const size_t total = Total(bytes);
  Header* h = nullptr;
  if (total >= kHugeBlock) {
    h = MapHuge(total);
  } else if (total >= kLargeBlock) {
    const size_t mapped = Pages(total);
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    h = static_cast<Header*>(p);
    h->mapped = mapped;
    h->offset = 0;
  } else {
    h = static_cast<Header*>(std::malloc(total));
    if (h == nullptr) throw std::bad_alloc();
    h->mapped = 0;
    h->offset = 0;
  }
  return h + 1;
}

void xFreeBlock(void* block) {
  if (block == nullptr) return;
  Header* h = static_cast<Header*>(block) - 1;
  if (h->mapped != 0)
    munmap(reinterpret_cast<char*>(h) - h->offset, h->mapped);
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
