// Extended points of a reducible object: C3DExtPoint, a 3D point record
// followed by its error quadric; C3DExPointMethods, the element layout of
// such records ('3DEP'); and CExtPointList, the point list that holds them.
//
// The records are stored by value in one flat array, so the quadric of
// point i sits right after its coordinates. Only flags and coordinates are
// ever written: the quadrics are recomputed from the faces.
#pragma once

#include "3dqorl/geometry/point_elements.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "tessarincore/decimation/sym_matrix.h"

class C3DExtPoint : public C3DTPoint<float> {
 public:
  // At the origin; the quadric starts at 0.
  C3DExtPoint() : quadric(true) {}
  C3DExtPoint(float x_, float y_, float z_) : C3DTPoint<float>(x_, y_, z_), quadric(true) {}
  // Coordinates and quadric; the flags word starts as a new point's.
  C3DExtPoint(const C3DExtPoint& o) : C3DTPoint<float>(o.x, o.y, o.z), quadric(o.quadric) {}
  ~C3DExtPoint() override {}

  // Flags, coordinates and quadric.
  C3DExtPoint& operator=(const C3DExtPoint& o) {
    flags = o.flags, x = o.x, y = o.y, z = o.z;
    quadric = o.quadric;
    return *this;
  }
  // Flags and coordinates; the quadric stays.
  C3DExtPoint& operator=(const C3DTPoint<float>& o) {
    flags = o.flags, x = o.x, y = o.y, z = o.z;
    return *this;
  }
  // The source is read as an extended point: flags, coordinates, quadric.
  C3DExtPoint& operator=(const CPt& o) override { return *this = static_cast<const C3DExtPoint&>(o); }
  using C3DTPoint<float>::operator=;

  CSymMatrix& GetQuadric() { return quadric; }
  const CSymMatrix& GetQuadric() const { return quadric; }

  CSymMatrix quadric;
};
static_assert(sizeof(C3DExtPoint) == 112);

// The layout of extended points. It answers the run-time class of the plain
// 3D point layout, so a stored list of extended points reads back as 3D
// points (CExtPointList turns them back into extended records).
class C3DExPointMethods : public C3DPointMethods {
 public:
  C3DExPointMethods() {}

  // Plain 3D points count as this layout's kind.
  bool IsKindOf(const CElementMethods* other) const override;
  using C3DPointMethods::IsKindOf;
  uint64_t GetSizeof() const override { return sizeof(C3DExtPoint); }
  unsigned int GetType() const override { return FCC("3DEP"); }
  void ConstructElement(void* element) override { new (element) C3DExtPoint(); }
  // From another layout: flags and coordinates only (the quadric of an
  // extended destination stays).
  void CopyElement(void* dst, const CElementMethods* dstMethods, const void* src,
                   const CElementMethods* srcMethods) override;
  using C3DPointMethods::CopyElement;

 protected:
  ~C3DExPointMethods() override {}
};

class CExtPointList : public C3DPointList {
  XDECLARE_CREATABLE_CLASS(CExtPointList)
 public:
  // An empty list with the chunk layout of source (when given), holding
  // extended records.
  explicit CExtPointList(C3DPointList* source = nullptr);
  ~CExtPointList() override;
  using C3DPointList::operator=;

  // Stored exactly as a 3D point list (no quadric). A list read back holds
  // extended records again, their quadrics at 0.
  void Serialize(CXArchive& ar) override;

  // Null outside 0 .. count-1.
  C3DExtPoint* operator[](int i) { return static_cast<C3DExtPoint*>(CElementArray::ElementAt(i)); }
  const C3DExtPoint* operator[](int i) const { return static_cast<const C3DExtPoint*>(CElementArray::ElementAt(i)); }
  C3DExtPoint* ElementAt(int i) { return (*this)[i]; }
  const C3DExtPoint* ElementAt(int i) const { return (*this)[i]; }
  C3DExtPoint* GetFirst() { return static_cast<C3DExtPoint*>(CElementArray::GetFirst()); }
  const C3DExtPoint* GetFirst() const { return static_cast<const C3DExtPoint*>(CElementArray::GetFirst()); }
  // The record after p; the caller counts.
  C3DExtPoint* GetNext(C3DExtPoint* p) { return p + 1; }
  const C3DExtPoint* GetNext(const C3DExtPoint* p) const { return p + 1; }

  // Flags and coordinates of point i (nothing outside 0 .. count-1).
  void SetAt(int i, const C3DTPoint<float>* p);
  // Flags, coordinates and quadric of point i.
  void SetAt(int i, const C3DExtPoint* p);

 private:
  // Gives a list that holds plain 3D records extended records again.
  void RestoreExtendedRecords();
};
