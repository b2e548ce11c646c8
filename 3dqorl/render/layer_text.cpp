/*
 * Draws number labels at points and faces of 3D objects, and a caption at a fixed window position,
 * through one text context and one font. Labels are projected to window coordinates with the 3D
 * matrices and then drawn in the view's 2D mode, with that mode's projection handed to the text
 * engine. The constructor creates the context and loads the font, both drawing methods use them,
 * and the destructor deletes the context.
 */
#include "3dqorl/render/layer_text.h"

#include "platform/gl/gl_functions.h"
#include <GL/glu.h>

#include <cstdio>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/gl_text.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/app_paths.h"

namespace {

constexpr int kPage = 512;

// The window position of a point of the node's object space; false when
// the projection fails.
bool Project(const glmatrix::Mat& model, const C3DTPoint<float>& p, const GLdouble* modelView,
             const GLdouble* projection, const GLint* viewport, GLdouble window[3]) {
  // The model matrix is column-major with its translation in elements 12 to 14, and the point
  // counts as having w = 1. With an identity rotation and a translation of (10, 0, 0), the point
  // (1, 2, 3) becomes (11, 2, 3) before gluProject.
  double world[3];
  for (int i = 0; i < 3; ++i)
    world[i] = double(model[i]) * p.x + double(model[4 + i]) * p.y + double(model[8 + i]) * p.z + model[12 + i];
  return gluProject(world[0], world[1], world[2], modelView, projection, viewport, &window[0], &window[1],
                    &window[2]) == GL_TRUE;
}

void BeginText() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);
}

// Reads the projection in force at the moment of the call, so it has to follow SwitchTo2DMode;
// called earlier it would hand over the 3D projection.
void ProjectionTo(GLTextContext* text) {
  float projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  GLTextSetMatrix(text, projection);
}

}  // namespace

C3DLayerText::C3DLayerText(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {
  m_text = GLTextCreate(kPage, kPage);
  CXTString<wchar_t> path = GetApplicationPath(true);
  path += kFontFile;
  CXTString<char> narrow;
  // The font path goes to the text engine as UTF-8, so folder names beyond ASCII survive the
  // conversion.
  xConvertToNarrow(static_cast<const wchar_t*>(path), -1, xEncodingUtf8, narrow);
  m_font = GLTextAddFontFile(m_text, static_cast<const char*>(narrow));
}

C3DLayerText::~C3DLayerText() { GLTextDelete(m_text); }

bool C3DLayerText::RenderNode(C3DSceneNode* node, float*, float*, C3DView* view, C3DShader*) {
  // A negative font id means that loading failed, and then no numbers are drawn.
  if (node == nullptr || view == nullptr || !node->IsFlagSet(2) || m_text == nullptr || m_font < 0) return false;
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || (base->GetKindOf() & 7) == 0) return false;
  // The kind test above looks at the base object, while the numbers come from the final object, so
  // indices refer to the points and faces of that final geometry.
  C3DGeomObject* object = C3DBaseObject::ToGeomObject(node->GetFinalObject());
  if (object == nullptr || object->GetPointList() == nullptr) return false;
  const unsigned long long flags = view->GetViewFlags();
  BeginText();
  GLdouble modelView[16], projection[16];
  GLint viewport[4];
  // These are read before the switch to 2D mode because Project needs the matrices of the 3D view.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  view->SwitchTo2DMode(true, 0, 256);
  glEnable(GL_DEPTH_TEST);
  ProjectionTo(m_text);
  C3DScene* scene = view->GetScene();
  C4x4TMatrix<float> tm;
  // Without a scene the node's matrix is taken at time 0.
  node->GetNodeTM(scene != nullptr ? scene->GetCurrentTime() : 0, tm, true);
  const glmatrix::Mat model = glmatrix::FromRowMajor(tm);
  const C3DPointList& points = *object->GetPointList();
  // Sixteen characters hold any 32-bit index: at most 11 for a signed value with its sign, plus
  // the terminator.
  char label[16];
  GLdouble window[3];
  if (flags & GLVIEW_POINT_NUMBERS) {
    GLTextBeginDraw(m_text, 1, 1, 1, 1);
    for (int i = 0; i < int(points.GetSize()); ++i) {
      if (points[i]->IsOneFlagSet(2) || !Project(model, *points[i], modelView, projection, viewport, window)) continue;
      std::snprintf(label, sizeof label, "%d", i);
      GLTextDraw(m_text, m_font, 20, float(window[0]), float(window[1]), float(window[2]), label, nullptr);
    }
  }
  GLTextBeginDraw(m_text, 0, 1, 1, 1);
  const C3DFaceList* faces = object->GetFaceList();
  if ((flags & GLVIEW_FACE_NUMBERS) && faces != nullptr) {
    const int pointCount = int(points.GetSize());
    for (unsigned int f = 0; f < faces->GetSize(); ++f) {
      if (faces->GetFaceFlags(f) & 7) continue;
      int count = 0;
      const int* corners = faces->GetIndexes(f, count);
      // The label sits at the average of the face's corners. Indices outside the point list are
      // skipped and the sum is divided by the corners used: (0, 0, 0), (3, 0, 0) and (0, 3, 0)
      // give (1, 1, 0), even if a fourth index is out of range. A face with no usable corner gets
      // no label, which also avoids dividing by zero.
      C3DTPoint<float> centre(0, 0, 0);
      int used = 0;
      for (int k = 0; k < count; ++k) {
        if (corners[k] < 0 || corners[k] >= pointCount) continue;
        centre.x += points[corners[k]]->x, centre.y += points[corners[k]]->y, centre.z += points[corners[k]]->z;
        ++used;
      }
      if (used == 0) continue;
      centre.x /= float(used), centre.y /= float(used), centre.z /= float(used);
      if (!Project(model, centre, modelView, projection, viewport, window)) continue;
      std::snprintf(label, sizeof label, "%u", f);
      GLTextDraw(m_text, m_font, 20, float(window[0]), float(window[1]), float(window[2]), label, nullptr);
    }
  }
  GLTextEndDraw(m_text);
  view->SwitchTo2DMode(false, 0, 0);
  glDisable(GL_BLEND);
  return true;
}

void C3DLayerText::DrawCaption(const CXTString<wchar_t>& caption, int x, int y, float*, float*, C3DView* view) {
  if (view == nullptr || m_text == nullptr) return;
  // RemoveDiacritics edits its argument, so it works on a copy and the caller's caption stays as
  // it was.
  CXTString<wchar_t> plain = caption;
  RemoveDiacritics(plain);
  BeginText();
  view->SwitchTo2DMode(true, 16, 0);
  ProjectionTo(m_text);
  GLTextBeginDraw(m_text, 1, 1, 1, 1);
  // The engine reads UTF-8: letters left beyond ASCII keep their glyphs.
  CXTString<char> bytes;
  xConvertToNarrow(static_cast<const wchar_t*>(plain), -1, xEncodingUtf8, bytes);
  GLTextDraw(m_text, m_font, 24, float(x), float(y), 0, static_cast<const char*>(bytes), nullptr);
  GLTextEndDraw(m_text);
  view->SwitchTo2DMode(false, 0, 0);
  // Leaves no program in use and the client arrays off, so later fixed-function drawing does not
  // pick up state from the text pass.
  glUseProgram(0);
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_BLEND);
}
