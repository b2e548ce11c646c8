// The hot loops shared by the 3D point and vector lists: they walk the
// records of a list by index (a raw array, or a run that steps by the
// list's element size) and allocate nothing.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/geometry_checksum.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/geometry/point_types.h"
#include "qorltools/services/worker_count.h"

// Lists below this size are transformed on the calling thread alone.
inline constexpr int kParallelTransformMinimum = 1 << 15;
// Under ThreadSanitizer every list is: the sanitizer does not see the
// OpenMP team's barriers.
#ifdef TESSARIN_STD_TEAM
inline constexpr bool kParallelTransforms = false;
#else
inline constexpr bool kParallelTransforms = true;
#endif

// The range [first, first + count) cut to a list of size elements (count -1
// or past the end: to the end); false when it is empty or first is outside.
inline bool ClipRange(int size, int first, int& count) {
  if (first < 0 || first >= size) return false;
  if (count < 0 || count > size - first) count = size - first;
  return count > 0;
}

// Calls f on every record of the range whose flags hold every bit of filter
// as set says (filter 0: every record). Records are independent, so large
// ranges are split over the OpenMP team.
template <class A, class F>
void TransformRange(A p, int first, int count, unsigned int filter, bool set, F f) {
#pragma omp parallel for schedule(static) if (kParallelTransforms && count >= kParallelTransformMinimum)
  for (int i = first; i < first + count; ++i) {
    auto& r = p[i];
    if (filter == 0 || ((r.flags & filter) == filter) == set) f(r);
  }
}

// Exchanges coordinates a and b (when not -1), then negates coordinate
// mirror (when not -1), on every record.
template <class A>
void SwapRange(A p, int count, int a, int b, int mirror) {
#pragma omp parallel for schedule(static) if (kParallelTransforms && count >= kParallelTransformMinimum)
  for (int i = 0; i < count; ++i) ApplyXYZSwap(&p[i].x, a, b, mirror);
}

// Applies an axis code to every record; false, nothing changed, for code 0
// or an invalid code.
template <class A>
bool SwapCoordinatesOf(A p, int count, unsigned int code) {
  int a, b, mirror;
  if (!GetXYZSwap(code, a, b, mirror)) return false;
  SwapRange(p, count, a, b, mirror);
  return true;
}

// The coordinate checksum: for each record i without POINT_INVALID,
// h = Wang(h + i) + bits(x) + bits(y) + bits(z), zeros counting 0.
template <class A>
uint32_t CoordinatesChecksum(A p, int count) {
  uint32_t h = 0;
  for (int i = 0; i < count; ++i) {
    const auto& r = p[i];
    if (r.flags & POINT_INVALID) continue;
    h = WangHash32(h + uint32_t(i)) + CoordinateBits(r.x) + CoordinateBits(r.y) + CoordinateBits(r.z);
  }
  return h;
}

// The coordinate checksum and the flag checksum of the same records in one
// pass (two independent chains): the sum of both.
template <class A>
uint32_t CoordinatesAndFlagsChecksum(A p, int count) {
  uint32_t coords = 0, flags = 0;
  for (int i = 0; i < count; ++i) {
    const auto& r = p[i];
    if (r.flags & POINT_INVALID) continue;
    coords = WangHash32(coords + uint32_t(i)) + CoordinateBits(r.x) + CoordinateBits(r.y) + CoordinateBits(r.z);
    flags = WangHash32(flags + uint32_t(i)) + (r.flags << 4);
  }
  return coords + flags;
}
