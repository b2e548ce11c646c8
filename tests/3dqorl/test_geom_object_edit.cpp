// Editing a geometric object: transformation by a matrix, flipping with the
// channels in step, material replacement and the removal of channels that
// no longer fit the object.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/scene/scene.h"
#include "compare_mesh_support.h"
#include "qorltools/services/progress.h"

using namespace comparetest;

namespace {

Object Square() { return Object({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}}); }

// A channel of type with one value per corner of each face (faces of the
// object's count unless given).
CChannel* AddChannel(C3DGeomObject& object, _Channel3DType type, int faces = -1) {
  // A negative count stands for one channel face per object face. A caller can pass another number
  // to build a channel that does not fit.
  if (faces < 0) faces = int(object.GetFaceNbr());
  CChannel* channel = CChannel::Create(type, 0xFFFFFFFFu);
  // Only the number of values is set. They keep their initial zero, which the merge tests rely on
  // to have no seam between faces.
  channel->GetPointList()->SetSize(faces * 3);
  channel->GetFaceList()->SetSize(faces);
  for (int f = 0; f < faces; ++f) {
    int* c = channel->GetFaceList()->SetFaceSize(unsigned(f), 3);
    for (int k = 0; k < 3; ++k) c[k] = 3 * f + k;
  }
  // The id 0xFFFFFFFF leaves the choice to the object, so the real id can be read from the channel
  // only after this call.
  object.AddChannel(channel, 0xFFFFFFFFu);
  return channel;
}

// Returns a copy of the corners, so a result stays valid when the list is edited or replaced
// afterwards.
std::vector<int> Corners(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

}  // namespace

TEST(GeomObjectEdit, MatrixTransformTreatsNearIdentityAsIdentity) {
  Object square = Square();
  C4x4TMatrix<float> near;
  // Each entry is off by 0.004, which still counts as the identity. The 0.006 used further down
  // does not, so the tolerance lies between the two.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) near.m[r][c] = r == c ? 1.004f : 0.004f;
  // False means that nothing was applied: point 1 keeps x = 1 exactly instead of becoming 1.004.
  EXPECT_FALSE(square->MatrixTransform(near));
  EXPECT_EQ((*square->GetPointList())[1]->x, 1.0f);

  C4x4TMatrix<float> stretch;
  // Only one entry is set, as a new matrix starts as the identity.
  stretch.m[0][0] = 1.006f;
  EXPECT_TRUE(square->MatrixTransform(stretch));
  EXPECT_FLOAT_EQ((*square->GetPointList())[1]->x, 1.006f);
}

TEST(GeomObjectEdit, MirrorReversesFacesAndChannelFaces) {
  Object square = Square();
  CChannel* uv = AddChannel(*square.object, CHANNEL_UVW);
  C4x4TMatrix<float> mirror;
  // A negative determinant turns the faces inside out, so the transform must also reverse their
  // corners.
  mirror.m[0][0] = -1;
  EXPECT_TRUE(square->MatrixTransform(mirror));
  EXPECT_EQ((*square->GetPointList())[1]->x, -1.0f);
  EXPECT_EQ(Corners(*square->GetFaceList(), 0), (std::vector<int>{2, 1, 0}));
  // The channel's corners are reversed with the face's. Otherwise point 2, now the first corner,
  // would get the value that belongs to point 0.
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0), (std::vector<int>{2, 1, 0}));
}

TEST(GeomObjectEdit, FlipNeedsFaces) {
  C3DObject* bare = new C3DObject;
  EXPECT_FALSE(bare->FlipNormals(_FACE_PROPERTIES(0), true));
  DeleteMe(bare);
}

TEST(GeomObjectEdit, ReplaceMaterialsMapsEachFaceOnce) {
  Object square = Square();
  C3DFaceList& faces = *square->GetFaceList();
  faces.SetFaceMaterial(0, 1);
  faces.SetFaceMaterial(1, 2);
  CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>> map;
  EXPECT_FALSE(square->ReplaceMaterials(map));
  // A material mapped to itself is no replacement, so the call still returns false.
  map.Insert(1, 1);
  EXPECT_FALSE(square->ReplaceMaterials(map));
  // Inserting a key again replaces its value: 1 now leads to 2 and no longer to itself.
  map.Insert(1, 2);
  map.Insert(2, 3);
  EXPECT_TRUE(square->ReplaceMaterials(map));
  // The map holds 1 to 2 and 2 to 3. Face 0 must stop at 2, because each face is looked up once by
  // the material it had before the call.
  EXPECT_EQ(faces.GetFaceMaterial(0), 2u);
  EXPECT_EQ(faces.GetFaceMaterial(1), 3u);
  EXPECT_TRUE(square->ReplaceMaterial(3, 4));
  // No face uses material 9, so there is nothing to replace.
  EXPECT_FALSE(square->ReplaceMaterial(9, 4));
  EXPECT_EQ(faces.GetFaceMaterial(1), 4u);
}

