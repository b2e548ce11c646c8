/*
 * Collects the paths that changed under a list of watched folders and keeps the watches in step
 * with volumes that come and go. CheckRefreshNotification polls the open watches and gathers paths
 * in m_changes; a caller then takes them with GetChanges, which holds off further polling until
 * ReleaseChanges empties the table. OnDeviceChange opens, closes or drops watches as volumes
 * arrive and leave. An entry whose watch is null stays listed but is not polled.
 */
#include "qorltools/controls/watch_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/win32/unicode_units.h"
#include "qorltools/files/file_name_spec.h"

namespace fs = std::filesystem;
using String = CXTString<wchar_t>;

namespace {
// The change buffer of one watch.
constexpr DWORD kChangeBuffer = 4096;

std::string Native(const String& path) { return win32_text::ToUtf8(std::wstring(static_cast<const wchar_t*>(path))); }
bool IsDirectory(const String& path) {
  std::error_code error;
  return !path.IsEmpty() && fs::is_directory(Native(path), error);
}
// The closing slash makes prefix tests stop at a whole name: "/media/usb/" is no prefix of
// "/media/usb2/". An empty path becomes "/".
String SlashTerminated(String path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path;
}
}  // namespace

CWatchFolder::~CWatchFolder() {
  RemoveAll();
  CloseMountWatch(m_mounts);
}

bool CWatchFolder::AddRefreshNotification(const CXTString<wchar_t>& path, bool subtree, DWORD filter) {
  if (!IsDirectory(path)) return false;
  const String folder = SlashTerminated(path);
  for (NotifyDriveInfo* entry : m_watches) {
    if (!fileIsSameDir(entry->path, folder)) continue;
    // A folder already watched keeps its first subtree and filter values; a disarmed entry is
    // reopened with those it stored.
    if (entry->watch != nullptr) return true;
    entry->watch = OpenDirectoryWatch(folder, entry->subtree, entry->filter);
    return entry->watch != nullptr;
  }
  DirectoryWatch* watch = OpenDirectoryWatch(folder, subtree, filter);
  if (watch == nullptr) return false;
  auto* entry = new NotifyDriveInfo;
  entry->watch = watch;
  entry->path = folder;
  entry->subtree = subtree;
  entry->filter = filter;
  m_watches.push_back(entry);
  return true;
}

bool CWatchFolder::RemoveRefreshNotification(int index, bool keepEntry) {
  if (index < 0 || index >= int(m_watches.size())) return false;
  NotifyDriveInfo* entry = m_watches[size_t(index)];
  CloseDirectoryWatch(entry->watch);
  entry->watch = nullptr;
  // A kept entry holds its path and options for a later reopening.
  if (keepEntry) return true;
  delete entry;
  m_watches.erase(m_watches.begin() + index);
  return true;
}

void CWatchFolder::RemoveAll() {
  while (!m_watches.empty()) RemoveRefreshNotification(int(m_watches.size()) - 1, false);
}

bool CWatchFolder::CheckRefreshNotification() {
  if (m_lock != 0) return false;
  bool added = false;
  alignas(FILE_NOTIFY_INFORMATION) unsigned char buffer[kChangeBuffer];
  for (NotifyDriveInfo* entry : m_watches) {
    if (entry->watch == nullptr) continue;
    DWORD returned = 0;
    BOOL lost = FALSE;
    if (!ReadDirectoryChangesW(entry->watch, buffer, sizeof buffer, &returned, &lost)) continue;
    if (lost) {
      // Changes were dropped: the whole watched folder is looked at again.
      added |= m_changes.Insert(entry->path);
      continue;
    }
    // Offsets count from the current record: with 32 in the first NextEntryOffset the second
    // record is read at byte 32, and 0 ends the chain.
    for (DWORD at = 0; returned != 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= returned;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
      if (record->Action != 0) {
        // FileNameLength counts bytes, and the name has no terminating null.
        const std::wstring name(record->FileName, record->FileNameLength / sizeof(wchar_t));
        String path = entry->path + String(name.c_str());
        // A removed name can no longer be looked up on disk, so it gets the slash whether it was a
        // file or a folder.
        if (record->Action == FILE_ACTION_REMOVED || IsDirectory(path)) path = SlashTerminated(path);
        added |= m_changes.Insert(path);
      }
      if (record->NextEntryOffset == 0) break;
      at += record->NextEntryOffset;
    }
  }
  return added;
}

CHashTable<CXTString<wchar_t>>& CWatchFolder::GetChanges() {
  // A plain set, not a count: one ReleaseChanges lifts it however often this was called.
  m_lock = 1;
  return m_changes;
}

bool CWatchFolder::ReleaseChanges() {
  m_changes.Clear();
  m_lock = 0;
  return false;
}

void CWatchFolder::EnableDriveInsertionNotification(bool subtree, DWORD filter) {
  m_driveInsertion = true;
  m_insertSubtree = subtree;
  m_insertFilter = filter;
  // The mount table read now is what later polls compare with.
  if (m_mounts == nullptr) m_mounts = OpenMountWatch();
}

void CWatchFolder::SetNotifyWindow(HWND window) {
  if (m_notifyWindow == nullptr) m_notifyWindow = window;
}

int CWatchFolder::CheckDeviceChanges() {
  if (m_mounts == nullptr) m_mounts = OpenMountWatch();
  return SendMountChanges(m_mounts, m_notifyWindow);
}

// The result is a set of bits: 1 for a handled event, joined by 4 for an arrival (5), 8 for a
// finished removal (9) or 16 for a removal query (17). Anything but a volume gives 0.
unsigned int CWatchFolder::OnDeviceChange(WPARAM event, LPARAM data) {
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_VOLUME) return 0;
  const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
  if (volume->dbcv_path == nullptr) return 0;
  const String root = SlashTerminated(String(volume->dbcv_path));
  m_lastDevicePath = root;
  if (event == DBT_DEVICEARRIVAL) {
    if (m_driveInsertion) AddRefreshNotification(root, m_insertSubtree, m_insertFilter);
    return 1 | 4;
  }
  if (event == DBT_DEVICEQUERYREMOVE || event == DBT_DEVICEREMOVECOMPLETE) {
    // The watches on the volume stop: after a removal query they stay
    // listed, to be armed again when the removal fails.
    const bool keep = event == DBT_DEVICEQUERYREMOVE;
    const std::wstring prefix(static_cast<const wchar_t*>(root));
    // Runs backwards because a removal may erase the entry and shift those behind it.
    for (int i = int(m_watches.size()) - 1; i >= 0; --i) {
      const std::wstring path(static_cast<const wchar_t*>(m_watches[size_t(i)]->path));
      if (path.compare(0, prefix.size(), prefix) == 0) RemoveRefreshNotification(i, keep);
    }
    return keep ? (1 | 0x10) : (1 | 8);
  }
  if (event == DBT_DEVICEQUERYREMOVEFAILED) {
    // AddRefreshNotification finds the listed entry by its path and reopens it in place, so the
    // list does not grow under this loop.
    for (NotifyDriveInfo* entry : m_watches)
      if (entry->watch == nullptr) AddRefreshNotification(entry->path, entry->subtree, entry->filter);
    return 1;
  }
  return 0;
}
