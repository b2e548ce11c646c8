/*
 * Draws a scene through the OpenGL fixed pipeline in two stages. Flushing compiles the faces,
 * outlines and curves of objects into display lists recorded in m_objects, and RenderScene then
 * sets projection, lights and node transforms and replays those lists in up to five passes. While
 * a list is compiled, BeginNode, BeginFace and EndNode track the material, culling, stipple and
 * glBegin state in members that the face and material methods share, so their order matters.
 * Picking runs the same RenderScene in GL selection mode with another display callback. Textures
 * and font glyphs live in the same table, keyed by owner, context and kind, and must be released
 * while their context is there.
 */
#include "3dqorl/render/gl2_renderer.h"

#include "platform/gl/gl_functions.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/patch.h"
#include "3dqorl/render/face_selection.h"
#include "3dqorl/render/light_manager.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/services/app_profile.h"

namespace {

// Multiplies the current matrix by a row-major matrix. The fixed pipeline
// takes columns; transposing here keeps to GL 1.1 entry points, which every
// context has whether or not its extension loader ran.
void MultRowMajor(const float* m) {
  // Element (r, c) moves from m[r * 4 + c] to columns[c * 4 + r]. The x translation, for instance,
  // sits at m[3] in the row-major matrix and lands at columns[12], where GL looks for it.
  float columns[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) columns[c * 4 + r] = m[r * 4 + c];
  glMultMatrixf(columns);
}


// The answer for no GL object, font list or channel, compared in that sense throughout. Code that
// gets it must not pass it to GL as a name.
constexpr unsigned int kNone = 0xFFFFFFFFu;
// Node flags. SelectNodesFromRect also sets the hidden flag for the length of a pick, to see past
// the selected nodes.
constexpr unsigned int kNodeHidden = 1, kNodeSelected = 2;
// Object flags. A skipped object is neither compiled nor drawn; a wire-only one gets no face
// lists, just its outlines.
constexpr unsigned int kObjectSkipped = 16, kObjectWireOnly = 32;
// The mark FlushScene looks for when it flushes changes alone, and FlushNode clears once the node
// has been dealt with.
constexpr unsigned int kInvalidMark = 2048;
// The world box of a node's own faces.
constexpr unsigned int kOwnFacesBox = unsigned(C3DGeomObject::BOX_FACES) | unsigned(C3DSceneNode::boxOwnOnly);
// The bits that tell the display callback whether it is asked on behalf of a solid or a wire pass.
constexpr unsigned int kSolidBit = GLVIEWMODE_SOLID, kWireBit = GLVIEWMODE_WIREFRAME;
// The view's drawing flag that keeps selection highlights and boxes off.
constexpr unsigned int kNoSelectionDrawing = 0x1000000;
// The flush flags' smooth-shading and second-pass bits.
constexpr unsigned int kFlushSmooth = 0x100000, kFlushTransparent = 0x1000;
// Face flags that set a face's own culling: culled, never culled.
constexpr unsigned int kFaceSingleSided = 0x10, kFaceDoubleSided = 0x20;
// Working-flag bits: culling is on; a face changed it.
constexpr unsigned long long kCullingOn = 1ull << 56, kCullingSwitched = 1ull << 57;

// Reads an integer of the profile's Render section; without an application profile the default
// given is the answer.
int RenderProfileInt(const wchar_t* entry, int def) {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? int(profile->GetProfileInt(L"Render", entry, def)) : def;
}

// Turns 0 to 255 components into GL's 0 to 1, so 51 becomes 0.2. The colour's own alpha is not
// read: callers pass the opacity they want.
void ColorOf(const CRGBColor& c, float alpha, float rgba[4]) {
  rgba[0] = c.r / 255.0f, rgba[1] = c.g / 255.0f, rgba[2] = c.b / 255.0f, rgba[3] = alpha;
}

// The unit normal of a polygon (Newell's method); zero for a degenerate one.
void FaceNormal(const C3DPointList& points, const int* corners, int n, float out[3]) {
  // The sums run over every edge, so concave and slightly bent polygons work too, and doubles
  // limit the cancellation far from the origin. The square (0,0,0), (1,0,0), (1,1,0), (0,1,0)
  // gives x = y = 0 and z = 2, twice its area, hence the normal (0,0,1): corners that run
  // counter-clockwise to the viewer have a normal pointing at the viewer.
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < n; ++k) {
    const C3DTPoint<float>& a = *points[corners[k]];
    const C3DTPoint<float>& b = *points[corners[(k + 1) % n]];
    x += (double(a.y) - b.y) * (double(a.z) + b.z);
    y += (double(a.z) - b.z) * (double(a.x) + b.x);
    z += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  const double length = std::sqrt(x * x + y * y + z * z);
  // A polygon without area has length 0; the factor 0 then gives a zero normal instead of a
  // division by zero.
  const double s = length > 0 ? 1.0 / length : 0.0;
  out[0] = float(x * s), out[1] = float(y * s), out[2] = float(z * s);
}

// Tells whether every corner index has a point in the list. A count of zero passes, so callers
// that divide by the count or need a real polygon test it themselves.
bool ValidCorners(const C3DPointList& points, const int* corners, int n) {
  for (int k = 0; k < n; ++k)
    if (corners[k] < 0 || corners[k] >= points.GetSize()) return false;
  return true;
}

// A bilinear resampling of 8-bit pixels of `channels` components.
std::vector<unsigned char> ScaleImage(const Bitmap& bitmap, int channels, int width, int height) {
  const int sw = bitmap.GetWidth(), sh = bitmap.GetHeight();
  // Rows are packed without padding, which suits the unpack alignment of 1 that InitGLContext
  // sets. The size_t comes first so that the product is not worked out in int.
  std::vector<unsigned char> out(size_t(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    // Maps the centre of the target row onto source rows. From 4 rows to 2, row 0 gives 0.5 * 4 /
    // 2 - 0.5 = 0.5, halfway between source rows 0 and 1; from 2 rows to 4 it gives -0.25, which
    // is raised to 0.
    const float fy = std::max(0.0f, (y + 0.5f) * sh / height - 0.5f);
    // Both rows stop at the last one, so the edge row is blended with itself instead of being read
    // past the end.
    const int y0 = std::min(int(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const float ty = fy - y0;
    // GL rows go bottom up: the image's last row is the texture's first.
    const auto* r0 = static_cast<const unsigned char*>(const_cast<Bitmap&>(bitmap).GetLine(sh - 1 - y0));
    const auto* r1 = static_cast<const unsigned char*>(const_cast<Bitmap&>(bitmap).GetLine(sh - 1 - y1));
    for (int x = 0; x < width; ++x) {
      const float fx = std::max(0.0f, (x + 0.5f) * sw / width - 0.5f);
      const int x0 = std::min(int(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const float tx = fx - x0;
      for (int c = 0; c < channels; ++c) {
        const float top = r0[x0 * channels + c] * (1 - tx) + r0[x1 * channels + c] * tx;
        const float bottom = r1[x0 * channels + c] * (1 - tx) + r1[x1 * channels + c] * tx;
        // The blend stays within 0 to 255, and adding 0.5 before the cut to a byte rounds to the
        // nearest value.
        out[(size_t(y) * width + x) * channels + c] = static_cast<unsigned char>(top * (1 - ty) + bottom * ty + 0.5f);
      }
    }
  }
  return out;
}

// The pick display callback: nodes get their 32-bit id as GL name.
bool PickDisplayCallback(C3DRendererOpenGL2* renderer, C3DSceneNode* node, glCallbackDisplayState state,
                         unsigned int bits, void* data) {
  if (data == nullptr) return false;
  // State 2 is the question RenderScene puts for one node. The calls around a pass come with other
  // states or no node and are let through, or the whole pass would be left out.
  if (int(state) != 2 || node == nullptr) return true;
  const unsigned long long flags = renderer->GetViewSettings().viewFlags;
  // Unless wires are laid over solid faces, curves are refused in solid passes and everything else
  // in wire passes. In wireframe mode passes 1 and 2 hand over no bits at all, so neither test
  // refuses a node there.
  if (!((flags & GLVIEW_WIRE_OVERLAY) && (flags & GLVIEWMODE_SOLID))) {
    const bool curve = node->GetObjectKindOf() == OBJECT_KIND_CURVE;
    if (curve && (bits & kSolidBit)) return false;
    if (!curve && (bits & kWireBit)) return false;
  }
  // Replaces the top of the name stack instead of pushing, so a hit record holds a single name,
  // the id that SelectNodesFromRect looks up.
  glLoadName(node->GetNodeID32());
  return true;
}

}  // namespace

C3DRendererOpenGL2::C3DRendererOpenGL2(C3DView* view) : C3DRendererBase(view) {
  SetLightManager(new C3DLightManager);
}

C3DRendererOpenGL2::~C3DRendererOpenGL2() {
  // This is the fallback font InitFont may have made. GL objects are not freed here:
  // DeleteGLContext does that while there is still a context to delete them in.
  if (m_normalFont != nullptr) DeleteObject(m_normalFont);
}

C3DRendererBase* CreateFixedPipelineRenderer(C3DView* view, unsigned int rendererClass) {
  // Gives null for a renderer class other than this one, so the caller must be ready for no
  // renderer.
  return rendererClass == C3DRendererOpenGL2::kRendererClass ? new C3DRendererOpenGL2(view) : nullptr;
}

// ---------------------------------------------------------------------------
// Context and view state

void C3DRendererOpenGL2::InitGLContext() {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Three-byte pixels make rows whose length is not a multiple of four. With GL's default
  // alignment of 4, a row of 2 RGB pixels would be read as 8 bytes instead of 6 and the image
  // would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glClearDepth(1.0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  GLubyte stipple[128];
  // Rows of 11001100 and 00110011 take turns, so half of the pixels pass in a fine checker.
  // RenderScene uses the pattern for hidden nodes and SetStipple for hidden faces.
  for (int row = 0; row < 32; ++row) std::memset(stipple + row * 4, row % 2 == 0 ? 0xCC : 0x33, 4);
  glPolygonStipple(stipple);
  glLineStipple(1, 0xCCCC);
  // Back faces are lit with the normal reversed; otherwise surfaces seen from behind would be lit
  // as if from their other side.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  m_glInitialised = true;
}

unsigned long long C3DRendererOpenGL2::AdjustViewFlags(unsigned long long a, unsigned long long b, bool& reflush) {
  // The top three bits of the low 32 are dropped in every mode. The reflush argument is set to
  // true where needed but never to false, so the caller must give it a starting value.
  unsigned long long r = a & ~0xE0000000ull;
  switch (a & GLVIEW_MODE_MASK) {
    case GLVIEWMODE_WIREFRAME:
      return (a & ~0xE01E0000ull) | GLVIEW_SELECTION_BBOX;
    case GLVIEWMODE_SOLID:
      // Flat and smooth shading are compiled into the lists, as DrawGeomObject chooses between
      // them while flushing, so a change of this flag needs the lists built again and not just a
      // redraw.
      if ((a ^ b) & GLVIEW_GOURAUD) reflush = true;
      if (!(a & GLVIEW_GOURAUD)) r &= ~(GLVIEW_SPEC_NORMALS | GLVIEW_VERTEX_COLORS);
      // The comparison uses r, after flat shading has taken its flags away, so a flag that flat
      // shading ignores does not by itself cause a reflush.
      if ((r ^ b) & 0xE0000ull) reflush = true;
      return r;
    case GLVIEWMODE_NORMALMAP:
    case GLVIEWMODE_MATCAP:
      // This renderer draws both of these modes as plain solid: the other mode bits are cleared
      // and the solid bit is set.
      return (r & ~0xDull) | GLVIEWMODE_SOLID;
    default:
      return r;
  }
}

void C3DRendererOpenGL2::InitViewFromViewFlag(bool alphaToCoverage) {
  BeginViewFromViewFlag(alphaToCoverage);
  const unsigned long long flags = GetViewSettings().viewFlags;
  if (flags & GLVIEWMODE_SOLID) {
    glEnable(GL_LIGHTING);
    // InitLighting reads this member and does nothing when it is false, so it has to agree with
    // GL_LIGHTING here.
    m_lighting = true;
    glEnable(GL_DEPTH_TEST);
    SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, flags, true);
    glShadeModel(flags & GLVIEW_GOURAUD ? GL_SMOOTH : GL_FLAT);
  } else {
    glDisable(GL_LIGHTING);
    m_lighting = false;
    // Without the depth test, wireframe lines show whatever lies in front of them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
  }
}

// Besides culling, this puts polygons back to filled, so a GL_LINE mode set before it is lost. The
// flags come back unchanged. BeginNode and EndNode call it while a list is open, which makes the
// setting part of that list.
unsigned long long C3DRendererOpenGL2::SetCullMode(bool cull, unsigned long long flags, bool back) {
  if (cull) {
    glEnable(GL_CULL_FACE);
    glCullFace(back ? GL_BACK : GL_FRONT);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  return flags;
}

int C3DRendererOpenGL2::SetPolygonOffset(int units) {
  // The value before is returned so that the caller can put it back after its own drawing.
  const int previous = m_polygonOffset;
  m_polygonOffset = units;
  // The constant part follows the sign: a negative offset draws in front
  // of what the faces left in the depth buffer, head-on faces included.
  glPolygonOffset(units * 0.1f, units < 0 ? -1.0f : 1.0f);
  if (units != 0)
    glEnable(GL_POLYGON_OFFSET_FILL);
  else
    glDisable(GL_POLYGON_OFFSET_FILL);
  return previous;
}

// Must run while the modelview matrix is the identity, since GL transforms light positions by the
// matrix current at the call. The lights then stay fixed to the viewer, whichever way the camera
// turns.
void C3DRendererOpenGL2::InitLighting() {
  if (!m_lighting) return;
  const GlViewSettings& s = GetViewSettings();
  const bool single = (s.viewFlags & GLVIEW_SINGLE_LIGHT) != 0;
  const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // A brightness of zero or below counts as 1, which keeps the division that follows valid.
  const float brightness = s.brightness > 0 ? s.brightness : 1.0f;
  // A larger brightness makes q smaller and the light stronger. At brightness 1 a full component
  // becomes 1 / 0.8 = 1.25 with one light, and 1 / 1.2, about 0.83, in each of two.
  const float q = (single ? 0.8f : 1.2f) / brightness;
  const float c[4] = {s.light.r / 255.0f / q, s.light.g / 255.0f / q, s.light.b / 255.0f / q, 1.0f};
  const float size = s.sceneSize;
  const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  // The last component 0 makes light 0 directional, shining from the viewer into the scene. Light
  // 1 below has 1 there and is a point up to the left and behind the eye, at a distance set by the
  // scene size.
  const float position0[4] = {0, 0, size, 0}, direction0[3] = {0, 0, -1};
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, c);
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction0);
  // With two lights, light 1 alone makes highlights, so a surface does not show two of them.
  glLightfv(GL_LIGHT0, GL_SPECULAR, single ? white : black);
  glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
  // A cutoff of 180 means no cone, so the light spreads in all directions.
  glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
  if (single) {
    // Light 1 may still be on from a frame drawn with two lights.
    glDisable(GL_LIGHT1);
    return;
  }
  const float position1[4] = {-size, size, size, 1};
  const float direction1[3] = {0.57735026f, -0.57735026f, -0.57735026f};
  glEnable(GL_LIGHT1);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, c);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction1);
  glLightfv(GL_LIGHT1, GL_SPECULAR, white);
  glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 0);
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180);
}

