// The scene's smoothing settings: an angle and a mode kept in the scene's
// bag, which the objects that defer to the scene follow, and which fall back
// on the 3D preferences while the bag has none.
#include <numbers>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/smooth_preferences.h"

namespace {

// What a change of smoothing makes out of date.
constexpr unsigned int kSmoothedChannelTypes = CHANNEL_POINT_NORMAL | CHANNEL_EXPLICIT_NORMAL;
// The widest smoothing angle a scene takes, in degrees.
constexpr double kMaxSmoothDegrees = 179.01;

}  // namespace

float C3DScene::GetSmoothAngle() const {
  float angle = 0;
  if (!m_customData.GetFloat(kSmoothAngleKey, angle)) angle = Get3DPreferencesSmoothAngle();
  return angle;
}

unsigned int C3DScene::GetSmoothMode() const {
  unsigned int mode = 0;
  if (!m_customData.GetUInt(kSmoothModeKey, mode)) mode = Get3DPreferencesSmoothMode();
  return mode;
}

void C3DScene::InvalidateSceneSmoothing(bool angle) {
  C3DNodePos pos = GetFirstNode(kGeomObjectKinds, iterOnce, nullptr, nullptr);
  C3DGeomObject* object = nullptr;
  while (GetNextNode(object, pos) != nullptr) {
    if (object == nullptr) continue;
    bool fromScene = false;
    if (angle)
      object->GetSmoothAngle(&fromScene);
    else
      object->GetSmoothMode(&fromScene);
    if (fromScene) object->InvalidateChannels(kSmoothedChannelTypes);
  }
}

void C3DScene::SetSmoothAngle(float angle, bool store) {
  if (angle == -1.0f) {
    angle = Get3DPreferencesSmoothAngle();
  } else {
    // Written so that a NaN fails too.
    const double degrees = double(angle) * 180.0 / std::numbers::pi;
    if (!(degrees >= 0.0 && degrees <= kMaxSmoothDegrees)) return;
  }
  if (angle == GetSmoothAngle()) return;
  InvalidateSceneSmoothing(true);
  m_customData.SetFloat(kSmoothAngleKey, angle);
  if (store) Set3DPreferencesSmoothAngle(angle);
}

void C3DScene::SetSmoothMode(unsigned int mode, bool store) {
  if (mode == NORMAL_SMOOTH_SCENE) mode = Get3DPreferencesSmoothMode();
  if (mode == GetSmoothMode()) return;
  InvalidateSceneSmoothing(false);
  m_customData.SetUInt(kSmoothModeKey, mode);
  if (store) Set3DPreferencesSmoothMode(mode);
}
