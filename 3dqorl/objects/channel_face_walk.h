// Walks over an object face and the channel face that mirrors it, shared by
// the channel kinds' edge tests and mirrored-edge marking: where an edge's
// points sit in a face, and which channel values the corners around it use.
#pragma once

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list.h"

namespace chwalk {

// The corner of point in face, or -1.
inline int CornerOf(const CFaceList& faces, unsigned int face, int point) {
  if (face >= faces.GetSize()) return -1;
  return faces.IsFaceIndex(face, point);
}

// The value index at corner position k of a channel face; a position past
// the channel face's corners uses corner 0; -1 for a face without corners.
inline int ValueAt(const CFaceList& channelFaces, unsigned int face, int k) {
  if (face >= channelFaces.GetSize()) return -1;
  int m = 0;
  const int* values = channelFaces.GetIndexes(face, m);
  if (m == 0) return -1;
  return values[k < m ? k : 0];
}

// The value indices at g and at h of the edge in faces a and b:
// values[face][0 for g, 1 for h]. False when g or h is not a corner of
// either object face.
inline bool EdgeValues(const CFaceList& objectFaces, const CFaceList& channelFaces, const C3DEdge& edge, int a, int b,
                       int (&values)[2][2]) {
  const int faces[2] = {a, b};
  for (int side = 0; side < 2; ++side)
    for (int end = 0; end < 2; ++end) {
      const int k = CornerOf(objectFaces, unsigned(faces[side]), end == 0 ? edge.first : edge.second);
      if (k < 0) return false;
      values[side][end] = ValueAt(channelFaces, unsigned(faces[side]), k);
    }
  return true;
}

// The value index pairs of the three consecutive corner pairs around the
// edge in face's corner order: the pair before the edge, the edge, the pair
// after it. False when the edge is not a side of the face.
inline bool PairsAroundEdge(const CFaceList& objectFaces, const CFaceList& channelFaces, unsigned int face,
                            const C3DEdge& edge, int (&pairs)[3][2]) {
  const int kg = CornerOf(objectFaces, face, edge.first);
  const int kh = CornerOf(objectFaces, face, edge.second);
  if (kg < 0 || kh < 0) return false;
  const int n = objectFaces.GetFaceSize(face);
  int k;  // the edge runs from corner k to corner k + 1
  if ((kg + 1) % n == kh)
    k = kg;
  else if ((kh + 1) % n == kg)
    k = kh;
  else
    return false;
  for (int i = 0; i < 3; ++i) {
    const int from = (k + n - 1 + i) % n;
    pairs[i][0] = ValueAt(channelFaces, face, from);
    pairs[i][1] = ValueAt(channelFaces, face, (from + 1) % n);
  }
  return true;
}

// Steps 3 and 4 of the channels' edge tests: whether the values at g or at
// h differ between faces a and b, or those of a corner pair around the edge
// inside a or inside b, as differ (two value indices) says.
template <class Differ>
bool EdgeValuesDiffer(const CFaceList& objectFaces, const CFaceList& channelFaces, const C3DEdge& edge, int a, int b,
                      const int (&values)[2][2], Differ differ) {
  for (int end = 0; end < 2; ++end)
    if (differ(values[0][end], values[1][end])) return true;
  for (int face : {a, b}) {
    int pairs[3][2];
    if (!PairsAroundEdge(objectFaces, channelFaces, unsigned(face), edge, pairs)) continue;
    for (const auto& pair : pairs)
      if (differ(pair[0], pair[1])) return true;
  }
  return false;
}

// Calls visit(face, object corners, channel corners, corner count) for
// every object face not deleted whose channel face has none of the skip
// bits; the count is the smaller of the two faces'.
template <class Visit>
void ForEachChannelFace(const CFaceList& objectFaces, const CFaceList& channelFaces, unsigned int skip, Visit visit) {
  const unsigned int count = objectFaces.GetSize() < channelFaces.GetSize() ? objectFaces.GetSize() : channelFaces.GetSize();
  for (unsigned int f = 0; f < count; ++f) {
    if (objectFaces.IsFaceFlagSet(f, FACE_INVALID) || channelFaces.IsFaceOneFlagSet(f, skip)) continue;
    int m = 0, k = 0;
    const int* points = objectFaces.GetIndexes(f, m);
    int* corners = channelFaces.GetIndexes(f, k);
    visit(f, points, corners, m < k ? m : k);
  }
}

// The corners of an edge (g, h) in one face and the channel values they
// use: value[0] at g, [1] at h, [2] at g's other neighbour, [3] at h's other
// neighbour (the same corner as [2] in a triangle).
struct EdgeCorners {
  int size = 0;
  int value[4] = {-1, -1, -1, -1};
};

// False when (g, h) is not a side of the face or the channel face does not
// have the object face's corners.
inline bool FindEdge(const CFaceList& objectFaces, const CFaceList& channelFaces, unsigned int face, int g, int h,
                     EdgeCorners& out) {
  const int kg = CornerOf(objectFaces, face, g);
  if (kg < 0 || face >= channelFaces.GetSize()) return false;
  const int n = objectFaces.GetFaceSize(face);
  int m = 0;
  const int* values = channelFaces.GetIndexes(face, m);
  if (n < 3 || m != n) return false;
  int n0 = 0;
  const int* points = objectFaces.GetIndexes(face, n0);
  int step;
  if (points[(kg + 1) % n] == h)
    step = 1;
  else if (points[(kg + n - 1) % n] == h)
    step = n - 1;
  else
    return false;
  const int kh = (kg + step) % n;
  const int kt = (kg + n - step) % n;
  const int ks = (kh + step) % n;
  out.size = n;
  out.value[0] = values[kg], out.value[1] = values[kh], out.value[2] = values[kt], out.value[3] = values[ks];
  return true;
}

}  // namespace chwalk
