// The shell's file operations: copy, move, rename and delete, with name
// conflicts resolved without a window, the name mappings of renamed
// targets and the desktop's trash.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/shell_internal.h"

namespace fs = std::filesystem;
using namespace shell_internal;

namespace {

// Error codes of the operation, as the system's.
constexpr int kFileNotFound = 2;
constexpr int kAccessDenied = 5;
constexpr int kInvalidParameter = 87;
constexpr int kAlreadyExists = 183;

std::vector<std::string> Paths(const wchar_t* list) {
  std::vector<std::string> paths;
  if (list == nullptr) return paths;
  for (const wchar_t* p = list; *p != 0; p += std::wcslen(p) + 1) {
    std::string path = Narrow(p);
    for (char& c : path)
      if (c == '\\') c = '/';
    // Folders lose a trailing separator.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    paths.push_back(path);
  }
  return paths;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// "name - Copy.ext", then "name - Copy (2).ext"... for copies; "name
// (2).ext"... for moves and renames.
std::string FreeName(const std::string& target, bool copy) {
  const fs::path path(target);
  const std::string stem = path.stem().string(), extension = path.extension().string();
  const std::string folder = path.parent_path().string();
  for (int n = copy ? 1 : 2; n < 100000; ++n) {
    std::string name = stem;
    if (copy) name += n == 1 ? " - Copy" : " - Copy (" + std::to_string(n) + ")";
    else name += " (" + std::to_string(n) + ")";
    const std::string candidate = folder + "/" + name + extension;
    if (!Exists(candidate)) return candidate;
  }
  return std::string();
}

bool CopyAny(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  return !error;
}

bool MoveAny(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  // Another file system: copy, then remove the source.
  if (error != std::errc::cross_device_link) return false;
  if (!CopyAny(from, to)) {
    fs::remove_all(to, error);  // the original is whole: no part copy stays
    return false;
  }
  fs::remove_all(from, error);
  return !error;
}

// Where a path's own entry lies: its folder with links followed, then its
// name as it is, so that a link stands for itself and not for its target.
fs::path EntryOf(const std::string& path) {
  std::error_code error;
  const fs::path p(path);
  if (p.filename().empty() || p.filename() == "." || p.filename() == "..") return fs::weakly_canonical(p, error);
  return fs::weakly_canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), error) / p.filename();
}

std::string TrashFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base = data != nullptr && *data != 0 ? data : std::string(home != nullptr ? home : "") + "/.local/share";
  return base + "/Trash";
}

// Moves a file or folder into the trash with its information record.
bool MoveToTrash(const std::string& path) {
  const std::string trash = TrashFolder();
  std::error_code error;
  fs::create_directories(trash + "/files", error);
  fs::create_directories(trash + "/info", error);
  const std::string name = fs::path(path).filename().string();
  for (int n = 1; n < 100000; ++n) {
    const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info = trash + "/info/" + entry + ".trashinfo";
    // The record is made first and exclusively: it reserves the name.
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string absolute = fs::absolute(path, error).lexically_normal().string();
    const std::string text = "[Trash Info]\nPath=" + EncodePath(absolute) + "\nDeletionDate=" + date + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
      ::unlink(info.c_str());
      return false;
    }
    if (Exists(trash + "/files/" + entry)) {
      ::unlink(info.c_str());  // taken by an entry without its record
      continue;
    }
    if (MoveAny(path, trash + "/files/" + entry)) return true;
    // A move across file systems that copied everything but could not
    // remove all of the original keeps its copy and record: what was
    // removed can still be restored. The delete has failed all the same,
    // and is not tried again under another name.
    if (!Exists(trash + "/files/" + entry)) ::unlink(info.c_str());
    return false;
  }
  return false;
}

struct Mappings {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  void* Handle() const {
    if (entries.empty()) return nullptr;
    auto* header = static_cast<SHNAMEMAPPINGHEADER*>(CoTaskMemAlloc(sizeof(SHNAMEMAPPINGHEADER)));
    auto* list = static_cast<SHNAMEMAPPINGW*>(CoTaskMemAlloc(sizeof(SHNAMEMAPPINGW) * entries.size()));
    if (header == nullptr || list == nullptr) {
      CoTaskMemFree(header);
      CoTaskMemFree(list);
      return nullptr;
    }
    header->cNumOfMappings = static_cast<UINT>(entries.size());
    header->lpNM = list;
    for (size_t i = 0; i < entries.size(); ++i) {
      list[i].pszOldPath = TaskString(entries[i].first);
      list[i].pszNewPath = TaskString(entries[i].second);
      list[i].cchOldPath = static_cast<int>(entries[i].first.size());
      list[i].cchNewPath = static_cast<int>(entries[i].second.size());
    }
    return header;
  }
};

}  // namespace

