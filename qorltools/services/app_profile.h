// The application profile: where an application keeps its per-user
// settings, as the class library's application object keeps them. With a
// registry key, a section is the key
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>;
// otherwise the profile is an initialisation file of "[section]" headers
// and "entry=value" lines. The application installs its profile at
// start-up; without one every profile function fails.
#pragma once

#include "platform/win32/registry.h"
#include "qorltools/runtime/xstring.h"

class CApplicationProfile {
 public:
  CApplicationProfile() = default;
  CApplicationProfile(const CApplicationProfile&) = delete;
  CApplicationProfile& operator=(const CApplicationProfile&) = delete;

  // A registry profile under Software\<registryKey>\<profileName>.
  void SetRegistryKey(const wchar_t* registryKey, const wchar_t* profileName);
  // A profile in the initialisation file at path (the registry key is
  // dropped).
  void SetProfileFile(const CXTString<wchar_t>& path);
  bool HasRegistryKey() const { return !m_registryKey.IsEmpty(); }
  const CXTString<wchar_t>& GetProfileFile() const { return m_file; }

  // The key of the application's profile, and of one section, opened with
  // every right and created when missing; null without a registry profile
  // or on failure. The caller closes it.
  HKEY GetAppRegistryKey() const;
  HKEY GetSectionKey(const wchar_t* section) const;

  // Entries of a section, in the registry or in the file. Writing a null
  // value deletes the entry; a null entry deletes the whole section.
  CXTString<wchar_t> GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultText) const;
  bool WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
  unsigned GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const;
  bool WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);

 private:
  CXTString<wchar_t> m_registryKey;
  CXTString<wchar_t> m_profileName;
  CXTString<wchar_t> m_file;
};

// The profile of the running application, or null; the application owns it.
CApplicationProfile* GetApplicationProfile();
void SetApplicationProfile(CApplicationProfile* profile);

// Initialisation files, read in UTF-16LE with its byte-order mark, UTF-8
// with its mark, or the ANSI code page; a file written anew is UTF-16LE with
// its mark, an existing one keeps its encoding. Section and entry names
// compare without case; blanks around names and values are dropped. A
// change rewrites the whole file through a temporary file and a rename.
bool IniReadString(const CXTString<wchar_t>& file, const wchar_t* section, const wchar_t* entry,
                   CXTString<wchar_t>& value);
bool IniWriteString(const CXTString<wchar_t>& file, const wchar_t* section, const wchar_t* entry,
                    const wchar_t* value);
