/*
 * Computes the points, faces and optional texture coordinates of parametric solids, turns flat
 * arrays into a polygon object, and reduces a texture channel to one index per point. The solids
 * that take segment counts check them first; each solid then sizes a CPrimitiveBuilder by formula,
 * fills it by index and hands the object over with Take. The lists are sized once, before anything
 * is written, so a formula and the loops that fill its lists have to change together.
 */
#include "3dqorl/objects/primitives.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// The largest segment, ring or row count: with every count below it the
// element counts are computed without overflow.
constexpr long long kMaxCount = 1LL << 30;

// Every count at least 1 and at most kMaxCount.
bool CountsFit(std::initializer_list<long long> counts) {
  // The lower bound also protects the generators, which divide by these counts. Unsigned arguments
  // are widened to long long, so a huge value stays positive and is refused by the upper bound.
  for (long long n : counts)
    if (n < 1 || n > kMaxCount) return false;
  return true;
}

// Writes the points, faces and texture coordinates of one generated object.
// The object is sized at construction; Take hands it over (null when the
// counts did not fit).
class CPrimitiveBuilder {
 public:
  CPrimitiveBuilder(long long points, long long faces, int corners, bool uvw, long long uvwPoints,
                    unsigned int channel, unsigned int material)
      : m_material(material) {
    // The counts arrive as long long because products of two factors near 2^30 exceed 32 bits;
    // they are tested here before the casts to int below. Texture point counts need no test of
    // their own: the generators pass the point count, 4 or 0. On refusal m_object stays null, and
    // callers must test the builder before writing to it.
    if (points < 0 || faces < 0 || points > kMaxPrimitiveElements || faces > kMaxPrimitiveElements) return;
    m_object = new C3DObject;
    m_object->Init(int(points), int(faces), corners, uvw ? 1 : 0, int(uvwPoints), channel);
    m_points = m_object->GetPointList();
    m_faces = m_object->GetFaceList();
    if (uvw) {
      CUVWFaceList* uvFaces = nullptr;
      CUVWPointList* uvPoints = nullptr;
      // Init was asked for a single texture channel, so it is looked up by index and not by the
      // caller's id. If it is not found, both list pointers stay null and the texture writes are
      // skipped.
      if (m_object->GetChannels()->GetUVWChannelByIndex(0, uvFaces, uvPoints) != nullptr) {
        m_uvFaces = uvFaces;
        m_uvPoints = uvPoints;
      }
    }
  }
  CPrimitiveBuilder(const CPrimitiveBuilder&) = delete;
  CPrimitiveBuilder& operator=(const CPrimitiveBuilder&) = delete;
  // Gives back an object that was never taken, for instance when an exception ends the generator
  // early.
  ~CPrimitiveBuilder() { DeleteMe(m_object); }

  explicit operator bool() const { return m_object != nullptr; }

  // Takes doubles so that centre plus offset is computed in double and rounded to float once. It
  // dereferences m_points unchecked, so it is only for a builder that tested true.
  void Point(int i, double x, double y, double z, unsigned int flags = 0) {
    C3DTPoint<float>* p = (*m_points)[i];
    p->Set(float(x), float(y), float(z));
    p->flags = flags;
  }
  // u and v of texture point i (w stays 0); nothing without the channel.
  void UV(int i, float u, float v) {
    if (m_uvPoints == nullptr) return;
    static_cast<CUVWPoint*>((*m_uvPoints)[i])->Init(u, v, 0.0f);
  }
  // Face f with these corners and the material; the texture face alike.
  void Triangle(int f, int a, int b, int c) { Face(f, {a, b, c}, {a, b, c}); }
  void Quadrangle(int f, int a, int b, int c, int d) { Face(f, {a, b, c, d}, {a, b, c, d}); }
  // Face f with texture corners of their own.
  void Face(int f, std::initializer_list<int> corners, std::initializer_list<int> uvCorners) {
    Corners(*m_faces, f, corners);
    m_faces->SetFaceMaterial(unsigned(f), m_material);
    if (m_uvFaces != nullptr) Corners(*m_uvFaces, f, uvCorners);
  }

  // The finished object; the builder lets go of it.
  C3DObject* Take() {
    C3DObject* object = m_object;
    // From here the destructor no longer owns the object, and the builder tests false.
    m_object = nullptr;
    return object;
  }

