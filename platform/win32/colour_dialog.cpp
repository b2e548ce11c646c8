#include "platform/win32/colour_dialog.h"

#include <mutex>

namespace {

std::mutex gLock;
ColourDialogAnswer gAnswer = nullptr;
void* gUser = nullptr;

}  // namespace

void SetColourDialogAnswer(ColourDialogAnswer answer, void* user) {
  std::lock_guard guard(gLock);
  gAnswer = answer;
  gUser = user;
}

BOOL ChooseColorW(CHOOSECOLORW* record) {
  if (record == nullptr || record->lStructSize != sizeof(CHOOSECOLORW)) return FALSE;
  ColourDialogAnswer answer;
  void* user;
  {
    std::lock_guard guard(gLock);
    answer = gAnswer;
    user = gUser;
  }
  if (answer == nullptr) return FALSE;
  CHOOSECOLORW copy = *record;
  if (!answer(copy, user)) return FALSE;
  record->rgbResult = copy.rgbResult;
  return TRUE;
}
