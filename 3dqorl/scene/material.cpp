/*
 * Holds the look of faces and the table that owns a scene's materials. Colours and factors are
 * read from animation keys, with fixed defaults when a key is absent, and texture maps are owned
 * by their material, one per type. The table finds materials by id and, through two indexes, by
 * name and by diffuse colour at time 0, so code that changes either on a material in a table
 * removes it from the indexes first and adds it again afterwards. Channel ids are resolved against
 * an object at the moment of the query. On loading, a material reads itself first and the table
 * then claims its id and inserts it.
 */
#include "3dqorl/scene/material.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/scene_links.h"
#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/guid_mgr.h"
#include "qorltools/runtime/string_match.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

XIMPLEMENT_CREATABLE_CLASS(C3DMaterial, CXObject, 1)
XIMPLEMENT_CREATABLE_CLASS(CMaterials, CXObject, 1)

namespace {

// A colour byte times a factor, kept to its low byte as an int would be;
// factors read from a file may be anything, so NaN gives 0 and products
// beyond the int range stop at its ends.
unsigned char ScaledByte(unsigned char value, float factor) {
  // A byte times a float is exact in double, so the range tests see the true product; converting
  // an out-of-range value to int would be undefined.
  const double x = double(value) * double(factor);
  if (std::isnan(x)) return 0;
  if (x <= double(INT_MIN)) return static_cast<unsigned char>(INT_MIN);
  if (x >= double(INT_MAX)) return static_cast<unsigned char>(INT_MAX);
  // Truncates, then wraps: 192 times 0.6 gives 115, while 200 times 2 is 400 and gives 400 - 256 =
  // 144.
  return static_cast<unsigned char>(int(x));
}

using uchar = unsigned char;
constexpr unsigned int kMaterialGuidClass = FCC("MATR");
constexpr unsigned int kNormalMapKey = FCC("NMAP");
// The normal map's whole record inside its nested bag.
constexpr unsigned int kNormalMapRecordKey = FCC("MAPD");
// The map types of the record, in their stored order.
constexpr CMaterialMap::MapType kStoredMaps[] = {CMaterialMap::MAP_AMBIENT, CMaterialMap::MAP_DIFFUSE,
                                                 CMaterialMap::MAP_SPECULAR, CMaterialMap::MAP_TRANSPARENCY,
                                                 CMaterialMap::MAP_BUMP};

float DefaultFactor(unsigned long long id) {
  switch (id) {
    case C3DMaterial::kSpecularFactor: return 0.6f;
    case C3DMaterial::kTransparencyFactor:
    case C3DMaterial::kReflectionFactor: return 0.0f;
    // A marker for "not set" rather than an angle; GetSmoothAngle replaces it.
    case C3DMaterial::kSmoothAngle: return -1.0f;
    default: return 1.0f;
  }
}

// Alpha 255 together with the default transparency factor 0 makes a material without keys count as
// opaque in IsTransparent.
CRGBColor DefaultColor(unsigned long long id) {
  return id == C3DMaterial::kAmbientColor ? CRGBColor(uchar(30), uchar(30), uchar(30), uchar(255))
                                          : CRGBColor(uchar(192), uchar(192), uchar(192), uchar(255));
}

// The map's own record, as the maps of the material record store it, in
// the context (scene version and scene) of the archive being written.
std::vector<unsigned char> StoreMapRecord(CMaterialMap& map, const CXArchive& outer) {
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    ar.SetData(outer.GetData());
    map.Serialize(ar);
    // Closed before the buffer is read, so that nothing the archive still holds is missing from
    // the record.
    ar.Close();
  }
  const unsigned char* bytes = file.GetBuffer();
  return bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + file.GetLength()) : std::vector<unsigned char>();
}