 private:
  static void Corners(CFaceList& list, int f, std::initializer_list<int> corners) {
    // The face's size is set first, and the corners are then written through the pointer that this
    // returns.
    int* c = list.SetFaceSize(unsigned(f), int(corners.size()));
    for (int k : corners) *c++ = k;
  }

  unsigned int m_material;
  C3DObject* m_object = nullptr;
  C3DPointList* m_points = nullptr;
  C3DFaceList* m_faces = nullptr;
  CUVWFaceList* m_uvFaces = nullptr;
  CUVWPointList* m_uvPoints = nullptr;
};

// Flat index of point j of row i in a grid of k + 1 points per row.
inline int Grid(int i, int j, int k) { return i * (k + 1) + j; }

}  // namespace

C3DObject* CreateCubeObject(const C3DTPoint<float>& c, double sizeX, double sizeY, double sizeZ, bool uvw,
                            unsigned int material, unsigned int channel) {
  // The fixed counts need no CountsFit: 8 points, 6 faces of 4 corners and 4 texture points shared
  // by all the faces.
  CPrimitiveBuilder b(8, 6, 4, uvw, 4, channel, material);
  if (!b) return nullptr;
  const double hx = sizeX / 2, hy = sizeY / 2, hz = sizeZ / 2;
  // Points 0 to 3 are the upper side and 4 to 7 lie below them in the same order, so point i + 4
  // is under point i. The face lists below depend on this order.
  static const signed char kSigns[8][3] = {{1, 1, 1},   {1, 1, -1},   {-1, 1, -1},  {-1, 1, 1},
                                           {1, -1, 1},  {1, -1, -1},  {-1, -1, -1}, {-1, -1, 1}};
  for (int i = 0; i < 8; ++i)
    b.Point(i, c.x + kSigns[i][0] * hx, c.y + kSigns[i][1] * hy, c.z + kSigns[i][2] * hz);
  b.UV(0, 0, 0), b.UV(1, 1, 0), b.UV(2, 1, 1), b.UV(3, 0, 1);
  // Corners run counter-clockwise seen from outside. Here 1, 2, 3 go from (1, 1, -1) over (-1, 1,
  // -1) to (-1, 1, 1), whose cross product points along +y. Reordering a face would turn it
  // inward.
  b.Face(0, {1, 2, 3, 0}, {3, 2, 1, 0});
  b.Face(1, {4, 5, 1, 0}, {0, 3, 2, 1});
  b.Face(2, {5, 6, 2, 1}, {1, 0, 3, 2});
  b.Face(3, {6, 7, 3, 2}, {2, 1, 0, 3});
  b.Face(4, {7, 4, 0, 3}, {3, 2, 1, 0});
  b.Face(5, {5, 4, 7, 6}, {2, 1, 0, 3});
  return b.Take();
}

C3DObject* CreateSphereObject(const C3DTPoint<float>& c, double radius, int rings, int segments, bool uvw,
                              unsigned int material, unsigned int channel) {
  if (!CountsFit({rings, segments})) return nullptr;
  // One point more than segments: the last column repeats the position of the first so that u can
  // be 1 there and 0 at the start.
  const long long row = (long long)segments + 1;
  CPrimitiveBuilder b(((long long)rings + 1) * row, 2LL * rings * row, 3, uvw, ((long long)rings + 1) * row, channel,
                      material);
  if (!b) return nullptr;
  const int S = segments, R = rings;
  for (int i = 0; i <= R; ++i) {
    // theta runs from 0 at the top pole to pi at the bottom. Both pole rows keep all S + 1 points,
    // which coincide in position but differ in u.
    const float theta = std::numbers::pi_v<float> / float(R) * float(i);
    const float st = std::sin(theta), ct = std::cos(theta);
    for (int j = 0; j <= S; ++j) {
      const float phi = kTwoPi / float(S) * float(j);
      const int p = Grid(i, j, S);
      b.Point(p, c.x + radius * st * std::sin(phi), c.y + radius * ct, c.z + radius * st * std::cos(phi));
      b.UV(p, float(j) / float(S), float(i) / float(R));
    }
  }
  int f = 0;
  for (int i = 0; i < R; ++i)
    for (int j = 0; j <= S; ++j) {
      // j runs through S inclusive, which gives the 2R(S + 1) triangles sized above. At j = 0 the
      // index minus one is the last point of row i, and at j = S the index plus one below is the
      // first point of row i + 1, so both stay in range. With S = 4, i = 0 and j = 0 the corners
      // are 4, 5, 0.
      b.Triangle(f++, Grid(i + 1, j, S) - 1, Grid(i + 1, j, S), Grid(i, j, S));
      b.Triangle(f++, Grid(i, j, S), Grid(i + 1, j, S), Grid(i, j, S) + 1);
    }
  return b.Take();
}