// ---------------------------------------------------------------------------
// The frame

bool C3DRendererOpenGL2::CallDisplay(C3DSceneNode* node, int state, unsigned int bits) {
  // Without a callback everything is allowed. A false answer means leave this node or pass out.
  return m_display == nullptr || m_display(this, node, glCallbackDisplayState(state), bits, m_callbackData);
}

// Draws one frame, or clears and stops. The lists must have been flushed before: a node without a
// list adds nothing to the picture. During a pick the same path fills the selection buffer, and
// m_pick takes the number of hits at the end.
void C3DRendererOpenGL2::RenderScene(bool clearOnly, C3DNodeIdTable* nodes) {
  C3DScene* scene = GetScene();
  if (scene == nullptr) return;
  const GlViewSettings& s = GetViewSettings();
  const unsigned long long flags = s.viewFlags;
  if (!(flags & GLVIEW_NO_CLEAR)) {
    glClearColor(s.background.r / 255.0f, s.background.g / 255.0f, s.background.b / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (clearOnly) return;
  const bool noColour = (flags & GLVIEW_DEPTH_ONLY) != 0;
  // With colour writes off the passes leave depth alone. CreateBitmapFromScene relies on this to
  // add depth under a finished picture.
  if (noColour) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  const bool pick = m_pick != nullptr;
  const bool solid = (flags & GLVIEWMODE_SOLID) != 0;

  // Projection.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  GLint viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (pick) {
    // GL demands the selection buffer before it enters GL_SELECT, so this cannot move below
    // glRenderMode.
    glSelectBuffer(GLsizei(m_pick->buffer.size()), m_pick->buffer.data());
    const double w = m_pick->width, h = m_pick->height;
    // The pick position counts from the top, GL window rows from the bottom.
    const double x = m_pick->x, y = viewport[3] - m_pick->y;
    // Stretches the pick region over the whole clip volume, so that whatever is left after
    // clipping is a hit. In an 800 x 600 viewport, a 2 x 2 region at (200, 150) has y = 450 and
    // gives the offsets 200 and -150 and the scales 400 and 300; the pixel's clip position (-0.5,
    // 0.5) then maps to (0, 0). It has to be multiplied in before the projection.
    glTranslated((viewport[2] - 2 * (x - viewport[0])) / w, (viewport[3] - 2 * (y - viewport[1])) / h, 0);
    glScaled(viewport[2] / w, viewport[3] / h, 1.0);
  }
  // Multiplied in ahead of the frustum, so the tile matrix acts on coordinates that are already
  // projected.
  if (m_view->HasProjectionTile()) glMultMatrixf(m_view->GetTileMatrix().data());
  m_view->InitClippingPlane();
  const C3DCameraManager& camera = s.camera;
  const double zNear = GetSafeZNear(), zFar = GetSafeZFar();
  const double aspect = s.aspectRatio;
  // The field of view is in degrees and is the full vertical angle; half of it, in radians, gives
  // the half height.
  const double halfAngle = camera.GetFov() / 2.0 * kPi / 180.0;
  if (camera.GetProjectionMode() == C3DCameraManager::PROJECTION_PERSPECTIVE) {
    const double top = zNear * std::tan(halfAngle);
    glFrustum(-top * aspect, top * aspect, -top, top, zNear, zFar);
  } else {
    const double zoom = camera.GetOrthoZoom() > 0 ? camera.GetOrthoZoom() : 1.0;
    // The half height a perspective view would show at the target's distance, so switching
    // projection keeps the target's size at zoom 1. Distance 100, a field of 90 degrees and zoom 2
    // give 100 * 1 / 2 = 50.
    const double h = camera.GetDist2Target() * std::tan(halfAngle) / zoom;
    glOrtho(-h * aspect, h * aspect, -h, h, zNear, zFar);
  }

  // The view matrix, lights given in eye space first.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  InitLighting();
  const C4x4TMatrix<float>& viewMatrix = camera.GetViewMatrix();
  MultRowMajor(&viewMatrix.m[0][0]);
  float V[16];
  // Kept in GL's column order and loaded back as it is: before each node's transform, and for what
  // is drawn in world coordinates.
  glGetFloatv(GL_MODELVIEW_MATRIX, V);

  std::vector<C3DSceneNode*> list;
  C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterSubtree, nullptr, nullptr);
  // Collected once, as up to five passes walk the same nodes. A null table takes every node,
  // otherwise just those whose id is in it.
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (nodes == nullptr || nodes->IsFound(node->GetNodeID())) list.push_back(node);

  if (pick) {
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName is an error on an empty name stack, so one entry is pushed for the pick callback
    // to replace.
    glPushName(0);
  } else if (flags & GLVIEW_ORBIT_GIZMO) {
    DrawBeforeScene();
  }

  const int t = scene->GetCurrentTime();
  // The states reported to the display callback before and after passes 1 to 5; -1 means no call,
  // and entry 0 is unused.
  static const int kBefore[6] = {0, 0, -1, 3, 0, 3}, kAfter[6] = {0, 1, -1, 4, 1, 4};
  // Pass 1 draws the solid lists and pass 2 the transparent ones, which must come later to blend
  // over what is behind them. Pass 4 draws curves, wires, boxes, axes and labels. Passes 3 and 5
  // leave the drawing to the callback.
  for (int j = 1; j <= 5; ++j) {
    bool run = false;
    switch (j) {
      // A pick needs this pass even in wireframe mode, so that a click inside a face hits the
      // object and not just its lines.
      case 1: run = solid || pick; break;
      case 2: run = HasTransparentObjects(); break;
      case 3: run = m_display != nullptr && solid; break;
      case 4: run = true; break;
      default: run = m_display != nullptr; break;
    }
    if (!run) continue;
    const unsigned int passBits = (j == 4 || j == 5) ? kWireBit : unsigned(flags & kSolidBit);
    // A false answer here leaves out the pass with all its nodes, and its closing call too.
    if (kBefore[j] >= 0 && !CallDisplay(nullptr, kBefore[j], passBits)) continue;
    for (C3DSceneNode* node : list) {
      C3DBaseObject* base = node->GetBaseObject();
      C3DBaseObject* final = node->GetFinalObject();
      if (base == nullptr || final == nullptr || base->IsOneFlagSet(kObjectSkipped)) continue;
      if (!pick && j == 2 && !HasTransparency(node->GetGeomObject())) continue;
      // A pick ends with the face lists; wires, overlays and the callback's own drawing give no
      // hits.
      if (pick && j >= 3) continue;
      const unsigned int kind = final->GetKindOf();
      const bool selected = node->IsOneFlagSet(kNodeSelected);
      const bool hidden = node->IsOneFlagSet(kNodeHidden);
      bool stippled = false;
      if (j == 1 || j == 2 || j == 4) {
        if (kind == OBJECT_KIND_GROUP) {
          // A group has no list to draw. It gets a box and axes in world coordinates and goes no
          // further.
          if (j == 4 && !pick) {
            glLoadMatrixf(V);
            if ((flags & GLVIEW_SELECTION_BBOX) && !hidden && selected) DrawSelectionBox(node);
            DrawNodeAxes(node, viewMatrix);
          }
          continue;
        }
        if (kind == OBJECT_KIND_CURVE && j != 4) continue;
        if ((kind & OBJECT_KIND_CAMERA) && !(flags & GLVIEW_CAMERAS)) continue;
        if ((kind & OBJECT_KIND_LIGHT) && !(flags & GLVIEW_LIGHTS)) continue;
        if (!CallDisplay(node, 2, j <= 2 ? unsigned(flags & kSolidBit) : kWireBit)) continue;
        // A hidden node is left out, unless the view shows hidden things as ghosts in solid mode;
        // then it is drawn through the stipple, which is switched off again at the end of the
        // node.
        if (hidden) {
          if (!((flags & GLVIEW_GHOST_HIDDEN) && solid)) continue;
          stippled = true;
          glEnable(kind == OBJECT_KIND_CURVE ? GL_LINE_STIPPLE : GL_POLYGON_STIPPLE);
        }
      }
      // The node's transform, with the normal rescaling it needs.
      C4x4TMatrix<float> M;
      node->GetNodeTM(t, M, true);
      C3DTVector<float> scale;
      M.GetScaleFactors(scale);
      // How far the scale is from 1 chooses the cheapest correct treatment of normals: none for
      // unit scale, one common factor for uniform scale, full normalising otherwise. A node scaled
      // by 2 would otherwise have normals of half length and look too dark.
      const float dx = scale.x - 1, dy = scale.y - 1, dz = scale.z - 1;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-6f) {
        glDisable(GL_NORMALIZE);
        glDisable(GL_RESCALE_NORMAL);
      } else if ((scale.x - scale.y) * (scale.x - scale.y) < 1e-6f && (scale.x - scale.z) * (scale.x - scale.z) < 1e-6f) {
        glDisable(GL_NORMALIZE);
        glEnable(GL_RESCALE_NORMAL);
      } else {
        glDisable(GL_RESCALE_NORMAL);
        glEnable(GL_NORMALIZE);
      }
      const double det = double(M[0][0]) * (double(M[1][1]) * M[2][2] - double(M[1][2]) * M[2][1]) -
                         double(M[0][1]) * (double(M[1][0]) * M[2][2] - double(M[1][2]) * M[2][0]) +
                         double(M[0][2]) * (double(M[1][0]) * M[2][1] - double(M[1][1]) * M[2][0]);
      // A mirroring transform turns counter-clockwise corners clockwise. The scale (-1, 1, 1) has
      // determinant -1 and takes GL_CW as front; without that, culling would remove the wrong side
      // and lighting would reverse the normals.
      glFrontFace(det < 0 ? GL_CW : GL_CCW);
      glLoadMatrixf(V);
      MultRowMajor(&M.m[0][0]);

      const bool wireOnly = base->IsOneFlagSet(kObjectWireOnly);
      // A wire-only object has no face lists. The branch is empty on purpose of the order: it
      // keeps the later branches from handling this case.
      if (wireOnly && (j == 1 || j == 2)) {
      } else if (j == 3 || j == 5) {
        // State 5 lets the callback draw something of its own; the node's transform is already
        // loaded.
        CallDisplay(node, 5, j == 3 ? unsigned(flags & kSolidBit) : kWireBit);
      } else if (j == 1 || j == 2) {
        if (solid || pick) {
          {
            // The inner block ends the transparency mode before the highlight mode starts, so the
            // two do not overlap.
            CGLRenderingMode transparency(m_view, (j == 2 && (flags & GLVIEW_TRANSPARENCY)) ? 4 : 0, 0);
            const int previous = (flags & GLVIEW_WIRE_OVERLAY) ? SetPolygonOffset(10) : 0;
            DrawCallList(node, _CallListType(j == 1 ? LIST_SOLID : LIST_TRANSPARENT));
            if (flags & GLVIEW_WIRE_OVERLAY) SetPolygonOffset(previous);
          }
          if (selected && !pick && !m_view->IsOneDrawingFlagSet(kNoSelectionDrawing)) {
            CGLRenderingMode highlight(m_view, CGLRenderingMode::MODE_HIGHLIGHT, 0);
            // The highlight replays the list just drawn in another rendering mode, so it needs no
            // list of its own.
            DrawCallList(node, _CallListType(j == 1 ? LIST_SOLID : LIST_TRANSPARENT));
          }
        }
      } else if (!pick) {
        if (kind == OBJECT_KIND_CURVE) {
          CGLRenderingMode lines(m_view, 1, 0);
          DrawCallList(node, _CallListType(LIST_CURVE));
          if (selected) {
            CGLRenderingMode highlight(m_view, CGLRenderingMode::MODE_HIGHLIGHT, 0);
            DrawCallList(node, _CallListType(LIST_CURVE));
          }
        } else if ((wireOnly || (flags & 0x200001ull)) && !stippled) {
          CGLRenderingMode lines(m_view, solid ? 65 : 3, 0);
          DrawCallList(node, _CallListType(LIST_WIRE));
          if (selected && !wireOnly && !solid) {
            CGLRenderingMode highlight(m_view, CGLRenderingMode::MODE_HIGHLIGHT, 0);
            DrawCallList(node, _CallListType(LIST_WIRE));
          }
        }
        // Boxes and axes are given in world coordinates, so the node's transform is taken off. The
        // normals and labels multiply it in again for themselves.
        glLoadMatrixf(V);
        if ((flags & GLVIEW_SELECTION_BBOX) && selected && !hidden) DrawSelectionBox(node);
        DrawNodeAxes(node, viewMatrix);
        DrawNodeNormals(node);
        DrawIndexLabels(node);
      }
      if (stippled) {
        glDisable(GL_LINE_STIPPLE);
        glDisable(GL_POLYGON_STIPPLE);
      }
    }
    if (kAfter[j] >= 0 && j != 2) CallDisplay(nullptr, kAfter[j], passBits);
  }
  glLoadMatrixf(V);
  glFlush();
  if (pick) {
    // Leaving selection mode returns the number of hit records, or -1 when the buffer was too
    // small; SelectNodesFromRect then reads none.
    m_pick->hits = glRenderMode(GL_RENDER);
  } else {
    m_view->DrawGDI();
    if (noColour) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
}

