// The view camera's record: its stored bytes against a fixture written from
// the layout, the version check, and the ranges of zoom and field of view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "3dqorl/render/camera_manager.h"
#include "bag_record_support.h"

using namespace bagtest;

namespace {

// A manager with a value in every field, and its record written out.
C3DCameraManager Sample() {
  C3DCameraManager m;
  C4x4TMatrix<float> view;
  for (int i = 0; i < 16; ++i) view.m[i / 4][i % 4] = i + 0.5;
  m.SetViewMatrix(view);
  m.SetOrbitAxis(C3DCameraManager::_UP_AXIS(2));
  m.SetTarget(C3DTVector<float>(1, 2, 3));
  m.SetTargetOffset(C3DTVector<float>(0.25, 0, -1));
  m.SetEye(C3DTVector<float>(4, 5, 6));
  m.SetAxes(C3DTVector<float>(1, 0, 0), C3DTVector<float>(0, 0, 1));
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
  EXPECT_EQ(read.GetEye(), C3DTVector<float>(4, 5, 6));
  EXPECT_EQ(read.GetUpAxis(), C3DTVector<float>(4.5, 5.5, 6.5));  // row 1 of the matrix
  EXPECT_EQ(read.GetViewMatrix().m[3][2], 14.5f);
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
    EXPECT_EQ(read.GetEye(), C3DTVector<float>(4, 5, 6));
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
  EXPECT_EQ(kept.GetEye(), C3DTVector<float>(4, 5, 6));
}

// Navigation: each step checked against the geometry it stands for.
namespace {

using V = C3DTVector<float>;
using M = C4x4TMatrix<float>;

void ExpectNear(const V& a, const V& b, double tol = 1e-5) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The rotation by angle about a unit axis (right-hand rule) applied to v.
V Turned(const V& v, const V& k, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), d = k * v;
  const V kv = k ^ v;
  return V(float(v.x * c + kv.x * s + k.x * d * (1 - c)), float(v.y * c + kv.y * s + k.y * d * (1 - c)),
           float(v.z * c + kv.z * s + k.z * d * (1 - c)));
}

// A camera looking at the origin from the front, Z up, at distance 10.
C3DCameraManager Front() {
  C3DCameraManager m;
  m.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Z, true);
  m.SetEyeFromTargetDistance(V(0, 0, 0), 10);
  m.AlignToView(C3DCameraManager::RVIEW_FRONT);
  return m;
}

// The view matrix is orthonormal, placed at the eye, looking at target + offset.
void ExpectConsistent(const C3DCameraManager& m) {
  const V r = m.GetRightAxis(), u = m.GetUpAxis(), b = m.GetDirAxis();
  EXPECT_NEAR(r * u, 0, 1e-5);
  EXPECT_NEAR(b * u, 0, 1e-5);
  ExpectNear(r ^ u, b);
  const M& v = m.GetViewMatrix();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v.m[i][3], -(m.GetViewMatrix().m[i][0] * m.GetEye().x +
                                                        v.m[i][1] * m.GetEye().y + v.m[i][2] * m.GetEye().z), 1e-4);
}

}  // namespace

TEST(CameraManagerNavigation, SettersHoldTheirRanges) {
  struct Case {
    float in, fov, zoom;
  };
  for (const Case& c : {Case{30, 45, 5}, Case{200, 120, 5}, Case{0.5f, 45, 1}, Case{9, 45, 5}, Case{60, 60, 5},
                        Case{2, 45, 2}}) {
    C3DCameraManager m;
    m.SetFov(c.in);
    m.SetOrthoZoom(c.in);
    EXPECT_EQ(m.GetFov(), c.fov) << c.in;
    EXPECT_EQ(m.GetOrthoZoom(), c.zoom) << c.in;
  }
}

