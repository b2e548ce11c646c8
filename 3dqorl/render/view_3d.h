// C3DView: the window in which a scene is drawn with OpenGL. It owns its GL
// contexts (a stack: the window's context, multisampled when the driver
// offers it, or an off-screen pbuffer or memory bitmap), one renderer, the
// current GlViewSettings and the special materials, turns every change
// (settings, flags, scene, materials) into the right amount of renderer
// work, and captures its picture into a Bitmap.
//
// The view is a command view: its frame's command manager takes its mouse
// input. What it asks of the 3D viewer frame (viewer events, settings
// flags) is left out until that frame is built.
//
// CGLActivate makes a view's context current for a scope; CGLRenderingMode
// pushes and pops the GL state of a drawing pass.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/render/gl_matrix.h"
#include "3dqorl/render/renderer_base.h"
#include "3dqorl/render/view_settings.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/selection_manager.h"
#include "bitmapqorl/commands/command_view.h"
#include "platform/gl/wgl.h"
#include "platform/mfc/frame_wnd.h"
#include "qorltools/runtime/guid_mgr.h"
#include "qorltools/runtime/xthread.h"

class CCommandMenu;
class CGLRenderingMode;

// The view's drawing flags (_OPENGL_DRAWING_SETTINGS).
enum : unsigned int {
  GLDRAW_ALTERNATIVE_FORMAT = 0x1,
  GLDRAW_OFFSCREEN = 0x1000000,
  GLDRAW_REFINE_PENDING = 0x2000000,
  GLDRAW_MULTISAMPLE = 0x4000000,
  GLDRAW_PBUFFER = 0x8000000,
};

// Update flags of C3DView::UpdateView.
enum : unsigned int {
  GLUPDATE_FLUSH_CHANGED = 0x10000,
  GLUPDATE_FRAME = 0x20000,
  GLUPDATE_FRAME_ALT = 0x40000,
  GLUPDATE_FRAME_SELECTED = 0x80000,
  GLUPDATE_FLUSH_ALL = 0x100000,
  GLUPDATE_RESET_MAPPING = 0x200000,
  GLUPDATE_RESUME = 0x400000,
};

enum _GLViewerEvent : int { GLVIEWER_CONTEXT_READY = 1, GLVIEWER_CONTEXT_DELETING = 2 };

// What the view tells the 3D viewer frame it lives in: the frame implements
// it, the view finds it on its command frame.
class I3DViewFrame {
 public:
  virtual ~I3DViewFrame() = default;
  virtual void NodeSelectionIsChanging() = 0;
  virtual void NodeSelectionChanged() = 0;
  virtual void SceneChanged(uint32_t kind, void* data, bool redraw) = 0;
};

class C3DView : public CCommandView {
  DECLARE_DYNCREATE(C3DView)

 public:
  struct _GLContext {
    CDC* cdc = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
  };

  C3DView();
  ~C3DView() override;

  // --- settings and flags --------------------------------------------------
  virtual void SetViewSettings(const GlViewSettings& settings);
  const GlViewSettings& GetViewSettings() const { return m_settings; }
  unsigned long long GetViewFlags() const { return m_settings.viewFlags; }
  unsigned long long GetPrevGlViewModeFlags() const { return m_previousFlags; }
  unsigned long long GetExtraMode() const { return m_extraMode; }
  // Replaces the flags without any update (renderers around special passes).
  void ForceViewFlags(unsigned long long flags) { m_settings.viewFlags = flags; }
  static unsigned long long GlViewModeFlagsBackwardCompatibility(unsigned int version, unsigned long long old) {
    return ::GlViewModeFlagsBackwardCompatibility(version, old);
  }
  // The view flags of the profile (section "Render"), converted and written
  // back as version 6 when stored by an older version; a non-zero mode
  // replaces the render mode.
  unsigned long long LoadViewModeSettings(GlViewMode mode);
  void SaveViewModeSettings(GlViewMode mode);
  void LoadDefaultSettings();
  void SetView(C3DCameraManager::_RVIEW_FLAG direction, bool redraw);
  // Looks through a camera or point-of-interest node, moving the fraction
  // smoothing of the way there; false for other nodes.
  bool LoadCamera(C3DSceneNode* node, float smoothing);
  void Brightness(int step);
  void SetBackgroundColor(unsigned char r, unsigned char g, unsigned char b);

