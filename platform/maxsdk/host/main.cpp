// The test host: builds the scene of a scene script in the core interface,
// loads each plug-in given through its entry points, prints what each one
// offers and the scene's node tree, and unloads the plug-ins again, the
// last loaded first. Message boxes of the plug-ins are printed and answered
// with OK (or Yes). With --modules first, the shared objects loaded once the
// plug-ins are in are listed by path. With --apply, every modifier class the
// plug-ins offer makes one modifier, put on top of the stack of every node
// that shows an object; the nodes are evaluated, then once more after each
// "--set ID VALUE" sets a parameter of the modifier's first block (an int,
// or a float when the value has a point), and each node's mesh is printed;
// a run that finds no modifier to apply, or a parameter it cannot set,
// fails.
//
// The host's user interface: its main window with the command panel,
// shown on the display of DISPLAY when there is one. The commands after
// the options play its user, in order, each as soon as what it needs is
// there (a control shown and enabled, also inside a modal window):
//   --utility          opens the Utilities panel of the first utility class
//   --modify           opens the rollups of the modifiers --apply made
//   --select NAME      selects the first node of that name, alone
//   --press ID         presses the control of that id in the active window
//                      or the command panel: a click through the display,
//                      else the button's click
//   --type ID TEXT     types the text into that edit control and leaves it
//   --menu-key KEY     presses a key (up, down, return or escape) in the
//                      pop-up menu that is open
//   --window           keeps the window until its user closes it
//   --save PATH        saves the scene as a scene script, once what the
//                      commands before it started is done (no modal
//                      window of a plug-in up, no handler running)
// After the commands the meshes are printed as with --apply. The host's
// scene files are scene scripts: the plug-ins' loads and saves (a batch's)
// read and write them, and a saved scene is read back by a later run. The
// plug-ins' File Open and Save As show the host's file dialogs (the name
// box 1152 and OK 1 take --type and --press) and then load or save the
// file chosen.
#include <link.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_paramblock.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/max_ui.h"
#include "platform/maxsdk/scene_script.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/controls.h"
#include "platform/win32/display.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/kernel.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"

namespace {

// The largest scene script the host reads.
constexpr std::streamoff kScriptLimit = 64 << 20;

std::string Utf8(const std::wstring& s) { return win32_text::ToUtf8(s.c_str(), s.size()); }

void PrintTree(INode* node, int depth) {
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    INode* child = node->GetChildNode(i);
    std::printf("%*snode %s\n", depth * 2, "", Utf8(child->GetName()).c_str());
    PrintTree(child, depth + 1);
  }
}

int PrintModule(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') std::printf("module %s\n", info->dlpi_name);
  return 0;
}

