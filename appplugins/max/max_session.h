// The engine's optimizer session as the utility drives it: a session on a
// converted scene, run modally, its result, then stopped. The plug-in
// installs the engine's optimizer window here when it starts (tests put
// sessions of their own in its place); without one no session can start
// and the utility's optimisations end silently.
#pragma once

#include "qorltools/runtime/xstring.h"
#include "platform/win32/user_types.h"

class C3DScene;

namespace maxplugin {

// Session flag: the user replaced the scene inside the session, so the
// result no longer matches the converted nodes.
inline constexpr unsigned int kSessionSceneReplaced = 0x200;
// Start flag: show the splash screen.
inline constexpr unsigned int kSessionSplash = 0x1;

class OptimizerSession {
 public:
  virtual ~OptimizerSession() = default;
  // A session on the scene, or null (an empty scene, no window). From a
  // non-null answer on the session owns the scene.
  virtual void* InitOptimizer(C3DScene* scene, const CXTString<wchar_t>& path, HWND window, unsigned int flags) = 0;
  // Runs the session until the user applies or cancels.
  virtual void StartOptimizer(void* info, float ratio) = 0;
  // The applied result, or null when the user cancelled; the session's.
  virtual C3DScene* GetOptimizerResult(void* info) = 0;
  virtual unsigned int GetSessionFlags(void* info) = 0;
  // Ends the session and frees it with its scenes.
  virtual void StopOptimizer(void* info, HWND window) = 0;
};

// The installed session (null: none).
void SetOptimizerSession(OptimizerSession* session);
OptimizerSession* GetOptimizerSession();
// The engine's optimizer window as a session.
OptimizerSession& EngineOptimizerSession();

}  // namespace maxplugin
