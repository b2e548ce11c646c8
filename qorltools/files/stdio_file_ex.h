// The text file that knows its encoding. Opening an existing text file
// looks for a byte-order mark: UTF-16LE files (FF FE) are read as wide
// text, others as 8-bit text in UTF-8 (EF BB BF, or the UTF-8 flag) or a
// code page. The mark is skipped before the first line, files whose lines
// end with a carriage return alone are cut at each carriage return, and text
// is written in the file's encoding, UTF-16 with its mark.
#pragma once

#include "qorltools/runtime/xstdio_file.h"
#include "qorltools/runtime/xstring.h"

class CStdioFileEx : public CXStdioFile {
  XDECLARE_CREATABLE_CLASS(CStdioFileEx)

 public:
  // Added to the stored open flags when UTF-16 text is written raw.
  static constexpr unsigned int flagRawUtf16 = 0x10000000;

  explicit CStdioFileEx(bool throwErrors = true);
  // Opens as Open does; throws CXFileException when that fails.
  CStdioFileEx(const wchar_t* path, unsigned int openFlags);

  bool Open(const wchar_t* path, unsigned int openFlags, CXFileException* error = nullptr) override;
  // Drops the text of a carriage-return file that was being cut into lines;
  // the mark is pending again after a move to position 0.
  unsigned long long Seek(long long offset, SeekPosition from) override;

  // The text in the file's encoding, line ends as given. The bytes go to the
  // file directly, not through the stream: no line-end translation.
  void WriteString(const wchar_t* text) override;
  // The next line without its line end; false at the end of the file.
  bool ReadString(CXTString<wchar_t>& line) override;
  // The caller's-buffer form reads the stream as it is (no encoding).
  using CXStdioFile::ReadString;

  // A formatted scan (wide format, a size after each %s, %c and %[ target)
  // of the rest of the current line, or of the line being cut in a
  // carriage-return file. Returns the number of fields converted.
  virtual int FScanfS(const wchar_t* format, ...);

  // FF FE: UTF-16 (3); EF BB BF: UTF-8 (2); anything else, an empty file or
  // one that cannot be opened: -1 (the system code page). Never throws.
  static xStringEncoding GetFileEncoding(const CXTString<wchar_t>& path, bool& hasMark);

  // With from 0 the file first moves to its start; then up to count lines
  // are read and dropped.
  void SkipLines(unsigned int count, unsigned int from);
  // Characters of the file: bytes for 8-bit text, UTF-16 units for UTF-16
  // (the mark not counted); 0 without an open stream.
  unsigned long long GetCharCount();
  // Ignored for UTF-16 files; code page 65001 is taken as UTF-8.
  void SetCodePage(xStringEncoding encoding);

  xStringEncoding GetEncoding() const { return m_encoding; }
  bool HasMark() const { return m_hasMark; }
  bool IsCarriageReturnFile() const { return m_crMode; }

 protected:
  void Init();
  // The flags to open with (the stored flags, encoding and mark set on the
  // way).
  unsigned int ProcessFlags(const CXTString<wchar_t>& path, unsigned int& flags);
  bool CheckCarriageReturn();
  // Skips the mark when it is pending.
  void SkipBoom();

  bool m_markPending = true;
  bool m_hasMark = false;
  xStringEncoding m_encoding = xEncodingDefault;
  unsigned int m_openFlags = 0;
  bool m_crMode = false;
  int m_pendingPos = -1;
  CXTString<wchar_t> m_pendingText;

 private:
  bool IsUtf16() const { return m_encoding == xEncodingUtf16 || m_encoding == xEncodingUtf16Alt; }
  // One line through the base readers, converted from the file's encoding;
  // the line feed dropped, a carriage return before it kept.
  bool ReadFileLine(CXTString<wchar_t>& line);
  // The next line of a carriage-return file's pending text.
  void TakePendingLine(CXTString<wchar_t>& line);
  // Writes bytes to the file under the stream, keeping the stream's
  // position in step.
  void WriteDirect(const void* bytes, unsigned int count);
};
