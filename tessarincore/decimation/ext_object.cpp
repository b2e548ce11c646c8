#include "tessarincore/decimation/ext_object.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>

#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_material_graph.h"
#include "3dqorl/objects/channel.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/engine_tolerances.h"
#include "tessarincore/decimation/quadric_placement.h"
#include "tessarincore/decimation/track_contractions.h"

namespace {

// The preparations of every object under way at this moment.
std::atomic<int> g_preparations{0};

// From this many faces the heap's free pages are given back before the
// costs are made.
constexpr unsigned int kTrimmedFaces = 32768;

// Counts one preparation for as long as it runs.
class CPreparationCount {
 public:
  CPreparationCount() : m_alone(g_preparations.fetch_add(1) == 0) {}
  ~CPreparationCount() { g_preparations.fetch_sub(1); }
  CPreparationCount(const CPreparationCount&) = delete;
  CPreparationCount& operator=(const CPreparationCount&) = delete;
  // No other preparation was under way when this one began.
  bool IsAlone() const { return m_alone && g_preparations.load() == 1; }

 private:
  bool m_alone;
};

}  // namespace

C3DExtObject::C3DExtObject() { InitObject(); }

C3DExtObject::C3DExtObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels)
    : C3DObject(points, faces, channels) {
  InitObject();
  m_initialFaces = m_faces;
  m_initialPoints = m_points;
  if (m_faces != nullptr) m_faces->FreeExtra();
  if (m_points != nullptr) m_points->FreeExtra();
  if (m_channels != nullptr) m_channels->FreeExtra();
}

C3DExtObject::~C3DExtObject() { CleanObject(); }

XIMPLEMENT_CREATABLE_CLASS(C3DExtObject, C3DObject, 1)

void C3DExtObject::InitObject() {
  InitSettings();
  m_optimizer = nullptr, m_sink = nullptr, m_node = nullptr;
  m_lastRatio = 1.0;
  m_initialRemovablePoints = m_initialRemovableFaces = m_removedPoints = m_removedFaces = 0;
  m_materialFrontier = m_flaggedPoints = false;
  m_initialChannels = m_channels;
}

void C3DExtObject::ReleasePointGraph() {
  if (m_graphHeld && m_optFaces != nullptr) m_optFaces->DeletePointToFaceGraph();
  m_graphHeld = false;
  m_graphCurrent = false;
}

void C3DExtObject::MarkGraphCurrent() {
  m_graphCurrent = true;
  m_graphList = m_optFaces;
  m_graphStamp = m_optFaces->GetChangedStamp();
  m_graphFaces = m_optFaces->GetSize();
}

bool C3DExtObject::IsGraphCurrent() const {
  if (!m_graphCurrent || !m_graphHeld || m_optFaces == nullptr || m_optFaces != m_graphList) return false;
  const CPointToFaceGraph* graph = m_optFaces->GetPointGraph();
  return graph != nullptr && m_optFaces->HasPointToFaceGraph() && !m_optFaces->IsFlagSet(FACELIST_CHANGED) &&
         m_optFaces->GetChangedStamp() == m_graphStamp && m_optFaces->GetSize() == m_graphFaces &&
         m_optPoints != nullptr && graph->GetSize() == unsigned(m_optPoints->GetSize());
}

void C3DExtObject::BeginModifyInitialObject() {
  ++m_modifyCount;
  if (KeepsSource()) Show(m_initialFaces, m_initialPoints, m_initialChannels);
}

void C3DExtObject::EndModifyInitialObject(bool reinitialise) {
  if (--m_modifyCount > 0) return;
  m_modifyCount = 0;
  if (!reinitialise) return;
  SetExtFlag(EXTOBJ_PREPARED, false);
  InitOptimization(true);
}

