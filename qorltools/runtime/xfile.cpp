/*
 * Offers one file interface over two stores, a system handle and a growable memory block, plus a
 * directory search. CXFile hands its work to the platform functions and reports failure by a
 * return value or, with m_throwErrors set, by a registered exception. CXMemFile works on m_buffer
 * alone, where length and position stay within capacity while position may lie past length; writes
 * go through GrowBuffer first. CXFileFind reads one match ahead, so FindFile must be followed by
 * FindNextFile before the getters describe a match.
 */
#include "qorltools/runtime/xfile.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

XIMPLEMENT_RUNTIME_CLASS(CXFile, CXObject, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXMemFile, CXFile, 0x10000000)
XIMPLEMENT_RUNTIME_CLASS(CXFileFind, CXObject, 0x10000000)

namespace {

using FileCause = CXFileException::FileExceptionType;

// These equal the CXFileException enumerators of the same meaning and are cast back with
// FileCause, so both lists must change together. They are plain int to mix with the result of
// xOsErrorToFileError.
constexpr int kCauseGeneric = 1;
constexpr int kCauseBadPath = 3;
constexpr int kCauseAccessDenied = 5;
constexpr int kCauseBadSeek = 9;
constexpr int kCauseDiskFull = 13;

// The cause of the failure the system just reported, or fallback when it
// reported none.
int LastCause(int fallback) {
  // Reads the thread's last OS error, so call it straight after the failed operation, before
  // another system call can replace that error.
  const int cause = xOsErrorToFileError();
  return cause != 0 ? cause : fallback;
}

// Fills a caller's error object without throwing.
void SetError(CXFileException* error, int cause, const CXTString<wchar_t>& fileName) {
  // With errno 0 the given cause is kept, and a non-null target makes ThrowErrno fill the object
  // instead of throwing.
  if (error != nullptr) CXFileException::ThrowErrno(FileCause(cause), 0, fileName, error);
}

}  // namespace

// ---------------------------------------------------------------------------
// CXFile

CXFile::CXFile(bool throwErrors) : m_throwErrors(throwErrors) {}

CXFile::CXFile(HANDLE handle, bool throwErrors) : m_handle(handle), m_throwErrors(throwErrors) {}

// Open fills a local error object, and the throw makes a heap copy of it, since handlers delete
// what they catch. The destructor does not run after a throwing constructor, but a failed Open
// holds no handle to release.
CXFile::CXFile(const wchar_t* path, unsigned int openFlags) : m_throwErrors(true) {
  CXFileException error;
  if (!Open(path, openFlags, &error)) XThrowException<CXFileException>(error);
}

CXFile::~CXFile() {
  if (m_handle != nullptr && m_closeOnDelete) {
    // An exception must not leave a destructor. Close has registered the one it threw, so deleting
    // the thread's registered exception releases it.
    try {
      Close();
    } catch (CXException*) {
      XDeleteThreadException();
    }
  }
}

void CXFile::ThrowCause(int cause, const CXTString<wchar_t>& fileName) {
  XThrowException<CXFileException>(FileCause(cause), fileName);
}

void CXFile::ThrowLastError(int defaultCause) const { ThrowCause(LastCause(defaultCause), m_path); }

unsigned long long CXFile::GetPosition() const {
  const long long position = xGetFilePosition(m_handle);
  // A negative result is tested before the cast, which would otherwise turn it into a huge
  // position.
  return position < 0 ? kBadPosition : (unsigned long long)position;
}

CXTString<wchar_t> CXFile::GetFileName() const { return xPathGetPart(m_path, 3, nullptr); }

CXTString<wchar_t> CXFile::GetFilePath() const { return m_path; }

void CXFile::SetFilePath(const wchar_t* path) {
  if (path == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return;
  }
  // Changes only the name used for queries and error texts; the open handle is untouched.
  m_path = path;
}

bool CXFile::Open(const wchar_t* path, unsigned int openFlags, CXFileException* error) {
  // State is cleared first, so a failed Open leaves the object without handle or path.
  m_handle = nullptr;
  m_closeOnDelete = false;
  m_path.Empty();

  const CXTString<wchar_t> name(path);
  // A path of MAX_PATH characters or more is refused here, without asking the system.
  if (path == nullptr || path[0] == 0 || std::wcslen(path) >= size_t(MAX_PATH)) {
    SetError(error, kCauseBadPath, name);
    return false;
  }
  // Only the low 15 bits of the flags are passed on: 0x8001 arrives as 0x0001.
  HANDLE handle = xOpenFile(name, openFlags & 0x7FFF);
  if (handle == nullptr) {
    SetError(error, LastCause(kCauseGeneric), name);
    return false;
  }
  m_handle = handle;
  m_closeOnDelete = true;
  m_path = name;
  return true;
}

