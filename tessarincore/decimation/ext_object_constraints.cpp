// Constraints of a reducible object: the feature flags of the initial points
// (texture seams, colour and normal breaks, symmetry pairs), the selection
// marks that say which points and faces take part and at which level, and
// the constraint planes that protected features add to the quadrics.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/channel_kinds.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/engine_tolerances.h"
#include "tessarincore/decimation/ext_object.h"

namespace {

constexpr OPTIMIZE_MODE_WORD kSymmetryModes = kOptimizeSymmetryMask;
constexpr unsigned int kCorner = POINT_3D_CORNER | POINT_2D_CORNER;
// The corner-protect weight: the float nearest 0.2, used as a double.
constexpr double kCornerWeight = double(0.2f);

// Points or faces per block of the selection marks, and the fewest for a
// team.
constexpr int kMarkBlock = 8192;
constexpr int kParallelMarks = 4 * kMarkBlock;
// Points per block of the constraint edges' gathering, and the fewest for a
// team.
constexpr int kEdgeBlock = 4096;
constexpr int kParallelEdges = 4 * kEdgeBlock;

bool Has(OPTIMIZE_MODE_WORD mode, OPTIMIZE_MODE_WORD bits) { return (mode & bits) == bits; }

// The features of the points that a level keeps, protects or excludes:
// the level's bits (the protect and exclude levels go with the keep bit),
// the point flags the keep and protect levels respect, those the exclude
// level leaves alone, the points the protect level leaves alone as well,
// and the flags both ends of an edge carry for it to add constraint planes.
struct FeatureRule {
  OPTIMIZE_MODE_WORD keep, protect, exclude;
  unsigned int kept, excluded, protectExcludes, planes;
};
constexpr FeatureRule kFeatureRules[] = {
    {OPTIMIZE_MATERIAL_KEEP, OPTIMIZE_MATERIAL_KEEP | OPTIMIZE_MATERIAL_PROTECT,
     OPTIMIZE_MATERIAL_KEEP | OPTIMIZE_MATERIAL_EXCLUDE, POINT_SEVERAL_MATERIALS, POINT_SEVERAL_MATERIALS, 0,
     POINT_SEVERAL_MATERIALS},
    // A junction of texture seams cannot be moved without tearing one of
    // them: under protected seams it stays where it is.
    {OPTIMIZE_UV_KEEP, OPTIMIZE_UV_KEEP | OPTIMIZE_UV_PROTECT, OPTIMIZE_UV_KEEP | OPTIMIZE_UV_EXCLUDE, POINT_UV_SEAM,
     POINT_UV_MASK, POINT_UV_JUNCTION, POINT_UV_MASK},
    {OPTIMIZE_VC_KEEP, OPTIMIZE_VC_KEEP | OPTIMIZE_VC_PROTECT, OPTIMIZE_VC_KEEP | OPTIMIZE_VC_EXCLUDE, POINT_VC_SEAM,
     POINT_VC_SEAM, 0, POINT_VC_SEAM},
    {OPTIMIZE_NORMAL_KEEP, OPTIMIZE_NORMAL_KEEP | OPTIMIZE_NORMAL_PROTECT,
     OPTIMIZE_NORMAL_KEEP | OPTIMIZE_NORMAL_EXCLUDE, POINT_NORMAL_SEAM, POINT_NORMAL_SEAM, 0, POINT_NORMAL_SEAM},
};

// Whether some rule of the table holds: test(rule) for each.
template <class Test>
bool AnyRule(Test test) {
  for (const FeatureRule& r : kFeatureRules)
    if (test(r)) return true;
  return false;
}

// Whether some point feature is at the protect level.
bool AnyFeatureProtected(OPTIMIZE_MODE_WORD mode) {
  return AnyRule([mode](const FeatureRule& r) { return Has(mode, r.protect); });
}

// Whether some feature is at the protect level (constraint planes needed).
bool AnyProtectLevel(OPTIMIZE_MODE_WORD mode) {
  return Has(mode, OPTIMIZE_BORDER_PROTECT) || AnyFeatureProtected(mode);
}

C3DTVector<double> UnitOr100(double x, double y, double z) {
  const double l = std::sqrt(x * x + y * y + z * z);
  if (l < kZeroVectorLength) return C3DTVector<double>(1, 0, 0);
  return C3DTVector<double>(x / l, y / l, z / l);
}

}  // namespace

