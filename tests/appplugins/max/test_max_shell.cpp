#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll
#undef Status

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appplugins/max/max_shell.h"
#include "appplugins/max/product_folder.h"
#include "appplugins/max/max_utility.h"
#include "max_test_support.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/scene_script.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/registry.h"
#include "qorltools/framework/web_page_view.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_support.h"
#include "tests/support/window_manager.h"

namespace {

using namespace maxtest;

const std::string kBin = TESSARIN_BIN_DIR;

std::vector<std::string> ProductLibraries() {
  std::vector<std::string> names;
  std::string all = TESSARIN_PRODUCT_LIBRARIES;
  for (std::size_t start = 0, end; start < all.size(); start = end + 1) {
    end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    names.push_back(all.substr(start, end - start));
  }
  return names;
}

// Copies of the product libraries in a folder of their own.
void FillProductFolder(const fs::path& folder) {
  fs::create_directories(folder);
  for (const std::string& name : ProductLibraries()) {
    std::error_code ec;
    fs::create_hard_link(fs::path(kBin) / name, folder / name, ec);
    if (ec) fs::copy_file(fs::path(kBin) / name, folder / name);
  }
}

struct HostRun {
  int status = -1;
  std::string output;
  bool Has(const std::string& s) const { return output.find(s) != std::string::npos; }
};

// Runs a command, its output and its exit status.
HostRun RunCommand(const std::string& command) {
  HostRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the test host on a scene script with the plug-ins, listing modules.
HostRun RunHost(const fs::path& root, const std::vector<std::string>& plugins,
                const std::string& script = "# nothing\n") {
  WriteFile(root / "scene.txt", script);
  std::string command = kBin + "/MaxTestHost --modules " + (root / "scene.txt").string();
  for (const std::string& p : plugins) command += " " + kBin + "/" + p;
  return RunCommand(command);
}

TEST(MaxShell, BothPluginsTakeTheProductLibrariesFromTheProductFolder) {
  TempFolder root;
  const fs::path product = root.path / "product";
  FillProductFolder(product);
  UseSetup(root.path, product.string());
  const HostRun run = RunHost(root.path, {"TessarinUtility.so", "TessarinMod.so"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("description Reduce the number of polygons in your scene\n")) << run.output;
  EXPECT_TRUE(run.Has("description Reduce the number of polygons of objects\n")) << run.output;
  EXPECT_TRUE(run.Has("version 0x61A83E00\n"));
  EXPECT_TRUE(run.Has("class 0 Tessarin 0x54480c72 0xdac4562 super 0x1020 category Kelvane\n")) << run.output;
  EXPECT_TRUE(run.Has("class 0 Tessarin 0x2f980604 0x5ed86943 super 0x810 category Kelvane\n")) << run.output;
  EXPECT_FALSE(run.Has("message box")) << run.output;
  // Libraries of the same names lie beside the host: the product folder's
  // are the ones in use, each once.
  for (const std::string& name : ProductLibraries()) {
    EXPECT_TRUE(run.Has("module " + (product / name).string() + "\n")) << name << "\n" << run.output;
    EXPECT_FALSE(run.Has("module " + kBin + "/" + name + "\n")) << name << "\n" << run.output;
  }
}

// A bumpy 10 x 10 grid: 121 points, 200 triangles.
std::string GridScript() {
  std::string script = "object tri Grid\n";
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x <= 10; ++x)
      script += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * 7 + y * 3) % 5 * 0.05) + "\n";
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const int a = y * 11 + x;
      script += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 12) + "\n";
      script += "f " + std::to_string(a) + " " + std::to_string(a + 12) + " " + std::to_string(a + 11) + "\n";
    }
  return script + "node G Grid\n";
}

// The host run on the grid with the options and one plug-in; env goes
// before the command (a DISPLAY, or "env -u DISPLAY").
HostRun RunOnGrid(const fs::path& root, const std::string& options, const std::string& plugin,
                  const std::string& env = "env -u DISPLAY") {
  WriteFile(root / "grid.txt", GridScript());
  return RunCommand(env + " " + kBin + "/MaxTestHost " + options + " " + (root / "grid.txt").string() + " " + kBin +
                    "/" + plugin);
}

