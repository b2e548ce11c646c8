// Files that replace their target only once they were written whole.
//
// A replacing file is written under a temporary name beside its target
// ("<target>.tmp<process id>.<number>", created exclusively and never
// through a link, so two writers, in one process or in two, never share
// one), flushed to disk and renamed over the target at the end. A write
// that fails, or an object destroyed before its commit, removes the
// temporary: the target stays as it was, or absent.
//
// Every live temporary is entered in a process-wide table, so that a
// program ended by SIGINT or SIGTERM removes them on its way out:
// InstallTemporaryFileCleanup installs that handler and makes a file-size
// limit fail the write (EFBIG) instead of killing the process. The table
// holds a fixed number of names; a temporary that finds no free entry is
// still written, only not removed by the handler.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

// Installs the handler of SIGINT and SIGTERM (unless the signal is ignored,
// as in a program started in the background) that removes every live
// temporary and then ends the process by the same signal, and ignores
// SIGXFSZ. Meant for the program's start.
void InstallTemporaryFileCleanup();
// Removes every live temporary file; async-signal-safe.
void RemoveTemporaryFiles();

class CReplacingFile {
 public:
  explicit CReplacingFile(std::string target);
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;
  ~CReplacingFile();

  // Creates the temporary (with the permissions of a target it replaces);
  // false, with errno set, when it cannot be created.
  bool Open();
  const std::string& Target() const { return m_target; }
  // The temporary's name while it is open, else empty.
  const std::string& TemporaryPath() const { return m_temporary; }
  // Appends bytes; false at the first failure (a full disk, a size limit).
  bool Write(const void* bytes, size_t size);
  // Flushes the temporary (whatever descriptor wrote it), renames it over
  // the target and flushes the folder; false, and nothing renamed, when
  // any step fails.
  bool Commit();
  // Removes the temporary; the target is left alone.
  void Discard();

 private:
  std::string m_target;
  std::string m_temporary;
  int m_fd = -1;
  int m_slot = -1;
};

// A family of replacing files committed together: each target is staged
// (its temporary created) on first use and every staged file is renamed
// over its target by Commit. What is not committed is removed.
class CReplacingFiles {
 public:
  // The temporary standing for target, created on the first call; empty
  // when it cannot be created.
  std::string Stage(const std::string& target);
  // Where the content meant for target is now: its temporary when staged,
  // else target itself.
  std::string Current(const std::string& target) const;
  // Removes target's temporary, if any.
  void Drop(const std::string& target);
  // Renames every staged file over its target; false at the first
  // failure (the rest are removed).
  bool Commit();

 private:
  std::map<std::string, std::unique_ptr<CReplacingFile>> m_files;
};