void C3DRendererOpenGL2::DrawSelectionBox(C3DSceneNode* node) {
  if (IsPicking() || m_view->IsOneDrawingFlagSet(kNoSelectionDrawing) || !node->IsGeomObject()) return;
  C3DTPoint<float> lo, hi;
  if (!node->GetBoundingBox(GetScene()->GetCurrentTime(), lo, hi, kOwnFacesBox, 0, 0)) return;
  // The current colour is saved and put back, so the box's green does not reach what is drawn next
  // without a colour of its own.
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  {
    CGLRenderingMode mode(m_view, 139, 0);
    glColor4f(0, 1, 0, 1);
    // The strip covers nine of the twelve edges: the loop at lo.z, one upright and the loop at
    // hi.z. The three uprights left over follow as separate lines.
    glBegin(GL_LINE_STRIP);
    glVertex3f(lo.x, lo.y, lo.z), glVertex3f(hi.x, lo.y, lo.z), glVertex3f(hi.x, hi.y, lo.z);
    glVertex3f(lo.x, hi.y, lo.z), glVertex3f(lo.x, lo.y, lo.z), glVertex3f(lo.x, lo.y, hi.z);
    glVertex3f(hi.x, lo.y, hi.z), glVertex3f(hi.x, hi.y, hi.z), glVertex3f(lo.x, hi.y, hi.z);
    glVertex3f(lo.x, lo.y, hi.z);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(hi.x, lo.y, lo.z), glVertex3f(hi.x, lo.y, hi.z), glVertex3f(hi.x, hi.y, lo.z);
    glVertex3f(hi.x, hi.y, hi.z), glVertex3f(lo.x, hi.y, lo.z), glVertex3f(lo.x, hi.y, hi.z);
    glEnd();
  }
  glColor4fv(colour);
}

void C3DRendererOpenGL2::DrawNodeAxes(C3DSceneNode* node, const C4x4TMatrix<float>&) {
  const unsigned long long flags = GetViewSettings().viewFlags;
  if (IsPicking() || !(flags & GLVIEW_SELECTION_AXES) || !node->IsOneFlagSet(kNodeSelected)) return;
  C3DBaseObject* final = node->GetFinalObject();
  if (final == nullptr) return;
  if ((final->GetKindOf() & (OBJECT_KIND_CAMERA | OBJECT_KIND_POI)) && !(flags & GLVIEW_CAMERAS)) return;
  if ((final->GetKindOf() & OBJECT_KIND_LIGHT) && !(flags & GLVIEW_LIGHTS)) return;
  C3DTPoint<float> lo, hi, centre;
  m_view->GetBBox(false, lo, hi, centre, 0, 0);
  const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
  // A fifteenth of the diagonal of the view's box, so the axes of all nodes have the same length
  // whatever their own size.
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz) / 15.0f;
  C4x4TMatrix<float> M;
  node->GetNodeTM(GetScene()->GetCurrentTime(), M, true);
  C3DTVector<float> scale;
  M.GetScaleFactors(scale);
  // The translation is the fourth column of the row-major matrix, and the columns before it are
  // the node's axes in world space.
  const float origin[3] = {M[0][3], M[1][3], M[2][3]};
  float axes[3][3];
  for (int a = 0; a < 3; ++a) {
    const float s[3] = {scale.x, scale.y, scale.z};
    // An axis is brought to unit length unless its scale is already close to 1 or is zero. A scale
    // of 1.002 squares to about 1.004, within 0.005, and is left alone; a zero scale would divide
    // by zero.
    const bool divide = std::fabs(s[a] * s[a] - 1.0f) >= 0.005f && s[a] != 0;
    for (int r = 0; r < 3; ++r) axes[a][r] = divide ? M[r][a] / s[a] : M[r][a];
  }
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  {
    CGLRenderingMode mode(m_view, 153, 12);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.5f);
    static const float kColours[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    glBegin(GL_LINES);
    for (int a = 0; a < 3; ++a) {
      glColor3fv(kColours[a]);
      glVertex3fv(origin);
      glVertex3f(origin[0] + length * axes[a][0], origin[1] + length * axes[a][1], origin[2] + length * axes[a][2]);
    }
    glEnd();
    glLineWidth(0.5f);
    // Made after glEnd, because its constructor changes matrices, which GL forbids inside a
    // primitive. It reads the view matrix that the caller has loaded, so the world positions of
    // the axis ends project correctly.
    CGL2DrawText text(m_view, false);
    static const char* const kNames[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
      glColor3fv(kColours[a]);
      text.DrawText(C3DTPoint<float>(origin[0] + length * axes[a][0], origin[1] + length * axes[a][1],
                                     origin[2] + length * axes[a][2]),
                    2, kNames[a], CXPoint(0, 0));
    }
  }
  glColor4fv(colour);
}

void C3DRendererOpenGL2::DrawNodeNormals(C3DSceneNode* node) {
  const unsigned long long flags = GetViewSettings().viewFlags;
  if (IsPicking() || !(flags & GLVIEW_SELECTION_NORMALS) || !node->IsOneFlagSet(kNodeSelected)) return;
  C3DGeomObject* geometry = node->GetGeomObject();
  if (geometry == nullptr || !(geometry->GetKindOf() & 7) || geometry->GetFaceList() == nullptr ||
      geometry->GetPointList() == nullptr)
    return;
  auto* faces = static_cast<C3DFaceList*>(geometry->GetFaceList());
  auto* points = static_cast<C3DPointList*>(geometry->GetPointList());
  const int t = GetScene()->GetCurrentTime();
  C3DTPoint<float> lo, hi;
  // A node without a box gives no length for the lines, so nothing is drawn.
  if (!node->GetBoundingBox(t, lo, hi, kOwnFacesBox, 0, 0)) return;
  C4x4TMatrix<float> M;
  node->GetNodeTM(t, M, true);
  C3DTVector<float> scale;
  M.GetScaleFactors(scale);
  const float scaleLength = std::sqrt(scale.x * scale.x + scale.y * scale.y + scale.z * scale.z);
  const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
  // A fortieth of the world box's diagonal, divided by the scale because the lines are drawn in
  // the node's own space. A diagonal of 400 at unit scale gives 400 / 1.732 / 40, about 5.8.
  const float length =
      std::sqrt(dx * dx + dy * dy + dz * dz) / (scaleLength > 0 ? scaleLength : 1.0f) / 40.0f;
  // Goes through the same preparation as DrawFaces, so the lines show the normals that smooth
  // shading uses.
  CPointNormalChannel* normals = PrepareNormals(geometry);
  if (normals == nullptr) return;
  float colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  {
    CGLRenderingMode mode(m_view, 139, 0);
    glPushMatrix();
    MultRowMajor(&M.m[0][0]);
    // Red to yellow by the normal's state flags: 2 yellow, 4 (unset)
    // orange, any other red.
    const auto green = [](unsigned int f) { return (f & 2) ? 1.0f : (f & 4) ? 0.5f : 0.1f; };
    // Remembers the last colour sent, so that runs of normals in the same state do not repeat it.
    float lastGreen = 0.1f;
    glColor4f(1.0f, lastGreen, 0.0f, 1.0f);
    glBegin(GL_LINES);
    for (unsigned int i = 0; i < faces->GetSize(); ++i) {
      if (faces->GetFaceFlags(i) & 7) continue;
      int n = 0;
      const int* corners = faces->GetIndexes(i, n);
      if (!ValidCorners(*points, corners, n)) continue;
      for (int k = 0; k < n; ++k) {
        const C3DTPoint<float>& p = *(*points)[corners[k]];
        const C3DTVector<float>* v = normals->GetSmoothNormalByCorner(int(i), k);
        // A corner may have no smooth normal; it then gets no line.
        if (v == nullptr) continue;
        if (const float g = green(v->flags); g != lastGreen) {
          lastGreen = g;
          glColor4f(1.0f, g, 0.0f, 1.0f);
        }
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(p.x + length * v->x, p.y + length * v->y, p.z + length * v->z);
      }
    }
    glEnd();
    glPopMatrix();
  }
  glColor4fv(colour);
}

