#include "qorltools/runtime/xexception.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/report_hooks.h"

XIMPLEMENT_RUNTIME_CLASS(CXException, CXObject, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXArchiveException, CXException, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXFileException, CXException, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXInternetException, CXException, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXInvalidArgException, CXException, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXMemoryException, CXException, CXRuntimeClass::notSerializable)
XIMPLEMENT_RUNTIME_CLASS(CXUserException, CXException, CXRuntimeClass::notSerializable)

namespace {

// ---------------------------------------------------------------------------
// Per-thread registration

using ThreadExceptionMap = std::unordered_map<unsigned long long, CXException*>;

// Recursive: XDeleteThreadException deletes under the lock, and the
// destructor of the deleted exception takes it again. Never destroyed, so
// exceptions destroyed during process exit still find it.
std::recursive_mutex& RegistrationLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// Guarded by RegistrationLock; exists from the first registration until the
// application's exit callbacks run.
ThreadExceptionMap* g_threadExceptions = nullptr;

// Number of entries in the map, so that destroying an exception that was
// never registered (the usual case) takes no lock. Changed under the lock.
std::atomic<size_t> g_registeredCount{0};

// Set when the calling thread registers an exception, cleared when its entry
// is taken back on this thread; a guarded block that ends with nothing
// registered takes no lock. It may stay set after the entry went another way
// (deleted on another thread, map released), which only costs a lookup.
thread_local bool t_mayHaveRegistration = false;

// The innermost CXThreadExceptionScope of the calling thread.
thread_local CXThreadExceptionScope* t_innermostScope = nullptr;

// Exit callback: forgets the map; exceptions still registered stay alive.
void ReleaseThreadExceptionMap() {
  std::lock_guard<std::recursive_mutex> lock(RegistrationLock());
  delete g_threadExceptions;
  g_threadExceptions = nullptr;
  g_registeredCount.store(0, std::memory_order_release);
}

void EraseEntry(ThreadExceptionMap::iterator it) {
  g_threadExceptions->erase(it);
  g_registeredCount.store(g_threadExceptions->size(), std::memory_order_release);
}

// Removes and returns the calling thread's registered exception.
CXException* TakeThreadException() {
  if (!t_mayHaveRegistration) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(RegistrationLock());
  t_mayHaveRegistration = false;
  if (g_threadExceptions == nullptr) return nullptr;
  auto it = g_threadExceptions->find(CXThread::GetCurrentThreadID());
  if (it == g_threadExceptions->end()) return nullptr;
  CXException* e = it->second;
  EraseEntry(it);
  return e;
}

// ---------------------------------------------------------------------------
// The class library's prompt strings for an unnamed file and for the causes
// of file and archive errors.

constexpr unsigned int kUnnamedFileId = 61446;
constexpr unsigned int kFileCauseBaseId = 61856;
constexpr unsigned int kArchiveCauseBaseId = 61872;

// Flags of the system's message formatting.
constexpr unsigned int kFormatIgnoreInserts = 0x200;
constexpr unsigned int kFormatFromSystem = 0x1000;

// The prompt of baseId + cause formatted with the file name (or the text
// for an unnamed file); empty when there is no such prompt.
CXTString<wchar_t> CauseText(unsigned int baseId, int cause, const CXTString<wchar_t>& fileName) {
  const CXTString<wchar_t> name = fileName.IsEmpty() ? xLoadString(kUnnamedFileId) : fileName;
  CXTString<wchar_t> text;
  text.Format(baseId + static_cast<unsigned int>(cause), static_cast<const wchar_t*>(name));
  return text;
}

// into, when given, takes the cause and the file name (cause 0: no error);
// without into, an error is registered and thrown as a new exception.
void RaiseFileError(CXFileException* into, CXFileException::FileExceptionType cause,
                    const CXTString<wchar_t>& fileName) {
  if (into == nullptr) {
    if (cause == CXFileException::none) return;
    XThrowException<CXFileException>(cause, fileName);
  }
  into->m_cause = cause;
  into->m_fileName = fileName;
}

}  // namespace

// ---------------------------------------------------------------------------
// CXException

CXException::CXException(const CXTString<wchar_t>& message) : m_message(message) {}

