// What the optimizer's settings sheet, its pages and its ratio bar reach of
// the optimizer window: the viewer's callback windows, its 3D view, the
// scene it shows, the session flags, the end of the modal session and the
// keys its command manager takes. The full window (frame, panes, commands)
// derives from this class and overrides what it draws or routes.
#pragma once

#include "3dqorl/viewer3d/callback_wnd.h"
#include "platform/mfc/wnd.h"

#include <vector>

class C3DView;
class C3DScene;

// The engine's callback-window base: the viewer's callbacks plus one call
// the settings sheet makes on its children when a new scene arrives.
class C3DTessorCallbackWnd : public C3DCallbackWnd {
 public:
  using C3DCallbackWnd::C3DCallbackWnd;
  virtual void OnUserLoadNewScene() {}
};

// Session flags of the optimizer window.
enum : unsigned int {
  // The stand-alone program: "Apply" saves the result to a file.
  OPTIMIZER_SESSION_SAVE = 0x2,
};

class COptimizerWnd : public CWnd {
 public:
  COptimizerWnd() = default;
  ~COptimizerWnd() override = default;

  // Higher priorities first, equal ones in the order they came; false when
  // the window is registered already.
  bool AddCallbackWnd(C3DCallbackWnd* window, int priority);
  bool IsCallbackWnd(const C3DCallbackWnd* window) const;
  void RemoveCallbackWnd(const C3DCallbackWnd* window);

  virtual C3DView* GetViewer() const { return m_view; }
  void SetViewer(C3DView* view) { m_view = view; }

  // The scene the window shows; the callback windows hear of it (flags 1).
  virtual void SetCurrentScene(C3DScene* scene, bool adjustView);
  C3DScene* GetCurrentScene() const { return m_scene; }
  virtual void UpdateTitle() {}

  unsigned int GetSessionFlags() const { return m_sessionFlags; }
  void SetSessionFlags(unsigned int flags) { m_sessionFlags = flags; }

  // Ends the modal session with result (43000 after "Apply", 2 to leave).
  virtual void EndModal(int result);
  int GetModalResult() const { return m_modalResult; }

  // The result was changed by the user since the last save.
  void SetModified(bool modified) { m_modified = modified; }
  bool IsModified() const { return m_modified; }

  // Around a change of the scene's selection made from outside the viewer;
  // the end tells the callback windows with the selected nodes.
  virtual void NodeSelectionIsChanging() {}
  virtual void NodeSelectionChanged();

  // While locked the window does not redraw.
  virtual void LockRedraw(bool lock) { m_redrawLocks += lock ? 1 : -1; }
  int GetRedrawLocks() const { return m_redrawLocks; }

  // A key for the frame's command manager; true when a command took it.
  virtual bool ProcessKeyMsg(const MSG* /*msg*/) { return false; }

 private:
  // Each notification walks a copy: a window may leave from its callback.
  template <class F>
  void ForEachCallback(F&& f);

  struct CallbackEntry {
    C3DCallbackWnd* window;
    int priority;
  };
  std::vector<CallbackEntry> m_callbacks;
  C3DView* m_view = nullptr;
  C3DScene* m_scene = nullptr;
  unsigned int m_sessionFlags = 0;
  int m_modalResult = 0;
  bool m_modified = false;
  int m_redrawLocks = 0;
};
