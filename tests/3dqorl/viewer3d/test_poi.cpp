// A point of interest's record: its stored bytes against a fixture written
// from the layout, the version and layout rules, and both records carried
// by a point of interest's camera object.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/render/camera_manager.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/poi.h"
#include "tests/3dqorl/render/bag_record_support.h"

using namespace bagtest;

namespace {

// A point whose stored values are picked to differ from what an empty record gives (layout 3,
// white, no title, target 0), so a value that Save or Load loses shows up as a mismatch instead of
// passing as a default.
C3DPoi Sample() {
  C3DPoi poi;
  poi.SetPosition(C3DTPoint<float>(1, 2, 3), C3DTPoint<float>(-0.5f, 0, -1), C3DTPoint<float>(0, 0.25f, 3));
  poi.SetTargetID(0x0123456789ABCDEFull);
  poi.SetTitle(CXTString<wchar_t>(L"Door"));
  poi.SetNote(CXTString<wchar_t>(L"Hi"));
  poi.SetLayout(C3DPoi::POI_RIGHT);
  poi.SetBkColor(CRGBColor(1, 2, 3));
  return poi;
}

// The order of the records counts, because the tests compare whole buffers. Position and box go
// out as doubles although the class takes floats. The colour is packed with red in the low byte: 1
// + 2 * 256 + 3 * 65536 = 197121.
Bytes SampleRecord() {
  return Concat({
      Record(FCC("VERS"), CCustomData::typeUInt, U32(1)),
      Record(FCC("PIPO"), CCustomData::typeBinary, Doubles({1, 2, 3})),
      Record(FCC("PIBX"), CCustomData::typeBinary, Doubles({0.5, 0.25, 4})),
      Record(FCC("PINI"), CCustomData::typeULongInt, U64(0x0123456789ABCDEFull)),
      Record(FCC("PITT"), CCustomData::typeUnicode, Utf16("Door")),
      Record(FCC("PIHT"), CCustomData::typeUnicode, Utf16("Hi")),
      Record(FCC("BKCL"), CCustomData::typeUInt, U32(1 + 2 * 256 + 3 * 65536)),
      Record(FCC("POST"), CCustomData::typeUInt, U32(1)),
  });
}

}  // namespace

// Saving is compared with the fixture and loading starts from the fixture, not from the saved bag,
// so the same mistake made in both directions cannot cancel out.
TEST(PoiRecord, StoredBytesAndReadBack) {
  CCustomData bag;
  Sample().Save(bag, true);
  EXPECT_EQ(BufferOf(bag), SampleRecord());

  CCustomData fixture;
  Load(fixture, SampleRecord());
  C3DPoi read;
  ASSERT_TRUE(read.Load(fixture));
  EXPECT_EQ(read.GetPosition(), C3DTPoint<float>(1, 2, 3));
  // The box is the second corner minus the first: 0 - (-0.5) = 0.5, 0.25 - 0 = 0.25 and 3 - (-1) =
  // 4.
  EXPECT_EQ(read.GetBBox(), C3DTVector<float>(0.5f, 0.25f, 4));
  EXPECT_EQ(read.GetTargetID(), 0x0123456789ABCDEFull);
  EXPECT_EQ(read.GetTitle(), CXTString<wchar_t>(L"Door"));
  EXPECT_EQ(read.GetNote(), CXTString<wchar_t>(L"Hi"));
  EXPECT_EQ(unsigned(read.GetLayout()), 1u);
  EXPECT_EQ(read.GetBkColor().b, 3);
  // The record holds nothing about the 3D display, so this is the value a new object starts with.
  EXPECT_TRUE(read.Get3DDisplay());
}

