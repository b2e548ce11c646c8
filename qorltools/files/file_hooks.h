// What the file layer asks of the layers above it: the open and save file
// dialogs (installed by the controls) and the application's settings that
// file operations follow (installed by the application services): whether
// preferences are saved, the preferences file and the common data folder.
// The hooks are installed when the library loads; without them a dialog
// answers as cancelled, preferences are not saved and the paths are empty.
#pragma once

#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// The class filter that selects every file.
inline constexpr unsigned int FILE_FILTER_ALL = FCC("ALLF");

// The open (saving false) or save dialog for the file types of kinds; true
// on OK with the chosen file and class in name.
using FileDialogHook = bool (*)(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds,
                                unsigned int classFilter, bool flag);

// The multiple-files dialog: the user ticks which of files to use, the
// entry named preselect ticked first (every entry when none is); the ticked
// ones are appended to chosen. True when chosen holds an entry afterwards.
using MultipleFilesHook = bool (*)(CXArray<CXTString<wchar_t>>& chosen, CXArray<CXTString<wchar_t>>& files,
                                   const CXTString<wchar_t>& preselect);

struct CFileSettingsHooks {
  bool (*isPreferencesSavingEnabled)() = nullptr;
  CXTString<wchar_t> (*getPreferencesFile)() = nullptr;
  CXTString<wchar_t> (*getCommonDataPath)() = nullptr;
};

void fileSetDialogHook(FileDialogHook hook);
void fileSetSettingsHooks(const CFileSettingsHooks& hooks);
void fileSetMultipleFilesHook(MultipleFilesHook hook);

bool fileRunDialog(bool saving, CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                   bool flag);
// False (cancelled) without a hook.
bool fileRunMultipleFilesDialog(CXArray<CXTString<wchar_t>>& chosen, CXArray<CXTString<wchar_t>>& files,
                                const CXTString<wchar_t>& preselect);
bool fileIsPreferencesSavingEnabled();
CXTString<wchar_t> fileGetPreferencesFile();
CXTString<wchar_t> fileGetCommonDataPath();
