// C3DRendererOpenGL2: the 'GL2 ' renderer, on the fixed-function pipeline.
// A flush compiles every node's geometry into display lists (a wire list,
// a solid list of the opaque faces, a solid list of the transparent faces,
// a curve list), materials and textures included; a frame sets the
// projection and the lights and calls those lists in five passes. Every GL
// object it makes (lists, textures, font list blocks) is recorded by owner
// key, GL context and kind, so that it is found again and released when a
// node, a material, the scene or the context changes. Picking renders the
// same frame in GL selection mode, each node's lists preceded by its id.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/render/renderer_base.h"
#include "qorltools/runtime/geometry_values.h"

class C3DCurve;
class C3DGeomObject;
class C3DPatch;
class CFaceList;
class CPointList;
class CPointNormalChannel;

// One pick: where, how large, and the GL select buffer.
class glPickInfo {
 public:
  virtual ~glPickInfo() = default;
  C3DView* view = nullptr;
  int mode = 1;  // 1: keep the nearest hit only
  int x = 0, y = 0, width = 2, height = 2;
  std::vector<unsigned int> buffer;
  int hits = 0;
};

class C3DRendererOpenGL2 : public C3DRendererBase {
 public:
  static constexpr unsigned int kRendererClass = 0x474C3220;  // 'GL2 '
  // Kinds of recorded GL objects.
  enum : unsigned int {
    LIST_WIRE = 0x1,
    LIST_SOLID = 0x2,
    LIST_TRANSPARENT = 0x4,
    LIST_CURVE = 0x8,
    LIST_ALL = 0xFFF,
    GLOBJECT_TEXTURE = 0x1000,
    GLOBJECT_FONT = 0x2000,
  };
  // Flag 0x100 of SelectNodesFromRect: selected nodes are passed through.
  static constexpr unsigned int kPickBehindSelection = 0x100;

  explicit C3DRendererOpenGL2(C3DView* view);
  ~C3DRendererOpenGL2() override;

  unsigned long long SetCullMode(bool cull, unsigned long long flags, bool back) override;
  unsigned int GetRendererClass() override { return kRendererClass; }
  void RenderScene(bool clearOnly, C3DNodeIdTable* nodes) override;
  void FlushEndScene(bool partial) override { C3DRendererBase::FlushEndScene(partial); }
  void DrawCallList(C3DSceneNode* node, _CallListType kind) override;
  // nodes is a C3DNodeArray*; returns its size (0 or 1).
  unsigned int SelectNodesFromRect(void* nodes, const CXRect& rect, unsigned int flags) override;
  void SelectFacesFromRect(const CXRect& rect, unsigned int mode, unsigned int flag) override;
  void SelectPointsFromRect(const CXRect&, unsigned int, unsigned int) override {}
  void ReleaseScene() override;
  unsigned int FlushScene(bool onlyChanged, C3DNodeIdTable* deleted) override;
  unsigned int InitFont(CFont* font, unsigned long first, unsigned long last) override;
  unsigned int GetFontList(CFont* font) override;
  unsigned long long AdjustViewFlags(unsigned long long flags, unsigned long long previous, bool& reflush) override;
  void InitViewFromViewFlag(bool alphaToCoverage) override;
  unsigned int LoadTexture(C3DMaterial* material, CMaterialMap::MapType mode) override;
  // Mode 2 writes the coverage mask into the fourth byte of an RGBA bitmap.
  Bitmap* CreateBitmapFromScene(Bitmap* bitmap, BitmapType mode, NTBitmap* size) override;
  void InitMaterialMapping(unsigned int materialId, UpdateMappingMode mode) override;
  void DestroyMapping(bool keep) override;
  void DeleteGLContext() override;
  void InitGLContext() override;

  void ResetLastMaterial() { m_lastMaterial = -1; }
  void ApplyCurrentMaterial();
  void ApplyMaterial(C3DMaterial* material, bool force);
  void ApplyVertexMaterial();
  void ApplyWireMaterial(C3DMaterial* material);
  void ApplyTexturedMaterial();
  void DrawWireFaces(C3DSceneNode* node, C3DGeomObject* geometry);
  void DrawSmoothFaces(C3DSceneNode* node, C3DGeomObject* geometry);
  void DrawFlatFaces(C3DSceneNode* node, C3DGeomObject* geometry);
  virtual void DrawBeforeScene() {}
  void DrawNodeAxes(C3DSceneNode* node, const C4x4TMatrix<float>& view);
  void DrawNodeNormals(C3DSceneNode* node);
  int SetPolygonOffset(int units);
  void ReleaseNodeLists(C3DSceneNode* node);
  void FlushNode(C3DSceneNode* node);
  void BeginCallList(const C3DBaseObject* object, unsigned int kind);
  void EndCallList();
  unsigned long long GetCallListKey(const C3DBaseObject* object) const;
  bool HasCompiledLists(const C3DBaseObject* object) const;
  bool ReleaseGLObjects(unsigned int mask, const C3DBaseObject* owner);
  void ResetRenderElement(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int flags);
  bool BeginNode(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int flags);
  void EndNode();
  bool BeginFace(unsigned int face, bool front);
  void InitLighting();
  void FlushNodeGeometry(C3DSceneNode* node);
  void FlushPatch(C3DSceneNode* node, C3DPatch* patch);
  void FlushCurve(C3DSceneNode* node, C3DCurve* curve);
  void FlushGeomObject(C3DSceneNode* node, C3DGeomObject* object) { DrawGeomObject(node, object, 0); }
  void DrawGeomObject(C3DSceneNode* node, C3DGeomObject* geometry, unsigned int flags);