TEST(MaxShell, TheModifierPluginReducesInTheHostsStack) {
  TempFolder root;
  const fs::path product = root.path / "product";
  FillProductFolder(product);
  UseSetup(root.path, product.string());
  auto run = [&](const std::string& options) { return RunOnGrid(root.path, options, "TessarinMod.so"); };
  // Applied: the input passes until Calculate is pressed.
  HostRun plain = run("--apply");
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_TRUE(plain.Has("mesh G points 121 faces 200\n")) << plain.output;
  // Calculate (4), then VertexPercent (0) at a half: the kept result is
  // replayed at the ratio.
  HostRun reduced = run("--apply --set 4 1 --set 0 0.5");
  ASSERT_EQ(reduced.status, 0) << reduced.output;
  EXPECT_TRUE(reduced.Has("mesh G points 60 faces ")) << reduced.output;
  EXPECT_FALSE(reduced.Has("message box")) << reduced.output;
  // What the run cannot do fails it: a parameter the block has not, a
  // value that is no number, a run with no modifier to apply.
  for (const char* options : {"--apply --set 4 1 --set 999 1", "--apply --set 4 yes"}) {
    const HostRun refused = run(options);
    EXPECT_EQ(refused.status, 1) << options << "\n" << refused.output;
    EXPECT_TRUE(refused.Has("does not take")) << options << "\n" << refused.output;
  }
  // The modifier's rollups in the host's command panel: Calculate (112)
  // pressed, then half the points typed into "Vertex %" (109), enabled once
  // the result is there.
  const HostRun edited = run("--apply --modify --press 112 --type 109 50");
  EXPECT_EQ(edited.status, 0) << edited.output;
  EXPECT_TRUE(edited.Has("mesh G points 60 faces ")) << edited.output;
  // The help button (105) of the advanced rollup opens the help menu:
  // "&Help", three items up from its end, chosen by keys, finds no help
  // file, and the box that says so is answered (OK, 1).
  const HostRun help =
      run("--apply --modify --press 105 --menu-key up --menu-key up --menu-key up --menu-key return --press 1");
  EXPECT_EQ(help.status, 0) << help.output;
  const HostRun none = RunOnGrid(root.path, "--apply", "TessarinUtility.so");
  EXPECT_EQ(none.status, 1) << none.output;
  EXPECT_TRUE(none.Has("MaxTestHost: no plug-in offers a modifier to apply")) << none.output;
  EXPECT_TRUE(none.Has("mesh G points 121 faces 200\n")) << none.output;
}

