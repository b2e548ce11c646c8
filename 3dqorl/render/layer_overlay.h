// The overlay layers of the OpenGL 3 renderer, drawn with the fixed-function
// pipeline inside the frame's matrices: the wireframe of the visible meshes
// (display lists per object and GL context), curve objects, the bounding
// boxes and axes of selected nodes, and the orientation tripod.
#pragma once

#include <map>
#include <set>
#include <tuple>

#include "3dqorl/render/layer_base.h"

class C3DMaterial;
struct HGLRC__;

class C3DLayerWireFrame : public C3DLayerBase {
 public:
  // List kinds.
  enum : unsigned int { LIST_MESH = 1, LIST_CURVE = 8 };

  explicit C3DLayerWireFrame(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  C3DLayerWireFrame(const C3DLayerWireFrame&) = delete;
  C3DLayerWireFrame& operator=(const C3DLayerWireFrame&) = delete;
  ~C3DLayerWireFrame() override;

  void Release() override { DeleteLists(nullptr); }
  bool Render(float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  void FlushScene(bool partial) override;
  void Flush3DObject(C3DSceneNode* node, C3DObject* object) override;
  void InvalidateNode(C3DSceneNode* node) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 5) != 0; }
  bool RequireTriangle() const override { return false; }

  // The list name of (object id, current context, kind), or 0xFFFFFFFF.
  unsigned int FindList(unsigned long long objectId, unsigned int kind) const;
  bool IsCompiled(unsigned long long objectId) const { return m_compiled.count(objectId) != 0; }
  size_t GetListCount() const { return m_lists.size(); }

 private:
  using Key = std::tuple<unsigned long long, HGLRC__*, unsigned int>;
  void BeginList(unsigned long long objectId, unsigned int kind);
  void EndList();
  // Every list of the current context, or of one object id only.
  void DeleteLists(const unsigned long long* objectId);

  int m_nesting = 0;
  std::set<unsigned long long> m_compiled;
  std::map<Key, unsigned int> m_lists;
};

class C3DLayerCurve : public C3DLayerBase {
 public:
  explicit C3DLayerCurve(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return unsigned(kind) == OBJECT_KIND_CURVE; }

 private:
  long long m_lastMaterial = -1;
};

class C3DLayerBoundingBox : public C3DLayerBase {
 public:
  explicit C3DLayerBoundingBox(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 7) != 0; }
};

// Per node: the axes of a selected node; once per frame: the tripod.
class C3DLayerTransform : public C3DLayerBase {
 public:
  explicit C3DLayerTransform(C3DRendererOpenGL3* renderer) : C3DLayerBase(renderer) {}
  bool RenderNode(C3DSceneNode* node, float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool Render(float* projection, float* modelView, C3DView* view, C3DShader* shader) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return (unsigned(kind) & 0x6F) != 0; }

  // The axes drawn from a node transform (row-major, translation in row
  // 3): unless their squared lengths sum to 1 within 0.005, each is made
  // of unit length.
  static void AxesOf(const float* rowMajor, float axes[3][3]);
};

// The normal rescaling a node transform needs (row-major 4 x 4): none when
// its axes all have length 1 (within 1e-6), GL_RESCALE_NORMAL when they
// have one length, GL_NORMALIZE otherwise; the GL state is set.
enum NormalRescale { RESCALE_NONE = 0, RESCALE_UNIFORM = 1, RESCALE_NORMALIZE = 2 };
NormalRescale SetNormalRescale(const float* rowMajor);
