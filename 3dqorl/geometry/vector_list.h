// C3DVectorList: the point list of direction vectors (the values of the
// normal channels). Beside the storage, chunks and stored form of every
// point list it treats its elements as directions: a coordinate checksum,
// a transform that rotates without translating or scaling, and the axis
// swap.
#pragma once

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_list.h"

class C3DVectorList : public CPointList {
  XDECLARE_CREATABLE_CLASS(C3DVectorList)
 public:
  explicit C3DVectorList(C3DVectorList* source = nullptr);
  ~C3DVectorList() override;
  static C3DVectorList* Create(C3DVectorList* source) { return new C3DVectorList(source); }

  C3DVectorList& operator=(const CPointList& other) override;
  C3DVectorList& operator=(const C3DVectorList& other) { return *this = static_cast<const CPointList&>(other); }

  // Null when i is not below the count.
  C3DTVector<float>* operator[](int i) { return static_cast<C3DTVector<float>*>(CPointList::ElementAt(i)); }
  const C3DTVector<float>* operator[](int i) const {
    return static_cast<const C3DTVector<float>*>(CPointList::ElementAt(i));
  }
  C3DTVector<float>* ElementAt(int i) { return (*this)[i]; }
  const C3DTVector<float>* ElementAt(int i) const { return (*this)[i]; }
  // The storage start, also for an empty list.
  C3DTVector<float>* GetFirst() { return static_cast<C3DTVector<float>*>(CElementArray::GetFirst()); }
  const C3DTVector<float>* GetFirst() const {
    return static_cast<const C3DTVector<float>*>(CElementArray::GetFirst());
  }
  C3DTVector<float>* GetNext(C3DTVector<float>* v) { return v + 1; }
  const C3DTVector<float>* GetNext(const C3DTVector<float>* v) const { return v + 1; }

  // The coordinates of the valid vectors (bit 0x1 or 0x2 of flags; the same
  // value for both); 0 otherwise.
  unsigned int GetChecksum(unsigned int flags) const override;
  // Rotates the vectors from first on (count -1: to the end) by m without
  // its scale and translation, those whose flags hold every bit of property
  // as has says (property 0: all). False for a rotation that is the
  // identity or an empty range.
  bool MatrixTransform(const C4x4TMatrix<float>& m, _POINT_PROPERTIES property, bool has, int first, int count);
  // Applies an axis code to every vector; false for code 0 or an invalid one.
  bool SwapCoordinates(unsigned int code);
};
