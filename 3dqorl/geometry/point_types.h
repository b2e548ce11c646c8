// Point records of the geometry model: CPt, the base of every point-like
// value with its flags word of _POINT_PROPERTIES bits, the 2D, 3D, texture
// coordinate, vertex colour and weight records, and C4DPoint, the
// homogeneous value through which any point kind is averaged and converted.
//
// Every record keeps the layout it has on the original 64-bit system: the
// table pointer, the 32-bit flags word padded to 8 bytes, then the
// coordinates. Point lists store the records by value, so the sizes below
// are the element sizes of the element-methods classes.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "qorltools/runtime/rgb_color.h"

class CXArchive;

// The bits of a point's flags word. Bits not named here are preserved by
// every operation that does not own them.
enum _POINT_PROPERTIES : unsigned int {
  POINT_SELECTED = 0x1,
  POINT_INVALID = 0x2,
  POINT_SPECIFIED_NORMAL = 0x4,
  POINT_BORDER = 0x10,
  POINT_INNER_EDGE = 0x20,
  POINT_NEAR_BORDER = 0x40,
  POINT_GRADED_APART = 0x80,  // the pair grading gives such a point a move factor of its own
  POINT_3D_CORNER = 0x100,
  POINT_2D_CORNER = 0x200,
  POINT_UV_SEAM = 0x1000,
  POINT_VC_SEAM = 0x2000,
  POINT_NORMAL_SEAM = 0x4000,
  POINT_NORMAL_SPLIT = 0x8000,
  POINT_UV_JUNCTION = 0x10000,
  POINT_COPLANAR_FACES = 0x20000,
  POINT_SEVERAL_MATERIALS = 0x40000,
  POINT_ENGINE_STATE1 = 0x1000000,
  POINT_ENGINE_STATE2 = 0x2000000,
  POINT_ENGINE_STATE3 = 0x4000000,
};

// Masks of bits that are cleared together.
inline constexpr unsigned int POINT_SEAM_MASK = 0x7000;
inline constexpr unsigned int POINT_UV_MASK = 0x11000;
inline constexpr unsigned int POINT_ENGINE_STATE_MASK = 0x7000000;

// The homogeneous value: a dimension (0 to 4) and four doubles, of which the
// first `dimension` are meaningful. Not a point record.
class C4DPoint {
 public:
  int32_t dimension = 0;
  double v[4] = {0.0, 0.0, 0.0, 0.0};

  C4DPoint() = default;
  // Dimension n; the first n values zeroed when zero is true.
  C4DPoint(int n, bool zero) {
    if (zero)
      Init(n);
    else
      dimension = n;
  }
  C4DPoint(const C4DPoint& o) { CopyFrom(o); }
  C4DPoint& operator=(const C4DPoint& o) {
    CopyFrom(o);
    return *this;
  }

  // Dimension n and the first n values zeroed.
  void Init(int n) {
    dimension = n;
    for (int i = 0; i < Count(); ++i) v[i] = 0.0;
  }
  double& operator[](int i) { return v[i]; }
  const double& operator[](int i) const { return v[i]; }

  // Value by value over this operand's dimension; the result takes the right
  // operand's dimension. Both operands are expected to have one dimension.
  C4DPoint operator+(const C4DPoint& o) const { return Combine(o, [](double a, double b) { return a + b; }); }
  C4DPoint operator-(const C4DPoint& o) const { return Combine(o, [](double a, double b) { return a - b; }); }
  C4DPoint operator*(const C4DPoint& o) const { return Combine(o, [](double a, double b) { return a * b; }); }
  C4DPoint operator/(const C4DPoint& o) const { return Combine(o, [](double a, double b) { return a / b; }); }
  C4DPoint operator/(double d) const {
    C4DPoint r(*this);
    r /= d;
    return r;
  }
  C4DPoint& operator+=(const C4DPoint& o) {
    for (int i = 0; i < Count(); ++i) v[i] += o.v[i];
    return *this;
  }
  C4DPoint& operator-=(const C4DPoint& o) {
    for (int i = 0; i < Count(); ++i) v[i] -= o.v[i];
    return *this;
  }
  C4DPoint& operator*=(const C4DPoint& o) {
    for (int i = 0; i < Count(); ++i) v[i] *= o.v[i];
    return *this;
  }
  C4DPoint& operator/=(const C4DPoint& o) {
    for (int i = 0; i < Count(); ++i) v[i] /= o.v[i];
    return *this;
  }
  C4DPoint& operator/=(double d) {
    for (int i = 0; i < Count(); ++i) v[i] /= d;
    return *this;
  }

