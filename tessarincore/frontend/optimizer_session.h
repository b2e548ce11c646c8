// The interactive optimizer session: the optimizer window built on a scene,
// run modally, its result read and everything taken down again. While the
// session runs, the caller's window and the windows that belong to it are
// hidden, and the profile's "settings"/"CurrentOptimizedFile" names the
// file being optimised.
#pragma once

#include "platform/win32/user_types.h"
#include "qorltools/files/file_name_spec.h"

class C3DScene;
class COptimizerWnd;
class CSceneOptimizer;
class CTessorSheet;
class CWnd;

// Session flags.
enum : unsigned int {
  // Show the splash screen while the window is built.
  OPTIMIZER_SESSION_SPLASH = 0x1,
  // The stand-alone program: "Apply" saves the result to a file.
  OPTIMIZER_SESSION_SAVE = 0x2,
  // A scene without any object is accepted.
  OPTIMIZER_SESSION_EMPTY_SCENE = 0x4,
  // Set after the session: the scene optimizer owns its scene.
  OPTIMIZER_SESSION_OWNS_SCENE = 0x100,
  // Set after the session: the scene was replaced during it.
  OPTIMIZER_SESSION_NEW_SCENE = 0x200,
};

// The session handle; allocated zero-filled by InitOptimizer, freed by
// StopOptimizer.
struct _TessorInfo {
  COptimizerWnd* window;
  CSceneOptimizer* optimizer;
  CTessorSheet* sheet;
  unsigned int flags;
};

// Null for a scene without objects (unless flag 4) or when the window
// cannot be made; the caller then still owns the scene, otherwise the
// window does.
_TessorInfo* InitOptimizer(C3DScene* scene, CFileNameSpec& file, CWnd* parent, unsigned int flags);
// Runs the window modally, first reducing to ratio (none for exactly 1).
void StartOptimizer(_TessorInfo* info, float ratio);
// The reduced scene after "Apply", null after any other ending. It belongs
// to the scene optimizer and lives until StopOptimizer.
C3DScene* GetOptimizerResult(_TessorInfo* info);
void StopOptimizer(_TessorInfo* info, CWnd* parent);

// Hides (mode 1) or disables (mode 2) every top-level window that is
// window or belongs to it, remembering them; RestoreWindows brings back
// those that still exist, shown without activation or enabled.
void HideWindows(HWND window, int mode);
void RestoreWindows(int mode);

// The about box: the engine's picture, until a click or a key.
void TessorShowAbout();