// The three channel detectors read the displayed lists: under an optimizer
// that keeps the initial geometry apart, the initial geometry is shown
// meanwhile.
template <class F>
void C3DExtObject::OnInitialGeometry(F detect) {
  const bool keep = KeepsSource();
  bool optimisedShown = false;
  if (keep) optimisedShown = PrepareDisplayedObject(false);
  detect();
  if (keep) PrepareDisplayedObject(optimisedShown && m_modifyCount == 0);
}

bool C3DExtObject::BeginFlagStep(unsigned int done, OPTIMIZE_MODE_WORD feature, unsigned int pointFlags,
                                 bool& detect) {
  detect = false;
  if (IsExtFlagSet(ExtObjectFlags(done))) return false;
  SetExtFlag(ExtObjectFlags(done), true);
  SetExtFlag(EXTOBJ_SELECTION_APPLIED, false);
  if (m_initialPoints == nullptr) return true;
  if (!(m_mode & feature)) {
    if (m_gatherFlagClears)
      m_pendingPointFlags |= pointFlags;
    else
      m_initialPoints->SetPointsFlags(pointFlags, false);
    return true;
  }
  // The detection sees the flags cleared by the steps before.
  ClearPendingPointFlags();
  detect = true;
  return true;
}

void C3DExtObject::ClearPendingPointFlags() {
  if (m_pendingPointFlags != 0 && m_initialPoints != nullptr) m_initialPoints->SetPointsFlags(m_pendingPointFlags, false);
  m_pendingPointFlags = 0;
}

void C3DExtObject::InitChannelFlags() {
  struct Gathering {
    C3DExtObject& o;
    explicit Gathering(C3DExtObject& object) : o(object) { o.m_gatherFlagClears = true, o.m_pendingPointFlags = 0; }
    ~Gathering() { o.m_gatherFlagClears = false; }
  } gathering(*this);
  InitUVWFlags();
  InitVCFlags();
  InitNormalFlags();
  ClearPendingPointFlags();
}

// Each detector of a channel type over the initial geometry, the first one
// resetting the points' flags.
template <class C, class F>
void C3DExtObject::DetectOnChannels(unsigned int type, F detect) {
  OnInitialGeometry([&] {
    CGeomInfo info(m_initialFaces, m_initialPoints);
    info.SetChannels(m_initialChannels, nullptr, 0);
    for (unsigned int i = 0; m_initialChannels != nullptr; ++i) {
      auto* channel = dynamic_cast<C*>(m_initialChannels->GetChannelByIndex(i, type, false));
      if (channel == nullptr) break;
      detect(*channel, &info, i == 0);
    }
  });
}

bool C3DExtObject::InitUVWFlags() {
  bool detect;
  if (!BeginFlagStep(EXTOBJ_UV_FLAGS, OPTIMIZE_UV_KEEP, POINT_UV_MASK, detect)) return false;
  if (!detect) return true;
  if (m_uvwTolerance == -1.0f) m_uvwTolerance = 0.0f;
  DetectOnChannels<CUVWChannel>(kModeChannelUVW, [this](CUVWChannel& c, CGeomInfo* info, bool reset) {
    c.InitShareUVFlag(info, m_uvwTolerance, reset);
    // Edges whose two sides carry mirrored coordinates are seams too.
    c.InitUVSymmetryFlag(info, POINT_UV_SEAM, false);
  });
  return true;
}

bool C3DExtObject::InitVCFlags() {
  bool detect;
  if (!BeginFlagStep(EXTOBJ_VC_FLAGS, OPTIMIZE_VC_KEEP, POINT_VC_SEAM, detect)) return false;
  if (!detect) return true;
  if (m_vcTolerance == -1) m_vcTolerance = 30;
  DetectOnChannels<CVCChannel>(kModeChannelVC, [this](CVCChannel& c, CGeomInfo* info, bool reset) {
    c.InitVCFrontierFlag(info, m_vcTolerance, reset);
  });
  return true;
}

bool C3DExtObject::InitNormalFlags() {
  bool detect;
  if (!BeginFlagStep(EXTOBJ_NORMAL_FLAGS, OPTIMIZE_NORMAL_KEEP, POINT_NORMAL_SEAM, detect)) return false;
  if (!detect) return true;
  if (m_normalThreshold == -1.0) m_normalThreshold = kDefaultNormalThreshold;
  // The explicit-normal channel, when there is one.
  DetectOnChannels<CSpecNormalChannel>(kModeChannelNormal, [this](CSpecNormalChannel& c, CGeomInfo* info, bool) {
    if (&c == m_initialChannels->GetSpecNormalChannel()) c.InitNormalBreakFlag(info, float(m_normalThreshold), true, 2);
  });
  return true;
}

