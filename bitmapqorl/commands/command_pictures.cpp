/*
 * Keeps the commands' scaled pictures in one process-wide table and carries that table between
 * runs through a preferences file. CCommandMgr::GetBitmap builds a key from command, size,
 * background and kind, looks it up, and on a miss makes the picture from the command's resource
 * and stores it. The table owns its pictures, so a pointer handed out lasts until its entry is
 * replaced, removed or emptied. The table and its flags are used without a lock. At shut-down
 * CloseBitmapCache, reached through a hook installed during static initialisation, saves before it
 * empties.
 */
#include "bitmapqorl/commands/command_pictures.h"

#include <cstdint>

#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/dc.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"

namespace {

using String = CXTString<wchar_t>;

// These codes are written to the file: the first two name its record, the others key the build
// stamp and the fields of an entry. After a change to one of them, values stored under the old
// code are no longer found.
constexpr unsigned int kRecord1 = FCC("BMAP");
constexpr unsigned int kRecord2 = FCC("CAC2");
constexpr unsigned int kDate = FCC("STP1");
constexpr unsigned int kTime = FCC("STP2");
constexpr unsigned int kCommand = FCC("CMDI");
constexpr unsigned int kPicture = FCC("BMPI");
constexpr unsigned int kWidth = FCC("WIDH");
constexpr unsigned int kHeight = FCC("HEIG");
constexpr unsigned int kBackground = FCC("BKCL");
constexpr unsigned int kKind = FCC("TYPE");
constexpr unsigned int kPixels = FCC("PXLS");
// Pictures are icons: a stored side beyond this is damage, not a picture.
constexpr long kLargestSide = 1024;

// The table holds bare pointers and does not delete them itself: Store, Remove and Empty do that
// through DeletePicture. The flag changed means the file has to be written again, notLoaded that
// LoadOnce has not run yet.
struct Cache {
  CHashMap<CCommandBitmapCache, const CCommandBitmapCache&, void*> table{23};
  bool changed = false;
  bool notLoaded = true;
};

// The cache lives as long as the process: a library closed in the exit
// handlers (a host's plug-in, unloaded at the end of the process) still
// saves and empties it after every static object is gone, so it is never
// destroyed; its pictures go with the process.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

// The table's void pointers carry no type, so PICT_KEEP_BITMAP in the key decides it: a library
// Bitmap goes through DeleteBitmap, a CBitmap through delete. A picture stored under a key with
// the wrong bit would be released as the wrong type.
void DeletePicture(const CCommandBitmapCache& key, void* picture) {
  if (picture == nullptr) return;
  if (key.kind & PICT_KEEP_BITMAP)
    static_cast<Bitmap*>(picture)->DeleteBitmap();
  else
    delete static_cast<CBitmap*>(picture);
}

// Stores a library RGBA bitmap under key, as it is or as a GDI bitmap;
// takes the bitmap. False when the GDI bitmap could not be made.
bool StoreBitmap(const CCommandBitmapCache& key, Bitmap* bitmap) {
  if (key.kind & PICT_KEEP_BITMAP) {
    command_pictures::Store(key, bitmap);
    return true;
  }
  // The GDI bitmap is made from the library bitmap, which is then released whether or not that
  // worked; on either path the caller must not touch it again.
  auto* gdi = new CBitmap;
  const bool made = MakeCBitmap(*gdi, bitmap);
  bitmap->DeleteBitmap();
  if (!made) {
    delete gdi;
    return false;
  }
  command_pictures::Store(key, gdi);
  return true;
}

// The picture of an entry as a new RGBA bitmap; null when it cannot be.
Bitmap* AsRgba(const CCommandBitmapCache& key, void* picture) {
  // The caller releases the result with DeleteBitmap; the cached picture itself stays in the
  // table.
  if (picture == nullptr) return nullptr;
  if (key.kind & PICT_KEEP_BITMAP) return static_cast<Bitmap*>(picture)->ConvertToType(BITMAP_RGBA, false);
  return ConvertFromCBitmap(BITMAP_RGBA, *static_cast<CBitmap*>(picture));
}

// One stored entry; false when it is incomplete or its pixels do not fit.
bool LoadEntry(const CCustomData& entry) {
  CCommandBitmapCache key;
  long width = 0, height = 0;
  unsigned long background = 0;
  // The command id is optional and falls back to 0, while a missing value among the other fields
  // rejects the entry.
  entry.GetUInt(kCommand, key.commandId, 0);
  if (!entry.GetUInt(kPicture, key.pictureId) || !entry.GetLong(kWidth, width) || !entry.GetLong(kHeight, height) ||
      !entry.GetULong(kBackground, background) || !entry.GetUInt(kKind, key.kind))
    return false;
  // Both sides are checked before they are multiplied, so the size below stays small and fits the
  // later cast to unsigned. A 16 x 16 entry, for example, must hold exactly 256 times
  // sizeof(rgbaPixel) bytes, the amount GetBinary then copies into the new bitmap.
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return false;
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * sizeof(rgbaPixel);
  if (!entry.HasData(kPixels) || entry.GetDataSize(kPixels) != bytes) return false;
  key.width = int(width);
  key.height = int(height);
  key.background = COLORREF(background);
  Bitmap* bitmap = Bitmap::CreateBitmap(BITMAP_RGBA, key.width, key.height);
  auto* rgba = dynamic_cast<rgbaBitmap*>(bitmap);
  // The bitmap is still owned here when a test fails, so it is released before returning; once
  // StoreBitmap is called, it belongs to that function.
  if (rgba == nullptr || rgba->GetPixels() == nullptr || !entry.GetBinary(kPixels, rgba->GetPixels(), unsigned(bytes))) {
    if (bitmap != nullptr) bitmap->DeleteBitmap();
    return false;
  }
  return StoreBitmap(key, bitmap);
}

}  // namespace

