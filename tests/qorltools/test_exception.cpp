// The exception family and its per-thread registration.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xthread.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

// An exception that counts its destructions and remembers the thread of the
// last one.
class CountedException : public CXException {
 public:
  // The counter is borrowed, not owned. It must outlive the exception, which holds here because
  // the tests keep it outside the thread they wait for.
  explicit CountedException(std::atomic<int>* destroyed) : m_destroyed(destroyed) {}
  ~CountedException() override {
    // Runs on whichever thread performs the delete, so this id tells a test who released the
    // exception. The counter is raised once per object, which makes a second delete show up as a
    // count that is too high.
    m_destroyedOn = CXThread::GetCurrentThreadID();
    m_destroyed->fetch_add(1);
  }
  // Being thread-local, this holds only the id written by a destructor that ran on the reading
  // thread. It must therefore be read on the thread that did the release; elsewhere it would be 0
  // or an older value.
  static thread_local unsigned long long m_destroyedOn;

 private:
  std::atomic<int>* m_destroyed;
};
thread_local unsigned long long CountedException::m_destroyedOn = 0;

// Throws by the system's convention: registered first.
[[noreturn]] void ThrowRegistered(CXException* e) {
  // Registration has to come before the throw: a catch-all handler gets no pointer, so afterwards
  // the registration is the only way left to find and delete the object.
  XSetThreadException(e);
  throw e;
}

// Runs body on a fresh thread, so that each test starts without a
// registration of its own.
template <class Body>
void OnFreshThread(Body body) {
  // The caller waits for the worker, so bodies may capture locals by reference. With nested calls
  // the outer thread stays alive, its registration in place, while the inner body runs.
  std::thread worker(body);
  worker.join();
}

// Copies the characters, so the result remains usable after the temporary string returned by a
// call such as GetErrorMessage is gone.
std::wstring Text(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// ---------------------------------------------------------------------------
// Registration

// A release on a thread with nothing registered leaves another thread's
// exception alive, and registering null keeps the thread's exception
// registered: the next release still deletes it, once.
TEST(ExceptionRegistration, NullAndEmptyRegistrationDoNothing) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    XSetThreadException(new CountedException(&destroyed));
    OnFreshThread([&] {
      XDeleteThreadException();  // nothing registered on this thread
      EXPECT_EQ(destroyed, 0);
    });
    XSetThreadException(nullptr);
    EXPECT_EQ(destroyed, 0);
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
    // The first release also cleared the registration. If it had left the pointer behind, this
    // call would delete the same object again.
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
  });
}

TEST(ExceptionRegistration, ThrowCatchAndReleaseAfterTheBlock) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    int cause = -1;
    try {
      ThrowRegistered(new CountedException(&destroyed));
    } catch (...) {
      cause = 0;  // a catch-all handler never sees the pointer
    }
    EXPECT_EQ(cause, 0);
    // Only a pointer was thrown, so leaving the handler ends the pointer's life and not the
    // object's. The object waits for the release that follows the block.
    EXPECT_EQ(destroyed, 0);
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
    XDeleteThreadException();  // the normal path of the next block
    EXPECT_EQ(destroyed, 1);
  });
}

TEST(ExceptionRegistration, SecondRegistrationReplacesTheFirst) {
  std::atomic<int> first{0};
  std::atomic<int> second{0};
  OnFreshThread([&] {
    CountedException* a = new CountedException(&first);
    CountedException* b = new CountedException(&second);
    XSetThreadException(a);
    // Replacing a registration does not delete the exception that was there. From here on, the
    // registration no longer leads to a, and the test has to delete it through its own pointer.
    XSetThreadException(b);
    XDeleteThreadException();
    EXPECT_EQ(first, 0);  // still alive: its holder deletes it
    EXPECT_EQ(second, 1);
    a->Delete();
    // Both exceptions are gone by now, so this release must find nothing; the count of one for the
    // first exception confirms it.
    XDeleteThreadException();
    EXPECT_EQ(first, 1);
  });
}

