/*
 * Moves bytes, counts, strings and object graphs between a CXFile and memory through one window,
 * m_lpBufStart to m_lpBufMax with the cursor m_lpBufCur. From the cursor to the end lie unread
 * bytes when loading and free room when storing. The window is a buffer of the archive or its
 * caller, or memory lent by the file in direct mode. Strings and objects are built on Read, Write
 * and the length and tag codes. Classes and objects draw their numbers from one counter, so
 * loading must draw them in the same order as storing did.
 */
#include "qorltools/runtime/xarchive.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "qorltools/runtime/grow_step.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xfile.h"

// Index of every class record and object already written, by address.
class CXArchive::CStoreMap : public CHashMap<const void*, const void*, unsigned int> {};

// What every index read so far stands for.
class CXArchive::CLoadArray : public CXArray<CXArchive::loadedPtr> {};

namespace {

// Tags of the object stream.
constexpr unsigned int kNullTag = 0x0000;
// Indexes below this fit a 16-bit tag. From 0x7FFF on, this value is written as an escape and the
// index follows in 32 bits.
constexpr unsigned int kBigTag = 0x7FFF;
constexpr unsigned int kClassTag = 0x8000;
// It would read as class index 0x7FFF in the short form, but WriteTag writes that index in the
// long form, so the two cannot be confused.
constexpr unsigned int kNewClassTag = 0xFFFF;
constexpr unsigned int kClassBit = 0x80000000u;

// Markers of string lengths, after a first byte 0xFF.
constexpr unsigned int kMarkerUtf8 = 0xFFFD;
constexpr unsigned int kMarkerUtf16 = 0xFFFE;
// The lowest of the markers, and so also the limit for 16-bit lengths in WriteStringLength: a
// length of 0xFFFC or more must take the 32-bit form or it would be read as a marker.
constexpr unsigned int kMarkerEncoding4 = 0xFFFC;

constexpr unsigned int kLoadArrayStep = 128;

// Where the text stops: at its first NUL unit, else after n units.
size_t Utf16Length(const unsigned char* p, size_t units) {
  // The units are examined byte by byte, so p needs no alignment.
  for (size_t i = 0; i < units; ++i) {
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) return i;
  }
  return units;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and lifetime

CXArchive::CXArchive(CXFile* file, unsigned int mode, unsigned int bufferSize, void* buffer) {
  if (file == nullptr) XThrowException<CXInvalidArgException>();
  m_strFileName = file->GetFilePath();
  m_pFile = file;
  m_nMode = mode;
  // A caller's buffer below the minimum size is not used at all; the archive goes on as if none
  // had been given.
  if (bufferSize < kMinBufferSize) {
    bufferSize = kMinBufferSize;
    buffer = nullptr;
  }
  m_nBufSize = bufferSize;

  if (buffer != nullptr) {
    m_bUserBuf = true;
    m_lpBufStart = static_cast<unsigned char*>(buffer);
  } else {
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    // An answer of 1 means that the file lends its own memory. m_bUserBuf is then set as well, so
    // that FreeBuffer does not free memory the archive did not allocate.
    if (file->BufferCommand(CXFile::bufferCheck, 0, &start, &end) == 1) {
      // The archive's window stays empty until the first transfer asks the
      // file for one.
      m_bUserBuf = true;
      m_bDirectBuffer = true;
    } else {
      m_lpBufStart = static_cast<unsigned char*>(std::malloc(m_nBufSize));
      if (m_lpBufStart == nullptr) XThrowException<CXMemoryException>();
    }
  }
  m_lpBufCur = m_lpBufStart;
  // When loading, the window starts empty so that the first read fetches data; when storing into a
  // real buffer, the whole of it is free room.
  m_lpBufMax = (IsLoading() || m_bDirectBuffer) ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CXArchive::~CXArchive() {
  if (m_pFile != nullptr && (m_nMode & bNoFlushOnDelete) == 0) {
    // A destructor cannot report: a failed flush is released here.
    CXThreadExceptionScope scope;
    try {
      FinalFlush();
    } catch (...) {
    }
  }
  // The buffer may go only after the flush, which still writes from it.
  FreeBuffer();
  delete m_pStoreMap;
  delete m_pLoadArray;
}

// The file is detached after the flush, which needs it. If the flush throws, the archive stays
// attached. A second call does nothing, and the CXFile itself is not closed here.
void CXArchive::Close() {
  if (m_pFile == nullptr) return;
  FinalFlush();
  m_pFile = nullptr;
  EmptyWindow();
}

// Drops the file without flushing: stored bytes still in the buffer are lost, and when loading the
// file position is not moved back over unread bytes.
void CXArchive::Abort() {
  m_pFile = nullptr;
  FreeBuffer();
}

// Setting m_bUserBuf makes a repeated call harmless, as when the destructor runs after Abort.
void CXArchive::FreeBuffer() {
  if (!m_bUserBuf) std::free(m_lpBufStart);
  m_bUserBuf = true;
  m_lpBufStart = m_lpBufCur = m_lpBufMax = nullptr;
}

void CXArchive::EmptyWindow() {
  // Every later transfer then takes the slow path, which finds no file.
  if (m_bDirectBuffer) m_lpBufStart = nullptr;
  // The start of an own buffer is kept, because FreeBuffer still has to free it.
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
}

// ---------------------------------------------------------------------------
// Buffer

void CXArchive::ThrowCause(int cause) const {
  // End of file and a full buffer are reported without the file name.
  const bool named = cause != CXArchiveException::endOfFile && cause != CXArchiveException::bufferFull;
  XThrowException<CXArchiveException>(static_cast<CXArchiveException::ArchiveExceptionType>(cause),
                                      named ? m_strFileName : CXTString<wchar_t>());
}

// For callers outside the class. The name is taken from the attached file, so it is empty once the
// archive has been closed or aborted.
void XThrowArchiveException(const CXArchive& ar, CXArchiveException::ArchiveExceptionType cause) {
  CXFile* file = ar.GetFile();
  XThrowException<CXArchiveException>(cause, file != nullptr ? file->GetFilePath() : CXTString<wchar_t>());
}

void CXArchive::RequireFile() const {
  if (m_pFile == nullptr) ThrowCause(CXArchiveException::generic);
}

// Unlike FinalFlush, this leaves a storing archive in direct mode with a fresh window, so writing
// can go on at once.
void CXArchive::Flush() {
  if (m_pFile == nullptr) return;
  if (IsLoading() || !m_bDirectBuffer) {
    FinalFlush();
    return;
  }
  CommitWindow();
  TakeWindow(CXFile::bufferWrite);
}

void CXArchive::FinalFlush() {
  if (IsLoading()) {
    // The file was read ahead of the caller. Seeking back puts its position just behind the last
    // byte consumed: with 4096 bytes buffered and 100 consumed, it moves back by 3996.
    const size_t unread = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
    if (unread > 0) m_pFile->Seek(-static_cast<long long>(unread), CXFile::current);
    m_lpBufCur = m_lpBufMax;
  } else if (m_bDirectBuffer) {
    CommitWindow();
  } else {
    if (m_lpBufCur > m_lpBufStart)
      m_pFile->Write(m_lpBufStart, static_cast<unsigned int>(m_lpBufCur - m_lpBufStart));
    // Reached only when Write did not throw, so bytes that failed to reach the file stay in the
    // buffer.
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + m_nBufSize;
  }
}

// Tells the file how many bytes of its window were filled. The pointers are then cleared so that
// nothing more goes through a window already handed back.
void CXArchive::CommitWindow() {
  if (m_lpBufCur > m_lpBufStart)
    m_pFile->BufferCommand(CXFile::bufferCommit, static_cast<unsigned int>(m_lpBufCur - m_lpBufStart), nullptr,
                           nullptr);
  m_lpBufStart = m_lpBufCur = m_lpBufMax = nullptr;
}

void CXArchive::TakeWindow(unsigned int command) {
  unsigned char* start = nullptr;
  unsigned char* end = nullptr;
  // A refusal gives an empty window instead of an exception; callers find out by comparing the
  // room with what they need.
  if (m_pFile->BufferCommand(command, static_cast<unsigned int>(m_nBufSize), &start, &end) == 0)
    start = end = nullptr;
  m_lpBufStart = m_lpBufCur = start;
  m_lpBufMax = end;
}

// Replaces the window with one that holds new data. have counts the unread bytes already at the
// front of the buffer. Direct mode ignores both arguments, since the file's window begins at the
// file position.
void CXArchive::Refill(size_t have, size_t wanted) {
  if (m_bDirectBuffer) {
    TakeWindow(CXFile::bufferRead);
    return;
  }
  have = ReadIntoBuffer(have, wanted);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + have;
}

// Makes at least n bytes of free room at the cursor, or throws.
void CXArchive::MakeRoom(size_t n) {
  RequireFile();
  Flush();
  // Only a memory file that cannot grow leaves no room here.
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < n) ThrowCause(CXArchiveException::bufferFull);
}

// Asks for all the free space but repeats only until wanted bytes are there, so a file that
// delivers short pieces is not pressed for more than needed. A result below wanted means that the
// file ended.
size_t CXArchive::ReadIntoBuffer(size_t have, size_t wanted) {
  while (have < wanted) {
    const unsigned int got =
        m_pFile->Read(m_lpBufStart + have, static_cast<unsigned int>(m_nBufSize - have));
    if (got == 0) break;
    have += got;
  }
  return have;
}

// On return at least n unread bytes lie in one piece at the cursor; otherwise it throws. Bytes not
// yet consumed are kept in front of the new ones.
void CXArchive::FillBuffer(size_t n) {
  if (IsStoring()) ThrowCause(CXArchiveException::writeOnly);
  RequireFile();
  const size_t unread = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  if (m_bDirectBuffer) {
    // Give the unread bytes back; the next window starts with them.
    if (unread > 0) m_pFile->Seek(-static_cast<long long>(unread), CXFile::current);
  } else if (unread > 0 && m_lpBufCur > m_lpBufStart) {
    // The two ranges can overlap, which memcpy does not allow.
    std::memmove(m_lpBufStart, m_lpBufCur, unread);
  }
  Refill(unread, n);
  // Tested before the end of file, so that a request larger than the buffer is not reported as
  // missing data.
  if (n > m_nBufSize) ThrowCause(CXArchiveException::bufferFull);
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < n) ThrowCause(CXArchiveException::endOfFile);
}

