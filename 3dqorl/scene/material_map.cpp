/*
 * Finds, reads and shares the images behind a material's texture maps, and evaluates the keyframed
 * transforms placed on them. A map stores file names relative to the scene; FindBitmap turns them
 * into existing paths, ReadBitmap merges colour and alpha files into one image, and GetBitmap does
 * this on first demand. Finished images sit in a process-wide cache keyed by both paths, guarded
 * by one mutex, with a reference held by the cache and another by each map using the image. A load
 * state on the map remembers failed reads so that they are not repeated on every request. Names
 * need the scene's folder, so the scene has to be known before paths are adjusted.
 */
#include "3dqorl/scene/material_map.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_archive_context.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/exit_callbacks.h"
#include "qorltools/runtime/xarchive.h"

namespace {

using String = CXTString<wchar_t>;
using Strings = CXArray<String, const String&>;

// File kinds read as images.
constexpr unsigned int kImageKinds = 0x13000;

// Atomic, so the hook can be replaced while another thread searches for a file.
std::atomic<TexturePathsHook> g_texturePaths{nullptr};

// The host form of a stored name: both separators are read as '/'.
String HostPath(const String& name) {
  String host = name;
  host.Replace(L'\\', L'/');
  return host;
}

// The stored form of a path: '\' separators.
String StoredPath(const String& path) {
  String stored = path;
  stored.Replace(L'/', L'\\');
  return stored;
}

// leaf inside folder, "." and ".." resolved.
String Joined(const String& folder, const String& leaf) {
  // With no folder the leaf is returned untouched, so it may still be relative.
  if (folder.IsEmpty()) return leaf;
  return fileMakeAbsolutePath(folder, leaf, false);
}

String Lower(const String& text) {
  String lower = text;
  lower.MakeLower();
  return lower;
}

}  // namespace

void SetTexturePathsHook(TexturePathsHook hook) { g_texturePaths = hook; }

// ---------------------------------------------------------------------------
// The cache

namespace {

using CacheMap = std::unordered_map<CMaterialMapCache::MaterialPath, std::vector<CMaterialMapCache::MaterialInfo>,
                                    CMaterialMapCache::PathHash>;

std::mutex g_cacheLock;
// Stays null until Find or Add needs it; the other cache functions treat null as an empty cache.
CacheMap* g_cache = nullptr;
std::once_flag g_exitCallback;

// The exit callback that deletes the cache, registered once and never
// under the cache's lock: the application close runs its callbacks under
// the services lock, which registering takes too.
void RegisterCacheExit() {
  std::call_once(g_exitCallback, [] { AddApplicationExitCallback(&CMaterialMapCache::Delete, 0); });
}

// The cache under the lock held by the caller, created on first use.
CacheMap& Cache() {
  if (g_cache == nullptr) g_cache = new CacheMap;
  return *g_cache;
}

// Both paths are lowered, so Wood.JPG and wood.jpg share one entry. Lookups, insertions and
// removals must all build their key here to meet in the same entry.
CMaterialMapCache::MaterialPath KeyOf(const String& file, const String& alpha) { return {Lower(file), Lower(alpha)}; }

// Removes the entry holding bitmap and releases the cache's reference;
// the lock is held. False when the cache does not hold it.
bool RemoveLocked(const Bitmap* bitmap) {
  // A bitmap that never went through Add lacks the path data, and these early exits report it as
  // not held.
  if (g_cache == nullptr || bitmap == nullptr || !bitmap->HasCustomData()) return false;
  String file, alpha;
  if (!bitmap->GetCustomData().GetString(CMaterialMap::kBitmapPathKey, file)) return false;
  // The result is not needed: Add leaves this value out when there is no alpha file, and alpha
  // then stays empty, as it was in the key.
  bitmap->GetCustomData().GetString(CMaterialMap::kAlphaPathKey, alpha);
  const auto found = g_cache->find(KeyOf(file, alpha));
  if (found == g_cache->end()) return false;
  auto& infos = found->second;
  for (auto it = infos.begin(); it != infos.end(); ++it) {
    if (it->bitmap != bitmap) continue;
    // The pointer is copied first because erasing the element invalidates the iterator.
    Bitmap* held = it->bitmap;
    infos.erase(it);
    // An emptied list goes too, so a key in the map has at least one image.
    if (infos.empty()) g_cache->erase(found);
    DeleteMe(held);
    return true;
  }
  return false;
}

}  // namespace