unsigned long long CXFile::Seek(long long offset, SeekPosition from) {
  const long long position = xSeekFile(m_handle, offset, int(from));
  return position < 0 ? kBadPosition : (unsigned long long)position;
}

bool CXFile::SetLength(unsigned long long newLength) {
  if (xSetFileLength(m_handle, newLength)) return true;
  // Disk full is only the fallback; a cause mapped from the last OS error takes precedence.
  if (m_throwErrors) ThrowLastError(kCauseDiskFull);
  return false;
}

unsigned long long CXFile::GetLength() const {
  const long long length = xGetFileLength(m_handle);
  if (length >= 0) return (unsigned long long)length;
  if (m_throwErrors) ThrowLastError(kCauseAccessDenied);
  return 0;
}

unsigned int CXFile::Read(void* buffer, unsigned int count) {
  if (count == 0) return 0;
  // A missing handle or buffer is treated as a failed read by using the same -1.
  const long long got = (m_handle != nullptr && buffer != nullptr) ? xReadFile(m_handle, buffer, count) : -1;
  if (got >= 0) return (unsigned int)got;
  if (m_throwErrors) ThrowLastError(kCauseGeneric);
  return 0;
}

void CXFile::Write(const void* buffer, unsigned int count) {
  if (count == 0) return;
  const long long put = (m_handle != nullptr && buffer != nullptr) ? xWriteFile(m_handle, buffer, count) : -1;
  if (!m_throwErrors) return;
  // The negative case must come first: cast to unsigned, -1 would look larger than count and pass
  // as a full write.
  if (put < 0) ThrowLastError(kCauseGeneric);
  // A short write counts as a full disk: 100 bytes stored out of 4096 raises diskFull. No OS error
  // is consulted, as the call itself succeeded.
  if ((unsigned long long)put < count) ThrowCause(kCauseDiskFull, m_path);
}

// Unlike Close, ignores a failure to close the handle and never throws for it.
void CXFile::Abort() {
  if (m_handle != nullptr) xCloseHandle(m_handle);
  m_handle = nullptr;
  m_closeOnDelete = false;
  m_path.Empty();
}

void CXFile::Flush() {
  if (m_handle != nullptr && xFlushFile(m_handle)) return;
  if (m_throwErrors) ThrowLastError(kCauseGeneric);
}

void CXFile::Close() {
  bool closed = true;
  int cause = 0;
  if (m_handle != nullptr) {
    closed = xCloseHandle(m_handle);
    // The cause is fetched at once, before later calls can disturb the last OS error.
    if (!closed) cause = LastCause(kCauseGeneric);
  }
  // The exception names the file that failed to close, so the path is
  // kept until it is built.
  const CXTString<wchar_t> path = m_path;
  // The object is emptied before any throw, so the destructor does not close the same handle
  // again.
  m_handle = nullptr;
  m_closeOnDelete = false;
  m_path.Empty();
  if (!closed && m_throwErrors) ThrowCause(cause, path);
}

// A plain file has no buffer to lend, so it answers 0 to every command, even the check that
// CXMemFile answers with 1.
unsigned long long CXFile::BufferCommand(unsigned int, unsigned int, unsigned char**, unsigned char**) { return 0; }

// ---------------------------------------------------------------------------
// CXMemFile

void CXFile::ThrowInvalidArgument() { XThrowException<CXInvalidArgException>(); }

void CXFile::ThrowMemory() { XThrowException<CXMemoryException>(); }

// Memory files follow m_memThrowErrors; the base flag is set to true regardless of throwErrors.
CXMemFile::CXMemFile(unsigned int growBy, bool throwErrors)
    : CXFile(true), m_growBy(growBy), m_memThrowErrors(throwErrors) {}

CXMemFile::CXMemFile(const unsigned char* buffer, unsigned long long size, bool owns, bool throwErrors)
    : CXFile(true), m_memThrowErrors(throwErrors) {
  Attach(buffer, size, owns);
}

