// C3DMaterial: how faces look. Colours and factors are animation keys of the
// material (a colour key or a float key per property), read at a time with
// their defaults when the material has no key, and clamped when set. A
// material also has a name, flags, a face mode, a property bag, a
// vertex-colour channel id and at most one texture map per map type.
//
// CMaterials: the material table of a scene. It owns its materials by id,
// keeps a colour index (diffuse colour at time 0) and a name index over them,
// hands out ids through the scene's identifier manager (class 'MATR') and
// creates the default material (id 0) on demand.
#pragma once

#include <cstdint>
#include <map>

#include "3dqorl/scene/keyframable.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

class CGeomInfo;
class C3DGeomObject;
class CMaterials;
class C3DMaterial;
class C3DScene;
class CGuidMgr;
class CXArchive;

inline constexpr unsigned int kNoMaterialID = 0xFFFFFFFFu;
inline constexpr unsigned int kFirstUVWChannelID = 0xFFFFFFFEu;

enum _MATERIAL_FLAGS : unsigned int {
  MATERIAL_WHITE_DIFFUSE_MAP = 0x2,
  MATERIAL_BACK_CHANNELS = 0x4,
  MATERIAL_NAME_CHANGED = 0x100,
  MATERIAL_MAP_CHANGED = 0x200,
  MATERIAL_COLOR_CHANGED = 0x400,
  MATERIAL_FACTOR_CHANGED = 0x800,
};
inline constexpr unsigned int kMaterialChangeBits = 0xFF00;

// A texture map of a material: the file, the map type, the projection and
// the texture-coordinate channel ids of the front and back faces.
class CMaterialMap {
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
  enum MapProjection : int { PROJECTION_UVW = 0 };

  CMaterialMap(C3DMaterial* owner, const CXTString<wchar_t>& path, unsigned int channel, MapType type,
               MapProjection projection)
      : m_owner(owner), m_path(path), m_front(channel), m_back(channel), m_type(type), m_projection(projection) {}
  explicit CMaterialMap(C3DMaterial* owner) : m_owner(owner) {}

  // Null for an empty path.
  static CMaterialMap* Create(C3DMaterial* owner, const CXTString<wchar_t>& path, unsigned int channel,
                              MapType type, MapProjection projection);
  CMaterialMap& operator=(const CMaterialMap& other);
  bool operator==(const CMaterialMap& other) const;

  const CXTString<wchar_t>& GetPath() const { return m_path; }
  // The stored file (or alpha file) name; the search for the file comes
  // with the texture maps proper.
  CXTString<wchar_t> GetBitmapPath(bool alpha, bool) const { return alpha ? m_alphaPath : m_path; }
  void SetFileName(const CXTString<wchar_t>& path) { m_path = path; }
  void SetAlphaFileName(const CXTString<wchar_t>& path, const CXTString<wchar_t>&) { m_alphaPath = path; }
  // path relative to folder when asked and folder is a directory.
  CXTString<wchar_t> AdjustPath(CXTString<wchar_t> path, const CXTString<wchar_t>& folder, bool relative) const {
    if (path.IsEmpty() || !relative || folder.IsEmpty() || !fileIsDirectory(folder, true)) return path;
    return fileMakeRelativePath(folder, path, true, FILENAME_FILE);
  }
  MapType GetType() const { return m_type; }
  MapProjection GetProjection() const { return m_projection; }
  unsigned int GetChannelID(bool front) const { return front ? m_front : m_back; }
  void SetChannelID(unsigned int channel, bool front) { (front ? m_front : m_back) = channel; }
  void ChangeChannelID(const std::map<unsigned int, unsigned int>& uvwIds);
  void AdjustPaths(const CXTString<wchar_t>&, unsigned int) {}
  // Path, type, projection, front and back channel ids.
  void Serialize(CXArchive& ar);

 private:
  C3DMaterial* m_owner;
  CXTString<wchar_t> m_path;
  CXTString<wchar_t> m_alphaPath;
  unsigned int m_front = kNoMaterialID;
  unsigned int m_back = kNoMaterialID;
  MapType m_type = MAP_NONE;
  MapProjection m_projection = PROJECTION_UVW;
};

class C3DMaterial : public CXObject, public C3DKeyframable {
  XDECLARE_CREATABLE_CLASS(C3DMaterial)

