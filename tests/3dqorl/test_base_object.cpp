// The object class tree: creation by kind, conversions, flags, the update
// protocol, identity and sharing, copies, the custom-data checksum and the
// base record at both scene archive versions.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/scene.h"
#include "geometry_test_support.h"
#include "qorltools/runtime/fourcc.h"

using namespace geomtest;

namespace {

// Releases an object at the end of a scope.
struct Held {
  C3DBaseObject* object;
  explicit Held(C3DBaseObject* o) : object(o) {}
  ~Held() { DeleteMe(object); }
  C3DBaseObject* operator->() const { return object; }
};

std::wstring Text(const CXTString<wchar_t>& s) { return static_cast<const wchar_t*>(s) ? std::wstring(s) : std::wstring(); }

}  // namespace

TEST(BaseObject, CreateByKind) {
  struct Case {
    unsigned int kind;
    const wchar_t* name;  // null: no object
  };
  const Case cases[] = {
      {0, nullptr},
      {3, nullptr},
      {128, nullptr},
      {OBJECT_KIND_POLYGON, L"Polygonal object"},
      {OBJECT_KIND_CURVE, L"Curve"},
      {OBJECT_KIND_PATCH, L"Patch"},
      {OBJECT_KIND_GROUP, L"Objects group"},
      {OBJECT_KIND_DUMMY, L"Dummy"},
      {OBJECT_KIND_CAMERA, L"Camera"},
      {OBJECT_KIND_LIGHT, L"Light"},
      {OBJECT_KIND_POI, L"Point of Interest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Held object(C3DBaseObject::Create(c.kind));
    if (c.name == nullptr) {
      EXPECT_EQ(object.object, nullptr);
      EXPECT_EQ(Text(C3DBaseObject::GetTypeString(c.kind)), L"");
      continue;
    }
    ASSERT_NE(object.object, nullptr);
    EXPECT_EQ(object->GetKindOf(), c.kind);
    EXPECT_EQ(Text(object->GetTypeString()), c.name);
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetInstanceCount(), 1);
    EXPECT_EQ(object->GetObjectID(), C3DBaseObject::kNoObjectID);
    EXPECT_EQ(object->GetUpdateFlags(), unsigned(UPDATE_TIME));
    const bool geometric = (c.kind & kGeomObjectKinds) != 0;
    EXPECT_EQ(object->IsGeomObject(), geometric);
    EXPECT_EQ(static_cast<C3DGeomObject*>(*object.object) != nullptr, geometric);
    EXPECT_EQ(object->IsOneFlagSet(OBJECT_AUXILIARY), c.kind == OBJECT_KIND_CAMERA ||
                                                          c.kind == OBJECT_KIND_LIGHT || c.kind == OBJECT_KIND_POI);
  }
  // The kind conversions ask for the exact kind: a point of interest is no
  // camera pointer.
  Held poi(C3DBaseObject::Create(OBJECT_KIND_POI));
  EXPECT_EQ(static_cast<C3DCamera*>(*poi.object), nullptr);
  EXPECT_TRUE(dynamic_cast<C3DCamera*>(poi.object) != nullptr);
  Held camera(C3DBaseObject::Create(OBJECT_KIND_CAMERA));
  EXPECT_EQ(static_cast<C3DCamera*>(*camera.object), camera.object);
  EXPECT_EQ(static_cast<C3DLight*>(*camera.object), nullptr);
  Held patch(C3DBaseObject::Create(OBJECT_KIND_PATCH));
  EXPECT_EQ(static_cast<C3DPatch*>(*patch.object), patch.object);
  EXPECT_EQ(static_cast<C3DObject*>(*patch.object), nullptr);
  EXPECT_EQ(C3DBaseObject::ToGeomObject(static_cast<C3DBaseObject*>(nullptr)), nullptr);
}

