// The parsed form of one file name: root, folder part (ending with '/'),
// name, extension with its dot, URL query, whether it names a folder, a
// file or a URL, and what the file-type registry knows of its type, with
// the walk through the parsers registered for its extension.
#pragma once

#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xstring.h"

class CFileInfo {
 public:
  // Makes sure the file-type registry exists. The numeric fields are
  // meaningful after Init only.
  CFileInfo();
  CFileInfo(const CFileInfo&) = default;
  CFileInfo& operator=(const CFileInfo&) = default;
  virtual ~CFileInfo() = default;

  // Parses the name; never fails.
  void Init(const CFileNameSpec& spec, _FILENAME_TYPE type);

  CXTString<wchar_t> GetCompleteName() const { return m_completeName; }
  // Name and extension.
  CXTString<wchar_t> GetName() const { return m_name + m_extension; }
  CXTString<wchar_t> GetNameWithoutExt() const { return m_name; }
  CXTString<wchar_t> GetExtension() const { return m_extension; }
  CXTString<wchar_t> GetPath() const { return m_path; }
  CXTString<wchar_t> GetRoot() const { return m_root; }
  CXTString<wchar_t> GetPathWithoutRoot() const;
  // A URL's query, with its '?' on request; "" for anything else.
  CXTString<wchar_t> GetQuery(bool withMark) const;
  // The folder above the folder part; "" when none.
  CXTString<wchar_t> GetParentDirectory() const;
  // The name of the last folder of the folder part.
  CXTString<wchar_t> GetTopDirectory() const;
  // The link's target for a readable shell link, else the complete name.
  CXTString<wchar_t> ResolveShortcut();

  unsigned int GetClass() const { return m_classId; }
  unsigned int GetKindOf() const { return m_properties & ~FILE_PROP_MASK; }
  unsigned int GetProperties() const { return m_properties; }
  unsigned int GetLoader() const { return m_loader; }
  unsigned int GetSaver() const { return m_saver; }
  // How many parsers are registered for the extension.
  unsigned int GetParserNbr() const;
  InitIoCallback GetInitIoCallback() const { return m_initIo; }

  bool IsDirectory() const { return (m_state & kFolder) != 0; }
  bool IsFile() const { return !IsDirectory(); }
  bool IsURL() const { return (m_state & kURL) != 0; }
  bool IsUNCPath();
  bool IsShortcut();
  // The folder parts, or the complete names, of both names are the same.
  bool IsSameDir(const CXTString<wchar_t>& other) const;
  bool IsSameFile(const CXTString<wchar_t>& other) const;

  // The last run of digits of the name: its value (-1 when none), the run
  // in digits, and the name around it in pattern ("shot*b", or "shotb"
  // without star).
  int GetDigitInfo(CXTString<wchar_t>& pattern, CXTString<wchar_t>& digits, bool star) const;
  static int GetDigit(const CXTString<wchar_t>& name);

  // Another registered parser of the extension may be tried.
  bool CanTryAnotherParser() const { return (m_state & kMoreParsersToTry) != 0; }
  // Moves to the next registered parser of the extension.
  void TryNextParser();

 protected:
  void ExtractRoot();
  void ExtractPath();
  void ExtractName();
  void ExtractExtension();
  void ExtractQuery();

 private:
  // State bits.
  static constexpr unsigned int kFolder = 0x1;
  static constexpr unsigned int kUNC = 0x2;
  static constexpr unsigned int kShortcut = 0x4;
  static constexpr unsigned int kURL = 0x8;
  static constexpr unsigned int kPathSettled = 0x1000;
  static constexpr unsigned int kUNCTested = 0x2000;
  static constexpr unsigned int kShortcutTested = 0x4000;
  static constexpr unsigned int kKeepRelative = 0x8000;
  static constexpr unsigned int kMoreParsersToTry = 0x10000;
  static constexpr unsigned int kSeveralParsers = 0x100000;

  void TakeType(const CFileExt& record);

  CXTString<wchar_t> m_completeName;
  CXTString<wchar_t> m_name;
  CXTString<wchar_t> m_path;
  CXTString<wchar_t> m_query;
  CXTString<wchar_t> m_extension;
  CXTString<wchar_t> m_root;
  CXTString<wchar_t> m_shortcutTarget;
  unsigned int m_loader = FILE_CODE_NONE;
  unsigned int m_saver = FILE_CODE_NONE;
  unsigned int m_classId = 0;
  unsigned int m_properties = 0;
  InitIoCallback m_initIo = nullptr;
  int m_parserIndex = 0;
  unsigned int m_state = 0;
  int m_dotPos = -1;        // last '.' before the query
  int m_separatorPos = -1;  // last separator before the query
  int m_queryPos = -1;      // last '?'
  int m_length = 0;         // length of the complete name when the positions were taken
};
