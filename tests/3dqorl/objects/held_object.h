// Holds one reference of a scene object for a test and gives it back at the
// end of the scope.
#pragma once

template <class T>
struct Held {
  T* object;
  explicit Held(T* o) : object(o) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { DeleteMe(object); }
  T* operator->() const { return object; }
  explicit operator bool() const { return object != nullptr; }
};
