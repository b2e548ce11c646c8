// C run-time streams over file handles, with the translation of a Windows
// text stream.
//
// Binary streams are plain host streams over the descriptor. Text streams
// are custom streams whose functions translate: written line feeds become
// carriage return and line feed, carriage return and line feed read as a
// line feed, and Ctrl-Z ends the text being read. Text streams are
// unbuffered on the stream side so that positions are exact file positions;
// the functions keep their own read-ahead. A wide text stream holds UTF-16LE
// in the file and carries UTF-8 on the stream side, which the functions
// transcode.
//
// The host's custom streams have no wide orientation, so wide text goes
// through xStreamPutWs and xStreamGetWs, which give every kind of stream the
// wide behaviour of a Windows stream.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xplatform_internal.h"

namespace {

constexpr size_t kReadAhead = 4096;
constexpr unsigned char kCtrlZ = 0x1A;

struct TextCookie {
  int fd = -1;
  bool wide = false;
  FILE* stream = nullptr;
  // Bytes read from the descriptor ahead of the stream.
  std::vector<unsigned char> raw = std::vector<unsigned char>(kReadAhead);
  size_t rawPos = 0;
  size_t rawEnd = 0;
  bool ctrlZ = false;           // Ctrl-Z reached: the text ends here
  std::string pending;          // decoded bytes not yet handed to the stream
  size_t pendingRaw = 0;        // file bytes behind the pending bytes
  std::string partialUtf8;      // an incomplete UTF-8 sequence being written
};

// The text streams: their descriptors (for xGetStreamHandle) and whether
// they hold wide text.
struct TextStream {
  int fd;
  TextCookie* cookie;
};
std::mutex g_streamsLock;
std::unordered_map<FILE*, TextStream>& Streams() {
  static std::unordered_map<FILE*, TextStream> streams;
  return streams;
}

// Makes at least n bytes of read-ahead available, moving what is left to
// the front and reading more; false when the file ends first, or on an
// error (errno set, errorOut true).
bool Ensure(TextCookie& c, size_t n, bool& errorOut) {
  errorOut = false;
  if (c.rawEnd - c.rawPos >= n) return true;
  std::memmove(c.raw.data(), c.raw.data() + c.rawPos, c.rawEnd - c.rawPos);
  c.rawEnd -= c.rawPos;
  c.rawPos = 0;
  while (c.rawEnd < n) {
    const ssize_t got = read(c.fd, c.raw.data() + c.rawEnd, c.raw.size() - c.rawEnd);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) errorOut = true;
    if (got <= 0) return false;
    c.rawEnd += static_cast<size_t>(got);
  }
  return true;
}

// The next raw byte, -1 at the end, -2 on an error.
int NextByte(TextCookie& c) {
  bool error = false;
  if (!Ensure(c, 1, error)) return error ? -2 : -1;
  return c.raw[c.rawPos++];
}

int PeekByte(TextCookie& c) {
  bool error = false;
  if (!Ensure(c, 1, error)) return error ? -2 : -1;
  return c.raw[c.rawPos];
}

// The next UTF-16LE unit without consuming it; -1 when there is none.
int PeekUnit(TextCookie& c) {
  bool error = false;
  if (!Ensure(c, 2, error)) return -1;
  return c.raw[c.rawPos] | (c.raw[c.rawPos + 1] << 8);
}

// Gives the read-ahead back to the descriptor, so that its position is the
// stream's position again.
bool Resync(TextCookie& c) {
  const off_t unread = static_cast<off_t>(c.rawEnd - c.rawPos) + static_cast<off_t>(c.pendingRaw);
  c.rawPos = c.rawEnd = 0;
  c.pending.clear();
  c.pendingRaw = 0;
  if (unread == 0) return true;
  return lseek(c.fd, -unread, SEEK_CUR) >= 0;
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, size_t(xEncodeUtf8(uint32_t(cp), bytes)));
}

