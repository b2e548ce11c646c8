// The view camera's record: its stored bytes against a fixture written from
// the layout, the version check, and the ranges of zoom and field of view.
#include <gtest/gtest.h>

#include <limits>

#include "3dqorl/render/camera_manager.h"
#include "bag_record_support.h"

using namespace bagtest;

namespace {

// A manager with a value in every field, and its record written out.
C3DCameraManager Sample() {
  C3DCameraManager m;
  C4x4TMatrix<double> view;
  for (int i = 0; i < 16; ++i) view.m[i / 4][i % 4] = i + 0.5;
  m.SetViewMatrix(view);
  m.SetOrbitAxis(C3DCameraManager::_UP_AXIS(2));
  m.SetTarget(C3DTPoint<double>(1, 2, 3));
  m.SetTargetOffset(C3DTVector<double>(0.25, 0, -1));
  m.SetEye(C3DTPoint<double>(4, 5, 6));
  m.SetAxes(C3DTVector<double>(1, 0, 0), C3DTVector<double>(0, 0, 1), C3DTVector<double>(0, -1, 0));
  m.SetProjectionMode(C3DCameraManager::_PROJECTION_MODE(0));
  m.SetOrthoZoom(2.5f);
  m.SetFov(60.0f);
  return m;
}

Bytes SampleRecord() {
  Bytes matrix;
  for (int i = 0; i < 16; ++i) matrix = Concat({matrix, Doubles({i + 0.5})});
  return Concat({
      Record(FCC("VERS"), CCustomData::typeUInt, U32(1)),
      Record(FCC("MATR"), CCustomData::typeBinary, matrix),
      Record(FCC("AXIS"), CCustomData::typeUInt, U32(2)),
      Record(FCC("TARG"), CCustomData::typeBinary, Doubles({1, 2, 3})),
      Record(FCC("OFFS"), CCustomData::typeBinary, Doubles({0.25, 0, -1})),
      Record(FCC("EYE "), CCustomData::typeBinary, Doubles({4, 5, 6})),
      Record(FCC("RIGH"), CCustomData::typeBinary, Doubles({1, 0, 0})),
      Record(FCC("UP  "), CCustomData::typeBinary, Doubles({0, 0, 1})),
      Record(FCC("PROJ"), CCustomData::typeUInt, U32(0)),
      Record(FCC("ORZM"), CCustomData::typeFloat, F32(2.5f)),
      Record(FCC("FOV "), CCustomData::typeFloat, F32(60.0f)),
  });
}

}  // namespace

TEST(CameraManagerRecord, StoredBytesAndReadBack) {
  CCustomData bag;
  bag.SetInt(FCC("GONE"), 1);  // cleared first
  Sample().Save(bag, true);
  EXPECT_EQ(BufferOf(bag), SampleRecord());

  CCustomData fixture;
  Load(fixture, SampleRecord());
  C3DCameraManager read;
  ASSERT_TRUE(read.Load(fixture));
  CCustomData again;
  read.Save(again, true);
  EXPECT_EQ(BufferOf(again), SampleRecord());
  EXPECT_EQ(read.GetEye(), C3DTPoint<double>(4, 5, 6));
  EXPECT_EQ(read.GetUpAxis(), C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(read.GetViewMatrix().m[3][2], 14.5);
  EXPECT_EQ(unsigned(read.GetOrbitAxis()), 2u);
}

TEST(CameraManagerRecord, VersionDefaultsAndRanges) {
  // Another version is refused before anything is read.
  CCustomData newer;
  newer.SetUInt(FCC("VERS"), 2);
  newer.SetFloat(FCC("FOV "), 90);
  C3DCameraManager m = Sample();
  EXPECT_FALSE(m.Load(newer));
  EXPECT_EQ(m.GetFov(), 60.0f);

  // No version counts as 1; absent codes and ranges take their defaults;
  // absent vectors stay.
  struct Case {
    float zoom, fov;
    float readZoom, readFov;
  };
  for (const Case& c : {Case{9, 30, 5, 45}, Case{0.5f, 200, 1, 120}, Case{3, 100, 3, 100}}) {
    CCustomData bag;
    bag.SetFloat(FCC("ORZM"), c.zoom);
    bag.SetFloat(FCC("FOV "), c.fov);
    C3DCameraManager read = Sample();
    ASSERT_TRUE(read.Load(bag));
    EXPECT_EQ(read.GetOrthoZoom(), c.readZoom);
    EXPECT_EQ(read.GetFov(), c.readFov);
    EXPECT_EQ(unsigned(read.GetOrbitAxis()), 3u);
    EXPECT_EQ(unsigned(read.GetProjectionMode()), 1u);
    EXPECT_EQ(read.GetEye(), C3DTPoint<double>(4, 5, 6));
  }
  CCustomData empty;
  C3DCameraManager fresh;
  ASSERT_TRUE(fresh.Load(empty));
  EXPECT_EQ(fresh.GetOrthoZoom(), 1.0f);
  EXPECT_EQ(fresh.GetFov(), 45.0f);
  // A value that is not a number is held to the bottom of the range.
  CCustomData nan;
  nan.SetFloat(FCC("FOV "), std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(fresh.Load(nan));
  EXPECT_EQ(fresh.GetFov(), 45.0f);
  // A vector of another size is no vector.
  CCustomData shortEye;
  shortEye.SetBinary(FCC("EYE "), Doubles({1, 2}).data(), 16);
  C3DCameraManager kept = Sample();
  ASSERT_TRUE(kept.Load(shortEye));
  EXPECT_EQ(kept.GetEye(), C3DTPoint<double>(4, 5, 6));
}
