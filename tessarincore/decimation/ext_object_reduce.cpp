// The edge-contraction loop of a reducible object and the face update of
// one contraction.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_functions.h"
#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "tessarincore/decimation/engine_tolerances.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tessarincore/decimation/track_contractions.h"

namespace {

constexpr unsigned int kProgressStep = 10000;

}  // namespace

namespace {

// The corner of point in a face: 0, 1, else 2.
int CornerOf(const int* c, int n, int point) {
  for (int k = 0; k < n && k < 2; ++k)
    if (c[k] == point) return k;
  return 2;
}

float Distance3(const CUVWPoint& a, const CUVWPoint& b) {
  const float du = a.u - b.u, dv = a.v - b.v, dw = a.w - b.w;
  return std::sqrt(du * du + dv * dv + dw * dw);
}

}  // namespace

CUVWPoint* C3DExtObject::UVValue(CChannel* channel, int index) {
  CPointList* values = channel->GetPointList();
  return values != nullptr ? static_cast<CUVWPoint*>(values->ElementAt(index)) : nullptr;
}

void C3DExtObject::BuildUVMerges(int removed, int kept, int collapsing) {
  m_uvMerges.SetSize(0);
  if (!(m_mode & OPTIMIZE_UV_KEEP) || m_optChannels == nullptr) return;
  for (unsigned int ch = 0;; ++ch) {
    CChannel* channel = m_optChannels->GetChannelByIndex(ch, kModeChannelUVW, false);
    if (channel == nullptr) break;
    CFaceList* faces = channel->GetFaceList();
    if (faces == nullptr) continue;
    for (int i = 0; i < collapsing; ++i) {
      const unsigned int f = unsigned(m_collapsing[i]);
      if (f >= faces->GetSize() || faces->IsFaceFlagSet(f, FACE_UNDEFINED)) continue;
      int n = 0, m = 0;
      const int* c = m_optFaces->GetIndexes(f, n);
      const int* uv = faces->GetIndexes(f, m);
      if (c == nullptr || uv == nullptr || m < n) continue;
      UVMerge merge;
      merge.channel = ch;
      merge.index[0] = uv[CornerOf(c, n, removed)];
      merge.index[1] = uv[CornerOf(c, n, kept)];
      m_uvMerges.Add(merge);
    }
  }
}

void C3DExtObject::MatchUVCorner(unsigned int face, int corner, int side) {
  CTrackContractions* log = RecordsContractions() ? m_track : nullptr;
  for (int r = 0; r < m_uvMerges.GetSize();) {
    const unsigned int ch = m_uvMerges[r].channel;
    CChannel* channel = m_optChannels->GetChannelByIndex(ch, kModeChannelUVW, false);
    CFaceList* faces = channel != nullptr ? channel->GetFaceList() : nullptr;
    int end = r;
    while (end < m_uvMerges.GetSize() && m_uvMerges[end].channel == ch) ++end;
    int m = 0;
    int* uv = faces != nullptr && face < faces->GetSize() && !faces->IsFaceFlagSet(face, FACE_UNDEFINED)
                  ? faces->GetIndexes(face, m)
                  : nullptr;
    if (uv != nullptr && corner < m) {
      // The record of this side's index, else the first whose value on
      // that side lies within kSameCornerValueDistance of the corner's.
      int found = -1;
      for (int k = r; k < end && found < 0; ++k)
        if (m_uvMerges[k].index[side] == uv[corner]) found = k;
      const CUVWPoint* here = UVValue(channel, uv[corner]);
      for (int k = r; k < end && found < 0 && here != nullptr; ++k) {
        const CUVWPoint* other = UVValue(channel, m_uvMerges[k].index[side]);
        if (other != nullptr && Distance3(*here, *other) < kSameCornerValueDistance) found = k;
      }
      if (found >= 0) {
        UVMerge& merge = m_uvMerges[found];
        merge.used = true;
        if (uv[corner] != merge.index[1]) {
          if (log != nullptr) {
            CTrackChannelFace* t = log->AddChannelFace(TrackHeader(TRACK_CHANNEL_FACE, unsigned(corner + 2)));
            t->SetIndex(uv[corner]);
            t->SetChannel(uint8_t(ch));
          }
          uv[corner] = merge.index[1];
        }
      }
    }
    r = end;
  }
}