// FNV-1a over whole characters, taken from the last to the first. The two hashes are added, so
// swapping file and alpha gives the same value; the map's equality test tells such keys apart.
size_t CMaterialMapCache::PathHash::operator()(const MaterialPath& path) const {
  const auto fnv = [](const String& text) {
    uint32_t hash = 0x811C9DC5u;
    for (int i = text.GetLength() - 1; i >= 0; --i) {
      hash ^= uint32_t(text[i]);
      hash *= 0x01000193u;
    }
    return hash;
  };
  return size_t(uint32_t(fnv(path.file) + fnv(path.alpha)));
}

// Returns the first image that fits, with a reference added for the caller, who gives it back
// through UnloadBitmap. kAnySize accepts whichever size was stored first, while the noAlpha
// setting must match in every case, since the same files give different images with and without
// it.
Bitmap* CMaterialMapCache::Find(const String& file, const String& alpha, unsigned int size, bool noAlpha) {
  RegisterCacheExit();
  std::lock_guard<std::mutex> lock(g_cacheLock);
  const auto found = Cache().find(KeyOf(file, alpha));
  if (found == Cache().end()) return nullptr;
  for (const MaterialInfo& info : found->second) {
    if (size != CMaterialMap::kAnySize && info.size != size) continue;
    if (info.noAlpha != noAlpha) continue;
    // Taken while the lock is held, so another thread cannot release the last reference between
    // the lookup and the return.
    info.bitmap->AddRef();
    return info.bitmap;
  }
  return nullptr;
}

void CMaterialMapCache::Add(const String& file, const String& alpha, unsigned int size, bool noAlpha,
                            Bitmap* bitmap) {
  if (bitmap == nullptr) return;
  RegisterCacheExit();
  std::lock_guard<std::mutex> lock(g_cacheLock);
  // The paths are written onto the bitmap itself, because UnloadBitmap receives just a pointer and
  // RemoveLocked has to rebuild the key from it.
  CCustomData& data = bitmap->GetCustomData();
  data.SetString(CMaterialMap::kBitmapPathKey, file);
  if (alpha.IsEmpty())
    data.RemoveCustom(CMaterialMap::kAlphaPathKey);
  else
    data.SetString(CMaterialMap::kAlphaPathKey, alpha);
  // This reference belongs to the cache; the one the caller came with remains the caller's.
  bitmap->AddRef();
  Cache()[KeyOf(file, alpha)].push_back({bitmap, size, noAlpha});
}

// Gives back the caller's reference and evicts the image once nobody but the cache holds it. With
// one map and the cache the count is 2, so the entry goes; with two maps it is 3, and the image
// stays for the other map. True means that the image left the cache.
bool CMaterialMapCache::UnloadBitmap(const Bitmap* bitmap) {
  if (bitmap == nullptr) return false;
  std::lock_guard<std::mutex> lock(g_cacheLock);
  // Read before the release, since the bitmap may be gone afterwards. The test on this count also
  // keeps RemoveLocked from looking at a bitmap whose last reference was just given back.
  const int shares = bitmap->GetRefCount();
  DeleteMe(const_cast<Bitmap*>(bitmap));
  // Only the cache's reference left: the bitmap leaves the cache.
  return shares == 2 && RemoveLocked(bitmap);
}

// Counts images, not keys: one pair of files held in two sizes counts as 2.
unsigned int CMaterialMapCache::GetCount() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  unsigned int count = 0;
  if (g_cache != nullptr)
    for (const auto& [path, infos] : *g_cache) count += unsigned(infos.size());
  return count;
}

// Releases the cache's references; a bitmap still held by a map lives on through that map's own
// reference. The pointer returns to null, so a later Find or Add starts with an empty cache.
void CMaterialMapCache::Delete() {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  if (g_cache == nullptr) return;
  for (auto& [path, infos] : *g_cache)
    for (MaterialInfo& info : infos) DeleteMe(info.bitmap);
  delete g_cache;
  g_cache = nullptr;
}

// ---------------------------------------------------------------------------
// Maps

CMaterialMap::CMaterialMap(C3DMaterial* owner) : m_owner(owner) {
  // A material outside a material table leaves the scene null, and GetScene asks the owner again
  // on each call.
  if (owner != nullptr && owner->GetMaterials() != nullptr) m_scene = owner->GetMaterials()->GetScene();
}

