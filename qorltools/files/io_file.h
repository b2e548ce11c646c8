// IoFile: the file object of the format readers and writers and of folder
// searches.
//
// It wraps one disk file opened in binary or text mode, can hold the whole
// file in memory while it is read or written, reads and writes values in the
// other byte order, reads and writes text lines, reports failed opens and
// closes in the class library's standard wording, and runs one folder search
// at a time with an optional extension filter.
//
// Buffered writing (flag 2, binary) builds the file in memory. OpenFile only
// makes sure the file can be opened for writing (creating it when missing);
// the file is truncated and receives the buffer in CloseFile, so a writer
// abandoned before CloseFile leaves the previous content as it was. While
// the buffer is being built the disk file is closed.
#pragma once

#include <cstdio>

#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"

class CStdioFileEx;
class CCustomMemFile;

// Reverses count bytes in place; a count under 2 changes nothing.
void ReverseBuffer(void* buffer, int count);

class IoFile {
 public:
  // Bits of the flag word.
  static constexpr unsigned int kSilent = 0x1;          // no message box
  static constexpr unsigned int kMemoryBuffer = 0x2;    // whole file in memory
  static constexpr unsigned int kThrowOnShortRead = 0x4;
  static constexpr unsigned int kTextMode = 0x8;
  static constexpr unsigned int kUnicode = 0x10;        // without kTextMode: UTF-16 text
  static constexpr unsigned int kUtf8NoMark = 0x20;     // with kTextMode
  static constexpr unsigned int kReading = 0x1000;      // set while open for reading
  // Files read into memory are at most this long; longer ones are read
  // from disk.
  static constexpr unsigned long long kMaxMemoryFile = 102400000ull;

  IoFile() : m_flags(kSilent) {}
  explicit IoFile(unsigned int flags) : m_flags(flags) {}
  IoFile(bool silent, unsigned int flags) : m_flags(flags | (silent ? kSilent : 0u)) {}
  // Copies take the flags, the path and the extension filter, nothing open.
  IoFile(const IoFile& other);
  IoFile& operator=(const IoFile& other);
  virtual ~IoFile();

  // Sets the flags and forgets every file object (on a closed object).
  void Init(unsigned int flags);

  // Opens the file for reading or writing; false (reported unless silent)
  // when it cannot be opened, the cause then in exception when given.
  bool OpenFile(const CXTString<wchar_t>& fileName, bool reading, CXFileException* exception = nullptr);
  // Writes out the memory buffer, flushes unless noFlush, closes. Failures
  // are reported, never thrown.
  void CloseFile(bool noFlush = false);
  // CloseFile, then deletes the file at the path.
  void CloseAndDeleteFile(bool unused = false);
  // Closes and frees the disk file, the memory buffer and the finder
  // without writing anything out.
  void DeleteFiles();

  bool FileRead(void* buffer, unsigned int count);
  unsigned int FileBufferRead(void* buffer, unsigned int count);
  bool FileReverseRead(void* buffer, unsigned int count);
  bool FileReverseRead(void* buffer, unsigned int count, unsigned int elementSize);
  void FileWrite(const void* buffer, unsigned int count);
  void FileReverseWrite(const void* buffer, unsigned int count);
  void FileReverseWrite(const void* buffer, unsigned int count, unsigned int elementSize);
  void WriteChar(char value) { FileWrite(&value, 1); }
  void WriteUChar(unsigned char value) { FileWrite(&value, 1); }
  void WriteShort(short value) { FileWrite(&value, 2); }
  void WriteUShort(unsigned short value) { FileWrite(&value, 2); }
  void WriteInt(int value) { FileWrite(&value, 4); }
  void WriteUInt(unsigned int value) { FileWrite(&value, 4); }
  void WriteFloat(float value) { FileWrite(&value, 4); }
  void WriteString(const wchar_t* text);
  bool ReadString(CXTString<wchar_t>& text);

  bool FileSeek(long long offset, CXFile::SeekPosition origin);
  unsigned long long FileGetLength();
  unsigned long long FileGetPosition();
  void Flush();

  CXFile* GetCFile() const { return m_current; }
  CStdioFileEx* GetTextFile() const { return m_disk; }
  FILE* GetFileStream() const;
  CXFileFind* GetFileFinder() const { return m_finder; }
  CXTString<wchar_t> GetFileName() const { return m_path; }
  CXTString<wchar_t> GetName() const;
  CXTString<wchar_t> GetFilePath() const;
  unsigned int GetFlags() const { return m_flags; }
  bool IsBinaryMode() const { return (m_flags & kTextMode) == 0; }
  bool IsWriting() const { return (m_flags & kReading) == 0; }

  // The message box of a failed open or close; nothing when silent or for
  // a CXUserException.
  void ReportError(CXException* exception);
  // The text ReportError shows for exception, empty when it shows nothing
  // (silence aside).
  CXTString<wchar_t> GetErrorText(CXException* exception) const;

  // Starts a folder search over the path (a folder, or a name to which '*'
  // is added) with the extension of the path or, when it has none, the
  // extension given as filter. Names match as on the system the stored
  // names come from: without case.
  bool FindFileOpen(const CXTString<wchar_t>& path, const CXTString<wchar_t>& extension,
                    _FILENAME_TYPE type = FILENAME_UNKNOWN);
  // The next entry (full path, folders with a trailing separator, or names
  // only); matches tells whether it has the filter's extension.
  bool FindFileNext(CXTString<wchar_t>& entry, bool& matches, bool namesOnly = false);
  void FindFileClose();

 private:
  [[noreturn]] void ThrowEndOfFile() const;
  bool EnsureCount(unsigned int got, unsigned int wanted) const;
  void LoadIntoMemory();
  // Writes count bytes of data reversed in pieces of elementSize.
  void WriteReversed(const void* data, unsigned int count, unsigned int elementSize);

  unsigned int m_flags;
  CStdioFileEx* m_disk = nullptr;
  CCustomMemFile* m_memory = nullptr;
  CXFile* m_current = nullptr;
  CXTString<wchar_t> m_path;
  CXFileFind* m_finder = nullptr;
  bool m_moreEntries = false;
  CXTString<wchar_t> m_extensionFilter;
  // The name part of the search pattern, matched without case.
  CXTString<wchar_t> m_findPattern;
  // The open mode CloseFile writes a memory buffer with.
  unsigned int m_writeMode = 0;
};
