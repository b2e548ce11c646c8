// A shared library opened the first time one of its functions is called,
// not when the program starts, for libraries that only some paths need.
// A loader file defines each function it takes from the library under the
// library's own name and forwards through Resolve; without the library
// Resolve gives null and the function fails as the library would.
#pragma once

#include <dlfcn.h>

#include <mutex>

// In a loader's function of the library's own name: `real`, the library's
// function of that name, resolved at the first call (null without it).
#define LATE_LIBRARY_FUNCTION(library, name) static const auto real = (library).Resolve<decltype(&::name)>(#name)
// The same, and the call forwarded with the arguments, or `fallback`
// without the library.
#define LATE_LIBRARY_CALL(library, name, fallback, ...) \
  LATE_LIBRARY_FUNCTION(library, name);                 \
  return real != nullptr ? real(__VA_ARGS__) : fallback

class CLateLibrary {
 public:
  // name: the file name the loader searches for (with its version).
  explicit constexpr CLateLibrary(const char* name) : m_name(name) {}
  CLateLibrary(const CLateLibrary&) = delete;
  CLateLibrary& operator=(const CLateLibrary&) = delete;

  // The library's handle, opened once, by whichever thread comes first;
  // null when it cannot be opened.
  void* Handle() {
    std::call_once(m_once, [this] { m_handle = ::dlopen(m_name, RTLD_NOW | RTLD_LOCAL); });
    return m_handle;
  }
  // The library's function of that name, as F; null without it.
  template <class F>
  F Resolve(const char* symbol) {
    void* library = Handle();
    return library != nullptr ? reinterpret_cast<F>(::dlsym(library, symbol)) : nullptr;
  }

 private:
  const char* m_name;
  std::once_flag m_once;
  void* m_handle = nullptr;
};