  // --- updates -------------------------------------------------------------
  void UpdateView(unsigned int flags);
  void LockWindow();
  void UnlockWindow();
  CXCriticalSection& GetLock() { return m_lock; }
  void SetScene(C3DScene* scene, unsigned int flags);
  C3DScene* GetScene() const { return m_scene; }
  void MaterialChanged(unsigned int materialId);
  bool IsFlushPending() const { return m_flushPending != 0; }

  // --- geometry ------------------------------------------------------------
  // The box of the selected nodes or of the whole scene at the scene's
  // time; a degenerate box takes the scene's stored 'TGBX' box. options are
  // the scene nodes' box flags: with 64 the kinds are those counted, with
  // 128 those left out.
  bool GetBBox(bool selectedOnly, C3DTPoint<float>& min, C3DTPoint<float>& max, C3DTPoint<float>& centre,
               unsigned int options, unsigned int kinds) const;
  C3DTPoint<float> GetSceneCenter() const;
  // Scene size and the safe near and far planes from the scene's box.
  void InitClippingPlane();
  // With update flag 0x20000 or 0x40000: places the camera so that the box
  // (of the selection with 0x80000) fills the view.
  void AdjustViewClipping(unsigned int flags);
  C3DSceneNode* GetNodeByID(unsigned long long id) const;
  // The nodes the last partial flush found gone, by id (their pointers are
  // for comparison only).
  const CHashMap<unsigned long long, unsigned long long, C3DSceneNode*>& GetDeletedNodeMap() const {
    return m_deletedNodes;
  }