// Writes the scene as a scene script in place of the file at path: a
// failed save leaves what was there.
bool SaveScene(Interface& core, const std::string& path) {
  std::string text, error;
  if (!maxhost::WriteSceneScript(core, text, error)) {
    std::fprintf(stderr, "MaxTestHost: cannot save %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const std::string temporary = path + ".saving";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      std::fprintf(stderr, "MaxTestHost: cannot write %s\n", path.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "MaxTestHost: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// The host's file dialogs list its scene scripts.
// In the class library's form, which separates with '|'.
constexpr wchar_t kSceneFilter[] = L"Scene scripts (*.txt)|*.txt|All files (*.*)|*.*||";

// The path the user chooses in the host's open or save dialog; empty when
// the dialog is cancelled.
std::wstring ChooseSceneFile(bool open) {
  const DWORD flags = open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  CFileDialog dialog(open ? TRUE : FALSE, L"txt", nullptr, flags, kSceneFilter,
                     CWnd::FromHandle(maxhost::MainWindow()));
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : std::wstring();
}

bool ReadFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kScriptLimit) return false;
  in.seekg(0);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Puts one modifier of each modifier class on every node with an object.
std::vector<Modifier*> ApplyModifiers(Interface& core, const std::vector<ClassDesc*>& classes) {
  std::vector<INode*> nodes;
  std::vector<INode*> pending{core.GetRootNode()};
  while (!pending.empty()) {
    INode* n = pending.back();
    pending.pop_back();
    for (int i = 0; i < n->NumberOfChildren(); ++i) {
      pending.push_back(n->GetChildNode(i));
      if (n->GetChildNode(i)->GetObjectRef() != nullptr) nodes.push_back(n->GetChildNode(i));
    }
  }
  std::vector<Modifier*> made;
  for (ClassDesc* desc : classes) {
    if (desc->SuperClassID() != OSM_CLASS_ID) continue;
    auto* modifier = static_cast<Modifier*>(desc->Create(false));
    if (modifier == nullptr) continue;
    core.Adopt(modifier);
    made.push_back(modifier);
    for (INode* node : nodes) {
      auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
      if (derived == nullptr) {
        derived = core.Make<IDerivedObject>(node->GetObjectRef());
        node->SetObjectRef(derived);
      }
      derived->AddModifier(modifier);
    }
  }
  return made;
}

void EvaluateAll(INode* node, bool print) {
  for (int i = 0; i < node->NumberOfChildren(); ++i) {
    INode* child = node->GetChildNode(i);
    if (child->GetObjectRef() != nullptr) {
      const ObjectState& os = child->EvalWorldState(GetCOREInterface()->GetTime());
      auto* tri = dynamic_cast<TriObject*>(os.obj);
      if (print && tri != nullptr)
        std::printf("mesh %s points %d faces %d\n", Utf8(child->GetName()).c_str(), tri->GetMesh().getNumVerts(),
                    tri->GetMesh().getNumFaces());
    }
    EvaluateAll(child, print);
  }
}

namespace {

// One step of the host's user.
struct UserCommand {
  enum Kind { kUtility, kModify, kSelect, kPress, kType, kMenuKey, kWindow, kSave } kind;
  int id = 0;
  std::string text;
};

// How long a command waits for what it needs: generous on a loaded machine.
constexpr auto kCommandPatience = std::chrono::seconds(120);

// The virtual key of a menu key's name; 0 for none.
int MenuKey(const std::string& name) {
  if (name == "up") return VK_UP;
  if (name == "down") return VK_DOWN;
  if (name == "return") return VK_RETURN;
  if (name == "escape") return VK_ESCAPE;
  return 0;
}

bool ParseId(const char* text, int& id) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 0xFFFF) return false;
  id = static_cast<int>(v);
  return true;
}

HWND FindControl(HWND parent, int id) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id && IsWindowVisible(c) && IsWindowEnabled(c)) return c;
    if (HWND inner = FindControl(c, id)) return inner;
  }
  return nullptr;
}

// The top-level window holding a control and the control: the active
// window first, then the host's main window with its command panel.
bool FindTarget(int id, HWND& top, HWND& control) {
  for (HWND w : {GetActiveWindow(), maxhost::MainWindow()}) {
    if (w == nullptr || !IsWindowEnabled(w)) continue;
    if ((control = FindControl(w, id)) != nullptr) {
      top = w;
      return true;
    }
  }
  return false;
}

class HostUser : public IUtil {
 public:
  HostUser(Interface& core, std::vector<UserCommand> commands, std::vector<ClassDesc*> classes,
           std::vector<Modifier*> modifiers)
      : core_(core), commands_(std::move(commands)), classes_(std::move(classes)), modifiers_(std::move(modifiers)) {}

