// CMRWriter: writes a multiresolution scene as its file family. The caller
// collects the objects (contraction creators), nodes, materials, textures
// and an optional shell file, completes the header (CollectEnd) and saves
// (SaveMR); a layered scene repeats that per layer (StartLayer first) and
// ends with the layer list (SaveLayers).
//
// Texture paths are kept as given (one entry per path, compared without
// regard to case); only the names stored in the file are lower case. An
// interleave bucket of 0 for an object with data, or a scattered layout
// without a piece size, is refused rather than written without end.
#pragma once

#include <cstdint>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/multiresolution/mr_manager.h"

class CMRContractionsCreator;
class CReplacingFiles;
class CZip;

struct MRInternalWriterData : MRInternalData {
  MRInternalWriterData() { Reset(); }
  ~MRInternalWriterData() override;
  void Reset() override;
  // Releases the collection (objects, nodes, materials, bitmaps, shell).
  void ClearCollection();

  unsigned int bitmapFormat[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  unsigned int interleavedBucket = 16384;
  CXTString<wchar_t> shellPath;
  std::vector<CXTString<wchar_t>> bitmaps;  // paths as given
  std::vector<CMRContractionsCreator*> objects;
  std::vector<unsigned int> buckets;
  std::vector<CCustomData> nodes;
  std::vector<CCustomData> materials;
  std::vector<MRLayerInfo> layers;
};

class CMRWriter : public CMRManager {
 public:
  CMRWriter();

  void CollectBegin();
  // Takes over the caller's share of the object; its 1-based number.
  unsigned int SetMRData(CMRContractionsCreator* object, unsigned int bucket);
  unsigned int AddNode(MRNodeType type, unsigned int parent, unsigned int object);
  bool SetNodeName(unsigned int node, const CXTString<wchar_t>& name);
  bool SetNodeGuid(unsigned int node, uint64_t guid);
  bool SetNodeMatrix(unsigned int node, const float matrix[16]);
  bool SetNodeBBox(unsigned int node, const float box[6]);
  bool SetNodeUserData(unsigned int node, const CCustomData& user);
  unsigned int AddMaterial(unsigned int id, const CXTString<wchar_t>& name);
  bool SetMaterialColor(unsigned int material, MRMaterialAttribute a, const MRColor& color);
  bool SetMaterialFactor(unsigned int material, MRMaterialAttribute a, float factor);
  bool SetMaterialMap(unsigned int material, MRMaterialAttribute a, const CXTString<wchar_t>& path,
                      unsigned int channel);
  bool SetMaterialUserData(unsigned int material, const CCustomData& user);
  bool AddBitmapFile(const CXTString<wchar_t>& path);
  void SetShellFilePath(const CXTString<wchar_t>& path);
  bool SetSceneBBox(const float box[6]);
  void SetScatteredBucketSize(MRFileType type, unsigned int size);
  void SetInterleavedBucketSize(unsigned int size);
  unsigned int GetInterleavedBucketSize() const;
  void SetFileDataSize(MRFileType type, uint64_t size);
  void SetBitmapFormat(unsigned int a, unsigned int b, unsigned int c);
  unsigned int GetBitmapFormat(unsigned int& a, unsigned int& c) const;
  void StartLayer(unsigned int unused, const float* box);
  bool CollectEnd();
  bool SaveMR(const CXTString<wchar_t>& path);
  bool SaveLayers(const CXTString<wchar_t>& path);

  unsigned int GetObjectCount() const { return unsigned(W()->objects.size()); }
  unsigned int GetLayerCount() const { return unsigned(W()->layers.size()); }

 protected:
  ~CMRWriter() override = default;
  // The family's files are staged in staged (written under temporary
  // names) and listed by their final names in list.
  bool SaveInterleavedMR(const CXTString<wchar_t>& header, const CXTString<wchar_t>& data,
                         std::vector<CXTString<wchar_t>>& list, CReplacingFiles& staged);
  bool SaveRawMR(const CXTString<wchar_t>& header, const CXTString<wchar_t>& path, int layer,
                 std::vector<CXTString<wchar_t>>& list, CReplacingFiles& staged);
  bool EmbedBitmaps(CXFile& file);
  uint64_t SaveObjectHeaders(CXFile& file);
  bool UpdateHeader(CXFile& file, uint64_t position, uint64_t length);
  // Cuts the staged file name (ending in ".0") into staged pieces of size
  // bytes, appended to list; their number, 0 on failure.
  static unsigned int ScatterMRFile(std::vector<CXTString<wchar_t>>& list, const CXTString<wchar_t>& name,
                                    unsigned int size, CReplacingFiles& staged);

 private:
  MRInternalWriterData* W() const { return static_cast<MRInternalWriterData*>(GetInternalData()); }
  // The header chunk at the current position; its length.
  uint64_t WriteHeaderChunk(CXFile& file);
  // Writes the header file's start: header chunk, bitmaps when single,
  // ENDH, the object headers. The data size sum, 0 on failure.
  uint64_t WriteHeaderPart(CXFile& file, uint64_t& headerLength);
};
