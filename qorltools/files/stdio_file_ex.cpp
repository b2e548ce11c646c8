/*
 * Reads and writes text files line by line in UTF-16, UTF-8 or another code page, choosing the
 * encoding from the byte order mark or the open flags. Open resets the state, settles the flags,
 * opens the base file and then probes the first line for bare carriage returns, in that order. In
 * files that have them, one line read from the file may hold several; the rest waits in
 * m_pendingText at m_pendingPos, which ReadString and FScanfS use up and Seek throws away. The
 * mark is skipped once before the first read and again after a return to position 0.
 */
#include "qorltools/files/stdio_file_ex.h"

#include <stdio.h>

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

XIMPLEMENT_CREATABLE_CLASS(CStdioFileEx, CXStdioFile, 0x10000000)

namespace {

constexpr unsigned int kAccessMask = 0x3;
constexpr unsigned int kShareDenyNone = 0x0040;
constexpr int kCodePageUtf8 = 65001;

const unsigned char kMarkUtf16[] = {0xFF, 0xFE};
const unsigned char kMarkUtf8[] = {0xEF, 0xBB, 0xBF};

// The access mode is compared as a whole value, so other flags such as modeCreate do not disturb
// the test.
bool IsWriteOnly(unsigned int flags) { return (flags & kAccessMask) == CXFile::modeWrite; }

// --- the count of characters a scan consumed ---------------------------------

// Where the scanner writes the count conversions of a measuring format; one
// pointer per conversion, all to the same place, so that the last one
// reached tells where the scan stopped.
constexpr int kMaxCounts = 16;

// Turns an argument list into the va_list that ScanVS takes. The named count only anchors va_start
// and is not seen by the scan, so at least kMaxCounts pointers must follow it.
int ScanCounting(const CXTString<wchar_t>& text, int start, const wchar_t* format, int* count, ...) {
  va_list ap;
  va_start(ap, count);
  const int r = text.ScanVS(start, format, ap);
  va_end(ap);
  return r;
}

// The end of the directive that begins at format[i] == '%' (the index after
// its conversion character or scan set).
size_t DirectiveEnd(const wchar_t* format, size_t i) {
  // A ']' right after "[" or "[^" belongs to the scan set, so "%[^]]" ends at index 5, after the
  // second ']'. A format that breaks off gives the index of its terminator, so that callers never
  // step beyond it.
  ++i;
  if (format[i] == L'%') return i + 1;
  if (format[i] == L'*') ++i;
  while (format[i] >= L'0' && format[i] <= L'9') ++i;
  while (format[i] != 0 && std::wcschr(L"hlLIwzjt0123456789", format[i]) != nullptr) ++i;
  if (format[i] == L'[') {
    ++i;
    if (format[i] == L'^') ++i;
    if (format[i] == L']') ++i;
    while (format[i] != 0 && format[i] != L']') ++i;
  }
  return format[i] == 0 ? i : i + 1;
}

// The number of fields format assigns (conversions without '*', other
// than %n and %%).
int AssignedFields(const wchar_t* format) {
  // "%d %*s %[a-z]%n" gives 2: the number and the set count, the suppressed word and the position
  // do not.
  int fields = 0;
  for (size_t i = 0; format[i] != 0;) {
    if (format[i] != L'%') {
      ++i;
      continue;
    }
    const size_t end = DirectiveEnd(format, i);
    const bool suppressed = format[i + 1] == L'*';
    const wchar_t type = end > i + 1 ? format[end - 1] : 0;
    if (!suppressed && type != L'%' && type != L'n' && end > i + 1) ++fields;
    i = end;
  }
  return fields;
}

// The number of characters of text from start that a scan by format takes:
// the same format with every assignment suppressed and a count conversion
// after each step, scanned again.
int ScannedLength(const CXTString<wchar_t>& text, int start, const wchar_t* format) {
  CXTString<wchar_t> measuring;
  int counts = 0;
  auto addCount = [&](bool last) {
    // The last of the kMaxCounts places is kept for the end of the format, so a long format still
    // reports a complete scan.
    if (counts < kMaxCounts - 1 || (last && counts < kMaxCounts)) {
      measuring += L"%n";
      ++counts;
    }
  };
  // "%d,%s" becomes "%*d%n,%n%*s%n%n"; on "12,ab c" the last count reached is 5, the length of
  // "12,ab".
  for (size_t i = 0; format[i] != 0;) {
    if (format[i] != L'%') {
      measuring += format[i++];
      if (format[i] == L'%' || format[i] == 0) addCount(false);
      continue;
    }
    const size_t end = DirectiveEnd(format, i);
    CXTString<wchar_t> directive;
    for (size_t k = i; k < end; ++k) directive += format[k];
    i = end;
    // The caller's own %n is left out, since it takes no text and would use up one of the
    // pointers.
    if (directive.GetLength() >= 2 && directive[directive.GetLength() - 1] == L'n') continue;
    if (directive != L"%%" && directive[1] != L'*') directive.Insert(1, L'*');
    measuring += directive;
    addCount(false);
  }
  addCount(true);
  int consumed = 0;
  int* c = &consumed;
  ScanCounting(text, start, measuring, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c);
  return consumed;
}

}  // namespace

