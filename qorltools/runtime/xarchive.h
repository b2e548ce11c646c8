// CXArchive: the binary serialization stream of the system.
//
// An archive stores into or loads from a CXFile, in one direction for its
// whole life. It buffers the bytes (over a memory file it works inside the
// file's own buffer), writes primitive values in their little-endian form,
// counts and string lengths in escaped variable widths, and object graphs:
// classes and objects share one index space numbered from 1 in order of
// first appearance; a class is written once with its name and schema
// number and referenced afterwards by a tag, an object is written once and
// referenced afterwards by its index. Reading creates objects by class name
// through the run-time class registry. The stream has no header of its own.
//
// Errors are registered CXArchiveException pointers (causes 1 to 8); file
// errors pass through as the file raises them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class CXFile;

static_assert(std::endian::native == std::endian::little,
              "the archive copies values in their in-memory byte order");

class CXArchive : public CXObject {
 public:
  // Mode bits: loading (clear: storing), and no flush when destroyed.
  enum Mode : unsigned int { store = 0x0, load = 0x1, bNoFlushOnDelete = 0x2 };

  // What one index of the load array stands for.
  struct loadedPtr {
    const void* pointer;  // the CXRuntimeClass or CXObject; null when unfilled
    unsigned int kind;    // kindClass, kindObject or 0 (unfilled)
    unsigned int schema;  // for a class, the schema read with it; else all bits
  };
  static_assert(sizeof(loadedPtr) == 16);
  static constexpr unsigned int kindClass = 1;
  static constexpr unsigned int kindObject = 2;

  static constexpr unsigned int kDefaultBufferSize = 4096;
  static constexpr unsigned int kMinBufferSize = 128;
  static constexpr unsigned int kNoSchema = 0xFFFFFFFF;

  // A null file throws CXInvalidArgException. A buffer size below 128 is
  // raised to 128 and a buffer given with it is ignored; a caller's buffer
  // of at least 128 bytes is used and never freed. Without a buffer, a file
  // that offers direct buffer access (memory files) lends its own.
  CXArchive(CXFile* file, unsigned int mode, unsigned int bufferSize = kDefaultBufferSize,
            void* buffer = nullptr);
  // Flushes unless bNoFlushOnDelete is set or the file was closed; never
  // closes the file nor deletes the objects read.
  ~CXArchive() override;

  CXArchive(const CXArchive&) = delete;
  CXArchive& operator=(const CXArchive&) = delete;

  // Flush, then forget the file.
  void Close();
  // Forget the file without flushing.
  void Abort();
  // Storing: writes the buffered bytes. Loading: gives the unread buffered
  // bytes back to the file, so that it stands just after the last byte
  // consumed.
  void Flush();

  bool IsLoading() const { return (m_nMode & load) != 0; }
  bool IsStoring() const { return (m_nMode & load) == 0; }
  CXFile* GetFile() const { return m_pFile; }
  // The schema number read with the class of the object being read; all
  // bits set when none.
  unsigned int GetObjectSchema() const { return m_nObjectSchema; }
  void* GetData() const { return m_pData; }
  void SetData(void* data) { m_pData = data; }

  // --- bytes ------------------------------------------------------------
  void Write(const void* data, unsigned long long count);
  // The bytes read: fewer than asked only at the end of the file.
  unsigned long long Read(void* data, unsigned long long count);
  // Read, and cause 3 (end of file) when fewer bytes came.
  void EnsureRead(void* data, unsigned long long count);

  // --- primitive values (little-endian, no padding) ------------------------
  CXArchive& operator<<(bool v) { return Put<uint8_t>(v ? 1 : 0); }
  CXArchive& operator<<(char v) { return Put(v); }
  CXArchive& operator<<(unsigned char v) { return Put(v); }
  CXArchive& operator<<(short v) { return Put(v); }
  CXArchive& operator<<(unsigned short v) { return Put(v); }
  CXArchive& operator<<(wchar_t v) { return Put(static_cast<uint16_t>(v)); }
  CXArchive& operator<<(int v) { return Put(v); }
  CXArchive& operator<<(unsigned int v) { return Put(v); }
  CXArchive& operator<<(float v) { return Put(v); }
  CXArchive& operator<<(long long v) { return Put(v); }
  CXArchive& operator<<(unsigned long long v) { return Put(v); }
  CXArchive& operator<<(double v) { return Put(v); }

