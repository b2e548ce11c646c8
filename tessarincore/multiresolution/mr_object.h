// CMRObject: the ready-made multiresolution object of the reading side. It
// keeps the geometry that replay decodes in plain arrays: points, faces with
// their material slots, and per channel its faces and points. The arrays are
// reserved once at the largest counts the arrived data can build and only
// their counts follow the level, so moving the level allocates nothing.
#pragma once

#include <cstdint>

#include "tessarincore/multiresolution/mr_base_object.h"

struct MRPoint {
  float x, y, z;
};

// A face: three corner indices and the material slot.
struct MRFace {
  unsigned int v[3];
  unsigned short material;
};

// A channel's face: three corner indices and a flags byte (bit 0 the UV face
// flag of the stream).
struct MRChannelFace {
  unsigned int v[3];
  unsigned char flags;
};

// One texture-coordinate, vertex-colour or normal channel: its faces (none
// with per-vertex channels) and its points; colour channels keep 4-byte
// colours instead of points.
struct CMRChannel {
  CMRArray<MRChannelFace> faces;
  CMRArray<MRPoint> points;
  CMRArray<uint32_t> colours;
};

class CMRObject : public CMRBaseObject {
 public:
  CMRObject();
  CMRObject(const CMRObject& other) = default;
  CMRObject& operator=(const CMRObject& other) = default;
  ~CMRObject() override;

  unsigned int GetFaceMaterial(unsigned int face) const override;
  void FreezeObject() override;

  // The geometry at the current level.
  const CMRArray<MRFace>& GetFaces() const { return m_faces; }
  const CMRArray<MRPoint>& GetPoints() const { return m_points; }
  unsigned int GetUVChannelNbr() const { return m_uvChannels.GetSize(); }
  unsigned int GetColourChannelNbr() const { return m_vcChannels.GetSize(); }
  unsigned int GetNormalChannelNbr() const { return m_nrChannels.GetSize(); }
  const CMRChannel& GetUVChannel(unsigned int c) const { return m_uvChannels[c]; }
  const CMRChannel& GetColourChannel(unsigned int c) const { return m_vcChannels[c]; }
  const CMRChannel& GetNormalChannel(unsigned int c) const { return m_nrChannels[c]; }

 protected:
  void Init() override;
  bool PrepareGeometry() override;
  bool AdjustGeometry() override;
  void PrepareChanges(CMRContractions::_ParsingInfo& info, unsigned int target, bool rebuild) override;
  void ReleaseChanges(CMRContractions::_ParsingInfo& info) override;
  // The record walk over this object's own arrays.
  void ApplyAtom(unsigned int index, const CMRContractions::_ParsingInfo& info) override;

  unsigned int* AddFace(unsigned int face) final { return m_faces[face].v; }
  unsigned int* GetFaceIndexes(unsigned int face) final { return m_faces[face].v; }
  void SetFaceMaterial(unsigned int face, unsigned short slot) final { m_faces[face].material = slot; }
  float* AddPoint(unsigned int point) final { return &m_points[point].x; }
  float* GetPoint(unsigned int point) final { return &m_points[point].x; }
  unsigned int* AddUVFace(unsigned char channel, unsigned int face, bool flag) final {
    if (PerVertex()) return m_faces[face].v;
    MRChannelFace& f = m_uvChannels[channel].faces[face];
    f.flags = flag ? 1 : 0;
    return f.v;
  }
  void PrefetchUVFaces(unsigned int face, unsigned int count) {
    for (unsigned int c = 0; c < count && c < m_uvChannels.GetSize(); ++c) {
      const CMRArray<MRChannelFace>& faces = m_uvChannels.GetData()[c].faces;
      if (face < faces.GetSize()) __builtin_prefetch(faces.GetData() + face, 1);
    }
  }
  // Per-vertex channels share the object's faces.
  unsigned int* GetUVIndexes(unsigned char channel, unsigned int face) final {
    if (PerVertex()) return m_faces[face].v;
    return m_uvChannels[channel].faces[face].v;
  }
  float* AddUVPoint(unsigned char channel, unsigned int index) final { return &m_uvChannels[channel].points[index].x; }
  float* GetUVPoint(unsigned char channel, unsigned int index) final { return &m_uvChannels[channel].points[index].x; }

 private:
  // The base's record walk reaches the storage operations above directly.
  friend class CMRBaseObject;

  // The counts the arrived data can build: the full counts once the data is
  // complete, else what the available atoms build.
  void BuildableCounts(const CMRContractions::_ParsingInfo& info, unsigned int& faces, unsigned int& points) const;
  unsigned int BuildableUVFaces(const CMRContractions::_ParsingInfo& info, unsigned int c) const;
  unsigned int BuildableUVPoints(const CMRContractions::_ParsingInfo& info, unsigned int c) const;
  // Sizes every array to the counts given by the three functions.
  void SizeArrays(const CMRContractions::_ParsingInfo& info, unsigned int faces, unsigned int points, bool current);

  CMRArray<MRFace> m_faces;
  CMRArray<MRPoint> m_points;
  CMRArray<CMRChannel> m_uvChannels;
  CMRArray<CMRChannel> m_vcChannels;
  CMRArray<CMRChannel> m_nrChannels;
};