  // The GL name recorded for (key, current context, kind), or 0xFFFFFFFF.
  unsigned int FindGLObject(unsigned long long key, unsigned int kind) const;
  int GetPolygonOffset() const { return m_polygonOffset; }
  bool IsLightingOn() const { return m_lighting; }

 private:
  struct GLObject {
    unsigned int name;
    unsigned int count;
  };
  using GLKey = std::tuple<unsigned long long, HGLRC__*, unsigned int>;

  void DrawFaces(C3DSceneNode* node, C3DGeomObject* geometry, bool smooth);
  CPointNormalChannel* PrepareNormals(C3DGeomObject* geometry);
  // A face's own culling (face flags 0x10 and 0x20) inside a solid list.
  void SwitchFaceCulling(unsigned int faceFlags);
  void ApplyGeometryCulling();
  void DrawSelectionBox(C3DSceneNode* node);
  void DrawIndexLabels(C3DSceneNode* node);
  void BeginTriangles();
  void EndTriangles();
  void SetStipple(bool on);
  C3DMaterial* MaterialOf(unsigned int id) const;
  bool CallDisplay(C3DSceneNode* node, int state, unsigned int bits);
  void DropMaterialTexture(unsigned int materialId);

  std::set<unsigned long long> m_compiled;
  std::map<GLKey, GLObject> m_objects;
  glPickInfo* m_pick = nullptr;
  long long m_lastMaterial = -1;
  bool m_texturesMapped = false;
  bool m_lastUV = false;
  int m_polygonOffset = 0;
  int m_listNesting = 0;
  bool m_lighting = false;
  bool m_glInitialised = false;
  // The view's normal font when the view names none.
  void* m_normalFont = nullptr;

  // The per-node drawing state.
  _RenderElement m_element;
  C3DScene* m_scene = nullptr;
  C3DSceneNode* m_node = nullptr;
  C3DGeomObject* m_geometry = nullptr;
  unsigned int m_drawMode = 0;
  unsigned long long m_workFlags = 0;
  bool m_inFlushCallback = false;
  bool m_inPrimitive = false;
  bool m_stipple = false;
  bool m_cullDefault = false;
  bool m_drawBackSeparately = false;
  bool m_front = true;
  long long m_faceMaterial = -1;
  bool m_materialChanged = true;
  bool m_faceHasUV = false;
  CFaceList* m_uvFaces = nullptr;
  CPointList* m_uvPoints = nullptr;
  CFaceList* m_vcFaces = nullptr;
  CPointList* m_vcPoints = nullptr;
  float m_vcFactor = 0;
  bool m_faceHasVC = false;
  bool m_lastFaceHadVC = false;
  int m_corner = 0, m_pointIndex = 0;
  unsigned int m_lastFaceResult = 0;
  // The triangles of the face being sent, as ranks of its corners.
  std::vector<int> m_ranks;
};

// Outline-font text anchored at 3D points, drawn in the view's 2D mode:
// construction takes the current (3D) matrices and the viewport, enters 2D
// mode (with depth testing, or without for labels that stay on top) and
// takes its matrices; each text goes at the window position of its point,
// just in front of the point's depth, twenty pixels to the em.
class CGL2DrawText {
 public:
  CGL2DrawText(C3DView* view, bool depthTested);
  virtual ~CGL2DrawText();
  CGL2DrawText(const CGL2DrawText&) = delete;
  CGL2DrawText& operator=(const CGL2DrawText&) = delete;
  // kind 1: the int data points to, as "%d"; kind 2: data is a string.
  // Nothing when the point does not project.
  void DrawText(const C3DTPoint<float>& at, int kind, const void* data, const CXPoint& offset);

 private:
  C3DView* m_view;
  unsigned int m_lists;
  double m_modelview[16], m_projection[16];
  int m_viewport[4];
  double m_modelview2D[16], m_projection2D[16];
  char m_text[64] = {};
  double m_window[3] = {};
  double m_depth = 0;
};

// The size a width x height image is uploaded at: each side raised to the
// next power of two (RoundToTextureSize), then held to limit.
inline CXSize TextureUploadSize(int width, int height, int limit) {
  return CXSize(std::min(RoundToTextureSize(width), limit), std::min(RoundToTextureSize(height), limit));
}

// The renderer factory's fixed-pipeline part: a 'GL2 ' renderer for that
// class, null for any other.
C3DRendererBase* CreateFixedPipelineRenderer(C3DView* view, unsigned int rendererClass);
