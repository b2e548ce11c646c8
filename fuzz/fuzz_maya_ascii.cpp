// Reads arbitrary bytes as a Maya ASCII scene. A scene that is read must
// write a text that reads back and writes identically; a malformed one is
// refused with an empty scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mayaapi/maya_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MDependencyGraph& graph = MDependencyGraph::current();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!mayaascii::read(graph, text)) {
    if (graph.nodeCount() != 0) std::abort();
    return 0;
  }
  const std::string once = mayaascii::write(graph, "f.ma");
  if (!mayaascii::read(graph, once)) std::abort();
  if (mayaascii::write(graph, "f.ma") != once) std::abort();
  MString ignored;
  MGlobal::executeCommand(MString(std::string(text.substr(0, 4096))), ignored);
  MGlobal::takeErrors();
  return 0;
}
