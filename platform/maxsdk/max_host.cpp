#include "platform/maxsdk/max_host.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/win32/dialog_manager.h"

namespace {

std::mutex g_handlerLock;
maxhost::MessageBoxHandler g_handler;

}  // namespace

int HostMessageBox(const MCHAR* text, const MCHAR* caption, unsigned int style) {
  maxhost::MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    handler = g_handler;
  }
  if (handler) return handler(text ? text : L"", caption ? caption : L"", style);
  return MessageBoxW(nullptr, text, caption, style);
}

namespace maxhost {

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerLock);
  g_handler = std::move(handler);
}

bool PluginLibrary::Load(const std::string& path, std::string* error) {
  Unload();
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    Unload();
    return false;
  };
  if (path.empty() || path[0] != '/') return fail("a plug-in is loaded by its absolute path: " + path);
  module_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    const char* why = ::dlerror();
    return fail(why ? why : "cannot load " + path);
  }
  description_ = reinterpret_cast<const MCHAR* (*)()>(::dlsym(module_, "LibDescription"));
  numberClasses_ = reinterpret_cast<int (*)()>(::dlsym(module_, "LibNumberClasses"));
  classDesc_ = reinterpret_cast<ClassDesc* (*)(int)>(::dlsym(module_, "LibClassDesc"));
  version_ = reinterpret_cast<unsigned long (*)()>(::dlsym(module_, "LibVersion"));
  if (!description_ || !numberClasses_ || !classDesc_ || !version_)
    return fail(path + " is not a plug-in: an entry point is missing");
  // The release and the API number must be the host's; the revision may
  // differ.
  if ((version_() & ~0xFFul) != (VERSION_3DSMAX & ~0xFFul)) return fail(path + " was built for another version");
  return true;
}

void PluginLibrary::Unload() {
  if (module_ != nullptr) {
    // A plug-in is shut down before it is unloaded, while what it loaded is
    // still there (a module may stay in the process after dlclose).
    if (auto shutdown = reinterpret_cast<int (*)()>(::dlsym(module_, "LibShutdown"))) shutdown();
    ::dlclose(module_);
  }
  module_ = nullptr;
  description_ = nullptr;
  numberClasses_ = nullptr;
  classDesc_ = nullptr;
  version_ = nullptr;
}

}  // namespace maxhost
