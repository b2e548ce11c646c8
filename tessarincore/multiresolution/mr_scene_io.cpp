#include "tessarincore/multiresolution/mr_scene_io.h"

#include <cstdint>
#include <map>
#include <unordered_map>

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/files/file_ext.h"
#include "qorltools/files/file_registry.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_object_encoder.h"
#include "tessarincore/multiresolution/mr_writer.h"

namespace {

C3DParser* CreateParser(C3DIo& io) { return new CMRSceneIo(io); }

// The writer for the scope of one save.
struct WriterRef {
  CMRWriter* writer = new CMRWriter;
  ~WriterRef() { DeleteMe(writer); }
};

}  // namespace

bool MRSaveScene(C3DScene& scene, const CXTString<wchar_t>& path) {
  WriterRef ref;
  CMRWriter& writer = *ref.writer;
  writer.SetFlags(MRMGR_SINGLE_FILE | MRMGR_NO_SHELL_DATA | MRMGR_NO_BITMAPS, true);
  writer.CollectBegin();
  // Shared objects are stored once; their nodes name the same number.
  std::unordered_map<const C3DObject*, unsigned int> numbers;
  // By id, so that the file lists them in one order.
  std::map<unsigned int, bool> materials;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    auto* object = dynamic_cast<C3DObject*>(node->GetGeomObject());
    if (object == nullptr) continue;
    unsigned int number = 0;
    if (auto found = numbers.find(object); found != numbers.end()) {
      number = found->second;
    } else {
      CMRContractionsCreator* stream = MREncodeObject(*object);
      if (stream == nullptr) continue;
      {
        unsigned int count = 0;
        CXSingleLock lock;
        const auto* ids = static_cast<const uint32_t*>(stream->GetObjectData().GetArray(mrkey::MATS, count, 4, &lock));
        for (unsigned int i = 0; ids != nullptr && i < count; ++i) materials[ids[i]] = true;
      }
      number = writer.SetMRData(stream, writer.GetInterleavedBucketSize());
      numbers.emplace(object, number);
    }
    const unsigned int index = writer.AddNode(MRNODE_OBJECT, 0xFFFFFFFFu, number);
    writer.SetNodeName(index, node->GetName());
    C4x4TMatrix<float> world;
    node->GetNodeTM(0, world, false);
    float values[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) values[4 * r + c] = world.m[r][c];
    writer.SetNodeMatrix(index, values);
  }
  if (numbers.empty()) return false;
  for (const auto& [id, used] : materials) {
    const C3DMaterial* material = scene.GetMaterials().FindByID(id);
    writer.AddMaterial(id, material != nullptr ? material->GetName() : CXTString<wchar_t>());
  }
  return writer.CollectEnd() && writer.SaveMR(path);
}

bool CMRSceneIo::Save(const CXTString<wchar_t>& path, C3DScene* scene, CSceneExportOptions& options) {
  if (scene == nullptr) {
    GetIoMgr()->SetIoError(IO_FILE_NOTHING_TO_SAVE, &options);
    return false;
  }
  if (!MRSaveScene(*scene, path)) {
    GetIoMgr()->SetIoError(IO_FILE_DISK_FULL, &options);
    return false;
  }
  return true;
}

void CMRSceneIo::Register() {
  CFileExt record;
  record.Init();
  record.description = L"Tessarin multiresolution files";
  record.extensions = L".mr";
  record.classId = kFileClass;
  record.properties = FILE_KIND_3D | FILE_PROP_WRITE | FILE_PROP_COMMON;
  record.loader = FILE_CODE_NONE;
  record.saver = FILE_CODE_KELVANE;
  fileRegisterFile(record);
  C3DIo::RegisterBuiltInParser(kFileClass, &CreateParser);
}

void CMRSceneIo::Unregister() {
  C3DIo::RegisterBuiltInParser(kFileClass, nullptr);
  fileUnregisterFile(kFileClass, 3);
}
