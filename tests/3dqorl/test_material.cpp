// Materials and the material table: defaults and clamps, colours with
// factors, indexes, default material, copies, and the stored records.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "geometry_test_support.h"
#include "keyframe_test_support.h"

using geomtest::Bytes;

namespace {

// Appends a wide string: the marker FF FE FF, one length byte, then two bytes per character, low
// byte first. "ab" becomes FF FE FF 02 61 00 62 00, and an empty string ends after the length 00.
// The single length byte limits this to strings shorter than 255 characters, and the zero high
// byte to characters that fit in one byte.
void PutWide(Bytes& b, const char* s) {
  b.insert(b.end(), {0xFF, 0xFE, 0xFF, uint8_t(std::strlen(s))});
  for (; *s; ++s) b.push_back(uint8_t(*s)), b.push_back(0);
}

}  // namespace

TEST(Material, DefaultsAndClamps) {
  C3DMaterial m;
  // No key has been set, so the getters answer with the defaults for time 5 as for other times.
  // The false asks for the colour without its factors.
  EXPECT_EQ(m.GetAmbientColor(5, false), CRGBColor(30, 30, 30, 255));
  EXPECT_EQ(m.GetDiffuseColor(5, false), CRGBColor(192, 192, 192, 255));
  EXPECT_EQ(m.GetSpecularFactor(5), 0.6f);
  EXPECT_EQ(m.GetRefractionFactor(5), 1.0f);
  EXPECT_EQ(m.GetSmoothAngle(5), C3DScene::kDefaultSmoothAngle);  // inherited
  // Only a material table gives out ids, and this material is in none.
  EXPECT_EQ(m.GetMaterialID(), kNoMaterialID);
  // Pointers to setter and getter let one loop run all the pairs.
  struct Case {
    void (C3DMaterial::*set)(int, float);
    float (C3DMaterial::*get)(int) const;
    float in, stored;
  } cases[] = {
      {&C3DMaterial::SetSpecularFactor, &C3DMaterial::GetSpecularFactor, 1.5f, 1.0f},
      {&C3DMaterial::SetRefractionFactor, &C3DMaterial::GetRefractionFactor, 0.5f, 1.0f},
      {&C3DMaterial::SetRefractionFactor, &C3DMaterial::GetRefractionFactor, 20.0f, 10.0f},
      {&C3DMaterial::SetTransparencyFactor, &C3DMaterial::GetTransparencyFactor, -1.0f, 0.0f},
      {&C3DMaterial::SetSmoothAngle, &C3DMaterial::GetSmoothAngle, 4.0f, 3.1415927f},
      {&C3DMaterial::SetSmoothAngle, &C3DMaterial::GetSmoothAngle, -0.5f, 0.0f},
  };
  // One material serves all rows, each of which replaces the value at time 0. The limits shown are
  // at most 1 for the specular factor, 1 to 10 for refraction, at least 0 for transparency and 0
  // to pi for the smooth angle.
  for (const Case& c : cases) {
    (m.*c.set)(0, c.in);
    EXPECT_EQ((m.*c.get)(0), c.stored) << c.in;
  }
  // Exactly -1 is not clamped like the -0.5 above: it brings back the scene's default angle.
  m.SetSmoothAngle(0, -1);
  EXPECT_EQ(m.GetSmoothAngle(0), C3DScene::kDefaultSmoothAngle);
}

TEST(Material, ColoursWithFactors) {
  C3DMaterial m;
  m.SetDiffuseColor(0, CRGBColor(200, 100, 50, 255));
  m.SetDiffuseFactor(0, 0.5f);
  m.SetTransparencyFactor(0, 0.5f);
  // The colour channels are multiplied by the factor 0.5. Alpha follows the transparency instead:
  // 255 * (1 - 0.5) = 127.5, cut to 127.
  EXPECT_EQ(m.GetDiffuseColor(0, true), CRGBColor(100, 50, 25, 127));
  float f[4];
  m.FloatGetDiffuseColor(0, f);
  // The float version applies the factors without passing through bytes, so nothing is cut off
  // here.
  EXPECT_FLOAT_EQ(f[0], 200 / 255.0f * 0.5f);
  EXPECT_FLOAT_EQ(f[3], 0.5f);
  EXPECT_TRUE(m.IsTransparent(0));
  C3DMaterial alpha;
  // No transparency factor is set here; an alpha one step below 255 is enough to count as
  // transparent.
  alpha.SetDiffuseColor(0, CRGBColor(1, 2, 3, 254));
  EXPECT_TRUE(alpha.IsTransparent(0));
  EXPECT_FALSE(C3DMaterial().IsTransparent(0));
}

