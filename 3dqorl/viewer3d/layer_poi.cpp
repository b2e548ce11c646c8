/*
 * Draws a scene node's note marker as a screen-aligned icon and, for the node the camera is at, a
 * speech bubble holding the note text. Flush3DObject prepares a node by registering a screen area
 * for hit testing and rendering the note to a texture; RenderNode calls it on demand, then draws
 * with fixed-pipeline OpenGL. HitTestArea and SelectArea answer for the registered areas. Two maps
 * keyed by node id, areas and note textures, hold the state; an entry in the areas map is what
 * marks a node as prepared. The bubble is painted with GDI, and a colour key makes the
 * surroundings of its tail transparent.
 */
#include "3dqorl/viewer3d/layer_poi.h"

#include "platform/gl/gl_functions.h"
#include <GL/glu.h>

#include <algorithm>
#include <vector>

#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel.h"
#include "qorltools/framework/rich_edit_helpers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/services/app_paths.h"

namespace {

constexpr unsigned int kNoTexture = 0xFFFFFFFFu;
constexpr int kRichEditId = 101;

// The rich-edit control as the tag processor edits it: plain text in, so a
// value (a node name) never becomes rich-text markup.
class RichEditTags : public ITagEditControl {
 public:
  // Keeps a reference, so the control must outlive this adapter; BuildNoteTexture has both on its
  // stack, the control declared first.
  explicit RichEditTags(CCustomRichEditCtrl& ctrl) : m_ctrl(ctrl) {}
  bool HasWindow() const override { return m_ctrl.m_hWnd != nullptr; }
  CXTString<wchar_t> GetText() const override {
    return CXTString<wchar_t>(m_ctrl.GetTextRange(0, m_ctrl.GetTextLength()).c_str());
  }
  void SetSel(int start, int end) override { m_ctrl.SetSel(start, end); }
  // FALSE makes the replacement impossible to undo.
  void ReplaceSel(const CXTString<wchar_t>& text) override { m_ctrl.ReplaceSel(text, FALSE); }

 private:
  CCustomRichEditCtrl& m_ctrl;
};

// Packs the node id itself into the area's context pointer; nothing is allocated or dereferenced.
// HitTestArea and SelectArea cast it back, so an id has to fit in a pointer.
void* AreaContext(unsigned long long nodeId) { return reinterpret_cast<void*>(uintptr_t(nodeId)); }

C3DLayerPOI* MakeLayer(C3DRendererOpenGL3* renderer) { return new C3DLayerPOI(renderer); }

// The viewer's layer is the renderer's default of slot 11.
[[maybe_unused]] const bool g_factoryInstalled = [] {
  // Runs during static initialisation, so the factory is in place without an explicit call,
  // provided this object file is linked in.
  C3DRendererOpenGL3::SetDefaultLayerFactory(C3DRendererOpenGL3::GL3_LAYER_POI,
                                             [](C3DRendererOpenGL3* r) -> C3DLayerBase* { return MakeLayer(r); });
  return true;
}();

// The viewport of the view's window or memory picture.
void ViewportOf(C3DView* view, GLint viewport[4]) {
  viewport[0] = viewport[1] = 0;
  viewport[2] = view->GetActualWidth(), viewport[3] = view->GetActualHeight();
  // An on-screen view is measured by its client area; an off-screen or windowless one keeps the
  // actual size set above.
  if (!view->IsDrawingFlagSet(GLDRAW_OFFSCREEN) && view->GetSafeHwnd() != nullptr) {
    RECT client{};
    view->GetClientRect(&client);
    viewport[2] = client.right - client.left, viewport[3] = client.bottom - client.top;
  }
}

// The screen-aligned quad of half size (w, h) around the window position
// of the origin of modelView (the marker) moved by (dx, dy), in the object
// space of modelView, corners bottom-left, bottom-right, top-right,
// top-left; false when the marker does not project.
bool BillboardQuad(const GLdouble* projection, const GLdouble* modelView,
                   const GLint* viewport, int w, int h, int dx, int dy, GLdouble corners[4][3]) {
  // The centre is projected to window pixels, the corners are offset there and projected back,
  // which keeps the quad the same pixel size at any distance. OpenGL window y grows upwards, so a
  // positive dy moves the quad up.
  GLdouble window[3];
  // The marker in the object space of modelView is its origin.
  if (gluProject(0, 0, 0, modelView, projection, viewport, &window[0], &window[1], &window[2]) != GL_TRUE) return false;
  const double x = window[0] + dx, y = window[1] + dy;
  const double points[4][2] = {{x - w, y - h}, {x + w, y - h}, {x + w, y + h}, {x - w, y + h}};
  // All four corners reuse the marker's depth window[2], so the quad lies parallel to the screen
  // and is hidden or shown as the marker would be.
  for (int k = 0; k < 4; ++k)
    if (gluUnProject(points[k][0], points[k][1], window[2], modelView, projection, viewport, &corners[k][0],
                     &corners[k][1], &corners[k][2]) != GL_TRUE)
      return false;
  return true;
}

void DrawQuad(const GLdouble corners[4][3]) {
  // Corners start at the bottom left, and v is 1 there and 0 at the top, so the picture's first
  // row is drawn at the top.
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2fv(uv[k]);
    glVertex3dv(corners[k]);
  }
  glEnd();
}

}  // namespace

