/*
 * Creates, stores, copies, compares and interpolates animation keys. CreateKey picks the key class
 * from the high half of a class id; from then on that id decides which keys may be copied from or,
 * except for plain values, blended. The key classes settle the base part first (record, curve, id
 * checks) and handle their own value after it. Evaluate writes the blend of two keys into the key
 * it is called on. Rotation and vector keys treat m_matrix as derived from their own fields, so
 * code that changes those fields must bring the matrix up to date as well.
 */
#include "3dqorl/scene/keyframe.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/scene/keyframable.h"
#include "qorltools/runtime/xarchive.h"

namespace {

// other as a key of class K (or of a class derived from K), else null. self
// is a K: a key of self's own class, the common case, is told by its type
// alone.
template <class K>
const K* KeyCast(const K& self, const C3DKeyframe& other) {
  // typeid looks at the dynamic type of both objects, so equal results prove that other is at
  // least a K and the static_cast holds. The dynamic_cast covers keys of different classes that
  // share K as a base.
  if (typeid(other) == typeid(self)) return static_cast<const K*>(&other);
  return dynamic_cast<const K*>(&other);
}

// The fraction of the range that time has reached, in single precision:
// (time - start) and the length each converted to float.
float FractionF(int time, const CTimeRange& range) {
  // The start is subtracted in 64 bits because the difference of two int times can exceed int. The
  // range must not have length 0, which would make the result NaN or infinite.
  return static_cast<float>(static_cast<int64_t>(time) - range.start) / static_cast<float>(range.GetLength());
}

// The same in double.
double FractionD(int time, const CTimeRange& range) {
  return static_cast<double>(static_cast<int64_t>(time) - range.start) / static_cast<double>(range.GetLength());
}

// out = a (1 - x) + b x per component, each product rounded to float and
// the sum taken in float; the flags word becomes 0.
void LerpVector(const C3DTVector<float>& a, const C3DTVector<float>& b, float x, C3DTVector<float>& out) {
  // With x = 0.25, a component going from 2 to 6 gives 2 * 0.75 + 6 * 0.25 = 3. Both inputs of a
  // component are read before it is written, so out may be the same object as a or b.
  const float w = 1.0f - x;
  for (int i = 0; i < 3; ++i)
    out[i] = static_cast<float>(double(a[i]) * w) + static_cast<float>(double(b[i]) * x);
  out.flags = 0;
}

// v truncated toward zero into I; values outside I saturate and NaN gives 0,
// so that no conversion leaves the type's range.
template <class I>
I TruncateTo(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  // For long long the maximum is not representable in double and rounds up to 2^63. The test
  // against hi therefore has to be >=, since casting 2^63 itself would already be out of range.
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(v);
}

// The exchange part (code & 7) and the negation part (code & 0x70) of an axis
// code, decoded independently; an unknown part stands for none (-1).
void DecodeAxisCode(unsigned int code, int& first, int& second, int& mirror) {
  // The outputs stay -1 unless the matching lookup succeeds, because the lookups write to locals.
  // Only a and b are taken from the first call and only m from the second.
  first = second = mirror = -1;
  int a = -1, b = -1, m = -1;
  if (GetXYZSwap(code & 7u, a, b, m)) first = a, second = b;
  if (GetXYZSwap(code & 0x70u, a, b, m)) mirror = m;
}

// The rotation of a matrix as a unit quaternion, passed through its axis and
// angle: a matrix without a rotation axis gives the identity.
CQuaternion RotationOf(const C4x4TMatrix<float>& m) {
  CQuaternion q;
  q = m;
  C3DTVector<float> axis;
  double angle;
  q.GetAxisAngle(axis, angle);
  q.SetAxisAngle(axis, angle);
  return q;
}

// Blends two plain values; x may lie outside 0 to 1, which extrapolates. Integers drop the
// fraction: 1 and 2 at x = 0.75 give 1.75, stored as 1. An unsigned result below zero wraps
// instead of stopping at 0: 0 and 10 at x = -0.5 give -5, stored as 4294967291.
template <class T>
T Interpolate(const T& a, const T& b, double x) {
  if constexpr (std::is_same_v<T, CRGBColor>) {
    return a * (1.0 - x) + b * x;
  } else if constexpr (std::is_same_v<T, int>) {
    return TruncateTo<int>(double(a) * (1.0 - x) + double(b) * x);
  } else if constexpr (std::is_same_v<T, unsigned int>) {
    // The low 32 bits of the truncated value.
    return static_cast<unsigned int>(TruncateTo<long long>(double(a) * (1.0 - x) + double(b) * x));
  } else {
    return static_cast<T>(double(a) * (1.0 - x) + double(b) * x);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// C3DKeyframe

C3DKeyframe::~C3DKeyframe() { delete m_curve; }

void C3DKeyframe::Serialize(CXArchive& ar) {
  SerializeGeometrySchema(ar);
  if (ar.IsStoring()) {
    ar << m_classID;
    m_customData.Serialize(ar);
    // Class 0 stands for "no curve" and tells the reader that no curve record follows.
    const uint32_t curveClass = m_curve ? m_curve->GetClassID() : 0u;
    ar << curveClass;
    if (curveClass != 0) m_curve->Serialize(ar);
    return;
  }
  unsigned long long classID;
  ar >> classID;
  // The key was made for the class its list names; a record naming a key
  // class of another type would hand this key out as that type.
  if (m_classID != 0 && (classID >> 32) != (m_classID >> 32)) ThrowBadGeometryStream(CXArchiveException::badClass);
  // Only the type half had to match; the content half is taken from the record, so loading can
  // change which property the key belongs to. A key with class id 0 accepts any id.
  m_classID = classID;
  m_customData.Serialize(ar);
  uint32_t curveClass;
  ar >> curveClass;
  SetKeyCurve(C3DKeyCurve::CreateCurve(curveClass));
  if (m_curve) m_curve->Serialize(ar);
}

bool C3DKeyframe::Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) {
  return range.IsInInterval(time) && k1.m_classID == m_classID && k2.m_classID == m_classID;
}

bool C3DKeyframe::operator==(const C3DKeyframe& other) const { return m_classID == other.m_classID; }

bool C3DKeyframe::CopyFrom(const C3DKeyframe& other) {
  if (other.m_classID != m_classID) return false;
  // Copying a key onto itself keeps its curve object, so pointers obtained from GetKeyCurve stay
  // valid.
  if (&other != this) SetKeyCurve(other.m_curve ? other.m_curve->Copy() : nullptr);
  return true;
}

C3DKeyframe* C3DKeyframe::CreateKey(unsigned long long classID, uint32_t curveClass) {
  C3DKeyframe* key;
  // Only the high 32 bits choose the class, while the key keeps the whole id. kKeyIDPivot, for
  // example, creates a C3DVectorKey whose content id is still 'PIVO'. The caller owns the new key.
  switch (static_cast<uint32_t>(classID >> 32)) {
    case kKeyTypeInt: key = new C3DTypeKey<int>(classID); break;
    case kKeyTypeUInt: key = new C3DTypeKey<unsigned int>(classID); break;
    case kKeyTypeFloat: key = new C3DTypeKey<float>(classID); break;
    case kKeyTypeDouble: key = new C3DTypeKey<double>(classID); break;
    case kKeyTypeColor: key = new C3DTypeKey<CRGBColor>(classID); break;
    case kKeyTypeMatrix: key = new C3DMatrixKey(classID); break;
    case kKeyTypeRotation: key = new C3DRotateKey(classID); break;
    case kKeyTypeVector: key = new C3DVectorKey(classID); break;
    case kKeyTypeTranslation: key = new C3DTranslateKey(classID); break;
    case kKeyTypeScale: key = new C3DScaleKey(classID); break;
    default: return nullptr;
  }
  key->m_curve = C3DKeyCurve::CreateCurve(curveClass);
  return key;
}

C3DKeyframe* C3DKeyframe::Copy() const {
  // The key is created without a curve because the virtual CopyFrom brings over both the curve and
  // the value.
  C3DKeyframe* copy = CreateKey(m_classID, 0);
  if (copy) copy->CopyFrom(*this);
  return copy;
}

// The copy is made before the old curve is deleted, so the argument may be this key's own curve.
void C3DKeyframe::SetKeyCurve(const C3DKeyCurve& curve) { SetKeyCurve(curve.Copy()); }

void C3DKeyframe::SetKeyCurve(C3DKeyCurve* curve) {
  // Without this test, passing the current curve would delete it and leave m_curve pointing at
  // freed memory.
  if (curve == m_curve) return;
  delete m_curve;
  m_curve = curve;
}

C3DKeyCurve* C3DKeyframe::CreateCurve(uint32_t curveClass) {
  SetKeyCurve(C3DKeyCurve::CreateCurve(curveClass));
  return m_curve;
}

void C3DKeyframe::KeyFrameChanged() {
  // A new key has no owner yet, so the setters can run in constructors and during Copy without
  // reporting anything.
  if (m_owner) m_owner->KeyframesChanged(m_classID);
}

// ---------------------------------------------------------------------------
// C3DMatrixKey

C3DMatrixKey::C3DMatrixKey(const C4x4TMatrix<float>& matrix) : C3DKeyframe(kKeyIDMatrix), m_matrix(matrix) {}

void C3DMatrixKey::Serialize(CXArchive& ar) {
  C3DKeyframe::Serialize(ar);
  m_matrix.Serialize(ar);
  if (ar.IsLoading()) KeyFrameChanged();
}

bool C3DMatrixKey::Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) {
  // The casts and the base check come before any write, so a failed call leaves the key unchanged.
  // k1 or k2 may be this key, since m_matrix is assigned only at the end.
  const auto* a = KeyCast(*this, k1);
  const auto* b = KeyCast(*this, k2);
  if (!a || !b || !C3DKeyframe::Evaluate(k1, k2, time, range)) return false;
  C4x4TMatrix<float> m1, m2;
  a->ToMatrix(m1);
  b->ToMatrix(m2);
  const float x = FractionF(time, range);

  C3DTVector<float> translation;
  LerpVector(C3DTVector<float>(m1.m[0][3], m1.m[1][3], m1.m[2][3]),
             C3DTVector<float>(m2.m[0][3], m2.m[1][3], m2.m[2][3]), x, translation);

  C3DTVector<float> s1, s2, scale;
  m1.GetScaleFactors(s1);
  m2.GetScaleFactors(s2);
  LerpVector(s1, s2, x, scale);

  const C4x4TMatrix<float> rotation(CQuaternion::Slerp(RotationOf(m1), RotationOf(m2), x));

  // T R S: the translation, then the rotation, then the absolute scale.
  C4x4TMatrix<float> result;
  // Points are scaled first, then rotated, then moved: with scale 2, no rotation and a translation
  // of 5, x = 1 becomes 2 * 1 + 5 = 7.
  result.m[0][3] = translation.x, result.m[1][3] = translation.y, result.m[2][3] = translation.z;
  result *= rotation;
  C4x4TMatrix<float> diagonal;
  // The sign of the blended scale is dropped: a factor of -2 enters the matrix as 2.
  diagonal.m[0][0] = std::fabs(scale.x), diagonal.m[1][1] = std::fabs(scale.y), diagonal.m[2][2] = std::fabs(scale.z);
  result *= diagonal;
  m_matrix = result;
  return true;
}

// Rotation and vector keys inherit this test, so they are compared by their matrix and not by
// angle, axis or vector. Curves and property bags play no part.
bool C3DMatrixKey::operator==(const C3DKeyframe& other) const {
  const auto* o = KeyCast(*this, other);
  if (!o || !C3DKeyframe::operator==(other)) return false;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(m_matrix.m[r][c] == o->m_matrix.m[r][c])) return false;
  return true;
}