void C3DExtObject::CleanObject() {
  m_faces = nullptr, m_points = nullptr, m_channels = nullptr;
  ReleasePointGraph();
  m_costs.Release();
  DeleteMe(m_track), m_track = nullptr;
  DeleteMe(m_symmetryPairs), m_symmetryPairs = nullptr;
  DeleteMe(m_workingSymmetry), m_workingSymmetry = nullptr;
  DeleteMe(m_initialFaces), m_initialFaces = nullptr;
  DeleteMe(m_initialPoints), m_initialPoints = nullptr;
  DeleteMe(m_initialChannels), m_initialChannels = nullptr;
  DeleteMe(m_optPoints), m_optPoints = nullptr;
  DeleteMe(m_optFaces), m_optFaces = nullptr;
  DeleteMe(m_optChannels), m_optChannels = nullptr;
}

// The list replaced (and released) is always the initial one, whose
// reference the object holds, even while the optimised geometry is shown.
void C3DExtObject::SetFaceList(C3DFaceList* faces, bool release) {
  m_faces = m_initialFaces;
  C3DGeomObject::SetFaceList(faces, release);
  m_initialFaces = faces;
  if (faces != nullptr) faces->FreeExtra();
}

void C3DExtObject::SetPointList(C3DPointList* points, bool release) {
  m_points = m_initialPoints;
  C3DGeomObject::SetPointList(points, release);
  m_initialPoints = points;
  if (points != nullptr) points->FreeExtra();
}

void C3DExtObject::SetChannels(CDependentChannels* channels, bool release) {
  m_channels = m_initialChannels;
  C3DGeomObject::SetChannels(channels, release);
  m_initialChannels = channels;
  if (channels != nullptr) channels->FreeExtra();
}

void C3DExtObject::SetOptimizer(CSceneOptimizer& optimizer, C3DSceneNode* node) {
  if (m_optimizer != nullptr || m_node != nullptr) return;
  m_optimizer = &optimizer, m_sink = &optimizer, m_node = node;
  if (KeepsSource()) {
    m_optFaces = new C3DFaceList;
    m_optPoints = new CExtPointList;
    m_optChannels = new CDependentChannels;
    return;
  }
  // In place: the reduction works on the initial lists, which must then
  // hold extended points.
  if (m_initialPoints != nullptr && dynamic_cast<CExtPointList*>(m_initialPoints) == nullptr) {
    CExtPointList* extended = new CExtPointList(m_initialPoints);
    *extended = *m_initialPoints;
    const bool shown = m_points == m_initialPoints;
    DeleteMe(m_initialPoints);
    m_initialPoints = extended;
    if (shown) m_points = extended;
  }
  if (m_initialFaces != nullptr) m_initialFaces->AddRef();
  if (m_initialPoints != nullptr) m_initialPoints->AddRef();
  if (m_channels != nullptr) m_channels->AddRef();
  m_optFaces = m_initialFaces;
  m_optPoints = static_cast<CExtPointList*>(m_initialPoints);
  m_optChannels = m_channels;
}

void C3DExtObject::Show(C3DFaceList* faces, C3DPointList* points, CDependentChannels* channels) {
  m_faces = faces, m_points = points, m_channels = channels;
}

bool C3DExtObject::PrepareDisplayedObject(bool optimised) {
  if (!KeepsSource()) return false;
  const bool wasOptimised = m_points == m_optPoints;
  if (optimised && m_modifyCount == 0)
    Show(m_optFaces, m_optPoints, m_optChannels);
  else
    Show(m_initialFaces, m_initialPoints, m_initialChannels);
  return wasOptimised;
}

int C3DExtObject::Counted(int value) const {
  if (m_sink != nullptr && !m_sink->CanOptimizeNode(m_node)) return 0;
  return IsExtFlagSet(EXTOBJ_SELECTION_APPLIED) ? value : 0;
}

bool C3DExtObject::HasModeChannel(unsigned int type) const {
  return m_initialChannels != nullptr && m_initialChannels->GetChannelsNumber(type, false) > 0;
}