C3DObject* CreateConeObject(const C3DTPoint<float>& c, double radius, double height, unsigned int segments,
                            unsigned int heightSegments, bool uvw, unsigned int material, unsigned int channel) {
  if (!CountsFit({segments, heightSegments})) return nullptr;
  const long long S = segments, H = heightSegments;
  // H + 1 side rows and one base ring of S + 1 points each, plus the base centre. S = 8 and H = 2
  // give 9 x 4 + 1 = 37 points and 8 x 5 = 40 triangles.
  const long long points = (S + 1) * (H + 2) + 1;
  CPrimitiveBuilder b(points, S * (2 * H + 1), 3, uvw, points, channel, material);
  if (!b) return nullptr;
  const int s = int(S), h = int(H);
  for (int i = 0; i <= h; ++i) {
    // Row 0 is the base at full radius and row h the apex, where all s + 1 points meet at radius 0
    // but keep their own u.
    const double w = (1.0 - double(i) / h) * radius;
    for (int j = 0; j <= s; ++j) {
      const float alpha = float(j) * kTwoPi / float(s);
      const int p = Grid(i, j, s);
      b.Point(p, c.x + w * std::cos(alpha), c.y + height / h * i, c.z + w * std::sin(alpha));
      b.UV(p, float(j) / float(s), float(i) / float(h));
    }
  }
  // First index after the side rows: 27 for s = 8 and h = 2, so the base ring takes 28 to 36. The
  // ring repeats the positions of row 0 because its points need other texture coordinates.
  const int q = Grid(h, s, s) + 1;
  b.Point(q, c.x, c.y, c.z, c.flags);
  b.UV(q, 0, 1);
  for (int k = 0; k <= s; ++k) {
    const float alpha = float(k) * kTwoPi / float(s);
    b.Point(q + 1 + k, c.x + radius * std::cos(alpha), c.y, c.z + radius * std::sin(alpha));
    b.UV(q + 1 + k, float(k) / float(s), 0);
  }
  int f = 0;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < s; ++j) {
      // Each cell of the side splits into two triangles along the diagonal from (i, j) to (i + 1,
      // j + 1), both turned outward. Unlike the sphere, j stops before s, since column s is
      // reached through j + 1.
      b.Triangle(f++, Grid(i + 1, j + 1, s), Grid(i, j, s), Grid(i + 1, j, s));
      b.Triangle(f++, Grid(i + 1, j + 1, s), Grid(i, j + 1, s), Grid(i, j, s));
    }
  // The last triangle uses q + 1 + s, the repeated first ring point, so no wrap-around is needed.
  for (int k = 0; k < s; ++k) b.Triangle(f++, q, q + 1 + k, q + 2 + k);
  return b.Take();
}

