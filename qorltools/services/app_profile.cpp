/*
 * Stores settings as section, entry and value, either in the registry or in an initialisation
 * file; each profile read and write asks HasRegistryKey which of the two applies. The file side
 * reads the whole file into lines, finds the place by names compared without regard to case,
 * changes the lines and writes everything back, caching nothing between calls. The registry side
 * opens the section's key under HKEY_CURRENT_USER, creating it when missing, and closes it once
 * the value is read or written. Numbers are decimal text in the file and REG_DWORD values in the
 * registry.
 */
#include "qorltools/services/app_profile.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qorltools/runtime/xplatform.h"

namespace {

CApplicationProfile* g_profile = nullptr;

// 16 shifted left by 20 is 16,777,216 bytes. ReadIni refuses a larger file, so a write to it fails
// as well and leaves it alone.
constexpr size_t kMaxIniFileSize = 16u << 20;

enum class IniEncoding { kUtf16, kUtf8, kAnsi };

// The lines of an initialisation file and the encoding it came in.
struct IniText {
  // The default holds for a file that does not exist yet: WriteIni then creates it as UTF-16. An
  // existing file keeps the encoding it was read in.
  IniEncoding encoding = IniEncoding::kUtf16;
  std::vector<CXTString<wchar_t>> lines;
};

bool ReadIni(const std::string& host, IniText& ini) {
  ini = IniText();
  std::ifstream in(host, std::ios::binary);
  if (!in) return true;  // a missing file is an empty profile
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<unsigned long long>(length) > kMaxIniFileSize) return false;
  in.seekg(0);
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!in.read(bytes.data(), length)) return false;

  CXTString<wchar_t> text;
  // The byte order mark decides; a file without one, even an empty one, counts as ANSI.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    text = xFromUtf16LE(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, static_cast<int64_t>(bytes.size() - 2) / 2);
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    ini.encoding = IniEncoding::kUtf8;
    text = XCA2W(bytes.c_str() + 3, xEncodingUtf8);
  } else {
    ini.encoding = IniEncoding::kAnsi;
    text = XCA2W(bytes.c_str(), xEncodingAnsi);
  }
  int start = 0;
  while (start < text.GetLength()) {
    // A newline at the very end adds no empty line: for "a=1\n" start becomes 4, the length, and
    // the loop ends. WriteIni puts a line end after each line again.
    int end = text.Find(L'\n', start);
    if (end < 0) end = text.GetLength();
    CXTString<wchar_t> line = text.Mid(start, end - start);
    line.TrimRight(L'\r');
    ini.lines.push_back(line);
    start = end + 1;
  }
  return true;
}