void C3DRendererOpenGL2::DrawIndexLabels(C3DSceneNode* node) {
  const unsigned long long flags = GetViewSettings().viewFlags;
  if (IsPicking() || !(flags & (GLVIEW_POINT_NUMBERS | GLVIEW_FACE_NUMBERS)) || !node->IsOneFlagSet(kNodeSelected))
    return;
  C3DGeomObject* geometry = node->GetGeomObject();
  if (geometry == nullptr || !(geometry->GetKindOf() & 7) || geometry->GetFaceList() == nullptr ||
      geometry->GetPointList() == nullptr)
    return;
  const auto& points = *static_cast<const C3DPointList*>(geometry->GetPointList());
  const C3DFaceList& faces = *geometry->GetFaceList();
  glPushMatrix();
  C4x4TMatrix<float> M;
  node->GetNodeTM(GetScene()->GetCurrentTime(), M, true);
  // Has to come before the text object, whose constructor reads the modelview matrix and uses it
  // for every label. The block also ends the text object before the matrix is popped.
  MultRowMajor(&M.m[0][0]);
  {
    CGL2DrawText text(m_view, true);
    if (flags & GLVIEW_POINT_NUMBERS)
      for (int p = 0; p < points.GetSize(); ++p) {
        if (points[p]->flags & 2) continue;
        text.DrawText(*points[p], 1, &p, CXPoint(0, 0));
      }
    if (flags & GLVIEW_FACE_NUMBERS)
      for (unsigned int f = 0; f < faces.GetSize(); ++f) {
        if (faces.GetFaceFlags(f) & 7) continue;
        int n = 0;
        const int* corners = faces.GetIndexes(f, n);
        if (n < 1 || !ValidCorners(points, corners, n)) continue;
        // The label goes to the mean of the corners. The corner count was tested first, as each
        // term is divided by it.
        C3DTPoint<float> centre(0, 0, 0);
        for (int k = 0; k < n; ++k)
          centre.x += points[corners[k]]->x / n, centre.y += points[corners[k]]->y / n,
              centre.z += points[corners[k]]->z / n;
        const int index = int(f);
        text.DrawText(centre, 1, &index, CXPoint(0, 0));
      }
  }
  glPopMatrix();
}

// ---------------------------------------------------------------------------
// Picking

void C3DRendererOpenGL2::SelectFacesFromRect(const CXRect& rect, unsigned int mode, unsigned int flag) {
  C3DViewPick pick(m_view);
  SelectFacesInRect(pick, rect, mode, flag);
}

unsigned int C3DRendererOpenGL2::SelectNodesFromRect(void* out, const CXRect& r, unsigned int pickFlags) {
  // The untyped argument must point to a C3DNodeArray, and what it held before is dropped.
  auto* nodes = static_cast<C3DNodeArray*>(out);
  nodes->RemoveAll(true);  // its growth setting is kept
  C3DScene* scene = GetScene();
  if (scene == nullptr) return 0;
  std::vector<C3DSceneNode*> passed;
  std::map<unsigned int, C3DSceneNode*> byId;
  C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterSubtree, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    byId[node->GetNodeID32()] = node;
    // Visible selected nodes are hidden during the pick so that it reaches what lies behind them.
    // Nodes hidden already are not recorded, or they would be shown when the pick ends.
    if ((pickFlags & kPickBehindSelection) && node->IsOneFlagSet(kNodeSelected) && !node->IsOneFlagSet(kNodeHidden)) {
      node->SetFlags(kNodeHidden, true);
      passed.push_back(node);
    }
  }
  CGLActivate active(m_view);
  PreparePicking();
  glPickInfo info;
  info.view = m_view;
  info.mode = 1;
  // The pick region is centred on the rectangle; a click is a 2 x 2 region.
  const int width = std::max(2, std::max(1, int(r.right - r.left)));
  const int height = std::max(2, std::max(1, int(r.bottom - r.top)));
  info.x = (r.left + r.right) / 2;
  info.y = (r.top + r.bottom) / 2;
  info.width = width, info.height = height;
  // A hit with one name takes four entries: the name count, the nearest depth, the farthest depth
  // and the name.
  info.buffer.assign(2 * std::max<size_t>(100, byId.size()), 0);
  // Both are put back at the end: a pick borrows the display callback and its data from whoever
  // set them.
  void* const savedData = m_callbackData;
  const DisplayCallback savedDisplay = m_display;
  m_callbackData = &info;
  m_display = &PickDisplayCallback;
  m_pick = &info;
  // An exception is held here so that the hidden flags, the pick pointer and the callback are
  // still restored below. The hit count -1 then makes the pick find nothing.
  try {
    m_view->RenderScene(nullptr);
  } catch (...) {
    info.hits = -1;
  }
  // The pointer refers to a local variable and also tells RenderScene that it is picking, so it
  // must be cleared before this method returns.
  m_pick = nullptr;
  for (C3DSceneNode* node : passed) node->SetFlags(kNodeHidden, false);
  C3DSceneNode* kept = nullptr;
  unsigned int keptDepth = 0;
  size_t at = 0;
  for (int h = 0; h < info.hits; ++h) {
    // The header of a record is three entries long. A record that would run past the buffer ends
    // the reading.
    if (at + 3 > info.buffer.size()) break;
    // The second entry is the nearest depth of the hit, a smaller number being closer to the
    // viewer.
    const unsigned int count = info.buffer[at], depth = info.buffer[at + 1];
    at += 3;
    if (at + count > info.buffer.size()) break;
    bool unknown = false;
    for (unsigned int k = 0; k < count; ++k) {
      const auto found = byId.find(info.buffer[at + k]);
      if (found == byId.end()) {
        unknown = true;
        break;
      }
      // The mode is set to 1 above, so a hit with a smaller depth takes the place of the one kept
      // and at most one node reaches the array.
      if (info.mode != 1)
        nodes->Add(found->second);
      else if (kept == nullptr || keptDepth == 0 || depth < keptDepth)
        kept = found->second, keptDepth = depth;
    }
    if (unknown) break;
    at += count;
  }
  if (kept != nullptr) nodes->Add(kept);
  ReleasePicking();
  m_callbackData = savedData;
  m_display = savedDisplay;
  return unsigned(nodes->GetSize());
}

// ---------------------------------------------------------------------------
// GL objects

unsigned long long C3DRendererOpenGL2::GetCallListKey(const C3DBaseObject* object) const {
  // Objects are known by their id and not by address. A null object gives 0, which
  // ReleaseGLObjects does not compare, since there a null owner means all.
  return object != nullptr ? object->GetObjectID() : 0;
}

bool C3DRendererOpenGL2::HasCompiledLists(const C3DBaseObject* object) const {
  return m_compiled.count(GetCallListKey(object)) != 0;
}

unsigned int C3DRendererOpenGL2::FindGLObject(unsigned long long key, unsigned int kind) const {
  // GL names count within one context, so the context is part of the key. The kind keeps apart
  // owners of different sorts: lists use object ids, textures material ids and fonts an address.
  const auto found = m_objects.find(GLKey(key, GetGLContext(), kind));
  return found != m_objects.end() ? found->second.name : kNone;
}

// Opens a list for the object and records it. Calls may nest, but GL cannot nest glNewList, so
// inner calls just raise the count and their drawing goes into the outer list.
void C3DRendererOpenGL2::BeginCallList(const C3DBaseObject* object, unsigned int kind) {
  if (++m_listNesting > 1) return;
  const unsigned long long key = GetCallListKey(object);
  // Marked as soon as the first list is opened, so FlushNode compiles an object shared by several
  // nodes just once.
  m_compiled.insert(key);
  const GLKey record(key, GetGLContext(), kind);
  const auto existing = m_objects.find(record);
  // The list or texture recorded before under the same key is deleted first; otherwise its GL name
  // would be lost when the record is replaced.
  if (existing != m_objects.end()) {
    if (kind == GLOBJECT_TEXTURE)
      glDeleteTextures(1, &existing->second.name);
    else
      glDeleteLists(existing->second.name, 1);
    m_objects.erase(existing);
  }
  unsigned int name = 0;
  if (kind == GLOBJECT_TEXTURE)
    glGenTextures(1, &name);
  else
    name = glGenLists(1);
  m_objects[record] = GLObject{name, 1};
  if (kind != GLOBJECT_TEXTURE) glNewList(name, GL_COMPILE);
}

void C3DRendererOpenGL2::EndCallList() {
  // Closes the list when the outermost call ends; a call without an open list is ignored.
  if (m_listNesting > 0 && --m_listNesting == 0) glEndList();
}

void C3DRendererOpenGL2::DrawCallList(C3DSceneNode* node, _CallListType kind) {
  C3DBaseObject* final = node != nullptr ? node->GetFinalObject() : nullptr;
  if (final == nullptr) return;
  const unsigned int name = FindGLObject(GetCallListKey(final), unsigned(kind));
  // A missing list is normal, for example when an object has no transparent faces, and then
  // nothing is drawn.
  if (name != kNone) glCallList(name);
}

// Deletes the GL objects of this context whose kind is in the mask, for one owner or, with null,
// for all. Records of other contexts stay, as their names may mean something else here.
bool C3DRendererOpenGL2::ReleaseGLObjects(unsigned int mask, const C3DBaseObject* owner) {
  HGLRC__* context = GetGLContext();
  if (context == nullptr) return false;
  const unsigned long long key = GetCallListKey(owner);
  bool removed = false, textures = false;
  std::set<unsigned int> deletedTextures;
  for (auto it = m_objects.begin(); it != m_objects.end();) {
    const auto& [recordKey, recordContext, kind] = it->first;
    if (recordContext != context || !(kind & mask) || (owner != nullptr && recordKey != key)) {
      ++it;
      continue;
    }
    if (kind & LIST_ALL) {
      glDeleteLists(it->second.name, 1);
      // Without this, FlushNode would take the object as compiled and not build its lists again.
      m_compiled.erase(recordKey);
    } else if (kind == GLOBJECT_TEXTURE) {
      // Materials with the same bitmap share one texture, so several records can hold the same
      // name. The set makes sure it is deleted once.
      if (deletedTextures.insert(it->second.name).second) glDeleteTextures(1, &it->second.name);
      textures = true;
    } else if (kind == GLOBJECT_FONT) {
      // A font record stands for a run of consecutive lists, one for each character, starting at
      // its name.
      glDeleteLists(it->second.name, GLsizei(it->second.count));
    }
    it = m_objects.erase(it);
    removed = true;
  }
  if (mask == LIST_ALL && owner == nullptr) m_compiled.clear();
  if (textures) {
    // Both tables refer to texture names; a name left in them could be handed out by LoadTexture
    // after its texture is gone.
    m_textureCache.Clear();
    m_textureUses.Clear();
  }
  return removed;
}

void C3DRendererOpenGL2::ReleaseNodeLists(C3DSceneNode* node) {
  CGLActivate active(m_view);
  ReleaseGLObjects(LIST_ALL, node->GetBaseObject());
}