  // --- selection -----------------------------------------------------------
  enum GLSelectMode : unsigned int { SELECT_REPLACE = 1, SELECT_TOGGLE = 2, SELECT_REMOVE = 4 };
  // Sets (toggles, clears) flag on the nodes whose object kind has a bit of
  // kinds; replacing clears the scene's selection first, or with no nodes
  // selects none. The count of the scene's nodes of those kinds with flag.
  // The viewer frame's selection events (notify) come with the frame.
  int ApplySelection(const C3DNodeArray& nodes, GLSelectMode mode, unsigned int kinds, _SCENE_NODE_FLAGS flag,
                     bool notify);
  // The nodes under a rectangle of the window: the low byte of mode is the
  // selection mode, 256 added picks through a transparent selection; only
  // nodes of the kinds are kept (all with ~0) and flag goes on them. The
  // count of flagged nodes of those kinds; 0 when nothing was hit.
  unsigned int SelectNodesFromRect(C3DNodeArray& nodes, const CXRect& rect, unsigned int mode, unsigned int kinds,
                                   _SCENE_NODE_FLAGS flag);
  void SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b);
  void SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b);
  // While Shift is held the frame's select tool runs for the while; it
  // closes when Shift is let go.
  void SetFastKeyCommand();
  // The view's line in the status bar for the running command: how Shift
  // gives the point of view while another tool runs.
  bool GetCommandHelp(const CQorlCommand* command, HelpInfo kind, CXTString<wchar_t>& text) const override;
  // The view's context menu: none here; a view of a program may supply one
  // (the caller deletes it).
  virtual CCommandMenu* GetMenu() { return nullptr; }
  // Pops the first submenu of GetMenu up at the cursor, owned by the view's
  // parent; false when there is no menu (the right click is the tool's).
  bool DisplayMenu();
  // Camera and light gizmos get a size to the scene's (once per object).
  void AdjustGizmoSize(C3DSceneNode* node, float size);
  // The frame the view tells of selection and scene changes; null outside
  // a 3D viewer frame.
  I3DViewFrame* GetViewFrame() const;
  // The point of interest's marker of a node, for looking through it; set
  // by the viewer, which knows the point-of-interest data.
  using PoiPositionHook = bool (*)(C3DSceneNode* node, C3DTPoint<float>& position);
  static void SetPoiPositionHook(PoiPositionHook hook);
  C3DSceneNode* const* GetInstancesByID(C3DSceneNode* node, unsigned int& count) {
    return m_instances.GetInstancesByID(node, count);
  }
  unsigned int GetDeferredUpdateFlags() const { return m_deferredFlags; }

  // --- drawing -------------------------------------------------------------
  void OnDraw(CDC* dc) override;
  // Draws the overlays and shows the frame (no swap off screen).
  void DrawGDI();
  void RenderScene(C3DNodeIdTable* nodes);
  void SwitchTo2DMode(bool enter, unsigned int mode, unsigned int extra);
  void SizeChanged(int width, int height);
  void InitGLContext();
  // The view's context offers OpenGL 3 with its entry points loaded.
  bool HasGL3Context() const;
  virtual void OnViewerEvent(_GLViewerEvent) {}
  virtual bool IsTextureEnabled() const { return true; }

  // --- contexts ------------------------------------------------------------
  void Activate() const;
  void Deactivate() const;
  int GetActivationCount() const { return m_activations; }
  HGLRC GetGLContext() const { return m_contexts.empty() ? nullptr : m_contexts.back().context; }
  CDC* GetClientDC() const { return m_contexts.empty() ? nullptr : m_contexts.back().cdc; }
  CDC* GetCreatedDC() const { return m_clientDC; }
  int CreateMultiSampleGLContext();
  // A memory bitmap (a DIB section) or none for a window.
  int CreateDefaultGLContext(PIXELFORMATDESCRIPTOR& pfd, CDC* dc, HBITMAP bitmap);
  bool InitGLExtension(PIXELFORMATDESCRIPTOR& pfd);
  void DeleteGLContext(bool deleteDC);
  bool InitPBuffer(int width, int height, int depth);
  void ReleasePBuffer(int keep);
  int CreateMemoryRendering(int width, int height, int depth);
  int DeleteMemoryRendering();
  Bitmap* CreateBitmapFromScene();
  Bitmap* CreateBitmapFromPBuffer();
  // The 8-bit intensity of one colour component of a palette index.
  static unsigned char ComponentFromIndex(int index, unsigned int bits, unsigned int shift);
  void CreateRGBPalette(CDC* dc);

  // Tiles of a picture larger than one target: the target shows the part
  // (left, top, width, height, in pixels from the top left) of a picture
  // of fullWidth x fullHeight with the same camera. The projection is
  // narrowed to that part and the aspect is the whole picture's. A full
  // size of 0 ends the tiling.
  void SetProjectionTile(int fullWidth, int fullHeight, int left, int top, int width, int height);
  bool HasProjectionTile() const { return m_tileFull[0] > 0; }
  // The matrix that narrows clip coordinates to the tile, to be applied
  // after the projection (the identity without a tile).
  glmatrix::Mat GetTileMatrix() const;

  bool IsDrawingFlagSet(unsigned int f) const { return (m_drawingFlags & f) == f; }
  bool IsOneDrawingFlagSet(unsigned int f) const { return (m_drawingFlags & f) != 0; }
  void SetDrawingFlag(unsigned int f, bool on) { m_drawingFlags = on ? (m_drawingFlags | f) : (m_drawingFlags & ~f); }
  unsigned int GetDrawingFlags() const { return m_drawingFlags; }
  int GetActualWidth() const { return m_actualWidth; }
  int GetActualHeight() const { return m_actualHeight; }

  // --- renderer ------------------------------------------------------------
  C3DRendererBase* GetRenderer() const { return m_renderer; }
  unsigned int GetRendererClass() const { return m_renderer != nullptr ? m_renderer->GetRendererClass() : 0; }
  void EnableTexture(int on) {
    if (m_renderer != nullptr) m_renderer->EnableTexture(on != 0);
  }
  void DestroyMapping(int all) {
    if (m_renderer != nullptr) m_renderer->DestroyMapping(all != 0);
  }
  bool IsPicking() const { return m_renderer != nullptr && m_renderer->IsPicking(); }
  C3DMaterial& GetSelectionMaterial() { return m_selectionMaterial; }
  C3DMaterial& GetWireframeMaterial() { return m_wireframeMaterial; }
  C3DMaterial& GetWireframeCameraMaterial() { return m_wireCameraMaterial; }
  C3DMaterial& GetWireframeLightMaterial() { return m_wireLightMaterial; }
  // The screen areas overlay layers register for clicks.
  CSelectionManager& GetSelectionManager() { return m_selectionManager; }
  C3DMaterial& GetUserMaterial() { return m_vertexColorMaterial; }
  C3DMaterial& GetVertexColorMaterial() { return m_vertexColorMaterial; }
  static void GetControlsColor(CRGBColor& color) { color = CRGBColor(0, 220, 0); }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL DestroyWindow() override;

 protected:
  int OnCreate(CREATESTRUCTW* cs);
  void OnDestroy();
  void OnSize(UINT type, int width, int height);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* dc);
  void OnTimer(UINT_PTR id);
  // Right Shift steps the scene to the next or previous key, Right Ctrl by
  // one time unit; other wheels go to the running command.
  bool OnTimeWheel(short delta);

 public:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:

 private:
  void AdjustViewFlags();
  void FlushScene(bool partial);
  void PushContext(CDC* cdc, HDC dc, HGLRC context);
  bool CreateHiddenWindow();

  CXCriticalSection m_lock;
  int m_lockCount = 0;
  GlViewSettings m_settings;
  CGuidMgr m_guids{100};
  C3DMaterial m_selectionMaterial, m_wireCameraMaterial, m_wireLightMaterial, m_wireframeMaterial,
      m_vertexColorMaterial;
  CSelectionManager m_selectionManager;
  mutable HDC m_savedDC = nullptr;
  mutable HGLRC m_savedContext = nullptr;
  mutable int m_activations = 0;
  std::vector<_GLContext> m_contexts;
  CGLRenderingMode* m_2dMode = nullptr;
  int m_2dCount = 0;
  unsigned int m_lastPaint = 0xFFFFFFFFu;
  unsigned int m_lastPoll = 0xFFFFFFFFu;
  unsigned char m_flushPending = 0;
  unsigned int m_deferredFlags = 0;
  CDC* m_clientDC = nullptr;
  HBITMAP m_memoryBitmap = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  CDC* m_memoryDC = nullptr;
  CWnd* m_hiddenWindow = nullptr;
  HPBUFFERARB m_pbuffer = nullptr;
  HDC m_pbufferDC = nullptr;
  int m_tileFull[2] = {0, 0};
  double m_tile[4] = {0, 0, 0, 0};  // left, top, width, height
  int m_width = 0, m_height = 0, m_actualWidth = 0, m_actualHeight = 0, m_depth = 0;
  unsigned int m_drawingFlags = 0;
  unsigned long long m_previousFlags = ~0ull;
  unsigned long long m_extraMode = ~0ull;
  C3DScene* m_scene = nullptr;
  C3DRendererBase* m_renderer = nullptr;
  C3DInstanceMap m_instances;
  CHashMap<unsigned long long, unsigned long long, C3DSceneNode*> m_nodeIds{23};
  CHashMap<unsigned long long, unsigned long long, C3DSceneNode*> m_deletedNodes{23};

  DECLARE_MESSAGE_MAP()
};