C3DObject* CreateCylinderObject(const C3DTPoint<float>& c, double radius, double height, unsigned int segments,
                                unsigned int heightSegments, bool caps, bool uvw, unsigned int material,
                                unsigned int channel) {
  if (!CountsFit({segments, heightSegments})) return nullptr;
  const long long S = segments, H = heightSegments;
  // The caps add a centre and s + 1 ring points each, hence 2S + 4. S = 8 and H = 1 with caps give
  // 18 + 20 = 38 points and (9 + 8) x 2 = 34 triangles.
  const long long points = (S + 1) * (H + 1) + (caps ? 2 * S + 4 : 0);
  CPrimitiveBuilder b(points, (H * (S + 1) + (caps ? S : 0)) * 2, 3, uvw, points, channel, material);
  if (!b) return nullptr;
  const int s = int(S), h = int(H);
  const double half = height / 2;
  for (int i = 0; i <= h; ++i)
    for (int j = 0; j <= s; ++j) {
      const float alpha = float(j) * kTwoPi / float(s);
      const int p = Grid(i, j, s);
      b.Point(p, c.x + radius * std::cos(alpha), c.y + height / h * i - half, c.z + radius * std::sin(alpha));
      b.UV(p, float(j) / float(s), float(i) / float(h));
    }
  int f = 0;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j <= s; ++j) {
      // As on the sphere, the minus one at j = 0 and the plus one at j = s step into the
      // neighbouring row. This relies on the rows being contiguous.
      b.Triangle(f++, Grid(i + 1, j, s), Grid(i, j, s), Grid(i + 1, j, s) - 1);
      b.Triangle(f++, Grid(i + 1, j, s), Grid(i, j, s) + 1, Grid(i, j, s));
    }
  if (caps) {
    // A centre and a ring of s + 1 points on each end; the cap's texture
    // coordinates are the raw cosine and sine.
    const auto cap = [&](int centre, double y) {
      b.Point(centre, c.x, y, c.z);
      b.UV(centre, 0, 0);
      for (int k = 0; k <= s; ++k) {
        const float alpha = float(k) * kTwoPi / float(s);
        const float ca = std::cos(alpha), sa = std::sin(alpha);
        b.Point(centre + 1 + k, c.x + radius * ca, y, c.z + radius * sa);
        b.UV(centre + 1 + k, ca, sa);
      }
    };
    const int q = Grid(h, s, s) + 1;
    // The bottom cap takes q to q + s + 1, so the top centre follows at q + s + 2. With s = 8 and
    // h = 1, q is 18, t is 28 and the last ring point is 37.
    const int t = q + s + 2;
    cap(q, c.y - half);
    cap(t, c.y + half);
    for (int k = 0; k < s; ++k) b.Triangle(f++, q, q + 1 + k, q + 2 + k);
    // The corner order is the reverse of the bottom fan, so that this cap faces up and the other
    // down.
    for (int k = 0; k < s; ++k) b.Triangle(f++, t + 2 + k, t + 1 + k, t);
  }
  return b.Take();
}

C3DObject* CreatePlaneObject(const C3DTPoint<float>& c, const C3DTVector<float>& normal, double width, double length,
                             unsigned int widthSegments, unsigned int lengthSegments, bool uvw, unsigned int material,
                             unsigned int channel) {
  if (!CountsFit({widthSegments, lengthSegments})) return nullptr;
  const long long W = widthSegments, L = lengthSegments;
  const long long points = (W + 1) * (L + 1);
  CPrimitiveBuilder b(points, W * L, 4, uvw, points, channel, material);
  if (!b) return nullptr;
  C3DTVector<float> n(normal.x, normal.y, normal.z);
  n.Normalize();
  // A normal close to the x axis makes this product almost zero and its direction unreliable, so
  // the next line switches to the y axis. For the normal (0, 1, 0) the result is (0, 0, -1), and
  // the width runs along -z.
  C3DTVector<float> t1(0.0f, n.z, -n.y);  // n x (1, 0, 0)
  if (t1.Length() < 0.005) t1 = C3DTVector<float>(-n.z, 0.0f, n.x);  // n x (0, 1, 0)
  t1.Normalize();
  C3DTVector<float> t2 = n ^ t1;
  t2.Normalize();
  const int w = int(W), l = int(L);
  // Steps per cell along each side. The origin below is moved back by half of both sides, which
  // leaves c in the middle of the plane.
  const C3DTVector<float> s1 = t1 * float(width / w), s2 = t2 * float(length / l);
  const float hw = float(width / 2), hl = float(length / 2);
  const float ox = c.x - t1.x * hw - t2.x * hl, oy = c.y - t1.y * hw - t2.y * hl, oz = c.z - t1.z * hw - t2.z * hl;
  for (int i = 0; i <= w; ++i)
    for (int j = 0; j <= l; ++j) {
      const int p = Grid(i, j, l);
      const float fi = float(i), fj = float(j);
      b.Point(p, ox + s1.x * fi + s2.x * fj, oy + s1.y * fi + s2.y * fj, oz + s1.z * fi + s2.z * fj);
      b.UV(p, fi / float(w), fj / float(l));
    }
  int f = 0;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < l; ++j)
      b.Quadrangle(f++, Grid(i, j, l), Grid(i + 1, j, l), Grid(i + 1, j + 1, l), Grid(i, j + 1, l));
  return b.Take();
}

