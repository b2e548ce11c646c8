// Zip archives seen as folders: a path that runs through a ".zip" file
// names the entry of that archive below it ("/d/a.zip/x/y.txt").
#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

#include <map>
#include <mutex>
#include <set>

#include "platform/win32/shell_internal.h"

namespace shell_internal {

namespace {

// The archives listed last, kept while their file has the same size and
// time, so that filling a tree item does not read the directory again for
// every question.
struct Listing {
  off_t size = 0;
  long long time = 0;
  std::map<std::string, bool> entries;  // inner path -> is a folder
};
std::mutex g_listingsLock;
std::map<std::string, Listing> g_listings;
constexpr size_t kKeptListings = 16;

long long TimeOf(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool IsZipName(const std::string& path) {
  return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".zip") == 0;
}

// An entry's name as a relative path of plain elements: backslashes count as
// separators, and empty, "." and ".." elements and a leading "/" are dropped,
// so that no inner path can climb out of its archive.
std::string SafeInnerName(const char* raw, bool& folder) {
  std::string name(raw);
  for (char& c : name)
    if (c == '\\') c = '/';
  folder = !name.empty() && name.back() == '/';
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

bool ReadListing(const std::string& archive, const struct stat& st, Listing& listing) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return false;
  listing.size = st.st_size;
  listing.time = TimeOf(st);
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    bool folder = false;
    const std::string name = SafeInnerName(raw, folder);
    if (name.empty() || name.size() > 0xFFF0) continue;
    // Every folder above an entry is a folder of the archive, listed or not.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      listing.entries[name.substr(0, slash)] = true;
    auto [at, added] = listing.entries.emplace(name, folder);
    if (!added && folder) at->second = true;
  }
  zip_discard(zip);
  return true;
}

// The entries of an archive file (with the lock held).
const Listing* ListingOf(const std::string& archive) {
  struct stat st {};
  if (::stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  auto found = g_listings.find(archive);
  if (found != g_listings.end() && found->second.size == st.st_size &&
      found->second.time == TimeOf(st))
    return &found->second;
  Listing listing;
  if (!ReadListing(archive, st, listing)) {
    if (found != g_listings.end()) g_listings.erase(found);
    return nullptr;
  }
  if (g_listings.size() >= kKeptListings && found == g_listings.end()) g_listings.erase(g_listings.begin());
  return &(g_listings[archive] = std::move(listing));
}

}  // namespace

bool SplitArchivePath(const std::string& path, std::string& archive, std::string& inner) {
  // The first element that is a zip file (not a folder named so).
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string head = path.substr(0, at);
    if (IsZipName(head)) {
      struct stat st {};
      if (::stat(head.c_str(), &st) != 0) return false;
      if (S_ISREG(st.st_mode)) {
        archive = head;
        inner = at == std::string::npos ? std::string() : path.substr(at + 1);
        while (!inner.empty() && inner.back() == '/') inner.pop_back();
        return true;
      }
    }
    if (at == std::string::npos) break;
  }
  return false;
}

int ArchiveEntryKind(const std::string& archive, const std::string& inner) {
  std::lock_guard<std::mutex> lock(g_listingsLock);
  const Listing* listing = ListingOf(archive);
  if (listing == nullptr) return ARCHIVE_MISSING;
  if (inner.empty()) return ARCHIVE_FOLDER;
  auto found = listing->entries.find(inner);
  if (found == listing->entries.end()) return ARCHIVE_MISSING;
  return found->second ? ARCHIVE_FOLDER : ARCHIVE_FILE;
}

bool ListArchiveFolder(const std::string& archive, const std::string& inner,
                       std::vector<std::pair<std::string, bool>>& items, bool& hasFolders) {
  std::lock_guard<std::mutex> lock(g_listingsLock);
  const Listing* listing = ListingOf(archive);
  if (listing == nullptr) return false;
  const std::string prefix = inner.empty() ? std::string() : inner + "/";
  hasFolders = false;
  for (auto it = listing->entries.lower_bound(prefix); it != listing->entries.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = it->first.substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string::npos) continue;
    items.emplace_back(rest, it->second);
    hasFolders = hasFolders || it->second;
  }
  return true;
}

}  // namespace shell_internal
