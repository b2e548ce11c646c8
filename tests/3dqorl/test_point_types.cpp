// Point records, the homogeneous value and the element layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_types.h"
#include "geometry_test_support.h"

using namespace geomtest;

// IsFlagSet wants every bit of its argument, IsOneFlagSet is content with one. With only
// POINT_BORDER set, the two-bit mask therefore fails the first test and passes the second.
TEST(PointRecords, FlagTestsNeedAllOrOneBit) {
  C3DTPoint<float> p;
  p.SetFlags(POINT_BORDER, true);
  const auto twoBits = static_cast<_POINT_PROPERTIES>(POINT_BORDER | POINT_INNER_EDGE);
  EXPECT_FALSE(p.IsFlagSet(twoBits));
  EXPECT_TRUE(p.IsOneFlagSet(twoBits));
  p.SetFlag(POINT_INNER_EDGE, true);
  EXPECT_TRUE(p.IsFlagSet(twoBits));
  // The mask 0x30 covers both bits set above, so clearing it brings the whole word back to 0.
  p.SetFlags(0x30u, false);
  EXPECT_EQ(p.GetFlags(), 0u);
}

TEST(PointRecords, AssignmentFromCPtReadsOwnKind) {
  C3DTPoint<float> a(1, 2, 3), b;
  a.flags = 0x44;
  // Assigning through the base reference must still reach the derived record and fill its
  // coordinates, although the static type on both sides is CPt.
  CPt& base = b;
  base = static_cast<const CPt&>(a);
  EXPECT_EQ(b.flags, 0x44u);
  EXPECT_EQ(b, a);
  // From a homogeneous value the flags stay.
  C4DPoint h(3, true);
  // All three values are exact in float, so the comparison after narrowing from double can be
  // exact too.
  h[0] = 7.5, h[1] = -1, h[2] = 2.25;
  base = h;
  EXPECT_EQ(b.flags, 0x44u);
  EXPECT_EQ(b, C3DTPoint<float>(7.5f, -1.0f, 2.25f));
}

TEST(PointRecords, To4DPointSetsDimensionAndLeavesTheRest) {
  C4DPoint h(4, true);
  // Marks beyond the second coordinate: a record that wrote more than its own coordinates would
  // overwrite them.
  h[2] = 9.0, h[3] = 8.0;
  C2DTPoint<float>(1, 2).To4DPoint(h);
  EXPECT_EQ(h.dimension, 2);
  EXPECT_EQ(h[0], 1.0);
  EXPECT_EQ(h[1], 2.0);
  EXPECT_EQ(h[2], 9.0);
  // A weight has one coordinate, so only h[0] is written and the dimension drops to 1; h[1] still
  // holds the 2.0 of the point written before it.
  CWeightPoint(0.5f).To4DPoint(h);
  EXPECT_EQ(h.dimension, 1);
  EXPECT_EQ(h[1], 2.0);
}

TEST(PointRecords, IntegerPointTruncates) {
  C3DTPoint<int> c;
  C4DPoint h(3, true);
  // Conversion goes toward zero: rounding would give 3 and -3 for the first two, and floor would
  // give -3 for the second.
  h[0] = 2.9, h[1] = -2.9, h[2] = 0.5;
  c = h;
  EXPECT_EQ(c.x, 2);
  EXPECT_EQ(c.y, -2);
  EXPECT_EQ(c.z, 0);
}

TEST(PointRecords, ColourChannelsSaturateInsteadOfWrapping) {
  CVCPoint c;
  C4DPoint h(4, true);
  // One case per channel: a fraction above the top value, a value whose low byte would be 44 (300
  // - 256), a negative one, and a NaN, which compares false with every bound. Converting the last
  // three directly to an 8-bit integer would be undefined in C++, so they must be caught before
  // the cast.
  h[0] = 255.9, h[1] = 300.0, h[2] = -5.0, h[3] = std::numeric_limits<double>::quiet_NaN();
  c = h;
  EXPECT_EQ(c.color.r, 255);
  EXPECT_EQ(c.color.g, 255);  // not the low byte of 300
  EXPECT_EQ(c.color.b, 0);
  EXPECT_EQ(c.color.a, 0);
  h[0] = 12.7;
  c = h;
  EXPECT_EQ(c.color.r, 12);
  C4DPoint back;
  c.To4DPoint(back);
  EXPECT_EQ(back.dimension, 4);
  EXPECT_EQ(back[1], 255.0);
}

