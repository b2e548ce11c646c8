/*
 * Hands out one heap-allocated lock that static destruction leaves alone.
 */
#include "qorltools/runtime/services_lock.h"

CXCriticalSection& GetServicesLock() {
  static CXCriticalSection* lock = new CXCriticalSection;
  return *lock;
}