void AppendUtf16LE(std::string& out, char32_t cp) {
  auto unit = [&out](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  if (xNeedsSurrogates(cp)) {
    unit(xHighSurrogate(cp));
    unit(xLowSurrogate(cp));
  } else {
    unit(cp);
  }
}

// The next UTF-16LE unit, -1 at the end, -2 on an error.
int NextUnit(TextCookie& c, size_t& rawBytes) {
  const int lo = NextByte(c);
  if (lo < 0) return lo;
  const int hi = NextByte(c);
  if (hi == -2) return -2;
  rawBytes += 2;
  // A lone last byte cannot form a unit; it is dropped.
  return hi < 0 ? -1 : lo | (hi << 8);
}

// The next character of a wide text file: a code point, -1 at the end, -2
// on an error. rawBytes receives the file bytes it took.
long NextWideChar(TextCookie& c, size_t& rawBytes) {
  rawBytes = 0;
  const int u = NextUnit(c, rawBytes);
  if (u < 0) return u;
  if (u == '\r' && PeekUnit(c) == '\n') {
    // CR LF reads as LF.
    c.rawPos += 2;
    rawBytes += 2;
    return '\n';
  }
  if (xIsHighSurrogate(u)) {
    // A pair makes one character; a high surrogate alone stands for the
    // replacement character and leaves the unit after it to be read.
    const int low = PeekUnit(c);
    if (low < 0 || !xIsLowSurrogate(uint32_t(low))) return 0xFFFD;
    c.rawPos += 2;
    rawBytes += 2;
    return long(xCombineSurrogates(uint32_t(u), uint32_t(low)));
  }
  return xIsLowSurrogate(uint32_t(u)) ? 0xFFFD : u;
}

// The next byte of a narrow text file after translation: -1 at the end
// (also at Ctrl-Z), -2 on an error.
int NextTextByte(TextCookie& c) {
  if (c.ctrlZ) return -1;
  const int b = NextByte(c);
  if (b < 0) return b;
  if (b == kCtrlZ) {
    // Left unread: a later read stops at the same place.
    --c.rawPos;
    c.ctrlZ = true;
    return -1;
  }
  if (b == '\r' && PeekByte(c) == '\n') {
    ++c.rawPos;
    return '\n';
  }
  return b;
}

ssize_t ReadText(void* cookie, char* buffer, size_t size) {
  TextCookie& c = *static_cast<TextCookie*>(cookie);
  size_t out = 0;
  while (out < size) {
    if (c.wide) {
      // The stream side carries UTF-8; a character may be handed over in
      // parts, the rest waiting in pending.
      if (c.pending.empty()) {
        size_t rawBytes = 0;
        const long cp = NextWideChar(c, rawBytes);
        if (cp < 0) {
          if (cp == -2 && out == 0) return -1;
          break;
        }
        AppendUtf8(c.pending, static_cast<char32_t>(cp));
        c.pendingRaw = rawBytes;
      }
      const size_t n = std::min(size - out, c.pending.size());
      std::memcpy(buffer + out, c.pending.data(), n);
      c.pending.erase(0, n);
      if (c.pending.empty()) c.pendingRaw = 0;
      out += n;
      continue;
    }
    const int b = NextTextByte(c);
    if (b < 0) {
      if (b == -2 && out == 0) return -1;
      break;
    }
    buffer[out++] = static_cast<char>(b);
  }
  return static_cast<ssize_t>(out);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Decodes the UTF-8 the wide stream hands over (a sequence may be split
// between calls) into UTF-16LE with line feeds translated.
void EncodeWide(TextCookie& c, const char* buffer, size_t size, std::string& out) {
  std::string bytes = c.partialUtf8 + std::string(buffer, size);
  c.partialUtf8.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0) {
      AppendUtf16LE(out, 0xFFFD);
      ++i;
      continue;
    }
    if (i + length > bytes.size()) {
      c.partialUtf8 = bytes.substr(i);
      break;
    }
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += length;
    if (cp == '\n') AppendUtf16LE(out, '\r');
    AppendUtf16LE(out, cp);
  }
}

ssize_t WriteText(void* cookie, const char* buffer, size_t size) {
  TextCookie& c = *static_cast<TextCookie*>(cookie);
  if (!Resync(c)) return -1;
  c.ctrlZ = false;
  std::string out;
  if (c.wide) {
    EncodeWide(c, buffer, size, out);
  } else {
    out.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
      if (buffer[i] == '\n') out += '\r';
      out += buffer[i];
    }
  }
  if (!WriteAll(c.fd, out)) return -1;
  return static_cast<ssize_t>(size);
}

int SeekText(void* cookie, off64_t* position, int whence) {
  TextCookie& c = *static_cast<TextCookie*>(cookie);
  if (!Resync(c)) return -1;
  c.ctrlZ = false;
  const off_t result = lseek(c.fd, static_cast<off_t>(*position), whence);
  if (result < 0) return -1;
  *position = result;
  return 0;
}

int CloseText(void* cookie) {
  TextCookie* c = static_cast<TextCookie*>(cookie);
  {
    std::lock_guard<std::mutex> guard(g_streamsLock);
    Streams().erase(c->stream);
  }
  const int result = close(c->fd);
  delete c;
  return result;
}

}  // namespace