TEST(MaterialTable, DefaultMaterialAndFreeNames) {
  C3DScene scene;
  CMaterials& table = scene.GetMaterials();
  EXPECT_EQ(table.FindByID(3), nullptr);
  // Looking up id 0 creates the default material when the table has none, so this search can
  // change the table. The lookup of 3 above merely fails.
  C3DMaterial* def = table.FindByID(0);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetName(), CXTString<wchar_t>(L"Default material"));
  EXPECT_EQ(def->GetMaterialID(), 0u);
  // A second lookup must find the same object and not create another.
  EXPECT_EQ(table.FindByID(0), def);
  // The first new material takes the empty name; once that is in use, the names continue with
  // numbers from 0.
  const wchar_t* expected[] = {L"", L"0", L"1"};
  for (const wchar_t* name : expected) {
    C3DMaterial* m = table.CreateNewMaterial();
    EXPECT_EQ(m->GetName(), CXTString<wchar_t>(name));
    // Ids the table chooses itself start at 256, which keeps them clear of the default material's
    // 0.
    EXPECT_GE(m->GetMaterialID(), 256u);
  }
  // The default material made by the lookup counts too: 1 + 3 = 4.
  EXPECT_EQ(table.GetCount(), 4u);
  CMaterials orphan;
  EXPECT_EQ(orphan.CreateNewMaterial(), nullptr);  // no scene
}

TEST(MaterialTable, IndexesFollowNamesAndColours) {
  C3DScene scene;
  CMaterials& table = scene.GetMaterials();
  C3DMaterial* m = table.CreateNewMaterial();
  // The material is already in the table, so a change of name has to reach the table's index,
  // where it was entered under the empty name.
  m->SetName(L"wood");
  EXPECT_EQ(table.FindByName(L"wood"), m);
  EXPECT_EQ(table.FindByName(L""), nullptr);
  m->SetDiffuseColor(0, CRGBColor(10, 20, 30, 255));
  C3DMaterial probe;
  probe.SetDiffuseColor(0, CRGBColor(10, 20, 30, 255));
  // The probe has neither name nor id, so the match rests on the parameters alone.
  EXPECT_EQ(table.Find(probe, false), m);
  probe.SetDiffuseColor(0, CRGBColor(10, 20, 31, 255));
  // One step in the blue channel is enough to end the match.
  EXPECT_EQ(table.Find(probe, false), nullptr);
  m->SetName(L"oak");
  EXPECT_EQ(table.FindByName(L"wood"), nullptr);
  EXPECT_EQ(table.FindByName(L"oak"), m);
  CMaterials::IdSet ids;
  // The text only has to be part of the name: "oa" finds "oak", and the number of matches is
  // returned.
  EXPECT_EQ(table.FilterByText(L"oa", false, ids, true), 1);
  EXPECT_TRUE(table.RemoveMaterial(m->GetMaterialID()));
  // The name must leave the index together with the material, or a later search would return a
  // pointer to something no longer in the table.
  EXPECT_EQ(table.FindByName(L"oak"), nullptr);
  EXPECT_FALSE(table.RemoveMaterial(12345));
}

