// The geometry bundle: binding objects and nodes, ownership, detaching and
// the channel accessors.
#include <gtest/gtest.h>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "channel_test_support.h"
#include "geometry_test_support.h"

using namespace geomtest;

namespace {

// A reference-counted list with one share kept by the test, so that the
// count shows what the bundle released.
template <class T>
T* Shared() {
  T* list = new T;
  // The list starts with one share, so this makes two: one for a bundle to give back and one that
  // keeps the list readable afterwards. A count of 1 then means released, a count of 2 means left
  // alone.
  list->AddRef();
  return list;
}

}  // namespace

TEST(GeomInfo, EmptyAndSourceOnly) {
  CGeomInfo empty;
  EXPECT_EQ(empty.GetScene(), nullptr);
  EXPECT_EQ(empty.GetSrcPointList(), nullptr);
  EXPECT_EQ(empty.GetChannelSize(), 0);
  EXPECT_EQ(empty.GetOwnership(), 0u);

  // Both lists live on the stack and are declared before pair, so pair is destroyed first and
  // never holds a dangling pointer.
  C3DPointList points;
  C3DFaceList faces;
  CGeomInfo pair(&faces, &points);
  EXPECT_EQ(pair.GetSrc3DPointList(), &points);
  EXPECT_EQ(pair.GetSrc3DFaceList(), &faces);
  EXPECT_EQ(pair.GetBaseObject(), nullptr);
  EXPECT_EQ(pair.GetDst3DFaceList(), nullptr);
}

TEST(GeomInfo, BindingObjectsAndNodes) {
  C3DScene scene;
  auto* points = new C3DPointList;
  auto* faces = new C3DFaceList;
  auto* geom = new C3DObject(points, faces, nullptr);
  geom->SetScene(&scene);
  CGeomInfo info(geom);
  EXPECT_EQ(info.GetScene(), &scene);
  EXPECT_EQ(info.GetGeomObject(), geom);
  EXPECT_EQ(info.GetSrcPointList(), points);
  EXPECT_EQ(info.GetSrcFaceList(), faces);
  EXPECT_EQ(info.GetSrcChannels(), geom->GetChannels());
  EXPECT_EQ(info.GetNode(), nullptr);

  // An object of another kind: the object and scene only.
  C3DBaseObject* group = C3DBaseObject::Create(OBJECT_KIND_GROUP);
  group->SetScene(&scene);
  CGeomInfo other(group);
  EXPECT_EQ(other.GetBaseObject(), group);
  EXPECT_EQ(other.GetScene(), &scene);
  EXPECT_EQ(other.GetGeomObject(), nullptr);
  EXPECT_EQ(other.GetSrcPointList(), nullptr);
  EXPECT_EQ(other.GetSrcFaceList(), nullptr);

  {
    // A node without an object gives its own.
    C3DSceneNode node(geom);
    CGeomInfo byNode(&node, nullptr);
    EXPECT_EQ(byNode.GetNode(), &node);
    EXPECT_EQ(byNode.GetBaseObject(), geom);
    EXPECT_EQ(byNode.GetSrcFaceList(), faces);
    // An object passed explicitly wins over the one the node holds.
    CGeomInfo both(&node, group);
    EXPECT_EQ(both.GetBaseObject(), group);
  }
  DeleteMe(group);
}