 private:
  // The dimension held to 0..4, so that a bad value never reaches past v.
  int Count() const { return dimension < 0 ? 0 : (dimension > 4 ? 4 : dimension); }
  void CopyFrom(const C4DPoint& o) {
    dimension = o.dimension;
    for (int i = 0; i < Count(); ++i) v[i] = o.v[i];
  }
  template <class F>
  C4DPoint Combine(const C4DPoint& o, F f) const {
    C4DPoint r;
    r.dimension = o.dimension;
    for (int i = 0; i < Count(); ++i) r.v[i] = f(v[i], o.v[i]);
    return r;
  }
};

// Base of every point record.
class CPt {
 public:
  uint32_t flags = 0;

  CPt() = default;
  CPt(const CPt& o) : flags(o.flags) {}
  virtual ~CPt() {}

  // Writes the coordinates into a homogeneous value: the dimension first,
  // then the values in coordinate order; later values stay as they were.
  virtual void To4DPoint(C4DPoint& p) const = 0;
  // Copies the flags word; records also copy their coordinates, reading the
  // source as a record of their own kind.
  virtual CPt& operator=(const CPt& o) {
    flags = o.flags;
    return *this;
  }
  // Takes the coordinates from a homogeneous value; the flags stay.
  virtual CPt& operator=(const C4DPoint& p) = 0;
  // The flags word as one unsigned 32-bit value.
  virtual void Serialize(CXArchive& ar);

  unsigned int GetFlags() const { return flags; }
  void SetFlags(unsigned int f) { flags = f; }
  void SetFlags(unsigned int mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
  void SetFlag(_POINT_PROPERTIES p, bool on) { SetFlags(static_cast<unsigned int>(p), on); }
  // True when every bit of p is set.
  bool IsFlagSet(_POINT_PROPERTIES p) const { return (flags & p) == static_cast<unsigned int>(p); }
  // True when at least one bit of mask is set.
  bool IsOneFlagSet(int mask) const { return (flags & static_cast<unsigned int>(mask)) != 0; }

 private:
  // Keeps the coordinates at offset 16, where the original layout has them.
  uint32_t m_layoutPad = 0;
};
static_assert(sizeof(CPt) == 16);

// 2D point in float.
template <class T>
class C2DTPoint : public CPt {
 public:
  T x = 0;
  T y = 0;

  C2DTPoint() = default;
  C2DTPoint(T x_, T y_) : x(x_), y(y_) {}
  C2DTPoint(const C2DTPoint& o) = default;
  C2DTPoint& operator=(const C2DTPoint& o) {
    flags = o.flags, x = o.x, y = o.y;
    return *this;
  }

  void To4DPoint(C4DPoint& p) const override {
    p.dimension = 2;
    p.v[0] = x, p.v[1] = y;
  }
  C2DTPoint& operator=(const CPt& o) override { return *this = static_cast<const C2DTPoint&>(o); }
  C2DTPoint& operator=(const C4DPoint& p) override {
    x = static_cast<T>(p.v[0]), y = static_cast<T>(p.v[1]);
    return *this;
  }
  void Serialize(CXArchive& ar) override;
};

// The shared shape of 3D points and 3D vectors: x, y, z of type T.
template <class T>
class C3DTCoords : public CPt {
 public:
  T x = 0;
  T y = 0;
  T z = 0;

