/*
 * Keeps lists of 3D points whose records also carry a quadric, and copies points between that
 * record and the other point layouts. CopyElement moves only flags and coordinates, so the quadric
 * of an extended destination survives. Serialize leaves the reading to the base list, then
 * RestoreExtendedRecords rebuilds the list on the extended layout.
 */
#include "tessarincore/decimation/ext_point.h"

bool C3DExPointMethods::IsKindOf(const CElementMethods* other) const {
  if (other != nullptr && other->GetType() == FCC("3DPT")) return true;
  return C3DPointMethods::IsKindOf(other);
}

void C3DExPointMethods::CopyElement(void* dst, const CElementMethods* dstMethods, const void* src,
                                    const CElementMethods* srcMethods) {
  auto isPoint3D = [](const CElementMethods* m) {
    return m != nullptr && (m->GetType() == FCC("3DPT") || m->GetType() == FCC("3DEP"));
  };
  CPt* d = static_cast<CPt*>(dst);
  const CPt* s = static_cast<const CPt*>(src);
  // The two layouts may be mixed in either direction, since only the common start of the records
  // is touched.
  if (isPoint3D(dstMethods) && isPoint3D(srcMethods)) {
    // Both records start with a 3D float point.
    C3DTPoint<float>* dp = static_cast<C3DTPoint<float>*>(d);
    const C3DTPoint<float>* sp = static_cast<const C3DTPoint<float>*>(s);
    dp->flags = sp->flags, dp->x = sp->x, dp->y = sp->y, dp->z = sp->z;
    return;
  }
  // Any other point kind: its flags and its coordinates through the
  // homogeneous value.
  C4DPoint p;
  s->To4DPoint(p);
  d->flags = s->flags;
  *d = p;
}

CExtPointList::CExtPointList(C3DPointList* source) : C3DPointList(source) {
  CArrayOnly plain(*this);
  SetMethods(new C3DExPointMethods);
}

CExtPointList::~CExtPointList() { RemoveAll(); }

XIMPLEMENT_CREATABLE_CLASS(CExtPointList, C3DPointList, 1)

void CExtPointList::Serialize(CXArchive& ar) {
  C3DPointList::Serialize(ar);
  if (!ar.IsStoring()) RestoreExtendedRecords();
}

void CExtPointList::RestoreExtendedRecords() {
  if (GetTypeOfElement() == FCC("3DEP")) return;
  // The points wait in a plain list while the element layout changes: records of one size cannot
  // be read with the layout of another. Assigning them back fills extended records.
  C3DPointList plain;
  plain = *this;
  {
    CArrayOnly arrayOnly(*this);
    SetMethods(new C3DExPointMethods);
  }
  *this = plain;
}

void CExtPointList::SetAt(int i, const C3DTPoint<float>* p) {
  C3DExtPoint* d = (*this)[i];
  if (d != nullptr && p != nullptr) *d = *p;
}

void CExtPointList::SetAt(int i, const C3DExtPoint* p) {
  C3DExtPoint* d = (*this)[i];
  if (d != nullptr && p != nullptr) *d = *p;
}