// ---------------------------------------------------------------------------
// Bytes

namespace {
// The largest multiple of the buffer size that one file call may take.
unsigned long long WholeBuffersPerCall(unsigned long long bufferSize) {
  // File calls take a 32-bit count. For a buffer of 4096 bytes this gives 1048575 * 4096 =
  // 4294963200, which keeps long transfers in whole buffers.
  return (0xFFFFFFFFull / bufferSize) * bufferSize;
}
}  // namespace

// Fills the room left, sends whole buffers directly and buffers the rest. With a 4096-byte buffer,
// 96 bytes free and 10000 to write: 96 are copied, 8192 go straight to the file and 1712 wait in
// the buffer.
void CXArchive::Write(const void* data, unsigned long long count) {
  if (data == nullptr || count == 0) return;
  if (IsLoading()) ThrowCause(CXArchiveException::readOnly);
  RequireFile();

  const unsigned char* src = static_cast<const unsigned char*>(data);
  const size_t room = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  const size_t part = count < room ? static_cast<size_t>(count) : room;
  if (part > 0) std::memcpy(m_lpBufCur, src, part);
  m_lpBufCur += part;
  src += part;
  count -= part;
  if (count == 0) return;

  // The buffered bytes come earlier in the stream, so they must reach the file before the direct
  // writes below.
  FinalFlush();
  // Whole buffers go straight to the file.
  unsigned long long whole = count - count % m_nBufSize;
  const unsigned long long perCall = WholeBuffersPerCall(m_nBufSize);
  while (whole > 0) {
    const unsigned int chunk = static_cast<unsigned int>(whole < perCall ? whole : perCall);
    m_pFile->Write(src, chunk);
    src += chunk;
    count -= chunk;
    whole -= chunk;
  }
  // FinalFlush gave the window back, and the direct writes moved the file position, so a new
  // window is needed here.
  if (m_bDirectBuffer) TakeWindow(CXFile::bufferWrite);
  if (count == 0) return;
  // The rest is smaller than m_nBufSize, so an own buffer has room for it; this can fail only for
  // a window lent by the file.
  if (static_cast<unsigned long long>(m_lpBufMax - m_lpBufCur) < count) ThrowCause(CXArchiveException::bufferFull);
  std::memcpy(m_lpBufCur, src, static_cast<size_t>(count));
  m_lpBufCur += count;
}

