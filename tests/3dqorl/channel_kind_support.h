// Helpers of the channel-kind tests.
#pragma once

#include "qorltools/runtime/element_array.h"

namespace chtest {

// One share of a list or channel, given back at the end of a scope.
template <class T>
struct Ref {
  T* p;
  explicit Ref(T* q) : p(q) {}
  ~Ref() { DeleteMe(p); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

}  // namespace chtest
