/*
 * Draws a scene through a table of layers and a table of shaders, and keeps the GL textures of its
 * materials. InitGLContext fills both tables with defaults, and the Enable switches attach
 * replacements and their offscreen targets. FlushScene passes changed objects to the layers,
 * triangulated where a layer needs it, and RenderScene then runs the layers in a fixed order:
 * shadow, mirror and floor, geometry, effects, lines and text. Picking uses the same path with the
 * selection shader and reads an id back from a pixel. GL calls need the view's context, hence the
 * CGLActivate objects at many entry points.
 */
#include "3dqorl/render/renderer_gl3.h"

#include "platform/gl/gl_functions.h"
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/face_selection.h"
#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/layer_base.h"
#include "3dqorl/render/layer_geom.h"
#include "3dqorl/render/layer_grid.h"
#include "3dqorl/render/layer_normal.h"
#include "3dqorl/render/layer_mirror.h"
#include "3dqorl/render/layer_overlay.h"
#include "3dqorl/render/layer_postfx.h"
#include "3dqorl/render/layer_text.h"
#include "3dqorl/render/light_manager.h"
#include "3dqorl/render/render_target.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "qorltools/runtime/math_constants.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/services/app_profile.h"

namespace {

// The renderer's own mark on objects and nodes whose display data is out of
// date.
constexpr unsigned int kRendererInvalid = 2048;
// One of these bits is enough for InitViewFromViewFlag to turn on depth testing and for
// RenderScene to draw the geometry layers.
constexpr unsigned long long kGeometryModes = 0xE;
// Either bit makes RenderScene draw the wireframe layer over the geometry.
constexpr unsigned long long kWireModes = (unsigned long long)GLVIEWMODE_WIREFRAME | GLVIEW_WIRE_OVERLAY;
// Together with GLVIEW_TEXTURE, makes RenderScene load the checker texture.
constexpr unsigned long long kUVChecker = 0x200000000ull;
// SetCullMode records the culling state in this bit of the flags it returns.
constexpr unsigned long long kCullingBit = 0x100000000000000ull;
// Smooth shading, and the normal-map and matcap modes, which shade from
// the smoothed normals too.
constexpr unsigned long long kSmoothNormalFlags =
    static_cast<unsigned long long>(GLVIEW_GOURAUD) | GLVIEWMODE_NORMALMAP | GLVIEWMODE_MATCAP;
// While this drawing flag is set, RenderScene leaves out text, overlays and the caption.
constexpr unsigned int kOffscreenDrawing = 0x1000000;
constexpr int kMaxTextureSide = 8192;

// The view caption's texts.
constexpr unsigned int IDS_FREE_MODE = 9275;
constexpr unsigned int IDS_ORBITAL_MODE = 9333;

// GetCaption fills the %s with the letter of the orbit axis, so a translation has to keep it.
const XStringResource kRendererStrings[] = {
    {IDS_FREE_MODE, L"Free mode", nullptr},
    {IDS_ORBITAL_MODE, L"Orbital Mode (%s-UP)", nullptr},
};

// Only the address of this variable is used, as the key under which the strings are registered.
char g_rendererStringsModule;

// The lambda runs during static initialisation; the bool exists only to give it a place to run.
[[maybe_unused]] const bool g_rendererStringsRegistered = [] {
  xRegisterStringTable(&g_rendererStringsModule, kRendererStrings,
                       sizeof kRendererStrings / sizeof kRendererStrings[0]);
  return true;
}();

// Shared by the whole process. InitGLContext consults a factory only for a slot that has no
// built-in default, so setting one affects contexts initialised afterwards.
C3DRendererOpenGL3::LayerFactory g_layerFactories[C3DRendererOpenGL3::GL3_LAYER_COUNT] = {};

int ProfileInt(const wchar_t* entry, int def) {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? int(profile->GetProfileInt(L"Render", entry, def)) : def;
}

void ClearWithBackground(const CRGBColor& c) {
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Index 2 is the width and 3 the height of the viewport current in GL, so a context has to be
// current.
int Viewport(int which) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  return viewport[which];
}

}  // namespace

C3DRendererOpenGL3::C3DRendererOpenGL3(C3DView* view) : C3DRendererBase(view) { m_triangulated.reserve(1000); }

// Frees only the checker texture and the cached copies. Layers, shaders and targets are freed by
// DeleteGLContext, which therefore has to run first.
C3DRendererOpenGL3::~C3DRendererOpenGL3() {
  if (m_uvChecker.id != kNoTexture) UnLoadExternalGLTexture(m_uvChecker);
  ReleaseTriangulated();
}

// ---------------------------------------------------------------------------
// Context

void C3DRendererOpenGL3::InitGLContext() {
  // Rows are packed without padding. A row of 5 RGB pixels takes 15 bytes, where GL's default
  // alignment of 4 would expect 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glClearDepth(1.0);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  GLubyte stipple[128];
  // Even rows hold 11001100 and odd rows 00110011, which gives a checker pattern two pixels wide;
  // 32 rows of 4 bytes fill the 128 bytes GL reads.
  for (int row = 0; row < 32; ++row)
    for (int k = 0; k < 4; ++k) stipple[row * 4 + k] = (row & 1) == 0 ? 0xCC : 0x33;
  glPolygonStipple(stipple);
  glLineStipple(1, 0xCCCC);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
  // The four default shaders are made and deleted together, so testing one slot is enough. The
  // layers below follow the same scheme, which lets the function run again without making the
  // defaults twice.
  if (m_defaultShaders[GL3_SHADER_PHONG] == nullptr) {
    m_defaultShaders[GL3_SHADER_PHONG] = new C3DShader(CXTString<wchar_t>(L"phong"));
    m_defaultShaders[GL3_SHADER_WIREFRAME] = new C3DShader(CXTString<wchar_t>(L"wireframe"));
    m_defaultShaders[GL3_SHADER_NORMALMAP] = new C3DShader(CXTString<wchar_t>(L"normalMap"));
    m_defaultShaders[GL3_SHADER_SELECTION] = new C3DShader(CXTString<wchar_t>(L"selection"));
  }
  // Active slots start out equal to their defaults. That equality is what AttachShader and
  // AttachLayer take as a free slot.
  for (int k = 0; k < GL3_SHADER_COUNT; ++k) m_shaders[k] = m_defaultShaders[k];
  if (m_defaultLayers[GL3_LAYER_GEOM] == nullptr) {
    m_defaultLayers[GL3_LAYER_GEOM] = new C3DLayerGeom(this, false);
    m_defaultLayers[GL3_LAYER_GEOM_TRANSPARENT] = new C3DLayerGeom(this, true);
    m_defaultLayers[GL3_LAYER_GRID] = new C3DLayerGrid(this);
    m_defaultLayers[GL3_LAYER_GIZMO] = new C3DLayerGizmo(this);
    m_defaultLayers[GL3_LAYER_NORMAL] = new C3DLayerNormal(this);
    m_defaultLayers[GL3_LAYER_WIREFRAME] = new C3DLayerWireFrame(this);
    m_defaultLayers[GL3_LAYER_POSTFX] = new C3DLayerPostFx(this);
    m_defaultLayers[GL3_LAYER_CURVE] = new C3DLayerCurve(this);
    m_defaultLayers[GL3_LAYER_TRANSFORM] = new C3DLayerTransform(this);
    m_defaultLayers[GL3_LAYER_BOUNDING_BOX] = new C3DLayerBoundingBox(this);
    m_defaultLayers[GL3_LAYER_TRANSFORM_SCENE] = new C3DLayerTransform(this);
    m_defaultLayers[GL3_LAYER_TEXT] = new C3DLayerText(this);
    // Runs after the built-in layers are in place, so a factory fills only a slot that is still
    // empty.
    for (int k = 0; k < GL3_LAYER_COUNT; ++k)
      if (m_defaultLayers[k] == nullptr && g_layerFactories[k] != nullptr) m_defaultLayers[k] = g_layerFactories[k](this);
  }
  for (int k = 0; k < GL3_LAYER_COUNT; ++k) m_layers[k] = m_defaultLayers[k];
}

