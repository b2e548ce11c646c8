// Fixtures of the multiresolution-object tests: textured spheres and quad
// grids as reducible and as plain objects, reductions with tracking, and a
// word-by-word picture of an object's geometry for exact comparisons.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "3dqorl/objects/channel.h"
#include "3dqorl/objects/channel_kinds.h"
#include "decimation_test_support.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/multiresolution_object.h"
#include "tessarincore/decimation/track_contractions.h"

namespace mrtest {

using dectest::Corners;
using dectest::Mesh;
using dectest::XYZ;

using dectest::Release;
using MRPtr = std::unique_ptr<CMultiresolutionObject1, Release>;
using PlainPtr = std::unique_ptr<C3DObject, Release>;
using ExtPtr = std::unique_ptr<C3DExtObject, Release>;

// count texture channels whose faces are the object's and whose values
// follow the points (u, v from x and y, channel k's scaled by k + 1).
inline CDependentChannels* TextureChannels(const Mesh& m, int count = 1) {
  CDependentChannels* channels = CDependentChannels::Create();
  for (int k = 0; k < count; ++k) {
    CChannel* uv = CChannel::Create(_Channel3DType(kModeChannelUVW), unsigned(k + 1));
    CPointList* values = uv->GetPointList();
    values->SetSize(int(m.points.size()));
    const float scale = float(k + 1);
    for (size_t i = 0; i < m.points.size(); ++i) {
      auto* p = static_cast<CUVWPoint*>(values->ElementAt(int(i)));
      p->u = (m.points[i].x * 0.5f + 0.5f) * scale, p->v = (m.points[i].y * 0.5f + 0.5f) * scale;
    }
    CFaceList* faces = uv->GetFaceList();
    faces->SetSize(int(m.faces.size()));
    for (unsigned int f = 0; f < m.faces.size(); ++f) {
      int* c = faces->SetFaceSize(f, int(m.faces[f].size()));
      for (size_t i = 0; i < m.faces[f].size(); ++i) c[i] = m.faces[f][i];
    }
    channels->AddChannel(uv, unsigned(k + 1));
  }
  return channels;
}

inline ExtPtr ExtObject(const Mesh& m, bool textured, int textureChannels = 1) {
  return ExtPtr(new C3DExtObject(dectest::MakePoints(m.points).release(), dectest::MakeFaces(m.faces).release(),
                                 textured ? TextureChannels(m, textureChannels) : nullptr));
}

inline PlainPtr PlainObject(const Mesh& m, bool textured, int textureChannels = 1) {
  auto* points = new C3DPointList;
  points->SetSize(int(m.points.size()));
  for (size_t i = 0; i < m.points.size(); ++i) (*points)[int(i)]->Set(m.points[i].x, m.points[i].y, m.points[i].z);
  return PlainPtr(new C3DObject(points, dectest::MakeFaces(m.faces).release(),
                                textured ? TextureChannels(m, textureChannels) : CDependentChannels::Create()));
}

// An n x n grid of unit quads in the plane z = bump(x, y).
inline Mesh QuadGrid(int n) {
  Mesh m;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      m.points.push_back({float(x) / n, float(y) / n, 0.1f * std::sin(3.0f * x / n) * std::cos(2.0f * y / n)});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int a = y * (n + 1) + x;
      m.faces.push_back({a, a + 1, a + n + 2, a + n + 1});
    }
  return m;
}

// Reduces the object completely with tracking (the optimizer must outlive
// the object's use of it).
inline void ReduceAll(C3DExtObject& o, CSceneOptimizer& optimizer, OPTIMIZE_MODE_WORD mode, bool rebuildData) {
  o.SetOptimizer(optimizer, nullptr);
  // The extended bit first: setting the mode prepares the optimised lists.
  if (rebuildData) o.SetOptimizeExtMode(kOptimizeExtKeepRebuildData, true);
  o.SetOptimizeMode(mode, false);
  bool cancelled = false;
  o.Optimize(0.0, cancelled, 0x1);
}

