// Cameras and lights: parameters with their defaults and keys, checksums,
// the displayable objects, the view matrices and the record helper's
// binding rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/light.h"
#include "held_object.h"

namespace {

constexpr double kPi = 3.14159265358979323846;


C3DObject* Displayable(C3DBaseObject& object) { return static_cast<C3DObject*>(object.GetFinalObject(false)); }

const C3DTPoint<float>& PointOf(const C3DObject* object, int i) { return *(*object->GetPointList())[i]; }

// Triangles and quadrangles of an object.
std::pair<unsigned int, unsigned int> FaceKinds(const C3DObject* object) {
  std::pair<unsigned int, unsigned int> kinds{0, 0};
  for (unsigned int f = 0; f < object->GetFaceNbr(); ++f) {
    const int n = object->GetFaceList()->GetFaceSize(f);
    (n == 3 ? kinds.first : kinds.second) += 1;
    EXPECT_TRUE(n == 3 || n == 4) << "face " << f;
  }
  return kinds;
}

uint32_t Low(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return uint32_t(bits);
}

// A record class of the shape the helper expects: it saves one value and
// refuses bags that lack it.
struct FakeRecord {
  int value = 0;
  int loads = 0;
  void Save(CCustomData& bag, bool clear) const {
    if (clear) bag.RemoveAll();
    bag.SetInt(FCC("VALU"), value);
  }
  bool Load(const CCustomData& bag) {
    ++loads;
    return bag.GetInt(FCC("VALU"), value, value);
  }
};

}  // namespace

TEST(Camera, DefaultsAndParameters) {
  Held<C3DCamera> camera(new C3DCamera);
  EXPECT_EQ(camera->GetKindOf(), unsigned(OBJECT_KIND_CAMERA));
  EXPECT_TRUE(camera->IsFlagSet(OBJECT_AUXILIARY));
  EXPECT_DOUBLE_EQ(camera->GetFov(), kPi / 4);
  EXPECT_EQ(camera->GetAspectRatio(), 1.0);
  EXPECT_EQ(camera->GetNearClip(), -1.0);
  EXPECT_EQ(camera->GetFarClip(), -1.0);
  EXPECT_EQ(camera->GetFocusDistance(), 0.0);
  EXPECT_EQ(camera->GetAperture(), 8.0);
  EXPECT_EQ(camera->GetZoom(), 1.0);
  EXPECT_EQ(camera->GetProjection(), 0);
  EXPECT_EQ(camera->GetTarget(), ~0ull);
  EXPECT_FALSE(camera->HasTarget());
  EXPECT_FALSE(camera->IsFinalObject());

  camera->SetNearFarClip(0.5, 900);
  camera->SetTarget(~0ull);
  camera->SetProjection(_CAMERA_PROJECTION_TYPE(2));
  EXPECT_EQ(camera->GetNearClip(), 0.5);
  EXPECT_EQ(camera->GetFarClip(), 900.0);
  EXPECT_TRUE(camera->HasTarget());  // present, whatever the value
  EXPECT_TRUE(camera->IsDefined(FCC("canc")));
  EXPECT_FALSE(camera->IsDefined(FCC("cafo")));
  // The parameters are plain bag values under their keys.
  const CCustomData& bag = camera->GetCustomData();
  EXPECT_EQ(bag.GetDataKindOf(FCC("cafc")), CCustomData::typeDouble);
  EXPECT_EQ(bag.GetDataKindOf(FCC("capj")), CCustomData::typeInt);
  EXPECT_EQ(bag.GetDataKindOf(FCC("catg")), CCustomData::typeULongInt);

  Held<C3DCamera> poi(new C3DCamera(OBJECT_KIND_POI));
  EXPECT_EQ(poi->GetKindOf(), unsigned(OBJECT_KIND_POI));
  EXPECT_TRUE(poi->IsFlagSet(OBJECT_AUXILIARY));
}

