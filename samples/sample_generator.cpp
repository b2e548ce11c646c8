// sample_generator: builds the bundled sample scene and writes it as a
// native scene file.
//
//   sample_generator [--detail N] <output.3dif>
//
// N runs from 1 (about 45,000 triangles) to 8; the counts grow with its
// square. The program lists the nodes it made, in triangles as the
// reduction counts them, and what it wrote.
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "samples/sample_save.h"
#include "samples/sample_scene.h"

namespace {

using sample::Narrow;

int Usage() {
  std::fprintf(stderr, "usage: sample_generator [--detail N] <output.3dif>   (N from %u to %u, default 1)\n",
               sample::kMinDetail, sample::kMaxDetail);
  return 2;
}

// The triangles of an object's faces (a face of n corners counts n - 2).
unsigned long long TrianglesOf(const C3DGeomObject& object) {
  const C3DFaceList* faces = object.GetFaceList();
  unsigned long long n = 0;
  for (unsigned int f = 0; faces != nullptr && f < faces->GetSize(); ++f)
    if (!faces->IsFaceSkipped(f) && faces->GetFaceSize(f) >= 3) n += unsigned(faces->GetFaceSize(f) - 2);
  return n;
}

// The nodes of the scene with their objects, and the totals.
void Describe(C3DScene& scene) {
  unsigned long long points = 0, triangles = 0;
  int nodes = 0;
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  for (C3DSceneNode* node = scene.GetNextNode(pos); node != nullptr; node = scene.GetNextNode(pos)) {
    ++nodes;
    const C3DBaseObject* object = node->GetBaseObject();
    std::string kind = object != nullptr ? Narrow(object->GetTypeString()) : std::string("(none)");
    std::printf("  %-16s %-17s", Narrow(node->GetName()).c_str(), kind.c_str());
    if (const C3DGeomObject* geom = node->GetGeomObject()) {
      points += geom->GetPointNbr();
      triangles += TrianglesOf(*geom);
      std::printf(" %8u points %8llu triangles %2d channels", geom->GetPointNbr(), TrianglesOf(*geom),
                  geom->GetChannels()->GetSize());
    }
    std::printf("\n");
  }
  std::printf("  %d nodes, %llu points, %llu triangles, %u materials\n", nodes, points, triangles,
              scene.GetMaterials().GetCount());
}

}  // namespace

int main(int argc, char** argv) {
  unsigned int detail = 1;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--detail") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || value < sample::kMinDetail || value > sample::kMaxDetail) return Usage();
      detail = unsigned(value);
    } else if (argv[i][0] == '-' || output != nullptr) {
      return Usage();
    } else {
      output = argv[i];
    }
  }
  if (output == nullptr) return Usage();
  // The file is always a native scene file: another extension would name
  // it as what it is not.
  const size_t length = std::strlen(output);
  if (length < 5 || strcasecmp(output + length - 5, ".3dif") != 0) {
    std::fprintf(stderr, "sample_generator: %s: the output must be a native scene file ending in .3dif\n", output);
    return Usage();
  }

  C3DScene* scene = sample::CreateSampleScene(detail);
  std::printf("sample scene, detail %u:\n", detail);
  Describe(*scene);
  std::string error;
  const bool saved = sample::SaveSampleScene(*scene, output, error);
  DeleteMe(scene);
  if (!saved) {
    std::fprintf(stderr, "sample_generator: cannot write %s: %s\n", output, error.c_str());
    return 1;
  }
  struct stat info {};
  if (stat(output, &info) == 0)
    std::printf("wrote %s (%lld bytes)\n", output, static_cast<long long>(info.st_size));
  else
    std::printf("wrote %s\n", output);
  return 0;
}
