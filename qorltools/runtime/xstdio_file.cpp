/*
 * Gives file objects a C stream on top of the CXFile handle, so that text, lines and raw bytes go
 * through the run time's buffering and translation. Open lets CXFile open the handle and then
 * wraps it with xOpenStream; reads, writes and seeks work on m_stream afterwards. Stream
 * operations clear errno first, because ThrowErrno later reads it to choose the exception. With
 * m_throwErrors off, ThrowErrno returns and the caller reports failure through its return value,
 * if it has one. The two whole-line readers share one growing buffer, which lives until the
 * destructor.
 */
#include "qorltools/runtime/xstdio_file.h"

#include <errno.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

XIMPLEMENT_RUNTIME_CLASS(CXStdioFile, CXFile, 0x10000000)

namespace {

constexpr int kCauseGeneric = 1;
constexpr int kCauseAccessDenied = 5;
constexpr int kCauseInvalidFile = 6;
constexpr int kCauseBadSeek = 9;
constexpr int kCauseDiskFull = 13;

// The capacity of a new line buffer, in characters of the reader.
constexpr unsigned int kFirstLineChars = 256;

// An error number of 0 means the run time gave no reason, so the caller's fallback stands.
int CauseOf(int errnoValue, int fallback) {
  return errnoValue != 0 ? int(CXFileException::ErrnoToException(errnoValue)) : fallback;
}

}  // namespace

CXStdioFile::CXStdioFile(bool throwErrors) : CXFile(throwErrors) {}

CXStdioFile::CXStdioFile(FILE* stream, bool throwErrors) : CXFile(throwErrors) {
  if (stream == nullptr) {
    if (throwErrors) ThrowInvalidArgument();
    return;
  }
  m_stream = stream;
  m_handle = xGetStreamHandle(stream);
  // The stream stays the caller's: the destructor and Abort leave it open, though an explicit
  // Close does close it.
  m_closeOnDelete = false;
}

CXStdioFile::CXStdioFile(const wchar_t* path, unsigned int openFlags) : CXFile(true) {
  if (path == nullptr) {
    // With modeNoPath a null path is accepted and leaves an object without a file.
    if ((openFlags & modeNoPath) != 0) return;
    ThrowInvalidArgument();
  }
  CXFileException error;
  errno = 0;
  if (!Open(path, openFlags, &error)) {
    // Saved first, since building the path string for the exception may change errno.
    const int errnoValue = errno;
    ThrowCause(CauseOf(errnoValue, int(error.m_cause)), CXTString<wchar_t>(path));
  }
}

CXStdioFile::~CXStdioFile() {
  if (m_stream != nullptr && m_closeOnDelete) {
    // An exception must not leave a destructor, so a failing close is swallowed here.
    try {
      Close();
    } catch (CXException*) {
      XDeleteThreadException();
    }
  }
  std::free(m_lineBuffer);
  m_lineBuffer = nullptr;
  m_lineCapacity = 0;
}

// The error rule. A stream whose error indicator is set reports the run
// time's error number: none gives CXFileException with the default cause,
// exhausted memory CXMemoryException, any other number
// CXInvalidArgException; the indicator is cleared. Without the indicator
// (or without a stream) CXFileException carries the cause mapped from the
// error number, or the default cause.
void CXStdioFile::ThrowErrno(int defaultCause) const {
  if (!m_throwErrors) return;
  const int errnoValue = errno;
  if (m_stream != nullptr && ferror(m_stream) != 0) {
    clearerr(m_stream);
    if (errnoValue == 0) ThrowCause(defaultCause, m_path);
    if (errnoValue == ENOMEM) ThrowMemory();
    ThrowInvalidArgument();
  }
  ThrowCause(CauseOf(errnoValue, defaultCause), m_path);
}

// Guards the stream operations. EBADF is set because without a stream ThrowErrno maps the error
// number, so the default cause does not come into play.
bool CXStdioFile::HasStream(int defaultCause) const {
  if (m_stream != nullptr) return true;
  errno = EBADF;
  ThrowErrno(defaultCause);
  return false;
}