void C3DExtObject::ApplyUVMerges() {
  CTrackContractions* log = RecordsContractions() ? m_track : nullptr;
  for (int r = 0; r < m_uvMerges.GetSize(); ++r) {
    const UVMerge& merge = m_uvMerges[r];
    if (!merge.used) continue;
    CChannel* channel = m_optChannels->GetChannelByIndex(merge.channel, kModeChannelUVW, false);
    CUVWPoint* target = channel != nullptr ? UVValue(channel, merge.index[1]) : nullptr;
    if (target == nullptr) continue;
    if (target->u == merge.value.u && target->v == merge.value.v && target->w == merge.value.w) continue;
    if (log != nullptr) {
      CTrackUVContraction* t = log->AddUVContraction();
      t->SetChannel(uint8_t(merge.channel));
      t->SetUVWIndex(merge.index[1]);
      t->SetUVWPoint(*target);
    }
    target->flags = merge.value.flags;
    target->u = merge.value.u, target->v = merge.value.v, target->w = merge.value.w;
  }
}

CSpecNormalChannel* C3DExtObject::MergedNormals() const {
  if (!(m_mode & OPTIMIZE_NORMAL_KEEP) || m_optChannels == nullptr) return nullptr;
  CSpecNormalChannel* n = m_optChannels->GetSpecNormalChannel();
  return n != nullptr && n->GetFaceList() != nullptr && n->GetNormalVectorList() != nullptr ? n : nullptr;
}

void C3DExtObject::BuildNormalMerges(int removed, int kept, int collapsing, bool interpolate, float t) {
  m_normalMerges.SetSize(0);
  CSpecNormalChannel* channel = MergedNormals();
  if (channel == nullptr) return;
  CFaceList& faces = *channel->GetFaceList();
  C3DVectorList& normals = *channel->GetNormalVectorList();
  if (m_normalThreshold == -1.0) m_normalThreshold = kDefaultNormalThreshold;
  const double c = std::cos(m_normalThreshold);
  for (int i = 0; i < collapsing; ++i) {
    const unsigned int f = unsigned(m_collapsing[i]);
    if (f >= faces.GetSize() || faces.IsFaceFlagSet(f, FACE_UNDEFINED)) continue;
    int n = 0, m = 0;
    const int* corners = m_optFaces->GetIndexes(f, n);
    const int* ni = faces.GetIndexes(f, m);
    if (corners == nullptr || ni == nullptr || m < n) continue;
    NormalMerge merge;
    merge.index[0] = ni[CornerOf(corners, n, removed)];
    merge.index[1] = ni[CornerOf(corners, n, kept)];
    const C3DTVector<float>* a = normals[merge.index[0]];
    const C3DTVector<float>* b = normals[merge.index[1]];
    if (a == nullptr || b == nullptr) continue;
    const double dot = double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
    merge.keepApart = !(dot > c);
    if (interpolate && !merge.keepApart) {
      C3DTVector<float> v(a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t);
      const double l = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
      if (l > kZeroVectorLength) v.Set(float(v.x / l), float(v.y / l), float(v.z / l));
      merge.value = v;
    }
    m_normalMerges.Add(merge);
  }
}

void C3DExtObject::MatchNormalCorner(unsigned int face, int corner, int side, int removed, int kept) {
  CSpecNormalChannel* channel = MergedNormals();
  CFaceList& faces = *channel->GetFaceList();
  if (face >= faces.GetSize() || faces.IsFaceFlagSet(face, FACE_UNDEFINED)) return;
  int m = 0;
  int* ni = faces.GetIndexes(face, m);
  if (ni == nullptr || corner >= m) return;
  const C3DVectorList& normals = *channel->GetNormalVectorList();
  int found = -1;
  for (int k = 0; k < m_normalMerges.GetSize() && found < 0; ++k)
    if (m_normalMerges[k].index[side] == ni[corner]) found = k;
  const C3DTVector<float>* here = normals[ni[corner]];
  for (int k = 0; k < m_normalMerges.GetSize() && found < 0 && here != nullptr; ++k) {
    const C3DTVector<float>* other = normals[m_normalMerges[k].index[side]];
    if (other == nullptr) continue;
    const float dx = here->x - other->x, dy = here->y - other->y, dz = here->z - other->z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < kSameCornerValueDistance) found = k;
  }
  if (found < 0 || m_normalMerges[found].keepApart) return;
  CExtPointList& points = *m_optPoints;
  if (points[removed]->flags & POINT_NORMAL_SEAM) points[kept]->flags |= POINT_NORMAL_SEAM;
  NormalMerge& merge = m_normalMerges[found];
  merge.used = true;
  if (ni[corner] == merge.index[1]) return;
  if (RecordsContractions()) {
    CTrackNormalFace* t = m_track->AddNormalFace();
    t->header = TrackHeader(TRACK_NORMAL_FACE, unsigned(corner + 2));
    t->SetIndex(ni[corner]);
  }
  ni[corner] = merge.index[1];
}