CStdioFileEx::CStdioFileEx(bool throwErrors) : CXStdioFile(throwErrors) { Init(); }

// A null path is accepted only with modeNoPath, which leaves the object without an open file; a
// failed open throws with the cause and path.
CStdioFileEx::CStdioFileEx(const wchar_t* path, unsigned int openFlags) : CXStdioFile(true) {
  Init();
  if (path == nullptr) {
    if ((openFlags & modeNoPath) != 0) return;
    ThrowInvalidArgument();
  }
  CXFileException error;
  if (!Open(path, openFlags, &error)) ThrowCause(int(error.m_cause), CXTString<wchar_t>(path));
}

void CStdioFileEx::Init() {
  m_markPending = true;
  m_hasMark = false;
  m_encoding = xEncodingDefault;
  m_crMode = false;
  // -1 means that no text is held; any other value is an index into m_pendingText.
  m_pendingPos = -1;
  m_pendingText.Empty();
}

// Returns the default encoding without a mark for a file that cannot be opened or read; exceptions
// end here.
xStringEncoding CStdioFileEx::GetFileEncoding(const CXTString<wchar_t>& path, bool& hasMark) {
  hasMark = false;
  try {
    CXFile file(false);
    if (!file.Open(path, typeBinary | kShareDenyNone)) return xEncodingDefault;
    unsigned char head[3] = {0, 0, 0};
    const unsigned int got = file.Read(head, 3);
    file.Close();
    // The count of bytes read is tested too, so that a file shorter than a mark is never matched.
    if (got >= 2 && std::memcmp(head, kMarkUtf16, 2) == 0) {
      hasMark = true;
      return xEncodingUtf16;
    }
    if (got == 3 && std::memcmp(head, kMarkUtf8, 3) == 0) {
      hasMark = true;
      return xEncodingUtf8;
    }
  } catch (CXException*) {
    XDeleteThreadException();
  }
  return xEncodingDefault;
}

unsigned int CStdioFileEx::ProcessFlags(const CXTString<wchar_t>& path, unsigned int& flags) {
  // The flags as asked for are kept, while the base may be opened with others: a marked UTF-16
  // file is opened as binary, yet typeText stays set here for CheckCarriageReturn.
  m_openFlags = flags;
  unsigned int openWith = flags;
  const unsigned int binaryUtf16 = (flags & ~(typeText | typeUtf8 | typeUnicode)) | typeBinary;
  if ((flags & typeText) != 0 && (flags & modeCreate) == 0 && !IsWriteOnly(flags)) {
    // An existing text file: its mark decides.
    const xStringEncoding found = GetFileEncoding(path, m_hasMark);
    if (found == xEncodingUtf16 || found == xEncodingUtf16Alt) {
      m_encoding = found;
      openWith = binaryUtf16;
    } else if (found == xEncodingUtf8) {
      m_encoding = xEncodingUtf8;
    }
  } else if ((flags & typeUnicode) != 0 && (flags & (modeCreate | modeWrite | modeReadWrite)) != 0) {
    // UTF-16 written raw, mark first: the file is UTF-16 from now on.
    m_openFlags |= flagRawUtf16;
    m_encoding = xEncodingUtf16;
    openWith = binaryUtf16;
  }
  // Without a mark the caller's typeUtf8 decides; with one, the encoding found above stands.
  if ((openWith & typeText) != 0 && (openWith & typeUtf8) != 0 && !m_hasMark) m_encoding = xEncodingUtf8;
  flags = openWith;
  return openWith;
}

bool CStdioFileEx::Open(const wchar_t* path, unsigned int openFlags, CXFileException* error) {
  Init();
  if (path == nullptr) return false;
  unsigned int flags = openFlags;
  ProcessFlags(CXTString<wchar_t>(path), flags);
  if (!CXStdioFile::Open(path, flags, error)) return false;
  // Must follow the base Open, because it reads the first line and seeks back.
  m_crMode = CheckCarriageReturn();
  return true;
}

