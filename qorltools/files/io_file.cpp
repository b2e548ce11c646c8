/*
 * Keeps one file open behind a single object and routes byte reads and writes through m_current,
 * which points at either the disk file or a memory buffer. OpenFile chooses the mode, and for
 * buffered work moves m_current to memory. CloseFile writes a pending buffer back through the disk
 * file and then frees everything by way of DeleteFiles. The flag word is shared state: it selects
 * the mode, records whether the file was opened for reading, and decides whether short reads throw
 * and errors are shown. Folder searches use a separate finder, but OpenFile and DeleteFiles end a
 * running search too.
 */
#include "qorltools/files/io_file.h"

#include <algorithm>
#include <vector>

#include "qorltools/files/file_info.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/files/prefs_file.h"
#include "qorltools/files/stdio_file_ex.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/string_utils.h"

namespace {

// The class library's standard prompts of failed opens and closes.
constexpr unsigned int kPromptInvalidFileName = 0xF100;
constexpr unsigned int kPromptFailedToOpenDoc = 0xF101;
constexpr unsigned int kPromptInvalidFormat = 0xF120;
constexpr unsigned int kPromptInvalidPath = 0xF121;
constexpr unsigned int kPromptDiskFull = 0xF122;
constexpr unsigned int kPromptAccessRead = 0xF123;
constexpr unsigned int kPromptAccessWrite = 0xF124;

constexpr unsigned int kWarningIcon = 0x30;

// Open modes of the disk file.
constexpr unsigned int kModeText = 0x4000;
constexpr unsigned int kModeTextUtf8 = 0x4800;
constexpr unsigned int kModeTextUtf16 = 0x4400;
constexpr unsigned int kModeBinary = 0x8000;
constexpr unsigned int kModeRead = 0x20;     // read access, others may read
constexpr unsigned int kModeWrite = 0x1012;  // create and truncate, exclusive, read and write
// Opens for writing without truncating (writes then append).
constexpr unsigned int kModeKeepContent = CXFile::modeNoTruncate;

// The largest piece handed to one Read or Write of the file classes.
constexpr unsigned long long kMaxTransfer = 1ull << 30;

// Windows matches search patterns without case; so does the search here.
bool MatchesWithoutCase(const CXTString<wchar_t>& name, const CXTString<wchar_t>& pattern) {
  if (fileMatchWilcards(name, pattern, false)) return true;
  // A pattern ending with ".*" also takes names without a dot.
  const int length = pattern.GetLength();
  // With pattern "scan*.*" and name "scan1", the first test finds no dot to match; dropping the
  // last two characters leaves "scan*", which takes the name.
  return length >= 2 && pattern.Right(2) == L".*" && fileMatchWilcards(name, pattern.Left(length - 2), false);
}

}  // namespace

void ReverseBuffer(void* buffer, int count) {
  // Fewer than two bytes have no order to change, and a negative count would otherwise give
  // std::reverse an invalid range.
  if (buffer == nullptr || count < 2) return;
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  std::reverse(bytes, bytes + count);
}

IoFile::IoFile(const IoFile& other)
    : m_flags(other.m_flags), m_path(other.m_path), m_extensionFilter(other.m_extensionFilter) {}

IoFile& IoFile::operator=(const IoFile& other) {
  if (this != &other) {
    m_flags = other.m_flags;
    m_path = other.m_path;
    m_extensionFilter = other.m_extensionFilter;
  }
  return *this;
}

IoFile::~IoFile() { DeleteFiles(); }

// The pointers are overwritten, not freed, so CloseFile or DeleteFiles has to come first on an
// object that holds anything. The path and the extension filter stay as they are.
void IoFile::Init(unsigned int flags) {
  m_flags = flags;
  m_disk = nullptr;
  m_memory = nullptr;
  m_current = nullptr;
  m_finder = nullptr;
  m_moreEntries = false;
}

void IoFile::DeleteFiles() {
  if (m_disk != nullptr) {
    // Abort closes without throwing: this also runs from the destructor.
    m_disk->Abort();
    delete m_disk;
    m_disk = nullptr;
  }
  delete m_memory;
  m_memory = nullptr;
  delete m_finder;
  m_finder = nullptr;
  m_moreEntries = false;
  // m_current only borrows m_disk or m_memory, so it is cleared and never deleted itself. The
  // flags and m_path survive, which lets the callers still report an error or delete the file
  // afterwards.
  m_current = nullptr;
}

