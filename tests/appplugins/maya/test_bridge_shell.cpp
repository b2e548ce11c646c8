/*
 * Drives the bridge's exchange window and its helper functions inside the test process. Several
 * tests create a CMayaClientWindow, some with lambdas for its reader, writer or clock, and send it
 * WM_COPYDATA or WM_TIMER messages. SendMessageW returns after the handler has run, so the lambdas
 * see the window in the middle of a request and the test gets its answer at once. Two process-wide
 * things, XDG_RUNTIME_DIR and the thread's message queue, are put back by the fixture after each
 * test. The folder, idle and library tests call plain functions and need no window.
 */
#include "appplugins/maya/bridge_shell.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_messages.h"
#include "platform/win32/window_tree.h"
#include "qorltools/services/app_paths.h"

namespace fs = std::filesystem;
using namespace mayabridge;

namespace {

class BridgeShell : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("bridge_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "run");
    // create_directories takes its mode from the umask; setting it here gives the same mode on
    // every machine.
    chmod(dir_.c_str(), 0755);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  void TearDown() override {
    // Closing a window posts WM_QUIT to this thread's queue. Left there, it would make QuitPosted
    // true in a later test that closed nothing.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // An empty saved_ stands for a variable that was unset or set to nothing; both end as unset.
    if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // Empties the whole queue instead of stopping at the first WM_QUIT, so a posted quit is reported
  // by one call and is gone for the next.
  static bool QuitPosted() {
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) quit = quit || msg.message == WM_QUIT;
    return quit;
  }
  // Sends a message of the given type with no data behind it and returns the window's own answer.
  LRESULT CopyData(HWND hwnd, ULONG_PTR type) {
    COPYDATASTRUCT cds{type, 0, nullptr};
    return SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  // A read request of path that expects a reply nobody waits for.
  LRESULT ReadRequest(HWND hwnd, const wchar_t* path) {
    CCustomData header;
    header.SetString(kExchangePath, path);
    header.SetULongInt(kExchangeRequester, 1);
    unsigned int size = 0;
    const void* bytes = header.GetData(size);
    // The structure only points at the header's bytes, so header has to live until SendMessageW
    // returns. The cast is needed because the data member is a pointer to non-const.
    COPYDATASTRUCT cds{EXCHANGE_READ_REQUEST, size, const_cast<void*>(bytes)};
    return SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  static bool Create(CMayaClientWindow& window) { return window.Create(kMayaExchangeClass, kBuiltInExchangeClass); }
  fs::path dir_;
  std::string saved_;
};

TEST_F(BridgeShell, FolderArgument) {
  EXPECT_EQ(CleanFolderArgument("\"/opt/app/\""), "/opt/app/");
  // Quotes go wherever they stand, in the middle as well as at the ends.
  EXPECT_EQ(CleanFolderArgument("/opt/\"app\"/x\""), "/opt/app/x");
  fs::create_directories(dir_ / "app");
  // A known folder is set first, so that a refused argument can be shown to leave it unchanged. It
  // is read back through the getter, and the comparison does not depend on how the setter stores
  // it.
  SetPluginsDirectory(CXTString<wchar_t>(L"/elsewhere/"), false);
  std::wstring before = static_cast<const wchar_t*>(GetPluginsDirectory());
  EXPECT_FALSE(ApplyFolderArgument("\"" + (dir_ / "missing").string() + "/\""));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GetPluginsDirectory())), before);
  EXPECT_FALSE(ApplyFolderArgument(""));
  ASSERT_TRUE(ApplyFolderArgument((dir_ / "app").string() + "/\""));
  std::wstring plugins = static_cast<const wchar_t*>(GetPluginsDirectory());
  std::string app = (dir_ / "app").string();
  // Copying bytes to wide characters one by one is right for ASCII only, so the temporary folder's
  // path has to be ASCII.
  EXPECT_EQ(plugins, std::wstring(app.begin(), app.end()) + L"/Plugins/");
}

