// Fills a 3D point list from a list of points, for the geometry tests.
#pragma once

#include <initializer_list>

#include "3dqorl/geometry/point_list_3d.h"

namespace geomtest {

inline void FillPoints(C3DPointList& list, std::initializer_list<C3DTPoint<float>> points) {
  list.SetSize(int(points.size()));
  int i = 0;
  for (const C3DTPoint<float>& p : points) *list[i++] = p;
}

}  // namespace geomtest
