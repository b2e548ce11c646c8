#include "3dqorl/render/camera_manager.h"

#include "3dqorl/render/bag_vectors.h"

namespace {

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

}  // namespace

void C3DCameraManager::Save(CCustomData& bag, bool clear) const {
  if (clear) bag.RemoveAll();
  bag.SetUInt(kVersionKey, kRecordVersion);
  double matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = m_view.m[i / 4][i % 4];
  bag.SetBinary(kMatrixKey, matrix, sizeof matrix);
  bag.SetUInt(kAxisKey, unsigned(m_orbitAxis));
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
  if (bag.GetBinary(kMatrixKey, matrix, sizeof matrix))
    for (int i = 0; i < 16; ++i) m_view.m[i / 4][i % 4] = matrix[i];
  unsigned int value = 0;
  bag.GetUInt(kAxisKey, value, kDefaultOrbitAxis);
  m_orbitAxis = _UP_AXIS(value);
  GetBagTriple(bag, kTargetKey, m_target);
  GetBagTriple(bag, kOffsetKey, m_offset);
  GetBagTriple(bag, kEyeKey, m_eye);
  GetBagTriple(bag, kRightKey, m_right);
  GetBagTriple(bag, kUpKey, m_up);
  bag.GetUInt(kProjectionKey, value, kDefaultProjection);
  m_projection = _PROJECTION_MODE(value);
  float f = 0;
  bag.GetFloat(kZoomKey, f, 1.0f);
  m_orthoZoom = Clamp(f, kMinOrthoZoom, kMaxOrthoZoom);
  bag.GetFloat(kFovKey, f, 45.0f);
  m_fov = Clamp(f, kMinFov, kMaxFov);
  return true;
}