bool WriteIni(const std::string& host, const IniText& ini) {
  CXTString<wchar_t> text;
  for (const CXTString<wchar_t>& line : ini.lines) text += line + L"\r\n";
  std::string bytes;
  if (ini.encoding == IniEncoding::kUtf16) {
    const std::u16string units = xToUtf16(text);
    bytes = "\xFF\xFE";
    for (char16_t u : units) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
  } else {
    const XCW2A narrow(text, ini.encoding == IniEncoding::kUtf8 ? xEncodingUtf8 : xEncodingAnsi);
    const char* p = narrow;
    // A failed conversion ends here, before any file has been touched.
    if (p == nullptr) return false;
    if (ini.encoding == IniEncoding::kUtf8) bytes = "\xEF\xBB\xBF";
    bytes += p;
  }
  // The text goes to a file beside the target first, and rename then swaps it in with one step, so
  // a reader meets the old file or the new one and not a half-written one. The process number
  // keeps two processes from sharing a temporary file.
  const std::string temp = host + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      unlink(temp.c_str());
      return false;
    }
  }
  if (rename(temp.c_str(), host.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// "[name]": the name, trimmed.
bool SectionName(const CXTString<wchar_t>& line, CXTString<wchar_t>& name) {
  CXTString<wchar_t> trimmed = line;
  trimmed.Trim();
  if (trimmed.GetLength() < 2 || trimmed[0] != L'[' || trimmed[trimmed.GetLength() - 1] != L']') return false;
  name = trimmed.Mid(1, trimmed.GetLength() - 2);
  name.Trim();
  return true;
}

// "entry=value": both trimmed.
bool EntryOf(const CXTString<wchar_t>& line, CXTString<wchar_t>& entry, CXTString<wchar_t>& value) {
  // The first '=' splits, so "path=a=b" gives the entry "path" and the value "a=b".
  const int equals = line.Find(L'=');
  if (equals < 0) return false;
  entry = line.Left(equals);
  entry.Trim();
  value = line.Mid(equals + 1);
  value.Trim();
  return true;
}

// The lines [first, end) of a section: its header and its body.
bool FindSection(const IniText& ini, const wchar_t* section, size_t& first, size_t& end) {
  CXTString<wchar_t> name;
  // The first section of that name wins; a second one further down is not looked at.
  for (first = 0; first < ini.lines.size(); ++first)
    if (SectionName(ini.lines[first], name) && name.CompareNoCase(section) == 0) break;
  if (first == ini.lines.size()) return false;
  // The body runs to the next header or the end of the file, so end can be lines.size() and must
  // not be used as an index.
  for (end = first + 1; end < ini.lines.size() && !SectionName(ini.lines[end], name); ++end) {
  }
  return true;
}

// The line of an entry in a section, or end.
size_t FindEntry(const IniText& ini, size_t first, size_t end, const wchar_t* entry) {
  CXTString<wchar_t> name;
  CXTString<wchar_t> value;
  // The scan starts below the header, since one like "[a=b]" would pass EntryOf too.
  for (size_t i = first + 1; i < end; ++i)
    if (EntryOf(ini.lines[i], name, value) && name.CompareNoCase(entry) == 0) return i;
  return end;
}

// Opens the key or creates it, missing parents included; null on failure. The caller closes it.
HKEY CreateKey(HKEY parent, const wchar_t* name) {
  HKEY key = nullptr;
  return RegCreateKeyEx(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
                 ERROR_SUCCESS
             ? key
             : nullptr;
}

}  // namespace

bool IniReadString(const CXTString<wchar_t>& file, const wchar_t* section, const wchar_t* entry,
                   CXTString<wchar_t>& value) {
  IniText ini;
  size_t first = 0;
  size_t end = 0;
  if (section == nullptr || entry == nullptr || !ReadIni(xHostPath(file), ini) ||
      !FindSection(ini, section, first, end))
    return false;
  const size_t at = FindEntry(ini, first, end, entry);
  CXTString<wchar_t> name;
  return at != end && EntryOf(ini.lines[at], name, value);
}

// A null value deletes the entry and a null entry the whole section; otherwise the entry is
// replaced or added. Deleting an entry that is not there returns true without writing the file.
bool IniWriteString(const CXTString<wchar_t>& file, const wchar_t* section, const wchar_t* entry,
                    const wchar_t* value) {
  const std::string host = xHostPath(file);
  IniText ini;
  if (section == nullptr || host.empty() || !ReadIni(host, ini)) return false;
  size_t first = 0;
  size_t end = 0;
  const bool found = FindSection(ini, section, first, end);
  if (entry == nullptr) {
    if (found) ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(first),
                               ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
    return WriteIni(host, ini);
  }
  if (!found) {
    if (value == nullptr) return true;
    ini.lines.push_back(CXTString<wchar_t>(L"[") + section + L"]");
    first = ini.lines.size() - 1;
    end = ini.lines.size();
  }
  const size_t at = FindEntry(ini, first, end, entry);
  const CXTString<wchar_t> line = CXTString<wchar_t>(entry) + L"=" + value;
  if (value == nullptr) {
    if (at == end) return true;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(at));
  } else if (at != end) {
    ini.lines[at] = line;
  } else {
    // After the section's last non-empty line.
    size_t put = end;
    while (put > first + 1 && ini.lines[put - 1].IsEmpty()) --put;
    // Blank lines before the next header stay below the new entry: with the header at 0, "a=1" at
    // 1, a blank at 2 and the next header at 3, put goes from 3 to 2.
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(put), line);
  }
  return WriteIni(host, ini);
}

