// The Maya and 3ds Max scene parsers: the Maya parser starts a stand-in
// bridge program, reads and saves through it and closes it; the 3ds Max
// parser talks to a window of this process standing for the plug-in.
#include "3dqorl/scene/host_scene_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/host_exchange.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "tests/support/wait_support.h"

namespace fs = std::filesystem;

namespace {

CXTString<wchar_t> g_bridgePath;
int g_asked = 0;

CXTString<wchar_t> BridgePath(bool& found, bool) {
  found = !g_bridgePath.IsEmpty();
  return g_bridgePath;
}
bool Choose(CXTString<wchar_t>&, const CXTString<wchar_t>&, CWnd*) {
  ++g_asked;
  return false;
}

class HostSceneIo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("host_scene_io_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    log_ = dir_ / "bridge.log";
    setenv("FAKE_BRIDGE_LOG", log_.c_str(), 1);
    unsetenv("FAKE_BRIDGE_MODE");
    g_bridgePath = CXTString<wchar_t>(TESSARIN_FAKE_BRIDGE);
    g_asked = 0;
    CHostBridgeServices services;
    services.getMayaPath = &BridgePath;
    services.chooseProgram = &Choose;
    SetHostBridgeServices(services);
  }
  void TearDown() override {
    CloseMayaBridge();
    SetHostBridgeServices(CHostBridgeServices());
    CMayaIo::SetMayAskForBridge(true);
    unsetenv("FAKE_BRIDGE_LOG");
    fs::remove_all(dir_);
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The process id the started bridge logged, or 0.
  pid_t BridgePid() const {
    const std::string log = Log();
    const size_t at = log.find("pid ");
    return at == std::string::npos ? 0 : pid_t(std::atol(log.c_str() + at + 4));
  }
  fs::path dir_, log_;
  C3DIo io_{CMayaIo::kFileClass, FILE_PARSER_SILENT, nullptr};
};

TEST_F(HostSceneIo, MayaBridgeStartsReadsSavesAndCloses) {
  // The bridge is slow to end after its window went, as under load.
  setenv("FAKE_BRIDGE_CLOSE_DELAY_MS", "300", 1);
  CMayaIo parser(io_);
  CSceneImportOptions import(0x1000000);
  const CXTString<wchar_t> path = CXTString<wchar_t>((dir_ / "a.ma").c_str());
  C3DScene* scene = parser.Read(path, import);
  ASSERT_NE(scene, nullptr) << Log();
  EXPECT_EQ(scene->GetChildCount(nullptr, ~0u, 0, true), 1);
  EXPECT_TRUE(ExchangeWindowExists(kMayaExchangeClass));

  // The bridge now runs: the next request starts nothing.
  CSceneExportOptions exportOptions(0x80000000ull);
  EXPECT_TRUE(parser.Save(path, scene, exportOptions));
  DeleteMe(scene);
  parser.SetScene(nullptr);
  // A reply holding only the root gives no scene.
  EXPECT_EQ(parser.Read(CXTString<wchar_t>((dir_ / "rootonly.ma").c_str()), import), nullptr);

  CloseMayaBridge();
  EXPECT_FALSE(ExchangeWindowExists(kMayaExchangeClass));
  unsetenv("FAKE_BRIDGE_CLOSE_DELAY_MS");
  // Its log is complete once the process has ended (and was reaped), not
  // when its window went.
  const pid_t bridge = BridgePid();
  ASSERT_GT(bridge, 0) << Log();
  EXPECT_TRUE(WaitFor([bridge] { return kill(bridge, 0) != 0 && errno == ESRCH; }));
  const std::string log = Log();
  const std::string folder = xHostPath(GetApplicationPath(true));
  EXPECT_EQ(log.find("args "), 0u) << log;
  EXPECT_EQ(log.find("extra"), std::string::npos) << log;  // the folder is the one argument
  EXPECT_NE(log.find("read " + (dir_ / "a.ma").string() + " 1 1"), std::string::npos) << log;  // silent driver: flag 0x2
  EXPECT_NE(log.find("save " + (dir_ / "a.ma").string() + " 1 1"), std::string::npos) << log;
  EXPECT_NE(log.find("close"), std::string::npos) << log;
  EXPECT_EQ(log.find("args"), log.rfind("args")) << "started twice: " << log;
}

TEST_F(HostSceneIo, BridgeThatEndsAtOnceFailsWithTheMessage) {
  setenv("FAKE_BRIDGE_MODE", "exit", 1);
  CMayaIo parser(io_);
  EXPECT_FALSE(parser.ExecutePlugin(g_bridgePath));
  // Once asked, a silent driver only gets the error.
  CMayaIo::SetMayAskForBridge(false);
  CSceneImportOptions import;
  EXPECT_EQ(parser.Read(L"/in/a.ma", import), nullptr);
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(io_.GetIoError(), IO_FILE_ERROR_TEXT);
  unsetenv("FAKE_BRIDGE_MODE");
}

TEST_F(HostSceneIo, UserIsAskedOnceForAMissingBridge) {
  g_bridgePath = CXTString<wchar_t>();
  CMayaIo parser(io_);
  CSceneImportOptions import;
  CSceneExportOptions exportOptions;
  EXPECT_EQ(parser.Read(L"/in/a.ma", import), nullptr);
  EXPECT_EQ(g_asked, 1);
  EXPECT_FALSE(CMayaIo::MayAskForBridge());
  C3DScene* scene = C3DScene::Create();
  EXPECT_FALSE(parser.Save(L"/out/a.ma", scene, exportOptions));
  DeleteMe(scene);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(io_.GetIoError(), IO_FILE_ERROR_TEXT);
}

// Without a bridge that runs, a read and a save fail and say why and how to
// set the bridge, also after the user was told in a notice.
TEST_F(HostSceneIo, WithoutABridgeTheErrorSaysItIsNotRunningAndHowToSetIt) {
  struct Case {
    const char* name;
    bool set;
    const char* says;
  };
  const Case cases[] = {{"no bridge set", false, "no bridge program is set"},
                        {"a bridge that ends at once", true, "could not be started"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bridgePath = c.set ? CXTString<wchar_t>(TESSARIN_FAKE_BRIDGE) : CXTString<wchar_t>();
    setenv("FAKE_BRIDGE_MODE", "exit", 1);
    CMayaIo::SetMayAskForBridge(true);
    CMayaIo parser(io_);
    CSceneImportOptions import;
    EXPECT_EQ(parser.Read(L"/in/a.ma", import), nullptr);
    for (int step = 0; step < 2; ++step) {
      const std::string text = xHostPath(io_.GetIoErrorTxt());
      EXPECT_EQ(io_.GetIoError(), IO_FILE_ERROR_TEXT) << text;
      EXPECT_NE(text.find("The Maya bridge is not running"), std::string::npos) << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      EXPECT_NE(text.find("TessarinApp -conf-maya"), std::string::npos) << text;
      if (step == 0) {
        C3DScene* scene = C3DScene::Create();
        CSceneExportOptions exportOptions;
        EXPECT_FALSE(parser.Save(L"/out/a.ma", scene, exportOptions));
        DeleteMe(scene);
      }
    }
    unsetenv("FAKE_BRIDGE_MODE");
  }
}

// A save the bridge answers as not written is a failure, never a success.
TEST_F(HostSceneIo, AMayaWriteTheBridgeDidNotCompleteFails) {
  CMayaIo parser(io_);
  C3DScene* scene = C3DScene::Create();
  scenetest::Add(*scene, nullptr, L"box", new C3DGroup);
  CSceneExportOptions exportOptions(0x80000000ull);
  EXPECT_FALSE(parser.Save(CXTString<wchar_t>((dir_ / "unwritable.ma").c_str()), scene, exportOptions));
  EXPECT_NE(xHostPath(io_.GetIoErrorTxt()).find("did not write"), std::string::npos);
  EXPECT_TRUE(parser.Save(CXTString<wchar_t>((dir_ / "b.ma").c_str()), scene, exportOptions));
  DeleteMe(scene);
}

TEST_F(HostSceneIo, MaxSaveWithoutMaxFails) {
  C3DIo io(C3DSMaxIo::kFileClass, FILE_PARSER_SILENT, nullptr);
  C3DSMaxIo parser(io);
  C3DScene* scene = C3DScene::Create();
  CSceneExportOptions exportOptions;
  EXPECT_FALSE(parser.Save(L"/out/a.max", scene, exportOptions));
  EXPECT_EQ(io.GetIoError(), IO_FILE_CANNOT_OPEN);
  DeleteMe(scene);
  CSceneImportOptions import;
  EXPECT_EQ(parser.Read(L"/in/a.max", import), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_ERROR_TEXT);
}

// A window of this process plays the 3ds Max plug-in.
class CMaxPlugin : public CDynClientWindow {
 public:
  int begins = 0, ends = 0, saves = 0;
  C3DScene* ReadScene(const CXTString<wchar_t>&, bool, bool) override {
    C3DScene* scene = C3DScene::Create();
    scenetest::Add(*scene, nullptr, L"box", new C3DGroup);
    return scene;
  }
  bool ReceiveScene(const CXTString<wchar_t>&, C3DScene*, bool, bool) override { return ++saves > 0; }
  void BeginSceneScan() override { ++begins; }
  void EndSceneScan() override { ++ends; }
};

TEST_F(HostSceneIo, MaxReadBracketsTheRequestWithAScan) {
  CMaxPlugin plugin;
  ASSERT_TRUE(plugin.Create(kMaxExchangeClass, kBuiltInExchangeClass));
  C3DIo io(C3DSMaxIo::kFileClass, FILE_PARSER_SILENT, nullptr);
  C3DSMaxIo parser(io);
  C3DSMaxIo::BeginMultipleRead();
  CSceneImportOptions import;
  C3DScene* scene = parser.Read(L"/in/a.max", import);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetChildCount(nullptr, ~0u, 0, true), 1);
  DeleteMe(scene);
  EXPECT_EQ(plugin.begins, 1);
  EXPECT_EQ(plugin.ends, 0);
  C3DSMaxIo::EndMultipleRead();
  EXPECT_EQ(plugin.ends, 1);
  CSceneExportOptions exportOptions;
  C3DScene* toSave = C3DScene::Create();
  EXPECT_TRUE(parser.Save(L"/out/a.max", toSave, exportOptions));
  DeleteMe(toSave);
  EXPECT_EQ(plugin.saves, 1);
  plugin.DestroyWindow();
}

}  // namespace