bool C3DMatrixKey::CopyFrom(const C3DKeyframe& other) {
  const auto* o = KeyCast(*this, other);
  // The cast is tested before the base copy, so a key of an unrelated class does not replace the
  // curve.
  if (!o || !C3DKeyframe::CopyFrom(other)) return false;
  m_matrix = o->m_matrix;
  return true;
}

void C3DMatrixKey::SetMatrix(const C4x4TMatrix<float>& matrix) {
  m_matrix = matrix;
  KeyFrameChanged();
}

void C3DMatrixKey::SwapCoordinates(unsigned int code, bool adjust) {
  m_matrix = adjust ? AdjustMatrix(code, m_matrix) : SwapMatrix(code, m_matrix);
  KeyFrameChanged();
}

// ---------------------------------------------------------------------------
// C3DRotateKey

C3DRotateKey::C3DRotateKey(float angle, const C3DTVector<float>& axis) : C3DMatrixKey(kKeyIDRotation) {
  SetRotation(angle, axis);
}

void C3DRotateKey::Serialize(CXArchive& ar) {
  SerializeKeyBase(ar);
  if (ar.IsStoring()) {
    ar << m_angle;
  } else {
    ar >> m_angle;
    KeyFrameChanged();
  }
  m_axis.Serialize(ar);
  // The matrix depends on both fields, so it can be rebuilt only once angle and axis have been
  // read.
  if (ar.IsLoading()) m_matrix.SetRotation(m_angle, m_axis.x, m_axis.y, m_axis.z);
}

