// The registry's hives in memory, their files, and the handles on their keys.
#include "platform/win32/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/registry_text.h"
#include "platform/win32/unicode_units.h"

using win32_registry::RegKey;
using win32_registry::RegValue;

// A handle: the hive, the names from the hive's root to the key, how many
// of them lead to a view's root (HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG),
// and the rights it was opened with.
struct KeyRef {
  // Index into Store::hives and kRootNames. It stays -1 until Predefined sets it, so a KeyRef may
  // index the hives only after Lookup has succeeded.
  int hive = -1;
  // Names are kept instead of a pointer to the RegKey because Load replaces the whole tree, which
  // would leave such a pointer dangling. Each call walks the names again, so a handle finds its
  // key again when the key was deleted and later created under the same name.
  std::vector<std::wstring> path;
  // For example, a handle on ".txt" below HKEY_CLASSES_ROOT has the path Software, Classes, .txt
  // and fixed 2. Find may create the first two, and DeleteKey refuses to go that high.
  size_t fixed = 0;
  REGSAM access = 0;
};

// Defined outside the unnamed namespace because the header declares this type for HKEY; callers
// see only the pointer.
struct HKEY__ : KeyRef {};

namespace {

// The values index both Store::hives and kRootNames, so the three must keep the same order.
enum : int { kUserHive = 0, kMachineHive = 1, kHiveCount = 2 };

// The root name that ParseHiveText and FormatHiveText are given for each hive; both must get the
// same one, or a saved hive would not match what Load asks for.
const wchar_t* const kRootNames[kHiveCount] = {L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE"};

// Tells whether a hive file is still the one that was read, without reading it. Save puts a new
// file in place at each write, so device and inode are compared along with size and time.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};

  static FileIdentity Of(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
  }
  // Two missing files are equal whatever their other fields hold, so a hive without a file is not
  // loaded again at each call.
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && (!exists || (device == o.device && inode == o.inode && size == o.size &&
                                              modified.tv_sec == o.modified.tv_sec &&
                                              modified.tv_nsec == o.modified.tv_nsec));
  }
};

// One hive as last read. When failure is not 0, root must not be used; Refresh hands the failure
// to ReadKey and ChangeKey, which stop there.
struct HiveState {
  std::string path;       // the file the tree was read from
  FileIdentity identity;  // of that file when it was read
  bool current = false;   // false: read the file again at the next call
  DWORD failure = 0;      // why the file could not be read, 0 when it could
  RegKey root;
};

// The state shared by the whole process. lock guards both the hives and the set of open handles,
// and is held for the full length of an operation.
struct Store {
  std::mutex lock;
  HiveState hives[kHiveCount];
  std::unordered_set<HKEY__*> handles;
};

// Never destroyed, so that handles closed during static destruction find it.
Store& TheStore() {
  // A local static is initialised once even when several threads arrive together, and on first
  // use, so calls made during static initialisation find a complete store.
  static Store* store = new Store;
  return *store;
}

// --- hive files ----------------------------------------------------------------