 public:
  using MapType = CMaterialMap::MapType;
  static constexpr MapType MAP_DIFFUSE = CMaterialMap::MAP_DIFFUSE;
  enum _faceModeEnum : int { FACE_MODE_VIEWER = 0, FACE_MODE_SINGLE = 1, FACE_MODE_DOUBLE = 2 };
  static constexpr unsigned int kFaceModeKey = 0x4643434D;  // 'FCCM'

  // Key ids of the colours and factors.
  static constexpr unsigned long long kAmbientColor = 0x434F4C4F4D544152ull;
  static constexpr unsigned long long kDiffuseColor = 0x434F4C4F4D544452ull;
  static constexpr unsigned long long kSpecularColor = 0x434F4C4F4D545352ull;
  static constexpr unsigned long long kAmbientFactor = 0x464C4F414D544146ull;
  static constexpr unsigned long long kDiffuseFactor = 0x464C4F414D544446ull;
  static constexpr unsigned long long kSpecularFactor = 0x464C4F414D545346ull;
  static constexpr unsigned long long kTransparencyFactor = 0x464C4F414D545459ull;
  static constexpr unsigned long long kSmoothAngle = 0x464C4F414D54534Dull;
  static constexpr unsigned long long kVertexColorFactor = 0x464C4F414D545643ull;
  static constexpr unsigned long long kBumpFactor = 0x464C4F414D54424Dull;
  static constexpr unsigned long long kReflectionFactor = 0x464C4F414D545246ull;
  static constexpr unsigned long long kRefractionFactor = 0x464C4F414D545252ull;

  C3DMaterial();
  ~C3DMaterial() override;
  // Materials own their maps: copies are made with operator=.
  C3DMaterial(const C3DMaterial&) = delete;
  // Copies keys, name, flags (change bits cleared), bag, maps and the
  // vertex-colour channel id; the id and the face mode stay.
  C3DMaterial& operator=(const C3DMaterial& other);
  bool operator==(const C3DMaterial& other) const;
  bool HasSameParameters(const C3DMaterial& other) const;

  const CXTString<wchar_t>& GetName() const { return m_name; }
  void SetName(const CXTString<wchar_t>& name);
  unsigned int GetMaterialID() const { return m_id; }
  unsigned int SetMaterialID(CGuidMgr& guids, unsigned int wanted);
  CMaterials* GetMaterials() const { return m_table; }
  unsigned int GetFlags() const { return m_flags; }
  bool IsFlagSet(unsigned int mask) const { return (m_flags & mask) == mask; }
  bool IsOneFlagSet(unsigned int mask) const { return (m_flags & mask) != 0; }
  void SetFlag(unsigned int mask, bool on) { SetFlags(mask, on); }
  void SetFlags(unsigned int mask, bool on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }
  _faceModeEnum GetFaceMode() const { return m_faceMode; }
  void SetFaceMode(_faceModeEnum mode) {
    m_faceMode = mode;
    m_flags |= MATERIAL_FACTOR_CHANGED;
  }

  CRGBColor GetAmbientColor(int t, bool withFactor) const;
  CRGBColor GetDiffuseColor(int t, bool withFactor) const;
  CRGBColor GetSpecularColor(int t) const { return GetColor(t, kSpecularColor); }
  void FloatGetAmbientColor(int t, float rgba[4]) const;
  void FloatGetDiffuseColor(int t, float rgba[4]) const;
  void FloatGetSpecularColor(int t, float rgba[4]) const;
  void SetAmbientColor(int t, const CRGBColor& c) { SetColor(t, kAmbientColor, c); }
  void SetDiffuseColor(int t, const CRGBColor& c);
  void SetSpecularColor(int t, const CRGBColor& c) { SetColor(t, kSpecularColor, c); }

