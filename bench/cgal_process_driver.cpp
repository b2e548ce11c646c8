// CGAL's whole process on one OBJ file, a peer of bench/meshopt_process:
// read the file (the reader of peer_process_support.h), build a
// Surface_mesh, reduce it with edge_collapse under the Garland-Heckbert
// plane policies (cost and placement) until the face count the ratio gives
// is reached, and write the points and triangles left as an OBJ file.
//
//   cgal_process_driver IN.obj OUT.obj RATIO
//
// Surface_mesh holds only a valid halfedge mesh: an input with an edge of
// three faces, two faces that disagree in orientation, or a face that uses
// a point twice is refused (exit 1, the reason on stderr).

// Eigen's fixed-size matrices, copied into CGAL's property maps, draw a
// false maybe-uninitialized warning from GCC's optimizer.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include "peer_process_support.h"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// Stops once no more than `target` faces are left; CGAL 5.5 counts edges
// only, and faces are what the other drivers are asked for.
struct FaceCountStop {
  const Mesh* mesh;
  size_t target;
  template <typename F, typename Profile>
  bool operator()(const F&, const Profile&, std::size_t, std::size_t) const {
    return mesh->number_of_faces() <= target;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* const driver = "cgal_process_driver";
  double ratio = 0;
  peer_process::Triangles input;
  if (const int code = peer_process::Start(argc, argv, driver, nullptr, ratio, input)) return code;

  Mesh mesh;
  mesh.reserve(Mesh::size_type(input.points()), Mesh::size_type(input.faces() * 3 / 2 + 3),
               Mesh::size_type(input.faces()));
  for (size_t i = 0; i < input.points(); ++i)
    mesh.add_vertex(Kernel::Point_3(input.xyz[3 * i], input.xyz[3 * i + 1], input.xyz[3 * i + 2]));
  for (size_t f = 0; f < input.faces(); ++f) {
    const unsigned* t = &input.indices[3 * f];
    if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) return peer_process::Refuse(driver, input, f);
    if (mesh.add_face(Mesh::Vertex_index(t[0]), Mesh::Vertex_index(t[1]), Mesh::Vertex_index(t[2])) ==
        Mesh::null_face())
      return peer_process::Refuse(driver, input, f);
  }

  namespace SMS = CGAL::Surface_mesh_simplification;
  SMS::GarlandHeckbert_plane_policies<Mesh, Kernel> policies(mesh);
  const FaceCountStop stop{&mesh, peer_process::TargetFaces(input, ratio)};
  SMS::edge_collapse(mesh, stop, CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));

  // The points keep their indices (removed ones stay unused); Finish writes
  // the ones the faces use.
  std::vector<float> xyz(size_t(mesh.num_vertices()) * 3);
  for (const Mesh::Vertex_index v : mesh.vertices()) {
    const Kernel::Point_3& p = mesh.point(v);
    xyz[3 * size_t(v)] = float(p.x());
    xyz[3 * size_t(v) + 1] = float(p.y());
    xyz[3 * size_t(v) + 2] = float(p.z());
  }
  std::vector<unsigned> kept;
  kept.reserve(size_t(mesh.number_of_faces()) * 3);
  for (const Mesh::Face_index f : mesh.faces())
    for (const Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) kept.push_back(unsigned(v));
  return peer_process::Finish(driver, argv[2], xyz, kept, input.faces());
}
