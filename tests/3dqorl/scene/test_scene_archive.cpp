// The scene record and the node records: bytes written out by hand from
// the layout, shared objects written once, older schemas, and streams that
// must be refused.
#include <gtest/gtest.h>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene_archive.h"
#include "scene_archive_support.h"

using namespace scenetest;

namespace {

// A class of a later layer derived from the polygon object, with a record
// of its own that no reader of the scene knows.
class CTestReducible : public C3DObject {
  XDECLARE_CREATABLE_CLASS(CTestReducible)
 public:
  void Serialize(CXArchive& ar) override {
    C3DObject::Serialize(ar);
    if (ar.IsStoring()) ar << 0xDEADBEEFu;
  }
};
XIMPLEMENT_CREATABLE_CLASS(CTestReducible, C3DObject, 1)

// Root, then a and b showing one shared group: identifiers as a new scene
// hands them out (the root and its group take the first ones).
Bytes SharedGroupBytes() {
  Bytes b;
  PutSceneHead(b);
  PutU32(b, 4);
  PutU32(b, 1);
  PutU32(b, 3);
  geomtest::PutNewClass(b, "C3DSceneNode", 3);
  PutNodeHead(b, 0x1000001, "a");
  PutU32(b, 1);  // object
  PutU32(b, 0);  // written in full
  geomtest::PutNewClass(b, "C3DGroup", 1);
  PutGroupRecord(b, 0x10001);
  PutU32(b, 2);
  PutU32(b, 3);
  geomtest::PutClassRef(b, 2);
  PutNodeHead(b, 0x1000002, "b", 2);
  PutU32(b, 1);
  PutU32(b, 1);  // shared: the identifier only
  PutU64(b, 0x10001);
  PutU32(b, 2);
  PutU32(b, 0);
  PutU32(b, 0);
  return b;
}

}  // namespace

TEST(SceneArchive, RootOnlySceneBytes) {
  Bytes expected;
  PutSceneHead(expected);
  for (uint32_t marker : {4u, 2u, 0u}) PutU32(expected, marker);
  C3DScene scene;
  EXPECT_EQ(StoreScene(scene), expected);
  C3DScene* read = LoadScene(expected);
  EXPECT_EQ(read->GetChildNode(nullptr), nullptr);
  EXPECT_EQ(Name(read->GetRoot()), "Scene");
  DeleteMe(read);
}

TEST(SceneArchive, SharedObjectWrittenOnceAndSharedAfterReading) {
  C3DScene scene;
  auto* group = new C3DGroup;
  C3DSceneNode* a = Add(scene, nullptr, L"a", group);
  C3DSceneNode* b = Add(scene, nullptr, L"b", C3DScene::CreateObjectInstance(group));
  b->SetFlag(SCENE_NODE_SELECTED, true);
  ASSERT_EQ(a->GetNodeID(), 0x1000001u);
  ASSERT_EQ(group->GetObjectID(), 0x10001u);
  const Bytes expected = SharedGroupBytes();
  EXPECT_EQ(StoreScene(scene), expected);

  C3DScene* read = LoadScene(expected);
  C3DSceneNode* ra = read->GetChildNode(nullptr);
  ASSERT_NE(ra, nullptr);
  C3DSceneNode* rb = C3DScene::GetRightNode(ra);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(Name(ra), "a");
  EXPECT_EQ(Name(rb), "b");
  EXPECT_EQ(rb->GetFlags(), 2u);
  EXPECT_EQ(ra->GetNodeID(), 0x1000001u);
  EXPECT_EQ(rb->GetNodeID(), 0x1000002u);
  EXPECT_EQ(ra->GetBaseObject(), rb->GetBaseObject());
  EXPECT_EQ(ra->GetBaseObject()->GetInstanceCount(), 2);
  // The pass after the tree marks the objects read as changed.
  EXPECT_TRUE(ra->GetBaseObject()->IsInvalidate(UPDATE_CHANGED));
  EXPECT_EQ(StoreScene(*read), expected);
  DeleteMe(read);
}

TEST(SceneArchive, ObjectsThatAreNotSharedAreWrittenAtEveryNode) {
  C3DScene scene;
  Add(scene, nullptr, L"a", new C3DGroup);
  Add(scene, nullptr, L"b", new C3DGroup);
  C3DScene* read = LoadScene(StoreScene(scene));
  C3DSceneNode* a = read->GetChildNode(nullptr);
  C3DSceneNode* b = C3DScene::GetRightNode(a);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->GetBaseObject(), b->GetBaseObject());
  EXPECT_NE(a->GetObjectID(), b->GetObjectID());
  DeleteMe(read);
}