C3DObject* CreateCapsuleObject(const C3DTPoint<float>& c, float radius, float height, unsigned int segments,
                               unsigned int capRings, unsigned int bodySegments, _AXIS_INFO axis,
                               unsigned int material) {
  if (height == 0.0f || !CountsFit({segments, capRings, bodySegments})) return nullptr;
  // The value is used below as an index into point components, so anything but the three axes is
  // refused before that.
  if (axis != AXIS_X && axis != AXIS_Y && axis != AXIS_Z) return nullptr;
  const long long S = segments, N = capRings, B = bodySegments;
  // Two poles, N rings on each cap and B - 1 rings between them. S = 8, N = 2 and B = 1 give 34
  // points and 40 faces. Rings have no repeated seam point, as there are no texture coordinates to
  // keep apart.
  CPrimitiveBuilder b(S * (B + 2 * N - 1) + 2, S * (B + 2 * N), 4, false, 0, 0, material);
  if (!b) return nullptr;
  const int s = int(S), n = int(N), body = int(B);
  // The ring plane takes the other two components in cyclic order, which keeps the same
  // handedness, and so the same face orientation, for each axis.
  const int a = int(axis), u = (a + 1) % 3, v = (a + 2) % 3;
  // Distance from the centre to the middle of each cap's sphere, so that the poles end up at half
  // the height.
  const float e = height / 2 - radius;
  // The capsule's own values of π/2 and 2π, short of kPiF's: the points of
  // the stored capsules were placed with them.
  constexpr float kStoredHalfPi = 1.5707958f, kStoredTwoPi = 6.283183f;
  const float dTheta = kStoredHalfPi / float(n);
  const float dPhi = kStoredTwoPi / float(s);
  const unsigned int flags = c.flags;

  // Ring points: the coordinate along the axis, the ring's radius.
  const auto ring = [&](int first, float along, float r) {
    for (int k = 0; k < s; ++k) {
      C3DTPoint<float> p(c.x, c.y, c.z);
      p[a] = along;
      p[u] = c[u] + r * std::cos(float(k) * dPhi);
      p[v] = c[v] + r * std::sin(float(k) * dPhi);
      b.Point(first + k, p.x, p.y, p.z, flags);
    }
  };
  const auto pole = [&](int index, float along) {
    C3DTPoint<float> p(c.x, c.y, c.z);
    p[a] = along;
    b.Point(index, p.x, p.y, p.z, flags);
  };
  // Points lie in the order top pole, top rings, bottom pole, bottom rings, body rings. With s = 8
  // and n = 2, top rings start at 1 and 9, the bottom pole is 17, and bottom rings start at 18 and
  // 26. Rings are numbered from 1, and within each cap from the pole outward.
  const int bottom = 1 + n * s;
  const auto top = [&](int k) { return 1 + (k - 1) * s; };          // Tk[0]
  const auto low = [&](int k) { return bottom + 1 + (k - 1) * s; };  // Uk[0]
  const auto mid = [&](int k) { return bottom + 1 + n * s + (k - 1) * s; };  // Vk[0]

  pole(0, c[a] + height / 2);
  pole(bottom, c[a] - height / 2);
  for (int k = 1; k <= n; ++k) {
    // k = 1 is the ring next to the pole and k = n the widest one, where theta is about 0 and r
    // equals the radius. With n = 2 the angles are about 45 and 0 degrees.
    const float theta = kStoredHalfPi - float(k) * dTheta;
    const float r = radius * std::cos(theta), rise = radius * std::sin(theta);
    ring(top(k), c[a] + e + rise, r);
    ring(low(k), c[a] - e - rise, r);
  }
  float along = c[a] + e;
  // Only the rings strictly between the caps are made; the two end rings belong to the caps. With
  // e = 2 and a body of 4 they lie at 1, 0 and -1 from the centre, and a body of 1 adds none.
  for (int k = 1; k < body; ++k) {
    along -= 2 * e / float(body);
    ring(mid(k), along, radius);
  }

  int f = 0;
  // Closes the ring: with s = 8, the point after 7 is 0.
  const auto next = [&](int k) { return (k + 1) % s; };
  for (int k = 0; k < s; ++k) b.Triangle(f++, 0, top(1) + k, top(1) + next(k));
  for (int r = 1; r < n; ++r)
    for (int k = 0; k < s; ++k)
      b.Quadrangle(f++, top(r) + next(k), top(r) + k, top(r + 1) + k, top(r + 1) + next(k));
  // The bottom cap is a mirror image of the top, so its corners go round the other way to face
  // outward.
  for (int k = 0; k < s; ++k) b.Triangle(f++, bottom, low(1) + next(k), low(1) + k);
  for (int r = 1; r < n; ++r)
    for (int k = 0; k < s; ++k)
      b.Quadrangle(f++, low(r) + k, low(r) + next(k), low(r + 1) + next(k), low(r + 1) + k);
  // The body: from the last top ring through the body rings down to the
  // last bottom ring.
  int p = top(n);
  for (int r = 1; r <= body; ++r) {
    // After the last body segment the lower edge is the bottom cap's widest ring, not a body ring.
    // With a body of 1 this joins the two caps directly and mid is not used.
    const int q = r < body ? mid(r) : low(n);
    for (int k = 0; k < s; ++k) b.Quadrangle(f++, p + next(k), p + k, q + k, q + next(k));
    p = q;
  }
  C3DObject* object = b.Take();
  object->FreeExtra();
  return object;
}

