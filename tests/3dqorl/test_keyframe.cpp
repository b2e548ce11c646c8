// Keys: the factory, interpolation of every key class, copy, comparison,
// coordinate swaps, curves, time ranges and the key records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <typeinfo>

#include "3dqorl/scene/key_curve.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/time_range.h"
#include "keyframe_test_support.h"

using namespace geomtest;
using namespace keytest;
using M4 = C4x4TMatrix<float>;
using V3 = C3DTVector<float>;
using KeyPtr = std::unique_ptr<C3DKeyframe>;

namespace {

// Each id joins a type code and a content code, which GetTypeID and GetContentID give back
// separately. kDoubleID names no content and takes the default.
constexpr unsigned long long kIntID = MakeKeyClassID(kKeyTypeInt, FCC("ABCD"));
constexpr unsigned long long kUIntID = MakeKeyClassID(kKeyTypeUInt, FCC("ABCD"));
constexpr unsigned long long kFloatID = MakeKeyClassID(kKeyTypeFloat, FCC("MTTY"));
constexpr unsigned long long kDoubleID = MakeKeyClassID(kKeyTypeDouble);
constexpr unsigned long long kColorID = MakeKeyClassID(kKeyTypeColor, FCC("MTDR"));

// A copy of k1 interpolated between k1 and k2 at time, the keys lying at t1
// and t2; null when the interpolation refuses.
KeyPtr Between(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, int t1 = 0, int t2 = 10) {
  // The copy takes k1's class, and Evaluate then overwrites its value, so k1 and k2 stay
  // untouched. KeyPtr owns the copy, so it is freed when the interpolation refuses and null is
  // returned.
  KeyPtr result(k1.Copy());
  if (!result || !result->Evaluate(k1, k2, time, CTimeRange(t1, t2))) return nullptr;
  return result;
}

// EXPECT_TRUE stands here because the ASSERT macros need a function returning void. When the
// interpolation refuses, the failure is recorded and T() is returned, so the caller's comparison
// still runs without touching a null pointer.
template <class T>
T TypedBetween(unsigned long long id, T a, T b, int time, int t1 = 0, int t2 = 10) {
  // The keys are built directly and not by the factory, so nothing here checks that id belongs to
  // T. The caller has to pass a matching pair, as the static_cast on the result relies on it too.
  C3DTypeKey<T> k1(id), k2(id);
  k1.value = a, k2.value = b;
  KeyPtr r = Between(k1, k2, time, t1, t2);
  EXPECT_TRUE(r);
  return r ? static_cast<C3DTypeKey<T>*>(r.get())->value : T();
}

// The caller owns the returned key and should put it in a KeyPtr at once. The id must name a class
// that is or derives from C3DVectorKey: the cast is unchecked, and an id the factory refuses would
// give a null pointer to SetVector.
C3DVectorKey* Vector(unsigned long long id, float x, float y, float z) {
  auto* k = static_cast<C3DVectorKey*>(C3DKeyframe::CreateKey(id));
  k->SetVector(V3(x, y, z));
  return k;
}

// The cast is unchecked, so this is only for vector, translation and scale keys.
V3 VectorOf(const C3DKeyframe* key) { return static_cast<const C3DVectorKey*>(key)->GetVector(); }

// Compares the three coordinates within the few units in the last place that EXPECT_FLOAT_EQ
// allows. The flags are left out; a test that cares about them has to look at them itself.
void ExpectVector(const V3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

// ---------------------------------------------------------------------------
// Time ranges and the factory

TEST(TimeRange, LengthClampAndSetOperations) {
  EXPECT_EQ(CTimeRange().start, 0);
  EXPECT_EQ(CTimeRange().end, 0);
  // A range whose ends coincide has length 1, not 0, the same as a range from 5 to 6.
  // Interpolation divides by this length, so keys lying at one time cause no division by zero.
  EXPECT_EQ(CTimeRange(5, 5).GetLength(), 1u);
  EXPECT_EQ(CTimeRange(2, 9).GetLength(), 7u);
  // INT_MAX - INT_MIN is 4294967295, which overflows a signed int but just fits the unsigned
  // result, so the subtraction may not be done in int.
  EXPECT_EQ(CTimeRange(INT_MIN, INT_MAX).GetLength(), 0xFFFFFFFFu);
  // A time outside the range moves to the nearer end: 12 becomes 9 and -1 becomes 2, while 4 lies
  // inside and stays.
  EXPECT_EQ(CTimeRange(2, 9).AdjustTime(12), 9);
  EXPECT_EQ(CTimeRange(2, 9).AdjustTime(-1), 2);
  EXPECT_EQ(CTimeRange(2, 9).AdjustTime(4), 4);
  EXPECT_EQ(CTimeRange(2, 9).IsInInterval(2), 1);
  // Both ends belong to the range, so 9 is still inside and 10 is the first time outside.
  EXPECT_EQ(CTimeRange(2, 9).IsInInterval(9), 1);
  EXPECT_EQ(CTimeRange(2, 9).IsInInterval(10), 0);
  CTimeRange r(2, 9);
  // The intersection takes the later start and the earlier end: max(2, 4) = 4 and min(9, 20) = 9.
  r &= CTimeRange(4, 20);
  EXPECT_EQ(r, CTimeRange(4, 9));
  // The union takes the earlier start and the later end: min(4, -3) = -3 and max(9, 5) = 9.
  r |= CTimeRange(-3, 5);
  EXPECT_EQ(r, CTimeRange(-3, 9));
}

TEST(KeyFactory, EveryTypeIdMakesItsClassWithItsDefault) {
  const uint32_t content = FCC("ABCD");
  struct Case {
    uint32_t type;
    // Lambdas without captures convert to plain function pointers, so each row can carry its own
    // class check. The rows using typeid demand the exact class, where dynamic_cast would also
    // accept a class derived from it.
    bool (*isClass)(const C3DKeyframe*);
  } cases[] = {
      {kKeyTypeInt, [](const C3DKeyframe* k) { return dynamic_cast<const C3DTypeKey<int>*>(k) != nullptr; }},
      {kKeyTypeUInt,
       [](const C3DKeyframe* k) { return dynamic_cast<const C3DTypeKey<unsigned int>*>(k) != nullptr; }},
      {kKeyTypeFloat, [](const C3DKeyframe* k) { return dynamic_cast<const C3DTypeKey<float>*>(k) != nullptr; }},
      {kKeyTypeDouble, [](const C3DKeyframe* k) { return dynamic_cast<const C3DTypeKey<double>*>(k) != nullptr; }},
      {kKeyTypeColor,
       [](const C3DKeyframe* k) { return dynamic_cast<const C3DTypeKey<CRGBColor>*>(k) != nullptr; }},
      {kKeyTypeMatrix, [](const C3DKeyframe* k) { return typeid(*k) == typeid(C3DMatrixKey); }},
      {kKeyTypeRotation, [](const C3DKeyframe* k) { return typeid(*k) == typeid(C3DRotateKey); }},
      {kKeyTypeVector, [](const C3DKeyframe* k) { return typeid(*k) == typeid(C3DVectorKey); }},
      {kKeyTypeTranslation, [](const C3DKeyframe* k) { return typeid(*k) == typeid(C3DTranslateKey); }},
      {kKeyTypeScale, [](const C3DKeyframe* k) { return typeid(*k) == typeid(C3DScaleKey); }},
  };
  for (const Case& c : cases) {
    KeyPtr key(C3DKeyframe::CreateKey(MakeKeyClassID(c.type, content)));
    // ASSERT ends the whole test, not just this round, because the lines below dereference the
    // key.
    ASSERT_TRUE(key) << std::hex << c.type;
    EXPECT_TRUE(c.isClass(key.get())) << std::hex << c.type;
    EXPECT_EQ(key->GetTypeID(), c.type);
    EXPECT_EQ(key->GetContentID(), content);
    // A key made without a curve class starts with no curve, and GetKeyframes gives null for it.
    EXPECT_EQ(key->GetKeyCurve(), nullptr);
    EXPECT_EQ(key->GetKeyframes(), nullptr);
    // Keys that are also matrix keys must start with the identity matrix, whatever their own value
    // is. The typed keys fail this cast and are passed over.
    if (auto* m = dynamic_cast<C3DMatrixKey*>(key.get())) {
      EXPECT_EQ(MatrixOf(m), M4()) << std::hex << c.type;
    }
  }
  KeyPtr scale(C3DKeyframe::CreateKey(kKeyIDScale));
  // A scale of 1 on each axis is what matches the identity matrix checked above; zeros would
  // flatten everything the key is applied to.
  ExpectVector(VectorOf(scale.get()), 1, 1, 1);
  KeyPtr rotation(C3DKeyframe::CreateKey(kKeyIDRotation));
  // The start value of -1 makes sure that the 0 found below was written by GetRotation.
  double angle = -1;
  // Even with angle 0 the default axis is a usable direction, (1, 0, 0), and not the zero vector.
  ExpectVector(static_cast<C3DRotateKey*>(rotation.get())->GetRotation(angle), 1, 0, 0);
  EXPECT_EQ(angle, 0.0);
  KeyPtr color(C3DKeyframe::CreateKey(kColorID));
  EXPECT_EQ(static_cast<C3DTypeKey<CRGBColor>*>(color.get())->value, CRGBColor(0, 0, 0, 255));

  // An id the factory does not know gives null, not a plain C3DKeyframe, so callers have to test
  // the result.
  EXPECT_EQ(C3DKeyframe::CreateKey(0), nullptr);
  EXPECT_EQ(C3DKeyframe::CreateKey(MakeKeyClassID(FCC("XXXX"))), nullptr);
  // The curve made for a refused type id is not leaked (checked under ASan).
  EXPECT_EQ(C3DKeyframe::CreateKey(MakeKeyClassID(FCC("int ")), C3DKeyCurve::classTCB), nullptr);

  KeyPtr curved(C3DKeyframe::CreateKey(kKeyIDMatrix, C3DKeyCurve::classTCB));
  ASSERT_NE(curved->GetKeyCurve(), nullptr);
  EXPECT_EQ(curved->GetKeyCurve()->GetClassID(), C3DKeyCurve::classTCB);
  // An unknown curve class is milder than an unknown key type: the key is still made, only without
  // a curve.
  KeyPtr uncurved(C3DKeyframe::CreateKey(kKeyIDMatrix, FCC("BEZI")));
  EXPECT_EQ(uncurved->GetKeyCurve(), nullptr);
}

TEST(KeyFactory, ConstructorsWithAValue) {
  const M4 t = Translation(1, 2, 3);
  C3DMatrixKey matrix(t);
  // The constructor taking a matrix picks the class id itself, with the content half, the low 32
  // bits, left at zero.
  EXPECT_EQ(matrix.GetClassID(), 0x4D41545200000000ull);
  EXPECT_EQ(MatrixOf(&matrix), t);
  // The axis has length 2, yet the matrix must equal a turn about the unit z axis: the length of
  // the axis may not leak into the matrix as a scale.
  C3DRotateKey rotation(0.5f, V3(0, 0, 2));
  EXPECT_EQ(rotation.GetClassID(), 0x524F544100000000ull);
  EXPECT_LT(MaxDifference(MatrixOf(&rotation), Rotation(0.5f, 0, 0, 1)), 1e-7);
  // A default base key has id 0, which is one of the ids the factory refuses.
  EXPECT_EQ(C3DKeyframe().GetClassID(), 0u);
}

// ---------------------------------------------------------------------------
// Interpolation

TEST(KeyInterpolation, VectorTranslationAndScaleKeys) {
  KeyPtr a(Vector(kKeyIDTranslation, 0, 0, 0)), b(Vector(kKeyIDTranslation, 10, -4, 2));
  KeyPtr mid = Between(*a, *b, 5);
  ASSERT_TRUE(mid);
  // Time 5 in the range 0 to 10 is the fraction 0.5, so each coordinate lands halfway: 10 gives 5,
  // -4 gives -2 and 2 gives 1.
  ExpectVector(VectorOf(mid.get()), 5, -2, 1);
  // Evaluate must also rebuild the matrix. The result began as a copy of the first key, so a
  // forgotten update would leave the identity here.
  EXPECT_EQ(MatrixOf(mid.get()), Translation(5, -2, 1));

  KeyPtr s1(Vector(kKeyIDScale, 1, 1, 1)), s2(Vector(kKeyIDScale, 3, 5, 1));
  KeyPtr smid = Between(*s1, *s2, 5);
  ASSERT_TRUE(smid);
  // Each axis is interpolated by itself: 1 to 3 gives 2, 1 to 5 gives 3, and 1 to 1 stays 1.
  ExpectVector(VectorOf(smid.get()), 2, 3, 1);
  EXPECT_EQ(MatrixOf(smid.get()), Diagonal(2, 3, 1));

  KeyPtr pivot(Vector(kKeyIDPivot, 1, 1, 1));
  // Outside the range or between keys of other class ids nothing changes.
  KeyPtr copy(a->Copy());
  // The times 11 and -1 lie one step beyond either end, the closest that must be refused.
  EXPECT_FALSE(copy->Evaluate(*a, *b, 11, CTimeRange(0, 10)));
  EXPECT_FALSE(copy->Evaluate(*a, *b, -1, CTimeRange(0, 10)));
  EXPECT_FALSE(copy->Evaluate(*a, *pivot, 5, CTimeRange(0, 10)));
  ExpectVector(VectorOf(copy.get()), 0, 0, 0);
  // Keys of one time: the fraction is taken over a length of 1.
  KeyPtr same = Between(*a, *b, 5, 5, 5);
  ASSERT_TRUE(same);
  // The fraction is (5 - 5) / 1 = 0, so the first key's value comes out.
  ExpectVector(VectorOf(same.get()), 0, 0, 0);
}

TEST(KeyInterpolation, TypedKeysTruncateRoundAndSaturate) {
  // Time 1 of 4 is a quarter of the way, 1 + 0.25 * (2 - 1) = 1.25.
  EXPECT_FLOAT_EQ(TypedBetween<float>(kFloatID, 1.0f, 2.0f, 1, 0, 4), 1.25f);
  EXPECT_DOUBLE_EQ(TypedBetween<double>(kDoubleID, 1.0, 2.0, 1, 0, 4), 1.25);
  // Halfway gives 1.5 and -1.5, and both lose their fraction toward zero. Rounding down would turn
  // the second into -2.
  EXPECT_EQ(TypedBetween<int>(kIntID, 0, 3, 5), 1);
  EXPECT_EQ(TypedBetween<int>(kIntID, 0, -3, 5), -1);
  // A falling unsigned value needs a signed difference of -4000000000, which 32 bits cannot hold,
  // so the arithmetic has to be wider than the type.
  EXPECT_EQ(TypedBetween<unsigned int>(kUIntID, 4000000000u, 0u, 5), 2000000000u);
  EXPECT_EQ(TypedBetween<unsigned int>(kUIntID, 0u, 3u, 5), 1u);
  // The colour channels give 127.5 and are cut to 127. Alpha is not interpolated: it stays at the
  // first key's 255, where halfway to 0 would also have given 127.
  EXPECT_EQ(TypedBetween<CRGBColor>(kColorID, CRGBColor(0, 0, 0, 255), CRGBColor(255, 255, 255, 0), 5),
            CRGBColor(127, 127, 127, 255));
  // Typed keys do not check the time: they extrapolate, and an integer that
  // leaves its type saturates; the unsigned key keeps the low 32 bits.
  EXPECT_EQ(TypedBetween<int>(kIntID, 0, 10, 20), 20);
  // Time -10 is the fraction -1, so the line runs on to 2 * INT_MAX = 4294967294. The signed key
  // stops at INT_MAX instead of wrapping to a negative number.
  EXPECT_EQ(TypedBetween<int>(kIntID, INT_MAX, 0, -10), INT_MAX);
  // The fraction -0.1 gives -1, whose low 32 bits are 0xFFFFFFFF. The unsigned key wraps where the
  // signed one saturates.
  EXPECT_EQ(TypedBetween<unsigned int>(kUIntID, 0u, 10u, -1), 0xFFFFFFFFu);
  // A range of length 0 divides by 1.
  EXPECT_EQ(TypedBetween<int>(kIntID, 0, 10, 6, 5, 5), 10);
  // One unit past the start is already the fraction 1 and gives the second value, as above with
  // time 6; the start itself is the fraction 0 and gives the first.
  EXPECT_EQ(TypedBetween<int>(kIntID, 0, 10, 5, 5, 5), 0);
}

TEST(KeyInterpolation, RotationSlerpTakesTheShorterArc) {
  const V3 z(0, 0, 1);
  C3DRotateKey a(0.0f, z), b(float(M_PI / 2), z);
  KeyPtr mid = Between(a, b, 5);
  ASSERT_TRUE(mid);
  double angle;
  const V3 axis = static_cast<C3DRotateKey*>(mid.get())->GetRotation(angle);
  // Half of a quarter turn is 45 degrees about the same axis. The angle, the axis and the matrix
  // are all checked because the key answers from each of them and they have to agree.
  EXPECT_NEAR(angle, M_PI / 4, 1e-6);
  EXPECT_NEAR(axis.z, 1.0, 1e-6);
  EXPECT_LT(MaxDifference(MatrixOf(mid.get()), Rotation(M_PI / 4, 0, 0, 1)), 1e-6);

  // 0.1 and 2 pi - 0.1 about z lie 0.2 apart the short way: halfway is no
  // rotation at all, not a half turn.
  C3DRotateKey c(0.1f, z), d(float(2 * M_PI - 0.1), z);
  KeyPtr across = Between(c, d, 5);
  ASSERT_TRUE(across);
  // The matrix is compared, not the axis and angle, because a rotation close to zero has no
  // well-defined axis and a full turn would be an equally good answer.
  EXPECT_LT(MaxDifference(MatrixOf(across.get()), M4()), 1e-5);

  // This key has the same type code and C++ class as the others and differs only in its content
  // code, which is enough for Evaluate to refuse it.
  C3DRotateKey other(MakeKeyClassID(kKeyTypeRotation, FCC("XTRA")));
  KeyPtr copy(a.Copy());
  EXPECT_FALSE(copy->Evaluate(a, other, 5, CTimeRange(0, 10)));
  // Unlike the typed keys, a rotation key checks the time and does not extrapolate.
  EXPECT_FALSE(copy->Evaluate(a, b, 20, CTimeRange(0, 10)));
}

TEST(KeyInterpolation, MatrixKeysInterpolateTranslationRotationAndScale) {
  // The braces matter: with round ones around M4() the line would declare a function.
  C3DMatrixKey a{M4()};
  C3DMatrixKey b(Translation(2, 0, 0) * Rotation(M_PI / 2, 0, 0, 1) * Diagonal(3, 3, 3));
  KeyPtr mid = Between(a, b, 5);
  ASSERT_TRUE(mid);
  // The parts are interpolated separately and then multiplied together again: translation 2 gives
  // 1, 90 degrees give 45, and scale 1 to 3 gives 2. Averaging the matrix elements would give
  // neither this angle nor this scale.
  EXPECT_LT(MaxDifference(MatrixOf(mid.get()), Translation(1, 0, 0) * Rotation(M_PI / 4, 0, 0, 1) * Diagonal(2, 2, 2)),
            1e-5);
  EXPECT_FALSE(KeyPtr(a.Copy())->Evaluate(a, b, 11, CTimeRange(0, 10)));
}

TEST(KeyInterpolation, MatrixKeysLoseShearAndMirroring) {
  // At fraction 0 the first key is recomposed from translation, rotation
  // and absolute scale.
  C3DMatrixKey mirrored(Diagonal(-2, 1, 1));
  C3DMatrixKey next{Translation(0, 0, 1)};
  KeyPtr at = Between(mirrored, next, 0);
  ASSERT_TRUE(at);
  // The factor -2 comes back as 2, so the mirroring is gone even at the first key's own time. Code
  // that needs such a matrix unchanged has to take it from the key and not from Evaluate.
  EXPECT_LT(MaxDifference(MatrixOf(at.get()), Diagonal(2, 1, 1)), 1e-6);

  M4 shear;
  shear.m[0][1] = 1.0f;  // the second axis leans on the first
  C3DMatrixKey sheared(shear);
  KeyPtr unsheared = Between(sheared, next, 0);
  ASSERT_TRUE(unsheared);
  const M4 m = MatrixOf(unsheared.get());
  // The dot product of the first two columns, which hold the first two axes. In the sheared matrix
  // it is 1; after recomposing the axes are perpendicular again and it is 0.
  const double dot = double(m.m[0][0]) * m.m[0][1] + double(m.m[1][0]) * m.m[1][1] + double(m.m[2][0]) * m.m[2][1];
  EXPECT_NEAR(dot, 0.0, 1e-6);
  // The second column was (1, 1, 0), of length sqrt(2). Only its direction is corrected; its
  // length survives as the scale of that axis.
  EXPECT_NEAR(std::hypot(m.m[0][1], m.m[1][1], m.m[2][1]), std::sqrt(2.0), 1e-6);
}

// ---------------------------------------------------------------------------
// Copy, comparison, accessors, swaps

TEST(KeyCopy, CopyTakesClassValueAndCurveButNeverTheBag) {
  C3DRotateKey key(0.75f, V3(0, 1, 0));
  // CreateCurve returns a pointer to the curve the key now owns, so it is not deleted here and the
  // edit of tension below is what Copy gets to see.
  auto* curve = static_cast<C3DTCBCurve*>(key.CreateCurve(C3DKeyCurve::classTCB));
  curve->tension = 0.5f;
  key.GetCustomData().SetUInt(FCC("ABCD"), 7);
  KeyPtr copy(key.Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetClassID(), key.GetClassID());
  EXPECT_TRUE(*copy == key);
  ASSERT_NE(copy->GetKeyCurve(), nullptr);
  // The copy needs a curve object of its own, since each key owns its curve and a shared one would
  // be deleted twice.
  EXPECT_NE(copy->GetKeyCurve(), key.GetKeyCurve());
  EXPECT_EQ(static_cast<const C3DTCBCurve*>(copy->GetKeyCurve())->tension, 0.5f);
  EXPECT_FALSE(copy->GetCustomData().HasData(FCC("ABCD")));
  EXPECT_EQ(copy->GetKeyframes(), nullptr);

  // CopyFrom: nothing between class ids; the curve follows the source's.
  C3DRotateKey other(MakeKeyClassID(kKeyTypeRotation, FCC("XTRA")));
  // The two ids share the type code but not the content code, so nothing is taken over, not even
  // the curve, and the result is false.
  EXPECT_FALSE(other.CopyFrom(key));
  EXPECT_FALSE(other == key);
  EXPECT_EQ(other.GetKeyCurve(), nullptr);
  C3DRotateKey plain(0.0f, V3(1, 0, 0));
  // The source has no curve, so the one key had is removed along with its old value.
  EXPECT_TRUE(key.CopyFrom(plain));
  EXPECT_EQ(key.GetKeyCurve(), nullptr);
  EXPECT_TRUE(key == plain);
  // The bag stays with the key it belongs to: CopyFrom neither brings one over nor clears the one
  // already there.
  EXPECT_TRUE(key.GetCustomData().HasData(FCC("ABCD")));
  EXPECT_TRUE(key.CopyFrom(key));
}

TEST(KeyCopy, EqualityComparesClassAndValue) {
  C3DMatrixKey a{M4()}, b{M4()};
  EXPECT_TRUE(a == b);
  M4 nan;
  nan.m[1][2] = std::nanf("");
  C3DMatrixKey n1(nan), n2(nan);
  // The floats are compared as numbers, and NaN equals nothing. A comparison of raw bytes, or a
  // shortcut for comparing a key with itself, would make these two checks fail.
  EXPECT_FALSE(n1 == n2);
  EXPECT_FALSE(n1 == n1);
  C3DMatrixKey swap(kKeyIDMapSwap);
  // Both are of the same C++ class; the differing class id alone makes them unequal.
  EXPECT_FALSE(a == swap);

  C3DTypeKey<float> f1(kFloatID), f2(kFloatID);
  f1.value = f2.value = 0.5f;
  EXPECT_TRUE(f1 == f2);
  f2.value = std::nanf("");
  f1.value = f2.value;
  EXPECT_FALSE(f1 == f2);
  C3DTypeKey<CRGBColor> c1(kColorID), c2(kColorID);
  // One step of alpha is enough to differ, although interpolation takes alpha from the first key
  // alone.
  c2.value = CRGBColor(0, 0, 0, 254);
  EXPECT_FALSE(c1 == c2);
  // Keys of other classes are never equal, whatever their class ids.
  C3DTypeKey<int> i1(kIntID);
  // The casts make sure that the comparison starts from the base class, as it does for code that
  // only holds C3DKeyframe pointers.
  EXPECT_FALSE(static_cast<const C3DKeyframe&>(i1) == static_cast<const C3DKeyframe&>(a));
  // A base key carries no value, so its class id decides alone.
  EXPECT_TRUE(C3DKeyframe(5) == C3DKeyframe(5));
}

TEST(KeyAccess, VectorAndRotationSetters) {
  C3DVectorKey key(kKeyIDPivot);
  V3 v(1, 2, 3);
  v.flags = 9;
  key.SetVector(v);
  // GetVector returns the vector with its flags at 0. They are not lost, though: the record test
  // below finds the flags given to SetVector among the stored bytes.
  EXPECT_EQ(key.GetVector().flags, 0u);
  EXPECT_EQ(MatrixOf(&key), Translation(1, 2, 3));
  // An edit in place shows in the matrix only after UpdateMatrix.
  key.GetVectorPtr()[0] = 7;
  // The matrix is separate state which SetVector refreshes; a write through the raw pointer goes
  // past that step.
  EXPECT_EQ(MatrixOf(&key), Translation(1, 2, 3));
  key.UpdateMatrix();
  EXPECT_EQ(MatrixOf(&key), Translation(7, 2, 3));

  C3DRotateKey rotation(kKeyIDRotation);
  rotation.SetQuaternion(CQuaternion(V3(0, 0, 1), 1.0));
  double angle;
  // Axis and angle have to be recovered from the quaternion, as none were given, and the matrix
  // must follow as well.
  ExpectVector(rotation.GetRotation(angle), 0, 0, 1);
  EXPECT_NEAR(angle, 1.0, 1e-6);
  EXPECT_LT(MaxDifference(MatrixOf(&rotation), Rotation(1.0, 0, 0, 1)), 1e-6);
  EXPECT_EQ(rotation.GetQuaternion(), CQuaternion(V3(0, 0, 1), 1.0));
}

TEST(KeySwap, VectorRotationAndMatrixKeysFollowTheAxisCode) {
  // The expected result for (1, 2, 3). The low four bits choose a swap: 1 for x and y, 2 for x and
  // z, 4 for y and z. The next four negate an axis: 16 for x, 32 for y, 64 for z. The swap comes
  // first: 17 turns (1, 2, 3) into (2, 1, 3) and then (-2, 1, 3); the other order would give (2,
  // -1, 3).
  struct Case {
    unsigned int code;
    float x, y, z;
  } vectorCases[] = {{1, 2, 1, 3}, {16, -1, 2, 3}, {17, -2, 1, 3}, {2, 3, 2, 1}, {0x41, 2, 1, -3}, {0, 1, 2, 3},
                     // An unknown part of the code does nothing; the other part still applies.
                     {3, 1, 2, 3}, {0x31, 2, 1, 3}};
  for (const Case& c : vectorCases) {
    C3DTranslateKey key(kKeyIDTranslation);
    key.SetVector(V3(1, 2, 3));
    key.SwapCoordinates(c.code);
    // ExpectVector reports its own lines on failure, so the trace is what tells which code was
    // being tried.
    SCOPED_TRACE(c.code);
    ExpectVector(key.GetVector(), c.x, c.y, c.z);
    EXPECT_EQ(MatrixOf(&key), Translation(c.x, c.y, c.z));
  }

  // Swapping or negating an axis is a reflection, which reverses the sense of a turn. The angle
  // stays positive, so the axis is negated as well: code 1 makes (2, 1, 3) into (-2, -1, -3), and
  // code 16 makes (-1, 2, 3) into (1, -2, -3).
  struct Case rotationCases[] = {{1, -2, -1, -3}, {2, -3, -2, -1}, {4, -1, -3, -2},
                                 {16, 1, -2, -3}, {32, -1, 2, -3}, {64, -1, -2, 3}};
  for (const Case& c : rotationCases) {
    C3DRotateKey key(kKeyIDRotation);
    V3 axis(1, 2, 3);
    axis.flags = 5;
    key.SetRotation(0.3, axis);
    key.SwapCoordinates(c.code);
    SCOPED_TRACE(c.code);
    double angle;
    // The axis comes back with the length it was given; only the matrix treats it as a unit
    // direction.
    ExpectVector(key.GetRotation(angle), c.x, c.y, c.z);
    EXPECT_DOUBLE_EQ(angle, 0.3);
    EXPECT_LT(MaxDifference(MatrixOf(&key), Rotation(0.3, c.x, c.y, c.z)), 1e-6);
  }

  // Code 0x12 swaps x and z and negates x. The second argument chooses between the two matrix
  // functions; a matrix with both a translation and a slanted rotation exercises them fully.
  const M4 m = Translation(1, 2, 3) * Rotation(0.4, 1, 1, 0);
  C3DMatrixKey adjusted(m), swapped(m);
  adjusted.SwapCoordinates(0x12, true);
  swapped.SwapCoordinates(0x12, false);
  EXPECT_EQ(MatrixOf(&adjusted), AdjustMatrix(0x12, m));
  EXPECT_EQ(MatrixOf(&swapped), SwapMatrix(0x12, m));
}

TEST(KeyCurves, FactoryCopyAndComparison) {
  std::unique_ptr<C3DKeyCurve> tcb(C3DKeyCurve::CreateCurve(C3DKeyCurve::classTCB));
  ASSERT_TRUE(tcb);
  auto* t = static_cast<C3DTCBCurve*>(tcb.get());
  // These defaults are what a new curve has before any record or caller changes it.
  EXPECT_EQ(t->tension, 0.0f);
  EXPECT_EQ(t->continuity, 0.0f);
  EXPECT_EQ(t->bias, 0.0f);
  EXPECT_EQ(t->easeTo, 25.0f);
  EXPECT_EQ(t->easeFrom, 25.0f);
  EXPECT_EQ(C3DKeyCurve::CreateCurve(0), nullptr);
  EXPECT_EQ(C3DKeyCurve::CreateCurve(FCC("BEZI")), nullptr);

  // Two values move off their defaults so that the copy below proves more than its class.
  t->bias = -0.5f, t->easeFrom = 3.0f;
  std::unique_ptr<C3DKeyCurve> copy(tcb->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(static_cast<C3DTCBCurve*>(copy.get())->bias, -0.5f);
  EXPECT_EQ(static_cast<C3DTCBCurve*>(copy.get())->easeFrom, 3.0f);
  // Compared by class only; assigned only within a class.
  C3DTCBCurve fresh;
  // The fresh curve still has bias 0 while the other has -0.5, so equality must not be used to
  // detect changed parameters.
  EXPECT_TRUE(fresh == *tcb);
  C3DKeyCurve bare;
  EXPECT_FALSE(bare == *tcb);
  // The single = is intended: this assignment operator returns whether it copied, and between
  // different classes it does not.
  EXPECT_FALSE(fresh = bare);
  // A curve of the bare base class cannot be copied and gives null, so the result of Copy needs a
  // check.
  EXPECT_EQ(bare.Copy(), nullptr);

  // A key copies a curve given by reference and takes over one given by
  // pointer.
  C3DTypeKey<int> key(kIntID);
  key.SetKeyCurve(*tcb);
  // The smart pointer still owns tcb, so the key must hold a different object.
  EXPECT_NE(key.GetKeyCurve(), tcb.get());
  C3DTCBCurve* owned = new C3DTCBCurve;
  key.SetKeyCurve(owned);
  // Setting the pointer the key already holds must leave the curve alive. Deleting the old curve
  // first would leave the key with a dangling pointer.
  key.SetKeyCurve(owned);
  EXPECT_EQ(key.GetKeyCurve(), owned);
  // The old curve goes even though no new one can be made, so a failed call leaves the key without
  // a curve.
  EXPECT_EQ(key.CreateCurve(FCC("BEZI")), nullptr);
  EXPECT_EQ(key.GetKeyCurve(), nullptr);
}

// ---------------------------------------------------------------------------
// Records

TEST(KeyRecord, TranslationAndScaleStoreTheVectorOnly) {
  Bytes fixture;
  PutKeyBase(fixture, kKeyIDTranslation);
  // The four values are x, y, z and the flags. No matrix follows, since it can be derived from the
  // vector.
  PutVector(fixture, 1, 2, 3, 4);
  C3DTranslateKey key(kKeyIDTranslation);
  V3 v(1, 2, 3);
  v.flags = 4;
  key.SetVector(v);
  EXPECT_EQ(Store([&](CXArchive& ar) { key.Serialize(ar); }), fixture);

  Bytes scaleFixture;
  PutKeyBase(scaleFixture, kKeyIDScale);
  PutVector(scaleFixture, 2, 3, 4);
  C3DScaleKey scale(kKeyIDScale);
  Load(scaleFixture, [&](CXArchive& ar) { scale.Serialize(ar); });
  ExpectVector(scale.GetVector(), 2, 3, 4);
  // The record holds no matrix, so loading has to rebuild it from the vector.
  EXPECT_EQ(MatrixOf(&scale), Diagonal(2, 3, 4));
  EXPECT_EQ(Store([&](CXArchive& ar) { scale.Serialize(ar); }), scaleFixture);
}

TEST(KeyRecord, MatrixKeyStoresSixteenFloatsRowByRow) {
  Bytes fixture;
  PutKeyBase(fixture, kKeyIDMapSwap);
  M4 m;
  // Sixteen different values make a transposed order visible: i = 1 goes to m[0][1] and i = 4 to
  // m[1][0], so the 2 must be stored before the 5.
  for (int i = 0; i < 16; ++i) {
    m.m[i / 4][i % 4] = float(i + 1);
    PutF32(fixture, float(i + 1));
  }
  C3DMatrixKey key(kKeyIDMapSwap);
  key.SetMatrix(m);
  EXPECT_EQ(Store([&](CXArchive& ar) { key.Serialize(ar); }), fixture);
  C3DMatrixKey read(kKeyIDMapSwap);
  Load(fixture, [&](CXArchive& ar) { read.Serialize(ar); });
  EXPECT_EQ(MatrixOf(&read), m);
}

TEST(KeyRecord, CurveRecordAndTheKeyAfterIt) {
  const unsigned long long intID = kIntID;
  Bytes fixture;
  // The base part is spelled out here because this key has a curve: version, class id, bag, curve
  // class, then the curve's own values before those of the key.
  PutU32(fixture, 1);
  PutU64(fixture, kKeyIDRotation);
  PutEmptyBag(fixture);
  PutFcc(fixture, "TCB ");
  // The checks below find tension first, continuity second and easeFrom last.
  for (float f : {0.5f, -0.25f, 0.0f, 25.0f, 10.0f}) PutF32(fixture, f);
  PutF64(fixture, 0.5);
  // The flags of 7 are not checked after loading, but the bytes written at the end must contain
  // them again.
  PutVector(fixture, 0, 0, 1, 7);
  // The second key shows that the first read exactly its own bytes; one value too many or too few
  // in the curve would spoil the -7.
  PutKeyBase(fixture, intID);
  PutU32(fixture, uint32_t(-7));

  C3DRotateKey rotation(kKeyIDRotation);
  C3DTypeKey<int> next(intID);
  Load(fixture, [&](CXArchive& ar) {
    rotation.Serialize(ar);
    next.Serialize(ar);
  });
  ASSERT_NE(rotation.GetKeyCurve(), nullptr);
  const auto* curve = static_cast<const C3DTCBCurve*>(rotation.GetKeyCurve());
  EXPECT_EQ(curve->tension, 0.5f);
  EXPECT_EQ(curve->continuity, -0.25f);
  EXPECT_EQ(curve->easeFrom, 10.0f);
  double angle;
  const V3 axis = rotation.GetRotation(angle);
  EXPECT_EQ(angle, 0.5);
  ExpectVector(axis, 0, 0, 1);
  EXPECT_LT(MaxDifference(MatrixOf(&rotation), Rotation(0.5, 0, 0, 1)), 1e-7);
  EXPECT_EQ(next.value, -7);
  EXPECT_EQ(Store([&](CXArchive& ar) {
              rotation.Serialize(ar);
              next.Serialize(ar);
            }),
            fixture);
}

TEST(KeyRecord, TypedValues) {
  C3DTypeKey<unsigned int> u(kUIntID);
  // The value lies above INT_MAX, and 1.0 / 3.0 further down has no exact float, so storing either
  // in the wrong type would change the bytes.
  u.value = 0xDEADBEEF;
  C3DTypeKey<float> f(kFloatID);
  f.value = -1.5f;
  C3DTypeKey<double> d(kDoubleID);
  d.value = 1.0 / 3.0;
  C3DTypeKey<CRGBColor> c(kColorID);
  c.value = CRGBColor(1, 2, 3, 4);
  Bytes fixture;
  PutKeyBase(fixture, kUIntID);
  PutU32(fixture, 0xDEADBEEF);
  PutKeyBase(fixture, kFloatID);
  PutF32(fixture, -1.5f);
  PutKeyBase(fixture, kDoubleID);
  PutF64(fixture, 1.0 / 3.0);
  PutKeyBase(fixture, kColorID);
  // A colour takes four single bytes in the order of its constructor's arguments.
  for (uint8_t byte : {1, 2, 3, 4}) fixture.push_back(byte);
  // The order has to match the fixture, as the records follow one another with nothing between
  // them.
  C3DKeyframe* keys[] = {&u, &f, &d, &c};
  EXPECT_EQ(Store([&](CXArchive& ar) {
              for (C3DKeyframe* k : keys) k->Serialize(ar);
            }),
            fixture);

  KeyPtr read[4];
  // Serialize fills an existing key and does not create one, so an object of the right class must
  // be ready before the load.
  for (int i = 0; i < 4; ++i) read[i].reset(C3DKeyframe::CreateKey(keys[i]->GetClassID()));
  Load(fixture, [&](CXArchive& ar) {
    for (KeyPtr& k : read) k->Serialize(ar);
  });
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(*read[i] == *keys[i]) << i;
}

TEST(KeyRecord, SchemaTwoHasNoVersionWords) {
  Bytes fixture;
  // The false leaves out the version word, and the 2 passed to Load names the schema. Reading a
  // version here would swallow the first half of the class id.
  PutKeyBase(fixture, kKeyIDTranslation, false);
  PutVector(fixture, 5, 6, 7);
  C3DTranslateKey key(kKeyIDTranslation);
  Load(fixture, [&](CXArchive& ar) { key.Serialize(ar); }, 2);
  ExpectVector(key.GetVector(), 5, 6, 7);
  // Without a context record the version is read, as in a current stream.
  Bytes current;
  PutKeyBase(current, kKeyIDTranslation);
  PutVector(current, 5, 6, 7);
  C3DTranslateKey noContext(kKeyIDTranslation);
  // The 0 makes Load provide no context record.
  Load(current, [&](CXArchive& ar) { noContext.Serialize(ar); }, 0);
  ExpectVector(noContext.GetVector(), 5, 6, 7);

  // The bare curve base carries its own version word under the same rule.
  C3DKeyCurve bare;
  // The version word 1 is followed by class id 0. The extra parentheses keep the macro from
  // splitting its arguments at the commas inside the braces.
  EXPECT_EQ(Store([&](CXArchive& ar) { bare.Serialize(ar); }), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  Load(Bytes{0x20, 0x42, 0x43, 0x54}, [&](CXArchive& ar) { bare.Serialize(ar); }, 2);
  // Loading gives the object the id it read but cannot change its C++ class, so the id alone does
  // not prove that it is a C3DTCBCurve.
  EXPECT_EQ(bare.GetClassID(), C3DKeyCurve::classTCB);
}

TEST(KeyRecord, UnknownCurveClassReadsNoCurveRecord) {
  Bytes fixture;
  PutU32(fixture, 1);
  PutU64(fixture, kIntID);
  PutEmptyBag(fixture);
  PutFcc(fixture, "BEZI");
  // The key's value follows the unknown curve class directly. Skipping bytes for a curve here
  // would lose the 42.
  PutU32(fixture, 42);
  C3DTypeKey<int> key(kIntID);
  // The key starts with a curve so that the test also shows the load removing it.
  key.CreateCurve(C3DKeyCurve::classTCB);
  Load(fixture, [&](CXArchive& ar) { key.Serialize(ar); });
  EXPECT_EQ(key.GetKeyCurve(), nullptr);
  EXPECT_EQ(key.value, 42);
}

TEST(KeyRecord, PropertyBagTravelsAndTruncationIsRefused) {
  C3DTypeKey<int> key(kIntID);
  key.GetCustomData().SetUInt(FCC("ABCD"), 99);
  key.value = 3;
  const Bytes bytes = Store([&](CXArchive& ar) { key.Serialize(ar); });
  C3DTypeKey<int> read(kIntID);
  Load(bytes, [&](CXArchive& ar) { read.Serialize(ar); });
  unsigned int v = 0;
  EXPECT_TRUE(read.GetCustomData().GetUInt(FCC("ABCD"), v, 0));
  EXPECT_EQ(v, 99u);
  EXPECT_EQ(read.value, 3);

  // The cuts fall inside the four-byte version word, right after version and class id (4 + 8 = 12
  // bytes), and one byte short of the complete value.
  for (size_t cut : {size_t(3), size_t(12), bytes.size() - 1}) {
    const Bytes truncated(bytes.begin(), bytes.begin() + cut);
    // Each cut gets a new key, so nothing read in one round can help the next.
    C3DTypeKey<int> damaged(kIntID);
    EXPECT_GT(CauseOf([&] { Load(truncated, [&](CXArchive& ar) { damaged.Serialize(ar); }); }), 0) << cut;
  }
}