void C3DExtObject::ApplyNormalMerges() {
  CSpecNormalChannel* channel = MergedNormals();
  if (channel == nullptr) return;
  C3DVectorList& normals = *channel->GetNormalVectorList();
  for (int i = 0; i < m_normalMerges.GetSize(); ++i) {
    const NormalMerge& merge = m_normalMerges[i];
    C3DTVector<float>* target = merge.used ? normals[merge.index[1]] : nullptr;
    if (target == nullptr) continue;
    if (RecordsContractions()) {
      CTrackNormalContraction* t = m_track->AddNormalContraction();
      t->SetNormalIndex(merge.index[1]);
      t->SetNormal(*target);
    }
    target->x = merge.value.x, target->y = merge.value.y, target->z = merge.value.z;
  }
}

bool C3DExtObject::RecordsContractions() const {
  return m_track != nullptr && m_sink != nullptr && m_sink->HasFlags(SCENEOPTIMIZER_TRACK_CONTRACTIONS);
}

void C3DExtObject::InvalidateChannelFaces(unsigned int face) {
  if (m_optChannels == nullptr) return;
  unsigned int types = 0;
  if (m_mode & OPTIMIZE_VC_KEEP) types |= kModeChannelVC;
  if (m_mode & OPTIMIZE_UV_KEEP) types |= kModeChannelUVW;
  if (m_mode & OPTIMIZE_NORMAL_KEEP) types |= kModeChannelNormal;
  if (types == 0) return;
  for (unsigned int i = 0;; ++i) {
    CChannel* channel = m_optChannels->GetChannelByIndex(i, types, false);
    if (channel == nullptr) break;
    CFaceList* faces = channel->GetFaceList();
    if (faces != nullptr && face < faces->GetSize()) faces->SetFaceFlag(face, FACE_INVALID, true);
  }
}

