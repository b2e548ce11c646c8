/*
 * Draws wireframes, curves, selection boxes, selection axes and a tripod over the scene with
 * fixed-function OpenGL. The wireframe works in two stages: Flush3DObject compiles a display list
 * per final object, and Render later calls those lists under each node's matrix. The other layers
 * send their vertices afresh on each call. Each drawing method loads the matrices it needs, so
 * none relies on what the layer before it left behind. List names belong to a GL context, which is
 * why the context is part of their key.
 */
#include "3dqorl/render/layer_overlay.h"

#include "platform/gl/gl_functions.h"
#include <GL/glu.h>

#include <cmath>

#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"

namespace {

// Marks a missing list. Zero would be ambiguous, since glGenLists returns it on failure.
constexpr unsigned int kNoList = 0xFFFFFFFFu;

int SceneTime(C3DView* view) {
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  return scene != nullptr ? scene->GetCurrentTime() : 0;
}

glmatrix::Mat NodeMatrix(C3DSceneNode* node, int t) {
  C4x4TMatrix<float> tm;
  node->GetNodeTM(t, tm, true);
  return glmatrix::FromRowMajor(tm);
}

// Leaves GL_MODELVIEW as the current matrix mode, so a glMultMatrixf right after the call applies
// the node transform to the view matrix.
void LoadMatrices(const float* projection, const float* modelView) {
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelView);
}

void DiffuseColour(C3DMaterial& material) {
  float c[4];
  material.FloatGetDiffuseColor(0, c);
  glColor4fv(c);
}

}  // namespace

// Compares the lengths of the three axes. Lengths 1, 1, 1 need nothing, 2, 2, 2 take the cheaper
// GL_RESCALE_NORMAL, and 1, 1, 2 need GL_NORMALIZE, because one common factor cannot correct
// uneven scaling. Both switches are set on each call, so the choice made for the previous node
// does not carry over.
NormalRescale SetNormalRescale(const float* m) {
  double length[3];
  for (int axis = 0; axis < 3; ++axis)
    length[axis] = std::sqrt(double(m[axis * 4]) * m[axis * 4] + double(m[axis * 4 + 1]) * m[axis * 4 + 1] +
                             double(m[axis * 4 + 2]) * m[axis * 4 + 2]);
  NormalRescale result = RESCALE_NORMALIZE;
  if (std::fabs(length[0] - 1) < 1e-6 && std::fabs(length[1] - 1) < 1e-6 && std::fabs(length[2] - 1) < 1e-6)
    result = RESCALE_NONE;
  else if (std::fabs(length[1] - length[0]) < 1e-6 && std::fabs(length[2] - length[0]) < 1e-6)
    result = RESCALE_UNIFORM;
  if (result == RESCALE_NORMALIZE) glEnable(GL_NORMALIZE);
  else glDisable(GL_NORMALIZE);
  if (result == RESCALE_UNIFORM) glEnable(GL_RESCALE_NORMAL);
  else glDisable(GL_RESCALE_NORMAL);
  return result;
}

// ---------------------------------------------------------------------------
// Wireframe

C3DLayerWireFrame::~C3DLayerWireFrame() { DeleteLists(nullptr); }

// The lookup uses the context current in the renderer now, so a list compiled under another
// context counts as missing.
unsigned int C3DLayerWireFrame::FindList(unsigned long long objectId, unsigned int kind) const {
  C3DRendererOpenGL3* renderer = GetRenderer();
  const auto found = m_lists.find(Key(objectId, renderer != nullptr ? renderer->GetGLContext() : nullptr, kind));
  return found != m_lists.end() ? found->second : kNoList;
}

// OpenGL does not allow one list to be opened inside another, so only the outermost call opens
// one; nested calls just raise the counter and their id and kind are ignored. A list already
// stored under the key is deleted first, or its name would be lost. The renderer must not be null
// here, and each call needs its EndList.
void C3DLayerWireFrame::BeginList(unsigned long long objectId, unsigned int kind) {
  if (++m_nesting > 1) return;
  m_compiled.insert(objectId);
  const Key key(objectId, GetRenderer()->GetGLContext(), kind);
  const auto existing = m_lists.find(key);
  if (existing != m_lists.end()) {
    glDeleteLists(existing->second, 1);
    m_lists.erase(existing);
  }
  const unsigned int name = glGenLists(1);
  m_lists[key] = name;
  glNewList(name, GL_COMPILE);
}

void C3DLayerWireFrame::EndList() {
  if (m_nesting > 0 && --m_nesting == 0) glEndList();
}

