// C3DLayerBase: the interface of every render layer of the OpenGL 3
// renderer. A layer keeps the GPU data of one kind of drawing and is
// driven by the renderer: flush notifications while the scene is
// converted, draw calls during a frame. Every operation does nothing by
// default but CanDisplay, which each layer defines. Matrices reach a layer
// as 16 floats in OpenGL column order: the projection, then the view.
#pragma once

#include "3dqorl/objects/base_object.h"
#include "qorltools/runtime/hash_map.h"

class C3DObject;
class C3DRendererOpenGL3;
class C3DSceneNode;
class C3DShader;
class C3DView;

// Deleted nodes by id.
using C3DDeletedNodeMap = CHashMap<unsigned long long, unsigned long long, C3DSceneNode*>;

class C3DLayerBase {
 public:
  explicit C3DLayerBase(C3DRendererOpenGL3* renderer) : m_renderer(renderer) {}
  C3DLayerBase(const C3DLayerBase&) = default;
  C3DLayerBase& operator=(const C3DLayerBase&) = default;
  virtual ~C3DLayerBase() = default;

  // Frees all scene-dependent GPU data.
  virtual void Release() {}
  virtual bool RenderNode(C3DSceneNode*, float* /*projection*/, float* /*modelView*/, C3DView*, C3DShader*) {
    return false;
  }
  virtual bool Render(float* /*projection*/, float* /*modelView*/, C3DView*, C3DShader*) { return false; }
  virtual void FlushScene(bool /*partial*/) {}
  // The node's final object, or the renderer's triangulated copy when
  // RequireTriangle holds; a layer keeps the copy only with its own share.
  virtual void Flush3DObject(C3DSceneNode*, C3DObject*) {}
  virtual void DeletedNodes(const C3DDeletedNodeMap&) {}
  virtual void InvalidateNode(C3DSceneNode*) {}
  virtual bool MaterialChanged(unsigned int) { return false; }
  // kind: the kind bit of the node's base object.
  virtual bool CanDisplay(_OBJECT_KINDOF kind) = 0;
  virtual bool RequireTriangle() const { return true; }

  C3DRendererOpenGL3* GetRenderer() const { return m_renderer; }

 private:
  C3DRendererOpenGL3* m_renderer;
};