void C3DRendererOpenGL2::ReleaseScene() {
  CGLActivate active(m_view);
  ReleaseGLObjects(LIST_ALL, nullptr);
  DestroyMapping(false);
}

void C3DRendererOpenGL2::DestroyMapping(bool keep) {
  m_mappingInitialised = false;
  // Nothing to do when no texture was loaded since the last call. InitMaterialMapping sets this
  // flag.
  if (!m_texturesMapped) return;
  m_texturesMapped = false;
  ReleaseGLObjects(GLOBJECT_TEXTURE, nullptr);
  // With keep set, the texture state stays as it is, for a caller that maps the scene again at
  // once.
  if (!keep) {
    EnableTexture(false);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  }
}

void C3DRendererOpenGL2::DeleteGLContext() {
  ReleaseScene();
  // Fonts are not part of ReleaseScene, so they last through changes of scene and go just before
  // the context does.
  ReleaseGLObjects(GLOBJECT_FONT, nullptr);
}

unsigned int C3DRendererOpenGL2::GetFontList(CFont* font) {
  // The key is the font's address, and a null font, the normal one, has the key 0.
  return FindGLObject(reinterpret_cast<uintptr_t>(font), GLOBJECT_FONT);
}

unsigned int C3DRendererOpenGL2::InitFont(CFont* font, unsigned long first, unsigned long last) {
  const unsigned int existing = GetFontList(font);
  // The first range built for a font stands: a later call gets the same base whatever range it
  // asks for.
  if (existing != kNone) return existing;
  if (last < first || GetGLContext() == nullptr) return kNone;
  // A null font is the view's normal font: the window's own, else the
  // sans-serif face of the dialogs.
  HFONT handle = font != nullptr ? HFONT(*font) : nullptr;
  if (handle == nullptr && m_view->GetSafeHwnd() != nullptr && m_view->GetFont() != nullptr)
    handle = HFONT(*m_view->GetFont());
  if (handle == nullptr) {
    if (m_normalFont == nullptr) {
      LOGFONTW logical{};
      logical.lfHeight = -20;
      logical.lfWeight = FW_NORMAL;
      wcscpy(logical.lfFaceName, L"Arial");
      m_normalFont = CreateFontIndirectW(&logical);
    }
    handle = HFONT(m_normalFont);
  }
  if (handle == nullptr) return kNone;
  const unsigned int count = unsigned(last - first + 1);
  // The lists are consecutive, so the character c is at base + c - first. For a range starting at
  // 0, the base can serve as GL's list base directly.
  const unsigned int base = glGenLists(GLsizei(count));
  if (base == 0) return kNone;
  // A memory device context is enough, as the outlines are read from the font selected into it and
  // the lists go to the current GL context.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = dc != nullptr ? SelectObject(dc, handle) : nullptr;
  const bool built = dc != nullptr && wglUseFontOutlinesW(dc, DWORD(first), DWORD(count), DWORD(base), 0.0f, 0.0f,
                                                          WGL_FONT_POLYGONS, nullptr) != FALSE;
  if (dc != nullptr) {
    // The font must be deselected before the device context is deleted, since the handle may
    // belong to the window or be used again.
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  if (!built) {
    // No record has been made yet, so lists left half built have to be deleted here.
    glDeleteLists(base, GLsizei(count));
    return kNone;
  }
  m_objects[GLKey(reinterpret_cast<uintptr_t>(font), GetGLContext(), GLOBJECT_FONT)] = GLObject{base, count};
  return base;
}

// ---------------------------------------------------------------------------
// Text

CGL2DrawText::CGL2DrawText(C3DView* view, bool depthTested) : m_view(view) {
  C3DRendererBase* renderer = view != nullptr ? view->GetRenderer() : nullptr;
  // Starting at character 0 lets DrawText use the bytes of the text as list numbers without an
  // offset.
  m_lists = renderer != nullptr ? renderer->InitFont(nullptr, 0, 126) : kNone;
  // The order counts: the 3D matrices must be read before the switch to 2D replaces them, and the
  // 2D ones after it. DrawText needs both sets.
  glGetDoublev(GL_MODELVIEW_MATRIX, m_modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, m_projection);
  glGetIntegerv(GL_VIEWPORT, m_viewport);
  if (view != nullptr) view->SwitchTo2DMode(true, depthTested ? 0 : 16, 0);
  glGetDoublev(GL_MODELVIEW_MATRIX, m_modelview2D);
  glGetDoublev(GL_PROJECTION_MATRIX, m_projection2D);
}

CGL2DrawText::~CGL2DrawText() {
  if (m_view != nullptr) m_view->SwitchTo2DMode(false, 0, 0);
}

void CGL2DrawText::DrawText(const C3DTPoint<float>& at, int kind, const void* data, const CXPoint& offset) {
  if (m_lists == kNone || data == nullptr) return;
  // Kind 1 reads data as an int and kind 2 as a string that ends in zero; any other kind draws
  // nothing. A text longer than the buffer is cut off.
  if (kind == 1)
    std::snprintf(m_text, sizeof m_text, "%d", *static_cast<const int*>(data));
  else if (kind == 2)
    std::snprintf(m_text, sizeof m_text, "%s", static_cast<const char*>(data));
  else
    return;
  double x = 0, y = 0, z = 0;
  // Finds the window position of the point with the 3D matrices read by the constructor. A point
  // that cannot be projected gets no label.
  if (gluProject(at.x, at.y, at.z, m_modelview, m_projection, m_viewport, &x, &y, &z) != GL_TRUE) return;
  m_window[0] = x, m_window[1] = y, m_window[2] = z;
  double ux = 0, uy = 0, uz = 0;
  // Turns the window depth into the z that gives the same depth in 2D. Taking off 0.001 brings the
  // label slightly nearer, so that with depth testing on the surface it belongs to does not hide
  // it.
  gluUnProject(x, y, z - 0.001, m_modelview2D, m_projection2D, m_viewport, &ux, &uy, &uz);
  m_depth = uz;
  // The caller's matrix mode is remembered, as the label needs the modelview stack whatever was
  // selected before.
  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslated(offset.x + x, offset.y + y, uz);
  // Glyph outlines are made at the size of one unit, which would be about a pixel high; this gives
  // letters of about 20.
  glScaled(20, 20, 1);
  // Each byte of the text calls the list at m_lists plus its code, so X, code 88, calls m_lists +
  // 88.
  glListBase(m_lists);
  glCallLists(GLsizei(std::strlen(m_text)), GL_UNSIGNED_BYTE, m_text);
  glListBase(0);
  glPopMatrix();
  glMatrixMode(GLenum(matrixMode));
}

// ---------------------------------------------------------------------------
// Flushing

unsigned int C3DRendererOpenGL2::FlushScene(bool onlyChanged, C3DNodeIdTable*) {
  C3DScene* scene = GetScene();
  FlushBeginScene(onlyChanged);
  m_lastMaterial = -1;
  if (scene == nullptr) return 0;
  CGLActivate active(m_view);
  // Releasing everything first also clears the compiled marks; otherwise FlushNode would skip
  // every object that has lists.
  if (!onlyChanged) ReleaseGLObjects(LIST_ALL, nullptr);
  unsigned int flushed = 0;
  if (onlyChanged) {
    C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterSubtree, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      C3DBaseObject* base = node->GetBaseObject();
      C3DBaseObject* final = node->GetFinalObject();
      const auto invalid = [](C3DBaseObject* o) {
        return o != nullptr && (o->IsInvalidate(kInvalidMark) || o->NeedUpdate());
      };
      if (invalid(base) || invalid(final)) {
        // Has to come before FlushNode, which leaves an object alone as long as it counts as
        // compiled.
        ReleaseNodeLists(node);
        FlushNode(node);
        ++flushed;
      }
    }
  } else {
    if (m_flush != nullptr) {
      // Called once without a node before anything is compiled, so the callback can ask for other
      // view flags; all bits set means no change.
      const unsigned long long forced = m_flush(this, nullptr, m_callbackData);
      if (forced != ~0ull) ForceChangeViewSettings(forced);
    }
    // The normals must exist before the nodes are flushed, as their values are written into the
    // lists.
    scene->GenerateNormals(nullptr, (GetViewSettings().viewFlags & GLVIEW_GOURAUD) ? 4 : 8, 0);
    C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterSubtree, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      FlushNode(node);
      ++flushed;
    }
  }
  FlushEndScene(onlyChanged);
  return flushed;
}

void C3DRendererOpenGL2::FlushNode(C3DSceneNode* node) {
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr) return;
  // Excluded kinds and objects already compiled through another node are not built, but their
  // marks are still cleared below, or each later flush of changes would pick them up again.
  if (!(GetViewSettings().excludedKinds & base->GetKindOf()) && !HasCompiledLists(base)) {
    CGLActivate active(m_view);
    ResetLastMaterial();
    FlushNodeGeometry(node);
    if (m_flush != nullptr) {
      // Tells DrawFaces that the callback is drawing, so that it puts all faces into one pass
      // instead of splitting off the transparent ones.
      m_inFlushCallback = true;
      m_flush(this, node, m_callbackData);
      m_inFlushCallback = false;
    }
  }
  base->Invalidate(kInvalidMark, false);
  if (C3DBaseObject* final = node->GetFinalObject()) final->Invalidate(kInvalidMark, false);
  node->Invalidate(kInvalidMark, false);
}

void C3DRendererOpenGL2::FlushNodeGeometry(C3DSceneNode* node) {
  C3DBaseObject* base = node->GetBaseObject();
  if (base == nullptr || base->IsOneFlagSet(kObjectSkipped)) return;
  if (!(GetViewSettings().viewFlags & GLVIEW_UPDATES_SUSPENDED) && base->NeedUpdate()) {
    // The object is brought up to date before its faces and points are read. While the view
    // suspends updates, the geometry is compiled as it stands.
    base->Update(GetScene(), 0xFFF0000);
    UpdateMapping(node, UpdateMappingMode(2));
  }
  switch (base->GetKindOf()) {
    case OBJECT_KIND_POLYGON:
      FlushGeomObject(node, C3DBaseObject::ToGeomObject(base));
      break;
    case OBJECT_KIND_CURVE:
      FlushCurve(node, static_cast<C3DCurve*>(*base));
      break;
    case OBJECT_KIND_PATCH:
      FlushPatch(node, static_cast<C3DPatch*>(*base));
      break;
    case OBJECT_KIND_CAMERA:
    case OBJECT_KIND_LIGHT:
      // Cameras and lights are drawn from their final object, not from the base object that chose
      // this case.
      FlushGeomObject(node, C3DBaseObject::ToGeomObject(node->GetFinalObject()));
      break;
    default:
      break;
  }
}

void C3DRendererOpenGL2::FlushPatch(C3DSceneNode* node, C3DPatch* patch) {
  // A patch without a level of its own takes the 3D preferences' level.
  if (patch != nullptr && patch->GetLevel() == C3DPatch::kLevelNotSet)
    patch->SetLevel(int(C3DPatch::GetLevelPreference()));
  // A patch draws as its final (subdivided) mesh when it has one.
  C3DGeomObject* mesh = C3DBaseObject::ToGeomObject(node->GetFinalObject());
  // Without a polygon mesh as its final object, the patch gets no list.
  if (mesh != nullptr && mesh->GetKindOf() == OBJECT_KIND_POLYGON) DrawGeomObject(node, mesh, 0);
}

