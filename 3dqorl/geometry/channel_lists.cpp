/*
 * Binds each channel value list to its element layout and computes the lists' checksums. The
 * constructors install the methods object and then require the matching element type, which is
 * what lets the checksum code cast raw elements to their record type. The three GetChecksum
 * overrides share one loop and differ only in how a record is turned into bits.
 */
#include "3dqorl/geometry/channel_lists.h"

#include "3dqorl/geometry/geometry_checksum.h"

XIMPLEMENT_CREATABLE_CLASS(CUVWFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CNormalFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightFaceList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CUVWPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CVCPointList, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CWeightPointList, CXObject, 1)

#define XIMPLEMENT_CHANNEL_POINT_LIST(name, methods, type) \
  name::name(name* source) : CPointList(source) {          \
    SetMethods(new methods);                               \
    RequireElementType(FCC(type));                         \
  }

XIMPLEMENT_CHANNEL_POINT_LIST(CUVWPointList, CUVWPointMethods, "UVWP")
XIMPLEMENT_CHANNEL_POINT_LIST(CVCPointList, CVCPointMethods, "VCPT")
XIMPLEMENT_CHANNEL_POINT_LIST(CWeightPointList, CWeightPointMethods, "WGPT")
#undef XIMPLEMENT_CHANNEL_POINT_LIST

namespace {

// R must be the record type the list was constructed with, since elements are cast to it directly.
// Sums wrap at 32 bits, and an empty list contributes 0 for flag 1.
template <class R, class Bits>
unsigned int ValueChecksum(const CPointList& list, unsigned int flags, Bits bits) {
  if (!(flags & 3)) return 0;
  uint32_t s = 0;
  if (flags & 1)
    for (int i = 0; i < list.GetSize(); ++i) {
      const R& r = *static_cast<const R*>(list.ElementAt(i));
      // A skipped value leaves s alone but still uses up its index, so later values keep hashing
      // with their own positions.
      if (r.flags & POINT_INVALID) continue;
      s = WangHash32(s + uint32_t(i)) + bits(r);
    }
  // The qualified name bypasses virtual dispatch; a plain call would re-enter the override and
  // recurse without end.
  if (flags & 2) s += list.CPointList::GetChecksum(flags);
  return s;
}

}  // namespace

unsigned int CUVWPointList::GetChecksum(unsigned int flags) const {
  return ValueChecksum<CUVWPoint>(*this, flags, [](const CUVWPoint& p) {
    return CoordinateBits(p.u) + CoordinateBits(p.v) + CoordinateBits(p.w);
  });
}

// A colour with bytes 1, 2, 3 and 4 adds 16 * 10 = 160; swapping bytes within one colour gives the
// same result.
unsigned int CVCPointList::GetChecksum(unsigned int flags) const {
  return ValueChecksum<CVCPoint>(*this, flags, [](const CVCPoint& p) {
    return 16u * (uint32_t(p.color.r) + p.color.g + p.color.b + p.color.a);
  });
}

unsigned int CWeightPointList::GetChecksum(unsigned int flags) const {
  return ValueChecksum<CWeightPoint>(*this, flags, [](const CWeightPoint& p) { return CoordinateBits(p.weight); });
}