TEST(PoiRecord, VersionAndLayoutRules) {
  CCustomData newer;
  newer.SetUInt(FCC("VERS"), 0);
  newer.SetString(FCC("PITT"), L"other");
  C3DPoi poi = Sample();
  EXPECT_FALSE(poi.Load(newer));
  // A refused Load must leave the object alone: the title is still the sample's, not the "other"
  // that the bag offers.
  EXPECT_EQ(poi.GetTitle(), CXTString<wchar_t>(L"Door"));

  // A layout above 3 leaves the layout as it was; an absent one is 3.
  CCustomData wide;
  wide.SetUInt(FCC("POST"), 7);
  // The bag has no 'VERS' at all and is still accepted; a version is refused only when one is
  // stored and it is wrong.
  ASSERT_TRUE(poi.Load(wide));
  EXPECT_EQ(unsigned(poi.GetLayout()), 1u);
  CCustomData empty;
  ASSERT_TRUE(poi.Load(empty));
  EXPECT_EQ(unsigned(poi.GetLayout()), 3u);
  // An empty bag loads as a valid record. Colour, target and title fall back to white, 0 and
  // empty, whatever the object held before, while the position alone is left as it was.
  EXPECT_EQ(poi.GetBkColor().r, 255);
  EXPECT_EQ(poi.GetBkColor().b, 255);
  EXPECT_EQ(poi.GetTargetID(), 0u);
  EXPECT_TRUE(poi.GetTitle().IsEmpty());
  EXPECT_EQ(poi.GetPosition(), C3DTPoint<float>(1, 2, 3));  // absent: kept
}

TEST(PoiRecord, BothRecordsTravelInTheCameraObject) {
  C3DCamera* camera = new C3DCamera(OBJECT_KIND_POI);
  C3DCustomDataHelper helper(camera);
  C3DCameraManager view;
  view.SetFov(30.0f);  // within what a manager holds; read back held to 45
  view.SetEye(C3DTVector<float>(7, 8, 9));
  helper.SetCameraMgr(view);
  helper.SetPoi(Sample());

  // The nested bags hold the records exactly.
  CCustomData nested;
  // The key has four characters, the last of them a space; the camera's record sits beside it
  // under 'CMGR'.
  ASSERT_TRUE(camera->GetCustomData().GetCustomData(FCC("POI "), nested));
  EXPECT_EQ(BufferOf(nested), SampleRecord());

  C3DCameraManager readView;
  C3DPoi readPoi;
  ASSERT_TRUE(helper.GetCameraMgr(readView));
  ASSERT_TRUE(helper.GetPoi(readPoi));
  EXPECT_EQ(readView.GetEye(), C3DTVector<float>(7, 8, 9));
  EXPECT_EQ(readView.GetFov(), 45.0f);
  EXPECT_EQ(readPoi.GetTitle(), CXTString<wchar_t>(L"Door"));

  // A refused record reports false.
  CCustomData refused;
  refused.SetUInt(FCC("VERS"), 2);
  // It goes under the key that held the good record, so the same call that succeeded above now
  // meets version 2.
  camera->GetCustomData().SetCustomData(FCC("CMGR"), refused);
  EXPECT_FALSE(helper.GetCameraMgr(readView));
  DeleteMe(camera);
}

TEST(PoiRecord, DisplaySwitchLayoutsAndBoxes) {
  // The 3D display switch is not stored: the reader keeps its own.
  CCustomData bag;
  Sample().Save(bag, true);
  C3DPoi read;
  // Set to false first because a new object starts with true; a Load that reset the switch would
  // otherwise go unnoticed.
  read.Set3DDisplay(false);
  ASSERT_TRUE(read.Load(bag));
  EXPECT_FALSE(read.Get3DDisplay());
  // Copying does carry the switch, unlike saving and loading.
  C3DPoi copy = read;
  EXPECT_FALSE(copy.Get3DDisplay());
  // Version 2 changes nothing.
  CCustomData newer;
  // A complete, valid record is saved first and only then given another version, so the version is
  // the one reason left for refusing it.
  Sample().Save(newer, true);
  newer.SetUInt(FCC("VERS"), 2);
  newer.SetString(FCC("PITT"), L"later");
  C3DPoi kept = Sample();
  EXPECT_FALSE(kept.Load(newer));
  EXPECT_EQ(kept.GetTitle(), CXTString<wchar_t>(L"Door"));
  EXPECT_EQ(kept.GetBBox(), C3DTVector<float>(0.5f, 0.25f, 4));
  // Stored layouts beyond 3 and set ones are both ignored.
  for (unsigned int stored : {4u, 0xFFFFFFFFu}) {
    CCustomData wide;
    // 4 is the first value past the range, and 0xFFFFFFFF would be -1 if it were compared as a
    // signed number and so slip under an upper limit.
    wide.SetUInt(FCC("POST"), stored);
    C3DPoi poi = Sample();
    ASSERT_TRUE(poi.Load(wide));
    EXPECT_EQ(poi.GetLayout(), C3DPoi::POI_RIGHT) << stored;
  }
  C3DPoi poi;
  poi.SetLayout(C3DPoi::POI_LAYOUT(5));
  EXPECT_EQ(poi.GetLayout(), C3DPoi::POI_BOTTOM);
  // A valid value after the ignored one shows that the setter does work on this object.
  poi.SetLayout(C3DPoi::POI_TOP);
  EXPECT_EQ(poi.GetLayout(), C3DPoi::POI_TOP);
  // No sorting of the corners.
  poi.SetPosition(C3DTPoint<float>(0, 0, 0), C3DTPoint<float>(2, 2, 2), C3DTPoint<float>(1, 0, 2));
  // Second corner minus first, with the signs kept: 1 - 2 = -1, 0 - 2 = -2, 2 - 2 = 0.
  EXPECT_EQ(poi.GetBBox(), C3DTVector<float>(-1, -2, 0));
  // Saving without clearing keeps the bag's other keys.
  CCustomData mixed;
  mixed.SetUInt(FCC("MINE"), 9);
  poi.Save(mixed, false);
  EXPECT_TRUE(mixed.HasData(FCC("MINE")));
  // The second argument empties the bag before writing; with false the record is merged into what
  // is there.
  poi.Save(mixed, true);
  EXPECT_FALSE(mixed.HasData(FCC("MINE")));
}