bool C3DExtObject::ContainNormalInfo() const {
  return m_initialChannels != nullptr && m_initialChannels->GetSpecNormalChannel() != nullptr;
}

bool C3DExtObject::ContainUVWInfo() const {
  if (m_initialChannels == nullptr) return false;
  for (unsigned int i = 0;; ++i) {
    CChannel* c = m_initialChannels->GetChannelByIndex(i, kModeChannelUVW, false);
    if (c == nullptr) return false;
    if (!c->IsFlagSet(CHANNEL_GENERATED)) return true;
  }
}

bool C3DExtObject::ContainVCInfo() const { return HasModeChannel(kModeChannelVC); }

CPairCostContext C3DExtObject::CostContext() const {
  CPairCostContext c;
  c.mode = m_mode;
  c.symmetry = m_workingSymmetry;
  c.qualityMin = m_qualityMin, c.qualityMax = m_qualityMax;
  c.costScale = m_costScale;
  return c;
}

void C3DExtObject::InvalidateOptimization() {
  ReleasePointGraph();
  if (IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) {
    SetExtFlag(EXTOBJ_OPTIMIZED_GEOMETRY, false);
    if (KeepsSource()) {
      if (m_optFaces != nullptr) m_optFaces->RemoveAll();
      if (m_optPoints != nullptr) m_optPoints->RemoveAll();
      if (m_optChannels != nullptr) m_optChannels->RemoveAll();
    }
  }
  // A working map shared with the pairs has lost the pairs the loop took.
  if (m_workingSymmetry != nullptr && m_workingSymmetry == m_symmetryPairs) SetExtFlag(EXTOBJ_SYMMETRY_MAP, false);
  DeleteMe(m_workingSymmetry), m_workingSymmetry = nullptr;
  m_costs.Invalidate();
  DeleteMe(m_track), m_track = nullptr;
  SetExtFlags(EXTOBJ_REDUCING | EXTOBJ_REDUCED, false);
}

void C3DExtObject::ReleaseOptimization() {
  m_costs.Release();
  ReleasePointGraph();
  SetExtFlag(EXTOBJ_COSTS_READY, false);
}

void C3DExtObject::ResetOptimization() {
  SetExtFlag(EXTOBJ_PREPARED, false);
  InitOptimization(true);
}

// Faces and points already taken (an object reduced in place, prepared
// again) are not there to remove.
void C3DExtObject::RecountRemovable() {
  m_initialRemovablePoints = m_optPoints->CountPointsWithFlags(POINT_ENGINE_STATE1 | POINT_INVALID, POINT_ENGINE_STATE1);
  m_initialRemovableFaces = m_optFaces->CountFacesWithFlags(FACE_MARKED | FACE_INVALID, FACE_MARKED);
}

void C3DExtObject::CleanShown() {
  if (m_faces == nullptr || m_points == nullptr || m_faces->GetSize() == 0) return;
  CGeomInfo info(m_faces, m_points);
  info.SetChannels(m_channels, nullptr, 0);
  m_faces->Clean(&info);
  m_faces->FreeExtra();
  m_points->FreeExtra();
}

void C3DExtObject::BuildPointGraph(bool reuse) {
  if (reuse && IsGraphCurrent()) return;
  CGeomInfo info(m_optFaces, m_optPoints);
  // A list emptied or assigned since drops its graphs with their counts:
  // the reference held then is gone too.
  if (m_graphHeld && m_optFaces->HasPointToFaceGraph()) {
    // A list left marked changed (by a clean, say) would drop the rebuilt
    // graph at the next graph request of anybody, the constraint setup's
    // among them: the mark is taken in here, before the rebuild.
    m_optFaces->UpdateList(&info);
    m_optFaces->UpdatePointToFaceGraph(&info);
  } else {
    m_optFaces->InitPointToFaceGraph(&info);
    m_graphHeld = true;
  }
  MarkGraphCurrent();
}

