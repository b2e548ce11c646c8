#include "3dqorl/objects/light.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"

XIMPLEMENT_CREATABLE_CLASS(C3DLight, C3DBaseObject, 1)

namespace {

// Radii of the icon parts.
constexpr double kDiscRadius = 100.0;
constexpr double kHemisphereAxis = 58.3333;
constexpr double kHemisphereMid = 41.6667;
constexpr double kHemisphereOctant = 33.3333;
constexpr double kShaftRadius = 20.0;
constexpr double kShaftLength = 200.0;
constexpr double kBallCorner = 24.0563;
constexpr double kBallEdge = 32.476;
constexpr double kBallFace = 43.3013;
constexpr double kConeHeight = 200.0;

struct CIconPoint {
  double x, y, z;
};

// A disc's plane: the 3D point of (cos, sin) in it.
enum class DiscPlane { Y0, Z0, X0, X0Below };

CIconPoint InPlane(DiscPlane plane, double c, double s) {
  switch (plane) {
    case DiscPlane::Y0: return {c, 0, s};
    case DiscPlane::Z0: return {c, s, 0};
    case DiscPlane::X0: return {0, c, s};
    case DiscPlane::X0Below: return {0, s, c};
  }
  return {c, 0, s};
}

// The points, triangles and quadrangles of one light icon, part after part.
class CLightIcon {
 public:
  int Count() const { return int(m_points.size() / 3); }

  int Add(double x, double y, double z) {
    m_points.insert(m_points.end(), {float(x), float(y), float(z)});
    return Count() - 1;
  }
  int Add(const CIconPoint& p) { return Add(p.x, p.y, p.z); }

  // A fan of rim points around a centre at the origin of the plane: steps
  // of 22.5 degrees from 0, downwards for a half disc (0 to -180 degrees,
  // 9 rim points) or all round (16). The first rim point comes first, the
  // centre second, then the other rim points; each triangle is (rim point,
  // centre, previous rim point).
  void Disc(DiscPlane plane, bool half) {
    const int rim = half ? 9 : 16;
    const double step = (half ? -22.5 : 22.5) * std::numbers::pi / 180.0;
    std::vector<int> index(static_cast<size_t>(rim), 0);
    int centre = -1;
    for (int k = 0; k < rim; ++k) {
      index[size_t(k)] = Add(InPlane(plane, kDiscRadius * std::cos(k * step), kDiscRadius * std::sin(k * step)));
      if (k == 0) centre = Add(0, 0, 0);
    }
    for (int k = 1; k < rim; ++k) Triangle(index[size_t(k)], centre, index[size_t(k - 1)]);
    if (!half) Triangle(index[0], centre, index[size_t(rim - 1)]);
  }

  // The lower half of a ball around the origin: the bottom pole, four
  // equator points on the axes, four between them, four half-way down and
  // four octant points; three quadrangles per quarter.
  void Hemisphere() {
    const int pole = Add(0, -kHemisphereAxis, 0);
    const int axis[4] = {Add(kHemisphereAxis, 0, 0), Add(0, 0, kHemisphereAxis), Add(-kHemisphereAxis, 0, 0),
                         Add(0, 0, -kHemisphereAxis)};
    const double sx[4] = {1, -1, -1, 1}, sz[4] = {1, 1, -1, -1};
    int diagonal[4], mid[4], octant[4];
    for (int q = 0; q < 4; ++q) diagonal[q] = Add(sx[q] * kHemisphereMid, 0, sz[q] * kHemisphereMid);
    mid[0] = Add(kHemisphereMid, -kHemisphereMid, 0), mid[1] = Add(0, -kHemisphereMid, kHemisphereMid);
    mid[2] = Add(-kHemisphereMid, -kHemisphereMid, 0), mid[3] = Add(0, -kHemisphereMid, -kHemisphereMid);
    for (int q = 0; q < 4; ++q)
      octant[q] = Add(sx[q] * kHemisphereOctant, -kHemisphereOctant, sz[q] * kHemisphereOctant);
    // Quarter q spans the axes q and q + 1 (x, z, -x, -z round).
    for (int q = 0; q < 4; ++q) {
      const int a = axis[q], b = axis[(q + 1) % 4], ma = mid[q], mb = mid[(q + 1) % 4];
      const int d = diagonal[q], o = octant[q];
      Outward(a, d, o, ma, {0, 0, 0});
      Outward(d, b, mb, o, {0, 0, 0});
      Outward(ma, o, mb, pole, {0, 0, 0});
    }
  }

  // A cube around the origin cut into four quadrangles per side and pushed
  // towards a ball: 8 corners, 12 edge points and 6 side centres.
  void Ball() {
    int index[3][3][3];
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k) {
          const int nonZero = (i != 0) + (j != 0) + (k != 0);
          if (nonZero == 0) continue;
          const double r = nonZero == 3 ? kBallCorner : nonZero == 2 ? kBallEdge : kBallFace;
          index[i + 1][j + 1][k + 1] = Add(i * r, j * r, k * r);
        }
    for (int axis = 0; axis < 3; ++axis)
      for (int sign = -1; sign <= 1; sign += 2)
        for (int s1 = -1; s1 <= 1; s1 += 2)
          for (int s2 = -1; s2 <= 1; s2 += 2) {
            const auto at = [&](int along, int b, int c) {
              int v[3];
              v[axis] = along, v[(axis + 1) % 3] = b, v[(axis + 2) % 3] = c;
              return index[v[0] + 1][v[1] + 1][v[2] + 1];
            };
            Outward(at(sign, 0, 0), at(sign, s1, 0), at(sign, s1, s2), at(sign, 0, s2), {0, 0, 0});
          }
  }