std::string Variable(const char* name) {
  // Only an absolute path counts: a variable that is empty or holds something like "conf/reg" is
  // treated as unset, and the hive does not depend on the current folder.
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Worked out again at each call. With XDG_CONFIG_HOME=/tmp/t the user hive is
// /tmp/t/Kelvane/user.reg. For the machine hive the variable naming the file itself wins over the
// one naming its folder.
std::string HivePath(int hive) {
  if (hive == kUserHive) {
    std::string base = Variable("XDG_CONFIG_HOME");
    if (base.empty()) {
      const char* home = std::getenv("HOME");
      base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/Kelvane/user.reg";
  }
  std::string file = Variable("TESSARIN_MACHINE_REGISTRY");
  if (!file.empty()) return file;
  std::string folder = Variable("TESSARIN_COMMON_DIR");
  if (folder.empty()) folder = "/var/lib/kelvane";
  return folder + "/machine.reg";
}

// The user's hive is private to its owner, while the machine's can be read by every user and
// written by its owner. The lock file gets the same mode.
mode_t HiveMode(int hive) { return hive == kUserHive ? 0600 : 0644; }

// Creates the folders above file but not file itself: "/a/b/user.reg.lock" gives "/a" and then
// "/a/b". The search starts at 1 to skip the root's slash. On false, errno tells the reason, which
// WriterLock reads.
bool CreateFolders(const std::string& file, mode_t mode) {
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    const std::string folder = file.substr(0, slash);
    if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Replaces all of state. The fields are reset first, so that each early way out leaves a
// consistent result and nothing of the previous tree survives a failed read.
void Load(HiveState& state, int hive, const std::string& path) {
  state.path = path;
  state.current = true;
  state.failure = 0;
  state.identity = FileIdentity();
  state.root = RegKey();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file or folder is an empty hive and no failure, which lets the first change create
    // it. Other errors, such as a denied permission, must be reported, or a later Save would
    // replace a hive that was never read.
    if (errno != ENOENT && errno != ENOTDIR) state.failure = ErrorCodeFromErrno(errno);
    return;
  }
  struct stat st;
  std::string bytes;
  if (fstat(fd, &st) != 0) {
    state.failure = ErrorCodeFromErrno(errno);
  } else if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > win32_registry::kMaxHiveFileSize) {
    // The identity is left unset here, so it differs from that of the existing file and the next
    // Refresh tries again.
    state.failure = ERROR_REGISTRY_CORRUPT;
  } else {
    // Taken from the open descriptor and not from the path, so it belongs to the very bytes read
    // below. If a writer renames a new file into place meanwhile, the next Refresh sees the
    // difference.
    state.identity = FileIdentity::Of(st);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = read(fd, &bytes[done], bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A read of 0 means the file became shorter after fstat; the check on done below turns that
      // into ERROR_CANTREAD.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done != bytes.size()) {
      state.failure = ERROR_CANTREAD;
    } else if (!win32_registry::ParseHiveText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                              kRootNames[hive], state.root)) {
      // The identity is already set, so this failure is remembered and the same file is not parsed
      // again at each call; a changed file is.
      state.failure = ERROR_REGISTRY_CORRUPT;
    }
  }
  close(fd);
}

// Brings the hive in memory up to its file; the reason the file cannot
// serve, or 0.
DWORD Refresh(HiveState& state, int hive) {
  const std::string path = HivePath(hive);
  struct stat st;
  // A stat that fails for whatever reason counts as a missing file.
  const FileIdentity now = stat(path.c_str(), &st) == 0 ? FileIdentity::Of(st) : FileIdentity();
  // The path is compared too, since the environment variables may point to another hive between
  // two calls.
  if (!state.current || path != state.path || !(now == state.identity)) Load(state, hive, path);
  return state.failure;
}

