// What the file layer asks of the layers above it: the open and save file
// dialogs (installed by the controls) and the application's settings that
// file operations follow (installed by the application services): whether
// preferences are saved, the preferences file and the common data folder.
// The hooks are installed when the library loads; without them a dialog
// answers as cancelled, preferences are not saved and the paths are empty.
#pragma once

#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// The class filter that selects every file.
inline constexpr unsigned int FILE_FILTER_ALL = FCC("ALLF");

// The open (saving false) or save dialog for the file types of kinds; true
// on OK with the chosen file and class in name.
using FileDialogHook = bool (*)(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds,
                                unsigned int classFilter, bool flag);

struct CFileSettingsHooks {
  bool (*isPreferencesSavingEnabled)() = nullptr;
  CXTString<wchar_t> (*getPreferencesFile)() = nullptr;
  CXTString<wchar_t> (*getCommonDataPath)() = nullptr;
};

void fileSetDialogHook(FileDialogHook hook);
void fileSetSettingsHooks(const CFileSettingsHooks& hooks);

bool fileRunDialog(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                   bool flag);
bool fileIsPreferencesSavingEnabled();
CXTString<wchar_t> fileGetPreferencesFile();
CXTString<wchar_t> fileGetCommonDataPath();