// The points and faces the host printed for node G; -1 without.
std::pair<int, int> GridMesh(const HostRun& run) {
  const std::size_t at = run.output.rfind("mesh G points ");
  int points = -1, faces = -1;
  if (at != std::string::npos) std::sscanf(run.output.c_str() + at, "mesh G points %d faces %d", &points, &faces);
  return {points, faces};
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mesh of node G in a scene file the host saved, read as the host
// reads it: its points and faces; -1 when the file does not read or node G
// shows no mesh of its own.
std::pair<int, int> SavedGrid(const fs::path& file) {
  Interface& core = *GetCOREInterface();
  std::pair<int, int> counts{-1, -1};
  if (maxhost::ReadSceneScript(core, ReadText(file)).ok && core.GetRootNode()->NumberOfChildren() == 1) {
    INode* g = core.GetRootNode()->GetChildNode(0);
    if (auto* tri = dynamic_cast<TriObject*>(g->GetObjectRef()); tri != nullptr && std::wstring(g->GetName()) == L"G")
      counts = {tri->mesh.getNumVerts(), tri->mesh.getNumFaces()};
  }
  core.Reset();
  return counts;
}

TEST(MaxShell, TheHostSavesTheReducedSceneAndLoadsItAgain) {
  TempFolder root;
  UseSetup(root.path, "");
  const fs::path saved = root.path / "reduced.txt";
  // Reduced by the modifier to half the points and saved: the file holds
  // the mesh the node shows.
  const HostRun run = RunOnGrid(root.path, "--apply --set 4 1 --set 0 0.5 --save " + saved.string(), "TessarinMod.so");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(SavedGrid(saved).first, 60) << ReadText(saved);
  // Loaded again by the host, without the plug-in: the reduced mesh, saved
  // again the same.
  const fs::path again = root.path / "again.txt";
  const HostRun loaded =
      RunCommand("env -u DISPLAY " + kBin + "/MaxTestHost --save " + again.string() + " " + saved.string());
  EXPECT_EQ(loaded.status, 0) << loaded.output;
  EXPECT_EQ(GridMesh(loaded).first, 60) << loaded.output;
  EXPECT_EQ(ReadText(again), ReadText(saved));
  // A save that cannot be made fails the run and writes nothing.
  const fs::path nowhere = root.path / "missing" / "scene.txt";
  const HostRun failed =
      RunCommand("env -u DISPLAY " + kBin + "/MaxTestHost --save " + nowhere.string() + " " + saved.string());
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_TRUE(failed.Has("MaxTestHost: cannot write " + nowhere.string())) << failed.output;
  EXPECT_FALSE(fs::exists(nowhere.parent_path()));
}

TEST(MaxShell, TheModifiersConversionOpensAndSavesThroughTheHostsFileDialogs) {
  // The modifier's help button (105), its last item ("Convert V11.0 to
  // V11.02 file to V11.05"), then the host's open dialog takes the old file
  // and its save dialog the new name, each typed into the name box and
  // taken by OK. The layer's own dialogs answer, not a desktop chooser of
  // the session.
  TempFolder root;
  UseSetup(root.path, "");
  const fs::path old = root.path / "old.txt";
  const fs::path converted = root.path / "converted.txt";
  WriteFile(old, GridScript());
  const std::string name = " --type " + std::to_string(IDC_FILE_NAME) + " ";
  const std::string user = "--apply --modify --press 105 --menu-key up --menu-key return" + name + old.string() +
                           " --press 1" + name + converted.string() + " --press 1";
  const std::string env = "env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + root.path.string();
  const HostRun run = RunOnGrid(root.path, user, "TessarinMod.so", env);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("Please give a new name to your file.")) << run.output;
  // The opened scene is saved under the new name; the old file stays.
  EXPECT_EQ(SavedGrid(converted), std::make_pair(121, 200)) << run.output;
  EXPECT_EQ(ReadText(old), GridScript());
  // Cancelled dialogs (Cancel, 2) leave the scene and the run goes on.
  const HostRun cancelled =
      RunOnGrid(root.path, "--apply --modify --press 105 --menu-key up --menu-key return --press 2 --press 2",
                "TessarinMod.so", env);
  EXPECT_EQ(cancelled.status, 0) << cancelled.output;
  EXPECT_TRUE(cancelled.Has("mesh G points 121 faces 200\n")) << cancelled.output;
}

