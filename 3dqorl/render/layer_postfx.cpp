/*
 * Draws two layers of the OpenGL 3 view. The post-effect layer creates its vertex array and
 * buffer, draws the quad and deletes both within one call, so neither outlives it. The section
 * layer uses the fixed-function matrix stack and immediate mode, turning its outline with the same
 * SectionRotation that gives shaded passes their cutting plane. Both return false without drawing
 * when an input they need is missing.
 */
#include "3dqorl/render/layer_postfx.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>

#include "3dqorl/render/pass_uniforms.h"
#include "3dqorl/render/view_3d.h"

bool C3DLayerPostFx::Render(float*, float*, C3DView*, C3DShader* shader) {
  if (shader == nullptr || int(shader->GetProgram()) < 1) return false;
  // The quad has to cover the viewport whatever depth is stored there, and must not write depth
  // itself. Both settings are switched on again at the end, not restored to earlier values.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glUseProgram(shader->GetProgram());
  glGenVertexArrays(1, &m_vertexArray);
  glGenBuffers(1, &m_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glBindVertexArray(m_vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  gl3pass::Set2f(shader, C3DShader::Resolution, float(viewport[2]), float(viewport[3]));
  gl3pass::Set1i(shader, C3DShader::Texture0, 0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  // Attribute 1 starts after the four positions: 4 pairs * 2 floats * 4 bytes = 32. Stride 0 means
  // tightly packed pairs.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(intptr_t(32)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glDeleteBuffers(1, &m_buffer);
  glDeleteVertexArrays(1, &m_vertexArray);
  m_buffer = m_vertexArray = 0;
  glUseProgram(0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  return true;
}

// With a scene size of 100, a centre at (0, 0) and a plane at (30, -10), c is 30 and the result 50
// + 30 = 80.
float C3DLayerSlice::HalfSide(float sceneSize, const C3DTPoint<float>& centre, const C3DTPoint<float>& position) {
  const float c = std::max(std::fabs(centre.x - position.x), std::fabs(centre.y - position.y));
  return sceneSize / 2 + c;
}

bool C3DLayerSlice::Render(float* projection, float* view, C3DView* glView, C3DShader*) {
  if (glView == nullptr) return false;
  const GlViewSettings& settings = glView->GetViewSettings();
  if (!(settings.viewFlags & GLVIEW_SECTION) || settings.sections == nullptr || settings.sections->GetSize() == 0 ||
      glView->IsDrawingFlagSet(GLDRAW_OFFSCREEN))
    return false;
  const C3DPlaneSection& plane = (*settings.sections)[0];
  C3DTPoint<float> lo, hi, centre;
  glView->GetBBox(false, lo, hi, centre, 128, 96);
  const float h = HalfSide(settings.sceneSize, centre, plane.position);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  CGLRenderingMode mode(glView, 137, 0);
  // The current colour is not part of the matrix stack, so glPopMatrix would not bring it back.
  GLfloat previous[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, previous);
  glPushMatrix();
  glLoadMatrixf(view);
  glTranslatef(plane.position.x, plane.position.y, plane.position.z);
  double r[3][3];
  gl3pass::SectionRotation(plane, r);
  // OpenGL reads matrices column by column, so r[0][2], for example, goes to m[8].
  GLdouble m[16] = {};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) m[column * 4 + row] = r[row][column];
  m[15] = 1;
  glMultMatrixd(m);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_LINE_STRIP);
  glVertex3f(-h, -h, 0);
  glVertex3f(h, -h, 0);
  glVertex3f(h, h, 0);
  glVertex3f(-h, h, 0);
  glVertex3f(-h, -h, 0);
  glEnd();
  glBegin(GL_LINES);
  glVertex3f(-h, -h, 0);
  glVertex3f(h, h, 0);
  glVertex3f(h, -h, 0);
  glVertex3f(-h, h, 0);
  glEnd();
  glPopMatrix();
  glColor4fv(previous);
  return true;
}
