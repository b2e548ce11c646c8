// The stored form of a registry hive: the registry editor's export text,
// version 5.00, so that a hive file imports into the registry of Windows
// and a ".reg" file exported there reads here.
//
// Layout, as written:
//   bytes FF FE, then UTF-16LE text with "\r\n" line ends;
//   the line "Windows Registry Editor Version 5.00" and an empty line;
//   every key in pre-order, the hive root first, sub-keys in name order
//   (compared without case): the line "[" full path "]" (the root key's
//   name, then the key names joined by "\"), one line per value in the
//   order of creation, then an empty line.
// A value line is the name ("@" for the default value, else the name in
// double quotes with "\" and '"' escaped by a "\"), "=", then the data:
//   - REG_SZ holding one terminated text free of control characters: the
//     text in double quotes, escaped as names are;
//   - REG_DWORD of 4 bytes: "dword:" and 8 lower-case hex digits;
//   - REG_BINARY: "hex:" and the bytes; any other type or form:
//     "hex(t):" with the type t in lower-case hex, and the bytes.
// Bytes are two lower-case hex digits each, separated by ","; after the
// comma that ends column 76 or beyond, the line is continued: "\", a line
// end and two blanks. Text data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are
// held as their UTF-16LE bytes, as Windows stores them.
//
// Reading also accepts UTF-8 (with or without its byte-order mark), "\n"
// line ends, blanks around structural parts, comment lines beginning with
// ";", "dword:" with 1 to 8 digits, upper-case hex, byte lists with a final
// comma, and repeated sections (merged). A file that is empty holds an
// empty hive. Anything else - another header, a section of another root,
// the editor's deletion forms ("[-key]", "=-"), a name beyond its limit, a
// value before any section, a malformed line - rejects the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/windows_types.h"

namespace win32_registry {

// Limits of names and nesting, as Windows has them, and of the stored form.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxValueSize = 1u << 20;
inline constexpr size_t kMaxHiveFileSize = 64u << 20;

struct RegValue {
  std::wstring name;  // empty: the default value
  DWORD type = 0;
  std::vector<uint8_t> data;
};

struct RegKey {
  std::wstring name;
  std::vector<RegValue> values;                  // in the order of creation
  std::vector<std::unique_ptr<RegKey>> subKeys;  // in name order, without case

  RegKey* FindSubKey(const std::wstring& keyName) const;
  // The sub-key of that name, created (in its place) when missing.
  RegKey* AddSubKey(const std::wstring& keyName, bool* created);
  bool RemoveSubKey(const std::wstring& keyName);
  RegValue* FindValue(const std::wstring& valueName);
  const RegValue* FindValue(const std::wstring& valueName) const;
  void SetValue(RegValue value);
  bool RemoveValue(const std::wstring& valueName);
};

// Names compare as the registry compares them: character by character
// after upper-casing (the simple Unicode mapping).
int CompareNames(const std::wstring& a, const std::wstring& b);

// Key names are 1 to 255 characters without "\" or control characters;
// value names up to 16383 characters without control characters.
bool IsValidKeyName(const std::wstring& name);
bool IsValidValueName(const std::wstring& name);

// Reads a hive file's bytes whose sections must all lie below rootName
// (such as "HKEY_CURRENT_USER"). False when the text is rejected; root is
// then empty. errorLine, when given, receives the 1-based line at fault.
bool ParseHiveText(const uint8_t* bytes, size_t size, const std::wstring& rootName, RegKey& root,
                   size_t* errorLine = nullptr);
// The bytes of the stored form of root under rootName.
std::string FormatHiveText(const RegKey& root, const std::wstring& rootName);

}  // namespace win32_registry