TEST(MaxShell, TheUtilityPanelOptimizesTheSelectionThroughTheHost) {
  // The host's user opens the Utilities panel, selects the grid, presses
  // "Optimize selection", then in the optimizer window "Compute
  // Optimization", asks for 30 faces, applies and saves the scene: on a
  // display by clicks through the X server, without one by the buttons'
  // clicks.
  TempFolder root;
  UseSetup(root.path, "");
  const fs::path saved = root.path / "optimized.txt";
  const std::string user = "--utility --select G --press " + std::to_string(maxplugin::IDC_OPTIMIZE_SELECTION) +
                           " --press " + std::to_string(IDC_COMPUTE) + " --type " + std::to_string(IDC_RATIO_COUNT) +
                           " 30 --press " + std::to_string(IDC_APPLY) + " --save " + saved.string();
  for (const bool onDisplay : {true, false}) {
    std::unique_ptr<testsupport::VirtualDisplay> display;
    std::string env = "env -u DISPLAY";
    if (onDisplay) {
      display = std::make_unique<testsupport::VirtualDisplay>();
      if (!display->open()) continue;
      env = "env DISPLAY=" + display->name();
    }
    const HostRun run = RunOnGrid(root.path, user, "TessarinUtility.so", env);
    EXPECT_EQ(run.status, 0) << onDisplay << "\n" << run.output;
    const auto [points, faces] = GridMesh(run);
    EXPECT_GT(points, 0) << onDisplay << "\n" << run.output;
    EXPECT_LT(points, 60) << onDisplay << "\n" << run.output;
    EXPECT_GT(faces, 0) << onDisplay;
    EXPECT_LE(faces, 40) << onDisplay;
    // The saved scene holds the optimised node.
    EXPECT_EQ(SavedGrid(saved), std::make_pair(points, faces)) << onDisplay << "\n" << ReadText(saved);
    fs::remove(saved);
  }
  // A command that cannot be done fails the run.
  const HostRun lost = RunOnGrid(root.path, "--utility --select Nobody", "TessarinUtility.so");
  EXPECT_EQ(lost.status, 1) << lost.output;
  EXPECT_TRUE(lost.Has("MaxTestHost: no node Nobody")) << lost.output;
}

// Polls until the condition holds; false when a limit generous for a
// loaded machine (or the one given) passed first.
template <class Condition>
bool PollFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(90)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(MaxShell, TheHostsWindowWithTheUtilityPanelStaysUntilItIsClosed) {
  TempFolder root;
  UseSetup(root.path, "");
  WriteFile(root.path / "grid.txt", GridScript());
  const std::vector<std::string> args = {"--utility", "--window", (root.path / "grid.txt").string(),
                                         kBin + "/TessarinUtility.so"};
  // Without a display nobody could close it: refused.
  const HostRun headless = RunCommand("env -u DISPLAY " + kBin + "/MaxTestHost --utility --window " + args[2] + " " +
                                      args[3]);
  EXPECT_EQ(headless.status, 2) << headless.output;
  EXPECT_TRUE(headless.Has("--window needs a display")) << headless.output;
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  bool shown = false, ended = false;
  testsupport::RunAs how;
  how.environment = {"DISPLAY=" + display.name()};
  how.whileRunning = [&](pid_t pid) {
    Display* x = XOpenDisplay(display.name().c_str());
    if (x == nullptr) return;
    const auto gone = [pid] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
    };
    ::Window host = 0;
    shown = PollFor([&] { return gone() || (host = wintest::MappedNamed(x, "Host")) != 0; }) &&
            host != 0;
    // Still there a while later: the window waits for its user.
    if (shown) shown = !PollFor(gone, std::chrono::milliseconds(500));
    if (host != 0) wintest::AskToClose(x, host);
    ended = PollFor(gone);
    if (!ended) kill(pid, SIGKILL);
    XCloseDisplay(x);
  };
  const testsupport::ProgramRun run = testsupport::RunProgram(kBin + "/MaxTestHost", args, how);
  EXPECT_TRUE(shown) << run.out << run.err;
  EXPECT_TRUE(ended);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("mesh G points 121 faces 200\n"), std::string::npos) << run.out;
}

TEST(MaxShell, WithoutASetupValueThePluginsTakeTheLibrariesBesideThem) {
  // No key "SOFTWARE\Kelvane\Tessarin 13" at all: the programs as built
  // or unpacked, the product libraries beside the plug-ins.
  TempFolder root;
  UseSetup(root.path, "");
  const HostRun run = RunOnGrid(root.path, "--modules --apply --set 4 1 --set 0 0.5", "TessarinMod.so");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("mesh G points 60 faces ")) << run.output;
  EXPECT_FALSE(run.Has("message box")) << run.output;
  for (const std::string& name : ProductLibraries())
    EXPECT_TRUE(run.Has("module " + kBin + "/" + name + "\n")) << name << "\n" << run.output;
  // A value that is there but no folder is a broken setup: the message
  // names the value.
  for (const char* value : {"dword:00000007", "\"\""}) {
    WriteFile(root.path / "machine.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvane"
                                         "\\Tessarin 13]\r\n\"DIR\"=" + std::string(value) + "\r\n");
    const HostRun broken = RunOnGrid(root.path, "", "TessarinMod.so");
    EXPECT_TRUE(broken.Has("\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvane\\Tessarin 13\\DIR folder is missing.")) << value << "\n"
                                                                                                 << broken.output;
    EXPECT_FALSE(broken.Has("  class ")) << value << "\n" << broken.output;
  }
}

