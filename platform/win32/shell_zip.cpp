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
// every question. Only the archive's own entries are kept, one string
// each: a folder that holds entries without one of its own is found from
// the names below it, so a name of n folders costs its own length, never
// the n names above it.
struct Listing {
  off_t size = 0;
  long long time = 0;
  std::map<std::string, bool> entries;  // inner path -> is a folder
};

// Whether an entry's name lies below the folder prefix ("" or "x/y/").
bool Below(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

// Whether some entry lies below the folder prefix.
bool HoldsEntries(const Listing& listing, const std::string& prefix) {
  const auto it = listing.entries.lower_bound(prefix);
  return it != listing.entries.end() && Below(it->first, prefix);
}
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
  // Every folder above an entry is a folder of the archive, listed or not.
  auto found = listing->entries.find(inner);
  if (found != listing->entries.end() && found->second) return ARCHIVE_FOLDER;
  if (HoldsEntries(*listing, inner + "/")) return ARCHIVE_FOLDER;
  return found != listing->entries.end() ? ARCHIVE_FILE : ARCHIVE_MISSING;
}

bool ListArchiveFolder(const std::string& archive, const std::string& inner,
                       std::vector<std::pair<std::string, bool>>& items, bool& hasFolders) {
  std::lock_guard<std::mutex> lock(g_listingsLock);
  const Listing* listing = ListingOf(archive);
  if (listing == nullptr) return false;
  const std::string prefix = inner.empty() ? std::string() : inner + "/";
  hasFolders = false;
  // The first element below the prefix of each entry there, once: past a
  // folder the walk goes on after everything below it ("x/" ends where
  // "x0" would start), so it reads one entry per item and copies only the
  // items' own names.
  std::map<std::string, bool> children;
  for (auto it = listing->entries.lower_bound(prefix); it != listing->entries.end() && Below(it->first, prefix);) {
    const size_t slash = it->first.find('/', prefix.size());
    std::string child = it->first.substr(prefix.size(), slash == std::string::npos ? slash : slash - prefix.size());
    const bool folder = it->second || slash != std::string::npos;
    bool& kept = children[child];
    kept = kept || folder;
    if (slash == std::string::npos) {
      ++it;
    } else {
      it = listing->entries.lower_bound(prefix + child + static_cast<char>('/' + 1));
    }
  }
  for (auto& [name, folder] : children) {
    hasFolders = hasFolders || folder;
    items.emplace_back(name, folder);
  }
  return true;
}

}  // namespace shell_internal