C3DLayerPOI::C3DLayerPOI(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {
  CXTString<wchar_t> path = GetApplicationPath(true);
  path += kIconFile;
  // Without a renderer no icon is loaded.
  if (renderer != nullptr) renderer->LoadExternalGLTexture(m_icon, path, 0, 0, 0);
}

C3DLayerPOI::~C3DLayerPOI() {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (renderer != nullptr) {
    renderer->UnLoadExternalGLTexture(m_icon);
    unsigned long long id = 0;
    ExternalGLTexture texture;
    // GetNext both fills id and texture and advances pos, hence the loop has no step of its own.
    for (unsigned int pos = m_notes.GetFirst(); pos != kHashEndPosition;) {
      m_notes.GetNext(pos, id, texture);
      if (texture.id != kNoTexture) renderer->UnLoadExternalGLTexture(texture);
    }
  }
  // The registered areas name this layer as their container, so they must go before the layer
  // does.
  if (C3DView* view = View()) view->GetSelectionManager().UnRegisterScreenAreaByContainer(this);
}

// Null when there is no renderer or it has no view; callers have to test the result.
C3DView* C3DLayerPOI::View() const { return GetRenderer() != nullptr ? GetRenderer()->Get3DView() : nullptr; }

C3DLayerPOI::ExternalGLTexture C3DLayerPOI::GetNoteTexture(unsigned long long nodeId) const {
  // A node without a note yields a default-constructed texture.
  ExternalGLTexture texture;
  m_notes.Find(nodeId, texture);
  return texture;
}

int C3DLayerPOI::GetScreenArea(unsigned long long nodeId) const {
  int area = -1;
  return m_areas.Find(nodeId, area) ? area : -1;
}

// Forgets one node in both maps, releasing the screen area and the texture first. Works from the
// id alone and does nothing for an unknown id, so Flush3DObject can call it on a node's first
// flush too.
void C3DLayerPOI::DropNode(unsigned long long nodeId) {
  C3DView* view = View();
  int area = -1;
  if (m_areas.Find(nodeId, area)) {
    if (view != nullptr) view->GetSelectionManager().UnRegisterScreenArea(area);
    m_areas.Remove(nodeId);
  }
  ExternalGLTexture texture;
  if (m_notes.Find(nodeId, texture)) {
    if (texture.id != kNoTexture && GetRenderer() != nullptr) GetRenderer()->UnLoadExternalGLTexture(texture);
    m_notes.Remove(nodeId);
  }
}

void C3DLayerPOI::Flush3DObject(C3DSceneNode* node, C3DObject*) {
  C3DView* view = View();
  if (view == nullptr || !HasNodePoi(node)) return;
  const unsigned long long id = node->GetNodeID();
  // Must come before the inserts: a node flushed again would otherwise leave its earlier area
  // registered and its earlier texture loaded.
  DropNode(id);
  m_areas.Insert(id, view->GetSelectionManager().RegisterScreenArea(this, kAreaType, AreaContext(id)));
  C3DPoi poi;
  GetNodePoi(node, poi);
  ExternalGLTexture texture;
  // The result is ignored and the entry stored either way. As the area is registered too,
  // RenderNode does not rebuild a failed note on each frame; the icon still appears without its
  // bubble.
  BuildNoteTexture(texture, poi, kNoteWidth);
  m_notes.Insert(id, texture);
}

// Unless keep is set, drops the screen areas but leaves the note textures. With its area gone, a
// node is flushed afresh at its next RenderNode, and DropNode then frees the old texture.
void C3DLayerPOI::FlushScene(bool keep) {
  if (keep) return;
  C3DView* view = View();
  if (view != nullptr) view->GetSelectionManager().UnRegisterScreenAreaByContainer(this);
  m_areas.Clear();
}

void C3DLayerPOI::DeletedNodes(const C3DDeletedNodeMap& deleted) {
  unsigned long long id = 0;
  C3DSceneNode* node = nullptr;
  for (unsigned int pos = deleted.GetFirst(); pos != kHashEndPosition;) {
    deleted.GetNext(pos, id, node);
    // Uses the id and not the node pointer from the map.
    if (m_areas.IsFound(id)) DropNode(id);
  }
}

void C3DLayerPOI::IconHalfSize(bool focused, int& w, int& h) const {
  // Half sizes, so the focused icon is drawn at full size and others at half: a 64 pixel wide icon
  // gives w = 32 when focused and 16 otherwise. HitTestArea uses the same sizes, which keeps the
  // clickable area on the drawn icon.
  w = focused ? m_icon.width / 2 : m_icon.width / 4;
  h = focused ? m_icon.height / 2 : m_icon.height / 4;
}

// Draws the icon and perhaps the bubble; false means nothing was drawn. Off-screen pictures get no
// markers.
bool C3DLayerPOI::RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader*) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  if (renderer == nullptr || glView == nullptr || glView->IsDrawingFlagSet(GLDRAW_OFFSCREEN) || !HasNodePoi(node))
    return false;
  C3DPoi poi;
  if (!GetNodePoi(node, poi)) return false;
  const unsigned long long id = node->GetNodeID();
  // Prepares a node not flushed yet, or one whose area FlushScene has cleared.
  if (!m_areas.IsFound(id)) Flush3DObject(node, nullptr);
  const GlViewSettings& settings = glView->GetViewSettings();
  const bool focused = settings.cameraNode == (long long)id;
  const C3DTPoint<float>& marker = poi.GetPosition();

  CGLRenderingMode mode(glView, 25, 0);
  // The current colour is saved here because the quads are tinted below, and put back at the end.
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // The billboard rotation: the camera's rotation with its rows taken in
  // the order 0, 2, 1.
  const C4x4TMatrix<float> camera = settings.camera.GetViewMatrix();
  GLdouble rotation[16] = {};
  const int rows[3] = {0, 2, 1};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation[c * 4 + r] = camera.m[rows[r]][c];
  rotation[15] = 1;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view);
  glTranslatef(marker.x, marker.y, marker.z);
  glMultMatrixd(rotation);
  GLdouble modelView[16], projected[16];
  // Read back after the translation and rotation: BillboardQuad must invert exactly the matrices
  // the quad is then drawn with, or the corners would land elsewhere on screen.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projected);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor4f(1, 1, 1, focused ? 1.0f : 0.75f);
  glActiveTexture(GL_TEXTURE0);
  GLdouble corners[4][3];
  if (m_icon.id != kNoTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_icon.id);
    // The offset applies to the icon alone and is restored before the bubble is drawn.
    const int previous = renderer->SetObjectOffset(1);
    int w = 0, h = 0;
    IconHalfSize(focused, w, h);
    if (BillboardQuad(projected, modelView, viewport, w, h, 0, 0, corners)) DrawQuad(corners);
    renderer->SetObjectOffset(previous);
  }
  const ExternalGLTexture note = GetNoteTexture(id);
  // The bubble needs a loaded texture, the focused node and the note's 3D display setting.
  if (note.id != kNoTexture && focused && poi.Get3DDisplay()) {
    const int w = note.width / 2, h = note.height / 2;
    const int iw = m_icon.width / 2, ih = m_icon.height / 2;
    // Moves the bubble beside the icon with a gap of 2 pixels. For POI_TOP with a note 100 high
    // and an icon 32 high, dy = 50 + 16 + 2 = 68, so the bubble's lower edge is 18 above the
    // marker and the icon's upper edge 16. Full icon halves fit here because a bubble implies
    // focus.
    int dx = 0, dy = 0;
    switch (poi.GetLayout()) {
      case C3DPoi::POI_TOP: dy = h + ih + 2; break;
      case C3DPoi::POI_BOTTOM: dy = -(h + ih + 2); break;
      case C3DPoi::POI_RIGHT: dx = w + iw + 2; break;
      case C3DPoi::POI_LEFT: dx = -(w + iw + 2); break;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, note.id);
    if (BillboardQuad(projected, modelView, viewport, w, h, dx, dy, corners)) DrawQuad(corners);
  }
  glColor4fv(colour);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  // Leaves the caller's projection loaded and an identity model-view matrix, with texturing off.
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return true;
}