CXMemFile::CXMemFile(const CXMemFile& other) : CXFile(true) { *this = other; }

CXMemFile& CXMemFile::operator=(const CXMemFile& other) {
  if (&other == this) return *this;
  unsigned char* copy = nullptr;
  if (other.m_capacity > 0) {
    // The new block is obtained before the old one is freed, so running out of memory leaves this
    // object unchanged. The whole capacity is allocated but only the valid length copied.
    copy = Alloc(other.m_capacity);
    if (copy == nullptr) ThrowMemory();
    Memcpy(copy, other.m_buffer, other.m_length);
  }
  if (m_ownsBuffer) Free(m_buffer);
  m_buffer = copy;
  m_capacity = other.m_capacity;
  m_length = other.m_length;
  m_position = other.m_position;
  // A source attached to a caller's buffer has a step of 0; the copy owns its block and takes the
  // default step so that it can grow.
  m_growBy = other.m_growBy != 0 ? other.m_growBy : kDefaultGrowBy;
  m_ownsBuffer = true;
  m_memThrowErrors = other.m_memThrowErrors;
  m_path = other.m_path;
  return *this;
}

CXMemFile::~CXMemFile() { Close(); }

unsigned char* CXMemFile::Alloc(unsigned long long size) {
  return size == 0 ? nullptr : static_cast<unsigned char*>(std::malloc(size));
}

void CXMemFile::Free(void* p) { std::free(p); }

unsigned char* CXMemFile::Realloc(unsigned char* p, unsigned long long size) {
  // Size 0 is handled here because the result of realloc with 0 varies between C libraries.
  if (size == 0) {
    std::free(p);
    return nullptr;
  }
  return static_cast<unsigned char*>(std::realloc(p, size));
}

void CXMemFile::Memcpy(unsigned char* dst, const unsigned char* src, unsigned long long count) {
  // An empty file has a null m_buffer, and memcpy must not be given null even for 0 bytes.
  if (count != 0) std::memcpy(dst, src, count);
}

// Forgets the buffer without freeing it, so the caller must first have freed it or handed it on.
// The step and error mode return to their defaults too.
void CXMemFile::Reset() {
  m_buffer = nullptr;
  m_capacity = 0;
  m_length = 0;
  m_position = 0;
  m_growBy = kDefaultGrowBy;
  m_ownsBuffer = true;
  m_memThrowErrors = true;
}

void CXMemFile::Close() {
  if (m_ownsBuffer) Free(m_buffer);
  Reset();
}

void CXMemFile::Attach(const unsigned char* buffer, unsigned long long size, bool owns) {
  if (buffer == nullptr && size != 0) {
    if (m_memThrowErrors) ThrowInvalidArgument();
    // Reset would turn throwing back on, so the non-throwing mode is saved around it. Null with
    // size 0 does not come here and attaches as an empty file.
    const bool throwErrors = m_memThrowErrors;
    Reset();
    m_memThrowErrors = throwErrors;
    return;
  }
  m_buffer = const_cast<unsigned char*>(buffer);
  m_capacity = size;
  m_length = size;
  m_position = 0;
  m_ownsBuffer = owns;
  m_growBy = owns ? kDefaultGrowBy : 0;
}

unsigned char* CXMemFile::Detach() {
  // Ownership passes to the caller, who must release an owned block as Free does. The file is left
  // empty and usable.
  unsigned char* buffer = m_buffer;
  Reset();
  return buffer;
}

bool CXMemFile::GrowBuffer(unsigned long long needed) {
  if (m_capacity >= needed) return true;
  // A buffer the caller keeps is never moved or freed: it cannot grow.
  if (!m_ownsBuffer) {
    if (m_memThrowErrors) ThrowMemory();
    return false;
  }
  if (m_growBy == 0) m_growBy = kDefaultGrowBy;
  // Rounds the shortfall up to whole steps. With capacity 1024, step 1024 and 2500 needed: (1476 +
  // 1023) / 1024 = 2 steps, giving 3072.
  const unsigned long long steps = (needed - m_capacity + m_growBy - 1) / m_growBy;
  unsigned long long capacity = 0;
  unsigned long long added = 0;
  unsigned char* buffer = nullptr;
  if (!__builtin_mul_overflow(steps, m_growBy, &added) && !__builtin_add_overflow(m_capacity, added, &capacity))
    buffer = Realloc(m_buffer, capacity);
  // When realloc fails the old block is still valid, and m_buffer and m_capacity still describe
  // it, so the contents survive.
  if (buffer == nullptr) {
    if (m_memThrowErrors) ThrowMemory();
    return false;
  }
  m_buffer = buffer;
  m_capacity = capacity;
  return true;
}

