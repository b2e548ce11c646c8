// Merging coplanar faces: groups of edge-connected faces of one plane, one
// material and no channel seam grown breadth-first from a seed face, each
// group's outline traced into loops and a group with one clean outline loop
// written as a single polygon; other groups are copied face by face. The
// channels' pairs and seam tests come from the object model's hooks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/object_hooks.h"
#include "3dqorl/geometry/point_list.h"
#include "qorltools/runtime/bit_array.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/progress.h"

namespace {

// The outline graph of one group: for each point on the group's border its
// neighbours along border edges, in the order they were entered. Points are
// found through a hash map into a pool of neighbour lists reused from group
// to group.
class OutlineGraph {
 public:
  void Clear() {
    m_slots.Clear();
    m_used = 0;
  }
  void AddEdge(int p, int q) {
    Neighbours(p).push_back(q);
    Neighbours(q).push_back(p);
  }
  bool IsEmpty() const { return m_slots.GetCount() == 0; }
  // The first point of the graph in table order.
  int FirstPoint() const {
    unsigned int pos = m_slots.GetFirst();
    int point = 0, slot = 0;
    m_slots.GetNext(pos, point, slot);
    return point;
  }
  // The first neighbour of point, -1 when point is not in the graph.
  int FirstNeighbour(int point) const {
    const int* slot = m_slots.Find(point);
    return slot ? m_pool[unsigned(*slot)].front() : -1;
  }
  // Removes the edge from both neighbour lists; a point left without
  // neighbours leaves the graph.
  void RemoveEdge(int p, int q) {
    RemoveNeighbour(p, q);
    RemoveNeighbour(q, p);
  }

 private:
  std::vector<int>& Neighbours(int point) {
    int* slot = m_slots.Find(point);
    if (slot != nullptr) return m_pool[unsigned(*slot)];
    if (m_used == m_pool.size()) m_pool.emplace_back();
    m_pool[m_used].clear();
    m_slots.Insert(point, int(m_used));
    return m_pool[m_used++];
  }
  void RemoveNeighbour(int point, int neighbour) {
    int* slot = m_slots.Find(point);
    if (slot == nullptr) return;
    std::vector<int>& list = m_pool[unsigned(*slot)];
    auto it = std::find(list.begin(), list.end(), neighbour);
    if (it != list.end()) list.erase(it);
    if (list.empty()) m_slots.Remove(point);
  }

  CHashMap<int, const int&, int> m_slots;
  std::vector<std::vector<int>> m_pool;
  size_t m_used = 0;
};

// Keeps the references on the source list's graphs for the call.
class GraphReferences {
 public:
  GraphReferences(CFaceList& list, const CGeomInfo* info) : m_list(list) {
    m_list.InitPointToFaceGraph(info);
    m_list.InitEdgeToFaceGraph(info);
  }
  ~GraphReferences() {
    m_list.DeleteEdgeToFaceGraph();
    m_list.DeletePointToFaceGraph();
  }
  GraphReferences(const GraphReferences&) = delete;
  GraphReferences& operator=(const GraphReferences&) = delete;

 private:
  CFaceList& m_list;
};

// Same corner set: a face that repeats the corners of another one.
bool RepeatsCorners(const CFaceList& list, int f, int g) {
  int nf = 0, ng = 0;
  const int* cf = list.GetIndexes(unsigned(f), nf);
  const int* cg = list.GetIndexes(unsigned(g), ng);
  if (nf != ng || nf == 0) return false;
  for (int k = 0; k < nf; ++k)
    if (std::find(cg, cg + ng, cf[k]) == cg + ng) return false;
  return true;
}

}  // namespace

