// CMaterialMap: one image applied to a material for one purpose (diffuse
// colour, ambient, specular, transparency, bump, normal map). It names an
// image file and, optionally, a separate alpha image; says how texture
// coordinates are obtained (a texture-coordinate channel of the object for
// the front and the back faces, or a projection along an axis); and carries
// an animatable texture transform in its keys.
//
// Names are stored with '\' separators and relative to the scene's folder
// where possible; when the image is needed they are resolved against the
// scene's folder, its parent and the texture search paths of the scene and
// of the 3D preferences. Images are read on demand and shared process-wide
// through CMaterialMapCache, so that maps naming the same file and alpha
// file (in any letter case) hold one bitmap.
#pragma once

#include <cstdint>
#include <map>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/quaternion.h"
#include "3dqorl/geometry/point_types.h"
#include "3dqorl/scene/keyframable.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class Bitmap;
class CLayerBitmap;
class C3DMaterial;
class C3DScene;
class CXArchive;

// The texture search paths of the 3D preferences, installed by the layer
// that owns them; without one there are none.
using TexturePathsHook = void (*)(CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& paths);
void SetTexturePathsHook(TexturePathsHook hook);

class CMaterialMap : public CXObject, public C3DKeyframable {
 public:
  enum MapType : int {
    MAP_NONE = 0,
    MAP_DIFFUSE = 1,
    MAP_AMBIENT = 2,
    MAP_SPECULAR = 3,
    MAP_TRANSPARENCY = 4,
    MAP_BUMP = 5,
    MAP_NORMAL = 6
  };
  // 0 and 1 take a texture-coordinate channel; the others are computed.
  enum MapProjection : int {
    PROJECTION_UVW = 0,
    PROJECTION_UVW_CHANNEL = 1,
    PROJECTION_PLANAR = 2,
    PROJECTION_CYLINDRICAL = 3,
    PROJECTION_SPHERICAL = 4,
    PROJECTION_BOX = 5,
    PROJECTION_BOX_MIRRORED = 6
  };
  enum MapAxis : int { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };
  enum MAP_PROPERTIES : unsigned int {
    MAP_NO_ALPHA = 0x4,         // the alpha file is not read, the image's alpha is dropped
    MAP_RELOAD = 0x1000000,     // the next GetBitmap tries the disk again
  };
  // Load states.
  enum : unsigned int { LOAD_NOT_TRIED = 0, LOAD_HELD = 1, LOAD_NO_IMAGE = 2, LOAD_FAILED = 3 };

  // Key ids of the texture transform.
  static constexpr unsigned long long kRotationKey = 0x524F544100000000ull;
  static constexpr unsigned long long kMatrixKey = 0x4D41545200000000ull;
  static constexpr unsigned long long kTranslationKey = 0x5452414E5452414Eull;
  static constexpr unsigned long long kScaleKey = 0x5343414C00000000ull;
  static constexpr unsigned long long kTileKey = 0x564543544D50544Cull;
  static constexpr unsigned long long kSwapKey = 0x4D4154524D505357ull;
  // Bag keys: the back-face channel id in the record; a cached bitmap's
  // file and alpha paths.
  static constexpr unsigned int kBackChannelKey = 0x424B4944;  // 'BKID'
  static constexpr unsigned int kBitmapPathKey = 0x4D504E4D;   // 'MPNM'
  static constexpr unsigned int kAlphaPathKey = 0x4D504150;    // 'MPAP'
  // A bitmap of any size (GetBitmap, the cache).
  static constexpr unsigned int kAnySize = 0xFFFFFFFFu;

  // A new map: the name adjusted (relative to the scene's folder, '\'
  // separators), front channel, type and projection as given.
  static CMaterialMap* Create(C3DMaterial* owner, const CXTString<wchar_t>& path, unsigned int channelId,
                              MapType type, MapProjection projection);
  // A copy of the same material and scene as other, by operator=: it holds
  // no bitmap until it reads its own.
  CMaterialMap(const CMaterialMap& other);
  ~CMaterialMap() override;

