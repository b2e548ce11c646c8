// The geometric object: settings, lists, the two box caches, invalidation,
// checksum, copy and inherit, clean, and its record in field order at both
// scene archive versions.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "channel_test_support.h"
#include "geometry_test_support.h"
#include "test_face_graph_support.h"

using namespace geomtest;

namespace {

using Corners = std::vector<std::vector<int>>;

// A polygon object over the given points and faces, released at the end of
// the scope.
struct Mesh {
  // Held by one share, which the destructor gives back.
  C3DObject* object;

  Mesh(const std::vector<float>& xyz, const Corners& corners) {
    auto* points = new C3DPointList;
    // The coordinates come as one flat run, three to a point: point 1 takes values 3, 4 and 5, and
    // twelve values make four points.
    points->SetSize(int(xyz.size() / 3));
    for (int i = 0; i < points->GetSize(); ++i) (*points)[i]->Set(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    auto* faces = new C3DFaceList;
    graphtest::Fill(*faces, corners);
    // The object takes over the first share of both lists, so they are not released here and their
    // counts stay at 1.
    object = new C3DObject(points, faces, nullptr);
  }
  // A copy would release the same object twice. Square can still return a Mesh by value, because
  // the returned temporary is built directly in the caller's variable.
  Mesh(const Mesh&) = delete;
  ~Mesh() { DeleteMe(object); }
  C3DObject* operator->() const { return object; }
};

// The unit square as two triangles.
Mesh Square() { return Mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}}); }

// A texture channel of the object with one value per corner.
CChannel* AddTexture(C3DGeomObject& object, unsigned int id) {
  CChannel* uv = CChannel::Create(CHANNEL_UVW, id);
  // No value is shared between faces: two triangles give six values, although the object has only
  // four points.
  uv->GetPointList()->SetSize(int(object.GetFaceNbr() * 3));
  uv->GetFaceList()->SetSize(int(object.GetFaceNbr()));
  for (unsigned int f = 0; f < object.GetFaceNbr(); ++f) {
    int* c = uv->GetFaceList()->SetFaceSize(f, 3);
    // Face 0 gets corners 0, 1, 2 and face 1 gets 3, 4, 5.
    for (int k = 0; k < 3; ++k) c[k] = int(3 * f) + k;
  }
  // The object takes the channel over, and the pointer returned to the caller is only borrowed.
  // With kNoChannelID the object picks the id itself.
  object.AddChannel(uv, id);
  return uv;
}

}  // namespace