TEST(BaseObject, RuntimeClassesNameTheirBases) {
  const CXRuntimeClass* base = C3DBaseObject::GetThisRuntimeClassDescriptor();
  const CXRuntimeClass* geom = C3DGeomObject::GetThisRuntimeClassDescriptor();
  Held object(C3DBaseObject::Create(OBJECT_KIND_POLYGON));
  EXPECT_EQ(object->GetRuntimeClassDescriptor(), C3DObject::GetThisRuntimeClassDescriptor());
  EXPECT_TRUE(object->IsKindOf(geom));
  EXPECT_TRUE(object->IsKindOf(base));
  Held group(C3DBaseObject::Create(OBJECT_KIND_GROUP));
  EXPECT_FALSE(group->IsKindOf(geom));
  // Creation by class name: the camera's creator makes a camera.
  CXObject* made = C3DCamera::GetThisRuntimeClassDescriptor()->CreateObject();
  auto* camera = dynamic_cast<C3DCamera*>(made);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetKindOf(), unsigned(OBJECT_KIND_CAMERA));
  DeleteMe(camera);
}

TEST(BaseObject, Flags) {
  Held camera(C3DBaseObject::Create(OBJECT_KIND_CAMERA));
  EXPECT_TRUE(camera->CheckFlags(0, true));
  EXPECT_TRUE(camera->CheckFlags(0, false));
  EXPECT_FALSE(camera->CheckFlags(48, false));
  EXPECT_FALSE(camera->CheckFlags(48, true));
  camera->SetFlag(OBJECT_EMPTY, true);
  EXPECT_TRUE(camera->CheckFlags(48, true));
  EXPECT_TRUE(camera->IsFlagSet(OBJECT_EMPTY));
  camera->SetFlags(48, false);
  EXPECT_TRUE(camera->CheckFlags(48, false));
  EXPECT_FALSE(camera->IsOneFlagSet(48));
}

TEST(BaseObject, UpdateProtocol) {
  Held group(C3DBaseObject::Create(OBJECT_KIND_GROUP));
  EXPECT_FALSE(group->NeedUpdate());  // 0x10000 does not count
  EXPECT_FALSE(group->Update(nullptr, kUpdateBits));
  EXPECT_EQ(group->GetUpdateFlags(), 0u);
  const long long tick = group->GetUpdateStamp(UPDATE_TIME);
  EXPECT_GT(tick, 0);
  EXPECT_EQ(group->GetUpdateStamp(UPDATE_PATCH), tick);
  EXPECT_EQ(group->GetUpdateStamp(UPDATE_GENERATED_UVW), tick);
  EXPECT_EQ(group->GetUpdateStamp(0x80000), 0);  // entry 7, no bit of the rule
  EXPECT_EQ(group->GetUpdateStamp(1), 0);

  // A time change: the first update bit again, no changed marker.
  group->Invalidate(UPDATE_TIME, true);
  EXPECT_EQ(group->GetUpdateFlags(), 0u);
  group->Invalidate(UPDATE_POINTS, true);
  EXPECT_EQ(group->GetUpdateFlags(), unsigned(UPDATE_CHANGED));
  EXPECT_TRUE(group->IsInvalidate(UPDATE_CHANGED));
  group->Invalidate(UPDATE_CHANGED, false);
  EXPECT_EQ(group->GetUpdateFlags(), 0u);

  // After a load every object starts as changed.
  CXMemFile file;
  CXArchive ar(&file, CXArchive::store);
  group->PostSerialize(ar, true);
  EXPECT_TRUE(group->IsInvalidate(UPDATE_CHANGED));
  ar.Close();
}

TEST(BaseObject, SceneIdsAndSharing) {
  C3DScene scene, other;
  Held a(C3DBaseObject::Create(OBJECT_KIND_DUMMY));
  a->SetScene(&scene);
  const unsigned long long first = a->GetObjectID();
  EXPECT_EQ(first, 0x10001u);  // the root's group holds the class's first id
  a->SetScene(&scene);  // the same scene: nothing
  EXPECT_EQ(a->GetObjectID(), first);
  EXPECT_TRUE(scene.GetGuidMgr().IsGuidExist(first));

  // The id is taken in the other scene: the next free one above.
  Held b(C3DBaseObject::Create(OBJECT_KIND_DUMMY));
  b->SetScene(&other);
  EXPECT_EQ(b->GetObjectID(), first);
  a->SetScene(&other);
  EXPECT_EQ(a->GetObjectID(), first + 1);
  EXPECT_FALSE(scene.GetGuidMgr().IsGuidExist(first));

  // A share: the object itself, one more reference and one more instance.
  C3DBaseObject* shared = a->Copy(0x10, nullptr);
  EXPECT_EQ(shared, a.object);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(a->GetInstanceCount(), 2);
  EXPECT_TRUE(a->IsInstanciated());
  EXPECT_FALSE(shared->DeleteFromNode());
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(a->GetInstanceCount(), 1);

  // The last node: the count stays 1 and the release destroys the object,
  // giving its id back.
  C3DBaseObject* last = b.object;
  b.object = nullptr;
  EXPECT_TRUE(last->DeleteFromNode());
  EXPECT_FALSE(other.GetGuidMgr().IsGuidExist(first));
  a->SetScene(nullptr);
}

