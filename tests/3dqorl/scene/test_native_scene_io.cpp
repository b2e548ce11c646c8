// The native scene file: saved and read by its built-in parser and through
// the scene I/O driver; a save that fails leaves the previous file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/native_scene_io.h"
#include "scene_archive_support.h"

using namespace scenetest;
namespace fs = std::filesystem;

namespace {

// An object whose class the archive refuses to write.
class CTestUnwritable : public C3DBaseObject {
  // The tests need nothing from this class but its refusal to be stored. Put into a scene, it
  // breaks a save after the parser has begun its work.
  XDECLARE_CREATABLE_CLASS(CTestUnwritable)
};
// The notSerializable bit, combined with schema 1, is what turns storing such an object into an
// archive exception. With a plain 1 the failed-save test would have no failure to look at.
XIMPLEMENT_CREATABLE_CLASS(CTestUnwritable, C3DBaseObject, CXRuntimeClass::notSerializable | 1)

struct NativeFileTest : ::testing::Test {
  // The process id keeps test programs running at the same time apart. Tests within one process
  // share the path, so each must find it empty: two of them count its entries.
  fs::path dir = fs::temp_directory_path() / ("native_scene_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override {
    // The failed-save test takes write permission off the folder. Without giving it back first,
    // remove_all could not delete what is inside.
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  CXTString<wchar_t> Path(const char* name) const { return CXTString<wchar_t>((dir / name).wstring().c_str()); }
  // A file that cannot be opened gives an empty string, so a lost file fails the comparison with
  // "previous" just as a changed one does.
  static std::string Content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST_F(NativeFileTest, SavedSceneReadsBackWithoutItsFileNameOrParserData) {
  C3DScene* scene = C3DScene::Create();
  Add(*scene, nullptr, L"tri", Triangle());
  scene->SetFilename(CFileNameSpec(L"/elsewhere/old.3dif", C3DIFIo::kFileClass));
  int data = 0;
  scene->SetParserData(true, C3DIFIo::kFileClass, &data);
  {
    C3DIo io(CFileNameSpec(Path("a.3dif"), C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
    C3DIFIo parser(io);
    CSceneExportOptions options;
    EXPECT_TRUE(parser.Save(Path("a.3dif"), scene, options));
  }
  // This looks at the scene in memory, not at the file: after the save the name set above is gone
  // from the live scene as well.
  EXPECT_FALSE(scene->GetCustomData().HasData(C3DScene::kFileNameKey));
  unsigned int code;
  scene->GetParserData(code, true);
  DeleteMe(scene);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no file left beside

  C3DIo io(CFileNameSpec(Path("a.3dif"), C3DIFIo::kFileClass), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneImportOptions options;
  C3DScene* read = parser.Read(Path("a.3dif"), options);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(parser.GetScene(), read);
  EXPECT_FALSE(read->GetCustomData().HasData(C3DScene::kFileNameKey));
  EXPECT_FALSE(read->GetCustomData().HasData(C3DScene::kFileClassKey));
  ASSERT_NE(read->GetParserInfo(), nullptr);
  // The parser information comes back, but its data pointer is null. The address of the local
  // given before the save would mean nothing to a reader.
  EXPECT_EQ(read->GetParserData(code, false), nullptr);
  EXPECT_EQ(read->GetFaceNbr(nullptr, ~0u, 0, true), 1u);
  DeleteMe(read);
}

TEST_F(NativeFileTest, ThroughTheDriver) {
  C3DScene* scene = C3DScene::Create();
  Add(*scene, nullptr, L"tri", Triangle());
  {
    // The file class is 0 instead of kFileClass, so the test passes only if the driver settles on
    // the parser by itself, here for saving and below for reading.
    C3DIo io(CFileNameSpec(Path("b.3dif"), 0), FILE_PARSER_SILENT, nullptr);
    EXPECT_TRUE(io.Save(scene));
  }
  DeleteMe(scene);
  C3DIo io(CFileNameSpec(Path("b.3dif"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* read = io.Read();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Name(read->GetChildNode(nullptr)), "tri");
  DeleteMe(read);
}

TEST_F(NativeFileTest, MissingAndDamagedFiles) {
  C3DIo io(CFileNameSpec(Path("none.3dif"), C3DIFIo::kFileClass), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneImportOptions options;
  // A file that is not there is an ordinary failure, a null result with the error kept in io,
  // whereas the damaged file below ends in an exception.
  EXPECT_EQ(parser.Read(Path("none.3dif"), options), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_CANNOT_OPEN);

  // The length 6 is passed because the text contains zero bytes and would otherwise end after the
  // first. The bytes are the schema word 3 and half of the next four-byte word, so reading stops
  // inside a value. The temporary stream closes the file at the end of the statement.
  std::ofstream(dir / "short.3dif", std::ios::binary) << std::string("\x03\x00\x00\x00\x00\x00", 6);
  EXPECT_GE(geomtest::CauseOf([&] { parser.Read(Path("short.3dif"), options); }), 0);
  EXPECT_EQ(parser.GetScene(), nullptr);
}

TEST_F(NativeFileTest, AFailedSaveLeavesThePreviousFile) {
  std::ofstream(dir / "keep.3dif", std::ios::binary) << "previous";
  C3DScene* scene = C3DScene::Create();
  Add(*scene, nullptr, L"bad", new CTestUnwritable);
  C3DIo io(CFileNameSpec(Path("keep.3dif"), C3DIFIo::kFileClass), FILE_PARSER_SILENT, nullptr);
  C3DIFIo parser(io);
  CSceneExportOptions options;
  EXPECT_GE(geomtest::CauseOf([&] { parser.Save(Path("keep.3dif"), scene, options); }), 0);
  EXPECT_EQ(Content(dir / "keep.3dif"), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A folder that cannot take a new file: result -1, the file untouched.
  if (geteuid() != 0) {
    // Read and execute let the folder be listed and entered, but no file be created in it. The
    // superuser is not held by these bits, hence the condition. The file itself stays writable, so
    // a save that opened it in place would succeed and fail this test.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    C3DScene* good = C3DScene::Create();
    EXPECT_FALSE(parser.Save(Path("keep.3dif"), good, options));
    EXPECT_EQ(io.GetIoError(), IO_FILE_CANNOT_OPEN);
    DeleteMe(good);
  }
  EXPECT_EQ(Content(dir / "keep.3dif"), "previous");
  DeleteMe(scene);
}

// An object whose point 0 no face uses, read with coplanar faces merged
// and then triangulated: every corner of every object still names one of
// its own points.
TEST_F(NativeFileTest, ImportOptionsKeepCornersInsideThePoints) {
  const CXTString<wchar_t> file(
      (fs::path(TESSARIN_SOURCE_DIR) / "tests/3dqorl/fixtures/merge-coplanar-unused-point.3dif").wstring().c_str());
  const unsigned long long merge = IMPORT_MERGE_COPLANAR, triangulate = IMPORT_TRIANGULATE;
  // Neither option, each alone, then both. The run with 0 shows that the fixture's own corners are
  // in range before an option changes anything.
  for (unsigned long long flags : {0ull, merge, triangulate, merge | triangulate}) {
    SCOPED_TRACE(flags);
    C3DIo io(CFileNameSpec(file, 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    CSceneImportOptions options(flags);
    C3DScene* read = io.Read(&options);
    ASSERT_NE(read, nullptr);
    C3DNodeArray nodes;
    read->GetNodesByType(nullptr, OBJECT_KIND_POLYGON, nodes, true, true);
    // Without this check and the one on the face count, an empty result would pass, as the loops
    // would compare nothing.
    ASSERT_GT(nodes.GetSize(), 0);
    for (int i = 0; i < nodes.GetSize(); ++i) {
      auto* object = static_cast<C3DGeomObject*>(nodes[i]->GetBaseObject());
      ASSERT_GT(object->GetFaceNbr(), 0u);
      for (unsigned int f = 0; f < object->GetFaceNbr(); ++f) {
        int n = 0;
        // The call fills n with this face's corner count, which can differ from face to face once
        // coplanar faces are merged.
        const int* corners = object->GetFaceList()->GetIndexes(f, n);
        // The cast to unsigned lets one comparison catch both ends: a corner of -1 becomes
        // 4294967295 and fails like one that is too large.
        for (int k = 0; k < n; ++k)
          EXPECT_LT(unsigned(corners[k]), object->GetPointNbr()) << "object " << i << " face " << f;
      }
    }
    DeleteMe(read);
  }
}