const char* xStreamModeText(unsigned int flags) {
  static const char* const kModes[] = {"w+b", "w+t", "wb", "wt", "a+b", "a+t", "ab",
                                       "at",  "r+b", "r+t", "rb", "rt"};
  std::string mode;
  if ((flags & 0x1000) != 0) {
    mode = (flags & 0x2000) != 0 ? "a" : "w";
    if ((flags & 3) != 1) mode += '+';
  } else {
    mode = (flags & 3) == 1 ? "a" : (flags & 3) == 2 ? "r+" : "r";
  }
  mode += (flags & 0x8000) != 0 ? 'b' : 't';
  for (const char* m : kModes)
    if (mode == m) return m;
  return "rt";
}

FILE* xOpenStream(HANDLE handle, unsigned int flags) {
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const int fd = xFdFromHandle(handle);
  const std::string mode = xStreamModeText(flags);
  // The host's own mode: the same text without the translation letter.
  const std::string hostMode = mode.substr(0, mode.size() - 1);
  if (hostMode[0] == 'a') {
    const int fdFlags = fcntl(fd, F_GETFL);
    if (fdFlags < 0 || fcntl(fd, F_SETFL, fdFlags | O_APPEND) < 0) {
      SetLastErrorFromErrno(errno);
      return nullptr;
    }
  }
  if ((flags & 0x8000) != 0) {
    FILE* stream = fdopen(fd, hostMode.c_str());
    if (stream == nullptr) SetLastErrorFromErrno(errno);
    return stream;
  }
  const bool wide = (flags & 0x400) != 0;
  TextCookie* cookie = new TextCookie;
  cookie->fd = fd;
  cookie->wide = wide;
  const cookie_io_functions_t functions = {ReadText, WriteText, SeekText, CloseText};
  FILE* stream = fopencookie(cookie, hostMode.c_str(), functions);
  if (stream == nullptr) {
    SetLastErrorFromErrno(errno);
    delete cookie;
    return nullptr;
  }
  cookie->stream = stream;
  setvbuf(stream, nullptr, _IONBF, 0);
  {
    std::lock_guard<std::mutex> guard(g_streamsLock);
    Streams()[stream] = TextStream{fd, cookie};
  }
  return stream;
}

HANDLE xGetStreamHandle(FILE* stream) {
  if (stream == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> guard(g_streamsLock);
    const auto found = Streams().find(stream);
    if (found != Streams().end()) return xHandleFromFd(found->second.fd);
  }
  const int fd = fileno(stream);
  return fd < 0 ? nullptr : xHandleFromFd(fd);
}

// ---------------------------------------------------------------------------
// Wide text

namespace {

enum class StreamKind { binary, text, wideText };

StreamKind KindOf(FILE* stream, TextCookie** cookie) {
  std::lock_guard<std::mutex> guard(g_streamsLock);
  const auto found = Streams().find(stream);
  *cookie = found == Streams().end() ? nullptr : found->second.cookie;
  if (*cookie == nullptr) return StreamKind::binary;
  return (*cookie)->wide ? StreamKind::wideText : StreamKind::text;
}

// Whether the stream itself holds no bytes read ahead (a character pushed
// back), so that its text can be read from its functions directly, which
// spares a call through the stream for every character.
bool NothingBuffered(FILE* stream) { return stream->_IO_read_ptr >= stream->_IO_read_end; }

// After a direct read stopped at the end or on an error, one read through
// the stream sets its end or error indicator as a stream read would have.
void MarkStreamState(FILE* stream) {
  const int c = getc_unlocked(stream);
  if (c != EOF) ungetc(c, stream);
}

// The characters of the ANSI code page (Windows-1252) by byte.
const wchar_t* AnsiTable() {
  static const std::wstring table = [] {
    std::wstring t(256, L'?');
    for (int b = 1; b < 256; ++b) {
      const char byte[2] = {static_cast<char>(b), 0};
      CXTString<wchar_t> wide;
      if (xConvertToWide(byte, 1, xEncodingAnsi, wide) && wide.GetLength() == 1) t[b] = wide[0];
    }
    t[0] = 0;
    return t;
  }();
  return table.c_str();
}

// The text's bytes for the stream kind; false when a character has no form
// in the ANSI code page.
bool EncodeFor(StreamKind kind, const wchar_t* text, std::string& bytes) {
  bytes.clear();
  if (kind == StreamKind::binary) {
    // A binary stream takes the UTF-16LE units as they are.
    const int64_t units = xUtf16Count(text, -1);
    bytes.resize(static_cast<size_t>(units) * 2);
    xToUtf16LE(text, -1, reinterpret_cast<uint8_t*>(bytes.data()));
    return true;
  }
  if (kind == StreamKind::wideText) {
    for (const wchar_t* p = text; *p != 0; ++p) AppendUtf8(bytes, static_cast<char32_t>(*p));
    return true;
  }
  const wchar_t* table = AnsiTable();
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (*p < 0x80) {
      bytes += static_cast<char>(*p);
      continue;
    }
    int b = 0x80;
    while (b < 256 && table[b] != *p) ++b;
    if (b == 256) return false;
    bytes += static_cast<char>(b);
  }
  return true;
}

