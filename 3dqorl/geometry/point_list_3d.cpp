#include "3dqorl/geometry/point_list_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/geometry/list_transform.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/worker_count.h"

C3DPointList::C3DPointList(C3DPointList* source) : CPointList(source) {
  SetMethods(new C3DPointMethods);
  RequireElementType(FCC("3DPT"));
}

C3DPointList::~C3DPointList() {
  RemoveAll();
  DeleteMaterialGraphs();
}

XIMPLEMENT_CREATABLE_CLASS(C3DPointList, CXObject, 1)

void C3DPointList::DeleteMaterialGraphs() {
  delete frontMaterialGraph;
  delete backMaterialGraph;
  frontMaterialGraph = backMaterialGraph = nullptr;
}

void C3DPointList::RemoveAll() {
  DeleteMaterialGraphs();
  CPointList::RemoveAll();
}

bool C3DPointList::UpdateList(const CGeomInfo* info) {
  if (!CPointList::UpdateList(info)) return false;
  DeleteMaterialGraphs();
  return true;
}

C3DPointList& C3DPointList::operator=(const CPointList& other) {
  CPointList::operator=(other);
  delete frontMaterialGraph;
  frontMaterialGraph = nullptr;
  return *this;
}

namespace {

// Large lists find their box in blocks of points on the team.
constexpr int kBoxTeamPoints = 1 << 16;
constexpr int kBoxBlock = 1 << 14;

// The box of a run of points: the first point's coordinates, then each
// later coordinate below or above the box's moves it. Blocks laid end to
// end give the box of one run when each block after the first is met as
// its points would be: its box moves the one before only where a
// coordinate is below or above it.
struct CBoxRun {
  bool any = false;
  uint32_t flags = 0;
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};

  void Add(const float c[3], uint32_t pointFlags) {
    if (!any) {
      any = true;
      flags = pointFlags;
      for (int k = 0; k < 3; ++k) lo[k] = hi[k] = c[k];
      return;
    }
    for (int k = 0; k < 3; ++k) {
      if (c[k] < lo[k]) lo[k] = c[k];
      if (c[k] > hi[k]) hi[k] = c[k];
    }
  }
  // The run followed by next. A coordinate that is not a number never moves
  // a box, so a block's box leaves out those its own first point did not
  // hold, as the single run does.
  void Append(const CBoxRun& next) {
    if (!next.any) return;
    if (!any) {
      *this = next;
      return;
    }
    for (int k = 0; k < 3; ++k) {
      if (next.lo[k] < lo[k]) lo[k] = next.lo[k];
      if (next.hi[k] > hi[k]) hi[k] = next.hi[k];
    }
  }
};

}  // namespace

bool C3DPointList::GetBoundingBox(C3DTBBox<float>& box, unsigned int mask, bool set,
                                  C4x4TMatrix<float>* matrix) const {
  box.Reset();
  const auto p = Records();
  const int n = GetSize();
  // The points of [begin, end) the mask takes, added to run in order.
  const auto addRun = [&](CBoxRun& run, int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const C3DTPoint<float>& q = p[i];
      if (mask != 0 && ((q.flags & mask) != 0) != set) continue;
      float c[3] = {q.x, q.y, q.z};
      if (matrix) matrix->TransformPoint(c[0], c[1], c[2]);
      run.Add(c, q.flags);
    }
  };
  const auto runOf = [&](int begin, int end) {
    CBoxRun run;
    addRun(run, begin, end);
    return run;
  };
  CBoxRun all;
  if (matrix == nullptr && OMPSplitsBlocks(n, kBoxBlock, kBoxTeamPoints)) {
    std::vector<CBoxRun> blocks(size_t(n / kBoxBlock + 1));
    OMPForBlocks(n, kBoxBlock, kBoxTeamPoints, [&](int begin, int end) { blocks[size_t(begin / kBoxBlock)] = runOf(begin, end); });
    // A block whose first point's coordinate is not a number holds it in
    // its box where the single run would have passed over it: such a
    // block's run is made again from the box before it.
    for (size_t b = 0; b < blocks.size(); ++b) {
      const CBoxRun& next = blocks[b];
      bool plain = true;
      for (int k = 0; k < 3 && next.any; ++k) plain = plain && !std::isnan(next.lo[k]) && !std::isnan(next.hi[k]);
      if (plain || !all.any) {
        all.Append(next);
        continue;
      }
      const int begin = int(b) * kBoxBlock;
      addRun(all, begin, std::min(n, begin + kBoxBlock));
    }
  } else {
    all = runOf(0, n);
  }
  const float* lo = all.lo;
  const float* hi = all.hi;
  if (all.any) box.min.flags = box.max.flags = all.flags;
  box.valid = true;
  box.min.Set(lo[0], lo[1], lo[2]);
  box.max.Set(hi[0], hi[1], hi[2]);
  return !(lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2]);
}