TEST(ExceptionRegistration, TwoThreadsKeepTheirOwn) {
  std::atomic<int> destroyed[2] = {0, 0};
  std::atomic<int> registered{0};
  unsigned long long deletedOn[2] = {0, 0};
  unsigned long long threadOf[2] = {0, 0};
  auto body = [&](int i) {
    threadOf[i] = CXThread::GetCurrentThreadID();
    XSetThreadException(new CountedException(&destroyed[i]));
    // Together with the wait below this is a barrier: neither thread releases until both have
    // registered. A registration shared between threads would then hold just one of the two
    // exceptions, and the counts or thread ids would come out wrong.
    registered.fetch_add(1);
    while (registered.load() < 2) std::this_thread::yield();
    XDeleteThreadException();
    // Read on the worker itself, because the test's main thread has its own copy of this
    // thread-local value.
    deletedOn[i] = CountedException::m_destroyedOn;
  };
  // Repeating the race gives the threads many chances to interleave differently. The destruction
  // counters are not reset between rounds, so after round 0 each is 1 and after round 49 each is
  // 50.
  for (int round = 0; round < 50; ++round) {
    // Must be reset before the threads start. Left at 2 from the previous round, it would let both
    // threads run straight through the barrier.
    registered = 0;
    std::thread t0(body, 0);
    std::thread t1(body, 1);
    t0.join();
    t1.join();
    // The joins above make the workers' writes to the plain arrays visible here, so those arrays
    // need no atomics.
    ASSERT_EQ(destroyed[0], round + 1);
    ASSERT_EQ(destroyed[1], round + 1);
    ASSERT_EQ(deletedOn[0], threadOf[0]);
    ASSERT_EQ(deletedOn[1], threadOf[1]);
  }
}

// A handler that releases the caught exception itself leaves nothing
// registered behind, so the closing release deletes nothing twice.
TEST(ExceptionRegistration, DeleteByTheHandlerRemovesTheRegistration) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    try {
      ThrowRegistered(new CountedException(&destroyed));
    } catch (CXException* e) {
      e->Delete();
    }
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
  });
}

TEST(ExceptionRegistration, DeleteOnAnotherThreadRemovesTheRegistration) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    CXException* e = new CountedException(&destroyed);
    XSetThreadException(e);
    // The registration belongs to the outer thread but the delete runs on another one. Delete must
    // find and clear it across threads; otherwise the outer thread's release would delete a
    // dangling pointer. The join inside OnFreshThread guarantees that the delete comes first.
    OnFreshThread([e] { CXException::Delete(e); });
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
  });
}

// Deleting null destroys nothing and leaves the thread's registration as
// it was.
TEST(ExceptionRegistration, DeleteOfNullDoesNothing) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    XSetThreadException(new CountedException(&destroyed));
    CXException::Delete(nullptr);
    EXPECT_EQ(destroyed, 0);
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
  });
}

// ---------------------------------------------------------------------------
// Scopes that release only what was raised inside them

TEST(ExceptionScope, KeepsTheExceptionOfAnEnclosingHandler) {
  std::atomic<int> outer{0};
  std::atomic<int> inner{0};
  OnFreshThread([&] {
    try {
      ThrowRegistered(new CountedException(&outer));
    } catch (CXException* held) {
      {
        // While the scope lives, the held exception is out of reach of XDeleteThreadException.
        // When it ends, it deletes what was registered inside, here the inner exception swallowed
        // by the catch-all, and puts the held one back.
        CXThreadExceptionScope scope;
        XDeleteThreadException();  // a plain guarded block inside: must not see `held`
        try {
          ThrowRegistered(new CountedException(&inner));
        } catch (...) {
        }
      }
      EXPECT_EQ(inner, 1);
      EXPECT_EQ(outer, 0);
      // Calls into the held object to show that it can still be used after the scope, beyond its
      // counter being unchanged.
      EXPECT_TRUE(held->IsKindOf(CXException::GetThisRuntimeClassDescriptor()));
    }
    XDeleteThreadException();  // the handler's exception is registered again
    EXPECT_EQ(outer, 1);
  });
}