// Takes the held bytes first, then whole buffers, then the tail. A result below count means that
// the file had no more to give; the bytes delivered until then are in data.
unsigned long long CXArchive::Read(void* data, unsigned long long count) {
  if (data == nullptr || count == 0) return 0;
  if (IsStoring()) ThrowCause(CXArchiveException::writeOnly);
  RequireFile();

  unsigned char* dst = static_cast<unsigned char*>(data);
  unsigned long long total = 0;
  const size_t held = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  const size_t part = count < held ? static_cast<size_t>(count) : held;
  if (part > 0) std::memcpy(dst, m_lpBufCur, part);
  m_lpBufCur += part;
  dst += part;
  total += part;
  count -= part;
  if (count == 0) return total;

  // Whole buffers straight from the file, while it delivers.
  unsigned long long whole = count - count % m_nBufSize;
  const unsigned long long perCall = WholeBuffersPerCall(m_nBufSize);
  while (whole > 0) {
    const unsigned int ask = static_cast<unsigned int>(whole < perCall ? whole : perCall);
    const unsigned int got = m_pFile->Read(dst, ask);
    dst += got;
    total += got;
    count -= got;
    // A short read is no end: the loop asks again for the remainder and stops when a read gives 0
    // bytes.
    whole -= got;
    if (got == 0) break;
  }
  // whole is still above 0 only when the file ran out, so the tail is not tried.
  if (count == 0 || whole > 0) return total;

  // The tail, through one refill of the buffer.
  Refill(0, static_cast<size_t>(count));
  // The refill may have fetched more than the tail; the surplus stays in the window for the next
  // read.
  const size_t available = static_cast<size_t>(m_lpBufMax - m_lpBufCur);
  const size_t tail = count < available ? static_cast<size_t>(count) : available;
  if (tail > 0) std::memcpy(dst, m_lpBufCur, tail);
  m_lpBufCur += tail;
  return total + tail;
}

