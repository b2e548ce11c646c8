#include "qorltools/files/file_hooks.h"

#include <atomic>

namespace {

// Installed once when the library loads, read by any thread.
std::atomic<FileDialogHook> g_dialog{nullptr};
std::atomic<MultipleFilesHook> g_multipleFiles{nullptr};
std::atomic<bool (*)()> g_savingEnabled{nullptr};
std::atomic<CXTString<wchar_t> (*)()> g_preferencesFile{nullptr};
std::atomic<CXTString<wchar_t> (*)()> g_commonDataPath{nullptr};

}  // namespace

void fileSetDialogHook(FileDialogHook hook) { g_dialog = hook; }

void fileSetMultipleFilesHook(MultipleFilesHook hook) { g_multipleFiles = hook; }

bool fileRunMultipleFilesDialog(CXArray<CXTString<wchar_t>>& chosen, CXArray<CXTString<wchar_t>>& files,
                                const CXTString<wchar_t>& preselect) {
  const MultipleFilesHook hook = g_multipleFiles.load();
  return hook != nullptr && hook(chosen, files, preselect);
}

void fileSetSettingsHooks(const CFileSettingsHooks& hooks) {
  g_savingEnabled = hooks.isPreferencesSavingEnabled;
  g_preferencesFile = hooks.getPreferencesFile;
  g_commonDataPath = hooks.getCommonDataPath;
}

bool fileRunDialog(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                   bool flag) {
  const FileDialogHook hook = g_dialog.load();
  return hook != nullptr && hook(saving, parent, name, kinds, classFilter, flag);
}

bool fileIsPreferencesSavingEnabled() {
  bool (*hook)() = g_savingEnabled.load();
  return hook != nullptr && hook();
}

CXTString<wchar_t> fileGetPreferencesFile() {
  CXTString<wchar_t> (*hook)() = g_preferencesFile.load();
  return hook != nullptr ? hook() : CXTString<wchar_t>();
}

CXTString<wchar_t> fileGetCommonDataPath() {
  CXTString<wchar_t> (*hook)() = g_commonDataPath.load();
  return hook != nullptr ? hook() : CXTString<wchar_t>();
}