  // Plays the commands from a timer of the thread, which also runs inside
  // the plug-ins' modal windows; returns once they are done and the host's
  // window is its user's again (or closed, with --window).
  bool Run() {
    s_self = this;
    since_ = std::chrono::steady_clock::now();
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &HostUser::Tick);
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &HostUser::Delivered, nullptr, GetCurrentThreadId());
    MSG msg;
    while (!Finished() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // The window's close box (the window manager's close) ends the run
      // once no modal window of a plug-in is up.
      if (msg.hwnd == maxhost::MainWindow() && msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE) {
        if (IsWindowEnabled(msg.hwnd)) closed_ = true;
        continue;
      }
      TranslateMessage(&msg);
      // A timer of this loop runs outside every handler and modal loop.
      ownTimer_ = msg.message == WM_TIMER;
      DispatchMessageW(&msg);
      ownTimer_ = false;
    }
    KillTimer(nullptr, timer);
    if (hook != nullptr) UnhookWindowsHookEx(hook);
    CloseUtility();
    CloseModify();
    s_self = nullptr;
    return ok_;
  }

  // The scene is about to be replaced: the modifiers of this run go with
  // it, so their rollups close first, as the command panel's do when a
  // file is opened.
  void SceneReplaced() {
    CloseModify();
    modifiers_.clear();
  }

  void CloseUtility() override {
    if (utility_ == nullptr) return;
    UtilityObj* u = std::exchange(utility_, nullptr);
    u->EndEditParams(&core_, this);
  }

 private:
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (s_self != nullptr) s_self->Step();
  }

  // A click through the display is done once the control takes its
  // release, in whichever loop of the thread: the next command waits for
  // it.
  static LRESULT Delivered(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (s_self != nullptr && msg != nullptr && s_self->clicked_ != nullptr && msg->hwnd == s_self->clicked_ &&
        msg->message == WM_LBUTTONUP)
      s_self->clicked_ = nullptr;
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  bool Finished() const {
    if (!ok_) return true;
    // The last command's messages are handled before the end: the timer
    // ticks twice more after it.
    if (next_ < commands_.size() || idleTicks_ < 2) return false;
    HWND main = maxhost::MainWindow();
    if (keepWindow_) return closed_ || !IsWindow(main);
    return IsWindowEnabled(main) && (GetActiveWindow() == main || GetActiveWindow() == nullptr ||
                                     GetWindow(GetActiveWindow(), GW_OWNER) == nullptr);
  }

  void Fail(const std::string& why) {
    std::fprintf(stderr, "MaxTestHost: %s\n", why.c_str());
    ok_ = false;
    // The plug-in's modal windows end with the host.
    std::fflush(stdout);
    std::_Exit(1);
  }

  void Step() {
    if (next_ >= commands_.size()) ++idleTicks_;
    if (busy_ || next_ >= commands_.size()) return;
    const UserCommand& c = commands_[next_];
    HWND top = nullptr, control = nullptr;
    // After a click through the display the next command waits for it to
    // arrive.
    bool ready = clicked_ == nullptr || !IsWindow(clicked_);
    if (ready && (c.kind == UserCommand::kPress || c.kind == UserCommand::kType)) {
      // On a display the user sees the window before using it, and waits
      // while a window holds the mouse (a splash screen).
      ready = FindTarget(c.id, top, control) && (GetDisplayWindow(top) == 0 || IsMappedOnDisplay(top)) &&
              GetCapture() == nullptr;
    } else if (ready && c.kind == UserCommand::kSave) {
      // What the commands before started is done: the host's own loop
      // runs, and no window of a plug-in holds the user.
      HWND active = GetActiveWindow();
      ready = ownTimer_ && IsWindowEnabled(maxhost::MainWindow()) &&
              (active == nullptr || active == maxhost::MainWindow() || GetWindow(active, GW_OWNER) == nullptr);
    } else if (ready && c.kind == UserCommand::kMenuKey) {
      top = FindWindowW(L"#32768", nullptr);
      ready = top != nullptr && IsWindowVisible(top);
    }
    if (!ready) {
      // The viewports show the scene as it is now: the nodes are
      // evaluated, which runs the modifiers whose settings changed.
      EvaluateAll(core_.GetRootNode(), false);
      if (std::chrono::steady_clock::now() - since_ > kCommandPatience)
        Fail("no control " + std::to_string(c.id) + " to use");
      return;
    }
    // The next command may run while this one's modal window is up.
    ++next_;
    idleTicks_ = 0;
    since_ = std::chrono::steady_clock::now();
    busy_ = true;
    Perform(c, top, control);
    busy_ = false;
  }

  void Perform(const UserCommand& c, HWND top, HWND control) {
    switch (c.kind) {
      case UserCommand::kUtility: {
        for (ClassDesc* desc : classes_)
          if (desc->SuperClassID() == UTILITY_CLASS_ID) {
            utility_ = static_cast<UtilityObj*>(desc->Create(false));
            break;
          }
        if (utility_ == nullptr) return Fail("no plug-in offers a utility");
        utility_->BeginEditParams(&core_, this);
        return;
      }
      case UserCommand::kModify:
        if (modifiers_.empty()) return Fail("no modifier to edit: --modify needs --apply");
        editing_ = modifiers_.front();
        editing_->BeginEditParams(&core_, 0, nullptr);
        return;
      case UserCommand::kSelect: {
        INode* found = FindNode(core_.GetRootNode(), c.text);
        if (found == nullptr) return Fail("no node " + c.text);
        core_.SelectNode(found, 1);
        return;
      }
      case UserCommand::kPress: {
        // Leaves the run's own timer callback before the press: a modal
        // window it opens runs from the loop, where the timer goes on.
        RECT frame{}, r{};
        GetWindowRect(top, &frame);
        GetWindowRect(control, &r);
        if (GetDisplayWindow(top) != 0 &&
            SendDisplayClick(top, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top))
          clicked_ = control;
        else
          PostMessageW(control, BM_CLICK, 0, 0);
        return;
      }
      case UserCommand::kType: {
        std::wstring text;
        win32_text::FromUtf8(c.text.data(), c.text.size(), text);
        SetFocus(control);
        SetWindowTextW(control, text.c_str());
        SetFocus(top);
        return;
      }
      case UserCommand::kMenuKey:
        // The menu's loop reads the keys of the thread's queue.
        PostMessageW(top, WM_KEYDOWN, static_cast<WPARAM>(c.id), 0);
        PostMessageW(top, WM_KEYUP, static_cast<WPARAM>(c.id), 0);
        return;
      case UserCommand::kWindow:
        keepWindow_ = true;
        return;
      case UserCommand::kSave: {
        std::wstring path;
        win32_text::FromUtf8(c.text.data(), c.text.size(), path);
        if (!core_.SaveToFile(path.c_str())) return Fail("the scene was not saved to " + c.text);
        return;
      }
    }
  }

  static INode* FindNode(INode* node, const std::string& name) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
      INode* child = node->GetChildNode(i);
      if (Utf8(child->GetName()) == name) return child;
      if (INode* inner = FindNode(child, name)) return inner;
    }
    return nullptr;
  }

  void CloseModify() {
    if (editing_ == nullptr) return;
    std::exchange(editing_, nullptr)->EndEditParams(&core_, 0, nullptr);
  }

  static inline HostUser* s_self = nullptr;
  Interface& core_;
  std::vector<UserCommand> commands_;
  std::vector<ClassDesc*> classes_;
  std::vector<Modifier*> modifiers_;
  std::size_t next_ = 0;
  int idleTicks_ = 0;
  bool busy_ = false;
  bool ok_ = true;
  bool keepWindow_ = false;
  bool closed_ = false;
  bool ownTimer_ = false;
  HWND clicked_ = nullptr;
  UtilityObj* utility_ = nullptr;
  Modifier* editing_ = nullptr;
  std::chrono::steady_clock::time_point since_;
};