// For data that must be complete: a short read becomes an end-of-file exception. The part that did
// arrive has already been copied.
void CXArchive::EnsureRead(void* data, unsigned long long count) {
  if (count == 0) return;
  if (Read(data, count) != count) ThrowCause(CXArchiveException::endOfFile);
}

// ---------------------------------------------------------------------------
// Counts and string lengths

unsigned long long CXArchive::BytesLeft() const {
  // An upper bound for what can still be read, used to reject impossible counts. All bits set
  // means unknown. With 100 bytes held, position 4096 and length 5000 the result is 100 + 904 =
  // 1004.
  const unsigned long long held = static_cast<unsigned long long>(m_lpBufMax - m_lpBufCur);
  if (m_pFile == nullptr) return held;
  // Disk files and memory files know their length; other streams may not.
  const CXRuntimeClass* cls = m_pFile->GetRuntimeClassDescriptor();
  // The first test is for the exact class, because a class derived from CXFile may have no usable
  // length; memory files are accepted with their derived classes.
  if (cls != CXFile::GetThisRuntimeClassDescriptor() && !m_pFile->IsKindOf(CXMemFile::GetThisRuntimeClassDescriptor()))
    return ~0ull;
  const unsigned long long position = m_pFile->GetPosition();
  if (position == CXFile::kBadPosition) return ~0ull;
  const unsigned long long length = m_pFile->GetLength();
  // A position beyond the end counts as nothing left; the plain difference would wrap to a huge
  // number.
  return held + (length > position ? length - position : 0);
}

// Stops a damaged count before anything is allocated for it. INT_MAX is the limit because
// containers and strings take int sizes. The file is asked for its length only when the window
// alone cannot cover n.
void CXArchive::CheckStoredCount(unsigned long long n) {
  if (n > static_cast<unsigned long long>(INT_MAX)) ThrowCause(CXArchiveException::badIndex);
  // Each item takes at least one byte of the stream.
  if (n > static_cast<unsigned long long>(m_lpBufMax - m_lpBufCur) && n > BytesLeft())
    ThrowCause(CXArchiveException::endOfFile);
}

void CXArchive::CheckStoredGrowBy(long long growBy) const {
  if (growBy > kMaxStoredGrowBy) ThrowCause(CXArchiveException::badIndex);
}