// What picking needs of a view: its client area, the matrices it draws
// with, its scene and its renderer's rectangle selections.
class C3DViewPick : public I3DPickView {
 public:
  explicit C3DViewPick(C3DView* view) : m_view(view) {}
  CXRect GetPickClientRect() const override;
  C4x4TMatrix<float> GetPickViewMatrix() const override;
  C4x4TMatrix<float> GetPickProjectionMatrix() const override;
  C3DScene* GetPickScene() const override { return m_view->GetScene(); }
  unsigned int SelectNodesFromRect(C3DNodeArray& nodes, const CXRect& rect, unsigned int flags) override;
  void SelectFacesFromRect(const CXRect& rect, unsigned int a, unsigned int b) override;
  void SelectPointsFromRect(const CXRect& rect, unsigned int a, unsigned int b) override;

 private:
  C3DView* m_view;
};

// The renderer a view gets while no renderer factory is installed: it
// clears to the background colour and shows the frame.
class C3DClearRenderer : public C3DRendererBase {
 public:
  C3DClearRenderer(C3DView* view, unsigned int rendererClass) : C3DRendererBase(view), m_class(rendererClass) {}
  unsigned long long SetCullMode(bool, unsigned long long flags, bool) override { return flags; }
  unsigned int GetRendererClass() override { return m_class; }
  void RenderScene(bool flush, C3DNodeIdTable* nodes) override;
  unsigned int SelectNodesFromRect(void*, const CXRect&, unsigned int) override { return 0; }
  void SelectFacesFromRect(const CXRect&, unsigned int, unsigned int) override {}
  void SelectPointsFromRect(const CXRect&, unsigned int, unsigned int) override {}
  void ReleaseScene() override {}
  unsigned int FlushScene(bool, C3DNodeIdTable*) override { return 0; }
  unsigned int InitFont(CFont*, unsigned long, unsigned long) override { return 0; }
  unsigned int GetFontList(CFont*) override { return 0; }
  unsigned long long AdjustViewFlags(unsigned long long flags, unsigned long long, bool&) override { return flags; }
  void InitViewFromViewFlag(bool) override {}
  unsigned int LoadTexture(C3DMaterial*, CMaterialMap::MapType) override { return 0; }
  Bitmap* CreateBitmapFromScene(Bitmap* bitmap, BitmapType, NTBitmap*) override { return bitmap; }
  void InitMaterialMapping(unsigned int, UpdateMappingMode) override {}
  void DestroyMapping(bool) override {}
  void DeleteGLContext() override {}
  void InitGLContext() override {}

