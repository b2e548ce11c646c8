#include "3dqorl/geometry/point_material_graph.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/face_materials.h"
#include "3dqorl/geometry/geom_info.h"
#include "qorltools/runtime/large_block.h"
#include "qorltools/services/worker_count.h"

namespace {

// Faces per block of the one-material test on the team, and the fewest
// faces for a team.
constexpr int kMaterialBlock = 1 << 14;
constexpr int kMaterialTeamFaces = 1 << 15;

// The front (property record) or back ('BKMT') material of a face;
// 0xFFFFFFFF when the list keeps none.
unsigned int FaceMaterial(const CFaceList& faces, unsigned int face, bool front) {
  if (front) {
    if (faces.GetSizeOfData(kFacePropertyChunk) < sizeof(C3DFaceProperty)) return kNoMaterial;
    const auto* p = static_cast<const C3DFaceProperty*>(faces.GetMainData(face));
    return p ? p->material : kNoMaterial;
  }
  const auto* b = static_cast<const uint32_t*>(faces.GetData(kBackMaterialChunk, face));
  return b ? *b : kNoMaterial;
}

// Whether the faces not skipped all carry the same material (or none).
// Blocks of faces on the team each find their first live face's material
// and whether another follows; the blocks are then taken in order.
bool OneMaterial(const CFaceList& faces, bool front) {
  // Property records without a material word give none for every face.
  if (front && faces.GetSizeOfData(kFacePropertyChunk) < sizeof(C3DFaceProperty)) return true;
  const int count = static_cast<int>(faces.GetSize());
  struct Block {
    bool seen = false, mixed = false;
    unsigned int only = kNoMaterial;
  };
  std::vector<Block> blocks(static_cast<size_t>(count / kMaterialBlock + 1));
  std::atomic<bool> mixed{false};
  OMPForBlocks(count, kMaterialBlock, kMaterialTeamFaces, [&](int begin, int end) {
    Block& b = blocks[static_cast<size_t>(begin / kMaterialBlock)];
    for (unsigned int f = static_cast<unsigned int>(begin); f < static_cast<unsigned int>(end); ++f) {
      if (mixed.load(std::memory_order_relaxed)) return;
      if (faces.IsFaceSkipped(f)) continue;
      const auto* p = front ? static_cast<const C3DFaceProperty*>(faces.GetMainData(f)) : nullptr;
      const unsigned int m = front ? (p ? p->material : kNoMaterial) : FaceMaterial(faces, f, false);
      if (!b.seen) {
        b.seen = true;
        b.only = m;
      } else if (m != b.only) {
        mixed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  if (mixed.load()) return false;
  const Block* first = nullptr;
  for (const Block& b : blocks) {
    if (!b.seen) continue;
    if (first == nullptr) first = &b;
    else if (b.only != first->only) return false;
  }
  return true;
}

inline double Dot(const C3DTVector<float>& a, const C3DTVector<float>& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// The difference b − a in float, normalised in double when longer than
// 1e-15.
C3DTVector<double> UnitDifference(const C3DTPoint<float>& a, const C3DTPoint<float>& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  C3DTVector<double> v(dx, dy, dz);
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (l > 1e-15) v = C3DTVector<double>(v.x / l, v.y / l, v.z / l);
  return v;
}

// Lists from this many faces or points go through them on the team, in
// blocks of kTeamBlock.
constexpr int kTeamItems = 1 << 15;
constexpr int kTeamBlock = 1 << 13;

// Judges points 0 .. n-1 by their faces' normals, each point by itself:
// judge(i, normal) decides point i, where normal(face, v) gives the face's
// normal in v, or false when it is not computed yet, and returns 1 when it
// marked the point, 0 when not, and -1 when it stopped at a normal it
// lacked before marking anything. On the team a point's judge reads only the
// normals computed already (a normal is computed when first asked for, so
// only one thread may ask); the points that lacked one are judged again on
// the calling thread afterwards, in point order, with every normal
// available. The number of points marked.
template <class Judge>
unsigned int JudgePoints(int n, CFaceNormals& normals, Judge judge) {
  std::atomic<unsigned int> marked{0};
  std::vector<std::vector<int>> deferred(size_t(n / kTeamBlock + 1));
  OMPForBlocks(n, kTeamBlock, kTeamItems, [&](int begin, int end) {
    unsigned int count = 0;
    std::vector<int>& later = deferred[size_t(begin / kTeamBlock)];
    later.clear();
    auto ready = [&](int face, C3DTVector<float>& v) { return normals.Ready(face, v); };
    for (int i = begin; i < end; ++i) {
      const int verdict = judge(i, ready);
      if (verdict < 0)
        later.push_back(i);
      else
        count += unsigned(verdict);
    }
    marked.fetch_add(count, std::memory_order_relaxed);
  });
  unsigned int count = marked.load();
  auto any = [&](int face, C3DTVector<float>& v) {
    v = normals.Get(face);
    return true;
  };
  for (const std::vector<int>& later : deferred)
    for (const int i : later) count += unsigned(std::max(0, judge(i, any)));
  return count;
}

}  // namespace

// ---------------------------------------------------------------------------
// Face normals.

CFaceNormals::CFaceNormals(const CFaceList& faces, const CGeomInfo* info)
    : m_faces(faces), m_normals(faces.GetSize()), m_done(faces.GetSize(), 0) {
  const C3DPointList* points = info ? info->GetSrc3DPointList() : nullptr;
  if (!points) return;
  m_points = points->Records();
  // The live faces whose corners all lie in the point list, in face order
  // (the classifications ask for every one of them, in the order of their
  // points); any other face is computed when asked for.
  // Each face's normal depends on that face alone: large lists share the
  // faces out over the team, unless the calling thread is already a member
  // of one (a scene's objects are classified one per member).
  const int pointCount = points->GetSize();
  OMPForBlocks(static_cast<int>(faces.GetSize()), kTeamBlock, kTeamItems, [&](int begin, int end) {
    for (int f = begin; f < end; ++f) {
      if (faces.IsFaceSkipped(unsigned(f))) continue;
      int n = 0;
      const int* c = faces.GetIndexes(unsigned(f), n);
      bool inside = true;
      for (int k = 0; k < n && inside; ++k) inside = c[k] >= 0 && c[k] < pointCount;
      if (inside) Compute(f);
    }
  });
}

void CFaceNormals::Compute(int face) {
  // The face view's normal, read straight from the corners.
  int n = 0;
  const int* c = m_faces.GetIndexes(static_cast<unsigned int>(face), n);
  C3DTVector<float> normal;
  C3DFace::GetNormal(m_points, c, n, normal, true);
  m_normals[size_t(face)] = Normal{normal.x, normal.y, normal.z};
  m_done[face] = 1;
}

// ---------------------------------------------------------------------------
// The graph.

void C3DPointMaterialGraph::Reset(unsigned int pointCount) {
  m_start.assign(size_t(pointCount) + 1, 0);
  m_materials.clear();
  m_next = 0;
}

void C3DPointMaterialGraph::SetEntry(unsigned int point, const unsigned int* materials, unsigned int count) {
  if (point >= GetPointCount() || point < m_next || count == 0) return;
  const uint32_t at = static_cast<uint32_t>(m_materials.size());
  // Points skipped since the last entry own empty runs.
  while (m_next <= point) m_start[m_next++] = at;
  m_materials.insert(m_materials.end(), materials, materials + count);
}

void C3DPointMaterialGraph::Finish() {
  const uint32_t at = static_cast<uint32_t>(m_materials.size());
  while (m_next < m_start.size()) m_start[m_next++] = at;
}

const unsigned int* C3DPointMaterialGraph::GetMaterials(int point, int& count) const {
  count = 0;
  if (point < 0 || static_cast<unsigned int>(point) >= GetPointCount()) return nullptr;
  const uint32_t begin = m_start[point], end = m_start[size_t(point) + 1];
  if (end <= begin) return nullptr;
  count = static_cast<int>(end - begin);
  return m_materials.data() + begin;
}

// ---------------------------------------------------------------------------
// Building and releasing.

void C3DPointList::CreatePointMaterialGraph(const CGeomInfo* info, bool front) {
  CPointMaterialGraph*& slot = front ? frontMaterialGraph : backMaterialGraph;
  if (!slot) slot = new C3DPointMaterialGraph;
  auto* graph = static_cast<C3DPointMaterialGraph*>(slot);
  CFaceList* faces = info ? const_cast<CGeomInfo*>(info)->GetSrcFaceList() : nullptr;
  if (!faces || faces->GetSize() == 0) return;
  const int n = GetSize();
  graph->Reset(static_cast<unsigned int>(n));
  if (OneMaterial(*faces, front)) {
    // No point meets two materials: every entry stays empty.
    graph->Finish();
    return;
  }
  faces->InitPointToFaceGraph(info);
  // The distinct materials of one point; reused from point to point.
  std::vector<unsigned int> distinct;
  distinct.reserve(16);
  for (int i = 0; i < n; ++i) {
    int count = 0;
    const int* around = faces->GetFacesConnectedToPoint(i, count);
    unsigned int first = kNoMaterial;
    distinct.clear();
    for (int k = 0; k < count; ++k) {
      const unsigned int f = static_cast<unsigned int>(around[k]);
      if (faces->IsFaceSkipped(f)) continue;
      const unsigned int m = FaceMaterial(*faces, f, front);
      if (!distinct.empty()) {
        if (std::find(distinct.begin(), distinct.end(), m) == distinct.end()) distinct.push_back(m);
      } else if (first == kNoMaterial) {
        // Missing materials before the first real one are ignored.
        first = m;
      } else if (m != first) {
        distinct.push_back(first);
        distinct.push_back(m);
      }
    }
    if (!distinct.empty())
      graph->SetEntry(static_cast<unsigned int>(i), distinct.data(), static_cast<unsigned int>(distinct.size()));
  }
  graph->Finish();
  faces->DeletePointToFaceGraph();
}

void C3DPointList::InitPointMaterialGraph(const CGeomInfo* info) {
  UpdateList(info);
  if (materialGraphRefs != 0 && frontMaterialGraph) {
    ++materialGraphRefs;
    return;
  }
  CFaceList* faces = info ? const_cast<CGeomInfo*>(info)->GetSrcFaceList() : nullptr;
  if (faces) faces->InitPointToFaceGraph(info);
  CreatePointMaterialGraph(info, true);
  if (faces && faces->GetDataChunks().HasDataChunk(kBackMaterialChunk)) CreatePointMaterialGraph(info, false);
  if (faces) faces->DeletePointToFaceGraph();
  ++materialGraphRefs;
}

void C3DPointList::DeletePointMaterialGraph() {
  if (materialGraphRefs == 0) return;
  if (--materialGraphRefs == 0) {
    delete frontMaterialGraph;
    frontMaterialGraph = nullptr;
  }
}

const C3DPointMaterialGraph* C3DPointList::GetPointMaterialGraph(bool front) const {
  return static_cast<const C3DPointMaterialGraph*>(front ? frontMaterialGraph : backMaterialGraph);
}

const unsigned int* C3DPointList::GetMaterialsConnectedToPoint(int i, int& count) const {
  count = 0;
  const C3DPointMaterialGraph* graph = GetPointMaterialGraph(true);
  return graph ? graph->GetMaterials(i, count) : nullptr;
}

int C3DPointList::GetNumberOfMaterialsConnectedToPoint(int i) const {
  const C3DPointMaterialGraph* graph = GetPointMaterialGraph(true);
  if (!graph) return 0;
  int count = 0;
  graph->GetMaterials(i, count);
  return count == 0 ? 1 : count;
}

// ---------------------------------------------------------------------------
// Classification.

bool C3DPointList::InitShareSeveralMaterialsFlag() {
  const C3DPointMaterialGraph* front = GetPointMaterialGraph(true);
  if (!front) return false;
  const C3DPointMaterialGraph* back = GetPointMaterialGraph(false);
  const int n = GetSize();
  const auto p = Records();
  // Each point by itself, blocks of points on the team.
  std::atomic<bool> flagged{false};
  OMPForBlocks(n, kTeamBlock, kTeamItems, [&](int begin, int end) {
    bool any = false;
    for (int i = begin; i < end; ++i) {
      int count;
      front->GetMaterials(i, count);
      bool several = count > 0;
      // The back pass only adds the flag.
      if (!several && back) {
        back->GetMaterials(i, count);
        several = count > 0;
      }
      p[i].SetFlag(POINT_SEVERAL_MATERIALS, several);
      any |= several;
    }
    if (any) flagged.store(true, std::memory_order_relaxed);
  });
  return flagged.load();
}

void C3DPointList::InitShareCoplanarFacesFlag(const CGeomInfo* info, double angle, CFaceNormals* shared) {
  CFaceList* faces = info ? const_cast<CGeomInfo*>(info)->GetSrcFaceList() : nullptr;
  const int n = GetSize();
  const auto p = Records();
  if (!faces) {
    for (int i = 0; i < n; ++i) p[i].SetFlag(POINT_COPLANAR_FACES, false);
    return;
  }
  faces->InitPointToFaceGraph(info);
  std::optional<CFaceNormals> own;
  CFaceNormals& normals = shared ? *shared : own.emplace(*faces, info);
  if (angle == 0) angle = 1.7453292519943294e-6;
  const double c = std::cos(angle);
  JudgePoints(n, normals, [&](int i, auto normal) {
    int count = 0;
    const int* around = faces->GetFacesConnectedToPoint(i, count);
    bool coplanar = count >= 2;
    if (coplanar) {
      C3DTVector<float> m, v;
      if (!normal(around[0], m)) return -1;
      for (int k = 1; k < count && coplanar; ++k) {
        if (!normal(around[k], v)) return -1;
        const double len = std::sqrt(Dot(v, v) * Dot(m, m));
        const double cosine = len < 1e-15 ? 0.0 : std::clamp(Dot(v, m) / len, -1.0, 1.0);
        if (c > cosine) coplanar = false;
      }
    }
    p[i].SetFlag(POINT_COPLANAR_FACES, coplanar);
    return coplanar ? 1 : 0;
  });
}

unsigned int C3DPointList::Set2DCornerPointsStatus(
    CAssociationMap<C3DEdge, int, unsigned short, CSimpleCollection>& edgeToFaces, double angle) {
  return Set2DCornerPointsStatus(static_cast<const CEdgeToFaceGraph&>(edgeToFaces), angle);
}

unsigned int C3DPointList::Set2DCornerPointsStatus(const CEdgeToFaceGraph& edgeToFaces, double angle) {
  SetPointsFlags(POINT_2D_CORNER, false);
  const unsigned int edges = edgeToFaces.GetCount();
  if (edges == 0) return 0;
  const int n = GetSize();
  const auto p = Records();
  // One border neighbour per point, the latest one met.
  CIntMap neighbour;
  neighbour.InitHashTable(edges / 100);
  const double c = std::cos(angle);
  unsigned int corners = 0;
  // The test at point a between its new border neighbour b and its last y.
  auto test = [&](int a, int b) {
    int y;
    if (!neighbour.Find(a, y)) return;
    const C3DTVector<double> u = UnitDifference(p[a], p[b]), v = UnitDifference(p[a], p[y]);
    if (c >= std::fabs(u.x * v.x + u.y * v.y + u.z * v.z)) {
      (*this)[a]->SetFlag(POINT_2D_CORNER, true);
      ++corners;
    }
  };
  for (unsigned int e = 0; e < edges; ++e) {
    unsigned int count;
    edgeToFaces.GetFaces(e, count);
    if (count != 1) continue;
    const C3DEdge& edge = edgeToFaces.GetEdge(e);
    const int a = edge.first, b = edge.second;
    if (a < 0 || b < 0 || a >= n || b >= n) continue;
    test(a, b);
    test(b, a);
    neighbour.Insert(a, b);
    neighbour.Insert(b, a);
  }
  return corners;
}

unsigned int C3DPointList::Set3DCornerPointsStatus(CFaceList* faces, double angle, CFaceNormals* shared) {
  if (!faces) return 0;
  SetPointsFlags(POINT_3D_CORNER, false);
  const unsigned int faceCount = faces->GetSize();
  if (faceCount == 0) return 0;
  const int n = GetSize();
  CGeomInfo info(faces, this);
  faces->InitPointToFaceGraph(&info);
  std::optional<CFaceNormals> own;
  CFaceNormals& normals = shared ? *shared : own.emplace(*faces, &info);
  // A point is judged against the first live face that holds it. Skipped
  // faces take no part in any geometric query: they neither judge a point
  // nor are judged (the point graph leaves them out as well).
  constexpr uint32_t kNoFace = 0xFFFFFFFFu;
  CGraphArray<uint32_t> first(static_cast<size_t>(n), kNoFace);
  OMPForBlocks(static_cast<int>(faceCount), kTeamBlock, kTeamItems, [&](int begin, int end) {
    for (unsigned int f = unsigned(begin); f < unsigned(end); ++f) {
      if (faces->IsFaceSkipped(f)) continue;
      int size = 0;
      const int* corner = faces->GetIndexes(f, size);
      for (int k = 0; k < size; ++k) {
        const int i = corner[k];
        if (i < 0 || i >= n) continue;
        // The smallest face wins whichever block gets there first.
        std::atomic_ref<uint32_t> slot(first[size_t(i)]);
        uint32_t held = slot.load(std::memory_order_relaxed);
        while (f < held && !slot.compare_exchange_weak(held, f, std::memory_order_relaxed)) {
        }
      }
    }
  });
  const double c = std::cos(angle);
  const auto p = Records();
  const unsigned int corners = JudgePoints(n, normals, [&](int i, auto normal) {
    if (first[size_t(i)] == kNoFace) return 0;
    C3DTVector<float> nf, v;
    if (!normal(static_cast<int>(first[size_t(i)]), nf)) return -1;
    int count = 0;
    const int* around = faces->GetFacesConnectedToPoint(i, count);
    for (int j = 0; j < count; ++j) {
      if (!normal(around[j], v)) return -1;
      if (c > Dot(v, nf)) {
        p[i].SetFlag(POINT_3D_CORNER, true);
        return 1;
      }
    }
    return 0;
  });
  faces->DeletePointToFaceGraph();
  return corners;
}
