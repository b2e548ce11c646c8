// C3DFrameViewer: the top-level window of the 3D viewer, a document frame
// over the list of scene files that shows one scene at a time in its 3D
// view, keeps the scenes list (panel 0) with its thumbnails, owns the File,
// View and Tools toolbars and the render status bar, places its commands
// in menus and toolbars by category, and relays every viewer event to its
// registered callback windows, in list order.
#pragma once

#include <cstdint>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/viewer3d/callback_wnd.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/commands/document_frame.h"
#include "bitmapqorl/viewer2d/dockable_file_panel.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xarray.h"

class C2DFrameViewer;
class C3DRendererBase;
class CRenderStatusBar;

// Bits of the viewer settings word (profile section "Render", key
// "settings"; 0x3100 when absent).
enum Settings3DFrame : unsigned int {
  SETTINGS3D_LARGE_TOOLBARS = 0x100,
  SETTINGS3D_AUTO_FIT = 0x1000,
  SETTINGS3D_POI_VIEW = 0x2000,
  SETTINGS3D_DEFAULT = 0x3100,
};

// Frame mode bit of a frame without the scenes list (the engine's window).
inline constexpr unsigned int FRAME3D_NO_FILE_PANEL = 0x100;
// The toolbars' window ids and the dock bar the Tools toolbar goes to.
inline constexpr unsigned int FRAME3D_FILE_TOOLBAR = 59433;
inline constexpr unsigned int FRAME3D_VIEW_TOOLBAR = 59434;
inline constexpr unsigned int FRAME3D_TOOLS_TOOLBAR = 59435;
inline constexpr unsigned int FRAME3D_LEFT_DOCK_BAR = 59420;
// The toolbars' docking sides: all, and left or right only.
inline constexpr DWORD FRAME3D_DOCK_ANY = 0xF000;
inline constexpr DWORD FRAME3D_DOCK_LEFT_RIGHT = 0x5000;

class C3DFrameViewer : public CDocumentFrameWnd, public CThumbnailPanelFrame, public I3DViewFrame {
  DECLARE_DYNCREATE(C3DFrameViewer)
 public:
  C3DFrameViewer();
  ~C3DFrameViewer() override;

  // The class of the view the window makes when it is created without
  // one (C3DView); null makes none.
  void SetViewClass(const CRuntimeClass* viewClass) { m_viewClass = viewClass; }
  const CRuntimeClass* GetViewClass() const { return m_viewClass; }

  // The frame's current 3D view; null when its viewer is not one.
  C3DView* Get3DView() const { return dynamic_cast<C3DView*>(GetViewer()); }

  // A new 2D viewer frame for images; the caller owns it.
  virtual C2DFrameViewer* Get2DViewer() const;
  virtual bool IsActivePanelNote() const { return true; }
  // Hooks for derived frames: a renderer's event, and drawing over the view.
  virtual void OnViewerEvent(C3DRendererBase*, _GLViewerEvent) {}
  virtual void OnDraw(CDC*) {}

  // ---- Callback windows ----
  // Adds (in front of the last window of at least its priority, at the
  // front when none) or removes a window; the count afterwards. A window
  // already listed is not added twice; null changes nothing.
  int AddCallbackWnd(C3DCallbackWnd* window, bool add);
  // The index of the first window of that kind, 0xFFFFFFFF when none.
  unsigned int FindCallbackWnd(uint32_t id) const;
  int GetCallbackWndCount() const { return static_cast<int>(m_callbacks.GetSize()); }
  C3DCallbackWnd* GetCallbackWnd(int index) const { return m_callbacks[index]; }

