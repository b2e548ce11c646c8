// Interpolation curves carried by keys: C3DKeyCurve, the base that names a
// curve class, and C3DTCBCurve, the tension-continuity-bias curve with its
// two ease values. A curve lives and dies with its key, is copied and stored
// with it and compared by class; the interpolation of keys does not read it.
#pragma once

#include <cstdint>

#include "qorltools/runtime/fourcc.h"

class CXArchive;

class C3DKeyCurve {
 public:
  // The class of the TCB curve, the one curve class of the factory.
  static constexpr uint32_t classTCB = FCC("TCB ");

  C3DKeyCurve() = default;
  C3DKeyCurve(const C3DKeyCurve&) = delete;
  virtual ~C3DKeyCurve() {}

  // The bare base: a version word 1 and the class id; the version is read
  // only from a stream that carries it (a scene archive above version 2, or
  // an archive without a scene context).
  virtual void Serialize(CXArchive& ar);
  // True when both curves are of one class; parameters are not compared.
  virtual bool operator==(const C3DKeyCurve& other) const { return m_classID == other.m_classID; }
  // False when the classes differ; otherwise copies the parameters of the
  // class (none for the bare base) and gives true.
  virtual bool operator=(const C3DKeyCurve& other) { return m_classID == other.m_classID; }

  // A new curve of the class with its default parameters; null for any
  // class other than 'TCB '.
  static C3DKeyCurve* CreateCurve(uint32_t classID);
  // A new curve of this class with this curve's parameters; null for a class
  // the factory does not make.
  C3DKeyCurve* Copy() const;

  // 0 for the bare base.
  uint32_t GetClassID() const { return m_classID; }

 protected:
  explicit C3DKeyCurve(uint32_t classID) : m_classID(classID) {}

  uint32_t m_classID = 0;
};

class C3DTCBCurve : public C3DKeyCurve {
 public:
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  float easeTo = 25.0f;
  float easeFrom = 25.0f;

  C3DTCBCurve() : C3DKeyCurve(classTCB) {}

  // The five parameters as 4-byte floats, in order, and nothing else.
  void Serialize(CXArchive& ar) override;
  bool operator=(const C3DKeyCurve& other) override;
};
