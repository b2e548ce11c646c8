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
String SlashTerminated(String path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L"/";
  return path;
}
}  // namespace

CWatchFolder::~CWatchFolder() { RemoveAll(); }

bool CWatchFolder::AddRefreshNotification(const CXTString<wchar_t>& path, bool subtree, DWORD filter) {
  if (!IsDirectory(path)) return false;
  const String folder = SlashTerminated(path);
  for (NotifyDriveInfo* entry : m_watches) {
    if (!fileIsSameDir(entry->path, folder)) continue;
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
    for (DWORD at = 0; returned != 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= returned;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
      if (record->Action != 0) {
        const std::wstring name(record->FileName, record->FileNameLength / sizeof(wchar_t));
        String path = entry->path + String(name.c_str());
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
  m_lock = 1;
  return m_changes;
}

bool CWatchFolder::ReleaseChanges() {
  m_changes.Clear();
  m_lock = 0;
  return false;
}
