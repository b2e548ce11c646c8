#include "3dqorl/objects/camera.h"

#include <cmath>
#include <cstring>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "qorltools/runtime/math_constants.h"

XIMPLEMENT_CREATABLE_CLASS(C3DCamera, C3DBaseObject, 1)

namespace {

// The low 32 bits of a double's bit pattern; 0 for either zero.
unsigned int LowBits(double value) {
  if (value == 0.0) return 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return unsigned(bits);
}

// The camera icon's fixed part: lens box (0 to 7), body box (8 to 15), lens
// ring (16 to 19); the pyramid (20 to 24) and the reels (25 to 66) are
// filled in.
constexpr int kIconPoints = 67;
constexpr float kFixedPoints[20][3] = {
    {-0.3f, -0.3f, -0.2f}, {0.3f, -0.3f, -0.2f}, {0.3f, 0.3f, -0.2f}, {-0.3f, 0.3f, -0.2f},  // lens front
    {-0.3f, -0.3f, 0.0f},  {0.3f, -0.3f, 0.0f},  {-0.3f, 0.3f, 0.0f}, {0.3f, 0.3f, 0.0f},    // lens back
    {-0.5f, -0.5f, 2.0f},  {-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 2.0f},   // body, x = -0.5
    {0.5f, -0.5f, 2.0f},   {0.5f, -0.5f, 0.0f},  {0.5f, 0.5f, 2.0f},  {0.5f, 0.5f, 0.0f},    // body, x = 0.5
    {-0.3f, -0.3f, 0.0f},  {0.3f, -0.3f, 0.0f},  {0.3f, 0.3f, 0.0f},  {-0.3f, 0.3f, 0.0f},   // lens ring
};
constexpr int kIconTriangles[4][3] = {{22, 21, 24}, {21, 20, 24}, {20, 23, 24}, {23, 22, 24}};
constexpr int kReelProfile = 21;
constexpr int kFirstReel = 25;
constexpr int kIconFixedQuads[17][4] = {
    {0, 1, 2, 3},     {4, 5, 1, 0},     {6, 7, 5, 4},     {3, 2, 7, 6},     {1, 5, 7, 2},    {4, 0, 3, 6},
    {8, 9, 10, 11},   {12, 13, 9, 8},   {14, 15, 13, 12}, {16, 17, 18, 19}, {13, 17, 16, 9}, {10, 9, 16, 19},
    {15, 10, 19, 18}, {18, 17, 13, 15}, {12, 8, 11, 14},  {15, 14, 11, 10}, {20, 21, 22, 23},
};
constexpr int kIconQuads = 17 + kReelProfile - 1;

// Point k of the reel outline (y, z): up from the body, over two round
// reels side by side and down again.
void ReelProfile(int k, float& y, float& z) {
  constexpr double kDegree = kPi / 180.0;
  if (k == 0) {
    y = 0.5f, z = 0.0f;
  } else if (k <= 9) {  // first reel, from 180 down to 20 degrees
    const double a = (180.0 - 20.0 * (k - 1)) * kDegree;
    y = float(1.1 + 0.5 * std::sin(a)), z = float(0.5 + 0.5 * std::cos(a));
  } else if (k == 10) {
    y = 0.9f, z = 1.0f;
  } else if (k <= 19) {  // second reel, from 160 down to 0 degrees
    const double a = (160.0 - 20.0 * (k - 11)) * kDegree;
    y = float(1.1 + 0.5 * std::sin(a)), z = float(1.5 + 0.5 * std::cos(a));
  } else {
    y = 0.5f, z = 2.0f;
  }
}

}  // namespace

C3DCamera::C3DCamera(unsigned int kind) {
  SetKind(kind);
  SetFlag(OBJECT_AUXILIARY, true);
}

C3DCamera::~C3DCamera() { DeleteMe(m_displayObject); }

_CAMERA_PROJECTION_TYPE C3DCamera::GetProjection() const {
  int value = 0;
  m_customData.GetInt(kProjectionKey, value, 0);
  return _CAMERA_PROJECTION_TYPE(value);
}

