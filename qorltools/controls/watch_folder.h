// CWatchFolder: watches folders for changes to their entries and collects
// the paths that changed in a set, read by its owner on a timer. Nothing
// runs on another thread: the changes are read when polled.
#pragma once

#include "platform/win32/device_changes.h"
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

  // ---- Devices: volumes mounted and unmounted ----
  // Volumes that arrive from now on are watched from their root, with
  // these subtree flag and filter.
  void EnableDriveInsertionNotification(bool subtree, DWORD filter);
  // The window that receives WM_DEVICECHANGE; only when none is set.
  void SetNotifyWindow(HWND window);
  HWND GetNotifyWindow() const { return m_notifyWindow; }
  // Polls the mount table and sends the notify window a WM_DEVICECHANGE
  // for each volume mounted or unmounted since the last poll; the number
  // sent.
  int CheckDeviceChanges();
  // A WM_DEVICECHANGE: result bits 1 handled, 4 arrival, 8 removal, 0x10
  // removal query (0: not a volume this watcher handles). An arriving
  // volume's root is watched when drive insertion is enabled; the watches
  // on a removed volume go.
  unsigned int OnDeviceChange(WPARAM event, LPARAM data);
  // The mount point named by the last device event.
  const CXTString<wchar_t>& GetLastDevicePath() const { return m_lastDevicePath; }

 protected:
  bool RemoveRefreshNotification(int index, bool keepEntry);

  int m_lock = 0;
  bool m_driveInsertion = false;
  bool m_insertSubtree = false;
  DWORD m_insertFilter = 0;
  CXTString<wchar_t> m_lastDevicePath;
  HWND m_notifyWindow = nullptr;
  MountWatch* m_mounts = nullptr;
  std::vector<NotifyDriveInfo*> m_watches;
  CHashTable<CXTString<wchar_t>> m_changes{23};
};