  // ---- Scene and events ----
  C3DScene* GetCurrentScene() const { return m_scene; }
  const CFileNameSpec& GetCurrentFile() const { return m_currentFile; }
  // Makes the scene current (nothing for null or the current one) and
  // shows it in the view, resetting the view on request.
  virtual void SetCurrentScene(C3DScene* scene, bool resetView);
  virtual void OnSceneIsChanging(C3DScene* incoming, C3DScene* outgoing);
  virtual void OnSceneChanged() {}
  // Kind bits and data as the callback interface gives them; with redraw
  // the view is updated first once the frame has been displayed.
  void SceneChanged(uint32_t kind, void* data, bool redraw) override;
  void NodeSelectionIsChanging() override;
  void NodeSelectionChanged() override;
  virtual void NodeDisplayChanged();
  void OnBeforeClosingFile() override;
  void OnAfterClosingFile() override;
  void OnBeforeLoadingFile(const CFileNameSpec& file) override;
  void OnAfterLoadingFile(const CFileNameSpec& file) override;

  // ---- The view ----
  unsigned long long GetViewFlags() const;
  // Sets or clears bits of the view flags; applied only when they change.
  void SetViewFlags(unsigned long long flags, int set);
  // The low four bits of mode replace those of the flags (the view's when
  // flags is all ones); applied only when they change.
  void ChangeViewMode(unsigned int mode, unsigned long long flags = ~0ull);
  const GlViewSettings* GetViewSettings() const;
  void SetViewSettings(const GlViewSettings& settings);
  void UpdateView(unsigned int flags);
  void LockWindow();
  void UnlockWindow();

  // ---- Panels ----
  bool IsPanelShown(unsigned int panelId) const { return CCommandFrameWnd::IsPanelShown(panelId); }
  bool IsFullScreen() const { return CCommandFrameWnd::IsFullScreen(); }
  void ToggleFullScreen() { CCommandFrameWnd::ToggleFullScreen(); }
  bool IsFrameFlagSet(unsigned int bits) const { return IsFlagSet(bits); }
  void SetFrameFlag(unsigned int bits, bool on) { SetFlag(bits, on); }
  // Applies the large-icons bit of the settings word to the File, Tools
  // and View toolbars and lays the frame out again.
  virtual void ToolbarsSizeChanged();

  // ---- Information sheets ----
  // A modal material information sheet for the current scene's material;
  // nothing for the all-ones id.
  virtual void ShowProperties(unsigned int materialId, unsigned int flags = 0);
  // The modeless node information sheet for the node; nothing while one is
  // open.
  virtual void ShowProperties(C3DSceneNode* node);

  // ---- Files ----
  // Opens the dropped paths of the 3D file kind in order: the first with
  // flags 6, the others with 2; other paths are skipped.
  void OnDropFiles(const CXArray<CXTString<wchar_t>>& paths);
  // 0 at once when saving is off or nothing changed; else the question
  // (Yes/No with noCancel, Yes/No/Cancel otherwise): Cancel 11, Yes runs
  // the save command (7 when it is missing or fails), No forgets the
  // changes.
  CommandResult AskForSave(int ignored, int noCancel) override;
  // The command that saves the document: 'SAVS'; a window that saves by a
  // command of its own names it.
  virtual unsigned int SaveCommandCode() const;

  // ---- Bars and menus ----
  CCustomToolbar& GetFileToolbar() { return m_fileToolbar; }
  CCustomToolbar& GetViewToolbar() { return m_viewToolbar; }
  CCustomToolbar& GetToolsToolbar() { return m_toolsToolbar; }
  CRenderStatusBar* GetStatusBarControl() const { return m_statusBar; }
  virtual CRenderStatusBar* CreateStatusBar() const;
  bool InitToolbars(CWnd* anchor) override;
  int InitMenu(CCustomMenu* menu) override;
  // The bars, the panes and the view as the frame lays them out, then the
  // File and View toolbars in a row along the top of the view's room and
  // the Tools toolbar down its left side.
  void RecalcLayout(BOOL notify = TRUE) override;
  void OnFirstDisplay() override;
  CCommandMenu* GetCommandMenu(CQorlCommand* command) override;
  CCustomToolbar* GetCommandToolbar(CQorlCommand* command) override;