TEST(GeomObject, NewObjectAndSettings) {
  C3DScene scene;
  // Values that differ from the object's own let the checks below tell a setting taken from the
  // scene from one held by the object.
  scene.SetSmoothAngle(0.25f);
  scene.SetSmoothMode(NORMAL_SMOOTH_ANGLE);
  auto* object = new C3DObject;
  object->SetScene(&scene);
  EXPECT_EQ(object->GetFaceList(), nullptr);
  EXPECT_EQ(object->GetPointList(), nullptr);
  EXPECT_EQ(object->GetFaceNbr(), 0u);
  EXPECT_EQ(object->GetChannels()->GetSize(), 0);
  EXPECT_EQ(object->GetFaceMode(), C3DGeomObject::FACEMODE_DEFAULT);
  EXPECT_EQ(object->GetGlobalUVWChannel(), kNoChannelID);
  // Starting from 0 shows that the call writes the factor even when no channel is set.
  float factor = 0;
  EXPECT_EQ(object->GetGlobalVCChannel(factor), kNoChannelID);
  EXPECT_EQ(factor, 1.0f);
  bool fromScene = false;
  EXPECT_EQ(object->GetSmoothAngle(&fromScene), 0.25f);
  EXPECT_TRUE(fromScene);
  EXPECT_EQ(object->GetSmoothMode(&fromScene), NORMAL_SMOOTH_ANGLE);
  EXPECT_TRUE(fromScene);

  struct Case {
    float set, stored;
  };
  // Angles are clamped to the range from 0 to pi: 4.0 becomes 3.1415927 and -0.5 becomes 0.
  // Exactly -1.0 is not clamped but means that the scene decides, so it reads back as the scene's
  // 0.25.
  for (const Case& c : {Case{4.0f, 3.1415927f}, Case{-0.5f, 0.0f}, Case{0.5f, 0.5f}, Case{-1.0f, 0.25f}}) {
    SCOPED_TRACE(c.set);
    object->SetSmoothAngle(c.set);
    EXPECT_EQ(object->GetSmoothAngle(&fromScene), c.stored);
    EXPECT_EQ(fromScene, c.set == -1.0f);
  }

  // A change refreshes the point and explicit normals; the value already
  // held changes nothing.
  CChannel* normals = object->GetChannels()->AddChannel(CHANNEL_EXPLICIT_NORMAL, kNoChannelID);
  CChannel* colours = object->GetChannels()->AddChannel(CHANNEL_VC, kNoChannelID);
  // With this flag set, the colour channel staying current below must come from its type and not
  // from being unable to refresh.
  colours->SetFlag(CHANNEL_REFRESHABLE, true);
  // Both marks are lowered first, so that whatever is found raised later comes from the setter
  // under test.
  normals->SetFlag(CHANNEL_OUTDATED, false);
  object->Invalidate(UPDATE_CHANGED, false);
  // The loop above ended with -1.0, so this repeats the value already held.
  object->SetSmoothAngle(-1.0f);
  EXPECT_FALSE(normals->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_FALSE(object->IsInvalidate(UPDATE_CHANGED));
  object->SetSmoothAngle(0.75f);
  EXPECT_TRUE(normals->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_FALSE(colours->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_TRUE(object->IsInvalidate(UPDATE_CHANGED));
  normals->SetFlag(CHANNEL_OUTDATED, false);
  // The object has followed the scene's mode since its construction, so this too is no change.
  object->SetSmoothMode(NORMAL_SMOOTH_SCENE);
  EXPECT_FALSE(normals->IsFlagSet(CHANNEL_OUTDATED));
  object->SetSmoothMode(NORMAL_SMOOTH_EDGE);
  EXPECT_TRUE(normals->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_EQ(object->GetSmoothMode(&fromScene), NORMAL_SMOOTH_EDGE);
  EXPECT_FALSE(fromScene);

  object->Invalidate(UPDATE_CHANGED, false);
  object->SetFaceMode(C3DGeomObject::FACEMODE_DOUBLE);
  EXPECT_TRUE(object->IsInvalidate(UPDATE_CHANGED));
  object->SetGlobalUVWChannel(101);
  object->SetGlobalVCChannel(300, 0.5f);
  EXPECT_EQ(object->GetGlobalUVWChannel(), 101u);
  EXPECT_EQ(object->GetGlobalVCChannel(factor), 300u);
  EXPECT_EQ(factor, 0.5f);
  DeleteMe(object);
}

TEST(GeomObject, ListsAreHeldByOneReference) {
  Mesh mesh = Square();
  C3DFaceList* faces = mesh->GetFaceList();
  mesh->Invalidate(UPDATE_CHANGED, false);
  // Were the same list released and stored again, its only share would be gone and the object
  // would hold a dead pointer.
  mesh->SetFaceList(faces, true);  // already held: nothing
  EXPECT_EQ(mesh->GetFaceList(), faces);
  EXPECT_EQ(faces->GetRefCount(), 1);
  EXPECT_FALSE(mesh->IsInvalidate(UPDATE_CHANGED));

  // A second share keeps the list alive while the object lets go of it in the next step. It is the
  // share handed back to the object further down.
  faces->AddRef();
  auto* other = new C3DFaceList;
  // With true the object releases the list it held before: the count of faces goes from 2 to 1.
  mesh->SetFaceList(other, true);
  EXPECT_EQ(faces->GetRefCount(), 1);  // the object's share given back
  EXPECT_TRUE(mesh->IsInvalidate(UPDATE_CHANGED));
  EXPECT_TRUE(other->IsFlagSet(FACELIST_CHANGED));
  // With false the old list is not released, so its share passes to the test, which must delete
  // it. No AddRef is needed for faces, as the object takes the share that the test held.
  mesh->SetFaceList(faces, false);  // the caller's share taken over, other kept
  EXPECT_EQ(other->GetRefCount(), 1);
  DeleteMe(other);

  auto* replacement = CDependentChannels::Create();
  mesh->SetChannels(replacement, true);
  EXPECT_EQ(mesh->GetChannels(), replacement);
  // A null channel is refused, and kNoChannelID is the sign of failure.
  EXPECT_EQ(mesh->AddChannel(nullptr, 3), kNoChannelID);
  // Asked to choose an id, the new set gives its first colour channel 300.
  EXPECT_EQ(mesh->AddChannel(CChannel::Create(CHANNEL_VC, kNoChannelID), kNoChannelID), 300u);
  EXPECT_NE(mesh->GetChannelByID(300, CHANNEL_VC), nullptr);
}

TEST(GeomObject, BoundingBoxes) {
  // Point 2 lies apart and has point flag 0x20; face 1 uses it.
  Mesh mesh({0, 0, 0, 1, 2, 3, 5, 5, 5, 0, 0, 1}, {{0, 1, 3}, {1, 2, 3}});
  (*mesh->GetPointList())[2]->SetFlag(_POINT_PROPERTIES(0x20), true);
  mesh->GetFaceList()->SetFaceFlags(1, 0x100, true);
  C3DTBBox<float> box;
  // A masked query is computed and leaves the cache alone.
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_POINTS, 0x20, false));
  // Point 2 is left out by its flag, so the largest x is the 1 of point 1.
  EXPECT_EQ(box.max.x, 1.0f);
  // The same query without a mask must see point 2 again. Had the masked result been cached, the
  // answer here would still be 1.
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_POINTS));
  EXPECT_EQ(box.max.x, 5.0f);
  // Face 1 is skipped, so only points 0, 1 and 3 count, and the largest z is the 3 of point 1.
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_FACES, 0x100, false));
  EXPECT_EQ(box.max.z, 3.0f);
  C3DTPoint<float> min, max;
  EXPECT_TRUE(mesh->GetBoundingBox(min, max, C3DGeomObject::BOX_FACES));
  EXPECT_EQ(max.y, 5.0f);

  // The whole boxes stay cached until points or faces change.
  (*mesh->GetPointList())[2]->Set(9, 9, 9);
  // The point was moved behind the object's back, so the cached box still answers with the old 5.
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_POINTS));
  EXPECT_EQ(box.max.x, 5.0f);
  // A change of faces drops the cached point box as well, so the next query sees the moved point.
  mesh->Invalidate(UPDATE_FACES, true);
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_POINTS));
  EXPECT_EQ(box.max.x, 9.0f);

  // Through the node's transform (the identity here), never cached; no
  // node, no route or an emptied object: false and a cleared box.
  C3DSceneNode node(nullptr);
  EXPECT_TRUE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_FACES | C3DGeomObject::BOX_NODE, 0, true, &node));
  EXPECT_EQ(box.max.x, 9.0f);
  EXPECT_FALSE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_FACES | C3DGeomObject::BOX_NODE));
  // The value 0x4 selects neither the points nor the faces, so there is nothing to measure.
  EXPECT_FALSE(mesh->GetBoundingBox(box, 0x4));
  // The emptied state is tested before the cache: the point box is still cached from above, yet
  // the call must fail and reset the caller's box.
  mesh->SetFlag(OBJECT_EMPTY, true);
  EXPECT_FALSE(mesh->GetBoundingBox(box, C3DGeomObject::BOX_POINTS));
  EXPECT_FALSE(box.valid);
  EXPECT_EQ(box.max.x, 0.0f);
  // The mark is lowered again, as the centre query below needs a usable object.
  mesh->SetFlag(OBJECT_EMPTY, false);

  C3DTPoint<float> centre;
  EXPECT_TRUE(mesh->GetCG(centre));
  // The centre is that of the bounding box, (0 + 9) / 2 = 4.5, and not the mean of the points,
  // which would be (0 + 1 + 9 + 0) / 4 = 2.5.
  EXPECT_EQ(centre.x, 4.5f);
  EXPECT_EQ(centre.z, 4.5f);

  // One point: a degenerate box, false, with the point in it; the face
  // route falls back to the points without a face list.
  Mesh one({2, 3, 4}, {});
  one->SetFaceList(nullptr, true);
  // False does not mean that the box is unusable here: it has no extent, but it does hold the
  // point. Callers that need to tell the two apart must look at the box.
  EXPECT_FALSE(one->GetBoundingBox(box, C3DGeomObject::BOX_FACES));
  EXPECT_EQ(box.min.y, 3.0f);
  EXPECT_EQ(box.max.y, 3.0f);
  auto* bare = new C3DObject;
  EXPECT_FALSE(bare->GetCG(centre));
  DeleteMe(bare);
}

