// Concatenation of geometric objects: one object rebuilt from the objects of
// a list of scene nodes, each placed through its node transform, the
// channels of the same id and type joined face by face. The object's
// Concatenate members reach it through the concatenation hooks.
#include <map>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/geom_object_scene.h"
#include "3dqorl/scene/scene.h"

namespace {

// Both passes of ConcatenateNodes use this one test, so a channel left out of the totals is left
// out of the copying too.
bool IsSkippedChannel(const CChannel* channel) {
  return channel == nullptr || channel->IsOneFlagSet(CHANNEL_INVALID | CHANNEL_GENERATED);
}

bool IsCurve(const C3DBaseObject& object) { return object.GetKindOf() == OBJECT_KIND_CURVE; }

// Whether the filter takes face f of object (every face without filter).
bool TakesFace(C3DConcatenateFilter* filter, C3DGeomObject& object, unsigned int f) {
  if (filter == nullptr) return true;
  C3DFace face;
  if (!object.GetFaceList()->GetFace(f, face)) return false;
  return filter->ProcessFace(&object, &face);
}

// Copies corners of source face sf into target face tf, offset by base and
// reversed with mirror, then the per-face data; face flag 0x1 below three
// corners.
void CopyFace(CFaceList& target, unsigned int tf, const CFaceList& source, unsigned int sf, int base, bool mirror) {
  int n = 0;
  const int* corners = source.GetIndexes(sf, n);
  // Corner k of the target takes corner k of the source, or corner n - 1 - k when mirrored. With
  // base 10, the corners 0, 1, 2 become 10, 11, 12, or 12, 11, 10 when mirrored. When SetFaceSize
  // gives no array, the corners are skipped but the per-face data is still copied.
  if (int* out = target.SetFaceSize(tf, n))
    for (int k = 0; k < n; ++k) out[k] = (mirror ? corners[n - 1 - k] : corners[k]) + base;
  target.GetDataChunks().CopyData(tf, sf, source.GetDataChunks());
  if (n < 3) target.SetFaceFlags(tf, FACE_INVALID, true);
}

// The determinant of the upper-left 3 x 3 part.
double Determinant3(const C4x4TMatrix<float>& matrix) {
  const auto& m = matrix.m;
  return double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
         double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
         double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
}

// Works in two passes over the nodes. The first asks the filter about the faces, adds up sizes and
// finds or creates the target channels; then the lists are emptied and sized, and the second pass
// fills them. The filter must give the same answer for a face both times, because the face lists
// are sized from the first answers. Temporary channels made on the sources are removed on both
// returns that follow the first pass.
bool ConcatenateNodes(C3DGeomObject& self, C3DScene* scene, const CXArray<C3DSceneNode*>& nodes,
                      C3DConcatenateFilter* filter) {
  C3DPointList* const ownPoints = self.GetPointList();
  C3DFaceList* const ownFaces = self.GetFaceList();
  CDependentChannels* const ownChannels = self.GetChannels();
  if (ownPoints == nullptr) return false;
  // This object among its own sources would be read while it is rebuilt.
  for (int i = 0; i < nodes.GetSize(); ++i)
    if (nodes[i] != nullptr && nodes[i]->GetBaseObject() == &self) return false;
  const bool curve = IsCurve(self);
  ownChannels->SetFlag(CHANNEL_UVW, CHANNEL_CONCATENATION_MARK, false);
  CGeomInfo ownInfo(&self);
  ownInfo.SetScene(scene);

  // The usable nodes, from the last to the first; their face chunks joined.
  std::vector<C3DSceneNode*> kept;
  size_t room = 0;
  for (int i = nodes.GetSize() - 1; i >= 0; --i) {
    C3DSceneNode* node = nodes[i];
    C3DGeomObject* object = node != nullptr ? node->GetGeomObject() : nullptr;
    if (object == nullptr || object->IsFlagSet(OBJECT_EMPTY) || IsCurve(*object) != curve) continue;
    if (ownFaces != nullptr && object->GetFaceList() != nullptr) ownFaces->AppendDataChunks(object->GetFaceList(), true);
    room += object->GetFaceNbr();
    // Inserting at the front while walking backwards leaves kept in list order: for A, B, C it
    // grows from C to B, C and then A, B, C.
    kept.insert(kept.begin(), node);
  }

  const bool materialFiltering = filter != nullptr && filter->PerformMaterialFiltering();
  if (materialFiltering && ownFaces != nullptr) {
    const FBMaterialID pair = filter->GetFBMaterialID();
    if (pair.GetBack() == pair.GetFront() || pair.GetBack() == kNoMaterial) ownFaces->RemoveBackFaceMaterials();
  }

  // First pass: the faces taken, the totals and the target channels.
  std::vector<unsigned int> corners;
  // One corner count for each face taken, in node order and then face order. The same table later
  // shapes the object's faces and those of the target channels, so one face index serves them all.
  corners.reserve(room);
  unsigned int faceTotal = 0, pointTotal = 0;
  CHashTable<unsigned int> uvwIds, vcIds;
  // The number of values each target will receive over all nodes. The second pass also uses it to
  // tell the targets of this run from the object's other channels.
  std::map<CChannel*, int> expected;
  std::vector<CChannel*> targets;
  std::vector<C3DSceneNode*> used;
  for (C3DSceneNode* node : kept) {
    C3DGeomObject* object = node->GetGeomObject();
    if (object->GetPointList() == nullptr) continue;
    unsigned int taken = 0;
    if (ownFaces != nullptr && object->GetFaceList() != nullptr) {
      for (unsigned int f = 0; f < object->GetFaceNbr(); ++f)
        if (TakesFace(filter, *object, f)) {
          corners.push_back(unsigned(object->GetFaceList()->GetFaceSize(f)));
          ++taken;
        }
      // A node whose faces are all refused adds no points or channels either. Without a face list
      // on both sides the node counts with its points alone.
      if (taken == 0) continue;
    }
    used.push_back(node);
    faceTotal += taken;
    pointTotal += object->GetPointNbr();
    ownChannels->SetFlag(CHANNEL_UVW, CHANNEL_CONCATENATION_MARK, false);

    CGeomInfo info(node, object);
    info.SetScene(scene);
    bool nodeById = false;
    if (scene != nullptr && (ownFaces == nullptr || !ownFaces->HasBackFaceMaterials())) {
      // With material filtering, only the UVW and VC channels that the front material requires are
      // joined, and nodeById turns that selection on below. If the material is not found, nodeById
      // stays false and no channel is dropped by its id.
      if (materialFiltering) {
        if (C3DMaterial* material = scene->GetMaterials().FindByID(filter->GetFBMaterialID().GetFront())) {
          material->CreateMissingUVWBackChannels(&info, CMaterialMap::MAP_NONE, CHANNEL_CONCATENATION_MARK);
          material->GetRequiredUVWChannelID(&info, uvwIds, CMaterialMap::MAP_NONE, false);
          material->GetRequiredVCChannelID(&info, vcIds, CMaterialMap::MAP_NONE, false);
          nodeById = true;
        }
      } else {
        scene->GetMaterials().CreateMissingUVWBackChannels(&info, kNoMaterialID, CMaterialMap::MAP_NONE,
                                                           CHANNEL_CONCATENATION_MARK);
      }
    }

    CDependentChannels* sources = object->GetChannels();
    for (int c = 0; c < sources->GetSize(); ++c) {
      CChannel* source = sources->GetChannelByIndex(unsigned(c));
      if (IsSkippedChannel(source)) continue;
      const unsigned int type = source->GetType();
      if (nodeById && type == CHANNEL_UVW && !uvwIds.IsFound(source->GetChannelID())) continue;
      if (nodeById && type == CHANNEL_VC && !vcIds.IsFound(source->GetChannelID())) continue;
      if (type == CHANNEL_EXPLICIT_NORMAL && ownChannels->GetChannelsNumber(CHANNEL_EXPLICIT_NORMAL, false) > 1)
        continue;
      CChannel* target = ownChannels->GetChannelByID(source->GetChannelID(), type);
      if (target == nullptr) {
        target = source->Copy(1 | 8);
        if (target == nullptr) continue;
        // A copy of a temporary channel is this object's own.
        target->SetFlag(CHANNEL_CONCATENATION_MARK, false);
        ownChannels->AddChannel(target, kNoChannelID);
      }
      if (expected.find(target) == expected.end()) targets.push_back(target);
      expected[target] += source->GetPointList() != nullptr ? source->GetPointList()->GetSize() : 0;
    }
  }

  // Nothing to build: the points and faces of this object have not been emptied yet, and the
  // temporary channels come off the sources before the return.
  if (used.empty() || (faceTotal == 0 && pointTotal == 0)) {
    for (C3DSceneNode* node : kept)
      node->GetGeomObject()->GetChannels()->RemoveChannelsByFlag(CHANNEL_CONCATENATION_MARK, CHANNEL_UVW, true, true);
    return false;
  }

  // The lists emptied and shaped for the totals.
  if (ownFaces != nullptr) {
    ownFaces->RemoveAll();
    ownFaces->SetSize(int(faceTotal), corners.data(), 0, -1);
    ownFaces->SetFacesFlags(FACE_INVALID, true);
  }
  ownPoints->RemoveAll();
  ownPoints->PreAllocate(int(pointTotal), false);
  for (CChannel* target : targets) {
    // The lists start empty because the second pass takes their current size as the offset for the
    // next node's values.
    if (CPointList* values = target->GetPointList()) {
      values->RemoveAll();
      values->PreAllocate(expected[target], false);
    }
    if (CFaceList* faces = target->GetFaceList()) {
      faces->RemoveAll();
      faces->SetSize(int(faceTotal), corners.data(), 0, -1);
      // Faces that no source fills keep these flags. If a node with 4 faces has this channel and
      // the next node with 6 faces lacks it, faces 4 to 9 stay invalid and undefined.
      faces->SetFacesFlags(FACE_INVALID | FACE_UNDEFINED, true);
    }
  }

  // Second pass: faces, points and channel values node by node.
  unsigned int faceOffset = 0;
  const int time = scene != nullptr ? scene->GetCurrentTime() : 0;
  for (C3DSceneNode* node : used) {
    C3DGeomObject* object = node->GetGeomObject();
    float factor = 1.0f;
    // The first node with a global channel decides it, and only when this object has none yet; the
    // global VC channel below follows the same rule.
    if (self.GetGlobalUVWChannel() == kNoChannelID && object->GetGlobalUVWChannel() != kNoChannelID)
      self.SetGlobalUVWChannel(object->GetGlobalUVWChannel());
    const unsigned int vc = object->GetGlobalVCChannel(factor);
    float ownFactor = 1.0f;
    if (self.GetGlobalVCChannel(ownFactor) == kNoChannelID && vc != kNoChannelID) self.SetGlobalVCChannel(vc, factor);

    C4x4TMatrix<float> matrix;
    node->GetNodeTM(time, matrix, false);
    const bool transform = !IsIdentityMatrix(matrix, kIdentityMatrixTolerance);
    // A mirroring transform, such as a scale of -1, 1, 1 with its determinant of -1, turns faces
    // inside out; reversing their corner order in CopyFace keeps the same side in front.
    const bool mirror = Determinant3(matrix) < 0;

    // Faces.
    const int pointBase = ownPoints->GetSize();
    // Entry k is the source face behind target face faceOffset + k. The channels below reuse this
    // list instead of asking the filter again, which keeps their faces in step with the object's.
    std::vector<unsigned int> sourceFaces;
    if (ownFaces != nullptr && object->GetFaceList() != nullptr) {
      C3DFaceList& from = *object->GetFaceList();
      for (unsigned int f = 0; f < from.GetSize(); ++f) {
        if (!TakesFace(filter, *object, f)) continue;
        const unsigned int tf = faceOffset + unsigned(sourceFaces.size());
        if (filter != nullptr) filter->OnConcatenate(ownFaces, tf, &from, f);
        CopyFace(*ownFaces, tf, from, f, pointBase, mirror);
        sourceFaces.push_back(f);
      }
    }

    // Points.
    C3DPointList& points = *object->GetPointList();
    ownPoints->AppendDataChunks(&points, true);
    const int count = points.GetSize();
    ownPoints->SetSize(pointBase + count, true);
    // All points are copied, even those that only refused faces use, so that a corner needs no
    // more than an offset to stay right.
    for (int p = 0; p < count; ++p) ownPoints->CopyPoint(pointBase + p, p, points);
    if (transform && count > 0) ownPoints->MatrixTransform(matrix, _POINT_PROPERTIES(0), true, pointBase, count);

    // Channels.
    CDependentChannels* sources = object->GetChannels();
    for (int c = 0; c < sources->GetSize(); ++c) {
      CChannel* source = sources->GetChannelByIndex(unsigned(c));
      if (IsSkippedChannel(source)) continue;
      CChannel* target = ownChannels->GetChannelByID(source->GetChannelID(), source->GetType());
      // A channel of this object outside the first pass's targets was not emptied or resized, so
      // nothing may be appended to it.
      if (target == nullptr || expected.find(target) == expected.end()) continue;
      CPointList* from = source->GetPointList();
      CPointList* to = target->GetPointList();
      const int valueBase = to != nullptr ? to->GetSize() : 0;
      const int valueCount = from != nullptr ? from->GetSize() : 0;
      if (to != nullptr && from != nullptr && valueCount > 0) {
        to->AppendDataChunks(from, true);
        to->SetSize(valueBase + valueCount, true);
        for (int v = 0; v < valueCount; ++v) to->CopyPoint(valueBase + v, v, *from);
        target->MatrixTransform(matrix, _POINT_PROPERTIES(0), true, valueBase, valueBase + valueCount - 1);
      }
      CFaceList* targetFaces = target->GetFaceList();
      const CFaceList* sourceChannelFaces = source->GetFaceList();
      if (targetFaces == nullptr || sourceChannelFaces == nullptr) continue;
      for (size_t k = 0; k < sourceFaces.size(); ++k) {
        const unsigned int sf = sourceFaces[k];
        if (sf >= sourceChannelFaces->GetSize()) continue;
        const unsigned int tf = faceOffset + unsigned(k);
        if (sourceChannelFaces->IsFaceOneFlagSet(sf, kFaceSkipMask)) {
          targetFaces->GetDataChunks().CopyData(tf, sf, sourceChannelFaces->GetDataChunks());
          continue;
        }
        // Channel corners index the channel's own values, so they shift by valueBase, not by
        // pointBase.
        CopyFace(*targetFaces, tf, *sourceChannelFaces, sf, valueBase, mirror);
      }
    }

    sources->RemoveChannelsByFlag(CHANNEL_CONCATENATION_MARK, CHANNEL_UVW, true, true);
    faceOffset += unsigned(sourceFaces.size());
  }
  // Nodes dropped on the way keep no temporary channel either.
  for (C3DSceneNode* node : kept)
    node->GetGeomObject()->GetChannels()->RemoveChannelsByFlag(CHANNEL_CONCATENATION_MARK, CHANNEL_UVW, true, true);

  self.Clean();
  self.Invalidate(UPDATE_POINTS | UPDATE_FACES, true);
  return true;
}

// Wraps each object in a temporary node so that ConcatenateNodes can do the work, then takes the
// nodes apart again whatever the result was.
bool ConcatenateObjects(C3DGeomObject& self, C3DScene* scene, const CXArray<C3DGeomObject*>& objects,
                        C3DConcatenateFilter* filter) {
  if (objects.GetSize() == 0) return false;
  C3DNodeArray nodes;
  std::vector<C3DScene*> scenes;
  for (int i = 0; i < objects.GetSize(); ++i) {
    C3DGeomObject* object = objects[i];
    // Noted before the node is made, since the wrapping can change the object's scene. A null
    // object still adds an entry, which keeps both lists at the same index.
    scenes.push_back(object != nullptr ? object->GetScene() : nullptr);
    nodes.Add(new C3DSceneNode(object));
  }
  const bool result = ConcatenateNodes(self, scene, nodes, filter);
  for (int i = 0; i < nodes.GetSize(); ++i) {
    C3DSceneNode* node = nodes[i];
    C3DBaseObject* object = node->GetBaseObject();
    // The object is detached first, so that deleting the node leaves it alone.
    node->SetObject(nullptr, false);
    delete node;
    // Back into the scene it was taken from, under the id it had there.
    if (object != nullptr && scenes[size_t(i)] != nullptr) object->SetScene(scenes[size_t(i)]);
  }
  return result;
}

const bool g_installed = [] {
  CGeomObjectConcatenationHooks hooks;
  hooks.concatenateNodes = &ConcatenateNodes;
  hooks.concatenateObjects = &ConcatenateObjects;
  SetGeomObjectConcatenationHooks(hooks);
  return true;
}();

}  // namespace