  // A prism of 16 sides along +y from the origin, without caps: each end a
  // centre and a closed ring of 17 points.
  void Shaft() {
    int ring[2][17];
    for (int end = 0; end < 2; ++end) {
      const double y = end * kShaftLength;
      Add(0, y, 0);
      for (int k = 0; k <= 16; ++k) {
        const double a = k * std::numbers::pi / 8;
        ring[end][k] = Add(kShaftRadius * std::cos(a), y, kShaftRadius * std::sin(a));
      }
    }
    for (int k = 0; k < 16; ++k)
      Outward(ring[0][k], ring[1][k], ring[1][k + 1], ring[0][k + 1], {0, kShaftLength / 2, 0});
  }

  // The spot cone along +y from its apex at the origin, without cap: 16 rim
  // points at the cone height, then 16 apex points, each shared by two
  // neighbouring sides.
  void Cone(double rimRadius) {
    int rim[16], apex[16];
    for (int k = 0; k < 16; ++k) {
      const double a = k * std::numbers::pi / 8;
      rim[k] = Add(rimRadius * std::cos(a), kConeHeight, rimRadius * std::sin(a));
    }
    for (int k = 0; k < 16; ++k) apex[k] = Add(0, 0, 0);
    for (int k = 0; k < 16; ++k)
      Outward(rim[k], apex[k], apex[(k + 1) % 16], rim[(k + 1) % 16], {0, kConeHeight / 2, 0});
  }

  C3DObject* Build() const {
    return CreateObjectFromArrays(m_points.data(), unsigned(m_points.size() * sizeof(float)), m_triangles.data(),
                                  unsigned(m_triangles.size() * sizeof(int)), m_quads.data(),
                                  unsigned(m_quads.size() * sizeof(int)));
  }

 private:
  void Triangle(int a, int b, int c) { m_triangles.insert(m_triangles.end(), {a, b, c}); }

  // The quadrangle (a, b, c, d), turned so that its normal points away from
  // inside.
  void Outward(int a, int b, int c, int d, const CIconPoint& inside) {
    const int corners[4] = {a, b, c, d};
    double n[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const float* p = &m_points[size_t(3 * corners[k])];
      const float* q = &m_points[size_t(3 * corners[(k + 1) % 4])];
      n[0] += (double(p[1]) - q[1]) * (double(p[2]) + q[2]);
      n[1] += (double(p[2]) - q[2]) * (double(p[0]) + q[0]);
      n[2] += (double(p[0]) - q[0]) * (double(p[1]) + q[1]);
      for (int i = 0; i < 3; ++i) centre[i] += p[i] / 4.0;
    }
    const double out = n[0] * (centre[0] - inside.x) + n[1] * (centre[1] - inside.y) + n[2] * (centre[2] - inside.z);
    if (out < 0)
      m_quads.insert(m_quads.end(), {d, c, b, a});
    else
      m_quads.insert(m_quads.end(), {a, b, c, d});
  }

  std::vector<float> m_points;
  std::vector<int> m_triangles;
  std::vector<int> m_quads;
};

}  // namespace

C3DLight::C3DLight() {
  SetKind(OBJECT_KIND_LIGHT);
  SetFlag(OBJECT_AUXILIARY, true);
}

C3DLight::~C3DLight() { DeleteMe(m_displayObject); }

int C3DLight::GetLightKind() const {
  int kind = LIGHT_DIRECTIONAL;
  m_customData.GetInt(kKindKey, kind, LIGHT_DIRECTIONAL);
  return kind;
}

CRGBColor C3DLight::GetColor() const {
  CRGBColor color;
  unsigned char bytes[4];
  if (m_customData.GetBinary(kColorKey, bytes, sizeof bytes)) color = CRGBColor(bytes, 4);
  return color;
}

void C3DLight::SetColor(const CRGBColor& color) {
  unsigned char bytes[4];
  color.GetColor4(bytes);
  m_customData.SetBinary(kColorKey, bytes, sizeof bytes);
}

void C3DLight::ClearAttenuation() {
  m_customData.RemoveCustom(kInnerRadiusKey);
  m_customData.RemoveCustom(kOuterRadiusKey);
}

C3DBaseObject* C3DLight::GetFinalObject(bool) {
  if (m_displayObject != nullptr) return m_displayObject;
  CLightIcon icon;
  switch (GetLightKind()) {
    case LIGHT_DIRECTIONAL:
      icon.Disc(DiscPlane::Y0, false);
      icon.Hemisphere();
      icon.Shaft();
      break;
    case LIGHT_OMNI:
      icon.Ball();
      icon.Disc(DiscPlane::Z0, false);
      icon.Disc(DiscPlane::X0, false);
      icon.Disc(DiscPlane::Y0, false);
      break;
    case LIGHT_SPOT: {
      const float r = float(std::tan(GetOuterAngle() / 2) * 200.0 / 100.0);
      icon.Disc(DiscPlane::Z0, true);
      icon.Disc(DiscPlane::X0Below, true);
      icon.Hemisphere();
      icon.Cone(100.0 * r);
      icon.Disc(DiscPlane::Y0, false);
      break;
    }
    default: return nullptr;
  }
  m_displayObject = icon.Build();
  if (m_displayObject != nullptr) m_displayObject->SetScene(m_scene);
  return m_displayObject;
}
