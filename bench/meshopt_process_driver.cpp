// The peer's whole process on one OBJ file, the yardstick of
// bench/meshopt_process: read the file, simplify it with meshoptimizer's
// meshopt_simplify to the face count the ratio gives (no error limit, as
// bench_decimation_reduce runs it), keep the points the result uses and write
// an OBJ file (the reader and writer of peer_process_support.h).
//
//   meshopt_process_driver IN.obj OUT.obj RATIO [lock]
//
// RATIO is the share of the faces kept (0.5, 0.1, 0.01); "lock" keeps the
// border points where they are (meshopt_SimplifyLockBorder).
#include <meshoptimizer.h>

#include "peer_process_support.h"

int main(int argc, char** argv) {
  const char* const driver = "meshopt_process_driver";
  double ratio = 0;
  peer_process::Triangles mesh;
  if (const int code = peer_process::Start(argc, argv, driver, "lock", ratio, mesh)) return code;

  const size_t target = peer_process::TargetFaces(mesh, ratio) * 3;
  std::vector<unsigned> kept(mesh.indices.size());
  const unsigned options = argc == 5 ? unsigned(meshopt_SimplifyLockBorder) : 0u;
  kept.resize(meshopt_simplify(kept.data(), mesh.indices.data(), mesh.indices.size(), mesh.xyz.data(), mesh.points(),
                               3 * sizeof(float), target, 1e9f, options, nullptr));
  return peer_process::Finish(driver, argv[2], mesh.xyz, kept, mesh.faces());
}
