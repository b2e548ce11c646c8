// The x primitives for files, folders, paths, searches and errors.
#include "qorltools/runtime/xplatform.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform_internal.h"
#include "qorltools/runtime/xtime.h"

// ---------------------------------------------------------------------------
// Host names and handles

bool xHostPath(const wchar_t* path, std::string& host) {
  // Cleared before anything can fail, so a caller that ignores the result sees an empty name and
  // not a leftover. The overload that returns a string depends on this.
  host.clear();
  if (path == nullptr) return false;
  CXTString<char> narrow;
  if (!xConvertWideToHost(path, -1, narrow)) return false;
  host.assign(static_cast<const char*>(narrow), static_cast<size_t>(narrow.GetLength()));
  // Both separators become '/', so "C:\a\b" turns into "C:/a/b". Code that works on the host name
  // afterwards looks for '/' alone.
  for (char& c : host)
    if (c == '\\') c = '/';
  return true;
}

// The success flag is dropped here: a path that cannot be converted comes back as an empty string,
// the same as an empty path.
std::string xHostPath(const CXTString<wchar_t>& path) {
  std::string host;
  xHostPath(static_cast<const wchar_t*>(path), host);
  return host;
}

CXTString<wchar_t> xFromHostName(const char* name) {
  CXTString<wchar_t> wide;
  xConvertHostToWide(name, -1, wide);
  return wide;
}

CXTString<wchar_t> xFromHostName(const std::string& name) {
  CXTString<wchar_t> wide;
  xConvertHostToWide(name.data(), static_cast<int64_t>(name.size()), wide);
  return wide;
}

xStringEncoding xUserTextEncoding() {
  // Worked out by the first call and kept for the process; a locale change after that has no
  // effect. The separate locale object leaves the locale of the process untouched.
  static const xStringEncoding encoding = [] {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return xEncodingUtf8;
    std::string codeset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    for (char& c : codeset) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The ISO-8859 family and code page 1252 count as ANSI, for example "iso-8859-15" after
    // upper-casing. Any other codeset, and a locale that cannot be created, gives UTF-8.
    const bool latin = codeset.rfind("ISO-8859-", 0) == 0 || codeset == "CP1252" || codeset == "WINDOWS-1252";
    return latin ? xEncodingAnsi : xEncodingUtf8;
  }();
  return encoding;
}

// Descriptor 0 is valid but would look like a null handle, so handles are the descriptor plus one:
// 0 becomes 1 and 3 becomes 4. A negative descriptor becomes null. xFdFromHandle is the exact
// inverse, so the two must change together.
HANDLE xHandleFromFd(int fd) { return fd < 0 ? nullptr : reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1); }

int xFdFromHandle(HANDLE handle) {
  return handle == nullptr ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(handle) - 1);
}

void xSetLastErrorForPath(int errnoValue, const std::string& host) {
  // A missing name is "file not found" when its folder exists and "path not
  // found" when the folder itself is missing, as the Windows codes tell.
  if (errnoValue == ENOENT) {
    // For "/a/b/c.txt" the folder tested is "/a/b". A name without a slash lies in the current
    // folder and one directly under "/" in the root, so neither needs the test.
    const size_t slash = host.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      const std::string parent = host.substr(0, slash);
      // stat overwrites errno, which is why the error arrives as a parameter and is not read again
      // below.
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return;
      }
    }
  }
  SetLastErrorFromErrno(errnoValue);
}

