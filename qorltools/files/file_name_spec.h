// File names and the functions that work on path text.
//
// Paths are host paths: '/' separates, and both '/' and '\\' are accepted
// when a name is parsed, so that names stored on Windows ("C:\\maps\\a.jpg",
// "\\\\server\\share\\b.obj") split the same way; composed paths use '/'.
// Drive and UNC roots are recognised in text, never produced. Names of host
// files compare as the file system does, case-sensitively; names in Windows
// form (on both sides a drive or UNC root) compare without case. URLs keep
// their query after a '?'.
#pragma once

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

// How a name is taken when parsed (CFileInfo::Init, fileMakeRelativePath).
enum _FILENAME_TYPE : int {
  FILENAME_UNKNOWN = 0,        // found from the name: URL, then folder test
  FILENAME_FILE = 1,           // a file: no folder part is extracted
  FILENAME_FOLDER = 2,         // a folder: the folder part is the whole name
  FILENAME_KEEP_RELATIVE = 4,  // as FILENAME_UNKNOWN, a relative folder stays relative
  FILENAME_URL = 5,            // a URL
};

// A path with the class code of its registered file type.
class CFileNameSpec {
 public:
  // Empty path, class 0, default parser choice.
  CFileNameSpec() = default;
  // Every '\\' of path becomes '/'. With classId 0 the class is the one
  // registered for the path's extension (0 when none) and the parser may be
  // chosen by the registry (IsDefaultParserChoice).
  CFileNameSpec(const CXTString<wchar_t>& path, unsigned int classId);
  CFileNameSpec(const wchar_t* path, unsigned int classId);
  CFileNameSpec(const CFileNameSpec&) = default;
  CFileNameSpec(CFileNameSpec&& other) : CFileNameSpec(static_cast<const CFileNameSpec&>(other)) {}
  CFileNameSpec& operator=(const CFileNameSpec&) = default;
  CFileNameSpec& operator=(CFileNameSpec&& other) { return *this = static_cast<const CFileNameSpec&>(other); }
  // Stores path as given; the class comes from its extension.
  CFileNameSpec& operator=(const CXTString<wchar_t>& path);

  // classId 0 takes the class of the stored text's extension.
  void SetClass(unsigned int classId);
  unsigned int GetClass() const { return m_classId; }
  const CXTString<wchar_t>& GetFileName() const { return m_path; }
  operator const CXTString<wchar_t>&() const { return m_path; }
  operator const wchar_t*() const { return m_path; }
  // True when the class was taken from the extension, not given.
  bool IsDefaultParserChoice() const { return m_defaultParserChoice; }
  // Same class and the same name.
  bool IsSameFile(const CFileNameSpec& other) const;

 private:
  CXTString<wchar_t> m_path;
  unsigned int m_classId = 0;
  bool m_defaultParserChoice = true;
};

// The result of fileCompareDirectory.
enum DirCompare : int {
  DIR_DIFFERENT = 0,  // unrelated folders, or one of the two is relative
  DIR_SAME = 1,
  DIR_SUBFOLDER = 2,  // the first folder lies inside the second
  DIR_PARENT = 3,     // the first folder contains the second
};

// Separators at the end: '/' appended unless the text already ends with a
// separator (an empty text becomes "/"); one trailing separator removed.
void fileSlashTerminate(CXTString<wchar_t>& path);
void fileRemoveSlashTermination(CXTString<wchar_t>& path);
bool fileIsSlashTerminated(const CXTString<wchar_t>& path);
// Turns every '\\' into '/'; true when at least one was turned.
bool fileConvertSlash(CXTString<wchar_t>& path);

bool fileIsPathRelative(const CXTString<wchar_t>& path);
bool fileIsUNCPath(const CXTString<wchar_t>& path);
CXTString<wchar_t> fileGetRoot(const CXTString<wchar_t>& path);
CXTString<wchar_t> fileRemoveExtension(const CXTString<wchar_t>& path);
// The extension with its dot ("" when none); a URL's query is not part of
// it.
CXTString<wchar_t> fileGetExtension(const CXTString<wchar_t>& path);
// The folder part with a trailing separator ("" for an empty path); a path
// ending with a separator comes back unchanged.
CXTString<wchar_t> fileStripName(const CXTString<wchar_t>& path);
// The last element of the path ("" for a folder), without its extension on
// request.
CXTString<wchar_t> fileStripPath(const CXTString<wchar_t>& path, bool withoutExtension);
CXTString<wchar_t> fileStripPathAndExtension(const CXTString<wchar_t>& path);
// Resolves "." and ".." in place; false, text unchanged, when it cannot.
bool fileMakePathShortest(CXTString<wchar_t>& path);
// A relative path joined to base (a folder) and canonicalised; an absolute
// path unchanged. A separator is appended for a folder or on request.
CXTString<wchar_t> fileMakeAbsolutePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& path,
                                        bool slashTerminate);
// path relative to the folder base ("./a.txt", "../b/c.txt"); a relative
// path, or one without a relative form, unchanged. The "./" of a name in the
// base folder is dropped for FILENAME_FILE or with noDotPrefix.
CXTString<wchar_t> fileMakeRelativePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& path,
                                        bool noDotPrefix, _FILENAME_TYPE type);
DirCompare fileCompareDirectory(CXTString<wchar_t> a, CXTString<wchar_t> b);
// Replaces path by its parent folder; false, path unchanged, when none.
bool fileGetParentDirectory(CXTString<wchar_t>& path);
// The name of the last folder of the path.
CXTString<wchar_t> fileTopDirectory(const CXTString<wchar_t>& path, bool slashTerminate);
bool fileIsSameDir(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b);
bool fileIsSameFile(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b);
// True when the path is a shell link that can be read.
bool fileIsShortcut(const CXTString<wchar_t>& path);
// The path with its name (not its extension) cut to maxName characters in
// all, keeping at least 8 of the name; maxName <= 0 keeps the path.
CXTString<wchar_t> fileCutName(const CXTString<wchar_t>& path, int maxName);
// Root, "..." and the end of the path, to about maxChars characters.
CXTString<wchar_t> fileCompactPath(const CXTString<wchar_t>& path, int maxChars);
// '*' any run of characters, '?' any one character.
bool fileMatchWilcards(const CXTString<wchar_t>& name, const CXTString<wchar_t>& pattern, bool caseSensitive);
// True when any pattern of the set matches, without case.
bool fileMatchWilcards(const CXTString<wchar_t>& name,
                       const CHashTable<CXTString<wchar_t>, CHashMethods<CXTString<wchar_t>>>& patterns);

// Flags of fileIsValidFileName.
inline constexpr unsigned int VALIDNAME_CHECK_NAME = 0x01;      // no * ? " < > | : / \ in the name part
inline constexpr unsigned int VALIDNAME_CHECK_PATH = 0x02;      // no * ? " < > |, absolute, existing root
inline constexpr unsigned int VALIDNAME_ALLOW_RELATIVE = 0x04;  // with 0x02: a relative path is accepted
inline constexpr unsigned int VALIDNAME_ALLOW_EMPTY = 0x08;
inline constexpr unsigned int VALIDNAME_CHECK_ALL = 0x10;       // as 0x01 over the whole text
inline constexpr unsigned int VALIDNAME_SILENT = 0x20;          // no message
// Checks a name typed by the user; tells what is wrong in a message box
// unless silent.
bool fileIsValidFileName(const CXTString<wchar_t>& name, unsigned int flags);
