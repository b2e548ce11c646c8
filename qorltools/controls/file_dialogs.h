// The open and save file dialogs and the shell's file icons, as the file
// layer asks for them.
//
// This build has no dialog layer of its own: without a display the dialogs
// answer as cancelled (false, the name unchanged) unless an answer hook is
// installed, which then stands for the user and picks the name. The shell
// has no icons to give: icon requests answer null and empty.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// Stands for the user of a file dialog: saving tells which dialog; kinds
// holds the open (1) or save (2) bit beside the kinds of file types offered.
// Returning true means OK, name then holding the chosen file and class.
using FileDialogAnswer = bool (*)(bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                                  void* user);
// Installs the answer hook (null: none, every dialog is cancelled).
void fileSetDialogAnswer(FileDialogAnswer answer, void* user);

// The open-file dialog for the file types of kinds; true on OK with the
// chosen file and class in name, false when cancelled.
bool fileOpenFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter);
// The save-file dialog; true when a name was chosen.
bool fileSaveFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter, bool flag);

// The shell's icon for the file or folder at path (an icon handle the caller
// destroys); null here, as for an empty path.
HANDLE ShellGetIcon(const CXTString<wchar_t>& path, int small);
// The file that holds the shell's icon for path, with the icon's index in
// it; empty here, the index unchanged.
CXTString<wchar_t> ShellGetIconLocation(const CXTString<wchar_t>& path, int& index);
