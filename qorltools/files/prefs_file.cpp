#include "qorltools/files/prefs_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/io_file.h"
#include "qorltools/runtime/xarchive.h"

namespace {

using String = CXTString<wchar_t>;

constexpr unsigned int kArchiveBuffer = 4096;
// Silent, whole file in memory.
constexpr unsigned int kRecordFileFlags = IoFile::kSilent | IoFile::kMemoryBuffer;

std::string HostName(const String& path) {
  String text = path;
  text.Replace(L'\\', L'/');
  const XCW2A utf8(text, xEncodingUtf8);
  return static_cast<const char*>(utf8) != nullptr ? std::string(utf8) : std::string();
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// An exclusive advisory lock on the folder of a record file, held for one
// load or save. Record files are replaced by rename, so the folder, not the
// file, is what stays the same. Where the folder cannot be locked the
// operation goes on unlocked.
class CRecordFolderLock {
 public:
  explicit CRecordFolderLock(const std::string& file) {
    m_fd = open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~CRecordFolderLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  CRecordFolderLock(const CRecordFolderLock&) = delete;
  CRecordFolderLock& operator=(const CRecordFolderLock&) = delete;

 private:
  int m_fd = -1;
};

bool WriteAll(int fd, const unsigned char* bytes, unsigned long long size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size > (1u << 30) ? (1u << 30) : size_t(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= (unsigned long long)n;
  }
  return true;
}

// True when the file at path holds exactly the bytes.
bool FileHolds(const std::string& path, const unsigned char* bytes, unsigned long long size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (unsigned long long)st.st_size == size;
  unsigned char chunk[4096];
  while (same && size > 0) {
    const ssize_t n = read(fd, chunk, size < sizeof chunk ? size_t(size) : sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::memcmp(chunk, bytes, size_t(n)) != 0) {
      same = false;
      break;
    }
    bytes += n;
    size -= (unsigned long long)n;
  }
  close(fd);
  return same;
}

// Replaces target by a file holding the bytes: a temporary file beside it
// (target + ".tmp", created exclusively and never through a link), flushed
// to disk, then renamed over target. False, target untouched and no
// temporary file left, on any failure.
bool ReplaceFile(const std::string& target, const unsigned char* bytes, unsigned long long size) {
  const std::string temporary = target + ".tmp";
  // A temporary file left by an earlier crash goes first; unlink removes a
  // link planted under that name, never what it points to.
  if (unlink(temporary.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, bytes, size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)fsync(folder);
    close(folder);
  }
  return true;
}

// The records of a record file, read one by one. Open and Next throw the
// archive's or the bag's exception on a damaged or truncated file.
class CRecordReader {
 public:
  // False when the file cannot be opened.
  bool Open(const String& file) {
    if (!m_file.OpenFile(file, true, nullptr)) return false;
    m_archive = std::make_unique<CXArchive>(m_file.GetCFile(), CXArchive::load | CXArchive::bNoFlushOnDelete,
                                            kArchiveBuffer);
    *m_archive >> m_count;
    return true;
  }
  // False after the last record.
  bool Next(unsigned int& key1, unsigned int& key2, CCustomData& bag) {
    if (m_read >= m_count) return false;
    *m_archive >> key1 >> key2;
    bag.Serialize(*m_archive);
    ++m_read;
    return true;
  }
  unsigned int GetRead() const { return m_read; }

 private:
  IoFile m_file{kRecordFileFlags};
  std::unique_ptr<CXArchive> m_archive;
  unsigned int m_count = 0;
  unsigned int m_read = 0;
};

// A record file built in memory.
class CRecordWriter {
 public:
  CRecordWriter() : m_archive(&m_memory, CXArchive::store | CXArchive::bNoFlushOnDelete, kArchiveBuffer) {
    m_archive << 0u;  // the count, written over at the end
  }
  void Add(unsigned int key1, unsigned int key2, const CCustomData& bag) {
    m_archive << key1 << key2;
    // Storing leaves the bag's values as they are.
    const_cast<CCustomData&>(bag).Serialize(m_archive);
    ++m_count;
  }
  // Closes the archive and puts the count in front.
  void Finish() {
    m_archive.Close();
    m_memory.SeekToBegin();
    const unsigned char count[4] = {static_cast<unsigned char>(m_count), static_cast<unsigned char>(m_count >> 8),
                                    static_cast<unsigned char>(m_count >> 16),
                                    static_cast<unsigned char>(m_count >> 24)};
    m_memory.Write(count, 4);
  }
  unsigned int GetCount() const { return m_count; }
  bool WriteTo(const std::string& target) { return ReplaceFile(target, m_memory.GetBuffer(), m_memory.GetLength()); }
  // A record file that already holds these bytes is left alone: no write,
  // no flush to disk.
  bool WriteUnlessHeld(const std::string& target) {
    if (FileHolds(target, m_memory.GetBuffer(), m_memory.GetLength())) return true;
    return WriteTo(target);
  }

 private:
  CCustomMemFile m_memory;
  CXArchive m_archive;
  unsigned int m_count = 0;
};

// A record file's path that can be used: one with a file name part that
// does not name a folder.
bool IsRecordFilePath(const String& file) {
  return !fileStripPath(file, false).IsEmpty() && !fileIsDirectory(file, true, nullptr);
}

// The file was found damaged after `good` whole records: it is renamed
// aside and those records become the new record file.
void SetDamagedFileAside(const String& file, const std::string& host, unsigned int good) {
  CXThreadExceptionScope scope;
  try {
    CRecordWriter writer;
    CRecordReader reader;
    if (good > 0 && reader.Open(file)) {
      unsigned int key1 = 0, key2 = 0;
      CCustomData bag;
      for (unsigned int i = 0; i < good && reader.Next(key1, key2, bag); ++i) writer.Add(key1, key2, bag);
    }
    writer.Finish();
    if (rename(host.c_str(), (host + ".bad").c_str()) != 0) return;
    if (writer.GetCount() > 0) writer.WriteTo(host);
  } catch (CXException*) {
  }
}

}  // namespace

bool SaveCustomDataToPrefs(const CCustomData& data, const CXTString<wchar_t>& file, unsigned int key1,
                           unsigned int key2) {
  if (!IsRecordFilePath(file)) return false;
  const std::string host = HostName(file);
  if (host.empty()) return false;
  CRecordFolderLock lock(host);
  CXThreadExceptionScope scope;
  try {
    CRecordWriter writer;
    CRecordReader reader;
    if (reader.Open(file)) {
      unsigned int first = 0, second = 0;
      CCustomData bag;
      while (reader.Next(first, second, bag))
        if (first != key1 || second != key2) writer.Add(first, second, bag);
    } else if (fileExists(file, nullptr)) {
      // A record file that exists but cannot be read keeps its records.
      return false;
    }
    writer.Add(key1, key2, data);
    writer.Finish();
    return writer.WriteUnlessHeld(host);
  } catch (CXException*) {
    // A damaged record file or a full memory: the file stays as it was.
    return false;
  }
}

bool LoadCustomDataFromPrefs(CCustomData& data, CXTString<wchar_t> file, unsigned int key1, unsigned int key2) {
  data = CCustomData();
  if (!IsRecordFilePath(file)) return false;
  const std::string host = HostName(file);
  if (host.empty()) return false;
  CRecordFolderLock lock(host);
  unsigned int good = 0;
  {
    CXThreadExceptionScope scope;
    CRecordReader reader;
    try {
      if (!reader.Open(file)) return false;
      unsigned int first = 0, second = 0;
      CCustomData bag;
      while (reader.Next(first, second, bag)) {
        if (first == key1 && second == key2) {
          data = bag;
          return true;
        }
      }
      return false;
    } catch (CXException*) {
      good = reader.GetRead();
    }
  }
  data = CCustomData();
  SetDamagedFileAside(file, host, good);
  return false;
}

bool CCustomMemFile::GrowBuffer(unsigned long long needed) {
  if (m_capacity >= needed) return true;
  if (m_flags & kGeometricGrowth) {
    if (m_growBy == 0) m_growBy = 2048;
    const unsigned long long geometric = static_cast<unsigned long long>(1.6 * static_cast<double>(m_capacity));
    const unsigned long long target = geometric > needed ? geometric : needed;
    if (target - m_capacity > m_growBy) m_growBy = target - m_capacity;
  }
  return CXMemFile::GrowBuffer(needed);
}

bool CCustomData::SaveToPrefs(const CXTString<wchar_t>& file, unsigned int key1, unsigned int key2) const {
  return SaveCustomDataToPrefs(*this, file, key1, key2);
}

bool CCustomData::LoadFromPrefs(CXTString<wchar_t> file, unsigned int key1, unsigned int key2) {
  return LoadCustomDataFromPrefs(*this, file, key1, key2);
}