TEST(GeomObject, InvalidationRoutesToListsAndChannels) {
  Mesh mesh = Square();
  // A full update settles whatever construction left pending, so that each step below starts from
  // a settled object.
  mesh->Update(nullptr, kUpdateBits);
  CChannel* normals = mesh->GetChannels()->AddChannel(CHANNEL_EXPLICIT_NORMAL, kNoChannelID);
  normals->SetFlag(CHANNEL_OUTDATED, false);
  mesh->GetPointList()->SetFlag(POINTLIST_CHANGED, false);
  mesh->GetFaceList()->SetFlag(FACELIST_CHANGED, false);

  // A material change marks the point list but leaves the normals and the generated channels as
  // they are.
  mesh->Invalidate(UPDATE_MATERIALS, true);
  EXPECT_TRUE(mesh->GetPointList()->IsFlagSet(POINTLIST_CHANGED));
  EXPECT_FALSE(mesh->NeedUpdate());
  EXPECT_FALSE(normals->IsFlagSet(CHANNEL_OUTDATED));

  // A face change reaches further: it also outdates the normals and asks for the generated texture
  // channels to be made again.
  mesh->Invalidate(UPDATE_FACES, true);
  EXPECT_TRUE(mesh->GetFaceList()->IsFlagSet(FACELIST_CHANGED));
  EXPECT_TRUE(mesh->IsInvalidate(UPDATE_GENERATED_UVW | UPDATE_CHANGED));
  EXPECT_TRUE(mesh->NeedUpdate());
  EXPECT_TRUE(normals->IsFlagSet(CHANNEL_OUTDATED));

  const long long before = mesh->GetUpdateStamp(UPDATE_GENERATED_UVW);
  // The return value only tells whether something was generated. Even when it is false, the
  // pending request is cleared and its stamp moves on, which the next two checks show.
  EXPECT_FALSE(mesh->Update(nullptr, kUpdateBits));  // nothing to generate
  EXPECT_FALSE(mesh->NeedUpdate());
  EXPECT_GT(mesh->GetUpdateStamp(UPDATE_GENERATED_UVW), before);

  // With no channel of the type the call has nothing to mark and returns false.
  EXPECT_FALSE(mesh->InvalidateChannels(CHANNEL_UVW));
  mesh->Invalidate(UPDATE_CHANGED, false);
  // Marking a channel also marks the object as changed, which is why that mark was lowered just
  // before.
  EXPECT_TRUE(mesh->InvalidateChannels(CHANNEL_EXPLICIT_NORMAL));
  EXPECT_TRUE(mesh->IsInvalidate(UPDATE_CHANGED));
}