// The geometry word by word: points (flags, x, y, z), faces (flags, then
// corners), and every channel's faces and texture values.
inline std::vector<uint32_t> Picture(const C3DGeomObject& o) {
  std::vector<uint32_t> w;
  auto put = [&w](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    w.push_back(v);
  };
  auto faces = [&w](const CFaceList& list) {
    for (unsigned int f = 0; f < list.GetSize(); ++f) {
      w.push_back(list.GetFaceFlags(f));
      int n = 0;
      const int* c = list.GetIndexes(f, n);
      for (int k = 0; k < n; ++k) w.push_back(uint32_t(c[k]));
    }
  };
  const C3DPointList& p = *o.GetPointList();
  for (int i = 0; i < p.GetSize(); ++i) w.push_back(p[i]->flags), put(p[i]->x), put(p[i]->y), put(p[i]->z);
  faces(*o.GetFaceList());
  const CDependentChannels& channels = *o.GetChannels();
  for (int i = 0; i < channels.GetSize(); ++i) {
    CChannel* c = channels.GetChannelByIndex(unsigned(i));
    if (c->GetFaceList() != nullptr) faces(*c->GetFaceList());
    if (c->GetType() != kModeChannelUVW || c->GetPointList() == nullptr) continue;
    for (int k = 0; k < c->GetPointList()->GetSize(); ++k) {
      const auto* uv = static_cast<const CUVWPoint*>(c->GetPointList()->ElementAt(k));
      put(uv->u), put(uv->v), put(uv->w);
    }
  }
  return w;
}

// The faces of the current level as sorted corner positions (with the
// corners' texture coordinates of every channel when asked): equal for two
// objects that show the same surface whatever their numbering.
inline std::vector<std::vector<float>> Surface(const C3DGeomObject& o, bool textured = false) {
  std::vector<std::vector<float>> s;
  const C3DFaceList& faces = *o.GetFaceList();
  const C3DPointList& p = *o.GetPointList();
  std::vector<CChannel*> uvs;
  for (unsigned int i = 0; textured; ++i) {
    CChannel* uv = o.GetChannels()->GetChannelByIndex(i, kModeChannelUVW, false);
    if (uv == nullptr) break;
    uvs.push_back(uv);
  }
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    if (faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    std::vector<std::vector<float>> corners;
    for (int k = 0; k < n; ++k) {
      corners.push_back({p[c[k]]->x, p[c[k]]->y, p[c[k]]->z});
      for (CChannel* uv : uvs) {
        int count = 0;
        const int* t = uv->GetFaceList()->GetIndexes(f, count);
        const auto* value = static_cast<const CUVWPoint*>(uv->GetPointList()->ElementAt(k < count ? t[k] : -1));
        corners.back().insert(corners.back().end(), {value->u, value->v, value->w});
      }
    }
    // Rotated so that the smallest corner comes first: orientation kept.
    const auto first = std::min_element(corners.begin(), corners.end()) - corners.begin();
    std::vector<float> face;
    for (int k = 0; k < n; ++k) {
      const auto& q = corners[size_t((first + k) % n)];
      face.insert(face.end(), q.begin(), q.end());
    }
    s.push_back(face);
  }
  std::sort(s.begin(), s.end());
  return s;
}

struct Sizes {
  int minFaces = 0, minPoints = 0, maxFaces = 0, maxPoints = 0;
};

inline Sizes SizesOf(const CMultiresolutionObject& o) {
  Sizes s;
  o.GetMinSize(s.minFaces, s.minPoints);
  o.GetMaxSize(s.maxFaces, s.maxPoints);
  return s;
}

inline int Faces(const CMultiresolutionObject& o) {
  int f = 0, p = 0;
  o.GetCurrentSize(f, p);
  return f;
}

inline int Points(const CMultiresolutionObject& o) {
  int f = 0, p = 0;
  o.GetCurrentSize(f, p);
  return p;
}

}  // namespace mrtest
