/*
 * Finds mounted and unmounted volumes by comparing successive snapshots of the process's mount
 * table. A MountWatch holds an open descriptor that signals changes and the sorted mount points
 * last seen. PollMountChanges tests the descriptor, reads the table anew and replaces the
 * snapshot, and SendMountChanges turns the differences into WM_DEVICECHANGE messages, arrivals
 * first.
 */
#include "platform/win32/device_changes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win32/unicode_units.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"

struct MountWatch {
  int descriptor = -1;
  std::vector<std::string> points;  // sorted
};

namespace {

// A field of mountinfo with its octal escapes (\040 for a space) undone.
std::string Unescape(const char* field) {
  std::string out;
  for (size_t i = 0; field[i] != '\0'; ++i) {
    // The tests stop at the first mismatch, so a backslash near the end never leads past the
    // terminating NUL.
    if (field[i] == '\\' && field[i + 1] >= '0' && field[i + 1] <= '7' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a space.
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

// The mount points of the table, sorted, each ending with '/'.
std::vector<std::string> ReadPoints() {
  std::vector<std::string> points;
  FILE* table = fopen("/proc/self/mountinfo", "re");
  if (table == nullptr) return points;
  char line[8192];
  while (fgets(line, sizeof line, table) != nullptr) {
    // ID, parent ID, major:minor, root, mount point, ...
    char point[4096];
    // Skips four fields and reads at most 4095 characters, leaving room for the NUL in point.
    if (sscanf(line, "%*s %*s %*s %*s %4095s", point) != 1) continue;
    std::string p = Unescape(point);
    if (p.empty() || p.back() != '/') p += '/';
    points.push_back(std::move(p));
  }
  fclose(table);
  std::sort(points.begin(), points.end());
  // Several mounts on one point count once, so removing one of them is no change while another
  // remains. The sorted order is also what set_difference needs.
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

}  // namespace

MountWatch* OpenMountWatch() {
  // Opened before the first snapshot, so that a change made during the reading is still signalled;
  // at worst the next poll finds no difference.
  const int descriptor = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  auto* watch = new MountWatch;
  watch->descriptor = descriptor;
  watch->points = ReadPoints();
  return watch;
}

void CloseMountWatch(MountWatch* watch) {
  if (watch == nullptr) return;
  close(watch->descriptor);
  delete watch;
}

bool PollMountChanges(MountWatch* watch, std::vector<std::wstring>* mounted, std::vector<std::wstring>* unmounted) {
  if (mounted != nullptr) mounted->clear();
  if (unmounted != nullptr) unmounted->clear();
  if (watch == nullptr) return false;
  struct pollfd event = {watch->descriptor, POLLPRI, 0};
  // A zero timeout makes this return at once when nothing is signalled.
  if (poll(&event, 1, 0) <= 0 || (event.revents & (POLLPRI | POLLERR)) == 0) return false;
  // The flag stays raised until the table is read again through the
  // descriptor.
  char scratch[4096];
  lseek(watch->descriptor, 0, SEEK_SET);
  while (read(watch->descriptor, scratch, sizeof scratch) > 0) {
  }
  std::vector<std::string> now = ReadPoints();
  std::vector<std::string> added, removed;
  std::set_difference(now.begin(), now.end(), watch->points.begin(), watch->points.end(), std::back_inserter(added));
  std::set_difference(watch->points.begin(), watch->points.end(), now.begin(), now.end(), std::back_inserter(removed));
  // Replaced even when the caller passes null lists, so each change is reported once.
  watch->points = std::move(now);
  for (const std::string& p : added)
    if (mounted != nullptr) mounted->push_back(win32_text::FromUtf8Lenient(p.data(), p.size()));
  for (const std::string& p : removed)
    if (unmounted != nullptr) unmounted->push_back(win32_text::FromUtf8Lenient(p.data(), p.size()));
  return !added.empty() || !removed.empty();
}

int SendMountChanges(MountWatch* watch, HWND hwnd) {
  std::vector<std::wstring> mounted, unmounted;
  if (!PollMountChanges(watch, &mounted, &unmounted)) return 0;
  int sent = 0;
  auto send = [&](WPARAM event, const std::wstring& point) {
    // The record lives on the stack and borrows the path, so a receiver must copy what it wants to
    // keep after the message returns.
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_path = point.c_str();
    if (hwnd != nullptr && IsWindow(hwnd)) SendMessageW(hwnd, WM_DEVICECHANGE, event, LPARAM(&volume));
    ++sent;
  };
  for (const std::wstring& p : mounted) send(DBT_DEVICEARRIVAL, p);
  for (const std::wstring& p : unmounted) send(DBT_DEVICEREMOVECOMPLETE, p);
  return sent;
}

bool IsRemovableMountPoint(const std::wstring& point) {
  // The trailing slashes keep out names such as "/media2/".
  return point.rfind(L"/media/", 0) == 0 || point.rfind(L"/run/media/", 0) == 0;
}