void CApplicationProfile::SetRegistryKey(const wchar_t* registryKey, const wchar_t* profileName) {
  m_registryKey = registryKey;
  m_profileName = profileName;
}

void CApplicationProfile::SetProfileFile(const CXTString<wchar_t>& path) {
  m_registryKey.Empty();
  m_file = path;
}

HKEY CApplicationProfile::GetAppRegistryKey() const {
  if (!HasRegistryKey() || m_profileName.IsEmpty()) return nullptr;
  // With "Maker" and "App" the key is Software\Maker\App.
  return CreateKey(HKEY_CURRENT_USER, CXTString<wchar_t>(L"Software\\") + m_registryKey + L"\\" + m_profileName);
}

HKEY CApplicationProfile::GetSectionKey(const wchar_t* section) const {
  if (section == nullptr) return nullptr;
  HKEY app = GetAppRegistryKey();
  if (app == nullptr) return nullptr;
  HKEY key = CreateKey(app, section);
  // The section key stays valid after its parent is closed; whoever called has to close it.
  RegCloseKey(app);
  return key;
}

CXTString<wchar_t> CApplicationProfile::GetProfileString(const wchar_t* section, const wchar_t* entry,
                                                         const wchar_t* defaultText) const {
  const CXTString<wchar_t> fallback(defaultText);
  if (!HasRegistryKey()) {
    CXTString<wchar_t> value;
    return IniReadString(m_file, section, entry, value) ? value : fallback;
  }
  HKEY key = GetSectionKey(section);
  if (key == nullptr) return fallback;
  DWORD type = 0;
  DWORD size = 0;
  CXTString<wchar_t> value = fallback;
  if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // The size counts bytes: with a four-byte wchar_t, "abc" and its zero are 16 bytes and give 5
    // elements. The extra one stays zero and ends the text if the stored data has no terminator.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS)
      value = buffer.data();
  }
  RegCloseKey(key);
  return value;
}

bool CApplicationProfile::WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) {
  if (section == nullptr) return false;
  if (!HasRegistryKey()) return IniWriteString(m_file, section, entry, value);
  LSTATUS status = ERROR_SUCCESS;
  if (entry == nullptr) {
    HKEY app = GetAppRegistryKey();
    if (app == nullptr) return false;
    status = RegDeleteKey(app, section);
    RegCloseKey(app);
    return status == ERROR_SUCCESS;
  }
  HKEY key = GetSectionKey(section);
  if (key == nullptr) return false;
  if (value == nullptr) {
    status = RegDeleteValue(key, entry);
  } else {
    status = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

unsigned CApplicationProfile::GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const {
  if (!HasRegistryKey()) {
    CXTString<wchar_t> value;
    if (!IniReadString(m_file, section, entry, value)) return static_cast<unsigned>(defaultValue);
    // Text that does not start with a number gives 0, not the default; "12px" gives 12 and "-1"
    // comes back as 4294967295.
    return static_cast<unsigned>(std::wcstol(value, nullptr, 10));
  }
  HKEY key = GetSectionKey(section);
  if (key == nullptr) return static_cast<unsigned>(defaultValue);
  DWORD value = static_cast<DWORD>(defaultValue);
  DWORD type = 0;
  DWORD size = sizeof value;
  // The query may have written into value before the type or size turns out wrong, so the default
  // is put back.
  if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    value = static_cast<DWORD>(defaultValue);
  RegCloseKey(key);
  return value;
}

bool CApplicationProfile::WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) {
  if (!HasRegistryKey()) {
    CXTString<wchar_t> text;
    text.Format(L"%d", value);
    return WriteProfileString(section, entry, text);
  }
  HKEY key = GetSectionKey(section);
  if (key == nullptr || entry == nullptr) {
    if (key != nullptr) RegCloseKey(key);
    return false;
  }
  const DWORD number = static_cast<DWORD>(value);
  const LSTATUS status = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

CApplicationProfile* GetApplicationProfile() { return g_profile; }

// Stores the pointer only; the former profile is not deleted.
void SetApplicationProfile(CApplicationProfile* profile) { g_profile = profile; }