TEST(GeomInfo, OwnedListsAreReleasedUnlessDetached) {
  auto* srcPoints = Shared<C3DPointList>();
  auto* dstPoints = Shared<C3DPointList>();
  auto* srcFaces = Shared<C3DFaceList>();
  auto* dstFaces = Shared<C3DFaceList>();
  auto* srcChannels = Shared<CDependentChannels>();
  auto* dstChannels = Shared<CDependentChannels>();
  {
    CGeomInfo info;
    // In these masks bit 0 gives the bundle the source list and bit 1 the destination list, so 0x3
    // hands over both and 0x1 the source alone.
    info.SetPointList(srcPoints, dstPoints, 0x3);
    info.SetFaceList(srcFaces, dstFaces, 0x3);
    info.SetChannels(srcChannels, dstChannels, 0x1);
    // Five of the six lists are owned, one bit each. The destination face list has bit 0x8, so
    // taking it out below leaves 0x1F - 0x8 = 0x17.
    EXPECT_EQ(info.GetOwnership(), 0x1Fu);
    EXPECT_EQ(info.GetDst3DFaceList(true), dstFaces);  // the caller takes it
    EXPECT_EQ(info.GetDst3DFaceList(), nullptr);
    EXPECT_EQ(info.GetOwnership(), 0x17u);
  }
  // The counts are read after the inner scope, because the bundle gives back its shares in its
  // destructor.
  EXPECT_EQ(srcPoints->GetRefCount(), 1);
  EXPECT_EQ(dstPoints->GetRefCount(), 1);
  EXPECT_EQ(srcFaces->GetRefCount(), 1);
  EXPECT_EQ(dstFaces->GetRefCount(), 2);  // detached: not released
  EXPECT_EQ(srcChannels->GetRefCount(), 1);
  EXPECT_EQ(dstChannels->GetRefCount(), 2);  // never owned
  // These four are down to the test's own share, so DeleteMe must report that the object went
  // away.
  for (CInstanciatedObject* o : std::initializer_list<CInstanciatedObject*>{
           srcPoints, dstPoints, srcFaces, srcChannels})
    EXPECT_TRUE(DeleteMe(o));
  // Two shares are still out on each of the remaining lists, so each needs two calls.
  DeleteMe(dstFaces), DeleteMe(dstFaces);
  DeleteMe(dstChannels), DeleteMe(dstChannels);
}

TEST(GeomInfo, InitDropsOwnershipWithoutReleasing) {
  auto* faces = Shared<C3DFaceList>();
  {
    CGeomInfo info;
    info.SetFaceList(nullptr, faces, 0x2);
    // Init forgets both the pointer and its ownership bit, so the destructor has nothing left to
    // release. The share passed with 0x2 stays out, and the caller must still give it back.
    info.Init(nullptr, nullptr);
    EXPECT_EQ(info.GetOwnership(), 0u);
    EXPECT_EQ(info.GetDst3DFaceList(), nullptr);
  }
  EXPECT_EQ(faces->GetRefCount(), 2);
  DeleteMe(faces), DeleteMe(faces);
}

TEST(GeomInfo, ChannelAccessors) {
  auto* source = new CDependentChannels;
  auto* destination = new CDependentChannels;
  auto* aFaces = new CUVWFaceList;
  auto* aPoints = new CUVWPointList;
  CChannel* a = chtest::AddChannel(*source, CHANNEL_UVW, 3, aFaces, aPoints);
  auto* bFaces = new CUVWFaceList;
  CChannel* b = chtest::AddChannel(*destination, CHANNEL_UVW, 3, bFaces);
  CGeomInfo info;
  // The bundle owns both channel sets from here on, which is why the test never deletes them.
  info.SetChannels(source, destination, 0x3);
  EXPECT_EQ(info.GetChannelSize(), 1);
  CFaceList *sf, *df;
  info.GetChannelFaceList(0, sf, df);
  EXPECT_EQ(sf, aFaces);
  EXPECT_EQ(df, bFaces);
  CPointList *sp, *dp;
  info.GetChannelPointList(0, sp, dp);
  EXPECT_EQ(sp, aPoints);
  EXPECT_EQ(dp, b->GetPointList());
  // The set holds one channel, so index 1 is the first one past the end.
  EXPECT_EQ(CauseOf([&] { info.GetChannelFaceList(1, sf, df); }), -2);
  CGeomInfo sourceOnly;
  // Mask 0 only borrows the source set, which info still owns. This bundle is declared later and
  // so is destroyed before info releases the set.
  sourceOnly.SetChannels(source, nullptr, 0);
  EXPECT_EQ(CauseOf([&] { sourceOnly.GetChannelPointList(0, sp, dp); }), -2);
  // The id alone is not enough: channel 3 is a texture channel, so asking for it as CHANNEL_VC
  // finds nothing. Type 0 matches whatever type the channel has.
  EXPECT_EQ(source->GetChannelByID(3, CHANNEL_VC), nullptr);
  EXPECT_EQ(source->GetChannelByID(3, 0), a);
}
