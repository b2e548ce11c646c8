// Device arrival and removal, over the mount table: a volume that is
// mounted arrives, one that is unmounted is removed. The kernel flags a
// change of /proc/self/mountinfo on an open descriptor as a priority event,
// so a watch costs one poll when nothing changed. The owner polls (on a
// timer); each change it finds goes to the notify window as WM_DEVICECHANGE
// with a volume record that names the mount point, as Windows sends the
// arrival and removal of a drive.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/user_types.h"

inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr WPARAM DBT_DEVICEQUERYREMOVEFAILED = 0x8002;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr WPARAM DBT_CUSTOMEVENT = 0x8006;
inline constexpr DWORD DBT_DEVTYP_VOLUME = 2;
inline constexpr DWORD DBT_DEVTYP_HANDLE = 6;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

// A volume's record. Linux has no drive letters: the unit mask is 0 and the
// mount point (ending with '/') is named in dbcv_path.
struct DEV_BROADCAST_VOLUME {
  DWORD dbcv_size;
  DWORD dbcv_devicetype;
  DWORD dbcv_reserved;
  DWORD dbcv_unitmask;
  WORD dbcv_flags;
  const wchar_t* dbcv_path;
};

struct MountWatch;

// Reads the mount table once; null when it cannot be read.
MountWatch* OpenMountWatch();
void CloseMountWatch(MountWatch* watch);
// The mount points mounted and unmounted since the last call (or the
// opening), each ending with '/'; false when nothing changed.
bool PollMountChanges(MountWatch* watch, std::vector<std::wstring>* mounted, std::vector<std::wstring>* unmounted);
// Polls, and sends hwnd a WM_DEVICECHANGE for each change found
// (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE with a volume record);
// the number of messages sent.
int SendMountChanges(MountWatch* watch, HWND hwnd);
// Whether a mount point is where removable media are mounted (below
// /media or /run/media).
bool IsRemovableMountPoint(const std::wstring& point);