TEST(SceneArchive, ClassesDerivedFromThePolygonObjectAreWrittenAsOne) {
  C3DScene scene;
  Add(scene, nullptr, L"r", new CTestReducible);
  const Bytes bytes = StoreScene(scene);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("C3DObject"), std::string::npos);
  EXPECT_EQ(text.find("CTestReducible"), std::string::npos);
  EXPECT_EQ(text.find("\xEF\xBE\xAD\xDE"), std::string::npos);
  C3DScene* read = LoadScene(bytes);
  const C3DBaseObject* object = read->GetChildNode(nullptr)->GetBaseObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRuntimeClassDescriptor(), C3DObject::GetThisRuntimeClassDescriptor());
  DeleteMe(read);
}

TEST(SceneArchive, NodesChildrenAndTransformsSurvive) {
  C3DScene scene;
  C3DSceneNode* p = Add(scene, nullptr, L"p", new C3DGroup);
  C3DSceneNode* c = Add(scene, p, L"c", nullptr);
  Add(scene, c, L"g", new C3DDummy);
  Add(scene, nullptr, L"q", nullptr);
  static_cast<C3DMatrixKey*>(p->CreateKey(0, kKeyIDMatrix))->SetMatrix(geomtest::Translation(1, 2, 3));
  p->GetCustomData().SetUInt(FCC("TEST"), 7);
  // A copy's source address is never written, and one read is dropped.
  p->GetCustomData().SetPtr(C3DScene::kCopySourceKey, c);
  C3DScene* read = LoadScene(StoreScene(scene));
  EXPECT_FALSE(read->GetChildNode(nullptr)->GetCustomData().HasData(C3DScene::kCopySourceKey));
  EXPECT_TRUE(p->GetCustomData().HasData(C3DScene::kCopySourceKey));
  C3DSceneNode* rp = read->GetChildNode(nullptr);
  ASSERT_NE(rp, nullptr);
  C3DSceneNode* rc = read->GetChildNode(rp);
  ASSERT_NE(rc, nullptr);
  ASSERT_NE(read->GetChildNode(rc), nullptr);
  EXPECT_EQ(Name(read->GetChildNode(rc)), "g");
  EXPECT_EQ(rc->GetBaseObject(), nullptr);
  EXPECT_EQ(Name(C3DScene::GetRightNode(rp)), "q");
  C4x4TMatrix<float> m;
  rp->GetNodeTM(0, m, false);
  EXPECT_EQ(m.m[1][3], 2.0f);
  unsigned int v = 0;
  EXPECT_TRUE(rp->GetCustomData().GetUInt(FCC("TEST"), v));
  EXPECT_EQ(v, 7u);
  // Every node read is bound to the scene and has its identifier there.
  EXPECT_EQ(read->GetNodeByID(rc->GetNodeID(), false), rc);
  DeleteMe(read);
}

TEST(SceneArchive, ParserInformationKeepsItsCodeButNeverItsData) {
  C3DScene scene;
  int data = 0;
  scene.SetParserData(true, FCC("3DIF"), &data);
  Bytes expected;
  PutU32(expected, 3);
  PutU32(expected, 1);
  PutU64(expected, 0);  // the data word: never an address
  geomtest::PutFcc(expected, "3DIF");
  expected.push_back(1);
  PutEmptyBag(expected);
  PutU32(expected, 1);
  PutU16(expected, 0);
  geomtest::PutNewClass(expected, "CTree", 2);
  for (uint32_t marker : {4u, 2u, 0u}) PutU32(expected, marker);
  EXPECT_EQ(StoreScene(scene), expected);
  unsigned int code = 0;
  EXPECT_EQ(scene.GetParserData(code, true), &data);

  expected[8] = 0x5A;  // a reader ignores whatever the data word holds
  C3DScene* read = LoadScene(expected);
  ASSERT_NE(read->GetParserInfo(), nullptr);
  EXPECT_EQ(read->GetParserInfo()->GetCode(), FCC("3DIF"));
  EXPECT_TRUE(read->GetParserInfo()->IsLoading());
  EXPECT_EQ(read->GetParserData(code, false), nullptr);
  DeleteMe(read);
}