namespace command_pictures {

// The compiler fills in date and time when this source file is compiled, so the stamp changes with
// that and not with a mere relink. The empty wide literal in front makes the joined string wide.
const wchar_t* BuildDate() { return L"" __DATE__; }
const wchar_t* BuildTime() { return L"" __TIME__; }

CXTString<wchar_t> CacheFile() {
  // Kept per user: a folder that other users can write is no place for
  // pictures the program trusts.
  return GetUserPreferencesPath(false) + GetInternalProductName() + L".cache.prefs";
}

const void* Find(const CCommandBitmapCache& key) {
  void* picture = nullptr;
  return TheCache().table.Find(key, picture) ? picture : nullptr;
}

// Takes ownership of the picture. An earlier picture under the same key is deleted, unless it is
// the same pointer, which would otherwise stay in the table after its deletion.
void Store(const CCommandBitmapCache& key, void* picture) {
  Cache& cache = TheCache();
  void* previous = nullptr;
  if (cache.table.Find(key, previous) && previous != picture) DeletePicture(key, previous);
  cache.table.Insert(key, picture);
  cache.changed = true;
}

bool Remove(const CCommandBitmapCache& key) {
  Cache& cache = TheCache();
  void* picture = nullptr;
  if (!cache.table.Find(key, picture)) return false;
  DeletePicture(key, picture);
  cache.table.Remove(key);
  return true;
}

int GetCount() { return int(TheCache().table.GetCount()); }
bool HasChanged() { return TheCache().changed; }

void Empty(bool deleteFile) {
  Cache& cache = TheCache();
  if (deleteFile) {
    xDeleteFile(CacheFile());
    // With the file gone, even an empty table counts as a change, so the next SaveIfChanged writes
    // a new file.
    cache.changed = true;
  }
  // The loop deletes only the pictures and leaves the entries in place, so the position stays
  // usable; Free then drops the entries with their stale pointers.
  unsigned int pos = cache.table.GetFirst();
  while (pos != kHashEndPosition) {
    CCommandBitmapCache key;
    void* picture = nullptr;
    cache.table.GetNext(pos, key, picture);
    DeletePicture(key, picture);
  }
  cache.table.Free();
}

int LoadFromBag(const CCustomData& bag) {
  String date, time;
  if (!bag.GetString(kDate, date) || !bag.GetString(kTime, time) || date != BuildDate() || time != BuildTime()) {
    // Another build's pictures: none is read, and the file is written anew.
    TheCache().changed = true;
    return 0;
  }
  int loaded = 0;
  // Entries are numbered from 0 and the first missing number ends the loop. An entry that is
  // present but rejected is skipped and not counted.
  for (unsigned int i = 0; bag.HasData(i); ++i) {
    CCustomData entry;
    if (bag.GetCustomData(i, entry) && LoadEntry(entry)) ++loaded;
  }
  // Store set the flag for each picture loaded; clearing it keeps a plain load from rewriting the
  // file. It also clears a change made earlier, so loading belongs before pictures are made.
  TheCache().changed = false;
  return loaded;
}

void LoadOnce() {
  Cache& cache = TheCache();
  if (!cache.notLoaded) return;
  // Cleared before the attempt, so a missing or unreadable file is not tried again.
  cache.notLoaded = false;
  CCustomData bag;
  if (bag.LoadFromPrefs(CacheFile(), kRecord1, kRecord2)) LoadFromBag(bag);
}

void SaveToBag(CCustomData& bag) {
  bag.SetString(kDate, BuildDate());
  bag.SetString(kTime, BuildTime());
  Cache& cache = TheCache();
  unsigned int index = 0;
  unsigned int pos = cache.table.GetFirst();
  while (pos != kHashEndPosition) {
    CCommandBitmapCache key;
    void* picture = nullptr;
    cache.table.GetNext(pos, key, picture);
    Bitmap* rgba = AsRgba(key, picture);
    auto* pixels = dynamic_cast<rgbaBitmap*>(rgba);
    if (pixels != nullptr && pixels->GetPixels() != nullptr) {
      CCustomData entry;
      entry.SetUInt(kCommand, key.commandId);
      entry.SetUInt(kPicture, key.pictureId);
      entry.SetLong(kWidth, key.width);
      entry.SetLong(kHeight, key.height);
      entry.SetULong(kBackground, key.background);
      entry.SetUInt(kKind, key.kind);
      entry.SetBinary(kPixels, pixels->GetPixels(), unsigned(pixels->GetMemorySize()));
      // The index advances only for an entry that was written. If the second of three pictures
      // cannot be converted, the others get 0 and 1, leaving no gap at which LoadFromBag would
      // stop early.
      bag.SetCustomData(index++, entry);
    }
    if (rgba != nullptr) rgba->DeleteBitmap();
  }
}

bool SaveIfChanged() {
  Cache& cache = TheCache();
  if (!cache.changed) return true;
  CCustomData bag;
  SaveToBag(bag);
  GetUserPreferencesPath(true);
  const bool saved = bag.SaveToPrefs(CacheFile(), kRecord1, kRecord2);
  // A failed save leaves the flag set, so a later call tries again.
  if (saved) cache.changed = false;
  return saved;
}

}  // namespace command_pictures