namespace {

// Faces per block of the preparation's face passes on the team, and the
// fewest faces for a team.
constexpr int kFaceBlock = 1 << 14;
constexpr int kTeamFaces = 1 << 15;

// Whether every face has three corners or fewer, blocks of faces side by
// side.
bool AllTriangles(const C3DFaceList& faces) {
  std::atomic<bool> larger{false};
  OMPForBlocks(static_cast<int>(faces.GetSize()), kFaceBlock, kTeamFaces, [&](int from, int to) {
    for (unsigned int f = unsigned(from); f < unsigned(to) && !larger.load(std::memory_order_relaxed); ++f)
      if (faces.GetFaceSize(f) > 3) larger.store(true, std::memory_order_relaxed);
  });
  return !larger.load();
}

// How far a face is from degenerate: the squared distance of its closest
// two corners, or the length of its normal when that is less (three
// distinct corners on one line), the measure the quadrics judge a face by;
// -1 when the face is not a triangle of points of the list. A triangle of
// no area is as degenerate whichever way it has none.
double CornerGap(const C3DFaceList& faces, const C3DPointList& p, unsigned int f) {
  int n = 0;
  const int* c = faces.GetIndexes(f, n);
  const int pointCount = p.GetSize();
  if (c == nullptr || n < 3) return -1.0;
  for (int k = 0; k < 3; ++k)
    if (c[k] < 0 || c[k] >= pointCount) return -1.0;
  double gap = -1.0;
  for (int k = 0; k < 3; ++k) {
    const C3DTPoint<float>& a = *p[c[k]];
    const C3DTPoint<float>& b = *p[c[(k + 1) % 3]];
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    const double d = dx * dx + dy * dy + dz * dz;
    if (gap < 0.0 || d < gap) gap = d;
  }
  const C3DTVector<double> normal = CornerNormal(*p[c[0]], *p[c[1]], *p[c[2]]);
  return std::min(gap, std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z));
}

}  // namespace

bool C3DExtObject::MarkCoincidentCorners(C3DFaceList& faces, const C3DPointList& points) {
  // Corners closer than sqrt(1e-15) coincide, or, in a part smaller than a
  // unit box diagonal, closer than that times the part's diagonal: a tiny
  // object keeps the faces that are sound at its own scale. A normal
  // shorter than 1e-15 at the same scale is a triangle of no area too.
  constexpr double kCoincident = 1e-15;
  // Blocks of faces find the close pairs side by side; each is then judged
  // at its part's scale in face order (the scale is worked out at its first
  // question, before any face is marked).
  const int count = static_cast<int>(faces.GetSize());
  std::vector<std::vector<unsigned int>> close(static_cast<size_t>(count / kFaceBlock + 1));
  OMPForBlocks(count, kFaceBlock, kTeamFaces, [&](int from, int to) {
    std::vector<unsigned int>& out = close[static_cast<size_t>(from / kFaceBlock)];
    for (unsigned int f = unsigned(from); f < unsigned(to); ++f) {
      const double gap = CornerGap(faces, points, f);
      if (gap >= 0.0 && gap < kCoincident) out.push_back(f);
    }
  });
  CPartScale scale(faces, points);
  bool marked = false;
  for (const std::vector<unsigned int>& block : close)
    for (const unsigned int f : block) {
      const double gap = CornerGap(faces, points, f);
      int n = 0;
      const int* c = faces.GetIndexes(f, n);
      if (gap >= kCoincident * scale.At(c[1])) continue;
      faces.SetFaceFlag(f, FACE_INVALID, true);
      marked = true;
    }
  return marked;
}

bool C3DExtObject::DropCoincidentTriangles(C3DFaceList& faces, const C3DPointList& points,
                                           CDependentChannels* channels) {
  if (!MarkCoincidentCorners(faces, points)) return false;
  CGeomInfo info(&faces, const_cast<C3DPointList*>(&points));
  info.SetChannels(channels, nullptr, 0);
  return faces.Clean(&info, false, nullptr);
}