bool CStdioFileEx::CheckCarriageReturn() {
  m_pendingText.Empty();
  m_pendingPos = -1;
  if ((m_openFlags & modeCreate) != 0 || IsWriteOnly(m_openFlags) || (m_openFlags & typeText) == 0) return false;
  bool found = false;
  try {
    CXTString<wchar_t> line;
    ReadFileLine(line);
    const int cr = line.Find(L'\r');
    // A return at the very end is only half of a "\r\n" ending: "a\r" gives 1 < 1, false, while
    // "a\rb" gives 1 < 2, true. Only the first line is examined.
    found = cr >= 0 && cr < line.GetLength() - 1;
    // Going back to 0 through Seek also makes the mark pending again, since this probe has read
    // over it.
    Seek(0, begin);
  } catch (CXException*) {
    XDeleteThreadException();
    found = false;
  }
  return found;
}

void CStdioFileEx::SkipBoom() {
  if (!m_markPending) return;
  m_markPending = false;
  if (!m_hasMark) return;
  unsigned char mark[3];
  Read(mark, IsUtf16() ? 2 : 3);
}

// Needs m_pendingPos inside the held text. A '\r' standing at that position is an empty line of
// its own, so blank lines between returns are kept; once the text is used up the position goes
// back to -1.
void CStdioFileEx::TakePendingLine(CXTString<wchar_t>& line) {
  if (m_pendingText[m_pendingPos] == L'\r') {
    line.Empty();
    ++m_pendingPos;
  } else {
    line = m_pendingText.Tokenize(L"\r", m_pendingPos);
  }
  if (m_pendingPos < 0 || m_pendingPos >= m_pendingText.GetLength()) {
    m_pendingText.Empty();
    m_pendingPos = -1;
  }
}

// Only UTF-16 goes through the base's wide reading; other encodings are read as bytes and
// converted with m_encoding. The mark is not skipped here, so callers do that first.
bool CStdioFileEx::ReadFileLine(CXTString<wchar_t>& line) {
  if (IsUtf16()) return CXStdioFile::ReadString(line);
  CXTString<char> narrow;
  const bool read = ReadStringA(narrow);
  const XCA2W converted(narrow, m_encoding);
  const wchar_t* wide = converted;
  // An encoding the system does not know reads as the system code page.
  line = wide != nullptr ? CXTString<wchar_t>(wide) : CXTString<wchar_t>(static_cast<const char*>(narrow));
  return read;
}

bool CStdioFileEx::ReadString(CXTString<wchar_t>& line) {
  try {
    SkipBoom();
    if (m_crMode && m_pendingPos >= 0) {
      TakePendingLine(line);
      return true;
    }
    const bool read = ReadFileLine(line);
    // An empty text is either a blank line or the end of the file, and only the result of the read
    // tells which.
    if (line.IsEmpty()) return read;
    if (!m_crMode) {
      const int last = line.GetLength() - 1;
      if (line[last] == L'\r' || line[last] == L'\n') line = line.Left(last);
      return read;
    }
    // The whole line is held and its first part handed out; the following calls take the other
    // parts from memory before the file is read again.
    m_pendingText = line;
    m_pendingPos = 0;
    TakePendingLine(line);
    return true;
  } catch (CXException*) {
    line.Empty();
    throw;
  }
}

// The stream and the handle have separate positions. If the program has read 10 bytes while the
// stream buffered 4096, the handle is moved back to 10 before the write, and the stream is then
// set to where the write ended.
void CStdioFileEx::WriteDirect(const void* bytes, unsigned int count) {
  if (m_stream != nullptr) {
    const off_t position = ftello(m_stream);
    fflush(m_stream);
    if (position >= 0) xSeekFile(m_handle, position, 0);
  }
  CXFile::Write(bytes, count);
  if (m_stream != nullptr) {
    const long long position = xGetFilePosition(m_handle);
    if (position >= 0) fseeko(m_stream, off_t(position), SEEK_SET);
  }
}

// Writes the text as it stands, without adding a line end. A null text throws only if the object
// was made to throw, and is otherwise ignored.
void CStdioFileEx::WriteString(const wchar_t* text) {
  if (text == nullptr) {
    if (m_throwErrors) ThrowInvalidArgument();
    return;
  }
  if ((m_openFlags & flagRawUtf16) != 0) {
    // The mark goes in front only at position 0. Recording it in m_hasMark lets Seek and
    // GetCharCount allow for it later.
    if (m_stream == nullptr || GetPosition() == 0) {
      WriteDirect(kMarkUtf16, sizeof kMarkUtf16);
      m_markPending = true;
      m_hasMark = true;
    }
    // Two bytes per UTF-16 unit, so a character beyond U+FFFF takes four.
    std::vector<uint8_t> bytes(size_t(2 * xUtf16Count(text, -1)));
    if (!bytes.empty()) {
      xToUtf16LE(text, -1, bytes.data());
      WriteDirect(bytes.data(), (unsigned int)bytes.size());
    }
    return;
  }
  const XCW2A converted(text, m_encoding);
  const char* narrow = converted;
  if (narrow != nullptr && narrow[0] != 0) WriteDirect(narrow, (unsigned int)std::strlen(narrow));
}