bool C3DPointList::GetBoundingBox(C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int mask, bool set,
                                  C4x4TMatrix<float>* matrix) const {
  C3DTBBox<float> box;
  const bool result = GetBoundingBox(box, mask, set, matrix);
  min = box.min;
  max = box.max;
  return result;
}

C3DTPoint<float> C3DPointList::GetCenterOfBoundingBox() const {
  const int n = GetSize();
  if (n == 0) return C3DTPoint<float>();
  const auto p = Records();
  float lo[3] = {p[0].x, p[0].y, p[0].z}, hi[3] = {p[0].x, p[0].y, p[0].z};
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      const float v = p[i][k];
      if (v < lo[k]) lo[k] = v;
      if (v > hi[k]) hi[k] = v;
    }
  return C3DTPoint<float>((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
}

unsigned int C3DPointList::GetChecksum(unsigned int flags) const {
  switch (flags & 3) {
    case 1: return CoordinatesChecksum(Records(), GetSize());
    case 2: return GetFlagsChecksum();
    case 3: return CoordinatesAndFlagsChecksum(Records(), GetSize());
    default: return 0;
  }
}

double C3DPointList::GetCompacityFactor(const int* triangle) const {
  if (!triangle) return 0.0;
  const auto p = Records();
  return ::GetCompacityFactor(p[triangle[0]], p[triangle[1]], p[triangle[2]]);
}

bool C3DPointList::GetNormal(const int* triangle, C3DTVector<float>& normal) const {
  if (!triangle) return false;
  const auto p = Records();
  const C3DTVector<float> u = p[triangle[1]] - p[triangle[0]];
  const C3DTVector<float> v = p[triangle[2]] - p[triangle[0]];
  normal = u ^ v;
  normal.flags = 0;
  if (std::fabs(normal.x) < 1e-15 && std::fabs(normal.y) < 1e-15 && std::fabs(normal.z) < 1e-15)
    normal.Set(1.0f, 0.0f, 0.0f);
  else
    normal.Normalize();
  return true;
}

bool C3DPointList::MatrixTransform(const C4x4TMatrix<float>& matrix, _POINT_PROPERTIES filter, bool set, int first,
                                   int count) {
  if (IsIdentityMatrix(matrix, kIdentityMatrixTolerance)) return false;
  if (!ClipRange(GetSize(), first, count)) return false;
  TransformRange(Records(), first, count, filter, set,
                 [&matrix](C3DTPoint<float>& p) { matrix.TransformPoint(p.x, p.y, p.z); });
  return true;
}

bool C3DPointList::SwapCoordinates(unsigned int mode) { return SwapCoordinatesOf(Records(), GetSize(), mode); }

void C3DPointList::NoisyWaveFunc(const C3DTPoint<float>& origin, const C3DTVector<float>& direction, double a,
                                 double b, double c, _POINT_PROPERTIES filter, bool set) {
  const auto p = Records();
  const int n = GetSize();
  for (int i = 0; i < n; ++i)
    if (p[i].IsFlagSet(filter) == set) p[i] = ::NoisyWaveFunc(p[i], origin, direction, a, b, c);
}