TEST(GeomObjectEdit, CleanChannelsByTypeAndFit) {
  struct Case {
    bool keep;
    unsigned int left;  // type of the channel left, 0 for none
  } cases[] = {{true, CHANNEL_UVW}, {false, CHANNEL_VC}};
  // The flag turns the meaning of the type mask around: with true the named types stay, with false
  // they are the ones removed.
  for (const Case& c : cases) {
    Object square = Square();
    AddChannel(*square.object, CHANNEL_UVW);
    AddChannel(*square.object, CHANNEL_VC);
    square->CleanChannels(CHANNEL_UVW, c.keep);
    ASSERT_EQ(square->GetChannels()->GetSize(), 1) << c.keep;
    EXPECT_EQ(square->GetChannelByIndex(0, 0, false)->GetType(), c.left) << c.keep;
  }
  Object square = Square();
  AddChannel(*square.object, CHANNEL_UVW, 1);  // one face short
  AddChannel(*square.object, CHANNEL_VC);
  // The mask admits every type, so only the fit decides. The texture channel has one face against
  // the object's two and goes.
  square->CleanChannels(0xFFFFFFFFu, true);
  ASSERT_EQ(square->GetChannels()->GetSize(), 1);
  EXPECT_EQ(square->GetChannelByIndex(0, 0, false)->GetType(), unsigned(CHANNEL_VC));
}

namespace {

// Two triangles side by side whose shared edge is doubled: points 1, 3 and
// 2, 4 lie 0.5 apart across, the others far apart.
Object SplitSquare() {
  // The first triangle ends at x = 10 and the second begins at 10.5, so a weld distance of 1.0
  // closes the gap without reaching any other point.
  return Object({0, 0, 0, 10, 0, 0, 10, 10, 0, 10.5f, 0, 0, 10.5f, 10, 0, 20, 5, 0}, {{0, 1, 2}, {3, 5, 4}});
}

// Returns true when the flags say that a cancel is being asked about, which stops the running
// operation at its first such question.
bool CancelAlways(unsigned int flags, const ProcessProgressInfo&, void*) { return (flags & PROGRESS_CANCEL) != 0; }

}  // namespace

TEST(GeomObjectEdit, WeldMergesNeighboursAndHonoursFilters) {
  {
    Object mesh = SplitSquare();
    EXPECT_TRUE(mesh->Weld3DPoints(1.0, true, 0, 0));
    // The pairs 1, 3 and 2, 4 each become one point, which takes the six points to four.
    EXPECT_EQ(mesh->GetPointNbr(), 4u);
    EXPECT_EQ((*mesh->GetPointList())[1]->x, 10.0f);  // the lower index keeps its place
  }
  {
    // A neighbour carrying 0x1000 is not welded (mode 1).
    Object mesh = SplitSquare();
    (*mesh->GetPointList())[3]->flags |= 0x1000;
    (*mesh->GetPointList())[4]->flags |= 0x1000;
    (*mesh->GetPointList())[5]->flags |= 0x1000;
    // In each close pair the point with the higher index carries the flag, so the filter leaves no
    // pair to weld and the call reports no change.
    EXPECT_FALSE(mesh->Weld3DPoints(1.0, true, 0, 1, 0x1000u, 1u));
    EXPECT_EQ(mesh->GetPointNbr(), 6u);
  }
  {
    // Distance 0 ignores the filters and merges only equal points.
    Object mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, {{0, 1, 2}, {3, 2, 1}});
    (*mesh->GetPointList())[3]->flags |= 0x1000;
    // Points 1 and 3 are both at (1, 0, 0). Point 3 carries the filtered flag but is merged all
    // the same, so four points become three.
    EXPECT_TRUE(mesh->Weld3DPoints(0.0, true, 0, 1, 0x1000u, 1u));
    EXPECT_EQ(mesh->GetPointNbr(), 3u);
  }
}