int SHFileOperationW(SHFILEOPSTRUCTW* op) {
  if (op == nullptr) return kInvalidParameter;
  op->fAnyOperationsAborted = FALSE;
  op->hNameMappings = nullptr;
  const std::vector<std::string> sources = Paths(op->pFrom);
  const std::vector<std::string> targets = Paths(op->pTo);
  if (sources.empty()) return kInvalidParameter;
  const FILEOP_FLAGS flags = op->fFlags;
  int result = 0;
  Mappings mappings;

  if (op->wFunc == FO_DELETE) {
    for (const std::string& path : sources) {
      if (!Exists(path)) {
        result = kFileNotFound;
        continue;
      }
      std::error_code error;
      const bool folder = fs::is_directory(path, error);
      bool done = (flags & FOF_ALLOWUNDO) ? MoveToTrash(path) : (fs::remove_all(path, error), !error);
      if (!done) {
        result = kAccessDenied;
        continue;
      }
      SHChangeNotify(folder ? SHCNE_RMDIR : SHCNE_DELETE, SHCNF_PATHW, Wide(path).c_str(), nullptr);
    }
    return result;
  }

  if (op->wFunc != FO_COPY && op->wFunc != FO_MOVE && op->wFunc != FO_RENAME) return kInvalidParameter;
  const bool several = (flags & FOF_MULTIDESTFILES) != 0 || op->wFunc == FO_RENAME;
  if (targets.empty() || (several && targets.size() != sources.size())) return kInvalidParameter;
  const bool copy = op->wFunc == FO_COPY;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& from = sources[i];
    if (!Exists(from)) {
      result = kFileNotFound;
      continue;
    }
    std::error_code error;
    std::string to;
    if (op->wFunc == FO_RENAME) {
      to = targets[i];
    } else {
      const std::string& destination = several ? targets[i] : targets[0];
      if (several) {
        to = destination;  // each source has its own target name
      } else if (fs::is_directory(destination, error)) {
        to = destination + "/" + fs::path(from).filename().string();
      } else if (sources.size() == 1) {
        to = destination;  // one file to a new name
      } else {
        // Several files into a folder that does not exist yet.
        fs::create_directories(destination, error);
        if (error) {
          result = kAccessDenied;
          break;
        }
        to = destination + "/" + fs::path(from).filename().string();
      }
    }
    const fs::path source = EntryOf(from), target = EntryOf(to);
    if (source == target && !copy) continue;
    // A folder never goes inside itself.
    if (const auto mismatch = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
        source != target && mismatch.first == source.end()) {
      result = kInvalidParameter;
      continue;
    }
    if (Exists(to)) {
      if (flags & FOF_RENAMEONCOLLISION) {
        const std::string renamed = FreeName(to, copy);
        if (renamed.empty()) {
          result = kAlreadyExists;
          continue;
        }
        mappings.entries.emplace_back(Wide(to), Wide(renamed));
        to = renamed;
      } else if ((flags & FOF_NOCONFIRMATION) && fs::weakly_canonical(from, error) != fs::weakly_canonical(to, error)) {
        fs::remove_all(to, error);
      } else {
        // Without a window to ask, an existing target is left alone.
        result = kAlreadyExists;
        continue;
      }
    }
    std::error_code kind;
    const bool folder = fs::is_directory(from, kind);
    if (!(copy ? CopyAny(from, to) : MoveAny(from, to))) {
      result = kAccessDenied;
      continue;
    }
    if (copy) {
      SHChangeNotify(folder ? SHCNE_MKDIR : SHCNE_CREATE, SHCNF_PATHW, Wide(to).c_str(), nullptr);
    } else {
      SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_PATHW, Wide(from).c_str(), Wide(to).c_str());
    }
  }
  if (flags & FOF_WANTMAPPINGHANDLE) op->hNameMappings = mappings.Handle();
  return result;
}

void SHFreeNameMappings(void* mappings) {
  if (mappings == nullptr) return;
  auto* header = static_cast<SHNAMEMAPPINGHEADER*>(mappings);
  for (UINT i = 0; i < header->cNumOfMappings; ++i) {
    CoTaskMemFree(header->lpNM[i].pszOldPath);
    CoTaskMemFree(header->lpNM[i].pszNewPath);
  }
  CoTaskMemFree(header->lpNM);
  CoTaskMemFree(header);
}