TEST(BaseObject, CopyInheritsFlagsDataAndId) {
  C3DScene scene;
  Held source(C3DBaseObject::Create(OBJECT_KIND_DUMMY));
  source->SetScene(&scene);
  static_cast<C3DDummy*>(*source.object)->SetType(C3DDummy::DummyType(FCC("BONE")));
  source->SetFlag(OBJECT_EMPTY, true);
  source->Invalidate(UPDATE_POINTS, true);

  // Without creator: a copy of no scene with the source's id.
  Held copy(source->Copy(0, nullptr));
  ASSERT_NE(copy.object, nullptr);
  ASSERT_NE(copy.object, source.object);
  EXPECT_EQ(copy->GetKindOf(), unsigned(OBJECT_KIND_DUMMY));
  EXPECT_EQ(static_cast<C3DDummy*>(*copy.object)->GetType(), FCC("BONE"));
  EXPECT_TRUE(copy->IsFlagSet(OBJECT_EMPTY));
  EXPECT_EQ(copy->GetObjectID(), source->GetObjectID());
  EXPECT_EQ(copy->GetScene(), nullptr);
  EXPECT_EQ(copy->GetUpdateFlags(), unsigned(UPDATE_TIME));  // update flags stay the new object's
  EXPECT_EQ(copy->GetInstanceCount(), 1);

  // Into the source's scene through a creator: the id is taken there.
  C3DObjectCreator creator(&scene);
  Held placed(source->Copy(0, &creator));
  EXPECT_EQ(placed->GetScene(), &scene);
  EXPECT_EQ(placed->GetObjectID(), source->GetObjectID() + 1);

  // A creator that makes nothing: the copy fails.
  struct Refusing : C3DObjectCreator {
    C3DBaseObject* GetNewObjectFrom(const C3DBaseObject*, bool&) override { return nullptr; }
  } refusing;
  EXPECT_EQ(source->Copy(0, &refusing), nullptr);
}

TEST(BaseObject, DummyTypeAndChecksums) {
  Held dummy(C3DBaseObject::Create(OBJECT_KIND_DUMMY));
  auto* d = static_cast<C3DDummy*>(*dummy.object);
  EXPECT_EQ(d->GetType(), FCC("VOID"));
  EXPECT_EQ(dummy->GetChecksum(0), 0u);
  Held group(C3DBaseObject::Create(OBJECT_KIND_GROUP));
  EXPECT_EQ(group->GetChecksum(0xFFFF), 8u << 4);

  EXPECT_EQ(group->GetCustomDataChecksum(0), 0u);  // an empty bag
  CCustomData& bag = group->GetCustomData();
  bag.SetUInt(FCC("AAAA"), 1);
  bag.SetUInt(FCC("BBBB"), 2);
  const unsigned int all = group->GetCustomDataChecksum(0);
  EXPECT_NE(all, 0u);
  EXPECT_EQ(group->GetCustomDataChecksum(FCC("AAAA"), FCC("BBBB"), 0u), 0u);
  const unsigned int withoutA = group->GetCustomDataChecksum(FCC("AAAA"), 0u);
  const unsigned int withoutB = group->GetCustomDataChecksum(FCC("BBBB"), 0u);
  EXPECT_EQ(withoutA + withoutB, all);  // each key adds its own part
  bag.SetUInt(FCC("BBBB"), 3);
  EXPECT_EQ(group->GetCustomDataChecksum(FCC("BBBB"), 0u), withoutB);
  EXPECT_NE(group->GetCustomDataChecksum(0), all);
}

