/*
 * Holds the renderer logic that does not depend on the GL version: following material changes,
 * finding what is transparent, setting up texture mapping and choosing the renderer. A full flush
 * enters at FlushBeginScene, which passes changed materials to MaterialChanged and then rebuilds
 * the transparency tables. MaterialChanged and the two mapping walks hand the texture work to the
 * derived class through InitMaterialMapping, and MaterialChanged also invalidates the objects that
 * use the material. The mapping flag, the texture switch and the alpha-texture table are shared
 * with the derived renderers, which fill and clear them.
 */
#include "3dqorl/render/renderer_base.h"

#include "platform/gl/gl_functions.h"

#include <atomic>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/light_manager.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"

namespace {

// Material change bits of the material flags.
constexpr unsigned int kChangeTextures = 0x1000;
constexpr unsigned int kChangeMapping = 0x200;
// Includes the mapping bit 0x200, so a mapping change renews the textures and also invalidates the
// objects that use the material.
constexpr unsigned int kChangeObjects = 0x200 | 0x400 | 0x800;
// Object flag marking an object to rebuild for its material.
constexpr unsigned int kObjectMaterialChanged = 2048;
constexpr unsigned int kMapReload = 0x1000000;

// Atomic, so that one thread can replace the factory while another creates a renderer.
std::atomic<C3DRendererFactory> gFactory{nullptr};

// The materials a geometric object's faces use.
template <class F>
void ForEachMaterial(C3DGeomObject* geom, F f) {
  if (geom == nullptr) return;
  CMaterialHashMap counts;
  geom->GetMaterialsHashMap(counts, true, true);
  unsigned int id = 0, count = 0;
  // GetNext moves pos on by itself, which is why the loop has no step of its own.
  for (unsigned int pos = counts.GetFirst(); pos != kHashEndPosition;) {
    counts.GetNext(pos, id, count);
    f(id);
  }
}

}  // namespace

_RenderElement::_RenderElement() : face(new C3DFace), faceA(new CFace), faceB(new CFace) {}

// The element cannot be copied, so the three objects made in the constructor have one owner and
// are deleted once.
_RenderElement::~_RenderElement() {
  delete face;
  delete faceA;
  delete faceB;
}

C3DRendererBase::C3DRendererBase(C3DView* view) : m_view(view) {}

C3DRendererBase::C3DRendererBase(const C3DRendererBase& o) = default;

C3DRendererBase& C3DRendererBase::operator=(const C3DRendererBase& o) = default;

// The renderer owns the light manager passed to SetLightManager; the pointer stays null until
// then, and deleting null does nothing.
C3DRendererBase::~C3DRendererBase() { delete m_lights; }

float C3DRendererBase::GetSafeZNear() const { return GetViewSettings().safeNear; }

float C3DRendererBase::GetSafeZFar() const { return GetViewSettings().safeFar; }

C3DScene* C3DRendererBase::GetScene() const { return m_view != nullptr ? m_view->GetScene() : nullptr; }

// Needs a view, unlike GetScene and GetGLContext, which return null without one.
const GlViewSettings& C3DRendererBase::GetViewSettings() const { return m_view->GetViewSettings(); }

HGLRC__* C3DRendererBase::GetGLContext() const { return m_view != nullptr ? m_view->GetGLContext() : nullptr; }

unsigned long long C3DRendererBase::GetPrevGlViewModeFlags() const { return m_view->GetPrevGlViewModeFlags(); }

void C3DRendererBase::ForceChangeViewSettings(unsigned long long flags) { m_view->ForceViewFlags(flags); }

void C3DRendererBase::EnableTexture(bool on) {
  const bool was = m_textureEnabled;
  // Stored before DestroyMapping is called, because that may call EnableTexture(false) again; the
  // nested call then sees no change and ends the recursion.
  m_textureEnabled = on;
  if (on && !was) {
    glEnable(GL_TEXTURE_2D);
  } else if (!on && was) {
    glDisable(GL_TEXTURE_2D);
    DestroyMapping(false);
  }
}