bool C3DRotateKey::Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) {
  const auto* a = KeyCast(*this, k1);
  const auto* b = KeyCast(*this, k2);
  if (!a || !b || !C3DKeyframe::Evaluate(k1, k2, time, range)) return false;
  // A quaternion does not count full turns: angles of 0 and 4 pi describe the same one, so two
  // such keys produce no spin between them. About a shared axis, angles of 0 and 1 radian give 0.5
  // halfway.
  const CQuaternion q = CQuaternion::Slerp(CQuaternion(a->m_axis, a->m_angle), CQuaternion(b->m_axis, b->m_angle),
                                           FractionF(time, range));
  q.GetAxisAngle(m_axis, m_angle);
  // Axis, angle and matrix are all taken from the same quaternion, which keeps them in agreement.
  m_matrix = q;
  return true;
}

bool C3DRotateKey::CopyFrom(const C3DKeyframe& other) {
  const auto* o = KeyCast(*this, other);
  if (!o || !C3DKeyframe::CopyFrom(other)) return false;
  *this = *o;
  KeyFrameChanged();
  return true;
}

void C3DRotateKey::SetRotation(double angle, const C3DTVector<float>& axis) {
  m_angle = angle;
  // The axis is stored as given, without being normalised. The owner is told last, when angle,
  // axis and matrix already match.
  m_axis = axis;
  m_matrix.SetRotation(angle, axis.x, axis.y, axis.z);
  KeyFrameChanged();
}

