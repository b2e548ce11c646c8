// Splitting of large objects into pieces under a point limit, and the grid
// colouring that shows the cells of a regular grid over each object.
#include "3dqorl/scene/scene_slicing.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "3dqorl/geometry/point_grid.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/log_file.h"

namespace {

// Every node showing a polygon object, curve or patch, depth first; the
// first node whose object is not processed yet, or null.
C3DSceneNode* NextUnprocessed(C3DScene* scene, CSliceSceneData& data) {
  // The walk starts at the scene's first node on each call and keeps no position between calls, so
  // the caller may add or remove nodes in between. The caller must record the returned node's
  // object id before asking again, or the same node comes back.
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    if (node->GetGeomObject() == nullptr) continue;
    if (!data.IsProcessed(node->GetObjectID())) return node;
  }
  return nullptr;
}

// Adds a vertex-colour channel to the object whose point list is a palette with one colour per
// grid cell, and whose face corners index that palette by the cell each corner's point falls in.
// An object without points or faces gets no channel.
void ColourGrid(C3DGeomObject* object, unsigned int cx, unsigned int cy, unsigned int cz) {
  C3DPointList* points = object->GetPointList();
  C3DFaceList* faces = object->GetFaceList();
  if (points == nullptr || faces == nullptr) return;

  auto* channel = new CVCChannel();
  const unsigned int id = object->AddChannel(channel, kNoChannelID);
  object->SetGlobalVCChannel(id, 1.0f);

  CPointList& colours = *channel->GetPointList();
  const unsigned long long cells = static_cast<unsigned long long>(cx) * cy * cz;
  // Ten cells per axis give 1001 entries, of which 0 to 999 stand for cells; no corner refers to
  // the last one.
  colours.SetSize(int(cells + 1));
  for (unsigned int k = 0; k < cz; ++k)
    for (unsigned int j = 0; j < cy; ++j)
      for (unsigned int i = 0; i < cx; ++i) {
        // Each axis drives one colour component, in integer steps from just above 128 up to 255.
        // With cx = 10, i = 0 gives 127 / 10 + 128 = 140 and i = 9 gives 127 + 128 = 255, so
        // neighbouring cells differ while no component gets dark.
        const CRGBColor c(int(127 * (i + 1) / cx + 128), int(127 * (j + 1) / cy + 128), int(127 * (k + 1) / cz + 128));
        *static_cast<CVCPoint*>(colours.ElementAt(int(i + (j + k * cy) * cx))) = CVCPoint(c);
      }

  CFaceList& list = *channel->GetFaceList();
  const unsigned int faceCount = faces->GetSize();
  // The channel's faces run parallel to the object's: face f here has the same corner count and
  // corner order as face f there, which is why invalid faces are flagged below rather than left
  // out.
  list.SetSize(int(faceCount));
  std::unique_ptr<C3DPointGridMap> grid(InitSlicerMap(*points, false, cx, cy, cz, 0, false));
  const int pointCount = points->GetSize();
  for (unsigned int f = 0; f < faceCount; ++f) {
    if (faces->IsFaceFlagSet(f, FACE_INVALID)) {
      list.SetFaceFlag(f, FACE_INVALID, true);
      continue;
    }
    int n = 0;
    const int* corners = faces->GetIndexes(f, n);
    int* out = list.SetFaceSize(f, n);
    list.SetFaceFlag(f, FACE_INVALID, n < 3);
    for (int c = 0; c < n; ++c) {
      // The index is checked before it is used to read the point on the next line.
      if (corners[c] < 0 || corners[c] >= pointCount) XThrowException<CXInvalidArgException>();
      const C3DTPoint<int> cell = grid->GetCell(*(*points)[corners[c]]);
      // Points on the far side of the box belong to the last cell.
      const unsigned int i = unsigned(std::clamp(cell.x, 0, int(cx) - 1));
      const unsigned int j = unsigned(std::clamp(cell.y, 0, int(cy) - 1));
      const unsigned int k = unsigned(std::clamp(cell.z, 0, int(cz) - 1));
      // This must be the same formula that filled the palette, x running fastest, then y, then z.
      // In a 10 by 10 by 10 grid, cell (2, 3, 1) is 2 + (3 + 1 * 10) * 10 = 132.
      out[c] = int(i + (j + k * cy) * cx);
    }
  }
  object->Invalidate(0x10, true);
}

}  // namespace

CSliceSceneData::CSliceSceneData(C3DScene* scene, unsigned int limit) : m_scene(scene), m_limit(limit) {}