// The exclusive lock of a hive's writers, on a file beside the hive.
class WriterLock {
 public:
  // A constructor that stops early leaves its reason in m_error, so the caller must ask Error()
  // before relying on the lock.
  WriterLock(const std::string& hivePath, int hive) {
    // The lock cannot be on the hive's own file: Save replaces that file, and a process waiting on
    // the old one would then hold a lock that the next writer does not see.
    const std::string path = hivePath + ".lock";
    if (!CreateFolders(path, hive == kUserHive ? 0700 : 0755)) {
      m_error = ErrorCodeFromErrno(errno);
      return;
    }
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, HiveMode(hive));
    if (m_fd < 0) {
      m_error = ErrorCodeFromErrno(errno);
      return;
    }
    // Waits until other writers are done. A signal only interrupts the wait, so it is taken up
    // again; after another error the destructor still closes the descriptor.
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      m_error = ErrorCodeFromErrno(errno);
      return;
    }
  }
  ~WriterLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  DWORD Error() const { return m_error; }

 private:
  int m_fd = -1;
  DWORD m_error = 0;
};

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. False means
// that part of the data may have been written.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the hive to a temporary file and puts it in place of the hive's
// file. Called with the writer lock held.
DWORD Save(HiveState& state, int hive) {
  const std::string bytes = win32_registry::FormatHiveText(state.root, kRootNames[hive]);
  // The same limit that Load applies, so that a hive too large to be read back is never put in
  // place.
  if (bytes.size() > win32_registry::kMaxHiveFileSize) return ERROR_CANTWRITE;
  // The temporary file lies in the hive's own folder because rename replaces a file in one step
  // only within one file system. mkostemp writes the chosen name into temp, which the later rename
  // and unlink use.
  std::string temp = state.path + ".XXXXXX";
  const int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return ErrorCodeFromErrno(errno);
  // The data must reach the disk before the rename, or a crash could leave the hive's name on an
  // incomplete file. fchmod is needed because mkostemp creates files for their owner alone.
  bool ok = WriteAll(fd, bytes) && fchmod(fd, HiveMode(hive)) == 0 && fsync(fd) == 0;
  int error = errno;
  // The descriptor is closed whatever happened, but its error counts only when nothing failed
  // before, so that the first reason is the one reported.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), state.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // The hive's file has not been replaced at this point; only the temporary file has to go.
    unlink(temp.c_str());
    return ErrorCodeFromErrno(error != 0 ? error : EIO);
  }
  struct stat st;
  // Records the file just written as the one in memory, so that the next Refresh does not read
  // back this process's own change.
  state.identity = stat(state.path.c_str(), &st) == 0 ? FileIdentity::Of(st) : FileIdentity();
  return 0;
}

// --- keys --------------------------------------------------------------------

bool Predefined(HKEY key, KeyRef& ref) {
  // ref is reset even when the result is false, so a caller must fill it itself in that case, as
  // Lookup does.
  ref = KeyRef();
  ref.access = KEY_ALL_ACCESS;
  if (key == HKEY_CURRENT_USER) {
    ref.hive = kUserHive;
  } else if (key == HKEY_LOCAL_MACHINE) {
    ref.hive = kMachineHive;
  } else if (key == HKEY_CLASSES_ROOT) {
    ref.hive = kMachineHive;
    ref.path = {L"Software", L"Classes"};
  } else if (key == HKEY_CURRENT_CONFIG) {
    ref.hive = kMachineHive;
    ref.path = {L"System", L"CurrentControlSet", L"Hardware Profiles", L"Current"};
  } else {
    return false;
  }
  // Only the views have names here: 2 for HKEY_CLASSES_ROOT, 4 for HKEY_CURRENT_CONFIG, and 0 for
  // the two hive roots.
  ref.fixed = ref.path.size();
  return true;
}

// Covers the whole range of predefined values, including HKEY_USERS and HKEY_DYN_DATA, which
// Predefined does not accept. Such values are numbers and must never be dereferenced or deleted as
// handles.
bool IsPredefined(HKEY key) {
  const auto value = reinterpret_cast<ULONG_PTR>(key);
  return value >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) &&
         value <= reinterpret_cast<ULONG_PTR>(HKEY_DYN_DATA);
}

// The key of a handle, with the rights an operation needs.
DWORD Lookup(Store& store, HKEY key, REGSAM needed, KeyRef& ref) {
  if (!Predefined(key, ref)) {
    // The pointer is looked up in the set before it is dereferenced, so a closed handle is refused
    // without touching its memory.
    if (IsPredefined(key) || store.handles.count(key) == 0) return ERROR_INVALID_HANDLE;
    ref = *key;
  }
  // All the needed bits must be there: a handle opened with KEY_READ (0x20019) lacks KEY_SET_VALUE
  // (0x0002) and is denied. With needed 0 any open handle passes.
  return (ref.access & needed) == needed ? 0 : ERROR_ACCESS_DENIED;
}

// One empty key shared by all hives, so nothing may be added to it. Find drops the const only to
// fit its return type; ReadKey, the one caller that can receive this key, takes it as const again.
const RegKey& EmptyKey() {
  static const RegKey* empty = new RegKey;
  return *empty;
}

