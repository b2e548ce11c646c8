#include "qorltools/controls/file_dialogs.h"

#include <mutex>

namespace {

constexpr unsigned int kOpenBit = 0x1;
constexpr unsigned int kSaveBit = 0x2;

std::mutex g_answerLock;
FileDialogAnswer g_answer = nullptr;
void* g_answerUser = nullptr;

bool RunDialog(bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter) {
  FileDialogAnswer answer;
  void* user;
  {
    std::lock_guard<std::mutex> lock(g_answerLock);
    answer = g_answer;
    user = g_answerUser;
  }
  if (answer == nullptr) return false;
  CFileNameSpec chosen = name;
  if (!answer(saving, chosen, kinds | (saving ? kSaveBit : kOpenBit), classFilter, user)) return false;
  name = chosen;
  return true;
}

}  // namespace

void fileSetDialogAnswer(FileDialogAnswer answer, void* user) {
  std::lock_guard<std::mutex> lock(g_answerLock);
  g_answer = answer;
  g_answerUser = user;
}

bool fileOpenFile(CWnd*, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter) {
  return RunDialog(false, name, kinds, classFilter);
}

bool fileSaveFile(CWnd*, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter, bool) {
  return RunDialog(true, name, kinds, classFilter);
}

HANDLE ShellGetIcon(const CXTString<wchar_t>&, int) { return nullptr; }

CXTString<wchar_t> ShellGetIconLocation(const CXTString<wchar_t>&, int&) { return CXTString<wchar_t>(); }

namespace {

// The controls run the dialogs that the file layer asks for.
bool RunFileDialog(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                   bool flag) {
  return saving ? fileSaveFile(parent, name, kinds, classFilter, flag) : fileOpenFile(parent, name, kinds, classFilter);
}

const bool g_dialogHookInstalled = [] {
  fileSetDialogHook(&RunFileDialog);
  return true;
}();

}  // namespace