TEST(PoiNodes, HelpersFindReadAndStoreOnlyOnPointOfInterestNodes) {
  auto* scene = new C3DScene;
  auto* target = new C3DSceneNode(C3DBaseObject::Create(OBJECT_KIND_POLYGON));
  auto* other = new C3DSceneNode(C3DBaseObject::Create(OBJECT_KIND_POLYGON));
  scene->AddNode(nullptr, target, true);
  scene->AddNode(nullptr, other, true);
  auto poiNode = [&](C3DSceneNode* of) {
    auto* node = new C3DSceneNode(new C3DCamera(OBJECT_KIND_POI));
    scene->AddNode(nullptr, node, true);
    C3DPoi poi;
    poi.SetTargetID(of->GetNodeID());
    EXPECT_TRUE(SetNodePoi(node, poi));
    return node;
  };
  C3DSceneNode* first = poiNode(target);
  // This one aims at the other node and lies between the two that are expected, so the search has
  // to compare targets.
  poiNode(other);
  C3DSceneNode* second = poiNode(target);
  C3DSceneNode* refused = poiNode(target);
  auto* plainCamera = new C3DSceneNode(new C3DCamera(OBJECT_KIND_CAMERA));
  scene->AddNode(nullptr, plainCamera, true);

  EXPECT_TRUE(HasNodePoi(first));
  EXPECT_FALSE(HasNodePoi(target));
  EXPECT_FALSE(HasNodePoi(nullptr));
  EXPECT_FALSE(SetNodePoi(plainCamera, C3DPoi()));
  EXPECT_FALSE(HasNodePoi(plainCamera));
  C3DPoi read;
  EXPECT_TRUE(GetNodePoi(second, read));
  EXPECT_EQ(read.GetTargetNode(scene), target);
  EXPECT_EQ(read.GetTargetNode(nullptr), nullptr);
  EXPECT_FALSE(GetNodePoi(target, read));

  // A record of version 2 is no point of interest.
  CCustomData newer;
  newer.SetUInt(FCC("VERS"), 2);
  newer.SetULongInt(FCC("PINI"), target->GetNodeID());
  // The replaced record still names the target. If its version were not checked, the search below
  // would find three nodes instead of two.
  refused->GetBaseObject()->GetCustomData().SetCustomData(FCC("POI "), newer);
  EXPECT_FALSE(GetNodePoi(refused, read));

  CXArray<C3DSceneNode*> nodes;
  // The array starts with a foreign entry to show that the search empties it first; otherwise
  // nodes[0] would be the target.
  nodes.Add(target);
  ASSERT_EQ(GetTargetPoiNodes(scene, target, nodes), 2);
  EXPECT_EQ(nodes[0], first);
  EXPECT_EQ(nodes[1], second);
  // A point of interest can itself be asked about; nothing aims at it, and the array is emptied
  // for that answer too.
  EXPECT_EQ(GetTargetPoiNodes(scene, first, nodes), 0);
  EXPECT_EQ(nodes.GetSize(), 0);
  EXPECT_EQ(GetTargetPoiNodes(scene, nullptr, nodes), 0);
  DeleteMe(scene);
}