// Without a current context nothing is deleted and the records stay. Entries of other contexts are
// kept, because glDeleteLists would take their names as names in the current one. Dropping the id
// from m_compiled is what lets Flush3DObject compile the object again.
void C3DLayerWireFrame::DeleteLists(const unsigned long long* objectId) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  HGLRC__* context = renderer != nullptr ? renderer->GetGLContext() : nullptr;
  if (context == nullptr) return;
  for (auto it = m_lists.begin(); it != m_lists.end();) {
    const auto& [id, listContext, kind] = it->first;
    if (listContext != context || (objectId != nullptr && id != *objectId)) {
      ++it;
      continue;
    }
    glDeleteLists(it->second, 1);
    it = m_lists.erase(it);
  }
  if (objectId != nullptr)
    m_compiled.erase(*objectId);
  else
    m_compiled.clear();
}

// A partial flush keeps the compiled lists; a full one drops those of the current context.
void C3DLayerWireFrame::FlushScene(bool partial) {
  if (!partial) DeleteLists(nullptr);
}

// Uses the final object's id, the same one Flush3DObject compiles under, so the next flush of that
// object rebuilds its list.
void C3DLayerWireFrame::InvalidateNode(C3DSceneNode* node) {
  C3DBaseObject* final = node != nullptr ? node->GetFinalObject() : nullptr;
  if (final == nullptr) return;
  const unsigned long long id = final->GetObjectID();
  DeleteLists(&id);
}

// Compiles the object's faces once and returns early while its id is in m_compiled. Face filtering
// and glColor calls are recorded in the list, so a changed view flag or wireframe colour shows
// only after the list has been deleted and compiled again. The geometry comes from the object
// passed in, while the id comes from the node's final object and the colour from its base object's
// kind.
void C3DLayerWireFrame::Flush3DObject(C3DSceneNode* node, C3DObject* object) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  C3DBaseObject* final = node != nullptr ? node->GetFinalObject() : nullptr;
  C3DGeomObject* geometry = C3DBaseObject::ToGeomObject(object);
  if (renderer == nullptr || final == nullptr || geometry == nullptr || geometry->GetPointList() == nullptr ||
      geometry->GetFaceList() == nullptr || renderer->GetGLContext() == nullptr)
    return;
  const unsigned long long id = final->GetObjectID();
  if (m_compiled.count(id) != 0) return;
  C3DView* view = renderer->Get3DView();
  const unsigned long long flags = view != nullptr ? view->GetViewFlags() : 0;
  C3DBaseObject* base = node->GetBaseObject();
  const unsigned int kind = base != nullptr ? base->GetKindOf() : 0;
  BeginList(id, (object->GetKindOf() & OBJECT_KIND_CURVE) ? LIST_CURVE : LIST_MESH);
  const C3DFaceList& faces = *geometry->GetFaceList();
  const C3DPointList& points = *geometry->GetPointList();
  const int pointCount = int(points.GetSize());
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    const unsigned int faceFlags = faces.GetFaceFlags(f);
    if (faceFlags & 1) continue;
    if (faceFlags & 4) continue;
    // With view flag 0x2000 set, a face with flags 0x10 is left out, while 0x50 is drawn because
    // bit 0x40 overrides the test.
    if ((faceFlags & 0x30) && !(faceFlags & 0x40) && (flags & 0x2000)) continue;
    // Without a view no colour is recorded, and the lines take whatever colour is current when the
    // list is called.
    if (view != nullptr) {
      C3DMaterial& colour = (kind & OBJECT_KIND_LIGHT)    ? view->GetWireframeLightMaterial()
                            : (kind & OBJECT_KIND_CAMERA) ? view->GetWireframeCameraMaterial()
                                                          : view->GetWireframeMaterial();
      DiffuseColour(colour);
    }
    int count = 0;
    const int* corners = faces.GetIndexes(f, count);
    if (count < 3) continue;
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < count; ++k) {
      // A bad index is dropped and the loop closes over the remaining corners, so a quad with one
      // bad corner comes out as a triangle.
      if (corners[k] < 0 || corners[k] >= pointCount) continue;
      const C3DTPoint<float>& p = *points[corners[k]];
      glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
  }
  EndList();
}