bool IoFile::OpenFile(const CXTString<wchar_t>& fileName, bool reading, CXFileException* exception) {
  // Whatever was open before is dropped even if the new open fails, including a write buffer that
  // CloseFile has not stored and a running folder search.
  DeleteFiles();
  m_disk = new CStdioFileEx(true);
  m_current = m_disk;
  m_path = fileName;
  // Stands in when the caller passes no exception object, so that Open and ReportError have one to
  // work with in both cases.
  CXFileException local;
  CXFileException* error = exception != nullptr ? exception : &local;

  // Binary is the default. For example, kTextMode with kUtf8NoMark opened for reading gives 0x4800
  // | 0x20 = 0x4820, while no mode flags give 0x8020. kUnicode counts only without kTextMode, and
  // kUtf8NoMark only with it.
  unsigned int mode = kModeBinary;
  if (m_flags & kTextMode)
    mode = (m_flags & kUtf8NoMark) ? kModeTextUtf8 : kModeText;
  else if (m_flags & kUnicode)
    mode = kModeTextUtf16;
  // Text files are never buffered for writing, because their lines go straight to the disk file in
  // WriteString.
  const bool bufferedWrite = !reading && (m_flags & kMemoryBuffer) && !(m_flags & kTextMode);
  if (reading) {
    m_flags |= kReading;
    mode |= kModeRead;
  } else {
    m_flags &= ~kReading;
    mode |= kModeWrite;
    // The file keeps its content until CloseFile writes the new one.
    if (bufferedWrite) mode |= kModeKeepContent;
  }

  bool opened = false;
  {
    CXThreadExceptionScope scope;
    // An exception thrown by Open is turned into the same failure path as a false result, so the
    // caller sees only false.
    try {
      opened = m_disk->Open(fileName, mode, error);
    } catch (CXException*) {
      opened = false;
    }
  }
  if (!opened) {
    DeleteFiles();
    ReportError(error);
    return false;
  }

  // A failure to load is not a failure to open: the file then stays open and is read from disk.
  if (reading && (m_flags & kMemoryBuffer)) LoadIntoMemory();
  if (bufferedWrite) {
    // The file could be opened (and is created when missing); its content
    // is replaced only when CloseFile writes the buffer.
    m_disk->Abort();
    // Kept without the keep-content bit, so that the second open in CloseFile truncates the old
    // content.
    m_writeMode = mode & ~kModeKeepContent;
    m_memory = new CCustomMemFile(1, 1024);
    m_current = m_memory;
  }
  return true;
}

// Expects m_disk open and m_current pointing at it. On success m_current moves to a memory copy;
// on each other way out it is left on, or put back to, the disk file, and kMemoryBuffer is cleared
// so the flags tell what happened.
void IoFile::LoadIntoMemory() {
  CXThreadExceptionScope scope;
  unsigned char* buffer = nullptr;
  try {
    const unsigned long long length = m_disk->GetLength();
    if (length > kMaxMemoryFile) {
      m_flags &= ~kMemoryBuffer;
      return;
    }
    // An empty file still asks for one byte, so a null result can only mean that the allocation
    // failed. The length attached below remains 0.
    buffer = CXMemFile::Alloc(std::max(length, 1ull));
    if (buffer == nullptr) {
      m_flags &= ~kMemoryBuffer;
      return;
    }
    unsigned long long done = 0;
    while (done < length) {
      // The length is at most kMaxMemoryFile here, which is below kMaxTransfer, so the first piece
      // asks for the whole file; the loop goes round again only when Read returns less than asked.
      const unsigned int piece = static_cast<unsigned int>(std::min(length - done, kMaxTransfer));
      const unsigned int got = m_disk->Read(buffer + done, piece);
      // Without this stop, a file that became shorter after GetLength would keep the loop running
      // forever.
      if (got == 0) break;
      done += got;
    }
    if (done != length) {
      // The file changed under us: read it from disk as it is now.
      CXMemFile::Free(buffer);
      m_flags &= ~kMemoryBuffer;
      m_disk->SeekToBegin();
      return;
    }
    m_memory = new CCustomMemFile(1, 1024);
    m_memory->Attach(buffer, length, true);
    // The memory file owns the block from here on; clearing the pointer keeps the handler below
    // from freeing it a second time.
    buffer = nullptr;
    m_current = m_memory;
    // Text lines are still read through the disk file, from its start.
    m_disk->SeekToBegin();
  } catch (CXException*) {
    CXMemFile::Free(buffer);
    delete m_memory;
    m_memory = nullptr;
    m_flags &= ~kMemoryBuffer;
    // The exception may come after m_current was moved to the memory file just deleted, so it must
    // go back to the disk file.
    m_current = m_disk;
    try {
      m_disk->SeekToBegin();
    } catch (CXException*) {
    }
  }
}

