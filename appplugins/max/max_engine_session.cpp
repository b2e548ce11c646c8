// The engine's optimizer session behind the utility's: the optimizer window
// on the converted scene, run modally, its result and its end.
#include "appplugins/max/max_session.h"
#include "platform/mfc/wnd.h"
#include "qorltools/files/file_name_spec.h"
#include "tessarincore/frontend/optimizer_session.h"

namespace maxplugin {

namespace {

// The opaque info handed between the session's calls is the engine's _TessorInfo, as returned by
// InitOptimizer.
_TessorInfo* Info(void* info) { return static_cast<_TessorInfo*>(info); }
CWnd* Window(HWND window) { return window != nullptr ? CWnd::FromHandle(window) : nullptr; }

class CEngineSession : public OptimizerSession {
 public:
  void* InitOptimizer(C3DScene* scene, const CXTString<wchar_t>& path, HWND window, unsigned int flags) override {
    CFileNameSpec file(path, 0);
    // Only the splash bit is translated to the engine's flag; other bits in flags are dropped.
    return ::InitOptimizer(scene, file, Window(window), (flags & kSessionSplash) != 0 ? OPTIMIZER_SESSION_SPLASH : 0u);
  }
  void StartOptimizer(void* info, float ratio) override { ::StartOptimizer(Info(info), ratio); }
  C3DScene* GetOptimizerResult(void* info) override { return ::GetOptimizerResult(Info(info)); }
  unsigned int GetSessionFlags(void* info) override {
    // Translates the other way: the engine's new scene flag becomes kSessionSceneReplaced, and no
    // other engine flag is reported.
    return (Info(info)->flags & OPTIMIZER_SESSION_NEW_SCENE) != 0 ? kSessionSceneReplaced : 0u;
  }
  void StopOptimizer(void* info, HWND window) override { ::StopOptimizer(Info(info), Window(window)); }
};

}  // namespace

// Callers share one object, built on the first call. It has no fields of its own; the state of a
// run is in info.
OptimizerSession& EngineOptimizerSession() {
  static CEngineSession session;
  return session;
}

}  // namespace maxplugin
