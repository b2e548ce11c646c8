// COptimizerWnd: the window of an interactive optimizer session. A 3D viewer
// frame that shows the scene being reduced, holds the settings sheet (which
// owns the session's scene optimizer), adds the engine's own commands and
// decides which viewer commands stay while a reduction is shown. It runs
// modally between DoModal and EndModal; only one exists at a time.
#pragma once

#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "qorltools/files/file_name_spec.h"
#include "tessarincore/frontend/optimizer_session.h"

class C3DView;
class C3DScene;
class C3DSceneNode;
class CSceneOptimizer;
class CTessorSheet;
class CPaneMaterial;
class CPaneScene;

// The engine's callback-window base: the viewer's callbacks plus one call
// the settings sheet makes on its children when a new scene arrives.
class C3DTessorCallbackWnd : public C3DCallbackWnd {
 public:
  using C3DCallbackWnd::C3DCallbackWnd;
  virtual void OnUserLoadNewScene() {}
};

// The modal result of "Apply".
inline constexpr int OPTIMIZER_APPLY = 43000;
// The window's own toolbar, and the command category of the commands that
// go on it.
inline constexpr unsigned int OPTIMIZER_TOOLBAR = 59443;

class COptimizerWnd : public C3DFrameViewer {
  DECLARE_DYNCREATE(COptimizerWnd)
 public:
  // Pane kinds of the window.
  enum : int { PANE_SCENE = 4, PANE_MATERIAL = 5, PANE_TESSOR = 6 };

  COptimizerWnd();
  ~COptimizerWnd() override;

  // The window of the running session, null when none.
  static COptimizerWnd* GetCurrent();

  // ---- Callback windows, by pointer ----
  bool AddCallbackWnd(C3DCallbackWnd* window, int /*priority*/) {
    const int before = GetCallbackWndCount();
    return C3DFrameViewer::AddCallbackWnd(window, true) != before;
  }
  bool IsCallbackWnd(const C3DCallbackWnd* window) const;
  void RemoveCallbackWnd(C3DCallbackWnd* window) { C3DFrameViewer::AddCallbackWnd(window, false); }

  // ---- Session ----
  void InitScene(C3DScene* scene, const CFileNameSpec& file, unsigned int flags);
  unsigned int GetSessionFlags() const { return m_sessionFlags; }
  void SetSessionFlags(unsigned int flags) { m_sessionFlags = flags; }
  void SetFlags(unsigned int flags) { m_sessionFlags = flags; }
  // Reduces to ratio (nothing for exactly 1), unlocks redrawing and runs
  // the modal loop; the code given to EndModal.
  int DoModal(float ratio);
  // 43000 ("Apply") keeps the result (with session flag 2 it saves it and
  // the loop goes on); any other code asks before dropping a computed
  // result and may keep the loop running.
  virtual void EndModal(int code);
  int GetModalResult() const { return m_modalResult; }
  bool IsCancelled() const { return m_cancelled != 0; }
  bool IsModal() const { return m_modal != 0; }

  // The result was changed by the user since the last save.
  void SetModified(bool modified) { SetModifiedFlag(modified); }

  // While locked the window does not redraw.
  void LockRedraw(bool lock);
  int GetRedrawLocks() const { return m_redrawLocks; }
  // The title names the file of the session (the one last read into the
  // window) before the product's name; the product's name alone without
  // a file.
  virtual void UpdateTitle();
  void UpdateTitle(bool, const CXTString<wchar_t>&) override { UpdateTitle(); }

  // ---- Panes and sheet ----
  // Kinds 4, 5 and 6; false for any other kind or a failed creation.
  bool CreatePanel(unsigned int kind) override;
  CTessorSheet* GetTessorSheet() const { return m_sheet; }
  CPaneScene* GetScenePane() const { return m_scenePane; }
  CPaneMaterial* GetMaterialPane() const { return m_materialPane; }
  CSceneOptimizer* GetOptimizer() const;
  // Hands in a sheet made elsewhere (null gives it back); the window
  // destroys only a sheet it made.
  void AttachTessorSheet(CTessorSheet* sheet) { m_sheet = sheet; }
  bool ArePreviewLayersAttached() const { return m_previewLayers != 0; }
  // Reads a scene file into the window; false leaves the current scene.
  bool LoadCurrentFile(const CFileNameSpec& file, bool ask);

  // ---- Bars, menus and sheets ----
  CCustomToolbar& GetOptimizerToolbar() { return m_toolbar; }
  // The own toolbar, docked to the left of neighbour when given, then the
  // viewer's bars; false when a toolbar cannot be made.
  bool InitToolbars(CWnd* neighbour) override;
  void ToolbarsSizeChanged() override;
  // The viewer's layout, with the own toolbar in the top row after the
  // viewer's toolbars.
  void RecalcLayout(BOOL notify = TRUE) override;
  // The engine's commands ('TSCM') go to the Edit menu and the own
  // toolbar, its help commands ('TSHP') to the Help menu.
  CCommandMenu* GetCommandMenu(CQorlCommand* command) override;
  CCustomToolbar* GetCommandToolbar(CQorlCommand* command) override;
  using C3DFrameViewer::ShowProperties;
  // A reducible object is shown with its initial geometry, then shown as
  // it was again.
  void ShowProperties(C3DSceneNode* node) override;

  // ---- Command framework ----
  int IsActiveCommand(CQorlCommand* command, HINSTANCE module, unsigned int group) override;
  int OnApplyCommand(CQorlCommand* command) override;
  // The window saves by its own Save… ('TSSA'): the viewer's 'SAVS' is
  // removed from it.
  unsigned int SaveCommandCode() const override;
  void* OnOpenCommand(CQorlCommand* command, void* data) override;
  void OnCloseCommand(CQorlCommand* command, void* data) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSceneChanged() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Frames of the document base answer this; 3000 for the splash picture.
  unsigned int GetProductResourceID(int kind) const override { return kind == 1 ? 3000 : 0; }
  static bool EnableThumbnailsPane() { return false; }

 protected:
  void AddCommands() override;
  // The print and zoom commands take their places in this window's menus;
  // the popup of the move commands loses its leading separator.
  void InitCommands() override;
  // The session (or whoever made the window) deletes it: it outlives its
  // window until the result has been read.
  void PostNcDestroy() override {}

 private:
  int HandleCreate(CREATESTRUCTW* cs);
  void HandleDestroy();

  CCustomToolbar m_toolbar;
  CWnd* m_toolbarNeighbour = nullptr;
  unsigned int m_sessionFlags = 0;
  HWND m_focus = nullptr;
  int m_cancelled = 1;
  unsigned char m_modal = 0;
  unsigned char m_previewLayers = 0;
  int m_modalResult = 0;
  int m_redrawLocks = 0;
  CTessorSheet* m_sheet = nullptr;
  bool m_ownsSheet = false;
  CPaneScene* m_scenePane = nullptr;
  CPaneMaterial* m_materialPane = nullptr;
};

// The settings sheet of the running optimizer window, null without one.
CTessorSheet* GetTessorSheet();
