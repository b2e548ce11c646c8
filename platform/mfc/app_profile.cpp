/*
 * Turns a section name into a registry path and reads, writes or deletes single values below it.
 * SectionPath gives an empty path when a name is missing, and Open refuses an empty path, so reads
 * then give their defaults and writes fail. Reads go through Read, which returns raw bytes with
 * their type, and the getters check that type before using the bytes. No key handle is kept
 * between calls.
 */
#include "platform/mfc/app_profile.h"

#include <cstring>
#include <cwchar>

#include "platform/win32/kernel.h"
#include "platform/win32/registry.h"

namespace {

// An open key that closes itself.
struct Key {
  HKEY handle = nullptr;
  ~Key() {
    if (handle != nullptr) RegCloseKey(handle);
  }
};

// With create set, missing keys along the path are made and the access argument is ignored in
// favour of read and write. Without it, a missing key makes the call fail.
bool Open(const std::wstring& path, bool create, Key* key, REGSAM access = KEY_READ) {
  if (path.empty()) return false;
  if (create)
    return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &key->handle, nullptr) == ERROR_SUCCESS;
  return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, access, &key->handle) == ERROR_SUCCESS;
}

// The value's bytes and type; false when it is missing.
bool Read(const std::wstring& path, const wchar_t* entry, DWORD* type, std::vector<BYTE>* bytes) {
  Key key;
  if (entry == nullptr || !Open(path, false, &key)) return false;
  DWORD size = 0;
  // The first query has no buffer and only reports the size; the second fills a buffer of that
  // size. If the value grows between the two, the second query fails and so does the read.
  if (RegQueryValueEx(key.handle, entry, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  bytes->assign(size, 0);
  return RegQueryValueEx(key.handle, entry, nullptr, type, bytes->data(), &size) == ERROR_SUCCESS &&
         (bytes->resize(size), true);
}

BOOL Write(const std::wstring& path, const wchar_t* entry, DWORD type, const BYTE* data, DWORD size) {
  Key key;
  if (entry == nullptr || !Open(path, true, &key)) return FALSE;
  return RegSetValueEx(key.handle, entry, 0, type, data, size) == ERROR_SUCCESS;
}

}  // namespace

void CWinAppProfile::SetRegistryKey(const wchar_t* company) { company_ = company != nullptr ? company : L""; }

void CWinAppProfile::SetProfileName(const wchar_t* application) {
  application_ = application != nullptr ? application : L"";
}

std::wstring CWinAppProfile::SectionPath(const wchar_t* section) const {
  if (company_.empty() || application_.empty() || section == nullptr || *section == 0) return L"";
  return L"Software\\" + company_ + L"\\" + application_ + L"\\" + section;
}

UINT CWinAppProfile::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  // A value of another type, or a DWORD entry that is not four bytes long, counts as missing.
  if (!Read(SectionPath(section), entry, &type, &bytes) || type != REG_DWORD || bytes.size() != 4)
    return UINT(defaultValue);
  DWORD v;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

BOOL CWinAppProfile::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) {
  const DWORD v = DWORD(value);
  return Write(SectionPath(section), entry, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

std::wstring CWinAppProfile::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                              const wchar_t* defaultValue) const {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  if (!Read(SectionPath(section), entry, &type, &bytes) || (type != REG_SZ && type != REG_EXPAND_SZ))
    return defaultValue != nullptr ? defaultValue : L"";
  // The size is rounded down to whole characters, so 7 bytes give 3. Registry strings may be
  // stored with or without a terminator, hence the stripping of trailing nulls below.
  // REG_EXPAND_SZ text comes back with its variables unexpanded.
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

BOOL CWinAppProfile::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) {
  const std::wstring path = SectionPath(section);
  // SHDeleteKey below does not go through Open, so the empty path has to be stopped here: an empty
  // subkey would name HKEY_CURRENT_USER itself.
  if (path.empty()) return FALSE;
  if (entry == nullptr) {
    const LSTATUS s = SHDeleteKey(HKEY_CURRENT_USER, path.c_str());
    // Deleting what is not there counts as success.
    return s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND;
  }
  if (value == nullptr) {
    Key key;
    if (!Open(path, false, &key, KEY_READ | KEY_WRITE)) return TRUE;
    const LSTATUS s = RegDeleteValue(key.handle, entry);
    return s == ERROR_SUCCESS || s == ERROR_FILE_NOT_FOUND;
  }
  // The stored size is in bytes and includes the terminator: "abc" is written as (3 + 1) * 2 = 8
  // bytes.
  return Write(path, entry, REG_SZ, reinterpret_cast<const BYTE*>(value),
               DWORD((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

BOOL CWinAppProfile::GetProfileBinary(const wchar_t* section, const wchar_t* entry, BYTE** data, UINT* bytes) const {
  if (data == nullptr || bytes == nullptr) return FALSE;
  *data = nullptr;
  *bytes = 0;
  DWORD type = 0;
  std::vector<BYTE> value;
  if (!Read(SectionPath(section), entry, &type, &value) || type != REG_BINARY) return FALSE;
  *data = new BYTE[value.empty() ? 1 : value.size()];
  // An empty value still gets a one-byte array, so TRUE comes with a non-null *data even when
  // *bytes is 0.
  std::memcpy(*data, value.data(), value.size());
  *bytes = UINT(value.size());
  return TRUE;
}

BOOL CWinAppProfile::WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const BYTE* data, UINT bytes) {
  // Null data is accepted with a count of 0, which stores an empty binary value.
  if (data == nullptr && bytes != 0) return FALSE;
  return Write(SectionPath(section), entry, REG_BINARY, data, bytes);
}