CXException::~CXException() {
  // Scopes of this thread that keep this exception aside must not put it back.
  for (CXThreadExceptionScope* s = t_innermostScope; s != nullptr; s = s->m_pEnclosing) {
    if (s->m_pOuter == this) s->m_pOuter = nullptr;
  }
  if (g_registeredCount.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::recursive_mutex> lock(RegistrationLock());
  if (g_threadExceptions == nullptr) return;
  auto own = g_threadExceptions->find(CXThread::GetCurrentThreadID());
  if (own != g_threadExceptions->end() && own->second == this) {
    EraseEntry(own);
    return;
  }
  // Deleted by another thread than the one (or ones) that registered it.
  for (auto it = g_threadExceptions->begin(); it != g_threadExceptions->end();) {
    it = it->second == this ? g_threadExceptions->erase(it) : std::next(it);
  }
  g_registeredCount.store(g_threadExceptions->size(), std::memory_order_release);
}

void CXException::Delete(CXException* e) { delete e; }

CXTString<wchar_t> CXException::GetErrorMessage() {
  if (!m_message.IsEmpty()) return m_message;
  CXTString<wchar_t> text;
  xGetLastErrorMessage(text);
  return text;
}

bool CXException::ReportError(unsigned int) {
  const CXTString<wchar_t> text = CXException::GetErrorMessage();
  if (text.IsEmpty()) return false;
  xMessageBox(static_cast<const wchar_t*>(text), 0, 0);
  return true;
}

// ---------------------------------------------------------------------------
// Subclasses

CXArchiveException::CXArchiveException(ArchiveExceptionType cause, const CXTString<wchar_t>& fileName)
    : m_cause(cause), m_fileName(fileName) {}

CXTString<wchar_t> CXArchiveException::GetErrorMessage() {
  CXThreadExceptionScope scope;
  try {
    return CauseText(kArchiveCauseBaseId, m_cause, m_fileName);
  } catch (...) {
    return CXTString<wchar_t>();
  }
}

CXFileException::CXFileException(FileExceptionType cause, const CXTString<wchar_t>& fileName,
                                 const CXTString<wchar_t>& message)
    : CXException(message), m_cause(cause), m_fileName(fileName) {}

CXTString<wchar_t> CXFileException::GetErrorMessage() {
  if (!m_message.IsEmpty()) return m_message;
  return CauseText(kFileCauseBaseId, m_cause, m_fileName);
}

CXFileException::FileExceptionType CXFileException::ErrnoToException(int errnoValue) {
  switch (errnoValue) {
    case 1:   // operation not permitted
    case 13:  // permission denied
      return accessDenied;
    case 2:   // no such file or directory
    case 23:  // too many open files in the system
      return fileNotFound;
    case 5:   // I/O error
    case 22:  // invalid argument
      return hardIO;
    case 9:  // bad file descriptor
      return invalidFile;
    case 24:  // too many open files
      return tooManyOpenFiles;
    case 28:  // no space left on the device
      return diskFull;
    default:
      return generic;
  }
}

void CXFileException::ThrowErrno(FileExceptionType cause, int errnoValue,
                                 const CXTString<wchar_t>& fileName, CXFileException* into) {
  if (errnoValue != 0) cause = ErrnoToException(errnoValue);
  RaiseFileError(into, cause, fileName);
}

void CXFileException::ThrowOsError(FileExceptionType cause, const CXTString<wchar_t>& fileName,
                                   CXFileException* into) {
  const int mapped = xOsErrorToFileError();
  if (mapped != none) cause = static_cast<FileExceptionType>(mapped);
  RaiseFileError(into, cause, fileName);
}

CXInternetException::CXInternetException(unsigned long long context, unsigned int error)
    : m_error(error != 0 ? error : GetLastError()), m_context(context) {}

CXTString<wchar_t> CXInternetException::GetErrorMessage(unsigned int* helpContext) {
  if (helpContext != nullptr) *helpContext = 0;
  // The server's own text of an extended error comes with the network
  // session's last response; without one the text stays empty.
  if (m_error == 12003) return CXTString<wchar_t>();
  return xFormatMessage(kFormatFromSystem | kFormatIgnoreInserts, m_error, 0x800, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Registration

void XSetThreadException(CXException* e) {
  if (e == nullptr) return;
  bool created = false;
  {
    std::lock_guard<std::recursive_mutex> lock(RegistrationLock());
    if (g_threadExceptions == nullptr) {
      g_threadExceptions = new ThreadExceptionMap;
      g_threadExceptions->reserve(23);
      created = true;
    }
    (*g_threadExceptions)[CXThread::GetCurrentThreadID()] = e;
    g_registeredCount.store(g_threadExceptions->size(), std::memory_order_release);
    t_mayHaveRegistration = true;
  }
  // Registered outside the registration lock: the exit callbacks run under
  // the services lock and take the registration lock.
  if (created) AddApplicationExitCallback(&ReleaseThreadExceptionMap, 0);
}

void XDeleteThreadException() {
  if (!t_mayHaveRegistration) return;
  // The exception is deleted under the lock, so that no other thread sees
  // the registry between the removal and the deletion.
  std::lock_guard<std::recursive_mutex> lock(RegistrationLock());
  delete TakeThreadException();
}

CXThreadExceptionScope::CXThreadExceptionScope()
    : m_pOuter(TakeThreadException()), m_pEnclosing(t_innermostScope) {
  t_innermostScope = this;
}

CXThreadExceptionScope::~CXThreadExceptionScope() {
  // Still the innermost scope here, so deleting the earlier exception from
  // inside (re-registered by the block) clears m_pOuter.
  CXException* registered = TakeThreadException();
  if (registered != m_pPassOn) delete registered;
  t_innermostScope = m_pEnclosing;
  if (m_pOuter != nullptr) XSetThreadException(m_pOuter);
  if (m_pPassOn != nullptr) XSetThreadException(m_pPassOn);
}

// ---------------------------------------------------------------------------
// Message texts

CXTString<wchar_t> xFormatMessage(unsigned int flags, unsigned int messageId, unsigned int,
                                  const void*, void*) {
  // Only the system's own table exists here: message tables of modules are
  // not part of this platform, so those requests find no text.
  if ((flags & kFormatFromSystem) == 0) return CXTString<wchar_t>();
  const std::string text = SystemErrorMessage(messageId);
  if (text.empty()) return CXTString<wchar_t>();
  return CXTString<wchar_t>(XCA2W(text.c_str(), xEncodingUtf8));
}