  // Names (resolved, then adjusted to this map), type, axis, projection,
  // flags, both channel ids and the keys; the own bitmap is released; a
  // failed image of the other stays failed here. Scene and owner stay.
  CMaterialMap& operator=(const CMaterialMap& other);
  bool operator==(const CMaterialMap& other) const;

  MapType GetType() const { return m_type; }
  void SetType(MapType type) { m_type = type; }
  MapProjection GetProjection() const { return m_projection; }
  void SetProjection(MapProjection projection) { m_projection = projection; }
  MapAxis GetAxis() const { return m_axis; }
  void SetAxis(MapAxis axis) { m_axis = axis; }
  unsigned int GetChannelID(bool front) const { return front ? m_frontChannel : m_backChannel; }
  void SetChannelID(unsigned int id, bool front) { (front ? m_frontChannel : m_backChannel) = id; }
  // True when every bit asked is set.
  bool IsFlagSet(unsigned int bits) const { return (m_flags & bits) == bits; }
  void SetFlag(unsigned int bits, bool on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
  unsigned int GetFlags() const { return m_flags; }
  unsigned int GetLoadState() const { return m_loadState; }
  C3DMaterial* GetMaterial() const { return m_owner; }
  // The map's scene: its own, else the scene of its material's table.
  C3DScene* GetScene() const;

  void GetFileName(CXTString<wchar_t>& name) const { name = m_fileName; }
  void GetAlphaFileName(CXTString<wchar_t>& name) const { name = m_alphaFileName; }
  const CXTString<wchar_t>& GetFileName() const { return m_fileName; }
  const CXTString<wchar_t>& GetAlphaFileName() const { return m_alphaFileName; }
  // A name naming another file releases the bitmap and allows a new read.
  void SetFileName(const CXTString<wchar_t>& path);
  void SetAlphaFileName(const CXTString<wchar_t>& path, const CXTString<wchar_t>& unused = CXTString<wchar_t>());
  // The resolved path of the file (or the alpha file), absolute or relative
  // to the scene's folder; the stored name when it is not found.
  CXTString<wchar_t> GetBitmapPath(bool alpha, bool absolute) const;
  // '/' becomes '\'; with relative, made relative to folder (the scene's
  // folder when empty) when that is an existing folder.
  CXTString<wchar_t> AdjustPath(CXTString<wchar_t> path, const CXTString<wchar_t>& folder, bool relative) const;
  // Both names become their resolved absolute paths, adjusted to folder.
  void AdjustPaths(const CXTString<wchar_t>& folder, bool relative);
  // Old texture-coordinate channel id to new, for the front and the back.
  void ChangeChannelID(const std::map<unsigned int, unsigned int>& uvwIds);

  // The image at the size asked (0: full size), read or taken from the
  // cache; any held size with anySize. Null when there is none.
  Bitmap* GetBitmap(unsigned int size, bool anySize);
  bool HasBitmap() const { return m_bitmap != nullptr; }
  bool HasAlpha();
  unsigned int GetBitmapSize() const { return m_bitmapSize; }
  // An image read at full size through a temporary map resolved against
  // scene; one reference for the caller, or null.
  static Bitmap* LoadBitmapW(C3DScene* scene, const CXTString<wchar_t>& path);
  // Releases one reference; when only the cache's is left, the bitmap
  // leaves the cache and is released. True when it was removed.
  static bool UnloadBitmap(const Bitmap* bitmap);

  // The texture transform at a time.
  void GetTranslation(int t, C3DTVector<float>& v) const;
  void SetTranslation(int t, const C3DTVector<float>& v);
  void Translate(int t, const C3DTVector<float>& v);
  void GetScale(int t, C3DTVector<float>& v) const;
  void SetScale(int t, const C3DTVector<float>& v);
  void Scale(int t, const C3DTVector<float>& v);
  void GetTile(int t, C3DTVector<float>& v) const;
  void SetTile(int t, const C3DTVector<float>& v);
  void GetRotation(int t, CQuaternion& q) const;
  void SetRotation(int t, const CQuaternion& q);
  void Rotate(int t, const CQuaternion& q);
  // Heading, pitch and bank in radians.
  void GetHPBRotation(int t, C3DTVector<float>& angles) const;
  void SetHPBRotation(int t, const C3DTVector<float>& angles);
  // Rotation, matrix key, translation, scale, then the axis swap.
  void GetMatrix(int t, C4x4TMatrix<float>& matrix) const;
  void SetMatrix(int t, const C4x4TMatrix<float>& matrix);
  void ResetTransformation() { DeleteAllKeys(); }
  // For a projection: the projected coordinates follow a swap of the
  // scene's axes.
  void SwapCoordinates(unsigned int code);

  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }

