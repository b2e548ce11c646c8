// An environment variable set (or unset) for a scope, then put back as it
// was (unset when it was not set).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_saved = old;
    setenv(name, value.c_str(), 1);
  }
  // Unset for the scope.
  explicit ScopedVariable(const char* name) : m_name(name) {
    if (const char* old = std::getenv(name)) m_saved = old;
    unsetenv(name);
  }
  ~ScopedVariable() {
    if (m_saved)
      setenv(m_name.c_str(), m_saved->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

}  // namespace testsupport