TEST(MaterialTable, CopyMaterialsKeepsIdsAndSkipsPresentOnes) {
  C3DScene from, to;
  // CreateNewMaterial takes the wanted id by reference, so it needs a variable and not a constant.
  unsigned int id = 300;
  C3DMaterial* source = from.GetMaterials().CreateNewMaterial(id);
  source->SetName(L"stone");
  source->SetBumpFactor(0, 0.25f);
  unsigned int other = 301;
  from.GetMaterials().CreateNewMaterial(other)->SetName(L"brick");
  unsigned int present = 301;
  to.GetMaterials().CreateNewMaterial(present)->SetName(L"kept");
  // Id 300 is free in the target and is copied under the same number. Id 301 is taken there, so
  // "brick" is skipped and "kept" stays as it was: the id decides, not the name.
  to.GetMaterials().CopyMaterials(from.GetMaterials(), 0x1, &from, nullptr);
  ASSERT_NE(to.GetMaterials().FindByID(300), nullptr);
  EXPECT_EQ(to.GetMaterials().FindByID(300)->GetName(), CXTString<wchar_t>(L"stone"));
  EXPECT_EQ(to.GetMaterials().FindByID(300)->GetBumpFactor(0), 0.25f);
  EXPECT_EQ(to.GetMaterials().FindByID(301)->GetName(), CXTString<wchar_t>(L"kept"));
  // The source has to come out unchanged, since the material is copied and not moved.
  EXPECT_EQ(source->GetName(), CXTString<wchar_t>(L"stone"));
}

// A material with one key, change bits set, a name, a diffuse map and an id,
// written out by hand from the layout.
TEST(MaterialRecord, BytesOfAMaterial) {
  Bytes expected;
  geomtest::PutU32(expected, 1);  // keys: version, count
  geomtest::PutU32(expected, 1);
  geomtest::PutU32(expected, 0);  // time
  // The key's id appears twice: once in the list entry next to the time, and again inside the
  // key's own record.
  keytest::PutU64(expected, C3DMaterial::kDiffuseFactor);
  keytest::PutKeyBase(expected, C3DMaterial::kDiffuseFactor);
  geomtest::PutF32(expected, 0.5f);
  geomtest::PutU32(expected, 0x0502);  // flags, change bits included
  PutWide(expected, "ab");
  // Each map has a fixed place in the record, with a 0 standing for an absent one and a 1 coming
  // before the data of a present one.
  geomtest::PutU32(expected, 0);  // ambient
  geomtest::PutU32(expected, 1);  // diffuse map
  geomtest::PutU32(expected, 1);  // map keys: version, count
  geomtest::PutU32(expected, 0);
  geomtest::PutU32(expected, 1);  // map version
  PutWide(expected, "w");
  PutWide(expected, "");  // alpha file
  for (uint32_t v : {1u, 0u, 0u, 100u, 0u}) geomtest::PutU32(expected, v);  // type, projection, axis, front, flags
  // The map's bag: the back-face channel under 'BKID'.
  geomtest::PutFcc(expected, "CUS5");
  // The size counts the bytes after itself: five header words and the four words of the next line
  // make 9 * 4 = 36.
  for (uint32_t v : {36u, 1u, 1u, 4u, 0u, 0u}) geomtest::PutU32(expected, v);  // size, then the form's header
  for (uint32_t v : {0x424B4944u, 4u, 0x2042494Eu, 101u}) geomtest::PutU32(expected, v);  // 'BKID', 4, ' BIN', 101
  for (int i = 0; i < 3; ++i) geomtest::PutU32(expected, 0);  // specular, transparency, bump
  geomtest::PutU32(expected, 0xFFFFFFFF);                     // vertex-colour channel
  geomtest::PutU32(expected, 7);                              // id
  keytest::PutEmptyBag(expected);

  C3DScene scene;
  unsigned int id = 7;
  C3DMaterial* m = scene.GetMaterials().CreateNewMaterial(id);
  m->SetDiffuseFactor(0, 0.5f);
  m->SetName(L"ab");
  m->SetFlags(0x0502, true);
  // The map is made with front channel 100. The false then addresses the back side, giving it the
  // 101 that the record keeps in the bag.
  m->AddMaterialMap(L"w", 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW)->SetChannelID(101, false);
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { m->Serialize(ar); }), expected);
  EXPECT_EQ(m->GetFlags(), 0x0002u);  // cleared in memory once written

  C3DMaterial read;
  geomtest::Load(expected, [&](CXArchive& ar) { read.Serialize(ar); });
  // Loading takes the flags as they stand in the record, change bits included. This is why storing
  // the material again at the end gives the same bytes.
  EXPECT_EQ(read.GetFlags(), 0x0502u);
  // The id comes from the record, although this material belongs to no table.
  EXPECT_EQ(read.GetMaterialID(), 7u);
  EXPECT_EQ(read.GetDiffuseFactor(0), 0.5f);
  ASSERT_NE(read.GetDiffuseMaps(), nullptr);
  EXPECT_EQ(read.GetDiffuseMaps()->GetChannelID(false), 101u);
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { read.Serialize(ar); }), expected);
}

