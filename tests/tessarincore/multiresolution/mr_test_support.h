// Test support for the multiresolution tests: a record writer that lays out
// data-block bytes field by field, a header builder, and a multiresolution
// object that keeps its geometry in plain vectors.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_base_object.h"
#include "tessarincore/multiresolution/mr_contractions.h"
#include "tessarincore/multiresolution/mr_reader.h"

namespace mrtest {

using Bytes = std::vector<unsigned char>;

// Appends records to a data block for an index width q, u UV coordinates
// and, with channel, a channel byte on UV records.
struct RecordWriter {
  int q = 2;
  int u = 2;
  bool channel = false;
  Bytes bytes;

  void Byte(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }
  void Index(uint32_t v) {
    for (int i = 0; i < q; ++i) Byte((v >> (8 * i)) & 0xFF);
  }
  void Float(float f) {
    unsigned char b[4];
    std::memcpy(b, &f, 4);
    bytes.insert(bytes.end(), b, b + 4);
  }
  void Channel(unsigned c) {
    if (channel) Byte(c);
  }

  void Atom(uint32_t point, bool keyFrame) {
    Byte(keyFrame ? 0x20 : 0x00);
    Index(point);
  }
  void Material(uint16_t slot) {
    Byte(0x01);
    Byte(slot & 0xFF);
    Byte(slot >> 8);
  }
  void Face(uint32_t a, uint32_t b, uint32_t c) {
    Byte(0x02);
    Index(a);
    Index(b);
    Index(c);
  }
  void ChangeFace(uint32_t face, unsigned corner) {
    Byte(0x03 + corner * 32);
    Index(face);
  }
  void Point(float x, float y, float z, unsigned op = 0x04) {
    Byte(op);
    Float(x);
    Float(y);
    Float(z);
  }
  void Move(float x, float y, float z) { Point(x, y, z, 0x05); }
  void Reference(uint32_t point) {
    Byte(0x06);
    Index(point);
  }
  void UVFace(uint32_t a, uint32_t b, uint32_t c, unsigned ch = 0, bool flag = false) {
    Byte(flag ? 0x27 : 0x07);
    Index(a);
    Index(b);
    Index(c);
    Channel(ch);
  }
  void ChangeUVFace(uint32_t uv, unsigned corner, unsigned ch = 0) {
    Byte(0x08 + corner * 32);
    Index(uv);
    Channel(ch);
  }
  void UVPoint(std::initializer_list<float> uvw, unsigned ch = 0) {
    Byte(0x09);
    for (float f : uvw) Float(f);
    Channel(ch);
  }
  void MoveUVPoint(std::initializer_list<float> uvw, uint32_t index, unsigned ch = 0) {
    Byte(0x0A);
    for (float f : uvw) Float(f);
    Channel(ch);
    Index(index);
  }
  // n points along x, numbered from first.
  void Points(unsigned n, unsigned first = 0) {
    for (unsigned i = 0; i < n; ++i) Point(float(first + i), 0, 0);
  }
};

// The values of a header block; Build writes them in the stored order.
struct Header {
  uint64_t size = 0;
  uint32_t atoms = 0, keyFrames = 0, form = 1, magic = 0;
  uint32_t lowPoints = 0, lowFaces = 0, points = 0, faces = 0, materials = 1;
  std::vector<MRChannelInfo> uv;
  std::vector<uint32_t> mats;
  int uvinCount = -1;  // elements stored in UVIN; -1: as many as channels