TEST(MaxShell, AnUnusableSetupShowsItsMessagesAndLoadsNothing) {
  struct Case {
    const char* name;
    std::string folder;      // "DIR", below the test folder unless absolute
    bool fill;               // the product libraries in place
    const char* message;     // besides the setup message
  } cases[] = {
      {"a folder that is not there", "/missing", false, "\"/missing folder is missing."},
      {"the root holds no product", "/", false, "is not in the product folder"},
      {"a relative folder", "product", true, "\"product folder is missing."},
      {"a folder others may write", "open", true, "folder is missing."},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const bool absolute = !c.folder.empty() && c.folder[0] == '/';
    const fs::path folder = absolute || c.folder.empty() ? fs::path(c.folder) : root.path / c.folder;
    if (c.fill) FillProductFolder(folder);
    if (c.folder == "open") fs::permissions(folder, fs::perms::all);
    UseSetup(root.path, c.folder == "product" ? c.folder : folder.string());
    const HostRun run = RunHost(root.path, {"TessarinUtility.so"});
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_TRUE(run.Has("Tessarin incorrectly setup.\nPlease reinstall the application.")) << c.name << "\n"
                                                                                            << run.output;
    EXPECT_TRUE(run.Has(c.message)) << c.name << "\n" << run.output;
    EXPECT_TRUE(run.Has("description Reduce the number of polygons in your scene\n")) << c.name;
    EXPECT_FALSE(run.Has("  class ")) << c.name << "\n" << run.output;
    for (const std::string& name : ProductLibraries())
      EXPECT_FALSE(run.Has("/" + name + "\n")) << c.name << ": " << name << "\n" << run.output;
  }
}

TEST(MaxShell, ALibraryMissingOrLeadingOutOfTheFolderStopsTheStart) {
  for (const char* how : {"missing", "link out"}) {
    TempFolder root;
    const fs::path product = root.path / "product";
    FillProductFolder(product);
    const std::string victim = ProductLibraries().back();
    fs::remove(product / victim);
    if (std::string(how) == "link out") fs::create_symlink(fs::path(kBin) / victim, product / victim);
    UseSetup(root.path, product.string());
    const HostRun run = RunHost(root.path, {"TessarinUtility.so"});
    EXPECT_TRUE(run.Has("Tessarin incorrectly setup.")) << how << "\n" << run.output;
    EXPECT_TRUE(run.Has(victim)) << how << "\n" << run.output;
    EXPECT_FALSE(run.Has("  class ")) << how << "\n" << run.output;
    // Every library is looked for before the first is loaded.
    for (const std::string& name : ProductLibraries())
      EXPECT_FALSE(run.Has("module " + (product / name).string() + "\n")) << how << ": " << name;
  }
}

