/*
 * Turns a candidate's packed placement into coordinates: the kind in its flags decides whether the
 * placement floats are a finished point, one double t, or unread.
 */
#include "tessarincore/decimation/contraction_cost.h"

#include "tessarincore/decimation/ext_point.h"

void CInitialCost::GetPosition(C3DTPoint<float>& out, const CExtPointList& points) const {
  const unsigned int kind = GetPlacementKind();
  if (kind == CONTRACTION_PLACE_OPTIMAL) {
    out.x = placement[0], out.y = placement[1], out.z = placement[2];
    return;
  }
  // Ends are read at call time, so these kinds follow the points' current coordinates.
  const C3DExtPoint* f = points[first];
  const C3DExtPoint* s = points[second];
  if (kind == CONTRACTION_PLACE_EDGE) {
    if (f == nullptr || s == nullptr) return;
    // The difference in float, scaled and moved in double.
    const double t = GetT();
    const float dx = f->x - s->x, dy = f->y - s->y, dz = f->z - s->z;
    // With first x 8, second x 4 and t 0.25: 4 * 0.25 + 4 = 5.
    out.x = static_cast<float>(double(dx) * t + double(s->x));
    out.y = static_cast<float>(double(dy) * t + double(s->y));
    out.z = static_cast<float>(double(dz) * t + double(s->z));
    return;
  }
  const C3DExtPoint* end = kind == CONTRACTION_PLACE_FIRST ? f : s;
  if (end != nullptr) out.x = end->x, out.y = end->y, out.z = end->z;
}