int C3DFaceList::MergeCoplanarFaces(const CGeomInfo* constInfo, double angle) {
  // ---- the bundle: every part present and fitting, checked before any change
  CGeomInfo* info = const_cast<CGeomInfo*>(constInfo);
  if (info == nullptr) XThrowException<CXInvalidArgException>();
  C3DPointList* points = info->GetSrc3DPointList(false);
  C3DFaceList* destination = info->GetDst3DFaceList(false);
  CDependentChannels* sourceChannels = info->GetSrcChannels(false);
  CDependentChannels* destinationChannels = info->GetDstChannels(false);
  if (points == nullptr || destination == nullptr || destination == this || sourceChannels == nullptr ||
      destinationChannels == nullptr || info->GetSrcFaceList(false) != this ||
      !CheckIndexes(unsigned(points->GetSize())))
    XThrowException<CXInvalidArgException>();
  const unsigned int faceCount = GetSize();
  const CGeometryObjectHooks& hooks = GetGeometryObjectHooks();
  if (hooks.mergeChannels == nullptr || hooks.isSeam == nullptr) XThrowException<CXInvalidArgException>();
  std::vector<CMergeChannel> channels;
  hooks.mergeChannels(*sourceChannels, *destinationChannels, faceCount, channels);

  // ---- preparation
  destination->Inherit(*this);
  destination->SetSize(*this, -1);
  CBitArray processed;
  processed.SetSize(faceCount, false);

  ProcessProgressInfo progress;
  {
    CXSingleLock hold(&progress.lock, true);
    progress.title = L"Merging...";
    progress.text = L"Merging coplanar  faces";
    progress.minimum = 0;
    progress.maximum = 100;
    progress.position = 0;
  }
  progressCallCallback(PROGRESS_START | PROGRESS_POSITION | PROGRESS_RANGE | PROGRESS_TEXT, progress);

  GraphReferences graphs(*this, info);
  points->SetBorderPointsStatus(GetEdgeGraph(), false);

  for (CMergeChannel& pair : channels) {
    CPointList* values = pair.sourceValues;
    if (values != nullptr && pair.destinationValues != values) *pair.destinationValues = *values;
    if (pair.sourceFaces != nullptr) {
      pair.destinationFaces->Inherit(*pair.sourceFaces);
      pair.destinationFaces->SetSize(*pair.sourceFaces, -1);
    }
  }
  // Only channels with face lists take part from here on.
  channels.erase(
      std::remove_if(channels.begin(), channels.end(), [](const CMergeChannel& p) { return p.sourceFaces == nullptr; }),
      channels.end());

  const double cosLimit = std::cos(angle) - 1e-6;

  // The face normals, one unit vector per face.
  std::vector<C3DTVector<float>> normals(faceCount);
  {
    C3DFace face;
    for (unsigned int f = 0; f < faceCount; ++f)
      if (GetFace(f, face) && !face.IsSkipped()) face.GetNormal(info, normals[f], true);
  }

  // ---- working data of the groups, reused from group to group
  std::vector<int> queue;
  queue.reserve(3);
  CHashTable<int> group;
  CEdgeToFaceGraph border;
  OutlineGraph outline;
  CHashMap<int, const int&, int> pointFace;
  CFaceGraphHelper helper;
  std::vector<int> loop;
  std::vector<int> corners;
  std::vector<int> repeats;
  C3DFace view;

  unsigned int written = 0;
  int lastPercent = -1;
  bool cancelled = false;

  // The seam test of every channel with a face list on edge (a, b listed
  // by the edge graph).
  auto isSeam = [&](const C3DEdge& edge, int a, int b) {
    for (const CMergeChannel& pair : channels)
      if (hooks.isSeam(info, pair, edge, a, b)) return true;
    return false;
  };

  auto copyGroup = [&]() {
    for (unsigned int pos = group.GetFirst(); pos != kHashEndPosition;) {
      const unsigned int f = unsigned(group.GetNext(pos));
      destination->CopyFace(written, f, *this, false);
      for (const CMergeChannel& pair : channels) pair.destinationFaces->CopyFace(written, f, *pair.sourceFaces, false);
      ++written;
    }
  };

  for (unsigned int l = 0; l < faceCount && !cancelled; ++l) {
    // Progress at each new percent; a cancel answer stops the grouping.
    const int percent = int(uint64_t(l) * 100 / faceCount);
    if (percent != lastPercent) {
      lastPercent = percent;
      {
        CXSingleLock hold(&progress.lock, true);
        progress.position = percent;
      }
      progressCallCallback(PROGRESS_POSITION, progress);
      if (progressCallCallback(PROGRESS_POSITION | PROGRESS_CANCEL, progress)) {
        cancelled = true;
        break;
      }
    }
    if (IsFaceFlagSet(l, FACE_INVALID)) {
      processed.SetAt(l, true);
      continue;
    }
    if (processed.GetAt(l)) continue;

    // ---- breadth-first growth from the seed
    if (group.GetHashTableSize() > 1024)
      group.Free();
    else
      group.Clear();
    queue.clear();
    group.Insert(int(l));
    queue.push_back(int(l));
    for (size_t head = 0; head < queue.size(); ++head) {
      const int v = queue[head];
      if (processed.GetAt(unsigned(v))) continue;
      const unsigned int material = GetFaceMaterial(unsigned(v));
      int n = 0;
      const int* c = GetIndexes(unsigned(v), n);
      for (int k = 0; k < n; ++k) {
        const C3DEdge edge(c[k], c[k + 1 == n ? 0 : k + 1]);
        int count = 0;
        const int* around = GetFacesConnectedToEdge(edge, count);
        if (count < 2) continue;
        int neighbour = -1;
        int a = around[0], b = count > 1 ? around[1] : -1;
        if (count == 2) {
          neighbour = around[0] != v ? around[0] : around[1];
        } else {
          // Faces that repeat the corners of v are dropped; the edge is
          // crossed when exactly one other face remains.
          repeats.clear();
          for (int i = 0; i < count; ++i) {
            const int f = around[i];
            if (f == v) continue;
            if (RepeatsCorners(*this, v, f)) {
              if (!group.IsFound(f)) processed.SetAt(unsigned(f), true);
            } else {
              repeats.push_back(f);
            }
          }
          if (repeats.size() != 1) continue;
          neighbour = repeats[0];
          a = std::min(v, neighbour);
          b = std::max(v, neighbour);
        }
        if (processed.GetAt(unsigned(neighbour)) || group.IsFound(neighbour)) continue;
        if (GetFaceMaterial(unsigned(neighbour)) != material) continue;
        if (double(normals[unsigned(neighbour)] * normals[unsigned(v)]) < cosLimit) continue;
        // Step by step within the angle, a group could bend round a whole
        // smooth surface: every face stays within it of the seed's plane.
        if (double(normals[unsigned(neighbour)] * normals[l]) < cosLimit) continue;
        if (isSeam(edge, a, b)) continue;
        queue.push_back(neighbour);
        group.Insert(neighbour);
      }
      processed.SetAt(unsigned(v), true);
    }

    if (group.GetCount() == 1) {
      copyGroup();
      continue;
    }

    // ---- outline of the group
    GetEdgesOnBorder(border, group);
    outline.Clear();
    pointFace.Clear();
    for (unsigned int i = 0; i < border.GetCount(); ++i) {
      const C3DEdge& edge = border.GetEdge(i);
      unsigned int count = 0;
      const int* faces = border.GetFaces(i, count);
      outline.AddEdge(edge.first, edge.second);
      pointFace.Insert(edge.first, faces[0]);
      pointFace.Insert(edge.second, faces[0]);
    }
    // Traced into loops; only a single loop is kept, more make the group
    // unfit for merging.
    int loops = 0;
    bool broken = false;
    loop.clear();
    while (!outline.IsEmpty() && loops < 2) {
      const int start = outline.FirstPoint();
      loop.clear();
      loop.push_back(start);
      ++loops;
      int current = start;
      for (;;) {
        const int next = outline.FirstNeighbour(current);
        if (next < 0) {
          // A dead end: the outline is not a closed loop.
          broken = true;
          break;
        }
        if (next == start && loop.size() > 1) {
          outline.RemoveEdge(current, start);
          break;
        }
        outline.RemoveEdge(current, next);
        loop.push_back(next);
        current = next;
      }
      if (broken) break;
    }
    // A group without an outline (a closed surface) has nothing to bound
    // a polygon with: it is kept as it is.
    bool acceptable = !broken && loops == 1 && loop.size() >= 3;
    for (size_t i = 0; acceptable && i < loop.size(); ++i)
      acceptable = IsPointNeighbourg(helper, loop[i], loop[(i + 1) % loop.size()]);
    if (!acceptable) {
      copyGroup();
      continue;
    }

    // ---- the group merged into one polygon
    corners.clear();
    const C3DPointList& p = *points;
    const size_t m = loop.size();
    for (size_t i = 0; i < m; ++i) {
      const C3DTPoint<float>& prev = *p[loop[(i + m - 1) % m]];
      const C3DTPoint<float>& here = *p[loop[i]];
      const C3DTPoint<float>& next = *p[loop[(i + 1) % m]];
      C3DTVector<float> u = next - prev, w = next - here;
      if (float(u.Length()) > 1e-15f) u.Normalize();
      if (float(w.Length()) > 1e-15f) w.Normalize();
      // A point exactly on the line of its neighbours is no corner.
      if (u * w == 1.0) continue;
      corners.push_back(loop[i]);
    }
    // An outline whose points all lie on one line bounds no polygon.
    if (corners.size() < 3) {
      copyGroup();
      continue;
    }
    const unsigned int o = written++;
    destination->CopyFace(o, l, *this, true);
    int* target = destination->SetFaceSize(o, int(corners.size()));
    if (target != nullptr) std::copy(corners.begin(), corners.end(), target);
    if (destination->GetFace(o, view)) {
      C3DTVector<float> merged;
      view.GetNormal(info, merged, true);
      if (merged * normals[l] < 0.0) view.Flip();
    }
    int mergedCount = 0;
    const int* mergedCorners = destination->GetIndexes(o, mergedCount);
    for (const CMergeChannel& pair : channels) {
      CFaceList& channelFaces = *pair.destinationFaces;
      int* channelCorners = channelFaces.SetFaceSize(o, mergedCount);
      channelFaces.SetFaceFlags(o, FACE_INVALID, mergedCount < 3);
      if (channelCorners == nullptr) continue;
      for (int k = 0; k < mergedCount; ++k) {
        const int point = mergedCorners[k];
        const int* face = pointFace.Find(point);
        const int position = face ? IsFaceIndex(unsigned(*face), point) : -1;
        int sourceCount = 0;
        const int* sourceCorners = face ? pair.sourceFaces->GetIndexes(unsigned(*face), sourceCount) : nullptr;
        if (face == nullptr || pair.sourceFaces->IsFaceFlagSet(unsigned(*face), FACE_UNDEFINED) || position < 0 ||
            position >= sourceCount) {
          channelFaces.SetFaceFlags(o, FACE_UNDEFINED, true);
          break;
        }
        channelCorners[k] = sourceCorners[position];
      }
    }
  }

  if (cancelled) {
    // Nothing partial is left behind: the destination faces and the faces
    // of every destination channel go together.
    destination->RemoveAll();
    for (const CMergeChannel& pair : channels) pair.destinationFaces->RemoveAll();
    return -1;
  }

  // ---- finish
  destination->SetSize(int(written));
  destination->FreeExtra();
  for (const CMergeChannel& pair : channels) {
    pair.destinationFaces->SetSize(int(written));
    pair.destinationFaces->FreeExtra();
  }
  CGeomInfo cleaned;
  cleaned.SetPointList(points, nullptr, 0);
  cleaned.SetFaceList(destination, nullptr, 0);
  cleaned.SetChannels(destinationChannels, nullptr, 0);
  destination->Clean(&cleaned);
  return int(destination->GetSize());
}
