/*
 * Prepares the GL state and uniforms that shaded passes share, and cleans up after them. SetupPass
 * puts the program in use and then fills in matrices, camera, lights and section plane through the
 * small setters; the caller draws, and ClosePass ends the pass. SectionRotation also serves the
 * layer that draws the section outline, so the outline and the shader's plane agree.
 */
#include "3dqorl/render/pass_uniforms.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/light_manager.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "qorltools/runtime/math_constants.h"

namespace gl3pass {

namespace {

// A missing shader gives the same -1 as an undeclared uniform, so the setters need only one test.
int Location(const C3DShader* shader, C3DShader::Uniform u) { return shader != nullptr ? shader->GetLocation(u) : -1; }

// The unit vector from one point towards another: from (0, 0, 0) to (3, 0, 4) the length is 5 and
// the result (0.6, 0, 0.8). Coinciding points give a zero vector instead of a division by zero.
void Normalised(const float from[3], const float to[3], float out[3]) {
  float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k) out[k] = l > 0 ? d[k] / l : 0.0f;
}

}  // namespace

void Set1i(const C3DShader* s, C3DShader::Uniform u, int v) {
  if (const int l = Location(s, u); l != -1) glUniform1i(l, v);
}
void Set1ui(const C3DShader* s, C3DShader::Uniform u, unsigned int v) {
  if (const int l = Location(s, u); l != -1) glUniform1ui(l, v);
}
void Set1f(const C3DShader* s, C3DShader::Uniform u, float v) {
  if (const int l = Location(s, u); l != -1) glUniform1f(l, v);
}
void Set2f(const C3DShader* s, C3DShader::Uniform u, float a, float b) {
  if (const int l = Location(s, u); l != -1) glUniform2f(l, a, b);
}
void Set3f(const C3DShader* s, C3DShader::Uniform u, float a, float b, float c) {
  if (const int l = Location(s, u); l != -1) glUniform3f(l, a, b, c);
}
void Set3fv(const C3DShader* s, C3DShader::Uniform u, const float* v) {
  if (const int l = Location(s, u); l != -1) glUniform3fv(l, 1, v);
}
void Set4f(const C3DShader* s, C3DShader::Uniform u, float a, float b, float c, float d) {
  if (const int l = Location(s, u); l != -1) glUniform4f(l, a, b, c, d);
}
// GL_FALSE means no transposing: the sixteen floats must already be column-major.
void SetMatrix4(const C3DShader* s, C3DShader::Uniform u, const float* m) {
  if (const int l = Location(s, u); l != -1) glUniformMatrix4fv(l, 1, GL_FALSE, m);
}
void SetMatrix3(const C3DShader* s, C3DShader::Uniform u, const float* m) {
  if (const int l = Location(s, u); l != -1) glUniformMatrix3fv(l, 1, GL_FALSE, m);
}