// Each failure, whether from reopening, writing, flushing or closing, ends in the handler below,
// which frees the objects and then reports. With nothing open the call does nothing.
void IoFile::CloseFile(bool noFlush) {
  CXThreadExceptionScope scope;
  try {
    if (m_disk != nullptr && IsWriting()) {
      if (m_memory != nullptr) {
        CXFileException error;
        // OpenFile closed the disk file after its trial open, so it is opened again here, this
        // time truncating. A failure is thrown to reach the common handler.
        if (!m_disk->Open(m_path, m_writeMode, &error)) XThrowException<CXFileException>(error);
        const unsigned long long length = m_memory->GetLength();
        const unsigned char* bytes = m_memory->GetBuffer();
        // A buffer of 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB; an empty buffer writes
        // nothing and leaves an empty file.
        for (unsigned long long done = 0; done < length;) {
          const unsigned int piece = static_cast<unsigned int>(std::min(length - done, kMaxTransfer));
          m_disk->Write(bytes + done, piece);
          done += piece;
        }
      }
      // noFlush skips this flush only; the memory buffer has been written by now either way.
      if (!noFlush && m_disk->IsOpen()) m_disk->Flush();
    }
    if (m_disk != nullptr && m_disk->IsOpen()) m_disk->Close();
    DeleteFiles();
  } catch (CXException* e) {
    try {
      if (m_disk != nullptr) m_disk->Abort();
      // Freed before the report, so nothing stays open while a message box is shown. ReportError
      // needs only the flags and the path, which remain.
      DeleteFiles();
      ReportError(e);
    } catch (CXException*) {
    }
  }
}

void IoFile::CloseAndDeleteFile(bool) {
  CloseFile(false);
  // Runs even when closing failed, since CloseFile reports errors instead of throwing them.
  fileDelete(m_path);
}

void IoFile::ThrowEndOfFile() const {
  XThrowException<CXFileException>(CXFileException::endOfFile, m_path, CXTString<wchar_t>());
}

// The common rule for short reads: enough bytes give true, too few give false or, with
// kThrowOnShortRead, an end-of-file exception. The bytes that did arrive stay in the caller's
// buffer.
bool IoFile::EnsureCount(unsigned int got, unsigned int wanted) const {
  if (got >= wanted) return true;
  if (m_flags & kThrowOnShortRead) ThrowEndOfFile();
  return false;
}

bool IoFile::FileRead(void* buffer, unsigned int count) {
  const unsigned int got = m_current != nullptr ? m_current->Read(buffer, count) : 0;
  return EnsureCount(got, count);
}

// Unlike FileRead, a partial read is a normal result here: asking for 4096 bytes with 100 left
// returns 100, and only a result of 0 can throw.
unsigned int IoFile::FileBufferRead(void* buffer, unsigned int count) {
  const unsigned int got = m_current != nullptr ? m_current->Read(buffer, count) : 0;
  if (got == 0 && (m_flags & kThrowOnShortRead)) ThrowEndOfFile();
  return got;
}

// Treats the whole block as one value: 01 02 03 04 in the file becomes 04 03 02 01 in the buffer.
bool IoFile::FileReverseRead(void* buffer, unsigned int count) {
  if (!FileRead(buffer, count)) return false;
  ReverseBuffer(buffer, static_cast<int>(count));
  return true;
}