// Two of the three coordinates form the pair. A zero v gives (u, w), a zero u gives (v, w), and
// otherwise the pair is (u, v), also when w is zero.
TEST(PointRecords, UVCoordinatePairs) {
  struct Case {
    float u, v, w, s, t;
  } cases[] = {
      {0.5f, 0.0f, 0.25f, 0.5f, 0.25f}, {0.0f, 0.5f, 0.25f, 0.5f, 0.25f}, {0.1f, 0.2f, 0.3f, 0.1f, 0.2f},
      {0.1f, 0.2f, 0.0f, 0.1f, 0.2f},
  };
  for (const Case& c : cases) {
    float s, t;
    CUVWPoint(c.u, c.v, c.w).GetUVCoordinate(s, t);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(t, c.t);
  }
}

TEST(PointRecords, Conversions) {
  C3DTPoint<float> f(1.5f, 2.5f, 3.5f);
  f.flags = 9;
  // Widening a point drops its flags (9 becomes 0), while narrowing one below keeps them (7 stays
  // 7). Code that converts back and forth must not count on the flags.
  const C3DTPoint<double> d(f);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.z, 3.5);
  C3DTPoint<double> d2(1.25, 2, 3);
  d2.flags = 7;
  const C3DTPoint<float> back(d2);
  EXPECT_EQ(back.flags, 7u);
  EXPECT_EQ(back.x, 1.25f);
  // The vector runs from the first point to the second: 2 - 1, 4 - 1 and 0 - 1.
  const C3DTVector<double> diff(C3DTPoint<float>(1, 1, 1), C3DTPoint<float>(2, 4, 0));
  EXPECT_EQ(diff.x, 1.0);
  EXPECT_EQ(diff.y, 3.0);
  EXPECT_EQ(diff.z, -1.0);
  C3DTVector<double> vd(0.1, 0.2, 0.3);
  vd.flags = 3;
  // Unlike the point conversion from double to float above, the vector conversion clears the
  // flags.
  const C3DTVector<float> vf(vd);
  EXPECT_EQ(vf.flags, 0u);
  EXPECT_EQ(vf.y, 0.2f);
}

TEST(PointRecords, NormalizeKeepsFlagsAndRefusesNull) {
  C3DTVector<float> v(3, 0, 4);
  v.flags = 5;
  EXPECT_TRUE(v.Normalize());
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  EXPECT_EQ(v.flags, 5u);
  // The length 1e-16 is not zero, yet it is small enough to count as null. Normalize then returns
  // false and leaves the coordinates as they were.
  C3DTVector<float> zero(0, 0, 1e-16f);
  EXPECT_FALSE(zero.Normalize());
  EXPECT_EQ(zero.z, 1e-16f);
}

TEST(HomogeneousValue, ArithmeticOverTheLeftDimension) {
  C4DPoint a(2, true), b(2, true);
  a[0] = 1, a[1] = 2;
  b[0] = 4, b[1] = 8;
  const C4DPoint s = a + b;
  EXPECT_EQ(s.dimension, 2);
  EXPECT_EQ(s[1], 10.0);
  EXPECT_EQ((b / a)[1], 4.0);
  EXPECT_EQ((b / 2.0)[0], 2.0);
  // (1, 2) + (4, 8) is (5, 10), and a fifth of that is (1, 2) again, so both in-place operators
  // are checked with exact values.
  a += b;
  a /= 5.0;
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[1], 2.0);
  C4DPoint c(a);
  EXPECT_EQ(c.dimension, 2);
  EXPECT_EQ(c[1], 2.0);
}