  C3DTCoords() = default;
  C3DTCoords(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
  C3DTCoords(const C3DTCoords& o) = default;
  C3DTCoords& operator=(const C3DTCoords& o) {
    flags = o.flags, x = o.x, y = o.y, z = o.z;
    return *this;
  }

  void To4DPoint(C4DPoint& p) const override {
    p.dimension = 3;
    p.v[0] = x, p.v[1] = y, p.v[2] = z;
  }
  C3DTCoords& operator=(const CPt& o) override { return *this = static_cast<const C3DTCoords&>(o); }
  // Float coordinates are rounded, integer ones truncated.
  C3DTCoords& operator=(const C4DPoint& p) override {
    x = static_cast<T>(p.v[0]), y = static_cast<T>(p.v[1]), z = static_cast<T>(p.v[2]);
    return *this;
  }
  void Serialize(CXArchive& ar) override;

  void Set(T x_, T y_, T z_) { x = x_, y = y_, z = z_; }
  T& operator[](int i) { return (&x)[i]; }
  const T& operator[](int i) const { return (&x)[i]; }

  // Length, dot and cross products in double.
  double SquaredLength() const { return double(x) * x + double(y) * y + double(z) * z; }
  double Length() const { return std::sqrt(SquaredLength()); }
};

template <class T>
class C3DTVector;

// Where a ray meets a triangle: the distance along the ray in units of its
// direction, and the two barycentric coordinates of the hit.
struct C3DRayHit {
  double t = 0.0;
  double u = 0.0;
  double v = 0.0;
};

// 3D point: float for positions, double for exact work, int for grid cells.
template <class T>
class C3DTPoint : public C3DTCoords<T> {
 public:
  using C3DTCoords<T>::C3DTCoords;
  C3DTPoint() = default;
  C3DTPoint(const C3DTPoint& o) = default;
  C3DTPoint& operator=(const C3DTPoint& o) = default;
  using C3DTCoords<T>::operator=;

  // A double point from a float one (flags 0); a float point from a double
  // one keeps the flags.
  template <class U>
  explicit C3DTPoint(const C3DTPoint<U>& o) : C3DTCoords<T>(static_cast<T>(o.x), static_cast<T>(o.y), static_cast<T>(o.z)) {
    if constexpr (sizeof(T) < sizeof(U)) this->flags = o.flags;
  }

  // The difference of two points, in the coordinate type.
  C3DTVector<T> operator-(const C3DTPoint& o) const {
    return C3DTVector<T>(this->x - o.x, this->y - o.y, this->z - o.z);
  }
  C3DTPoint operator+(const C3DTVector<T>& v) const {
    return C3DTPoint(this->x + v.x, this->y + v.y, this->z + v.z);
  }
  bool operator==(const C3DTPoint& o) const { return this->x == o.x && this->y == o.y && this->z == o.z; }
  bool operator!=(const C3DTPoint& o) const { return !(*this == o); }

  // The ray from this point along dir against the triangle with corner v0
  // and edges e1, e2 (float points only; geometry_functions.h).
  bool RayIntersectTriangle(const C3DTVector<float>& dir, const C3DTPoint<float>& v0, const C3DTVector<float>& e1,
                            const C3DTVector<float>& e2, C3DRayHit& hit, bool acceptBehind) const;
  bool RayIntersectTrianglePoint(const C3DTVector<float>& dir, const C3DTPoint<float>& v0,
                                 const C3DTVector<float>& e1, const C3DTVector<float>& e2,
                                 C3DTPoint<float>* hit) const;
};

// 3D direction in float or double.
template <class T>
class C3DTVector : public C3DTCoords<T> {
 public:
  using C3DTCoords<T>::C3DTCoords;
  C3DTVector() = default;
  C3DTVector(const C3DTVector& o) = default;
  C3DTVector& operator=(const C3DTVector& o) = default;
  using C3DTCoords<T>::operator=;

  // A float vector from a double one (flags 0).
  template <class U>
  explicit C3DTVector(const C3DTVector<U>& o) : C3DTCoords<T>(static_cast<T>(o.x), static_cast<T>(o.y), static_cast<T>(o.z)) {}
  // The difference of two float points, b - a (flags 0).
  C3DTVector(const C3DTPoint<float>& a, const C3DTPoint<float>& b)
      : C3DTCoords<T>(T(b.x) - T(a.x), T(b.y) - T(a.y), T(b.z) - T(a.z)) {}