// Tells whether a client point lies on the node's icon, bubble excluded. Computes the projection
// itself from the view settings instead of reading OpenGL state, so these matrices must agree with
// those passed to RenderNode.
bool C3DLayerPOI::HitTestArea(int id, POINT point) {
  C3DView* view = View();
  if (view == nullptr) return false;
  const auto nodeId = (unsigned long long)uintptr_t(view->GetSelectionManager().GetScreenAreaCtxt(id));
  C3DSceneNode* node = view->GetNodeByID(nodeId);
  C3DPoi poi;
  if (node == nullptr || !GetNodePoi(node, poi)) return false;
  const GlViewSettings& settings = view->GetViewSettings();
  C3DRendererBase* renderer = view->GetRenderer();
  const glmatrix::Mat P = glmatrix::Perspective(45, settings.aspectRatio, renderer->GetSafeZNear(),
                                                renderer->GetSafeZFar());
  const glmatrix::Mat M = glmatrix::FromRowMajor(settings.camera.GetViewMatrix());
  GLdouble projection[16], modelView[16];
  std::copy(P.begin(), P.end(), projection);
  std::copy(M.begin(), M.end(), modelView);
  GLint viewport[4];
  ViewportOf(view, viewport);
  GLdouble window[3];
  const C3DTPoint<float>& marker = poi.GetPosition();
  if (gluProject(marker.x, marker.y, marker.z, modelView, projection, viewport, &window[0], &window[1], &window[2]) !=
      GL_TRUE)
    return false;
  int w = 0, h = 0;
  IconHalfSize(settings.cameraNode == (long long)nodeId, w, h);
  // Turns OpenGL's upward y into the downward y of window points: at height 600, a marker at 450
  // is at y = 150. The comparison below allows 2 extra pixels on each side.
  const double y = viewport[3] - window[1];
  return point.x >= window[0] - w - 2 && point.x <= window[0] + w + 2 && point.y >= y - h - 2 && point.y <= y + h + 2;
}