bool CXStdioFile::Open(const wchar_t* path, unsigned int openFlags, CXFileException* error) {
  if (path == nullptr) return false;
  m_stream = nullptr;
  // typeText is kept from CXFile and matters only to xOpenStream, which gets the full flags.
  if (!CXFile::Open(path, openFlags & ~typeText, error)) return false;
  errno = 0;
  FILE* stream = xOpenStream(m_handle, openFlags);
  if (stream == nullptr) {
    const int errnoValue = errno;
    // Abort empties m_path and may change errno, so both are copied before it runs.
    const CXTString<wchar_t> name = m_path;
    CXFile::Abort();
    if (error != nullptr && m_throwErrors) ThrowCause(CauseOf(errnoValue, kCauseAccessDenied), name);
    return false;
  }
  m_stream = stream;
  return true;
}

unsigned long long CXStdioFile::GetPosition() const {
  if (!HasStream(kCauseInvalidFile)) return kBadPosition;
  errno = 0;
  const off_t position = ftello(m_stream);
  if (position < 0) {
    ThrowErrno(kCauseInvalidFile);
    return kBadPosition;
  }
  return (unsigned long long)position;
}

unsigned long long CXStdioFile::Seek(long long offset, SeekPosition from) {
  // Offsets are limited to the int range even though fseeko takes more; one beyond it fails
  // without moving the stream.
  if (offset < INT_MIN || offset > INT_MAX) {
    if (m_throwErrors) ThrowCause(kCauseBadSeek, m_path);
    return kBadPosition;
  }
  if (!HasStream(kCauseBadSeek)) return kBadPosition;
  errno = 0;
  if (fseeko(m_stream, off_t(offset), int(from)) != 0) {
    ThrowErrno(kCauseBadSeek);
    return kBadPosition;
  }
  return GetPosition();
}

// Measures by seeking to the end and back, so the stream must be seekable. On success the position
// is what it was before.
unsigned long long CXStdioFile::GetLength() const {
  if (!HasStream(kCauseInvalidFile)) return 0;
  errno = 0;
  const off_t here = ftello(m_stream);
  if (here < 0) {
    ThrowErrno(kCauseInvalidFile);
    return 0;
  }
  if (fseeko(m_stream, 0, SEEK_END) != 0) {
    ThrowErrno(kCauseBadSeek);
    return 0;
  }
  const off_t length = ftello(m_stream);
  if (length < 0) {
    ThrowErrno(kCauseInvalidFile);
    return 0;
  }
  if (fseeko(m_stream, here, SEEK_SET) != 0) {
    ThrowErrno(kCauseBadSeek);
    return 0;
  }
  return (unsigned long long)length;
}

unsigned int CXStdioFile::Read(void* buffer, unsigned int count) {
  if (count == 0) return 0;
  if (buffer == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return 0;
  }
  if (!HasStream(kCauseGeneric)) return 0;
  errno = 0;
  const size_t got = fread(buffer, 1, count, m_stream);
  // A short count at the end of the file is a normal result. With the error indicator set the call
  // fails, even if some bytes already reached the buffer.
  if ((got == 0 && feof(m_stream) == 0) || ferror(m_stream) != 0) {
    ThrowErrno(kCauseGeneric);
    return 0;
  }
  return (unsigned int)got;
}

void CXStdioFile::Write(const void* buffer, unsigned int count) {
  if (buffer == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return;
  }
  if (count == 0 || !HasStream(kCauseGeneric)) return;
  errno = 0;
  if (fwrite(buffer, 1, count, m_stream) != count) ThrowErrno(kCauseGeneric);
}

void CXStdioFile::WriteString(const wchar_t* text) {
  if (text == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return;
  }
  if (!HasStream(kCauseDiskFull)) return;
  errno = 0;
  // On a narrow text stream a character outside the ANSI code page fails with EILSEQ before
  // anything is written.
  if (xStreamPutWs(text, m_stream) < 0) ThrowErrno(kCauseDiskFull);
}

// size counts characters including the terminator. The line feed stays in the buffer, unlike in
// the CXTString overload. The end of the file gives null without an exception.
wchar_t* CXStdioFile::ReadString(wchar_t* buffer, unsigned int size) {
  if (buffer == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return nullptr;
  }
  if (!HasStream(kCauseGeneric)) return nullptr;
  errno = 0;
  wchar_t* got = xStreamGetWs(buffer, size > unsigned(INT_MAX) ? INT_MAX : int(size), m_stream);
  if (got == nullptr && ferror(m_stream) != 0) ThrowErrno(kCauseGeneric);
  return got;
}