bool C3DExtObject::InitSymetryMap() {
  if (IsExtFlagSet(EXTOBJ_SYMMETRY_MAP)) return false;
  SetExtFlag(EXTOBJ_SYMMETRY_MAP, true);
  SetExtFlag(EXTOBJ_SELECTION_APPLIED, false);
  DeleteMe(m_symmetryPairs), m_symmetryPairs = nullptr;
  if (!(m_mode & kSymmetryModes) || m_initialPoints == nullptr) return true;
  if (m_symmetryTolerance == -1.0f) m_symmetryTolerance = 0.0f;
  const _AXIS_INFO axis = (m_mode & OPTIMIZE_SYMMETRY_XY) ? AXIS_Z : (m_mode & OPTIMIZE_SYMMETRY_XZ) ? AXIS_Y : AXIS_X;
  m_symmetryPairs = ::InitSymetryMap(*m_initialPoints, axis, m_symmetryTolerance);
  return true;
}

bool C3DExtObject::InitSelectionMode(C3DFaceList& faces, C3DPointList& points) {
  if (IsExtFlagSet(EXTOBJ_SELECTION_APPLIED)) return false;
  SetSelectedPoints(points, faces);
  SetSelectedFaces(points, faces);
  // The optimised geometry follows the new marks.
  SetExtFlag(EXTOBJ_OPTIMIZED_GEOMETRY, false);
  SetExtFlag(EXTOBJ_SELECTION_APPLIED, true);
  return true;
}

unsigned int C3DExtObject::SelectionMarks(OPTIMIZE_MODE_WORD mode, unsigned int f, bool ownMirror) {
  const auto any = [f](unsigned int bits) { return (f & bits) != 0; };
  // Excluded features leave the point alone.
  if ((Has(mode, OPTIMIZE_BORDER_EXCLUDE) && any(POINT_BORDER)) ||
      AnyRule([&](const FeatureRule& r) {
        return (Has(mode, r.exclude) && any(r.excluded)) || (Has(mode, r.protect) && any(r.protectExcludes));
      }) ||
      (Has(mode, OPTIMIZE_EXCLUDE_SELECTED) && any(POINT_SELECTED)) ||
      (Has(mode, OPTIMIZE_EXCLUDE_UNSELECTED) && !any(POINT_SELECTED)) ||
      (Has(mode, OPTIMIZE_CORNER_EXCLUDE) && any(kCorner)))
    return 0;
  constexpr unsigned int kSelected = POINT_ENGINE_STATE1;
  if ((Has(mode, OPTIMIZE_BORDER_PROTECT) && any(POINT_BORDER)) || (Has(mode, OPTIMIZE_CORNER_PROTECT) && any(kCorner)) ||
      AnyRule([&](const FeatureRule& r) { return Has(mode, r.protect) && any(r.kept); }))
    return kSelected | POINT_ENGINE_STATE2 | POINT_ENGINE_STATE3;
  if ((Has(mode, OPTIMIZE_BORDER_PRESERVE) && any(POINT_BORDER)) ||
      (Has(mode, OPTIMIZE_CORNER_PRESERVE) && any(kCorner)) ||
      AnyRule([&](const FeatureRule& r) { return Has(mode, r.keep) && any(r.kept); }) ||
      ((mode & kSymmetryModes) != 0 && ownMirror))
    return kSelected | POINT_ENGINE_STATE3;
  return kSelected;
}

void C3DExtObject::SetSelectedPoints(C3DPointList& points, C3DFaceList& faces) {
  const int n = points.GetSize();
  auto p = points.Records();
  // Each point's marks depend on that point alone.
  OMPForBlocks(n, kMarkBlock, kParallelMarks, [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      bool ownMirror = false;
      if (m_symmetryPairs != nullptr) {
        const int* m = m_symmetryPairs->Find(i);
        ownMirror = m != nullptr && *m == i;
      }
      const unsigned int flags = p[i].flags & ~unsigned(POINT_ENGINE_STATE_MASK);
      p[i].flags = flags | SelectionMarks(m_mode, flags, ownMirror);
    }
  });
  if (m_excludedMaterials.GetCount() == 0) return;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (m_excludedMaterials.Find(faces.GetFaceMaterial(f)) == nullptr) continue;
    int count = 0;
    const int* c = faces.GetIndexes(f, count);
    for (int k = 0; c != nullptr && k < count; ++k)
      if (c[k] >= 0 && c[k] < n) p[c[k]].flags &= ~unsigned(POINT_ENGINE_STATE1);
  }
}