// --- the manager's entry points ------------------------------------------------------

namespace {

// The toolbar bit selects which of the command's two picture ids enters the key, so menu and
// toolbar pictures of one command are separate entries.
CCommandBitmapCache KeyOf(CQorlCommand* command, const CSize& size, unsigned long background, unsigned int kind) {
  CCommandBitmapCache key;
  key.commandId = command->GetID();
  key.pictureId = (kind & PICT_TOOLBAR) ? command->GetToolbarBitmapID() : command->GetBitmapID();
  key.width = int(size.cx);
  key.height = int(size.cy);
  key.background = COLORREF(background);
  key.kind = kind;
  return key;
}

// Replaces just the look bits of the kind; the other bits, and with them the rest of the key, stay
// as they were.
CCommandBitmapCache WithLook(CCommandBitmapCache key, unsigned int look) {
  key.kind = (key.kind & ~PICT_LOOKS) | look;
  return key;
}

// The extra flag lets the first reset through even when its message time equals the initial 0.
DWORD g_lastReset = 0;
bool g_resetOnce = false;

}  // namespace

const void* CCommandMgr::GetBitmap(CQorlCommand* command, const CSize& size, unsigned long background, int kind) {
  if (command == nullptr) return nullptr;
  const CCommandBitmapCache key = KeyOf(command, size, background, unsigned(kind));
  if (key.pictureId == 0) return nullptr;
  if (const void* hit = command_pictures::Find(key)) return hit;
  const bool toolbar = (key.kind & PICT_TOOLBAR) != 0;
  CBitmap resource;
  if (!command->GetBitmap(resource, toolbar)) return nullptr;
  // Each call converts and scales the resource afresh, because StoreBitmap takes the bitmap and
  // Modulate alters it in place; the looks cannot share one.
  const auto made = [&]() -> Bitmap* {
    Bitmap* bitmap = ConvertFromCBitmap(BITMAP_RGBA, resource);
    if (bitmap != nullptr && bitmap->Scale(key.width, key.height, 0) == 0) {
      bitmap->DeleteBitmap();
      return nullptr;
    }
    return bitmap;
  };
  // A miss stores the normal look whatever look was asked for, and for a toolbar the cold one too,
  // so a later request for the other finds it ready.
  if (Bitmap* normal = made()) StoreBitmap(WithLook(key, PICT_NORMAL), normal);
  if (toolbar) {
    if (Bitmap* cold = made()) {
      cold->Modulate(100, 30, 0);
      StoreBitmap(WithLook(key, PICT_COLD), cold);
    }
  }
  // Looks up the key as requested: null comes back when making the picture failed or when the
  // requested look is not among those stored.
  return command_pictures::Find(key);
}

