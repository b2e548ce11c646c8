// C3DLayerPOI: the points of interest of the OpenGL 3 view (layer slot 11).
// For each point-of-interest node a note icon faces the viewer at the
// marker; the focused one (the point of interest the view looks through)
// shows it at full size with its note, rendered from rich text into a
// speech bubble beside it. Every icon is a clickable screen area of the
// view's selection manager. Drawing uses the fixed-function pipeline.
#pragma once

#include "3dqorl/render/layer_base.h"
#include "3dqorl/render/renderer_gl3.h"
#include "3dqorl/scene/selection_manager.h"
#include "3dqorl/viewer3d/poi.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_catalogue.h"

class Bitmap;
class CBitmap;

class C3DLayerPOI : public C3DLayerBase, public I2DSelectableContainer {
 public:
  using ExternalGLTexture = C3DRendererOpenGL3::ExternalGLTexture;
  static constexpr unsigned int kAreaType = FCC("POIA");
  static constexpr const wchar_t* kIconFile = L"shaders/note64.png";
  static constexpr int kNoteWidth = 400;
  static constexpr int kTail = 20;

  // Loads the icon; the GL context must be current.
  explicit C3DLayerPOI(C3DRendererOpenGL3* renderer);
  C3DLayerPOI(const C3DLayerPOI&) = delete;
  C3DLayerPOI& operator=(const C3DLayerPOI&) = delete;
  ~C3DLayerPOI() override;

  bool RenderNode(C3DSceneNode* node, float* projection, float* view, C3DView* glView, C3DShader* shader) override;
  void FlushScene(bool keep) override;
  void Flush3DObject(C3DSceneNode* node, C3DObject* object) override;
  void DeletedNodes(const C3DDeletedNodeMap& deleted) override;
  bool CanDisplay(_OBJECT_KINDOF kind) override { return unsigned(kind) == OBJECT_KIND_POI; }

  // Whether a window point (client coordinates, y down) lies on the icon
  // of the area's node, widened by 2 pixels on every side.
  bool HitTestArea(int id, POINT point) override;
  // True when the area's node exists and is not hidden.
  bool SelectArea(int id) override;
  void UnSelectArea(int) override {}

  // The note rendered into a bubble texture (maxWidth 0: 400); false when
  // it cannot be rendered, the target then keeps no texture.
  bool BuildNoteTexture(ExternalGLTexture& target, const C3DPoi& poi, int maxWidth);
  // The bubble's frame around the note, its tail on the layout's side.
  static void DrawNoteFrame(CBitmap& bitmap, C3DPoi::POI_LAYOUT layout, unsigned long background, int tail);
  // Pixels of the key colour (red) in the tail strip become transparent.
  static void ClearTailStrip(Bitmap& picture, C3DPoi::POI_LAYOUT layout, int tail);

  const ExternalGLTexture& GetIcon() const { return m_icon; }
  // The note texture of a node (id -1 when none) and its screen area (-1).
  ExternalGLTexture GetNoteTexture(unsigned long long nodeId) const;
  int GetScreenArea(unsigned long long nodeId) const;
  int GetNoteTextureCount() const { return int(m_notes.GetCount()); }

 private:
  C3DView* View() const;
  void DropNode(unsigned long long nodeId);
  // The icon's half size in pixels: full size when focused, else half.
  void IconHalfSize(bool focused, int& w, int& h) const;

  CHashMap<unsigned long long, unsigned long long, ExternalGLTexture> m_notes{23};
  CHashMap<unsigned long long, unsigned long long, int> m_areas{23};
  ExternalGLTexture m_icon;
  CTags::CTagContext m_tags;
};