CSliceSceneData::~CSliceSceneData() = default;

bool CSliceSceneData::IsProcessed(unsigned long long id) const {
  return std::binary_search(m_processed.begin(), m_processed.end(), id);
}

void CSliceSceneData::SetProcessed(unsigned long long id) {
  // Inserting at the lower bound keeps the ids sorted and free of duplicates, which the binary
  // search in IsProcessed depends on.
  auto at = std::lower_bound(m_processed.begin(), m_processed.end(), id);
  if (at == m_processed.end() || *at != id) m_processed.insert(at, id);
}

unsigned int CSliceSceneData::GetFacePiece(unsigned int face) {
  int n = 0;
  const int* corners = m_sourceObject->GetFaceList()->GetIndexes(face, n);
  auto piece = [&](int c) {
    if (corners[c] < 0 || size_t(corners[c]) >= m_pointPieces.size()) XThrowException<CXInvalidArgException>();
    return m_pointPieces[size_t(corners[c])];
  };
  // Triangles are settled without the histogram. Corners in pieces 4, 7, 7 give 7; corners in 4,
  // 7, 9 have no majority and give 4, the first corner's piece.
  if (n == 3) {
    const unsigned int a = piece(0), b = piece(1), c = piece(2);
    if (a == b || a == c) return a;
    return b == c ? b : a;
  }
  // Larger faces are counted piece by piece in a member vector, whose storage is reused from face
  // to face. The face needs at least one corner, since the result is read from the first entry;
  // SplitObject passes over empty faces for that reason.
  m_histogram.clear();
  for (int c = 0; c < n; ++c) {
    const unsigned int p = piece(c);
    auto it = std::find_if(m_histogram.begin(), m_histogram.end(), [p](const auto& e) { return e.first == p; });
    if (it == m_histogram.end())
      m_histogram.emplace_back(p, 1u);
    else
      ++it->second;
  }
  // The most corners; the piece met first wins a tie.
  auto best = m_histogram.begin();
  // The strict comparison is what lets the earlier piece win: corners in 2, 5, 5, 2 count two each
  // and give 2.
  for (auto it = m_histogram.begin(); it != m_histogram.end(); ++it)
    if (it->second > best->second) best = it;
  return best->first;
}

unsigned int CSliceSceneData::CountFacePoints(const unsigned int* faces, unsigned int count) const {
  std::unordered_set<int> seen;
  // Only a starting size for the set: the limit, held between 5 and 1048576 so that a huge limit
  // does not reserve a huge table.
  seen.reserve(std::max(5u, std::min(m_limit, 1u << 20)));
  const C3DFaceList* list = m_sourceObject->GetFaceList();
  for (unsigned int i = 0; i < count; ++i) {
    if (faces[i] >= list->GetSize()) XThrowException<CXInvalidArgException>();
    int n = 0;
    const int* corners = list->GetIndexes(faces[i], n);
    seen.insert(corners, corners + n);
  }
  return unsigned(seen.size());
}

C3DSceneNode* CSliceSceneData::AddPieceNode(const unsigned int* faces, unsigned int count, unsigned int n) {
  C3DObject* piece = m_sourceObject->SubObject(faces, count);
  if (piece == nullptr) return nullptr;
  auto* node = new C3DSceneNode(piece);
  node->Inherit(*m_sourceNode);
  CXTString<wchar_t> name;
  name.Format(L"%s-%d", static_cast<const wchar_t*>(m_sourceNode->GetName()), int(n));
  node->SetName(name);
  m_pieceNodes.Add(node);
  m_scene->AddNode(m_sourceNode->GetParentNode(), node, false);
  // A piece may still hold more points than the limit, when it could not be split further.
  // Recording it as processed stops the restarted walk in SliceScene from splitting it again.
  SetProcessed(node->GetObjectID());
  return node;
}

