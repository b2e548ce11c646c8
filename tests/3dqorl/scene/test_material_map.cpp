// Texture maps: stored names and their search on a folder tree, images read
// through the 2D driver (with alpha files and the no-alpha flag), the
// process-wide cache, the transform keys and the map record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "../geometry_test_support.h"
#include "../keyframe_test_support.h"
#include "qorltools/runtime/string_utils.h"

// Readable failures.
inline void PrintTo(const CXTString<wchar_t>& text, std::ostream* os) {
  // The converter is a named local because it holds the narrow text that the stream reads on the
  // next line. GoogleTest finds this overload through the argument's type, so it has to sit beside
  // that type in the global namespace, not in the unnamed one below.
  const XCW2A utf8(text, xEncodingUtf8);
  *os << '"' << static_cast<const char*>(utf8) << '"';
}

namespace {

using String = CXTString<wchar_t>;
using geomtest::Bytes;

// Takes UTF-8, so a folder name from mkdtemp and a literal suffix can be joined as std::string
// first and widened once. The converter lives until the returned String has been built from its
// buffer.
String Wide(const std::string& text) {
  const XCA2W wide(text.c_str(), xEncodingUtf8);
  return String(static_cast<const wchar_t*>(wide));
}

// A binary PPM (RGB) or PAM with alpha (RGBA), one colour everywhere.
void WriteImage(const std::string& path, int size, bool alpha) {
  // Makes the missing parent folders, which lets a test write to a new place such as
  // "library/maps" in one call. WriteGrey does not do this.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  if (alpha)
    out << "P7\nWIDTH " << size << "\nHEIGHT " << size << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  else
    out << "P6\n" << size << " " << size << "\n255\n";
  // The body has to match the header: size 4 gives 16 pixels, so 48 bytes for P6 and 64 for P7
  // with its DEPTH of 4.
  for (int i = 0; i < size * size; ++i) {
    out.put(char(200)).put(char(100)).put(char(50));
    if (alpha) out.put(char(128));
  }
}

// A grey PGM.
void WriteGrey(const std::string& path, int size) {
  // An ofstream creates no folders, so the target folder must exist already, from SetUp or from an
  // earlier WriteImage into it.
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << size << " " << size << "\n255\n";
  for (int i = 0; i < size * size; ++i) out.put(char(64));
}

// Gives each test a temporary folder of its own with a scene placed in "scenes/s" and one material
// in that scene. The scene file itself is never written: only its name matters, as the folder that
// map names are relative to. The image cache is shared by the whole process, so TearDown empties
// it to keep the counts in the next test exact.
class MaterialMapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CMagickParser::InitMagick();
    // A function-local static runs its initialiser once per process, so the file types are
    // registered a single time even if the suite is set up again, for example under
    // --gtest_repeat.
    static const bool registered = [] {
      CMagickParser::RegisterFiles();
      return true;
    }();
    (void)registered;
  }
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the name has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/texmapXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    m_dir = name;
    std::filesystem::create_directories(m_dir + "/scenes/s");
    m_scene = C3DScene::Create();
    // The name is set before any map is added, because a map's name is stored relative to the
    // folder of its scene.
    m_scene->SetFilename(CFileNameSpec(Wide(m_dir + "/scenes/s/a.tsc1"), 0));
    unsigned int id = 1;
    m_material = m_scene->GetMaterials().CreateNewMaterial(id);
  }
  // The scene goes first so that its maps let go of their bitmaps while the cache still exists.
  // The folder is removed with the error_code overload, so a failed removal does not throw out of
  // the tear-down.
  void TearDown() override {
    m_scene->Delete();
    CMaterialMapCache::Delete();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // Front channel 100, diffuse and UVW are just a common starting point. Tests that depend on the
  // type, channel or projection set their own.
  CMaterialMap* Map(const String& name) {
    return m_material->AddMaterialMap(name, 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  }

  // Holds no trailing slash; each path in the tests is built by appending "/...".
  std::string m_dir;
  C3DScene* m_scene = nullptr;
  C3DMaterial* m_material = nullptr;
};

}  // namespace