TEST(ExceptionScope, DoesNotPutBackAnExceptionDeletedInside) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    CXException* e = new CountedException(&destroyed);
    XSetThreadException(e);
    {
      CXThreadExceptionScope scope;
      // The scope has set e aside at this point, so Delete must also make the scope forget it. If
      // the scope registered e again on leaving, the release below would destroy it a second time.
      e->Delete();
    }
    EXPECT_EQ(destroyed, 1);
    XDeleteThreadException();
    EXPECT_EQ(destroyed, 1);
  });
}

TEST(ExceptionScope, GuardedBlockPassesItsFailureOnStillRegistered) {
  std::atomic<int> outer{0};
  std::atomic<int> failure{0};
  OnFreshThread([&] {
    CXException* held = new CountedException(&outer);
    XSetThreadException(held);
    XRunGuarded([] {});  // a block that ends normally keeps the earlier exception
    EXPECT_EQ(outer, 0);
    try {
      // The guarded block's exception leaves XRunGuarded without being deleted and stays
      // registered, so the handler outside can still use it and a later release can free it.
      XRunGuarded([&] { ThrowRegistered(new CountedException(&failure)); });
      ADD_FAILURE() << "the failure must pass on";
    } catch (CXException*) {
      EXPECT_EQ(failure, 0);
    }
    XDeleteThreadException();  // the failure is the registered one now
    EXPECT_EQ(failure, 1);
    EXPECT_EQ(outer, 0);
    // The failure took the place of held in the registration, so the release above did not reach
    // held and the test has to delete it itself.
    delete held;
  });
}

// A boundary that answers "did not work" deletes the system exception once
// and passes every other exception on.
TEST(ExceptionBoundary, FailureIsAnAnswerAndTheExceptionIsGone) {
  std::atomic<int> destroyed{0};
  OnFreshThread([&] {
    EXPECT_TRUE(XTryDeleting([] {}));
    EXPECT_FALSE(XTryDeleting([&] { ThrowRegistered(new CountedException(&destroyed)); }));
    EXPECT_EQ(destroyed, 1);
    // The form with a second argument returns the body's own result, 7, on success and the
    // fallback, -1, when a system exception was thrown and deleted.
    EXPECT_EQ(XTryDeleting([] { return 7; }, -1), 7);
    // The return type is spelled out because the body only throws, and without it the lambda would
    // be deduced as returning void.
    EXPECT_EQ(XTryDeleting([&]() -> int { ThrowRegistered(new CountedException(&destroyed)); }, -1), -1);
    EXPECT_EQ(destroyed, 2);
    XDeleteThreadException();  // nothing left registered to delete twice
    EXPECT_EQ(destroyed, 2);
    // An int is not a system exception, so the boundary does not turn it into an answer and the
    // caller sees it.
    EXPECT_THROW(XTryDeleting([] { throw 1; }), int);
  });
}

// ---------------------------------------------------------------------------
// Texts and reports

TEST(ExceptionText, MessageComesFirst) {
  CXException e(L"Error");
  EXPECT_EQ(Text(e.GetErrorMessage()), L"Error");
  // Capturing has to start before ReportError and end right after it, since the report is looked
  // for on standard error.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(e.ReportError());
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Error"), std::string::npos) << shown;

  // A message given by the caller wins over the text that would be built from the cause and the
  // file name.
  CXFileException withMessage(CXFileException::fileNotFound, L"a.txt", L"Mine");
  EXPECT_EQ(Text(withMessage.GetErrorMessage()), L"Mine");
}

TEST(ExceptionText, EmptyMessageGivesTheLastSystemErrorText) {
  // The exception is built without a message, so its text comes from the last system error. Both
  // it and the expected text depend on this value staying 2 until they are read.
  SetLastError(2);
  CXException e;
  CXTString<wchar_t> expected;
  xGetLastErrorMessage(expected);
  EXPECT_FALSE(expected.IsEmpty());
  EXPECT_EQ(Text(e.GetErrorMessage()), Text(expected));
  EXPECT_EQ(Text(xFormatMessage(0x1000 | 0x200, 2, 0x400, nullptr, nullptr)), Text(expected));
}

