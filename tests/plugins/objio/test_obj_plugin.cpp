// The OBJ plug-in on the program's own path: loaded by the plug-in loader,
// chosen by the scene I/O driver for ".obj" files, reading and writing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "3dqorl/scene/scene_io.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/io_plugins.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own with the plug-in registered for 3D files. Write
// puts OBJ text there, a C3DIo opened on the returned path reads it, and the resulting scene is
// checked by counting faces or listing node names. The tests release the scenes they read with
// DeleteMe; TearDown only frees the plug-ins and removes the folder.
class ObjPlugin : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array rather
    // than a pointer to a literal.
    char pattern[] = "/tmp/obj_plugin_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = std::string(pattern) + "/";
    RegisterIOPlugins(FILE_KIND_3D, xFromHostName(std::string(TESSARIN_OBJ_PLUGIN)));
  }
  void TearDown() override {
    FreeIOPlugins(FILE_KIND_3D);
    fs::remove_all(m_folder);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it. Binary mode keeps the bytes exactly as given.
    std::ofstream(m_folder + name, std::ios::binary) << text;
    return m_folder + name;
  }
  static unsigned int Faces(C3DScene& scene) {
    unsigned int n = 0;
    C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
    C3DGeomObject* object = nullptr;
    // Nodes without an object or without a face list add nothing, so the sum covers geometry only.
    while (scene.GetNextNode(object, pos))
      if (object && object->GetFaceList()) n += object->GetFaceList()->GetSize();
    return n;
  }
  std::string m_folder;
};

TEST_F(ObjPlugin, ReadsAndWritesThroughTheSceneDriver) {
  // The two triangles share the diagonal between vertices 1 and 3, so the file holds exactly two
  // faces.
  const std::string path = Write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");
  C3DIo reader(CFileNameSpec(xFromHostName(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(reader.GetClass(), FCC("WAVF"));
  C3DScene* scene = reader.Read();
  ASSERT_NE(scene, nullptr) << reader.GetIoError();
  EXPECT_EQ(Faces(*scene), 2u);

  const std::string out = m_folder + "out.obj";
  C3DIo writer(CFileNameSpec(xFromHostName(out), 0), FILE_PARSER_SILENT, nullptr);
  // A non-fatal check, so that the scene is still deleted when saving fails.
  EXPECT_TRUE(writer.Save(scene)) << writer.GetIoError();
  DeleteMe(scene);
  EXPECT_FALSE(fs::exists(out + ".part"));

  C3DIo again(CFileNameSpec(xFromHostName(out), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  C3DScene* back = again.Read();
  ASSERT_NE(back, nullptr) << again.GetIoError();
  EXPECT_EQ(Faces(*back), 2u);
  DeleteMe(back);
}

TEST_F(ObjPlugin, AMalformedFileFailsWithItsLineNumber) {
  const std::string path = Write("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
  C3DIo reader(CFileNameSpec(xFromHostName(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  EXPECT_EQ(reader.Read(), nullptr);
  EXPECT_EQ(reader.GetIoError(), IO_FILE_ERROR_TEXT);
  const std::string text = xHostPath(reader.GetIoErrorTxt());
  EXPECT_NE(text.find("line 3: face corner \"7\" names no vertex"), std::string::npos) << text;
}

// Names and messages are UTF-8 on both sides: the node of ungrouped faces
// is named after the file, groups keep their names, and an error quotes the
// file's own text.
TEST_F(ObjPlugin, NonAsciiNamesReadAsUtf8) {
  // Each row sets either node or error and leaves the other null. In the surrogate row the bytes
  // ED A0 80 are refused one by one, hence three U+FFFD after the x.
  const struct {
    const char* file;
    const char* text;
    const wchar_t* node;  // the one node read, or null when reading fails
    const char* error;    // part of the error text
  } cases[] = {
      {"caf\xC3\xA9.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", L"caf\u00E9", nullptr},
      {"mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng \xCE\xA9mega\nf 1 2 3\n", L"\u03A9mega", nullptr},
      {"mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng \xF0\x9F\x99\x82\nf 1 2 3\n", L"\U0001F642", nullptr},
      // An encoded surrogate is no character: it must not reach the scene.
      {"mesh.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng x\xED\xA0\x80\nf 1 2 3\n", L"x\uFFFD\uFFFD\uFFFD", nullptr},
      {"bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 \xC3\xA9\n", nullptr, "face corner \"\xC3\xA9\" names no vertex"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Write(c.file, c.text);
    C3DIo reader(CFileNameSpec(xFromHostName(path), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
    C3DScene* scene = reader.Read();
    // The failure rows end here, before anything dereferences the scene.
    if (c.node == nullptr) {
      EXPECT_EQ(scene, nullptr);
      const std::string text = xHostPath(reader.GetIoErrorTxt());
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
      continue;
    }
    ASSERT_NE(scene, nullptr) << reader.GetIoError();
    std::vector<std::wstring> names;
    C3DNodePos pos = scene->GetFirstNode(nullptr, 0, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos))
      if (node->GetGeomObject()) names.push_back(static_cast<const wchar_t*>(node->GetName()));
    // Comparing the whole list also catches a surplus geometry node, not just a wrong name.
    EXPECT_EQ(names, std::vector<std::wstring>{c.node});
    DeleteMe(scene);
  }
}

}  // namespace
