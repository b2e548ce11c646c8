// A stand-in for the Maya bridge program in the scene parsers' tests: it
// registers the bridge's exchange window and answers read and save
// requests with small scenes of its own. Its behaviour comes from the
// environment:
//   FAKE_BRIDGE_MODE  "serve" (default), "exit" (ends at once with code 3)
//   FAKE_BRIDGE_LOG   a file that gets one line per event: "args <folder>",
//                     "pid <process id>", "read <path> <readFlag>
//                     <driverFlag>", "save <path> <nodes> <updateFlag>",
//                     "close"
//   FAKE_BRIDGE_CLOSE_DELAY_MS  a pause between the window's end and the
//                     "close" line, as a descheduled bridge takes
// A read of a path holding "rootonly" answers a scene with its root only;
// any other read a scene of one node, named after the file, with a group.
// A save of a path holding "unwritable" is answered as not written.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/host_exchange.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/xplatform.h"

namespace {

void Log(const std::string& line) {
  const char* file = std::getenv("FAKE_BRIDGE_LOG");
  if (file == nullptr) return;
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

class CFakeBridgeWindow : public CDynClientWindow {
 public:
  C3DScene* ReadScene(const CXTString<wchar_t>& path, bool readFlag, bool driverFlag) override {
    const std::string host = xHostPath(path);
    Log("read " + host + " " + std::to_string(readFlag) + " " + std::to_string(driverFlag));
    C3DScene* scene = C3DScene::Create();
    if (host.find("rootonly") == std::string::npos) {
      auto* node = new C3DSceneNode(new C3DGroup);
      node->SetName(path);
      scene->AddNode(nullptr, node, true);
    }
    return scene;
  }
  bool ReceiveScene(const CXTString<wchar_t>& path, C3DScene* scene, bool updateFile, bool) override {
    const std::string host = xHostPath(path);
    Log("save " + host + " " + std::to_string(scene->GetChildCount(nullptr, ~0u, 0, true)) + " " +
        std::to_string(updateFile));
    return host.find("unwritable") == std::string::npos;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* mode = std::getenv("FAKE_BRIDGE_MODE");
  Log(std::string("args ") + (argc > 1 ? argv[1] : "") + (argc > 2 ? " extra" : ""));
  Log("pid " + std::to_string(getpid()));
  if (mode != nullptr && std::string(mode) == "exit") return 3;
  CFakeBridgeWindow window;
  if (!window.Create(kMayaExchangeClass, kBuiltInExchangeClass)) return 2;
  // Serves until closed, or for 20 s at most so that no test leaves it
  // behind.
  for (int i = 0; i < 400 && window.m_hWnd != nullptr; ++i) window.ServeRemote(50);
  if (const char* delay = std::getenv("FAKE_BRIDGE_CLOSE_DELAY_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
  Log("close");
  return 0;
}