TEST(MaterialMap, NamesAreStoredWithBackslashesOutsideAnyScene) {
  C3DMaterial material;
  CMaterialMap* map =
      material.AddMaterialMap(L"maps/wood/oak.png", 7, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_PLANAR);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetFileName(), L"maps\\wood\\oak.png");
  EXPECT_EQ(map->GetChannelID(true), 7u);
  // 0xFFFFFFFF is the value for "no back channel", which a new map has until SetChannelID(...,
  // false) is called.
  EXPECT_EQ(map->GetChannelID(false), 0xFFFFFFFFu);
  // The load state is 0 while no read has been tried, 1 after a successful read and 3 after a
  // failed one; the later tests check the other two.
  EXPECT_EQ(map->GetLoadState(), 0u);
  EXPECT_EQ(map->GetScene(), nullptr);
  // Nothing to find: the stored name comes back.
  EXPECT_EQ(map->GetBitmapPath(false, true), L"maps\\wood\\oak.png");
}

TEST(MaterialMap, MapNames) {
  // 0 and 7 lie just outside the named types 1 to 6 and check that an unknown type gives an empty
  // name.
  const struct {
    int type;
    const wchar_t* name;
  } cases[] = {{1, L"Diffuse"}, {2, L"Ambiant"}, {3, L"Specular"}, {4, L"Transparency"},
               {5, L"Bump"},    {6, L"Normal Map"}, {0, L""},     {7, L""}};
  for (const auto& c : cases) EXPECT_EQ(CMaterialMap::GetMapName(CMaterialMap::MapType(c.type)), c.name) << c.type;
}

TEST_F(MaterialMapTest, NamesBecomeRelativeToTheScenesFolder) {
  WriteImage(m_dir + "/scenes/s/tex/w.ppm", 4, false);
  CMaterialMap* map = Map(Wide(m_dir + "/scenes/s/tex/w.ppm"));
  EXPECT_EQ(map->GetFileName(), L"tex\\w.ppm");
  // The second argument chooses the form of the answer: true gives the absolute path, false the
  // path relative to the scene's folder, with forward slashes in contrast to the stored name.
  EXPECT_EQ(map->GetBitmapPath(false, true), Wide(m_dir + "/scenes/s/tex/w.ppm"));
  EXPECT_EQ(map->GetBitmapPath(false, false), L"tex/w.ppm");
  // A move of the scene keeps the map on the same file.
  std::filesystem::create_directories(m_dir + "/other");
  // Moving the scene rewrites the stored name: from "other" the same file is reached by going up
  // one folder and down through "scenes/s/tex".
  m_scene->SetFilename(CFileNameSpec(Wide(m_dir + "/other/b.tsc1"), 0));
  EXPECT_EQ(map->GetFileName(), L"..\\scenes\\s\\tex\\w.ppm");
  EXPECT_EQ(map->GetBitmapPath(false, true), Wide(m_dir + "/scenes/s/tex/w.ppm"));
}

TEST_F(MaterialMapTest, SearchOrder) {
  // A relative name not under the scene's folder: found by its file name in
  // a search path.
  WriteImage(m_dir + "/library/stone.ppm", 4, false);
  // A folder is accepted once and only if it exists: the same folder with a trailing slash counts
  // as a duplicate, and a missing one is refused.
  ASSERT_TRUE(m_scene->AddTexturePath(Wide(m_dir + "/library")));
  EXPECT_FALSE(m_scene->AddTexturePath(Wide(m_dir + "/library/")));
  EXPECT_FALSE(m_scene->AddTexturePath(Wide(m_dir + "/missing")));
  // No "maps" folder exists yet, so the search drops the folder part and finds "stone.ppm" in the
  // library.
  CMaterialMap* relative = Map(L"maps\\stone.ppm");
  EXPECT_EQ(relative->GetBitmapPath(false, true), Wide(m_dir + "/library/stone.ppm"));

  // An absolute name whose folder is gone: found in the scene's folder.
  WriteImage(m_dir + "/scenes/s/wood.ppm", 4, false);
  CMaterialMap* absolute =
      m_material->AddMaterialMap(L"\\gone\\folder\\wood.ppm", 1, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_UVW);
  EXPECT_EQ(absolute->GetBitmapPath(false, true), Wide(m_dir + "/scenes/s/wood.ppm"));
  EXPECT_EQ(absolute->GetBitmapPath(false, false), L"wood.ppm");

  // The parent of the scene's folder comes before the search paths, for
  // the file name alone too.
  WriteImage(m_dir + "/scenes/stone.ppm", 4, false);
  // The map itself has not changed since the first query, so each call must search the disk again.
  // The files are added from the weakest match to the strongest, and each one takes over from the
  // last; writing them in another order would hide which rule won.
  EXPECT_EQ(relative->GetBitmapPath(false, true), Wide(m_dir + "/scenes/stone.ppm"));
  // The name as it stands before its file name alone.
  WriteImage(m_dir + "/library/maps/stone.ppm", 4, false);
  EXPECT_EQ(relative->GetBitmapPath(false, true), Wide(m_dir + "/library/maps/stone.ppm"));
}

