// One candidate edge contraction: CInitialCost holds the edge (smaller
// point index first), the error at the chosen placement and the placement
// itself; CContractionCost adds the heap slot that currently holds the
// record. Records are small and plain (32 bytes), kept in one array per
// object; the heap and the edge index hold their numbers in that array.
#pragma once

#include <cstdint>
#include <cstring>

#include "3dqorl/geometry/point_types.h"

class CExtPointList;

// Priority class of a record, bits 0 and 1 of its flags byte: 1 for a
// record just costed, 2 or 3 once the contraction loop demoted it after the
// quality check.
enum CONTRACTION_PRIORITY : unsigned int {
  CONTRACTION_PRIORITY_NORMAL = 1,
  CONTRACTION_PRIORITY_POOR = 2,
  CONTRACTION_PRIORITY_REJECTED = 3,
};

// Placement kind, bits 2 to 4 of the flags byte.
enum CONTRACTION_PLACEMENT : unsigned int {
  // The free optimum, stored as x, y, z.
  CONTRACTION_PLACE_OPTIMAL = 1,
  // On the edge at parameter t: second + t (first - second).
  CONTRACTION_PLACE_EDGE = 2,
  // At the first point (t = 1).
  CONTRACTION_PLACE_FIRST = 3,
  // At the second point (t = 0).
  CONTRACTION_PLACE_SECOND = 4,
};

// Flags bytes the costing writes: priority class 1, generation 0.
inline constexpr uint8_t kCostFlagsOptimal = 5;
inline constexpr uint8_t kCostFlagsEdge = 9;
inline constexpr uint8_t kCostFlagsFirst = 13;
inline constexpr uint8_t kCostFlagsSecond = 17;

class CInitialCost {
 public:
  int32_t first = 0;
  int32_t second = 0;
  float cost = 0.0f;
  // Three floats (optimal placement) or one double t (the other kinds),
  // reached through the accessors below.
  float placement[3] = {0.0f, 0.0f, 0.0f};
  // Bits 0-1 priority class, 2-4 placement kind, 5-7 generation modulo 8.
  uint8_t flags = 0;

  unsigned int GetPriority() const { return flags & 0x3u; }
  unsigned int GetPlacementKind() const { return (flags >> 2) & 0x7u; }
  unsigned int GetGeneration() const { return (flags >> 5) & 0x7u; }
  void SetPriority(unsigned int p) { flags = uint8_t((flags & ~0x3u) | (p & 0x3u)); }
  void SetGeneration(unsigned int g) { flags = uint8_t((flags & ~0xE0u) | ((g & 0x7u) << 5)); }

  double GetT() const {
    double t;
    std::memcpy(&t, placement, sizeof t);
    return t;
  }
  void SetT(double t) { std::memcpy(placement, &t, sizeof t); }
  void SetOptimalPosition(const C3DTPoint<float>& p) {
    placement[0] = p.x, placement[1] = p.y, placement[2] = p.z;
  }

  // The new point the record stands for: the stored point (kind 1),
  // second + t (first - second) (kind 2), the first point (kind 3) or the
  // second point (kind 4 and any other value). The coordinates of out are
  // left as they are when an end index is not a point of the list.
  void GetPosition(C3DTPoint<float>& out, const CExtPointList& points) const;
};
static_assert(sizeof(CInitialCost) == 28);

class CContractionCost : public CInitialCost {
 public:
  // The position of the heap slot that holds the record (from 1); 0 while
  // it is not in the heap.
  uint32_t heapSlot = 0;
};
static_assert(sizeof(CContractionCost) == 32);