  float GetAmbientFactor(int t) const { return GetFloat(t, kAmbientFactor); }
  float GetDiffuseFactor(int t) const { return GetFloat(t, kDiffuseFactor); }
  float GetSpecularFactor(int t) const { return GetFloat(t, kSpecularFactor); }
  float GetTransparencyFactor(int t) const { return GetFloat(t, kTransparencyFactor); }
  float GetBumpFactor(int t) const { return GetFloat(t, kBumpFactor); }
  float GetReflectionFactor(int t) const { return GetFloat(t, kReflectionFactor); }
  float GetRefractionFactor(int t) const { return GetFloat(t, kRefractionFactor); }
  void SetAmbientFactor(int t, float v) { SetFloat(t, kAmbientFactor, v, 0, 1); }
  void SetDiffuseFactor(int t, float v) { SetFloat(t, kDiffuseFactor, v, 0, 1); }
  void SetSpecularFactor(int t, float v) { SetFloat(t, kSpecularFactor, v, 0, 1); }
  void SetTransparencyFactor(int t, float v) { SetFloat(t, kTransparencyFactor, v, 0, 1); }
  void SetBumpFactor(int t, float v) { SetFloat(t, kBumpFactor, v, 0, 1); }
  void SetReflectionFactor(int t, float v) { SetFloat(t, kReflectionFactor, v, 0, 1); }
  void SetRefractionFactor(int t, float v) { SetFloat(t, kRefractionFactor, v, 1, 10); }
  // The stored angle, or the preferences' angle when it is -1 or missing.
  float GetSmoothAngle(int t) const;
  void SetSmoothAngle(int t, float radians);
  unsigned int GetVertexColor(int t, float& factor) const;
  void SetVertexColor(int t, unsigned int channel, float factor);
  bool IsTransparent(int t) const;

  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }

  CMaterialMap* AddMaterialMap(const CXTString<wchar_t>& path, unsigned int channel, MapType type,
                               CMaterialMap::MapProjection projection);
  CMaterialMap* GetMaterialMap(MapType type) const;
  CMaterialMap* GetDiffuseMaps() const { return GetMaterialMap(CMaterialMap::MAP_DIFFUSE); }
  CMaterialMap* GetAmbientMaps() const { return GetMaterialMap(CMaterialMap::MAP_AMBIENT); }
  CMaterialMap* GetSpecularMaps() const { return GetMaterialMap(CMaterialMap::MAP_SPECULAR); }
  CMaterialMap* GetTransparencyMaps() const { return GetMaterialMap(CMaterialMap::MAP_TRANSPARENCY); }
  CMaterialMap* GetBumpMaps() const { return GetMaterialMap(CMaterialMap::MAP_BUMP); }
  CMaterialMap* GetNormalMaps() const { return GetMaterialMap(CMaterialMap::MAP_NORMAL); }
  unsigned int GetMapCount() const { return unsigned(m_maps.size()); }
  void AdjustPaths(const CXTString<wchar_t>& folder, unsigned int flag);
  // Old (channel id, type 4) to new: the vertex-colour channel id; every map
  // gets the texture-coordinate pairs.
  void ChangeChannelID(const std::map<std::pair<unsigned int, unsigned int>, unsigned int>& ids);

  // The texture-coordinate channel id the map of type uses on one side of
  // the object of info; 0xFFFFFFFF when there is none.
  unsigned int GetUVWChannelID(const CGeomInfo* info, MapType type, bool front) const;
  // The vertex-colour channel id on the object (its global channel first),
  // with the factor.
  unsigned int GetVCChannelID(const CGeomInfo* info, int t, float& factor) const;
  // The channel ids the maps of type (0: all) or the vertex colours use on
  // the object, added to ids; the number of ids in the set.
  unsigned int GetRequiredUVWChannelID(const CGeomInfo* info, CHashTable<unsigned int>& ids, MapType type,
                                       bool clear) const;
  unsigned int GetRequiredVCChannelID(const CGeomInfo* info, CHashTable<unsigned int>& ids, MapType,
                                      bool clear) const;
  bool IsGenerateUVWNeeded(MapType type) const;
  // With flag 0x4, gives an object without back-face materials a copy of
  // the front channel under every missing back channel id; how many.
  int CreateMissingUVWBackChannels(const CGeomInfo* info, MapType type, unsigned int properties);
  // Iteration over the maps by type; position 0xFFFFFFFF at the end.
  unsigned int GetFirstMap() const { return m_maps.empty() ? kNoMaterialID : 0; }
  CMaterialMap* GetNextMap(unsigned int& pos, MapType& type) const;

  // Keys, flags (change bits cleared in memory after writing), name, five
  // maps, vertex-colour channel id, id, bag (with the face mode under
  // 'FCCM'; a normal map travels in the bag under 'NMAP').
  void Serialize(CXArchive& ar) override;

 private:
  friend class CMaterials;
  CRGBColor GetColor(int t, unsigned long long id) const;
  float GetFloat(int t, unsigned long long id) const;
  void SetColor(int t, unsigned long long id, const CRGBColor& c);
  void SetFloat(int t, unsigned long long id, float v, float lo, float hi);
  // The map's front channel (the object's global channel for diffuse maps),
  // 0xFFFFFFFE resolved on the object.
  unsigned int FrontChannel(const C3DGeomObject* object, const CMaterialMap& map, MapType type) const;
  static unsigned int ResolveFirst(const C3DGeomObject* object, unsigned int id);
  void DeleteMaps();

  unsigned int m_flags = 0;
  CXTString<wchar_t> m_name;
  CCustomData m_customData;
  CMaterials* m_table = nullptr;
  std::map<int, CMaterialMap*> m_maps;
  unsigned int m_id = kNoMaterialID;
  unsigned int m_vcChannel = kNoMaterialID;
  _faceModeEnum m_faceMode = FACE_MODE_VIEWER;
};