// The key of ref; null when it was deleted. The keys leading to a view's
// root read as empty while missing and are created for a change.
RegKey* Find(RegKey& root, const KeyRef& ref, bool forChange) {
  RegKey* key = &root;
  for (size_t i = 0; i < ref.path.size(); ++i) {
    RegKey* next = key->FindSubKey(ref.path[i]);
    if (next == nullptr && i < ref.fixed) {
      if (!forChange) return const_cast<RegKey*>(&EmptyKey());
      // Reached only for a change, so reading a view never alters the tree.
      next = key->AddSubKey(ref.path[i], nullptr);
    }
    if (next == nullptr) return nullptr;
    key = next;
  }
  return key;
}

// Splits lpSubKey at "\"; a final "\" is allowed. False for an empty name
// elsewhere.
bool SplitSubKey(const wchar_t* subKey, std::vector<std::wstring>& names) {
  // An empty result means the key of the handle itself. "A\B" and "A\B\" both give A and B, while
  // "\A", "A\\B" and a lone "\" are refused for their empty name.
  names.clear();
  if (subKey == nullptr || *subKey == L'\0') return true;
  std::wstring text(subKey);
  if (text.back() == L'\\') text.pop_back();
  size_t start = 0;
  for (;;) {
    const size_t slash = text.find(L'\\', start);
    names.push_back(text.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start));
    if (names.back().empty()) return false;
    if (slash == std::wstring::npos) return true;
    start = slash + 1;
  }
}

// Call with store.lock held. The handle belongs to the set until RegCloseKey takes it out and
// deletes it.
HKEY NewHandle(Store& store, const KeyRef& ref) {
  HKEY__* handle = new HKEY__;
  static_cast<KeyRef&>(*handle) = ref;
  store.handles.insert(handle);
  return handle;
}

std::wstring NameOf(const wchar_t* name) { return name != nullptr ? std::wstring(name) : std::wstring(); }

// The types whose data is converted between wchar_t and UTF-16; the others are kept byte for byte.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Data as the hive keeps it, from what a caller gives, and back.
std::vector<uint8_t> ToStored(DWORD type, const BYTE* data, DWORD size) {
  if (data == nullptr || size == 0) return {};
  if (!IsText(type)) return std::vector<uint8_t>(data, data + size);
  // Bytes beyond the last whole wchar_t are dropped. Where wchar_t has 4 bytes, "Hi" with its
  // terminator comes in as 12 bytes and is stored as 6.
  std::wstring text(size / sizeof(wchar_t), L'\0');
  // Copied instead of cast, because the caller's bytes need not be aligned for wchar_t.
  std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  const std::u16string units = win32_text::ToUtf16(text.data(), text.size());
  std::vector<uint8_t> stored;
  stored.reserve(2 * units.size());
  for (char16_t u : units) {
    // Low byte first whatever the machine's byte order; FromStored puts the pairs together the
    // same way.
    stored.push_back(static_cast<uint8_t>(u & 0xFF));
    stored.push_back(static_cast<uint8_t>(u >> 8));
  }
  return stored;
}