void C3DRendererBase::PreparePicking() {
  m_picking = true;
  // Multisampling would blend colours at edges, and picking reads colours back as ids. The push
  // needs its matching pop in ReleasePicking, so the two calls go in pairs.
  glPushAttrib(GL_MULTISAMPLE_BIT);
  glDisable(GL_MULTISAMPLE);
}

void C3DRendererBase::ReleasePicking() {
  m_picking = false;
  glPopAttrib();
}

// Returns true when the textures were set up again or at least one node uses the material; an
// unknown id gives false.
bool C3DRendererBase::MaterialChanged(unsigned int materialId) {
  C3DScene* scene = GetScene();
  C3DMaterial* material = scene != nullptr ? scene->GetMaterialByID(materialId) : nullptr;
  if (material == nullptr) return false;
  CGLActivate active(m_view);
  bool result = false;
  if (material->IsOneFlagSet(kChangeTextures)) {
    for (int type = 1; type <= 6; ++type) {
      CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MapType(type));
      if (map != nullptr && !map->HasBitmap()) {
        map->SetFlag(kMapReload, true);
        InitMaterialMapping(materialId, MAPPING_MATERIAL_CHANGED);
        result = true;
        // InitMaterialMapping works on the whole material, so the first map without a bitmap ends
        // the search.
        break;
      }
    }
  } else if (material->IsOneFlagSet(kChangeMapping)) {
    InitMaterialMapping(materialId, MAPPING_MATERIAL_CHANGED);
    result = true;
  }
  if (!material->IsOneFlagSet(kChangeObjects)) {
    // The bits are cleared on both ways out, otherwise the next full flush would handle the same
    // change again.
    material->SetFlags(kMaterialChangeBits, false);
    return result;
  }
  C3DNodeArray nodes;
  scene->GetNodesByMaterial(nullptr, materialId, nodes, true);
  for (int i = 0; i < nodes.GetSize(); ++i)
    if (C3DBaseObject* object = nodes[i]->GetFinalObject(false)) object->Invalidate(kObjectMaterialChanged, true);
  material->SetFlags(kMaterialChangeBits, false);
  return result || nodes.GetSize() > 0;
}

void C3DRendererBase::FlushBeginScene(bool partial) {
  if (partial) return;
  C3DScene* scene = GetScene();
  if (scene != nullptr) {
    const CMaterials& materials = scene->GetMaterials();
    for (unsigned int pos = materials.GetFirst(); pos != kHashEndPosition;) {
      unsigned int id = 0;
      C3DMaterial* material = nullptr;
      materials.GetNext(pos, id, material);
      if (material != nullptr && material->IsOneFlagSet(kMaterialChangeBits)) MaterialChanged(id);
    }
  }
  // Comes after the material loop, since MaterialChanged may load textures and so change which
  // materials have alpha.
  RebuildTransparency();
}

void C3DRendererBase::RebuildTransparency() {
  m_transparentMaterials.Clear();
  m_transparentObjects.Clear();
  C3DScene* scene = GetScene();
  if (scene == nullptr) return;
  const int t = scene->GetCurrentTime();
  const CMaterials& materials = scene->GetMaterials();
  for (unsigned int pos = materials.GetFirst(); pos != kHashEndPosition;) {
    unsigned int id = 0;
    C3DMaterial* material = nullptr;
    materials.GetNext(pos, id, material);
    if (material != nullptr && (material->IsTransparent(t) || m_alphaTextures.IsFound(id)))
      m_transparentMaterials.Insert(id);
  }
  // The second pass relies on the material table just filled: an object is transparent as soon as
  // one of its materials is in it.
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, C3DScene::iterSubtree, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos)) {
    C3DGeomObject* geom = node->GetGeomObject();
    bool transparent = false;
    ForEachMaterial(geom, [&](unsigned int id) { transparent = transparent || m_transparentMaterials.IsFound(id); });
    // geom is not null here: for null, ForEachMaterial calls nothing and transparent stays false.
    if (transparent) m_transparentObjects.Insert(geom->GetObjectID());
  }
}

