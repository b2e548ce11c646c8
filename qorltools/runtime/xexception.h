// The exception family of the system and its per-thread registration.
//
// Throwing convention: allocate the exception with new, register it with
// XSetThreadException, throw the pointer. Whoever guards a block calls
// XDeleteThreadException after the whole try-and-catch, on the normal path as
// well, which deletes the thread's registered exception. A handler that
// releases a caught exception itself with Delete may do so: destroying an
// exception also removes its registration.
#pragma once

#include <cstdint>
#include <utility>

#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class CXException : public CXObject {
  XDECLARE_RUNTIME_CLASS(CXException)

 public:
  CXException(const CXTString<wchar_t>& message = CXTString<wchar_t>());
  CXException(const CXException& o) : CXObject(o), m_message(o.m_message) {}
  CXException& operator=(const CXException& o) {
    m_message = o.m_message;
    return *this;
  }
  // Also removes the object from the thread registration when it is there.
  ~CXException() override;

  // Shows the text of CXException::GetErrorMessage in an OK box; false, and
  // nothing shown, when the text is empty. The argument is not used.
  virtual bool ReportError(unsigned int = 0);

  // The message, or when it is empty the system's text for the calling
  // thread's last OS error. Not virtual: subclass texts are reached through
  // the subclass type.
  CXTString<wchar_t> GetErrorMessage();

  // Deletes the object through its virtual destructor.
  void Delete() { Delete(this); }
  // The same for a pointer that may be null (null does nothing).
  static void Delete(CXException* e);

  CXTString<wchar_t> m_message;
};

class CXArchiveException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXArchiveException)

 public:
  enum ArchiveExceptionType : int32_t {
    none = 0,
    generic = 1,     // generic error
    readOnly = 2,    // writing into an archive that is loading
    endOfFile = 3,   // fewer bytes than requested could be read
    writeOnly = 4,   // reading from an archive that is storing
    badIndex = 5,    // bad object or class index
    badClass = 6,    // not registered, or not derived from the expected class
    badSchema = 7,   // bad schema number
    bufferFull = 8,  // a single value larger than the archive's buffer
  };

  CXArchiveException(ArchiveExceptionType cause = none,
                     const CXTString<wchar_t>& fileName = CXTString<wchar_t>());

  // The class library's text for the cause, naming the file.
  virtual CXTString<wchar_t> GetErrorMessage();

  ArchiveExceptionType m_cause;
  CXTString<wchar_t> m_fileName;
};

class CXFileException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXFileException)

 public:
  enum FileExceptionType : int32_t {
    none = 0,
    generic = 1,  // every unmapped code
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  CXFileException(FileExceptionType cause = none,
                  const CXTString<wchar_t>& fileName = CXTString<wchar_t>(),
                  const CXTString<wchar_t>& message = CXTString<wchar_t>());

  // The message, else the class library's text for the cause, naming the file.
  virtual CXTString<wchar_t> GetErrorMessage();

  // The cause of a C run-time error number.
  static FileExceptionType ErrnoToException(int errnoValue);
  // A non-zero errnoValue replaces cause by its mapping. No error (both 0):
  // into, when given, gets cause 0 and the file name. Otherwise into gets the
  // cause and file name, or without into a new exception is registered and
  // thrown.
  static void ThrowErrno(FileExceptionType cause, int errnoValue,
                         const CXTString<wchar_t>& fileName, CXFileException* into = nullptr);
  // As ThrowErrno, the cause coming first from the calling thread's last OS
  // error; the given cause only when that maps to 0.
  static void ThrowOsError(FileExceptionType cause, const CXTString<wchar_t>& fileName,
                           CXFileException* into = nullptr);

  FileExceptionType m_cause;
  CXTString<wchar_t> m_fileName;
};

class CXInternetException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXInternetException)

 public:
  // An error of 0 takes the calling thread's last OS error.
  CXInternetException(unsigned long long context, unsigned int error);

  // The network library's or the system's text for the error; for 12003 the
  // server's last response. *helpContext, when given, receives 0.
  virtual CXTString<wchar_t> GetErrorMessage(unsigned int* helpContext = nullptr);

  unsigned int m_error;
  unsigned long long m_context;
};

class CXInvalidArgException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXInvalidArgException)

 public:
  CXInvalidArgException() {}
};

class CXMemoryException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXMemoryException)

 public:
  CXMemoryException() {}
};

class CXUserException : public CXException {
  XDECLARE_RUNTIME_CLASS(CXUserException)

 public:
  CXUserException() {}
};

// Registers e as the calling thread's current exception, replacing (without
// deleting) an earlier one; null does nothing.
void XSetThreadException(CXException* e);
// Deletes the calling thread's registered exception, if any.
void XDeleteThreadException();

// The one way to raise the system's exception: creates an E from the
// arguments, registers it as the calling thread's exception and throws it
// as its own type, so that handlers of that type (or of a base) catch it.
template <class E, class... Args>
[[noreturn]] void XThrowException(Args&&... args) {
  E* e = new E(std::forward<Args>(args)...);
  XSetThreadException(e);
  throw e;
}

// A guarded block that releases only what was raised inside it. On entry it
// takes the thread's registered exception (one that an enclosing handler may
// still hold) off the registration; on exit it deletes whatever the block
// registered and puts the earlier exception back, unless that one was
// destroyed meanwhile. Used where a library operation guards a block on
// behalf of callers that may themselves be inside a handler.
class CXThreadExceptionScope {
 public:
  CXThreadExceptionScope();
  ~CXThreadExceptionScope();
  CXThreadExceptionScope(const CXThreadExceptionScope&) = delete;
  CXThreadExceptionScope& operator=(const CXThreadExceptionScope&) = delete;

  // e leaves the block as the thread's registered exception: the scope's
  // end keeps it registered (in place of the earlier one, which stays alive
  // for its handler) instead of releasing it.
  void PassOn(CXException* e) { m_pPassOn = e; }

 private:
  friend class CXException;
  CXException* m_pOuter;
  CXException* m_pPassOn = nullptr;
  CXThreadExceptionScope* m_pEnclosing;
};

// Runs block as a guarded block on behalf of a caller that may itself be
// inside a handler: when the block ends normally, the exceptions it
// registered are released and an earlier registration is kept; when it
// throws a system exception, that exception passes on, still registered.
template <class Block>
void XRunGuarded(Block&& block) {
  CXThreadExceptionScope scope;
  try {
    block();
  } catch (CXException* e) {
    scope.PassOn(e);
    throw;
  }
}

// The one handler for boundaries where a system exception means "did not
// work": runs block and gives true; when block throws a system exception,
// deletes it and gives false.
template <class Block>
bool XTryDeleting(Block&& block) {
  try {
    block();
    return true;
  } catch (CXException* e) {
    e->Delete();
    return false;
  }
}

// The same for a block that gives a value: what block gives, or failed when
// it throws a system exception (which is deleted).
template <class Block, class R>
R XTryDeleting(Block&& block, R failed) {
  try {
    return block();
  } catch (CXException* e) {
    e->Delete();
    return failed;
  }
}

// The system's text for a message id, with the flags of the system's message
// formatting (0x1000: from the system's table, 0x200: ignore inserts), as the
// system gives it (line break included); empty when the system has none.
// Message tables of modules do not exist here: such requests give nothing.
CXTString<wchar_t> xFormatMessage(unsigned int flags, unsigned int messageId,
                                  unsigned int languageId, const void* source, void* arguments);
