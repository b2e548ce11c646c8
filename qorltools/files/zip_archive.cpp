/*
 * Reads, changes and extracts zip archives through libzip, taking and giving wide text while
 * libzip works in UTF-8. Extraction has two paths: one walks a whole archive on its own handle and
 * reports each path to a callback, the other writes a single entry and keeps its open handles in
 * members. Both place an entry through the same checks and then walk to its folder descriptor by
 * descriptor, so links are refused in both. Additions, deletions and renames stay pending in the
 * libzip handle until the archive is closed normally; discarding the handle drops them.
 */
#include "qorltools/files/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"

using String = CXTString<wchar_t>;

namespace {

// Also the size the copy loop falls back on when a caller passes 0.
constexpr unsigned long kBufferSize = 65536;
// Longest destination path the whole-archive extraction writes, in characters.
constexpr int kMaxExtractPath = 32767;

// A null name becomes an empty text, so results of libzip can be passed in directly.
String FromUtf8(const char* text) { return xFromHostName(text != nullptr ? text : ""); }

// The stored name of an entry as UTF-8 (names not marked UTF-8 are read in
// the archive's legacy code page).
const char* EntryName(zip_t* za, zip_uint64_t index) { return zip_get_name(za, index, ZIP_FL_ENC_GUESS); }

// A trailing separator alone marks a folder entry: "docs/" is one, "docs" is not. Null and empty
// names give false.
bool IsFolderName(const char* name) {
  const size_t n = name != nullptr ? std::char_traits<char>::length(name) : 0;
  return n > 0 && (name[n - 1] == '/' || name[n - 1] == '\\');
}

bool IsSymbolicLinkEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // Without readable attributes the entry counts as an ordinary one.
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  // Archives made on Unix keep the file mode in the upper 16 bits of the attributes. For
  // 0xA1FF0000 the shift gives 0xA1FF, and the type bits 0xA000 are those of a link.
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Splits an entry name into the components of a path below a destination:
// both separators split, empty and "." components are dropped. False for a
// name that could lead outside: absolute, with a drive or UNC prefix, with
// a ".." component, or with nothing left.
bool SplitEntryName(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  std::string part;
  // The loop runs one step past the end and pretends a separator there, so the last component
  // passes the same checks as the others. "a//./b\c.txt" gives a, b and c.txt; "a/../b" stops with
  // false, leaving parts half filled.
  for (size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '/';
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") return false;
    // Checked only until a component has been kept, since a drive prefix has a meaning only at the
    // front of a path.
    if (parts.empty() && part.size() >= 2 && part[1] == ':') return false;  // "C:", "C:x"
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  // Names such as "." or "./" leave no component, and callers rely on at least one: they take the
  // last part and subtract 1 from the size.
  return !parts.empty();
}

void LogRefusedEntry(const char* name, const wchar_t* why) {
  const String entry = FromUtf8(name);
  String line;
  line.Format(L"Zip entry \"%s\" refused: %s.\n", static_cast<const wchar_t*>(entry), why);
  xLogLine(line);
}

// Opens the folder of the first count components below root, creating the
// missing ones; no link on the way is followed. -1 on failure (errno set).
int OpenFolderChain(int rootFd, const std::vector<std::string>& parts, size_t count) {
  // Works on a duplicate, so each step can close the descriptor it leaves while rootFd stays open
  // for the caller. With count 0 the duplicate itself is returned. The caller closes the result.
  int fd = dup(rootFd);
  for (size_t i = 0; fd >= 0 && i < count; ++i) {
    // EEXIST is accepted whatever lies there; if that is a file or a link, the openat below fails
    // on it.
    if (mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      const int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close may change errno, and callers decide by it whether a link was met, so the value of
    // openat is put back.
    const int saved = errno;
    close(fd);
    errno = saved;
    fd = next;
  }
  return fd;
}

// Sets access and modification time alike. For a file this must come after the last write, which
// would move the time again. A failure is ignored: the entry then keeps the time of its writing.
void SetEntryTime(int fd, time_t when) {
  struct timespec times[2];
  times[0].tv_sec = when;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  futimens(fd, times);
}

// Copies the open entry into fd; false on a read or write failure (errno
// set for a write failure, 0 for a damaged entry).
bool CopyEntryData(zip_file_t* entry, int fd, unsigned long bufferSize) {
  std::vector<char> buffer(bufferSize > 0 ? bufferSize : kBufferSize);
  for (;;) {
    const zip_int64_t got = zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) {
      // Zero tells the caller that the entry, not the disk, failed; a leftover errno would be
      // reported as a write error.
      errno = 0;
      return false;
    }
    if (got == 0) return true;
    // write may take less than it was given. If 65536 bytes were read and 40000 went out, the next
    // round starts at 40000 with the remaining 25536. An interrupted call is repeated from the
    // same place.
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t put = write(fd, buffer.data() + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

// Where one entry goes below a destination folder.
struct EntryTarget {
  // Never empty after a successful check. For a folder entry the last part is the folder itself,
  // for a file it is the file name.
  std::vector<std::string> parts;
  bool folder = false;
};

// Checks an entry and finds its place below the destination; a refused
// entry is logged and gives false.
bool TargetOfEntry(zip_t* za, zip_uint64_t index, const char* nameOverride, bool keepPath, EntryTarget& target) {
  const char* stored = EntryName(za, index);
  if (stored == nullptr) return false;
  if (IsSymbolicLinkEntry(za, index)) {
    LogRefusedEntry(stored, L"symbolic links are not extracted");
    return false;
  }
  const char* name = nameOverride != nullptr && *nameOverride != 0 ? nameOverride : stored;
  // The stored name decides whether this is a folder, even when an override gives the path; a
  // trailing separator in the override has no effect.
  target.folder = IsFolderName(stored);
  if (!SplitEntryName(name, target.parts)) {
    LogRefusedEntry(stored, L"its name leads outside the destination folder");
    return false;
  }
  // An override brings its own path, so keepPath matters only for stored names.
  if (!keepPath && (nameOverride == nullptr || *nameOverride == 0)) {
    // The name alone: a folder entry has nothing to write.
    if (target.folder) return false;
    // Keeps only the last part: "a/b/c.txt" becomes "c.txt".
    target.parts.erase(target.parts.begin(), target.parts.end() - 1);
  }
  return true;
}

// The parts a and b give "a/b", or "a/b/" for a folder.
std::string JoinParts(const std::vector<std::string>& parts, bool folder) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '/';
    text += parts[i];
  }
  if (folder) text += '/';
  return text;
}

// The whole-archive extraction of the zip layer: walks the entries in
// archive order, writes each below folder (folders created on the way),
// gives each written entry its stored time and calls back with its path; a
// negative callback answer stops the walk. 0 on success, -1 when the
// archive cannot be read or an entry was refused or failed.
int ZipExtractAll(const char* archive, const char* folder, int (*onExtract)(const char*, void*), void* user) {
  int error = 0;
  zip_t* za = zip_open(archive, ZIP_RDONLY, &error);
  if (za == nullptr) return -1;
  std::string root = folder;
  if (root.empty() || (root.back() != '/' && root.back() != '\\')) root += '/';
  int result = -1;
  const int rootFd = fileCreateDirectory(FromUtf8(root.c_str()), true)
                         ? open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : -1;
  if (rootFd >= 0) {
    result = 0;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      EntryTarget target;
      // A refused entry does not stop the walk; it only fixes the final result at -1.
      if (!TargetOfEntry(za, zip_uint64_t(i), nullptr, true, target)) {
        result = -1;
        continue;
      }
      const std::string path = root + JoinParts(target.parts, target.folder);
      // The limit is compared with the length in wide characters, not in UTF-8 bytes.
      if (FromUtf8(path.c_str()).GetLength() > kMaxExtractPath) {
        LogRefusedEntry(EntryName(za, zip_uint64_t(i)), L"the path is too long");
        result = -1;
        continue;
      }
      zip_stat_t st;
      // The fields count only where valid says so. If the stat call fails, valid stays 0 and no
      // time is set.
      zip_stat_init(&st);
      zip_stat_index(za, zip_uint64_t(i), 0, &st);
      // For "a/b/c.txt" two of the three parts are folders to open and the file is created in the
      // last; for "a/b/" both parts are.
      const size_t folders = target.folder ? target.parts.size() : target.parts.size() - 1;
      const int dirFd = OpenFolderChain(rootFd, target.parts, folders);
      bool written = false;
      if (dirFd >= 0 && target.folder) {
        if (st.valid & ZIP_STAT_MTIME) SetEntryTime(dirFd, st.mtime);
        written = true;
      } else if (dirFd >= 0) {
        zip_file_t* entry = zip_fopen_index(za, zip_uint64_t(i), 0);
        // An existing file is overwritten, while a link in its place makes the open fail instead
        // of being written through.
        const int fd = entry != nullptr ? openat(dirFd, target.parts.back().c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)
                                        : -1;
        if (fd >= 0) {
          written = CopyEntryData(entry, fd, kBufferSize);
          if (written && (st.valid & ZIP_STAT_MTIME)) SetEntryTime(fd, st.mtime);
          close(fd);
        }
        if (entry != nullptr) zip_fclose(entry);
      }
      if (dirFd >= 0) close(dirFd);
      if (!written) {
        LogRefusedEntry(EntryName(za, zip_uint64_t(i)), L"it could not be written");
        result = -1;
        // A partly written file is still reported, so that it is cleaned.
        if (target.folder || dirFd < 0) continue;
      }
      // A stop asked for by the callback does not change the result: it stays 0 if nothing failed
      // before.
      if (onExtract(path.c_str(), user) < 0) break;
    }
    close(rootFd);
  }
  // The archive was opened read-only, so there is nothing to write back.
  zip_discard(za);
  return result;
}

// Does not return, so callers go on after their check without an else branch.
[[noreturn]] void ThrowZipError(const String& path, const char* what) {
  XThrowException<CXFileException>(CXFileException::generic, path, FromUtf8(what));
}

}  // namespace

// ---------------------------------------------------------------------------
// CZipArchive

CZipArchive::~CZipArchive() {
  CloseFile();
  // Discards pending changes: they reach the disk only through Close.
  if (m_zip != nullptr) zip_discard(m_zip);
}

bool CZipArchive::Open(const wchar_t* path, int mode, int /*volumeSize*/) {
  // An object holds one archive at a time; a second Open fails and leaves the first one as it is.
  if (m_zip != nullptr || path == nullptr) return false;
  int flags = 0;
  switch (mode) {
    // The plain mode needs an existing archive. Of the two create modes, the first empties an
    // existing archive and the second keeps its entries and adds to them.
    case zipOpen: flags = 0; break;
    case zipOpenReadOnly: flags = ZIP_RDONLY; break;
    case zipCreate: flags = ZIP_CREATE | ZIP_TRUNCATE; break;
    case zipCreateAppend: flags = ZIP_CREATE; break;
    default: return false;
  }
  const std::string host = xHostPath(path);
  if (host.empty()) return false;
  int error = 0;
  m_zip = zip_open(host.c_str(), flags, &error);
  if (m_zip == nullptr) return false;
  m_readOnly = mode == zipOpenReadOnly;
  m_path = path;
  return true;
}

void CZipArchive::Close(int afterException, bool /*updateTimeStamp*/) {
  CloseFile();
  if (m_zip == nullptr) return;
  zip_t* za = m_zip;
  // Cleared before anything can throw, so the object is closed even when writing fails, and its
  // destructor does not free the handle again.
  m_zip = nullptr;
  // After an exception, pending changes are dropped instead of being written from a half-done
  // state.
  if (afterException != 0 || m_readOnly) {
    zip_discard(za);
    return;
  }
  if (zip_close(za) != 0) {
    // A failed zip_close leaves the handle alive. Its message belongs to the handle, so it is
    // copied before the discard.
    const std::string what = zip_strerror(za);
    zip_discard(za);
    ThrowZipError(m_path, what.c_str());
  }
}

bool CZipArchive::AddNewFile(const wchar_t* filePath, const wchar_t* nameInZip, int level, int /*smartLevel*/,
                             unsigned long /*bufferSize*/) {
  if (m_zip == nullptr || m_readOnly || filePath == nullptr || nameInZip == nullptr) return false;
  String name = nameInZip;
  name.Replace(L'\\', L'/');
  const XCW2A utf8Name(name, xEncodingUtf8);
  const std::string host = xHostPath(filePath);
  if (static_cast<const char*>(utf8Name) == nullptr || host.empty() || name.IsEmpty()) return false;

  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  // A folder is added as one entry with a trailing separator; its contents are not added.
  if (S_ISDIR(st.st_mode)) {
    String folderName = name;
    fileSlashTerminate(folderName);
    const XCW2A folderUtf8(folderName, xEncodingUtf8);
    return zip_dir_add(m_zip, folderUtf8, ZIP_FL_ENC_UTF_8) >= 0;
  }
  // Only names the file: libzip reads the data while the archive is being closed, so the file must
  // stay in place until Close.
  zip_source_t* source = zip_source_file(m_zip, host.c_str(), 0, -1);
  if (source == nullptr) return false;
  // Fails when the name is already in the archive, as no overwrite flag is given. On success the
  // archive owns the source, so it is freed here only on failure.
  const zip_int64_t index = zip_file_add(m_zip, utf8Name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  // Level 0 stores, 1 to 9 are passed on to deflate, and anything else, such as -1, deflates with
  // flags 0, the library's default level.
  const zip_uint32_t flags = level < 0 || level > 9 ? 0 : zip_uint32_t(level);
  zip_set_file_compression(m_zip, zip_uint64_t(index), method, flags);
  zip_file_set_mtime(m_zip, zip_uint64_t(index), st.st_mtime, 0);
  return true;
}

bool CZipArchive::AddNewFile(const wchar_t* filePath, int level, bool fullPath, int smartLevel,
                             unsigned long bufferSize) {
  if (filePath == nullptr) return false;
  String name = filePath;
  name.Replace(L'\\', L'/');
  // Without this a path ending in a separator would give an empty name below.
  fileRemoveSlashTermination(name);
  if (fullPath) {
    // An entry name must be relative, so the root and any separators left in front of it go.
    const String root = fileGetRoot(name);
    name.Delete(0, root.GetLength());
    name.TrimLeft(L'/');
  } else {
    // With no separator ReverseFind gives -1, so Mid starts at 0 and keeps the whole name.
    name = name.Mid(name.ReverseFind(L'/') + 1);
  }
  return AddNewFile(filePath, name, level, smartLevel, bufferSize);
}

bool CZipArchive::ExtractFile(unsigned short index, const wchar_t* folder, bool fullPath, const wchar_t* newName,
                              unsigned long bufferSize) {
  if (m_zip == nullptr || folder == nullptr || index >= GetCount()) return false;
  // Ends an extraction that an earlier exception left open, before its members are reused.
  CloseFile();
  std::string over;
  if (newName != nullptr && *newName != 0) {
    const XCW2A utf8(newName, xEncodingUtf8);
    if (static_cast<const char*>(utf8) == nullptr) return false;
    over = static_cast<const char*>(utf8);
  }
  EntryTarget target;
  // Refusals return false, while failures of the file system or the archive throw. After a throw
  // the members may still hold a partly written file, which CloseFile removes.
  if (!TargetOfEntry(m_zip, index, over.empty() ? nullptr : over.c_str(), fullPath, target)) return false;

  String rootText = folder;
  if (rootText.IsEmpty()) rootText = L".";
  if (!fileCreateDirectory(rootText, true)) ThrowZipError(rootText, "the folder cannot be created");
  const std::string root = xHostPath(rootText);
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) CXFileException::ThrowErrno(CXFileException::badPath, errno, rootText);

  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat_index(m_zip, index, 0, &st);
  const size_t folders = target.folder ? target.parts.size() : target.parts.size() - 1;
  const int dirFd = OpenFolderChain(rootFd, target.parts, folders);
  // Saved before close, which may change it.
  const int chainError = errno;
  close(rootFd);
  if (dirFd < 0) {
    const String path = FromUtf8((root + "/" + JoinParts(target.parts, target.folder)).c_str());
    // These two errors mean that something other than a real folder stands in the path. That
    // counts as a refused entry, not as a failure.
    if (chainError == ELOOP || chainError == ENOTDIR) {
      LogRefusedEntry(EntryName(m_zip, index), L"a link or a file lies on its way");
      return false;
    }
    CXFileException::ThrowErrno(CXFileException::badPath, chainError, path);
  }
  if (target.folder) {
    if (st.valid & ZIP_STAT_MTIME) SetEntryTime(dirFd, st.mtime);
    close(dirFd);
    return true;
  }

  const std::string path = root + "/" + JoinParts(target.parts, false);
  m_current = zip_fopen_index(m_zip, index, 0);
  if (m_current == nullptr) {
    close(dirFd);
    ThrowZipError(FromUtf8(path.c_str()), zip_strerror(m_zip));
  }
  m_currentFd = openat(dirFd, target.parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                       0666);
  const int openError = errno;
  close(dirFd);
  if (m_currentFd < 0) {
    if (openError == ELOOP) {
      zip_fclose(m_current);
      m_current = nullptr;
      LogRefusedEntry(EntryName(m_zip, index), L"a link lies at its place");
      return false;
    }
    CXFileException::ThrowErrno(CXFileException::accessDenied, openError, FromUtf8(path.c_str()));
  }
  // Set once the file is open, since CloseFile deletes this path whenever a descriptor is still
  // held.
  m_currentTarget = path.c_str();
  if (!CopyEntryData(m_current, m_currentFd, bufferSize)) {
    // A nonzero errno comes from writing; zero marks a damaged entry.
    if (errno != 0) CXFileException::ThrowErrno(CXFileException::diskFull, errno, FromUtf8(path.c_str()));
    ThrowZipError(FromUtf8(path.c_str()), "the entry is damaged");
  }
  if (st.valid & ZIP_STAT_MTIME) SetEntryTime(m_currentFd, st.mtime);
  close(m_currentFd);
  // Resetting the descriptor marks the file as complete, so a later CloseFile does not delete it.
  m_currentFd = -1;
  m_currentTarget.Empty();
  zip_fclose(m_current);
  m_current = nullptr;
  return true;
}

void CZipArchive::CloseFile() {
  // A descriptor still open here means the copy broke off, so the partial file is deleted. After a
  // finished extraction nothing is left to do, and repeated calls are harmless.
  if (m_currentFd >= 0) {
    close(m_currentFd);
    m_currentFd = -1;
    unlink(m_currentTarget);
  }
  m_currentTarget.Empty();
  if (m_current != nullptr) {
    zip_fclose(m_current);
    m_current = nullptr;
  }
}

int CZipArchive::FindFile(const wchar_t* name, int caseSensitivity, bool fileNameOnly) const {
  if (m_zip == nullptr || name == nullptr || *name == 0) return -1;
  String text = name;
  text.Replace(L'\\', L'/');
  zip_flags_t flags = ZIP_FL_ENC_GUESS;
  // Any other value of caseSensitivity searches with exact case.
  if (caseSensitivity == ffNoCaseSens) flags |= ZIP_FL_NOCASE;
  if (fileNameOnly) flags |= ZIP_FL_NODIR;
  const XCW2A utf8(text, xEncodingUtf8);
  if (static_cast<const char*>(utf8) == nullptr) return -1;
  zip_int64_t index = zip_name_locate(m_zip, utf8, flags);
  // So "docs" also finds the folder stored as "docs/". Not tried for a search by bare name.
  if (index < 0 && !fileNameOnly && !fileIsSlashTerminated(text)) {
    // A folder entry is stored with its trailing separator.
    const XCW2A folderName(text + L"/", xEncodingUtf8);
    index = zip_name_locate(m_zip, folderName, flags);
  }
  // Indexes are passed on as unsigned short. Entry 65536 would turn into 0 there, so it is
  // reported as not found.
  return index >= 0 && index <= 0xFFFF ? int(index) : -1;
}

// Appends to indexes without emptying it. With no open archive the count is 0 and nothing is
// added.
void CZipArchive::FindMatches(const wchar_t* pattern, CWordArray& indexes, bool fullPath) const {
  if (pattern == nullptr) return;
  String wanted = pattern;
  wanted.Replace(L'\\', L'/');
  const int count = GetCount();
  for (int i = 0; i < count && i <= 0xFFFF; ++i) {
    String name = FromUtf8(EntryName(m_zip, zip_uint64_t(i)));
    if (!fullPath) {
      // Lets a folder entry match by its own name: "a/b/" is compared as "b", not as an empty
      // text.
      fileRemoveSlashTermination(name);
      name = name.Mid(name.ReverseFind(L'/') + 1);
    }
    if (fileMatchWilcards(name, wanted, false)) indexes.Add(static_cast<unsigned short>(i));
  }
}

int CZipArchive::GetCount() const {
  if (m_zip == nullptr) return 0;
  const zip_int64_t n = zip_get_num_entries(m_zip, 0);
  // A count that does not fit an int gives 0, the same as no archive.
  return n > 0 && n <= 0x7FFFFFFF ? int(n) : 0;
}

bool CZipArchive::GetFileInfo(CZipFileHeader& header, unsigned short index) const {
  if (m_zip == nullptr || index >= GetCount()) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, index, ZIP_FL_ENC_GUESS, &st) != 0) return false;
  // Reset only after the entry was found, so a failed call leaves the caller's header untouched.
  // Values libzip does not mark as valid become 0.
  header = CZipFileHeader();
  header.m_fileName = FromUtf8(st.name);
  header.m_time = (st.valid & ZIP_STAT_MTIME) ? static_cast<long long>(st.mtime) : 0;
  header.m_uncompressedSize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  header.m_compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  header.m_compressionMethod = (st.valid & ZIP_STAT_COMP_METHOD) ? static_cast<unsigned short>(st.comp_method) : 0;
  header.m_directory = IsFolderName(st.name);
  header.m_symbolicLink = IsSymbolicLinkEntry(m_zip, index);
  return true;
}