TEST(GeomObjectEdit, CancelledWeldLeavesTheObject) {
  std::vector<float> xyz;
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 300; ++i) {
    // The second and third point of each triangle lie 0.001 apart, well inside the weld distance
    // of 0.01. A weld that ran to its end would merge them, so unchanged counts show that it was
    // cancelled.
    xyz.insert(xyz.end(), {float(i), 0, 0, float(i), 1, 0, float(i) + 0.001f, 1, 0});
    faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  Object mesh(xyz, faces);
  progressPushCallback(CancelAlways, nullptr);
  EXPECT_FALSE(mesh->Weld3DPoints(0.01, true, 0, 0));
  // The callback is not tied to this mesh. Left in place, it would go on cancelling the operations
  // of later tests.
  progressPopCallback();
  EXPECT_EQ(mesh->GetPointNbr(), 900u);
  EXPECT_EQ(mesh->GetFaceNbr(), 300u);
}

TEST(GeomObjectEdit, TriangulateKeepsChannelsInStep) {
  Object quad({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
  CChannel* uv = CChannel::Create(CHANNEL_UVW, 0xFFFFFFFFu);
  uv->GetPointList()->SetSize(4);
  uv->GetFaceList()->SetSize(1);
  int* c = uv->GetFaceList()->SetFaceSize(0, 4);
  // The channel uses the same corner numbers as the object's face, so the two can be compared
  // directly after the split.
  for (int k = 0; k < 4; ++k) c[k] = k;
  quad->AddChannel(uv, 0xFFFFFFFFu);
  ASSERT_TRUE(quad->Triangulate(0xFFFF, _FACE_PROPERTIES(0), true));
  EXPECT_EQ(quad->GetFaceNbr(), 2u);
  ASSERT_EQ(quad->GetChannels()->GetSize(), 1);
  // The channel is looked up again, so the checks do not depend on uv surviving the operation.
  const CChannel* after = quad->GetChannelByIndex(0, 0, false);
  ASSERT_EQ(after->GetFaceList()->GetSize(), 2u);
  // Equal corners mean that the channel face was split along the same diagonal. The other diagonal
  // would also give two triangles, but with values at the wrong corners.
  for (unsigned int f = 0; f < 2; ++f) EXPECT_EQ(Corners(*after->GetFaceList(), f), Corners(*quad->GetFaceList(), f));
  EXPECT_TRUE(quad->IsTriangular(_FACE_PROPERTIES(0), true));
}

TEST(GeomObjectEdit, TriangulatingTrianglesKeepsTheListsAndTheirShares) {
  Object triangle({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  const C3DFaceList* faces = triangle->GetFaceList();
  const CDependentChannels* channels = triangle->GetChannels();
  triangle->Triangulate(0xFFFF, _FACE_PROPERTIES(0), true);
  EXPECT_EQ(triangle->GetFaceList(), faces);
  EXPECT_EQ(triangle->GetChannels(), channels);
  // The same pointers alone would not show a share taken and never given back, so the counts are
  // checked as well.
  EXPECT_EQ(faces->GetRefCount(), 1);
  EXPECT_EQ(channels->GetRefCount(), 1);
}

TEST(GeomObjectEdit, MergeCoplanarFacesKeepsChannelsInStep) {
  // Two triangles of the unit square with equal (zero) texture coordinates:
  // no seam, so they become one quadrangle and the channel follows.
  Object square = Square();
  AddChannel(*square.object, CHANNEL_UVW);
  // The square is flat, so an angle of 0 is enough to join the two triangles.
  ASSERT_TRUE(square->MergeCoplanarFaces(0.0, 0xFFFF));
  ASSERT_EQ(square->GetFaceNbr(), 1u);
  // The shared edge disappears, and the six corners of the two triangles become four.
  EXPECT_EQ(Corners(*square->GetFaceList(), 0).size(), 4u);
  ASSERT_EQ(square->GetChannels()->GetSize(), 1);
  const CChannel* uv = square->GetChannelByIndex(0, 0, false);
  ASSERT_EQ(uv->GetFaceList()->GetSize(), 1u);
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0).size(), 4u);

  // A second merge finds nothing to do and changes nothing.
  EXPECT_FALSE(square->MergeCoplanarFaces(0.0, 0xFFFF));
  EXPECT_EQ(square->GetFaceNbr(), 1u);
}

// Point 0 is used by no face: whether or not anything merges, the object's
// points and corners stay in step, and every corner names one of its points.
TEST(GeomObjectEdit, MergeCoplanarFacesKeepsCornersInsideThePoints) {
  const std::vector<float> xyz = {9, 9, 9, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  struct Case {
    const char* what;
    std::vector<std::vector<int>> faces;
    bool merged;
    // Point 0 is dropped only when something merges. The point at (1, 0, 0) is then at index 4 - 3
    // = 1, and otherwise still at 5 - 3 = 2.
    unsigned int points;                   // after the merge
    // In the merged case the loss of point 0 moves all others down by one, so the faces' points 1
    // to 4 become 0 to 3.
    std::vector<std::vector<int>> corners;  // after the merge, up to rotation
  };
  const Case cases[] = {
      {"a quad, nothing to merge", {{1, 2, 3, 4}}, false, 5, {{1, 2, 3, 4}}},
      {"two triangles merged", {{1, 2, 3}, {1, 3, 4}}, true, 4, {{0, 1, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object object(xyz, c.faces);
    EXPECT_EQ(object->MergeCoplanarFaces(0.0, 0xFFFF), c.merged);
    ASSERT_EQ(object->GetPointNbr(), c.points);
    // This must hold before the loop, which uses the same index for the faces and for the expected
    // corners.
    ASSERT_EQ(object->GetFaceNbr(), c.corners.size());
    for (unsigned int f = 0; f < object->GetFaceNbr(); ++f) {
      std::vector<int> corners = Corners(*object->GetFaceList(), f);
      for (int corner : corners) EXPECT_LT(unsigned(corner), object->GetPointNbr());
      // A merged face may begin at any of its corners. Turning the smallest index to the front
      // makes {2, 3, 0, 1} into {0, 1, 2, 3} and keeps the direction, so a reversed face would
      // still be noticed.
      std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
      EXPECT_EQ(corners, c.corners[f]);
    }
    // The points kept are the ones the faces used.
    EXPECT_EQ((*object->GetPointList())[int(c.points) - 3]->x, 1.0f);
  }
}

TEST(GeomObjectEdit, MergeCoplanarFacesWithoutChannelTypesDropsChannels) {
  Object square = Square();
  AddChannel(*square.object, CHANNEL_UVW);
  AddChannel(*square.object, CHANNEL_VC);
  ASSERT_TRUE(square->MergeCoplanarFaces(0.0, 0));
  EXPECT_EQ(square->GetFaceNbr(), 1u);
  EXPECT_EQ(square->GetChannels()->GetSize(), 0);

  // Folded faces (a right angle) stay apart; the channels are kept.
  Object folded({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {{0, 1, 2}, {0, 3, 1}});
  AddChannel(*folded.object, CHANNEL_UVW);
  EXPECT_FALSE(folded->MergeCoplanarFaces(0.1, 0));
  EXPECT_EQ(folded->GetFaceNbr(), 2u);
  EXPECT_EQ(folded->GetChannels()->GetSize(), 1);

  C3DObject* bare = new C3DObject;
  EXPECT_FALSE(bare->MergeCoplanarFaces(0.0, 0xFFFF));
  DeleteMe(bare);
}

namespace {
// The renamer is a free function without state of its own, so it records its calls here for the
// test to read.
std::vector<unsigned int> g_renamedMaterials;
void RecordRenamedMaterial(C3DScene&, unsigned int id, const C3DGeomObject::ChannelIDMap&) {
  g_renamedMaterials.push_back(id);
}
}  // namespace

TEST(GeomObjectEdit, ChangeChannelIDRenamesGlobalChannelsChannelsAndMaterials) {
  Object square = Square();
  square->GetFaceList()->SetFaceMaterial(0, 7);
  square->GetFaceList()->SetFaceMaterial(1, 7);
  CChannel* uv = AddChannel(*square.object, CHANNEL_UVW);
  CChannel* vc = AddChannel(*square.object, CHANNEL_VC);
  const unsigned int uvId = uv->GetChannelID(), vcId = vc->GetChannelID();
  square->SetGlobalUVWChannel(uvId);
  square->SetGlobalVCChannel(vcId, 0.5f);

  // An empty map changes nothing.
  square->ChangeChannelID(nullptr, {});
  float factor = 0;
  EXPECT_EQ(square->GetGlobalVCChannel(factor), vcId);
  EXPECT_FLOAT_EQ(factor, 0.5f);

  // The list outlives a single run of the test, so it is emptied before use.
  g_renamedMaterials.clear();
  C3DGeomObject::SetMaterialChannelRenamer(RecordRenamedMaterial);
  C3DScene scene;
  // Each key is a pair of old id and channel type, 1 for texture and 4 for colour, and the value
  // is the new id.
  square->ChangeChannelID(&scene, {{{uvId, 1u}, uvId + 10}, {{vcId, 4u}, vcId + 20}});
  // The renamer is set on the class and not on one object. It must be taken back, or other tests
  // would not get the default handling of the scene's materials.
  C3DGeomObject::SetMaterialChannelRenamer(nullptr);

  EXPECT_EQ(square->GetGlobalUVWChannel(), uvId + 10);
  EXPECT_EQ(square->GetGlobalVCChannel(factor), vcId + 20);
  // Renaming the global colour channel resets its factor: the 0.5 set above becomes 1.0.
  EXPECT_FLOAT_EQ(factor, 1.0f);
  EXPECT_EQ(uv->GetChannelID(), uvId + 10);
  EXPECT_EQ(vc->GetChannelID(), vcId + 20);
  EXPECT_EQ(square->GetChannelByID(uvId + 10, CHANNEL_UVW), uv);
  // Both faces use material 7, but it is passed to the renamer only once.
  EXPECT_EQ(g_renamedMaterials, (std::vector<unsigned int>{7}));
}

// Without a renamer of its own the scene's materials of the object's faces
// follow the renaming; a material of no face keeps its channel.
TEST(GeomObjectEdit, ChangeChannelIDRenamesTheScenesMaterials) {
  C3DScene scene;
  unsigned int used = 7, unused = 8;
  ASSERT_NE(scene.GetMaterials().CreateNewMaterial(used), nullptr);
  ASSERT_NE(scene.GetMaterials().CreateNewMaterial(unused), nullptr);
  // Both materials start with the same channel 3, so the only difference between them is that no
  // face uses the second.
  scene.GetMaterialByID(used)->SetVertexColor(0, 3, 1.0f);
  scene.GetMaterialByID(unused)->SetVertexColor(0, 3, 1.0f);
  Object square = Square();
  square->GetFaceList()->SetFaceMaterial(0, used);
  square->GetFaceList()->SetFaceMaterial(1, used);
  square->ChangeChannelID(&scene, {{{3u, 4u}, 9u}});
  float factor = 0;
  EXPECT_EQ(scene.GetMaterialByID(used)->GetVertexColor(0, factor), 9u);
  EXPECT_EQ(scene.GetMaterialByID(unused)->GetVertexColor(0, factor), 3u);
}

TEST(GeomObjectEdit, SortFacesOrdersByMaterialWithChannelFacesInStep) {
  Object square = Square();
  square->GetFaceList()->SetFaceMaterial(0, 5);
  square->GetFaceList()->SetFaceMaterial(1, 2);
  CChannel* uv = AddChannel(*square.object, CHANNEL_UVW);
  // Sorting by material in rising order swaps the two faces, as 5 comes before 2.
  ASSERT_TRUE(square->SortFaces(1));
  EXPECT_EQ(square->GetFaceList()->GetFaceMaterial(0), 2u);
  EXPECT_EQ(square->GetFaceList()->GetFaceMaterial(1), 5u);
  EXPECT_EQ(Corners(*square->GetFaceList(), 0), (std::vector<int>{0, 2, 3}));
  // The channel faces are swapped too, so each object face keeps its own values. Here the corners
  // 3, 4, 5 show that the old face 1 moved to the front.
  EXPECT_EQ(Corners(*uv->GetFaceList(), 0), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(Corners(*uv->GetFaceList(), 1), (std::vector<int>{0, 1, 2}));
  // Already in order: nothing changes.
  EXPECT_FALSE(square->SortFaces(1));

  // Refused for an emptied object and without face list.
  square->SetFlag(OBJECT_EMPTY, true);
  // The materials are now 9 and 5, which is out of order again. A sort that ignored the emptied
  // state would swap the faces and put 5 first.
  square->GetFaceList()->SetFaceMaterial(0, 9);
  EXPECT_FALSE(square->SortFaces(1));
  EXPECT_EQ(square->GetFaceList()->GetFaceMaterial(0), 9u);
  C3DObject* bare = new C3DObject;
  EXPECT_FALSE(bare->SortFaces(1));
  DeleteMe(bare);
}