unsigned int C3DExtObject::ReplacePointInFaceList(unsigned int removed, unsigned int kept,
                                                  const CContractionCost* record) {
  C3DFaceList& faces = *m_optFaces;
  const int r = int(removed), k = int(kept);
  CTrackContractions* log = RecordsContractions() ? m_track : nullptr;

  // The faces holding both points collapse. The query's array is copied:
  // the graph changes below.
  int shared = 0, removedFaces = 0, keptFaces = 0;
  const int* ofRemoved = faces.GetFacesConnectedToPoint(r, removedFaces);
  const int* ofKept = faces.GetFacesConnectedToPoint(k, keptFaces);
  if (removedFaces >= kHubFaces || keptFaces >= kHubFaces) {
    // Next to a hub the faces of the point with fewer are searched for the
    // other one, in their order, rather than both lists combined.
    const bool fromRemoved = removedFaces <= keptFaces;
    const int* list = fromRemoved ? ofRemoved : ofKept;
    const int other = fromRemoved ? k : r;
    m_collapsing.SetSize(0);
    for (int i = 0, n = fromRemoved ? removedFaces : keptFaces; i < n; ++i) {
      int corners = 0;
      const int* c = faces.GetIndexes(unsigned(list[i]), corners);
      if (c != nullptr && std::find(c, c + corners, other) != c + corners) m_collapsing.Add(list[i]);
    }
    shared = m_collapsing.GetSize();
  } else {
    const int* both = faces.GetFacesConnectedToPoints(m_costing.faceHelper, r, k, CONNECT_SHARED, shared);
    m_collapsing.SetSize(shared);
    for (int i = 0; i < shared; ++i) m_collapsing[i] = both[i];
  }
  BuildUVMerges(r, k, shared);
  CGeomInfo info(&faces, m_optPoints);
  for (int i = 0; i < shared; ++i) {
    const unsigned int f = unsigned(m_collapsing[i]);
    faces.SetFaceFlag(f, FACE_INVALID, true);
    InvalidateChannelFaces(f);
    ++m_removedFaces;
    const int alone = faces.GraphRemoveFaceReference(&info, int(f), true);
    if (alone > 1) m_removedPoints += alone - 1;
    if (log != nullptr) log->AddInvalidFace()->SetFace(int(f));
  }

  // Texture coordinates move along the edge only for a placement on it;
  // then the faces of both points are rewritten.
  const bool onEdge = record != nullptr && record->GetPlacementKind() == CONTRACTION_PLACE_EDGE;
  BuildNormalMerges(r, k, shared, onEdge, onEdge ? float(record->GetT()) : 0.0f);
  const bool interpolate = onEdge && (m_mode & (OPTIMIZE_UV_KEEP | OPTIMIZE_NORMAL_KEEP)) != 0;
  if (interpolate) {
    const float t = float(record->GetT());
    for (int i = 0; i < m_uvMerges.GetSize(); ++i) {
      UVMerge& merge = m_uvMerges[i];
      CChannel* channel = m_optChannels->GetChannelByIndex(merge.channel, kModeChannelUVW, false);
      const CUVWPoint* a = UVValue(channel, merge.index[0]);
      const CUVWPoint* b = UVValue(channel, merge.index[1]);
      if (a == nullptr || b == nullptr) continue;
      merge.value.u = a->u + (b->u - a->u) * t;
      merge.value.v = a->v + (b->v - a->v) * t;
      merge.value.w = a->w + (b->w - a->w) * t;
    }
  }
  // Every face of the removed point now holds the kept point instead.
  int count = 0;
  const int* around = interpolate ? faces.GetFacesConnectedToPoints(m_costing.faceHelper, r, k, CONNECT_UNION, count)
                                  : faces.GetFacesConnectedToPoint(r, count);
  for (int i = 0; i < count; ++i) {
    int n = 0;
    int* c = faces.GetIndexes(unsigned(around[i]), n);
    for (int corner = 0; c != nullptr && corner < n && corner < 3; ++corner) {
      if (c[corner] != r && c[corner] != k) continue;
      const int side = c[corner] == r ? 0 : 1;
      c[corner] = k;
      if (log != nullptr) {
        CTrackFace* t = log->AddFace();
        t->header =
            side == 0 ? TrackHeader(TRACK_FACE, unsigned(corner + 2)) : TrackHeader(TRACK_FACE, kTrackFaceAlreadyKept);
        t->SetCurrentFace(around[i]);
      }
      if (m_uvMerges.GetSize() > 0) MatchUVCorner(unsigned(around[i]), corner, side);
      if (m_normalMerges.GetSize() > 0) MatchNormalCorner(unsigned(around[i]), corner, side, r, k);
      break;
    }
  }
  if (interpolate) ApplyUVMerges(), ApplyNormalMerges();
  if (faces.GraphMergePointConnectivity(r, k) > 0) (*m_optPoints)[k]->flags &= ~unsigned(POINT_INVALID);
  return unsigned(shared);
}

void C3DExtObject::MergeQuadrics(C3DExtPoint& kept, const C3DExtPoint& removed) {
  if (removed.flags & POINT_COPLANAR_FACES) return;
  if (kept.flags & POINT_COPLANAR_FACES) {
    kept.quadric = removed.quadric;
    kept.flags &= ~unsigned(POINT_COPLANAR_FACES);
    return;
  }
  kept.quadric += removed.quadric;
}

bool C3DExtObject::TakeMirrorRecord(int m1, int m2) {
  const CExtPointList& points = *m_optPoints;
  if (points[m1] == nullptr || points[m2] == nullptr) return false;
  if ((points[m1]->flags & POINT_INVALID) || (points[m2]->flags & POINT_INVALID)) return false;
  int count = 0;
  m_optFaces->GetFacesConnectedToPoints(m_costing.faceHelper, m1, m2, CONNECT_SHARED, count);
  if (count == 0) return false;
  // The mirror record leaves heap and index, so no later pop finds it.
  const int a = m1 < m2 ? m1 : m2, b = m1 < m2 ? m2 : m1;
  CContractionCost* record = m_costs.GetIndex().Take(a, b);
  if (record != nullptr && record->heapSlot != 0) m_costs.GetHeap().Remove(record->heapSlot);
  return true;
}