bool C3DLayerWireFrame::Render(float* projection, float* modelView, C3DView* view, C3DShader*) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  C3DScene* scene = renderer != nullptr ? renderer->GetScene() : nullptr;
  if (view == nullptr || scene == nullptr) return false;
  CGLRenderingMode depth(view, 0x800009, 0);
  CGLRenderingMode flat(view, 0x300000, 0);
  glUseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  const int t = SceneTime(view);
  C3DNodePos pos = scene->GetFirstNode(0xFFFFFFFFu, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    // GetNextNode in the loop condition has already moved on, so skipping a node here cannot stall
    // the walk.
    if (node->IsFlagSet(1)) continue;
    C3DBaseObject* final = node->GetFinalObject();
    if (final == nullptr) continue;
    const glmatrix::Mat model = NodeMatrix(node, t);
    SetNormalRescale(model.data());
    glMatrixMode(GL_MODELVIEW);
    // The view matrix is loaded anew for each node; otherwise the node transforms would pile up.
    glLoadMatrixf(modelView);
    glMultMatrixf(model.data());
    // Render compiles nothing itself: an object not yet flushed in this context, or invalidated
    // since, is passed over.
    const unsigned int list = FindList(final->GetObjectID(), LIST_MESH);
    if (list != kNoList) glCallList(list);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Curves

bool C3DLayerCurve::RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view, C3DShader*) {
  C3DBaseObject* base = node != nullptr ? node->GetBaseObject() : nullptr;
  if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY) || !CanDisplay(_OBJECT_KINDOF(base->GetKindOf())) ||
      view == nullptr)
    return false;
  auto* curve = dynamic_cast<C3DCurve*>(node->GetFinalObject());
  if (curve == nullptr || curve->GetPointList() == nullptr) return false;
  // Forgetting the last material makes the first point set its colour again, since other drawing
  // may have changed the GL colour since the previous curve.
  m_lastMaterial = -1;
  LoadMatrices(projection, modelView);
  const glmatrix::Mat model = NodeMatrix(node, SceneTime(view));
  glMultMatrixf(model.data());
  GLenum primitive = 0;
  // Type 1 joins points in separate pairs: 0-1, 2-3 and so on. Type 0 is one connected line,
  // closed when flag 0x1000 is set. Other types draw nothing but still return true.
  if (curve->GetCurveType() == 1)
    primitive = GL_LINES;
  else if (curve->GetCurveType() == 0)
    primitive = (curve->GetCurveFlags() & 0x1000) ? GL_LINE_LOOP : GL_LINE_STRIP;
  else
    return true;
  C3DScene* scene = view->GetScene();
  C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(curve->GetMaterialID()) : nullptr;
  const C3DPointList& points = *curve->GetPointList();
  // Stands for the selection colour in m_lastMaterial, apart from -1 for no colour yet. The colour
  // is thus sent only where selected and unselected points alternate, not for each point.
  constexpr long long kSelection = -2;
  glBegin(primitive);
  for (int i = 0; i < int(points.GetSize()); ++i) {
    const C3DTPoint<float>& p = *points[i];
    if (p.IsOneFlagSet(1)) {
      if (m_lastMaterial != kSelection) DiffuseColour(view->GetSelectionMaterial());
      m_lastMaterial = kSelection;
    } else if (material != nullptr && m_lastMaterial != (long long)curve->GetMaterialID()) {
      DiffuseColour(*material);
      m_lastMaterial = curve->GetMaterialID();
    }
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
  return true;
}

// ---------------------------------------------------------------------------
// Bounding boxes

bool C3DLayerBoundingBox::RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view,
                                     C3DShader*) {
  if (node == nullptr || view == nullptr || !(view->GetViewFlags() & GLVIEW_SELECTION_BBOX) || !node->IsFlagSet(2) ||
      node->IsFlagSet(1) || view->IsDrawingFlagSet(GLDRAW_OFFSCREEN))
    return false;
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || base->GetKindOf() == OBJECT_KIND_POI) return false;
  C3DTPoint<float> lo, hi;
  // A node without a box returns before any GL state is touched. The corners are later drawn under
  // the view matrix alone, with no node transform, so the box is taken to be in world coordinates.
  if (!node->GetBoundingBox(SceneTime(view), lo, hi, 261, 4, 0)) return false;
  LoadMatrices(projection, modelView);
  CGLRenderingMode mode(view, 137, 0);
  GLfloat previous[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, previous);
  glColor4f(0, 1, 0, 1);
  // Two z faces and two x faces cover all twelve edges: the z faces give eight, and the x faces
  // add the four that run along z.
  const float x[2] = {lo.x, hi.x}, y[2] = {lo.y, hi.y}, z[2] = {lo.z, hi.z};
  for (int k = 0; k < 2; ++k) {  // the faces z = zmin and z = zmax
    glBegin(GL_LINE_STRIP);
    glVertex3f(x[0], y[0], z[k]);
    glVertex3f(x[1], y[0], z[k]);
    glVertex3f(x[1], y[1], z[k]);
    glVertex3f(x[0], y[1], z[k]);
    glVertex3f(x[0], y[0], z[k]);
    glEnd();
  }
  for (int k = 0; k < 2; ++k) {  // the faces x = xmin and x = xmax
    glBegin(GL_LINE_STRIP);
    glVertex3f(x[k], y[0], z[0]);
    glVertex3f(x[k], y[1], z[0]);
    glVertex3f(x[k], y[1], z[1]);
    glVertex3f(x[k], y[0], z[1]);
    glVertex3f(x[k], y[0], z[0]);
    glEnd();
  }
  glColor4fv(previous);
  return true;
}