void C3DRendererOpenGL2::FlushCurve(C3DSceneNode* node, C3DCurve* curve) {
  C3DGeomObject* geometry = curve;
  // When BeginNode refuses, no list is open, so EndNode must not run either.
  if (geometry == nullptr || !BeginNode(node, geometry, 1)) return;
  if (auto* points = static_cast<C3DPointList*>(geometry->GetPointList())) {
    C3DMaterial* own = MaterialOf(curve->GetMaterialID());
    if (own == nullptr) own = MaterialOf(0);
    // In this view mode, points that are not selected are left out and the line joins those that
    // remain.
    const bool selectedOnly = (GetViewSettings().viewFlags & 0x2000) != 0;
    const bool closed = (curve->GetCurveFlags() & 0x1000) && curve->GetCurveType() == 0;
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < points->GetSize(); ++i) {
      const bool selected = ((*points)[i]->flags & 0x1) != 0;
      if (selectedOnly && !selected) continue;
      // GL allows a colour change between vertices, so a selected point takes the selection colour
      // inside the same line, and with smooth shading the colours blend along the segment.
      ApplyWireMaterial(selected ? &m_view->GetSelectionMaterial() : own);
      glVertex3fv(&(*points)[i]->x);
    }
    glEnd();
  }
  EndNode();
}

void C3DRendererOpenGL2::DrawGeomObject(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int) {
  if (geometry == nullptr || geometry->GetPointList() == nullptr || geometry->GetFaceList() == nullptr) return;
  C3DBaseObject* base = node->GetBaseObject();
  if (!((base != nullptr && base->IsOneFlagSet(kObjectWireOnly)) || geometry->IsOneFlagSet(kObjectWireOnly))) {
    if (GetViewSettings().viewFlags & GLVIEW_GOURAUD)
      DrawSmoothFaces(node, geometry);
    else
      DrawFlatFaces(node, geometry);
  }
  // Outlines are compiled in every view mode, so RenderScene can switch the wire overlay without a
  // flush.
  DrawWireFaces(node, geometry);
}

// Sets the working state for one list back to its start. Whatever a face compares itself with is
// reset here, so nothing carries over from the geometry before.
void C3DRendererOpenGL2::ResetRenderElement(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int flags) {
  m_scene = GetScene();
  m_node = node;
  m_geometry = geometry;
  // The low four bits hold the drawing mode, 1 for lines and 2 for faces; the flush flags sit
  // higher up.
  m_drawMode = flags & 0xF;
  // A copy for this node: BeginNode switches features off in it without touching the view's own
  // settings.
  m_workFlags = GetViewSettings().viewFlags;
  m_element.data = m_callbackData;
  m_element.node = node;
  m_element.geometry = geometry;
  m_element.faceIndex = m_element.corner = m_element.pointIndex = -1;
  m_element.material = nullptr;
  // No material has this value. The member is wider than an id, so -1 cannot be mistaken for the
  // id 0xFFFFFFFF.
  m_faceMaterial = -1;
  m_materialChanged = true;
  m_front = true;
  m_faceHasUV = m_lastUV = false;
  m_uvFaces = nullptr, m_uvPoints = nullptr;
  m_vcFaces = nullptr, m_vcPoints = nullptr;
  m_vcFactor = 0;
  m_faceHasVC = m_lastFaceHadVC = false;
  m_stipple = false;
  m_inPrimitive = false;
}

// Opens a run of triangles unless one is open. Most GL state changes are errors between glBegin
// and glEnd, so code that makes one closes the run with EndTriangles and opens it again
// afterwards.
void C3DRendererOpenGL2::BeginTriangles() {
  if (!m_inPrimitive) glBegin(GL_TRIANGLES);
  m_inPrimitive = true;
}

void C3DRendererOpenGL2::EndTriangles() {
  if (m_inPrimitive) glEnd();
  m_inPrimitive = false;
}

void C3DRendererOpenGL2::SetStipple(bool on) {
  if (on == m_stipple) return;
  // The run is opened again only if it was open, so EndNode can switch the stipple off without
  // starting a new primitive.
  const bool open = m_inPrimitive;
  EndTriangles();
  if (on)
    glEnable(GL_POLYGON_STIPPLE);
  else
    glDisable(GL_POLYGON_STIPPLE);
  m_stipple = on;
  if (open) BeginTriangles();
}

// Opens the list for one kind of drawing and settles culling and features for the geometry. A
// false answer means the callback refused it and no list is open. After true, EndNode must follow.
bool C3DRendererOpenGL2::BeginNode(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int f) {
  ResetRenderElement(node, geometry, f);
  // Each list carries its own material state.
  m_lastMaterial = -1;
  // Curves have their own kind whatever the flags say. For other geometry, 0x2 with the
  // transparent bit gives the transparent list, 0x2 alone the solid one, and anything else the
  // wire list.
  unsigned int kind = LIST_WIRE;
  if (geometry->GetKindOf() == OBJECT_KIND_CURVE)
    kind = LIST_CURVE;
  else if ((f & 0x2) && (f & kFlushTransparent))
    kind = LIST_TRANSPARENT;
  else if (f & 0x2)
    kind = LIST_SOLID;
  if (m_beginNode != nullptr) {
    _CallListType asked = _CallListType(kind);
    // Asked before the list is opened, and the callback may change the kind through its argument.
    if (!m_beginNode(this, &m_element, asked, m_callbackData)) return false;
    kind = unsigned(asked);
  }
  BeginCallList(geometry, kind);
  const unsigned long long flags = GetViewSettings().viewFlags;
  m_cullDefault = geometry->GetFaceMode() == C3DGeomObject::FACEMODE_SINGLE || (flags & GLVIEW_CULL_BACKFACES);
  SetCullMode(m_cullDefault, flags, true);
  // These two bits follow the GL culling state for SwitchFaceCulling, so they must agree with the
  // call just made.
  m_workFlags &= ~(kCullingOn | kCullingSwitched);
  if (m_cullDefault) m_workFlags |= kCullingOn;
  m_drawBackSeparately = false;
  auto* faces = static_cast<C3DFaceList*>(geometry->GetFaceList());
  if (!m_cullDefault && faces != nullptr) {
    CGeomInfo info(geometry);
    // Drawing the two sides apart pays when nothing is culled and the back has its own materials
    // or texture coordinates, as a single run of triangles can bind just one texture for both
    // sides.
    m_drawBackSeparately =
        faces->HasBackFaceMaterials() || faces->HasDifferentFrontAndBackUVChannel(&info, CMaterialMap::MAP_DIFFUSE);
  }
  const bool wire = m_drawMode == 1;
  CVCFaceList* vcFaces = nullptr;
  CVCPointList* vcPoints = nullptr;
  // Vertex colours are used for smooth faces alone, and only if the geometry has a first colour
  // channel; otherwise BeginFace need not look for one.
  if (wire || !(f & kFlushSmooth) || geometry->GetChannels() == nullptr ||
      geometry->GetChannels()->GetVCChannelByIndex(0, vcFaces, vcPoints) == nullptr)
    m_workFlags &= ~GLVIEW_VERTEX_COLORS;
  if (wire) m_workFlags &= ~GLVIEW_TEXTURE;
  if (wire) {
    // Lines take their colour from glColor, which lighting would ignore. EndNode turns lighting on
    // again under the same condition.
    if (flags & GLVIEWMODE_SOLID) glDisable(GL_LIGHTING);
  } else if (faces != nullptr) {
    // Left open across faces, so neighbours with the same material share one run. Lines are not
    // opened here, because DrawWireFaces starts a primitive for each outline.
    BeginTriangles();
  }
  return true;
}

// Closes what BeginNode opened. The state is restored before the list ends, so the restoring calls
// are part of it and the next list replayed starts from the view's own settings.
void C3DRendererOpenGL2::EndNode() {
  EndTriangles();
  SetStipple(false);
  const unsigned long long flags = GetViewSettings().viewFlags;
  if (m_drawMode == 1 && (flags & GLVIEWMODE_SOLID)) glEnable(GL_LIGHTING);
  if (m_geometry != nullptr &&
      (m_geometry->GetFaceMode() != C3DGeomObject::FACEMODE_DEFAULT || (m_workFlags & kCullingSwitched)))
    SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, flags, true);
  if (m_workFlags & GLVIEW_TEXTURE) glDisable(GL_TEXTURE_2D);
  EndCallList();
}

C3DMaterial* C3DRendererOpenGL2::MaterialOf(unsigned int id) const {
  C3DScene* scene = GetScene();
  return scene != nullptr ? scene->GetMaterialByID(id) : nullptr;
}

// Prepares the state for one side of a face: material, channels, culling and stipple. False means
// the face is not to be drawn. Material and channels are looked up again when the side or material
// changes, so runs of equal faces cost little.
bool C3DRendererOpenGL2::BeginFace(unsigned int i, bool front) {
  auto* faces = static_cast<C3DFaceList*>(m_geometry->GetFaceList());
  if (faces == nullptr || i >= faces->GetSize()) return false;
  const unsigned int faceFlags = faces->GetFaceFlags(i);
  if (faceFlags & 0x1) return false;
  unsigned int id = front ? faces->GetFaceMaterial(i) : faces->GetBackFaceMaterial(i, true);
  // Unknown ids draw as material 0; the face before's id is known.
  if (((long long)id != m_faceMaterial || front != m_front) && MaterialOf(id) == nullptr) id = 0;
  if (front != m_front || (long long)id != m_faceMaterial) {
    m_materialChanged = true;
    m_front = front;
    m_faceMaterial = id;
  }
  const bool wire = m_drawMode == 1;
  if ((m_workFlags & GLVIEW_TEXTURE) && m_materialChanged) {
    // Cleared first, so a material without this channel does not go on using the coordinates of
    // the one before.
    m_uvFaces = nullptr, m_uvPoints = nullptr;
    if (C3DMaterial* material = MaterialOf(id)) {
      CGeomInfo info(m_geometry);
      const unsigned int channel = material->GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, front);
      CUVWFaceList* uvFaces = nullptr;
      CUVWPointList* uvPoints = nullptr;
      if (channel != kNone && m_geometry->GetChannels() != nullptr &&
          m_geometry->GetChannels()->GetUVWChannelByID(channel, uvFaces, uvPoints) != nullptr)
        m_uvFaces = uvFaces, m_uvPoints = uvPoints;
    }
  }
  if ((m_workFlags & GLVIEW_VERTEX_COLORS) && m_materialChanged) {
    m_vcFaces = nullptr, m_vcPoints = nullptr;
    // The geometry's own vertex-colour channel first, else the material's.
    float factor = 0;
    unsigned int channel = m_geometry->GetGlobalVCChannel(factor);
    if (channel == kNone) {
      factor = 0;
      if (C3DMaterial* material = MaterialOf(id)) {
        CGeomInfo info(m_geometry);
        channel = material->GetVCChannelID(&info, m_scene != nullptr ? m_scene->GetCurrentTime() : 0, factor);
      }
    }
    CVCFaceList* vcFaces = nullptr;
    CVCPointList* vcPoints = nullptr;
    // A factor of 0 would mix in nothing, so such a channel counts as none.
    if (channel != kNone && factor != 0 && m_geometry->GetChannels() != nullptr &&
        m_geometry->GetChannels()->GetVCChannelByID(channel, vcFaces, vcPoints) != nullptr)
      m_vcFaces = vcFaces, m_vcPoints = vcPoints, m_vcFactor = factor;
  }
  m_faceHasVC = (m_workFlags & GLVIEW_VERTEX_COLORS) && m_vcFaces != nullptr && m_vcPoints != nullptr &&
                i < m_vcFaces->GetSize() && m_vcFaces->GetFaceSize(i) > 0 && !(m_vcFaces->GetFaceFlags(i) & 0x3);
  // A face after one drawn with its corner colours takes its material again.
  if (m_lastFaceHadVC && !m_faceHasVC) m_materialChanged = true;
  m_lastFaceHadVC = m_faceHasVC;
  m_faceHasUV = (m_workFlags & GLVIEW_TEXTURE) && m_uvFaces != nullptr && m_uvPoints != nullptr &&
                i < m_uvFaces->GetSize() && m_uvFaces->GetFaceSize(i) > 0 && !(m_uvFaces->GetFaceFlags(i) & 0x3);
  m_element.faceIndex = int(i);
  m_element.material = MaterialOf(id);
  // The face callback answers in bits: 0x4 leaves the face out, 0x10 draws it with no further
  // set-up here, 0x2 keeps the current material, 0x1 applies the face's own flags, and 0x40 draws
  // it stippled. Without a callback, 0x1 is taken.
  unsigned int r = 1;
  if (m_face != nullptr) r = unsigned(m_face(this, &m_element, m_callbackData));
  m_lastFaceResult = r;
  if (r & 0x4) return false;
  if (r & 0x10) return true;
  const unsigned long long viewFlags = GetViewSettings().viewFlags;
  if ((r & 0x1) && (faceFlags & 0x74)) {
    if (!(faceFlags & 0x40) && (viewFlags & 0x2000)) return false;
    // Faces with this flag appear as stippled ghosts when the view asks for it and are otherwise
    // left out; in the wire list they are always left out.
    if (faceFlags & 0x4) {
      if (wire || !(viewFlags & GLVIEW_GHOST_HIDDEN)) return false;
      r |= 0x40;
    }
  }
  if ((r & 0x1) && !wire) SwitchFaceCulling(faceFlags);
  if (m_faceHasVC) r |= 0x10;
  m_lastFaceResult = r;
  // Done before the material, and for every face, so that a plain face after a stippled one
  // switches the pattern off.
  if (!wire) SetStipple((r & 0x40) != 0);
  // The change flag stays set until a material has really been sent. A face that returns early, or
  // keeps the current material, leaves the change for the next one.
  if ((m_materialChanged || m_lastUV != m_faceHasUV) && !(r & 0x2)) {
    if (wire) {
      // All outlines use the view's wireframe material, whatever the material of their face.
      ApplyWireMaterial(&m_view->GetWireframeMaterial());
    } else if (m_workFlags & GLVIEW_TEXTURE) {
      ApplyTexturedMaterial();
    } else {
      EndTriangles();
      ApplyCurrentMaterial();
      BeginTriangles();
    }
    m_materialChanged = false;
    m_lastUV = m_faceHasUV;
  }
  return true;
}