TEST(GeomObject, ChecksumFollowsListsAndChosenChannels) {
  // Coordinates, point flags, corners and data chunks, with or without the
  // channels.
  constexpr unsigned int kLists = 0xF, kAll = 0x1F;
  Mesh mesh = Square();
  const unsigned int lists = mesh->GetPointList()->GetChecksum(kLists) + mesh->GetFaceList()->GetChecksum(kLists);
  EXPECT_NE(lists, 0u);
  // The object's checksum is the plain unsigned sum of its lists' checksums, so it can be compared
  // piece by piece.
  EXPECT_EQ(mesh->GetChecksum(kLists), lists);
  CChannel* uv = AddTexture(*mesh.object, 100);
  // Without the bit 0x10 an added channel leaves the sum as it was.
  EXPECT_EQ(mesh->GetChecksum(kLists), lists);
  const unsigned int withChannels = mesh->GetChecksum(kAll);
  EXPECT_EQ(withChannels, mesh->GetPointList()->GetChecksum(kAll) + mesh->GetFaceList()->GetChecksum(kAll) +
                              uv->GetFaceList()->GetChecksum(kAll) + uv->GetPointList()->GetChecksum(kAll));
  EXPECT_NE(withChannels, lists);
  CChannel* generated = AddTexture(*mesh.object, kNoChannelID);
  generated->SetFlag(CHANNEL_GENERATED, true);
  // The face already has three corners, so the call only gives access to them. Even after this
  // edit the generated channel must not count.
  generated->GetFaceList()->SetFaceSize(0, 3)[0] = 2;
  EXPECT_EQ(mesh->GetChecksum(kAll), withChannels);
  // The same edit on an ordinary channel does change the sum.
  uv->GetFaceList()->SetFaceSize(0, 3)[0] = 2;
  EXPECT_NE(mesh->GetChecksum(kAll), withChannels);
  // An invalid channel drops out too. With the other one generated, only the point and face lists
  // are left in the sum.
  uv->SetFlag(CHANNEL_INVALID, true);
  EXPECT_EQ(mesh->GetChecksum(kAll), mesh->GetPointList()->GetChecksum(kAll) + mesh->GetFaceList()->GetChecksum(kAll));
}

