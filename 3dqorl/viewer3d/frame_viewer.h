// C3DFrameViewer: the top-level window of the 3D viewer, a command frame
// that shows one scene at a time in its 3D view and relays every viewer
// event to its registered callback windows, in list order.
//
// Built so far: the callback list, the scene switch and the event relays,
// the view's flags and settings, the viewer settings word and the answers
// the frame gives its commands. The document frame's file handling, the
// toolbars, the status bar, the panes and the viewer's commands come with
// the parts they need.
#pragma once

#include <cstdint>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/viewer3d/callback_wnd.h"
#include "bitmapqorl/commands/command_frame.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xarray.h"

// Bits of the viewer settings word (profile section "Render", key
// "settings"; 0x3100 when absent).
enum Settings3DFrame : unsigned int {
  SETTINGS3D_LARGE_TOOLBARS = 0x100,
  SETTINGS3D_AUTO_FIT = 0x1000,
  SETTINGS3D_POI_VIEW = 0x2000,
  SETTINGS3D_DEFAULT = 0x3100,
};

class C3DFrameViewer : public CCommandFrameWnd {
  DECLARE_DYNCREATE(C3DFrameViewer)
 public:
  C3DFrameViewer();
  ~C3DFrameViewer() override;

  // The frame's current 3D view; null when its viewer is not one.
  C3DView* Get3DView() const { return dynamic_cast<C3DView*>(GetViewer()); }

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
  virtual void SceneChanged(uint32_t kind, void* data, bool redraw);
  virtual void NodeSelectionIsChanging();
  virtual void NodeSelectionChanged();
  virtual void NodeDisplayChanged();
  virtual void OnBeforeClosingFile();
  virtual void OnAfterClosingFile();
  virtual void OnBeforeLoadingFile(const CFileNameSpec& file);
  virtual void OnAfterLoadingFile(const CFileNameSpec& file);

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
  // Applies the small-icons bit of the settings word to the toolbars and
  // lays the frame out again. The toolbars belong to the document frame;
  // until it comes this only recalculates the layout.
  virtual void ToolbarsSizeChanged();

  // ---- Information sheets ----
  // A modal material information sheet for the current scene's material;
  // nothing for the all-ones id.
  virtual void ShowProperties(unsigned int materialId, unsigned int flags = 0);
  // The modeless node information sheet for the node; nothing while one is
  // open.
  virtual void ShowProperties(C3DSceneNode* node);

  // ---- The document frame's file handling ----
  // Narrow hooks standing for the document frame (its file list and
  // thumbnails list); a document frame answers them from its list.
  // The path the file selectors start from: the current file's.
  virtual CXTString<wchar_t> GetCurrentFilePath() const { return m_currentFile.GetFileName(); }
  // The index of the open file of that path, -1 when it is not open.
  virtual int FindFile(const CXTString<wchar_t>&) const { return -1; }
  // Opens a file with the document frame's open flags; its index, -1 on
  // failure.
  virtual int OpenFile(const CXTString<wchar_t>&, int) { return -1; }
  // Mode 0 hides, 1 shows, 2 toggles the scenes list; whether it is shown.
  virtual bool ShowThumbnails(int) { return false; }
  virtual bool AreThumbnailsShown() const { return false; }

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

  CFileNameSpec m_currentFile;
  CXArray<C3DCallbackWnd*, C3DCallbackWnd*> m_callbacks;
  C3DScene* m_scene = nullptr;
};
