/*
 * Implements a point list of directions: its transform ignores translation and scale, and its
 * checksum covers coordinates alone. Range clipping and the test of the point flags are left to
 * shared helpers.
 */
#include "3dqorl/geometry/vector_list.h"

#include "3dqorl/geometry/geometry_checksum.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/geometry/list_transform.h"
#include "qorltools/runtime/fourcc.h"

C3DVectorList::C3DVectorList(C3DVectorList* source) : CPointList(source) {
  SetMethods(new C3DVectorMethods);
  RequireElementType(FCC("3DVE"));
}

C3DVectorList::~C3DVectorList() { RemoveAll(); }

XIMPLEMENT_CREATABLE_CLASS(C3DVectorList, CXObject, 1)

C3DVectorList& C3DVectorList::operator=(const CPointList& other) {
  CPointList::operator=(other);
  return *this;
}

unsigned int C3DVectorList::GetChecksum(unsigned int flags) const {
  // Bits above the lowest two are ignored: 0x4 alone gives 0, and 0x6 gives the same value as 0x2.
  if (!(flags & 3)) return 0;
  return CoordinatesChecksum(GetFirst(), GetSize());
}

bool C3DVectorList::MatrixTransform(const C4x4TMatrix<float>& m, _POINT_PROPERTIES property, bool has, int first,
                                    int count) {
  C4x4TMatrix<float> rotation(m);
  rotation.RemoveScale();
  rotation.m[0][3] = rotation.m[1][3] = rotation.m[2][3] = 0.0f;
  rotation.m[3][3] = 1.0f;
  // Tested after scale and translation are gone, so a matrix that only translates returns false
  // and touches no vector.
  if (IsIdentityMatrix(rotation, kIdentityMatrixTolerance)) return false;
  if (!ClipRange(GetSize(), first, count)) return false;
  TransformRange(GetFirst(), first, count, property, has,
                 [&rotation](C3DTVector<float>& v) { rotation.TransformVector(v.x, v.y, v.z); });
  return true;
}

bool C3DVectorList::SwapCoordinates(unsigned int code) { return SwapCoordinatesOf(GetFirst(), GetSize(), code); }