TEST(GeomObject, CopyAndInherit) {
  C3DScene scene;
  Mesh mesh = Square();
  mesh->SetScene(&scene);
  mesh->SetSmoothAngle(0.5f);
  mesh->SetGlobalVCChannel(301, 0.25f);
  AddTexture(*mesh.object, 100);
  // A generated channel is added so that the ways of copying below can be told apart: Copy and
  // Inherit leave it behind, the copy constructor takes it along.
  AddTexture(*mesh.object, 101)->SetFlag(CHANNEL_GENERATED, true);

  C3DObjectCreator creator(&scene);
  C3DBaseObject* copied = mesh->Copy(0, &creator);
  ASSERT_NE(copied, nullptr);
  // The dereferenced base object converts itself to a pointer, and the check that follows makes
  // sure that the conversion gave one.
  auto* copy = static_cast<C3DObject*>(*copied);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetFaceList(), mesh->GetFaceList());
  // The sums agree although the copy has one channel fewer, because generated channels do not
  // count.
  EXPECT_EQ(copy->GetChecksum(0x1F), mesh->GetChecksum(0x1F));
  ASSERT_EQ(copy->GetChannels()->GetSize(), 1);  // the generated one stays
  EXPECT_EQ(copy->GetChannelByIndex(0, 0, false)->GetChannelID(), 100u);
  EXPECT_EQ(copy->GetSmoothAngle(), 0.5f);
  float factor = 0;
  EXPECT_EQ(copy->GetGlobalVCChannel(factor), 301u);
  EXPECT_EQ(factor, 0.25f);
  EXPECT_TRUE(copy->IsInvalidate(UPDATE_CHANGED | UPDATE_GENERATED_UVW));
  EXPECT_EQ(copy->GetScene(), &scene);
  EXPECT_NE(copy->GetObjectID(), mesh->GetObjectID());

  // The copy constructor holds lists of its own.
  C3DObject* twin = new C3DObject(*mesh.object);
  EXPECT_NE(twin->GetPointList(), mesh->GetPointList());
  EXPECT_EQ(twin->GetChecksum(0x1F), mesh->GetChecksum(0x1F));
  EXPECT_EQ(twin->GetChannels()->GetSize(), 2);
  EXPECT_EQ(twin->GetScene(), nullptr);
  DeleteMe(twin);

  // A share copies no geometry.
  EXPECT_EQ(mesh->Copy(0x10, nullptr), mesh.object);
  EXPECT_FALSE(mesh->DeleteFromNode());

  // A curve copies only into a curve.
  struct ToPolygon : C3DObjectCreator {
    // This creator always answers with a polygon object and asks for the geometry to be copied,
    // which forces the mismatch of kinds.
    C3DBaseObject* GetNewObjectFrom(const C3DBaseObject*, bool& copyGeometry) override {
      copyGeometry = true;
      return GetNewPolygonalObject();
    }
  } toPolygon;
  auto* curve = new C3DCurve;
  curve->SetPointList(new C3DPointList, true);
  // The new object is of the wrong kind for a curve's data, so the copy fails with null instead of
  // losing the curve's part.
  EXPECT_EQ(curve->Copy(0, &toPolygon), nullptr);
  // Without a creator the copy gets the kind of its source.
  C3DBaseObject* curveCopy = curve->Copy(0, nullptr);
  ASSERT_NE(curveCopy, nullptr);
  EXPECT_EQ(curveCopy->GetKindOf(), unsigned(OBJECT_KIND_CURVE));
  DeleteMe(curveCopy), DeleteMe(curve);

  // Inherit: the lists' properties, the channels of the types, the flags.
  auto* heir = new C3DObject;
  // The mesh has two texture channels, 100 and the generated 101, but only one arrives in the
  // heir.
  heir->Inherit(*mesh.object, CHANNEL_UVW, 0x11);
  EXPECT_EQ(heir->GetChannels()->GetSize(), 1);
  EXPECT_EQ(heir->GetSmoothAngle(), 0.5f);
  EXPECT_EQ(heir->GetObjectID(), copy->GetObjectID() - 1);
  DeleteMe(heir);
  DeleteMe(copied);
}