void C3DExtObject::SetSelectedFaces(C3DPointList& points, C3DFaceList& faces) {
  const int n = points.GetSize();
  const auto p = points.Records();
  // Each face's marks depend on its corners alone.
  OMPForBlocks(int(faces.GetSize()), kMarkBlock, kParallelMarks, [&](int from, int to) {
    for (unsigned int f = unsigned(from); f < unsigned(to); ++f) {
      unsigned int marks = kFaceAllCornersSelected;
      int count = 0;
      const int* c = faces.GetIndexes(f, count);
      for (int k = 0; c != nullptr && k < count; ++k) {
        const bool selected = c[k] >= 0 && c[k] < n && (p[c[k]].flags & POINT_ENGINE_STATE1) != 0;
        marks = selected ? (marks | FACE_MARKED) : (marks & ~kFaceAllCornersSelected);
      }
      faces.SetFaceFlags(f, FACE_MARKED | kFaceAllCornersSelected, false);
      faces.SetFaceFlags(f, marks, true);
    }
  });
}

void C3DExtObject::InitConstraints(C3DFaceList* faces) {
  const OPTIMIZE_MODE_WORD mode = m_mode;
  if (faces == nullptr || m_optPoints == nullptr || !AnyProtectLevel(mode)) return;
  CExtPointList& points = *m_optPoints;
  const int n = points.GetSize();
  // Each (edge, face) pair is met once (the faces of an edge are distinct)
  // and adds its plane once, in the order of the edges (smaller point, then
  // the other) and of their faces.
  // Only border edges matter when no feature of the points is protected:
  // the others are left before their points are read.
  const bool byFlags = AnyFeatureProtected(mode) || Has(mode, OPTIMIZE_CORNER_PROTECT);
  const bool borders = Has(mode, OPTIMIZE_BORDER_PROTECT);
  // Each edge's weights, from flags the planes leave as they are (they
  // clear the coplanar mark only): whether an edge adds planes does not
  // depend on the edges before it. visit(wa, wb) for one that does.
  auto weigh = [&](int a, int b, unsigned int count, auto visit) {
    if (count == 0 || a < 0 || b < 0 || a >= n || b >= n) return;
    if (!byFlags && !(borders && count == 1)) return;
    const unsigned int fa = points[a]->flags, fb = points[b]->flags;
    const bool sa = (fa & POINT_ENGINE_STATE1) != 0, sb = (fb & POINT_ENGINE_STATE1) != 0;
    if (!sa && !sb) return;
    const auto both = [fa, fb](unsigned int bits) { return (fa & bits) != 0 && (fb & bits) != 0; };
    double wa = 0.0, wb = 0.0;
    if ((Has(mode, OPTIMIZE_BORDER_PROTECT) && count == 1) ||
        AnyRule([&](const FeatureRule& r) { return Has(mode, r.protect) && both(r.planes); })) {
      wa = wb = 1.0;
    } else if (Has(mode, OPTIMIZE_CORNER_PROTECT) && ((fa | fb) & kCorner) != 0) {
      wa = (fa & kCorner) ? kCornerWeight : 0.0;
      wb = (fb & kCorner) ? kCornerWeight : 0.0;
    } else {
      return;
    }
    if (!sa) wa = 0.0;
    if (!sb) wb = 0.0;
    if (wa == 0.0 && wb == 0.0) return;
    visit(wa, wb);
  };
  auto edge = [&](int a, int b, const int* around, unsigned int count) {
    weigh(a, b, count, [&](double wa, double wb) {
      for (unsigned int k = 0; k < count && k < 2; ++k) AddConstraintPlane(*faces, around[k], a, b, wa, wb);
    });
  };
  if (faces == m_optFaces && IsGraphCurrent()) {
    // The edges are gathered point by point through the held point graph,
    // in the edge graph's order, without building it: blocks of points on
    // the team list the planes to add, which are then added block after
    // block, in the order of one pass.
    struct Plane {
      int face, a, b;
      double wa, wb;
    };
    const CPointToFaceGraph& graph = *faces->GetPointGraph();
    const int blocks = n <= 0 ? 0 : (n - 1) / kEdgeBlock + 1;
    std::vector<std::vector<Plane>> planes(static_cast<size_t>(blocks));
    // Unsplit, the one call lists every plane in the first block's list.
    OMPForBlocks(n, kEdgeBlock, kParallelEdges, [&](int from, int to) {
      CPointEdges edges(*faces, graph);
      std::vector<Plane>& out = planes[size_t(from / kEdgeBlock)];
      for (int a = from; a < to; ++a) {
        const unsigned int m = edges.Gather(a);
        for (unsigned int i = 0; i < m; ++i) {
          unsigned int count = 0;
          const int* around = edges.GetFaces(i, count);
          const int b = edges.GetSecond(i);
          weigh(a, b, count, [&](double wa, double wb) {
            for (unsigned int k = 0; k < count && k < 2; ++k) out.push_back({around[k], a, b, wa, wb});
          });
        }
      }
    });
    for (const std::vector<Plane>& block : planes)
      for (const Plane& plane : block) AddConstraintPlane(*faces, plane.face, plane.a, plane.b, plane.wa, plane.wb);
    return;
  }
  CGeomInfo info(faces, &points);
  faces->InitEdgeToFaceGraph(&info);
  const CEdgeToFaceGraph& graph = faces->GetEdgeGraph();
  for (unsigned int e = 0; e < graph.GetCount(); ++e) {
    unsigned int count = 0;
    const int* around = graph.GetFaces(e, count);
    edge(graph.GetEdge(e).first, graph.GetEdge(e).second, around, count);
  }
  faces->DeleteEdgeToFaceGraph();
}