// Applies a face's own culling flags and calls GL just where the state differs from the two
// working bits. In double-sided geometry, a single-sided face turns culling on and marks it; the
// next face without either flag goes back to the geometry's setting. With both flags set,
// single-sided wins.
void C3DRendererOpenGL2::SwitchFaceCulling(unsigned int faceFlags) {
  const bool culling = (m_workFlags & kCullingOn) != 0;
  const bool marked = (m_workFlags & kCullingSwitched) != 0;
  if ((faceFlags & kFaceSingleSided) && !culling) {
    // A single-sided face in double-sided geometry.
    EndTriangles();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    m_workFlags |= kCullingOn | kCullingSwitched;
    BeginTriangles();
  } else if ((faceFlags & kFaceDoubleSided) && culling && !(faceFlags & kFaceSingleSided)) {
    // A double-sided face in culled geometry.
    EndTriangles();
    glDisable(GL_CULL_FACE);
    m_workFlags = (m_workFlags & ~kCullingOn) | kCullingSwitched;
    BeginTriangles();
  } else if (marked && !(faceFlags & (kFaceSingleSided | kFaceDoubleSided))) {
    // Back to the geometry's own setting.
    EndTriangles();
    ApplyGeometryCulling();
    m_workFlags &= ~kCullingSwitched;
    BeginTriangles();
  }
}

void C3DRendererOpenGL2::ApplyGeometryCulling() {
  if (m_cullDefault) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    m_workFlags |= kCullingOn;
  } else {
    glDisable(GL_CULL_FACE);
    m_workFlags &= ~kCullingOn;
  }
}

void C3DRendererOpenGL2::DrawFlatFaces(C3DSceneNode* node, C3DGeomObject* geometry) { DrawFaces(node, geometry, false); }

void C3DRendererOpenGL2::DrawSmoothFaces(C3DSceneNode* node, C3DGeomObject* geometry) { DrawFaces(node, geometry, true); }

// The smooth normals of the geometry for this frame's settings: the point
// normals that follow the object's smoothing angle, with the user's normals
// first where the view shows them. Null for geometry without them.
CPointNormalChannel* C3DRendererOpenGL2::PrepareNormals(C3DGeomObject* geometry) {
  CPointNormalChannel* normals = geometry->GetPointNormalChannel();
  if (normals == nullptr) return nullptr;
  CSpecNormalChannel* spec = nullptr;
  if ((GetViewSettings().viewFlags & GLVIEW_SPEC_NORMALS) && geometry->GetChannels() != nullptr)
    spec = geometry->GetChannels()->GetSpecNormalChannel();
  CGeomInfo info(geometry);
  normals->PrepareSmoothing(&info, spec);
  return normals;
}

void C3DRendererOpenGL2::DrawFaces(C3DSceneNode* node, C3DGeomObject* geometry, bool smooth) {
  auto* faces = static_cast<C3DFaceList*>(geometry->GetFaceList());
  auto* points = static_cast<C3DPointList*>(geometry->GetPointList());
  const unsigned int count = faces->GetSize();
  CPointNormalChannel* normals = smooth ? PrepareNormals(geometry) : nullptr;
  // Polygons are cut into triangles in a working list over the geometry's
  // own points.
  C3DFaceList triangles;
  CGeomInfo cut(faces, points);
  cut.SetFaceList(faces, &triangles, 0);
  C3DFace polygon;
  // A second pass is for transparent faces, which go to a list of their own so that RenderScene
  // can draw them after the solid ones.
  const int passes = HasTransparentObjects() && !m_inFlushCallback ? 2 : 1;
  bool skipped = false;
  for (int pass = 0; pass < passes; ++pass) {
    // If the first pass put no face aside, no transparent list is needed.
    if (pass == 1 && !skipped) break;
    const unsigned int f = (smooth ? kFlushSmooth : 0) | (pass == 0 ? 0x2 : 0x2 | kFlushTransparent);
    if (!BeginNode(node, geometry, f)) return;
    for (int side = 0; side < (m_drawBackSeparately ? 2 : 1); ++side) {
      const bool front = side == 0;
      if (m_drawBackSeparately) {
        EndTriangles();
        glEnable(GL_CULL_FACE);
        // The front side is drawn with back faces culled and the back side with front faces
        // culled, so each pixel shows the material of the side it sees.
        glCullFace(front ? GL_BACK : GL_FRONT);
        BeginTriangles();
      }
      for (unsigned int i = 0; i < count; ++i) {
        if (passes == 2) {
          // The material of the side being drawn decides, so a face can have its front in the
          // solid list and its back in the transparent one.
          const unsigned int id = front ? faces->GetFaceMaterial(i) : faces->GetBackFaceMaterial(i, true);
          const bool transparent = HasTransparency(id);
          if (pass == 0 && transparent) {
            skipped = true;
            continue;
          }
          if (pass == 1 && !transparent) continue;
        }
        if (!BeginFace(i, front)) continue;
        int n = 0;
        const int* corners = faces->GetIndexes(i, n);
        if (n < 3 || !ValidCorners(*points, corners, n)) continue;
        float normal[3];
        FaceNormal(*points, corners, n, normal);
        if (!front) normal[0] = -normal[0], normal[1] = -normal[1], normal[2] = -normal[2];
        // Sent before the corners as the normal of the whole face. Flat shading uses it, and so
        // does a smooth face where no point normals are available.
        glNormal3fv(normal);
        int uvCount = 0, vcCount = 0;
        const int* uv = m_faceHasUV ? m_uvFaces->GetIndexes(i, uvCount) : nullptr;
        // Channel faces run parallel to the geometry's. One with another number of corners cannot
        // be matched corner by corner and is ignored.
        if (uvCount != n) uv = nullptr;
        const int* vc = m_faceHasVC ? m_vcFaces->GetIndexes(i, vcCount) : nullptr;
        if (vcCount != n) vc = nullptr;
        // The triangles as ranks of the face's corners.
        m_ranks.clear();
        if (n == 3) {
          m_ranks = {0, 1, 2};
        } else {
          faces->GetFace(i, polygon);
          const int written = polygon.Triangulate(&cut, int(i), -1);
          for (int t = 0; t < written && unsigned(t) < triangles.GetSize(); ++t) {
            int m = 0;
            const int* tri = triangles.GetIndexes(unsigned(t), m);
            if (m != 3) continue;
            // Triangulation gives point indices, but coordinates, colours and normals are stored
            // by corner, so each point is turned back into its place in the face. With corners 7,
            // 3, 9, 4, the triangle 7, 9, 4 becomes 0, 2, 3. A point not found gives n and is
            // dropped below.
            for (int k = 0; k < 3; ++k) m_ranks.push_back(int(std::find(corners, corners + n, tri[k]) - corners));
          }
        }
        for (const int c : m_ranks) {
          if (c < 0 || c >= n) continue;
          if (uv != nullptr && uv[c] >= 0 && uv[c] < m_uvPoints->GetSize()) {
            const auto* p = static_cast<const CUVWPoint*>((*m_uvPoints)[uv[c]]);
            glTexCoord2f(p->u, p->v);
          }
          if (vc != nullptr && vc[c] >= 0 && vc[c] < m_vcPoints->GetSize()) {
            m_element.color = static_cast<const CVCPoint*>((*m_vcPoints)[vc[c]])->color;
          }
          if (vc != nullptr || (m_lastFaceResult & 0x10)) {
            m_corner = c, m_pointIndex = corners[c];
            m_element.corner = c, m_element.pointIndex = corners[c];
            // GL accepts material changes between vertices, so the run of triangles stays open
            // while colours vary from corner to corner.
            ApplyVertexMaterial();
          }
          if (normals != nullptr) {
            // A triangle's corners are asked for by position; those of a larger polygon by point
            // index.
            const C3DTVector<float>* v = n == 3 ? normals->GetSmoothNormalByCorner(int(i), c)
                                                : normals->GetSmoothNormalByIndex(int(i), corners[c]);
            if (v != nullptr) {
              if (front)
                glNormal3f(v->x, v->y, v->z);
              else
                glNormal3f(-v->x, -v->y, -v->z);
            }
          }
          // Has to come last: glVertex takes the texture coordinate, material and normal that are
          // current at the call.
          glVertex3fv(&(*points)[corners[c]]->x);
        }
      }
    }
    EndNode();
  }
}

void C3DRendererOpenGL2::DrawWireFaces(C3DSceneNode* node, C3DGeomObject* geometry) {
  if (!BeginNode(node, geometry, 1)) return;
  auto* faces = static_cast<C3DFaceList*>(geometry->GetFaceList());
  auto* points = static_cast<C3DPointList*>(geometry->GetPointList());
  for (unsigned int i = 0; i < faces->GetSize(); ++i) {
    if (!BeginFace(i, true)) continue;
    int n = 0;
    const int* corners = faces->GetIndexes(i, n);
    if (n < 3 || !ValidCorners(*points, corners, n)) continue;
    // The outline follows the face's own corners, so the diagonals that cut a polygon into
    // triangles do not show.
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < n; ++k) glVertex3fv(&(*points)[corners[k]]->x);
    glEnd();
  }
  EndNode();
}

// ---------------------------------------------------------------------------
// Materials