namespace {

// Converts the path or sets ERROR_INVALID_NAME.
bool HostPathOrError(const CXTString<wchar_t>& path, std::string& host) {
  // A failed conversion and an empty name give different codes. After true, host holds at least
  // one character.
  if (!xHostPath(path, host)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Reads errno, so it must run directly after the failed call, before anything else can change
// errno. The constant false lets callers return it in one statement.
bool FailForPath(const std::string& host) {
  xSetLastErrorForPath(errno, host);
  return false;
}

// ---------------------------------------------------------------------------
// Path text

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::wstring Wide(const CXTString<wchar_t>& s) {
  return std::wstring(static_cast<const wchar_t*>(s), static_cast<size_t>(s.GetLength()));
}

CXTString<wchar_t> Text(const std::wstring& s) {
  return CXTString<wchar_t>(s.c_str(), static_cast<int>(s.size()));
}

// Either separator counts, also mixed, so "//server/share" is taken for a network name just like
// the form with backslashes.
bool IsUNC(const std::wstring& p) { return p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1]); }

bool HasDrive(const std::wstring& p) {
  return p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

// Length of the root at the start of p: "\\\\server\\share", "C:\\", "C:",
// "/"; 0 for a relative path.
size_t RootLength(const std::wstring& p) {
  // The root takes in the server and the share but not the separator after them:
  // "\\server\share\x" gives 14. A name that ends after the server is a root as a whole.
  if (IsUNC(p)) {
    size_t i = 2;
    while (i < p.size() && !IsSeparator(p[i])) ++i;
    if (i < p.size()) {
      ++i;
      while (i < p.size() && !IsSeparator(p[i])) ++i;
    }
    return i;
  }
  // "C:\x" gives 3 and "C:x" gives 2; the second form has a drive but no separator of its own.
  if (HasDrive(p)) return p.size() >= 3 && IsSeparator(p[2]) ? 3 : 2;
  if (!p.empty() && IsSeparator(p[0])) return 1;
  return 0;
}

// A scheme of two characters or more followed by ':' (one letter is a drive).
bool IsURL(const std::wstring& p) {
  size_t i = 0;
  while (i < p.size() && (std::iswalnum(p[i]) || p[i] == L'+' || p[i] == L'-' || p[i] == L'.')) ++i;
  return i >= 2 && i < p.size() && p[i] == L':' && std::iswalpha(p[0]);
}

size_t LastSeparator(const std::wstring& p) {
  // The index runs one ahead of the character it tests, so the unsigned counter can stop at 0
  // without wrapping.
  for (size_t i = p.size(); i > 0; --i)
    if (IsSeparator(p[i - 1])) return i - 1;
  return std::wstring::npos;
}

// The text after the last separator.
std::wstring FileNamePart(const std::wstring& p) {
  const size_t s = LastSeparator(p);
  return s == std::wstring::npos ? p : p.substr(s + 1);
}

// Position of the extension's dot in p, or npos. As on Windows, a space
// after the last dot means there is no extension.
size_t ExtensionPos(const std::wstring& p) {
  const size_t s = LastSeparator(p);
  // The scan begins after the last separator, so a dot in a folder name is not mistaken for an
  // extension. "a.tar.gz" gives 5, the last dot, and "v1. final" gives npos because the space
  // cancels the dot.
  const size_t start = s == std::wstring::npos ? 0 : s + 1;
  size_t dot = std::wstring::npos;
  for (size_t i = start; i < p.size(); ++i) {
    if (p[i] == L'.')
      dot = i;
    else if (p[i] == L' ')
      dot = std::wstring::npos;
  }
  return dot;
}

// Empty pieces are dropped, so "a//b/" gives "a" and "b". A trailing separator therefore leaves no
// trace, and callers that care about it must look at the original text.
std::vector<std::wstring> Components(const std::wstring& p, size_t from) {
  std::vector<std::wstring> parts;
  std::wstring current;
  for (size_t i = from; i < p.size(); ++i) {
    if (IsSeparator(p[i])) {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += p[i];
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

// Adds parts[from] and what follows to root, with a '/' where root or the text so far does not end
// in a separator. An empty root gets none, so the result stays relative.
std::wstring Join(const std::wstring& root, const std::vector<std::wstring>& parts, size_t from) {
  std::wstring out = root;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty() && !IsSeparator(out.back())) out += L'/';
    out += parts[i];
  }
  return out;
}

// "." and ".." resolved; ".." above an absolute root is dropped, leading
// ".." of a relative path are kept. False for a URL or a path too long.
bool Canonicalize(const std::wstring& p, std::wstring& out) {
  // The length limit applies to the text given, before "." and ".." shorten it. When this returns
  // false, out is untouched.
  if (p.size() >= static_cast<size_t>(MAX_PATH) || IsURL(p)) return false;
  const size_t rootLen = RootLength(p);
  std::wstring root = p.substr(0, rootLen);
  // A UNC root or a drive without its separator still needs one before the
  // first component.
  if (!root.empty() && !IsSeparator(root.back()) && rootLen < p.size()) root += L'/';
  std::vector<std::wstring> kept;
  for (const std::wstring& part : Components(p, rootLen)) {
    if (part == L".") continue;
    if (part == L"..") {
      // "a/../../b" drops "a" at the first "..", keeps the second because nothing is left to drop,
      // and ends as "../b". With a root the surplus ".." vanishes: "/../b" ends as "/b". A kept
      // ".." must not be popped by the next one, hence the test of the last part.
      if (!kept.empty() && kept.back() != L"..")
        kept.pop_back();
      else if (rootLen == 0)
        kept.push_back(part);
      continue;
    }
    kept.push_back(part);
  }
  out = Join(root, kept, 0);
  // An empty result can come only from a relative path whose parts cancelled out, such as "a/..",
  // and is written as ".". A trailing separator survives when at least one part is left; that test
  // also keeps back() from running on an empty p.
  if (out.empty()) out = L".";
  else if (!kept.empty() && IsSeparator(p.back())) out += L'/';
  return true;
}

bool SameRoot(const std::wstring& a, const std::wstring& b) {
  // Roots of different length differ, so "C:" and "C:/" are not the same root, while "C:/" and
  // "c:\" are.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
    // Drive letters compare without case, everything else as the host does.
    if (i == 0 && HasDrive(a) && std::towlower(a[0]) == std::towlower(b[0])) continue;
    if (a[i] != b[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Network file systems, found from the mount table without touching them.

std::string UnescapeMountField(const std::string& field) {
  // Spaces and the like are written as a backslash and three octal digits.
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first test makes sure three characters follow the backslash, the second that all three
    // are octal digits; the search gives npos, which is larger than any index, when only digits
    // remain. "\040" becomes character 32, a space.
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      // With the step of the loop this passes over all four characters of the escape.
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

bool IsNetworkFileSystem(const std::string& type) {
  // The type must match a name exactly. A type that is not in this list counts as local.
  static const char* const kTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                       "ceph", "glusterfs", "fuse.sshfs", "9p", "davfs", "fuse.davfs2"};
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

// The mount points and whether each is a network file system, in the
// order of /proc/self/mounts.
struct MountPoint {
  std::string point;
  bool network;
};

std::vector<MountPoint> ReadMountPoints() {
  std::vector<MountPoint> points;
  // The "e" in the mode closes the descriptor on exec, so child programs do not inherit it. If the
  // table cannot be opened the list is empty, and every path then counts as local.
  FILE* mounts = fopen("/proc/self/mounts", "re");
  if (mounts == nullptr) return points;
  char line[4096];
  while (fgets(line, sizeof line, mounts) != nullptr) {
    char device[1024], point[1024], type[256];
    // Each width is one less than its buffer, which leaves room for the terminating zero. Lines
    // with fewer than three fields are skipped.
    if (sscanf(line, "%1023s %1023s %255s", device, point, type) != 3) continue;
    // The mount point is decoded before it is stored, since it is later compared with real path
    // names.
    points.push_back({UnescapeMountField(point), IsNetworkFileSystem(type)});
  }
  fclose(mounts);
  return points;
}

// The mount table, read once and again only after a mount or an unmount:
// the kernel flags a change on an open descriptor of /proc/self/mounts as a
// priority event. Where that descriptor cannot be had, the table is read
// for each question.
class CMountTable {
 public:
  bool IsOnNetwork(const std::string& absolute) {
    // Held for the whole question, because a reload replaces m_points while another thread could
    // be walking it.
    std::lock_guard<std::mutex> hold(m_lock);
    // Records that the open was tried, not that it worked, so a failure is not repeated for each
    // question.
    if (!m_opened) {
      m_opened = true;
      // Opened before the first read of the table, so a mount that happens between the two is
      // flagged at the next question instead of being missed.
      m_watch = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    }
    bool changed = true;
    if (m_watch >= 0 && m_read) {
      struct pollfd watch = {m_watch, POLLPRI, 0};
      // The timeout of 0 makes this a query that does not wait. An error from poll also counts as
      // a change, which costs a reload but cannot keep an old table in use.
      changed = poll(&watch, 1, 0) != 0;
    }
    if (changed) {
      m_points = ReadMountPoints();
      // Without a watch descriptor this stays false, so the poll is skipped and changed stays true
      // at the next question.
      m_read = m_watch >= 0;
    }
    size_t bestLength = 0;
    bool network = false;
    for (const MountPoint& mount : m_points) {
      const std::string& point = mount.point;
      // A mount point covers itself and what lies below it: "/mnt/a" covers "/mnt/a/x" but not
      // "/mnt/ab". The root is a separate case because its name already ends in the slash tested
      // for.
      const bool covers = point == "/" || (absolute.compare(0, point.size(), point) == 0 &&
                                           (absolute.size() == point.size() || absolute[point.size()] == '/'));
      // The longest covering mount point decides. With equal lengths the later line wins, since a
      // later mount on the same point hides the earlier one.
      if (covers && point.size() >= bestLength) {
        bestLength = point.size();
        network = mount.network;
      }
    }
    return network;
  }

 private:
  std::mutex m_lock;
  bool m_opened = false;
  int m_watch = -1;  // kept open for the life of the process
  bool m_read = false;
  std::vector<MountPoint> m_points;
};

bool IsOnNetworkFileSystem(const std::string& host) {
  std::string absolute = host;
  // Mount points are absolute, so a relative name is first put behind the current folder. If that
  // folder cannot be had, the answer is false.
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    absolute = std::string(cwd) + "/" + absolute;
  }
  // Created at the first question and not deleted, so it remains usable while static objects are
  // destroyed at exit.
  static CMountTable* const table = new CMountTable;
  return table->IsOnNetwork(absolute);
}

// ---------------------------------------------------------------------------
// Attributes

DWORD SystemAttributes(const struct stat& st, const std::string& name) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Looks at the owner's write bit alone. It does not tell whether this process may write to the
  // file.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  // The size test keeps "." from counting as hidden, and ".." is excluded by name.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // The normal attribute stands alone: it is given only when no other bit was set.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// "/a/b/" gives "b". For "/" the result is empty, so the root does not count as hidden.
std::string LastHostComponent(const std::string& host) {
  std::string trimmed = host;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Folders, devices and the like report 0 instead of the host's own figure for them.
uint64_t EntrySize(const struct stat& st) {
  return S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

FILETIME FileTimeFromTimespec(const struct timespec& ts) {
  // FILETIME counts steps of 100 nanoseconds from 1601, while the host counts seconds from 1970;
  // 11644473600 is the number of seconds between them. Zero seconds and 250 nanoseconds give
  // 116444736000000002, so anything below 100 nanoseconds is cut off.
  const long long ticks = (static_cast<long long>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
  return ft;
}

struct timespec TimespecFromFileTime(const FILETIME& ft) {
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  struct timespec ts;
  // The reverse of the conversion above: 116444736000000002 gives second 0, and the remainder 2
  // gives 200 nanoseconds.
  ts.tv_sec = static_cast<time_t>(ticks / 10000000LL - 11644473600LL);
  ts.tv_nsec = static_cast<long>(ticks % 10000000LL * 100);
  return ts;
}

}  // namespace

uint32_t xAttributesFromSystem(DWORD systemAttributes) {
  // The invalid marker has all bits set and would otherwise come out as a file with every
  // attribute.
  if (systemAttributes == INVALID_FILE_ATTRIBUTES) return 0;
  uint32_t bits = 0;
  if ((systemAttributes & FILE_ATTRIBUTE_NORMAL) != 0) bits |= XFILE_ATTRIBUTE_NORMAL;
  if ((systemAttributes & FILE_ATTRIBUTE_READONLY) != 0) bits |= XFILE_ATTRIBUTE_READONLY;
  if ((systemAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) bits |= XFILE_ATTRIBUTE_HIDDEN;
  if ((systemAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) bits |= XFILE_ATTRIBUTE_FOLDER;
  return bits;
}

// ---------------------------------------------------------------------------
// Files and folders by path

bool xCreateDirectory(const CXTString<wchar_t>& path) {
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  // The mode is narrowed by the process's umask, as usual for new folders.
  if (mkdir(host.c_str(), 0777) == 0) return true;
  const int error = errno;
  struct stat st;
  // A folder that is already there counts as success; a file of that name does not. The mkdir
  // error was saved first because stat changes errno.
  if (error == EEXIST && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  xSetLastErrorForPath(error, host);
  return false;
}

bool xRemoveDirectory(const CXTString<wchar_t>& path) {
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  if (rmdir(host.c_str()) == 0) return true;
  // A host may report a folder that still has entries with either code; both are turned into the
  // same error.
  if (errno == EEXIST) errno = ENOTEMPTY;
  return FailForPath(host);
}

bool xCopyFile(const CXTString<wchar_t>& source, const CXTString<wchar_t>& target, bool failIfExists) {
  std::string from, to;
  // Both names are converted before anything is opened, so a bad target name has no side effect.
  if (!HostPathOrError(source, from) || !HostPathOrError(target, to)) return false;
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return FailForPath(from);
  struct stat st;
  // Taken from the open descriptor, so type, mode and times belong to the very file that is read
  // below, even if the name is replaced meanwhile.
  if (fstat(in, &st) != 0) {
    SetLastErrorFromErrno(errno);
    close(in);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    close(in);
    return false;
  }
  // Copying a file onto itself would truncate it before reading it.
  struct stat existing;
  // Comparing device and inode also recognises the same file under another spelling, through a
  // symbolic link or as a hard link. This must come before the open with O_TRUNC.
  if (stat(to.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
    close(in);
    SetLastError(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    return false;
  }
  // O_EXCL makes the existence test and the creation one step, so a file created by someone else
  // in between is not overwritten. Without failIfExists an existing target is emptied at once.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  // The source's permission bits, narrowed by the umask, apply to a newly created file. An
  // existing target keeps its own.
  const int out = open(to.c_str(), flags, st.st_mode & 07777);
  if (out < 0) {
    const int error = errno;
    close(in);
    if (error == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    xSetLastErrorForPath(error, to);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (;;) {
    // 0 means the end of the source and -1 a failure. A read that fails after some bytes returns
    // those bytes first, and the next round meets the error.
    const long long n = xReadFile(xHandleFromFd(in), buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    // xWriteFile already repeats short writes, so a count other than n means the rest could not be
    // written.
    if (xWriteFile(xHandleFromFd(out), buffer.data(), static_cast<unsigned long long>(n)) != n) {
      ok = false;
      break;
    }
  }
  const DWORD error = GetLastError();
  if (ok) {
    // The copy keeps the source's last write time, as on Windows.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the last write, because each write would move the time again. A failure here is
    // ignored: the data is complete and the copy still succeeds.
    futimens(out, times);
  }
  // A host may report a delayed write error only on close, so a failed close of the target fails
  // the copy. The source was only read, and its close does not matter.
  if (close(out) != 0 && ok) ok = false;
  close(in);
  if (!ok) {
    // An incomplete target is removed, not left looking like a finished copy.
    unlink(to.c_str());
    // A failed copy must not end with a success code, so ERROR_WRITE_FAULT is used when the loop
    // left ERROR_SUCCESS, for example if only the close failed.
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
  }
  return ok;
}

bool xDeleteFile(const CXTString<wchar_t>& path) {
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  // lstat looks at the name itself, so a symbolic link to a folder is not refused; the link is
  // removed and the folder stays.
  struct stat st;
  // Folders are removed with xRemoveDirectory only.
  if (lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (unlink(host.c_str()) == 0) return true;
  return FailForPath(host);
}

bool xMoveFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath) {
  std::string from, to;
  if (!HostPathOrError(oldPath, from) || !HostPathOrError(newPath, to)) return false;
  // The kernel tests for an existing target and renames in one step, so the target cannot be
  // replaced by accident. The code below runs only when this fails.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the no-replace rename: check, then rename.
    struct stat st;
    // lstat also finds a symbolic link whose target is gone, which rename would replace.
    if (lstat(to.c_str(), &st) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
  }
  // Rename cannot cross file systems. A regular file is copied and then deleted; a folder is not,
  // and falls through to the error below.
  if (error == EXDEV) {
    struct stat st;
    if (stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      // Passing true keeps the rule that a move does not replace an existing target. On failure
      // the source is still in place and xCopyFile has set the error.
      if (!xCopyFile(oldPath, newPath, true)) return false;
      // The source goes only after the copy has succeeded. If it cannot be deleted, the call
      // reports failure and both files exist.
      if (unlink(from.c_str()) == 0) return true;
      return FailForPath(from);
    }
  }
  if (error == EEXIST || error == ENOTEMPTY) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  xSetLastErrorForPath(error, from);
  return false;
}

bool xGetFileInfo(const CXTString<wchar_t>& path, XFILE_STATUS& status) {
  // Set before the first check, so after any failure the caller finds no attributes and a size of
  // -1, which no real file has.
  status.attributes = 0;
  status.size = -1;
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailForPath(host);
  status.attributes = xAttributesFromSystem(SystemAttributes(st, LastHostComponent(host)));
  status.size = static_cast<int64_t>(EntrySize(st));
  return true;
}

bool xGetFileTime(CXTime& time, const CXTString<wchar_t>& path, int which) {
  // The values are 1 for creation, 2 for last write and 3 for last access, as the choice of the
  // stamp below shows.
  if (which < 1 || which > 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  struct statx sx;
  if (statx(AT_FDCWD, host.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailForPath(host);
  struct timespec ts;
  // Not every file system records a creation time. The mask tells whether the field was filled; if
  // not, the last write time stands in for it.
  const struct statx_timestamp& stamp =
      which == 1 ? ((sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_mtime)
                 : (which == 2 ? sx.stx_mtime : sx.stx_atime);
  ts.tv_sec = static_cast<time_t>(stamp.tv_sec);
  ts.tv_nsec = static_cast<long>(stamp.tv_nsec);
  bool ok = false;
  // A conversion that throws is turned into a false result, so callers of this function need no
  // handler for it.
  try {
    ok = xTimeFromFileTime(time, FileTimeFromTimespec(ts), -1);
  } catch (CXException*) {
    ok = false;
  }
  XDeleteThreadException();
  return ok;
}

bool xSetFileTime(const CXTime& time, const CXTString<wchar_t>& path, int which) {
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailForPath(host);
  SYSTEMTIME local;
  FILETIME localFile, universal;
  // The time passes through local system time, local file time and universal file time before it
  // becomes a host time. The steps run in order, and the first that fails stops the chain.
  if (!xTimeGetAsSystemTime(local, time) || !SystemTimeToFileTime(&local, &localFile) ||
      !LocalFileTimeToFileTime(&localFile, &universal)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  struct timespec times[2];
  // Entry 0 is the access time and entry 1 the write time. Both start as "leave alone", so setting
  // one does not disturb the other.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (which == 2)
    times[1] = TimespecFromFileTime(universal);
  else if (which == 3)
    times[0] = TimespecFromFileTime(universal);
  else {
    // The host has no call to set a creation time, so 1 is refused as unsupported, apart from
    // values that have no meaning at all.
    SetLastError(which == 1 ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
    return false;
  }
  if (utimensat(AT_FDCWD, host.c_str(), times, 0) == 0) return true;
  return FailForPath(host);
}

bool xGetCurrentDirectory(CXTString<wchar_t>& path) {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) != nullptr) {
    path = xFromHostName(buffer);
    // The result ends in a separator, so a name can be appended directly. The root "/" already has
    // one and gets no second.
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L'/';
    return true;
  }
  SetLastErrorFromErrno(errno);
  // On failure the path is still filled, with the folder of the running program, but the result
  // stays false.
  path = xPathGetPart(xGetModuleFileName(), 1, nullptr);
  return false;
}

bool xSetCurrentDirectory(const CXTString<wchar_t>& path) {
  std::string host;
  if (!HostPathOrError(path, host)) return false;
  if (chdir(host.c_str()) == 0) return true;
  return FailForPath(host);
}

bool xGetTempPath(CXTString<wchar_t>& path) {
  const char* dir = getenv("TMPDIR");
  // An unset or empty variable gives "/tmp", returned as "/tmp/". The folder is not checked for
  // existence.
  path = xFromHostName(dir != nullptr && dir[0] != 0 ? dir : "/tmp");
  if (path[path.GetLength() - 1] != L'/') path += L'/';
  return true;
}

CXTString<wchar_t> xGetModuleFileName() {
  char buffer[PATH_MAX];
  // readlink does not terminate its result. One byte is held back so that the zero written below
  // fits even when the buffer is full.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) {
    SetLastErrorFromErrno(errno);
    return CXTString<wchar_t>();
  }
  buffer[n] = 0;
  return xResolveShellPath(xFromHostName(buffer));
}

CXTString<wchar_t> xResolveShellPath(const CXTString<wchar_t>& path) { return path; }

CXTString<wchar_t> xMakeRelativePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& target,
                                     bool /*targetIsFolder*/) {
  std::wstring from, to;
  // A URL or an overlong path cannot be canonicalised, and the target is then returned as given.
  // The same happens below when the roots differ, since no relative path leads from one root to
  // another.
  if (!Canonicalize(Wide(base), from) || !Canonicalize(Wide(target), to)) return target;
  const size_t fromRoot = RootLength(from);
  const size_t toRoot = RootLength(to);
  if (!SameRoot(from.substr(0, fromRoot), to.substr(0, toRoot))) return target;
  const std::vector<std::wstring> a = Components(from, fromRoot);
  const std::vector<std::wstring> b = Components(to, toRoot);
  // Counts the leading folders both paths share, with case significant. From "/a/b/c" to "/a/d"
  // this is 1, which leaves two folders to climb and gives "../../d".
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  std::wstring out;
  // Nothing to climb when the target lies in or below base: from "/a" to "/a/b/c" gives "./b/c",
  // and two equal paths give ".".
  if (common == a.size()) {
    out = L".";
  } else {
    for (size_t i = common; i < a.size(); ++i) out += i == common ? L".." : L"/..";
  }
  out = Join(out, b, common);
  return Text(out);
}

CXTString<wchar_t> xMakeAbsolutePath(const CXTString<wchar_t>& base, const CXTString<wchar_t>& path) {
  // A rooted path or a URL is already complete and is returned unchanged, without resolving "." or
  // "..".
  if (!xPathCheck(path, 2)) return path;
  std::wstring joined = Wide(base);
  if (!joined.empty() && !IsSeparator(joined.back())) joined += L'/';
  joined += Wide(path);
  std::wstring canonical;
  // The base "/a/b" with "../c" is joined to "/a/b/../c" and becomes "/a/c". If the joined text is
  // refused, the original path is returned, not the joined one.
  if (!Canonicalize(joined, canonical)) return path;
  return Text(canonical);
}

CXTString<wchar_t> xPathGetPart(const CXTString<wchar_t>& path, int operation, bool* success) {
  const std::wstring p = Wide(path);
  bool ok = true;
  std::wstring out;
  switch (operation) {
    case 0: {
      const size_t root = RootLength(p);
      out = p.substr(0, root);
      ok = root > 0;
      break;
    }
    case 1:
    case 4: {
      // Without the last component and the separator before it; a root
      // keeps its own separator.
      const size_t root = RootLength(p);
      const size_t s = LastSeparator(p);
      // "/a/b" gives "/a", and "/a" gives "/" because its last separator belongs to the root. A
      // plain name has no folder and gives an empty text.
      out = s == std::wstring::npos || s < root ? p.substr(0, root) : p.substr(0, s);
      // Success means that something was removed, so a bare root or an empty path reports failure.
      ok = out.size() != p.size();
      break;
    }
    case 2: {
      std::wstring trimmed = p;
      // Trailing separators are ignored here, unlike in case 3: "/a/b/" gives "b" here and an
      // empty text there. The trimming stops at the root, which is returned whole.
      const size_t root = RootLength(p);
      while (trimmed.size() > root && IsSeparator(trimmed.back())) trimmed.pop_back();
      out = trimmed.size() > root ? FileNamePart(trimmed) : trimmed;
      break;
    }
    case 3:
      out = FileNamePart(p);
      break;
    case 5: {
      const size_t dot = ExtensionPos(p);
      // The dot is part of the result, as in ".txt". A path without an extension gives an empty
      // text and still counts as success.
      out = dot == std::wstring::npos ? std::wstring() : p.substr(dot);
      break;
    }
    case 6: {
      const size_t dot = ExtensionPos(p);
      out = dot == std::wstring::npos ? p : p.substr(0, dot);
      break;
    }
    case 7:
      ok = Canonicalize(p, out);
      // The caller gets the path unchanged together with the failure, not an empty text.
      if (!ok) out = p;
      break;
    case 8: {
      ok = false;
      if (IsURL(p)) {
        const size_t q = p.find(L'?');
        if (q != std::wstring::npos) {
          const size_t hash = p.find(L'#', q);
          out = p.substr(q + 1, hash == std::wstring::npos ? std::wstring::npos : hash - q - 1);
          ok = true;
        }
      }
      break;
    }
    default:
      ok = false;
      break;
  }
  if (success != nullptr) *success = ok;
  return Text(out);
}

bool xPathCheck(const CXTString<wchar_t>& path, int test) {
  // Tests 1, 2, 3, 5 and 6 look at the text alone. Tests 4 and 8 ask the file system, and 7 does
  // so for paths that are not network names. An unknown test is false.
  const std::wstring p = Wide(path);
  switch (test) {
    case 1:
      return !p.empty() && p.size() < static_cast<size_t>(MAX_PATH);
    case 2:
      return RootLength(p) == 0 && !IsURL(p);
    case 3: {
      if (p.empty()) return false;
      const size_t root = RootLength(p);
      // The root of a network name does not include the separator after the share, so
      // "\\server\share\" is one character longer than its root and is accepted separately.
      return root == p.size() || (IsUNC(p) && root + 1 == p.size() && IsSeparator(p.back()));
    }
    case 4: {
      std::string host;
      struct stat st;
      return xHostPath(path, host) && !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    case 5:
      return IsURL(p);
    case 6:
      return IsUNC(p);
    case 7: {
      // A network name is answered from its text, with no look at the mount table.
      if (IsUNC(p)) return true;
      std::string host;
      return xHostPath(path, host) && !host.empty() && IsOnNetworkFileSystem(host);
    }
    case 8: {
      std::string host;
      struct stat st;
      // Folders carry the execute permission too, where it means search, so the test for a regular
      // file is needed as well.
      return xHostPath(path, host) && !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             access(host.c_str(), X_OK) == 0;
    }
    default:
      return false;
  }
}

int xPathGetURLKind(const CXTString<wchar_t>& path) {
  const std::wstring p = Wide(path);
  if (!IsURL(p)) return 0;
  const size_t end = p.find_first_of(L"?#");
  const std::wstring location = p.substr(0, end);
  return !location.empty() && location.back() == L'/' ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Folder search

namespace {

bool HasWildcards(const std::wstring& s) { return s.find_first_of(L"*?") != std::wstring::npos; }

// '*' stands for any run of characters, also an empty one, and '?' for exactly one. Letters must
// agree in case, and the whole name must be used up.
bool MatchWildcards(const wchar_t* pattern, const wchar_t* name) {
  // Iterative match with one back-track point for the last '*'.
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*name != 0) {
    if (*pattern == L'*') {
      // Starts by letting the star match nothing, and remembers where to resume if that proves too
      // short.
      star = pattern++;
      resume = name;
    } else if (*pattern == L'?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // On a mismatch the last star takes one more character and the rest of the pattern is tried
      // again. With "*ab" and "aab", the first try fails at the second 'a' and the next one
      // succeeds from there. Earlier stars need no retry, as a later star can absorb whatever they
      // would give up.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  return *pattern == 0;
}

// As on Windows, a pattern ending with ".*" also matches names without the
// dot ("*.*" matches every name).
bool MatchName(const std::wstring& pattern, const std::wstring& name) {
  if (MatchWildcards(pattern.c_str(), name.c_str())) return true;
  // The ending ".*" is cut off for a second try, so "a.*" also matches "a", and "*.*" is tried as
  // "*".
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0)
    return MatchWildcards(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

// The state behind the opaque handle of xFindFirstFile, owned by the caller until xFindClose
// deletes it.
struct XFindSearch {
  // Null marks a search for a single name, whose one result has already been given.
  DIR* dir = nullptr;
  std::wstring pattern;
  int dotsLeft = 0;  // "." and ".." are given first, as on Windows
};

void ClearRecord(XFIND_RECORD& record) {
  record.name.Empty();
  record.attributes = 0;
  record.size = 0;
}

void FillRecord(XFIND_RECORD& record, const char* name, const struct stat& st) {
  record.name = xFromHostName(name);
  record.attributes = xAttributesFromSystem(SystemAttributes(st, name));
  record.size = EntrySize(st);
}

// The next entry of the search that matches its pattern.
bool NextMatch(XFindSearch& search, XFIND_RECORD& record) {
  const int dirFd = dirfd(search.dir);
  while (search.dotsLeft > 0) {
    // The count goes down whether or not the entry matches, so 2 gives ".", 1 gives ".." and each
    // is tried once.
    const char* name = search.dotsLeft-- == 2 ? "." : "..";
    struct stat st;
    if (MatchName(search.pattern, std::wstring(name, name + std::strlen(name))) &&
        fstatat(dirFd, name, &st, 0) == 0) {
      FillRecord(record, name, st);
      return true;
    }
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // reset in each round because the calls further down may have set it.
    errno = 0;
    const struct dirent* entry = readdir(search.dir);
    if (entry == nullptr) {
      if (errno != 0)
        SetLastErrorFromErrno(errno);
      else
        SetLastError(ERROR_NO_MORE_FILES);
      return false;
    }
    // The folder stream lists these two as well; they were handled above and must not appear
    // twice.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const CXTString<wchar_t> wide = xFromHostName(entry->d_name);
    if (!MatchName(search.pattern, Wide(wide))) continue;
    struct stat st;
    // A symbolic link is described by its target, or by the link itself when the target is gone.
    // An entry deleted since it was read fails both calls and is passed over.
    if (fstatat(dirFd, entry->d_name, &st, 0) != 0 &&
        fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    FillRecord(record, entry->d_name, st);
    return true;
  }
}

}  // namespace

void* xFindFirstFile(const CXTString<wchar_t>& pattern, XFIND_RECORD& record) {
  ClearRecord(record);
  if (pattern.GetLength() >= MAX_PATH) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return nullptr;
  }
  std::string host;
  if (!HostPathOrError(pattern, host)) return nullptr;
  const size_t slash = host.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  const std::string namePattern = slash == std::string::npos ? host : host.substr(slash + 1);
  if (namePattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  XFindSearch* search = new XFindSearch;
  // The pattern goes back through the host form, so that it is compared in the same form as the
  // entry names, which take that conversion too.
  search->pattern = Wide(xFromHostName(namePattern.c_str()));
  search->dir = opendir(folder.c_str());
  if (search->dir == nullptr) {
    // Saved first, since deleting the search may change errno.
    const int error = errno;
    delete search;
    SetLastError(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorCodeFromErrno(error));
    return nullptr;
  }
  // A name without wildcards finds that entry alone; the folder root has no
  // "." and ".." entries.
  if (!HasWildcards(search->pattern)) {
    struct stat st;
    const std::string full = folder + "/" + namePattern;
    closedir(search->dir);
    delete search;
    // The second call finds a symbolic link whose target is missing, in keeping with the wildcard
    // search.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    // A single-entry search: an already exhausted folder stream stands in.
    XFindSearch* single = new XFindSearch;
    // With no folder stream, xFindNextFile reports the end at once and xFindClose has nothing to
    // close but the record itself.
    single->dir = nullptr;
    FillRecord(record, namePattern.c_str(), st);
    return single;
  }
  search->dotsLeft = folder == "/" ? 0 : 2;
  if (!NextMatch(*search, record)) {
    ClearRecord(record);
    closedir(search->dir);
    delete search;
    // Replaces the code NextMatch left: a first search without a match is "file not found", while
    // "no more files" is kept for later calls.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return search;
}

bool xFindNextFile(void* handle, XFIND_RECORD& record) {
  XFindSearch* search = static_cast<XFindSearch*>(handle);
  if (search == nullptr) {
    ClearRecord(record);
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The null test must come first, because NextMatch uses the stream without checking it.
  if (search->dir == nullptr || !NextMatch(*search, record)) {
    if (search->dir == nullptr) SetLastError(ERROR_NO_MORE_FILES);
    ClearRecord(record);
    return false;
  }
  return true;
}

bool xFindClose(void* handle) {
  XFindSearch* search = static_cast<XFindSearch*>(handle);
  if (search == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // The search is deleted even when closedir fails, so the handle must not be used again whatever
  // the result.
  const bool ok = search->dir == nullptr || closedir(search->dir) == 0;
  delete search;
  return ok;
}

// ---------------------------------------------------------------------------
// Open files

HANDLE xOpenFile(const CXTString<wchar_t>& path, unsigned int flags) {
  if (!xPathCheck(path, 1)) {
    SetLastError(path.IsEmpty() ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::string host;
  if (!HostPathOrError(path, host)) return nullptr;
  int access = O_RDONLY;
  // The low two bits choose the access: 0 reads, 1 writes, 2 does both, and 3 is treated as 0.
  if ((flags & 3) == 1) access = O_WRONLY;
  if ((flags & 3) == 2) access = O_RDWR;
  int creation = 0;
  // 0x1000 creates the file and empties an existing one; together with 0x2000 the existing content
  // is kept. 0x2000 alone has no effect.
  if ((flags & 0x1000) != 0) creation = (flags & 0x2000) != 0 ? O_CREAT : O_CREAT | O_TRUNC;
  // A truncating open needs write access even when only reading is asked.
  if ((creation & O_TRUNC) != 0 && access == O_RDONLY) access = O_RDWR;
  int fd;
  // A signal can interrupt an open that has to wait, so that case is tried again and not reported.
  do {
    fd = open(host.c_str(), access | creation | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailForPath(host);
    return nullptr;
  }
  struct stat st;
  // The host lets a folder be opened for reading, so it can be told apart only after the open has
  // succeeded.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A folder is no file to open, as on Windows.
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return xHandleFromFd(fd);
}

bool xCloseHandle(HANDLE handle) {
  // Closing a null handle is a success, so the result of a failed open can be passed here without
  // a test.
  if (handle == nullptr) return true;
  if (close(xFdFromHandle(handle)) == 0) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

namespace {

// A read or write that the handle's access does not allow is "access
// denied", as on Windows, not a bad handle.
void SetLastErrorForTransfer(int errnoValue, int fd) {
  // The host uses the same code for a closed descriptor and for one opened with the wrong access.
  // If the flags can still be read, the descriptor is open and the access was at fault.
  if (errnoValue == EBADF && fcntl(fd, F_GETFL) >= 0)
    SetLastError(ERROR_ACCESS_DENIED);
  else
    SetLastErrorFromErrno(errnoValue);
}

// The count handed to the host: at most 0xFFFFFFFF bytes per call.
size_t OneCallCount(unsigned long long count) {
  // A larger request is cut, not refused, so callers moving more than 4294967295 bytes must look
  // at the returned count and continue.
  return static_cast<size_t>(count > 0xFFFFFFFFull ? 0xFFFFFFFFull : count);
}

// Moves up to count bytes with step(fd, offset, size), repeating short
// transfers until all is moved or a read reaches the end of the file.
template <class Step>
long long Transfer(HANDLE handle, const void* buffer, unsigned long long count, Step step) {
  // Tested before the count, so a null buffer is an error even when nothing is to be moved.
  if (handle == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (count == 0) return 0;
  const int fd = xFdFromHandle(handle);
  const size_t want = OneCallCount(count);
  size_t done = 0;
  while (done < want) {
    const ssize_t n = step(fd, done, want - done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already moved are reported as a short count without an error. If the cause persists,
      // the next call meets it with nothing done and returns -1.
      if (done > 0) break;
      SetLastErrorForTransfer(errno, fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long long>(done);
}

}  // namespace

long long xReadFile(HANDLE handle, void* buffer, unsigned long long count) {
  return Transfer(handle, buffer, count, [buffer](int fd, size_t offset, size_t size) {
    return read(fd, static_cast<char*>(buffer) + offset, size);
  });
}

long long xWriteFile(HANDLE handle, const void* buffer, unsigned long long count) {
  return Transfer(handle, buffer, count, [buffer](int fd, size_t offset, size_t size) {
    return write(fd, static_cast<const char*>(buffer) + offset, size);
  });
}

long long xSeekFile(HANDLE handle, long long distance, int origin) {
  if (handle == nullptr || origin < 0 || origin > 2) {
    SetLastError(handle == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The order of kWhence fixes the meaning of origin: 0 is the start, 1 the current position and 2
  // the end. A position past the end is accepted and does not change the length.
  const off_t position = lseek(xFdFromHandle(handle), static_cast<off_t>(distance), kWhence[origin]);
  if (position < 0) {
    // A position before the start is the Windows "negative seek".
    if (errno == EINVAL)
      SetLastError(ERROR_NEGATIVE_SEEK);
    else
      SetLastErrorFromErrno(errno);
    return -1;
  }
  return static_cast<long long>(position);
}

// Moving by 0 from the current position leaves it where it is and returns it.
long long xGetFilePosition(HANDLE handle) { return xSeekFile(handle, 0, 1); }

long long xGetFileLength(HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  struct stat st;
  if (fstat(xFdFromHandle(handle), &st) != 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  return static_cast<long long>(st.st_size);
}

bool xSetFileLength(HANDLE handle, unsigned long long length) {
  // The length is passed on as a signed number, and a value above this limit would turn negative.
  if (handle == nullptr || length > static_cast<unsigned long long>(LLONG_MAX)) {
    SetLastError(handle == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return false;
  }
  // The position moves to the new end first and stays there, also when the file grows or when
  // ftruncate then fails.
  if (xSeekFile(handle, static_cast<long long>(length), 0) < 0) return false;
  if (ftruncate(xFdFromHandle(handle), static_cast<off_t>(length)) == 0) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

bool xFlushFile(HANDLE handle) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (fsync(xFdFromHandle(handle)) == 0) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

// ---------------------------------------------------------------------------
// Errors

int xErrorCodeToFileError(DWORD code) {
  // One pair of system error code and file error cause. Code 0 has its own row so that "no error"
  // does not fall into the generic cause.
  struct Row {
    DWORD code;
    int cause;
  };
  // Every code not listed is the generic cause 1.
  static constexpr Row kRows[] = {
      {0, 0},     {2, 2},     {6, 2},     {18, 2},    {107, 2},   {3, 3},     {15, 3},    {17, 3},
      {34, 3},    {52, 3},    {53, 3},    {55, 3},    {67, 3},    {70, 3},    {85, 3},    {111, 3},
      {123, 3},   {124, 3},   {125, 3},   {144, 3},   {154, 3},   {161, 3},   {206, 3},   {208, 3},
      {267, 3},   {4, 4},     {36, 4},    {68, 4},    {113, 4},   {5, 5},     {12, 5},    {19, 5},
      {29, 5},    {54, 5},    {58, 5},    {64, 5},    {65, 5},    {71, 5},    {80, 5},    {82, 5},
      {86, 5},    {170, 5},   {183, 5},   {999, 5},   {11, 6},    {26, 6},    {60, 6},    {66, 6},
      {114, 6},   {182, 6},   {191, 6},   {193, 6},   {16, 7},    {145, 7},   {62, 8},    {24, 9},
      {25, 9},    {27, 9},    {30, 9},    {131, 9},   {132, 9},   {20, 10},   {21, 10},   {22, 10},
      {23, 10},   {57, 10},   {59, 10},   {88, 10},   {117, 10},  {995, 10},  {996, 10},  {997, 10},
      {32, 11},   {33, 12},   {108, 12},  {167, 12},  {39, 13},   {112, 13},  {38, 14},
  };
  // Code 32 gives cause 11, while code 8 is in no row and gives 1.
  for (const Row& row : kRows)
    if (row.code == code) return row.cause;
  return 1;
}

// Reads the last error of this moment, so it must be called before another call replaces it.
int xOsErrorToFileError() { return xErrorCodeToFileError(GetLastError()); }

bool xGetLastErrorMessage(CXTString<wchar_t>& message) {
  // Builds the text from the current last error, so the same order applies here. The result is
  // true in every case.
  const std::string text = SystemErrorMessage(GetLastError());
  message = xFromHostName(text.c_str());
  return true;
}