// ---------------------------------------------------------------------------
// Axes and tripod

void C3DLayerTransform::AxesOf(const float* m, float axes[3][3]) {
  // The column-order transform's axes are its first three columns.
  double squared = 0;
  double length[3];
  for (int a = 0; a < 3; ++a) {
    double l = 0;
    for (int k = 0; k < 3; ++k) l += double(m[a * 4 + k]) * m[a * 4 + k];
    squared += l;
    length[a] = std::sqrt(l);
  }
  const bool unit = std::fabs(squared - 1) <= 0.005;
  // A zero-length axis is copied as it is, which avoids a division by zero. An axis (0, 3, 4) has
  // length 5 and becomes (0, 0.6, 0.8).
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k)
      axes[a][k] = unit || length[a] == 0 ? m[a * 4 + k] : float(m[a * 4 + k] / length[a]);
}

bool C3DLayerTransform::RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view,
                                   C3DShader*) {
  if (node == nullptr || view == nullptr || !node->IsFlagSet(2) || !(view->GetViewFlags() & GLVIEW_SELECTION_AXES))
    return false;
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY) || !CanDisplay(_OBJECT_KINDOF(base->GetKindOf())) ||
      node->GetFinalObject() == nullptr)
    return false;
  LoadMatrices(projection, modelView);
  C3DTPoint<float> lo, hi, centre;
  view->GetBBox(false, lo, hi, centre, 128, 96);
  // The axis length comes from the whole scene's box, not from the node: a diagonal of 150 gives
  // lines of length 10 for small and large nodes alike.
  const float reach = (hi - lo).Length() / 15;
  const glmatrix::Mat model = NodeMatrix(node, SceneTime(view));
  const float origin[3] = {model[12], model[13], model[14]};
  float axes[3][3];
  AxesOf(model.data(), axes);
  CGLRenderingMode mode(view, 153, 12);
  GLfloat previous[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, previous);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glLineWidth(1.5f);
  // X is green, Y blue and Z red here, whereas the tripod in Render uses red, green and blue.
  const float colours[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
  glBegin(GL_LINES);
  for (int a = 0; a < 3; ++a) {
    glColor3fv(colours[a]);
    glVertex3fv(origin);
    glVertex3f(origin[0] + reach * axes[a][0], origin[1] + reach * axes[a][1], origin[2] + reach * axes[a][2]);
  }
  glEnd();
  glColor4fv(previous);
  return true;
}

// Draws the tripod with its own perspective, ignoring the projection passed in. The view matrix is
// copied and only its translation replaced, so the arrows turn with the camera but stay 10 units
// in front of it. At that distance a 45 degree view reaches about 4.14 units up and down, just
// enough for an arrow of length 4 standing upright.
bool C3DLayerTransform::Render(float*, float* modelView, C3DView* view, C3DShader*) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (view == nullptr || renderer == nullptr) return false;
  glUseProgram(0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float aspect = view->GetViewSettings().aspectRatio;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, aspect, 0.01, 40);
  glMatrixMode(GL_MODELVIEW);
  float m[16];
  std::copy(modelView, modelView + 16, m);
  m[12] = 0, m[13] = 0, m[14] = -10;
  glLoadMatrixf(m);
  // The tripod sits in the lower left corner of the current viewport; an aspect ratio of 1.5 gives
  // 120 by 80 pixels.
  glViewport(viewport[0], viewport[1], GLsizei(aspect * 80), 80);
  // Keeps scene geometry from hiding the tripod. glClear ignores the viewport, so without a
  // scissor test the whole depth buffer is lost, and anything drawn afterwards is no longer hidden
  // by the scene.
  glClear(GL_DEPTH_BUFFER_BIT);
  GLfloat previous[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, previous);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor3f(1, 0, 0);
  renderer->DrawArrow(0, 0, 0, 4, 0, 0, 0.2);
  glColor3f(0, 1, 0);
  renderer->DrawArrow(0, 0, 0, 0, 4, 0, 0.2);
  glColor3f(0, 0, 1);
  renderer->DrawArrow(0, 0, 0, 0, 0, 4, 0.2);
  glColor4fv(previous);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return true;
}