bool IoFile::FileReverseRead(void* buffer, unsigned int count, unsigned int elementSize) {
  unsigned long long total = 0;
  // The total must fit the 32-bit count of FileRead. 65536 elements of 65536 bytes make
  // 4294967296, one above the limit, and are treated as a short read before anything is read.
  if (__builtin_mul_overflow((unsigned long long)count, elementSize, &total) || total > 0xFFFFFFFFull) {
    if (m_flags & kThrowOnShortRead) ThrowEndOfFile();
    return false;
  }
  if (!FileRead(buffer, static_cast<unsigned int>(total))) return false;
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  // Each element is turned on its own: three elements of 2 bytes, 01 02 03 04 05 06, become 02 01
  // 04 03 06 05. Single bytes need no turning.
  if (elementSize >= 2)
    for (unsigned int i = 0; i < count; ++i) ReverseBuffer(bytes + (size_t)i * elementSize, (int)elementSize);
  return true;
}

void IoFile::FileWrite(const void* buffer, unsigned int count) {
  if (m_current == nullptr) {
    XThrowException<CXFileException>(CXFileException::invalidFile, m_path);
  }
  m_current->Write(buffer, count);
}

void IoFile::WriteReversed(const void* data, unsigned int count, unsigned int elementSize) {
  if (count == 0) return;
  // The reversal works on a copy because the caller's data is const and must keep its order.
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(data),
                                  static_cast<const unsigned char*>(data) + count);
  if (elementSize >= 2)
    for (unsigned int at = 0; at + elementSize <= count; at += elementSize)
      ReverseBuffer(copy.data() + at, (int)elementSize);
  FileWrite(copy.data(), count);
}

// Passing count as the element size as well makes the whole block one element.
void IoFile::FileReverseWrite(const void* buffer, unsigned int count) { WriteReversed(buffer, count, count); }

void IoFile::FileReverseWrite(const void* buffer, unsigned int count, unsigned int elementSize) {
  unsigned long long total = 0;
  if (__builtin_mul_overflow((unsigned long long)count, elementSize, &total) || total > 0xFFFFFFFFull) {
    XThrowException<CXInvalidArgException>();
  }
  WriteReversed(buffer, static_cast<unsigned int>(total), elementSize);
}

void IoFile::WriteString(const wchar_t* text) {
  // With no disk file m_current is null too, so this call always throws the invalidFile exception
  // of FileWrite.
  if (m_disk == nullptr) return FileWrite(nullptr, 0);
  m_disk->WriteString(text);
}

bool IoFile::ReadString(CXTString<wchar_t>& text) {
  if (m_disk != nullptr && m_disk->ReadString(text)) return true;
  // No line was read, so 0 of 1 wanted always counts as short: the result is false, or an
  // exception under kThrowOnShortRead.
  return EnsureCount(0, 1);
}

bool IoFile::FileSeek(long long offset, CXFile::SeekPosition origin) {
  Flush();
  if (m_current != nullptr) m_current->Seek(offset, origin);
  return true;
}

unsigned long long IoFile::FileGetLength() {
  Flush();
  return m_current != nullptr ? m_current->GetLength() : 0;
}

unsigned long long IoFile::FileGetPosition() {
  Flush();
  return m_current != nullptr ? m_current->GetPosition() : 0;
}

void IoFile::Flush() {
  // Does nothing while reading, so the seek, length and position calls can flush first without
  // checking the direction.
  if (IsWriting() && m_current != nullptr) m_current->Flush();
}

FILE* IoFile::GetFileStream() const { return m_disk != nullptr ? m_disk->GetStream() : nullptr; }

CXTString<wchar_t> IoFile::GetName() const {
  CFileInfo info;
  info.Init(CFileNameSpec(m_path, 0), FILENAME_UNKNOWN);
  return info.GetName();
}

CXTString<wchar_t> IoFile::GetFilePath() const {
  CFileInfo info;
  info.Init(CFileNameSpec(m_path, 0), FILENAME_UNKNOWN);
  return info.GetPath();
}

