// CRegUtil: one registry key addressed by a path (a root key and the key
// names below it), opened for each access or kept open between explicit
// calls; values of string, 32-bit, binary and empty type, sub-keys,
// enumeration and deletion. Nothing throws: failures give false, an empty
// text or the caller's default, and GetExitCode gives the status of the
// last registry call.
//
// Path texts separate their parts by "\", "/" or ":" (a run counts as
// one); a first part naming a root key ("HKEY_CURRENT_USER", without case)
// sets the root key, otherwise the root key stays as it was.
#pragma once

#include "platform/win32/registry.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/path_string.h"

class CRegUtil {
 public:
  // No application name, no root key, closed, status ERROR_NOT_READY.
  explicit CRegUtil(unsigned long access);
  CRegUtil(CXTString<wchar_t> appName, unsigned long access);
  // The other's access mask and path text below HKEY_CURRENT_USER unless
  // the text names its root; a path set only by parts is not carried over.
  CRegUtil(const CRegUtil& other);
  CRegUtil& operator=(const CRegUtil&) = delete;
  virtual ~CRegUtil();

  // The predefined key of a root key name, or null.
  static HKEY StrToRootKey(const wchar_t* name);

  // Keeps the text (also on failure), takes its root and parts, and tells
  // whether the key opens (or is created with create).
  bool SetPath(CPathString path, bool create);
  bool SetPath(const wchar_t** parts, int count, HKEY root, bool create);
  // "Software\Test\<application name>" below the current root, created.
  bool SetPath();
  // The stored path text joined with rel (CPathString::Combine); false
  // before any SetPath with a text.
  bool SetRelPath(CPathString rel, bool create);

  bool OpenBase(bool create);
  void CloseBase();
  long GetExitCode() const { return m_status; }

  // Values of the addressed key (of the open value section, if any).
  bool GetKeyBin(const wchar_t* name, void* data, unsigned long& size);
  bool GetKeyInt(const wchar_t* name, unsigned long& value);
  CXTString<wchar_t> GetKeyString(const wchar_t* name, bool expand);
  bool KeyExists(const wchar_t* name);
  bool WriteKeyBin(const wchar_t* name, const void* data, unsigned long size);
  bool WriteKeyInt(const wchar_t* name, unsigned long value);
  bool WriteKeyString(const wchar_t* name, const wchar_t* text);
  bool WriteRegNoneKey(const wchar_t* name);

  // Values of a sub-key, opened for the call.
  int GetSubKeyInt(const wchar_t* subKey, const wchar_t* name, int defaultValue);
  CXTString<wchar_t> GetSubKeyString(const wchar_t* subKey, const wchar_t* name, const wchar_t* defaultText,
                                     bool expand);
  bool WriteSubKeyInt(const wchar_t* subKey, const wchar_t* name, unsigned long value);
  bool WriteSubKeyString(const wchar_t* subKey, const wchar_t* name, const wchar_t* text);
  bool DeleteValue(const wchar_t* subKey, const wchar_t* name);
  bool DeleteKey(const wchar_t* subKey, bool recursive);

  bool StartSubKeyEnum();
  bool GetNextSubKeyName(wchar_t* name, unsigned long size);
  void EndSubKeyEnum();
  bool StartValueSection(const wchar_t* subKey);
  bool GetNextValueName(wchar_t* name, unsigned long size);
  void EndValueSection();

 protected:
  bool InitPath(const wchar_t** parts, int count, bool create);

 private:
  class ScopedBase;
  HKEY OpenSubKey(const wchar_t* subKey, REGSAM access, bool create);
  CXTString<wchar_t> ReadString(HKEY key, const wchar_t* name, bool expand, bool& ok);
  bool Write(const wchar_t* name, DWORD type, const void* data, unsigned long size);

  CPathString m_path;
  CXTString<wchar_t> m_split;
  CXTString<wchar_t> m_appName;
  CXArray<CXTString<wchar_t>> m_parts;
  int m_depth = 0;
  unsigned long m_access = 0;
  int m_subKeyIndex = 0;
  int m_valueIndex = 0;
  HKEY m_baseKey = nullptr;
  HKEY m_rootKey = nullptr;
  bool m_section = false;  // the base key is a value section's own handle
  LSTATUS m_status = static_cast<LSTATUS>(ERROR_NOT_READY);
};
