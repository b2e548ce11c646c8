// Animation keys: one value of an animated property at one time.
//
// C3DKeyframe is the base of every key: a 64-bit class id (the key class's
// four-character type id in the high 32 bits, the property's code or 0 in the
// low 32 bits), a free property bag, an optional curve and the keyframe list
// that owns it. The key classes hold a transform matrix (C3DMatrixKey), a
// rotation as angle and axis (C3DRotateKey), a vector, translation or scale
// (C3DVectorKey, C3DTranslateKey, C3DScaleKey) or a plain value
// (C3DTypeKey<int, unsigned int, float, double, CRGBColor>). Every key derived
// from C3DMatrixKey keeps its matrix showing its value.
//
// Keys interpolate between two keys of their class id (Evaluate), copy the
// value and curve of another key of their class id (CopyFrom), compare,
// follow a change of coordinate axes and write their archive record: the base
// record (version 1, class id, property bag, curve class, curve record), then
// the value. A key that changes its own value tells its owner, which then
// drops the values it cached for that class id.
#pragma once

#include <cstdint>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_types.h"
#include "3dqorl/geometry/quaternion.h"
#include "3dqorl/scene/key_curve.h"
#include "3dqorl/scene/time_range.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/rgb_color.h"

class CXArchive;
class C3DKeyframable;

// Type ids of the key classes.
inline constexpr uint32_t kKeyTypeInt = FCC(" INT");
inline constexpr uint32_t kKeyTypeUInt = FCC("UINT");
inline constexpr uint32_t kKeyTypeFloat = FCC("FLOA");
inline constexpr uint32_t kKeyTypeDouble = FCC("DOUB");
inline constexpr uint32_t kKeyTypeColor = FCC("COLO");
inline constexpr uint32_t kKeyTypeMatrix = FCC("MATR");
inline constexpr uint32_t kKeyTypeRotation = FCC("ROTA");
inline constexpr uint32_t kKeyTypeVector = FCC("VECT");
inline constexpr uint32_t kKeyTypeTranslation = FCC("TRAN");
inline constexpr uint32_t kKeyTypeScale = FCC("SCAL");

// The class id of a key: type id high, content id low.
constexpr unsigned long long MakeKeyClassID(uint32_t typeID, uint32_t contentID = 0) {
  return (static_cast<unsigned long long>(typeID) << 32) | contentID;
}

// The class ids of the transform keys of nodes and texture maps.
inline constexpr unsigned long long kKeyIDMatrix = MakeKeyClassID(kKeyTypeMatrix);
inline constexpr unsigned long long kKeyIDTranslation = MakeKeyClassID(kKeyTypeTranslation, FCC("TRAN"));
inline constexpr unsigned long long kKeyIDRotation = MakeKeyClassID(kKeyTypeRotation);
inline constexpr unsigned long long kKeyIDScale = MakeKeyClassID(kKeyTypeScale);
inline constexpr unsigned long long kKeyIDPivot = MakeKeyClassID(kKeyTypeVector, FCC("PIVO"));
inline constexpr unsigned long long kKeyIDMapTile = MakeKeyClassID(kKeyTypeVector, FCC("MPTL"));
inline constexpr unsigned long long kKeyIDMapSwap = MakeKeyClassID(kKeyTypeMatrix, FCC("MPSW"));

class C3DKeyframe {
 public:
  // Class id 0: no key class.
  C3DKeyframe() = default;
  explicit C3DKeyframe(unsigned long long classID) : m_classID(classID) {}
  C3DKeyframe(const C3DKeyframe&) = delete;
  // Deletes the curve.
  virtual ~C3DKeyframe();