void CXMemFile::ExtendLength(unsigned long long newLength) {
  // Only ever raises the length, so overwriting bytes in the middle does not cut off the tail.
  if (newLength <= m_length) return;
  m_length = newLength;
}

unsigned long long CXMemFile::Seek(long long offset, SeekPosition from) {
  // 128 bits hold an unsigned 64-bit base plus a signed offset without wrapping. From position 10,
  // an offset of -20 gives -10, which the test below can recognise as negative.
  __int128 base = 0;
  switch (from) {
    case begin:
      break;
    case current:
      base = m_position;
      break;
    case end:
      if (offset > 0) {
        if (m_memThrowErrors) ThrowCause(kCauseBadSeek, m_path);
        return m_position;
      }
      base = m_length;
      break;
    default:
      return m_position;
  }
  const __int128 target = base + offset;
  if (target < 0) {
    if (m_memThrowErrors) ThrowCause(kCauseBadSeek, m_path);
    m_position = 0;
    return 0;
  }
  const unsigned long long position = (unsigned long long)target;
  // Moving past the end reserves capacity but leaves the length alone; the gap is zeroed once
  // something is written behind it. If growing fails without throwing, the position falls back to
  // the end of the data.
  if (position > m_length && !GrowBuffer(position)) {
    m_position = m_length;
    return m_position;
  }
  m_position = position;
  return m_position;
}

bool CXMemFile::SetLength(unsigned long long newLength) {
  // Lengths of 4294967296 and more are refused; 4294967295 is the largest accepted.
  if (newLength >= (1ull << 32)) {
    if (m_memThrowErrors) ThrowMemory();
    return false;
  }
  if (newLength > m_capacity && !GrowBuffer(newLength)) return false;
  if (m_position > newLength) m_position = newLength;
  // Needed even without growth, because shrinking keeps the block and its old bytes. It must run
  // while m_length still holds the old value.
  if (newLength > m_length) std::memset(m_buffer + m_length, 0, newLength - m_length);
  m_length = newLength;
  return true;
}

unsigned int CXMemFile::Read(void* buffer, unsigned int count) {
  if (count == 0) return 0;
  if (buffer == nullptr) {
    if (m_memThrowErrors) ThrowInvalidArgument();
    return 0;
  }
  // The position can lie past the length after a seek; this also keeps the subtraction from
  // wrapping.
  if (m_position >= m_length) return 0;
  const unsigned long long left = m_length - m_position;
  const unsigned int n = left < count ? (unsigned int)left : count;
  Memcpy(static_cast<unsigned char*>(buffer), m_buffer + m_position, n);
  m_position += n;
  return n;
}

void CXMemFile::Write(const void* buffer, unsigned int count) {
  if (count == 0) return;
  unsigned long long end = 0;
  if (buffer == nullptr || __builtin_add_overflow(m_position, (unsigned long long)count, &end)) {
    if (m_memThrowErrors) ThrowInvalidArgument();
    return;
  }
  // Growth comes before any byte is stored, so a refused write changes neither data nor position.
  if (end > m_capacity && !GrowBuffer(end)) return;
  // Bytes skipped by a seek past the end read as 0, as in a disk file.
  if (m_position > m_length) std::memset(m_buffer + m_length, 0, m_position - m_length);
  Memcpy(m_buffer + m_position, static_cast<const unsigned char*>(buffer), count);
  m_position = end;
  ExtendLength(end);
}