void CSliceSceneData::ReplaceSourceNodes() {
  // Runs after the AddPieceNode calls, since the other nodes receive instances of what
  // m_pieceNodes holds. Nodes are only queued here; SliceScene removes them once SplitObject has
  // returned, so their parents can still be read below.
  SetProcessed(m_sourceObject->GetObjectID());
  m_nodesToRemove.Add(m_sourceNode);
  if (!m_sourceObject->IsInstanciated()) return;
  C3DNodeArray instances;
  m_scene->GetInstancesByID(nullptr, m_sourceNode, instances, true);
  for (int i = 0; i < instances.GetSize(); ++i) {
    C3DSceneNode* other = instances[i];
    // The source node is already queued and its parent already has the pieces themselves; without
    // this test it would be queued twice and get a second set.
    if (other == m_sourceNode) continue;
    for (int k = 0; k < m_pieceNodes.GetSize(); ++k) {
      C3DSceneNode* pieceNode = m_pieceNodes[k];
      auto* copy = new C3DSceneNode(C3DScene::CreateObjectInstance(pieceNode->GetBaseObject()));
      copy->Inherit(*pieceNode);
      m_scene->AddNode(other->GetParentNode(), copy, false);
    }
    m_nodesToRemove.Add(other);
  }
}

void CSliceSceneData::SplitPiece(unsigned int p, unsigned int& counter, std::vector<unsigned int>& stack) {
  // Only the piece's own points are read, so that the whole split costs
  // about n log n rather than n per piece.
  const C3DPointList& points = *m_sourceObject->GetPointList();
  // The list is moved out because m_piecePoints grows below and may move its elements. Number p is
  // then retired: both halves get fresh numbers and p's entry stays empty.
  std::vector<unsigned int> members = std::move(m_piecePoints[p]);
  m_piecePoints[p].clear();
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (size_t k = 0; k < members.size(); ++k) {
    const C3DTPoint<float>& q = *points[int(members[k])];
    const double c[3] = {q.x, q.y, q.z};
    for (int a = 0; a < 3; ++a) {
      if (k == 0 || c[a] < lo[a]) lo[a] = c[a];
      if (k == 0 || c[a] > hi[a]) hi[a] = c[a];
    }
  }
  const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
  if (dx == 0 && dy == 0 && dz == 0) {
    // All its points lie at one place: no halving can part them.
    m_piecePoints[p] = std::move(members);
    m_settled[p] = true;
    if (IsLogFileEnabled()) WriteToLogFile("SliceScene: piece of coincident points kept whole\n");
    return;
  }
  int axis;
  if (dx > dy)
    axis = (dx > dz) ? 0 : 2;
  else
    axis = (dy > dz) ? 1 : 2;
  // Two cells along the axis, each a little over half the extent, from the
  // box's minimum.
  const double edge = (hi[axis] - lo[axis]) * 2.01 / 2 / 2;
  std::vector<unsigned int> halves[2];
  for (unsigned int i : members) {
    const C3DTPoint<float>& q = *points[int(i)];
    const double c = axis == 0 ? q.x : axis == 1 ? q.y : q.z;
    halves[(c - lo[axis]) / edge >= 1.0 ? 1 : 0].push_back(i);
  }
  unsigned int made = 0, last = 0;
  for (auto& half : halves) {
    if (half.empty()) continue;
    last = ++counter;
    ++made;
    m_settled.resize(size_t(counter) + 1, false);
    for (unsigned int i : half) m_pointPieces[i] = last;
    // The size has to be tested before the list is moved into m_piecePoints two lines down, which
    // leaves half empty.
    if (half.size() > m_limit) stack.push_back(last);
    m_piecePoints.resize(size_t(counter) + 1);
    m_piecePoints[last] = std::move(half);
  }
  // One half took every point, as happens when the extent is NaN and each comparison with it is
  // false. Halving again would give the same result without end, so the new number is marked
  // settled and taken off the stack.
  if (made == 1) {
    // The halving moved no point: accept the piece as it is.
    m_settled[last] = true;
    if (!stack.empty() && stack.back() == last) stack.pop_back();
    if (IsLogFileEnabled()) WriteToLogFile("SliceScene: piece that cannot be halved kept whole\n");
  }
}