bool C3DExtObject::CleanAndPrepareObject() {
  if (IsExtFlagSet(EXTOBJ_PREPARED)) return false;
  InvalidateOptimization();
  SetExtFlags(0xFFFF0000u, false);
  if (KeepsSource()) Show(m_initialFaces, m_initialPoints, m_initialChannels);
  CleanShown();

  const bool triangles = AllTriangles(*m_initialFaces);
  SetExtFlag(EXTOBJ_TRIANGLES_ONLY, triangles);
  SetExtFlag(EXTOBJ_CHANNEL_STATE, false);
  if (triangles && MarkCoincidentCorners(*m_initialFaces, *m_initialPoints)) CleanShown();

  if (KeepsSource()) {
    if (!HasModeChannel(kModeChannelUVW)) m_mode &= ~OPTIMIZE_MODE_WORD(OPTIMIZE_UV_KEEP);
    if (!HasModeChannel(kModeChannelVC)) m_mode &= ~OPTIMIZE_MODE_WORD(OPTIMIZE_VC_KEEP);
    if (!HasModeChannel(kModeChannelNormal)) m_mode &= ~OPTIMIZE_MODE_WORD(OPTIMIZE_NORMAL_KEEP);
  } else if (m_initialChannels != nullptr) {
    unsigned int drop = 0xFFFF;
    if (m_mode & OPTIMIZE_UV_KEEP) drop &= ~kModeChannelUVW;
    if (m_mode & OPTIMIZE_VC_KEEP) drop &= ~kModeChannelVC;
    if (m_mode & OPTIMIZE_NORMAL_KEEP) drop &= ~kModeChannelNormal;
    m_initialChannels->RemoveChannelsByType(drop, true);
    m_initialChannels->RemoveChannelsByFlag(CHANNEL_INVALID, 0xFFFF, true, true);
    m_initialChannels->RemoveChannelsByFlag(CHANNEL_GENERATED, 0xFFFF, true, true);
  }

  // Point classification over the initial lists.
  {
    C3DPointList& points = *m_initialPoints;
    CGeomInfo info(m_initialFaces, &points);
    // A point graph built here holds the faces as they stand; one that other
    // users hold may have been edited since its build.
    const bool ownGraph = !m_initialFaces->HasPointToFaceGraph();
    m_initialFaces->InitPointToFaceGraph(&info);
    points.InitPointMaterialGraph(&info);
    m_materialFrontier = points.InitShareSeveralMaterialsFlag();
    points.DeletePointMaterialGraph();
    if (ownGraph)
      m_initialFaces->InitEdgeToFaceGraphFromPoints(&info);
    else
      m_initialFaces->InitEdgeToFaceGraph(&info);
    m_flaggedPoints = points.GetNumberOfPoints(POINT_SELECTED, true) > 0;
    points.SetBorderPointsStatus(m_initialFaces->GetEdgeGraph(), false);
    constexpr double kCornerAngle = 1.3089969389957472;  // 75 degrees
    // Both face tests use the same normals.
    CFaceNormals normals(*m_initialFaces, &info);
    points.Set3DCornerPointsStatus(m_initialFaces, kCornerAngle, &normals);
    points.Set2DCornerPointsStatus(m_initialFaces->GetEdgeGraph(), kCornerAngle);
    // The coplanar test takes a reference on the point graph of its own.
    points.InitShareCoplanarFacesFlag(&info, 0.0, &normals);
    m_initialFaces->DeleteEdgeToFaceGraph();
    m_initialFaces->DeletePointToFaceGraph();
    if (ownGraph && !KeepsSource() && triangles && m_optFaces == m_initialFaces && m_optPoints == m_initialPoints) {
      // Reduced in place without triangulation: the reduction works on these
      // very faces, so it takes over the graph instead of building it again.
      m_graphHeld = true;
      MarkGraphCurrent();
    } else {
      m_initialFaces->DeletePointToFaceGraph();
    }
  }

  if (KeepsSource()) {
    if (m_modifyCount != 0)
      Show(m_initialFaces, m_initialPoints, m_initialChannels);
    else
      Show(m_optFaces, m_optPoints, m_optChannels);
  }
  SetExtFlag(EXTOBJ_PREPARED, true);
  return true;
}