// The reverse of ToStored. The result's size, not that of value.data, is what callers are told, as
// the two differ for text.
std::vector<uint8_t> FromStored(const RegValue& value) {
  if (!IsText(value.type)) return value.data;
  std::u16string units(value.data.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
  const std::wstring text = win32_text::FromUtf16(units.data(), units.size());
  std::vector<uint8_t> bytes(text.size() * sizeof(wchar_t));
  if (!bytes.empty()) std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

// Hands out data as RegQueryValueEx does.
LSTATUS CopyData(const RegValue& value, DWORD* type, BYTE* data, DWORD* size) {
  if (type != nullptr) *type = value.type;
  const std::vector<uint8_t> bytes = FromStored(value);
  const DWORD needed = static_cast<DWORD>(bytes.size());
  // A question for the size alone, which succeeds; size may be null here if only the type is
  // wanted.
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  // size is not null here: RegQueryValueEx and RegEnumValue refuse data without size before they
  // come this far.
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed > 0) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::wstring& text, wchar_t* name, DWORD* nameSize) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  // The terminator needs room as well: "Run" fits from *nameSize 4 on, and 3 gives ERROR_MORE_DATA
  // with *nameSize unchanged. On success *nameSize becomes 3.
  if (*nameSize <= text.size()) return ERROR_MORE_DATA;
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  *nameSize = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

// Runs a reading operation on the key of handle key.
template <class Operation>
LSTATUS ReadKey(HKEY key, REGSAM needed, Operation operation) {
  Store& store = TheStore();
  // Held until operation returns, because found points into a tree that another thread's Refresh
  // could replace. For the same reason an operation must not call a registry function, which would
  // lock again.
  std::lock_guard<std::mutex> guard(store.lock);
  KeyRef ref;
  if (DWORD error = Lookup(store, key, needed, ref)) return static_cast<LSTATUS>(error);
  HiveState& hive = store.hives[ref.hive];
  // Must come before Find, since it may replace the tree. No file lock is needed for reading, as
  // Save swaps in whole files.
  if (DWORD error = Refresh(hive, ref.hive)) return static_cast<LSTATUS>(error);
  const RegKey* found = Find(hive.root, ref, false);
  if (found == nullptr) return ERROR_KEY_DELETED;
  return operation(store, ref, *found);
}

// Runs a changing operation on the key of handle key, under the writer lock
// and on the hive as its file now holds it; operation sets changed when the
// hive must be written.
template <class Operation>
LSTATUS ChangeKey(HKEY key, REGSAM needed, Operation operation) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  KeyRef ref;
  if (DWORD error = Lookup(store, key, needed, ref)) return static_cast<LSTATUS>(error);
  HiveState& hive = store.hives[ref.hive];
  // Taken before Refresh, so that no other writer can change the file between reading it and Save.
  // While it waits, store.lock is held and other threads' registry calls wait too.
  const WriterLock writer(HivePath(ref.hive), ref.hive);
  if (writer.Error() != 0) return static_cast<LSTATUS>(writer.Error());
  if (DWORD error = Refresh(hive, ref.hive)) return static_cast<LSTATUS>(error);
  RegKey* found = Find(hive.root, ref, true);
  if (found == nullptr) return ERROR_KEY_DELETED;
  bool changed = false;
  const LSTATUS result = operation(store, ref, *found, changed);
  // The tree is not read again after a failed operation, so an operation must make its checks
  // before it changes anything.
  if (result != ERROR_SUCCESS || !changed) return result;
  const DWORD saved = Save(hive, ref.hive);
  // On failure the file still holds the hive as it was: read it again.
  if (saved != 0) hive.current = false;
  return static_cast<LSTATUS>(saved);
}