// The next character of the stream for its kind; WEOF at the end or on an
// error.
wint_t GetWide(StreamKind kind, FILE* stream) {
  if (kind == StreamKind::text) {
    const int b = getc(stream);
    return b == EOF ? WEOF : static_cast<wint_t>(AnsiTable()[b]);
  }
  if (kind == StreamKind::binary) {
    const int lo = getc(stream);
    if (lo == EOF) return WEOF;
    const int hi = getc(stream);
    if (hi == EOF) return WEOF;
    const unsigned unit = static_cast<unsigned>(lo | (hi << 8));
    if (xIsHighSurrogate(unit)) {
      const int lo2 = getc(stream);
      const int hi2 = lo2 == EOF ? EOF : getc(stream);
      if (hi2 == EOF) return 0xFFFD;
      const unsigned low = static_cast<unsigned>(lo2 | (hi2 << 8));
      if (xIsLowSurrogate(low)) return xCombineSurrogates(unit, low);
      // Not a pair: the unit read is kept for the next character.
      fseek(stream, -2, SEEK_CUR);
      return 0xFFFD;
    }
    return unit;
  }
  // Wide text: the stream side carries UTF-8.
  const int b = getc(stream);
  if (b == EOF) return WEOF;
  const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0) return 0xFFFD;
  wint_t cp = length == 1 ? static_cast<wint_t>(b) : static_cast<wint_t>(b & (0x7F >> length));
  for (int k = 1; k < length; ++k) {
    const int next = getc(stream);
    if (next == EOF) return 0xFFFD;
    cp = (cp << 6) | static_cast<wint_t>(next & 0x3F);
  }
  return cp;
}

}  // namespace

int xStreamPutWs(const wchar_t* text, FILE* stream) {
  if (text == nullptr || stream == nullptr) {
    errno = EINVAL;
    return -1;
  }
  TextCookie* cookie = nullptr;
  std::string bytes;
  if (!EncodeFor(KindOf(stream, &cookie), text, bytes)) {
    errno = EILSEQ;
    return -1;
  }
  if (bytes.empty()) return 0;
  return fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : -1;
}

wchar_t* xStreamGetWs(wchar_t* buffer, int size, FILE* stream) {
  if (buffer == nullptr || stream == nullptr || size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  TextCookie* cookie = nullptr;
  const StreamKind kind = KindOf(stream, &cookie);
  flockfile(stream);
  const bool direct = cookie != nullptr && NothingBuffered(stream);
  int n = 0;
  bool stopped = false;  // the end of the file or an error
  while (n < size - 1) {
    wint_t c;
    if (direct && kind == StreamKind::text) {
      const int b = NextTextByte(*cookie);
      c = b < 0 ? WEOF : static_cast<wint_t>(AnsiTable()[b]);
    } else if (direct) {
      size_t rawBytes = 0;
      const long cp = NextWideChar(*cookie, rawBytes);
      c = cp < 0 ? WEOF : static_cast<wint_t>(cp);
    } else {
      c = GetWide(kind, stream);
    }
    if (c == WEOF) {
      stopped = true;
      break;
    }
    buffer[n++] = static_cast<wchar_t>(c);
    if (c == L'\n') break;
  }
  if (direct && stopped) MarkStreamState(stream);
  funlockfile(stream);
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = 0;
  return buffer;
}

char* xStreamGetS(char* buffer, int size, FILE* stream) {
  if (buffer == nullptr || stream == nullptr || size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  TextCookie* cookie = nullptr;
  const StreamKind kind = KindOf(stream, &cookie);
  if (kind != StreamKind::text) return fgets(buffer, size, stream);
  flockfile(stream);
  if (!NothingBuffered(stream)) {
    funlockfile(stream);
    return fgets(buffer, size, stream);
  }
  int n = 0;
  bool stopped = false;
  while (n < size - 1) {
    const int b = NextTextByte(*cookie);
    if (b < 0) {
      stopped = true;
      break;
    }
    buffer[n++] = static_cast<char>(b);
    if (b == '\n') break;
  }
  if (stopped) MarkStreamState(stream);
  funlockfile(stream);
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = 0;
  return buffer;
}
