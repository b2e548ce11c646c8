// Blocks for large arrays. From 1 MiB on a block is taken from the system
// in whole pages and given back when it is released, so that a long-lived
// process does not keep the holes that large, short-lived arrays leave in
// its heap, and an array's memory is what it touches; smaller blocks come
// from the heap. CLargeAllocator puts a standard container's storage into
// such blocks.
#pragma once

#include <cstddef>
#include <new>

// A block of at least bytes bytes, aligned for any type; throws
// std::bad_alloc when there is no memory.
void* xAllocateBlock(size_t bytes);
// Releases a block of xAllocateBlock (null does nothing).
void xFreeBlock(void* block);
// Gives the heap's free pages back to the system, so that the holes a
// finished phase left (a reader's buffers, say) are not counted resident
// beside what the next phase builds.
void xReturnFreeHeapPages();
// Heap blocks from bytes on are mapped apart from the heap and given back
// whole when freed, whatever was freed before; the allocator's own
// threshold would otherwise rise with the first large block freed, and the
// large arrays allocated after it stay in the heap as resident holes once
// freed. For a program's start.
void xMapHeapBlocksFrom(size_t bytes);

template <class T>
struct CLargeAllocator {
  using value_type = T;
  CLargeAllocator() = default;
  template <class U>
  CLargeAllocator(const CLargeAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(xAllocateBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) { xFreeBlock(p); }
  template <class U>
  bool operator==(const CLargeAllocator<U>&) const {
    return true;
  }
};