TEST(GeomObject, NormalChannelsTrianglesAndMaterials) {
  Mesh mesh = Square();
  // The channel is made on the first request. The later call must return the same one and not add
  // a second.
  CFaceNormalChannel* faceNormals = mesh->GetFaceNormalChannel();
  ASSERT_NE(faceNormals, nullptr);
  EXPECT_EQ(faceNormals->GetChannelID(), 600u);
  EXPECT_EQ(mesh->GetPointNormalChannel()->GetChannelID(), 500u);
  EXPECT_EQ(mesh->GetFaceNormalChannel(), faceNormals);
  auto* curve = new C3DCurve;
  // A curve has no face normals, and the face queries below answer with null, false or zero
  // instead of failing.
  EXPECT_EQ(curve->GetFaceNormalChannel(), nullptr);
  EXPECT_EQ(curve->GetPointNormalChannel(), nullptr);
  EXPECT_FALSE(curve->IsTriangular(_FACE_PROPERTIES(0), true));
  CMaterialHashMap counts;
  EXPECT_EQ(curve->GetMaterialsHashMap(counts, true, true), 0u);
  EXPECT_EQ(curve->GetFBMaterialsHashMap(), nullptr);
  EXPECT_FALSE(curve->HasBackFaceMaterials());
  EXPECT_FALSE(curve->HasDifferentFrontAndBackUVChannel(nullptr, 1));
  DeleteMe(curve);

  EXPECT_TRUE(mesh->IsTriangular(_FACE_PROPERTIES(0), true));
  mesh->SetFlag(OBJECT_EMPTY, true);
  // An emptied object does not count as triangular, even though its face list still holds only
  // triangles.
  EXPECT_FALSE(mesh->IsTriangular(_FACE_PROPERTIES(0), true));
  mesh->SetFlag(OBJECT_EMPTY, false);
  Mesh quad({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
  EXPECT_FALSE(quad->IsTriangular(_FACE_PROPERTIES(0), true));

  mesh->GetFaceList()->SetFaceMaterial(0, 4);
  mesh->GetFaceList()->SetFaceMaterial(1, 4);
  // The result is the number of different materials, while the map holds the faces for each: two
  // faces with material 4 give one entry with the value 2.
  EXPECT_EQ(mesh->GetMaterialsHashMap(counts, false, true), 1u);
  unsigned int faces = 0;
  EXPECT_TRUE(counts.Find(4, faces));
  EXPECT_EQ(faces, 2u);
  ASSERT_NE(mesh->GetFBMaterialsHashMap(), nullptr);
  EXPECT_FALSE(mesh->HasBackFaceMaterials());
}

TEST(GeomObject, CleanRemovesDeletedFacesAndUnusedPoints) {
  Mesh mesh = Square();
  AddTexture(*mesh.object, 100);
  mesh->GetFaceList()->SetFaceFlag(1, FACE_INVALID, true);
  mesh->Invalidate(UPDATE_CHANGED, false);
  mesh->Clean();
  EXPECT_EQ(mesh->GetFaceNbr(), 1u);
  // The channel must lose the same face as the object, since faces are matched to channel faces by
  // index.
  EXPECT_EQ(mesh->GetChannelByIndex(0, CHANNEL_UVW, false)->GetFaceList()->GetSize(), 1u);
  EXPECT_TRUE(mesh->IsInvalidate(UPDATE_CHANGED));
  EXPECT_FALSE(mesh->IsFlagSet(OBJECT_EMPTY));

  // Without faces only the points marked for removal go.
  Mesh points({0, 0, 0, 1, 1, 1}, {});
  (*points->GetPointList())[0]->SetFlag(POINT_INVALID, true);
  // Point 1 is used by no face either, yet it stays. Removing unused points here would empty a
  // pure point object.
  points->Clean();
  EXPECT_EQ(points->GetPointNbr(), 1u);
}

namespace {

// The record of an empty polygon object (no lists, no channels) with id 7,
// smoothing angle 0.5, face mode 2, smoothing mode 3, global channels 101
// and 300, factor 0.25.
Bytes EmptyObjectRecord(bool current) {
  Bytes b;
  // The words written only when current is true belong to the newer form. The older one has
  // neither the versions nor the kind.
  if (current) PutU32(b, 1), PutU32(b, OBJECT_KIND_POLYGON);
  PutU32(b, 0);
  PutU32(b, 7), PutU32(b, 0);
  PutFcc(b, "CUS5"), PutU32(b, 0);
  if (current) PutU32(b, 1);
  PutU32(b, 0);  // no face list
  PutU32(b, 0);  // no point list
  if (current) PutU32(b, 1);
  // The number of channels takes 16 bits, unlike the 32-bit words around it.
  PutU16(b, 0);  // no channel
  PutF32(b, 0.5f);
  PutU32(b, 2);
  PutU32(b, 3);
  PutU32(b, 101);
  PutU32(b, 300);
  PutF32(b, 0.25f);
  return b;
}

}  // namespace

TEST(GeomObject, RecordInFieldOrder) {
  // The record is read in both forms. The form must match the version given to the archive, as the
  // reader takes its layout from there.
  for (const uint32_t version : {2u, 3u}) {
    SCOPED_TRACE(version);
    auto* object = new C3DObject;
    Load(EmptyObjectRecord(version > 2), [&](CXArchive& ar) { object->Serialize(ar); }, version);
    EXPECT_EQ(object->GetObjectID(), 7u);
    EXPECT_EQ(object->GetSmoothAngle(), 0.5f);
    EXPECT_EQ(object->GetFaceMode(), C3DGeomObject::FACEMODE_DOUBLE);
    EXPECT_EQ(object->GetSmoothMode(), NORMAL_SMOOTH_EDGE);
    float factor = 0;
    EXPECT_EQ(object->GetGlobalVCChannel(factor), 300u);
    EXPECT_EQ(factor, 0.25f);
    EXPECT_EQ(object->GetGlobalUVWChannel(), 101u);
    EXPECT_FALSE(object->IsInvalidate(UPDATE_CHANGED));  // reading does not invalidate
    // Storing gives the newer form whatever was read, so an object loaded from version 2 does not
    // give back the same bytes.
    EXPECT_EQ(Store([&](CXArchive& ar) { object->Serialize(ar); }), EmptyObjectRecord(true));
    DeleteMe(object);
  }

  // With lists and a channel: class tags, the lists' own records, the set.
  Mesh mesh = Square();
  AddTexture(*mesh.object, 104);
  mesh->SetSmoothAngle(1.0f);
  const Bytes stored = Store([&](CXArchive& ar) { mesh->Serialize(ar); });
  Bytes tags;
  // The first word is the version that follows the base part, the second says that a face list is
  // present.
  PutU32(tags, 1), PutU32(tags, 1);
  PutNewClass(tags, "C3DFaceList");
  // The base part takes 28 bytes: version, kind and one more word, then two pairs of words. These
  // are the words that EmptyObjectRecord writes up to its third condition.
  const size_t afterBase = 4 + 4 + 4 + 8 + 8;
  // The length is asserted first, because the comparison below reads tags.size() bytes from that
  // offset without a bound of its own.
  ASSERT_GT(stored.size(), afterBase + tags.size());
  EXPECT_TRUE(std::equal(tags.begin(), tags.end(), stored.begin() + long(afterBase)));
  auto* read = new C3DObject;
  Load(stored, [&](CXArchive& ar) { read->Serialize(ar); });
  EXPECT_EQ(read->GetChecksum(0x1F), mesh->GetChecksum(0x1F));
  EXPECT_EQ(read->GetFaceNbr(), 2u);
  EXPECT_EQ(read->GetPointNbr(), 4u);
  EXPECT_NE(read->GetChannelByID(104, CHANNEL_UVW), nullptr);
  EXPECT_EQ(read->GetSmoothAngle(), 1.0f);

  // A face list whose corners index no stored point, and a short record,
  // are refused.
  mesh->GetFaceList()->SetFaceSize(1, 3)[2] = 40;
  const Bytes dangling = Store([&](CXArchive& ar) { mesh->Serialize(ar); });
  EXPECT_NE(CauseOf([&] { Load(dangling, [&](CXArchive& ar) { read->Serialize(ar); }); }), -1);
  Bytes cut = stored;
  // The record ends with the colour factor, so one missing byte cuts its last field and the read
  // runs into the end.
  cut.resize(stored.size() - 1);
  EXPECT_EQ(CauseOf([&] { Load(cut, [&](CXArchive& ar) { read->Serialize(ar); }); }), CXArchiveException::endOfFile);
  DeleteMe(read);
}

TEST(GeomObject, CurveRecord) {
  auto* curve = new C3DCurve;
  curve->SetMaterialID(12);
  // The low byte is the type and the bits above it are flags, which keep their place: 0x0305 gives
  // type 5 and flags 0x0300.
  curve->SetCurveInfo(0x0305);
  EXPECT_EQ(curve->GetCurveType(), 5u);
  EXPECT_EQ(curve->GetCurveFlags(), 0x0300u);
  const Bytes stored = Store([&](CXArchive& ar) { curve->Serialize(ar); });
  Bytes tail;
  PutU32(tail, 1), PutU32(tail, 12);
  // The curve's own part is the last eight bytes: a version word and the material id.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.end() - 8));
  auto* read = new C3DCurve;
  Load(stored, [&](CXArchive& ar) { read->Serialize(ar); });
  EXPECT_EQ(read->GetMaterialID(), 12u);
  EXPECT_EQ(read->GetCurveType(), 0u);  // the information word is not stored

  // Schema 2: no version words and no kind; the constructor's kind stays.
  Bytes old = EmptyObjectRecord(false);
  // In the older form the material id follows directly, without a version word before it.
  PutU32(old, 9);
  // The object is read over a second time, so material 9 must replace the 12 from the first
  // record.
  Load(old, [&](CXArchive& ar) { read->Serialize(ar); }, 2);
  EXPECT_EQ(read->GetKindOf(), unsigned(OBJECT_KIND_CURVE));
  EXPECT_EQ(read->GetMaterialID(), 9u);
  DeleteMe(curve), DeleteMe(read);
}