// The largest value of each width is the escape to the next one. 65534 takes 2 bytes; 65535 and
// 70000 take the escape and 4 bytes; from 0xFFFFFFFF on, a second escape and 8 bytes follow.
void CXArchive::WriteCount(unsigned long long count) {
  if (count < 0xFFFF) {
    *this << static_cast<unsigned short>(count);
    return;
  }
  *this << static_cast<unsigned short>(0xFFFF);
  if (count < 0xFFFFFFFFull) {
    *this << static_cast<unsigned int>(count);
    return;
  }
  *this << static_cast<unsigned int>(0xFFFFFFFF) << count;
}

// Follows the escapes of WriteCount. The result is at most INT_MAX, so callers may cast it to int.
unsigned long long CXArchive::ReadCount() {
  unsigned long long count = Get<uint16_t>();
  if (count == 0xFFFF) {
    count = Get<uint32_t>();
    if (count == 0xFFFFFFFFull) count = Get<uint64_t>();
  }
  CheckStoredCount(count);
  return count;
}

// An encoding other than ANSI is announced first. Five UTF-16 units give byte 0xFF, word 0xFFFE,
// byte 5; 300 ANSI bytes give byte 0xFF, word 300.
void CXArchive::WriteStringLength(unsigned long long length, xStringEncoding encoding) {
  unsigned int marker = 0;
  switch (encoding) {
    case xEncodingUtf8: marker = kMarkerUtf8; break;
    case xEncodingUtf16: marker = kMarkerUtf16; break;
    case xEncodingUtf16Alt: marker = kMarkerEncoding4; break;
    default: break;
  }
  if (marker != 0) *this << static_cast<unsigned char>(0xFF) << static_cast<unsigned short>(marker);

  if (length < 0xFF) {
    *this << static_cast<unsigned char>(length);
    return;
  }
  *this << static_cast<unsigned char>(0xFF);
  // Words from 0xFFFC on are taken by the markers and by the 32-bit escape, so such lengths go
  // into the wider form.
  if (length < kMarkerEncoding4) {
    *this << static_cast<unsigned short>(length);
    return;
  }
  *this << static_cast<unsigned short>(0xFFFF);
  if (length < 0xFFFFFFFFull) {
    *this << static_cast<unsigned int>(length);
    return;
  }
  *this << static_cast<unsigned int>(0xFFFFFFFF) << length;
}

// Reads what WriteStringLength wrote. Text without a marker is ANSI; after several markers the
// last one counts. The length is in units of the encoding, not in bytes.
unsigned long long CXArchive::ReadStringLength(xStringEncoding& encoding) {
  encoding = xEncodingAnsi;
  unsigned long long length = 0;
  for (;;) {
    const unsigned int first = Get<uint8_t>();
    if (first < 0xFF) {
      length = first;
      break;
    }
    const unsigned int word = Get<uint16_t>();
    // A marker: the length follows, again from its first byte.
    if (word == kMarkerUtf16) {
      encoding = xEncodingUtf16;
      continue;
    }
    if (word == kMarkerUtf8) {
      encoding = xEncodingUtf8;
      continue;
    }
    if (word == kMarkerEncoding4) {
      encoding = xEncodingUtf16Alt;
      continue;
    }
    if (word < 0xFFFF) {
      length = word;
      break;
    }
    length = Get<uint32_t>();
    if (length == 0xFFFFFFFFull) length = Get<uint64_t>();
    break;
  }
  CheckStoredCount(length);
  return length;
}

// ---------------------------------------------------------------------------
// Strings

void CXArchive::WriteString(const char* text, xStringEncoding encoding) {
  if (IsLoading()) ThrowCause(CXArchiveException::readOnly);
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  WriteStringLength(length, encoding);
  Write(text, length);
}

void CXArchive::WriteString(const wchar_t* text, xStringEncoding encoding) {
  if (IsLoading()) ThrowCause(CXArchiveException::readOnly);
  // The stored length counts UTF-16 units, which can exceed the number of wchar_t: where wchar_t
  // has 32 bits, a character beyond U+FFFF counts as two.
  const long long units = text != nullptr ? xUtf16Count(text, -1) : 0;
  WriteStringLength(static_cast<unsigned long long>(units), encoding);
  if (units == 0) return;
  const size_t bytes = 2 * static_cast<size_t>(units);
  // Text that fits is encoded straight into the window. Longer text goes through a temporary
  // block, which Write can split over several buffers.
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) >= bytes) {
    xToUtf16LE(text, -1, m_lpBufCur);
    m_lpBufCur += bytes;
    return;
  }
  std::vector<uint8_t> encoded(bytes);
  xToUtf16LE(text, -1, encoded.data());
  Write(encoded.data(), bytes);
}

