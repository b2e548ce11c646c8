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
#include "3dqorl/scene/material_map.h"
#include "qorltools/files/custom_data.h"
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

// Calls f(key, value) for every entry of a hash map, in slot order; f may
// not insert into the map.
template <class K, class A, class V, class M, class F>
void ForEachMaterialEntry(const CHashMap<K, A, V, M>& map, F f) {
  for (unsigned int pos = map.GetFirst(); pos != kHashEndPosition;) {
    K key{};
    V value{};
    map.GetNext(pos, key, value);
    f(key, value);
  }
}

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
  unsigned int GetMapCount() const { return m_maps.GetCount(); }
  void AdjustPaths(const CXTString<wchar_t>& folder, bool relative);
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
  // Iteration over the maps in slot order of the table by type; the
  // position is a slot, 0xFFFFFFFF at the end.
  unsigned int GetFirstMap() const { return m_maps.GetFirst(); }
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
  void StoreMap(MapType type, CMaterialMap* map);

  unsigned int m_flags = 0;
  CXTString<wchar_t> m_name;
  CCustomData m_customData;
  CMaterials* m_table = nullptr;
  CHashMap<MapType, MapType, CMaterialMap*> m_maps;  // owns its maps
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
  unsigned int GetCount() const { return m_byId.GetCount(); }
  // Iteration in slot order of the table by id (the order the archive
  // record follows); the position is a slot, 0xFFFFFFFF at the end.
  unsigned int GetFirst() const { return m_byId.GetFirst(); }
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
  void AdjustPaths(const CXTString<wchar_t>& folder, bool relative);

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
  // Owns every material; its slot order is the stored order.
  CHashMap<unsigned int, unsigned int, C3DMaterial*> m_byId;
  C3DMaterial* Lookup(unsigned int id) const {
    C3DMaterial* const* found = m_byId.Find(id);
    return found ? *found : nullptr;
  }
  // Calls f(id, material) for every material, in slot order.
  template <class F>
  void ForEach(F f) const {
    ForEachMaterialEntry(m_byId, f);
  }
  std::map<uint32_t, IdSet> m_byColor;
  std::map<CXTString<wchar_t>, IdSet> m_byName;
};
