// The I/O plug-in loader. A plug-in is a shared library ("*.so") of the
// plug-ins folder that exports "KelvaneGetPluginVersion" (a function without
// arguments returning 0x50000) and the entry named by its caller:
// "InitBitmapParser" for image formats, "Init3DParser" for 3D formats, of
// the form bool entry(IoPluginMode mode, void* data). Mode 0 gets an empty
// CXArray<CFileExt> to fill with the types the plug-in handles; mode 1 is
// called by the file-type registry to create a parser.
//
// Before a library is loaded (which runs its initialisation code), its
// file must be a regular file owned by the user or by root that no one
// else may write, in a folder of the same kind, and its symbol table, read
// from the file, must define both functions. Refusals are written to the
// log. A library and entry that failed once are not tried again in the
// process. The tables have no lock: loading and unloading run in the
// start-up and close of the libraries, on the thread that starts them.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

// The version a plug-in must answer.
inline constexpr int KELVANE_PLUGIN_VERSION = 0x50000;

struct _PluginInfo {
  HINSTANCE module = nullptr;  // the loaded library, null on failure
  void* entry = nullptr;       // the entry's address, null on failure
};

// Loads the library at path for entryName (one more use when it is loaded
// already); false, recording the pair as failed, when it is not a plug-in.
bool LoadPlugin(const CXTString<wchar_t>& path, const char* entryName, _PluginInfo& info);
// Releases one use of the library for entryName; with markFailed the pair
// is not tried again. Nothing for a library not loaded under that entry.
void FreePlugin(HINSTANCE module, const char* entryName, bool markFailed);
// Releases one use of every library loaded under entryName (exact name).
void FreePlugins(const char* entryName);

// Loads the plug-ins of a kind (0x1000 image, 0x4000 3D; any other kind
// does nothing) and registers their file types of that kind, the filtered
// classes left out. where empty: every "*.so" file of the plug-ins folder;
// else a folder, a file or a pattern ("*.*" without one). A plug-in that
// registers nothing is released and not tried again.
void RegisterIOPlugins(unsigned int kind, const CXTString<wchar_t>& where);
// Releases the plug-ins of a kind.
void FreeIOPlugins(unsigned int kind);
// Adds a file class that registration skips; returns how many there are.
int FilterPlugins(unsigned int classId);
