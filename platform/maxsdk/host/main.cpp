// The test host: builds the scene of a scene script in the core interface,
// loads each plug-in given through its entry points, prints what each one
// offers and the scene's node tree, and unloads the plug-ins again, the
// last loaded first. Message boxes of the plug-ins are printed and answered
// with OK (or Yes). With --modules first, the shared objects loaded once the
// plug-ins are in are listed by path. With --apply, every modifier class the
// plug-ins offer makes one modifier, put on top of the stack of every node
// that shows an object; the nodes are evaluated, then once more after each
// "--set ID VALUE" sets a parameter of the modifier's first block (an int,
// or a float when the value has a point), and each node's mesh is printed.
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/maxsdk/max_host.h"
#include "platform/maxsdk/max_paramblock.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/maxsdk/scene_script.h"
#include "platform/win32/unicode_units.h"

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

int main(int argc, char** argv) {
  bool modules = false, apply = false;
  std::vector<std::pair<int, std::string>> sets;
  while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
    if (std::strcmp(argv[1], "--modules") == 0) {
      modules = true;
    } else if (std::strcmp(argv[1], "--apply") == 0) {
      apply = true;
    } else if (std::strcmp(argv[1], "--set") == 0 && argc > 3) {
      char* end = nullptr;
      const long id = std::strtol(argv[2], &end, 10);
      if (end == argv[2] || *end != '\0' || id < 0 || id > 0x7FFF) break;
      sets.emplace_back(static_cast<int>(id), argv[3]);
      argc -= 2, argv += 2;
    } else {
      break;
    }
    --argc, ++argv;
  }
  if (argc < 2 || std::strncmp(argv[1], "--", 2) == 0) {
    std::fprintf(stderr, "usage: MaxTestHost [--modules] [--apply [--set ID VALUE]...] SCENE_SCRIPT [PLUGIN...]\n");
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
  if (apply) {
    const std::vector<Modifier*> modifiers = ApplyModifiers(*core, classes);
    EvaluateAll(core->GetRootNode(), sets.empty());
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const auto& [id, text] = sets[k];
      for (Modifier* m : modifiers) {
        IParamBlock2* block = m->GetParamBlock(0);
        if (block == nullptr) continue;
        char* end = nullptr;
        if (text.find('.') != std::string::npos) {
          const float v = std::strtof(text.c_str(), &end);
          if (*end == '\0') block->SetValue(id, core->GetTime(), v);
        } else {
          const long v = std::strtol(text.c_str(), &end, 10);
          if (*end == '\0') block->SetValue(id, core->GetTime(), static_cast<int>(v));
        }
      }
      EvaluateAll(core->GetRootNode(), k + 1 == sets.size());
    }
  }
  std::printf("scene\n");
  PrintTree(core->GetRootNode(), 1);
  std::fflush(stdout);
  // What the plug-ins made goes while their code is still loaded.
  core->Reset();
  while (!plugins.empty()) plugins.pop_back();
  return failures == 0 ? 0 : 1;
}
