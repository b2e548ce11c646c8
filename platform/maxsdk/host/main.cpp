// The test host: builds the scene of a scene script in the core interface,
// loads each plug-in given through its entry points, prints what each one
// offers and the scene's node tree, and unloads the plug-ins again, the
// last loaded first. Message boxes of the plug-ins are printed and answered
// with OK (or Yes). With --modules first, the shared objects loaded once the
// plug-ins are in are listed by path.
#include <link.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/maxsdk/max_host.h"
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

int main(int argc, char** argv) {
  const bool modules = argc > 1 && std::strcmp(argv[1], "--modules") == 0;
  if (modules) --argc, ++argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: MaxTestHost [--modules] SCENE_SCRIPT [PLUGIN...]\n");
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
      const Class_ID id = desc->ClassID();
      std::printf("  class %d %s 0x%lx 0x%lx super 0x%lx category %s\n", c, Utf8(desc->ClassName()).c_str(),
                  id.PartA(), id.PartB(), desc->SuperClassID(), Utf8(desc->Category()).c_str());
    }
    plugins.push_back(std::move(plugin));
  }
  if (modules) dl_iterate_phdr(PrintModule, nullptr);
  std::printf("scene\n");
  PrintTree(core->GetRootNode(), 1);
  std::fflush(stdout);
  while (!plugins.empty()) plugins.pop_back();
  return failures == 0 ? 0 : 1;
}