void CZipArchive::DeleteFiles(const CXStringArrayW& names) {
  if (m_zip == nullptr || m_readOnly) return;
  for (int i = 0; i < names.GetSize(); ++i) {
    const int index = FindFile(names[i], ffDefault, false);
    // Only marks the entry; the other entries keep their indexes until the archive is closed.
    // Names not found are skipped.
    if (index >= 0) zip_delete(m_zip, zip_uint64_t(index));
  }
}

// Reports failure by exception only, including a new name that another entry already has.
void CZipArchive::RenameFile(unsigned short index, const wchar_t* newName) {
  if (m_zip == nullptr || newName == nullptr) ThrowZipError(m_path, "no archive is open");
  String name = newName;
  name.Replace(L'\\', L'/');
  const XCW2A utf8(name, xEncodingUtf8);
  if (static_cast<const char*>(utf8) == nullptr || zip_file_rename(m_zip, index, utf8, ZIP_FL_ENC_UTF_8) != 0)
    ThrowZipError(m_path, zip_strerror(m_zip));
}

// ---------------------------------------------------------------------------
// CZip

CZip::~CZip() {
  if (IsClosed()) return;
  // Closing here writes pending changes. It has to happen before the base destructor runs, which
  // would discard them, and no exception may leave a destructor.
  XTryDeleting([&] { Close(0, false); });
}