void CCommandMgr::RemoveBitmapFromCache(CQorlCommand* command, const CSize& size, unsigned long background, int kind) {
  if (command == nullptr) return;
  const CCommandBitmapCache key = KeyOf(command, size, background, unsigned(kind));
  // The menu bits are tested first, so a kind that also has the toolbar bit drops the normal look
  // only. Size and background must equal those of the request that made the picture.
  if (key.kind & (PICT_MENU | PICT_MENU_OTHER)) {
    command_pictures::Remove(WithLook(key, PICT_NORMAL));
  } else if (key.kind & PICT_TOOLBAR) {
    for (unsigned int look : {PICT_NORMAL, PICT_COLD, PICT_THIRD_LOOK}) command_pictures::Remove(WithLook(key, look));
  }
}

void CCommandMgr::ResetBitmapCache(unsigned long time) {
  // Every frame receives the same system message: one reset per message.
  if (g_resetOnce && DWORD(time) == g_lastReset) return;
  g_resetOnce = true;
  g_lastReset = DWORD(time);
  command_pictures::Empty(true);
}

void CCommandMgr::CloseBitmapCache() {
  command_pictures::SaveIfChanged();
  command_pictures::Empty(false);
}

// --- the image lists of the command menus -----------------------------------------------

CCustomToolbarImage2::CCustomToolbarImage2(int size) : CCustomToolbarImage(size) {}

void CCustomToolbarImage2::SetImage(unsigned id, const CBitmap* bitmap) {
  if (bitmap == nullptr) {
    CCustomToolbarImage::SetImage(id, bitmap);
    return;
  }
  Bitmap* rgba = ConvertFromCBitmap(BITMAP_RGBA, *bitmap);
  CBitmap scaled;
  const bool made = rgba != nullptr && rgba->Scale(GetSize(), GetSize(), 0) != 0 && MakeCBitmap(scaled, rgba);
  if (rgba != nullptr) rgba->DeleteBitmap();
  // When conversion or scaling fails, the picture goes in at its own size instead of being left
  // out.
  CCustomToolbarImage::SetImage(id, made ? &scaled : bitmap);
}

void InitCommandToolbarImages() {
  CCustomMenu::SetCustomToolbarImage(new CCustomToolbarImage2(24), new CCustomToolbarImage2(32));
}

namespace {

// Start-up and shut-down of the library reach the pictures and the names
// of the bitmap commands' group and categories through hooks.
const bool g_hooksInstalled = [] {
  // Hooks not named below keep the values that came back from this call, since the same table is
  // filled in and set again.
  BitmapQorlCommandHooks hooks = SetBitmapQorlCommandHooks(BitmapQorlCommandHooks());
  hooks.initCommandToolbarImages = &InitCommandToolbarImages;
  // The cast picks the overload that takes the name as a string over the one that takes a string
  // id.
  hooks.registerGroupName = static_cast<void (*)(unsigned int, const CXTString<wchar_t>&)>(&CCommandMgr::RegisterGroupName);
  hooks.registerCategoryName =
      static_cast<void (*)(unsigned int, const CXTString<wchar_t>&)>(&CCommandMgr::RegisterCategoryName);
  hooks.closeBitmapCache = &CCommandMgr::CloseBitmapCache;
  SetBitmapQorlCommandHooks(hooks);
  return true;
}();

}  // namespace