int C3DExtObject::Optimize(double ratio, bool& cancelled, unsigned int flags) {
  m_targetRefused = false;
  if (m_points == nullptr || m_faces == nullptr) return 0;
  cancelled = false;
  if (m_sink != nullptr && !m_sink->CanOptimizeNode(m_node)) {
    InvalidateOptimization();
    return 0;
  }
  if (!InitOptimization(true)) {
    cancelled = true;
    return 0;
  }
  const bool ratioMode = (flags & MRRATIO_RATIO) != 0, pointsMode = (flags & MRRATIO_POINTS) != 0;
  if (m_sink != nullptr && !m_sink->HasFlags(SCENEOPTIMIZER_TRACK_CONTRACTIONS) && ratioMode) {
    bool scratch = false;
    ratio = m_sink->GetObjectRatioFromGlobalRatio(ratio, GetProgressiveThreshold(), flags, scratch);
  }
  const long long removable = pointsMode ? GetInitialRemovablePointsNumber() : GetInitialRemovableFacesNumber();
  long long target = ratioMode ? (long long)(double(removable) * ratio) : (long long)ratio;
  // A share that rounds to one element or more (to the nearest, a half to
  // the even 0) keeps one: truncated, a small object's 0.99 face would take
  // the whole object away.
  if (ratioMode && target == 0 && double(removable) * ratio > 0.5) target = 1;
  long long available = removable - (pointsMode ? GetRemovedPointsNumber() : GetRemovedFacesNumber());
  if (target > available) {
    if (ratioMode && m_lastRatio >= ratio) {
      SetExtFlag(EXTOBJ_REDUCED, true);
      return 0;
    }
    if (!KeepsSource()) {
      // Reduced in place: the initial geometry is gone, so a larger target
      // cannot be reached. Refused rather than reducing further.
      m_targetRefused = true;
      return 0;
    }
    InvalidateOptimization();
    if (!InitOptimization(true)) {
      cancelled = true;
      return 0;
    }
    available = removable;
  }
  long long toRemove = available - target;
  if (toRemove == 0) {
    SetExtFlag(EXTOBJ_REDUCED, true);
    return 0;
  }
  m_lastRatio = ratioMode ? ratio : 1.0;
  if (!InitOptimization(false)) {
    cancelled = true;
    return 0;
  }
  SetExtFlag(EXTOBJ_REDUCING, true);
  CReductionState state;
  state.whole = ratio == 0.0;
  state.pointsMode = pointsMode;
  state.toRemove = toRemove;
  if (state.whole) {
    state.toRemove = m_costs.GetHeap().Count();
    if (state.toRemove != 0 && m_sink != nullptr) m_sink->AddProgressRange(unsigned(state.toRemove));
  } else if (m_sink != nullptr) {
    m_sink->AddProgressRange(unsigned(state.toRemove));
  }
  state.lastReported = state.toRemove;
  // The mirror plane's coordinate.
  const OPTIMIZE_MODE_WORD symmetry = m_mode & kOptimizeSymmetryMask;
  if (symmetry != 0) {
    const int axis = symmetry == OPTIMIZE_SYMMETRY_XY   ? 2
                     : symmetry == OPTIMIZE_SYMMETRY_XZ ? 1
                     : symmetry == OPTIMIZE_SYMMETRY_YZ ? 0
                                                        : -1;
    state.axis = axis;
    if (axis >= 0) state.plane = float((double(m_boxMin[axis]) + double(m_boxMax[axis])) * 0.5);
  }
  state.context = CostContext();
  state.quality = (m_mode & (OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP)) != 0;
  state.liveFaces = m_optFaces->CountFacesWithFlags(FACE_INVALID, 0);
  state.keepOne = target >= 1 || (state.whole && RecordsContractions());

  if (!ReduceToTarget(state, m_sink)) {
    cancelled = true;
    if (KeepsSource()) {
      InvalidateOptimization();
    } else {
      // In place the contractions done cannot be undone: the object stays
      // partly reduced and says so.
      m_partlyReduced = true;
      SetExtFlag(EXTOBJ_REDUCING, false);
    }
    return 0;
  }
  SetExtFlag(EXTOBJ_REDUCING, false);
  SetExtFlag(EXTOBJ_REDUCED, true);
  m_partlyReduced = false;
  if (m_track != nullptr) m_track->FreeExtra();
  return pointsMode ? GetRemovedPointsNumber() : GetRemovedFacesNumber();
}

