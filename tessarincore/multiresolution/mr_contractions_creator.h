// CMRContractionsCreator: builds a contraction stream for writing. A
// producer begins a stream with the object's counts, appends the records of
// each atom, and finishes it with the remaps that bring its own numbering
// into replay order; the creator then fits the index width to the final
// counts, can drop superseded records and merge atoms into key-frame groups
// (Compact), and serialises the header block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qorltools/runtime/xarray.h"
#include "tessarincore/multiresolution/mr_contractions.h"

// What Begin is given: the header counts (the channel-info arrays are copied)
// and three options.
struct MRCreationRecord : MRContractionsCounts {
  bool threeCoordinateUVs = false;
  bool perVertex = false;
  bool oneUVPerVertex = false;
};

// Maps from a producer's numbering to replay order: the face remap, the
// point remap and, through uv, one remap per UV channel (null: none). An
// empty remap leaves its indices as they are.
struct MRRemapRecord {
  CXArray<int> faces;
  CXArray<int> points;
  const CXArray<int>* uv = nullptr;
};

class CMRContractionsCreator : public CMRContractions {
 public:
  CMRContractionsCreator() = default;

  // Starts a new stream; the counts the producer fills while it writes and
  // passes back to Finish.
  MRContractionsCounts* Begin(const MRCreationRecord& record);

  // A new record of a type, its opcode written with argument bits 0 and its
  // fields zero; null for an unknown type or when storage cannot be had.
  unsigned char* AppendRecord(unsigned char type);
  unsigned char* AppendAtom() { return AppendRecord(MRTRACK_ATOM); }
  unsigned char* AppendSetMaterial() { return AppendRecord(MRTRACK_SET_MATERIAL); }
  unsigned char* AppendAddFace() { return AppendRecord(MRTRACK_ADD_FACE); }
  unsigned char* AppendChangeFaceIndex() { return AppendRecord(MRTRACK_CHANGE_FACE_INDEX); }
  unsigned char* AppendAddPoint() { return AppendRecord(MRTRACK_ADD_POINT); }
  unsigned char* AppendMovePoint() { return AppendRecord(MRTRACK_MOVE_POINT); }
  unsigned char* AppendPointReference() { return AppendRecord(MRTRACK_POINT_REFERENCE); }
  unsigned char* AppendAddUVFace() { return AppendRecord(MRTRACK_ADD_UV_FACE); }
  unsigned char* AppendChangeUVFaceIndex() { return AppendRecord(MRTRACK_CHANGE_UV_FACE_INDEX); }
  unsigned char* AppendAddUVPoint() { return AppendRecord(MRTRACK_ADD_UV_POINT); }
  unsigned char* AppendMoveUVPoint() { return AppendRecord(MRTRACK_MOVE_UV_POINT); }

  // Ends the stream: bytes from end on are dropped (when end is given), the
  // full counts taken, indices remapped, the width fitted, every atom made
  // available. The number of atoms indexed.
  unsigned int Finish(const MRContractionsCounts& counts, const MRRemapRecord& remaps, const unsigned char* end = nullptr);
  // Renumbers every index; an index outside its map throws CXInvalidArgException.
  void RemapIndices(const MRRemapRecord& remaps);
  // Re-encodes the records when the counts call for another index width.
  void AdjustIndexWidth();
  // Drops redundant and superseded records; with group, atoms merge into
  // key-frame groups until a tenth of the atom count has been superseded.
  void Compact(bool group);
  // Drops move records that repeat a position bit for bit.
  void RemoveRedundantMoves(bool shrink);
  void RemoveRedundantUVMoves(bool shrink);
  // ATOM and KEYF from the records; the header values are in place.
  void RecountAtoms();
  // The serialised header block (free it with FreeHeader); null when the
  // bag cannot be serialised.
  void* SaveHeader(size_t& size) const;
  static void FreeHeader(void* block);

  // The unsigned bytes of the data (for the writer).
  unsigned char* GetBuffer() { return m_pData; }

 protected:
  ~CMRContractionsCreator() override = default;

 private:
  // The width code the counts need.
  unsigned int NeededWidthCode() const;
  // The data becomes the given bytes; the header values are recounted.
  void ReplaceData(const unsigned char* bytes, size_t size);
};
