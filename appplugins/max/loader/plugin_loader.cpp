// The module the host loads for one plug-in. Loading it starts the
// plug-in: it takes the product libraries from the product folder, by
// absolute path and from nowhere else, then loads the plug-in's main part
// beside it, whose needs those libraries already answer, and starts it.
// The four entry points answer from the main part once it runs; without a
// usable product folder the plug-in offers no class.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "appplugins/max/plugin_strings.h"
#include "appplugins/max/product_folder.h"
#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/win32/unicode_units.h"

#ifndef TESSARIN_MAX_KIND
#error "TESSARIN_MAX_KIND names the plug-in"
#endif

namespace {

constexpr maxplugin::PluginKind kKind = TESSARIN_MAX_KIND == 0 ? maxplugin::PluginKind::Utility
                                                                : maxplugin::PluginKind::Modifier;
constexpr std::size_t kDescriptionChars = 1024;

// Its address is the module's instance handle.
char g_instanceMarker;
HINSTANCE Instance() { return &g_instanceMarker; }

std::vector<std::string> ProductLibraries() {
  std::vector<std::string> names;
  std::string all = TESSARIN_PRODUCT_LIBRARIES;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) names.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::wstring Wide(const std::string& s) {
  std::wstring out;
  if (!win32_text::FromUtf8(s.data(), s.size(), out)) out.assign(s.begin(), s.end());
  return out;
}

std::wstring FolderMissingMessage(const std::wstring& folder) {
  const wchar_t* format = nullptr;
  const int n = LoadStringW(Instance(), maxplugin::FolderMissingStringId(kKind), reinterpret_cast<LPWSTR>(&format), 0);
  std::wstring text = n > 0 ? std::wstring(format, static_cast<std::size_t>(n)) : L"%s";
  const std::size_t at = text.find(L"%s");
  // A setup value that names no folder is named itself.
  const std::wstring named =
      folder.empty() ? std::wstring(L"HKEY_LOCAL_MACHINE\\") + maxplugin::kProductKey + L"\\" + maxplugin::kProductValue
                     : folder;
  if (at != std::wstring::npos) text.replace(at, 2, named);
  return text;
}

class PluginLoader {
 public:
  PluginLoader() {
    RegisterResources(Instance(), &maxplugin::PluginResources(kKind));
    if (const ResourceSet* french = maxplugin::PluginFrenchResources(kKind)) RegisterResources(Instance(), french);
    Start();
  }
  ~PluginLoader() { Shutdown(); }
  // Ends the plug-in and closes its libraries, once: the host asks for it
  // before it unloads the plug-in, while the libraries are still whole; at
  // the end of the process the libraries loaded after this module are
  // finalised before it, so it is too late then.
  void Shutdown() {
    if (main_ != nullptr) {
      if (exit_ != nullptr) exit_();
      exit_ = nullptr;
      classDesc_ = nullptr;
      ::dlclose(main_);
      main_ = nullptr;
    }
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) ::dlclose(*it);
    libraries_.clear();
    if (!shut_) UnregisterResources(Instance());
    shut_ = true;
  }
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  ClassDesc* ClassDescription(int i) const { return classDesc_ != nullptr ? classDesc_(i) : nullptr; }
  bool Running() const { return classDesc_ != nullptr; }

 private:
  void Refuse(const std::wstring& message) {
    HostMessageBox(message.c_str(), nullptr, 0x10);
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) ::dlclose(*it);
    libraries_.clear();
  }

  void Start() {
    const std::wstring folder = maxplugin::GetProductFolder(true);
    if (folder.empty()) {
      HostMessageBox(FolderMissingMessage(maxplugin::ProductFolderCandidate()).c_str(), nullptr, 0);
      return;
    }
    // Every library is checked before the first is loaded: a library once
    // loaded may stay in the process.
    for (const std::string& name : ProductLibraries()) {
      std::string error;
      if (maxplugin::ProductLibraryPath(folder, name, &error).empty())
        return Refuse(std::wstring(maxplugin::kSetupMessage) + L"\n" + Wide(error));
    }
    for (const std::string& name : ProductLibraries()) {
      std::string error;
      void* library = maxplugin::LoadProductLibrary(folder, name, &error);
      if (library == nullptr) return Refuse(std::wstring(maxplugin::kSetupMessage) + L"\n" + Wide(error));
      libraries_.push_back(library);
    }
    Dl_info info{};
    if (::dladdr(&g_instanceMarker, &info) == 0 || info.dli_fname == nullptr)
      return Refuse(maxplugin::kSetupMessage);
    std::string self = info.dli_fname;
    const std::size_t slash = self.rfind('/');
    const std::string path = (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + TESSARIN_MAX_MAIN;
    main_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (main_ == nullptr) {
      const char* why = ::dlerror();
      return Refuse(std::wstring(maxplugin::kSetupMessage) + L"\n" + Wide(why ? why : path));
    }
    auto init = reinterpret_cast<int (*)()>(::dlsym(main_, "TessarinMainInitInstance"));
    exit_ = reinterpret_cast<void (*)()>(::dlsym(main_, "TessarinMainExitInstance"));
    auto classDesc = reinterpret_cast<ClassDesc* (*)(int)>(::dlsym(main_, "TessarinMainClassDesc"));
    if (init == nullptr || exit_ == nullptr || classDesc == nullptr || !init()) {
      exit_ = nullptr;
      ::dlclose(main_);
      main_ = nullptr;
      return Refuse(maxplugin::kSetupMessage);
    }
    classDesc_ = classDesc;
  }

  std::vector<void*> libraries_;
  void* main_ = nullptr;
  void (*exit_)() = nullptr;
  ClassDesc* (*classDesc_)(int) = nullptr;
  bool shut_ = false;
};

PluginLoader g_loader;
wchar_t g_description[kDescriptionChars];

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const MCHAR* LibDescription() {
  return LoadStringW(Instance(), maxplugin::DescriptionStringId(kKind), g_description, int(kDescriptionChars)) > 0
             ? g_description
             : nullptr;
}

__attribute__((visibility("default"))) int LibNumberClasses() { return g_loader.Running() ? 1 : 0; }

__attribute__((visibility("default"))) ClassDesc* LibClassDesc(int i) { return g_loader.ClassDescription(i); }

__attribute__((visibility("default"))) unsigned long LibVersion() { return VERSION_3DSMAX; }

__attribute__((visibility("default"))) int LibShutdown() {
  g_loader.Shutdown();
  return TRUE;
}

}