// A version-2 file: no version words in the material table, the keys, the
// nodes and the objects, and an object record without its kind.
TEST(SceneArchive, SchemaTwoIsReadWithoutVersionWords) {
  Bytes b;
  PutSceneHead(b, 2);
  PutU32(b, 4);
  PutU32(b, 1);
  PutU32(b, 3);
  geomtest::PutNewClass(b, "C3DSceneNode", 3);
  PutU32(b, 0);  // keys: the count only
  PutU32(b, 1);  // flags
  PutU32(b, 0);
  PutU64(b, 0x1000040);
  PutWide(b, "old");
  PutEmptyBag(b);
  PutU32(b, 1);
  PutU32(b, 0);
  geomtest::PutNewClass(b, "C3DGroup", 1);
  PutU32(b, 0);  // object flags, identifier, bag
  PutU64(b, 0x10040);
  PutEmptyBag(b);
  for (uint32_t marker : {2u, 0u, 0u}) PutU32(b, marker);
  C3DScene* read = LoadScene(b);
  C3DSceneNode* n = read->GetChildNode(nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(Name(n), "old");
  EXPECT_EQ(n->GetFlags(), 1u);
  EXPECT_EQ(n->GetNodeID(), 0x1000040u);
  EXPECT_EQ(n->GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  EXPECT_EQ(n->GetObjectID(), 0x10040u);
  DeleteMe(read);
}

TEST(SceneArchive, SchemaBelowTwoGivesTheRootOnly) {
  Bytes b;
  PutU32(b, 1);
  PutU32(b, 0xFFFFFFFF);  // whatever follows is not read
  C3DScene* read = LoadScene(b);
  EXPECT_EQ(read->GetChildNode(nullptr), nullptr);
  DeleteMe(read);
}

TEST(SceneArchive, UnresolvedSharedReferenceLeavesTheNodeWithoutObject) {
  Bytes b = SharedGroupBytes();
  // The second node refers to an object that no earlier node showed.
  const Bytes id = {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  const auto at = std::find_end(b.begin(), b.end(), id.begin(), id.end());
  ASSERT_NE(at, b.end());
  at[0] = 0x77;
  C3DScene* read = LoadScene(b);
  C3DSceneNode* second = C3DScene::GetRightNode(read->GetChildNode(nullptr));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetBaseObject(), nullptr);
  DeleteMe(read);
}

// Streams that must be refused with the archive's exception and its cause.
TEST(SceneArchive, RefusedStreams) {
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    PutU32(b, 3);
    PutU32(b, 0);
    PutEmptyBag(b);
    PutU32(b, 1);
    PutU16(b, 0);
    geomtest::PutNewClass(b, "CTree", 3);
    for (uint32_t marker : {4u, 2u, 0u}) PutU32(b, marker);
    cases.push_back({"tree of another schema", b, CXArchiveException::badIndex});
  }
  {
    Bytes b;
    PutSceneHead(b);
    for (uint32_t marker : {4u, 1u, 3u}) PutU32(b, marker);
    geomtest::PutNewClass(b, "CTreeNode", 3);
    PutU32(b, 3);
    PutU32(b, 0);
    for (uint32_t marker : {2u, 0u, 0u}) PutU32(b, marker);
    cases.push_back({"a tree node that is no scene node", b, CXArchiveException::badClass});
  }
  {
    Bytes b;
    PutSceneHead(b);
    for (uint32_t marker : {4u, 1u, 3u}) PutU32(b, marker);
    geomtest::PutNewClass(b, "C3DSceneNode", 3);
    PutNodeHead(b, 0x1000001, "a");
    PutU32(b, 1);
    PutU32(b, 0);
    geomtest::PutNewClass(b, "C3DMaterial", 1);  // an object tag naming no object class
    cases.push_back({"an object class that is no scene object", b, CXArchiveException::badClass});
  }
  {
    Bytes b;
    PutSceneHead(b);
    for (uint32_t marker : {4u, 7u}) PutU32(b, marker);
    cases.push_back({"an unknown marker", b, CXArchiveException::badIndex});
  }
  for (const Case& c : cases) EXPECT_EQ(LoadCause(c.bytes), c.cause) << c.what;
}

TEST(SceneArchive, EveryTruncationIsRefused) {
  const Bytes whole = SharedGroupBytes();
  for (size_t cut = 4; cut < whole.size(); ++cut)
    EXPECT_GE(LoadCause(Bytes(whole.begin(), whole.begin() + cut)), 0) << cut;
}

TEST(SceneArchive, NodeRecordWithoutContextReadsItsSchema) {
  C3DSceneNode node(new C3DGroup);
  node.SetName(L"alone");
  const Bytes bytes = geomtest::Store([&](CXArchive& ar) { node.Serialize(ar); }, 0);
  C3DSceneNode read;
  geomtest::Load(bytes, [&](CXArchive& ar) { read.Serialize(ar); }, 0);
  EXPECT_EQ(Name(&read), "alone");
  EXPECT_EQ(read.GetObjectKindOf(), unsigned(OBJECT_KIND_GROUP));
  EXPECT_EQ(read.GetScene(), nullptr);
}

// A key list names a matrix key whose own record claims to be a float key:
// the key would be handed out as a matrix key of the wrong type.
TEST(SceneArchive, AKeyRecordOfAnotherKeyTypeIsRefused) {
  Bytes b;
  PutU32(b, 1);  // keys: version, count
  PutU32(b, 1);
  PutU32(b, 0);  // time
  PutU64(b, kKeyIDMatrix);
  keytest::PutKeyBase(b, MakeKeyClassID(kKeyTypeFloat));
  geomtest::PutF32(b, 1.0f);
  C3DSceneNode node;
  EXPECT_EQ(geomtest::CauseOf([&] {
              geomtest::Load(b, [&](CXArchive& ar) { node.C3DKeyframable::Serialize(ar); });
            }),
            CXArchiveException::badClass);
  EXPECT_EQ(node.GetKeyNbr(0), 0);
}