TEST(MaterialRecord, FaceModeAndEveryMapSurvive) {
  C3DMaterial m;
  m.SetFaceMode(C3DMaterial::FACE_MODE_DOUBLE);
  // Each map gets a channel derived from its type, 101 to 106, so two maps exchanged on the way
  // would be noticed.
  for (int type = 1; type <= 6; ++type)
    m.AddMaterialMap(L"map.png", 100 + type, CMaterialMap::MapType(type), CMaterialMap::PROJECTION_UVW);
  const Bytes bytes = geomtest::Store([&](CXArchive& ar) { m.Serialize(ar); });
  C3DMaterial read;
  geomtest::Load(bytes, [&](CXArchive& ar) { read.Serialize(ar); });
  EXPECT_EQ(read.GetFaceMode(), C3DMaterial::FACE_MODE_DOUBLE);
  // What the record stores for the face mode and the maps must not turn up afterwards among the
  // custom data.
  EXPECT_EQ(read.GetCustomData().GetIDCount(), 0u);  // the bag's own keys only
  for (int type = 1; type <= 6; ++type) {
    ASSERT_NE(read.GetMaterialMap(CMaterialMap::MapType(type)), nullptr) << type;
    EXPECT_EQ(read.GetMaterialMap(CMaterialMap::MapType(type))->GetChannelID(true), 100u + type);
  }
}

TEST(MaterialRecord, TableRoundTripAndTruncation) {
  C3DScene scene;
  unsigned int a = 0, b = 400;
  scene.GetMaterials().CreateNewMaterial(a);
  scene.GetMaterials().CreateNewMaterial(b)->SetName(L"x");
  const Bytes bytes = geomtest::Store([&](CXArchive& ar) { scene.GetMaterials().Serialize(ar); });
  C3DScene other;
  geomtest::Load(bytes, [&](CXArchive& ar) { other.GetMaterials().Serialize(ar); });
  EXPECT_EQ(other.GetMaterials().GetCount(), 2u);
  EXPECT_EQ(other.GetMaterials().FindByName(L"x")->GetMaterialID(), 400u);
  // The cuts fall inside the version word, in the middle of the table and one byte before its end.
  // Each is loaded into a new scene.
  for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
    C3DScene target;
    const Bytes part(bytes.begin(), bytes.begin() + cut);
    EXPECT_GE(geomtest::CauseOf([&] { geomtest::Load(part, [&](CXArchive& ar) { target.GetMaterials().Serialize(ar); }); }),
              0)
        << cut;
  }
}

