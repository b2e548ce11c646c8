// Reads arbitrary bytes as a Maya ASCII scene. A scene that is read must
// write a text that reads back and writes identically; a malformed one is
// refused with an empty scene. The bytes read as a stream give the same
// answer and the same scene as the bytes read as text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/mayaapi/maya_api.h"
#include "platform/mayaapi/maya_fn.h"

namespace {

// Everything a reader asks of the meshes and face groups of a read scene.
void ReadMeshes(MDependencyGraph& graph) {
  for (MObject node : graph.nodes()) {
    if (graph.typeName(node) != "mesh") continue;
    MFnMesh mesh(node);
    MFloatPointArray points;
    MIntArray counts, connects, ids, faces, vertices;
    MFloatArray u, v;
    MColorArray colors;
    MVectorArray normals;
    MStringArray sets;
    mesh.getPoints(points);
    mesh.getVertices(counts, connects);
    mesh.getUVSetNames(sets);
    for (const MString& set : sets) mesh.getUVs(u, v, &set), mesh.getAssignedUVs(counts, ids, &set);
    mesh.getColorSetNames(sets);
    for (const MString& set : sets) mesh.getColors(colors, &set), mesh.getColorIds(ids, &set);
    mesh.getFaceVertexNormals(faces, vertices, normals);
    MPlug groups = mesh.findPlug("iog", false);
    for (unsigned i = 0, n = groups.numElements(); i < n && i < 64; ++i) {
      MPlug og = groups.elementByPhysicalIndex(i).child(0);
      for (unsigned j = 0, m = og.numElements(); j < m && j < 64; ++j) {
        MComponentList list;
        og.elementByPhysicalIndex(j).child(0).getValue(list);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MDependencyGraph& graph = MDependencyGraph::current();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::istringstream stream{std::string(text)};
  const MStatus streamed = mayaascii::read(graph, stream);
  const std::string fromStream = streamed ? mayaascii::write(graph, "f.ma") : std::string();
  const MStatus read = mayaascii::read(graph, text);
  if (bool(streamed) != bool(read) || streamed.errorString().str() != read.errorString().str()) std::abort();
  if (!read) {
    if (graph.nodeCount() != 0) std::abort();
    return 0;
  }
  if (mayaascii::write(graph, "f.ma") != fromStream) std::abort();
  ReadMeshes(graph);
  const std::string once = mayaascii::write(graph, "f.ma");
  if (!mayaascii::read(graph, once)) std::abort();
  if (mayaascii::write(graph, "f.ma") != once) std::abort();
  MString ignored;
  MGlobal::executeCommand(MString(std::string(text.substr(0, 4096))), ignored);
  MGlobal::takeErrors();
  return 0;
}