unsigned long long C3DCamera::GetTarget() const {
  unsigned long long id = kNoTarget;
  m_customData.GetULongInt(kTargetKey, id, kNoTarget);
  return id;
}

unsigned int C3DCamera::GetChecksum(unsigned int) const {
  return LowBits(GetAperture()) + LowBits(GetFocusDistance()) + LowBits(GetFov()) + LowBits(GetAspectRatio()) +
         LowBits(GetZoom()) + (unsigned(GetProjection()) << 4);
}

void C3DCamera::SetScene(C3DScene* scene) {
  C3DBaseObject::SetScene(scene);
  if (m_displayObject != nullptr) m_displayObject->SetScene(scene);
}

C3DBaseObject* C3DCamera::GetFinalObject(bool) {
  if (m_displayObject == nullptr) m_displayObject = GenerateDisplayable();
  return m_displayObject;
}

C3DObject* C3DCamera::GenerateDisplayable() const {
  // Twice the tangent of the half angle, through the rounding steps the
  // stored icons were made with.
  const float w = float(double(float(std::tan(GetFov() / 2) * 100.0)) / 50.0);
  const float h = float(w / GetAspectRatio());
  float points[kIconPoints][3] = {};
  std::memcpy(points, kFixedPoints, sizeof kFixedPoints);
  const float base[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
  for (int i = 0; i < 4; ++i) points[20 + i][0] = base[i][0], points[20 + i][1] = base[i][1], points[20 + i][2] = -1;
  // points[24], the apex, is the origin.
  for (int k = 0; k < kReelProfile; ++k) {
    float y, z;
    ReelProfile(k, y, z);
    for (int side = 0; side < 2; ++side) {
      float* p = points[kFirstReel + side * kReelProfile + k];
      p[0] = side == 0 ? -0.1f : 0.1f, p[1] = y, p[2] = z;
    }
  }
  int quads[kIconQuads][4];
  std::memcpy(quads, kIconFixedQuads, sizeof kIconFixedQuads);
  // The reels' thickness: a strip between the two outlines.
  for (int k = 0; k + 1 < kReelProfile; ++k) {
    const int left = kFirstReel + k, right = kFirstReel + kReelProfile + k;
    int* q = quads[17 + k];
    q[0] = left, q[1] = left + 1, q[2] = right + 1, q[3] = right;
  }
  C3DObject* object = CreateObjectFromArrays(&points[0][0], sizeof points, &kIconTriangles[0][0],
                                             sizeof kIconTriangles, &quads[0][0], sizeof quads);
  if (object != nullptr) object->SetScene(m_scene);
  return object;
}

bool C3DCamera::LookAt(C4x4TMatrix<float>& matrix, const C3DTPoint<float>& eye, const C3DTPoint<float>& target,
                       const C3DTVector<float>& up) {
  C3DTVector<float> f(eye.x - target.x, eye.y - target.y, eye.z - target.z);
  f.Normalize();
  C3DTVector<float> v(up.x, up.y, up.z);
  C3DTVector<float> s = v ^ f;
  s.Normalize();
  C3DTVector<float> u = f ^ s;
  u.Normalize();
  const C3DTVector<float> e(eye.x, eye.y, eye.z);
  const C3DTVector<float>* rows[3] = {&s, &u, &f};
  for (int r = 0; r < 3; ++r) {
    matrix.m[r][0] = rows[r]->x, matrix.m[r][1] = rows[r]->y, matrix.m[r][2] = rows[r]->z;
    matrix.m[r][3] = float(-(*rows[r] * e));
  }
  matrix.m[3][0] = 0, matrix.m[3][1] = 0, matrix.m[3][2] = 0, matrix.m[3][3] = 1;
  return true;
}

bool C3DCamera::PositionMatrix(C4x4TMatrix<float>& matrix, const C3DTPoint<float>& eye,
                               const C3DTPoint<float>& target, const C3DTVector<float>& up) {
  C4x4TMatrix<float> view;
  LookAt(view, eye, target, up);
  return view.GetInverse(matrix);
}