C3DObject* CreateObjectFromArrays(const float* points, unsigned int pointBytes, const int* triangles,
                                  unsigned int triangleBytes, const int* quadrangles, unsigned int quadrangleBytes) {
  // A point is three 4-byte floats, a triangle three ints and a quadrangle four. The divisions
  // keep the counts small enough that 3 and 4 times them still fit an int.
  const int pointCount = int(pointBytes / 12), triangleCount = int(triangleBytes / 12),
            quadCount = int(quadrangleBytes / 16);
  if ((pointCount > 0 && points == nullptr) || (triangleCount > 0 && triangles == nullptr) ||
      (quadCount > 0 && quadrangles == nullptr))
    return nullptr;
  const auto inRange = [pointCount](const int* corners, int count) {
    for (int i = 0; i < count; ++i)
      if (corners[i] < 0 || corners[i] >= pointCount) return false;
    return true;
  };
  // All corners are checked before anything is allocated, so a refusal has nothing to give back. A
  // null array with count 0 is not read.
  if (!inRange(triangles, 3 * triangleCount) || !inRange(quadrangles, 4 * quadCount)) return nullptr;
  auto* object = new C3DObject;
  object->Init(pointCount, triangleCount + quadCount, 4, 0, 0, 0);
  C3DPointList& list = *object->GetPointList();
  for (int i = 0; i < pointCount; ++i) list[i]->Set(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
  C3DFaceList& faces = *object->GetFaceList();
  const auto put = [&faces](unsigned int f, const int* corners, int n) {
    int* c = faces.SetFaceSize(f, n);
    for (int k = 0; k < n; ++k) c[k] = corners[k];
  };
  for (int t = 0; t < triangleCount; ++t) put(unsigned(t), triangles + 3 * t, 3);
  // Quadrangles follow the triangles: with 10 triangles, the first quadrangle is face 10.
  for (int q = 0; q < quadCount; ++q) put(unsigned(triangleCount + q), quadrangles + 4 * q, 4);
  faces.FreeExtra();
  return object;
}

int* GetOneUVPerVertex(C3DGeomObject* object, unsigned int channelId, int& count) {
  count = 0;
  if (object == nullptr || object->GetChannels() == nullptr) return nullptr;
  CUVWFaceList* uvFaces = nullptr;
  CUVWPointList* uvPoints = nullptr;
  if (object->GetChannels()->GetUVWChannelByID(channelId, uvFaces, uvPoints) == nullptr || uvFaces == nullptr)
    return nullptr;
  const int points = int(object->GetPointNbr());
  C3DFaceList* faces = object->GetFaceList();
  if (points == 0 || faces == nullptr) return nullptr;
  int* entries = new int[size_t(points)];
  // -1 marks points without a texture coordinate, since 0 is a valid index.
  for (int i = 0; i < points; ++i) entries[i] = -1;
  bool used = false;
  // The two face lists may differ in length; only faces present in both can be matched.
  const unsigned int n = std::min(uvFaces->GetSize(), faces->GetSize());
  for (unsigned int f = 0; f < n; ++f) {
    if (faces->IsFaceFlagSet(f, FACE_INVALID) || uvFaces->IsFaceOneFlagSet(f, kFaceSkipMask)) continue;
    int objectCorners = 0, uvCorners = 0;
    const int* corner = faces->GetIndexes(f, objectCorners);
    const int* uv = uvFaces->GetIndexes(f, uvCorners);
    // A channel face that does not mirror its object face is left out.
    if (corner == nullptr || uv == nullptr || uvCorners != objectCorners) continue;
    for (int k = 0; k < objectCorners; ++k)
      if (corner[k] >= 0 && corner[k] < points) entries[corner[k]] = uv[k];
    used = true;
  }
  if (!used) {
    delete[] entries;
    return nullptr;
  }
  // Set only on success, so each null return leaves count at 0. The caller frees the array with
  // delete[].
  count = points;
  return entries;
}