  Bytes Build() const {
    CCustomData bag;
    bag.SetSizet(mrkey::SIZE, size);
    bag.SetUInt(mrkey::ATOM, atoms);
    bag.SetUInt(mrkey::KEYF, keyFrames);
    bag.SetUInt(mrkey::FORM, form);
    if (magic) bag.SetUInt(mrkey::MGTG, magic);
    bag.SetUInt(mrkey::LWPT, lowPoints);
    bag.SetUInt(mrkey::LWFA, lowFaces);
    bag.SetUInt(mrkey::PNTS, points);
    bag.SetUInt(mrkey::FACE, faces);
    bag.SetUInt(mrkey::MTCT, materials);
    bag.SetUChar(mrkey::CHUV, static_cast<unsigned char>(uv.size()));
    bag.SetUChar(mrkey::CHVC, 0);
    bag.SetUChar(mrkey::CHNR, 0);
    const unsigned n = uvinCount < 0 ? unsigned(uv.size()) : unsigned(uvinCount);
    if (n) bag.SetArray(mrkey::UVIN, uv.data(), n, 8);
    if (!mats.empty()) {
      CCustomData odat;
      odat.SetArray(mrkey::MATS, mats.data(), unsigned(mats.size()), 4);
      bag.SetCustomData(mrkey::ODAT, odat);
    }
    unsigned long long len = 0;
    void* p = bag.SerializeToData(len);
    Bytes out(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + len);
    CCustomData::Free(p);
    return out;
  }
};

// A stream of point splits after one triangle: each atom adds a point, moves
// the split point, redirects one face corner and adds a face; a key frame
// every keyEvery atoms and on the last.
struct SplitStream {
  Header header;
  Bytes data;
};

inline SplitStream MakeSplits(unsigned atoms, unsigned keyEvery) {
  SplitStream s;
  RecordWriter w;
  w.q = MRIndexWidth(MRWidthCode(atoms + 3));
  w.Atom(0, atoms == 0);
  w.Points(3);
  w.Face(0, 1, 2);
  unsigned points = 3, faces = 1, keys = atoms == 0;
  for (unsigned i = 1; i <= atoms; ++i) {
    const unsigned p = (i * 7919u) % points;
    const bool key = i % keyEvery == 0 || i == atoms;
    w.Atom(p, key);
    keys += key;
    w.Point(float(i), float(p), 0);
    w.Move(float(p), float(i), 1);
    w.ChangeFace((i * 31u) % faces, 1 + i % 3);
    w.Face(p, points, (i * 13u) % points);
    ++points;
    ++faces;
  }
  s.data = std::move(w.bytes);
  s.header.form = MRWidthCode(atoms + 3);
  s.header.size = s.data.size();
  s.header.atoms = atoms + 1;
  s.header.keyFrames = keys;
  s.header.lowPoints = 3;
  s.header.lowFaces = 1;
  s.header.points = points;
  s.header.faces = faces;
  return s;
}

// Whether f throws one of the system's exceptions (which is then released).
template <class F>
bool Throws(F f) {
  try {
    f();
  } catch (CXException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// Records what the object is told.
class RecordingReader : public CMRReader {
 public:
  struct Call {
    CMRBaseObject* object;
    bool remove;
  };
  bool BuildCancelObject(CMRBaseObject* object, bool remove) override {
    calls.push_back({object, remove});
    return true;
  }
  std::vector<Call> calls;
};

// Geometry in vectors; every getter refuses an element that was never added.
class VectorObject : public CMRBaseObject {
 public:
  using Tri = std::array<unsigned, 3>;
  std::vector<Tri> faces;
  std::vector<unsigned short> slots;
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<Tri>> uvFaces;
  std::vector<std::vector<bool>> uvFlags;
  std::vector<std::vector<std::array<float, 3>>> uvPoints;
  int prepares = 0, releases = 0, adjusts = 0;
  bool lastRebuild = false;

  template <class V>
  static auto* At(V& v, unsigned i) {
    if (i >= v.size()) XThrowException<CXInvalidArgException>();
    return v[i].data();
  }
  template <class V>
  static auto* Grow(V& v, unsigned i) {
    if (v.size() <= i) v.resize(i + 1);
    return v[i].data();
  }
  std::vector<Tri>& UVFaces(unsigned char c) {
    if (uvFaces.size() <= c) uvFaces.resize(c + 1), uvFlags.resize(c + 1), uvPoints.resize(c + 1);
    return uvFaces[c];
  }

  unsigned* AddFace(unsigned f) override { return Grow(faces, f); }
  unsigned* GetFaceIndexes(unsigned f) override { return At(faces, f); }
  void SetFaceMaterial(unsigned f, unsigned short s) override {
    if (slots.size() <= f) slots.resize(f + 1);
    slots[f] = s;
  }
  unsigned GetFaceMaterial(unsigned f) const override {
    unsigned n = 0;
    const unsigned* ids = GetMaterials(n);
    return f < slots.size() && slots[f] < n ? ids[slots[f]] : 0xFFFFFFFFu;
  }
  float* AddPoint(unsigned p) override { return Grow(points, p); }
  float* GetPoint(unsigned p) override { return At(points, p); }
  unsigned* AddUVFace(unsigned char c, unsigned f, bool flag) override {
    UVFaces(c);
    if (uvFlags[c].size() <= f) uvFlags[c].resize(f + 1);
    uvFlags[c][f] = flag;
    return Grow(uvFaces[c], f);
  }
  unsigned* GetUVIndexes(unsigned char c, unsigned f) override { return At(UVFaces(c), f); }
  float* AddUVPoint(unsigned char c, unsigned i) override {
    UVFaces(c);
    return Grow(uvPoints[c], i);
  }
  float* GetUVPoint(unsigned char c, unsigned i) override {
    UVFaces(c);
    return At(uvPoints[c], i);
  }
  bool AdjustGeometry() override {
    ++adjusts;
    return CMRBaseObject::AdjustGeometry();
  }
  void PrepareChanges(CMRContractions::_ParsingInfo& info, unsigned target, bool rebuild) override {
    ++prepares;
    lastRebuild = rebuild;
    CMRBaseObject::PrepareChanges(info, target, rebuild);
  }
  void ReleaseChanges(CMRContractions::_ParsingInfo& info) override {
    ++releases;
    CMRBaseObject::ReleaseChanges(info);
  }

  int Points() const {
    int f, p;
    GetCurrentSize(f, p);
    return p;
  }
  int Faces() const {
    int f, p;
    GetCurrentSize(f, p);
    return f;
  }
  bool Load(const Header& h, const Bytes& data) {
    const Bytes hb = h.Build();
    return SetMRHeader(hb.data(), hb.size()) && AddMRData(data.data(), data.size());
  }
};

// The two-atom object: one triangle at the lowest level, point 0 split once
// at the full level. Written out byte by byte.
inline const Bytes kExample = {
    // atom 0: key frame, point 0
    0x20, 0x00, 0x00,
    0x01, 0x00, 0x00,                                                  // material slot 0
    0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                          // point 0 (0, 0, 0)
    0x04, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,              // point 1 (1, 0, 0)
    0x04, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0,              // point 2 (0, 1, 0)
    0x02, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,                          // face 0 = (0, 1, 2)
    // atom 1: key frame, point 0
    0x20, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0,  // point 3 (0.5, 0.5, 0)
    0x05, 0x00, 0x00, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0, 0,              // point 0 moves to (-1, 0, 0)
    0x63, 0x00, 0x00,                                                  // corner 2 of face 0 := 3
    0x02, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00,                          // face 1 = (0, 3, 2)
};

inline Header ExampleHeader() {
  Header h;
  h.size = 91;
  h.atoms = h.keyFrames = 2;
  h.lowPoints = 3;
  h.lowFaces = 1;
  h.points = 4;
  h.faces = 2;
  return h;
}

}  // namespace mrtest
