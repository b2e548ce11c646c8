// CWatchFolder: watches folders for changes to their entries and collects
// the paths that changed in a set, read by its owner on a timer. Nothing
// runs on another thread: the changes are read when polled.
#pragma once

#include "platform/win32/directory_changes.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// One watched folder.
struct NotifyDriveInfo {
  DirectoryWatch* watch = nullptr;
  CXTString<wchar_t> path;  // ends with "/"
  bool subtree = false;
  DWORD filter = 0;
};

class CWatchFolder {
 public:
  CWatchFolder() = default;
  virtual ~CWatchFolder();
  CWatchFolder(const CWatchFolder&) = delete;
  CWatchFolder& operator=(const CWatchFolder&) = delete;

  // Watches an existing folder; true when it is watched (already or now).
  bool AddRefreshNotification(const CXTString<wchar_t>& path, bool subtree, DWORD filter);
  // Kept for callers; watches are removed with RemoveAll only.
  bool RemoveRefreshNotification(const CXTString<wchar_t>&) { return false; }
  void RemoveAll();
  int GetCount() const { return int(m_watches.size()); }

  // Reads what changed into the change set; false while locked or when
  // nothing was added. Changes that were lost add the watched folder.
  bool CheckRefreshNotification();
  // The change set, with the lock raised to 1.
  CHashTable<CXTString<wchar_t>>& GetChanges();
  // Empties the set and lowers the lock to 0; returns false.
  bool ReleaseChanges();
  void LockRefresh() { ++m_lock; }
  // True when the lock was 1.
  bool UnlockRefresh() { return m_lock > 0 && --m_lock == 0; }

 protected:
  bool RemoveRefreshNotification(int index, bool keepEntry);

  int m_lock = 0;
  std::vector<NotifyDriveInfo*> m_watches;
  CHashTable<CXTString<wchar_t>> m_changes{23};
};
