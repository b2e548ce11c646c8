/*
 * Splits, joins, compares, shortens and checks path text, and pairs a path with the class of its
 * file type. The free functions keep no state: they hand simple questions to the xPath functions
 * and, where a parsed name is needed, build a temporary CFileInfo through ParseName. Path
 * comparisons made here end in SameChars, which settles separators and case. Several answers
 * depend on the disk as well as the text, because an existing folder is treated differently from a
 * file name.
 */
#include "qorltools/files/file_name_spec.h"

#include <cwctype>

#include "qorltools/files/file_info.h"
#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"

using String = CXTString<wchar_t>;

// ---------------------------------------------------------------------------
// Shared rules of path text

namespace qorl_files {

// Searches only the first count characters; a negative or too large count means the whole text.
// For "a/b/c" with count 3 the scan starts at index 2 and answers 1.
int LastSeparator(const String& path, int count) {
  int i = count < 0 || count > path.GetLength() ? path.GetLength() : count;
  while (--i >= 0)
    if (IsSeparator(path[i])) return i;
  return -1;
}

// Two leading separators of either kind count as a UNC root, and a letter followed by ':' as a
// drive, so "C:a" qualifies without a separator.
bool IsWindowsForm(const String& path) {
  if (path.GetLength() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return path.GetLength() >= 2 && path[1] == L':' && std::iswalpha(path[0]);
}

namespace {

// Compares count characters of a and b.
bool SameChars(const wchar_t* a, const wchar_t* b, int count, bool noCase) {
  // Both texts must hold at least count characters; the callers check the lengths first.
  for (int i = 0; i < count; ++i) {
    const wchar_t x = a[i];
    const wchar_t y = b[i];
    if (x == y || (IsSeparator(x) && IsSeparator(y))) continue;
    if (noCase && std::towupper(x) == std::towupper(y)) continue;
    return false;
  }
  return true;
}

// One name in Windows form is not enough: a host path on either side keeps the comparison
// case-sensitive.
bool CompareWithoutCase(const String& a, const String& b) { return IsWindowsForm(a) && IsWindowsForm(b); }

}  // namespace

bool SamePathText(const String& a, const String& b) {
  return a.GetLength() == b.GetLength() && SameChars(a, b, a.GetLength(), CompareWithoutCase(a, b));
}

// A plain character prefix, blind to element boundaries: "/maps2" starts with "/maps". End prefix
// with a separator when folders are meant, as fileCompareDirectory does.
bool PathTextStartsWith(const String& path, const String& prefix) {
  return prefix.GetLength() <= path.GetLength() &&
         SameChars(path, prefix, prefix.GetLength(), CompareWithoutCase(path, prefix));
}

}  // namespace qorl_files

using qorl_files::EndsWithSeparator;
using qorl_files::IsSeparator;

namespace {

// String ids of the name checks.
constexpr unsigned int kIdFolderMissing = 5211;
constexpr unsigned int kIdNameMissing = 5220;
constexpr unsigned int kIdForbiddenCharacters = 5221;
// Appended to the forbidden-characters text by the name check, which also refuses ':' and
// separators; the path check shows the first text alone.
constexpr unsigned int kIdForbiddenSeparators = 5222;
constexpr unsigned int kIdPathNotAbsolute = 5223;

constexpr unsigned int kMessageBoxOk = 0;

// FILENAME_UNKNOWN lets Init find out whether the text is a URL, a folder or a file, so the result
// can depend on what exists on disk.
CFileInfo ParseName(const String& path) {
  CFileInfo info;
  info.Init(CFileNameSpec(path, 0), FILENAME_UNKNOWN);
  return info;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFileNameSpec

CFileNameSpec::CFileNameSpec(const String& path, unsigned int classId) : m_path(path) {
  fileConvertSlash(m_path);
  SetClass(classId);
}

CFileNameSpec::CFileNameSpec(const wchar_t* path, unsigned int classId)
    : CFileNameSpec(path != nullptr ? String(path) : String(), classId) {}

// Unlike the constructors, this leaves backslashes in place. A class given explicitly before is
// dropped and derived again from the new path.
CFileNameSpec& CFileNameSpec::operator=(const String& path) {
  m_path = path;
  SetClass(0);
  return *this;
}

// Reads m_path when classId is 0, so the path has to be stored before this call.
void CFileNameSpec::SetClass(unsigned int classId) {
  m_defaultParserChoice = classId == 0;
  m_classId = classId != 0 ? classId : fileGetClass(m_path);
}

// The same path under two different classes is not the same file; how the class was chosen plays
// no part.
bool CFileNameSpec::IsSameFile(const CFileNameSpec& other) const {
  return m_classId == other.m_classId && qorl_files::SamePathText(m_path, other.m_path);
}

// ---------------------------------------------------------------------------
// Separators and parts

void fileSlashTerminate(String& path) {
  if (!EndsWithSeparator(path)) path += L'/';
}

void fileRemoveSlashTermination(String& path) {
  if (EndsWithSeparator(path)) path.Delete(path.GetLength() - 1);
}

bool fileIsSlashTerminated(const String& path) { return EndsWithSeparator(path); }

bool fileConvertSlash(String& path) { return path.Replace(L'\\', L'/') > 0; }

bool fileIsPathRelative(const String& path) { return xPathCheck(path, XPATH_TEST_RELATIVE); }

bool fileIsUNCPath(const String& path) { return xPathCheck(path, XPATH_TEST_UNC); }

String fileGetRoot(const String& path) { return xPathGetPart(path, XPATH_PART_ROOT, nullptr); }

String fileRemoveExtension(const String& path) { return xPathGetPart(path, XPATH_PART_WITHOUT_EXTENSION, nullptr); }

String fileGetExtension(const String& path) {
  if (!xPathCheck(path, XPATH_TEST_URL)) return xPathGetPart(path, XPATH_PART_EXTENSION, nullptr);
  // A URL: the extension of its last element, before the query.
  const int query = path.Find(L'?');
  const String location = query < 0 ? path : path.Left(query);
  const int dot = location.ReverseFind(L'.');
  if (dot < 0 || dot < qorl_files::LastSeparator(location)) return String();
  return location.Mid(dot);
}

String fileStripName(const String& path) {
  if (path.IsEmpty()) return String();
  if (EndsWithSeparator(path)) return path;
  // A root or existing folder written without its final separator is itself the folder part.
  // Network paths skip these tests and are split by text alone.
  if (!xPathCheck(path, XPATH_TEST_NETWORK) &&
      (xPathCheck(path, XPATH_TEST_ROOT) || xPathCheck(path, XPATH_TEST_EXISTING_FOLDER)))
    return path + L'/';
  String folder = xPathGetPart(path, XPATH_PART_FOLDER, nullptr);
  // An empty folder part must stay empty: terminating it would give "/" and turn a bare "a.txt"
  // into a name in the root.
  if (!folder.IsEmpty()) fileSlashTerminate(folder);
  return folder;
}

String fileStripPath(const String& path, bool withoutExtension) {
  if (fileIsDirectory(path, false, nullptr)) return String();
  const String last = xPathGetPart(path, XPATH_PART_LAST_COMPONENT, nullptr);
  // The extension is removed from the last element only, so dots in folder names are not touched.
  return withoutExtension ? xPathGetPart(last, XPATH_PART_WITHOUT_EXTENSION, nullptr) : last;
}

String fileStripPathAndExtension(const String& path) { return fileStripPath(path, true); }

bool fileMakePathShortest(String& path) {
  bool ok = false;
  const String canonical = xPathGetPart(path, XPATH_PART_CANONICAL, &ok);
  if (ok) path = canonical;
  return ok;
}

String fileMakeAbsolutePath(const String& base, const String& path, bool slashTerminate) {
  String result = xMakeAbsolutePath(base, path);
  // The folder test runs on the joined result, so a relative path is looked up under base rather
  // than the current directory.
  if (slashTerminate || fileIsDirectory(result, false, nullptr)) fileSlashTerminate(result);
  return result;
}

String fileMakeRelativePath(const String& base, const String& path, bool noDotPrefix, _FILENAME_TYPE type) {
  if (xPathCheck(path, XPATH_TEST_RELATIVE)) return path;
  String result = xMakeRelativePath(base, path, (type & FILENAME_FOLDER) != 0);
  // The type is compared whole because FILENAME_URL (5) shares the bit of FILENAME_FILE (1).
  // "./a.txt" becomes "a.txt", while "../b" stays, its second character being a dot.
  if ((type == FILENAME_FILE || noDotPrefix) && result.GetLength() >= 2 && result[0] == L'.' &&
      IsSeparator(result[1]))
    result.Delete(0, 2);
  return result;
}

// ---------------------------------------------------------------------------
// Folders

DirCompare fileCompareDirectory(String a, String b) {
  fileConvertSlash(a);
  fileConvertSlash(b);
  // The final separators make the prefix tests respect whole elements: "/a/b/" does not begin
  // "/a/bc/", though "/a/b" begins "/a/bc".
  fileSlashTerminate(a);
  fileSlashTerminate(b);
  // Tested before the relative check, so two equal relative paths still answer DIR_SAME.
  if (qorl_files::SamePathText(a, b)) return DIR_SAME;
  if (xPathCheck(a, XPATH_TEST_RELATIVE) || xPathCheck(b, XPATH_TEST_RELATIVE)) return DIR_DIFFERENT;
  // A folder lies inside another when the other's text begins it.
  if (qorl_files::PathTextStartsWith(a, b)) return DIR_SUBFOLDER;
  if (qorl_files::PathTextStartsWith(b, a)) return DIR_PARENT;
  return DIR_DIFFERENT;
}

bool fileGetParentDirectory(String& path) {
  const CFileInfo info = ParseName(path);
  const String parent = info.GetParentDirectory();
  // A parent equal to the folder itself means there is nowhere higher to go; answering false lets
  // a loop that climbs folders end.
  if (parent.IsEmpty() || fileCompareDirectory(info.GetPath(), parent) == DIR_SAME) return false;
  path = parent;
  return true;
}

String fileTopDirectory(const String& path, bool slashTerminate) {
  String top = ParseName(path).GetTopDirectory();
  if (slashTerminate) fileSlashTerminate(top);
  return top;
}

bool fileIsSameDir(const String& a, const String& b) { return ParseName(a).IsSameDir(b); }

bool fileIsSameFile(const String& a, const String& b) { return ParseName(a).IsSameFile(b); }

bool fileIsShortcut(const String& path) {
  if (xPathCheck(path, XPATH_TEST_ROOT)) return false;
  return qorl_files::ReadShellLink(path, nullptr);
}

// ---------------------------------------------------------------------------
// Shortening

String fileCutName(const String& path, int maxName) {
  if (maxName <= 0) return path;
  const CFileInfo info = ParseName(path);
  const String extension = info.GetExtension();
  const int room = maxName - extension.GetLength();
  // The extension counts towards maxName, but the floor of 8 wins: with maxName 12 and ".jpeg",
  // room is 7, so 8 characters are kept and the result has 13.
  const int keep = room > 8 ? room : 8;
  return info.GetPath() + info.GetNameWithoutExt().Left(keep) + extension;
}

String fileCompactPath(const String& path, int maxChars) {
  if (maxChars >= path.GetLength()) return path;
  // The dots take 3 of maxChars and the root comes on top: 20 keeps the last 17 characters, giving
  // 20 plus the root. Below 10, 7 characters are kept.
  const int keep = maxChars < 10 ? 7 : maxChars - 3;
  return fileGetRoot(path) + L"..." + path.Right(keep);
}

// ---------------------------------------------------------------------------
// Wildcards

namespace {

// Matches without recursion, remembering only the last '*'. For "abcbd" and "a*bd", the 'b' at
// index 1 matches but 'c' fails against 'd'; the star then swallows "b" and "c" in turn until "bd"
// matches at the end.
bool MatchWildcards(const wchar_t* name, const wchar_t* pattern, bool caseSensitive) {
  const auto same = [caseSensitive](wchar_t a, wchar_t b) {
    return caseSensitive ? a == b : std::towupper(a) == std::towupper(b);
  };
  // The literal head, up to the first '*'.
  while (*name != 0 && *pattern != L'*') {
    // A pattern that ends before the name also fails here, since its terminating zero equals no
    // character of the name.
    if (*pattern != L'?' && !same(*pattern, *name)) return false;
    ++pattern;
    ++name;
  }
  // After a '*': on a mismatch, go back to just after the last '*' and let
  // it swallow one more character of the name.
  const wchar_t* afterStar = nullptr;
  const wchar_t* restart = nullptr;
  while (*name != 0) {
    if (*pattern == L'*') {
      // A '*' at the end of the pattern accepts whatever is left of the name.
      if (*++pattern == 0) return true;
      afterStar = pattern;
      restart = name + 1;
    } else if (*pattern == L'?' || same(*pattern, *name)) {
      ++pattern;
      ++name;
    } else {
      // Reached only after a '*' has set both pointers, because the first loop stops at a '*' or
      // at the end of the name.
      pattern = afterStar;
      name = restart++;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

}  // namespace

bool fileMatchWilcards(const String& name, const String& pattern, bool caseSensitive) {
  return MatchWildcards(name, pattern, caseSensitive);
}

bool fileMatchWilcards(const String& name,
                       const CHashTable<String, CHashMethods<String>>& patterns) {
  String lower = name;
  lower.MakeLower();
  // GetNext moves pos on, which is why the loop has no step of its own.
  for (unsigned int pos = patterns.GetFirst(); pos != kHashEndPosition;)
    if (MatchWildcards(lower, patterns.GetNext(pos), false)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Names typed by the user

bool fileIsValidFileName(const String& name, unsigned int flags) {
  const auto refuse = [flags](const String& message) {
    if ((flags & VALIDNAME_SILENT) == 0) xMessageBox(static_cast<const wchar_t*>(message), kMessageBoxOk, 0);
    return false;
  };
  if (name.IsEmpty()) {
    if (flags & VALIDNAME_ALLOW_EMPTY) return true;
    return refuse(xLoadString(kIdNameMissing));
  }
  // A name that is an existing folder skips this character check, but not the path checks below.
  if ((flags & (VALIDNAME_CHECK_NAME | VALIDNAME_CHECK_ALL)) != 0 && !fileIsDirectory(name, false, nullptr)) {
    // For "/maps/a.jpg", VALIDNAME_CHECK_NAME looks at "a.jpg" and passes, while
    // VALIDNAME_CHECK_ALL meets the separators and refuses.
    const String text = (flags & VALIDNAME_CHECK_ALL) ? name : xPathGetPart(name, XPATH_PART_LAST_COMPONENT, nullptr);
    if (text.FindOneOf(L"*?\"<>|:/\\") >= 0)
      return refuse(xLoadString(kIdForbiddenCharacters) + xLoadString(kIdForbiddenSeparators));
  }
  if ((flags & VALIDNAME_CHECK_PATH) == 0) return true;
  // Separators and ':' are left out of this set because a full path needs them.
  if (name.FindOneOf(L"*?\"<>|") >= 0) return refuse(xLoadString(kIdForbiddenCharacters));
  if (xPathCheck(name, XPATH_TEST_RELATIVE)) {
    if (flags & VALIDNAME_ALLOW_RELATIVE) return true;
    return refuse(xLoadString(kIdPathNotAbsolute));
  }
  // Only the root has to exist; missing folders further down the path are accepted.
  if (!xPathCheck(ParseName(name).GetRoot(), XPATH_TEST_EXISTING_FOLDER)) return refuse(xLoadString(kIdFolderMissing));
  return true;
}