bool C3DExtObject::ReduceToTarget(CReductionState& state, CReductionSink* sink) {
  const CostHeap& heap = m_costs.GetHeap();
  while (heap.Count() > 1) {
    if (!ChooseContraction(state)) break;
    PerformContraction(state);
    // Progress and the cancel question only every kProgressStep units.
    bool cancel = false;
    if (sink != nullptr && (state.toRemove == 0 || state.lastReported - state.toRemove > kProgressStep)) {
      sink->AddProgressPos(unsigned(state.lastReported - state.toRemove));
      state.lastReported = state.toRemove;
      cancel = sink->CheckCancelButton();
    }
    ++m_removedPoints;
    if (cancel) return false;
    assert(CheckInvariantsAround(state.kept));
  }
  return true;
}

bool C3DExtObject::TakesTooMuch(const CReductionState& state, int kept, int removed) {
  // The faces that collapse are among the removed point's: only when those
  // are more than two, or as many as the live faces, is the edge's own
  // count asked.
  int around = 0;
  m_optFaces->GetFacesConnectedToPoint(removed, around);
  const bool overshoot = !state.whole && !state.pointsMode && around > 2 && around > state.toRemove;
  const bool empties = state.keepOne && state.liveFaces <= around;
  if (!overshoot && !empties) return false;
  int shared = 0;
  m_optFaces->GetFacesConnectedToPoints(m_costing.faceHelper, removed, kept, CONNECT_SHARED, shared);
  return (empties && state.liveFaces <= shared) || (overshoot && shared > 2 && shared > state.toRemove);
}

bool C3DExtObject::MirrorIsSound(const CReductionState& state, int kept, int removed,
                                 const C3DTPoint<float>& position) {
  const CExtPointList& points = *m_optPoints;
  if (points[kept] == nullptr || points[removed] == nullptr) return false;
  if ((points[kept]->flags & POINT_INVALID) || (points[removed]->flags & POINT_INVALID)) return false;
  if (TakesTooMuch(state, kept, removed)) return false;
  const unsigned int grade = m_costing.VerifyPairQuality(state.context, points, *m_optFaces, kept, removed, position);
  if (grade == CONTRACTION_PRIORITY_REJECTED) return false;
  return !(state.quality && SpoilsSurface(kept, removed, position, true));
}