void C3DRendererOpenGL2::ApplyMaterial(C3DMaterial* material, bool force) {
  if (material == nullptr) return;
  // A material already in force is not sent again. Force is for callers that need it sent whatever
  // m_lastMaterial says.
  if (!force && (long long)material->GetMaterialID() == m_lastMaterial) return;
  const int t = GetScene() != nullptr ? GetScene()->GetCurrentTime() : 0;
  const float alpha = 1.0f - material->GetTransparencyFactor(t);
  float ambient[4], diffuse[4], specular[4];
  ColorOf(material->GetAmbientColor(t, true), alpha, ambient);
  ColorOf(material->GetDiffuseColor(t, true), alpha, diffuse);
  ColorOf(material->GetSpecularColor(t), 1.0f, specular);
  const float emission[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  // The factor is held between 0.2 and 0.7, which gives exponents from 25.6 to 89.6, inside the 0
  // to 128 that GL accepts.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material->GetSpecularFactor(t), 0.2f, 0.7f) * 128.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  m_lastMaterial = material->GetMaterialID();
}

void C3DRendererOpenGL2::ApplyCurrentMaterial() {
  // The value -1, for no face yet, becomes 0, and an unknown id also falls back to material 0.
  C3DMaterial* material = MaterialOf(unsigned(std::max(0ll, m_faceMaterial)));
  if (material == nullptr) material = MaterialOf(0);
  ApplyMaterial(material, false);
}

void C3DRendererOpenGL2::ApplyWireMaterial(C3DMaterial* material) {
  if (material == nullptr || (long long)material->GetMaterialID() == m_lastMaterial) return;
  const int t = GetScene() != nullptr ? GetScene()->GetCurrentTime() : 0;
  float colour[4];
  ColorOf(material->GetDiffuseColor(t, true), 1.0f - material->GetTransparencyFactor(t), colour);
  // Lines are unlit, so the diffuse colour goes straight to glColor. The method shares
  // m_lastMaterial with ApplyMaterial; the reset in BeginNode keeps a material sent one way from
  // counting as sent the other way.
  glColor4fv(colour);
  m_lastMaterial = material->GetMaterialID();
}

void C3DRendererOpenGL2::ApplyVertexMaterial() {
  // The point callback answers 1 when it has set the material itself, 2 for the selection material
  // and 3 to use the element's colour outright. Otherwise the corner colour is mixed in, or the
  // face's material is used.
  const int answer = m_pointMaterial != nullptr ? m_pointMaterial(this, &m_element, m_callbackData) : 0;
  if (answer == 1) return;
  if (answer == 2) {
    ApplyMaterial(&m_view->GetSelectionMaterial(), true);
    return;
  }
  C3DMaterial* material = MaterialOf(unsigned(std::max(0ll, m_faceMaterial)));
  if (material == nullptr) return;
  const int t = m_scene != nullptr ? m_scene->GetCurrentTime() : 0;
  const CRGBColor& c = m_element.color;
  float ambient[4], diffuse[4];
  if (answer == 3) {
    ColorOf(c, c.a / 255.0f, ambient);
    ColorOf(c, c.a / 255.0f, diffuse);
  } else if (m_faceHasVC) {
    // The corner's colour mixed into the diffuse colour by the material's
    // factor and the colour's own alpha.
    const float alpha = 1.0f - material->GetTransparencyFactor(t);
    ColorOf(material->GetAmbientColor(t, true), alpha, ambient);
    ColorOf(material->GetDiffuseColor(t, true), alpha, diffuse);
    // With a factor of 0.5, a full alpha of 255 and a corner component of 255, k is 0.5 and a
    // diffuse 0.2 becomes 0.2 * 0.5 + 1 * 0.5 = 0.6.
    const float k = m_vcFactor * (c.a / 255.0f);
    diffuse[0] = diffuse[0] * (1 - k) + c.r / 255.0f * k;
    diffuse[1] = diffuse[1] * (1 - k) + c.g / 255.0f * k;
    diffuse[2] = diffuse[2] * (1 - k) + c.b / 255.0f * k;
  } else {
    // For a face without colours this sends its material, or nothing if that is still in force.
    ApplyCurrentMaterial();
    return;
  }
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  m_lastMaterial = -1;  // the material's own colours are due again after
}

void C3DRendererOpenGL2::ApplyTexturedMaterial() {
  if (!(m_workFlags & GLVIEW_TEXTURE)) return;
  if (!m_materialChanged && m_lastUV == m_faceHasUV) return;
  // Binding a texture and enabling texturing are not allowed between glBegin and glEnd.
  EndTriangles();
  ApplyCurrentMaterial();
  C3DMaterial* material = MaterialOf(unsigned(std::max(0ll, m_faceMaterial)));
  const unsigned int texture =
      material != nullptr ? FindGLObject(material->GetMaterialID(), GLOBJECT_TEXTURE) : kNone;
  const int t = GetScene() != nullptr ? GetScene()->GetCurrentTime() : 0;
  if (material != nullptr) {
    const float transparency = material->GetTransparencyFactor(t);
    float diffuse[4];
    if (m_faceHasUV && texture != kNone) {
      if (material->IsOneFlagSet(2)) {
        // GL by default multiplies the texture by the lit colour, so white shows the image in its
        // own colours.
        diffuse[0] = diffuse[1] = diffuse[2] = diffuse[3] = 1.0f;
      } else {
        CRGBColor c = material->GetDiffuseColor(t, true);
        c.SetLuminance(1.0f);
        ColorOf(c, 1.0f - transparency, diffuse);
      }
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture);
      glMatrixMode(GL_TEXTURE);
      glLoadIdentity();
      // The rest of the renderer expects the modelview matrix to be the current one.
      glMatrixMode(GL_MODELVIEW);
    } else {
      // ApplyCurrentMaterial sends nothing for a material already in force, so the diffuse colour
      // that a textured face of it changed is put back here.
      ColorOf(material->GetDiffuseColor(t, true), 1.0f - transparency, diffuse);
      glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
      glDisable(GL_TEXTURE_2D);
    }
  }
  BeginTriangles();
  m_lastUV = m_faceHasUV;
  m_materialChanged = false;
}

// ---------------------------------------------------------------------------
// Textures

unsigned int C3DRendererOpenGL2::LoadTexture(C3DMaterial* material, CMaterialMap::MapType mode) {
  // The diffuse map, type 1, is the only one loaded; other types give no texture.
  if (material == nullptr || int(mode) != 1) return kNone;
  CMaterialMap* map = material->GetDiffuseMaps();
  if (map == nullptr) return kNone;
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (GetViewSettings().viewFlags & GLVIEW_LOWRES_TEXTURES)
    limit = std::min(limit, RoundToTextureSize(RenderProfileInt(L"lowres", 2048)));
  Bitmap* bitmap = map->GetBitmap(unsigned(limit), true);
  if (bitmap == nullptr) return kNone;
  unsigned int name = kNone;
  // Materials with the same bitmap share one texture name, which is why InitMaterialMapping counts
  // the uses of each name.
  if (m_textureCache.Find(bitmap, name)) return name;
  const BitmapType type = bitmap->GetType();
  if (type != BITMAP_RGB && type != BITMAP_RGBA) return kNone;
  const CXSize size = TextureUploadSize(bitmap->GetWidth(), bitmap->GetHeight(), limit);
  if (size.cx <= 0 || size.cy <= 0) return kNone;
  const int channels = type == BITMAP_RGBA ? 4 : 3;
  const std::vector<unsigned char> pixels = ScaleImage(*bitmap, channels, size.cx, size.cy);
  // Alpha is kept for four-component images unless the profile sets alphacut to 0 or the map
  // carries flag 4. If it is not kept, the pixels still have four components, but the internal
  // format GL_RGB drops the last.
  const bool alpha = channels == 4 && RenderProfileInt(L"alphacut", 1) != 0 && !map->IsFlagSet(4);
  if (alpha)
    m_alphaTextures.Insert(material->GetMaterialID());
  else
    m_alphaTextures.Remove(material->GetMaterialID());
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA : GL_RGB, size.cx, size.cy, 0, channels == 4 ? GL_RGBA : GL_RGB,
               GL_UNSIGNED_BYTE, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const GLint filter = (GetViewSettings().viewFlags & GLVIEW_LINEAR_TEXTURES) ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // No smaller levels are uploaded, and GL's default minifying filter needs them: without this
  // call the texture would be incomplete and would not be drawn.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  m_textureCache.Insert(bitmap, name);
  return name;
}

void C3DRendererOpenGL2::DropMaterialTexture(unsigned int materialId) {
  const auto found = m_objects.find(GLKey(materialId, GetGLContext(), GLOBJECT_TEXTURE));
  if (found == m_objects.end()) return;
  const unsigned int name = found->second.name;
  unsigned int uses = 0;
  // If the name has no count, uses stays 0 and the texture is treated as having one last user.
  m_textureUses.Find(name, uses);
  if (uses <= 1) {
    glDeleteTextures(1, &name);
    m_textureUses.Remove(name);
    Bitmap* bitmap = nullptr;
    unsigned int cached = 0;
    // The cache is keyed by bitmap, so the entry is found by walking it for the name. It is
    // removed after the walk, so that the walk's position is not disturbed.
    for (unsigned int pos = m_textureCache.GetFirst(); pos != kHashEndPosition;) {
      Bitmap* key = nullptr;
      m_textureCache.GetNext(pos, key, cached);
      if (cached == name) bitmap = key;
    }
    if (bitmap != nullptr) m_textureCache.Remove(bitmap);
  } else {
    // Other materials still use the texture; this one just gives up its share.
    m_textureUses.Insert(name, uses - 1);
  }
  m_objects.erase(found);
}

void C3DRendererOpenGL2::InitMaterialMapping(unsigned int materialId, UpdateMappingMode mode) {
  if (int(mode) == 2) return;
  // A material mapped again gives up its texture first, so that no texture
  // or count is left behind.
  DropMaterialTexture(materialId);
  C3DMaterial* material = MaterialOf(materialId);
  if (material == nullptr || material->GetDiffuseMaps() == nullptr) return;
  const unsigned int name = LoadTexture(material, CMaterialMap::MapType(1));
  if (name == kNone) return;
  m_objects[GLKey(materialId, GetGLContext(), GLOBJECT_TEXTURE)] = GLObject{name, 1};
  unsigned int uses = 0;
  m_textureUses.Find(name, uses);
  // When two materials share a bitmap the count reaches 2. Dropping the first lowers it to 1, and
  // dropping the second deletes the texture.
  m_textureUses.Insert(name, uses + 1);
  // Without this flag DestroyMapping would return early and leave the textures in GL.
  m_texturesMapped = true;
}

// ---------------------------------------------------------------------------
// Coverage mask

Bitmap* C3DRendererOpenGL2::CreateBitmapFromScene(Bitmap* bitmap, BitmapType mode, NTBitmap*) {
  // Only a four-component bitmap has room for the mask; others are handed back as they came.
  if (bitmap == nullptr || mode != BITMAP_RGBA) return bitmap;
  const unsigned long long flags = GetViewSettings().viewFlags;
  // The transparency of the scene as it is now: a material may have changed
  // since the last flush.
  if ((flags & GLVIEWMODE_SOLID) && (flags & GLVIEW_TRANSPARENCY)) RebuildTransparency();
  if (HasTransparentObjects() && (flags & GLVIEWMODE_SOLID) && (flags & GLVIEW_TRANSPARENCY)) {
    // Draws the scene again into the depth buffer, without clearing and with transparency off, so
    // that see-through surfaces are drawn like solid ones for the mask. The colours of the picture
    // are not touched.
    ForceChangeViewSettings((flags | GLVIEW_NO_CLEAR | GLVIEW_DEPTH_ONLY) & ~GLVIEW_TRANSPARENCY);
    try {
      RenderScene(false, nullptr);
    } catch (...) {
      // The forced flags must not outlive this method, even when rendering throws.
      ForceChangeViewSettings(flags);
      throw;
    }
    ForceChangeViewSettings(flags);
  }
  const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
  std::vector<float> depth;
  try {
    depth.resize(size_t(width) * height);
  } catch (const std::bad_alloc&) {
    // Without memory for the depths the bitmap goes back with its alpha bytes unchanged.
    return bitmap;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  for (int y = 0; y < height; ++y) {
    // GL returns the bottom row first, so row 0 goes to the bitmap's last line.
    auto* line = static_cast<unsigned char*>(bitmap->GetLine(height - 1 - y));
    // The buffer is cleared to 1.0, so a depth of exactly 1.0 means nothing was drawn there. Such
    // background pixels get 0xFF in the fourth byte and covered ones get 0.
    for (int x = 0; x < width; ++x) line[x * 4 + 3] = depth[size_t(y) * width + x] == 1.0f ? 0xFF : 0;
  }
  return bitmap;
}
