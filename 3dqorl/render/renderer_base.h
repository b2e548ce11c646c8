// C3DRendererBase: the interface through which a 3D view draws, with what
// every renderer shares: its view, the picking state, the engine's render
// callbacks and their user data, the texture and mapping state, the texture
// cache, the light manager and the per-frame tables of transparent
// materials and objects, and the default texture-mapping walk.
//
// A view asking for 'GL3 ' gets the OpenGL 3 renderer, and any other class
// the fixed-pipeline renderer (a renderer that clears to the background
// colour where no GL context can be had).
#pragma once

#include <cstdint>

#include "3dqorl/render/view_settings.h"
#include "3dqorl/scene/material_map.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/rgb_color.h"

class Bitmap;
class C3DBaseObject;
class C3DFace;
class C3DGeomObject;
class C3DMaterial;
class C3DScene;
class C3DSceneNode;
class C3DView;
class CFace;
class CFont;
class CXRect;
class NTBitmap;
struct HGLRC__;
enum BitmapType : uint32_t;

class C3DLightManager;

// Kinds of call lists a render element stands for.
enum _CallListType : int { CALLLIST_NONE = 0 };
// What a face callback asks of the face it was given.
enum _FACE_RESULT : int { FACE_DRAW = 0, FACE_SKIP = 1 };
// Where the drawing is when the display callback runs.
enum glCallbackDisplayState : int { GLDISPLAY_BEGIN = 0, GLDISPLAY_END = 1 };

class C3DRendererOpenGL2;
using C3DNodeIdTable = CHashTable<unsigned long long>;

// What renderers hand to the begin-node, face and point-material callbacks:
// a colour, a face and two face views it owns.
struct _RenderElement {
  _RenderElement();
  ~_RenderElement();
  _RenderElement(const _RenderElement&) = delete;
  _RenderElement& operator=(const _RenderElement&) = delete;

  CRGBColor color;
  C3DFace* face;
  CFace* faceA;
  CFace* faceB;
  void* data = nullptr;
  // What the callbacks are asked about: the node and geometry being
  // compiled, the face, and the corner and its point index being sent.
  C3DSceneNode* node = nullptr;
  C3DGeomObject* geometry = nullptr;
  int faceIndex = -1;
  int corner = -1;
  int pointIndex = -1;
  // The material the face is drawn with.
  C3DMaterial* material = nullptr;
};

class C3DRendererBase {
 public:
  enum UpdateMappingMode : int { MAPPING_INIT = 0, MAPPING_MATERIAL_CHANGED = 1 };

  using BeginNodeCallback = bool (*)(C3DRendererOpenGL2*, _RenderElement*, _CallListType&, void*);
  using DisplayCallback = bool (*)(C3DRendererOpenGL2*, C3DSceneNode*, glCallbackDisplayState, unsigned int, void*);
  using FaceCallback = _FACE_RESULT (*)(C3DRendererOpenGL2*, _RenderElement*, void*);
  using FlushCallback = unsigned long long (*)(C3DRendererOpenGL2*, C3DSceneNode*, void*);
  using PointMaterialCallback = int (*)(C3DRendererOpenGL2*, _RenderElement*, void*);
  using TextureCache = CHashMap<Bitmap*, Bitmap*, unsigned int>;
  using TextureUseCounts = CHashMap<unsigned int, unsigned int, unsigned int>;
  using MaterialTable = CHashTable<unsigned int>;

  explicit C3DRendererBase(C3DView* view);
  C3DRendererBase(const C3DRendererBase& o);
  C3DRendererBase& operator=(const C3DRendererBase& o);
  virtual ~C3DRendererBase();

