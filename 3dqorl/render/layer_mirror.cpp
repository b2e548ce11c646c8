/*
 * Draws a two-triangle floor in the view's background colour through the low side of the scene
 * box. Render sets the uniforms, has FloorRecords fill the vertices and FloorMatrix place them,
 * then draws. The vertex object is made on the first draw, kept in m_floor and deleted with the
 * layer. A failed SetupPass skips the floor but still resets cull mode, blending and program.
 */
#include "3dqorl/render/layer_mirror.h"

#include "platform/gl/gl_functions.h"

#include <cmath>
#include <cstring>

#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/pass_uniforms.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"

using namespace gl3pass;

namespace {
constexpr int kRecordFloats = 15;
}  // namespace

C3DLayerMirror::~C3DLayerMirror() {
  if (GetRenderer() != nullptr && m_texture.id != 0xFFFFFFFFu) GetRenderer()->UnLoadExternalGLTexture(m_texture);
  delete m_floor;
}

// Both triangles run counter-clockwise seen from +Z, in line with the normal and the winding
// picked in Render. Only the position, the normal's z and floats 9 and 10 are written, so the
// memset is what makes the rest of each record zero.
void C3DLayerMirror::FloorRecords(float f, float out[6 * kRecordFloats]) {
  const float corners[6][4] = {{-f, -f, 0, 0}, {f, -f, 5, 0}, {f, f, 5, 5}, {-f, -f, 0, 0}, {f, f, 5, 5}, {-f, f, 0, 5}};
  std::memset(out, 0, sizeof(float) * 6 * kRecordFloats);
  for (int k = 0; k < 6; ++k) {
    float* r = out + k * kRecordFloats;
    r[0] = corners[k][0], r[1] = corners[k][1], r[2] = 0;
    r[5] = 1;  // normal (0, 0, 1)
    r[9] = corners[k][2], r[10] = corners[k][3];
  }
}

void C3DLayerMirror::FloorMatrix(C3DView* view, float out[16]) {
  const C3DCameraManager& camera = view->GetViewSettings().camera;
  const C3DTVector<float> n = camera.GetUpRefAxis();
  C3DTPoint<float> min, max, centre;
  view->GetBBox(false, min, max, centre, 128, 96);
  // Projecting the box minimum on the up axis gives the floor's offset: n = (0, 0, 1) and min =
  // (2, 3, -4) give -4 and a translation of (0, 0, -4). n enters twice, so it has to be of unit
  // length. The quad shifts along n only and is not centred under the scene.
  const float along = n.x * min.x + n.y * min.y + n.z * min.z;
  glmatrix::Mat m = glmatrix::Identity();
  m[12] = n.x * along, m[13] = n.y * along, m[14] = n.z * along;
  if (camera.GetOrbitAxis() == C3DCameraManager::UP_AXIS_Y) {
    // A quarter turn about X: the floor becomes the XZ plane.
    const glmatrix::Mat turn{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    m = glmatrix::Multiply(m, turn);
  }
  std::memcpy(out, m.data(), sizeof(float) * 16);
}

bool C3DLayerMirror::Render(float* projection, float* view, C3DView* glView, C3DShader* shader) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (renderer == nullptr || glView == nullptr) return true;
  renderer->SetCullMode(true, 0, true);
  if (SetupPass(projection, view, glView, shader)) {
    const GlViewSettings& settings = glView->GetViewSettings();
    const CRGBColor& bg = settings.background;
    Set3f(shader, C3DShader::AmbientColor, bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f);
    Set3f(shader, C3DShader::DiffuseColor, bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f);
    Set1f(shader, C3DShader::TransparencyFactor, 0.1f);
    // Uniforms keep their values in a program between draws, so a section plane set for earlier
    // geometry would still be there. A plane of zeros gives 0 at each point of the floor.
    if (shader->GetLocation(C3DShader::sectionPlane) != -1) {
      Set4f(shader, C3DShader::sectionPlane, 0, 0, 0, 0);
      Set1f(shader, C3DShader::sectionThreshold, 0);
    }
    if (!(settings.viewFlags & GLVIEW_GOURAUD)) Set1i(shader, C3DShader::RenderFlat, 1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    Set2f(shader, C3DShader::Resolution, float(viewport[2]), float(viewport[3]));
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);

    // The floor follows the far plane: rewritten and uploaded every time.
    if (m_floor == nullptr) m_floor = CreateVertexData(6);
    float records[6 * kRecordFloats];
    FloorRecords(renderer->GetSafeZFar(), records);
    for (int k = 0; k < 6; ++k) std::memcpy(m_floor->Record(k), records + k * kRecordFloats, sizeof(float) * kRecordFloats);
    m_floor->m_hasNormals = true;
    m_floor->m_hasVertexColors = m_floor->m_hasUV = false;
    m_floor->Upload();

    Set1i(shader, C3DShader::HasNormal, 1);
    Set1i(shader, C3DShader::HasUV, 0);
    Set1i(shader, C3DShader::HasVC, 0);
    Set1i(shader, C3DShader::Texture0, 0);
    Set1i(shader, C3DShader::Texture1, 1);
    if (shader->GetLocation(C3DShader::Texture0) != -1 || shader->GetLocation(C3DShader::Texture1) != -1) {
      const int overwrite = shader->GetTextureIDOverwrite();
      glActiveTexture(GL_TEXTURE0);
      if (overwrite != -1) {
        glBindTexture(GL_TEXTURE_2D, GLuint(overwrite));
        Set1i(shader, C3DShader::HasTexture, 1);
        glActiveTexture(GL_TEXTURE2);
        glDisable(GL_TEXTURE_2D);
      } else {
        Set1i(shader, C3DShader::HasTexture, 0);
        glDisable(GL_TEXTURE_2D);
      }
    }
    Set1i(shader, C3DShader::HasNMapTexture, 0);
    glActiveTexture(GL_TEXTURE2);
    glDisable(GL_TEXTURE_2D);
    // Texture calls act on the active unit, so unit 0 is selected again before the draw.
    glActiveTexture(GL_TEXTURE0);

    float model[16];
    FloorMatrix(glView, model);
    // A mirrored matrix would reverse the winding. FloorMatrix combines only a translation and a
    // quarter turn, with determinant 1, so the floor gets GL_CCW.
    glFrontFace(glmatrix::Determinant3(glmatrix::Mat{model[0], model[1], model[2], model[3], model[4], model[5],
                                                     model[6], model[7], model[8], model[9], model[10], model[11],
                                                     model[12], model[13], model[14], model[15]}) < 0
                    ? GL_CW
                    : GL_CCW);
    SetMatrix4(shader, C3DShader::ModelMatrix, model);
    Set1ui(shader, C3DShader::NodeUID32, 0);
    Set3f(shader, C3DShader::HighlightColor, 0.5f, 0.8f, 1.0f);
    Set1i(shader, C3DShader::UseHighlightColor, 0);
    m_floor->DrawChunks();
  }
  // Culling was changed before SetupPass, so it is set back from the view's flag whether or not
  // the floor was drawn.
  renderer->SetCullMode((glView->GetViewFlags() & GLVIEW_CULL_BACKFACES) != 0, 0, true);
  glDisable(GL_BLEND);
  glUseProgram(0);
  return true;
}
