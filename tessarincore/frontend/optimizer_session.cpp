/*
 * Runs one optimizer session as a sequence of calls that share a _TessorInfo record. InitOptimizer
 * creates the window and the record and hides the caller's windows, StartOptimizer runs the window
 * modally, GetOptimizerResult fetches the scene, and StopOptimizer tears it all down and shows the
 * hidden windows again. The result has to be fetched before StopOptimizer, which deletes the
 * window that leads to the optimizer. The list of hidden windows is one table for the whole
 * process, so it serves one session at a time.
 */
#include "tessarincore/frontend/optimizer_session.h"

#include <cstdlib>
#include <new>

#include "3dqorl/scene/scene.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/online_upgrade.h"
#include "tessarincore/decimation/scene_optimizer.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/optimizer_window_resources.h"

namespace {

constexpr unsigned int kTitleString = 3141;
constexpr DWORD kWindowStyle = 0x90CF0000;
constexpr int kHiddenSlots = 23;
// The help file beside the program (the help commands say so when it is missing).
constexpr wchar_t kHelpFile[] = L"Tessarin.chm";

// The windows the running session hid or disabled.
CHashTable<HWND>& HiddenWindows() {
  static CHashTable<HWND> windows(kHiddenSlots);
  return windows;
}

}  // namespace

void HideWindows(HWND window, int mode) {
  CHashTable<HWND>& hidden = HiddenWindows();
  // Emptied even when window is null, so a later RestoreWindows does not act on windows from an
  // earlier call.
  hidden.InitHashTable(kHiddenSlots);
  if (window == nullptr) return;
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top != nullptr; top = ::GetWindow(top, GW_HWNDNEXT)) {
    if (!IsDescendant(window, top)) continue;
    // Only windows whose state really changes are recorded. One that was already hidden, or
    // already disabled in mode 2, therefore stays that way after RestoreWindows.
    if (mode == 1 && ::IsWindowVisible(top)) {
      ::ShowWindow(top, SW_HIDE);
      hidden.Insert(top);
    } else if (mode == 2 && ::IsWindowEnabled(top)) {
      ::EnableWindow(top, FALSE);
      hidden.Insert(top);
    }
  }
}

// The mode must be the one given to HideWindows, because the table holds only handles and not what
// was done to them. The table is emptied at the end, so a second call does nothing.
void RestoreWindows(int mode) {
  CHashTable<HWND>& hidden = HiddenWindows();
  for (unsigned int pos = hidden.GetFirst(); pos != kHashEndPosition;) {
    // GetNext also moves pos on, so it has to run before the continue below.
    const HWND window = hidden.GetNext(pos);
    // A recorded window may have been destroyed during the session.
    if (!::IsWindow(window)) continue;
    if (mode == 1)
      ::ShowWindow(window, SW_SHOWNA);
    else if (mode == 2)
      ::EnableWindow(window, TRUE);
  }
  hidden.InitHashTable(kHiddenSlots);
}

