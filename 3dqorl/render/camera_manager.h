// C3DCameraManager: the 3D view's camera. It holds the eye, the target and a
// sideways target offset (the camera looks at target + offset), the camera
// axes, the world-to-camera view matrix (row-major; rows right, up and back,
// each with translation -row . eye) and the projection parameters, carries
// out every navigation step (orbit and free rotation, pan, zoom, standard
// views, smooth transitions) and keeps itself in a property bag, which
// points of interest and the 3D preferences store under their own keys.
//
// Vector arithmetic runs in double on the float members and is stored back
// as float. Each navigation step returns a copy of the resulting matrix.
#pragma once

#include "3dqorl/geometry/matrix.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"

class C3DCameraManager {
 public:
  // 1 orbit, 2 free.
  enum _ROTATION_MODE : unsigned int { ROTATION_ORBIT = 1, ROTATION_FREE = 2 };
  // 1 perspective, 2 orthographic.
  enum _PROJECTION_MODE : unsigned int { PROJECTION_PERSPECTIVE = 1, PROJECTION_ORTHOGRAPHIC = 2 };
  // 0 not chosen yet (as Z up), 2 Y up, 3 Z up; 1 is taken as Y up.
  enum _UP_AXIS : unsigned int { UP_AXIS_NONE = 0, UP_AXIS_Y = 2, UP_AXIS_Z = 3 };
  // Standard views; any other value keeps the current direction.
  enum _RVIEW_FLAG : unsigned int {
    RVIEW_LEFT = 1,
    RVIEW_RIGHT = 2,
    RVIEW_TOP = 3,
    RVIEW_BOTTOM = 4,
    RVIEW_FRONT = 5,
    RVIEW_BACK = 6,
    RVIEW_CUSTOM = 7
  };

  using Vector = C3DTVector<float>;
  using Matrix = C4x4TMatrix<float>;

  static constexpr unsigned int kRecordVersion = 1;
  static constexpr unsigned int kDefaultOrbitAxis = 3;
  static constexpr unsigned int kDefaultProjection = 1;
  // Ranges the zoom and the field of view (degrees) are held to.
  static constexpr float kMinOrthoZoom = 1.0f, kMaxOrthoZoom = 5.0f;
  static constexpr float kMinFov = 45.0f, kMaxFov = 120.0f;

  C3DCameraManager();
  C3DCameraManager(const C3DCameraManager&) = default;
  C3DCameraManager& operator=(const C3DCameraManager&) = default;

  const Matrix& GetViewMatrix() const { return m_view; }
  const Vector& GetEye() const { return m_eye; }
  // Rows 0, 1 and 2 of the view matrix.
  Vector GetRightAxis() const { return Row(0); }
  Vector GetUpAxis() const { return Row(1); }
  Vector GetDirAxis() const { return Row(2); }
  Vector GetRightRefAxis() const { return Vector(1, 0, 0); }
  Vector GetUpRefAxis() const;
  Vector GetDirRefAxis() const;
  Vector GetTarget(bool withOffset) const;
  const Vector& GetTargetOffset() const { return m_offset; }
  float GetDist2Target() const;
  float GetFov() const { return m_fov; }
  float GetOrthoZoom() const { return m_orthoZoom; }
  _PROJECTION_MODE GetProjectionMode() const { return m_projection; }
  _ROTATION_MODE GetRotationMode() const { return m_rotationMode; }
  _UP_AXIS GetOrbitAxis() const { return m_upAxis; }
  // How far the right axis leans out of the horizontal plane.
  float GetOrbitConfidence() const;
  bool IsAxisAligned() const { return GetOrbitConfidence() < 0.005f; }

  void SetFov(float degrees);
  void SetOrthoZoom(float zoom);
  void SetProjectionMode(_PROJECTION_MODE mode) { m_projection = mode; }
  void SetRotationMode(_ROTATION_MODE mode) { m_rotationMode = mode; }

  // Record-level setters: the members as a stored record holds them, with
  // no navigation and no rebuilt matrix.
  void SetEye(const Vector& eye) { m_eye = eye; }
  void SetTarget(const Vector& target) { m_target = target; }
  void SetTargetOffset(const Vector& offset) { m_offset = offset; }
  void SetAxes(const Vector& right, const Vector& up) { m_right = right, m_up = up; }
  void SetViewMatrix(const Matrix& view) { m_view = view; }
  void SetOrbitAxis(_UP_AXIS axis) { m_upAxis = axis; }

  // Orbit by h about the up reference and v about the camera's right axis
  // (radians); the flag is not consulted.
  Matrix RotateOrbit(float h, float v, bool unused = false);
  // Free rotation about the camera's up, right and back axes.
  Matrix RotateFree(float a, float b, float c);
  // Pan in the view plane, in world units; refused look-ats roll back.
  Matrix Move(float dx, float dy);
  // Moves the eye along the view direction (positive d moves it away).
  Matrix Zoom(float d);
  // Moves the camera by -d . dir and retargets at the same distance.
  Matrix Zoom(float d, Vector& dir);
  Matrix AlignToView(_RVIEW_FLAG flag);
  Matrix SetEyeFromTargetDistance(const Vector& target, float dist);
  bool UpdateOffsetFromTargetDistance(const Vector& target, float dist);
  // Moves the fraction t of the way toward the given camera.
  Matrix SetSmoothView(const Vector& eye, const Vector& target, const Vector& offset, float t);
  Matrix SetSmoothViewFromMatrix(const Matrix& m, const Vector& target, float t);
  // m holds the axes as rows and the negated eye in its translation column.
  Matrix SetViewFromMatrix(const Matrix& m, const Vector& target, bool resetOffset);
  void ResetOrbitAxis(_UP_AXIS axis, bool resetView);
  void UpdateOrbitRotationDirection();

  // The record: 'VERS' 1, 'MATR' the 16 doubles of the view matrix row by
  // row, 'AXIS', 'TARG', 'OFFS', 'EYE ', 'RIGH', 'UP  ' (three doubles each),
  // 'PROJ', 'ORZM' and 'FOV ' (floats). With clear the bag is emptied first.
  void Save(CCustomData& bag, bool clear) const;
  // False, nothing read, for a version other than 1 (none counts as 1).
  // Absent vectors and matrix keep their fields; absent axis, projection,
  // zoom and field of view take their defaults; zoom and field of view are
  // held to their ranges.
  bool Load(const CCustomData& bag);

 protected:
  // False, nothing changed, when up lies within 0.96 of the view direction.
  bool ComputeViewFromLookAt(const Vector& eye, const Vector& center, const Vector& up);
  void RefreshViewMatrix();

 private:
  Vector Row(int r) const { return Vector(m_view.m[r][0], m_view.m[r][1], m_view.m[r][2]); }
  // Sets the orientation rows from a quaternion and re-places the eye at
  // dist behind the effective target.
  void PlaceFromOrientation(const CQuaternion& q, double dist);

  _ROTATION_MODE m_rotationMode = ROTATION_ORBIT;
  _PROJECTION_MODE m_projection = PROJECTION_PERSPECTIVE;
  Vector m_up{0, 0, 1};
  Vector m_right{1, 0, 0};
  Vector m_eye{0, 30, 0};
  Vector m_target{0, 0, 0};
  Vector m_offset{0, 0, 0};
  Matrix m_view;
  int m_orbitDirection = 1;
  float m_fov = 45.0f;
  float m_orthoZoom = 1.0f;
  _UP_AXIS m_upAxis = UP_AXIS_NONE;
};
