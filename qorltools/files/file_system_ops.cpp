#include "qorltools/files/file_system_ops.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_path_rules.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_timeout.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xplatform_internal.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/exit_callbacks.h"

namespace {

using String = CXTString<wchar_t>;

// Which time xGetFileTime and xSetFileTime handle.
constexpr int kCreationTime = 1;
constexpr int kLastWriteTime = 2;

// The string of the replace question and the box style (Yes/No, question).
constexpr unsigned int kReplaceQuestionId = 5300;
// Yes, No with No as the default: a silent thread never replaces a file.
constexpr unsigned int kYesNoQuestion = 0x4 | 0x20 | 0x100;
constexpr int kAnswerYes = 6;

// How many numbered names are tried before giving up.
constexpr int kMaxNumberedNames = 100000;
// How many numbered temporary folders (NAME, NAME1 ... NAME99) are tried
// before a folder of a random name is made.
constexpr int kNumberedTmpFolders = 100;

using qorl_files::IsSeparator;

String WithoutTrailingSeparators(const String& path) {
  int n = path.GetLength();
  while (n > 1 && IsSeparator(path[n - 1])) --n;
  return path.Left(n);
}

String WithTrailingSeparator(String path) {
  fileSlashTerminate(path);
  return path;
}

// The host name of path without trailing separators ("/" stays).
bool HostName(const String& path, std::string& host) {
  if (!xHostPath(WithoutTrailingSeparators(path), host) || host.empty()) return false;
  return true;
}

// An entry of that name exists, whatever it is (a dangling link included).
bool EntryExists(const String& path) {
  std::string host;
  struct stat st;
  return HostName(path, host) && lstat(host.c_str(), &st) == 0;
}

// --- folder walks ---------------------------------------------------------------

struct FolderEntry {
  std::string name;
  struct stat st;
};

// The entries of the open folder dirFd ("." and ".." left out), their own
// status (links not followed). False when the folder cannot be read.
bool ListEntries(int dirFd, std::vector<FolderEntry>& entries) {
  const int listFd = dup(dirFd);
  if (listFd < 0) return false;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    FolderEntry e;
    e.name = entry->d_name;
    if (fstatat(dirFd, entry->d_name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    entries.push_back(e);
  }
  closedir(dir);
  return ok;
}

int OpenFolder(int parentFd, const char* name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int CountEntries(int dirFd, const std::string& host, bool recurse) {
  std::vector<FolderEntry> entries;
  ListEntries(dirFd, entries);
  struct stat self;
  const bool knowDevice = fstat(dirFd, &self) == 0;
  int count = 0;
  for (const FolderEntry& e : entries) {
    ++count;
    if (!recurse || !S_ISDIR(e.st.st_mode)) continue;
    const std::string child = host + "/" + e.name;
    // Another file system may be a network one: it counts one.
    if ((!knowDevice || e.st.st_dev != self.st_dev) && xPathCheck(xFromHostName(child.c_str()), XPATH_TEST_NETWORK))
      continue;
    const int childFd = OpenFolder(dirFd, e.name.c_str());
    if (childFd < 0) continue;
    count += CountEntries(childFd, child, true);
    close(childFd);
  }
  return count;
}

// Extensions to keep, lower-cased, with their dot.
using KeepSet = CHashTable<String>;

bool IsKept(const KeepSet& keep, const std::string& name) {
  if (keep.GetCount() == 0) return false;
  String extension = xPathGetPart(xFromHostName(name.c_str()), XPATH_PART_EXTENSION, nullptr);
  extension.MakeLower();
  return !extension.IsEmpty() && keep.IsFound(extension) != 0;
}

// Deletes the content of the open folder dirFd (see fileRemoveDirectory).
// enterFolders is false on a network path: its folders are then treated as
// files, whose deletion fails. True when nothing failed.
bool CleanFolder(int dirFd, dev_t device, bool recurse, bool enterFolders, const KeepSet& keep) {
  std::vector<FolderEntry> entries;
  bool ok = ListEntries(dirFd, entries);
  for (const FolderEntry& e : entries) {
    const char* name = e.name.c_str();
    if (S_ISDIR(e.st.st_mode) && enterFolders) {
      if (!recurse) continue;
      if (e.st.st_dev != device) {
        // A file system mounted inside the tree is not ours to empty.
        ok = false;
        continue;
      }
      const int childFd = OpenFolder(dirFd, name);
      if (childFd < 0) {
        ok = false;
        continue;
      }
      const bool cleaned = CleanFolder(childFd, device, recurse, enterFolders, keep);
      close(childFd);
      if (!cleaned || unlinkat(dirFd, name, AT_REMOVEDIR) != 0) ok = false;
      continue;
    }
    // Files, links (never followed) and everything else.
    if (IsKept(keep, e.name)) continue;
    if (unlinkat(dirFd, name, 0) != 0) ok = false;
  }
  return ok;
}

// --- current-folder stack ---------------------------------------------------------

struct FolderStack {
  CXCriticalSection lock;
  CXArray<String> folders;
};

std::mutex g_stackCreation;
FolderStack* g_stack = nullptr;

void DeleteFolderStack() {
  std::lock_guard<std::mutex> guard(g_stackCreation);
  delete g_stack;
  g_stack = nullptr;
}

FolderStack* GetFolderStack(bool create) {
  std::lock_guard<std::mutex> guard(g_stackCreation);
  if (g_stack == nullptr && create) {
    g_stack = new FolderStack;
    AddApplicationExitCallback(&DeleteFolderStack, 0);
  }
  return g_stack;
}

// --- temporary names ----------------------------------------------------------------

bool IsPrivateFolderOfUser(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Makes the folders of the relative path below root that do not exist yet,
// private to this user; an existing one must be this user's own folder.
bool MakePrivateParents(const std::string& root, const std::string& relative) {
  std::string current = root;
  size_t start = 0;
  while (start < relative.size()) {
    const size_t slash = relative.find('/', start);
    if (slash == std::string::npos) break;
    const std::string part = relative.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    current += "/" + part;
    if (mkdir(current.c_str(), 0700) == 0) continue;
    if (errno != EEXIST || !IsPrivateFolderOfUser(current)) return false;
  }
  return true;
}

String Numbered(const String& base, int n) {
  if (n == 0) return base;
  String numbered;
  numbered.Format(L"%s%d", static_cast<const wchar_t*>(base), n);
  return numbered;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tests

bool fileDirectoryExists(const String& path, unsigned int* timeOut) {
  return fileGuardedQuery(path, timeOut, [](const String& p) {
    XFILE_STATUS status;
    return xGetFileInfo(p, status) && (status.attributes & XFILE_ATTRIBUTE_FOLDER) != 0;
  });
}

bool fileIsOnNetworkDrive(const String& path) { return xPathCheck(path, XPATH_TEST_NETWORK); }

bool fileIsExecutable(const String& path) { return xPathCheck(path, XPATH_TEST_EXECUTABLE); }

unsigned int fileGetDriveType(const String& path) {
  if (path.IsEmpty()) return FILE_DRIVE_UNKNOWN;
  if (xPathCheck(path, XPATH_TEST_NETWORK)) return FILE_DRIVE_REMOTE;
  const String root = xPathGetPart(path, XPATH_PART_ROOT, nullptr);
  if (!root.IsEmpty() && !IsSeparator(root[0])) return FILE_DRIVE_NO_ROOT;  // a drive letter
  std::string host;
  if (!HostName(path, host)) return FILE_DRIVE_UNKNOWN;
  struct statfs fs;
  while (statfs(host.c_str(), &fs) != 0) {
    const size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) {
      host = ".";
    } else if (slash == 0) {
      if (host == "/") return FILE_DRIVE_UNKNOWN;
      host = "/";
    } else {
      host.resize(slash);
    }
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return FILE_DRIVE_RAMDISK;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return FILE_DRIVE_CDROM;
    default:
      return FILE_DRIVE_FIXED;
  }
}

unsigned long long fileGetSize(const String& path) {
  XFILE_STATUS status;
  if (!xGetFileInfo(path, status)) return ~0ull;
  return status.size < 0 ? 0 : (unsigned long long)status.size;
}

int fileGetFileCount(const String& folder, bool recurse) {
  if (!fileIsDirectory(folder, false)) return 0;
  std::string host;
  if (!HostName(folder, host)) return 0;
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int count =
      CountEntries(fd, host == "/" ? std::string() : host, recurse && !xPathCheck(folder, XPATH_TEST_NETWORK));
  close(fd);
  return count;
}

// ---------------------------------------------------------------------------
// Dates

bool fileGetCreationDate(const String& path, CXTime& time) { return xGetFileTime(time, path, kCreationTime); }

bool fileGetLastWriteDate(const String& path, CXTime& time) { return xGetFileTime(time, path, kLastWriteTime); }

bool fileSetCreationDate(const String& path, const CXTime& time) { return xSetFileTime(time, path, kCreationTime); }

bool fileSetLastWriteDate(const String& path, const CXTime& time) { return xSetFileTime(time, path, kLastWriteTime); }

// ---------------------------------------------------------------------------
// Current folder

String fileGetCurrentDirectory() {
  String folder;
  xGetCurrentDirectory(folder);
  return folder;
}

bool filePushCurrentDirectory(const String& folder, unsigned int* timeOut) {
  FolderStack* stack = GetFolderStack(true);
  CXSingleLock lock(&stack->lock, true);
  stack->folders.Add(fileGetCurrentDirectory());
  // The slow part, reaching the folder, runs under the guard; the change of
  // the process-wide current folder is made here, never by a worker that
  // might finish after the caller gave up.
  if (!fileGuardedQuery(folder, timeOut, [](const String& p) { return xPathCheck(p, XPATH_TEST_EXISTING_FOLDER); }))
    return false;
  return xSetCurrentDirectory(folder);
}

bool filePopCurrentDirectory() {
  FolderStack* stack = GetFolderStack(false);
  if (stack == nullptr) return false;
  CXSingleLock lock(&stack->lock, true);
  const int size = stack->folders.GetSize();
  if (size == 0) return false;
  const String folder = stack->folders[size - 1];
  stack->folders.RemoveAt(size - 1);
  return xSetCurrentDirectory(folder);
}

// ---------------------------------------------------------------------------
// Folders

bool fileCreateDirectory(const String& path, bool withParents) {
  const String folder = WithTrailingSeparator(path);
  if (xPathCheck(folder, XPATH_TEST_ROOT) || xPathCheck(folder, XPATH_TEST_EXISTING_FOLDER)) return true;
  if (!withParents) return xCreateDirectory(folder);

  // The folder and its ancestors, the folder first.
  std::vector<String> chain;
  String current = WithoutTrailingSeparators(folder);
  for (;;) {
    chain.push_back(current);
    const String parent = xPathGetPart(current, XPATH_PART_FOLDER, nullptr);
    if (parent.IsEmpty() || parent == static_cast<const wchar_t*>(current)) break;
    current = parent;
  }
  std::vector<String> created;
  for (auto level = chain.rbegin(); level != chain.rend(); ++level) {
    if (xPathCheck(*level, XPATH_TEST_ROOT) || fileExists(*level)) continue;
    if (xCreateDirectory(*level)) {
      created.push_back(*level);
      continue;
    }
    // Nothing of a half-made chain stays behind.
    for (auto undo = created.rbegin(); undo != created.rend(); ++undo)
      if (fileIsDirectory(*undo, true)) xRemoveDirectory(*undo);
    return false;
  }
  return true;
}

bool fileRemoveDirectory(const String& path, bool recurse, bool withContent, const CXArray<String>* keep) {
  if (!fileIsDirectory(path, true)) return false;
  if (!withContent) return xRemoveDirectory(path);

  KeepSet keepSet;
  if (keep != nullptr) {
    for (int i = 0; i < keep->GetSize(); ++i) {
      String extension = (*keep)[i];
      extension.MakeLower();
      keepSet.Insert(extension);
    }
  }
  std::string host;
  if (!HostName(path, host)) return false;
  // The folder itself must not be a link: its content would be another
  // tree's.
  const int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool cleaned = fstat(fd, &st) == 0;
  if (cleaned) cleaned = CleanFolder(fd, st.st_dev, recurse, !xPathCheck(path, XPATH_TEST_NETWORK), keepSet);
  close(fd);
  return cleaned && xRemoveDirectory(path);
}

String fileGetTmpRoot() {
  String root;
  const char* tmpDir = getenv("TMPDIR");
  const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
  if ((tmpDir == nullptr || tmpDir[0] == 0) && runtimeDir != nullptr && runtimeDir[0] == '/' &&
      IsPrivateFolderOfUser(runtimeDir)) {
    root = xFromHostName(runtimeDir);
  } else if (!xGetTempPath(root)) {
    root.Empty();
  }
  if (root.IsEmpty()) root = fileGetCommonDataPath();
  return WithTrailingSeparator(root);
}

String fileCreateTmpFolder(const String& name, bool create) {
  const String root = fileGetTmpRoot();
  String base = root + name;
  fileRemoveSlashTermination(base);

  if (!create) {
    for (int n = 0; n < kMaxNumberedNames; ++n) {
      const String candidate = Numbered(base, n);
      if (!EntryExists(candidate)) return candidate + L"/";
    }
    return String();
  }
  std::string hostRoot;
  std::string hostName;
  if (!HostName(root, hostRoot) || !HostName(name, hostName)) return String();
  if (!MakePrivateParents(hostRoot == "/" ? std::string() : hostRoot, hostName)) return String();
  // mkdir fails on any existing entry, links included, so the folder is
  // always a new one of ours.
  for (int n = 0; n < kNumberedTmpFolders; ++n) {
    const String candidate = Numbered(base, n);
    std::string host;
    if (!HostName(candidate, host)) return String();
    if (mkdir(host.c_str(), 0700) == 0) return candidate + L"/";
    if (errno != EEXIST) return String();
  }
  // Every numbered name is taken (folders others left behind): a name no
  // one can guess, made as atomically and as privately.
  std::string pattern;
  if (!HostName(base, pattern)) return String();
  pattern += ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return String();
  return xFromHostName(pattern.c_str()) + L"/";
}

String fileCreateTmpName(const String& name) {
  String base = fileGetTmpRoot();
  if (!fileIsDirectory(name, false)) base += xPathGetPart(name, XPATH_PART_LAST_COMPONENT, nullptr);
  return fileCreateUniqueName(base, false, -1);
}

String fileCreateUniqueName(const String& path, bool spaced, int maxNameLength) {
  const String candidate = maxNameLength > 0 ? fileCutName(path, maxNameLength) : path;
  if (!EntryExists(candidate)) return candidate;
  const String stem = xPathGetPart(path, XPATH_PART_WITHOUT_EXTENSION, nullptr);
  const String extension = xPathGetPart(path, XPATH_PART_EXTENSION, nullptr);
  for (int n = 1; n < kMaxNumberedNames; ++n) {
    String numbered;
    numbered.Format(spaced ? L"%s (%d)%s" : L"%s%d%s", static_cast<const wchar_t*>(stem), n,
                    static_cast<const wchar_t*>(extension));
    if (!EntryExists(numbered)) return numbered;
  }
  return String();
}

bool fileConvertToUNCPath(const String& path, String& result) {
  result = path;
  return xPathCheck(path, XPATH_TEST_UNC);
}

bool fileCheckAccess(const String& path, unsigned int flags) {
  std::string host;
  if (!xHostPath(path, host) || host.empty()) return false;
  // Never blocks on a pipe or a device, never becomes a terminal's owner.
  constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int mode = (flags & (FILE_ACCESS_READ | FILE_ACCESS_WRITE)) == (FILE_ACCESS_READ | FILE_ACCESS_WRITE) ? O_RDWR
                   : (flags & FILE_ACCESS_WRITE) != 0                                                         ? O_WRONLY
                                                      : O_RDONLY;
  int fd = -1;
  bool createdHere = false;
  if ((flags & FILE_ACCESS_CREATE) == 0) {
    fd = open(host.c_str(), mode | kOpenFlags);
  } else {
    fd = open(host.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
      createdHere = fd >= 0;
    }
  }
  if (fd < 0) return false;
  struct stat st;
  const bool isFile = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  if (createdHere) {
    // Only the file this test made goes away again.
    struct stat named;
    if (lstat(host.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
      unlink(host.c_str());
  }
  close(fd);
  return isFile;
}

// ---------------------------------------------------------------------------
// Files

bool fileCopy(const String& source, const String& target, bool failIfExists) {
  return xCopyFile(source, target, failIfExists);
}

bool fileDelete(const String& path) { return xDeleteFile(path); }

bool fileRename(const String& oldPath, const String& newPath) { return xMoveFile(oldPath, newPath); }

bool fileAskForReplace(const String& path) {
  String question;
  question.Format(kReplaceQuestionId, static_cast<const wchar_t*>(path));
  return xMessageBox(static_cast<const wchar_t*>(question), kYesNoQuestion, 0) == kAnswerYes;
}

// ---------------------------------------------------------------------------
// CCurrentDir

String CCurrentDir::GetDirectory(String&, DirectoryType type) const {
  String folder;
  m_folders.Find(type, folder);
  return folder;
}

String CCurrentDir::SetDirectory(String& folder, DirectoryType type) {
  String before;
  m_folders.Find(type, before);
  m_folders.Insert(type, folder);
  return before;
}