bool C3DRendererBase::HasTransparency(unsigned int materialId) const {
  C3DScene* scene = GetScene();
  return scene != nullptr && HasTransparency(scene->GetMaterialByID(materialId));
}

// Judged at the current scene time, whereas the object overload answers from the table of the last
// RebuildTransparency.
bool C3DRendererBase::HasTransparency(const C3DMaterial* material) const {
  if (material == nullptr) return false;
  C3DScene* scene = GetScene();
  return material->IsTransparent(scene != nullptr ? scene->GetCurrentTime() : 0) ||
         m_alphaTextures.IsFound(material->GetMaterialID());
}

bool C3DRendererBase::HasTransparency(const C3DBaseObject* object) const {
  return object != nullptr && m_transparentObjects.IsFound(object->GetObjectID());
}

void C3DRendererBase::BeginViewFromViewFlag(bool alphaToCoverage) {
  glEnable(GL_MULTISAMPLE);
  if (alphaToCoverage)
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  InitMapping();
}

void C3DRendererBase::InitMapping() {
  C3DScene* scene = GetScene();
  if (scene == nullptr || !m_view->IsTextureEnabled()) return;
  const unsigned long long flags = m_view->GetViewFlags();
  if (!(flags & GLVIEW_TEXTURE)) {
    DestroyMapping(false);
    return;
  }
  // Makes repeated calls cheap: the walk runs again only after DestroyMapping has reset the flag.
  if (m_mappingInitialised) return;
  DestroyMapping(true);
  EnableTexture(true);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, flags & GLVIEW_PERSPECTIVE_CORRECTION ? GL_NICEST : GL_FASTEST);
  // Materials shared by several objects are set up once; a second call would count their textures
  // twice.
  MaterialTable done;
  C3DNodePos pos = scene->GetFirstNode(kGeomObjectKinds, C3DScene::iterSubtree, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    ForEachMaterial(node->GetGeomObject(), [&](unsigned int id) {
      if (done.Insert(id)) InitMaterialMapping(id, MAPPING_INIT);
    });
  m_mappingInitialised = true;
}

void C3DRendererBase::UpdateMapping(C3DSceneNode* node, UpdateMappingMode mode) {
  if (GetScene() == nullptr || node == nullptr || !m_view->IsTextureEnabled() ||
      !(m_view->GetViewFlags() & GLVIEW_TEXTURE))
    return;
  MaterialTable done;
  ForEachMaterial(node->GetGeomObject(), [&](unsigned int id) {
    if (done.Insert(id)) InitMaterialMapping(id, mode);
  });
}

void GLColorFromMaterial(const CRGBColor& color, float rgba[4]) {
  CRGBColor c = color;
  if (c.GetLuminance() < 0.05f) c.SetLuminance(0.05f);
  rgba[0] = c.r / 255.0f, rgba[1] = c.g / 255.0f, rgba[2] = c.b / 255.0f;
  // Alpha comes from the caller's colour, not from the copy with raised luminance. Alpha 51 gives
  // 0.2 and is raised to 0.3, while alpha 0 stays 0.
  rgba[3] = color.a / 255.0f;
  if (rgba[3] != 0.0f && rgba[3] < 0.3f) rgba[3] = 0.3f;
}

int RoundToTextureSize(int n) {
  if (n <= 0) return 0;
  if (n > 4096) return 8192;
  // For example 3 gives 4, 100 gives 128 and 4096 stays 4096. The check above keeps the loop from
  // passing 4096.
  int size = 4;
  while (size < n) size *= 2;
  return size;
}

void SetRendererFactory(C3DRendererFactory factory) { gFactory = factory; }

C3DRendererBase* CreateRenderer(C3DView* view, unsigned int rendererClass) {
  // Read once, so the pointer tested is the pointer called even if SetRendererFactory runs in
  // between.
  const C3DRendererFactory factory = gFactory;
  if (factory != nullptr) return factory(view, rendererClass);
  if (rendererClass == C3DRendererOpenGL3::kRendererClass) return new C3DRendererOpenGL3(view);
  return CreateFixedPipelineRenderer(view, rendererClass);
}