 private:
  unsigned int m_class;
};

// Makes a view's context current for the scope (none for a null view).
class CGLActivate {
 public:
  explicit CGLActivate(const C3DView* view);
  ~CGLActivate();
  CGLActivate(const CGLActivate&) = delete;
  CGLActivate& operator=(const CGLActivate&) = delete;
  void Deactivate();

 private:
  const C3DView* m_view;
};

// Pushes the GL state of a drawing pass (mode bits below) and pops it at the
// end of the scope.
class CGLRenderingMode {
 public:
  enum : unsigned int {
    MODE_BLEND_SMOOTH = 0x1,
    MODE_FOG = 0x2,
    MODE_ALPHA_TEST = 0x4,
    MODE_NO_LIGHTING = 0x8,
    MODE_NO_DEPTH_TEST = 0x10,
    MODE_NO_DEPTH_WRITE = 0x20,
    MODE_NO_ALPHA_WRITE = 0x40,
    MODE_NO_TEXTURE = 0x80,
    MODE_HIGHLIGHT = 0x100,
    MODE_NO_MULTISAMPLE = 0x200,
    MODE_IDENTITY_MODELVIEW = 0x100000,
    MODE_ORTHO_PROJECTION = 0x200000,
    MODE_ORTHO_TOP_DOWN = 0x400000,
    MODE_DEPTH_LEQUAL = 0x800000,
  };
  CGLRenderingMode(C3DView* view, unsigned int mode, unsigned int extraAttributes);
  ~CGLRenderingMode();
  CGLRenderingMode(const CGLRenderingMode&) = delete;
  CGLRenderingMode& operator=(const CGLRenderingMode&) = delete;
  // 1 attributes, 2 model-view matrix, 4 projection matrix.
  unsigned int GetPushed() const { return m_pushed; }

 private:
  unsigned int m_pushed = 0;
};