bool CZip::AddNewFile(const wchar_t* filePath, const wchar_t* nameInZip, int level) {
  return CZipArchive::AddNewFile(filePath, nameInZip, level, zipsmSafeSmart, kBufferSize);
}

bool CZip::AddNewFile(const wchar_t* filePath, bool fullPath, int level) {
  return CZipArchive::AddNewFile(filePath, level, fullPath, zipsmSafeSmart, kBufferSize);
}

bool CZip::ExtractFile(unsigned short index, const wchar_t* folder, bool fullPath, const wchar_t* newName,
                       unsigned long bufferSize) {
  bool result = false;
  try {
    result = CZipArchive::ExtractFile(index, folder, fullPath, newName, bufferSize);
  } catch (...) {
    // Removes the partly written file at once instead of at the next extraction or Close, then
    // passes the exception on.
    CloseFile();
    throw;
  }
  XDeleteThreadException();
  return result;
}

int CZip::FindMatchingFiles(CWordArray& indexes, const wchar_t* pattern, bool fullPath) const {
  // The base search only appends, so old results are dropped first.
  indexes.RemoveAll(false);
  FindMatches(pattern, indexes, fullPath);
  return indexes.GetSize();
}

int CZip::GetCount(bool filesOnly) const {
  const int count = CZipArchive::GetCount();
  if (!filesOnly) return count;
  int files = 0;
  CZipHeader header;
  // GetFileInfo takes a 16-bit index, so the count of files covers the first 65536 entries; the
  // plain count above has no such bound.
  for (int i = 0; i < count && i <= 0xFFFF; ++i)
    if (CZipArchive::GetFileInfo(header, static_cast<unsigned short>(i)) && !header.IsDirectory()) ++files;
  return files;
}

