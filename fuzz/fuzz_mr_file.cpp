// Reads arbitrary bytes as a multiresolution header file: the header chunk
// into a manager, every accessor a reader asks, then the chunks that follow
// ('BKHD' with its object headers, 'BMHE', 'BKDA'), each object header
// parsed and sized. A malformed file may be refused, never read out of
// bounds or allowed to allocate more than it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tessarincore/multiresolution/mr_contractions.h"
#include "tessarincore/multiresolution/mr_manager.h"

namespace {

void AskEverything(CMRManager& m) {
  CMRArray<uint64_t> offsets;
  m.GetOffsets(offsets);
  for (unsigned int i = 0; i <= m.GetMRCount() && i < 64; ++i) {
    m.GetFileDataSize(MRFILE_DATA, i);
    m.GetFileCount(MRFILE_DATA, i);
  }
  m.GetFileCount(MRFILE_BITMAP, 0);
  CCustomData::CStringArray paths;
  m.GetBitmapPaths(paths);
  m.GetShellFileName();
  float box[6], matrix[16];
  m.GetSceneBBox(box);
  CCustomData nodes, node, user, materials, material;
  m.GetNodesData(nodes);
  const unsigned int n = m.GetNodeCount(nodes);
  for (unsigned int i = 0; i < n && i < 64; ++i) {
    MRNodeType type;
    unsigned int parent;
    m.GetNode(nodes, i, node, type, parent);
    m.GetNodeName(node);
    m.GetNodeGuid(node);
    m.GetNodeMRObjectID(node);
    m.GetNodeMatrix(node, matrix);
    m.GetNodeBBox(node, box);
    m.GetNodeUserData(node, user);
  }
  m.GetMaterialsData(materials);
  const unsigned int k = m.GetMaterialCount(materials);
  for (unsigned int i = 0; i < k && i < 64; ++i) {
    unsigned int id, channel;
    CXTString<wchar_t> name, path;
    m.GetMaterial(materials, i, material, id, name);
    MRColor color;
    float factor;
    for (MRMaterialAttribute a = 0; a < 4; ++a) {
      m.GetMaterialColor(material, a, color);
      m.GetMaterialFactor(material, a, factor);
      m.GetMaterialMap(material, a, path, channel);
    }
    m.GetMaterialUserData(material, user);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXMemFile file(data, size, false, false);
  CMRManager* manager = new CMRManager(nullptr);
  if (ReadChunkBag(file, manager->GetHeader(), mrtag::HEADER)) {
    unsigned int flags = 0;
    manager->GetHeader().GetUInt(mrfkey::FLGS, flags);
    manager->SetFlags(flags & MRMGR_STORED_FLAGS, true);
    AskEverything(*manager);
    MRChunkHeader h;
    for (int chunks = 0; chunks < 64; ++chunks) {
      void* payload = ReadChunk(file, h, 0);
      if (payload == nullptr) break;
      if (h.tag == mrtag::BKHD || h.tag == mrtag::BMHE) {
        CXMemFile inner(static_cast<unsigned char*>(payload), h.size, false, false);
        MRChunkHeader e;
        while (void* block = ReadChunk(inner, e, 0)) {
          if (e.tag == mrtag::BKHE) {
            CMRContractions::ReadDataSize(block, size_t(e.size));
            CMRContractions* stream = new CMRContractions;
            stream->ReadHeader(block, size_t(e.size));
            DeleteMe(stream);
          }
          std::free(block);
        }
      }
      std::free(payload);
    }
  }
  DeleteMe(manager);
  return 0;
}
