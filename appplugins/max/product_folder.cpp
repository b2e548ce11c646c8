/*
 * Finds the folder the plug-ins load product libraries from, and loads a library out of it. The
 * registry value decides; the folder of this module is used only when the key or the value is
 * absent. GetProductFolder turns the candidate into a slash-terminated path that has passed the
 * owner and mode test, and ProductLibraryPath repeats that test on the folder it is handed before
 * it resolves links for dlopen. Failures come back as an empty string or null.
 */
#include "appplugins/max/product_folder.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/maxsdk/max_host.h"
#include "platform/win32/registry.h"
#include "platform/win32/unicode_units.h"

namespace maxplugin {
namespace {

constexpr unsigned int kErrorIcon = 0x10;

std::string HostPath(const std::wstring& folder) { return win32_text::ToUtf8(folder.c_str(), folder.size()); }

bool IsUsableFolder(const std::string& folder) {
  struct stat st{};
  if (folder.empty() || folder[0] != '/' || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // stat follows links, so the owner and mode of the target count. Mode 0755 passes, 0775 fails on
  // the group write bit.
  return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

// The value "DIR" as ReadProductFolderValue reads it; *absent tells a key
// or value that is not there from one that is unusable.
static std::wstring QueryProductFolderValue(bool* absent) {
  *absent = false;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    *absent = true;
    return {};
  }
  // Room for the longest folder and its terminator, in characters.
  std::vector<wchar_t> buffer(kProductFolderChars + 1, L'\0');
  DWORD type = REG_NONE;
  // One element less than the buffer holds is offered, so the zero in the last element stays as a
  // terminator whatever is written.
  DWORD size = static_cast<DWORD>(kProductFolderChars * sizeof(wchar_t));
  const LSTATUS status =
      RegQueryValueEx(key, kProductValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(key);
  // A wrong type or an overlong value leaves *absent false, so the caller gets an empty folder and
  // no fallback to the module's folder.
  if (status == ERROR_FILE_NOT_FOUND) *absent = true;
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  std::size_t chars = size / sizeof(wchar_t);
  // The value may or may not hold its terminator; it must fit with one.
  while (chars > 0 && buffer[chars - 1] == L'\0') --chars;
  // 259 characters pass and 260 do not, since the limit counts the terminator.
  if (chars >= kProductFolderChars) return {};
  std::wstring value(buffer.data(), chars);
  // Trailing zeros are already gone, so one found here lies inside the text and would cut the path
  // short in C string calls.
  if (value.find(L'\0') != std::wstring::npos) return {};
  return value;
}

std::wstring ReadProductFolderValue() {
  bool absent = false;
  return QueryProductFolderValue(&absent);
}

std::wstring ProductFolderCandidate() {
  bool absent = false;
  std::wstring value = QueryProductFolderValue(&absent);
  if (!absent) return value;
  // No setup: the folder of this module.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ProductFolderCandidate), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  const std::filesystem::path module = std::filesystem::absolute(info.dli_fname, ec);
  if (ec) return {};
  std::wstring folder;
  const std::string host = module.parent_path().string();
  if (!win32_text::FromUtf8(host.data(), host.size(), folder)) return {};
  return folder;
}

std::wstring GetProductFolder(bool showMessage) {
  std::wstring folder = ProductFolderCandidate();
  // A value of \opt\tess becomes /opt/tess/. The length is tested after the slash is added, so the
  // slash counts towards the limit.
  for (wchar_t& c : folder)
    if (c == L'\\') c = L'/';
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  if (folder.size() < kProductFolderChars && IsUsableFolder(HostPath(folder))) return folder;
  if (showMessage) HostMessageBox(kSetupMessage, nullptr, kErrorIcon);
  return {};
}

std::string ProductLibraryPath(const std::wstring& folder, const std::string& name, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::string();
  };
  const std::string host = HostPath(folder);
  if (!IsUsableFolder(host)) return fail("the product folder is not usable: " + host);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return fail("invalid library name: " + name);
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::canonical(host, ec);
  if (ec) return fail("the product folder is not usable: " + host);
  // With both sides canonical, a link to another file directly in the folder still passes the
  // parent comparison.
  const std::filesystem::path file = std::filesystem::canonical(base / name, ec);
  if (ec || file.parent_path() != base) return fail("the library " + name + " is not in the product folder");
  return file.string();
}

void* LoadProductLibrary(const std::wstring& folder, const std::string& name, std::string* error) {
  const std::string path = ProductLibraryPath(folder, name, error);
  if (path.empty()) return nullptr;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    if (error) *error = why ? why : "cannot load " + path;
  }
  return module;
}

}  // namespace maxplugin