TEST(MaxShell, TheHostPrintsItsSceneAndRefusesABadScript) {
  TempFolder root;
  UseSetup(root.path, "");
  HostRun run = RunHost(root.path, {}, "node Top -\nnode \"Kid 1\" - parent=Top\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("scene\n  node Top\n    node Kid 1\n")) << run.output;
  run = RunHost(root.path, {}, "node Top -\nnode Kid - parent=Nobody\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.Has("scene.txt:2: no node Nobody")) << run.output;
  // A library that is not a plug-in is refused; the host goes on.
  run = RunHost(root.path, {"libkmaxsdk.so"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.Has("is not a plug-in")) << run.output;
}

TEST(MaxShell, ProductFolderValue) {
  TempFolder root;
  UseSetup(root.path, "");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, maxplugin::kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  auto setText = [&](const std::wstring& text, bool terminated) {
    std::vector<wchar_t> units(text.begin(), text.end());
    if (terminated) units.push_back(L'\0');
    ASSERT_EQ(RegSetValueEx(key, maxplugin::kProductValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(units.data()),
                            static_cast<DWORD>(units.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  const std::wstring folder(root.path.wstring());
  setText(folder, true);
  EXPECT_EQ(maxplugin::ReadProductFolderValue(), folder);
  EXPECT_EQ(maxplugin::GetProductFolder(false), folder + L"/");
  setText(folder, false);  // no terminator stored
  EXPECT_EQ(maxplugin::ReadProductFolderValue(), folder);
  setText(L"C:\\Program Files\\Tessarin", true);
  EXPECT_EQ(maxplugin::GetProductFolder(false), L"");
  // 259 characters fit with their terminator; 260 do not.
  setText(std::wstring(259, L'a'), true);
  EXPECT_EQ(maxplugin::ReadProductFolderValue().size(), 259u);
  setText(std::wstring(260, L'a'), true);
  EXPECT_EQ(maxplugin::ReadProductFolderValue(), L"");
  setText(std::wstring(4000, L'a'), false);
  EXPECT_EQ(maxplugin::ReadProductFolderValue(), L"");
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueEx(key, maxplugin::kProductValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number),
            ERROR_SUCCESS);
  EXPECT_EQ(maxplugin::ReadProductFolderValue(), L"");
  RegCloseKey(key);
}

TEST(MaxShell, ApplicationObjectAndEntryPoints) {
  // Before the start: no strings, no class.
  EXPECT_EQ(maxplugin::LoadPluginString(maxplugin::IDS_UTILITY_DESCRIPTION), nullptr);
  EXPECT_EQ(maxplugin::PluginClassDesc(0), nullptr);
  {
    StartedUtility utility;
    ASSERT_TRUE(utility.Started());
    EXPECT_STREQ(maxplugin::LoadPluginString(maxplugin::IDS_UTILITY_DESCRIPTION),
                 L"Reduce the number of polygons in your scene");
    EXPECT_EQ(maxplugin::LoadPluginString(99999), nullptr);
    EXPECT_STREQ(utility.App().m_pszProfileName, L"Tessarin 13");
    const std::wstring help = utility.App().m_pszHelpFilePath;
    EXPECT_EQ(help, (utility.Root() / "product" / "Tessarin.chm").wstring());
    ClassDesc* desc = maxplugin::PluginClassDesc(0);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->ClassID(), maxplugin::kUtilityClassID);
    EXPECT_STREQ(desc->ClassName(), L"Tessarin");
    EXPECT_STREQ(desc->Category(), L"Kelvane");
    EXPECT_EQ(desc->SuperClassID(), UTILITY_CLASS_ID);
    EXPECT_EQ(maxplugin::PluginClassDesc(1), nullptr);
    // The optimizer window's upgrade dialog draws the server's page.
    EXPECT_NE(CWebPageView::GetRenderer(), nullptr);
  }
  EXPECT_EQ(CWebPageView::GetRenderer(), nullptr) << "the libraries' last user has gone";
  // Both plug-ins in one process share the started libraries: closing one
  // leaves them running for the other.
  {
    StartedUtility utility;
    ASSERT_TRUE(utility.Started());
    const int started = GetTessarinStartCount();
    EXPECT_GT(started, 0);
    maxplugin::C3dsMaxDll modifier(maxplugin::PluginKind::Modifier);
    ASSERT_TRUE(modifier.InitInstance());
    EXPECT_EQ(GetTessarinStartCount(), started + 1);
    modifier.ExitInstance();
    EXPECT_EQ(GetTessarinStartCount(), started);
  }
  // Without a usable product folder the start fails and nothing starts.
  TempFolder root;
  UseSetup(root.path, (root.path / "missing").string());
  maxplugin::C3dsMaxDll app(maxplugin::PluginKind::Modifier);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_FALSE(app.Started());
  EXPECT_EQ(maxplugin::PluginClassDesc(0), nullptr);
  app.ExitInstance();
}

}  // namespace

// ---- the help menu's items

#include "platform/win32/shell.h"
#include "qorltools/framework/start_windows.h"
#include "qorltools/services/online_upgrade.h"

namespace {

std::vector<std::wstring> g_addresses;
bool RecordAddress(const CXTString<wchar_t>& url, bool) {
  g_addresses.emplace_back(static_cast<const wchar_t*>(url));
  return true;
}
std::vector<std::string> g_opened;
bool RecordOpen(const char* const* argv) {
  g_opened.emplace_back(argv[1]);
  return true;
}

}  // namespace

TEST(MaxShell, TheHelpMenuItemsOpenThePagesTheHelpAndTheAboutBox) {
  StartedUtility modifier(maxplugin::PluginKind::Modifier);
  ASSERT_TRUE(modifier.Started());
  // The help file beside the product's libraries.
  std::ofstream(modifier.Root() / "product" / "Tessarin.chm") << "help";
  SetUpgradeLaunchers(nullptr, &RecordAddress);
  SHSetOpener(&RecordOpen);
  g_addresses.clear();
  g_opened.clear();
  for (unsigned int id : {maxplugin::ID_HELP_CHECK_UPDATE, maxplugin::ID_HELP_FORUM, maxplugin::ID_HELP_WEBSITE,
                          maxplugin::ID_HELP_HELP, maxplugin::ID_HELP_ABOUT})
    EXPECT_TRUE(maxplugin::RunHelpMenuItem(id, nullptr)) << id;
  EXPECT_FALSE(maxplugin::RunHelpMenuItem(1, nullptr));
  ASSERT_EQ(g_addresses.size(), 3u);
  EXPECT_EQ(g_addresses[0].find(L"https://www.kelvane.com/plugins/checkupgrade.aspx"), 0u);
  EXPECT_EQ(g_addresses[1].find(L"https://www.kelvane.com/forum/?forum=tessarin"), 0u);
  EXPECT_EQ(g_addresses[2].find(L"https://www.kelvane.com/"), 0u);
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], (modifier.Root() / "product" / "Tessarin.chm").string());
  EXPECT_NE(CSplashWnd::c_pSplashWnd, nullptr) << "the about picture";
  CSplashWnd::HideSplashScreen();
  SHSetOpener(nullptr);
  SetUpgradeLaunchers(nullptr, nullptr);
}

// A crash of the plug-ins leaves its bundle and the marker of the report
// in the product's data folder; when the host loads the plug-ins again on a
// display, their start-up offers the report in the crash dialog, and
// answered with Escape (the X key) the offer is not made again and the host
// goes on.
TEST(MaxShell, TheNextLoadOffersTheReportACrashLeft) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  TempFolder root;
  const fs::path product = root.path / "product";
  FillProductFolder(product);
  UseSetup(root.path, product.string());
  const fs::path data = root.path / "data" / "Kelvane" / "Tessarin 13";
  fs::create_directories(data);
  WriteFile(data / "DebugReport.zip", "PK\x05\x06" + std::string(18, '\0'));
  WriteFile(data / "Tessarin 13.report", "257\n" + (data / "DebugReport.zip").string() + "\n");
  testsupport::ScopedVariable shown("DISPLAY", display.name());
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  HostRun run;
  std::thread host([&] { run = RunHost(root.path, {"TessarinUtility.so"}); });
  ::Window dialog = 0;
  const bool offered = WaitFor([&] { return (dialog = wintest::XFocusNamed(x, "MaxTestHost")) != 0; });
  if (offered) wintest::SendXKey(x, dialog, XK_Escape);
  host.join();
  XCloseDisplay(x);
  ASSERT_TRUE(offered);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(data / "Tessarin 13.report"));
  EXPECT_TRUE(fs::exists(data / "DebugReport.zip"));
  // The plug-ins' end, the last close of the 3D library, saved the 3D
  // preferences.
  bool saved = false;
  for (const auto& e : fs::recursive_directory_iterator(root.path / "config"))
    saved |= e.path().filename() == "3dprefs.prefs";
  EXPECT_TRUE(saved);
}