  // ---- What the scenes list asks of its frame ----
  CWnd* GetPanelParent() override { return this; }
  const CDocumentFileList* GetFileList() const override { return CDocumentFrameWnd::GetFileList(); }
  CFileNameSpec GetCurrentFilePath() const override { return CDocumentFrameWnd::GetCurrentFilePath(); }
  unsigned SetCurrentFile(const CFileNameSpec& path, bool ask, bool reload) override {
    return CDocumentFrameWnd::SetCurrentFile(path, ask, reload);
  }
  // The commands stacked over the frame's tool are closed, asking; the tool
  // at the bottom stays.
  CommandResult CloseRunningCommands() override { return GetCommands()->CloseCommands(VALIDATE_ASK_YESNO, 1); }
  void ThumbnailSelectionIsChanging() override {}

  // ---- The viewer settings word ----
  static unsigned int GetSettings();
  bool IsSettingsFlagSet(unsigned int bits) const { return (GetSettings() & bits) != 0; }
  void SetSettingsFlag(unsigned int bits, bool set) { ModifyDefaultSettings(bits, set); }
  static void ModifyDefaultSettings(unsigned int bits, bool set);

  // ---- Answers to the command framework ----
  // The fixed-pipeline renderer disables the section and point-of-interest
  // commands.
  int IsActiveCommand(CQorlCommand* command, HINSTANCE module, unsigned int group) override;
  void GetIdleMessage(CXTString<wchar_t>& text) const override;
  // The last command, else the select command.
  int RestoreLastCommand() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- Panels: materials (1), objects (2), notes (3) ----
  CCustomFramePanels* CreateFramePanels() override;
  // Panels other than the file list are made by the panel set.
  bool CreatePanel(unsigned panelId) override;
  // Shows (mode 1), hides (0) or toggles (2) the pane, tells the callback
  // windows and answers whether it is now shown.
  bool ShowObjects(int mode);
  bool ShowMaterials(int mode);
  bool ShowNotes(int mode);

 protected:
  // ---- The viewer's commands ----
  // Registers the viewer commands in the order of the frame's command
  // list, then the stock window commands.
  void AddCommands() override;

  // The notes panel with the OpenGL 3 renderer, then the materials and the
  // objects panels.
  BOOL OnCreateClient(CREATESTRUCTW* cs, CCreateContext* context) override;

  // ---- The document frame's hooks ----
  // Reads the file through the document list; false (the scene kept) when
  // it cannot be read.
  bool LoadCurrentFile(const CFileNameSpec& file, bool reload) override;
  // An empty scene, made current with the view reset.
  bool OnSetEmptyFile() override;
  CDocumentFileList* CreateDocumentList() override;
  void OnFilesRemoved() override;
  void OnSetCurrentFilePath(const CFileNameSpec& file) override;
  // The scene shown before stays, and with it the name of its file.
  void OnLoadingFileFailed(const CFileNameSpec& file) override;
  // Commands of a category without a popup go in no menu.
  void AddCommandToMenu(CQorlCommand* command) override;

  CFileNameSpec m_currentFile;
  CCustomToolbar m_fileToolbar;
  CCustomToolbar m_viewToolbar;
  CCustomToolbar m_toolsToolbar{false};
  CRenderStatusBar* m_statusBar = nullptr;
  CXArray<C3DCallbackWnd*, C3DCallbackWnd*> m_callbacks;
  C3DScene* m_scene = nullptr;
  const CRuntimeClass* m_viewClass;

 private:
  int HandleCreate(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleDestroy();
  void ReleaseHeldScene();
  CMenu* FindCategoryPopup(unsigned int category) const;

  // The empty scene of a frame whose view does not hold it; released when
  // another scene replaces it.
  C3DScene* m_heldScene = nullptr;
};
