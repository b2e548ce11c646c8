#include "qorltools/controls/select_folder_dialog.h"

#include <mutex>

#include "platform/win32/dialog_manager.h"

namespace {

std::mutex g_answerLock;
FolderPickerAnswer g_answer = nullptr;
void* g_answerUser = nullptr;

}  // namespace

void SetFolderPickerAnswer(FolderPickerAnswer answer, void* user) {
  std::lock_guard<std::mutex> lock(g_answerLock);
  g_answer = answer;
  g_answerUser = user;
}

CSelectFolderDlg::CSelectFolderDlg(const CXTString<wchar_t>& title, const CXTString<wchar_t>& initialFolder,
                                   CWnd* parent)
    : m_title(title), m_initial(initialFolder), m_parent(parent) {}

INT_PTR CSelectFolderDlg::DoModal() {
  FolderPickerAnswer answer;
  void* user;
  {
    std::lock_guard<std::mutex> lock(g_answerLock);
    answer = g_answer;
    user = g_answerUser;
  }
  CXTString<wchar_t> chosen = m_initial;
  if (answer == nullptr || !answer(m_initial, chosen, user)) return IDCANCEL;
  m_selected = chosen;
  return IDOK;
}
