// C3DRendererOpenGL3: the shader-based renderer of the 3D view ('GL3 ').
// A frame is a fixed sequence of passes over sixteen render-layer slots
// and nine shader slots; each layer owns the GPU data of one kind of thing
// and the renderer owns the slots, the pass order, the GL state between
// passes, the frame's matrices (handed to layers as column-order arrays),
// the shadow, mirror, matcap and post-effect switches, colour-id picking
// and the GL textures of materials and external images.
//
// Another library replaces the geometry layers of slots 1 and 2 and the
// program of shader slot 0 through AttachLayer and AttachShader: an attach
// succeeds only while the slot shows its default, a detach only while it
// does not; attached objects belong to the renderer.
#pragma once

#include <unordered_map>
#include <utility>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/shader.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/xarray.h"

class C3DLayerBase;
class C3DObject;
class CRenderTargetBuffer;

class C3DRendererOpenGL3 : public C3DRendererBase {
 public:
  static constexpr unsigned int kRendererClass = 0x474C3320;  // 'GL3 '
  static constexpr unsigned int kNoTexture = 0xFFFFFFFFu;

  enum GL3_LAYER : int {
    GL3_LAYER_GRID = 0,
    GL3_LAYER_GEOM = 1,
    GL3_LAYER_GEOM_TRANSPARENT = 2,
    GL3_LAYER_WIREFRAME = 3,
    GL3_LAYER_FLOOR = 4,
    GL3_LAYER_POSTFX = 5,
    GL3_LAYER_CURVE = 6,
    GL3_LAYER_NORMAL = 7,
    GL3_LAYER_TRANSFORM = 8,
    GL3_LAYER_GIZMO = 9,
    GL3_LAYER_BOUNDING_BOX = 10,
    GL3_LAYER_POI = 11,
    GL3_LAYER_TRANSFORM_SCENE = 12,
    GL3_LAYER_OVERLAY = 13,
    GL3_LAYER_TEXT = 14,
    GL3_LAYER_EXTRA = 15,
    GL3_LAYER_COUNT = 16
  };
  enum GL3_SHADER : int {
    GL3_SHADER_PHONG = 0,
    GL3_SHADER_WIREFRAME = 1,
    GL3_SHADER_SELECTION = 2,
    GL3_SHADER_NORMALMAP = 3,
    GL3_SHADER_MATCAP = 4,
    GL3_SHADER_SHADOW = 5,
    GL3_SHADER_MIRROR = 6,
    GL3_SHADER_POSTFX = 7,
    GL3_SHADER_POSTFX2 = 8,
    GL3_SHADER_COUNT = 9
  };
  using ExternalGLTexture = ExternalGLTextureRecord;
  // Makes the default layer of a slot whose layer class lives in a higher
  // folder (the viewer's point-of-interest layer); installed by that folder.
  using LayerFactory = C3DLayerBase* (*)(C3DRendererOpenGL3* renderer);
  static void SetDefaultLayerFactory(GL3_LAYER slot, LayerFactory factory);

  explicit C3DRendererOpenGL3(C3DView* view);
  C3DRendererOpenGL3(const C3DRendererOpenGL3&) = delete;
  C3DRendererOpenGL3& operator=(const C3DRendererOpenGL3&) = delete;
  ~C3DRendererOpenGL3() override;

  unsigned long long SetCullMode(bool enable, unsigned long long flags, bool back) override;
  unsigned int GetRendererClass() override { return kRendererClass; }
  void EnableShadow(bool on) override;
  void EnableMirror(bool on) override;
  void EnableMapCap(bool on, const wchar_t* image) override;
  void EnablePostFx(bool on, const wchar_t* program) override;
  bool MaterialChanged(unsigned int materialId) override;
  void RenderScene(bool skipDrawing, C3DNodeIdTable* nodes) override;
  void FlushBeginScene(bool partial) override;
  void FlushEndScene(bool partial) override;
  // nodes is a C3DNodeArray; the count of nodes appended.
  unsigned int SelectNodesFromRect(void* nodes, const CXRect& rect, unsigned int flags) override;
  void SelectFacesFromRect(const CXRect& rect, unsigned int mode, unsigned int flag) override;
  void SelectPointsFromRect(const CXRect&, unsigned int, unsigned int) override {}
  void ReleaseScene() override;
  unsigned int FlushScene(bool partial, C3DNodeIdTable* deleted) override;
  unsigned int InitFont(CFont*, unsigned long, unsigned long) override { return 0xFFFFFFFFu; }
  unsigned int GetFontList(CFont*) override { return 0xFFFFFFFFu; }
  unsigned long long AdjustViewFlags(unsigned long long flags, unsigned long long previous, bool& reflush) override;
  void InitViewFromViewFlag(bool alphaToCoverage) override;
  unsigned int LoadTexture(C3DMaterial* material, CMaterialMap::MapType type) override;
  Bitmap* CreateBitmapFromScene(Bitmap*, BitmapType, NTBitmap*) override { return nullptr; }
  void InitMaterialMapping(unsigned int materialId, UpdateMappingMode mode) override;
  void UpdateMapping(C3DSceneNode* node, UpdateMappingMode mode) override { C3DRendererBase::UpdateMapping(node, mode); }
  void InitMapping() override { C3DRendererBase::InitMapping(); }
  void DestroyMapping(bool keepTextureState) override;
  void DeleteGLContext() override;
  void InitGLContext() override;
  // Stores the polygon offset of later drawing; the previous value.
  virtual int SetObjectOffset(int units);
  virtual void InitLighting();