LSTATUS DeleteKey(HKEY key, const wchar_t* subKey, bool withSubKeys) {
  std::vector<std::wstring> names;
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  if (!SplitSubKey(subKey, names)) return ERROR_BAD_PATHNAME;
  // Needs no right on the handle. The key that ChangeKey found goes unused, because removal works
  // from the parent, which is searched for below.
  return ChangeKey(key, 0, [&](Store& store, const KeyRef& ref, RegKey&, bool& changed) -> LSTATUS {
    KeyRef target = ref;
    target.path.insert(target.path.end(), names.begin(), names.end());
    // Refuses a hive's root (0 names, fixed 0) and a view's own key (2 names, fixed 2 for
    // HKEY_CLASSES_ROOT); ".txt" below that view has 3 names and passes.
    if (target.path.size() <= target.fixed) return ERROR_ACCESS_DENIED;
    // A copy, since pop_back destroys the string in the path that is then used to find the parent.
    const std::wstring last = target.path.back();
    target.path.pop_back();
    RegKey* parent = Find(store.hives[ref.hive].root, target, true);
    RegKey* victim = parent != nullptr ? parent->FindSubKey(last) : nullptr;
    if (victim == nullptr) return names.empty() ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    if (!withSubKeys && !victim->subKeys.empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubKey(last);
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

LSTATUS RegOpenKeyEx(HKEY key, const wchar_t* subKey, DWORD options, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options != 0) return ERROR_INVALID_PARAMETER;
  std::vector<std::wstring> names;
  if (!SplitSubKey(subKey, names)) return ERROR_BAD_PATHNAME;
  // Opening asks for no right on the base handle, and the mask wanted is stored as given; Lookup
  // checks it when the new handle is used.
  return ReadKey(key, 0, [&](Store& store, const KeyRef& ref, const RegKey& base) -> LSTATUS {
    // Copying ref carries hive and fixed along, so a handle opened below a view still knows where
    // the view starts.
    KeyRef opened = ref;
    opened.access = access;
    const RegKey* at = &base;
    for (const std::wstring& name : names) {
      at = at->FindSubKey(name);
      if (at == nullptr) return ERROR_FILE_NOT_FOUND;
      // Keeps the spelling of the hive and not the caller's, as names match without case.
      opened.path.push_back(at->name);
    }
    *result = NewHandle(store, opened);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCreateKeyEx(HKEY key, const wchar_t* subKey, DWORD, wchar_t*, DWORD options, REGSAM access, const void*,
                       PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  std::vector<std::wstring> names;
  if (!SplitSubKey(subKey, names)) return ERROR_BAD_PATHNAME;
  // All names are checked before anything is opened or created, so a bad last name does not leave
  // its parents behind.
  for (const std::wstring& name : names)
    if (!win32_registry::IsValidKeyName(name)) return ERROR_INVALID_PARAMETER;

  // An existing key opens without writing, so that it opens in a hive the
  // caller may not write.
  const LSTATUS opened = RegOpenKeyEx(key, subKey, 0, access, result);
  if (opened == ERROR_SUCCESS) {
    if (disposition != nullptr) *disposition = REG_OPENED_EXISTING_KEY;
    return opened;
  }
  // Only a missing key leads to creation; a bad handle, a deleted base key or an unreadable hive
  // is returned as it is.
  if (opened != ERROR_FILE_NOT_FOUND) return opened;
  return ChangeKey(key, KEY_CREATE_SUB_KEY, [&](Store& store, const KeyRef& ref, RegKey& base, bool& changed) -> LSTATUS {
    KeyRef made = ref;
    made.access = access;
    // The depth counts from the hive's root, so the names of a view and of the base key are part
    // of it.
    if (made.path.size() + names.size() > win32_registry::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    RegKey* at = &base;
    for (const std::wstring& name : names) {
      bool created = false;
      at = at->AddSubKey(name, &created);
      // True as soon as one level is new: for "A\B" with A present and B missing it becomes true
      // at B. It stays false when another process created the key after the attempt to open it,
      // and then nothing is written.
      changed = changed || created;
      made.path.push_back(at->name);
    }
    if (disposition != nullptr) *disposition = changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(store, made);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY key) {
  KeyRef ignored;
  if (Predefined(key, ignored)) return ERROR_SUCCESS;
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  // Erasing from the set comes first and decides: a second close of the same handle finds nothing
  // and does not reach the delete.
  if (IsPredefined(key) || store.handles.erase(key) == 0) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  // The check on size is what lets CopyData read *size without a test of its own.
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
  const std::wstring valueName = NameOf(name);
  return ReadKey(key, KEY_QUERY_VALUE, [&](Store&, const KeyRef&, const RegKey& at) -> LSTATUS {
    const RegValue* value = at.FindValue(valueName);
    return value != nullptr ? CopyData(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegSetValueEx(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (reserved != 0 || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
  RegValue value;
  value.name = NameOf(name);
  value.type = type;
  // The limit applies to the caller's bytes, before text is converted. Refusing here avoids taking
  // the writer lock for a call that cannot succeed.
  if (!win32_registry::IsValidValueName(value.name) || size > win32_registry::kMaxValueSize)
    return ERROR_INVALID_PARAMETER;
  value.data = ToStored(type, data, size);
  return ChangeKey(key, KEY_SET_VALUE, [&](Store&, const KeyRef&, RegKey& at, bool& changed) -> LSTATUS {
    // value may be moved from because ChangeKey runs the operation at most once.
    at.SetValue(std::move(value));
    // Set even when the value already held the same data, so each successful call writes the hive.
    changed = true;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValue(HKEY key, const wchar_t* name) {
  const std::wstring valueName = NameOf(name);
  return ChangeKey(key, KEY_SET_VALUE, [&](Store&, const KeyRef&, RegKey& at, bool& changed) -> LSTATUS {
    // A value that was not there leaves changed false, and the file is not written.
    changed = at.RemoveValue(valueName);
    return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteKey(HKEY key, const wchar_t* subKey) { return DeleteKey(key, subKey, false); }

LSTATUS SHDeleteKey(HKEY key, const wchar_t* subKey) { return DeleteKey(key, subKey, true); }

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, wchar_t* name, DWORD* nameSize, DWORD* reserved, wchar_t* className,
                     DWORD* classSize, FILETIME* lastWriteTime) {
  if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](Store&, const KeyRef&, const RegKey& at) -> LSTATUS {
    // The index counts in the tree as it is at this call, so keys added or deleted between two
    // calls shift those after them.
    if (index >= at.subKeys.size()) return ERROR_NO_MORE_ITEMS;
    const LSTATUS copied = CopyName(at.subKeys[index]->name, name, nameSize);
    if (copied != ERROR_SUCCESS) return copied;
    if (className != nullptr && classSize != nullptr && *classSize > 0) className[0] = L'\0';
    if (classSize != nullptr) *classSize = 0;
    if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValue(HKEY key, DWORD index, wchar_t* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize) {
  if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, KEY_QUERY_VALUE, [&](Store&, const KeyRef&, const RegKey& at) -> LSTATUS {
    if (index >= at.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& value = at.values[index];
    // The name is handed out before the data. When CopyData then gives ERROR_MORE_DATA, *nameSize
    // already holds the name's length and must be set to the room again before another try.
    const LSTATUS copied = CopyName(value.name, name, nameSize);
    if (copied != ERROR_SUCCESS) return copied;
    return CopyData(value, type, data, dataSize);
  });
}

LSTATUS RegQueryInfoKey(HKEY key, wchar_t* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, FILETIME* lastWriteTime) {
  if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
  return ReadKey(key, KEY_QUERY_VALUE, [&](Store&, const KeyRef&, const RegKey& at) -> LSTATUS {
    DWORD longestKey = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    // Lengths leave out the terminator, so a caller needs room for one character more than the
    // number returned. A key without sub-keys gives 0.
    for (const auto& sub : at.subKeys) longestKey = std::max(longestKey, static_cast<DWORD>(sub->name.size()));
    for (const RegValue& value : at.values) {
      longestName = std::max(longestName, static_cast<DWORD>(value.name.size()));
      // Measured after conversion, so that it agrees with the size RegQueryValueEx reports: where
      // wchar_t has 4 bytes, text stored in 6 bytes may count as 12.
      longestData = std::max(longestData, static_cast<DWORD>(FromStored(value).size()));
    }
    if (className != nullptr && classSize != nullptr && *classSize > 0) className[0] = L'\0';
    if (classSize != nullptr) *classSize = 0;
    if (subKeys != nullptr) *subKeys = static_cast<DWORD>(at.subKeys.size());
    if (maxSubKeyLength != nullptr) *maxSubKeyLength = longestKey;
    if (maxClassLength != nullptr) *maxClassLength = 0;
    if (values != nullptr) *values = static_cast<DWORD>(at.values.size());
    if (maxValueNameLength != nullptr) *maxValueNameLength = longestName;
    if (maxValueLength != nullptr) *maxValueLength = longestData;
    if (securityDescriptor != nullptr) *securityDescriptor = 0;
    if (lastWriteTime != nullptr) *lastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
  });
}
