/*
 * Turns inotify events into FILE_NOTIFY_INFORMATION records. Opening a watch creates a
 * non-blocking inotify descriptor and registers the root, plus its subfolders if asked; each read
 * then drains the kernel queue and maps every event's watch descriptor back to a path through the
 * folders map. The same read keeps that map current by adding new folders and dropping ended
 * watches. A watch must be closed to release its descriptor and its place in the open count.
 */
#include "platform/win32/directory_changes.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/unicode_units.h"

namespace fs = std::filesystem;

struct DirectoryWatch {
  int fd = -1;
  bool subtree = false;
  uint32_t mask = 0;
  std::string root;
  std::map<int, std::string> folders;  // watch descriptor -> path below root ("" for root)
  // Kept between calls, so a shortage met while opening is reported by the first read, which then
  // clears it.
  bool lost = false;
};

namespace {

std::atomic<int> g_open{0};

uint32_t MaskOf(DWORD filter) {
  // These bits are set whatever the filter says, since following a subtree depends on seeing
  // folders created and moved in.
  uint32_t mask = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES)) mask |= IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  return mask | IN_ONLYDIR;
}

void Add(DirectoryWatch& w, const std::string& relative) {
  const std::string path = relative.empty() ? w.root : w.root + "/" + relative;
  // The watch is placed before the folder is listed, so a subfolder made in between is either
  // listed or arrives as an event.
  const int wd = inotify_add_watch(w.fd, path.c_str(), w.mask);
  if (wd < 0) {
    if (errno == ENOSPC) w.lost = true;  // out of watches: changes below may be missed
    return;
  }
  // inotify gives the same descriptor for a folder already watched, so adding one again after a
  // move within the tree replaces its old path.
  w.folders[wd] = relative;
  if (!w.subtree) return;
  std::error_code error;
  for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    std::error_code kind;
    // is_directory follows links, so the second test keeps linked folders out and the recursion
    // free of cycles.
    if (it->is_directory(kind) && !it->is_symlink(kind))
      Add(w, relative.empty() ? it->path().filename().string() : relative + "/" + it->path().filename().string());
  }
}

}  // namespace

DirectoryWatch* OpenDirectoryWatch(const wchar_t* folder, BOOL subtree, DWORD filter) {
  if (folder == nullptr || *folder == 0) return nullptr;
  std::string root = win32_text::ToUtf8(std::wstring(folder));
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::error_code error;
  if (!fs::is_directory(root, error)) return nullptr;
  auto* w = new DirectoryWatch;
  w->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (w->fd < 0) {
    delete w;
    return nullptr;
  }
  w->subtree = subtree != 0;
  w->mask = MaskOf(filter);
  w->root = root;
  Add(*w, "");
  // Add returns no result; an empty map is the sign that the root itself could not be watched.
  if (w->folders.empty()) {
    ::close(w->fd);
    delete w;
    return nullptr;
  }
  ++g_open;
  return w;
}

BOOL ReadDirectoryChangesW(DirectoryWatch* w, void* buffer, DWORD length, DWORD* returned, BOOL* lost) {
  if (returned != nullptr) *returned = 0;
  if (lost != nullptr) *lost = FALSE;
  if (w == nullptr || w->fd < 0 || buffer == nullptr) return FALSE;
  auto* out = static_cast<unsigned char*>(buffer);
  DWORD used = 0;
  FILE_NOTIFY_INFORMATION* previous = nullptr;
  alignas(inotify_event) char events[8192];
  for (;;) {
    const ssize_t got = ::read(w->fd, events, sizeof events);
    // With the queue empty the non-blocking read fails, which is the normal way out of the loop.
    if (got <= 0) break;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      // Advanced before any continue below, so a skipped event cannot be parsed twice.
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (at > got) break;
      if (e->mask & IN_Q_OVERFLOW) {
        w->lost = true;
        continue;
      }
      auto folder = w->folders.find(e->wd);
      if (folder == w->folders.end()) continue;
      // The kernel has already removed this watch, for instance because its folder was deleted.
      if (e->mask & IN_IGNORED) {
        w->folders.erase(folder);
        continue;
      }
      const std::string name = e->len > 0 ? std::string(e->name) : std::string();
      std::string relative = folder->second;
      if (!name.empty()) relative = relative.empty() ? name : relative + "/" + name;
      DWORD action = FILE_ACTION_MODIFIED;
      if (e->mask & (IN_CREATE)) action = FILE_ACTION_ADDED;
      else if (e->mask & (IN_DELETE | IN_DELETE_SELF)) action = FILE_ACTION_REMOVED;
      else if (e->mask & (IN_MOVED_FROM | IN_MOVE_SELF)) action = FILE_ACTION_RENAMED_OLD_NAME;
      else if (e->mask & IN_MOVED_TO) action = FILE_ACTION_RENAMED_NEW_NAME;
      // New folders below a subtree watch are watched too.
      if (w->subtree && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) Add(*w, relative);
      if (relative.empty()) continue;  // the watched folder itself
      std::wstring wide;
      win32_text::FromUtf8(relative.data(), relative.size(), wide);
      const DWORD nameBytes = DWORD(wide.size() * sizeof(wchar_t));
      DWORD size = DWORD(offsetof(FILE_NOTIFY_INFORMATION, FileName)) + nameBytes + sizeof(wchar_t);
      // Rounding to 8 keeps the next record aligned: with a 12-byte header and 4-byte wchar_t,
      // "a.txt" needs 12 + 20 + 4 = 36 bytes and takes 40.
      size = (size + 7u) & ~7u;
      // Reading goes on after a record fails to fit, so the queue is still emptied and the
      // caller's full rescan starts from there.
      if (used + size > length) {
        w->lost = true;
        continue;
      }
      auto* record = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(out + used);
      std::memset(record, 0, size);
      record->Action = action;
      record->FileNameLength = nameBytes;
      std::memcpy(record->FileName, wide.data(), nameBytes);
      // Linked only once a following record exists; the last one keeps the 0 from memset.
      if (previous != nullptr) previous->NextEntryOffset = DWORD(reinterpret_cast<unsigned char*>(record) - reinterpret_cast<unsigned char*>(previous));
      previous = record;
      used += size;
    }
  }
  if (w->lost) {
    w->lost = false;
    if (lost != nullptr) *lost = TRUE;
    return TRUE;  // returned stays 0: look at everything again
  }
  if (returned != nullptr) *returned = used;
  return TRUE;
}

void CloseDirectoryWatch(DirectoryWatch* w) {
  if (w == nullptr) return;
  if (w->fd >= 0) {
    ::close(w->fd);
    --g_open;
  }
  delete w;
}

int OpenDirectoryWatchCount() { return g_open; }