// Each record stores its flags word, then its coordinates in their widths.
TEST(PointRecords, StoredForms) {
  C3DTPoint<float> pf(1.0f, -2.0f, 0.5f);
  pf.flags = 0x12;
  Bytes want;
  PutU32(want, 0x12), PutF32(want, 1.0f), PutF32(want, -2.0f), PutF32(want, 0.5f);
  EXPECT_EQ(Store([&](CXArchive& ar) { pf.Serialize(ar); }), want);

  C3DTPoint<double> pd(1.0, 2.0, 3.0);
  const Bytes d = Store([&](CXArchive& ar) { pd.Serialize(ar); });
  // Four bytes of flags and three doubles make 28, with z at 4 + 2 * 8 = 20. That offset is no
  // multiple of 8, hence the memcpy instead of a cast pointer.
  ASSERT_EQ(d.size(), 28u);
  double z;
  std::memcpy(&z, d.data() + 20, 8);
  EXPECT_EQ(z, 3.0);

  C3DTPoint<int> pi(-1, 2, 3);
  Bytes wantInt;
  PutU32(wantInt, 0), PutU32(wantInt, 0xFFFFFFFF), PutU32(wantInt, 2), PutU32(wantInt, 3);
  EXPECT_EQ(Store([&](CXArchive& ar) { pi.Serialize(ar); }), wantInt);

  CVCPoint vc(CRGBColor(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4)));
  vc.flags = 1;
  // The flags word is stored low byte first, followed by one byte each for r, g, b and a.
  EXPECT_EQ(Store([&](CXArchive& ar) { vc.Serialize(ar); }), (Bytes{1, 0, 0, 0, 1, 2, 3, 4}));

  CWeightPoint w(0.25f);
  Bytes wantW;
  PutU32(wantW, 0), PutF32(wantW, 0.25f);
  EXPECT_EQ(Store([&](CXArchive& ar) { w.Serialize(ar); }), wantW);

  C3DTPoint<float> read;
  // Reading starts from the bytes built by hand, not from stored output, so an error made alike in
  // storing and loading cannot cancel out.
  Load(want, [&](CXArchive& ar) { read.Serialize(ar); });
  EXPECT_EQ(read, pf);
  EXPECT_EQ(read.flags, 0x12u);
}

// ---------------------------------------------------------------------------
// Element layouts

namespace {

// C++ gives no pointer to a constructor; this static function stands in for one, so that the table
// can hold a maker for each layout.
template <class M>
struct Layout {
  static CElementMethods* Make() { return new M; }
};

struct LayoutCase {
  // Name reported by the runtime class, which can differ from the C++ type: C2DPointExtMethods
  // reports C2DPointMethods, and those two rows differ in type code and size.
  const char* name;
  CElementMethods* (*make)();
  const char* type;
  const char* baseType;
  uint64_t size;
  bool object;
};

}  // namespace

TEST(ElementLayouts, TypesSizesAndClasses) {
  const LayoutCase cases[] = {
      {"C2DPointMethods", Layout<C2DPointMethods>::Make, "2DPT", "PNTS", 24, true},
      {"C2DPointMethods", Layout<C2DPointExtMethods>::Make, "2DEX", "PNTS", 64, true},
      {"C3DPointMethods", Layout<C3DPointMethods>::Make, "3DPT", "PNTS", 32, true},
      {"C3DVectorMethods", Layout<C3DVectorMethods>::Make, "3DVE", "PNTS", 32, true},
      {"CUVWPointMethods", Layout<CUVWPointMethods>::Make, "UVWP", "PNTS", 32, true},
      {"CVCPointMethods", Layout<CVCPointMethods>::Make, "VCPT", "PNTS", 24, true},
      {"CWeightPointMethods", Layout<CWeightPointMethods>::Make, "WGPT", "PNTS", 24, true},
      {"COriginalIndexMethods", Layout<COriginalIndexMethods>::Make, "ORIN", "ORIN", 4, false},
      {"CBackFaceMaterialMethods", Layout<CBackFaceMaterialMethods>::Make, "BKMT", "BKMT", 4, false},
      {"CFaceTagIDMethods", Layout<CFaceTagIDMethods>::Make, "TGID", "TGID", 4, false},
      {"CMaxFaceMethods", Layout<CMaxFaceMethods>::Make, "MXDT", "MXDT", 4, false},
      {"CMaxFaceMethods2", Layout<CMaxFaceMethods2>::Make, "MXD2", "MXDT", 8, false},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.type);
    CElementMethods* m = c.make();
    EXPECT_STREQ(m->GetRuntimeClassDescriptor()->m_pszClassName, c.name);
    EXPECT_EQ(m->GetType(), Code(c.type));
    EXPECT_EQ(m->GetBaseType(), Code(c.baseType));
    EXPECT_EQ(m->GetSizeof(), c.size);
    EXPECT_EQ(m->IsObject(), c.object);
    // Creatable by name, as an element array reads them.
    const CXRuntimeClass* cls = CXRuntimeClass::FromName(c.name);
    // Fatal on failure, because the next line dereferences the class.
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsDerivedFrom(CElementMethods::GetThisRuntimeClassDescriptor()));
    EXPECT_EQ(DeleteMe(m), true);
  }
}

