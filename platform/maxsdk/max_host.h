// The test host's side of plug-ins: loading a plug-in library through its
// four entry points, and the message boxes a plug-in shows, which the host
// may answer itself (a test host records them and answers as scripted).
#pragma once

#include <functional>
#include <string>

#include "platform/maxsdk/max_nodes.h"

// A message box of the host's user interface: the text, the caption (null:
// the system's default) and the platform's style bits; the button chosen.
int HostMessageBox(const MCHAR* text, const MCHAR* caption, unsigned int style);

namespace maxhost {

using MessageBoxHandler = std::function<int(const std::wstring& text, const std::wstring& caption, unsigned int style)>;
// Installs the handler of HostMessageBox (empty: the window layer's
// message box).
void SetMessageBoxHandler(MessageBoxHandler handler);

// One loaded plug-in library.
class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary() { Unload(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library at an absolute path and finds its entry points; a
  // library without all four, or built for another SDK version, is
  // refused and unloaded. False with *error set on failure.
  bool Load(const std::string& path, std::string* error);
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  const MCHAR* Description() const { return description_ ? description_() : nullptr; }
  int NumberClasses() const { return numberClasses_ ? numberClasses_() : 0; }
  ClassDesc* ClassDescription(int i) const { return classDesc_ ? classDesc_(i) : nullptr; }
  unsigned long Version() const { return version_ ? version_() : 0; }

 private:
  void* module_ = nullptr;
  const MCHAR* (*description_)() = nullptr;
  int (*numberClasses_)() = nullptr;
  ClassDesc* (*classDesc_)(int) = nullptr;
  unsigned long (*version_)() = nullptr;
};

}  // namespace maxhost