class CMaterials : public CXObject {
  XDECLARE_CREATABLE_CLASS(CMaterials)

 public:
  using IdSet = CHashTable<unsigned int>;

  CMaterials() {}
  ~CMaterials() override;
  CMaterials(const CMaterials&) = delete;
  CMaterials& operator=(const CMaterials&) = delete;

  void SetScene(C3DScene* scene) { m_scene = scene; }
  C3DScene* GetScene() const { return m_scene; }
  unsigned int GetCount() const { return unsigned(m_byId.size()); }
  // Iteration by id; position 0xFFFFFFFF at the end.
  unsigned int GetFirst() const { return m_byId.empty() ? kNoMaterialID : 0; }
  void GetNext(unsigned int& pos, unsigned int& id, C3DMaterial*& material) const;

  // A new material with the wanted id (or the next free one); null without
  // scene. Unnamed ids get free names: "", "0", "1", ...
  C3DMaterial* CreateNewMaterial(unsigned int& id);
  C3DMaterial* CreateNewMaterial() {
    unsigned int id = kNoMaterialID;
    return CreateNewMaterial(id);
  }
  // Id 0 creates the default material when missing.
  C3DMaterial* FindByID(unsigned int id);
  C3DMaterial* FindByName(const CXTString<wchar_t>& name) const;
  C3DMaterial* Find(const C3DMaterial& material, bool byName) const;
  int FilterByText(const CXTString<wchar_t>& pattern, bool flag, IdSet& ids, bool clear) const;
  void SetDefaultMaterial(const C3DMaterial& material);
  bool RemoveMaterial(unsigned int id);
  void RemoveAll();
  void CopyMaterials(const CMaterials& source, unsigned int flags, const C3DScene*,
                     const CHashMap<unsigned int, unsigned int, unsigned int>* ids);
  int IsGenerateUVWNeeded(unsigned int id, CMaterialMap::MapType type) const;
  // For one material, or every one for 0xFFFFFFFF; 0 for an unknown id.
  int CreateMissingUVWBackChannels(const CGeomInfo* info, unsigned int id, CMaterialMap::MapType type,
                                   unsigned int properties);
  void AdjustPaths(const CXTString<wchar_t>& folder, unsigned int flag);

  void Serialize(CXArchive& ar) override;

 private:
  friend class C3DMaterial;
  // Index upkeep around a change of name or diffuse colour.
  void RemoveFromIndexes(const C3DMaterial& material);
  void AddToIndexes(const C3DMaterial& material);
  // A name not yet in the name index: base, else base and 0, 1, ...
  CXTString<wchar_t> FreeName(const CXTString<wchar_t>& base) const;
  static CXTString<wchar_t> DefaultName();
  void Insert(C3DMaterial* material);

  C3DScene* m_scene = nullptr;
  std::map<unsigned int, C3DMaterial*> m_byId;
  std::map<uint32_t, IdSet> m_byColor;
  std::map<CXTString<wchar_t>, IdSet> m_byName;
};
