// Binary files over a system handle, files in a growable memory block, and
// folder enumeration.
//
// CXFile is the stream every archive reads and writes through; CXMemFile
// keeps its content in one block that an archive can work in directly
// (BufferCommand); CXFileFind walks the entries of a folder that match a
// wildcard pattern, reading one entry ahead.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xstring.h"

class CXFile : public CXObject {
  XDECLARE_RUNTIME_CLASS(CXFile)

 public:
  // Open flags: access in the low two bits, sharing in 0x70, creation in
  // 0x1000/0x2000. The text and binary choices are read by text files only.
  enum OpenFlags : unsigned int {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };

  enum SeekPosition { begin = 0, current = 1, end = 2 };

  // Commands of BufferCommand, through which an archive works inside the
  // buffer of a memory file.
  enum BufferCommandType : unsigned int {
    bufferRead = 0,
    bufferWrite = 1,
    bufferCommit = 2,
    bufferCheck = 3,
  };

  // Returned by Seek and GetPosition on failure.
  static constexpr unsigned long long kBadPosition = ~0ull;

  explicit CXFile(bool throwErrors = true);
  // Wraps a handle the caller keeps owning.
  CXFile(HANDLE handle, bool throwErrors);
  // Opens the file; throws CXFileException with Open's cause on failure.
  CXFile(const wchar_t* path, unsigned int openFlags);
  ~CXFile() override;

  CXFile(const CXFile&) = delete;
  CXFile& operator=(const CXFile&) = delete;

  virtual unsigned long long GetPosition() const;
  virtual CXTString<wchar_t> GetFileName() const;
  virtual CXTString<wchar_t> GetFilePath() const;
  virtual void SetFilePath(const wchar_t* path);
  virtual bool Open(const wchar_t* path, unsigned int openFlags, CXFileException* error = nullptr);
  virtual unsigned long long Seek(long long offset, SeekPosition from);
  virtual bool SetLength(unsigned long long newLength);
  virtual unsigned long long GetLength() const;
  virtual unsigned int Read(void* buffer, unsigned int count);
  virtual void Write(const void* buffer, unsigned int count);
  virtual void Abort();
  virtual void Flush();
  virtual void Close();
  virtual unsigned long long BufferCommand(unsigned int command, unsigned int count, unsigned char** start,
                                           unsigned char** end);

  unsigned long long SeekToBegin() { return Seek(0, begin); }
  unsigned long long SeekToEnd() { return Seek(0, end); }

  HANDLE GetHandle() const { return m_handle; }
  bool IsOpen() const { return m_handle != nullptr; }

 protected:
  // Registers and throws CXFileException for the thread's last system
  // error, or for defaultCause when the system reports none.
  [[noreturn]] void ThrowLastError(int defaultCause) const;
  [[noreturn]] static void ThrowCause(int cause, const CXTString<wchar_t>& fileName);
  [[noreturn]] static void ThrowInvalidArgument();
  [[noreturn]] static void ThrowMemory();

  HANDLE m_handle = nullptr;
  bool m_closeOnDelete = false;
  bool m_throwErrors = true;
  CXTString<wchar_t> m_path;
};

class CXMemFile : public CXFile {
  XDECLARE_RUNTIME_CLASS(CXMemFile)

 public:
  static constexpr unsigned int kDefaultGrowBy = 2048;

  explicit CXMemFile(unsigned int growBy = kDefaultGrowBy, bool throwErrors = true);
  // Works in the caller's buffer in place: capacity and length are size.
  // When owns is false the buffer stays the caller's and is never
  // reallocated or freed; the file then cannot grow past it.
  CXMemFile(const unsigned char* buffer, unsigned long long size, bool owns, bool throwErrors = true);
  // Bytes that a seek or SetLength leaves between the old end and the new
  // content read as 0, as in a disk file.
  //
  // Copies give the new file a buffer of its own with the same content.
  CXMemFile(const CXMemFile& other);
  CXMemFile& operator=(const CXMemFile& other);
  ~CXMemFile() override;

  unsigned long long GetPosition() const override { return m_position; }
  unsigned long long Seek(long long offset, SeekPosition from) override;
  bool SetLength(unsigned long long newLength) override;
  unsigned long long GetLength() const override { return m_length; }
  unsigned int Read(void* buffer, unsigned int count) override;
  void Write(const void* buffer, unsigned int count) override;
  void Abort() override { Close(); }
  void Flush() override {}
  void Close() override;
  unsigned long long BufferCommand(unsigned int command, unsigned int count, unsigned char** start,
                                   unsigned char** end) override;

  // The same as the buffer constructor, without freeing what the file held.
  void Attach(const unsigned char* buffer, unsigned long long size, bool owns);
  // Hands the buffer to the caller (free it with CXMemFile::Free) and
  // leaves the file empty.
  unsigned char* Detach();
  unsigned char* GetBuffer() const { return m_buffer; }

  static unsigned char* Alloc(unsigned long long size);
  static void Free(void* p);

 protected:
  virtual bool GrowBuffer(unsigned long long needed);

  static unsigned char* Realloc(unsigned char* p, unsigned long long size);
  static void Memcpy(unsigned char* dst, const unsigned char* src, unsigned long long count);

  unsigned long long m_growBy = kDefaultGrowBy;
  unsigned long long m_capacity = 0;
  unsigned long long m_length = 0;
  unsigned long long m_position = 0;
  unsigned char* m_buffer = nullptr;
  bool m_ownsBuffer = true;
  bool m_memThrowErrors = true;

 private:
  void Reset();
  void ExtendLength(unsigned long long newLength);
};

class CXFileFind : public CXObject {
  XDECLARE_RUNTIME_CLASS(CXFileFind)

 public:
  CXFileFind();
  ~CXFileFind() override;

  CXFileFind(const CXFileFind&) = delete;
  CXFileFind& operator=(const CXFileFind&) = delete;

  // A null pattern means "*.*". No entry is current until FindNextFile.
  bool FindFile(const wchar_t* pattern = nullptr);
  bool FindNextFile();

  CXTString<wchar_t> GetFileName() const;
  CXTString<wchar_t> GetFilePath() const;
  unsigned long long GetFileLength() const;

  bool IsDirectory() const { return IsFileAttributeSet(XFILE_ATTRIBUTE_FOLDER); }
  bool IsHidden() const { return IsFileAttributeSet(XFILE_ATTRIBUTE_HIDDEN); }
  bool IsReadOnly() const { return IsFileAttributeSet(XFILE_ATTRIBUTE_READONLY); }
  bool IsNormal() const { return IsFileAttributeSet(XFILE_ATTRIBUTE_NORMAL); }
  bool IsFileAttributeSet(uint32_t bits) const;
  bool AreFileAttributesSet(uint32_t bits, bool all) const;
  bool IsDots() const;

  void Close();

 private:
  XFIND_RECORD m_current;
  XFIND_RECORD m_next;
  CXTString<wchar_t> m_root;
  HANDLE m_find = nullptr;
};
