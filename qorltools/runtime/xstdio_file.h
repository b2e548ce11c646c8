// The text file: a CXFile whose reading and writing go through a C run-time
// stream over its handle, so that the stream's text mode translates line
// ends ("\n" is written as "\r\n", "\r\n" reads as "\n") and, with the
// Unicode flag, characters. It adds writing a wide string and reading a
// line, into a caller's buffer or into a string of any length.
#pragma once

#include <cstdio>

#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"

class CXStdioFile : public CXFile {
  XDECLARE_RUNTIME_CLASS(CXStdioFile)

 public:
  // Open flags read by text files, beside those of CXFile.
  static constexpr unsigned int typeUnicode = 0x0400;  // UTF-16LE text
  static constexpr unsigned int typeUtf8 = 0x0800;     // UTF-8 text (with typeText)
  // With a null path the path constructor gives a closed file.
  static constexpr unsigned int modeNoPath = 0x100000;

  explicit CXStdioFile(bool throwErrors = true);
  // Wraps a stream the caller keeps owning (the destructor leaves it open;
  // Close closes it all the same). A null stream throws
  // CXInvalidArgException with throwErrors.
  CXStdioFile(FILE* stream, bool throwErrors);
  // Opens as Open does, throwing CXFileException for the path when that
  // fails and CXInvalidArgException for a null path without modeNoPath.
  CXStdioFile(const wchar_t* path, unsigned int openFlags);
  ~CXStdioFile() override;

  unsigned long long GetPosition() const override;
  // Opens the file (typeText cleared) and makes the stream over it: binary
  // with typeBinary, else text; typeUnicode for UTF-16LE text.
  bool Open(const wchar_t* path, unsigned int openFlags, CXFileException* error = nullptr) override;
  // An offset beyond the signed 32-bit range is refused (bad seek).
  unsigned long long Seek(long long offset, SeekPosition from) override;
  unsigned long long GetLength() const override;
  unsigned int Read(void* buffer, unsigned int count) override;
  void Write(const void* buffer, unsigned int count) override;
  void Abort() override;
  void Flush() override;
  void Close() override;

  // Writes the text as it is; no line end is added.
  virtual void WriteString(const wchar_t* text);
  // One whole line of any length, without its line feed; false at the end
  // of the file.
  virtual bool ReadString(CXTString<wchar_t>& line);
  // At most size - 1 characters, up to and including a line feed, then a
  // terminator; null at the end of the file.
  virtual wchar_t* ReadString(wchar_t* buffer, unsigned int size);

  FILE* GetStream() const { return m_stream; }

 protected:
  // The 8-bit form of ReadString, for files in an 8-bit encoding.
  bool ReadStringA(CXTString<char>& line);

  // Reports a failure of the last stream operation: nothing without
  // throw-errors, otherwise throws (see the source for the choice of the
  // exception); defaultCause when the run time gives no error number.
  void ThrowErrno(int defaultCause) const;

  FILE* m_stream = nullptr;
  // The line buffer, shared by both line readers: its capacity is counted
  // in bytes so that either width can use what the other allocated.
  unsigned char* m_lineBuffer = nullptr;
  unsigned int m_lineCapacity = 0;

 private:
  template <class C, class Get>
  bool ReadWholeLine(CXTString<C>& line, Get get);
  // Reports a missing stream as an invalid file; false when nothing was
  // thrown.
  bool HasStream(int defaultCause) const;
};
