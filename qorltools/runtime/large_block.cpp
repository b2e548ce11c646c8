#include "qorltools/runtime/large_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kLargeBlock = size_t(64) << 10;
// Every block starts with its size and kind, so that the release needs
// neither; the header keeps the data aligned to 16 bytes.
struct alignas(16) Header {
  size_t mapped;  // the bytes mapped, 0 for a heap block
  size_t bytes;   // the bytes asked for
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
  h->bytes = bytes;
  return h + 1;
}

void* xReallocateBlock(void* block, size_t bytes) {
  if (block == nullptr) return xAllocateBlock(bytes);
  Header* h = static_cast<Header*>(block) - 1;
  const size_t total = Total(bytes);
  if (h->mapped != 0 && total >= kLargeBlock) {
    const size_t mapped = Pages(total);
    void* p = mremap(h, h->mapped, mapped, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    h = static_cast<Header*>(p);
    h->mapped = mapped, h->bytes = bytes;
    return h + 1;
  }
  if (h->mapped == 0 && total < kLargeBlock) {
    void* p = std::realloc(h, total);
    if (p == nullptr) throw std::bad_alloc();
    h = static_cast<Header*>(p);
    h->bytes = bytes;
    return h + 1;
  }
  void* moved = xAllocateBlock(bytes);
  std::memcpy(moved, block, h->bytes < bytes ? h->bytes : bytes);
  xFreeBlock(block);
  return moved;
}

void xFreeBlock(void* block) {
  if (block == nullptr) return;
  Header* h = static_cast<Header*>(block) - 1;
  if (h->mapped != 0)
    munmap(h, h->mapped);
  else
    std::free(h);
}