TEST(ExceptionText, SilentThreadShowsNothing) {
  OnFreshThread([] {
    SetSilentThread(true, 0);
    CXException e(L"Quiet");
    testing::internal::CaptureStderr();
    // Silence affects only the output: ReportError still answers true, so callers cannot tell from
    // the result that nothing was shown.
    EXPECT_TRUE(e.ReportError());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    SetSilentThread(false, 0);
  });
}

TEST(ExceptionText, FileAndArchiveTextsNameTheFile) {
  CXFileException named(CXFileException::fileNotFound, L"/tmp/scene.kel");
  const std::wstring text = Text(named.GetErrorMessage());
  EXPECT_NE(text.find(L"/tmp/scene.kel"), std::wstring::npos);

  CXFileException unnamed(CXFileException::fileNotFound);
  const std::wstring unnamedText = Text(unnamed.GetErrorMessage());
  const std::wstring untitled = Text(xLoadString(61446));
  // Checked first because searching for an empty string succeeds at position 0, which would let
  // the next check pass without proving anything.
  EXPECT_FALSE(untitled.empty());
  EXPECT_NE(unnamedText.find(untitled), std::wstring::npos) << unnamedText;
  // Cause 15 yields an empty text and not some general message, so a caller must be ready for an
  // empty string.
  EXPECT_EQ(Text(CXFileException(static_cast<CXFileException::FileExceptionType>(15)).GetErrorMessage()), L"");

  CXArchiveException archive(CXArchiveException::endOfFile, L"/tmp/scene.kel");
  EXPECT_NE(Text(archive.GetErrorMessage()).find(L"/tmp/scene.kel"), std::wstring::npos);
  // Same file, different cause: the texts must differ, so the cause contributes to the text and
  // not just the name.
  EXPECT_NE(Text(archive.GetErrorMessage()),
            Text(CXArchiveException(CXArchiveException::badClass, L"/tmp/scene.kel").GetErrorMessage()));
}

TEST(ExceptionText, InternetErrors) {
  // Starts at a value other than 0, so that the 0 expected below proves that GetErrorMessage wrote
  // to it.
  unsigned int help = 99;
  CXInternetException e(7, 12003);
  EXPECT_EQ(e.m_error, 12003u);
  EXPECT_EQ(e.m_context, 7u);
  EXPECT_TRUE(e.GetErrorMessage(&help).IsEmpty());  // no server response
  EXPECT_EQ(help, 0u);
}

TEST(ExceptionText, InternetErrorZeroTakesTheLastSystemError) {
  OnFreshThread([] {
    // An error code of 0 makes the constructor take the last system error, so nothing that could
    // change that error may come between these two lines.
    SetLastError(5);
    CXInternetException e(0, 0);
    EXPECT_EQ(e.m_error, 5u);
  });
}

// ---------------------------------------------------------------------------
// File errors from errno values and system errors

TEST(FileExceptionCauses, ErrnoTable) {
  // Several errno values share one cause: 2 and 23 both give 2. A value that is no errno at all,
  // -3, gives 1, the same as 17.
  const struct {
    int errnoValue;
    int cause;
  } table[] = {{1, 5}, {13, 5}, {2, 2}, {23, 2}, {5, 10}, {22, 10}, {9, 6}, {24, 4}, {28, 13}, {17, 1}, {-3, 1}};
  for (const auto& row : table) {
    EXPECT_EQ(CXFileException::ErrnoToException(row.errnoValue), row.cause) << row.errnoValue;
  }
}

// Runs ThrowErrno and gives the cause thrown, or -1 when nothing was thrown.
int CauseThrownByErrno(CXFileException::FileExceptionType cause, int errnoValue) {
  int thrown = -1;
  try {
    CXFileException::ThrowErrno(cause, errnoValue, L"f.bin");
  } catch (CXFileException* e) {
    thrown = e->m_cause;
    EXPECT_EQ(Text(e->m_fileName), L"f.bin");
  }
  // Runs whether or not something was thrown. It deletes the exception, so the cause is copied out
  // in the handler first; with nothing registered it does no harm.
  XDeleteThreadException();
  return thrown;
}