// Scene and owner are set before the assignment, which needs the scene's folder to make the copied
// names relative.
CMaterialMap::CMaterialMap(const CMaterialMap& other)
    : CXObject(), C3DKeyframable(), m_scene(other.m_scene), m_owner(other.m_owner) {
  *this = other;
}

// Releasing through the cache lets the image leave it when this was its last user.
CMaterialMap::~CMaterialMap() { DeleteBitmaps(); }

// Stores the name without reading the image, which waits for GetBitmap. The caller owns the new
// map.
CMaterialMap* CMaterialMap::Create(C3DMaterial* owner, const String& path, unsigned int channelId, MapType type,
                                   MapProjection projection) {
  auto* map = new CMaterialMap(owner);
  map->m_fileName = map->AdjustPath(path, String(), true);
  map->m_type = type;
  map->m_projection = projection;
  map->m_frontChannel = channelId;
  return map;
}

C3DScene* CMaterialMap::GetScene() const {
  if (m_scene != nullptr) return m_scene;
  return m_owner != nullptr && m_owner->GetMaterials() != nullptr ? m_owner->GetMaterials()->GetScene() : nullptr;
}

// Copies settings and keys but no bitmap; the copy fetches its image when asked. The owner and
// scene of this map stay as they are.
CMaterialMap& CMaterialMap::operator=(const CMaterialMap& other) {
  if (this == &other) return *this;
  String found;
  // The names are resolved with the other map's scene and then made relative to this one's, as the
  // two scenes may lie in different folders. A file that is not found keeps its name, since
  // FindBitmap hands the name back.
  other.FindBitmap(other.m_fileName, found, true);
  m_fileName = AdjustPath(found, String(), true);
  other.FindBitmap(other.m_alphaFileName, found, true);
  m_alphaFileName = AdjustPath(found, String(), true);
  m_type = other.m_type;
  m_axis = other.m_axis;
  m_projection = other.m_projection;
  m_flags = other.m_flags;
  m_frontChannel = other.m_frontChannel;
  m_backChannel = other.m_backChannel;
  C3DKeyframable::operator=(other);
  DeleteBitmaps();
  // Must follow DeleteBitmaps, which would otherwise leave the state at not tried. A file known to
  // hold no usable image is then not read again by the copy.
  if (other.m_loadState == LOAD_NO_IMAGE) m_loadState = LOAD_NO_IMAGE;
  return *this;
}

// Held bitmaps and load states do not count. The cheap members are compared first, because
// comparing files may search the disk.
bool CMaterialMap::operator==(const CMaterialMap& other) const {
  if (m_type != other.m_type || m_axis != other.m_axis || m_projection != other.m_projection ||
      m_frontChannel != other.m_frontChannel || m_backChannel != other.m_backChannel)
    return false;
  // Different names can still mean one file, for instance an absolute name and one relative to the
  // scene, so unequal names are compared by the paths they resolve to.
  const auto sameFile = [&](const String& mine, const String& theirs) {
    if (mine == theirs) return true;
    String a, b;
    FindBitmap(mine, a, true);
    other.FindBitmap(theirs, b, true);
    return a == b;
  };
  if (!sameFile(m_fileName, other.m_fileName) || !sameFile(m_alphaFileName, other.m_alphaFileName)) return false;
  return m_flags == other.m_flags && C3DKeyframable::operator==(other);
}

// Brings a name into its stored form, relative to folder or, if that is empty, to the scene's
// folder. Without an existing base directory just the separators change.
String CMaterialMap::AdjustPath(String path, const String& folder, bool relative) const {
  if (path.IsEmpty()) return path;
  path = StoredPath(path);
  String base = folder;
  if (base.IsEmpty())
    if (const C3DScene* scene = GetScene()) base = scene->GetFilepath();
  if (relative && !base.IsEmpty() && fileIsDirectory(HostPath(base), true))
    path = StoredPath(fileMakeRelativePath(HostPath(base), HostPath(path), true, FILENAME_FILE));
  return path;
}

void CMaterialMap::AdjustPaths(const String& folder, bool relative) {
  // The name is resolved to an absolute path first, against the present scene folder, so that it
  // can be expressed relative to a new one.
  m_fileName = AdjustPath(GetBitmapPath(false, true), folder, relative);
  m_alphaFileName = AdjustPath(GetBitmapPath(true, true), folder, relative);
}