  CXArchive& operator>>(bool& v) {
    v = Get<uint8_t>() != 0;
    return *this;
  }
  CXArchive& operator>>(char& v) { return GetInto(v); }
  CXArchive& operator>>(unsigned char& v) { return GetInto(v); }
  CXArchive& operator>>(short& v) { return GetInto(v); }
  CXArchive& operator>>(unsigned short& v) { return GetInto(v); }
  CXArchive& operator>>(wchar_t& v) {
    v = static_cast<wchar_t>(Get<uint16_t>());
    return *this;
  }
  CXArchive& operator>>(int& v) { return GetInto(v); }
  CXArchive& operator>>(unsigned int& v) { return GetInto(v); }
  CXArchive& operator>>(float& v) { return GetInto(v); }
  CXArchive& operator>>(long long& v) { return GetInto(v); }
  CXArchive& operator>>(unsigned long long& v) { return GetInto(v); }
  CXArchive& operator>>(double& v) { return GetInto(v); }

  // long is 64 bits here and 32 on Windows: stored values say their width
  // (int for Windows LONG/DWORD, long long for __int64).
  CXArchive& operator<<(long) = delete;
  CXArchive& operator<<(unsigned long) = delete;
  CXArchive& operator>>(long&) = delete;
  CXArchive& operator>>(unsigned long&) = delete;
  // Character pointers would otherwise be written as a bool; store a
  // CXTString instead.
  CXArchive& operator<<(const char*) = delete;
  CXArchive& operator<<(const wchar_t*) = delete;
  // signed char would otherwise be widened to int: state its width.
  CXArchive& operator<<(signed char) = delete;
  CXArchive& operator>>(signed char&) = delete;
  // WCHAR is char16_t here: one UTF-16 unit, 2 bytes, as a Windows wchar_t.
  CXArchive& operator<<(char16_t v) { return Put(static_cast<uint16_t>(v)); }
  CXArchive& operator>>(char16_t& v) {
    v = static_cast<char16_t>(Get<uint16_t>());
    return *this;
  }

  // --- counts and string lengths ------------------------------------------
  // uint16 n below 0xFFFF; else 0xFFFF and uint32 n below 0xFFFFFFFF; else
  // 0xFFFF, 0xFFFFFFFF and uint64 n.
  void WriteCount(unsigned long long count);
  // Counts that no stream could hold (above INT_MAX, or above the bytes
  // left in a file whose length is known) are refused.
  unsigned long long ReadCount();
  // A grow-by value read from the stream (an array's or a chunk header's):
  // negative values pick a rule of their own, and a step above
  // kMaxStoredGrowBy elements is refused (bad index).
  void CheckStoredGrowBy(long long growBy) const;

  // The marker of encodings 2, 3 and 4 (0xFF and 0xFFFD, 0xFFFE, 0xFFFC),
  // then the length: a byte below 255; else 0xFF and uint16 below 0xFFFC;
  // else 0xFFFF and uint32 below 0xFFFFFFFF; else 0xFFFFFFFF and uint64.
  void WriteStringLength(unsigned long long length, xStringEncoding encoding);
  // A length without marker has encoding 1. Lengths above INT_MAX or above
  // the bytes left in a file whose length is known are refused.
  unsigned long long ReadStringLength(xStringEncoding& encoding);

  // 8-bit strings: the bytes up to the first NUL, without marker.
  CXArchive& operator<<(const CXTString<char>& s);
  // Wide strings: marker 0xFFFE, then UTF-16LE units up to the first NUL.
  CXArchive& operator<<(const CXTString<wchar_t>& s);
  CXArchive& operator>>(CXTString<char>& s);
  CXArchive& operator>>(CXTString<wchar_t>& s);

  // --- classes and objects ------------------------------------------------
  void WriteClass(const CXRuntimeClass* cls);
  // Reads a class tag or record. An object tag is stored in *tag with a
  // null result when tag is given, else it is a bad index. With a requested
  // class, the class read must be it or derived from it.
  const CXRuntimeClass* ReadClass(const CXRuntimeClass* requested = nullptr, unsigned int* schema = nullptr,
                                  unsigned int* tag = nullptr);
  // ReadClass when loading, WriteClass when storing.
  void SerializeClass(const CXRuntimeClass* cls);

  void WriteObject(const CXObject* object);
  CXObject* ReadObject(const CXRuntimeClass* requested = nullptr);

  CXArchive& operator<<(const CXObject* object) {
    WriteObject(object);
    return *this;
  }
  CXArchive& operator>>(CXObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }
  CXArchive& operator>>(const CXObject*& object) {
    object = ReadObject(nullptr);
    return *this;
  }