// Sets a parameter of the modifiers' first blocks; false when the value
// does not parse or no block takes it.
bool SetParameter(Interface& core, const std::vector<Modifier*>& modifiers, int id, const std::string& text) {
  bool set = false;
  for (Modifier* m : modifiers) {
    IParamBlock2* block = m->GetParamBlock(0);
    if (block == nullptr) continue;
    char* end = nullptr;
    if (text.find('.') != std::string::npos) {
      const float v = std::strtof(text.c_str(), &end);
      if (end != text.c_str() && *end == '\0') set = block->SetValue(id, core.GetTime(), v) || set;
    } else {
      const long v = std::strtol(text.c_str(), &end, 10);
      if (end != text.c_str() && *end == '\0') set = block->SetValue(id, core.GetTime(), static_cast<int>(v)) || set;
    }
  }
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  bool modules = false, apply = false;
  std::vector<std::pair<int, std::string>> sets;
  std::vector<UserCommand> commands;
  bool bad = false;
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0 && !bad) {
    const std::string option = argv[1];
    int id = 0;
    if (option == "--modules") {
      modules = true;
    } else if (option == "--apply") {
      apply = true;
    } else if (option == "--set" && argc > 3 && ParseId(argv[2], id) && id <= 0x7FFF) {
      sets.emplace_back(id, argv[3]);
      argc -= 2, argv += 2;
    } else if (option == "--utility") {
      commands.push_back({UserCommand::kUtility, 0, {}});
    } else if (option == "--modify") {
      commands.push_back({UserCommand::kModify, 0, {}});
    } else if (option == "--window") {
      commands.push_back({UserCommand::kWindow, 0, {}});
    } else if (option == "--select" && argc > 2) {
      commands.push_back({UserCommand::kSelect, 0, argv[2]});
      --argc, ++argv;
    } else if (option == "--press" && argc > 2 && ParseId(argv[2], id)) {
      commands.push_back({UserCommand::kPress, id, {}});
      --argc, ++argv;
    } else if (option == "--menu-key" && argc > 2 && MenuKey(argv[2]) != 0) {
      commands.push_back({UserCommand::kMenuKey, MenuKey(argv[2]), {}});
      --argc, ++argv;
    } else if (option == "--save" && argc > 2) {
      commands.push_back({UserCommand::kSave, 0, argv[2]});
      --argc, ++argv;
    } else if (option == "--type" && argc > 3 && ParseId(argv[2], id)) {
      commands.push_back({UserCommand::kType, id, argv[3]});
      argc -= 2, argv += 2;
    } else {
      bad = true;
      break;
    }
    --argc, ++argv;
  }
  if (bad || argc < 2 || std::strncmp(argv[1], "--", 2) == 0) {
    std::fprintf(stderr,
                 "usage: MaxTestHost [--modules] [--apply [--set ID VALUE]...] [--utility] [--modify] [--select NAME] "
                 "[--press ID] [--type ID TEXT] [--menu-key KEY] [--window] [--save PATH]... SCENE_SCRIPT [PLUGIN...]\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(argv[1], text)) {
    std::fprintf(stderr, "MaxTestHost: cannot read %s\n", argv[1]);
    return 2;
  }
  Interface* core = GetCOREInterface();
  const maxhost::ScriptResult read = maxhost::ReadSceneScript(*core, text);
  if (!read.ok) {
    std::fprintf(stderr, "MaxTestHost: %s:%d: %s\n", argv[1], read.line, read.error.c_str());
    return 2;
  }
  maxhost::SetMessageBoxHandler([](const std::wstring& body, const std::wstring& caption, unsigned int style) {
    std::printf("message box \"%s\" \"%s\"\n", Utf8(caption).c_str(), Utf8(body).c_str());
    std::fflush(stdout);
    return (style & 0xF) == 4 /* yes/no */ ? 6 : 1;
  });
  int failures = 0;
  std::vector<std::unique_ptr<maxhost::PluginLibrary>> plugins;
  std::vector<ClassDesc*> classes;
  for (int i = 2; i < argc; ++i) {
    auto plugin = std::make_unique<maxhost::PluginLibrary>();
    std::string error;
    if (!plugin->Load(argv[i], &error)) {
      std::fprintf(stderr, "MaxTestHost: %s\n", error.c_str());
      ++failures;
      continue;
    }
    const MCHAR* description = plugin->Description();
    std::printf("plugin %s\n  description %s\n  version 0x%lX\n", argv[i],
                description ? Utf8(description).c_str() : "(none)", plugin->Version());
    for (int c = 0; c < plugin->NumberClasses(); ++c) {
      ClassDesc* desc = plugin->ClassDescription(c);
      if (desc == nullptr) {
        std::printf("  class %d (none)\n", c);
        continue;
      }
      classes.push_back(desc);
      const Class_ID id = desc->ClassID();
      std::printf("  class %d %s 0x%lx 0x%lx super 0x%lx category %s\n", c, Utf8(desc->ClassName()).c_str(),
                  id.PartA(), id.PartB(), desc->SuperClassID(), Utf8(desc->Category()).c_str());
    }
    plugins.push_back(std::move(plugin));
  }
  if (modules) dl_iterate_phdr(PrintModule, nullptr);
  std::vector<Modifier*> modifiers;
  if (apply) {
    modifiers = ApplyModifiers(*core, classes);
    if (modifiers.empty()) {
      std::fprintf(stderr, "MaxTestHost: no plug-in offers a modifier to apply\n");
      ++failures;
    }
    EvaluateAll(core->GetRootNode(), sets.empty() && commands.empty());
    for (std::size_t k = 0; k < sets.size() && !modifiers.empty(); ++k) {
      const auto& [id, value] = sets[k];
      if (!SetParameter(*core, modifiers, id, value)) {
        std::fprintf(stderr, "MaxTestHost: parameter %d does not take %s\n", id, value.c_str());
        ++failures;
      }
      EvaluateAll(core->GetRootNode(), k + 1 == sets.size() && commands.empty());
    }
  }
  if (!commands.empty()) {
    // The host's files are scene scripts.
    maxhost::SceneFileHandlers files;
    HostUser* player = nullptr;
    files.load = [core, &player](const std::wstring& path) {
      std::string script;
      if (!ReadFile(Utf8(path).c_str(), script)) return false;
      if (player != nullptr) player->SceneReplaced();
      const maxhost::ScriptResult read = maxhost::ReadSceneScript(*core, script);
      if (!read.ok) std::fprintf(stderr, "MaxTestHost: %s:%d: %s\n", Utf8(path).c_str(), read.line, read.error.c_str());
      return read.ok;
    };
    files.save = [core](const std::wstring& path) { return SaveScene(*core, Utf8(path)); };
    files.reset = [] {};
    // File Open and Save As: the host's dialogs, then the load or save; a
    // file that does not load or save is said on the error stream, and a
    // failed load leaves an empty scene, as the script reader does.
    files.open = [core] {
      const std::wstring path = ChooseSceneFile(true);
      if (path.empty() || !core->CheckForSave()) return;
      if (!core->LoadFromFile(path.c_str())) std::fprintf(stderr, "MaxTestHost: cannot open %s\n", Utf8(path).c_str());
    };
    files.saveAs = [core] {
      const std::wstring path = ChooseSceneFile(false);
      if (!path.empty() && !core->SaveToFile(path.c_str()))
        std::fprintf(stderr, "MaxTestHost: cannot save %s\n", Utf8(path).c_str());
    };
    maxhost::SetSceneFileHandlers(files);
    const char* display = std::getenv("DISPLAY");
    const bool shown = display != nullptr && *display != '\0' && OpenDisplay(display);
    const bool keep =
        std::any_of(commands.begin(), commands.end(), [](const UserCommand& c) { return c.kind == UserCommand::kWindow; });
    if (keep && !shown) {
      // Nobody could close a window that no display shows.
      std::fprintf(stderr, "MaxTestHost: --window needs a display (DISPLAY)\n");
      core->Reset();
      return 2;
    }
    ShowWindow(maxhost::MainWindow(), SW_SHOW);
    HostUser user(*core, std::move(commands), classes, modifiers);
    player = &user;
    if (!user.Run()) ++failures;
    player = nullptr;
    EvaluateAll(core->GetRootNode(), true);
    maxhost::DestroyHostWindows();
    maxhost::SetSceneFileHandlers({});
    if (shown) CloseDisplay();
  }
  std::printf("scene\n");
  PrintTree(core->GetRootNode(), 1);
  std::fflush(stdout);
  // What the plug-ins made goes while their code is still loaded.
  core->Reset();
  while (!plugins.empty()) plugins.pop_back();
  return failures == 0 ? 0 : 1;
}
