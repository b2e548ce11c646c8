/*
 * Writes a file under a temporary name and puts it in place by a rename, with a process-wide table
 * of live temporaries that the signal handler walks to unlink them. Open enters the name in the
 * table and creates the file, Write appends to it, and Commit or Discard gives the table entry
 * back. The family class holds one such object per target and leaves the removal of uncommitted
 * temporaries to their destructors.
 */
#include "qorltools/files/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// The table of live temporaries. An entry is free (0), being filled or
// emptied (1), or holds a name the signal handler may remove (2).
constexpr int kSlots = 128;
// The handler reads path only in state 2, so the name must be complete before that state is
// stored.
struct Slot {
  std::atomic<int> state{0};
  char path[PATH_MAX]{};
};
// Constant-initialised: zero in the program's image, so that no page of the
// half-megabyte table is touched before a temporary file is made.
constinit Slot g_slots[kSlots];

// Gives -1 when the name and its terminator do not fit or no entry is free; Leave takes -1 as
// nothing to release.
int Enter(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(2);
    return i;
  }
  return -1;
}

void Leave(int slot) {
  if (slot >= 0) g_slots[slot].state.store(0);
}

// The signal is blocked while its handler runs, so the raised one stays pending until the handler
// returns.
extern "C" void OnEndingSignal(int signal) {
  RemoveTemporaryFiles();
  // The handler was installed for one delivery: the signal now ends the
  // process as it would have.
  raise(signal);
}

// The folder of "a/b" is "a", of "b" it is "." and of "/b" it is "/".
bool SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  (void)fsync(dir);
  close(dir);
  return true;
}

}  // namespace

void RemoveTemporaryFiles() {
  for (Slot& slot : g_slots)
    if (slot.state.load() == 2) unlink(slot.path);
}

void InstallTemporaryFileCleanup() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = &OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// ---------------------------------------------------------------------------
// CReplacingFile

CReplacingFile::CReplacingFile(std::string target) : m_target(std::move(target)) {}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Open() {
  if (m_fd >= 0) return true;
  static std::atomic<unsigned int> counter{0};
  int error = 0;
  for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
    m_temporary = m_target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
    // Entered before the file exists, so that a signal right after the open already finds the
    // name.
    m_slot = Enter(m_temporary);
    m_fd = open(m_temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = errno;
    if (m_fd < 0) {
      Leave(m_slot);
      m_slot = -1;
      // Only a name already taken is worth another number; any other error would come again.
      if (error != EEXIST) break;
    }
  }
  if (m_fd < 0) {
    m_temporary.clear();
    errno = error;
    return false;
  }
  // A file that is replaced keeps its permissions.
  struct stat old;
  if (stat(m_target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)fchmod(m_fd, old.st_mode & 07777);
  return true;
}

bool CReplacingFile::Write(const void* bytes, size_t size) {
  if (m_fd < 0) return false;
  const char* p = static_cast<const char*>(bytes);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(m_fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, so the caller is given a reason here.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool CReplacingFile::Commit() {
  if (m_fd < 0) return false;
  // A failed flush leaves the temporary open and listed; Discard or the destructor removes it.
  if (fsync(m_fd) != 0) return false;
  const int fd = m_fd;
  // Cleared before the close, so that Discard cannot close the same descriptor number twice.
  m_fd = -1;
  if (close(fd) != 0 || rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  Leave(m_slot);
  m_slot = -1;
  m_temporary.clear();
  SyncFolderOf(m_target);
  return true;
}

void CReplacingFile::Discard() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) unlink(m_temporary.c_str());
  m_temporary.clear();
  Leave(m_slot);
  m_slot = -1;
}

// ---------------------------------------------------------------------------
// CReplacingFiles

std::string CReplacingFiles::Stage(const std::string& target) {
  auto& file = m_files[target];
  if (!file) file = std::make_unique<CReplacingFile>(target);
  if (!file->Open()) {
    m_files.erase(target);
    return std::string();
  }
  return file->TemporaryPath();
}

std::string CReplacingFiles::Current(const std::string& target) const {
  const auto it = m_files.find(target);
  return it == m_files.end() ? target : it->second->TemporaryPath();
}

void CReplacingFiles::Drop(const std::string& target) { m_files.erase(target); }

bool CReplacingFiles::Commit() {
  bool ok = true;
  // After the first failure ok stays false and nothing more is renamed; targets replaced before
  // it, in name order, stay replaced.
  for (auto& [target, file] : m_files) ok = ok && file->Commit();
  m_files.clear();
  return ok;
}