TEST_F(BridgeShell, IdleRule) {
  struct Case {
    std::uint32_t now, last;
    int busy;
    bool quits;
  } cases[] = {
      {15000, 0, 0, false},                       // exactly the limit keeps running
      {15001, 0, 0, true},
      {99999, 0, 1, false},                       // a request in progress never quits
      {0x00002000u, 0xFFFFF000u, 0, false},       // 8192 ms across the wrap
      {15001u - 0x100u, 0xFFFFFF00u, 0, true},    // 15001 ms across the wrap
  };
  // The results fit now - last taken modulo 2^32. In the last case last lies 256 ms before the
  // wrap and now is 15001 - 256 = 14745, which makes 256 + 14745 = 15001 ms, one past the limit.
  for (const Case& c : cases) EXPECT_EQ(IdleExpired(c.now, c.last, c.busy), c.quits) << c.now << " " << c.last;
}

TEST_F(BridgeShell, QuitsAtTheFirstTickPastTheIdleLimit) {
  std::uint32_t now = 0xFFFFF000u;  // the count wraps while the window runs
  int during = -1;
  // The reader lambda is built before the window exists, so it reaches the window through this
  // pointer, which must be set before the first message is sent.
  CMayaClientWindow* self = nullptr;
  CMayaClientWindow window(
      [&](const CXTString<wchar_t>&) -> C3DScene* {
        // A long request: the idle timer dispatched inside it sees it busy.
        now += 40000;
        during = self->GetBusyDepth();
        SendMessageW(self->GetSafeHwnd(), WM_TIMER, kIdleTimerId, 0);
        return nullptr;
      },
      {}, [&] { return now; });
  self = &window;
  ASSERT_TRUE(Create(window));
  HWND hwnd = window.GetSafeHwnd();
  // Exactly 15000 ms have passed at this tick, which is still within the limit. The count has also
  // wrapped, as it started 4096 ms short of it.
  now += 15000;
  SendMessageW(hwnd, WM_TIMER, kIdleTimerId, 0);
  EXPECT_FALSE(window.QuitCode());
  EXPECT_EQ(ReadRequest(hwnd, L"/in/long.ma"), TRUE);
  EXPECT_EQ(during, 1);
  EXPECT_FALSE(window.QuitCode());
  // The request itself took 40000 ms. Counted from its arrival the idle time would now be 55000 ms
  // and the tick would quit; that it does not shows that a request renews the idle time.
  now += 15000;
  SendMessageW(hwnd, WM_TIMER, kIdleTimerId, 0);
  SendMessageW(hwnd, WM_TIMER, 5, 0);  // another timer id does nothing
  EXPECT_FALSE(window.QuitCode());
  EXPECT_FALSE(QuitPosted());
  // 15000 + 500 = 15500 ms without a request, so this tick is the first past the limit.
  now += 500;
  SendMessageW(hwnd, WM_TIMER, kIdleTimerId, 0);
  EXPECT_EQ(window.QuitCode(), 0);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(BridgeShell, AnswersEveryMessageAndClosesOnTypeSix) {
  int reads = 0;
  // Counts the call and returns no scene; the read request below is answered TRUE all the same.
  CMayaClientWindow window([&](const CXTString<wchar_t>&) -> C3DScene* { return ++reads, nullptr; }, {},
                           [] { return 0u; });
  ASSERT_TRUE(Create(window));
  HWND hwnd = window.GetSafeHwnd();
  for (ULONG_PTR type : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 99u}) EXPECT_EQ(CopyData(hwnd, type), TRUE) << type;
  // A save request that carries no scene writes nothing, and says so.
  EXPECT_EQ(CopyData(hwnd, EXCHANGE_SAVE_REQUEST), FALSE);
  EXPECT_EQ(ReadRequest(hwnd, L"/in/a.ma"), TRUE);
  // A count of 1 also shows that none of the empty messages sent before reached the reader.
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(window.QuitCode());
  EXPECT_EQ(CopyData(hwnd, kExchangeClose), TRUE);
  EXPECT_EQ(window.QuitCode(), 0);
  // The window is destroyed while the close message is handled, yet the sender still received
  // TRUE.
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(BridgeShell, SecondInstanceIsRefused) {
  CMayaClientWindow first;
  ASSERT_TRUE(Create(first));
  CMayaClientWindow second;
  // The refused window is left without a handle, and the one already running is not disturbed.
  EXPECT_FALSE(Create(second));
  EXPECT_EQ(second.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(IsWindow(first.GetSafeHwnd()));
  // Another process sees the running bridge through its socket and may talk to it.
  pid_t child = fork();
  // The child leaves through _exit: a normal exit would run the test program's exit handlers in a
  // copy of the parent. Its code is 0 only when the bridge was seen, the message was sent and the
  // answer was TRUE.
  if (child == 0) {
    LRESULT result = 0;
    bool sent = win32ipc::SendCopyData(kOwnWindowClass, kExchangeClose, nullptr, 0, &result, 5000);
    _exit(AnotherBridgeRuns() && sent && result == TRUE ? 0 : 1);
  }
  int status = 0;
  // The child waits up to 5000 ms for its answer, which this process gives only from inside
  // ServeRemote. A blocking waitpid here would leave both waiting, so serving and polling
  // alternate, 500 rounds of 10 ms.
  for (int i = 0; i < 500; ++i) {
    first.ServeRemote(10);
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(first.QuitCode(), 0);
}

TEST_F(BridgeShell, CrashReportAttachesTheFileBeingRead) {
  std::ofstream(dir_ / "scene.ma") << "//Maya ASCII\n";
  // The callback as the crash handler would call it in the middle of a read.
  struct Seen {
    int mode = -1;
    std::vector<std::wstring> files;
  };
  // Calls the crash callback from inside the reader, while the exchange is in the middle of a
  // request, and returns the mode and files the callback chose. ReadScene is called directly, so
  // no window is created.
  auto crashWhileReading = [&](const fs::path& file) {
    Seen seen;
    CMayaClientWindow* self = nullptr;
    CMayaClientWindow exchange([&](const CXTString<wchar_t>&) -> C3DScene* {
      CCrashHandler handler;
      EXPECT_EQ(BridgeCrashCallback(&handler), 1);
      seen.mode = int(handler.GetMode());
      for (int i = 0; i < handler.GetFileList().GetSize(); ++i)
        seen.files.push_back(static_cast<const wchar_t*>(handler.GetFileList()[i]));
      EXPECT_TRUE(self->ReadingFile().IsEmpty()) << "a later crash would attach it again";
      return nullptr;
    });
    self = &exchange;
    SetCrashExchange(&exchange);
    exchange.ReadScene(CXTString<wchar_t>(file.wstring().c_str()), false, false);
    // The registered pointer refers to a local object; it must be cleared before the lambda
    // returns, or the callback further down would use a destroyed exchange.
    SetCrashExchange(nullptr);
    return seen;
  };
  const Seen withFile = crashWhileReading(dir_ / "scene.ma");
  EXPECT_EQ(withFile.mode, 2);  // flags 258: a report with files
  EXPECT_EQ(withFile.files, std::vector<std::wstring>{(dir_ / "scene.ma").wstring()});
  // An empty path, a file that does not exist and a folder: none is a file to attach, so each
  // gives the report without files.
  for (const fs::path& none : {fs::path(), dir_ / "gone.ma", dir_}) {
    const Seen r = crashWhileReading(none);
    EXPECT_EQ(r.mode, 1) << none;  // flags 257
    EXPECT_TRUE(r.files.empty()) << none;
  }
  // No request in progress: 257 and no files.
  CCrashHandler idle;
  EXPECT_EQ(BridgeCrashCallback(&idle), 1);
  EXPECT_EQ(int(idle.GetMode()), 1);
  EXPECT_EQ(idle.GetFileList().GetSize(), 0);
}

TEST_F(BridgeShell, LoadsLibrariesOnlyFromTheVerifiedInstallFolder) {
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // A library that this program does not load already (a second copy of a
  // loaded one would define its globals twice) and that needs no other.
  fs::path library = fs::path(self).parent_path() / "libtest_product_library.so";
  ASSERT_TRUE(fs::exists(library));
  fs::path install = dir_ / "install";
  fs::create_directories(install);
  chmod(install.c_str(), 0755);
  fs::copy_file(library, install / "libtest_product_library.so");
  // The link lies in the install folder but its target does not, which is what has to be refused.
  fs::create_symlink(library, install / "outside.so");

  std::string error;
  struct Case {
    std::string folder, name, error;
  } refused[] = {
      {(dir_ / "missing").string(), "libtest_product_library.so", kSetupError},
      {"", "libtest_product_library.so", kSetupError},
      {"relative/install", "libtest_product_library.so", kSetupError},
      {install.string(), "../install/libtest_product_library.so", "invalid library name"},
      {install.string(), "outside.so", "not in the install folder"},
      {install.string(), "absent.so", "not in the install folder"},
  };
  for (const Case& c : refused) {
    // Cleared so that the message of the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_EQ(LoadProductLibrary(c.folder, c.name, &error), nullptr) << c.folder << " " << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // The same library is refused while others may write to the folder and loads once the mode is
  // 0755 again, so the mode alone decides.
  chmod(install.c_str(), 0777);
  EXPECT_EQ(LoadProductLibrary(install.string(), "libtest_product_library.so", &error), nullptr);
  EXPECT_NE(error.find("other users"), std::string::npos);
  chmod(install.c_str(), 0755);
  void* module = LoadProductLibrary(install.string(), "libtest_product_library.so", &error);
  ASSERT_NE(module, nullptr) << error;
  dlclose(module);
}

}  // namespace

namespace {

// The read and save requests reach the reader and writer through the
// exchange window; the reply of a read goes to the library's window of this
// process, and what is being read or saved is known only during its request.
TEST_F(BridgeShell, ReadAndSaveRequestsReachTheReaderAndWriter) {
  CXTString<wchar_t> readingSeen, savedPath;
  int savedNodes = -1;
  CMayaClientWindow* self = nullptr;
  CMayaClientWindow exchange(
      [&](const CXTString<wchar_t>& path) {
        readingSeen = self->ReadingFile();
        C3DScene* scene = C3DScene::Create();
        scene->AddNode(nullptr, new C3DSceneNode(new C3DGroup), true);
        return path == L"/in/none.ma" ? (DeleteMe(scene), nullptr) : scene;
      },
      [&](const CXTString<wchar_t>& path, C3DScene* scene) {
        savedPath = path;
        // -2 marks a SavingScene that differs from the scene handed to the writer, and the initial
        // -1 a writer that was never called; neither can pass for a node count.
        savedNodes = self->SavingScene() == scene ? scene->GetChildCount(nullptr, ~0u, 0, true) : -2;
        return path != L"/out/failed.ma";
      });
  self = &exchange;
  ASSERT_TRUE(Create(exchange));
  const HWND window = exchange.GetSafeHwnd();

  C3DIo io(FCC("MAYA"), FILE_PARSER_SILENT, nullptr);
  C3DParser parser(io);
  CDynServerWindow server;
  ASSERT_TRUE(server.Create(kMayaExchangeClass, kBuiltInExchangeClass));
  CCustomData header;
  header.SetString(kExchangePath, L"/in/a.ma");
  // The number from ExpectReply travels in the header as the requester and ties the reply to this
  // parser, where the scene then arrives.
  header.SetULongInt(kExchangeRequester, server.ExpectReply(&parser));
  unsigned int size = 0;
  const void* bytes = header.GetData(size);
  EXPECT_TRUE(CDynExchangeWindow::SendInfoToWnd(&server, window, EXCHANGE_READ_REQUEST, bytes, size, false));
  // No messages are pumped in between: the reply has been delivered by the time the send returns.
  ASSERT_NE(parser.GetScene(), nullptr);
  EXPECT_EQ(parser.GetScene()->GetChildCount(nullptr, ~0u, 0, true), 1);
  EXPECT_EQ(readingSeen, L"/in/a.ma");
  EXPECT_TRUE(exchange.ReadingFile().IsEmpty());
  // The test frees the scene itself, then clears the parser's pointer so that it does not keep a
  // freed scene.
  DeleteMe(parser.GetScene());
  parser.SetScene(nullptr);

  // A save request is answered with whether the writer wrote the file.
  for (const bool written : {true, false}) {
    const CXTString<wchar_t> target = written ? L"/out/b.ma" : L"/out/failed.ma";
    C3DScene* scene = C3DScene::Create();
    scene->AddNode(nullptr, new C3DSceneNode(new C3DGroup), true);
    CCustomData saveHeader;
    saveHeader.SetString(kExchangePath, target);
    CCustomMemFile file(0, 1024);
    exchange::WriteScene(file, &saveHeader, *scene);
    // The scene can go before the send because the memory file holds its written form; the writer
    // gets a scene rebuilt from that, and its node count of 1 shows the node came through.
    DeleteMe(scene);
    EXPECT_EQ(CDynExchangeWindow::SendFileToWnd(nullptr, file, kMayaExchangeClass, EXCHANGE_SAVE_REQUEST, false,
                                                window),
              written);
    EXPECT_EQ(savedPath, target);
    EXPECT_EQ(savedNodes, 1);
    EXPECT_EQ(exchange.SavingScene(), nullptr);
  }
  server.DestroyWindow();
}

}  // namespace
