/*
 * Keeps a look-at camera consistent while it is turned, moved, aligned, blended, saved and loaded.
 * A navigation step takes distance and direction from the current eye, target and offset, changes
 * those members and then rebuilds the view rows. Pans, zooms and blends rebuild through
 * ComputeViewFromLookAt, which can refuse; the two rotations go through PlaceFromOrientation,
 * which takes its rows from a quaternion and has no refusal. The right and up axes exist twice, in
 * m_right and m_up and as rows of m_view. The look-at does not store the eye it is given, so
 * callers set m_eye themselves.
 */
#include "3dqorl/render/camera_manager.h"

#include <cmath>

#include "3dqorl/render/bag_vectors.h"

namespace {

// Save and Load share these keys; a changed key would leave that field of earlier records unread.
// Shorter names are padded with spaces to four characters.
constexpr unsigned int kVersionKey = FCC("VERS");
constexpr unsigned int kMatrixKey = FCC("MATR");
constexpr unsigned int kAxisKey = FCC("AXIS");
constexpr unsigned int kTargetKey = FCC("TARG");
constexpr unsigned int kOffsetKey = FCC("OFFS");
constexpr unsigned int kEyeKey = FCC("EYE ");
constexpr unsigned int kRightKey = FCC("RIGH");
constexpr unsigned int kUpKey = FCC("UP  ");
constexpr unsigned int kProjectionKey = FCC("PROJ");
constexpr unsigned int kZoomKey = FCC("ORZM");
constexpr unsigned int kFovKey = FCC("FOV ");

// value within lo..hi; a value that is not a number takes lo.
float Clamp(float value, float lo, float hi) { return !(value >= lo) ? lo : value > hi ? hi : value; }

// The double-precision vector the arithmetic runs in.
struct D3 {
  double x = 0, y = 0, z = 0;
  D3() = default;
  D3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  // Being implicit, this lets a float vector go straight into Dot or Cross, as in RowOf(m_view,
  // 0).Dot(GetUpRefAxis()).
  D3(const C3DTVector<float>& v) : x(v.x), y(v.y), z(v.z) {}
  C3DTVector<float> F() const { return C3DTVector<float>(float(x), float(y), float(z)); }
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator-() const { return {-x, -y, -z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  double Dot(const D3& o) const { return x * o.x + y * o.y + z * o.z; }
  D3 Cross(const D3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double Length() const { return std::sqrt(Dot(*this)); }
  // Unchanged when the length is 1e-15 or below.
  D3 Normalized() const {
    // The threshold avoids a division by zero for coinciding points; the caller then gets the
    // near-zero vector back, so the result need not have length 1.
    const double l = Length();
    return l > 1e-15 ? D3(x / l, y / l, z / l) : *this;
  }
};

D3 RowOf(const C4x4TMatrix<float>& m, int r) { return D3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// Writes the rotation part of row r and its translation -row . eye.
void SetRow(C4x4TMatrix<float>& m, int r, const D3& row, const D3& eye) {
  m.m[r][0] = float(row.x), m.m[r][1] = float(row.y), m.m[r][2] = float(row.z);
  // This translation maps the eye itself to the origin: row . eye - row . eye = 0.
  m.m[r][3] = float(-row.Dot(eye));
}

// Rot(axis, angle) applied to v (right-hand rule, axis normalised first).
D3 Rotate(const D3& v, const D3& axis, double angle) {
  // Rodrigues' formula. With v = x, axis = z and a quarter turn, c = 0 and s = 1 leave k x v = y.
  const D3 k = axis.Normalized();
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c));
}

}  // namespace

// m_view is the one member without an initializer. From the default eye (0, 30, 0) the back row
// becomes (0, 1, 0) with translation -30.
C3DCameraManager::C3DCameraManager() { RefreshViewMatrix(); }

C3DCameraManager::Vector C3DCameraManager::GetUpRefAxis() const {
  return m_upAxis == UP_AXIS_NONE || m_upAxis == UP_AXIS_Z ? Vector(0, 0, 1) : Vector(0, 1, 0);
}

// Gives (0, -1, 0) with Z up and (0, 0, 1) with Y up.
C3DCameraManager::Vector C3DCameraManager::GetDirRefAxis() const {
  return D3(1, 0, 0).Cross(D3(GetUpRefAxis())).Normalized().F();
}

C3DCameraManager::Vector C3DCameraManager::GetTarget(bool withOffset) const {
  return withOffset ? (D3(m_target) + D3(m_offset)).F() : m_target;
}

float C3DCameraManager::GetDist2Target() const { return float((D3(m_target) + D3(m_offset) - D3(m_eye)).Length()); }

float C3DCameraManager::GetOrbitConfidence() const { return float(std::fabs(RowOf(m_view, 0).Dot(GetUpRefAxis()))); }

// A value that is not a number fails the first comparison, and fmin then yields kMaxFov; Clamp,
// used by Load, yields the lower bound.
void C3DCameraManager::SetFov(float degrees) { m_fov = degrees < kMinFov ? kMinFov : std::fmin(kMaxFov, degrees); }

void C3DCameraManager::SetOrthoZoom(float zoom) {
  m_orthoZoom = std::fmin(kMaxOrthoZoom, std::fmax(kMinOrthoZoom, zoom));
}

// Derives back from center to eye, right from up x back, and up again from back x right, so the
// given up need not be perpendicular to the view. It should have unit length, since its dot
// product with back is compared with 0.96, about 16 degrees from parallel. The test comes before
// the first write, so a refused call leaves the old axes for the caller to fall back on.
bool C3DCameraManager::ComputeViewFromLookAt(const Vector& eyeF, const Vector& center, const Vector& upF) {
  const D3 eye(eyeF), up(upF);
  const D3 back = (eye - D3(center)).Normalized();
  if (float(std::fabs(up.Dot(back))) > 0.96f) return false;
  const D3 right = up.Cross(back).Normalized();
  const D3 up2 = back.Cross(right).Normalized();
  m_right = right.F();
  m_up = up2.F();
  SetRow(m_view, 0, right, eye);
  SetRow(m_view, 1, up2, eye);
  SetRow(m_view, 2, back, eye);
  m_view.m[3][3] = 1.0f;
  return true;
}

// Takes m_right and m_up as they stand, without making them perpendicular; only the third row is
// derived.
void C3DCameraManager::RefreshViewMatrix() {
  const D3 eye(m_eye);
  SetRow(m_view, 0, D3(m_right), eye);
  SetRow(m_view, 1, D3(m_up), eye);
  SetRow(m_view, 2, (eye - D3(m_target)).Normalized(), eye);
}

void C3DCameraManager::PlaceFromOrientation(const CQuaternion& q, double dist) {
  const C4x4TMatrix<float> r(q);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_view.m[i][j] = r.m[i][j];
  m_right = RowOf(m_view, 0).F();
  m_up = RowOf(m_view, 1).F();
  const D3 eye = D3(m_target) + D3(m_offset) + RowOf(m_view, 2) * dist;
  m_eye = eye.F();
  // Uses the eye after its rounding to float, so the translations agree with the m_eye that later
  // steps read.
  for (int i = 0; i < 3; ++i) SetRow(m_view, i, RowOf(m_view, i), D3(m_eye));
}

C3DCameraManager::Matrix C3DCameraManager::RotateOrbit(float h, float v, bool) {
  m_rotationMode = ROTATION_ORBIT;
  // Measured before the offset turns, so the eye can be put back at the same distance from the
  // point looked at.
  const double dist = GetDist2Target();
  CQuaternion q;
  q = m_view;
  if (h != 0.0f) {
    // m_orbitDirection is 1 or -1: h = 0.1 gives theta -0.1 normally and +0.1 while the camera
    // hangs upside down.
    const double theta = double(m_orbitDirection) * -double(h);
    // A factor on the left turns about the fixed reference axis, while the one on the right below
    // turns about the camera's own x axis. The offset must turn by the same theta, or the point
    // looked at would slide across the view.
    q = CQuaternion(GetUpRefAxis(), theta) * q;
    m_offset = Rotate(D3(m_offset), D3(GetUpRefAxis()), theta).F();
  }
  if (v != 0.0f) q = q * CQuaternion(Vector(1, 0, 0), -double(v));
  PlaceFromOrientation(q, dist);
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::RotateFree(float a, float b, float c) {
  m_rotationMode = ROTATION_FREE;
  const double dist = GetDist2Target();
  // Copied before anything changes, so all three turns use the axes the camera had on entry. Only
  // the turn about up carries the offset along.
  const Vector up = Row(1), right = Row(0), back = Row(2);
  CQuaternion q;
  q = m_view;
  if (a != 0.0f) {
    q = CQuaternion(up, -double(a)) * q;
    m_offset = Rotate(D3(m_offset), D3(up), -double(a)).F();
  }
  if (b != 0.0f) q = CQuaternion(right, -double(b)) * q;
  if (c != 0.0f) q = CQuaternion(back, -double(c)) * q;
  PlaceFromOrientation(q, dist);
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::Move(float dx, float dy) {
  const Vector oldEye = m_eye, oldOffset = m_offset;
  const D3 toTarget = D3(m_target) + D3(m_offset) - D3(m_eye);
  const D3 fwd = toTarget.Normalized();
  const double dist = toTarget.Length();
  // Eye and offset shift together and the target stays: dx = 2 moves both by -2 along m_right,
  // with direction and distance unchanged.
  const D3 offset = D3(m_offset) - D3(m_right) * dx - D3(m_up) * dy;
  m_offset = offset.F();
  m_eye = (D3(m_target) + D3(m_offset) - fwd * dist).F();
  if (!ComputeViewFromLookAt(m_eye, GetTarget(true), m_up)) {
    m_eye = oldEye, m_offset = oldOffset;
    RefreshViewMatrix();
  }
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::Zoom(float d) {
  const Vector oldEye = m_eye;
  const D3 toTarget = D3(m_target) + D3(m_offset) - D3(m_eye);
  const double dist = toTarget.Length();
  const D3 fwd = dist > 1e-15 ? toTarget * (1.0 / dist) : toTarget;
  // The eye is placed anew from the point looked at: at distance 30, d = -5 leaves 25 and d = 5
  // gives 35.
  m_eye = (D3(m_target) + D3(m_offset) - fwd * (dist + d)).F();
  if (!ComputeViewFromLookAt(m_eye, GetTarget(true), m_up)) {
    m_eye = oldEye;
    RefreshViewMatrix();
  }
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::Zoom(float d, Vector& dir) {
  // Eye and offset take the same shift, then UpdateOffsetFromTargetDistance drops the part of the
  // offset along the view. A shift of 3 straight ahead from distance 10 with no offset thus ends
  // at distance 7 with no offset, while a sideways shift stays in the offset.
  m_eye = (D3(m_eye) - D3(dir) * d).F();
  m_offset = (D3(m_offset) - D3(dir) * d).F();
  UpdateOffsetFromTargetDistance(m_target, GetDist2Target());
  return m_view;
}

// Keeps eye and view direction, and expresses the point dist ahead as the new target plus an
// offset. Target and offset are replaced even when the result is false; ResetOrbitAxis relies on
// that result to choose another eye.
bool C3DCameraManager::UpdateOffsetFromTargetDistance(const Vector& target, float dist) {
  const D3 fwd = (D3(m_target) + D3(m_offset) - D3(m_eye)).Normalized();
  m_target = target;
  const double d = dist <= 1e-6f ? 1.0 : dist;
  const D3 v = D3(m_eye) + fwd * d - D3(m_target);
  // Removing the part along fwd keeps the offset perpendicular to the view and the point looked at
  // on the same line of sight.
  m_offset = (v - fwd * v.Dot(fwd)).F();
  return ComputeViewFromLookAt(m_eye, GetTarget(true), m_up);
}

C3DCameraManager::Matrix C3DCameraManager::SetEyeFromTargetDistance(const Vector& target, float dist) {
  m_target = target;
  m_offset = Vector(0, 0, 0);
  const double d = dist <= 1e-6f ? 1.0 : dist;
  // Reads the back row of the current matrix, so the viewing direction survives the change of
  // target.
  m_eye = (D3(m_target) + RowOf(m_view, 2) * d).F();
  ComputeViewFromLookAt(m_eye, m_target, m_up);
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::AlignToView(_RVIEW_FLAG flag) {
  m_view.SetIdentity();
  m_offset = Vector(0, 0, 0);
  const D3 toTarget = D3(m_target) - D3(m_eye);
  // Measured without the offset, which has just been cleared; the eye is put back at this
  // distance.
  const double h = toTarget.Length();
  const D3 upRef(GetUpRefAxis()), dirRef(GetDirRefAxis()), x(1, 0, 0);
  D3 f;
  // f is the viewing direction and the eye goes to the opposite side. With Z up, target at the
  // origin and h = 30, the front view has f = (0, 1, 0) and eye (0, -30, 0). An accepted look-at
  // computes m_right afresh from m_up and f.
  switch (flag) {
    case RVIEW_LEFT:
      m_right = dirRef.F(), m_up = upRef.F(), f = D3(-1, 0, 0);
      break;
    case RVIEW_RIGHT:
      m_right = dirRef.F(), m_up = upRef.F(), f = D3(1, 0, 0);
      break;
    case RVIEW_TOP:
      m_right = x.F(), m_up = dirRef.F(), f = -upRef;
      break;
    case RVIEW_BOTTOM:
      m_right = x.F(), m_up = (-dirRef).F(), f = upRef;
      break;
    case RVIEW_FRONT:
      m_right = x.F(), m_up = upRef.F(), f = -dirRef;
      break;
    case RVIEW_BACK:
      m_right = (-x).F(), m_up = upRef.F(), f = dirRef;
      break;
    default:
      f = h > 1e-15 ? toTarget * (1.0 / h) : toTarget;
      break;
  }
  m_eye = (D3(m_target) - f * h).F();
  ComputeViewFromLookAt(m_eye, m_target, m_up);
  return m_view;
}

void C3DCameraManager::ResetOrbitAxis(_UP_AXIS axis, bool resetView) {
  if (unsigned(axis) > 3) return;
  // UP_AXIS_NONE keeps the axis already chosen, yet the up vector is still reset to it.
  if (axis != UP_AXIS_NONE) m_upAxis = axis;
  m_up = GetUpRefAxis();
  if (resetView) {
    m_right = Vector(1, 0, 0);
    m_eye = (D3(GetDirRefAxis()) * -30.0).F();
  }
  // Fails when the view runs nearly along the new up axis. The eye then moves to a side
  // perpendicular to up, where the second attempt passes the 0.96 test.
  if (!UpdateOffsetFromTargetDistance(m_target, GetDist2Target())) {
    const double dist = GetDist2Target();
    m_right = Vector(1, 0, 0);
    m_offset = Vector(0, 0, 0);
    m_eye = (D3(m_target) - D3(m_right).Cross(D3(m_up)) * dist).F();
    UpdateOffsetFromTargetDistance(m_target, GetDist2Target());
  }
  RefreshViewMatrix();
}

void C3DCameraManager::UpdateOrbitRotationDirection() {
  if (m_rotationMode != ROTATION_ORBIT) {
    m_orbitDirection = 1;
    return;
  }
  // Between -0.5 and 0.5 the earlier direction stays, so the sign does not flicker while the
  // camera passes over a pole.
  const double d = RowOf(m_view, 1).Dot(GetUpRefAxis());
  if (d < -0.5)
    m_orbitDirection = -1;
  else if (d > 0.5)
    m_orbitDirection = 1;
}

C3DCameraManager::Matrix C3DCameraManager::SetViewFromMatrix(const Matrix& m, const Vector& target, bool resetOffset) {
  const D3 up = RowOf(m, 1);
  // Has to come first: it overwrites eye, axes and offset, which are then set from m. The up row's
  // larger component picks the axis, and a tie gives Z.
  ResetOrbitAxis(std::fabs(up.y) > std::fabs(up.z) ? UP_AXIS_Y : UP_AXIS_Z, true);
  m_view = m;
  if (resetOffset) m_offset = Vector(0, 0, 0);
  m_target = target;
  m_right = RowOf(m, 0).F();
  m_up = up.F();
  const D3 back = RowOf(m, 2);
  const D3 e(-double(m.m[0][3]), -double(m.m[1][3]), -double(m.m[2][3]));
  const double dist = (D3(m_target) + D3(m_offset) - e).Length();
  const D3 v = e - D3(m_target) - back * dist;
  // If e lies on the ray from the target along back, v is zero, so the offset is zero and the eye
  // comes out as e.
  m_offset = (v - back * v.Dot(back)).F();
  m_eye = (D3(m_target) + back * dist).F();
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::SetSmoothView(const Vector& eye, const Vector& target, const Vector& offset,
                                                         float t) {
  // Starts from the current members, so repeated calls cover a share of what remains: two calls
  // with t = 0.5 reach 0.75 of the way.
  m_eye = (D3(m_eye) + (D3(eye) - D3(m_eye)) * t).F();
  m_target = (D3(m_target) + (D3(target) - D3(m_target)) * t).F();
  m_offset = (D3(m_offset) + (D3(offset) - D3(m_offset)) * t).F();
  ComputeViewFromLookAt(m_eye, GetTarget(true), GetUpRefAxis());
  return m_view;
}

C3DCameraManager::Matrix C3DCameraManager::SetSmoothViewFromMatrix(const Matrix& m, const Vector& target, float t) {
  const float dist = GetDist2Target();
  // Moves the target onto the view axis at the current distance, folding a sideways offset into it
  // before the start state is recorded.
  UpdateOffsetFromTargetDistance((D3(m_eye) - RowOf(m_view, 2) * dist).F(), dist);
  const D3 eye0(m_eye), target0(m_target), offset0(m_offset);
  CQuaternion q0;
  q0 = m_view;
  // Used to work out the end state in the members themselves, so the start values must be saved
  // above. It also switches the orbit axis at once, whatever t is.
  SetViewFromMatrix(m, target, true);
  CQuaternion q1;
  q1 = m_view;
  const D3 eye1(m_eye), target1(m_target), offset1(m_offset);
  const C4x4TMatrix<float> slerped(CQuaternion::Slerp(q0, q1, t));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m_view.m[i][j] = slerped.m[i][j];
  m_eye = (eye0 + (eye1 - eye0) * t).F();
  m_target = (target0 + (target1 - target0) * t).F();
  m_offset = (offset0 + (offset1 - offset0) * t).F();
  m_up = RowOf(slerped, 1).F();
  // An accepted look-at rebuilds all three rows, so only the up row of the slerp carries through.
  ComputeViewFromLookAt(m_eye, GetTarget(true), m_up);
  return m_view;
}

// Rotation mode and orbit direction are not part of the record; Load leaves them as they are.
void C3DCameraManager::Save(CCustomData& bag, bool clear) const {
  if (clear) bag.RemoveAll();
  bag.SetUInt(kVersionKey, kRecordVersion);
  double matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = m_view.m[i / 4][i % 4];
  bag.SetBinary(kMatrixKey, matrix, sizeof matrix);
  bag.SetUInt(kAxisKey, unsigned(m_upAxis));
  SetBagTriple(bag, kTargetKey, m_target);
  SetBagTriple(bag, kOffsetKey, m_offset);
  SetBagTriple(bag, kEyeKey, m_eye);
  SetBagTriple(bag, kRightKey, m_right);
  SetBagTriple(bag, kUpKey, m_up);
  bag.SetUInt(kProjectionKey, unsigned(m_projection));
  bag.SetFloat(kZoomKey, m_orthoZoom);
  bag.SetFloat(kFovKey, m_fov);
}

bool C3DCameraManager::Load(const CCustomData& bag) {
  unsigned int version = kRecordVersion;
  bag.GetUInt(kVersionKey, version, kRecordVersion);
  if (version != kRecordVersion) return false;
  double matrix[16];
  // The matrix is taken as stored and not rebuilt from the vectors read below, so the record has
  // to hold a matching set.
  if (bag.GetBinary(kMatrixKey, matrix, sizeof matrix))
    for (int i = 0; i < 16; ++i) m_view.m[i / 4][i % 4] = float(matrix[i]);
  unsigned int value = 0;
  bag.GetUInt(kAxisKey, value, kDefaultOrbitAxis);
  m_upAxis = _UP_AXIS(value);
  GetBagTriple(bag, kTargetKey, m_target);
  GetBagTriple(bag, kOffsetKey, m_offset);
  GetBagTriple(bag, kEyeKey, m_eye);
  GetBagTriple(bag, kRightKey, m_right);
  GetBagTriple(bag, kUpKey, m_up);
  bag.GetUInt(kProjectionKey, value, kDefaultProjection);
  m_projection = _PROJECTION_MODE(value);
  float f = 0;
  bag.GetFloat(kZoomKey, f, 1.0f);
  // Clamped after reading because a bag may hold anything: a stored field of view of 200 becomes
  // 120.
  m_orthoZoom = Clamp(f, kMinOrthoZoom, kMaxOrthoZoom);
  bag.GetFloat(kFovKey, f, 45.0f);
  m_fov = Clamp(f, kMinFov, kMaxFov);
  return true;
}