TEST(CameraManagerNavigation, StandardViews) {
  struct Case {
    unsigned axis, flag;
    V eye, right, up;
  };
  // Target at the origin, distance 10.
  const Case cases[] = {
      {3, 5, V(0, -10, 0), V(1, 0, 0), V(0, 0, 1)},   // front, Z up
      {3, 3, V(0, 0, 10), V(-1, 0, 0), V(0, -1, 0)},  // top
      {3, 1, V(10, 0, 0), V(0, 1, 0), V(0, 0, 1)},    // left
      {3, 6, V(0, 10, 0), V(-1, 0, 0), V(0, 0, 1)},   // back
      {0, 5, V(0, -10, 0), V(1, 0, 0), V(0, 0, 1)},   // no axis yet: as Z up
      {2, 5, V(0, 0, 10), V(1, 0, 0), V(0, 1, 0)},    // front, Y up
  };
  for (const Case& c : cases) {
    C3DCameraManager m;
    m.ResetOrbitAxis(C3DCameraManager::_UP_AXIS(c.axis), true);
    m.SetEyeFromTargetDistance(V(0, 0, 0), 10);
    m.AlignToView(C3DCameraManager::_RVIEW_FLAG(c.flag));
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " view " << c.flag);
    ExpectNear(m.GetEye(), c.eye, 1e-4);
    ExpectNear(m.GetRightAxis(), c.right);
    ExpectNear(m.GetUpAxis(), c.up);
    ExpectConsistent(m);
  }
  C3DCameraManager m = Front();
  EXPECT_TRUE(m.IsAxisAligned());
  m.RotateFree(0, 0, 0.3f);  // a roll about the view axis
  EXPECT_FALSE(m.IsAxisAligned());
  EXPECT_EQ(m.GetRotationMode(), C3DCameraManager::ROTATION_FREE);
}

TEST(CameraManagerNavigation, OrbitEqualsTheMatrixRotation) {
  C3DCameraManager m = Front();
  m.SetTargetOffset(V(1, 0, 0));
  const V right = m.GetRightAxis(), up = m.GetUpAxis(), back = m.GetDirAxis();
  const float h = 0.4f, v = -0.25f;
  m.RotateOrbit(h, v);
  // Yaw about world Z by -h (offset turned with it), then pitch about the
  // turned right axis by -v.
  const V z(0, 0, 1);
  const V r1 = Turned(right, z, -h), u1 = Turned(up, z, -h), b1 = Turned(back, z, -h);
  const V u2 = Turned(u1, r1, -v), b2 = Turned(b1, r1, -v);
  ExpectNear(m.GetRightAxis(), r1);
  ExpectNear(m.GetUpAxis(), u2);
  ExpectNear(m.GetDirAxis(), b2);
  const V offset = Turned(V(1, 0, 0), z, -h);
  ExpectNear(m.GetTargetOffset(), offset);
  // The distance to the effective target as it was before the orbit.
  const float d = std::sqrt(101.0f);
  ExpectNear(m.GetEye(), V(offset.x + b2.x * d, offset.y + b2.y * d, offset.z + b2.z * d), 1e-4);
  EXPECT_NEAR(m.GetDist2Target(), d, 1e-4);
  ExpectConsistent(m);

  // No angle: the orientation stays and the eye goes back to the distance.
  C3DCameraManager still = Front();
  still.SetEye(V(0, -4, 0));
  still.RotateOrbit(0, 0);
  ExpectNear(still.GetDirAxis(), V(0, -1, 0));
  ExpectNear(still.GetEye(), V(0, -4, 0), 1e-4);
}

TEST(CameraManagerNavigation, PanZoomAndRetarget) {
  C3DCameraManager m = Front();
  m.Move(2, 1);  // the target offset moves against the axes
  ExpectNear(m.GetTargetOffset(), V(-2, 0, -1));
  ExpectNear(m.GetEye(), V(-2, -10, -1), 1e-4);
  m.Zoom(5);
  EXPECT_NEAR(m.GetDist2Target(), 15, 1e-4);

  // Retarget: the effective target is the foot of the perpendicular from the
  // new target onto the view ray.
  C3DCameraManager r = Front();
  EXPECT_TRUE(r.UpdateOffsetFromTargetDistance(V(3, 2, 4), 12));
  ExpectNear(r.GetTarget(true), V(0, 2, 0), 1e-4);
  ExpectNear(r.GetEye(), V(0, -10, 0), 1e-4);

  // Toward a point: the camera translates and keeps its direction.
  C3DCameraManager t = Front();
  V dir(0, -1, 0);
  t.Zoom(3, dir);
  ExpectNear(t.GetEye(), V(0, -7, 0), 1e-4);
  ExpectNear(t.GetDirAxis(), V(0, -1, 0));

  // No distance places the eye at 1.
  C3DCameraManager e = Front();
  e.SetEyeFromTargetDistance(V(1, 1, 1), 0);
  EXPECT_NEAR(e.GetDist2Target(), 1, 1e-5);
}