// The normal map read whole from its record in the nested bag; null
// without one (the short form written before) or when the record does not
// read, and the short fields are taken instead.
CMaterialMap* LoadMapRecord(C3DMaterial* material, const CCustomData& nested, const CXArchive& outer) {
  const unsigned int size = nested.GetDataSize(kNormalMapRecordKey);
  if (size == 0) return nullptr;
  std::vector<unsigned char> record(size);
  if (!nested.GetBinary(kNormalMapRecordKey, record.data(), size)) return nullptr;
  CMaterialMap* map =
      CMaterialMap::Create(material, CXTString<wchar_t>(), kNoMaterialID, CMaterialMap::MAP_NORMAL, CMaterialMap::PROJECTION_UVW);
  CXThreadExceptionScope scope;
  try {
    CXMemFile file(record.data(), record.size(), false);
    CXArchive ar(&file, CXArchive::load);
    ar.SetData(outer.GetData());
    map->Serialize(ar);
  } catch (...) {
    // The exception ends here, so an unreadable normal map does not stop the material from
    // loading; for the five maps read directly in Serialize it is passed on.
    delete map;
    return nullptr;
  }
  // Checked after the read, since Serialize may have changed the type given to Create and the
  // caller files the map under MAP_NORMAL.
  if (map->GetType() == CMaterialMap::MAP_NORMAL) return map;
  delete map;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Material

C3DMaterial::C3DMaterial() {}

C3DMaterial::~C3DMaterial() { DeleteMaps(); }

void C3DMaterial::DeleteMaps() {
  ForEachMaterialEntry(m_maps, [](MapType, CMaterialMap* map) { delete map; });
  // The entries point to deleted maps until this call; without it a later StoreMap would find one
  // and delete it again.
  m_maps.Free();
}

// Stores map under type; a map already held there is deleted.
void C3DMaterial::StoreMap(MapType type, CMaterialMap* map) {
  if (CMaterialMap** held = m_maps.Find(type)) {
    // Storing the map that is already held must not delete it.
    if (*held != map) delete *held;
    *held = map;
    return;
  }
  m_maps.Insert(type, map);
}

C3DMaterial& C3DMaterial::operator=(const C3DMaterial& other) {
  if (this == &other) return *this;
  // The indexes are searched by the current name and colour, so this has to come before either is
  // overwritten; the matching add follows once everything is copied.
  if (m_table) m_table->RemoveFromIndexes(*this);
  C3DKeyframable::operator=(other);
  m_name = other.m_name;
  // Flags 0x404 arrive as 0x4: pending change marks stay with the source.
  m_flags = other.m_flags & ~kMaterialChangeBits;
  m_customData = other.m_customData;
  DeleteMaps();
  ForEachMaterialEntry(other.m_maps, [&](MapType type, CMaterialMap* map) {
    // Each material deletes its own maps, so the values go into a new map; sharing the pointer
    // would delete it twice.
    auto* copy = new CMaterialMap(this);
    *copy = *map;
    StoreMap(type, copy);
  });
  m_vcChannel = other.m_vcChannel;
  if (m_table) m_table->AddToIndexes(*this);
  return *this;
}

bool C3DMaterial::operator==(const C3DMaterial& other) const {
  return m_name == other.m_name && HasSameParameters(other);
}

// Name, id, flags, face mode and bag are not compared. With equal map counts and one map per type,
// finding a match for each own map is enough; a bump map here against a diffuse map there has
// equal counts but fails on the null match.
bool C3DMaterial::HasSameParameters(const C3DMaterial& other) const {
  if (!(C3DKeyframable::operator==(other)) || m_vcChannel != other.m_vcChannel ||
      m_maps.GetCount() != other.m_maps.GetCount())
    return false;
  bool same = true;
  ForEachMaterialEntry(m_maps, [&](MapType type, const CMaterialMap* map) {
    const CMaterialMap* match = other.GetMaterialMap(type);
    same = same && match && *map == *match;
  });
  return same;
}

// The name is not made unique here: the name index holds a set of ids per name, so several
// materials may share one.
void C3DMaterial::SetName(const CXTString<wchar_t>& name) {
  if (m_table && name == m_name) return;
  if (m_table) m_table->RemoveFromIndexes(*this);
  m_name = name;
  if (m_table) m_table->AddToIndexes(*this);
}

// Stores the id the manager grants. The table's id map is not updated, so the call belongs before
// Insert, as in CreateNewMaterial.
unsigned int C3DMaterial::SetMaterialID(CGuidMgr& guids, unsigned int wanted) {
  m_id = guids.GetNewGuid32(wanted, kMaterialGuidClass);
  return m_id;
}

CRGBColor C3DMaterial::GetColor(int t, unsigned long long id) const {
  // The cast relies on the id: colour ids carry CRGBColor keys and factor ids float keys, so an id
  // must go to the matching getter and setter.
  const auto* key = static_cast<const C3DTypeKey<CRGBColor>*>(Evaluate(t, id));
  return key ? key->value : DefaultColor(id);
}

float C3DMaterial::GetFloat(int t, unsigned long long id) const {
  const auto* key = static_cast<const C3DTypeKey<float>*>(Evaluate(t, id));
  return key ? key->value : DefaultFactor(id);
}

void C3DMaterial::SetColor(int t, unsigned long long id, const CRGBColor& c) {
  if (auto* key = static_cast<C3DTypeKey<CRGBColor>*>(CreateKey(t, id))) {
    key->value = c;
  }
}

void C3DMaterial::SetFloat(int t, unsigned long long id, float v, float lo, float hi) {
  if (auto* key = static_cast<C3DTypeKey<float>*>(CreateKey(t, id))) {
    // A transparency of 1.5 is stored as 1, and a refraction of 0.5 is raised to 1, the lower end
    // of its range.
    key->value = std::clamp(v, lo, hi);
  }
}

CRGBColor C3DMaterial::GetAmbientColor(int t, bool withFactor) const {
  CRGBColor c = GetColor(t, kAmbientColor);
  if (withFactor) {
    const float f = GetAmbientFactor(t);
    c.r = ScaledByte(c.r, f), c.g = ScaledByte(c.g, f), c.b = ScaledByte(c.b, f);
  }
  return c;
}

CRGBColor C3DMaterial::GetDiffuseColor(int t, bool withFactor) const {
  CRGBColor c = GetColor(t, kDiffuseColor);
  if (withFactor) {
    const float f = GetDiffuseFactor(t), opacity = 1.0f - GetTransparencyFactor(t);
    c.r = ScaledByte(c.r, f), c.g = ScaledByte(c.g, f), c.b = ScaledByte(c.b, f);
    // Transparency acts on alpha alone: a factor of 0.25 turns alpha 255 into 191, while the
    // diffuse factor scales red, green and blue.
    c.a = ScaledByte(c.a, opacity);
  }
  return c;
}

// Unlike the byte version, this applies the factor without truncation or wrapping: 30 with factor
// 0.5 gives about 0.059.
void C3DMaterial::FloatGetAmbientColor(int t, float rgba[4]) const {
  const CRGBColor c = GetColor(t, kAmbientColor);
  const float f = GetAmbientFactor(t);
  rgba[0] = c.r / 255.0f * f, rgba[1] = c.g / 255.0f * f, rgba[2] = c.b / 255.0f * f, rgba[3] = c.a / 255.0f;
}

void C3DMaterial::FloatGetDiffuseColor(int t, float rgba[4]) const {
  const CRGBColor c = GetColor(t, kDiffuseColor);
  const float f = GetDiffuseFactor(t);
  rgba[0] = c.r / 255.0f * f, rgba[1] = c.g / 255.0f * f, rgba[2] = c.b / 255.0f * f;
  rgba[3] = c.a / 255.0f * (1.0f - GetTransparencyFactor(t));
}

// The specular factor is not applied here; GetSpecularFactor returns it separately.
void C3DMaterial::FloatGetSpecularColor(int t, float rgba[4]) const {
  const CRGBColor c = GetColor(t, kSpecularColor);
  rgba[0] = c.r / 255.0f, rgba[1] = c.g / 255.0f, rgba[2] = c.b / 255.0f, rgba[3] = c.a / 255.0f;
}

// The only colour setter that touches the indexes, because the colour index is keyed by the
// diffuse colour. It reindexes whatever t is, as a key at another time may also alter the value at
// time 0. In a table, a colour that already evaluates to c creates no key.
void C3DMaterial::SetDiffuseColor(int t, const CRGBColor& c) {
  if (m_table && GetColor(t, kDiffuseColor) == c) return;
  if (m_table) m_table->RemoveFromIndexes(*this);
  SetColor(t, kDiffuseColor, c);
  if (m_table) m_table->AddToIndexes(*this);
}

float C3DMaterial::GetSmoothAngle(int t) const {
  const float angle = GetFloat(t, kSmoothAngle);
  // The exact comparison works because -1 is representable as a float and SetSmoothAngle stores it
  // unaltered.
  return angle == -1.0f ? GetSceneSmoothAngle(nullptr) : angle;
}

void C3DMaterial::SetSmoothAngle(int t, float radians) {
  float stored = radians;
  if (radians != -1.0f) {
    const float degrees = radians * 180.0f / std::numbers::pi_v<float>;
    // Keeps angles between 0 and pi: -0.5 becomes 0, and 4 radians, about 229 degrees, becomes pi.
    // The marker -1 skips this step.
    stored = degrees < 0 ? 0.0f : degrees > 180 ? std::numbers::pi_v<float> : radians;
  }
  if (auto* key = static_cast<C3DTypeKey<float>*>(CreateKey(t, kSmoothAngle))) {
    key->value = stored;
  }
}

unsigned int C3DMaterial::GetVertexColor(int t, float& factor) const {
  factor = GetFloat(t, kVertexColorFactor);
  return m_vcChannel;
}

// Only the factor is a key at time t; the channel id is a plain field that holds for all times.
void C3DMaterial::SetVertexColor(int t, unsigned int channel, float factor) {
  SetFloat(t, kVertexColorFactor, factor, 0, 1);
  m_vcChannel = channel;
}

// A transparency map does not count here, only the factor and the alpha of the diffuse colour.
bool C3DMaterial::IsTransparent(int t) const {
  return GetTransparencyFactor(t) > 0 || GetColor(t, kDiffuseColor).a != 255;
}

// If the type already has a map, that map is returned as it is, and the path, channel and
// projection passed in are ignored. The material keeps ownership of the result.
CMaterialMap* C3DMaterial::AddMaterialMap(const CXTString<wchar_t>& path, unsigned int channel, MapType type,
                                          CMaterialMap::MapProjection projection) {
  if (path.IsEmpty()) return nullptr;
  if (CMaterialMap* present = GetMaterialMap(type)) return present;
  CMaterialMap* map = CMaterialMap::Create(this, path, channel, type, projection);
  if (map) StoreMap(type, map);
  return map;
}

CMaterialMap* C3DMaterial::GetMaterialMap(MapType type) const {
  CMaterialMap* const* found = m_maps.Find(type);
  return found ? *found : nullptr;
}

void C3DMaterial::AdjustPaths(const CXTString<wchar_t>& folder, bool relative) {
  ForEachMaterialEntry(m_maps, [&](MapType, CMaterialMap* map) { map->AdjustPaths(folder, relative); });
}

void C3DMaterial::ChangeChannelID(const std::map<std::pair<unsigned int, unsigned int>, unsigned int>& ids) {
  if (ids.empty()) return;
  if (auto it = ids.find({m_vcChannel, 4u}); it != ids.end()) m_vcChannel = it->second;
  // The maps take pairs without a type, so those of type 1 are picked out first. With (5, 1) to 9
  // and (5, 4) to 7, the maps change 5 to 9 while a vertex-colour channel 5 becomes 7.
  std::map<unsigned int, unsigned int> uvw;
  for (const auto& [from, to] : ids)
    if (from.second == 1) uvw[from.first] = to;
  ForEachMaterialEntry(m_maps, [&](MapType, CMaterialMap* map) { map->ChangeChannelID(uvw); });
}

// Replaces the placeholder 0xFFFFFFFE by the id of the object's first texture-coordinate channel.
// Without an object or such a channel the placeholder comes back unchanged, so callers can still
// receive it.
unsigned int C3DMaterial::ResolveFirst(const C3DGeomObject* object, unsigned int id) {
  if (object && id == kFirstUVWChannelID)
    if (const CChannel* first = object->GetChannelByIndex(0, CHANNEL_UVW, true)) return first->GetChannelID();
  return id;
}

unsigned int C3DMaterial::FrontChannel(const C3DGeomObject* object, const CMaterialMap& map, MapType type) const {
  if (object && type == CMaterialMap::MAP_DIFFUSE && object->GetGlobalUVWChannel() != kNoMaterialID)
    return object->GetGlobalUVWChannel();
  return ResolveFirst(object, map.GetChannelID(true));
}

unsigned int C3DMaterial::GetUVWChannelID(const CGeomInfo* info, MapType type, bool front) const {
  const C3DGeomObject* object = info ? info->GetGeomObject() : nullptr;
  // Asked before the map lookup, so the object's global channel is returned even when the material
  // has no diffuse map.
  if (object && type == CMaterialMap::MAP_DIFFUSE && object->GetGlobalUVWChannel() != kNoMaterialID)
    return object->GetGlobalUVWChannel();
  const CMaterialMap* map = GetMaterialMap(type);
  if (!map) return kNoMaterialID;
  unsigned int id = map->GetChannelID(front);
  // The back side borrows the front id only if the flag is set, the object has no back-face
  // materials and the back channel does not exist on it. With front 3, back 8 and no channel 8,
  // the answer is 3.
  if (object && !front && (m_flags & MATERIAL_BACK_CHANNELS) && !object->HasBackFaceMaterials() &&
      !(object->GetChannels() && object->GetChannels()->GetChannelByID(id, CHANNEL_UVW)))
    id = map->GetChannelID(true);
  return ResolveFirst(object, id);
}

unsigned int C3DMaterial::GetVCChannelID(const CGeomInfo* info, int t, float& factor) const {
  const C3DGeomObject* object = info ? info->GetGeomObject() : nullptr;
  if (object) {
    const unsigned int global = object->GetGlobalVCChannel(factor);
    if (global != kNoMaterialID) return global;
  }
  // Overwrites whatever the global lookup left in factor, so the factor and the channel id come
  // from the same source.
  factor = GetFloat(t, kVertexColorFactor);
  return ResolveFirst(object, m_vcChannel);
}

unsigned int C3DMaterial::GetRequiredUVWChannelID(const CGeomInfo* info, CHashTable<unsigned int>& ids,
                                                  MapType type, bool clear) const {
  if (clear) ids.Clear();
  const C3DGeomObject* object = info ? info->GetGeomObject() : nullptr;
  // MAP_NONE widens the loop to the types 1 to 6; any other type runs it once.
  const int first = type == CMaterialMap::MAP_NONE ? 1 : int(type);
  const int last = type == CMaterialMap::MAP_NONE ? 6 : int(type);
  for (int t = first; t <= last; ++t) {
    const CMaterialMap* map = GetMaterialMap(MapType(t));
    if (!map) continue;
    // Asks for both sides; as ids is a set, equal front and back ids leave one entry.
    for (unsigned int id : {FrontChannel(object, *map, MapType(t)), GetUVWChannelID(info, MapType(t), false)})
      if (id != kNoMaterialID) ids.Insert(id);
  }
  return ids.GetCount();
}

unsigned int C3DMaterial::GetRequiredVCChannelID(const CGeomInfo* info, CHashTable<unsigned int>& ids, MapType,
                                                 bool clear) const {
  if (clear) ids.Clear();
  float factor = 0;
  // Time 0 will do, since the channel id does not vary with time and the factor is discarded.
  const unsigned int id = GetVCChannelID(info, 0, factor);
  if (id != kNoMaterialID) ids.Insert(id);
  return ids.GetCount();
}

int C3DMaterial::CreateMissingUVWBackChannels(const CGeomInfo* info, MapType type, unsigned int properties) {
  C3DGeomObject* object = info ? info->GetGeomObject() : nullptr;
  if (!object || object->HasBackFaceMaterials() || !(m_flags & MATERIAL_BACK_CHANNELS)) return 0;
  CDependentChannels* channels = object->GetChannels();
  if (!channels) return 0;
  int created = 0;
  ForEachMaterialEntry(m_maps, [&](MapType t, const CMaterialMap* map) {
    if (type != CMaterialMap::MAP_NONE && t != type) return;
    // The map's own back id: the side lookup would answer the front channel
    // for a missing back channel, and nothing would ever be created.
    const unsigned int back = ResolveFirst(object, map->GetChannelID(false));
    // Also keeps maps that share a back id from producing two copies: once the first has added the
    // channel, the next one stops here.
    if (back == kNoMaterialID || channels->GetChannelByID(back, CHANNEL_UVW)) return;
    const CChannel* source = channels->GetChannelByID(FrontChannel(object, *map, t), CHANNEL_UVW);
    if (!source) return;
    CChannel* copy = source->Copy(0);
    if (!copy) return;
    copy->SetFlag(properties, true);
    channels->AddChannel(copy, back);
    ++created;
  });
  return created;
}

CMaterialMap* C3DMaterial::GetNextMap(unsigned int& pos, MapType& type) const {
  CMaterialMap* map = nullptr;
  m_maps.GetNext(pos, type, map);
  return map;
}

bool C3DMaterial::IsGenerateUVWNeeded(MapType type) const {
  bool needed = false;
  ForEachMaterialEntry(m_maps, [&](MapType t, const CMaterialMap* map) {
    // The walk cannot stop early, so the flag carries a hit through the remaining maps.
    needed = needed || ((type == CMaterialMap::MAP_NONE || t == type) && map->GetProjection() > 1);
  });
  return needed;
}

void C3DMaterial::Serialize(CXArchive& ar) {
  C3DKeyframable::Serialize(ar);
  if (ar.IsStoring()) {
    ar << m_flags;
    // Cleared only after the write: the record still carries the change bits, and saving therefore
    // alters the material in memory.
    m_flags &= ~kMaterialChangeBits;
    ar << m_name;
    for (CMaterialMap::MapType type : kStoredMaps) {
      CMaterialMap* map = GetMaterialMap(type);
      // Tells the reader whether a map record follows. With just a diffuse map the five words are
      // 0, 1, 0, 0, 0, and the record comes after the 1.
      ar << int32_t(map ? 1 : 0);
      if (map) map->Serialize(ar);
    }
    ar << m_vcChannel << m_id;
    // A copy, so that the keys added for the archive do not stay in the bag in memory.
    CCustomData bag = m_customData;
    // Viewer mode is not written, because a missing key reads back as 0, which is that mode.
    if (m_faceMode != FACE_MODE_VIEWER) bag.SetUInt(kFaceModeKey, unsigned(m_faceMode));
    // The record has no place for the normal map: it travels in the bag,
    // whole as a map record ('MAPD') beside the short fields that readers
    // of the short form take.
    if (CMaterialMap* normal = GetNormalMaps()) {
      CCustomData nested;
      nested.SetString(FCC("PATH"), normal->GetFileName());
      nested.SetUInt(FCC("PROJ"), unsigned(normal->GetProjection()));
      nested.SetUInt(FCC("CHFR"), normal->GetChannelID(true));
      nested.SetUInt(FCC("CHBK"), normal->GetChannelID(false));
      const std::vector<unsigned char> record = StoreMapRecord(*normal, ar);
      nested.SetBinary(kNormalMapRecordKey, record.data(), unsigned(record.size()));
      bag.SetCustomData(kNormalMapKey, nested);
    }
    bag.Serialize(ar);
    return;
  }
  // A material that is read into again would otherwise keep old maps whose types are absent from
  // the record.
  DeleteMaps();
  ar >> m_flags >> m_name;
  for (CMaterialMap::MapType type : kStoredMaps) {
    int32_t present = 0;
    ar >> present;
    if (!present) continue;
    auto* map = new CMaterialMap(this);
    try {
      map->Serialize(ar);
    } catch (...) {
      // The map is not yet in m_maps, so nobody else would free it when the read fails.
      delete map;
      throw;
    }
    StoreMap(type, map);
  }
  ar >> m_vcChannel >> m_id;
  m_customData.Serialize(ar);
  unsigned int mode = 0;
  m_customData.GetUInt(kFaceModeKey, mode, 0);
  // A stored mode above 2, say 7, falls back to viewer mode.
  m_faceMode = mode <= FACE_MODE_DOUBLE ? _faceModeEnum(mode) : FACE_MODE_VIEWER;
  // The value now lives in its field. Left in the bag, the key would be written again after a
  // switch to viewer mode, since storing does not overwrite it then. The normal map's key is
  // removed below for the same reason.
  m_customData.RemoveCustom(kFaceModeKey);
  CCustomData nested;
  if (m_customData.GetCustomData(kNormalMapKey, nested)) {
    if (CMaterialMap* whole = LoadMapRecord(this, nested, ar)) {
      StoreMap(CMaterialMap::MAP_NORMAL, whole);
      m_customData.RemoveCustom(kNormalMapKey);
      return;
    }
    CXTString<wchar_t> path;
    unsigned int projection = 0, front = kNoMaterialID, back = kNoMaterialID;
    nested.GetString(FCC("PATH"), path);
    nested.GetUInt(FCC("PROJ"), projection, 0);
    nested.GetUInt(FCC("CHFR"), front, kNoMaterialID);
    nested.GetUInt(FCC("CHBK"), back, kNoMaterialID);
    if (CMaterialMap* map = CMaterialMap::Create(this, path, front, CMaterialMap::MAP_NORMAL,
                                                 CMaterialMap::MapProjection(projection))) {
      // Create takes only the front channel id, so the back one is set separately.
      map->SetChannelID(back, false);
      StoreMap(CMaterialMap::MAP_NORMAL, map);
    }
    m_customData.RemoveCustom(kNormalMapKey);
  }
}

// ---------------------------------------------------------------------------
// Table

CMaterials::~CMaterials() { RemoveAll(); }

void CMaterials::GetNext(unsigned int& pos, unsigned int& id, C3DMaterial*& material) const {
  m_byId.GetNext(pos, id, material);
}

// Looks the id up under the material's current name and colour. Called after a change, it would
// search under the new key and leave the id behind under the old one.
void CMaterials::RemoveFromIndexes(const C3DMaterial& m) {
  auto drop = [&](auto& index, const auto& key) {
    auto it = index.find(key);
    if (it == index.end()) return;
    it->second.Remove(m.m_id);
    // Emptied sets must go, because FreeName treats the mere presence of a name in the index as
    // taken.
    if (it->second.GetCount() == 0) index.erase(it);
  };
  drop(m_byName, m.m_name);
  drop(m_byColor, m.GetColor(0, C3DMaterial::kDiffuseColor).GetRGBA());
}

void CMaterials::AddToIndexes(const C3DMaterial& m) {
  m_byName[m.m_name].Insert(m.m_id);
  m_byColor[m.GetColor(0, C3DMaterial::kDiffuseColor).GetRGBA()].Insert(m.m_id);
}

CXTString<wchar_t> CMaterials::FreeName(const CXTString<wchar_t>& base) const {
  CXTString<wchar_t> name = base;
  for (int counter = 0; m_byName.count(name); ++counter) {
    CXTString<wchar_t> suffix;
    suffix.Format(L"%d", counter);
    // The number is added to base, not to the previous attempt: with "Wood" and "Wood0" taken the
    // result is "Wood1".
    name = base + suffix;
  }
  return name;
}

CXTString<wchar_t> CMaterials::DefaultName() { return LoadResourceString(9479, L"Default Material"); }

// Takes ownership of the material and files it under its id. A different material held there is
// removed from the indexes while its name and colour can still be read, and is then deleted.
void CMaterials::Insert(C3DMaterial* material) {
  material->m_table = this;
  if (C3DMaterial** held = m_byId.Find(material->m_id)) {
    if (*held != material) {
      RemoveFromIndexes(**held);
      delete *held;
    }
    *held = material;
  } else {
    m_byId.Insert(material->m_id, material);
  }
  // Comes last because the index sets hold ids, not pointers: if the replaced material had the
  // same id and name, removing it after this step would drop the new entry.
  AddToIndexes(*material);
}

C3DMaterial* CMaterials::CreateNewMaterial(unsigned int& id) {
  if (!m_scene) return nullptr;
  auto* material = new C3DMaterial;
  // The id goes in as a wish and comes back as the one granted.
  id = material->SetMaterialID(m_scene->GetGuidMgr(), id);
  if (id == 0) material->m_name = DefaultName();
  material->m_name = FreeName(material->m_name);
  Insert(material);
  return material;
}

// With id 0 this may insert into m_byId, so it must not be called from inside a ForEach over the
// table.
C3DMaterial* CMaterials::FindByID(unsigned int id) {
  if (C3DMaterial* found = Lookup(id)) return found;
  if (id != 0) return nullptr;
  SetDefaultMaterial(C3DMaterial());
  return Lookup(0);
}

// If several materials share the name, the first in the set's own order is returned.
C3DMaterial* CMaterials::FindByName(const CXTString<wchar_t>& name) const {
  const auto it = m_byName.find(name);
  if (it == m_byName.end()) return nullptr;
  const unsigned int pos = it->second.GetFirst();
  if (pos == kHashEndPosition) return nullptr;
  unsigned int p = pos;
  const unsigned int id = it->second.GetNext(p);
  return Lookup(id);
}

// The index narrows the candidates to those with the same name or diffuse colour, and
// HasSameParameters then decides. Given a material that is itself in the table, the result may be
// that same material.
C3DMaterial* CMaterials::Find(const C3DMaterial& material, bool byName) const {
  const IdSet* set = nullptr;
  if (byName) {
    const auto it = m_byName.find(material.GetName());
    if (it != m_byName.end()) set = &it->second;
  } else {
    const auto it = m_byColor.find(material.GetColor(0, C3DMaterial::kDiffuseColor).GetRGBA());
    if (it != m_byColor.end()) set = &it->second;
  }
  if (!set) return nullptr;
  for (unsigned int p = set->GetFirst(); p != kHashEndPosition;) {
    C3DMaterial* candidate = Lookup(set->GetNext(p));
    if (candidate && candidate->HasSameParameters(material)) return candidate;
  }
  return nullptr;
}

// Returns the matches of this call, not the size of ids. If clear is false and ids holds 3
// entries, one of them among 2 matches, the result is 2 and the set ends with 4.
int CMaterials::FilterByText(const CXTString<wchar_t>& pattern, bool flag, IdSet& ids, bool clear) const {
  if (clear && ids.GetCount()) ids.Clear();
  CXStringMatch matcher;
  int count = 0;
  ForEach([&](unsigned int id, const C3DMaterial* material) {
    if (matcher.Match(pattern, material->GetName(), CXStringMatch::kExpression, flag)) {
      ids.Insert(id);
      ++count;
    }
  });
  return count;
}

// An existing default material is overwritten in place, so pointers to it stay valid, and it takes
// over the name of the source. A newly made one gets the default name instead.
void CMaterials::SetDefaultMaterial(const C3DMaterial& material) {
  if (C3DMaterial* present = Lookup(0)) {
    *present = material;
    return;
  }
  auto* copy = new C3DMaterial;
  *copy = material;
  // The assignment leaves the id alone but copies the name, so both are set after it and before
  // Insert indexes them.
  copy->m_id = 0;
  copy->m_name = DefaultName();
  Insert(copy);
}

bool CMaterials::RemoveMaterial(unsigned int id) {
  C3DMaterial* material = Lookup(id);
  if (!material) return false;
  if (m_scene) m_scene->GetGuidMgr().ReleaseGuid32(id);
  // Needs the living object, whose name and colour are the index keys, so the deletion comes last.
  RemoveFromIndexes(*material);
  m_byId.Remove(id);
  delete material;
  return true;
}

// Clears the indexes as a whole instead of removing each material from them. It also runs from the
// destructor and releases ids through m_scene, so a scene that is set must still be alive then.
void CMaterials::RemoveAll() {
  ForEach([&](unsigned int id, C3DMaterial* material) {
    if (m_scene) m_scene->GetGuidMgr().ReleaseGuid32(id);
    delete material;
  });
  m_byId.Free();
  m_byColor.clear();
  m_byName.clear();
}

// Flag 0x2 empties this table first, 0x1 skips ids already present, and 0x4 limits the copy to the
// entries of ids; with 0x4 and null ids nothing is copied. The source has to be another table, as
// creating materials inserts into m_byId during the walk.
void CMaterials::CopyMaterials(const CMaterials& source, unsigned int flags, const C3DScene*,
                               const CHashMap<unsigned int, unsigned int, unsigned int>* ids) {
  // Emptying the table deletes what it held: no material is left unowned.
  if (flags & 0x2) RemoveAll();
  if ((flags & 0x4) && !ids) return;
  source.ForEach([&](unsigned int id, const C3DMaterial* material) {
    if ((flags & 0x4) && !ids->IsFound(id)) return;
    if ((flags & 0x1) && m_byId.IsFound(id)) return;
    unsigned int wanted = id;
    // The assignment replaces the free name just generated by the source's name, so names may
    // repeat afterwards, while the granted id stays.
    if (C3DMaterial* copy = CreateNewMaterial(wanted)) *copy = *material;
  });
}

// For a single id the answer is 1 or 0, and 0 if the id is unknown; for 0xFFFFFFFF it is the
// number of materials that need it.
int CMaterials::IsGenerateUVWNeeded(unsigned int id, CMaterialMap::MapType type) const {
  if (id != kNoMaterialID) {
    const C3DMaterial* material = Lookup(id);
    return material && material->IsGenerateUVWNeeded(type) ? 1 : 0;
  }
  int count = 0;
  ForEach([&](unsigned int, const C3DMaterial* material) {
    if (material->IsGenerateUVWNeeded(CMaterialMap::MAP_NONE)) ++count;
  });
  return count;
}

int CMaterials::CreateMissingUVWBackChannels(const CGeomInfo* info, unsigned int id, CMaterialMap::MapType type,
                                             unsigned int properties) {
  if (id != kNoMaterialID) {
    C3DMaterial* material = Lookup(id);
    return material ? material->CreateMissingUVWBackChannels(info, type, properties) : 0;
  }
  int count = 0;
  ForEach([&](unsigned int, C3DMaterial* material) {
    count += material->CreateMissingUVWBackChannels(info, type, properties);
  });
  return count;
}

void CMaterials::AdjustPaths(const CXTString<wchar_t>& folder, bool relative) {
  ForEach([&](unsigned int, C3DMaterial* material) { material->AdjustPaths(folder, relative); });
}

void CMaterials::Serialize(CXArchive& ar) {
  CXObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar << 1u;
    ar.WriteCount(m_byId.GetCount());
    ForEach([&](unsigned int, C3DMaterial* material) { ar.WriteObject(material); });
    return;
  }
  // Scenes up to version 2 have no version word here; reading one would consume the start of the
  // count.
  if (GetSceneArchiveVersion(ar) > 2) {
    unsigned int version;
    ar >> version;
  }
  const unsigned long long count = ar.ReadCount();
  for (unsigned long long i = 0; i < count; ++i) {
    CXObject* object = ar.ReadObject(C3DMaterial::GetThisRuntimeClassDescriptor());
    auto* material = dynamic_cast<C3DMaterial*>(object);
    // Covers a null object as well as one of another class; deleting null does nothing.
    if (!material) {
      delete object;
      XThrowException<CXArchiveException>(CXArchiveException::badClass);
    }
    // A record that names a material it already gave (a back-reference)
    // would hand the table one object twice.
    ForEach([&](unsigned int, const C3DMaterial* held) {
      if (held == material) XThrowException<CXArchiveException>(CXArchiveException::badIndex);
    });
    if (m_scene) {
      unsigned int wanted = material->m_id;
      // The id granted by the manager replaces the stored one before the material is filed under
      // it.
      material->m_id = m_scene->GetGuidMgr().GetNewGuid32(wanted, kMaterialGuidClass);
    }
    // The material already in the table wins and the one just read is dropped; Insert would do the
    // opposite and delete the held one.
    if (m_byId.IsFound(material->m_id)) {
      delete material;
      continue;
    }
    Insert(material);
  }
}