String CMaterialMap::GetBitmapPath(bool alpha, bool absolute) const {
  String found;
  FindBitmap(alpha ? m_alphaFileName : m_fileName, found, absolute);
  return found;
}

// Looks for name in a fixed order of places and takes the first file that exists. On failure found
// holds the name unchanged, which callers rely on when they ignore the result. With keepAbsolute
// the hit is an absolute path, otherwise it is relative to the scene folder if there is one.
bool CMaterialMap::FindBitmap(const String& name, String& found, bool keepAbsolute) const {
  found = name;
  if (name.IsEmpty()) return false;
  const C3DScene* scene = GetScene();
  Strings paths;
  if (scene != nullptr) scene->GetTexturePaths(paths, true);
  // Loaded once into a local, so the pointer tested is the pointer called. The hook's folders come
  // after the scene's own and therefore rank lower.
  if (const TexturePathsHook hook = g_texturePaths) {
    Strings preferences;
    hook(preferences);
    for (int i = 0; i < preferences.GetSize(); ++i) paths.Add(preferences[i]);
  }
  const String folder = scene != nullptr ? HostPath(scene->GetFilepath()) : String();
  const String host = HostPath(name);
  const bool relative = fileIsPathRelative(host);
  const String fileName = fileStripPath(host, false);

  std::vector<String> candidates;
  // The folder candidates for a leaf: the scene folder, its parent, then
  // the search paths.
  const auto addFolders = [&](const String& leaf, bool leafIsRelativeName) {
    if (!folder.IsEmpty()) {
      candidates.push_back(Joined(folder, leaf));
      String parent = folder;
      if (fileGetParentDirectory(parent)) candidates.push_back(Joined(parent, leaf));
    }
    for (int i = 0; i < paths.GetSize(); ++i) {
      const String search = HostPath(paths[i]);
      if (leafIsRelativeName) {
        if (!fileIsPathRelative(search)) candidates.push_back(Joined(search, leaf));
      } else {
        candidates.push_back(Joined(folder.IsEmpty() ? search : fileMakeAbsolutePath(folder, search, true), leaf));
      }
    }
  };
  // An absolute name is tried as it stands, then with its folders moved to the scene's root: for a
  // scene on C: and a name on D:, the same folders are looked for on C:. After that just its file
  // name is searched for in the folders.
  if (!relative) {
    candidates.push_back(host);
    const String folderRoot = fileGetRoot(folder);
    const String nameRoot = fileGetRoot(host);
    if (!folderRoot.IsEmpty() && !nameRoot.IsEmpty())
      candidates.push_back(Joined(folderRoot, fileStripName(host).Mid(nameRoot.GetLength())) + fileName);
  }
  addFolders(relative ? host : fileName, relative);
  const auto firstExisting = [&](String& hit) {
    for (const String& candidate : candidates)
      if (!candidate.IsEmpty() && fileExists(candidate)) {
        hit = candidate;
        return true;
      }
    return false;
  };
  String hit;
  bool exists = firstExisting(hit);
  // Second attempt for a relative name with folders in it. For maps/wood.jpg and a scene in /a/b,
  // the first pass tries /a/b/maps/wood.jpg and /a/maps/wood.jpg, this one /a/b/wood.jpg and
  // /a/wood.jpg, each followed by the search paths.
  if (!exists && relative && !fileName.IsEmpty() && fileName != host) {
    candidates.clear();
    addFolders(fileName, false);
    exists = firstExisting(hit);
  }
  if (!exists) return false;
  if (!keepAbsolute) {
    if (!folder.IsEmpty()) hit = fileMakeRelativePath(folder, hit, true, FILENAME_FILE);
  } else if (fileIsPathRelative(hit)) {
    hit = fileMakeAbsolutePath(fileGetCurrentDirectory(), hit, false);
  }
  found = hit;
  return true;
}

// Drops the image only if the new name leads to another file, so rewriting the same path in
// another form costs no reload.
void CMaterialMap::FileChanged(const String& before, const String& after) {
  String a, b;
  FindBitmap(before, a, false);
  FindBitmap(after, b, false);
  if (a == b || fileIsSameFile(HostPath(a), HostPath(b))) return;
  DeleteBitmaps();
  // Set explicitly because DeleteBitmaps preserves LOAD_NO_IMAGE, which would block reading the
  // new file.
  m_loadState = LOAD_NOT_TRIED;
}