bool C3DExtObject::TriangulateInitialFaces(unsigned int carried) {
  const bool keep = KeepsSource();
  const _FACE_PROPERTIES selection =
      (m_mode & OPTIMIZE_TRIANGULATE_ALL) ? _FACE_PROPERTIES(0) : FACE_MARKED;
  if (m_extMode & kOptimizeExtKeepRebuildData) {
    // Which initial faces go through triangulation, one bit per face.
    const unsigned int faces = m_initialFaces->GetSize();
    std::vector<uint32_t> bits(faces == 0 ? 0 : (faces - 1) / 32 + 1, 0u);
    for (unsigned int f = 0; f < faces; ++f)
      if (selection == 0 || m_initialFaces->IsFaceFlagSet(f, selection)) bits[f / 32] |= 1u << (f % 32);
    GetCustomData().SetBinary(FCC("TRDA"), bits.data(), unsigned(bits.size() * 4));
  }

  // In place the destination is a new face list and channel set, held here
  // whatever the triangulation does: when it splits nothing it points the
  // bundle at the initial lists instead, and every return gives them back.
  CSharedRef<C3DFaceList> ownFaces(keep ? nullptr : new C3DFaceList);
  CSharedRef<CDependentChannels> ownChannels(keep ? nullptr : CDependentChannels::Create());
  C3DFaceList* destination = keep ? m_optFaces : ownFaces.get();
  CDependentChannels* channels = keep ? m_optChannels : ownChannels.get();
  if (keep) destination->RemoveAll(), channels->RemoveAll();
  CGeomInfo info;
  info.SetPointList(m_initialPoints, nullptr, 0);
  info.SetFaceList(m_initialFaces, destination, 0);
  info.SetChannels(m_initialChannels, channels, 0);
  m_initialFaces->Triangulate(&info, carried, selection, true);
  C3DFaceList* result = info.GetDst3DFaceList(false);
  CDependentChannels* resultChannels = info.GetDstChannels(false);
  if (result == nullptr || result == m_initialFaces) return false;

  if (keep) {
    // Each triangulated channel gets values of its own, copied from its
    // initial channel.
    for (int i = 0; resultChannels != nullptr && i < resultChannels->GetSize(); ++i) {
      CChannel* t = resultChannels->GetChannelByIndex(unsigned(i));
      CChannel* source = m_initialChannels->GetChannelByID(t->GetChannelID(), t->GetType());
      if (source == nullptr || source->GetPointList() == nullptr) continue;
      CChannel* copy = source->Copy(9);
      if (copy == nullptr) continue;
      CPointList* values = copy->GetPointList();
      if (values != nullptr) {
        *values = *source->GetPointList();
        values->AddRef();
        t->SetPointList(_Channel3DType(t->GetType()), values, true);
      }
      DeleteMe(copy);
    }
    if (result != m_optFaces) {
      result->AddRef();
      DeleteMe(m_optFaces);
      m_optFaces = result;
    }
    return true;
  }
  // In place: the triangulated faces replace the initial ones, and every
  // initial channel takes the faces of its triangulated counterpart.
  result->AddRef();
  const bool shown = m_faces == m_initialFaces;
  C3DFaceList* previous = m_initialFaces;
  m_initialFaces = result;
  if (shown) m_faces = result;
  if (m_optFaces == previous) {
    result->AddRef();
    DeleteMe(m_optFaces);
    m_optFaces = result;
  }
  DeleteMe(previous);
  for (int i = 0; resultChannels != nullptr && i < resultChannels->GetSize(); ++i) {
    CChannel* t = resultChannels->GetChannelByIndex(unsigned(i));
    CChannel* initial = m_initialChannels->GetChannelByID(t->GetChannelID(), t->GetType());
    if (initial == nullptr || t->GetFaceList() == nullptr) continue;
    t->GetFaceList()->AddRef();
    initial->SetFaceList(_Channel3DType(t->GetType()), t->GetFaceList(), true);
  }
  Invalidate(UPDATE_FACES | UPDATE_CHANNELS, true);
  return true;
}