_TessorInfo* InitOptimizer(C3DScene* scene, CFileNameSpec& file, CWnd* parent, unsigned int flags) {
  // The help file, unless the program has help of its own.
  if (CWinApp* app = AfxGetApp(); app != nullptr && (app->m_pszHelpFilePath == nullptr || *app->m_pszHelpFilePath == 0))
    app->SetHelpFilePath(GetApplicationPath(true) + kHelpFile);
  if (scene == nullptr) return nullptr;
  // A scene without children is refused unless the caller explicitly allows an empty one.
  if ((flags & OPTIMIZER_SESSION_EMPTY_SCENE) == 0 && scene->GetChildCount(nullptr, ~0u, 0, true) == 0) return nullptr;
  const HCURSOR cursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  if ((flags & OPTIMIZER_SESSION_SPLASH) != 0) {
    // The picture is the engine library's.
    const HINSTANCE previous = AfxGetResourceHandle();
    // The module that resources are loaded from is switched only around the splash call; left in
    // place, later lookups would go to the engine library instead of the program.
    AfxSetResourceHandle(OptimizerWindowModule());
    CSplashWnd::EnableSplashScreen(1);
    CSplashWnd::ShowSplashScreen(IDB_OPTIMIZER_SPLASH, 1, nullptr);
    AfxSetResourceHandle(previous);
  }
  auto* window = new COptimizerWnd;
  if (!window->CreateEx(0, nullptr, xLoadString(kTitleString), kWindowStyle, 0, 0, 600, 600, nullptr, nullptr)) {
    delete window;
    ::SetCursor(cursor);
    return nullptr;
  }
  window->InitScene(scene, file, flags);
  OnlineCheckUpgrade(false, false);
  TessorSetCurrentOptimizedFile(file.GetFileName());
  // StopOptimizer releases this record with std::free, so it has to come from the C allocator.
  // Zeroing leaves fields not set below at 0.
  auto* info = static_cast<_TessorInfo*>(std::calloc(1, sizeof(_TessorInfo)));
  if (info == nullptr) {
    window->DestroyWindow();
    delete window;
    ::SetCursor(cursor);
    throw std::bad_alloc();
  }
  info->window = window;
  info->sheet = window->GetTessorSheet();
  info->optimizer = info->sheet != nullptr ? &info->sheet->GetOptimizer() : nullptr;
  info->flags = flags;
  // Hiding comes after the last failure exit, so a failed start does not leave the caller's
  // windows hidden.
  HideWindows(parent != nullptr ? parent->GetSafeHwnd() : nullptr, 1);
  ::SetCursor(cursor);
  return info;
}

void StartOptimizer(_TessorInfo* info, float ratio) {
  if (info == nullptr || info->window == nullptr) return;
  info->window->DoModal(ratio);
  // The optimizer's flags are read after the modal loop has ended and added to the session's own,
  // where the caller can find them.
  if (const CSceneOptimizer* optimizer = info->window->GetOptimizer()) {
    if (optimizer->IsFlagSet(SCENEOPTIMIZER_OWNS_SCENE)) info->flags |= OPTIMIZER_SESSION_OWNS_SCENE;
    if (optimizer->IsFlagSet(SCENEOPTIMIZER_NEW_SCENE)) info->flags |= OPTIMIZER_SESSION_NEW_SCENE;
  }
}

C3DScene* GetOptimizerResult(_TessorInfo* info) {
  // Null stands for no result: no session, a cancelled window or, below, no optimizer.
  if (info == nullptr || info->window == nullptr || info->window->IsCancelled()) return nullptr;
  CSceneOptimizer* optimizer = info->window->GetOptimizer();
  if (optimizer == nullptr) return nullptr;
  // With a multiresolution scene the result is its frozen form and the source is released as part
  // of the request; otherwise the optimizer's scene is requested with SCENE_RESET.
  if (optimizer->HasMultiresolutionScene())
    return optimizer->GetScene(CSceneOptimizer::SCENE_FROZEN | CSceneOptimizer::SCENE_RELEASE_SOURCE);
  return optimizer->GetScene(CSceneOptimizer::SCENE_RESET);
}

void StopOptimizer(_TessorInfo* info, CWnd*) {
  if (info == nullptr) return;
  TessorSetCurrentOptimizedFile(CXTString<wchar_t>());
  if (info->window != nullptr) {
    // The window handle may already be gone after the modal run, while the object still has to be
    // deleted.
    if (info->window->GetSafeHwnd() != nullptr) info->window->DestroyWindow();
    delete info->window;
  }
  // Mode 1 matches the HideWindows call in InitOptimizer.
  RestoreWindows(1);
  // The caller's pointer is invalid from here on.
  std::free(info);
}

void TessorShowAbout() {
  // The picture is the engine library's.
  const HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(OptimizerWindowModule());
  CSplashWnd::EnableSplashScreen(1);
  CSplashWnd::ShowSplashScreen(IDB_OPTIMIZER_SPLASH, 0, nullptr);
  AfxSetResourceHandle(previous);
}