CXArchive& CXArchive::operator<<(const CXTString<char>& s) {
  WriteString(static_cast<const char*>(s), xEncodingAnsi);
  return *this;
}

CXArchive& CXArchive::operator<<(const CXTString<wchar_t>& s) {
  WriteString(static_cast<const wchar_t*>(s), xEncodingUtf16);
  return *this;
}

CXTString<wchar_t> CXArchive::ReadUtf16(unsigned long long units) {
  size_t bytes = 0;
  // On a platform with a 32-bit size_t, twice the unit count may not fit.
  if (__builtin_mul_overflow(static_cast<size_t>(units), size_t(2), &bytes)) ThrowCause(CXArchiveException::badIndex);
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) >= bytes) {
    // Converted straight from the buffer.
    const unsigned char* p = m_lpBufCur;
    // The cursor passes all stored units even if the text stops at an earlier NUL, because the
    // next item begins after them.
    m_lpBufCur += bytes;
    return xFromUtf16LE(p, static_cast<int64_t>(Utf16Length(p, static_cast<size_t>(units))));
  }
  std::vector<unsigned char> raw;
  ReadInPieces(raw, bytes);
  try {
    return xFromUtf16LE(raw.data(), static_cast<int64_t>(Utf16Length(raw.data(), static_cast<size_t>(units))));
  } catch (const std::bad_alloc&) {
    // Running out of memory for the text is reported as an archive error, like other unreadable
    // content.
    ThrowCause(CXArchiveException::generic);
  }
}

// The casts to int hold because ReadStringLength has limited bytes to INT_MAX.
void CXArchive::ReadNarrow(CXTString<char>& s, unsigned long long bytes) {
  s.Empty();
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) >= bytes) {
    std::memcpy(s.GetBufferSetLength(static_cast<int>(bytes)), m_lpBufCur, static_cast<size_t>(bytes));
    m_lpBufCur += bytes;
  } else {
    std::vector<unsigned char> raw;
    ReadInPieces(raw, static_cast<size_t>(bytes));
    std::memcpy(s.GetBufferSetLength(static_cast<int>(bytes)), raw.data(), raw.size());
  }
  // Cuts the string at its first NUL, as ReadUtf16 does for wide text.
  s.ReleaseBuffer(-1);
}

// Lets the memory grow with the data that really arrives, so a false length in a stream of unknown
// size ends in an end-of-file error before the full amount is allocated. For 5 MiB the targets are
// 1, 2, 4 and 5 MiB.
void CXArchive::ReadInPieces(std::vector<unsigned char>& out, size_t bytes) {
  constexpr size_t kFirstPiece = size_t(1) << 20;
  out.clear();
  try {
    size_t done = 0;
    while (done < bytes) {
      const size_t target = std::min(bytes, std::max(kFirstPiece, 2 * done));
      out.resize(target);
      EnsureRead(out.data() + done, target - done);
      done = target;
    }
  } catch (const std::bad_alloc&) {
    ThrowCause(CXArchiveException::generic);
  }
}

CXArchive& CXArchive::operator>>(CXTString<wchar_t>& s) {
  xStringEncoding encoding;
  const unsigned long long length = ReadStringLength(encoding);
  if (length == 0) {
    s.Empty();
  } else if (encoding == xEncodingUtf16 || encoding == xEncodingUtf16Alt) {
    s = ReadUtf16(length);
  } else {
    CXTString<char> bytes;
    ReadNarrow(bytes, length);
    // A failed conversion gives an empty string; the bytes have been consumed, so the stream stays
    // in step.
    if (!xConvertToWide(bytes, bytes.GetLength(), encoding, s)) s.Empty();
  }
  return *this;
}