// Only answers whether the area's node may be selected, that is, exists and has flag 1 clear; it
// changes no selection.
bool C3DLayerPOI::SelectArea(int id) {
  C3DView* view = View();
  if (view == nullptr) return false;
  const auto nodeId = (unsigned long long)uintptr_t(view->GetSelectionManager().GetScreenAreaCtxt(id));
  C3DSceneNode* node = view->GetNodeByID(nodeId);
  return node != nullptr && !node->IsFlagSet(1);
}

// Paints the bubble's outline and tail onto a bitmap already filled with the background and text.
// The layout says where the bubble sits relative to the icon, so the tail is on the opposite side.
// t is the tail's length.
void C3DLayerPOI::DrawNoteFrame(CBitmap& bitmap, C3DPoi::POI_LAYOUT layout, unsigned long background, int t) {
  BITMAP info{};
  if (bitmap.GetBitmap(&info) == 0) return;
  const int W = info.bmWidth, H = info.bmHeight, c = W - 1, f = H - 1;
  CDC dc;
  if (!dc.CreateCompatibleDC(nullptr)) return;
  HGDIOBJ previousBitmap = dc.SelectObject(bitmap.m_hObject);
  CBrush brush;
  brush.CreateSolidBrush(COLORREF(background));
  CPen pen(PS_SOLID, 2, RGB(128, 128, 128));
  HGDIOBJ previousBrush = dc.SelectObject(brush.m_hObject);
  HGDIOBJ previousPen = dc.SelectObject(pen.m_hObject);
  // Opaque fills in a solid colour, as an opaque text-out of nothing gives.
  auto fill = [&](int l, int top, int r, int b, COLORREF colour) {
    const RECT rect{l, top, r, b};
    dc.FillSolidRect(&rect, colour);
  };
  auto line = [&](std::initializer_list<POINT> points) {
    auto p = points.begin();
    dc.MoveTo(p->x, p->y);
    for (++p; p != points.end(); ++p) dc.LineTo(p->x, p->y);
  };
  // Pure red marks what ClearTailStrip later makes transparent; the two must use the same colour.
  const COLORREF key = RGB(255, 0, 0), b = COLORREF(background);
  const bool vertical = layout == C3DPoi::POI_TOP || layout == C3DPoi::POI_BOTTOM;
  const int d = (W - 1) / 2, g = (H - 1) / 2;
  // Caps the tail at half the side it grows from, so the triangle stays within a small bitmap.
  const int h = vertical ? std::min(d, t) : std::min(g, t);
  const int x0 = d - h, x1 = d + h, y0 = g - h, y1 = g + h;
  switch (layout) {
    case C3DPoi::POI_BOTTOM: {  // tail at the top
      // For W = 221 and t = 20, d = 110 and h = 20: the strip above y = 20 turns red and the
      // triangle runs from x = 90 to 130 with its tip at (110, 0).
      fill(0, 0, W, h, key);
      const POINT tri[3] = {{x0, h}, {d, 0}, {x1, h}};
      dc.Polygon(tri, 3);
      // Paints over the triangle's base line so that the tail opens into the body; the outline
      // below leaves the same gap between x0 and x1.
      fill(x0 + 1, h - 1, x1, t + 1, b);
      line({{1, h}, {x0, h}});
      line({{x1, h}, {c, h}, {c, f}, {1, f}, {1, h}});
      break;
    }
    case C3DPoi::POI_TOP: {  // tail at the bottom
      fill(0, f - h, W, H, key);
      const POINT tri[3] = {{x0, f - h}, {d, H - 1}, {x1, f - h}};
      dc.Polygon(tri, 3);
      fill(x0 + 1, H - t - 2, x1, H - h, b);
      line({{1, f - h}, {x0, f - h}});
      line({{x1, f - h}, {c, f - h}, {c, 1}, {1, 1}, {1, f - h}});
      break;
    }
    case C3DPoi::POI_RIGHT: {  // tail at the left
      fill(0, 0, h, H, key);
      const POINT tri[3] = {{h, y0}, {0, g}, {h, y1}};
      dc.Polygon(tri, 3);
      fill(h - 1, y0 + 1, t + 1, y1, b);
      line({{h, 1}, {h, y0}});
      line({{h, y1}, {h, f}, {c, f}, {c, 1}, {h, 1}});
      break;
    }
    case C3DPoi::POI_LEFT: {  // tail at the right
      fill(c - h, 0, W, H, key);
      const POINT tri[3] = {{c - h, y0}, {c, g}, {c - h, y1}};
      dc.Polygon(tri, 3);
      fill(c - t - 1, y0 + 1, W - h, y1, b);
      line({{c - h, 1}, {c - h, y0}});
      line({{c - h, y1}, {c - h, f}, {1, f}, {1, 1}, {c - h, 1}});
      break;
    }
  }
  // The pen and brush must be out of the device context before their destructors delete them, and
  // the bitmap before ConvertFromCBitmap reads it.
  dc.SelectObject(previousPen);
  dc.SelectObject(previousBrush);
  dc.SelectObject(previousBitmap);
}