TEST(Camera, ChecksumSumsTheLensValues) {
  Held<C3DCamera> a(new C3DCamera), b(new C3DCamera);
  const uint32_t expected = Low(8.0) + Low(kPi / 4) + Low(1.0) + Low(1.0);  // focus 0 counts 0
  EXPECT_EQ(a->GetChecksum(0), expected);
  // Clipping and target do not count.
  b->SetNearFarClip(1, 100);
  b->SetTarget(42);
  EXPECT_EQ(a->GetChecksum(0), b->GetChecksum(0xFFFF));
  // Each lens value adds the low half of its bit pattern, a zero adds
  // nothing, and the projection adds itself shifted by 4.
  b->SetZoom(1.1);
  b->SetFov(1.25);
  b->SetAspectRatio(0.3);
  EXPECT_EQ(b->GetChecksum(0), Low(8.0) + Low(1.25) + Low(0.3) + Low(1.1));
  b->SetZoom(-0.0);
  b->SetAperture(0.0);
  b->SetProjection(_CAMERA_PROJECTION_TYPE(3));
  EXPECT_EQ(b->GetChecksum(0), Low(1.25) + Low(0.3) + 0x30u);
}

TEST(Camera, DisplayableShowsTheViewingPyramid) {
  Held<C3DCamera> camera(new C3DCamera);
  camera->SetFov(kPi / 2);
  camera->SetAspectRatio(2);
  C3DObject* icon = Displayable(*camera.object);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetPointNbr(), 67u);
  EXPECT_EQ(FaceKinds(icon), std::make_pair(4u, 37u));
  const float base[4][3] = {{-1, -0.5f, -1}, {1, -0.5f, -1}, {1, 0.5f, -1}, {-1, 0.5f, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(PointOf(icon, 20 + i).x, base[i][0]);
    EXPECT_FLOAT_EQ(PointOf(icon, 20 + i).y, base[i][1]);
    EXPECT_FLOAT_EQ(PointOf(icon, 20 + i).z, base[i][2]);
  }
  EXPECT_EQ(PointOf(icon, 24), C3DTPoint<float>(0, 0, 0));
  std::vector<int> sides;
  for (unsigned int f = 0; f < 4; ++f) {
    int n = 0;
    const int* c = icon->GetFaceList()->GetIndexes(f, n);
    sides.insert(sides.end(), c, c + n);
  }
  EXPECT_EQ(sides, (std::vector<int>{22, 21, 24, 21, 20, 24, 20, 23, 24, 23, 22, 24}));
  // The reels stay within their bounds, on the two planes.
  for (int i = 25; i < 67; ++i) {
    const C3DTPoint<float>& p = PointOf(icon, i);
    EXPECT_EQ(std::fabs(p.x), 0.1f) << i;
    EXPECT_TRUE(p.y >= 0.5f && p.y <= 1.6f && p.z >= 0.0f && p.z <= 2.0f) << i;
  }

  // Built once: a later change of the field of view keeps it.
  camera->SetFov(0.1);
  EXPECT_EQ(Displayable(*camera.object), icon);
  EXPECT_FLOAT_EQ(PointOf(icon, 20).x, -1.0f);
  EXPECT_EQ(icon->GetRefCount(), 1);

  // A copy starts without one and builds its own.
  Held<C3DCamera> copy(new C3DCamera(*camera.object));
  C3DObject* copied = Displayable(*copy.object);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, icon);
  EXPECT_LT(std::fabs(PointOf(copied, 20).x), 0.1f);
}

