#include "qorltools/files/file_info.h"
#include "qorltools/files/shortcut.h"

#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xplatform.h"

using String = CXTString<wchar_t>;

namespace {

// xPathGetURLKind results.
constexpr int kURLFolder = 1;
constexpr int kURLOther = 2;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

namespace qorl_files {

// A link is what the desktop uses: a desktop entry of type Link or a
// symbolic link.
bool ReadShellLink(const String& path, String* target) {
  CShortcut link;
  if (!link.Init(path, 0)) return false;
  if (target != nullptr) *target = link.GetLinkPath();
  return true;
}

}  // namespace qorl_files

CFileInfo::CFileInfo() { fileInitRegisteredFiles(); }

void CFileInfo::Init(const CFileNameSpec& spec, _FILENAME_TYPE type) {
  m_completeName = spec.GetFileName();
  m_name.Empty();
  m_path.Empty();
  m_extension.Empty();
  m_root.Empty();
  m_query.Empty();
  m_shortcutTarget.Empty();
  m_state = 0;
  m_properties = 0;
  m_classId = spec.GetClass();
  m_loader = FILE_CODE_NONE;
  m_saver = FILE_CODE_NONE;
  m_initIo = nullptr;

  // Both separators are read; the parts are composed with '/'.
  fileConvertSlash(m_completeName);

  // Positions. Only a URL has a query: a host file name may hold a '?'.
  const int length = m_completeName.GetLength();
  const bool url = type == FILENAME_URL || xPathCheck(m_completeName, XPATH_TEST_URL);
  m_queryPos = url ? m_completeName.ReverseFind(L'?') : -1;
  const int end = m_queryPos >= 0 ? m_queryPos : length;
  m_dotPos = end > 0 ? m_completeName.ReverseFind(L'.', end - 1) : -1;
  m_separatorPos = qorl_files::LastSeparator(m_completeName, end);
  m_length = length;
  m_parserIndex = 0;

  switch (type) {
    case FILENAME_FILE:
      m_state |= kPathSettled;
      break;
    case FILENAME_FOLDER:
      m_state |= kFolder | kPathSettled;
      m_path = m_completeName;
      break;
    case FILENAME_URL:
      m_state |= kURL;
      break;
    case FILENAME_KEEP_RELATIVE:
      m_state |= kKeepRelative;
      [[fallthrough]];
    default:
      switch (xPathGetURLKind(m_completeName)) {
        case kURLFolder:
          // The URL names a folder: it is its own folder part.
          m_state |= kFolder | kURL | kPathSettled;
          m_path = m_completeName;
          break;
        case kURLOther:
          m_state |= kURL;
          break;
        default:
          if (m_separatorPos != -1 && fileIsDirectory(m_completeName, false, nullptr)) m_state |= kFolder;
          break;
      }
      break;
  }

  if (m_completeName.IsEmpty()) return;

  ExtractRoot();
  ExtractPath();
  ExtractQuery();

  if (IsDirectory()) {
    m_classId = FILE_CLASS_FOLDER;
    m_properties = FILE_KIND_FOLDER;
    m_completeName = m_path;
    return;
  }

  ExtractName();
  ExtractExtension();

  // The type: the record of the given class, else the first one registered
  // for the extension. The class itself stays as the name spec gave it.
  CFileExt record;
  if ((m_classId != 0 && CRegisteredFile::GetFileExt(m_classId, record)) ||
      CRegisteredFile::FindExtension(m_extension, record, 0))
    TakeType(record);
  if (CRegisteredFile::GetParserCount(m_extension) > 1) {
    m_state |= kSeveralParsers;
    if (spec.IsDefaultParserChoice()) m_state |= kMoreParsersToTry;
  }
}

void CFileInfo::TakeType(const CFileExt& record) {
  m_properties = record.properties;
  m_loader = record.loader;
  m_saver = record.saver;
  m_initIo = record.initIo;
}

void CFileInfo::ExtractRoot() { m_root = xPathGetPart(m_completeName, XPATH_PART_ROOT, nullptr); }

void CFileInfo::ExtractQuery() {
  if (IsURL()) m_query = xPathGetPart(m_completeName, XPATH_PART_QUERY, nullptr);
}

void CFileInfo::ExtractPath() {
  if (m_state & kPathSettled) return;
  m_state |= kPathSettled;
  if (m_separatorPos == -1 && !IsDirectory()) return;

  bool root = false;
  if (IsDirectory()) {
    m_path = m_completeName;
    root = xPathCheck(m_path, XPATH_TEST_ROOT);
  } else {
    m_path = m_completeName.Left(m_separatorPos + 1);
  }
  if (!root && (m_state & kKeepRelative) == 0 && xPathCheck(m_path, XPATH_TEST_RELATIVE)) {
    String current;
    xGetCurrentDirectory(current);
    m_path = xMakeAbsolutePath(current, m_path);
  }
  fileSlashTerminate(m_path);
}

void CFileInfo::ExtractName() {
  if (IsDirectory()) return;
  const int s = m_separatorPos;
  const int d = m_dotPos;
  if (s == -1)
    m_name = d >= 0 ? m_completeName.Left(d) : m_completeName;
  else
    m_name = m_completeName.Mid(s + 1, d > s ? d - s - 1 : -1);
  if (IsURL() && m_queryPos != -1) m_name.Replace(String(L"?") + m_query, L"");
}

void CFileInfo::ExtractExtension() {
  if (m_completeName.IsEmpty() || m_dotPos == -1 || m_separatorPos > m_dotPos) return;
  if (IsURL() && m_queryPos != -1)
    m_extension = m_completeName.Mid(m_dotPos, m_queryPos - m_dotPos);
  else
    m_extension = m_completeName.Mid(m_dotPos);
}

String CFileInfo::GetPathWithoutRoot() const {
  const int at = m_root.IsEmpty() ? -1 : m_path.Find(static_cast<const wchar_t*>(m_root));
  return at < 0 ? String() : m_path.Mid(at + m_root.GetLength());
}

String CFileInfo::GetQuery(bool withMark) const {
  if (!IsURL() || m_queryPos == -1) return String();
  return withMark ? String(L"?") + m_query : m_query;
}

String CFileInfo::GetParentDirectory() const {
  if (m_path.IsEmpty()) return String();
  const String p = m_path.Left(m_path.GetLength() - 1);
  const int s = qorl_files::LastSeparator(p);
  if (s < 0) return String();
  const String parent = p.Left(s + 1);
  // Two separators alone are the start of a UNC name, not a folder.
  if (parent.GetLength() == 2 && qorl_files::IsSeparator(parent[0]) && qorl_files::IsSeparator(parent[1]))
    return String();
  return parent;
}

String CFileInfo::GetTopDirectory() const {
  const String p = m_path.Left(m_path.GetLength() - 1);
  const int s = qorl_files::LastSeparator(p);
  return s < 0 ? p : p.Mid(s + 1);
}

String CFileInfo::ResolveShortcut() { return IsShortcut() ? m_shortcutTarget : m_completeName; }

unsigned int CFileInfo::GetParserNbr() const {
  return static_cast<unsigned int>(CRegisteredFile::GetParserCount(m_extension));
}

bool CFileInfo::IsUNCPath() {
  if ((m_state & kUNCTested) == 0) {
    m_state |= kUNCTested;
    if (xPathCheck(m_completeName, XPATH_TEST_UNC)) m_state |= kUNC;
  }
  return (m_state & kUNC) != 0;
}

bool CFileInfo::IsShortcut() {
  if ((m_state & kShortcutTested) == 0) {
    m_state |= kShortcutTested;
    if (!IsURL() && qorl_files::ReadShellLink(m_completeName, &m_shortcutTarget))
      m_state |= kShortcut;
  }
  return (m_state & kShortcut) != 0;
}

bool CFileInfo::IsSameDir(const String& other) const {
  CFileInfo info;
  info.Init(CFileNameSpec(other, 0), FILENAME_UNKNOWN);
  return qorl_files::SamePathText(m_path, info.m_path);
}

bool CFileInfo::IsSameFile(const String& other) const {
  CFileInfo info;
  info.Init(CFileNameSpec(other, 0), FILENAME_UNKNOWN);
  return qorl_files::SamePathText(m_completeName, info.m_completeName);
}

int CFileInfo::GetDigitInfo(String& pattern, String& digits, bool star) const {
  pattern.Empty();
  digits.Empty();
  int last = m_name.GetLength() - 1;
  while (last >= 0 && !IsDigit(m_name[last])) --last;
  if (last < 0) {
    pattern = m_name;
    return -1;
  }
  int first = last;
  while (first > 0 && IsDigit(m_name[first - 1])) --first;
  digits = m_name.Mid(first, last - first + 1);
  unsigned int value = 0;
  for (int i = first; i <= last; ++i) value = value * 10 + static_cast<unsigned int>(m_name[i] - L'0');
  pattern = m_name.Left(first);
  if (star) pattern += L'*';
  pattern += m_name.Mid(last + 1);
  return static_cast<int>(value);
}

int CFileInfo::GetDigit(const String& name) {
  CFileInfo info;
  info.Init(CFileNameSpec(name, 0), FILENAME_UNKNOWN);
  String pattern, digits;
  return info.GetDigitInfo(pattern, digits, false);
}

void CFileInfo::TryNextParser() {
  if ((m_state & kMoreParsersToTry) == 0) return;
  ++m_parserIndex;
  CFileExt record;
  if (!CRegisteredFile::FindExtension(m_extension, record, static_cast<unsigned int>(m_parserIndex))) {
    m_state &= ~kMoreParsersToTry;
    return;
  }
  m_classId = record.classId;
  TakeType(record);
  if (m_parserIndex >= static_cast<int>(GetParserNbr()) - 1) m_state &= ~kMoreParsersToTry;
}

namespace {

// The sort of names by file number parses each name as a file name.
const bool g_fileNumberParserInstalled = [] {
  SetFileNumberParser(&CFileInfo::GetDigit);
  return true;
}();

}  // namespace
