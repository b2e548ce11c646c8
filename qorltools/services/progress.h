// The progress-callback stack: a caller that follows a long library
// operation pushes its callback, runs the operation and pops it; the
// operation reports to whatever callback is on top and asks it whether to
// stop. The stack has no lock: it is used by the thread that owns the user
// interface. The record's own lock guards its fields between a reporting
// worker and the displaying callback.
#pragma once

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"

// Bits of the flag word of a call (they may be combined).
enum : unsigned int {
  PROGRESS_START = 0x01,     // an operation starts (with the bits of what is filled)
  PROGRESS_POSITION = 0x02,  // the position changed
  PROGRESS_RANGE = 0x04,     // the range changed
  PROGRESS_TEXT = 0x08,      // the text changed
  PROGRESS_CANCEL = 0x10,    // cancel query: the answer is kept as the top entry's state
  PROGRESS_END = 0x20,       // the operation ended
};

// The progress record of one long operation, built by the reporter. Its
// destructor sends the end notification.
class ProcessProgressInfo {
 public:
  ProcessProgressInfo() = default;
  ~ProcessProgressInfo();
  ProcessProgressInfo(const ProcessProgressInfo&) = delete;
  ProcessProgressInfo& operator=(const ProcessProgressInfo&) = delete;

  // Held by the reporter while it changes the fields, by the callback while
  // it copies them.
  mutable CXCriticalSection lock;
  CXTString<wchar_t> title;
  CXTString<wchar_t> text;
  int minimum = 0;
  int maximum = 0;
  int position = 0;
};

using ProgressCallback = bool (*)(unsigned int flags, const ProcessProgressInfo& info, void* user);

// Pushes an entry (null is ignored); its cancel state starts false.
void progressPushCallback(ProgressCallback callback, void* user);
// Removes the top entry and returns its cancel state; false when empty.
bool progressPopCallback();
// The top entry's callback and user data; null and null when empty.
ProgressCallback progressGetCallback(void*& user);
// Calls the top callback and returns its answer (false when empty); the
// answer to a call with 0x10 becomes the top entry's cancel state.
bool progressCallCallback(unsigned int flags, const ProcessProgressInfo& info);
// The top entry's cancel state; false when empty.
bool progressUserCancel();

// A nesting counter that follows a scope: 1 is added at construction and
// taken away at destruction. Copies share the counter and leave it alone.
class CPopValue {
 public:
  explicit CPopValue(int& counter) : m_int(&counter) { ++counter; }
  explicit CPopValue(unsigned int& counter) : m_unsigned(&counter) { ++counter; }
  CPopValue(const CPopValue& other) : m_int(other.m_int), m_unsigned(other.m_unsigned), m_owner(false) {}
  CPopValue& operator=(const CPopValue&) = delete;
  ~CPopValue() {
    if (!m_owner) return;
    if (m_int != nullptr) --*m_int;
    if (m_unsigned != nullptr) --*m_unsigned;
  }

 private:
  int* m_int = nullptr;
  unsigned int* m_unsigned = nullptr;
  bool m_owner = true;
};
