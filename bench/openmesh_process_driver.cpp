// OpenMesh's whole process on one OBJ file, a peer of bench/meshopt_process:
// read the file (the reader of peer_process_support.h), build a triangle
// mesh, reduce it with the decimater and its quadric module (no error
// limit) to the face count the ratio gives, and write the points and
// triangles left as an OBJ file.
//
//   openmesh_process_driver IN.obj OUT.obj RATIO
//
// OpenMesh adds only faces that keep every edge and point manifold: an
// input with a complex edge or point is refused (exit 1, the reason on
// stderr) rather than reduced with faces left out.
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/System/omstream.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>

#include "peer_process_support.h"

namespace {

using Mesh = OpenMesh::TriMesh_ArrayKernelT<>;

}  // namespace

int main(int argc, char** argv) {
  const char* const driver = "openmesh_process_driver";
  double ratio = 0;
  peer_process::Triangles input;
  if (const int code = peer_process::Start(argc, argv, driver, nullptr, ratio, input)) return code;

  // The library's own complaint about a refused face is replaced by the
  // driver's one line.
  omerr().disable();
  Mesh mesh;
  mesh.reserve(input.points(), input.faces() * 3 / 2 + 3, input.faces());
  for (size_t i = 0; i < input.points(); ++i)
    mesh.add_vertex(Mesh::Point(input.xyz[3 * i], input.xyz[3 * i + 1], input.xyz[3 * i + 2]));
  for (size_t f = 0; f < input.faces(); ++f) {
    const unsigned* t = &input.indices[3 * f];
    if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) return peer_process::Refuse(driver, input, f);
    if (!mesh.add_face(Mesh::VertexHandle(int(t[0])), Mesh::VertexHandle(int(t[1])), Mesh::VertexHandle(int(t[2])))
             .is_valid())
      return peer_process::Refuse(driver, input, f);
  }

  OpenMesh::Decimater::DecimaterT<Mesh> decimater(mesh);
  OpenMesh::Decimater::ModQuadricT<Mesh>::Handle quadric;
  decimater.add(quadric);
  decimater.module(quadric).unset_max_err();
  if (!decimater.initialize()) {
    std::fprintf(stderr, "%s: the decimater does not start\n", driver);
    return 1;
  }
  decimater.decimate_to_faces(0, peer_process::TargetFaces(input, ratio));
  mesh.garbage_collection();

  std::vector<float> xyz(mesh.n_vertices() * 3);
  for (const auto v : mesh.vertices()) {
    const Mesh::Point& p = mesh.point(v);
    xyz[3 * size_t(v.idx())] = p[0];
    xyz[3 * size_t(v.idx()) + 1] = p[1];
    xyz[3 * size_t(v.idx()) + 2] = p[2];
  }
  std::vector<unsigned> kept;
  kept.reserve(mesh.n_faces() * 3);
  for (const auto f : mesh.faces())
    for (const auto v : mesh.fv_range(f)) kept.push_back(unsigned(v.idx()));
  return peer_process::Finish(driver, argv[2], xyz, kept, input.faces());
}