void CMaterialMap::SetFileName(const String& path) {
  const String before = m_fileName;
  m_fileName = AdjustPath(path, String(), true);
  FileChanged(before, m_fileName);
}

void CMaterialMap::SetAlphaFileName(const String& path, const String&) {
  const String before = m_alphaFileName;
  m_alphaFileName = AdjustPath(path, String(), true);
  FileChanged(before, m_alphaFileName);
}

// Each channel is looked up once in the old ids, so a table that exchanges 1 and 2 turns 1 into 2
// and does not turn it back. Channels absent from the table stay. The back value 0xFFFFFFFF means
// that none is set and is never remapped.
void CMaterialMap::ChangeChannelID(const std::map<unsigned int, unsigned int>& uvwIds) {
  if (uvwIds.empty()) return;
  if (auto it = uvwIds.find(m_frontChannel); it != uvwIds.end()) m_frontChannel = it->second;
  if (m_backChannel != 0xFFFFFFFFu)
    if (auto it = uvwIds.find(m_backChannel); it != uvwIds.end()) m_backChannel = it->second;
}

// ---------------------------------------------------------------------------
// Images

void CMaterialMap::DeleteBitmaps() {
  m_bitmapSize = 0;
  if (m_bitmap != nullptr) {
    UnloadBitmap(m_bitmap);
    m_bitmap = nullptr;
  }
  // A failed read may be tried again after this, but LOAD_NO_IMAGE stays: that file was read and
  // gave nothing usable.
  if (m_loadState != LOAD_NO_IMAGE) m_loadState = LOAD_NOT_TRIED;
}

bool CMaterialMap::UnloadBitmap(const Bitmap* bitmap) { return CMaterialMapCache::UnloadBitmap(bitmap); }

// Returns a pointer borrowed from the map, valid until the map drops its image; a caller who keeps
// it longer adds a reference. anySize accepts an image already held, whatever its size, and has no
// effect on a fresh read.
Bitmap* CMaterialMap::GetBitmap(unsigned int size, bool anySize) {
  if (IsFlagSet(MAP_RELOAD)) {
    SetFlag(MAP_RELOAD, false);
    m_loadState = LOAD_NOT_TRIED;
  }
  if (m_bitmap != nullptr) {
    if (anySize || size == m_bitmapSize) return m_bitmap;
    const unsigned int state = m_loadState;
    DeleteBitmaps();
    // Another size of an image that was read: read it again.
    if (state == LOAD_HELD) m_loadState = LOAD_NOT_TRIED;
  }
  // After a failed read this returns null without touching the disk, until something sets the
  // state back to not tried.
  if (m_loadState != LOAD_NOT_TRIED) return m_bitmap;
  ReadBitmap(m_fileName, m_alphaFileName, size);
  return m_bitmap;
}

// May read the image. If there is none, a named alpha file counts as having alpha.
bool CMaterialMap::HasAlpha() {
  if (m_bitmap == nullptr) GetBitmap(kAnySize, false);
  if (m_bitmap == nullptr) return !m_alphaFileName.IsEmpty();
  return m_bitmap->GetType() != BITMAP_RGB;
}