TEST(FileExceptionCauses, ThrowErrno) {
  // The errno value decides when it is not 0: accessDenied with 28 gives 13. With errno 0 the
  // given cause stands, so badSeek gives 9, and none together with 0 throws nothing.
  EXPECT_EQ(CauseThrownByErrno(CXFileException::none, 0), -1);
  EXPECT_EQ(CauseThrownByErrno(CXFileException::none, 2), 2);
  EXPECT_EQ(CauseThrownByErrno(CXFileException::accessDenied, 28), 13);
  EXPECT_EQ(CauseThrownByErrno(CXFileException::badSeek, 0), 9);

  CXFileException into(CXFileException::diskFull, L"old");
  // Given an exception to fill, ThrowErrno writes into it and does not throw. Even the no-error
  // case overwrites both fields: diskFull becomes none, and the old name is replaced.
  CXFileException::ThrowErrno(CXFileException::none, 0, L"new", &into);
  EXPECT_EQ(into.m_cause, CXFileException::none);
  EXPECT_EQ(Text(into.m_fileName), L"new");
  CXFileException::ThrowErrno(CXFileException::none, 24, L"third", &into);
  EXPECT_EQ(into.m_cause, CXFileException::tooManyOpenFiles);
  EXPECT_EQ(Text(into.m_fileName), L"third");
}

// The system error is an unseen input: the caller has to set it with SetLastError before calling
// this.
int CauseThrownByOsError(CXFileException::FileExceptionType cause) {
  int thrown = -1;
  try {
    CXFileException::ThrowOsError(cause, L"g.bin");
  } catch (CXFileException* e) {
    thrown = e->m_cause;
  }
  XDeleteThreadException();
  return thrown;
}

TEST(FileExceptionCauses, ThrowOsError) {
  OnFreshThread([] {
    SetLastError(0);
    // With a system error of 0 the given cause is used. Once the error is 2, it outranks badPath
    // and the cause becomes 2.
    EXPECT_EQ(CauseThrownByOsError(CXFileException::badPath), 3);
    EXPECT_EQ(CauseThrownByOsError(CXFileException::none), -1);
    SetLastError(2);  // file not found
    EXPECT_EQ(CauseThrownByOsError(CXFileException::badPath), 2);
  });
}

// ---------------------------------------------------------------------------
// Run-time classes of the family

TEST(ExceptionClasses, RecordsAreRegisteredAndNotSerializable) {
  const CXRuntimeClass* base = CXException::GetThisRuntimeClassDescriptor();
  const CXRuntimeClass* records[] = {
      CXArchiveException::GetThisRuntimeClassDescriptor(), CXFileException::GetThisRuntimeClassDescriptor(),
      CXInternetException::GetThisRuntimeClassDescriptor(), CXInvalidArgException::GetThisRuntimeClassDescriptor(),
      CXMemoryException::GetThisRuntimeClassDescriptor(), CXUserException::GetThisRuntimeClassDescriptor()};
  EXPECT_EQ(base->m_pBaseClass, CXObject::GetThisRuntimeClassDescriptor());
  for (const CXRuntimeClass* r : records) {
    // Each class hangs directly below CXException, so a handler testing for the base kind accepts
    // it, while siblings such as file and archive exceptions do not match each other.
    EXPECT_EQ(r->m_pBaseClass, base) << r->m_pszClassName;
    EXPECT_EQ(r->m_nSchema, 0x10000000u);
    EXPECT_FALSE(r->IsSerializable());
    EXPECT_EQ(r->CreateObject(), nullptr);
    // Looking the name up must return the very same record, which shows that it is registered and
    // that no other record hides it under that name.
    EXPECT_EQ(CXRuntimeClass::FromName(r->m_pszClassName), r);
  }
  CXFileException e;
  EXPECT_EQ(e.GetRuntimeClassDescriptor(), CXFileException::GetThisRuntimeClassDescriptor());
  EXPECT_TRUE(e.IsKindOf(base));
  EXPECT_FALSE(e.IsKindOf(CXArchiveException::GetThisRuntimeClassDescriptor()));
  EXPECT_EQ(std::string(CXFileException::classCreatorCXFileException.m_pszClassName), "CXFileException");
}

}  // namespace