  // Divides by the length when it is above 1e-15; the flags stay.
  bool Normalize() {
    const double l = this->Length();
    if (!(l > 1e-15)) return false;
    this->x = static_cast<T>(this->x / l), this->y = static_cast<T>(this->y / l), this->z = static_cast<T>(this->z / l);
    return true;
  }
  // Dot and cross products in double; the cross product stored as T.
  double operator*(const C3DTVector& o) const {
    return double(this->x) * o.x + double(this->y) * o.y + double(this->z) * o.z;
  }
  C3DTVector operator^(const C3DTVector& o) const {
    const double ax = this->x, ay = this->y, az = this->z;
    return C3DTVector(static_cast<T>(ay * o.z - az * o.y), static_cast<T>(az * o.x - ax * o.z),
                      static_cast<T>(ax * o.y - ay * o.x));
  }
  C3DTVector operator*(T s) const { return C3DTVector(this->x * s, this->y * s, this->z * s); }
  bool operator==(const C3DTVector& o) const { return this->x == o.x && this->y == o.y && this->z == o.z; }
  bool operator!=(const C3DTVector& o) const { return !(*this == o); }
};

// Texture coordinates.
class CUVWPoint : public CPt {
 public:
  float u = 0.0f;
  float v = 0.0f;
  float w = 0.0f;

  CUVWPoint() = default;
  CUVWPoint(float u_, float v_, float w_) : u(u_), v(v_), w(w_) {}
  CUVWPoint(const CUVWPoint& o) = default;
  CUVWPoint& operator=(const CUVWPoint& o) {
    flags = o.flags, u = o.u, v = o.v, w = o.w;
    return *this;
  }

  void To4DPoint(C4DPoint& p) const override;
  CUVWPoint& operator=(const CPt& o) override { return *this = static_cast<const CUVWPoint&>(o); }
  CUVWPoint& operator=(const C4DPoint& p) override;
  void Serialize(CXArchive& ar) override;

  // The pair a flat texture look-up uses: (u, v) when w is 0, else (u, w)
  // when v is 0, else (v, w) when u is 0, else (u, v).
  void GetUVCoordinate(float& s, float& t) const;

  // Exact equality of u, v and w; the flags are not compared.
  bool operator==(const CUVWPoint& o) const { return u == o.u && v == o.v && w == o.w; }
  float& operator[](int i) { return ValPtr()[i]; }
  const float& operator[](int i) const { return ValPtr()[i]; }
  operator C3DTPoint<float>() const { return C3DTPoint<float>(u, v, w); }
  operator C3DTVector<float>() const { return C3DTVector<float>(u, v, w); }
  CUVWPoint operator-(const CUVWPoint& o) const { return CUVWPoint(u - o.u, v - o.v, w - o.w); }
  CUVWPoint operator+(const CUVWPoint& o) const { return CUVWPoint(u + o.u, v + o.v, w + o.w); }
  CUVWPoint& operator*=(float f) {
    u *= f, v *= f, w *= f;
    return *this;
  }
  CUVWPoint& operator-=(const CUVWPoint& o) {
    u -= o.u, v -= o.v, w -= o.w;
    return *this;
  }
  CUVWPoint& operator+=(const CUVWPoint& o) {
    u += o.u, v += o.v, w += o.w;
    return *this;
  }
  void GetFloat2(float* p) const { p[0] = u, p[1] = v; }
  void GetDouble2(double* p) const { p[0] = u, p[1] = v; }
  void SetFloat2(const float* p) { u = p[0], v = p[1], w = 0.0f; }
  void SetDouble2(const double* p) { u = float(p[0]), v = float(p[1]), w = 0.0f; }
  void GetFloat3(float* p) const { p[0] = u, p[1] = v, p[2] = w; }
  void GetDouble3(double* p) const { p[0] = u, p[1] = v, p[2] = w; }
  void SetFloat3(const float* p) { u = p[0], v = p[1], w = p[2]; }
  void SetDouble3(const double* p) { u = float(p[0]), v = float(p[1]), w = float(p[2]); }
  // The flags stay.
  void Init(float u_, float v_, float w_) { u = u_, v = v_, w = w_; }
  // u, v and w in a row.
  float* ValPtr() { return &u; }
  const float* ValPtr() const { return &u; }
  // b - a as a vector (flags 0).
  static C3DTVector<float> Vector(const CUVWPoint& a, const CUVWPoint& b) {
    return C3DTVector<float>(b.u - a.u, b.v - a.v, b.w - a.w);
  }
};

// One vertex colour.
class CVCPoint : public CPt {
 public:
  CRGBColor color;