// Lends the buffer for direct access. bufferWrite returns a span without moving the position; the
// caller fills it and reports the bytes used through bufferCommit. bufferRead advances at once.
// Later growth may move the block, which makes lent pointers stale.
unsigned long long CXMemFile::BufferCommand(unsigned int command, unsigned int count, unsigned char** start,
                                            unsigned char** end) {
  switch (command) {
    case bufferCheck:
      return 1;

    case bufferCommit: {
      unsigned long long position = m_position + count;
      // The caller can only have written inside the buffer it was given.
      if (position > m_capacity) position = m_capacity;
      // Zeroes only the gap between the old length and the start of the lent span, not the bytes
      // the caller has just stored.
      if (position > m_length && m_position > m_length)
        std::memset(m_buffer + m_length, 0, m_position - m_length);
      m_position = position;
      ExtendLength(position);
      return 0;
    }

    case bufferWrite: {
      if (start == nullptr || end == nullptr) return 0;
      unsigned long long last = 0;
      if (__builtin_add_overflow(m_position, (unsigned long long)count, &last)) {
        if (m_memThrowErrors) ThrowInvalidArgument();
        return 0;
      }
      if (last > m_capacity && !GrowBuffer(last)) return 0;
      if (last > m_capacity) last = m_capacity;
      *start = m_buffer + m_position;
      *end = m_buffer + last;
      return last - m_position;
    }

    case bufferRead: {
      if (start == nullptr || end == nullptr) return 0;
      // This count asks for everything left; the clamp to m_length below still limits it to valid
      // data.
      if (count == 0xFFFFFFFFu) count = (unsigned int)(m_capacity - m_position);
      unsigned long long last = m_position + count;
      if (last > m_length) last = m_length;
      // Covers a position past the end: length 100, position 120, count 10 gives 130, then 100,
      // then 120, an empty span that leaves the position in place.
      if (last < m_position) last = m_position;
      *start = m_buffer + m_position;
      *end = m_buffer + last;
      const unsigned long long got = last - m_position;
      m_position = last;
      return got;
    }

    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// CXFileFind

CXFileFind::CXFileFind() = default;

CXFileFind::~CXFileFind() { Close(); }

bool CXFileFind::FindFile(const wchar_t* pattern) {
  Close();
  m_current = XFIND_RECORD();
  m_next = XFIND_RECORD();
  const CXTString<wchar_t> search(pattern != nullptr ? pattern : L"*.*");
  // The first match goes into m_next, leaving m_current blank until FindNextFile is called.
  m_find = xFindFirstFile(search, m_next);
  if (m_find == nullptr) {
    m_next = XFIND_RECORD();
    return false;
  }
  CXTString<wchar_t> folder = xPathGetPart(search, 1, nullptr);
  CXTString<wchar_t> here;
  xGetCurrentDirectory(here);
  // The folder is made absolute now, so a later change of the current directory does not affect
  // GetFilePath.
  m_root = xMakeAbsolutePath(here, folder);
  return true;
}

// Makes the match read ahead current and tells whether another follows. With matches a and b, the
// first call gives a and true, the second gives b and false, so callers must still handle the
// entry after false.
bool CXFileFind::FindNextFile() {
  if (m_find == nullptr) return false;
  m_current = m_next;
  m_next = XFIND_RECORD();
  return xFindNextFile(m_find, m_next);
}

CXTString<wchar_t> CXFileFind::GetFileName() const {
  return m_find != nullptr ? m_current.name : CXTString<wchar_t>();
}

CXTString<wchar_t> CXFileFind::GetFilePath() const {
  if (m_find == nullptr) return CXTString<wchar_t>();
  CXTString<wchar_t> path = m_root;
  const int n = path.GetLength();
  // A separator is added only where the root lacks one, and folders end in one: root "/tmp" and
  // folder "logs" give "/tmp/logs/".
  if (n > 0 && path[n - 1] != L'/' && path[n - 1] != L'\\') path += L'/';
  path += m_current.name;
  if (IsDirectory()) path += L'/';
  return path;
}

unsigned long long CXFileFind::GetFileLength() const { return m_find != nullptr ? m_current.size : 0; }

bool CXFileFind::IsFileAttributeSet(uint32_t bits) const {
  return m_find != nullptr && (m_current.attributes & bits) != 0;
}

bool CXFileFind::AreFileAttributesSet(uint32_t bits, bool all) const {
  if (m_find == nullptr) return false;
  // With attributes 0x1 and bits 0x3, all gives false and any gives true; with bits 0, all gives
  // true and any gives false.
  return all ? (m_current.attributes & bits) == bits : (m_current.attributes & bits) != 0;
}

bool CXFileFind::IsDots() const {
  if (!IsDirectory()) return false;
  const CXTString<wchar_t>& name = m_current.name;
  return name == L"." || name == L"..";
}

void CXFileFind::Close() {
  m_root.Empty();
  if (m_find != nullptr) xFindClose(m_find);
  // Clearing the handle makes repeated calls harmless and switches off the getters that test it,
  // though m_current keeps its old record.
  m_find = nullptr;
}
