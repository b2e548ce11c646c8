// Reads arbitrary bytes as the stored record of a texture, colour, weight or
// explicit-normal channel (the kind chosen by the first byte with the
// stream's version), then runs the kind's operations over an object whose
// faces follow the channel's: seam, mirrored-edge, colour and normal break
// marking, the edge tests, weights per point and normal generation. A
// malformed record may be refused, never read or written out of bounds.
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint8_t kUnknownLength = 1;
constexpr uint8_t kVersion2 = 2;
constexpr int kPoints = 64;

CChannel* MakeChannel(uint8_t options) {
  switch ((options >> 2) % 5) {
    case 0: return new CUVWChannel(100);
    case 1: return new CVCChannel(400);
    case 2: return new CWeightChannel(800, true);
    case 3: return new CWeightChannel(800, false);
    default: return new CSpecNormalChannel(6400);
  }
}

// A channel of the kind over two quads sharing an edge, with values of its
// own per face.
fuzz::Bytes Seed(uint8_t options) {
  CChannel* channel = MakeChannel(options);
  channel->GetPointList()->SetSize(8);
  if (CFaceList* faces = channel->GetFaceList()) {
    faces->SetSize(2);
    for (unsigned int f = 0; f < 2; ++f) {
      int* corners = faces->SetFaceSize(f, 4);
      for (int k = 0; k < 4; ++k) corners[k] = int(4 * f) + k;
    }
  }
  const fuzz::Bytes bytes =
      fuzz::Seed(options, (options & kVersion2) ? 2 : 3, [&](CXArchive& ar) { channel->Serialize(ar); });
  DeleteMe(channel);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
    for (uint8_t kind = 0; kind < 5; ++kind) {
      seeds.push_back({"kind" + std::to_string(kind), Seed(uint8_t(kind << 2))});
      seeds.push_back({"kind" + std::to_string(kind) + "_v2", Seed(uint8_t(kind << 2 | kVersion2))});
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const uint32_t version = (options & kVersion2) ? 2 : 3;
  CChannel* channel = MakeChannel(options);
  if (!fuzz::Read(data + 1, size - 1, options & kUnknownLength, version,
                  [&](CXArchive& ar) { channel->Serialize(ar); })) {
    DeleteMe(channel);
    return 0;
  }
  // The object: one face per channel face with as many corners, each at
  // the point of its value index modulo the point count, and the channel
  // face's flags.
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  points->SetSize(kPoints);
  for (int i = 0; i < kPoints; ++i) (*points)[i]->Set(float(i % 4), float(i / 4 % 4), float(i / 16));
  CFaceList* channelFaces = channel->GetFaceList();
  const unsigned int faceCount = channelFaces != nullptr ? std::min(channelFaces->GetSize(), 4096u) : 8u;
  faces->SetSize(int(faceCount));
  for (unsigned int f = 0; f < faceCount; ++f) {
    int n = 3;
    const int* values = channelFaces != nullptr ? channelFaces->GetIndexes(f, n) : nullptr;
    int* corners = faces->SetFaceSize(f, n);
    for (int k = 0; k < n; ++k) corners[k] = int(unsigned(values != nullptr ? values[k] : int(f) + k) % kPoints);
    if (channelFaces != nullptr) faces->SetFaceFlags(f, channelFaces->GetFaceFlags(f) & 0x3u, true);
  }
  CGeomInfo info(faces, points);
  const C3DEdge edge(0, 1);
  if (auto* uv = dynamic_cast<CUVWChannel*>(channel)) {
    uv->InitShareUVFlag(&info, 0.01f, true);
    uv->InitUVSymmetryFlag(&info, 0x1000, true);
    uv->IsUVFrontier(&info, 0.01f, edge, 0, 1);
    uv->Weld(&info, 0.5);
  } else if (auto* vc = dynamic_cast<CVCChannel*>(channel)) {
    vc->InitVCFrontierFlag(&info, 2, true);
    vc->IsVCFrontier(&info, 2, edge, 0, 1);
  } else if (auto* weight = dynamic_cast<CWeightChannel*>(channel)) {
    float lo = 0, hi = 0;
    weight->GetLimits(lo, hi);
    weight->Normalize(true);
    DeleteMe(weight->GetWeightPointOnlyList(&info));
  } else if (auto* spec = dynamic_cast<CSpecNormalChannel*>(channel)) {
    spec->InitNormalBreakFlag(&info, 0.5f, true, 2);
    spec->IsNormalFrontier(&info, 0.2, edge, 0, 1);
    CPointNormalChannel* smooth = new CPointNormalChannel(kNoChannelID);
    smooth->InitNormals(&info, 0.7f);
    smooth->PrepareSmoothing(&info, spec);
    unsigned int source = 0;
    for (unsigned int f = 0; f < faceCount && f < 16; ++f)
      for (int k = 0; k < 5; ++k) smooth->GetSmoothNormalByCorner(int(f), k, &source);
    spec->GenerateNormals(&info, 1 | 4, 1.0, NORMAL_SMOOTH_ANGLE);
    spec->Normalize();
    DeleteMe(smooth);
  }
  DeleteMe(channel);
  DeleteMe(points);
  DeleteMe(faces);
  return 0;
}