  CVCPoint() = default;
  explicit CVCPoint(const CRGBColor& c) : color(c) {}
  CVCPoint(const CVCPoint& o) = default;
  CVCPoint& operator=(const CVCPoint& o) {
    flags = o.flags, color = o.color;
    return *this;
  }

  // Dimension 4: the four channel bytes in storage order.
  void To4DPoint(C4DPoint& p) const override;
  CVCPoint& operator=(const CPt& o) override { return *this = static_cast<const CVCPoint&>(o); }
  // Each of the four values truncated and held to 0..255.
  CVCPoint& operator=(const C4DPoint& p) override;
  void Serialize(CXArchive& ar) override;

  // All four bytes; the flags are not compared.
  bool operator==(const CVCPoint& o) const { return color == o.color; }
  unsigned char& operator[](int i) { return color[i]; }
  const unsigned char& operator[](int i) const { return color[i]; }
  operator CRGBColor() const { return color; }
  CRGBColor& GetColor() { return color; }
  const CRGBColor& GetColor() const { return color; }
  void SetColor(const CRGBColor& c) { color = c; }
  void SetColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) { color.SetColor(r, g, b, a); }
  // The fifth value is not used.
  void SetColor(float r, float g, float b, float a, float) { color.SetColor(r, g, b, a); }
  void SetColor3(const unsigned char* p) { color.SetColor3(p); }
  void SetColor4(const unsigned char* p) { color.SetColor4(p); }
  void SetColor3(const float* p, float scale) { color.SetColor3(p, scale); }
  void SetColor4(const float* p, float scale) { color.SetColor4(p, scale); }
  unsigned char* ValPtr() { return &color.r; }
  const unsigned char* ValPtr() const { return &color.r; }
};

// One weight.
class CWeightPoint : public CPt {
 public:
  float weight = 0.0f;

  CWeightPoint() = default;
  explicit CWeightPoint(float w) : weight(w) {}
  CWeightPoint(const CWeightPoint& o) = default;
  CWeightPoint& operator=(const CWeightPoint& o) {
    flags = o.flags, weight = o.weight;
    return *this;
  }

  void To4DPoint(C4DPoint& p) const override;
  CWeightPoint& operator=(const CPt& o) override { return *this = static_cast<const CWeightPoint&>(o); }
  CWeightPoint& operator=(const C4DPoint& p) override;
  void Serialize(CXArchive& ar) override;
};

// The layouts the element-methods classes announce.
static_assert(sizeof(C2DTPoint<float>) == 24);
static_assert(sizeof(C3DTPoint<float>) == 32 && sizeof(C3DTVector<float>) == 32);
static_assert(sizeof(C3DTPoint<double>) == 40 && sizeof(C3DTVector<double>) == 40);
static_assert(sizeof(C3DTPoint<int>) == 32);
static_assert(sizeof(CUVWPoint) == 32 && sizeof(CVCPoint) == 24 && sizeof(CWeightPoint) == 24);

// The records of a point list seen through their base type: list records
// may be larger than the base (extended points carry more after the
// coordinates), so record i lies i times the element size past the first.
template <class T>
class XRecordRun {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;

 public:
  XRecordRun() = default;
  XRecordRun(T* first, uint64_t step) : m_first(reinterpret_cast<Byte*>(first)), m_step(step) {}
  T& operator[](int64_t i) const { return *reinterpret_cast<T*>(m_first + i * static_cast<int64_t>(m_step)); }
  T* operator->() const { return reinterpret_cast<T*>(m_first); }
  explicit operator bool() const { return m_first != nullptr; }
  uint64_t Step() const { return m_step; }

 private:
  Byte* m_first = nullptr;
  uint64_t m_step = sizeof(T);
};

extern template class C2DTPoint<float>;
extern template class C3DTCoords<float>;
extern template class C3DTCoords<double>;
extern template class C3DTCoords<int>;