TEST_F(MaterialMapTest, ReadsOnceAndAgainOnlyOnRequest) {
  const std::string path = m_dir + "/scenes/s/late.ppm";
  // The map is asked before the file is written, so that the first read fails and the failure is
  // what gets remembered.
  CMaterialMap* map = Map(L"late.ppm");
  EXPECT_EQ(map->GetBitmap(0, false), nullptr);
  EXPECT_EQ(map->GetLoadState(), 3u);
  WriteImage(path, 8, false);
  // The failure stands until a reload is asked for.
  EXPECT_EQ(map->GetBitmap(0, false), nullptr);
  // The flag is a one-time request: the next GetBitmap reads the file again and clears it, as
  // checked below.
  map->SetFlag(CMaterialMap::MAP_RELOAD, true);
  Bitmap* bitmap = map->GetBitmap(0, false);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(map->IsFlagSet(CMaterialMap::MAP_RELOAD));
  EXPECT_EQ(map->GetLoadState(), 1u);
  EXPECT_EQ(bitmap->GetType(), BITMAP_RGB);
  EXPECT_EQ(bitmap->GetWidth(), 8);
  EXPECT_FALSE(map->HasAlpha());
  // A name naming another file releases the image.
  map->SetFileName(L"other.ppm");
  EXPECT_FALSE(map->HasBitmap());
  EXPECT_EQ(map->GetLoadState(), 0u);
}

TEST_F(MaterialMapTest, AnotherSizeReadsTheImageAgain) {
  WriteImage(m_dir + "/scenes/s/big.ppm", 128, false);
  CMaterialMap* map = Map(L"big.ppm");
  Bitmap* full = map->GetBitmap(0, false);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetWidth(), 128);
  // With true as second argument the 128-pixel image already held is good enough; with false the
  // size is binding, and the next call reads the file again.
  EXPECT_EQ(map->GetBitmap(64, true), full);  // any size will do
  Bitmap* small = map->GetBitmap(64, false);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(map->GetBitmapSize(), 64u);
  // The size is an upper limit for the image, so the test does not insist on exactly 64.
  EXPECT_LE(small->GetWidth(), 64);
  // The map was the only user of the full-size image, so "full" must not be used from here on.
  EXPECT_EQ(CMaterialMapCache::GetCount(), 1u);  // the full-size image left with its last user
}

// A movie as a texture: its first frame, read silently as every texture.
TEST_F(MaterialMapTest, AMovieTextureGivesItsFirstFrame) {
  CFrameBitmap frames;
  // The two frames differ only in their red value, which is how the check at the end tells the
  // first frame from the second.
  for (uint8_t shade : {200, 40}) {
    auto* frame = new CLayerBitmap();
    auto* layer = new rgbBitmap(8, 4);
    // 32 is the pixel count of the 8 by 4 layer.
    for (int i = 0; i < 32; ++i) layer->GetPixels()[i] = rgbPixel{shade, 0, 0};
    frame->AddLayer(layer);
    frames.Add(frame);
  }
  {
    // The inner block ends the life of the writer before the map opens the movie.
    C2DIo io(CFileNameSpec(Wide(m_dir + "/scenes/s/movie.avi"), 0),
             FILE_PARSER_SILENT | FILE_PARSER_IGNORE_PARAMETERS, nullptr);
    AviOptions options;
    // The size has to agree with the 8 by 4 frames. The options reach the driver through its
    // custom data, so they are written before PrepareSaving.
    options.width = 8, options.height = 4;
    options.Write(io.GetCustomData());
    ASSERT_EQ(io.PrepareSaving(frames, 2), IO_BITMAP_READY);
    ASSERT_TRUE(io.Save(frames, 0));
  }
  CMaterialMap* map = Map(L"movie.avi");
  Bitmap* first = map->GetBitmap(0, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetWidth(), 8);
  // This has to be an ASSERT: the static_cast below is only valid for an RGB bitmap.
  ASSERT_EQ(first->GetType(), BITMAP_RGB);
  EXPECT_EQ(static_cast<rgbBitmap*>(first)->GetPixels()[0].r, 200);
}