void C3DRendererOpenGL3::DeleteGLContext() {
  for (int k = 0; k < GL3_LAYER_COUNT; ++k) {
    // A layer that differs from the default was attached later and is deleted on its own; when
    // both pointers are equal, only the default is deleted, so nothing is freed twice.
    if (m_layers[k] != m_defaultLayers[k]) {
      m_layers[k]->Release();
      delete m_layers[k];
    }
    if (m_defaultLayers[k] != nullptr) m_defaultLayers[k]->Release();
    delete m_defaultLayers[k];
    m_layers[k] = m_defaultLayers[k] = nullptr;
  }
  for (int k = 0; k < GL3_SHADER_COUNT; ++k) {
    // Deletes an attached shader and, for the two effect slots, its target. On a slot holding its
    // default it does nothing, and the default is deleted on the next line.
    DetachShader(GL3_SHADER(k), true);
    delete m_defaultShaders[k];
    m_shaders[k] = m_defaultShaders[k] = nullptr;
  }
  delete m_shadowTarget;
  delete m_mirrorTarget;
  delete m_postFxTarget;
  delete m_postFxTarget2;
  m_shadowTarget = m_mirrorTarget = m_postFxTarget = m_postFxTarget2 = nullptr;
  // Has to be reset with the shaders and targets: with a switch left on, a later Enable call with
  // true would return early and attach nothing.
  m_shadow = m_mirror = m_matcap = m_postFx = false;
}

// ---------------------------------------------------------------------------
// Slots

void C3DRendererOpenGL3::SetDefaultLayerFactory(GL3_LAYER slot, LayerFactory factory) {
  if (InRange(slot, GL3_LAYER_COUNT)) g_layerFactories[slot] = factory;
}

// Attachments do not stack: a slot accepts a layer only while it holds its default. On success
// DeleteGLContext will delete the layer; on failure it is deleted here only if deleteOnFailure is
// set, otherwise it stays with the caller.
bool C3DRendererOpenGL3::AttachLayer(GL3_LAYER slot, C3DLayerBase* layer, bool redraw, bool deleteOnFailure) {
  if (!InRange(slot, GL3_LAYER_COUNT) || m_layers[slot] != m_defaultLayers[slot]) {
    if (deleteOnFailure) delete layer;
    return false;
  }
  m_layers[slot] = layer;
  if (redraw && m_view != nullptr) m_view->UpdateView(GLUPDATE_FLUSH_CHANGED);
  return true;
}

// Puts the default back, which may be null. The layer is released in either case, but without
// deleteLayer the caller has to delete it.
bool C3DRendererOpenGL3::DetachLayer(GL3_LAYER slot, bool deleteLayer, bool redraw) {
  if (!InRange(slot, GL3_LAYER_COUNT) || m_layers[slot] == m_defaultLayers[slot]) return false;
  C3DLayerBase* layer = m_layers[slot];
  m_layers[slot] = m_defaultLayers[slot];
  if (layer != nullptr) {
    layer->Release();
    if (deleteLayer) delete layer;
  }
  if (redraw && m_view != nullptr) m_view->UpdateView(GLUPDATE_FLUSH_CHANGED);
  return true;
}

// Takes its size from the current viewport, so the view's context has to be current; RenderScene
// resizes the targets later.
CRenderTargetBuffer* C3DRendererOpenGL3::MakeTarget() {
  return new CRenderTargetBuffer(Viewport(2), Viewport(3), true, GL_RGB32F);
}

bool C3DRendererOpenGL3::AttachShader(GL3_SHADER slot, C3DShader* shader, bool deleteOnFailure) {
  if (!InRange(slot, GL3_SHADER_COUNT) || m_shaders[slot] != m_defaultShaders[slot]) {
    if (deleteOnFailure) delete shader;
    return false;
  }
  m_shaders[slot] = shader;
  CGLActivate active(m_view);
  // An effect shader needs the scene as a texture. The existence of this target is what makes
  // RenderScene draw into it instead of the window.
  if (slot == GL3_SHADER_POSTFX && m_postFxTarget == nullptr) m_postFxTarget = MakeTarget();
  if (slot == GL3_SHADER_POSTFX2 && m_postFxTarget2 == nullptr) m_postFxTarget2 = MakeTarget();
  return true;
}