// Returns null when the file is not of an image kind or cannot be prepared for reading. A size of
// 0 requests no particular size. The caller deletes the result.
CLayerBitmap* CMaterialMap::ReadBitmapLayer(const String& path, unsigned int size) {
  if ((fileGetKindOf(path) & kImageKinds) == 0) return nullptr;
  C2DIo io(CFileNameSpec(path, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  if (io.PrepareReading() != IO_BITMAP_READY) return nullptr;
  if (size != 0) io.SetNeededBitmapSize(int(size), int(size), true);
  return io.Read(0);
}

// Fills m_bitmap from the cache or from the files. On false the state tells why: LOAD_FAILED if
// the colour file was not found or not read, LOAD_NO_IMAGE if it was read but gave no result.
bool CMaterialMap::ReadBitmap(const String& name, const String& alphaName, unsigned int size) {
  DeleteBitmaps();
  String file, alpha;
  if (!FindBitmap(name, file, true)) {
    m_loadState = LOAD_FAILED;
    return false;
  }
  // If the alpha file is not found, alpha holds the name as given, and this still becomes part of
  // the cache key.
  if (!alphaName.IsEmpty()) FindBitmap(alphaName, alpha, true);
  const bool noAlpha = IsFlagSet(MAP_NO_ALPHA);
  if (Bitmap* cached = CMaterialMapCache::Find(file, alpha, size, noAlpha)) {
    // The reference added by Find becomes this map's own.
    m_bitmap = cached;
    m_bitmapSize = size;
    m_loadState = LOAD_HELD;
    return true;
  }
  CLayerBitmap* image = ReadBitmapLayer(file, size);
  if (image == nullptr) {
    m_loadState = LOAD_FAILED;
    return false;
  }
  // Assumed until a result exists, so each path below that yields no bitmap ends in this state.
  m_loadState = LOAD_NO_IMAGE;
  Bitmap* colour = image->GetStandardLayer(1);
  CLayerBitmap* alphaImage = nullptr;
  Bitmap* alphaSource = nullptr;
  Bitmap* alphaConverted = nullptr;
  if (!IsFlagSet(MAP_NO_ALPHA)) {
    if (!alpha.IsEmpty()) alphaImage = ReadBitmapLayer(alpha, size);
    // An image without transparency stays as it is.
    if (colour != nullptr) {
      // This may change the layers, so the colour layer is fetched again afterwards.
      image->MakeRGBALayer(false);
      colour = image->GetStandardLayer(1);
    }
    // Chooses the transparency source in order of preference: an alpha layer, the alpha of an RGBA
    // layer, then the other layers. The conversion alone makes a bitmap to delete here; the rest
    // belong to alphaImage.
    if (alphaImage != nullptr) {
      if (Bitmap* layer = alphaImage->GetLayerByType(BITMAP_ALPHA)) {
        alphaSource = layer;
      } else if (Bitmap* rgba = alphaImage->GetLayerByType(BITMAP_RGBA)) {
        alphaSource = alphaConverted = rgba->ConvertToType(BITMAP_ALPHA, false);
      } else if (Bitmap* grey = alphaImage->GetLayerByType(0x5)) {
        alphaSource = grey;
      } else {
        alphaSource = alphaImage->GetLayerByType(0xFFF);
      }
    }
  }
  Bitmap* result = nullptr;
  if (colour != nullptr) {
    if (alphaSource != nullptr) {
      Bitmap* rgb = colour->ConvertToType(BITMAP_RGB, false);
      Bitmap* grey = alphaSource->ConvertToType(BITMAP_G8, false);
      // Both parts must have the same dimensions. A 512 x 512 colour image with a 256 x 256 alpha
      // image gives no result, and the map ends without an image.
      if (rgb != nullptr && grey != nullptr && rgb->GetWidth() == grey->GetWidth() &&
          rgb->GetHeight() == grey->GetHeight())
        result = rgbaBitmap::CreateRGBABitmap(static_cast<const rgbBitmap*>(rgb), grey, 0);
      if (rgb != nullptr) rgb->DeleteBitmap();
      if (grey != nullptr) grey->DeleteBitmap();
    } else if (colour->GetBaseClass() == BITMAP_RGB ||
               (colour->GetBaseClass() == BITMAP_RGBA && !IsFlagSet(MAP_NO_ALPHA))) {
      // Detached so that deleting image below does not take the layer along.
      image->DetachBitmap(colour);
      result = colour;
    } else {
      result = colour->ConvertToType(BITMAP_RGB, false);
    }
  }
  if (alphaConverted != nullptr) alphaConverted->DeleteBitmap();
  if (result != nullptr) {
    m_bitmapSize = size;
    m_loadState = LOAD_HELD;
    // Add takes a reference of its own, so with the map's the count is 2, the number UnloadBitmap
    // tests for.
    CMaterialMapCache::Add(file, alpha, size, noAlpha, result);
    m_bitmap = result;  // the reference the bitmap was made with
  }
  // Deleted last, because the colour and alpha layers used above belong to these two.
  delete image;
  delete alphaImage;
  return m_loadState == LOAD_HELD;
}

// Borrows the search and cache of a temporary map, then returns the bitmap with a reference the
// caller must release.
Bitmap* CMaterialMap::LoadBitmapW(C3DScene* scene, const String& path) {
  CMaterialMap map(nullptr);
  map.m_scene = scene;
  map.m_fileName = map.AdjustPath(path, String(), true);
  map.m_frontChannel = 0;
  map.m_type = MAP_DIFFUSE;
  map.m_projection = PROJECTION_UVW_CHANNEL;
  Bitmap* bitmap = map.GetBitmap(0, false);
  // The map's destructor gives up its own reference on return. With this one the count is 3 at
  // that point, so the image stays cached and alive for the caller.
  if (bitmap != nullptr) bitmap->AddRef();
  return bitmap;
}

// ---------------------------------------------------------------------------
// Transform

void CMaterialMap::GetVector(int t, unsigned long long id, const C3DTVector<float>& def, C3DTVector<float>& v) const {
  // The cast relies on each id being used with one kind of key; the id passed in must belong to a
  // vector key.
  const auto* key = static_cast<const C3DVectorKey*>(Evaluate(t, id));
  v = key != nullptr ? key->GetVector() : def;
}

void CMaterialMap::SetVector(int t, unsigned long long id, const C3DTVector<float>& v) {
  if (auto* key = static_cast<C3DVectorKey*>(CreateKey(t, id))) key->SetVector(v);
}

void CMaterialMap::GetTranslation(int t, C3DTVector<float>& v) const {
  GetVector(t, kTranslationKey, C3DTVector<float>(0.0f, 0.0f, 0.0f), v);
}
void CMaterialMap::SetTranslation(int t, const C3DTVector<float>& v) { SetVector(t, kTranslationKey, v); }
void CMaterialMap::GetScale(int t, C3DTVector<float>& v) const {
  // Without a key the scale is 1 on each axis, which lets Scale multiply from the start.
  GetVector(t, kScaleKey, C3DTVector<float>(1.0f, 1.0f, 1.0f), v);
}
void CMaterialMap::SetScale(int t, const C3DTVector<float>& v) { SetVector(t, kScaleKey, v); }
void CMaterialMap::GetTile(int t, C3DTVector<float>& v) const {
  GetVector(t, kTileKey, C3DTVector<float>(1.0f, 1.0f, 1.0f), v);
}
void CMaterialMap::SetTile(int t, const C3DTVector<float>& v) {
  // A new tile key starts at (1, 1, 1), as the default it replaces.
  SetVector(t, kTileKey, v);
}

// Reads the value in effect at t and writes the sum as a key at t.
void CMaterialMap::Translate(int t, const C3DTVector<float>& v) {
  C3DTVector<float> now;
  GetTranslation(t, now);
  SetTranslation(t, C3DTVector<float>(now.x + v.x, now.y + v.y, now.z + v.z));
}

// Multiplies axis by axis: a scale of 2 followed by 3 gives 6.
void CMaterialMap::Scale(int t, const C3DTVector<float>& v) {
  C3DTVector<float> now;
  GetScale(t, now);
  SetScale(t, C3DTVector<float>(now.x * v.x, now.y * v.y, now.z * v.z));
}

void CMaterialMap::GetRotation(int t, CQuaternion& q) const {
  const auto* key = static_cast<const C3DRotateKey*>(Evaluate(t, kRotationKey));
  if (key == nullptr) {
    // The identity rotation, with the real part last.
    q = CQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  double angle = 0;
  const C3DTVector<float> axis = key->GetRotation(angle);
  q.SetAxisAngle(axis, angle);
}

void CMaterialMap::SetRotation(int t, const CQuaternion& q) {
  if (auto* key = static_cast<C3DRotateKey*>(CreateKey(t, kRotationKey))) key->SetQuaternion(q);
}

void CMaterialMap::Rotate(int t, const CQuaternion& q) {
  CQuaternion now;
  GetRotation(t, now);
  // Quaternion products depend on order: the present rotation is the left factor.
  now *= q;
  SetRotation(t, now);
}

// Angles are returned as heading, pitch and bank in x, y and z, the order SetHPBRotation takes
// them in.
void CMaterialMap::GetHPBRotation(int t, C3DTVector<float>& angles) const {
  if (Evaluate(t, kRotationKey) == nullptr) {
    angles = C3DTVector<float>(0.0f, 0.0f, 0.0f);
    return;
  }
  CQuaternion q;
  GetRotation(t, q);
  double heading = 0, pitch = 0, bank = 0;
  q.GetHPBAngles(heading, pitch, bank);
  angles = C3DTVector<float>(float(heading), float(pitch), float(bank));
}

void CMaterialMap::SetHPBRotation(int t, const C3DTVector<float>& angles) {
  SetRotation(t, CQuaternion(double(angles.x), double(angles.y), double(angles.z)));
}

// Multiplies the keys in the order listed; changing that order changes the result. A missing key
// contributes nothing, and the tile key takes no part.
void CMaterialMap::GetMatrix(int t, C4x4TMatrix<float>& matrix) const {
  matrix.SetIdentity();
  C4x4TMatrix<float> part;
  for (unsigned long long id : {kRotationKey, kMatrixKey, kTranslationKey, kScaleKey}) {
    if (const auto* key = static_cast<const C3DMatrixKey*>(Evaluate(t, id))) {
      key->ToMatrix(part);
      matrix *= part;
    }
  }
  if (const auto* swap = static_cast<const C3DMatrixKey*>(Evaluate(t, kSwapKey))) {
    swap->ToMatrix(part);
    // The translation follows the swap's axes too.
    const float x = matrix[0][3], y = matrix[1][3], z = matrix[2][3];
    matrix *= part;
    for (int r = 0; r < 3; ++r) matrix[r][3] = part[r][0] * x + part[r][1] * y + part[r][2] * z;
  }
}

void CMaterialMap::SetMatrix(int t, const C4x4TMatrix<float>& matrix) {
  if (auto* key = static_cast<C3DMatrixKey*>(CreateKey(t, kMatrixKey))) key->SetMatrix(matrix);
}

// Has no effect for projections up to PROJECTION_UVW_CHANNEL. The swap is kept in a key at time 0.
void CMaterialMap::SwapCoordinates(unsigned int code) {
  if (m_projection <= PROJECTION_UVW_CHANNEL) return;
  auto* key = static_cast<C3DMatrixKey*>(CreateKey(0, kSwapKey));
  if (key == nullptr) return;
  C4x4TMatrix<float> present;
  key->ToMatrix(present);
  // The new swap multiplies the one already stored, so repeated calls add up instead of replacing
  // each other.
  key->SetMatrix(SwapMatrix(code, C4x4TMatrix<float>()) * present);
}

String CMaterialMap::GetMapName(MapType type) {
  switch (type) {
    case MAP_DIFFUSE: return L"Diffuse";
    case MAP_AMBIENT: return L"Ambiant";
    case MAP_SPECULAR: return L"Specular";
    case MAP_TRANSPARENCY: return L"Transparency";
    case MAP_BUMP: return L"Bump";
    case MAP_NORMAL: return L"Normal Map";
    default: return String();
  }
}

// ---------------------------------------------------------------------------
// Record

void CMaterialMap::Serialize(CXArchive& ar) {
  // Reading must follow the order of writing exactly: base data, version, fixed fields, custom
  // data.
  C3DKeyframable::Serialize(ar);
  if (ar.IsStoring()) {
    ar << 1u << m_fileName << m_alphaFileName << unsigned(m_type) << unsigned(m_projection) << unsigned(m_axis)
       << m_frontChannel << m_flags;
    // The back channel travels in the custom data, not among the fixed fields. Without one the
    // entry is removed, so an earlier value is not written again.
    if (m_backChannel != 0xFFFFFFFFu)
      m_customData.SetBinary(kBackChannelKey, &m_backChannel, sizeof m_backChannel);
    else
      m_customData.RemoveCustom(kBackChannelKey);
    m_customData.Serialize(ar);
    return;
  }
  // Scene archives up to version 2 have no version number here; reading one would shift all the
  // fields after it.
  if (GetSceneArchiveVersion(ar) > 2) {
    unsigned int version = 0;
    ar >> version;
  }
  unsigned int type = 0, projection = 0, axis = 0;
  DeleteBitmaps();
  ar >> m_fileName >> m_alphaFileName >> type >> projection >> axis >> m_frontChannel >> m_flags;
  m_type = MapType(type);
  m_projection = MapProjection(projection);
  m_axis = MapAxis(axis);
  m_customData.Serialize(ar);
  // Has to come before the AdjustPath calls, which take the folder from this scene.
  if (C3DScene* scene = GetArchiveScene(ar)) m_scene = scene;
  // DeleteBitmaps above may have kept LOAD_NO_IMAGE from the former file, so the state is reset
  // for the names just read.
  m_loadState = LOAD_NOT_TRIED;
  m_fileName = AdjustPath(m_fileName, String(), true);
  m_alphaFileName = AdjustPath(m_alphaFileName, String(), true);
  uint32_t back = 0xFFFFFFFFu;
  // A record without the entry yields 0xFFFFFFFF, meaning no back channel.
  m_backChannel = m_customData.GetBinary(kBackChannelKey, &back, sizeof back) ? back : 0xFFFFFFFFu;
}
