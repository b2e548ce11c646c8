// The application's profile: the section and entry values the application
// object keeps for itself (integers, strings and binary blocks), stored
// below HKEY_CURRENT_USER\Software\<company>\<application>\<section> once a
// registry key is set, as the application framework stores them.
//
// Without a registry key nothing is stored: reads give their defaults and
// writes fail, since this build keeps no profile files.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

class CWinAppProfile {
 public:
  // The company part of the key ("Kelvane"); the application part is the
  // profile name.
  void SetRegistryKey(const wchar_t* company);
  void SetProfileName(const wchar_t* application);
  const std::wstring& GetRegistryKey() const { return company_; }
  const std::wstring& GetProfileName() const { return application_; }

  UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const;
  BOOL WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);
  std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue) const;
  // A null value deletes the entry, a null entry the whole section.
  BOOL WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
  // A copy of the entry's bytes in *data (new[], the caller deletes it);
  // FALSE, *data null and *bytes 0 when there is none.
  BOOL GetProfileBinary(const wchar_t* section, const wchar_t* entry, BYTE** data, UINT* bytes) const;
  BOOL WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const BYTE* data, UINT bytes);

 private:
  std::wstring SectionPath(const wchar_t* section) const;
  std::wstring company_;
  std::wstring application_;
};