bool C3DExtObject::ChooseContraction(CReductionState& state) {
  // Nothing moves until the contraction chosen is performed: the gradings
  // of this choice may keep the shapes they measured.
  struct CShapesOpen {
    explicit CShapesOpen(CPairCosting& c) : costing(c) { costing.OpenShapes(); }
    ~CShapesOpen() { costing.CloseShapes(); }
    CPairCosting& costing;
  } shapesOpen(m_costing);
  if (state.mirrorNext) {
    const int m1 = state.mirror.first, m2 = state.mirror.second;
    state.mirrorNext = false;
    const int mirrorKept = state.lastKeptFirst ? m1 : m2, mirrorRemoved = state.lastKeptFirst ? m2 : m1;
    C3DTPoint<float> mirrorPosition = state.position;
    if (state.axis >= 0) mirrorPosition[state.axis] = 2 * state.plane - mirrorPosition[state.axis];
    // The mirror image passes the checks the first contraction passed: the
    // two sides of a closed part may share its faces, and there a mirrored
    // contraction may double a face or leave an edge non-manifold. Refused,
    // it stays in the heap for its own turn.
    if (MirrorIsSound(state, mirrorKept, mirrorRemoved, mirrorPosition) && TakeMirrorRecord(m1, m2)) {
      state.kept = mirrorKept;
      state.removed = mirrorRemoved;
      state.current.first = m1, state.current.second = m2;
      state.position = mirrorPosition;
      return true;
    }
  }
  if (!state.whole && state.toRemove <= 0) return false;
  CostHeap& heap = m_costs.GetHeap();
  CExtPointList& points = *m_optPoints;
  C3DFaceList& faces = *m_optFaces;
  int& kept = state.kept;
  int& removed = state.removed;
  CContractionCost& current = state.current;
  unsigned int deferrals = heap.Count() - 1;
  CContractionCost* record = nullptr;
  bool stop = false, spoiled = false;
  for (;;) {
    if (m_costs.RefreshFirst(state.context, m_costing, points)) continue;
    heap.Pop(record);
    current = *record;
    current.GetPosition(state.position, points);
    if (current.GetPlacementKind() == CONTRACTION_PLACE_SECOND)
      kept = current.second, removed = current.first;
    else
      kept = current.first, removed = current.second;
    if (deferrals == 0) {
      // The last candidate of the round goes without grading, but never
      // lays a face flat, doubles a face or makes an edge non-manifold.
      spoiled = (state.quality && SpoilsSurface(kept, removed, state.position)) || TakesTooMuch(state, kept, removed);
      if ((m_mode & OPTIMIZE_AUTO_STOP) && (spoiled || record->GetPriority() > 1)) stop = true;
      break;
    }
    unsigned int grade = m_costing.VerifyPairQuality(state.context, points, faces, kept, removed, state.position);
    // A face of zero area has no orientation to test and no shape to
    // lose, and a doubled face or a third face on an edge is no surface:
    // refused as a turned-over face is.
    if (grade <= 1 && state.quality && SpoilsSurface(kept, removed, state.position, true))
      grade = CONTRACTION_PRIORITY_REJECTED;
    // The last faces of an object that keeps one stay, and an edge of more
    // than two faces (pages meeting at a spine) goes only when that many
    // are still to go.
    if (grade <= 1 && TakesTooMuch(state, kept, removed)) grade = CONTRACTION_PRIORITY_REJECTED;
    if (grade <= 1) break;
    // Popped records stay indexed until contracted.
    m_costs.DemoteCost(record, grade, 0);
    --deferrals;
    // Back at the top, the record would come out again and again with the
    // same grade, as nothing else changes in between, until the round is
    // spent: it is the round's last candidate now.
    if (heap.Top() == record) deferrals = 0;
  }
  if (stop) {
    m_costs.Invalidate();
    return false;
  }
  if (spoiled) {
    // Nothing else is left to take this round: the reduction ends here,
    // the record back in the heap, refused.
    m_costs.DemoteCost(record, CONTRACTION_PRIORITY_REJECTED, uint8_t(record->GetGeneration()));
    return false;
  }
  if (m_constraintRatio != -1.0f && record->cost > m_constraintRatio) {
    m_costs.ReturnCost(record, uint8_t(record->GetGeneration()));
    return false;
  }
  m_costs.GetIndex().RemoveEdge(record->first, record->second);
  if (m_workingSymmetry != nullptr && state.axis >= 0) {
    const int a = current.first, b = current.second;
    C3DEdge found;
    if (m_workingSymmetry->GetSymetricEdge(&faces, C3DEdge(a, b), found, true) ==
        C3DPointSymetryMap::SYMMETRIC_EDGE_FOUND) {
      const int ma = found.first, mb = found.second;
      const bool selfMirror = (removed == a && ma == a) || (removed == b && mb == b);
      const bool selected = (removed == a && points[ma] != nullptr && (points[ma]->flags & POINT_ENGINE_STATE1)) ||
                            (removed == b && points[mb] != nullptr && (points[mb]->flags & POINT_ENGINE_STATE1));
      // In the record's order: the mirrors of its first and second points.
      if (selected && !selfMirror) state.mirrorNext = true, state.mirror = found;
    }
    if (const int* pair = m_workingSymmetry->Find(removed)) {
      const int other = *pair;
      m_workingSymmetry->Remove(removed, false);
      if (other != removed) m_workingSymmetry->Remove(other, false);
    }
  }
  state.lastKeptFirst = kept == current.first;
  return true;
}