CXArchive& CXArchive::operator>>(CXTString<char>& s) {
  xStringEncoding encoding;
  const unsigned long long length = ReadStringLength(encoding);
  if (length == 0) {
    s.Empty();
  } else if (encoding == xEncodingUtf16) {
    const CXTString<wchar_t> wide = ReadUtf16(length);
    if (!xConvertToNarrow(wide, wide.GetLength(), xEncodingAnsi, s)) s.Empty();
  } else {
    // 8-bit text stays in its encoding (UTF-8 text stays UTF-8).
    ReadNarrow(s, length);
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Classes and objects

unsigned int CXArchive::NextIndex() {
  // Indexes keep bit 31 free for the class flag of big tags.
  if (m_nMapCount >= INT_MAX) ThrowCause(CXArchiveException::badIndex);
  // Classes and objects share this counter. If a new class gets 1, its first object gets 2; a
  // second object of that class is written as class tag 0x8001 and gets 3, and the first object
  // met again is just tag 0x0002.
  return static_cast<unsigned int>(m_nMapCount++);
}

// Creates the array on first use and enlarges it until index fits.
void CXArchive::SetLoaded(unsigned int index, const void* p, unsigned int kind, unsigned int schema) {
  if (m_pLoadArray == nullptr) m_pLoadArray = new CLoadArray;
  if (m_pLoadArray->GetSize() == 0) m_pLoadArray->SetSize(kLoadArrayStep, kLoadArrayStep);
  if (index >= static_cast<unsigned int>(m_pLoadArray->GetSize())) m_pLoadArray->SetSize(static_cast<int>(index) + 1);
  m_pLoadArray->GetData()[index] = loadedPtr{p, kind, schema};
}

// Null for an index beyond the array. Callers must still check the entry's kind, since classes and
// objects lie side by side.
const CXArchive::loadedPtr* CXArchive::LoadedEntry(unsigned int index) const {
  if (m_pLoadArray == nullptr || index >= static_cast<unsigned int>(m_pLoadArray->GetSize())) return nullptr;
  return m_pLoadArray->GetData() + index;
}

// Index 5 becomes 0x0005 for an object and 0x8005 for a class. Class index 40000 becomes 0x7FFF
// followed by 0x80009C40.
void CXArchive::WriteTag(unsigned int index, unsigned int classBit) {
  if (index < kBigTag) {
    *this << static_cast<unsigned short>(index | (classBit != 0 ? kClassTag : 0));
    return;
  }
  *this << static_cast<unsigned short>(kBigTag) << (index | classBit);
}

void CXArchive::WriteClass(const CXRuntimeClass* cls) {
  if (cls == nullptr) ThrowCause(CXArchiveException::badClass);
  if (IsLoading() || !cls->IsSerializable()) ThrowCause(CXArchiveException::generic);
  if (m_pStoreMap == nullptr) m_pStoreMap = new CStoreMap;
  unsigned int index = 0;
  // A class already written is only referred to; its full record appears once per archive.
  if (m_pStoreMap->Find(cls, index)) {
    WriteTag(index, kClassBit);
    return;
  }
  *this << static_cast<unsigned short>(kNewClassTag);
  cls->Save(*this);
  // The number is drawn after the record is written, matching ReadClass, which draws it after
  // loading the record.
  m_pStoreMap->Insert(cls, NextIndex());
}

// Returns the class, or null with the object's index in tag when the stream holds an object
// reference or the null tag. It also leaves the stored schema in m_nObjectSchema.
const CXRuntimeClass* CXArchive::ReadClass(const CXRuntimeClass* requested, unsigned int* schema,
                                           unsigned int* tag) {
  if (IsStoring()) ThrowCause(CXArchiveException::generic);
  if (requested != nullptr && !requested->IsSerializable()) ThrowCause(CXArchiveException::generic);

  const unsigned int t = Get<uint16_t>();
  unsigned int d;
  // Brings both tag widths to one form with the class flag in bit 31: 0x8005 becomes 0x80000005.
  // The new-class tag becomes 0x80007FFF, so it passes as a class below and is recognised by t.
  if (t == kBigTag)
    d = Get<uint32_t>();
  else
    d = (t & 0x7FFF) | ((t & kClassTag) != 0 ? kClassBit : 0);

  if ((d & kClassBit) == 0) {
    // An object tag where a class is expected.
    if (tag == nullptr) ThrowCause(CXArchiveException::badIndex);
    *tag = d;
    return nullptr;
  }

  const CXRuntimeClass* cls = nullptr;
  m_nObjectSchema = kNoSchema;
  if (t == kNewClassTag) {
    unsigned int stored = 0;
    cls = CXRuntimeClass::Load(*this, stored);
    if (cls == nullptr) ThrowCause(CXArchiveException::badClass);
    // Only 16 bits of the schema number are stored.
    if ((cls->m_nSchema & CXRuntimeClass::versionable) == 0 && (cls->m_nSchema & 0xFFFF) != stored)
      ThrowCause(CXArchiveException::badSchema);
    // The schema is kept with the class, because later references to it carry only the index.
    SetLoaded(NextIndex(), cls, kindClass, stored);
    m_nObjectSchema = stored;
  } else {
    const unsigned int index = d & ~kClassBit;
    const loadedPtr* entry = LoadedEntry(index);
    // Index 0 belongs to the null tag, and an index that stands for an object must not be used as
    // a class.
    if (index == 0 || entry == nullptr || entry->kind != kindClass) ThrowCause(CXArchiveException::badIndex);
    cls = static_cast<const CXRuntimeClass*>(entry->pointer);
    m_nObjectSchema = entry->schema;
  }

  // Tested before ReadObject creates anything, so an object of an unwanted class is not even
  // constructed.
  if (requested != nullptr && !cls->IsDerivedFrom(requested)) ThrowCause(CXArchiveException::badClass);
  if (schema != nullptr) *schema = m_nObjectSchema;
  if (tag != nullptr) *tag = d;
  return cls;
}

// Stores or loads a class record without an object. Loading still enters the class in the index,
// so later tags can refer to it.
void CXArchive::SerializeClass(const CXRuntimeClass* cls) {
  if (IsStoring())
    WriteClass(cls);
  else
    ReadClass();
}

void CXArchive::WriteObject(const CXObject* object) {
  if (IsLoading()) ThrowCause(CXArchiveException::readOnly);
  if (object == nullptr) {
    *this << static_cast<unsigned short>(kNullTag);
    return;
  }
  if (m_pStoreMap == nullptr) m_pStoreMap = new CStoreMap;
  unsigned int index = 0;
  if (m_pStoreMap->Find(object, index)) {
    WriteTag(index, 0);
    return;
  }
  WriteClass(object->GetRuntimeClassDescriptor());
  // Entered before its data is written: a pointer back to this object from inside Serialize is
  // then stored as a reference, and cycles end.
  m_pStoreMap->Insert(object, NextIndex());
  // Serialize serves both directions and is therefore not const.
  const_cast<CXObject*>(object)->Serialize(*this);
}

// Creates the next object and lets it read itself, or returns the one an earlier index stands for.
// Shared pointers thus come back as one object.
CXObject* CXArchive::ReadObject(const CXRuntimeClass* requested) {
  if (IsStoring()) ThrowCause(CXArchiveException::writeOnly);

  unsigned int schema = kNoSchema;
  unsigned int tag = 0;
  const CXRuntimeClass* cls = ReadClass(requested, &schema, &tag);

  if (cls == nullptr) {
    // A reference to an object already read.
    if (tag == kNullTag) return nullptr;
    const loadedPtr* entry = LoadedEntry(tag);
    if (entry == nullptr || entry->kind == kindClass) ThrowCause(CXArchiveException::badIndex);
    CXObject* object = static_cast<CXObject*>(const_cast<void*>(entry->pointer));
    // The class is checked again, since the same object may be referred to through pointers of
    // different types.
    if (object == nullptr || requested == nullptr || object->IsKindOf(requested)) return object;
    ThrowCause(CXArchiveException::badClass);
  }

  CXObject* object = nullptr;
  XRunGuarded([&] {
    object = cls->CreateObject();
    if (object == nullptr) XThrowException<CXMemoryException>();
    unsigned int index = 0;
    bool entered = false;
    try {
      index = NextIndex();
      // Entered before Serialize, as in WriteObject, so that references back to this object
      // resolve while it is still being read.
      SetLoaded(index, object, kindObject, kNoSchema);
      // Marks that the slot exists; if drawing the index or growing the array throws, there is
      // nothing to clear.
      entered = true;
      m_nObjectSchema = schema;
      object->Serialize(*this);
      // Objects read inside Serialize have left their own schema here, so this object's value is
      // put back.
      m_nObjectSchema = schema;
    } catch (...) {
      // The index must not keep pointing at the deleted object.
      if (entered) m_pLoadArray->GetData()[index] = loadedPtr{nullptr, 0, kNoSchema};
      // The half-read object is deleted here, and the exception goes on to the caller.
      delete object;
      object = nullptr;
      throw;
    }
  });
  return object;
}
