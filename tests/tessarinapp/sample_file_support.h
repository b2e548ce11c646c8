// The program's tests on the sample scene's file: the sample at its least
// detail written where a user would have it, and an optimizer session on
// the sample as the program opens one on a file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace apptest {

inline ::testing::AssertionResult WriteSampleFile(const std::string& path) {
  C3DScene* sample = sample::CreateSampleScene(sample::kMinDetail);
  std::string error;
  const bool saved = sample::SaveSampleScene(*sample, path, error);
  DeleteMe(sample);
  return saved ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
}

// The session of the program on the sample scene named root/sample.3dif,
// its window's redrawing unlocked as the modal loop's start does; null when
// it cannot be opened.
inline _TessorInfo* OpenSampleSession(const std::string& root) {
  C3DScene* scene = sample::CreateSampleScene(1);
  CFileNameSpec file(frontendtest::Wide(root + "/sample.3dif"), 0);
  _TessorInfo* info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
  if (info != nullptr) info->window->UnlockWindow();
  return info;
}

// The name the program's save dialogs answer with while ChosenFile is the
// file dialogs' hook (fileSetDialogHook).
inline std::wstring g_chosen;
inline bool ChosenFile(bool, CWnd*, CFileNameSpec& name, unsigned int, unsigned int, bool) {
  name = CFileNameSpec(CXTString<wchar_t>(g_chosen.c_str()), 0);
  return true;
}

}  // namespace apptest