TEST(Camera, LookAtAndPositionMatrix) {
  C4x4TMatrix<float> view;
  ASSERT_TRUE(C3DCamera::LookAt(view, C3DTPoint<float>(0, 0, 5), C3DTPoint<float>(0, 0, 0),
                                C3DTVector<float>(0, 1, 0)));
  C4x4TMatrix<float> expected;
  expected.m[2][3] = -5;
  EXPECT_EQ(view, expected);

  // Looking down -x from (3, 1, 0): rows S = (0, 0, -1), U = (0, 1, 0), F = (1, 0, 0).
  ASSERT_TRUE(C3DCamera::LookAt(view, C3DTPoint<float>(3, 1, 0), C3DTPoint<float>(0, 1, 0),
                                C3DTVector<float>(0, 2, 0)));
  const float rows[3][4] = {{0, 0, -1, 0}, {0, 1, 0, -1}, {1, 0, 0, -3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(view.m[r][c], rows[r][c], 1e-6) << r << "," << c;

  C4x4TMatrix<float> place;
  ASSERT_TRUE(C3DCamera::PositionMatrix(place, C3DTPoint<float>(3, 1, 0), C3DTPoint<float>(0, 1, 0),
                                        C3DTVector<float>(0, 1, 0)));
  float x = 0, y = 0, z = 0;
  place.TransformPoint(x, y, z);  // the camera's origin lands on the eye
  EXPECT_NEAR(x, 3, 1e-5);
  EXPECT_NEAR(y, 1, 1e-5);
  EXPECT_NEAR(z, 0, 1e-5);

  // The eye on the target: F stays zero, the matrix is still made, and it
  // cannot be inverted.
  ASSERT_TRUE(C3DCamera::LookAt(view, C3DTPoint<float>(1, 2, 3), C3DTPoint<float>(1, 2, 3),
                                C3DTVector<float>(0, 1, 0)));
  EXPECT_EQ(view.m[2][0], 0.0f);
  EXPECT_EQ(view.m[2][1], 0.0f);
  EXPECT_EQ(view.m[2][2], 0.0f);
  C4x4TMatrix<float> untouched;
  untouched.m[0][3] = 7;
  EXPECT_FALSE(C3DCamera::PositionMatrix(untouched, C3DTPoint<float>(1, 2, 3), C3DTPoint<float>(1, 2, 3),
                                         C3DTVector<float>(0, 1, 0)));
  EXPECT_EQ(untouched.m[0][3], 7.0f);
}

TEST(Camera, RecordHelperBinding) {
  FakeRecord record;
  record.value = 5;
  C3DCustomDataHelper unbound;
  EXPECT_FALSE(unbound.IsBound());
  unbound.SetCameraMgr(record);  // nothing happens
  EXPECT_FALSE(unbound.GetCameraMgr(record));
  EXPECT_FALSE(unbound.HasCameraMgr());
  EXPECT_FALSE(C3DCustomDataHelper(static_cast<C3DBaseObject*>(nullptr)).IsBound());

  Held<C3DCamera> camera(new C3DCamera(OBJECT_KIND_POI));
  C3DCustomDataHelper helper(camera.object);
  EXPECT_FALSE(helper.HasPoi());
  FakeRecord target;
  target.value = 9;
  EXPECT_FALSE(helper.GetPoi(target));  // no 'POI ': untouched, not asked
  EXPECT_EQ(target.value, 9);
  EXPECT_EQ(target.loads, 0);

  helper.SetCameraMgr(record);
  helper.SetPoi(record);
  EXPECT_TRUE(helper.HasCameraMgr());
  EXPECT_TRUE(helper.HasPoi());
  EXPECT_EQ(camera->GetCustomData().GetDataKindOf(FCC("CMGR")), CCustomData::typeCustomData);
  EXPECT_TRUE(helper.GetCameraMgr(target));
  EXPECT_EQ(target.value, 5);
  // A later record replaces the earlier one.
  record.value = 6;
  helper.SetCameraMgr(record);
  EXPECT_TRUE(helper.GetCameraMgr(target));
  EXPECT_EQ(target.value, 6);

  // A nested record the reader refuses.
  CCustomData refused;
  refused.SetInt(FCC("OTHR"), 1);
  camera->GetCustomData().SetCustomData(FCC("POI "), refused);
  EXPECT_FALSE(helper.GetPoi(target));
  // A value under the key that is no nested bag.
  camera->GetCustomData().SetInt(FCC("CMGR"), 3);
  EXPECT_FALSE(helper.GetCameraMgr(target));

  CCustomData other;
  helper = other;
  EXPECT_FALSE(helper.HasCameraMgr());
}

TEST(Light, DefaultsAndParameters) {
  Held<C3DLight> light(new C3DLight);
  EXPECT_EQ(light->GetKindOf(), unsigned(OBJECT_KIND_LIGHT));
  EXPECT_TRUE(light->IsFlagSet(OBJECT_AUXILIARY));
  EXPECT_EQ(light->GetLightKind(), LIGHT_DIRECTIONAL);
  EXPECT_EQ(light->GetIntensity(), 1.0);
  EXPECT_DOUBLE_EQ(light->GetOuterAngle(), kPi / 6);
  EXPECT_EQ(light->GetInnerAngle(), 0.0);
  EXPECT_EQ(light->GetInnerRadius(), 0.0);
  EXPECT_EQ(light->GetOuterRadius(), 0.0);
  const CRGBColor black = light->GetColor();
  EXPECT_EQ(black.r, 0);
  EXPECT_EQ(black.g, 0);
  EXPECT_EQ(black.b, 0);
  EXPECT_EQ(black.a, 255);

  // The colour is stored as its four bytes red, green, blue, alpha.
  light->SetColor(CRGBColor(10, 20, 30, 40));
  unsigned int size = 0;
  const auto* raw = static_cast<const unsigned char*>(light->GetCustomData().GetCustomPtr(FCC("lclr"), size));
  ASSERT_EQ(size, 4u);
  EXPECT_EQ(std::vector<unsigned char>(raw, raw + 4), (std::vector<unsigned char>{10, 20, 30, 40}));
  EXPECT_EQ(light->GetColor().b, 30);
  EXPECT_EQ(light->GetColor().a, 40);
  // Colour bytes of another size are not a colour.
  const unsigned char three[3] = {1, 2, 3};
  light->GetCustomData().SetBinary(FCC("lclr"), three, 3);
  EXPECT_EQ(light->GetColor().r, 0);

  light->SetInnerRadius(2);
  light->SetOuterRadius(10);
  EXPECT_EQ(light->GetOuterRadius(), 10.0);
  light->ClearAttenuation();
  EXPECT_EQ(light->GetInnerRadius(), 0.0);
  EXPECT_EQ(light->GetOuterRadius(), 0.0);
  EXPECT_FALSE(light->GetCustomData().HasData(FCC("linr")));
  EXPECT_FALSE(light->GetCustomData().HasData(FCC("lour")));

  // The checksum is the kind's, whatever the parameters.
  Held<C3DLight> other(new C3DLight);
  other->SetIntensity(3);
  EXPECT_EQ(light->GetChecksum(0), other->GetChecksum(0));
  EXPECT_EQ(light->GetChecksum(0), unsigned(OBJECT_KIND_LIGHT) << 4);
}

TEST(Light, DisplayablesByKind) {
  struct Case {
    int kind;
    unsigned int points, triangles, quadrangles;
  };
  for (const Case& c : {Case{0, 70, 16, 28}, Case{1, 77, 48, 24}, Case{2, 86, 32, 28}}) {
    SCOPED_TRACE(c.kind);
    Held<C3DLight> light(new C3DLight);
    light->SetLightKind(c.kind);
    C3DObject* icon = Displayable(*light.object);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetPointNbr(), c.points);
    EXPECT_EQ(FaceKinds(icon), std::make_pair(c.triangles, c.quadrangles));
    // The first disc's centre is its second point, at the origin.
    EXPECT_EQ(PointOf(icon, c.kind == 1 ? 27 : 1), C3DTPoint<float>(0, 0, 0));
  }
  Held<C3DLight> none(new C3DLight);
  none->SetLightKind(5);
  EXPECT_EQ(none->GetFinalObject(false), nullptr);
}

TEST(Light, SpotConeFollowsTheOuterAngleOfTheFirstRequest) {
  Held<C3DLight> light(new C3DLight);
  light->SetLightKind(LIGHT_SPOT);
  light->SetOuterAngle(kPi / 2);
  C3DObject* icon = Displayable(*light.object);
  ASSERT_NE(icon, nullptr);
  for (int i = 37; i < 53; ++i) {  // the rim
    const C3DTPoint<float>& p = PointOf(icon, i);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
    EXPECT_NEAR(std::hypot(p.x, p.z), 200.0, 1e-3) << i;
  }
  for (int i = 53; i < 69; ++i) EXPECT_EQ(PointOf(icon, i), C3DTPoint<float>(0, 0, 0));
  // Half discs hang below their axes.
  for (int i = 0; i < 20; ++i) EXPECT_LE(PointOf(icon, i).y, 1e-4f) << i;

  light->SetOuterAngle(0.2);
  light->SetLightKind(LIGHT_OMNI);
  EXPECT_EQ(Displayable(*light.object), icon);
  EXPECT_EQ(icon->GetPointNbr(), 86u);
}