  // The base record, then (in the key classes) the value.
  virtual void Serialize(CXArchive& ar);
  // Writes into this key the value between k1 and k2 at time, range being
  // (time of k1, time of k2). The base only checks: time within the range
  // and the class ids of this key, k1 and k2 all equal.
  virtual bool Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range);
  // Equal class ids (the key classes also compare their values).
  virtual bool operator==(const C3DKeyframe& other) const;
  // Nothing when other has another class id (false). Otherwise the curve
  // becomes a copy of other's (none when it has none) and the key classes
  // copy the value; true. The property bag and the owner are never copied.
  virtual bool CopyFrom(const C3DKeyframe& other);

  // Copies nothing: the key classes' assignments copy their value fields
  // only, never class id, curve, property bag or owner, and report nothing.
  C3DKeyframe& operator=(const C3DKeyframe&) { return *this; }

  // A new key of the class id with its class's default value and a new
  // curve of curveClass (none for 0 or a class without a curve); null for a
  // type id outside the key classes.
  static C3DKeyframe* CreateKey(unsigned long long classID, uint32_t curveClass = 0);
  // A new key with this key's class id, value and a copy of its curve, an
  // empty property bag and no owner; null for a type id outside the key
  // classes.
  C3DKeyframe* Copy() const;

  unsigned long long GetClassID() const { return m_classID; }
  uint32_t GetTypeID() const { return static_cast<uint32_t>(m_classID >> 32); }
  uint32_t GetContentID() const { return static_cast<uint32_t>(m_classID); }

  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }

  const C3DKeyCurve* GetKeyCurve() const { return m_curve; }
  // The key takes a copy of curve.
  void SetKeyCurve(const C3DKeyCurve& curve);
  // The key takes curve over (null: no curve); the old curve is deleted
  // unless it is the same object.
  void SetKeyCurve(C3DKeyCurve* curve);
  // Replaces the curve by a new one of the class; for a class without a
  // curve the key is left without one and null is returned.
  C3DKeyCurve* CreateCurve(uint32_t curveClass);

  C3DKeyframable* GetKeyframes() const { return m_owner; }
  void SetKeyframes(C3DKeyframable* owner) { m_owner = owner; }

 protected:
  // Tells the owner, when there is one, that the value of this key changed.
  void KeyFrameChanged();

 private:
  unsigned long long m_classID = 0;
  CCustomData m_customData;
  C3DKeyCurve* m_curve = nullptr;
  C3DKeyframable* m_owner = nullptr;
};

// A transform matrix; interpolated by translation, rotation and scale, never
// element by element (a shear does not survive interpolation).
class C3DMatrixKey : public C3DKeyframe {
 public:
  explicit C3DMatrixKey(unsigned long long classID) : C3DKeyframe(classID) {}
  // Class id 'MATR' << 32.
  explicit C3DMatrixKey(const C4x4TMatrix<float>& matrix);
  C3DMatrixKey& operator=(const C3DMatrixKey& o) {
    m_matrix = o.m_matrix;
    return *this;
  }

  // The 16 floats of the matrix, row by row.
  void Serialize(CXArchive& ar) override;
  bool Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) override;
  // Equal class ids and 16 equal matrix elements (a NaN is never equal).
  bool operator==(const C3DKeyframe& other) const override;
  bool CopyFrom(const C3DKeyframe& other) override;

  // The key's value as a matrix.
  virtual void ToMatrix(C4x4TMatrix<float>& matrix) const { matrix = m_matrix; }

  void SetMatrix(const C4x4TMatrix<float>& matrix);
  // The matrix in the axes of the code: AdjustMatrix with adjust set,
  // SwapMatrix without.
  void SwapCoordinates(unsigned int code, bool adjust);

 protected:
  // Writes the base record of C3DKeyframe and none of this class: the
  // rotation and vector keys store their own value in place of the matrix.
  void SerializeKeyBase(CXArchive& ar) { C3DKeyframe::Serialize(ar); }

  C4x4TMatrix<float> m_matrix;
};

// A rotation by an angle in radians about an axis; interpolated by slerp.
class C3DRotateKey : public C3DMatrixKey {
 public:
  explicit C3DRotateKey(unsigned long long classID) : C3DMatrixKey(classID) {}
  // Class id 'ROTA' << 32, with that rotation.
  C3DRotateKey(float angle, const C3DTVector<float>& axis);
  C3DRotateKey& operator=(const C3DRotateKey& o) {
    C3DMatrixKey::operator=(o);
    m_angle = o.m_angle, m_axis = o.m_axis;
    return *this;
  }

