// The process-wide cache of command pictures: each command's bitmap
// resource converted and scaled once per size, background colour and kind
// (normal and desaturated toolbar looks, menu pictures), shared by every
// menu and toolbar, and kept between runs in the user's preferences folder
// ("<product>.cache.prefs", record 'BMAP'/'CAC2'). A file written by another
// build is ignored and replaced; damaged entries are skipped one by one.
// The manager reaches it through GetBitmap, RemoveBitmapFromCache,
// ResetBitmapCache and CloseBitmapCache. User-interface thread only.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xstring.h"

class CCustomData;

// Picture kinds: the low byte is the look.
inline constexpr unsigned int PICT_NORMAL = 0x1;
inline constexpr unsigned int PICT_COLD = 0x2;  // desaturated
inline constexpr unsigned int PICT_THIRD_LOOK = 0x4;
inline constexpr unsigned int PICT_LOOKS = 0xFF;
inline constexpr unsigned int PICT_TOOLBAR = 0x100;
inline constexpr unsigned int PICT_MENU = 0x200;
inline constexpr unsigned int PICT_MENU_OTHER = 0x400;
inline constexpr unsigned int PICT_KEEP_BITMAP = 0x800;  // the value is a library Bitmap*
inline constexpr unsigned int PICT_REQUEST = 0x1000;
// The kinds in use.
inline constexpr unsigned int PICT_TOOLBAR_NORMAL = 0x1101;
inline constexpr unsigned int PICT_TOOLBAR_COLD = 0x1102;
inline constexpr unsigned int PICT_MENU_NORMAL = 0x1201;

// The key of a cached picture.
struct CCommandBitmapCache {
  unsigned int commandId = 0;
  unsigned int pictureId = 0;
  int width = 0;
  int height = 0;
  COLORREF background = 0;
  unsigned int kind = 0;
  bool operator==(const CCommandBitmapCache&) const = default;
};

template <>
struct CHashMethods<CCommandBitmapCache> {
  static unsigned int HashKey(const CCommandBitmapCache& key) { return (key.pictureId + key.commandId) * 16; }
  static bool CompareKeys(const CCommandBitmapCache& a, const CCommandBitmapCache& b) { return a == b; }
};

namespace command_pictures {

// The cache file: the user preferences folder, the internal product name
// and ".cache.prefs".
CXTString<wchar_t> CacheFile();
// The cached picture of a key; null when there is none.
const void* Find(const CCommandBitmapCache& key);
// Stores a picture (a library Bitmap* with PICT_KEEP_BITMAP in the kind,
// else a CBitmap*), which the cache then owns; an entry of the same key is
// replaced.
void Store(const CCommandBitmapCache& key, void* picture);
// Drops the entry of a key; false when there was none.
bool Remove(const CCommandBitmapCache& key);
int GetCount();
bool HasChanged();
// Deletes every picture; with deleteFile the cache file too.
void Empty(bool deleteFile);
// Once per process: the cache file's entries when its build stamps are
// this library's.
void LoadOnce();
// The entries of a stored cache bag; a bag of another build loads nothing
// and marks the cache changed. The number of entries stored.
int LoadFromBag(const CCustomData& bag);
// The cache as its stored bag.
void SaveToBag(CCustomData& bag);
// Writes the cache file when the cache changed.
bool SaveIfChanged();
// The build stamps the cache file must carry.
const wchar_t* BuildDate();
const wchar_t* BuildTime();

}  // namespace command_pictures

// The image lists of the command menus: pictures are scaled to the list's
// size through the bitmap library before they are stored.
class CCustomToolbarImage2 : public CCustomToolbarImage {
 public:
  explicit CCustomToolbarImage2(int size);
  void SetImage(unsigned id, const CBitmap* bitmap) override;
};

// Gives the menus their 24- and 32-pixel lists (library start-up).
void InitCommandToolbarImages();