// On return the arrays hold just the pairs that were tried, successful or not. The result is 1 if
// at least one rename worked and 0 otherwise, not a count. Arrays of different length are left
// untouched.
int CZip::RenameFiles(CXStringArrayW& oldNames, CXStringArrayW& newNames) {
  if (oldNames.GetSize() == 0 || oldNames.GetSize() != newNames.GetSize()) return 0;
  int renamed = 0;
  for (int i = 0; i < oldNames.GetSize();) {
    const int index = FindFile(oldNames[i], ffDefault, false);
    // A pair is usable if the old name exists, the new one does not, and both lie in the same
    // folder: "a/x.txt" to "a/y.txt" is tried, "a/x.txt" to "b/x.txt" is dropped.
    const bool usable = fileCompareDirectory(fileStripName(oldNames[i]), fileStripName(newNames[i])) == DIR_SAME &&
                        index >= 0 && FindFile(newNames[i], ffDefault, false) < 0;
    if (!usable) {
      // The next pair moves into position i, so i is not advanced.
      oldNames.RemoveAt(i);
      newNames.RemoveAt(i);
      continue;
    }
    try {
      RenameFile(static_cast<unsigned short>(index), newNames[i]);
      renamed = 1;
    } catch (CXException*) {
      // The pair stays: it was tried in the archive.
    }
    XDeleteThreadException();
    ++i;
  }
  return renamed;
}