bool C3DExtObject::InitOptimizedFacesAndPoints() {
  if (IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) return false;
  SetExtFlag(EXTOBJ_OPTIMIZED_GEOMETRY, true);
  SetExtFlag(EXTOBJ_COSTS_READY, false);
  unsigned int carried = 0;
  if (m_mode & OPTIMIZE_UV_KEEP) carried |= kModeChannelUVW;
  if (m_mode & OPTIMIZE_VC_KEEP) carried |= kModeChannelVC;
  if (m_mode & OPTIMIZE_NORMAL_KEEP) carried |= kModeChannelNormal;
  const bool keep = KeepsSource();
  if (keep) {
    *m_optPoints = *m_initialPoints;
    SetExtFlag(EXTOBJ_POINTS_STATE, false);
  }
  if (!IsExtFlagSet(EXTOBJ_TRIANGLES_ONLY) && TriangulateInitialFaces(carried)) {
    DropCoincidentTriangles(*m_optFaces, *m_optPoints, KeepsSource() ? m_optChannels : m_initialChannels);
  } else {
    if (keep) {
      *m_optFaces = *m_initialFaces;
      m_optChannels->RemoveAll();
      if (m_initialChannels != nullptr) {
        m_optChannels->CopyChannels(m_initialChannels, carried, 17);
        m_optChannels->CopyChannels(m_initialChannels, 16 | 32, 4);
      }
    }
  }
  // In place without triangulation the faces are those the preparation
  // built its graph from.
  BuildPointGraph(!keep && IsExtFlagSet(EXTOBJ_TRIANGLES_ONLY));
  return true;
}