 protected:
  // The text up to its NUL with the encoding's marker, then the characters:
  // 1 byte each from 8-bit text, 2 (UTF-16LE units) from wide text.
  void WriteString(const char* text, xStringEncoding encoding);
  void WriteString(const wchar_t* text, xStringEncoding encoding);

 private:
  class CStoreMap;
  class CLoadArray;

  template <class T>
  CXArchive& Put(T v) {
    if (IsLoading()) ThrowCause(CXArchiveException::readOnly);
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) MakeRoom(sizeof(T));
    std::memcpy(m_lpBufCur, &v, sizeof(T));
    m_lpBufCur += sizeof(T);
    return *this;
  }
  template <class T>
  T Get() {
    if (IsStoring()) ThrowCause(CXArchiveException::writeOnly);
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) FillBuffer(sizeof(T));
    T v;
    std::memcpy(&v, m_lpBufCur, sizeof(T));
    m_lpBufCur += sizeof(T);
    return v;
  }
  template <class T>
  CXArchive& GetInto(T& v) {
    v = Get<T>();
    return *this;
  }

  // Registers and throws CXArchiveException; causes 3 and 8 carry an empty
  // file name, the others the archive's.
  [[noreturn]] void ThrowCause(int cause) const;
  // A closed or aborted archive transfers nothing: cause 1.
  void RequireFile() const;
  // Loading: gives the unread bytes back to the file. Storing: hands the
  // written bytes to the file, without asking it for a next write buffer.
  void FinalFlush();
  // Storing over the file's buffer: commits the bytes written in the window.
  void CommitWindow();
  // Over the file's buffer: takes the next read or write window.
  void TakeWindow(unsigned int command);
  // Loading: the next window of the file's buffer, or reads into the own
  // buffer behind its first have bytes until wanted bytes are present.
  void Refill(size_t have, size_t wanted);
  // After Close: an empty window, so that any transfer finds no file.
  void EmptyWindow();
  void FreeBuffer();
  // Storing: flushes so that at least n bytes fit in the buffer.
  void MakeRoom(size_t n);
  // Loading: makes at least n bytes readable between current and end.
  void FillBuffer(size_t n);
  // Reads from the file into the own buffer behind its first have bytes
  // until wanted bytes are present or the file ends; the bytes present.
  size_t ReadIntoBuffer(size_t have, size_t wanted);
  // Bytes that can still be read: the unread buffered bytes plus the rest of
  // the file, or all bits when the file does not know its length.
  unsigned long long BytesLeft() const;
  // Refuses a stored length or count of n items of at least one byte each.
  void CheckStoredCount(unsigned long long n);
  // Reads 2 * units bytes of UTF-16LE text, cut at its first NUL.
  CXTString<wchar_t> ReadUtf16(unsigned long long units);
  // Reads bytes 8-bit characters into s, cut at their first NUL.
  void ReadNarrow(CXTString<char>& s, unsigned long long bytes);
  // Reads bytes into out in pieces that double from one block, so that a
  // length that a stream of unknown size cannot vouch for ends at the end
  // of the stream instead of claiming memory for the whole length first. A
  // failed allocation is the archive exception.
  void ReadInPieces(std::vector<unsigned char>& out, size_t bytes);
  // The next index of the shared class-and-object space.
  unsigned int NextIndex();
  // Enters p at index in the load array, growing it as needed.
  void SetLoaded(unsigned int index, const void* p, unsigned int kind, unsigned int schema);
  // The load array's entry at index, or null past its size.
  const loadedPtr* LoadedEntry(unsigned int index) const;
  // An object (classBit 0) or class (classBit 0x80000000) index as a tag.
  void WriteTag(unsigned int index, unsigned int classBit);

  CXTString<wchar_t> m_strFileName;
  CXFile* m_pFile = nullptr;
  unsigned int m_nMode = 0;
  bool m_bUserBuf = false;
  bool m_bDirectBuffer = false;
  unsigned long long m_nBufSize = kDefaultBufferSize;
  unsigned char* m_lpBufStart = nullptr;
  unsigned char* m_lpBufCur = nullptr;
  unsigned char* m_lpBufMax = nullptr;
  unsigned int m_nObjectSchema = kNoSchema;
  int m_nMapCount = 1;
  CStoreMap* m_pStoreMap = nullptr;
  CLoadArray* m_pLoadArray = nullptr;
  void* m_pData = nullptr;
};

// Raises the archive exception of cause naming the file under the archive
// (none without a file).
[[noreturn]] void XThrowArchiveException(const CXArchive& ar, CXArchiveException::ArchiveExceptionType cause);

