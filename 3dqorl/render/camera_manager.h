// C3DCameraManager: the 3D view's camera state (view matrix, orbit axis,
// target and its offset, eye, right and up axes, projection mode,
// orthographic zoom and field of view) and its record in a property bag,
// which points of interest keep under 'CMGR'. This is the part of the view's
// camera that objects and records rely on; navigation belongs to the view.
#pragma once

#include "3dqorl/geometry/matrix.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"

class C3DCameraManager {
 public:
  // The orbit axis and the projection mode; their values are the view's.
  enum _UP_AXIS : unsigned int {};
  enum _PROJECTION_MODE : unsigned int {};

  static constexpr unsigned int kRecordVersion = 1;
  static constexpr unsigned int kDefaultOrbitAxis = 3;
  static constexpr unsigned int kDefaultProjection = 1;
  // Ranges a stored zoom and field of view (degrees) are held to.
  static constexpr float kMinOrthoZoom = 1.0f, kMaxOrthoZoom = 5.0f;
  static constexpr float kMinFov = 45.0f, kMaxFov = 120.0f;

  C3DCameraManager() = default;
  C3DCameraManager(const C3DCameraManager&) = default;
  C3DCameraManager& operator=(const C3DCameraManager&) = default;
  virtual ~C3DCameraManager() = default;

  const C3DTPoint<double>& GetEye() const { return m_eye; }
  void SetEye(const C3DTPoint<double>& eye) { m_eye = eye; }
  const C3DTPoint<double>& GetTarget() const { return m_target; }
  void SetTarget(const C3DTPoint<double>& target) { m_target = target; }
  const C3DTVector<double>& GetTargetOffset() const { return m_offset; }
  void SetTargetOffset(const C3DTVector<double>& offset) { m_offset = offset; }
  // The right, up and viewing axes as floats.
  C3DTVector<float> GetRightAxis() const { return C3DTVector<float>(m_right); }
  C3DTVector<float> GetUpAxis() const { return C3DTVector<float>(m_up); }
  C3DTVector<float> GetDirAxis() const { return C3DTVector<float>(m_dir); }
  void SetAxes(const C3DTVector<double>& right, const C3DTVector<double>& up, const C3DTVector<double>& dir) {
    m_right = right, m_up = up, m_dir = dir;
  }
  _UP_AXIS GetOrbitAxis() const { return m_orbitAxis; }
  void SetOrbitAxis(_UP_AXIS axis) { m_orbitAxis = axis; }
  const C4x4TMatrix<double>& GetViewMatrix() const { return m_view; }
  void SetViewMatrix(const C4x4TMatrix<double>& view) { m_view = view; }
  _PROJECTION_MODE GetProjectionMode() const { return m_projection; }
  void SetProjectionMode(_PROJECTION_MODE mode) { m_projection = mode; }
  float GetOrthoZoom() const { return m_orthoZoom; }
  void SetOrthoZoom(float zoom) { m_orthoZoom = zoom; }
  // Degrees.
  float GetFov() const { return m_fov; }
  void SetFov(float degrees) { m_fov = degrees; }

  // The record: 'VERS' 1, 'MATR' the 16 doubles of the view matrix in
  // storage order, 'AXIS', 'TARG', 'OFFS', 'EYE ', 'RIGH', 'UP  ' (three
  // doubles each), 'PROJ', 'ORZM' and 'FOV ' (floats). With clear the bag is
  // emptied first.
  void Save(CCustomData& bag, bool clear) const;
  // False, nothing read, for a version other than 1 (none counts as 1).
  // Absent values keep their fields, except the orbit axis, projection,
  // zoom and field of view, which take their defaults; the zoom and the
  // field of view are held to their ranges.
  bool Load(const CCustomData& bag);

 private:
  C4x4TMatrix<double> m_view;
  _UP_AXIS m_orbitAxis = _UP_AXIS(kDefaultOrbitAxis);
  C3DTPoint<double> m_target;
  C3DTVector<double> m_offset;
  C3DTPoint<double> m_eye{0.0, 0.0, 1.0};
  C3DTVector<double> m_right{1.0, 0.0, 0.0};
  C3DTVector<double> m_up{0.0, 1.0, 0.0};
  C3DTVector<double> m_dir{0.0, 0.0, -1.0};
  _PROJECTION_MODE m_projection = _PROJECTION_MODE(kDefaultProjection);
  float m_orthoZoom = 1.0f;
  float m_fov = 45.0f;
};