void C3DExtObject::AddConstraintPlane(const C3DFaceList& faces, int face, int a, int b, double wa, double wb) {
  CExtPointList& points = *m_optPoints;
  int size = 0;
  const int* c = faces.GetIndexes(unsigned(face), size);
  if (c == nullptr || size < 3) return;
  const C3DTPoint<float>* corner[3] = {points[c[0]], points[c[1]], points[c[2]]};
  if (corner[0] == nullptr || corner[1] == nullptr || corner[2] == nullptr) return;
  const double ux = double(corner[1]->x) - corner[0]->x, uy = double(corner[1]->y) - corner[0]->y,
               uz = double(corner[1]->z) - corner[0]->z;
  const double vx = double(corner[2]->x) - corner[0]->x, vy = double(corner[2]->y) - corner[0]->y,
               vz = double(corner[2]->z) - corner[0]->z;
  const C3DTVector<double> normal = UnitOr100(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
  C3DExtPoint& A = *points[a];
  C3DExtPoint& B = *points[b];
  A.flags &= ~unsigned(POINT_COPLANAR_FACES);
  B.flags &= ~unsigned(POINT_COPLANAR_FACES);
  const double ex = double(B.x) - A.x, ey = double(B.y) - A.y, ez = double(B.z) - A.z;
  const C3DTVector<double> m =
      UnitOr100(ey * normal.z - ez * normal.y, ez * normal.x - ex * normal.z, ex * normal.y - ey * normal.x);
  const double d = -(double(A.x) * m.x + double(A.y) * m.y + double(A.z) * m.z);
  CSymMatrix plane;
  plane.ComputeErrorQuadric(C4DTVector<double>(m.x, m.y, m.z, d));
  if (wa > kLeastConstraintWeight) {
    CSymMatrix q = plane;
    q *= wa;
    A.quadric += q;
  }
  if (wb > kLeastConstraintWeight) {
    CSymMatrix q = plane;
    q *= wb;
    B.quadric += q;
  }
}

int C3DExtObject::GetSymetricPairsNumber() {
  if (!(m_mode & kSymmetryModes)) return 0;
  InitSymetryMap();
  if (m_symmetryPairs == nullptr || m_initialFaces == nullptr || m_initialPoints == nullptr) return 0;
  CGeomInfo info(m_initialFaces, m_initialPoints);
  m_initialFaces->InitPointToFaceGraph(&info);
  std::unordered_set<uint64_t> mirrored;
  mirrored.reserve(m_initialFaces->GetSize() / 2 + 1);
  for (unsigned int f = 0; f < m_initialFaces->GetSize(); ++f) {
    int size = 0;
    const int* c = m_initialFaces->GetIndexes(f, size);
    for (int k = 0; c != nullptr && k < size; ++k) {
      const int p = c[k], q = c[(k + 1) % size];
      const C3DEdge edge(p < q ? p : q, p < q ? q : p);
      C3DEdge mirror;
      if (m_symmetryPairs->GetSymetricEdge(m_initialFaces, edge, mirror, false) ==
          C3DPointSymetryMap::SYMMETRIC_EDGE_NONE)
        continue;
      mirrored.insert((uint64_t(uint32_t(mirror.first)) << 32) | uint32_t(mirror.second));
    }
  }
  m_initialFaces->DeletePointToFaceGraph();
  return int(mirrored.size());
}
