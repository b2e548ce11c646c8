/*
 * Places two lights relative to the viewing camera and builds a projection and a view matrix for
 * each. Positions come first because the view matrices are computed from them; SetupPass later
 * passes the results to the shaders. Without a view the previous values stay.
 */
#include "3dqorl/render/light_manager.h"

#include <algorithm>

#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/view_3d.h"

void C3DLightManager::UpdateLightPos(C3DView* view) {
  if (view == nullptr) return;
  const GlViewSettings& settings = view->GetViewSettings();
  const C3DCameraManager& camera = settings.camera;
  const C3DTVector<float> eye = camera.GetEye();
  const C3DTVector<float> x = camera.GetRightAxis(), y = camera.GetUpAxis(), z = camera.GetDirAxis();
  const double s = settings.sceneSize;
  for (int k = 0; k < 3; ++k) {
    // With a scene size of 100, the eye at the origin and camera axes along X, Y and Z, light 0
    // lands at (50, 50, 50) and light 1 at (-5, 5, 5).
    m_light0.position[k] = float(eye[k] + s / 2 * (x[k] + y[k] + z[k]));
    m_light1.position[k] = float(eye[k] + s / 20 * (-x[k] + y[k] + z[k]));
  }
  const C3DRendererBase* renderer = view->GetRenderer();
  // The renderer's depth range takes precedence over the one in the settings; SetupPass sends the
  // same renderer values as Near and Far.
  const double zNear = renderer != nullptr ? renderer->GetSafeZNear() : settings.safeNear;
  const double zFar = renderer != nullptr ? renderer->GetSafeZFar() : settings.safeFar;
  const glmatrix::Mat projection = glmatrix::Perspective(45.0, settings.aspectRatio, zNear, zFar);
  std::copy(projection.begin(), projection.end(), m_light0.projection);
  std::copy(projection.begin(), projection.end(), m_light1.projection);
  const C3DTVector<float> target = camera.GetTarget(true), up = camera.GetUpRefAxis();
  const double centre[3] = {target[0], target[1], target[2]}, upward[3] = {up[0], up[1], up[2]};
  for (LightRecord* light : {&m_light0, &m_light1}) {
    const double position[3] = {light->position[0], light->position[1], light->position[2]};
    const glmatrix::Mat look = glmatrix::LookAt(position, centre, upward);
    std::copy(look.begin(), look.end(), light->view);
  }
}