bool SetupPass(C3DRendererOpenGL3* renderer, const float* projection, const float* view, C3DView* glView,
               C3DShader* shader) {
  if (shader == nullptr || int(shader->GetProgram()) < 1 || renderer == nullptr || glView == nullptr) return false;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  // glUniform calls act on the program in use, so this must come before the first setter.
  glUseProgram(shader->GetProgram());
  SetMatrix4(shader, C3DShader::ProjectionMatrix, projection);
  SetMatrix4(shader, C3DShader::ViewMatrix, view);
  // The upper left 3x3 of the column-major view matrix, leaving out the translation in elements 12
  // to 14. It serves as a normal matrix as long as the view only rotates and moves; uneven scaling
  // would need the inverse transpose.
  const float normal[9] = {view[0], view[1], view[2], view[4], view[5], view[6], view[8], view[9], view[10]};
  SetMatrix3(shader, C3DShader::NormalMatrix, normal);
  Set1f(shader, C3DShader::Near, renderer->GetSafeZNear());
  Set1f(shader, C3DShader::Far, renderer->GetSafeZFar());
  C3DLightManager* lights = renderer->Get3DLightManager();
  const GlViewSettings& settings = glView->GetViewSettings();
  Set1i(shader, C3DShader::UseShadow, (settings.viewFlags & GLVIEW_SHADOW) ? 1 : 0);
  const C3DTVector<float> eye = settings.camera.GetEye(), target = settings.camera.GetTarget(true);
  const float camera[3] = {eye.x, eye.y, eye.z}, aim[3] = {target.x, target.y, target.z};
  float dir[3];
  Set3fv(shader, C3DShader::CameraWorldPosition, camera);
  Normalised(camera, aim, dir);
  Set3fv(shader, C3DShader::CameraWorldDir, dir);
  // Without a light manager these uniforms are not sent, and the program keeps the values it had.
  if (lights != nullptr) {
    SetMatrix4(shader, C3DShader::LightProjectionMatrix, lights->GetLightGLProjectionMatrix(0));
    SetMatrix4(shader, C3DShader::LightViewMatrix, lights->GetLightGLViewMatrix(0));
    Set3fv(shader, C3DShader::LightWorldPosition0, lights->GetLightGLPos(0));
    Set3fv(shader, C3DShader::LightWorldPosition1, lights->GetLightGLPos(1));
    Normalised(lights->GetLightGLPos(0), aim, dir);
    Set3fv(shader, C3DShader::LightWorldDir0, dir);
    Normalised(lights->GetLightGLPos(1), aim, dir);
    Set3fv(shader, C3DShader::LightWorldDir1, dir);
  }
  const float b = settings.brightness;
  // Colour channels are scaled from 0..255 to 0..1 and then by the brightness: a channel of 255 at
  // brightness 0.5 gives 0.5. Both lights get the same colour.
  const float light[3] = {settings.light.r / 255.0f * b, settings.light.g / 255.0f * b, settings.light.b / 255.0f * b};
  Set3fv(shader, C3DShader::LightDiffuseColor0, light);
  Set3fv(shader, C3DShader::LightDiffuseColor1, light);
  if (shader->GetLocation(C3DShader::sectionPlane) != -1) {
    // The plane is sent even when no section is active, as four zeros, because a program keeps its
    // uniforms between passes and would otherwise go on using an old plane.
    float plane[4] = {0, 0, 0, 0};
    if ((settings.viewFlags & GLVIEW_SECTION) && settings.sections != nullptr && settings.sections->GetSize() > 0) {
      const C3DPlaneSection& section = (*settings.sections)[0];
      double m[3][3];
      SectionRotation(section, m);
      // The normal is the rotated Z axis.
      const double n[3] = {m[0][2], m[1][2], m[2][2]};
      plane[0] = float(n[0]), plane[1] = float(n[1]), plane[2] = float(n[2]);
      // The fourth value makes n.p + d zero on the plane. An unrotated section at (0, 0, 5) gives
      // (0, 0, 1, -5), so a point at z = 8 evaluates to 3 and one at z = 1 to -4.
      plane[3] = float(-(n[0] * section.position.x + n[1] * section.position.y + n[2] * section.position.z));
    }
    Set4f(shader, C3DShader::sectionPlane, plane[0], plane[1], plane[2], plane[3]);
    Set1f(shader, C3DShader::sectionThreshold, 0.0f);
  }
  return true;
}

void SectionRotation(const C3DPlaneSection& section, double m[3][3]) {
  // Rotations about Y, then X, then Z of the identity.
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::copy(&identity[0][0], &identity[0][0] + 9, &m[0][0]);
  // Maps each angle's index to its axis: angle 0 turns about Y (1), angle 1 about X (0), angle 2
  // about Z (2).
  const int axes[3] = {1, 0, 2};
  for (int k = 0; k < 3; ++k) {
    const double a = section.angles[k];
    if (std::fabs(a * kPi / 180) < 1e-15) continue;
    const double c = std::cos(a * kPi / 180), s = std::sin(a * kPi / 180);
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The two axes that the rotation mixes, in cyclic order. For Y they are Z and X, so r[0][2]
    // becomes the sine; a first angle of 90 alone turns the normal from (0, 0, 1) to (1, 0, 0).
    const int i = (axes[k] + 1) % 3, j = (axes[k] + 2) % 3;
    r[i][i] = c, r[i][j] = -s, r[j][i] = s, r[j][j] = c;
    // Each new rotation multiplies from the right, giving Y * X * Z, so a vector is turned about Z
    // first. The product needs its own array because m is still being read while it forms.
    double out[3][3] = {};
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q)
        for (int t = 0; t < 3; ++t) out[p][q] += m[p][t] * r[t][q];
    std::copy(&out[0][0], &out[0][0] + 9, &m[0][0]);
  }
}

void ClosePass() {
  glDisable(GL_BLEND);
  glUseProgram(0);
  for (int unit = 0; unit < 3; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
  }
  // Unit 0 is made active again, so texture calls that do not choose a unit act on it.
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace gl3pass