  // --- slots ---------------------------------------------------------------
  bool AttachLayer(GL3_LAYER slot, C3DLayerBase* layer, bool redraw, bool deleteOnFailure);
  bool DetachLayer(GL3_LAYER slot, bool deleteLayer, bool redraw);
  bool AttachShader(GL3_SHADER slot, C3DShader* shader, bool deleteOnFailure);
  bool DetachShader(GL3_SHADER slot, bool deleteShader);
  C3DLayerBase* GetLayer(GL3_LAYER slot) const { return InRange(slot, GL3_LAYER_COUNT) ? m_layers[slot] : nullptr; }
  C3DShader* GetShader(GL3_SHADER slot) const {
    return InRange(slot, GL3_SHADER_COUNT) ? m_shaders[slot] : nullptr;
  }
  CRenderTargetBuffer* GetShadowTarget() const { return m_shadowTarget; }
  CRenderTargetBuffer* GetMirrorTarget() const { return m_mirrorTarget; }
  CRenderTargetBuffer* GetPostFxTarget(int which) const { return which == 0 ? m_postFxTarget : m_postFxTarget2; }
  bool IsShadowEnabled() const { return m_shadow; }
  bool IsMirrorEnabled() const { return m_mirror; }
  bool IsMatCapEnabled() const { return m_matcap; }
  bool IsPostFxEnabled() const { return m_postFx; }

  // --- textures ------------------------------------------------------------
  unsigned int GetTextureIDFromMaterialID(unsigned int materialId) const;
  unsigned int GetNMapTextureIDFromMaterialID(unsigned int materialId) const;
  unsigned int GetUVCheckerTexID() const { return m_uvChecker.id; }
  bool LoadExternalGLTexture(ExternalGLTexture& tex, const CXTString<wchar_t>& path, int filter, int wrapS, int wrapT);
  bool LoadExternalGLTexture(ExternalGLTexture& tex, const Bitmap* bitmap, int filter, int wrapS, int wrapT);
  bool UnLoadExternalGLTexture(ExternalGLTexture& tex);
  // RGB or RGBA bitmaps only; sizes go to powers of two from 4 to 8192
  // (maxSize when lower and not 0). kNoTexture on failure.
  unsigned int ProcessGLTexture(const Bitmap* bitmap, unsigned int& components, int filter, int wrapS, int wrapT,
                                bool dropAlpha, int maxSize);
  // The texture size ProcessGLTexture makes of n pixels under the limit.
  static int TextureSizeFor(int n, int maxSize);
  void LoadUVChecker(bool load);

  // --- flushing ------------------------------------------------------------
  // A node drawn through a triangulated copy whose object smooths otherwise
  // than when the copy was made.
  bool CopySmoothingChanged(C3DSceneNode* node) const;
  void FlushNode(C3DSceneNode* node);
  void FlushObject(C3DSceneNode* node);
  void InvalidateNode(C3DSceneNode* node);

  // --- drawing helpers (fixed function, current GL matrices) ---------------
  void DrawArrow(double x1, double y1, double z1, double x2, double y2, double z2, double radius);
  void DrawGizmo(C3DTPoint<float> center, double size, float r, float g, float b);
  // The label at the window pixel pos and each component ("%f") on a line
  // of its own below it, 15 pixels apart, through the text layer.
  void Draw3DVectorText(const CXTString<wchar_t>& label, const C3DTVector<float>& v, const CXPoint& pos,
                        float* projection, float* modelView);
  void Draw4DVectorText(const CXTString<wchar_t>& label, const C4DTVector<float>& v, const CXPoint& pos,
                        float* projection, float* modelView);

  // The text the view's corner shows: the name of the camera node the
  // view looks through, else the camera's rotation mode.
  CXTString<wchar_t> GetCaption() const;

  // Frames per second over the last 26 frames (0 until then).
  double GetAverageFrameRate() const { return m_frameRate; }

 private:
  static bool InRange(int slot, int count) { return slot >= 0 && slot < count; }
  C3DShader* GeometryShader() const;
  void RenderGeometry(int slotsMask, float* projection, float* view, C3DShader* shader);
  void PostEffect(CRenderTargetBuffer* source, CRenderTargetBuffer* next, bool clearNext, C3DShader* shader,
                  float* projection, float* view);
  CRenderTargetBuffer* MakeTarget();
  void ClearBound();
  void RemoveFloorLayer();
  void ReleaseTriangulated();

  C3DLayerBase* m_defaultLayers[GL3_LAYER_COUNT] = {};
  C3DLayerBase* m_layers[GL3_LAYER_COUNT] = {};
  C3DShader* m_defaultShaders[GL3_SHADER_COUNT] = {};
  C3DShader* m_shaders[GL3_SHADER_COUNT] = {};
  CRenderTargetBuffer* m_postFxTarget = nullptr;
  CRenderTargetBuffer* m_postFxTarget2 = nullptr;
  CRenderTargetBuffer* m_shadowTarget = nullptr;
  CRenderTargetBuffer* m_mirrorTarget = nullptr;
  ExternalGLTexture m_uvChecker;
  std::unordered_map<C3DBaseObject*, C3DObject*> m_triangulated;
  // The smoothing (angle, mode) each node drawn through a triangulated
  // copy was drawn with: the copy's normals, not the object's, follow a
  // change of the scene's smoothing, so the object is not marked changed.
  std::unordered_map<unsigned long long, std::pair<float, unsigned int>> m_copySmoothing;
  CHashMap<unsigned int, unsigned int, unsigned int> m_diffuseTextures;
  CHashMap<unsigned int, unsigned int, unsigned int> m_normalTextures;
  double m_frameRateSum = 0;
  unsigned int m_frameCount = 0;
  double m_frameRate = 0;
  bool m_matcap = false, m_shadow = false, m_mirror = false, m_postFx = false;
  int m_objectOffset = 0;
  bool m_depthTest = false;
  int m_flushDepth = 0;
};