  // The angle (8-byte double) and the axis (flags word, x, y, z); the matrix
  // is rebuilt when read, never stored.
  void Serialize(CXArchive& ar) override;
  bool Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) override;
  bool CopyFrom(const C3DKeyframe& other) override;

  // Stores the angle and the axis (with its flags word) and the matching
  // matrix; reports the change.
  void SetRotation(double angle, const C3DTVector<float>& axis);
  // The axis with a flags word 0; angle receives the angle.
  C3DTVector<float> GetRotation(double& angle) const;
  // Angle and axis from the quaternion, the matrix of the quaternion;
  // reports the change.
  void SetQuaternion(const CQuaternion& q);
  CQuaternion GetQuaternion() const { return CQuaternion(m_axis, m_angle); }
  // The axis follows the code as an axial vector, the angle stays.
  void SwapCoordinates(unsigned int code);

 private:
  double m_angle = 0.0;
  C3DTVector<float> m_axis{1.0f, 0.0f, 0.0f};
};

// A vector; its matrix carries the vector in the translation column.
class C3DVectorKey : public C3DMatrixKey {
 public:
  explicit C3DVectorKey(unsigned long long classID) : C3DMatrixKey(classID) {}
  C3DVectorKey& operator=(const C3DVectorKey& o) {
    C3DMatrixKey::operator=(o);
    m_vector = o.m_vector;
    return *this;
  }

  // The vector (flags word, x, y, z); the matrix is rebuilt when read, never
  // stored.
  void Serialize(CXArchive& ar) override;
  bool Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) override;
  bool CopyFrom(const C3DKeyframe& other) override;
  // Writes the vector into the matrix and reports the change.
  virtual void UpdateMatrix();

  // A copy with a flags word 0.
  C3DTVector<float> GetVector() const { return C3DTVector<float>(m_vector.x, m_vector.y, m_vector.z); }
  // Reports the change first, then gives x, y, z for editing in place; the
  // matrix follows only at the next UpdateMatrix.
  float* GetVectorPtr();
  // Copies the flags word and x, y, z, then UpdateMatrix.
  void SetVector(const C3DTVector<float>& v);
  // The vector exchanged and negated by the code, then UpdateMatrix.
  void SwapCoordinates(unsigned int code);

 protected:
  C3DTVector<float> m_vector;
};

class C3DTranslateKey : public C3DVectorKey {
 public:
  explicit C3DTranslateKey(unsigned long long classID) : C3DVectorKey(classID) {}
  C3DTranslateKey& operator=(const C3DTranslateKey& o) = default;
};

// A scale; its matrix carries the vector on the diagonal. A new key scales
// by (1, 1, 1).
class C3DScaleKey : public C3DVectorKey {
 public:
  explicit C3DScaleKey(unsigned long long classID);
  C3DScaleKey& operator=(const C3DScaleKey& o) = default;
  void UpdateMatrix() override;
};

// A plain value: int, unsigned int, float, double or CRGBColor. Owners read
// and write value directly.
template <class T>
class C3DTypeKey : public C3DKeyframe {
 public:
  T value{};

  explicit C3DTypeKey(unsigned long long classID) : C3DKeyframe(classID) {}
  C3DTypeKey& operator=(const C3DTypeKey& o) {
    value = o.value;
    return *this;
  }

  void Serialize(CXArchive& ar) override;
  // No checks: a * (1 - x) + b * x, x in double; integers truncated toward
  // zero, colours through the colour operators (alpha 255).
  bool Evaluate(const C3DKeyframe& k1, const C3DKeyframe& k2, int time, const CTimeRange& range) override;
  bool operator==(const C3DKeyframe& other) const override;
  bool CopyFrom(const C3DKeyframe& other) override;
};

extern template class C3DTypeKey<int>;
extern template class C3DTypeKey<unsigned int>;
extern template class C3DTypeKey<float>;
extern template class C3DTypeKey<double>;
extern template class C3DTypeKey<CRGBColor>;