TEST(CameraManagerNavigation, RefusedLookAtsRollBack) {
  // An up axis along the view direction refuses every look-at.
  C3DCameraManager m = Front();
  m.SetAxes(V(1, 0, 0), V(0, 1, 0));
  m.Move(2, 1);
  ExpectNear(m.GetEye(), V(0, -10, 0), 1e-4);
  ExpectNear(m.GetTargetOffset(), V(0, 0, 0));
  m.Zoom(3);
  ExpectNear(m.GetEye(), V(0, -10, 0), 1e-4);
  ExpectNear(m.GetDirAxis(), V(0, -1, 0));  // rebuilt from the kept eye
}

TEST(CameraManagerNavigation, OrbitAxis) {
  C3DCameraManager m = Front();
  m.ResetOrbitAxis(C3DCameraManager::_UP_AXIS(4), true);  // out of range: nothing
  EXPECT_EQ(m.GetOrbitAxis(), C3DCameraManager::UP_AXIS_Z);
  ExpectNear(m.GetEye(), V(0, -10, 0), 1e-4);
  m.ResetOrbitAxis(C3DCameraManager::UP_AXIS_NONE, false);  // keeps the stored axis
  EXPECT_EQ(m.GetOrbitAxis(), C3DCameraManager::UP_AXIS_Z);
  ExpectNear(m.GetDirRefAxis(), V(0, -1, 0));
  m.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Y, true);
  ExpectNear(m.GetUpRefAxis(), V(0, 1, 0));
  ExpectNear(m.GetDirRefAxis(), V(0, 0, 1));
  ExpectNear(m.GetEye(), V(0, 0, -30), 1e-4);
  ExpectNear(m.GetUpAxis(), V(0, 1, 0));

  // Upside down in orbit mode turns the horizontal orbit around.
  C3DCameraManager flip = Front();
  flip.RotateOrbit(0, float(M_PI));
  flip.UpdateOrbitRotationDirection();
  C3DCameraManager ref = flip;
  flip.RotateOrbit(0.3f, 0);
  ref.SetRotationMode(C3DCameraManager::ROTATION_FREE);
  ref.UpdateOrbitRotationDirection();  // any other mode: +1
  ref.RotateOrbit(0.3f, 0);
  EXPECT_NEAR(flip.GetEye().x, -ref.GetEye().x, 1e-3);
}

TEST(CameraManagerNavigation, SmoothTransitionsReachTheirDestination) {
  C3DCameraManager m = Front();
  m.SetSmoothView(V(10, 0, 0), V(0, 0, 0), V(0, 0, 0), 0.5f);
  ExpectNear(m.GetEye(), V(5, -5, 0), 1e-4);
  m.SetSmoothView(V(10, 0, 0), V(0, 0, 0), V(0, 0, 0), 1.0f);
  ExpectNear(m.GetEye(), V(10, 0, 0), 1e-4);
  ExpectNear(m.GetDirAxis(), V(1, 0, 0));

  // Toward a matrix (axes as rows, the negated eye in the translation
  // column): the destination's axes and eye at t = 1.
  C3DCameraManager goal = Front();
  goal.AlignToView(C3DCameraManager::RVIEW_LEFT);
  M to = goal.GetViewMatrix();
  for (int i = 0; i < 3; ++i) to.m[i][3] = -goal.GetEye()[i];
  C3DCameraManager s = Front();
  s.SetSmoothViewFromMatrix(to, V(0, 0, 0), 0.5f);
  ExpectConsistent(s);
  s.SetSmoothViewFromMatrix(to, V(0, 0, 0), 1.0f);
  ExpectNear(s.GetEye(), goal.GetEye(), 1e-3);
  ExpectNear(s.GetDirAxis(), goal.GetDirAxis(), 1e-4);
  ExpectNear(s.GetUpAxis(), goal.GetUpAxis(), 1e-4);
}
