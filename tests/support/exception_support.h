// Test helpers for the system's throwing convention: exceptions are thrown
// as registered heap pointers and released by whoever catches them.
#pragma once

#include "qorltools/runtime/xexception.h"

// The cause of the exception of class E (a file or archive exception) that
// block throws: -1 when it throws none, -2 when it throws another of the
// system's exceptions. Releases the exception.
template <class E, class F>
int ThrownCause(F&& block) {
  int cause = -1;
  try {
    block();
  } catch (E* e) {
    cause = e->m_cause;
  } catch (CXException*) {
    cause = -2;
  }
  XDeleteThreadException();
  return cause;
}

// True when block throws an exception of class E. Releases the exception.
template <class E, class F>
bool ThrowsException(F&& block) {
  bool thrown = false;
  try {
    block();
  } catch (E*) {
    thrown = true;
  } catch (CXException*) {
  }
  XDeleteThreadException();
  return thrown;
}