CXTString<wchar_t> IoFile::GetErrorText(CXException* exception) const {
  // The fallback for causes not singled out below, and for a null exception, since every
  // dynamic_cast then yields null.
  unsigned int prompt = (m_flags & kReading) ? kPromptFailedToOpenDoc : kPromptInvalidFileName;
  CXTString<wchar_t> message;
  if (dynamic_cast<CXUserException*>(exception) != nullptr) return CXTString<wchar_t>();
  if (auto* archive = dynamic_cast<CXArchiveException*>(exception)) {
    switch (archive->m_cause) {
      case CXArchiveException::endOfFile:
      case CXArchiveException::badIndex:
      case CXArchiveException::badClass:
      case CXArchiveException::badSchema:
        prompt = kPromptInvalidFormat;
        break;
      default:
        break;
    }
  } else if (auto* file = dynamic_cast<CXFileException*>(exception)) {
    // Only the exception's own message: the thread's last system error may
    // have nothing to do with this file.
    message = file->m_message;
    // A message carried by the exception wins over the prompts. Without one, accessDenied gives
    // the read or the write prompt according to kReading, which still holds the direction of the
    // last OpenFile.
    if (message.IsEmpty()) {
      switch (file->m_cause) {
        case CXFileException::fileNotFound:
        case CXFileException::badPath:
          prompt = kPromptInvalidPath;
          break;
        case CXFileException::accessDenied:
          prompt = (m_flags & kReading) ? kPromptAccessRead : kPromptAccessWrite;
          break;
        case CXFileException::diskFull:
          prompt = kPromptDiskFull;
          break;
        default:
          break;
      }
    }
  }
  if (message.IsEmpty()) message = FormatString(prompt, static_cast<const wchar_t*>(m_path));
  return message;
}

void IoFile::ReportError(CXException* exception) {
  if (m_flags & kSilent) return;
  if (auto* file = dynamic_cast<CXFileException*>(exception); file != nullptr && file->m_fileName.IsEmpty())
    file->m_fileName = m_path;
  const CXTString<wchar_t> text = GetErrorText(exception);
  if (!text.IsEmpty()) xMessageBox(static_cast<const wchar_t*>(text), kWarningIcon, 0);
}

// Builds the pattern that FindFileNext tests. A name "scan" without extension and a filter "*.txt"
// give "scan*.txt" and the filter ".txt"; an empty filter gives "scan*.*". An extension in the
// path itself is used instead, and m_extensionFilter then stays empty.
bool IoFile::FindFileOpen(const CXTString<wchar_t>& path, const CXTString<wchar_t>& extension,
                          _FILENAME_TYPE type) {
  FindFileClose();
  CFileInfo info;
  info.Init(CFileNameSpec(path, 0), type);
  CXTString<wchar_t> name = info.GetNameWithoutExt();
  if (name.Find(L'*') < 0) name += L'*';
  m_extensionFilter.Empty();
  if (!info.GetExtension().IsEmpty()) {
    name += info.GetExtension();
  } else {
    CFileInfo filter;
    filter.Init(CFileNameSpec(extension.IsEmpty() ? CXTString<wchar_t>(L"*.*") : extension, 0), FILENAME_FILE);
    CXTString<wchar_t> ext = filter.GetExtension();
    if (ext.IsEmpty()) ext = L".*";
    name += ext;
    m_extensionFilter = ext;
  }
  m_findPattern = name;
  // The host compares names with case: every entry of the folder is read and
  // matched against the pattern here.
  m_finder = new CXFileFind();
  m_moreEntries = m_finder->FindFile(info.GetPath() + L"*");
  return m_moreEntries;
}

// Skips the dot entries and names outside the pattern, and returns false once the folder is used
// up. An entry with another extension than the filter's is still returned, with matches false, so
// callers have to look at both results.
bool IoFile::FindFileNext(CXTString<wchar_t>& entry, bool& matches, bool namesOnly) {
  for (;;) {
    if (!m_moreEntries || m_finder == nullptr) return false;
    const bool testFilter = !m_extensionFilter.IsEmpty() && m_extensionFilter != L".*";
    matches = !testFilter;
    // The result tells whether another entry follows the one just fetched, so the last entry is
    // still handled below although m_moreEntries is already false.
    m_moreEntries = m_finder->FindNextFile();
    if (m_finder->IsDots()) continue;
    const CXTString<wchar_t> name = m_finder->GetFileName();
    if (!MatchesWithoutCase(name, m_findPattern)) continue;
    entry = m_finder->GetFilePath();
    if (m_finder->IsDirectory()) fileSlashTerminate(entry);
    // Replaces the full path, and with it the separator added for folders, so folders cannot be
    // told from files by the name alone.
    if (namesOnly) entry = name;
    if (testFilter) matches = fileGetExtension(name).CompareNoCase(m_extensionFilter) == 0;
    return true;
  }
}

// May be called with no search running, as FindFileOpen does; deleting a null finder has no
// effect.
void IoFile::FindFileClose() {
  delete m_finder;
  m_finder = nullptr;
  m_moreEntries = false;
}