TEST(ElementLayouts, FreshElements) {
  // 64 bytes hold the largest element, '2DEX'.
  alignas(8) unsigned char buf[64];
  // Refills the buffer before each construction, so bytes the layout does not write read back as
  // 0xAB. It also deletes the layout passed in; callers must not use it again.
  auto fresh = [&](CElementMethods* m) {
    std::memset(buf, 0xAB, sizeof(buf));
    m->ConstructElement(buf);
    DeleteMe(m);
  };
  fresh(new C3DPointMethods);
  const auto* p = reinterpret_cast<const C3DTPoint<float>*>(buf);
  EXPECT_EQ(p->flags, 0u);
  EXPECT_EQ(p->x, 0.0f);
  EXPECT_EQ(p->z, 0.0f);
  fresh(new CVCPointMethods);
  EXPECT_EQ(reinterpret_cast<const CVCPoint*>(buf)->color, CRGBColor());
  uint32_t w[2];
  fresh(new COriginalIndexMethods);
  std::memcpy(w, buf, 8);
  EXPECT_EQ(w[0], 0xFFFFFFFFu);
  // The element is one word wide; the word after it must keep the fill, or constructing one array
  // element would damage its neighbour.
  EXPECT_EQ(w[1], 0xABABABABu);
  fresh(new CBackFaceMaterialMethods);
  std::memcpy(w, buf, 4);
  EXPECT_EQ(w[0], 0xFFFFFFFFu);
  fresh(new CMaxFaceMethods2);
  std::memcpy(w, buf, 8);
  EXPECT_EQ(w[0], 0u);
  EXPECT_EQ(w[1], 0u);
  // The scratch part of a '2DEX' element stays as it was.
  fresh(new C2DPointExtMethods);
  EXPECT_EQ(buf[63], 0xAB);
  EXPECT_EQ(reinterpret_cast<const C2DTPoint<float>*>(buf)->x, 0.0f);
}

TEST(ElementLayouts, KindsOfEachOther) {
  CElementMethods* p3 = new C3DPointMethods;
  CElementMethods* v3 = new C3DVectorMethods;
  CElementMethods* mx = new CMaxFaceMethods;
  CElementMethods* mx2 = new CMaxFaceMethods2;
  EXPECT_FALSE(p3->IsKindOf(v3));
  EXPECT_FALSE(p3->IsKindOf(p3));  // no layout has the type 'PNTS'
  // The results fit a comparison of the left side's base type with the argument's type: 'MXD2' has
  // the base 'MXDT', which is the type of mx, while nothing here has 'MXD2' as its base.
  EXPECT_TRUE(mx2->IsKindOf(mx));
  EXPECT_FALSE(mx->IsKindOf(mx2));
  EXPECT_TRUE(mx->IsKindOf(mx));
  for (CElementMethods* m : {p3, v3, mx, mx2}) DeleteMe(m);
}

TEST(ElementLayouts, CopyOverExtendedPointKeepsScratch) {
  CElementMethods* ext = new C2DPointExtMethods;
  alignas(8) unsigned char dst[64];
  std::memset(dst, 0x5A, sizeof(dst));
  ext->ConstructElement(dst);
  C2DTPoint<float> src(3, 4);
  src.flags = 2;
  // The source is a plain 2D point, smaller than the extended element. Copying all 64 bytes would
  // read past its end.
  ext->CopyElement(dst, &src);
  const auto* d = reinterpret_cast<const C2DTPoint<float>*>(dst);
  EXPECT_EQ(d->x, 3.0f);
  EXPECT_EQ(d->y, 4.0f);
  EXPECT_EQ(d->flags, 2u);
  // The point takes the first 24 bytes, the size of a '2DPT' element; the 40 after it are scratch.
  for (int i = 24; i < 64; ++i) ASSERT_EQ(dst[i], 0x5A) << i;
  DeleteMe(ext);
}