void C3DExtObject::PerformContraction(CReductionState& state) {
  CExtPointList& points = *m_optPoints;
  C3DFaceList& faces = *m_optFaces;
  const int kept = state.kept, removed = state.removed;
  C3DExtPoint& K = *points[kept];
  C3DExtPoint& R = *points[removed];
  if (RecordsContractions()) {
    CTrackEdgeContraction* e = m_track->AddEdgeContraction();
    e->SetEdgeContraction(removed, kept);
    e->SetPoint(K);
  }
  // The faces that collapse are among the removed point's; their flags
  // words, written once the records are detached, are asked for now.
  {
    unsigned int flagged = 0;
    const XRecordRun<const uint32_t> flags = faces.GetFaceFlagRun(flagged);
    int around = 0;
    const int* list = faces.GetFacesConnectedToPoint(removed, around);
    if (flags && around < kHubFaces)
      for (int i = 0; i < around; ++i)
        if (unsigned(list[i]) < flagged) __builtin_prefetch(&flags[list[i]], 1);
  }
  R.flags |= POINT_INVALID;
  K.x = state.position.x, K.y = state.position.y, K.z = state.position.z;
  MergeQuadrics(K, R);
  // The records around both points leave the index; those UpdateCost
  // reuses move to their new places in the heap, the others leave it
  // there.
  unsigned int count = 0;
  m_costs.DetachCosts(faces, points, removed, kept, m_removed, count);
  m_removed.SetSize(int(count));
  const unsigned int collapsed = ReplacePointInFaceList(unsigned(removed), unsigned(kept), &state.current);
  state.liveFaces -= collapsed;
  if (state.whole)
    state.toRemove = m_costs.GetHeap().Count() - COrderedCostList::HeldCount(m_removed);
  else
    state.toRemove -= state.pointsMode ? 1 : collapsed;
  m_costs.UpdateCost(state.context, m_costing, points, faces, kept, m_removed, uint8_t(state.current.GetGeneration()));
}

bool C3DExtObject::SpoilsSurface(int kept, int removed, const C3DTPoint<float>& position, bool graded) {
  return m_surfaceCheck.Examine(*m_optPoints, *m_optFaces, kept, removed, position,
                                graded ? &m_costing.measured : nullptr) != CContractionCheck::kNone;
}

bool C3DExtObject::CheckInvariants() const {
  const CostHeap& heap = m_costs.GetHeap();
  const CExtPointList& points = *m_optPoints;
  if (!heap.IsConsistent()) return false;
  for (unsigned int n = 0; n < heap.Count(); ++n) {
    const unsigned int i = heap.PositionAt(n);
    const CContractionCost* r = heap.At(i);
    // Every heap record knows its slot, is the record its edge's index
    // finds, and joins two live points.
    if (r->heapSlot != i || heap.At(r->heapSlot) != r) return false;
    if (m_costs.GetIndex().Lookup(r->first, r->second) != r) return false;
    if ((points[r->first]->flags & POINT_INVALID) || (points[r->second]->flags & POINT_INVALID)) return false;
  }
  return true;
}

bool C3DExtObject::CheckInvariantsAround(int point) const {
  const CostHeap& heap = m_costs.GetHeap();
  const CExtPointList& points = *m_optPoints;
  const C3DFaceList& faces = *m_optFaces;
  // (A kept point left without faces is marked removed too: it is the live
  // faces that must join live points.)
  if (faces.GetPointGraph() == nullptr) return false;
  int count = 0;
  const int* around = faces.GetFacesConnectedToPoint(point, count);
  for (int i = 0; i < count; ++i) {
    if (faces.IsFaceFlagSet(unsigned(around[i]), FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(unsigned(around[i]), n);
    bool holds = false;
    for (int k = 0; k < n; ++k) {
      holds |= c[k] == point;
      // A live face joins live points; an edge in the index is the record
      // of its heap slot.
      if (points[c[k]]->flags & POINT_INVALID) return false;
      if (c[k] == point) continue;
      const CContractionCost* r = m_costs.GetIndex().Lookup(point, c[k]);
      if (r == nullptr) r = m_costs.GetIndex().Lookup(c[k], point);
      if (r != nullptr && heap.IsHeld(r->heapSlot) && heap.At(r->heapSlot) != r) return false;
    }
    // The point graph lists only faces that hold the point.
    if (!holds) return false;
  }
  return true;
}
