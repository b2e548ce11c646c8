// Three coordinates kept in a property bag as one 24-byte binary value of
// three doubles (x, y, z), the form of the view's camera and point-of-
// interest records.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "qorltools/files/custom_data.h"

template <class T>
void SetBagTriple(CCustomData& bag, unsigned int key, const C3DTCoords<T>& v) {
  const double xyz[3] = {double(v.x), double(v.y), double(v.z)};
  bag.SetBinary(key, xyz, sizeof xyz);
}

// v is left as it is unless the key holds exactly 24 bytes.
template <class T>
void GetBagTriple(const CCustomData& bag, unsigned int key, C3DTCoords<T>& v) {
  double xyz[3];
  if (bag.GetBinary(key, xyz, sizeof xyz)) v.x = T(xyz[0]), v.y = T(xyz[1]), v.z = T(xyz[2]);
}