// The table is walked and written in the slot order of its hash map by id:
// an id's home slot is id x 16 mod the table size (23, then 97 after the
// eleventh insertion).
TEST(MaterialTable, WalkFollowsTheSlotsOfTheMapById) {
  // For 300 the slot is 4800 mod 23 = 16 and for 301 it is 4816 mod 23 = 9, so 301 comes first.
  // With twelve ids the size is 97: id 1 has slot 16, while id 7 has 112 mod 97 = 15 and moves in
  // front of it.
  struct Case {
    std::vector<unsigned int> ids;
    std::vector<unsigned int> walk;
  } cases[] = {
      {{300, 301}, {301, 300}},
      {{0, 1, 2}, {0, 2, 1}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6}},
  };
  for (const Case& c : cases) {
    C3DScene scene;
    for (unsigned int id : c.ids) {
      unsigned int wanted = id;
      ASSERT_NE(scene.GetMaterials().CreateNewMaterial(wanted), nullptr);
      // The requested id has to be granted as it is, 0 included, or the expected slots would not
      // apply.
      ASSERT_EQ(wanted, id);
    }
    std::vector<unsigned int> walk;
    // GetNext returns the entry at pos and moves pos on, so the loop has no step of its own. It
    // ends at kNoMaterialID, which GetFirst must also give for an empty table if the loop is not
    // to run.
    for (unsigned int pos = scene.GetMaterials().GetFirst(); pos != kNoMaterialID;) {
      unsigned int id = 0;
      C3DMaterial* material = nullptr;
      scene.GetMaterials().GetNext(pos, id, material);
      EXPECT_EQ(material->GetMaterialID(), id);
      walk.push_back(id);
    }
    EXPECT_EQ(walk, c.walk) << c.ids.size();
  }
}

// Two materials of ids 300 and 301, written out by hand from the layout:
// 301 comes first.
TEST(MaterialRecord, BytesOfATableInSlotOrder) {
  // A material with no keys, maps or flags, laid out in the same order as in BytesOfAMaterial.
  auto putMaterial = [](Bytes& b, const char* name, uint32_t id) {
    geomtest::PutU32(b, 1);  // keys: version, count
    geomtest::PutU32(b, 0);
    geomtest::PutU32(b, 0);  // flags
    PutWide(b, name);
    for (int map = 0; map < 5; ++map) geomtest::PutU32(b, 0);  // no maps
    geomtest::PutU32(b, 0xFFFFFFFF);                           // vertex-colour channel
    geomtest::PutU32(b, id);
    keytest::PutEmptyBag(b);
  };
  Bytes expected;
  geomtest::PutU32(expected, 1);  // version
  geomtest::PutU16(expected, 2);  // count
  // The first object brings the name of its class along. The class becomes entry 1 of the archive,
  // and the second object refers to it by that number instead of repeating the name.
  geomtest::PutNewClass(expected, "C3DMaterial");
  putMaterial(expected, "b", 301);
  geomtest::PutClassRef(expected, 1);
  putMaterial(expected, "a", 300);

  C3DScene scene;
  unsigned int a = 300, b = 301;
  // The materials are created in the order 300, 301, so the fixture can only match if the slots
  // decide and not the order of creation.
  scene.GetMaterials().CreateNewMaterial(a)->SetName(L"a");
  scene.GetMaterials().CreateNewMaterial(b)->SetName(L"b");
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { scene.GetMaterials().Serialize(ar); }), expected);

  C3DScene read;
  geomtest::Load(expected, [&](CXArchive& ar) { read.GetMaterials().Serialize(ar); });
  ASSERT_EQ(read.GetMaterials().GetCount(), 2u);
  EXPECT_EQ(read.GetMaterials().FindByID(300)->GetName(), CXTString<wchar_t>(L"a"));
  // Reading inserted 301 before 300, the reverse of the first scene, and the bytes are still the
  // same.
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { read.GetMaterials().Serialize(ar); }), expected);
}