bool C3DExtObject::InitOptimization(bool countsOnly) {
  if (m_initialPoints != nullptr && m_initialFaces != nullptr) CleanAndPrepareObject();
  if (m_initialPoints == nullptr || m_initialFaces == nullptr || m_optPoints == nullptr || m_optFaces == nullptr ||
      m_initialPoints->GetSize() == 0 || m_initialFaces->GetSize() == 0 ||
      (m_sink != nullptr && !m_sink->CanOptimizeNode(m_node))) {
    InvalidateOptimization();
    return true;
  }
  auto cancelled = [this] { return m_sink != nullptr && m_sink->CheckCancelButton(); };
  if (cancelled()) return false;
  const CPreparationCount preparation;

  // The box of the geometry a reduction starts from: reduced in place, a
  // later call continues that reduction, and a box of its moved points
  // would decide otherwise than one uninterrupted run does.
  if (!IsExtFlagSet(EXTOBJ_OPTIMIZED_GEOMETRY)) {
    m_initialPoints->GetBoundingBox(m_boxMin, m_boxMax, 0, false, nullptr);
    for (int axis = 0; axis < 3; ++axis) {
      const float grow = static_cast<float>(kQualityBoxMargin * (double(m_boxMax[axis]) - double(m_boxMin[axis])));
      m_qualityMin[axis] = m_boxMin[axis] - grow;
      m_qualityMax[axis] = m_boxMax[axis] + grow;
    }
    // Errors grow with the square of the object's size: beyond an extent
    // of 2^32 they are stored over its square (a power of two, so that the
    // order of the costs is kept exactly).
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis) extent = std::max(extent, double(m_boxMax[axis]) - double(m_boxMin[axis]));
    int exponent = 0;
    std::frexp(extent, &exponent);
    m_costScale = exponent > 32 ? std::ldexp(1.0, -2 * exponent) : 1.0;
  }
  InitChannelFlags();
  InitSymetryMap();
  if (cancelled()) return false;
  InitSelectionMode(*m_initialFaces, *m_initialPoints);
  if (InitOptimizedFacesAndPoints()) {
    RecountRemovable();
    m_removedPoints = m_removedFaces = 0;
    m_lastRatio = 1.0;
  }
  if (countsOnly) return true;
  if (cancelled()) return false;
  if (IsExtFlagSet(EXTOBJ_COSTS_READY)) return true;

  BuildPointGraph(true);
  InitPointsQuadric(m_optFaces);
  if (cancelled()) return false;
  if (m_mode & kOptimizeSymmetryMask) {
    DeleteMe(m_workingSymmetry), m_workingSymmetry = nullptr;
    if (m_symmetryPairs != nullptr) {
      if (KeepsSource()) {
        m_workingSymmetry = new C3DPointSymetryMap;
        m_workingSymmetry->InitHashTable(m_symmetryPairs->GetHashTableSize());
        for (unsigned int pos = m_symmetryPairs->GetFirst(); pos != kHashEndPosition;) {
          int key = 0, value = 0;
          m_symmetryPairs->GetNext(pos, key, value);
          m_workingSymmetry->Insert(key, value);
        }
      } else {
        // The loop removes pairs from the shared map: it is rebuilt once this
        // reduction is given up (InvalidateOptimization), not while a later,
        // lower level still continues it.
        m_symmetryPairs->AddRef();
        m_workingSymmetry = m_symmetryPairs;
      }
    }
  }
  InitConstraints(m_optFaces);
  // The reduction walks the point graph it holds: nothing of the set-up may
  // have dropped it.
  assert(!m_graphHeld || m_optFaces->GetPointGraph() != nullptr);
  if (cancelled()) return false;
  // The classification's graphs and normals, the clean's old records and
  // the set-up's block lists are free by now: their pages go back before
  // the cost structures are mapped beside them (at the loop's peak they
  // were 15 to 30 % of the resident set). A preparation with others under
  // way beside it leaves them, which those reuse (the heap's trim waits on
  // every member's allocations), and so does a small object, whose holes
  // are worth less than the trim and the refaulting of its pages (about
  // half a millisecond), and which the next object of a scene reuses.
  if (preparation.IsAlone() && m_optFaces->GetSize() >= kTrimmedFaces) xReturnFreeHeapPages();
  m_costs.InitOrderedCostList(CostContext(), m_costing, *m_optPoints, *m_optFaces,
                              IsGraphCurrent() ? m_optFaces->GetPointGraph() : nullptr);
  if (m_sink != nullptr && m_sink->HasFlags(SCENEOPTIMIZER_TRACK_CONTRACTIONS)) {
    if (m_track == nullptr) m_track = new CTrackContractions(-1, -1);
    const int uv = m_optChannels != nullptr ? m_optChannels->GetChannelsNumber(kModeChannelUVW, false) : 0;
    m_track->ReserveContractions(m_costs.GetHeap().Count(), uv);
  }
  // From here the reduction edits the faces and their graph.
  m_graphCurrent = false;
  SetExtFlag(EXTOBJ_COSTS_READY, true);
  return true;
}

void C3DExtObject::InitPointsQuadric(C3DFaceList* faces) {
  if (faces == nullptr || m_optPoints == nullptr) return;
  const bool current = faces == m_optFaces && IsGraphCurrent();
  if (!ComputePointsQuadric(*m_optPoints, *faces, current ? faces->GetPointGraph() : nullptr)) return;
  CleanShown();
  BuildPointGraph();
  RecountRemovable();
}