C3DTVector<float> C3DRotateKey::GetRotation(double& angle) const {
  angle = m_angle;
  return C3DTVector<float>(m_axis.x, m_axis.y, m_axis.z);
}

void C3DRotateKey::SetQuaternion(const CQuaternion& q) {
  q.GetAxisAngle(m_axis, m_angle);
  m_matrix = q;
  KeyFrameChanged();
}

void C3DRotateKey::SwapCoordinates(unsigned int code) {
  int first, second, mirror;
  // The exchange is applied first, so mirror refers to the axes after it. Axis (1, 2, 3) with an
  // exchange of components 1 and 2 becomes (1, 3, 2), then (-1, -3, -2); a negation of axis 0 then
  // gives (-1, 3, 2). The two mirrorings cancel, so the result is what an ordinary vector would
  // give.
  DecodeAxisCode(code, first, second, mirror);
  float* c = &m_axis.x;
  // An axial vector: exchanging two axes mirrors space, which turns the
  // rotation around; negating one axis keeps that component and turns the
  // other two.
  if (first >= 0) {
    std::swap(c[first], c[second]);
    for (int i = 0; i < 3; ++i) c[i] = -c[i];
    m_axis.flags = 0;
  }
  if (mirror >= 0)
    for (int i = 0; i < 3; ++i)
      if (i != mirror) c[i] = -c[i];
  m_matrix.SetRotation(m_angle, m_axis.x, m_axis.y, m_axis.z);
  KeyFrameChanged();
}

// ---------------------------------------------------------------------------
// C3DVectorKey, C3DScaleKey

void C3DVectorKey::Serialize(CXArchive& ar) {
  SerializeKeyBase(ar);
  m_vector.Serialize(ar);
  // UpdateMatrix is virtual: a scale key fills its diagonal here, the other vector keys their
  // translation column.
  if (ar.IsLoading()) UpdateMatrix();
}