TEST_F(MaterialMapTest, AlphaComesFromTheImageOrTheAlphaFile) {
  WriteImage(m_dir + "/scenes/s/rgba.pam", 4, true);
  WriteImage(m_dir + "/scenes/s/rgb.ppm", 4, false);
  WriteGrey(m_dir + "/scenes/s/mask.pgm", 4);
  CMaterialMap* withAlpha = Map(L"rgba.pam");
  Bitmap* rgba = withAlpha->GetBitmap(0, false);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->GetBaseClass(), BITMAP_RGBA);
  EXPECT_TRUE(withAlpha->HasAlpha());

  CMaterialMap* noAlpha =
      m_material->AddMaterialMap(L"rgba.pam", 1, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_UVW);
  // The flag is set before the first read. The RGBA image of the same file is in use by the other
  // map at this point, yet this map must get an RGB one, so the two cannot share a bitmap.
  noAlpha->SetFlag(CMaterialMap::MAP_NO_ALPHA, true);
  Bitmap* rgb = noAlpha->GetBitmap(0, false);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->GetBaseClass(), BITMAP_RGB);

  CMaterialMap* masked =
      m_material->AddMaterialMap(L"rgb.ppm", 1, CMaterialMap::MAP_SPECULAR, CMaterialMap::PROJECTION_UVW);
  // The mask has the same 4 by 4 size as the RGB image, and joining the two turns RGB into RGBA.
  masked->SetAlphaFileName(L"mask.pgm");
  EXPECT_EQ(masked->GetAlphaFileName(), L"mask.pgm");
  Bitmap* combined = masked->GetBitmap(0, false);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(combined->GetBaseClass(), BITMAP_RGBA);
  EXPECT_EQ(combined->GetWidth(), 4);
  String file;
  // The combined bitmap carries the absolute path of its alpha file, although the map stores only
  // "mask.pgm".
  ASSERT_TRUE(combined->GetCustomData().GetString(CMaterialMap::kAlphaPathKey, file));
  EXPECT_EQ(file, Wide(m_dir + "/scenes/s/mask.pgm"));
}