  static CXTString<wchar_t> GetMapName(MapType type);

  void Serialize(CXArchive& ar) override;

 protected:
  explicit CMaterialMap(C3DMaterial* owner);

 private:
  friend class C3DMaterial;
  bool FindBitmap(const CXTString<wchar_t>& name, CXTString<wchar_t>& found, bool keepAbsolute) const;
  bool ReadBitmap(const CXTString<wchar_t>& name, const CXTString<wchar_t>& alphaName, unsigned int size);
  static CLayerBitmap* ReadBitmapLayer(const CXTString<wchar_t>& path, unsigned int size);
  void DeleteBitmaps();
  void SetMaterial(C3DMaterial*) {}
  // The vector key of the id at t, or def.
  void GetVector(int t, unsigned long long id, const C3DTVector<float>& def, C3DTVector<float>& v) const;
  void SetVector(int t, unsigned long long id, const C3DTVector<float>& v);
  // After a change of the file or alpha file from before to after.
  void FileChanged(const CXTString<wchar_t>& before, const CXTString<wchar_t>& after);

  C3DScene* m_scene = nullptr;
  C3DMaterial* m_owner;
  CXTString<wchar_t> m_fileName;
  CXTString<wchar_t> m_alphaFileName;
  CCustomData m_customData;
  unsigned int m_frontChannel = 0xFFFFFFFFu;
  unsigned int m_backChannel = 0xFFFFFFFFu;
  MapType m_type = MAP_NONE;
  MapProjection m_projection = PROJECTION_UVW;
  MapAxis m_axis = AXIS_X;
  unsigned int m_bitmapSize = 0;
  Bitmap* m_bitmap = nullptr;
  unsigned int m_flags = 0;
  unsigned int m_loadState = LOAD_NOT_TRIED;
};

// The process-wide cache of the maps' bitmaps: by file path and alpha path
// (both lower-cased) and by the size each was read for. It holds one
// reference to each bitmap; every access holds one process-wide lock. It is
// created with the first use and deleted by an application exit callback,
// releasing what it holds.
class CMaterialMapCache {
 public:
  struct MaterialPath {
    CXTString<wchar_t> file;
    CXTString<wchar_t> alpha;
    bool operator==(const MaterialPath& other) const { return file == other.file && alpha == other.alpha; }
  };
  // A bitmap, the size it was read for, and whether it was read without
  // alpha: a map that drops the alpha never takes the image with alpha that
  // another map of the same file holds, nor the other way round.
  struct MaterialInfo {
    Bitmap* bitmap;
    unsigned int size;
    bool noAlpha;
  };
  // FNV-1a over each path's characters, last character first; the two
  // hashes added.
  struct PathHash {
    size_t operator()(const MaterialPath& path) const;
  };

  // The bitmap of the pair at the size (kAnySize: any), read with or
  // without alpha, with one more reference; null when there is none.
  static Bitmap* Find(const CXTString<wchar_t>& file, const CXTString<wchar_t>& alpha, unsigned int size,
                      bool noAlpha = false);
  // Adds the bitmap with a reference of the cache's own, its paths in its
  // custom data.
  static void Add(const CXTString<wchar_t>& file, const CXTString<wchar_t>& alpha, unsigned int size, bool noAlpha,
                  Bitmap* bitmap);
  static bool UnloadBitmap(const Bitmap* bitmap);
  // The number of bitmaps held.
  static unsigned int GetCount();
  // Releases every bitmap and the cache itself.
  static void Delete();
};