bool C3DVectorKey::Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) {
  const auto* a = KeyCast(*this, k1);
  const auto* b = KeyCast(*this, k2);
  if (!a || !b || !C3DKeyframe::Evaluate(k1, k2, time, range)) return false;
  LerpVector(a->m_vector, b->m_vector, FractionF(time, range), m_vector);
  // This also reports the change, so evaluating into a key that has an owner notifies that owner.
  UpdateMatrix();
  return true;
}

bool C3DVectorKey::CopyFrom(const C3DKeyframe& other) {
  const auto* o = KeyCast(*this, other);
  if (!o || !C3DKeyframe::CopyFrom(other)) return false;
  m_vector = o->m_vector;
  // The base copy leaves the matrix alone, so it is rebuilt here from the copied vector.
  UpdateMatrix();
  return true;
}

void C3DVectorKey::UpdateMatrix() {
  // Only the translation column and the corner element are written; the other elements keep what
  // they held.
  m_matrix.m[0][3] = m_vector.x, m_matrix.m[1][3] = m_vector.y, m_matrix.m[2][3] = m_vector.z;
  m_matrix.m[3][3] = 1.0f;
  KeyFrameChanged();
}

float* C3DVectorKey::GetVectorPtr() {
  // Until UpdateMatrix runs, ToMatrix and operator== still work with the matrix of the old vector,
  // while GetVector already returns the edited one.
  KeyFrameChanged();
  return &m_vector.x;
}

void C3DVectorKey::SetVector(const C3DTVector<float>& v) {
  m_vector = v;
  UpdateMatrix();
}

void C3DVectorKey::SwapCoordinates(unsigned int code) {
  int first, second, mirror;
  DecodeAxisCode(code, first, second, mirror);
  ApplyXYZSwap(&m_vector.x, first, second, mirror);
  UpdateMatrix();
}

C3DScaleKey::C3DScaleKey(unsigned long long classID) : C3DVectorKey(classID) { m_vector.Set(1.0f, 1.0f, 1.0f); }

void C3DScaleKey::UpdateMatrix() {
  // Replaces the base version completely, so a scale never reaches the translation column.
  m_matrix.m[0][0] = m_vector.x, m_matrix.m[1][1] = m_vector.y, m_matrix.m[2][2] = m_vector.z;
  KeyFrameChanged();
}

// ---------------------------------------------------------------------------
// C3DTypeKey

template <class T>
void C3DTypeKey<T>::Serialize(CXArchive& ar) {
  C3DKeyframe::Serialize(ar);
  if (ar.IsStoring())
    ar << value;
  else
    ar >> value;
}

template <class T>
bool C3DTypeKey<T>::Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) {
  // Keys holding different value types never match here: an int key cannot be blended from float
  // keys. The class ids are not compared.
  const auto* a = KeyCast(*this, k1);
  const auto* b = KeyCast(*this, k2);
  if (!a || !b) return false;
  // A time outside the range extrapolates: 10 and 20 at a fraction of 1.5 give 10 * -0.5 + 20 *
  // 1.5 = 25.
  value = Interpolate(a->value, b->value, FractionD(time, range));
  return true;
}

template <class T>
bool C3DTypeKey<T>::operator==(const C3DKeyframe& other) const {
  const auto* o = KeyCast(*this, other);
  return o && C3DKeyframe::operator==(other) && value == o->value;
}

template <class T>
bool C3DTypeKey<T>::CopyFrom(const C3DKeyframe& other) {
  const auto* o = KeyCast(*this, other);
  if (!o || !C3DKeyframe::CopyFrom(other)) return false;
  value = o->value;
  return true;
}

// The member templates are defined only in this file, so each value type must be instantiated here
// to link. A new type also needs its extern declaration in the header, a type id, a case in
// CreateKey and an Interpolate branch that suits it.
template class C3DTypeKey<int>;
template class C3DTypeKey<unsigned int>;
template class C3DTypeKey<float>;
template class C3DTypeKey<double>;
template class C3DTypeKey<CRGBColor>;