// Returns false when the slot already holds its default, so calling it twice does no harm. Without
// deleteShader the caller takes the shader back.
bool C3DRendererOpenGL3::DetachShader(GL3_SHADER slot, bool deleteShader) {
  if (!InRange(slot, GL3_SHADER_COUNT) || m_shaders[slot] == m_defaultShaders[slot]) return false;
  CGLActivate active(m_view);
  if (deleteShader) delete m_shaders[slot];
  m_shaders[slot] = m_defaultShaders[slot];
  // Only the two effect slots have a target tied to their shader; other slots give null and skip
  // the release.
  CRenderTargetBuffer** target =
      slot == GL3_SHADER_POSTFX ? &m_postFxTarget : slot == GL3_SHADER_POSTFX2 ? &m_postFxTarget2 : nullptr;
  if (target != nullptr) {
    delete *target;
    *target = nullptr;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Switches

void C3DRendererOpenGL3::RemoveFloorLayer() {
  // Shadow and mirror share the floor layer, so the Enable functions call this only when the other
  // switch is off.
  if (m_layers[GL3_LAYER_FLOOR] != m_defaultLayers[GL3_LAYER_FLOOR]) DetachLayer(GL3_LAYER_FLOOR, true, false);
}

void C3DRendererOpenGL3::EnableShadow(bool on) {
  if (on == m_shadow) return;
  CGLActivate active(m_view);
  if (on) {
    if (m_shadowTarget == nullptr) m_shadowTarget = MakeTarget();
    AttachShader(GL3_SHADER_SHADOW, new C3DShader(CXTString<wchar_t>(L"shadow")), true);
    // If the mirror is already on, the floor slot is taken: AttachLayer refuses and deletes this
    // new layer, and the existing floor serves both.
    AttachLayer(GL3_LAYER_FLOOR, new C3DLayerMirror(this), false, true);
  } else {
    // The floor stays while the mirror still needs it.
    if (!m_mirror) RemoveFloorLayer();
    DetachShader(GL3_SHADER_SHADOW, true);
    delete m_shadowTarget;
    m_shadowTarget = nullptr;
  }
  m_shadow = on;
}

// Works like EnableShadow with the roles exchanged, sharing the one floor layer.
void C3DRendererOpenGL3::EnableMirror(bool on) {
  if (on == m_mirror) return;
  CGLActivate active(m_view);
  if (on) {
    if (m_mirrorTarget == nullptr) m_mirrorTarget = MakeTarget();
    AttachLayer(GL3_LAYER_FLOOR, new C3DLayerMirror(this), false, true);
    AttachShader(GL3_SHADER_MIRROR, new C3DShader(CXTString<wchar_t>(L"mirror")), true);
  } else {
    if (!m_shadow) RemoveFloorLayer();
    DetachShader(GL3_SHADER_MIRROR, true);
    delete m_mirrorTarget;
    m_mirrorTarget = nullptr;
  }
  m_mirror = on;
}

void C3DRendererOpenGL3::EnableMapCap(bool on, const wchar_t* image) {
  // The state alone is compared, so another image is taken up only after switching off and on
  // again.
  if (on == m_matcap) return;
  CGLActivate active(m_view);
  if (on)
    AttachShader(GL3_SHADER_MATCAP,
                 new C3DMatCapsShader(this, CXTString<wchar_t>(L"matCaps"), CXTString<wchar_t>(image)), true);
  else
    DetachShader(GL3_SHADER_MATCAP, true);
  m_matcap = on;
}

// Attaching the shader also creates the effect target and detaching deletes it, so no target is
// handled here. As with the matcap, another program needs switching off first.
void C3DRendererOpenGL3::EnablePostFx(bool on, const wchar_t* program) {
  if (on == m_postFx) return;
  CGLActivate active(m_view);
  if (on)
    AttachShader(GL3_SHADER_POSTFX, new C3DShader(CXTString<wchar_t>(program)), true);
  else
    DetachShader(GL3_SHADER_POSTFX, true);
  m_postFx = on;
}

// ---------------------------------------------------------------------------
// View state

unsigned long long C3DRendererOpenGL3::SetCullMode(bool enable, unsigned long long flags, bool back) {
  // With back set, back faces are dropped, otherwise front faces. The caller gets its flags back
  // with the culling bit matching the GL state; RenderScene passes 0 and ignores the result.
  if (enable) {
    glEnable(GL_CULL_FACE);
    glCullFace(back ? GL_BACK : GL_FRONT);
    return flags | kCullingBit;
  }
  glDisable(GL_CULL_FACE);
  return flags & ~kCullingBit;
}

unsigned long long C3DRendererOpenGL3::AdjustViewFlags(unsigned long long flags, unsigned long long previous,
                                                       bool& reflush) {
  switch (flags & GLVIEW_MODE_MASK) {
    case GLVIEWMODE_WIREFRAME:
      flags = (flags & ~0x601E0000ull) | 0x2000000ull;
      break;
    case GLVIEWMODE_NORMALMAP:
      flags &= ~0x600A0000ull;
      break;
    case GLVIEWMODE_MATCAP:
      flags &= ~0x80000ull;
      break;
    default:
      break;
  }
  // The comparison comes after the mode has cleared its bits, so a cleared bit counts as a change:
  // if previous holds 0x20000 and wireframe mode removes it from flags, the XOR leaves 0x20000 and
  // a flush is asked for. reflush is only ever set to true here, so the caller has to initialise
  // it.
  if (((previous ^ flags) & 0xE0000ull) != 0) reflush = true;
  return flags;
}

void C3DRendererOpenGL3::InitViewFromViewFlag(bool alphaToCoverage) {
  BeginViewFromViewFlag(alphaToCoverage);
  glDisable(GL_LIGHTING);
  const unsigned long long flags = m_view->GetViewFlags();
  if (flags & kGeometryModes) {
    m_depthTest = true;
    glEnable(GL_DEPTH_TEST);
    SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, flags, true);
    glShadeModel((flags & kSmoothNormalFlags) ? GL_SMOOTH : GL_FLAT);
  } else {
    m_depthTest = false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glShadeModel(GL_FLAT);
  }
}

// Positive units pull surfaces towards the viewer, negative ones push them away: -2 becomes an
// offset of +2, so lines drawn later at the same depth win over the surface. The old value is
// returned so that callers can restore it.
int C3DRendererOpenGL3::SetObjectOffset(int units) {
  const int previous = m_objectOffset;
  m_objectOffset = units;
  glPolygonOffset(0.0f, float(-units));
  if (units != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  return previous;
}

void C3DRendererOpenGL3::InitLighting() {
  // The manager is made on first use and then owned by the base class; the light positions are
  // refreshed on each drawn frame.
  if (Get3DLightManager() == nullptr) SetLightManager(new C3DLightManager);
  Get3DLightManager()->UpdateLightPos(m_view);
}

bool C3DRendererOpenGL3::MaterialChanged(unsigned int materialId) {
  // Layers are told first, because the base version ends by clearing the material's change bits.
  for (C3DLayerBase* layer : m_layers)
    if (layer != nullptr) layer->MaterialChanged(materialId);
  return C3DRendererBase::MaterialChanged(materialId);
}

void C3DRendererOpenGL3::ReleaseScene() {
  CGLActivate active(m_view);
  // Turns texturing off and deletes the material textures. The layers then release their data but
  // stay in their slots, ready for the next scene.
  DestroyMapping(false);
  for (C3DLayerBase* layer : m_layers)
    if (layer != nullptr) layer->Release();
  m_copySmoothing.clear();
}

// ---------------------------------------------------------------------------
// Frame

C3DShader* C3DRendererOpenGL3::GeometryShader() const {
  // Tested first, so the view mode cannot change the colours that picking reads as ids.
  if (m_picking) return m_shaders[GL3_SHADER_SELECTION];
  const unsigned long long flags = m_view->GetViewFlags();
  if (flags & GLVIEWMODE_NORMALMAP) return m_shaders[GL3_SHADER_NORMALMAP];
  // The matcap slot has no default shader, so it is null unless EnableMapCap has filled it; the
  // mode then falls back to Phong.
  if ((flags & GLVIEWMODE_MATCAP) && m_shaders[GL3_SHADER_MATCAP] != nullptr) return m_shaders[GL3_SHADER_MATCAP];
  return m_shaders[GL3_SHADER_PHONG];
}

// The mask selects slots by bit, 1 << slot, but the order is fixed by the list: opaque geometry,
// then transparent, then floor, so that transparent faces are drawn over finished opaque ones.
void C3DRendererOpenGL3::RenderGeometry(int slotsMask, float* projection, float* view, C3DShader* shader) {
  for (int slot : {GL3_LAYER_GEOM, GL3_LAYER_GEOM_TRANSPARENT, GL3_LAYER_FLOOR})
    if ((slotsMask & (1 << slot)) && m_layers[slot] != nullptr)
      m_layers[slot]->Render(projection, view, m_view, shader);
}

void C3DRendererOpenGL3::PostEffect(CRenderTargetBuffer* source, CRenderTargetBuffer* next, bool clearNext,
                                    C3DShader* shader, float* projection, float* view) {
  // A missing target means the effect is off, which lets RenderScene call this without testing.
  if (source == nullptr) return;
  source->UnbindFramebuffer(true);
  if (m_layers[GL3_LAYER_POSTFX] == nullptr) return;
  source->BindTexture(0);
  // With a second effect active the result goes into its target, otherwise to what is bound after
  // the source is unbound.
  if (next != nullptr) {
    next->BindFramebuffer();
    if (clearNext) ClearWithBackground(GetViewSettings().background);
  }
  // The effect has to be filled whatever the winding of its faces; the view's culling is restored
  // afterwards.
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  m_layers[GL3_LAYER_POSTFX]->Render(projection, view, m_view, shader);
  SetCullMode((m_view->GetViewFlags() & GLVIEW_CULL_BACKFACES) != 0, 0, true);
  source->UnbindTexture();
}

void C3DRendererOpenGL3::RenderScene(bool skipDrawing, C3DNodeIdTable* nodes) {
  C3DScene* scene = GetScene();
  if (scene == nullptr) return;
  const unsigned long long flags = m_view->GetViewFlags();
  // Done before the skipDrawing return, so a call that draws nothing still loads the checker.
  if (m_uvChecker.id == kNoTexture && (flags & GLVIEW_TEXTURE) && (flags & kUVChecker)) LoadUVChecker(true);
  const auto start = std::chrono::steady_clock::now();
  if (skipDrawing) return;
  m_view->InitClippingPlane();
  InitLighting();
  const GlViewSettings& settings = GetViewSettings();
  const C3DCameraManager& camera = settings.camera;

  // The frame's matrices, handed to the layers as arrays.
  glmatrix::Mat P;
  if (camera.GetProjectionMode() == C3DCameraManager::PROJECTION_PERSPECTIVE) {
    P = glmatrix::Perspective(camera.GetFov(), settings.aspectRatio, GetSafeZNear(), GetSafeZFar());
  } else {
    const float pi = kPiF;
    // Half the visible height, chosen so that at zoom 1 the view matches the perspective one at
    // the target's distance. With a field of view of 90 degrees, distance 10 and zoom 2, tan 45 is
    // 1 and h is 5, so 10 units are visible from bottom to top.
    const double h = camera.GetDist2Target() * std::tan(camera.GetFov() * 0.5f * pi / 180.0f) / camera.GetOrthoZoom();
    P = glmatrix::Ortho(-h * settings.aspectRatio, h * settings.aspectRatio, -h, h, GetSafeZNear(), GetSafeZFar());
  }
  // The tile matrix multiplies from the left, so it acts on the projected result and picks out one
  // part of the full picture.
  if (m_view->HasProjectionTile()) P = glmatrix::Multiply(m_view->GetTileMatrix(), P);
  glmatrix::Mat M = glmatrix::FromRowMajor(camera.GetViewMatrix());
  // The fixed-pipeline matrices are reset because the layers receive P and M as arrays; only the
  // text step below loads them into GL.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // The nodes of the frame.
  std::vector<C3DSceneNode*> list;
  // The list limits only the pass over single nodes further down; the geometry layers are not
  // given it. Ids the view does not know are skipped.
  if (nodes != nullptr) {
    for (unsigned int pos = nodes->GetFirst(); pos != kHashEndPosition;)
      if (C3DSceneNode* node = m_view->GetNodeByID(nodes->GetNext(pos))) list.push_back(node);
  } else {
    C3DNodePos pos = scene->GetFirstNode(0xFFFFFFFFu, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) list.push_back(node);
  }

  if (!(flags & GLVIEW_NO_CLEAR)) {
    if (m_picking) {
      // Zero in the four channels is the id that SelectNodesFromRect reads as nothing hit.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      ClearWithBackground(settings.background);
    }
  }
  const bool depthOnly = (flags & GLVIEW_DEPTH_ONLY) != 0;
  // Has to be undone on both ways out, the early return for picking and the end of the function,
  // or later frames would write no colour.
  if (depthOnly) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

  // Picking skips the targets, so its ids are drawn straight to the buffer that is read back.
  if (!m_picking) {
    const int w = Viewport(2), h = Viewport(3);
    for (CRenderTargetBuffer* target : {m_shadowTarget, m_mirrorTarget, m_postFxTarget, m_postFxTarget2})
      if (target != nullptr) target->Resize(w, h, true);
    // The scene goes into the first effect's target or, if only the second effect is on, directly
    // into the second's. With neither it goes to the window.
    CRenderTargetBuffer* first = m_postFxTarget != nullptr ? m_postFxTarget : m_postFxTarget2;
    if (first != nullptr && first->BindFramebuffer()) ClearWithBackground(settings.background);
  }

  C3DTPoint<float> boxMin, boxMax, boxCentre;
  // Only boxMin is used below, to place the floor.
  m_view->GetBBox(false, boxMin, boxMax, boxCentre, 128, 96);

  if ((flags & kGeometryModes) || m_picking) {
    SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, 0, true);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    constexpr int kGeometry = (1 << GL3_LAYER_GEOM) | (1 << GL3_LAYER_GEOM_TRANSPARENT);
    const bool shadowPass = m_shaders[GL3_SHADER_SHADOW] != nullptr && !m_picking && (flags & GLVIEW_SHADOW) &&
                            m_shadowTarget != nullptr;
    if (shadowPass) {
      // The shadow pass uses a larger offset than the main pass, 10 against 2, and the previous
      // one is put back at its end.
      const int previous = SetObjectOffset(-10);
      // The effect target gives way while the scene is drawn from light 0 into the shadow target,
      // and is bound again before the main pass.
      if (m_postFxTarget != nullptr) m_postFxTarget->UnbindFramebuffer(false);
      m_shadowTarget->BindFramebuffer();
      ClearWithBackground(settings.background);
      C3DLightManager* lights = Get3DLightManager();
      RenderGeometry(kGeometry | (1 << GL3_LAYER_FLOOR), lights->GetLightGLProjectionMatrix(0),
                     lights->GetLightGLViewMatrix(0), m_shaders[GL3_SHADER_SHADOW]);
      m_shadowTarget->UnbindFramebuffer(false);
      // Stays bound through the mirror, floor and main passes, so that their shaders can read it;
      // it is unbound after the main pass.
      m_shadowTarget->BindTexture(1);
      if (m_postFxTarget != nullptr) m_postFxTarget->BindFramebuffer();
      SetCullMode((flags & GLVIEW_CULL_BACKFACES) != 0, 0, true);
      SetObjectOffset(previous);
    }
    C3DShader* shader = GeometryShader();
    if (!m_picking && m_layers[GL3_LAYER_FLOOR] != nullptr && (flags & (GLVIEW_MIRROR | GLVIEW_SHADOW))) {
      const C3DTVector<float> n = camera.GetUpRefAxis();
      // The floor is the plane n.p + d = 0 through the box's lowest corner, with the up axis as
      // normal. With n = (0,0,1) and boxMin.z = -2, d is 2.
      const float d = -(n.x * boxMin.x + n.y * boxMin.y + n.z * boxMin.z);
      const C3DTVector<float> eye = camera.GetEye();
      // Floor and mirror image are drawn only for an eye on or above the floor. With d = 2, an eye
      // at z = 5 gives 7 and passes, one at z = -4 gives -2 and does not.
      if (n.x * eye.x + n.y * eye.y + n.z * eye.z + d >= 0) {
        if (flags & GLVIEW_MIRROR) {
          // Reflection in the floor, p - 2(n.p + d)n, stored by columns; it holds only for n of
          // length 1. With n = (0,0,1) and d = 2, a point at z = 3 moves to 3 - 2 * 5 = -7, as far
          // below the plane z = -2 as it was above.
          const glmatrix::Mat R{1 - 2 * n.x * n.x, -2 * n.x * n.y,    -2 * n.x * n.z,    0,
                                -2 * n.x * n.y,    1 - 2 * n.y * n.y, -2 * n.y * n.z,    0,
                                -2 * n.x * n.z,    -2 * n.y * n.z,    1 - 2 * n.z * n.z, 0,
                                -2 * n.x * d,      -2 * n.y * d,      -2 * n.z * d,      1};
          glmatrix::Mat reflected = glmatrix::Multiply(M, R);
          RenderGeometry(kGeometry, P.data(), reflected.data(), shader);
        }
        // Clearing the depth lets the floor cover the mirrored geometry; the second clear keeps
        // the floor from hiding the real geometry drawn next.
        glClear(GL_DEPTH_BUFFER_BIT);
        RenderGeometry(1 << GL3_LAYER_FLOOR, P.data(), M.data(), shader);
        glClear(GL_DEPTH_BUFFER_BIT);
      }
    }
    // Pushes the surfaces back a little, so that wireframe and curves at the same depth stay
    // visible. Picking draws no such lines and needs no offset.
    const int previous = SetObjectOffset(m_picking ? 0 : -2);
    RenderGeometry(kGeometry, P.data(), M.data(), shader);
    SetObjectOffset(previous);
    if (shadowPass) m_shadowTarget->UnbindTexture();
    // Picking ends here: grid, lines, text and effects would paint over the ids. The frame rate is
    // not counted for it either.
    if (m_picking) {
      if (depthOnly) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      return;
    }
  }

  // The first effect sees only the geometry. Lines, grid and node text come after it, but still
  // pass through the second effect when that is on.
  PostEffect(m_postFxTarget, m_postFxTarget2, true, m_shaders[GL3_SHADER_POSTFX], P.data(), M.data());
  glFrontFace(GL_CCW);
  if ((flags & kWireModes) && m_layers[GL3_LAYER_WIREFRAME] != nullptr) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    m_layers[GL3_LAYER_WIREFRAME]->Render(P.data(), M.data(), m_view, nullptr);
  }
  if (m_layers[GL3_LAYER_GRID] != nullptr) m_layers[GL3_LAYER_GRID]->Render(P.data(), M.data(), m_view, nullptr);
  // A layer a program adds draws its lines over the scene.
  if (m_layers[GL3_LAYER_EXTRA] != nullptr) m_layers[GL3_LAYER_EXTRA]->Render(P.data(), M.data(), m_view, nullptr);

  const bool offscreen = m_view->IsDrawingFlagSet(kOffscreenDrawing);
  for (C3DSceneNode* node : list) {
    C3DBaseObject* base = node->GetBaseObject();
    if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY)) continue;
    // Nodes with flag 1 get their lines and text only when the view ghosts hidden nodes and is in
    // solid mode as well.
    if (node->IsFlagSet(1) && !((flags & GLVIEW_GHOST_HIDDEN) && (flags & GLVIEWMODE_SOLID))) continue;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.5f);
    // Relies on the slots from curve to POI being consecutive in the enumeration; a new layer
    // drawn per node needs a slot inside this range.
    for (int slot = GL3_LAYER_CURVE; slot <= GL3_LAYER_POI; ++slot)
      if (m_layers[slot] != nullptr && m_layers[slot]->CanDisplay(_OBJECT_KINDOF(base->GetKindOf())))
        m_layers[slot]->RenderNode(node, P.data(), M.data(), m_view, m_shaders[GL3_SHADER_WIREFRAME]);
    if (!offscreen && m_layers[GL3_LAYER_TEXT] != nullptr) {
      // The text layer is given no shader, so the frame's matrices are loaded into the fixed
      // pipeline for it.
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(P.data());
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(M.data());
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      m_layers[GL3_LAYER_TEXT]->RenderNode(node, P.data(), M.data(), m_view, nullptr);
    }
  }

  // Writes the final picture. Overlays and the caption follow, so no effect touches them.
  PostEffect(m_postFxTarget2, nullptr, false, m_shaders[GL3_SHADER_POSTFX2], P.data(), M.data());
  if (!offscreen) {
    for (int slot : {GL3_LAYER_OVERLAY, GL3_LAYER_TRANSFORM_SCENE})
      if (m_layers[slot] != nullptr) m_layers[slot]->Render(P.data(), M.data(), m_view, nullptr);
    // The slot can hold an attached layer of another type, or null; the cast then gives null and
    // the caption is left out.
    if (auto* text = dynamic_cast<C3DLayerText*>(m_layers[GL3_LAYER_TEXT]))
      text->DrawCaption(GetCaption(), 15, 15, P.data(), M.data(), m_view);
  }

  const double micros =
      double(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  // Adds up the rate of each frame, with at least 1 microsecond assumed to avoid dividing by zero.
  // After 26 frames the mean is published: 26 frames of 20000 microseconds add 50 each, and 1300 /
  // 26 gives 50. The time covers issuing the commands, since nothing here waits for GL to finish
  // them.
  m_frameRateSum += 1000000.0 / std::max(micros, 1.0);
  if (++m_frameCount > 25) {
    m_frameRate = m_frameRateSum / m_frameCount;
    m_frameRateSum = 0;
    m_frameCount = 0;
  }
  // A layer may leave its program and the text step its matrix, so both are reset before the view
  // does its own drawing.
  glUseProgram(0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  m_view->DrawGDI();
  if (depthOnly) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

CXTString<wchar_t> C3DRendererOpenGL3::GetCaption() const {
  const GlViewSettings& settings = GetViewSettings();
  // A camera node gives its name as the caption; if the id finds no node, the rotation mode is
  // described instead.
  if (settings.cameraNode != -1)
    if (C3DSceneNode* node = m_view->GetNodeByID((unsigned long long)settings.cameraNode)) return node->GetName();
  if (settings.camera.GetRotationMode() == C3DCameraManager::ROTATION_FREE)
    return LoadResourceString(IDS_FREE_MODE, L"Free mode");
  CXTString<wchar_t> caption;
  caption.Format(LoadResourceString(IDS_ORBITAL_MODE, L"Orbital Mode (%s-UP)"),
                 settings.camera.GetOrbitAxis() == C3DCameraManager::UP_AXIS_Y ? L"Y" : L"Z");
  return caption;
}

// ---------------------------------------------------------------------------
// Picking

void C3DRendererOpenGL3::SelectFacesFromRect(const CXRect& rect, unsigned int mode, unsigned int flag) {
  C3DViewPick pick(m_view);
  SelectFacesInRect(pick, rect, mode, flag);
}

// Draws the scene with ids as colours and reads the one pixel at the rectangle's top left corner,
// so a call adds at most one node. The result is the size of the whole array, including nodes the
// caller had put there before.
unsigned int C3DRendererOpenGL3::SelectNodesFromRect(void* nodes, const CXRect& rect, unsigned int flags) {
  auto* out = static_cast<C3DNodeArray*>(nodes);
  C3DScene* scene = GetScene();
  if (out == nullptr || scene == nullptr) return 0;
  CGLActivate active(m_view);
  std::vector<C3DSceneNode*> hidden;
  // With this bit, nodes that have flag 2 but not flag 1 get flag 1 for the picking pass. They are
  // remembered so that only the flags set here are cleared afterwards.
  if (flags & 0x100) {
    C3DNodePos pos = scene->GetFirstNode(0xFFFFFFFFu, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos))
      if (node->IsFlagSet(2) && !node->IsFlagSet(1)) {
        node->SetFlags(1, true);
        hidden.push_back(node);
      }
  }
  // Has to precede the drawing: it sets the picking state on which RenderScene chooses the zero
  // clear colour, the selection shader and the early return.
  PreparePicking();
  m_view->RenderScene(nullptr);
  glFlush();
  glFinish();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (C3DSceneNode* node : hidden) node->SetFlags(1, false);
  // Window rows count from the top, GL rows from the bottom: the window's
  // row y is GL row height - 1 - y.
  unsigned char rgba[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(rect.left, Viewport(3) - 1 - rect.top, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Red is the highest byte and alpha the lowest: the bytes 0, 0, 1, 5 give 256 + 5 = 261. One
  // blended or rounded channel would name another node, so the colours have to arrive exactly.
  const unsigned int id = (unsigned(rgba[0]) << 24) | (unsigned(rgba[1]) << 16) | (unsigned(rgba[2]) << 8) | rgba[3];
  if (id != 0)
    if (C3DSceneNode* node = scene->GetNodeByID(id, true)) out->Add(node);
  ReleasePicking();
  return unsigned(out->GetSize());
}

// ---------------------------------------------------------------------------
// Flushing

void C3DRendererOpenGL3::FlushBeginScene(bool partial) {
  C3DRendererBase::FlushBeginScene(partial);
  if (partial) return;
  CGLActivate active(m_view);
  // A value with all bits set stands for no earlier view flags, so the view is made to update
  // once. That may enter FlushScene again, where m_flushDepth matters.
  if (GetPrevGlViewModeFlags() == ~0ull) m_view->UpdateView(0);
}

// Each entry holds one reference, whether it is a copy made here or the object itself after
// AddRef, so they are released alike.
void C3DRendererOpenGL3::ReleaseTriangulated() {
  for (auto& entry : m_triangulated) DeleteMe(entry.second);
  m_triangulated.clear();
}

void C3DRendererOpenGL3::FlushEndScene(bool partial) {
  C3DRendererBase::FlushEndScene(partial);
  // The triangulated objects live for one flush only, so a later flush does not meet outdated
  // ones.
  ReleaseTriangulated();
}

// Brings the layers' data up to date and returns the number of nodes flushed. A full flush takes
// all nodes, a partial one only those whose base or final object changed or whose copied smoothing
// is out of date.
unsigned int C3DRendererOpenGL3::FlushScene(bool partial, C3DNodeIdTable* deleted) {
  C3DScene* scene = GetScene();
  // The first full flush adjusts the view flags through the view, which
  // flushes again: that inner flush does the work once.
  if (scene == nullptr || m_flushDepth > 0) return 0;
  ++m_flushDepth;
  FlushBeginScene(partial);
  const C3DDeletedNodeMap& gone = m_view->GetDeletedNodeMap();
  for (C3DLayerBase* layer : m_layers) {
    if (layer == nullptr) continue;
    // The parameter only says whether to report deletions; the ids themselves come from the view's
    // map.
    if (deleted != nullptr) layer->DeletedNodes(gone);
    layer->FlushScene(partial);
  }
  unsigned int count = 0;
  C3DNodePos pos = scene->GetFirstNode(0xFFFFFFFFu, 0, nullptr, nullptr);
  if (partial) {
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      C3DBaseObject* base = node->GetBaseObject();
      C3DBaseObject* final = node->GetFinalObject();
      const bool changed = (base != nullptr && (base->IsInvalidate(kRendererInvalid) || base->NeedUpdate())) ||
                           (final != nullptr && (final->IsInvalidate(kRendererInvalid) || final->NeedUpdate())) ||
                           CopySmoothingChanged(node);
      if (!changed) continue;
      // Drops the layers' data and the cached triangulation first, so that FlushNode builds from
      // the present object.
      InvalidateNode(node);
      FlushNode(node);
      ++count;
    }
  } else {
    // Runs for the whole scene before the first node, so that the layers receive finished normals;
    // the mode passed depends on whether the view shades smoothly.
    scene->GenerateNormals(nullptr, (m_view->GetViewFlags() & kSmoothNormalFlags) ? 4 : 8, 0);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) {
      FlushNode(node);
      ++count;
    }
  }
  FlushEndScene(partial);
  --m_flushDepth;
  return count;
}

// A triangulated copy keeps the smoothing it was made with, so a later change of angle or mode has
// to be noticed by comparing. If 30 was recorded and the object now returns 45, the node is
// flushed again. A node without a record reports no change.
bool C3DRendererOpenGL3::CopySmoothingChanged(C3DSceneNode* node) const {
  const auto drawn = m_copySmoothing.find(node->GetNodeID());
  if (drawn == m_copySmoothing.end()) return false;
  const C3DGeomObject* object = C3DBaseObject::ToGeomObject(node->GetFinalObject());
  return object != nullptr &&
         drawn->second != std::pair<float, unsigned int>(object->GetSmoothAngle(), unsigned(object->GetSmoothMode()));
}

void C3DRendererOpenGL3::FlushNode(C3DSceneNode* node) {
  if (node == nullptr) return;
  C3DBaseObject* base = node->GetBaseObject();
  // Nodes of an excluded kind are not sent to the layers, yet their invalid marks are still
  // cleared below, so the marks do not bring them back in the next partial flush.
  if (base != nullptr && (base->GetKindOf() & GetViewSettings().excludedKinds) == 0) {
    CGLActivate active(m_view);
    FlushObject(node);
  }
  if (base != nullptr) base->Invalidate(kRendererInvalid, false);
  if (C3DBaseObject* final = node->GetFinalObject()) final->Invalidate(kRendererInvalid, false);
  node->Invalidate(kRendererInvalid, false);
}

void C3DRendererOpenGL3::FlushObject(C3DSceneNode* node) {
  C3DBaseObject* base = node != nullptr ? node->GetBaseObject() : nullptr;
  if (base == nullptr || base->IsFlagSet(OBJECT_EMPTY)) return;
  C3DScene* scene = GetScene();
  if (!(m_view->GetViewFlags() & GLVIEW_UPDATES_SUSPENDED)) {
    // Pending changes are applied before the layers read the geometry. The mapping follows,
    // because the update may have changed the materials the node uses.
    if (base->NeedUpdate()) {
      base->Update(scene, kUpdateBits);
      UpdateMapping(node, MAPPING_MATERIAL_CHANGED);
    }
    C3DBaseObject* final = node->GetFinalObject();
    // Without the test against base, an object that is its own final object would be considered
    // twice.
    if (final != nullptr && final != base && final->NeedUpdate()) final->Update(scene, kUpdateBits);
  }
  // Fetched again, since the updates above may have replaced the final object.
  C3DBaseObject* final = node->GetFinalObject();
  if (final == nullptr) return;
  const auto kind = _OBJECT_KINDOF(base->GetKindOf());
  C3DObject* object = *final;
  if ((final->GetKindOf() & kGeomObjectKinds) == 0 || object == nullptr) {
    // Objects that are not geometry go to the layers as they are. object can be null here, so
    // layers that accept the kind have to cope with null.
    for (C3DLayerBase* layer : m_layers)
      if (layer != nullptr && layer->CanDisplay(kind)) layer->Flush3DObject(node, object);
    return;
  }
  // A reference into the table, so assigning to copy fills the cache. The key is the final object,
  // which lets nodes sharing it also share one triangulation within the flush.
  C3DObject*& copy = m_triangulated[final];
  if (copy == nullptr) {
    if (object->IsTriangular(_FACE_PROPERTIES(0), true)) {
      // Already triangular objects are used directly; the extra reference balances the later
      // DeleteMe.
      object->AddRef();
      copy = object;
    } else {
      // Triangulating a copy keeps the polygons of the user's object intact.
      C3DBaseObject* made = object->Copy(0, nullptr);
      copy = made != nullptr ? static_cast<C3DObject*>(*made) : nullptr;
      if (copy != nullptr) {
        copy->Triangulate(0xFFFF, _FACE_PROPERTIES(0), true);
        // The copy belongs to no scene: it takes the smoothing the object
        // follows, the scene's included, instead of the preferences'.
        copy->SetSmoothAngle(object->GetSmoothAngle());
        copy->SetSmoothMode(object->GetSmoothMode());
        m_copySmoothing[node->GetNodeID()] = {object->GetSmoothAngle(), unsigned(object->GetSmoothMode())};
      } else if (made != nullptr) {
        // The copy turned out not to be a C3DObject, so it is dropped and the layers get the
        // original.
        DeleteMe(made);
      }
    }
  }
  for (C3DLayerBase* layer : m_layers)
    if (layer != nullptr && layer->CanDisplay(kind))
      layer->Flush3DObject(node, layer->RequireTriangle() && copy != nullptr ? copy : object);
}

void C3DRendererOpenGL3::InvalidateNode(C3DSceneNode* node) {
  C3DBaseObject* base = node != nullptr ? node->GetBaseObject() : nullptr;
  if (base == nullptr) return;
  for (C3DLayerBase* layer : m_layers)
    if (layer != nullptr) layer->InvalidateNode(node);
  if (base->GetKindOf() & kGeomObjectKinds) {
    // Both objects are looked up, as either can be the key. If they are the same, the second
    // lookup finds nothing, because the entry has just been erased.
    for (C3DBaseObject* key : {base, node->GetFinalObject()}) {
      auto found = m_triangulated.find(key);
      if (found == m_triangulated.end()) continue;
      DeleteMe(found->second);
      m_triangulated.erase(found);
    }
  }
}

// ---------------------------------------------------------------------------
// Textures

unsigned int C3DRendererOpenGL3::GetTextureIDFromMaterialID(unsigned int materialId) const {
  unsigned int id = kNoTexture;
  return m_diffuseTextures.Find(materialId, id) ? id : kNoTexture;
}

unsigned int C3DRendererOpenGL3::GetNMapTextureIDFromMaterialID(unsigned int materialId) const {
  unsigned int id = kNoTexture;
  return m_normalTextures.Find(materialId, id) ? id : kNoTexture;
}

// Smallest power of two from 4 that holds n, at most 8192, then cut to maxSize if that is
// positive. 300 gives 512, 10000 gives 8192, and 3000 with a maxSize of 2048 goes to 4096 and back
// to 2048. The result is a power of two only if maxSize is one too.
int C3DRendererOpenGL3::TextureSizeFor(int n, int maxSize) {
  int size = 4;
  while (size < n && size < kMaxTextureSide) size *= 2;
  if (maxSize > 0 && size > maxSize) size = maxSize;
  return size;
}

// Turns an RGB or RGBA bitmap into a GL texture and returns its id, or kNoTexture for another
// type, an empty bitmap, a missing row or failed scaling. The caller owns the texture.
unsigned int C3DRendererOpenGL3::ProcessGLTexture(const Bitmap* bitmap, unsigned int& components, int filter,
                                                  int wrapS, int wrapT, bool dropAlpha, int maxSize) {
  if (bitmap == nullptr || (bitmap->GetType() != BITMAP_RGB && bitmap->GetType() != BITMAP_RGBA) ||
      bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0 || bitmap->GetLine(0) == nullptr)
    return kNoTexture;
  const int inComponents = bitmap->GetType() == BITMAP_RGBA ? 4 : 3;
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  const int tw = TextureSizeFor(w, maxSize), th = TextureSizeFor(h, maxSize);
  // The rows as one block; the bitmap's first row is the texture's first.
  std::vector<unsigned char> source(size_t(w) * h * inComponents);
  const size_t row = size_t(w) * inComponents;
  // Copied row by row, since each line has its own pointer and need not follow the one before it
  // in memory.
  for (int y = 0; y < h; ++y) {
    const auto* line = static_cast<const unsigned char*>(bitmap->GetLine(y));
    if (line == nullptr) return kNoTexture;
    std::copy(line, line + row, source.begin() + std::ptrdiff_t(y * row));
  }
  // The bitmaps keep transparency (0 opaque); GL takes opacity.
  if (inComponents == 4)
    for (size_t k = 3; k < source.size(); k += 4) source[k] = (unsigned char)(255 - source[k]);
  // With dropAlpha the pixels keep four channels, but the reported count and the texture's
  // internal format have three, so GL discards the alpha on upload.
  components = dropAlpha ? 3u : unsigned(inComponents);
  std::vector<unsigned char> scaled(size_t(tw) * th * inComponents);
  const GLenum format = inComponents == 4 ? GL_RGBA : GL_RGB;
  // Both gluScaleImage and glTexImage2D follow these settings, and the buffers here have no
  // padding at the row ends.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (tw == w && th == h)
    scaled = source;
  else if (gluScaleImage(format, w, h, GL_UNSIGNED_BYTE, source.data(), tw, th, GL_UNSIGNED_BYTE, scaled.data()) != 0)
    return kNoTexture;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexImage2D(GL_TEXTURE_2D, 0, components == 4 ? GL_RGBA : GL_RGB, tw, th, 0, format, GL_UNSIGNED_BYTE,
               scaled.data());
  // A filter of 0 asks for mipmaps with linear filtering. Another value is used for both minifying
  // and magnifying, so it has to be GL_NEAREST or GL_LINEAR, the two that are valid for
  // magnifying.
  if (filter == 0) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS != 0 ? wrapS : GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT != 0 ? wrapT : GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return id;
}

bool C3DRendererOpenGL3::LoadExternalGLTexture(ExternalGLTexture& tex, const Bitmap* bitmap, int filter, int wrapS,
                                               int wrapT) {
  if (bitmap == nullptr || (bitmap->GetType() != BITMAP_RGB && bitmap->GetType() != BITMAP_RGBA) ||
      bitmap->GetLine(0) == nullptr)
    return false;
  // Records the bitmap's own size, which can differ from the texture's rounded size: a 300 x 200
  // image is stored as 512 x 256.
  tex.width = bitmap->GetWidth();
  tex.height = bitmap->GetHeight();
  unsigned int components = 0;
  tex.id = ProcessGLTexture(bitmap, components, filter, wrapS, wrapT, false, 0);
  return tex.id != kNoTexture;
}

bool C3DRendererOpenGL3::LoadExternalGLTexture(ExternalGLTexture& tex, const CXTString<wchar_t>& path, int filter,
                                               int wrapS, int wrapT) {
  Bitmap* bitmap = CMaterialMap::LoadBitmapW(GetScene(), path);
  if (bitmap == nullptr) return false;
  const bool ok = LoadExternalGLTexture(tex, bitmap, filter, wrapS, wrapT);
  // GL has taken its own copy of the pixels by now, so the bitmap can go whether or not the upload
  // worked.
  CMaterialMap::UnloadBitmap(bitmap);
  return ok;
}

bool C3DRendererOpenGL3::UnLoadExternalGLTexture(ExternalGLTexture& tex) {
  glBindTexture(GL_TEXTURE_2D, 0);
  if (tex.id != kNoTexture) glDeleteTextures(1, &tex.id);
  // Marks the texture as gone, so a second call deletes nothing.
  tex.id = kNoTexture;
  return true;
}

void C3DRendererOpenGL3::LoadUVChecker(bool load) {
  // If the image cannot be loaded the id stays kNoTexture, and RenderScene tries again on each
  // frame that asks for the checker.
  if (load && m_uvChecker.id == kNoTexture) {
    CXTString<wchar_t> path = GetShaderFolder();
    path += L"textures/uvchecker.jpg";
    LoadExternalGLTexture(m_uvChecker, path, 0, 0, 0);
  } else if (!load && m_uvChecker.id != kNoTexture) {
    UnLoadExternalGLTexture(m_uvChecker);
  }
}

unsigned int C3DRendererOpenGL3::LoadTexture(C3DMaterial* material, CMaterialMap::MapType type) {
  if (material == nullptr || (type != CMaterialMap::MAP_DIFFUSE && type != CMaterialMap::MAP_NORMAL))
    return kNoTexture;
  CMaterialMap* map = material->GetMaterialMap(type);
  if (map == nullptr) return kNoTexture;
  const unsigned long long flags = m_view->GetViewFlags();
  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  if (flags & GLVIEW_LOWRES_TEXTURES) {
    // The profile value is rounded up to a power of two, so 1500 gives 2048, and it can only lower
    // the limit of the GL driver.
    const int low = TextureSizeFor(ProfileInt(L"lowres", 2048), 0);
    if (low < limit) limit = low;
  }
  Bitmap* bitmap = map->GetBitmap(unsigned(limit), false);
  if (bitmap == nullptr) return kNoTexture;
  unsigned int id = kNoTexture;
  TextureCache& cache = GetTextureCache();
  if (cache.Find(bitmap, id)) {
    unsigned int uses = 0;
    // A cached texture is reused only while some material counts it. At zero it is uploaded
    // afresh, which is how changed pixels in the same bitmap reach GL; the old id stays in the use
    // table until DestroyMapping deletes it.
    if (GetTextureUseCounts().Find(id, uses) && uses > 0) return id;
    cache.Remove(bitmap);
  }
  const bool dropAlpha = map->IsFlagSet(CMaterialMap::MAP_NO_ALPHA) || ProfileInt(L"alphacut", 1) == 0;
  unsigned int components = 0;
  id = ProcessGLTexture(bitmap, components, (flags & GLVIEW_LINEAR_TEXTURES) ? 0 : GL_NEAREST, GL_REPEAT, GL_REPEAT,
                        dropAlpha, limit);
  if (id == kNoTexture) return id;
  // Only the diffuse map decides transparency. RebuildTransparency reads this table later, so
  // removing the material matters as much as inserting it when a new image has no alpha.
  if (type == CMaterialMap::MAP_DIFFUSE) {
    if (components == 4)
      GetAlphaTextureMaterials().Insert(material->GetMaterialID());
    else
      GetAlphaTextureMaterials().Remove(material->GetMaterialID());
  }
  cache.Insert(bitmap, id);
  return id;
}

// Connects a material to its diffuse and normal textures and keeps the count of materials per
// texture. MAPPING_INIT releases nothing, so it expects a material that is not in the tables yet.
void C3DRendererOpenGL3::InitMaterialMapping(unsigned int materialId, UpdateMappingMode mode) {
  if (int(mode) == 2) return;
  TextureUseCounts& uses = GetTextureUseCounts();
  auto release = [&uses](unsigned int texture) {
    unsigned int count = 0;
    // A count that falls to 0 keeps its entry, because DestroyMapping finds the textures to delete
    // through this table.
    if (uses.Find(texture, count) && count > 0) uses.Insert(texture, count - 1);
  };
  // The old textures are given up before new ones are loaded. For a texture with one user the
  // count drops to 0 and LoadTexture uploads again; with two users it drops to 1 and the shared
  // texture is found and counted back to 2.
  if (mode == MAPPING_MATERIAL_CHANGED) {
    for (auto* table : {&m_diffuseTextures, &m_normalTextures}) {
      unsigned int texture = kNoTexture;
      if (table->Find(materialId, texture)) {
        table->Remove(materialId);
        release(texture);
      }
    }
  }
  C3DScene* scene = GetScene();
  C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(materialId) : nullptr;
  if (material == nullptr) return;
  auto use = [&](CMaterialMap::MapType type, CHashMap<unsigned int, unsigned int, unsigned int>& table) {
    if (material->GetMaterialMap(type) == nullptr) return;
    const unsigned int texture = LoadTexture(material, type);
    if (texture == kNoTexture) return;
    table.Insert(materialId, texture);
    // Stays 0 when the texture is new to the table, so the first use stores 1.
    unsigned int count = 0;
    uses.Find(texture, count);
    uses.Insert(texture, count + 1);
  };
  use(CMaterialMap::MAP_DIFFUSE, m_diffuseTextures);
  use(CMaterialMap::MAP_NORMAL, m_normalTextures);
}

void C3DRendererOpenGL3::DestroyMapping(bool keepTextureState) {
  if (!m_mappingInitialised) return;
  if (!keepTextureState) {
    // Marked first: turning texturing off comes back here.
    m_mappingInitialised = false;
    EnableTexture(false);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  }
  // Holds each texture InitMaterialMapping has put to use, including those no longer used, so
  // walking it once deletes them without repeating a shared id.
  TextureUseCounts& uses = GetTextureUseCounts();
  unsigned int texture = 0, count = 0;
  for (unsigned int pos = uses.GetFirst(); pos != kHashEndPosition;) {
    uses.GetNext(pos, texture, count);
    glDeleteTextures(1, &texture);
  }
  m_diffuseTextures.Clear();
  m_normalTextures.Clear();
  GetTextureCache().Clear();
  uses.Clear();
  // Still needed when the texture state is kept, since the flag was not reset above in that case.
  m_mappingInitialised = false;
}

// ---------------------------------------------------------------------------
// Helpers

void C3DRendererOpenGL3::DrawArrow(double x1, double y1, double z1, double x2, double y2, double z2, double radius) {
  const double dx = x2 - x1, dy = y2 - y1, dz = z2 - z1;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  GLUquadric* quadric = gluNewQuadric();
  if (quadric == nullptr) return;
  gluQuadricDrawStyle(quadric, GLU_FILL);
  gluQuadricNormals(quadric, GLU_SMOOTH);
  glPushMatrix();
  glTranslated(x1, y1, z1);
  // Straight down is handled by half a turn about x; other directions take the two rotations
  // below.
  if (dx == 0 && dy == 0 && dz < 0) {
    glRotated(180, 1, 0, 0);
  } else {
    // GL applies the later rotation first: the arrow, built along z, is tilted about y and then
    // turned about z. For the direction (1,0,0) the tilt is 90 degrees and the turn 0, which takes
    // z onto x.
    glRotated(std::atan2(dy, dx) * 180 / kPi, 0, 0, 1);
    glRotated(std::atan2(std::sqrt(dx * dx + dy * dy), dz) * 180 / kPi, 0, 1, 0);
  }
  // The head takes four radii off the total, so with length 10 and radius 0.5 it is 2 long and the
  // shaft 8. The shaft is positive only if the arrow is longer than four radii.
  const double head = 4 * radius, shaft = length - head;
  gluCylinder(quadric, radius, radius, shaft, 32, 1);
  // The disks close the open ends of the shaft and of the cone.
  gluDisk(quadric, 0, radius, 32, 1);
  glTranslated(0, 0, shaft);
  gluCylinder(quadric, 2 * radius, 0, head, 32, 1);
  gluDisk(quadric, 0, 2 * radius, 32, 1);
  glPopMatrix();
  gluDeleteQuadric(quadric);
}

namespace {

// The label and the components under it, one line each going down the window.
void DrawVectorLines(C3DLayerBase* layer, const CXTString<wchar_t>& label, const float* components, int count,
                     const CXPoint& pos, float* projection, float* modelView, C3DView* view) {
  // If the text slot is empty or holds another type of layer, nothing is drawn.
  auto* text = dynamic_cast<C3DLayerText*>(layer);
  if (text == nullptr) return;
  constexpr int kLine = 15;
  int y = pos.y;
  text->DrawCaption(label, pos.x, y, projection, modelView, view);
  for (int k = 0; k < count; ++k) {
    // Starting from a y of 100, the components stand at 85, 70, 55 and so on.
    y -= kLine;
    CXTString<wchar_t> line;
    line.Format(L"%f", double(components[k]));
    text->DrawCaption(line, pos.x, y, projection, modelView, view);
  }
}

}  // namespace

void C3DRendererOpenGL3::Draw3DVectorText(const CXTString<wchar_t>& label, const C3DTVector<float>& v,
                                          const CXPoint& pos, float* projection, float* modelView) {
  const float components[3] = {v.x, v.y, v.z};
  DrawVectorLines(m_layers[GL3_LAYER_TEXT], label, components, 3, pos, projection, modelView, m_view);
}

void C3DRendererOpenGL3::Draw4DVectorText(const CXTString<wchar_t>& label, const C4DTVector<float>& v,
                                          const CXPoint& pos, float* projection, float* modelView) {
  const float components[4] = {v.x, v.y, v.z, v.w};
  DrawVectorLines(m_layers[GL3_LAYER_TEXT], label, components, 4, pos, projection, modelView, m_view);
}

void C3DRendererOpenGL3::DrawGizmo(C3DTPoint<float> center, double size, float r, float g, float b) {
  CGLRenderingMode mode(m_view, 153, 12);
  GLfloat previous[4] = {};
  // The current colour is saved here and put back at the end, because the lines below change it.
  glGetFloatv(GL_CURRENT_COLOR, previous);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glLineWidth(1.5f);
  // Each line reaches this far to both sides of the centre: a size of 30 gives 2, so the line is 4
  // long.
  const float reach = float(size / 15);
  // Black stands for a colour per axis, red for x, green for y and blue for z, so a black gizmo
  // cannot be asked for.
  const bool perAxis = r == 0 && g == 0 && b == 0;
  glBegin(GL_LINES);
  for (int axis = 0; axis < 3; ++axis) {
    if (perAxis)
      glColor3f(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    else
      glColor3f(r, g, b);
    C3DTPoint<float> a = center, z = center;
    a[axis] -= reach;
    z[axis] += reach;
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(z.x, z.y, z.z);
  }
  glEnd();
  glColor4fv(previous);
}