// Splits a path that leads into an archive. With the extension ".zip", "/d/Set.zip/a/b.txt" is
// found at 6 and ends at 10: path becomes "/d/Set.zip" and innerPath "a/b.txt". Both are changed
// only when the result is true.
bool CZip::ExtractDirInfo(String& path, String& innerPath, int slashTerminate) {
  CXStringArrayW extensions;
  fileGetExtensionArray(FCC("ZIP "), extensions, false);
  // Only the search uses the lower-case copy; its positions are applied to path, which keeps its
  // own case.
  const String lower = LowerCaseString(path);
  for (int e = 0; e < extensions.GetSize(); ++e) {
    const String extension = LowerCaseString(extensions[e]);
    if (extension.IsEmpty()) continue;
    for (int at = lower.Find(extension); at >= 0; at = lower.Find(extension, at + 1)) {
      const int end = at + extension.GetLength();
      const String archive = path.Left(end);
      // A folder may carry the extension in its name, so the search goes on to the next
      // occurrence.
      if (fileIsDirectory(archive, false)) continue;
      String inner = path.Mid(end);
      if (!inner.IsEmpty()) {
        if (inner[0] != L'/' && inner[0] != L'\\') return false;
        inner.Delete(0);
      }
      innerPath = inner;
      path = archive;
      if (slashTerminate) fileSlashTerminate(path);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// CMiniZip

CMiniZip::~CMiniZip() {
  // An exception leaving a destructor would end the program.
  try {
    Clean();
  } catch (...) {
  }
}

bool CMiniZip::Extract(const String& archive, const String& folder) {
  // An own folder left by an extraction that wrote nothing goes as well.
  if (m_extractedFiles.GetSize() > 0 || m_ownFolder) Clean();
  if (!fileExists(archive)) return false;
  m_ownFolder = false;
  m_folder = folder;
  if (m_folder.IsEmpty()) {
    m_folder = fileCreateTmpFolder(L"MiniZip", true);
    if (m_folder.IsEmpty()) return false;
    m_ownFolder = true;
  }
  const std::string archiveHost = xHostPath(archive);
  const std::string folderHost = xHostPath(m_folder);
  // The result is ignored on purpose of the return below: an archive extracted in part still
  // counts as a success once a path has been reported.
  if (!archiveHost.empty() && !folderHost.empty())
    ZipExtractAll(archiveHost.c_str(), folderHost.c_str(), &CMiniZip::OnExtractFile, this);
  return m_extractedFiles.GetSize() > 0;
}

int CMiniZip::OnExtractFile(const char* path, void* user) {
  // Folder entries are reported too, with a trailing separator. Returning 0 lets the walk go on.
  static_cast<CMiniZip*>(user)->m_extractedFiles.Add(FromUtf8(path));
  return 0;
}

bool CMiniZip::Clean() {
  if (m_ownFolder) {
    // An own folder goes with everything in it. In a caller's folder only the reported paths are
    // deleted, one by one.
    fileRemoveDirectory(m_folder, true, true, nullptr);
    m_ownFolder = false;
  } else {
    for (int i = 0; i < m_extractedFiles.GetSize(); ++i) fileDelete(m_extractedFiles[i]);
  }
  m_extractedFiles.RemoveAll(false);
  return true;
}