// Makes the red key pixels transparent within the tail strip alone, so pure red text in the body
// stays visible. With H = 200 and tail = 20, POI_TOP covers rows 180 to 199. A picture that is not
// RGBA is left as it is.
void C3DLayerPOI::ClearTailStrip(Bitmap& picture, C3DPoi::POI_LAYOUT layout, int tail) {
  auto* rgba = dynamic_cast<rgbaBitmap*>(&picture);
  if (rgba == nullptr) return;
  const int W = rgba->GetWidth(), H = rgba->GetHeight();
  int x0 = 0, x1 = W, y0 = 0, y1 = H;
  switch (layout) {
    case C3DPoi::POI_BOTTOM: y1 = std::min(tail, H); break;
    case C3DPoi::POI_TOP: y0 = std::max(0, H - tail); break;
    case C3DPoi::POI_RIGHT: x1 = std::min(tail, W); break;
    case C3DPoi::POI_LEFT: x0 = std::max(0, W - tail); break;
  }
  for (int y = y0; y < y1; ++y) {
    rgbaPixel* row = rgba->GetLine(y);
    for (int x = x0; x < x1; ++x)
      if (row[x].r == 255 && row[x].g == 0 && row[x].b == 0) row[x].a = 255;  // fully transparent
  }
}

// Renders the note through a temporary, never shown rich-edit control into a bitmap, frames it and
// loads it as a texture. On a failure before loading, the target keeps its old texture.
bool C3DLayerPOI::BuildNoteTexture(ExternalGLTexture& target, const C3DPoi& poi, int maxWidth) {
  C3DRendererOpenGL3* renderer = GetRenderer();
  C3DView* view = View();
  if (renderer == nullptr || view == nullptr) return false;
  if (maxWidth <= 0) maxWidth = kNoteWidth;
  const CRGBColor& bk = poi.GetBkColor();
  const COLORREF b = RGB(bk.r, bk.g, bk.b);
  CWnd* parent = AfxGetMainWnd();
  // A thread may have no MFC main window; the control still needs some parent.
  if (parent == nullptr) parent = FindMainThreadWindow(GetCurrentThreadId());
  CCustomRichEditCtrl ctrl;
  if (parent == nullptr ||
      !ctrl.CreateEx(0, WS_CHILD | ES_READONLY | ES_MULTILINE, CRect(0, 0, 100, 100), parent, kRichEditId))
    return false;
  // A rich-edit control accepts a change of text mode only while it is empty, so this precedes the
  // text.
  ctrl.SetTextMode(UINT(TM_RICHTEXT | TM_SINGLELEVELUNDO | TM_MULTICODEPAGE));
  ctrl.SetBackgroundColor(FALSE, b);
  C3DScene* scene = view->GetScene();
  if (C3DSceneNode* targetNode = poi.GetTargetNode(scene)) {
    // The tag context has to be set before UpdateRTFTags, which fills in the note's tags using it.
    // Without a target node the control stays empty and an empty bubble results.
    m_tags.data.SetUInt(CTags::kTagContextMode, 3);
    m_tags.data.SetPtr(CTags::kTagContextScene, scene);
    m_tags.data.SetPtr(CTags::kTagContextNode, targetNode);
    CXTString<char> rtf;
    xConvertToNarrow(static_cast<const wchar_t*>(poi.GetNote()), -1, xEncodingAnsi, rtf);
    SetRtfTxtToRichEdit(ctrl, rtf, RICHTEXT_RTF);
    RichEditTags tags(ctrl);
    CTags::GetApplicationTags().UpdateRTFTags(m_tags, tags);
  }
  // The tail side gets 30 instead of 10, leaving room for the strip that DrawNoteFrame paints
  // over.
  CRect margins(10, 10, 10, 10);
  switch (poi.GetLayout()) {
    case C3DPoi::POI_LEFT: margins.right = 30; break;
    case C3DPoi::POI_RIGHT: margins.left = 30; break;
    case C3DPoi::POI_TOP: margins.bottom = 30; break;
    case C3DPoi::POI_BOTTOM: margins.top = 30; break;
  }
  CBitmap bitmap;
  bool drawn = false;
  {
    CClientDC dc(parent);
    if (ctrl.GetTextLength() > 0) {
      drawn = DrawRTFToBitmap(bitmap, ctrl, dc, CXTString<char>(), CSize(maxWidth, 0), b, margins);
    } else if (bitmap.CreateCompatibleBitmap(dc.m_hDC, maxWidth + margins.left + margins.right,
                                             margins.top + margins.bottom)) {
      // An empty note still gets its bubble: margins and frame only.
      CDC memory;
      if (memory.CreateCompatibleDC(&dc)) {
        HGDIOBJ previous = memory.SelectObject(bitmap.m_hObject);
        // For maxWidth = 200 and POI_TOP the empty bubble is 220 by 40.
        memory.FillSolidRect(0, 0, maxWidth + margins.left + margins.right, margins.top + margins.bottom, b);
        memory.SelectObject(previous);
        drawn = true;
      }
    }
  }
  ctrl.DestroyWindow();
  if (!drawn) return false;
  DrawNoteFrame(bitmap, poi.GetLayout(), b, kTail);
  Bitmap* picture = ConvertFromCBitmap(BITMAP_RGBA, bitmap);
  bitmap.DeleteObject();
  if (picture == nullptr) return false;
  ClearTailStrip(*picture, poi.GetLayout(), kTail);
  // The old texture is released only now that its replacement picture is ready.
  if (target.id != kNoTexture) renderer->UnLoadExternalGLTexture(target);
  const bool loaded = renderer->LoadExternalGLTexture(target, picture, GL_LINEAR, GL_CLAMP, GL_CLAMP);
  // The picture is released whether or not loading succeeded.
  DeleteMe(picture);
  return loaded;
}