TEST_F(MaterialMapTest, MapsOfTwoScenesShareOneBitmap) {
  WriteImage(m_dir + "/tex/w.ppm", 4, false);
  WriteGrey(m_dir + "/tex/m.pgm", 4);
  CMaterialMap* first = Map(Wide(m_dir + "/tex/w.ppm"));
  first->SetAlphaFileName(Wide(m_dir + "/tex/m.pgm"));
  C3DScene* other = C3DScene::Create();
  // The second map reaches the image through "elsewhere/..", and on POSIX systems such a path
  // opens only if that folder exists.
  std::filesystem::create_directories(m_dir + "/elsewhere");
  other->SetFilename(CFileNameSpec(Wide(m_dir + "/elsewhere/b.tsc1"), 0));
  C3DMaterial* material = other->GetMaterials().CreateNewMaterial();
  CMaterialMap* second =
      material->AddMaterialMap(L"../tex/w.ppm", 1, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  second->SetAlphaFileName(L"..\\tex\\m.pgm");

  Bitmap* a = first->GetBitmap(0, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(second->GetBitmap(0, false), a);
  EXPECT_EQ(CMaterialMapCache::GetCount(), 1u);
  // One reference belongs to the cache and one to each map. Deleting the other scene leaves 2;
  // when the first map lets go, only the cache's own is left and the entry is dropped, so "a" is
  // not valid after that.
  EXPECT_EQ(a->GetRefCount(), 3);
  other->Delete();  // one user gone: the bitmap stays for the other
  EXPECT_EQ(CMaterialMapCache::GetCount(), 1u);
  EXPECT_EQ(a->GetRefCount(), 2);
  first->SetFileName(L"none.ppm");  // the last user lets go
  EXPECT_EQ(CMaterialMapCache::GetCount(), 0u);
}

TEST_F(MaterialMapTest, CacheKeysIgnoreLetterCase) {
  WriteImage(m_dir + "/scenes/s/w.ppm", 4, false);
  // The caller owns a reference to the returned bitmap and has to give it back through
  // UnloadBitmap.
  Bitmap* bitmap = CMaterialMap::LoadBitmapW(m_scene, L"w.ppm");
  ASSERT_NE(bitmap, nullptr);
  // The temporary map let go: the caller's reference and the cache's.
  EXPECT_EQ(bitmap->GetRefCount(), 2);
  // No file has this upper-case name on a case-sensitive file system, so a hit can only come from
  // comparing the cache's key text.
  const String upper = Wide(m_dir + "/SCENES/S/W.PPM");
  Bitmap* found = CMaterialMapCache::Find(upper, L"", CMaterialMap::kAnySize);
  EXPECT_EQ(found, bitmap);
  // Find added a reference, taking the count from 2 to 3, so two unloads are needed. UnloadBitmap
  // returns true only when the last user has gone and the image leaves the cache: false here, true
  // on the next line.
  EXPECT_FALSE(CMaterialMap::UnloadBitmap(found));
  EXPECT_TRUE(CMaterialMap::UnloadBitmap(bitmap));
  EXPECT_EQ(CMaterialMapCache::GetCount(), 0u);
  EXPECT_EQ(CMaterialMap::LoadBitmapW(m_scene, L"missing.ppm"), nullptr);
}

TEST_F(MaterialMapTest, TransformKeys) {
  CMaterialMap* map = Map(L"t.ppm");
  C3DTVector<float> v;
  map->GetScale(0, v);
  EXPECT_EQ(v.x, 1.0f);
  map->GetTile(0, v);
  EXPECT_EQ(v.y, 1.0f);
  map->GetTranslation(0, v);
  EXPECT_EQ(v.z, 0.0f);
  C4x4TMatrix<float> m;
  map->GetMatrix(0, m);
  EXPECT_EQ(m, C4x4TMatrix<float>());

  map->SetTranslation(0, C3DTVector<float>(1, 2, 3));
  // Translate and Scale work on the key already there: the translation becomes (1+1, 2+1, 3+1) =
  // (2, 3, 4) and the scale (2*1, 2*2, 2*3) = (2, 4, 6).
  map->Translate(0, C3DTVector<float>(1, 1, 1));
  map->SetScale(0, C3DTVector<float>(2, 2, 2));
  map->Scale(0, C3DTVector<float>(1, 2, 3));
  map->GetTranslation(0, v);
  EXPECT_EQ(v.x, 2.0f);
  EXPECT_EQ(v.z, 4.0f);
  map->GetScale(0, v);
  EXPECT_EQ(v.z, 6.0f);
  map->GetMatrix(0, m);
  EXPECT_EQ(m[0][0], 2.0f);
  EXPECT_EQ(m[2][2], 6.0f);
  // The fourth column holds the translation unscaled. Were it scaled too, x would be 2*2 = 4 and y
  // would be 3*4 = 12.
  EXPECT_EQ(m[0][3], 2.0f);  // translation first, then the scale
  EXPECT_EQ(m[1][3], 3.0f);

  CQuaternion q;
  map->GetRotation(0, q);
  EXPECT_EQ(q.w, 1.0f);
  map->SetHPBRotation(0, C3DTVector<float>(0.5f, 0.0f, 0.0f));
  map->GetHPBRotation(0, v);
  EXPECT_NEAR(v.x, 0.5f, 1e-5);

  // Only projections follow a swap of axes.
  map->SwapCoordinates(1);
  // The map still has the UVW projection here, so the swap leaves no key; after the change to
  // planar the same call adds one.
  EXPECT_EQ(map->GetKeyNbr(CMaterialMap::kSwapKey), 0);
  map->SetProjection(CMaterialMap::PROJECTION_PLANAR);
  map->SwapCoordinates(1);
  EXPECT_EQ(map->GetKeyNbr(CMaterialMap::kSwapKey), 1);
  map->ResetTransformation();
  // Without a key name GetKeyNbr covers all the keys, so the reset must also have removed the swap
  // key.
  EXPECT_EQ(map->GetKeyNbr(), 0);
}

TEST_F(MaterialMapTest, CopiesAndComparisons) {
  WriteImage(m_dir + "/scenes/s/w.ppm", 4, false);
  CMaterialMap* map = Map(L"w.ppm");
  map->SetAxis(CMaterialMap::AXIS_Z);
  map->SetChannelID(5, false);
  map->SetTile(0, C3DTVector<float>(2, 2, 1));
  C3DMaterial loose;
  // The name, channel and other values differ from the source on purpose, so a field the
  // assignment missed would show.
  CMaterialMap* copy = loose.AddMaterialMap(L"x", 0, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  *copy = *map;
  // Outside a scene the copy holds the absolute path of the same file.
  String stored = Wide(m_dir + "/scenes/s/w.ppm");
  stored.Replace(L'/', L'\\');
  EXPECT_EQ(copy->GetFileName(), stored);
  EXPECT_EQ(copy->GetBitmapPath(false, true), Wide(m_dir + "/scenes/s/w.ppm"));
  // The maps are equal although one stores "w.ppm" and the other an absolute name, so equality
  // cannot rest on the stored text alone.
  EXPECT_TRUE(*copy == *map);
  copy->SetChannelID(6, false);
  EXPECT_FALSE(*copy == *map);
  // A copy made by construction stays with the material and its scene and
  // holds no bitmap of its own yet.
  ASSERT_NE(map->GetBitmap(0, false), nullptr);
  // The source has its bitmap loaded by now, so the checks below show that construction does not
  // take it over and that equality ignores it.
  const CMaterialMap constructed(*map);
  EXPECT_EQ(constructed.GetScene(), m_scene);
  EXPECT_EQ(constructed.GetFileName(), L"w.ppm");
  EXPECT_FALSE(constructed.HasBitmap());
  EXPECT_TRUE(constructed == *map);
}

namespace {
// A map record without keys or bag: the keys' version and count, the
// version, the two names, then type, projection, axis, front channel and
// flags.
Bytes MapRecord(const char* file, const char* alpha, std::initializer_list<uint32_t> fields) {
  Bytes b;
  geomtest::PutU32(b, 1);
  geomtest::PutU32(b, 0);
  geomtest::PutU32(b, 1);
  for (const char* name : {file, alpha}) {
    // The marker FF FE FF introduces a UTF-16 string, and the byte after it counts characters, not
    // bytes: "a\b.png" gives 7 and is followed by 14 bytes. This writes only short ASCII names,
    // since the length must fit one byte and each high byte is set to 0.
    b.insert(b.end(), {0xFF, 0xFE, 0xFF, uint8_t(std::strlen(name))});
    for (const char* c = name; *c; ++c) b.push_back(uint8_t(*c)), b.push_back(0);
  }
  for (uint32_t v : fields) geomtest::PutU32(b, v);
  keytest::PutEmptyBag(b);
  return b;
}
}  // namespace

TEST(MaterialMapRecord, BytesWithoutBackChannel) {
  // In order: type 5 (bump), projection 2 (planar), axis 1 (Y), the front channel and flag value 4
  // (no alpha).
  const Bytes expected = MapRecord("a\\b.png", "", {5u, 2u, 1u, 0xFFFFFFFEu, 4u});

  C3DMaterial material;
  CMaterialMap* map =
      material.AddMaterialMap(L"a/b.png", 0xFFFFFFFE, CMaterialMap::MAP_BUMP, CMaterialMap::PROJECTION_PLANAR);
  map->SetAxis(CMaterialMap::AXIS_Y);
  map->SetFlag(CMaterialMap::MAP_NO_ALPHA, true);
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { map->Serialize(ar); }), expected);

  C3DMaterial other;
  CMaterialMap* read = other.AddMaterialMap(L"x", 1, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  // The back channel is set first so that the load has something to undo: this record holds none,
  // and reading it must bring back 0xFFFFFFFF, not leave 9.
  read->SetChannelID(9, false);
  geomtest::Load(expected, [&](CXArchive& ar) { read->Serialize(ar); });
  EXPECT_EQ(read->GetFileName(), L"a\\b.png");
  EXPECT_EQ(read->GetChannelID(false), 0xFFFFFFFFu);
  EXPECT_EQ(read->GetAxis(), CMaterialMap::AXIS_Y);
  EXPECT_TRUE(read->IsFlagSet(CMaterialMap::MAP_NO_ALPHA));
  EXPECT_EQ(geomtest::Store([&](CXArchive& ar) { read->Serialize(ar); }), expected);

  // A schema-2 record has no version words (neither the keys' nor its own).
  Bytes old(expected.begin() + 4, expected.begin() + 8);
  // Bytes 0 to 3 are the keys' version, 4 to 7 the key count and 8 to 11 the map's version.
  // Keeping 4 to 7 and everything from 12 on drops just the two version words.
  old.insert(old.end(), expected.begin() + 12, expected.end());
  C3DMaterial third;
  CMaterialMap* older = third.AddMaterialMap(L"x", 1, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  geomtest::Load(old, [&](CXArchive& ar) { older->Serialize(ar); }, 2);
  EXPECT_EQ(older->GetType(), CMaterialMap::MAP_BUMP);
}

namespace {

// A map of the material set as the normal-map round trip checks it.
CMaterialMap* SetUpMap(C3DMaterial& material, CMaterialMap::MapType type) {
  CMaterialMap* map = material.AddMaterialMap(L"maps\\nrm.png", 3, type, CMaterialMap::PROJECTION_PLANAR);
  map->SetAlphaFileName(L"maps\\nrm_a.png");
  map->SetAxis(CMaterialMap::AXIS_Z);
  map->SetFlag(CMaterialMap::MAP_NO_ALPHA, true);
  map->SetChannelID(7, false);
  map->SetTranslation(0, C3DTVector<float>(0.5f, 0.25f, 0.0f));
  map->SetScale(0, C3DTVector<float>(2.0f, 3.0f, 1.0f));
  map->SetTile(0, C3DTVector<float>(4.0f, 5.0f, 1.0f));
  map->SetHPBRotation(0, C3DTVector<float>(0.0f, 0.0f, 0.5f));
  map->GetCustomData().SetUInt(FCC("MINE"), 42);
  return map;
}

// A plain copy of the values, so they can still be compared after the material that owned the map
// has been destroyed. The defaulted comparison is exact for floats, which is why the roll angle is
// rounded before it is stored.
struct MapFields {
  std::string path, alpha;
  int projection, axis;
  unsigned int flags, front, back, own;
  float tx, ty, tz, sx, tile, roll;
  bool operator==(const MapFields&) const = default;
};

MapFields FieldsOf(const CMaterialMap& map) {
  C3DTVector<float> t, s, tile, hpb;
  map.GetTranslation(0, t), map.GetScale(0, s), map.GetTile(0, tile), map.GetHPBRotation(0, hpb);
  // Stays 0 if the map's bag has lost the entry, which then differs from the 42 that was written.
  unsigned int own = 0;
  map.GetCustomData().GetUInt(FCC("MINE"), own);
  auto narrow = [](const String& w) { return std::string(static_cast<const char*>(XCW2A(w, xEncodingUtf8))); };
  // The values are matched to the members of MapFields by position, so a change in the order there
  // has to be repeated here.
  return {narrow(map.GetFileName()), narrow(map.GetAlphaFileName()), int(map.GetProjection()), int(map.GetAxis()),
          map.GetFlags(), map.GetChannelID(true), map.GetChannelID(false), own, t.x, t.y, t.z, s.x, tile.x,
          std::round(hpb.z * 1000.0f) / 1000.0f};
}

}  // namespace

// The normal map travels in the material's bag: read back, it keeps every
// field a bump map keeps in the material's record.
TEST(MaterialNormalMap, KeepsEveryFieldAsABumpMapDoes) {
  MapFields kept[2];
  for (int i = 0; i < 2; ++i) {
    const CMaterialMap::MapType type = i == 0 ? CMaterialMap::MAP_BUMP : CMaterialMap::MAP_NORMAL;
    C3DMaterial material;
    const MapFields written = FieldsOf(*SetUpMap(material, type));
    const Bytes bytes = geomtest::Store([&](CXArchive& ar) { material.Serialize(ar); });
    C3DMaterial read;
    geomtest::Load(bytes, [&](CXArchive& ar) { read.Serialize(ar); });
    const CMaterialMap* map = read.GetMaterialMap(type);
    ASSERT_NE(map, nullptr) << i;
    kept[i] = FieldsOf(*map);
    EXPECT_EQ(kept[i], written) << i;
    EXPECT_FALSE(read.GetCustomData().HasData(FCC("NMAP"))) << "the bag keeps no copy";
  }
  // Fixed values, because comparing the written map with the read one would also pass if a setter
  // had never stored them.
  EXPECT_EQ(kept[1].alpha, "maps\\nrm_a.png");
  EXPECT_EQ(kept[1].axis, 2);
  EXPECT_EQ(kept[1].tx, 0.5f);
}

// The nested record's bytes: the short fields, then the map's own record as
// the material record stores its other maps (here one without keys, back
// channel or bag of its own).
TEST(MaterialNormalMap, NestedRecordHoldsTheShortFieldsAndTheMapRecord) {
  const Bytes record = MapRecord("n.png", "n_a.png", {6u, 2u, 2u, 3u, 4u});
  Bytes nested;
  // Appends one bag entry: id, size and type take 4 bytes each, then comes the value. The size
  // counts the value alone; the 12 bytes of header matter for the cuts below.
  auto put = [&](const char* id, const char* type, const Bytes& value) {
    geomtest::PutFcc(nested, id);
    geomtest::PutU32(nested, uint32_t(value.size()));
    geomtest::PutFcc(nested, type);
    nested.insert(nested.end(), value.begin(), value.end());
  };
  auto u32 = [](uint32_t v) {
    Bytes b;
    geomtest::PutU32(b, v);
    return b;
  };
  // The text is UTF-16 with its closing zero, so "n.png" takes 12 bytes.
  put("PATH", "UNIC", {'n', 0, '.', 0, 'p', 0, 'n', 0, 'g', 0, 0, 0});
  put("PROJ", "UINT", u32(2));
  put("CHFR", "UINT", u32(3));
  put("CHBK", "UINT", u32(0xFFFFFFFFu));
  // This entry has to stay last: both shortened forms below are made by cutting from the end of
  // the nested record.
  put("MAPD", " BIN", record);

  C3DMaterial material;
  CMaterialMap* map = material.AddMaterialMap(L"n.png", 3, CMaterialMap::MAP_NORMAL, CMaterialMap::PROJECTION_PLANAR);
  map->SetAlphaFileName(L"n_a.png");
  map->SetAxis(CMaterialMap::AXIS_Z);
  map->SetFlag(CMaterialMap::MAP_NO_ALPHA, true);
  const Bytes bytes = geomtest::Store([&](CXArchive& ar) { material.Serialize(ar); });
  // Searches the whole output, so the test does not depend on what the material writes before or
  // after the nested record.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), nested.begin(), nested.end()), bytes.end())
      << "the nested record as laid out";

  // The short record written before (no 'MAPD') still reads: the same
  // material bytes with the record cut after the short fields.
  CCustomData shortForm;
  // Takes off the value of the last entry and its 12-byte header, leaving just the four short
  // fields.
  shortForm.SetData(nested.data(), unsigned(nested.size() - 12 - record.size()));
  C3DMaterial older;
  older.GetCustomData().SetCustomData(FCC("NMAP"), shortForm);
  const Bytes oldBytes = geomtest::Store([&](CXArchive& ar) { older.Serialize(ar); });
  C3DMaterial read;
  geomtest::Load(oldBytes, [&](CXArchive& ar) { read.Serialize(ar); });
  const CMaterialMap* normal = read.GetNormalMaps();
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->GetFileName(), L"n.png");
  EXPECT_EQ(normal->GetProjection(), CMaterialMap::PROJECTION_PLANAR);
  EXPECT_EQ(normal->GetChannelID(true), 3u);
  EXPECT_EQ(normal->GetChannelID(false), 0xFFFFFFFFu);
  // The short fields hold no axis, so the map keeps the default X and not the Z that was set
  // above.
  EXPECT_EQ(normal->GetAxis(), CMaterialMap::AXIS_X);

  // A damaged map record falls back to the short fields.
  Bytes damaged = nested;
  damaged.resize(damaged.size() - 6);
  const uint32_t cut = uint32_t(record.size() - 6);
  // The size word lies 8 bytes before the value, ahead of the 4-byte type. Lowering it by the same
  // 6 bytes keeps the bag itself readable, so that only the map record inside it ends too early.
  std::memcpy(damaged.data() + (nested.size() - record.size() - 8), &cut, 4);
  CCustomData broken;
  broken.SetData(damaged.data(), unsigned(damaged.size()));
  C3DMaterial third;
  third.GetCustomData().SetCustomData(FCC("NMAP"), broken);
  const Bytes thirdBytes = geomtest::Store([&](CXArchive& ar) { third.Serialize(ar); });
  C3DMaterial readThird;
  geomtest::Load(thirdBytes, [&](CXArchive& ar) { readThird.Serialize(ar); });
  ASSERT_NE(readThird.GetNormalMaps(), nullptr);
  EXPECT_EQ(readThird.GetNormalMaps()->GetFileName(), L"n.png");
}