  virtual float GetSafeZNear() const;
  virtual float GetSafeZFar() const;
  virtual unsigned long long SetCullMode(bool enable, unsigned long long flags, bool back) = 0;
  virtual unsigned int GetRendererClass() = 0;
  virtual void EnableShadow(bool) {}
  virtual void EnableMirror(bool) {}
  virtual void EnableMapCap(bool, const wchar_t*) {}
  virtual void EnablePostFx(bool, const wchar_t*) {}
  virtual void EnableTexture(bool on);
  virtual bool IsTextureEnabled() const { return m_textureEnabled; }
  virtual bool MaterialChanged(unsigned int materialId);
  virtual void RenderScene(bool flush, C3DNodeIdTable* nodes) = 0;
  virtual void FlushBeginScene(bool partial);
  virtual void FlushEndScene(bool) {}
  virtual void DrawCallList(C3DSceneNode*, _CallListType) {}
  virtual unsigned int SelectNodesFromRect(void* nodes, const CXRect& rect, unsigned int mode) = 0;
  virtual void SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b) = 0;
  virtual void SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b) = 0;
  virtual void ReleaseScene() = 0;
  virtual unsigned int FlushScene(bool partial, C3DNodeIdTable* deleted) = 0;
  virtual unsigned int InitFont(CFont* font, unsigned long first, unsigned long count) = 0;
  virtual unsigned int GetFontList(CFont* font) = 0;
  virtual unsigned long long AdjustViewFlags(unsigned long long flags, unsigned long long previous,
                                             bool& flushNeeded) = 0;
  virtual void InitViewFromViewFlag(bool alphaCut) = 0;
  virtual unsigned int LoadTexture(C3DMaterial* material, CMaterialMap::MapType type) = 0;
  virtual Bitmap* CreateBitmapFromScene(Bitmap* bitmap, BitmapType type, NTBitmap* memory) = 0;
  virtual void InitMaterialMapping(unsigned int materialId, UpdateMappingMode mode) = 0;
  virtual void UpdateMapping(C3DSceneNode* node, UpdateMappingMode mode);
  virtual void InitMapping();
  virtual void DestroyMapping(bool all) = 0;
  virtual void DeleteGLContext() = 0;
  virtual void InitGLContext() = 0;

  bool HasTransparency(unsigned int materialId) const;
  bool HasTransparency(const C3DBaseObject* object) const;
  bool HasTransparency(const C3DMaterial* material) const;
  bool HasTransparentObjects() const { return m_transparentObjects.GetCount() != 0; }
  // Rebuilds the transparent materials of the scene (at the scene time) and
  // the objects that use one.
  void RebuildTransparency();
  // Replaces the view's flags without any update, around special passes.
  void ForceChangeViewSettings(unsigned long long flags);
  void PreparePicking();
  void ReleasePicking();
  bool IsPicking() const { return m_picking; }

  C3DView* Get3DView() const { return m_view; }
  C3DScene* GetScene() const;
  const GlViewSettings& GetViewSettings() const;
  HGLRC__* GetGLContext() const;
  unsigned long long GetPrevGlViewModeFlags() const;
  C3DLightManager* Get3DLightManager() const { return m_lights; }
  TextureCache& GetTextureCache() { return m_textureCache; }
  TextureUseCounts& GetTextureUseCounts() { return m_textureUses; }
  MaterialTable& GetAlphaTextureMaterials() { return m_alphaTextures; }

  void SetFlushCallback(FlushCallback f) { m_flush = f; }
  void SetDisplayCallback(DisplayCallback f) { m_display = f; }
  void SetFaceCallback(FaceCallback f) { m_face = f; }
  void SetBeginNodeCallback(BeginNodeCallback f) { m_beginNode = f; }
  void SetPointMaterialCallback(PointMaterialCallback f) { m_pointMaterial = f; }
  void SetCallbackData(void* data) { m_callbackData = data; }
  FlushCallback GetFlushCallback() const { return m_flush; }
  DisplayCallback GetDisplayCallback() const { return m_display; }
  FaceCallback GetFaceCallback() const { return m_face; }
  BeginNodeCallback GetBeginNodeCallback() const { return m_beginNode; }
  PointMaterialCallback GetPointMaterialCallback() const { return m_pointMaterial; }
  void* GetCallbackData() const { return m_callbackData; }

 protected:
  void SetLightManager(C3DLightManager* lights) { m_lights = lights; }
  // What both renderers' InitViewFromViewFlag start with: multisampling on,
  // alpha to coverage as asked, the mapping initialised.
  void BeginViewFromViewFlag(bool alphaToCoverage);

  C3DView* m_view;
  bool m_picking = false;
  FlushCallback m_flush = nullptr;
  DisplayCallback m_display = nullptr;
  FaceCallback m_face = nullptr;
  BeginNodeCallback m_beginNode = nullptr;
  PointMaterialCallback m_pointMaterial = nullptr;
  void* m_callbackData = nullptr;
  bool m_reserved = false;
  bool m_mappingInitialised = false;
  bool m_textureEnabled = false;
  TextureCache m_textureCache{23};
  TextureUseCounts m_textureUses;
  MaterialTable m_alphaTextures;
  C3DLightManager* m_lights = nullptr;
  MaterialTable m_transparentMaterials;
  C3DNodeIdTable m_transparentObjects;
};

// Material colour as four GL floats: luminance raised to 0.05 at least,
// components over 255, a non-zero alpha below 0.3 raised to 0.3.
void GLColorFromMaterial(const CRGBColor& color, float rgba[4]);
// 0 for n <= 0; else the smallest power of two from 4 to 4096 not below n,
// and 8192 above 4096.
int RoundToTextureSize(int n);

// Makes a view's renderer of the class asked ('GL2 ' or 'GL3 '); null
// leaves the view with the background renderer.
using C3DRendererFactory = C3DRendererBase* (*)(C3DView* view, unsigned int rendererClass);
// Replaces the choice above for the process (null puts it back): for tests
// and benchmarks that need one renderer whatever the view asks; the
// programs keep the choice above.
void SetRendererFactory(C3DRendererFactory factory);
C3DRendererBase* CreateRenderer(C3DView* view, unsigned int rendererClass);