// Works in rounds: halve the queued point pieces, assign each face to a piece, then queue the
// pieces whose faces touch too many points. Every queued piece is either settled or halved, so the
// rounds come to an end, and only then are nodes added to the scene.
void CSliceSceneData::SplitObject(C3DSceneNode* node) {
  m_sourceNode = node;
  m_sourceObject = node->GetGeomObject();
  m_nodesToRemove.SetSize(0);
  m_pieceNodes.SetSize(0);
  const unsigned int pointCount = m_sourceObject->GetPointNbr();
  const unsigned int faceCount = m_sourceObject->GetFaceNbr();
  m_pointPieces.assign(pointCount, 0u);
  m_settled.assign(1, false);
  m_piecePoints.assign(1, {});
  m_piecePoints[0].resize(pointCount);
  for (unsigned int i = 0; i < pointCount; ++i) m_piecePoints[0][i] = i;
  unsigned int counter = 0;
  std::vector<unsigned int> stack{0};

  std::vector<unsigned int> facePieces(faceCount);
  std::vector<std::vector<unsigned int>> pieceFaces;  // faces of each piece number
  for (;;) {
    while (!stack.empty()) {
      const unsigned int p = stack.back();
      stack.pop_back();
      SplitPiece(p, counter, stack);
    }
    // Face assignment: piece numbers in order of first use.
    std::vector<unsigned int> number(size_t(counter) + 1, ~0u), pieceIds;
    // Faces are assigned afresh in each round, because a split changes the piece numbers of the
    // points and with them the majority of any face.
    pieceFaces.clear();
    for (unsigned int f = 0; f < faceCount; ++f) {
      if (m_sourceObject->GetFaceList()->GetFaceSize(f) == 0) continue;  // no piece
      const unsigned int p = GetFacePiece(f);
      if (number[p] == ~0u) {
        number[p] = unsigned(pieceFaces.size());
        pieceFaces.emplace_back();
        pieceIds.push_back(p);
      }
      pieceFaces[number[p]].push_back(f);
    }
    // Pieces whose faces reach too many points are split again.
    for (size_t k = 0; k < pieceFaces.size(); ++k)
      if (!m_settled[pieceIds[k]] &&
          CountFacePoints(pieceFaces[k].data(), unsigned(pieceFaces[k].size())) > m_limit)
        stack.push_back(pieceIds[k]);
    if (stack.empty()) break;
  }
  for (size_t k = 0; k < pieceFaces.size(); ++k)
    AddPieceNode(pieceFaces[k].data(), unsigned(pieceFaces[k].size()), unsigned(k));
  ReplaceSourceNodes();
}

bool SliceScene(const CCustomData& parameters, C3DScene* scene) {
  if (scene == nullptr) return false;
  unsigned int mode = 0;
  parameters.GetUInt(FCC("MODE"), mode, 0);
  if (mode == 1) {
    unsigned int cx = 10, cy = 10, cz = 10;
    parameters.GetUInt(FCC("X   "), cx, 10);
    parameters.GetUInt(FCC("Y   "), cy, 10);
    parameters.GetUInt(FCC("Z   "), cz, 10);
    cx = std::max(cx, 1u), cy = std::max(cy, 1u), cz = std::max(cz, 1u);
    // The colour table holds one entry per cell.
    if (static_cast<unsigned long long>(cx) * cy * cz >= 0x7FFFFFFFull) XThrowException<CXInvalidArgException>();
    // The limit plays no part in this mode; the object serves only to remember which ids have been
    // coloured.
    CSliceSceneData walk(scene, 0);
    while (C3DSceneNode* node = NextUnprocessed(scene, walk)) {
      walk.SetProcessed(node->GetObjectID());
      ColourGrid(node->GetGeomObject(), cx, cy, cz);
    }
    return true;
  }
  if (mode != 0) return false;

  unsigned int limit = 65535;
  parameters.GetUInt(FCC("VERT"), limit, 65535);
  bool any = false;
  {
    C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      const C3DGeomObject* object = node->GetGeomObject();
      if (object != nullptr && object->GetPointNbr() > limit) {
        any = true;
        break;
      }
    }
  }
  // This scan comes before the first change to the scene, so that a false return leaves it as it
  // was. An object with exactly the limit's number of points does not count as too large.
  if (!any) return false;

  scene->MakeGroupForChilds(scene->GetRoot());
  CSliceSceneData data(scene, limit);
  // The walk starts again after each split: the split removes nodes, and
  // the objects already handled are passed over.
  while (C3DSceneNode* node = NextUnprocessed(scene, data)) {
    C3DGeomObject* object = node->GetGeomObject();
    if (object->GetPointList() == nullptr || object->GetFaceList() == nullptr ||
        object->GetPointNbr() <= limit) {
      // Objects that need no split must be recorded as well, or NextUnprocessed would return the
      // same node for ever.
      data.SetProcessed(node->GetObjectID());
      continue;
    }
    data.SplitObject(node);
    // The list belongs to data and is emptied by the next SplitObject, so the nodes are removed
    // before the walk goes on.
    const C3DNodeArray& remove = data.GetNodesToRemove();
    for (int i = 0; i < remove.GetSize(); ++i) scene->RemoveNode(remove[i], true);
  }
  return true;
}