int CStdioFileEx::FScanfS(const wchar_t* format, ...) {
  if (format == nullptr) return 0;
  SkipBoom();
  va_list ap;
  va_start(ap, format);
  int result = 0;
  // Held text is scanned by itself: the scan does not go on into the next line of the file, even
  // if fields are still wanted.
  if (m_crMode && m_pendingPos >= 0) {
    result = m_pendingText.ScanVS(m_pendingPos, format, ap);
    m_pendingPos += ScannedLength(m_pendingText, m_pendingPos, format);
    if (m_pendingPos >= m_pendingText.GetLength()) {
      m_pendingText.Empty();
      m_pendingPos = -1;
    }
    va_end(ap);
    return result;
  }
  // From the stream: the rest of the current line, with further lines while
  // the scan has taken all the text and still wants fields; the stream then
  // moves back to just after what the scan took.
  const int wanted = AssignedFields(format);
  const unsigned long long start = GetPosition();
  CXTString<wchar_t> text;
  // With "%d %d" on the lines "1" and "2", the first pass takes all of "1\n" but fills one field,
  // so the next line is added. The second pass fills both and takes 3 of 4 characters, and the
  // stream is put at start + 3.
  for (;;) {
    CXTString<wchar_t> line;
    if (!ReadFileLine(line)) break;
    text += line;
    const bool atEnd = feof(m_stream) != 0;
    if (!atEnd) text += L'\n';
    va_list attempt;
    // Every pass scans the text from its beginning and fills the fields anew, so each needs a
    // fresh copy of the argument list.
    va_copy(attempt, ap);
    result = text.ScanVS(0, format, attempt);
    va_end(attempt);
    const int taken = ScannedLength(text, 0, format);
    // -1: the text ended before the first field.
    if (atEnd || (result >= 0 && (taken < text.GetLength() || result >= wanted))) {
      if (taken < text.GetLength()) {
        // Back to the end of what the scan took.
        unsigned long long bytes;
        // Seek wants bytes, not characters, so the part taken is measured in the file's encoding:
        // an "é" counts 2 in UTF-8. If it cannot be converted, one byte per character is assumed.
        if (IsUtf16()) {
          bytes = 2ull * (unsigned long long)xUtf16Count(text, taken);
        } else {
          const XCW2A prefix(text.Left(taken), m_encoding);
          const char* p = prefix;
          bytes = p != nullptr ? std::strlen(p) : (unsigned long long)taken;
        }
        Seek((long long)(start + bytes), begin);
      }
      break;
    }
  }
  va_end(ap);
  return result;
}

unsigned long long CStdioFileEx::Seek(long long offset, SeekPosition from) {
  // Held text belongs to the old position and would otherwise be returned before the text at the
  // new one.
  if (m_crMode) {
    m_pendingText.Empty();
    m_pendingPos = -1;
  }
  const unsigned long long position = CXStdioFile::Seek(offset, from);
  // Away from position 0 nothing is pending, so a read there does not lose its first bytes as if
  // they were a mark.
  m_markPending = position == 0 && m_hasMark;
  return position;
}

// Only from == 0 starts at the beginning; any other value skips from the present position. It
// stops quietly when the file has fewer lines.
void CStdioFileEx::SkipLines(unsigned int count, unsigned int from) {
  if (from == 0) Seek(0, begin);
  CXTString<wchar_t> line;
  for (unsigned int i = 0; i < count; ++i)
    if (!ReadString(line)) break;
}

// Counts UTF-16 units without the mark: a marked file of 10 bytes gives (10 - 2) / 2 = 4. For
// other encodings the result is the length in bytes.
unsigned long long CStdioFileEx::GetCharCount() {
  if (m_stream == nullptr) return 0;
  const unsigned long long length = GetLength();
  if (!IsUtf16()) return length;
  const unsigned long long mark = m_hasMark && length >= 2 ? 2 : 0;
  return (length - mark) / 2;
}

void CStdioFileEx::SetCodePage(xStringEncoding encoding) {
  // A UTF-16 file keeps its encoding, because a code page applies only to text read as bytes.
  if (IsUtf16()) return;
  m_encoding = int(encoding) == kCodePageUtf8 ? xEncodingUtf8 : encoding;
}
