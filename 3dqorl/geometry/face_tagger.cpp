// Face tagging: the breadth-first walk of CFaceList::TagFaces and the base
// tagger.
#include "3dqorl/geometry/face_tagger.h"

#include <vector>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "qorltools/runtime/bit_array.h"

// Splits a face list into groups by a breadth-first walk in which the tagger picks the neighbours
// that join. TagFaces fills the tagger's pointers, builds the point or edge graph, grows one group
// from each face still unplaced, hands it to ProcessGroup and drops the graph at the end. The base
// hooks accept everything, so a derived tagger has to supply just ProcessGroup.
CFaceTagger::~CFaceTagger() {}

bool CFaceTagger::InitProcess(CGeomInfo*) { return true; }

void CFaceTagger::EndProcess(unsigned int) {}

void CFaceTagger::BeginNewGroup(unsigned int, unsigned int) {}

bool CFaceTagger::BelongToGroup(unsigned int, unsigned int, int*, unsigned int) { return true; }

bool CFaceTagger::BelongToGroup(unsigned int, C3DEdge&, int*, unsigned int) { return true; }

unsigned int CFaceList::TagFaces(CGeomInfo* info, CFaceTagger& tagger, bool byEdges) {
  if (info == nullptr) return 0;
  // Set before InitProcess, so that the tagger's getters already work there.
  tagger.m_info = info;
  tagger.m_points = info->GetSrcPointList(false);
  tagger.m_faces = info->GetSrcFaceList(false);
  if (!tagger.InitProcess(info)) return 0;

  if (byEdges)
    InitEdgeToFaceGraph(info);
  else
    InitPointToFaceGraph(info);

  const unsigned int faceCount = GetSize();
  CBitArray placed;
  placed.SetSize(faceCount, false);
  std::vector<int> group;
  group.reserve(1024);
  std::vector<int> candidates;
  candidates.reserve(10);
  // First-in first-out: faces are taken from head on; a face may wait more
  // than once and is dropped when it comes up already placed.
  std::vector<int> queue;
  queue.reserve(3);

  unsigned int groups = 0;
  for (unsigned int s = 0; s < faceCount; ++s) {
    if (placed.GetAt(s)) continue;
    if (IsFaceSkipped(s)) {
      // A skipped face never seeds a group and uses up no number: if face 0 is skipped, face 1
      // starts group 0.
      placed.SetAt(s, true);
      continue;
    }
    tagger.BeginNewGroup(groups, s);
    group.clear();
    queue.clear();
    queue.push_back(static_cast<int>(s));
    // The queue grows inside the loop, so its size is read anew each round and entries are reached
    // by index, which survives reallocation.
    for (size_t head = 0; head < queue.size(); ++head) {
      const unsigned int f = static_cast<unsigned int>(queue[head]);
      if (placed.GetAt(f) || IsFaceSkipped(f)) continue;
      int n = 0;
      const int* c = GetIndexes(f, n);
      for (int k = 0; k < n; ++k) {
        // The last corner pairs with the first: with n = 3, k = 2 gives the side c[2], c[0].
        C3DEdge side(c[k], c[k + 1 == n ? 0 : k + 1]);
        int around = 0;
        const int* neighbours =
            byEdges ? GetFacesConnectedToEdge(side, around) : GetFacesConnectedToPoint(c[k], around);
        candidates.clear();
        // f is marked placed only after its corners are done, so it must be excluded by name here.
        for (int i = 0; i < around; ++i)
          if (neighbours[i] != static_cast<int>(f) && !placed.GetAt(static_cast<unsigned int>(neighbours[i])))
            candidates.push_back(neighbours[i]);
        if (candidates.empty()) continue;
        const unsigned int count = static_cast<unsigned int>(candidates.size());
        const bool accepted =
            byEdges ? tagger.BelongToGroup(f, side, candidates.data(), count)
                    : tagger.BelongToGroup(f, static_cast<unsigned int>(c[k]), candidates.data(), count);
        if (!accepted) continue;
        for (int candidate : candidates)
          if (candidate != -1) queue.push_back(candidate);
      }
      group.push_back(static_cast<int>(f));
      placed.SetAt(f, true);
    }
    tagger.ProcessGroup(group.data(), static_cast<int>(group.size()));
    ++groups;
  }

  tagger.EndProcess(groups);
  if (byEdges)
    DeleteEdgeToFaceGraph();
  else
    DeletePointToFaceGraph();
  return groups;
}
