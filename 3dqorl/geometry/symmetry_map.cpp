#include "3dqorl/geometry/symmetry_map.h"

#include <cmath>
#include <memory>
#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_grid.h"

C3DPointSymetryMap::SymetricEdgeInfo C3DPointSymetryMap::GetSymetricEdge(const CFaceList* faces, const C3DEdge& edge,
                                                                         C3DEdge& mirror, bool keepOrder) const {
  int a, b;
  if (!Find(edge.first, a) || !Find(edge.second, b)) return SYMMETRIC_EDGE_NONE;
  mirror = C3DEdge(a, b);
  if (!faces || !faces->DoesEdgeExists(mirror, -1)) return SYMMETRIC_EDGE_NONE;
  if (mirror == edge) return SYMMETRIC_EDGE_SELF;
  if (keepOrder) mirror.first = a, mirror.second = b;
  return SYMMETRIC_EDGE_FOUND;
}

C3DPointSymetryMap* InitSymetryMap(const C3DPointList& points, _AXIS_INFO axisInfo, double tolerance) {
  const int n = points.GetSize();
  if (n == 0) return nullptr;
  const int axis = (axisInfo == AXIS_Y || axisInfo == AXIS_Z) ? int(axisInfo) : 0;
  C3DTBBox<float> box;
  points.GetBoundingBox(box, 0, true, nullptr);
  const double extent = double(box.max[axis]) - double(box.min[axis]);
  const float m = (box.min[axis] + box.max[axis]) / 2;
  C3DPointSymetryMap* map = new C3DPointSymetryMap;
  if (!(extent >= 1e-15)) return map;

  // Cells of edge u/2 around the box centre; the mirror plane lies in cell J
  // of the axis.
  const double u = extent / 20;
  std::unique_ptr<C3DPointGridMap> grid(GetGridCoordMap(points, u, true, false));
  const int32_t J = grid->GetCellIndex(m, axis);
  const double maxDistance = u * tolerance;
  map->InitHashTable(static_cast<unsigned int>(n / 6));

  const auto p = points.Records();
  // The coordinates in the grid's index order, so that the scan of a cell
  // reads one contiguous run.
  const unsigned int* base = grid->GetIndexData();
  std::vector<float> sorted(3 * size_t(n));
  for (int k = 0; k < n; ++k) {
    const C3DTPoint<float>& s = p[base[k]];
    sorted[3 * size_t(k)] = s.x, sorted[3 * size_t(k) + 1] = s.y, sorted[3 * size_t(k) + 2] = s.z;
  }
  for (int w = 0; w < n; ++w) {
    if (map->IsFound(w)) continue;
    C3DTPoint<float> q = p[w];
    q[axis] = static_cast<float>(2.0 * m - q[axis]);
    const C3DTPoint<int> cell = grid->GetCell(q);
    const bool nearPlane = cell[axis] == J;
    const float dw = m - p[w][axis];

    // Only the mirror cell is searched: the nearest acceptable candidate,
    // an exact hit ending the search.
    int listed;
    const unsigned int* candidates = grid->GetPointsInCell(cell, listed);
    int best = -1;
    double bestDistance = 0;
    const float* c = listed > 0 ? sorted.data() + 3 * size_t(candidates - base) : nullptr;
    for (int k = 0; k < listed; ++k, c += 3) {
      const int h = static_cast<int>(candidates[k]);
      // Near the plane a point may pair with itself or across the plane, but
      // not with a point on its own side.
      if (nearPlane && double(dw * (m - c[axis])) > 1e-6) continue;
      const double dx = q.x - c[0], dy = q.y - c[1], dz = q.z - c[2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d <= maxDistance && (best < 0 || d < bestDistance)) {
        best = h;
        bestDistance = d;
        if (d == 0) break;
      }
    }
    // A best candidate already paired leaves w without a mirror.
    if (best < 0 || map->IsFound(best)) continue;
    map->Insert(w, best);
    if (best != w) map->Insert(best, w);
  }
  return map;
}