namespace {

// The base record of a group with flags 16 and id 0x0102030405060708, and
// an empty bag.
Bytes GroupRecord(bool withVersionAndKind, uint32_t kind = OBJECT_KIND_GROUP) {
  Bytes b;
  if (withVersionAndKind) PutU32(b, 1), PutU32(b, kind);
  PutU32(b, 16);
  PutU32(b, 0x05060708), PutU32(b, 0x01020304);
  PutFcc(b, "CUS5"), PutU32(b, 0);
  return b;
}

// A group whose id was read from a record.
C3DBaseObject* GroupWithId() {
  C3DBaseObject* group = C3DBaseObject::Create(OBJECT_KIND_GROUP);
  Load(GroupRecord(false), [&](CXArchive& ar) { group->Serialize(ar); }, 2);
  return group;
}

}  // namespace

TEST(BaseObject, RecordAtBothVersions) {
  Held group(GroupWithId());
  EXPECT_EQ(group->GetKindOf(), unsigned(OBJECT_KIND_GROUP));  // the constructor's
  EXPECT_EQ(group->GetFlags(), 16u);
  EXPECT_EQ(group->GetObjectID(), 0x0102030405060708ull);
  EXPECT_EQ(Store([&](CXArchive& ar) { group->Serialize(ar); }), GroupRecord(true));

  Held read(C3DBaseObject::Create(OBJECT_KIND_GROUP));
  Load(GroupRecord(true), [&](CXArchive& ar) { read->Serialize(ar); });
  EXPECT_EQ(read->GetObjectID(), 0x0102030405060708ull);
  EXPECT_EQ(read->GetFlags(), 16u);
  // Update flags are not stored.
  EXPECT_EQ(read->GetUpdateFlags(), unsigned(UPDATE_TIME));

  // A camera record may stand for a point of interest; a record of a kind
  // of another class is refused, since the kind conversions would then
  // hand out the wrong class.
  Held camera(C3DBaseObject::Create(OBJECT_KIND_CAMERA));
  Load(GroupRecord(true, OBJECT_KIND_POI), [&](CXArchive& ar) { camera->Serialize(ar); });
  EXPECT_EQ(camera->GetKindOf(), unsigned(OBJECT_KIND_POI));
  Held other(C3DBaseObject::Create(OBJECT_KIND_GROUP));
  EXPECT_EQ(CauseOf([&] {
              Load(GroupRecord(true, OBJECT_KIND_POLYGON), [&](CXArchive& ar) { other->Serialize(ar); });
            }),
            CXArchiveException::badClass);
  EXPECT_EQ(static_cast<C3DObject*>(*other.object), nullptr);
  // A short record.
  Bytes cut = GroupRecord(true);
  cut.resize(10);
  EXPECT_EQ(CauseOf([&] { Load(cut, [&](CXArchive& ar) { other->Serialize(ar); }); }),
            CXArchiveException::endOfFile);
}

TEST(BaseObject, PolygonObjectInit) {
  auto* object = new C3DObject;
  Held held(object);
  EXPECT_EQ(object->GetFaceList(), nullptr);
  ASSERT_NE(object->GetChannels(), nullptr);
  EXPECT_EQ(object->GetChannels()->GetSize(), 0);
  EXPECT_TRUE(object->Init(8, 6, 4, 1, 14, kNoChannelID));
  EXPECT_EQ(object->GetPointNbr(), 8u);
  EXPECT_EQ(object->GetFaceNbr(), 6u);
  CChannel* uv = object->GetChannelByIndex(0, CHANNEL_UVW, false);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->GetChannelID(), 100u);
  EXPECT_EQ(uv->GetPointList()->GetSize(), 14);
  EXPECT_EQ(uv->GetFaceList()->GetSize(), 6u);
  EXPECT_TRUE(object->IsInvalidate(UPDATE_CHANGED));

  // Without the switch or the count: no channel.
  auto* plain = new C3DObject;
  Held heldPlain(plain);
  EXPECT_TRUE(plain->Init(3, 1, 3, 1, 0, kNoChannelID));
  EXPECT_EQ(plain->GetChannels()->GetSize(), 0);
}
