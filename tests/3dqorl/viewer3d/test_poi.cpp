// A point of interest's record: its stored bytes against a fixture written
// from the layout, the version and layout rules, and both records carried
// by a point of interest's camera object.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/render/camera_manager.h"
#include "3dqorl/viewer3d/poi.h"
#include "tests/3dqorl/render/bag_record_support.h"

using namespace bagtest;

namespace {

C3DPoi Sample() {
  C3DPoi poi;
  poi.position = C3DTPoint<float>(1, 2, 3);
  poi.box = C3DTVector<float>(0.5f, 0.25f, 4);
  poi.target = 0x0123456789ABCDEFull;
  poi.title = L"Door";
  poi.note = L"Hi";
  poi.layout = C3DPoi::POI_LAYOUT(1);
  poi.background = CRGBColor(1, 2, 3);
  return poi;
}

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

TEST(PoiRecord, StoredBytesAndReadBack) {
  CCustomData bag;
  Sample().Save(bag, true);
  EXPECT_EQ(BufferOf(bag), SampleRecord());

  CCustomData fixture;
  Load(fixture, SampleRecord());
  C3DPoi read;
  ASSERT_TRUE(read.Load(fixture));
  EXPECT_EQ(read.position, C3DTPoint<float>(1, 2, 3));
  EXPECT_EQ(read.box, C3DTVector<float>(0.5f, 0.25f, 4));
  EXPECT_EQ(read.target, 0x0123456789ABCDEFull);
  EXPECT_EQ(read.title, CXTString<wchar_t>(L"Door"));
  EXPECT_EQ(read.note, CXTString<wchar_t>(L"Hi"));
  EXPECT_EQ(unsigned(read.layout), 1u);
  EXPECT_EQ(read.background.b, 3);
  EXPECT_TRUE(read.display3D);
}

TEST(PoiRecord, VersionAndLayoutRules) {
  CCustomData newer;
  newer.SetUInt(FCC("VERS"), 0);
  newer.SetString(FCC("PITT"), L"other");
  C3DPoi poi = Sample();
  EXPECT_FALSE(poi.Load(newer));
  EXPECT_EQ(poi.title, CXTString<wchar_t>(L"Door"));

  // A layout above 3 leaves the layout as it was; an absent one is 3.
  CCustomData wide;
  wide.SetUInt(FCC("POST"), 7);
  ASSERT_TRUE(poi.Load(wide));
  EXPECT_EQ(unsigned(poi.layout), 1u);
  CCustomData empty;
  ASSERT_TRUE(poi.Load(empty));
  EXPECT_EQ(unsigned(poi.layout), 3u);
  EXPECT_EQ(poi.background.r, 255);
  EXPECT_EQ(poi.background.b, 255);
  EXPECT_EQ(poi.target, 0u);
  EXPECT_TRUE(poi.title.IsEmpty());
  EXPECT_EQ(poi.position, C3DTPoint<float>(1, 2, 3));  // absent: kept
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
  ASSERT_TRUE(camera->GetCustomData().GetCustomData(FCC("POI "), nested));
  EXPECT_EQ(BufferOf(nested), SampleRecord());

  C3DCameraManager readView;
  C3DPoi readPoi;
  ASSERT_TRUE(helper.GetCameraMgr(readView));
  ASSERT_TRUE(helper.GetPoi(readPoi));
  EXPECT_EQ(readView.GetEye(), C3DTVector<float>(7, 8, 9));
  EXPECT_EQ(readView.GetFov(), 45.0f);
  EXPECT_EQ(readPoi.title, CXTString<wchar_t>(L"Door"));

  // A refused record reports false.
  CCustomData refused;
  refused.SetUInt(FCC("VERS"), 2);
  camera->GetCustomData().SetCustomData(FCC("CMGR"), refused);
  EXPECT_FALSE(helper.GetCameraMgr(readView));
  DeleteMe(camera);
}