// The maps by type are walked in the slot order of their hash map: type x
// 16 mod 23 puts specular (3) in slot 2, ambient (2) in 9, diffuse (1) in
// 16.
TEST(Material, MapsAreWalkedInSlotOrder) {
  C3DMaterial m;
  // The maps are added as types 1, 2, 3 and must come out as 3, 2, 1.
  for (auto type : {CMaterialMap::MAP_DIFFUSE, CMaterialMap::MAP_AMBIENT, CMaterialMap::MAP_SPECULAR})
    ASSERT_NE(m.AddMaterialMap(L"m.png", 100, type, CMaterialMap::PROJECTION_UVW), nullptr);
  std::vector<CMaterialMap::MapType> walk;
  for (unsigned int pos = m.GetFirstMap(); pos != kNoMaterialID;) {
    CMaterialMap::MapType type = CMaterialMap::MAP_NONE;
    const CMaterialMap* map = m.GetNextMap(pos, type);
    ASSERT_NE(map, nullptr);
    // The type filled in by GetNextMap has to lead back to the same map.
    EXPECT_EQ(map, m.GetMaterialMap(type));
    walk.push_back(type);
  }
  EXPECT_EQ(walk, (std::vector<CMaterialMap::MapType>{CMaterialMap::MAP_SPECULAR, CMaterialMap::MAP_AMBIENT,
                                                      CMaterialMap::MAP_DIFFUSE}));
  C3DMaterial copy;
  // Assignment must bring the maps along with the other parameters; the count below confirms all
  // three.
  copy = m;
  EXPECT_TRUE(copy.HasSameParameters(m));
  EXPECT_EQ(copy.GetMapCount(), 3u);
}

TEST(Material, ChannelsOnAnObject) {
  auto* object = new C3DObject;
  object->Init(3, 1, 3, 1, 3, 100);
  const unsigned int uv = object->GetChannelByIndex(0, CHANNEL_UVW, true)->GetChannelID();
  CGeomInfo info(nullptr, object);
  C3DMaterial m;
  m.AddMaterialMap(L"w.jpg", kFirstUVWChannelID, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW)
      ->SetChannelID(uv + 50, false);
  // kFirstUVWChannelID is a placeholder, resolved here to the actual id of the object's first UVW
  // channel.
  EXPECT_EQ(m.GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, true), uv);  // the first channel
  // While MATERIAL_BACK_CHANNELS is off, the back id comes back as it was set, although the object
  // has no such channel yet.
  EXPECT_EQ(m.GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, false), uv + 50);
  // There is no bump map, so there is no channel to name.
  EXPECT_EQ(m.GetUVWChannelID(&info, CMaterialMap::MAP_BUMP, true), kNoMaterialID);
  // Without an object there is nothing to resolve the placeholder against, so it is returned as it
  // is.
  EXPECT_EQ(m.GetUVWChannelID(nullptr, CMaterialMap::MAP_DIFFUSE, true), kFirstUVWChannelID);
  // With separate back channels, a missing one falls back to the front.
  m.SetFlag(MATERIAL_BACK_CHANNELS, true);
  EXPECT_EQ(m.GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, false), uv);
  CHashTable<unsigned int> ids;
  EXPECT_EQ(m.GetRequiredUVWChannelID(&info, ids, CMaterialMap::MAP_NONE, true), 1u);
  // The missing back channel is made as a copy of the front one.
  EXPECT_EQ(m.CreateMissingUVWBackChannels(&info, CMaterialMap::MAP_NONE, 0), 1);
  // The new channel is added to the object itself under the id the map asks for, so the lookup
  // below no longer falls back to the front.
  ASSERT_NE(object->GetChannels()->GetChannelByID(uv + 50, CHANNEL_UVW), nullptr);
  EXPECT_EQ(m.GetUVWChannelID(&info, CMaterialMap::MAP_DIFFUSE, false), uv + 50);
  // Nothing is missing any more, so a repeated call makes 0 channels.
  EXPECT_EQ(m.CreateMissingUVWBackChannels(&info, CMaterialMap::MAP_NONE, 0), 0);
  float factor = 0;
  m.SetVertexColor(0, kFirstUVWChannelID, 2.0f);
  // The placeholder is resolved for vertex colours too, and the factor of 2 comes back limited to
  // 1.
  EXPECT_EQ(m.GetVCChannelID(&info, 0, factor), uv);
  EXPECT_EQ(factor, 1.0f);
  unsigned int pos = m.GetFirstMap();
  CMaterialMap::MapType type;
  EXPECT_NE(m.GetNextMap(pos, type), nullptr);
  EXPECT_EQ(type, CMaterialMap::MAP_DIFFUSE);
  // After the only map the position is already the end marker, so a walk stops without another
  // call.
  EXPECT_EQ(pos, kNoMaterialID);
  DeleteMe(object);
}
