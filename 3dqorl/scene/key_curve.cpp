#include "3dqorl/scene/key_curve.h"

#include "3dqorl/geometry/archive_schema.h"
#include "qorltools/runtime/xarchive.h"

void C3DKeyCurve::Serialize(CXArchive& ar) {
  SerializeGeometrySchema(ar);
  if (ar.IsStoring())
    ar << m_classID;
  else
    ar >> m_classID;
}

C3DKeyCurve* C3DKeyCurve::CreateCurve(uint32_t classID) {
  if (classID == classTCB) return new C3DTCBCurve;
  return nullptr;
}

C3DKeyCurve* C3DKeyCurve::Copy() const {
  C3DKeyCurve* copy = CreateCurve(m_classID);
  if (copy) *copy = *this;
  return copy;
}

void C3DTCBCurve::Serialize(CXArchive& ar) {
  float* values[5] = {&tension, &continuity, &bias, &easeTo, &easeFrom};
  for (float* v : values) {
    if (ar.IsStoring())
      ar << *v;
    else
      ar >> *v;
  }
}

bool C3DTCBCurve::operator=(const C3DKeyCurve& other) {
  if (!C3DKeyCurve::operator=(other)) return false;
  // One class id, one class: the factory makes no other curve of 'TCB '.
  const auto* tcb = dynamic_cast<const C3DTCBCurve*>(&other);
  if (!tcb) return false;
  tension = tcb->tension, continuity = tcb->continuity, bias = tcb->bias;
  easeTo = tcb->easeTo, easeFrom = tcb->easeFrom;
  return true;
}
