// Small services of the foundation library: typed values in the
// application profile (binary, float, 64-bit), deletion of a profile key,
// a readable description of a program, the version of a loaded library,
// the program named by a registry command line, a test for a running
// process, a stopwatch, and the resource-module and wait-cursor scopes.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

// Binary values: a REG_BINARY value in a registry profile; in an
// initialisation file two letters per byte, low nibble first, each 'A' plus
// the nibble (0x3C is "MD"). 1 on success with *data a new array (delete[])
// and *size its length; 0 with *data null on failure.
int GetProfileBinary(const wchar_t* section, const wchar_t* entry, void** data, unsigned* size);
int WriteProfileBinary(const wchar_t* section, const wchar_t* entry, void* data, unsigned size);
// The stored bytes when there are exactly 4 (8) of them (1); else the
// default and 0.
int GetProfileFloat(const wchar_t* section, const wchar_t* entry, float& value, float defaultValue);
int GetProfileLongUInt(const wchar_t* section, const wchar_t* entry, unsigned long long& value,
                       unsigned long long defaultValue);
int WriteProfileFloat(const wchar_t* section, const wchar_t* entry, float value);
int WriteProfileLongUInt(const wchar_t* section, const wchar_t* entry, unsigned long long value);
// Deletes the sub-key key (without sub-keys of its own) of a section of a
// registry profile; false without one.
bool DeleteProfileKey(const wchar_t* section, const wchar_t* key);

// "..." and the last 25 characters of path (all of it when shorter); host
// programs carry no version resource to take a name from. Empty for an
// empty path.
CXTString<wchar_t> GetApplicationDescription(const CXTString<wchar_t>& path, bool withVersion);
// For a library already loaded in the process that exports "DllGetVersion":
// major version << 16 | low 16 bits of the minor version; else 0xFFFFFFFF.
unsigned long GetDllVersion(CXTString<wchar_t>& dllName);
// 1 when the common controls report version 6 or more, or no version at
// all; cached for the process.
int IsXPCommonControls();
// The program of a registry command line (REG_SZ, REG_MULTI_SZ, or
// REG_EXPAND_SZ after expansion): lower-cased, cut after its first ".exe",
// without the text up to a double quote; 1 when name is not empty.
int GetNameFromRegistry(const CXTString<wchar_t>& value, unsigned long type, CXTString<wchar_t>& name);
// True when a running process's program has name's file name without
// folder and extension, compared without case.
bool IsProcessExists(const wchar_t* name);

// A stopwatch that raises the calling thread's priority while it runs.
class CProfileTimer {
 public:
  explicit CProfileTimer(int unused = 0);
  void Start();
  // Milliseconds since Start; a non-empty title shows them in a box.
  unsigned long End(const CXTString<wchar_t>& title);

 private:
  int m_savedPriority = 0;
  long long m_frequency = 0;
  long long m_start = 0;
};

// The module the framework takes resources from, process-wide; null until
// set. (The class library keeps it in its module state.)
HINSTANCE GetCurrentResourceHandle();
void SetCurrentResourceHandle(HINSTANCE module);

// Makes module the resource module for its lifetime; scopes nest.
class CUseResourceHandle {
 public:
  explicit CUseResourceHandle(HINSTANCE module);
  ~CUseResourceHandle();
  CUseResourceHandle(const CUseResourceHandle&) = delete;
  CUseResourceHandle& operator=(const CUseResourceHandle&) = delete;

 private:
  HINSTANCE m_previous;
};

// The application's wait cursor: shown while any holder holds it. The
// window framework reads the depth to draw it.
int GetWaitCursorDepth();

class CXWaitCursor {
 public:
  explicit CXWaitCursor(bool show);
  ~CXWaitCursor();
  CXWaitCursor(const CXWaitCursor&) = delete;
  CXWaitCursor& operator=(const CXWaitCursor&) = delete;
  // true: holds one (a held one is ended first); false: ends the held one.
  void ShowWaitCursor(bool show);

 private:
  bool m_held = false;
};