// Reads one line into the shared line buffer, doubling it until the line
// fits. get(buffer, room) reads at most room - 1 characters up to and
// including a line feed and terminates them; false when it read nothing.
template <class C, class Get>
bool CXStdioFile::ReadWholeLine(CXTString<C>& line, Get get) {
  line.Empty();
  if (!HasStream(kCauseGeneric)) return false;
  if (m_lineBuffer == nullptr) {
    m_lineBuffer = static_cast<unsigned char*>(std::malloc(kFirstLineChars * sizeof(C)));
    if (m_lineBuffer == nullptr) ThrowMemory();
    m_lineCapacity = kFirstLineChars * sizeof(C);
  }
  size_t held = 0;
  for (;;) {
    C* buffer = reinterpret_cast<C*>(m_lineBuffer);
    // The capacity is kept in bytes because wide and narrow reads share the buffer; 256 bytes left
    // by a narrow read hold only 256 / sizeof(wchar_t) wide characters.
    const size_t capacity = m_lineCapacity / sizeof(C);
    errno = 0;
    if (!get(buffer + held, int(capacity - held))) {
      if (feof(m_stream) == 0 || ferror(m_stream) != 0) {
        ThrowErrno(kCauseGeneric);
        return false;
      }
      // The end of the file: a last line that filled the buffer exactly is
      // still a line.
      if (held == 0) return false;
      break;
    }
    held += std::char_traits<C>::length(buffer + held);
    // A read that leaves room ended at a line feed or at the end of the file. Example: with
    // capacity 256, a 300-character line first gives held = 255, so the buffer doubles to 512 and
    // the next read starts at index 255, over the old terminator.
    if (held < capacity - 1 || buffer[held - 1] == C('\n')) break;
    // Keeps the doubled byte count within unsigned int.
    if (m_lineCapacity > UINT_MAX / 2) ThrowMemory();
    // Held apart from m_lineBuffer, which stays valid and owned if realloc fails.
    unsigned char* grown = static_cast<unsigned char*>(std::realloc(m_lineBuffer, m_lineCapacity * 2ull));
    if (grown == nullptr) ThrowMemory();
    m_lineBuffer = grown;
    m_lineCapacity *= 2;
  }
  C* buffer = reinterpret_cast<C*>(m_lineBuffer);
  // An empty line arrives as one line feed and becomes an empty string with a true result, which
  // tells it from the end of the file.
  if (held > 0 && buffer[held - 1] == C('\n')) --held;
  buffer[held] = 0;
  line = buffer;
  return true;
}

bool CXStdioFile::ReadString(CXTString<wchar_t>& line) {
  return ReadWholeLine(line, [this](wchar_t* buffer, int room) {
    return xStreamGetWs(buffer, room, m_stream) != nullptr;
  });
}

bool CXStdioFile::ReadStringA(CXTString<char>& line) {
  // fgets takes the bytes as the stream delivers them, so a wide text stream yields UTF-8 here.
  return ReadWholeLine(line, [this](char* buffer, int room) { return fgets(buffer, room, m_stream) != nullptr; });
}

void CXStdioFile::Flush() {
  if (m_stream == nullptr) return;
  errno = 0;
  if (fflush(m_stream) != 0) ThrowErrno(kCauseDiskFull);
}

void CXStdioFile::Close() {
  int result = 0;
  int errnoValue = 0;
  if (m_stream != nullptr) {
    errno = 0;
    result = fclose(m_stream);
    errnoValue = errno;
  }
  // The members are reset before a failure is thrown, so the object counts as closed either way;
  // the exception needs this copy of the path. fclose has already closed the descriptor, so the
  // handle is only dropped.
  const CXTString<wchar_t> path = m_path;
  m_stream = nullptr;
  m_handle = nullptr;
  m_closeOnDelete = false;
  m_path.Empty();
  if (result != 0 && m_throwErrors) ThrowCause(CauseOf(errnoValue, kCauseDiskFull), path);
}

// Unlike Close, ignores a failing fclose and leaves a stream it does not own open.
void CXStdioFile::Abort() {
  if (m_stream != nullptr && m_closeOnDelete) fclose(m_stream);
  m_stream = nullptr;
  m_handle = nullptr;
  m_closeOnDelete = false;
  m_path.Empty();
}
