// The value types of the 3ds Max programming interface the plug-ins are
// written against: class ids, times, points, colours, the 4 x 3 matrix of
// row vectors, bit arrays, tables and the SDK's wide string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using MCHAR = wchar_t;
using TimeValue = int;
using SClass_ID = unsigned long;
using ULONG_MAX_ID = unsigned long;

// Ticks: 4800 per second.
inline constexpr TimeValue TIME_TICKSPERSEC = 4800;

// A span of time, both ends included; an interval whose start lies after
// its end is empty.
struct Interval {
  // A default interval is the single instant 0, not an empty one: Empty() is false and
  // InInterval(0) is true.
  TimeValue start = 0, end = 0;
  constexpr Interval() = default;
  constexpr Interval(TimeValue s, TimeValue e) : start(s), end(e) {}
  constexpr bool Empty() const { return start > end; }
  constexpr bool InInterval(TimeValue t) const { return start <= t && t <= end; }
  void SetInstant(TimeValue t) { start = end = t; }
  // Gives the same ends as NEVER, so the result compares equal to it. Other empty intervals, such
  // as 20 to 10, do not; test with Empty() rather than with == NEVER.
  void SetEmpty() { start = 1, end = 0; }
  // The intersection.
  Interval& operator&=(const Interval& o) {
    // The later start and the earlier end remain: 0 to 100 with 50 to 200 gives 50 to 100. Spans
    // that do not meet cross over, 0 to 10 with 20 to 30 giving 20 to 10, which Empty() reports,
    // so they need no case of their own.
    start = std::max(start, o.start), end = std::min(end, o.end);
    return *this;
  }
  constexpr bool operator==(const Interval&) const = default;
};
// The lower end is one above the smallest int, so both ends can be negated without overflow.
inline constexpr Interval FOREVER{-0x7fffffff, 0x7fffffff};
inline constexpr Interval NEVER{1, 0};

class WStr {
 public:
  WStr() = default;
  // A null pointer becomes the empty text, as a std::wstring must not be built from null.
  WStr(const MCHAR* s) : text_(s ? s : L"") {}
  WStr(std::wstring s) : text_(std::move(s)) {}
  const MCHAR* data() const { return text_.c_str(); }
  // The pointer belongs to this string and holds until the string is changed or destroyed; one
  // taken from a temporary ends with the full expression.
  operator const MCHAR*() const { return text_.c_str(); }
  int Length() const { return static_cast<int>(text_.size()); }
  const std::wstring& str() const { return text_; }
  bool operator==(const WStr& o) const { return text_ == o.text_; }
 private:
  std::wstring text_;
};
using MSTR = WStr;

class Class_ID {
 public:
  constexpr Class_ID() = default;
  constexpr Class_ID(unsigned long a, unsigned long b) : a_(a), b_(b) {}
  constexpr unsigned long PartA() const { return a_; }
  constexpr unsigned long PartB() const { return b_; }
  constexpr bool operator==(const Class_ID& o) const { return a_ == o.a_ && b_ == o.b_; }
  constexpr bool operator!=(const Class_ID& o) const { return !(*this == o); }
 private:
  // A default id has all 32 low bits set in both parts and so equals none of the class ids listed
  // below.
  unsigned long a_ = 0xFFFFFFFFul, b_ = 0xFFFFFFFFul;
};

// Super classes.
inline constexpr SClass_ID BASENODE_CLASS_ID = 0x0001;
inline constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x0002;
inline constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x0010;
inline constexpr SClass_ID SHAPE_CLASS_ID = 0x0040;
inline constexpr SClass_ID HELPER_CLASS_ID = 0x0050;
inline constexpr SClass_ID OSM_CLASS_ID = 0x0810;
inline constexpr SClass_ID MATERIAL_CLASS_ID = 0x0C00;
inline constexpr SClass_ID TEXMAP_CLASS_ID = 0x0C10;
inline constexpr SClass_ID UTILITY_CLASS_ID = 0x1020;

// Classes.
inline constexpr Class_ID triObjectClassID{0x0009, 0};
inline constexpr Class_ID EDITTRIOBJ_CLASS_ID{0xe44f10b3, 0};
inline constexpr Class_ID polyObjectClassID{0x5d21369a, 0x61d0d8e4};
inline constexpr Class_ID splineShapeClassID{0x00000a, 0};
inline constexpr Class_ID defObjectClassID{0x0000af00, 0};
inline constexpr Class_ID mapObjectClassID{0x0000af01, 0};
inline constexpr Class_ID patchObjectClassID{0x1030, 0};
inline constexpr Class_ID derivObjClassID{0x0004, 0};
inline constexpr Class_ID dummyClassID{0x876234, 0};
inline constexpr Class_ID DMTL_CLASS_ID{0x00000002, 0};
inline constexpr Class_ID MULTI_CLASS_ID{0x00000200, 0};
inline constexpr Class_ID BMTEX_CLASS_ID{0x00000240, 0};
inline constexpr Class_ID VERTEX_COLOR_CLASS_ID{0x934851, 0};

struct Point3 {
  float x = 0, y = 0, z = 0;
  Point3() = default;
  constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // An index other than 0 or 1 selects z, so the access stays inside the point.
  float& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  Point3 operator+(const Point3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  bool operator==(const Point3&) const = default;
};
using UVVert = Point3;

struct Box3 {
  Point3 pmin, pmax;
};
using VertColor = Point3;

// Unpacked components run from 0 to 1: 0x000080FF gives r = 255 / 255 = 1, g = 128 / 255, about
// 0.502, and b = 0. The top byte is dropped.
struct Color {
  float r = 0, g = 0, b = 0;
  Color() = default;
  constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  // From a packed 0x00BBGGRR value.
  explicit Color(std::uint32_t rgb)
      : r(static_cast<float>(rgb & 0xFF) / 255.0f),
        g(static_cast<float>((rgb >> 8) & 0xFF) / 255.0f),
        b(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f) {}
  bool operator==(const Color&) const = default;
};

// Four rows of three: rows 0 to 2 the axes, row 3 the translation; points
// are row vectors multiplied on the left (p * M).
class Matrix3 {
 public:
  Matrix3() { IdentityMatrix(); }
  // With false the rows keep the zeros of Point3's default, so the matrix is all zero rather than
  // uninitialised.
  explicit Matrix3(bool identity) { if (identity) IdentityMatrix(); }
  Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) : rows_{r0, r1, r2, r3} {}
  void IdentityMatrix() { rows_[0] = {1, 0, 0}, rows_[1] = {0, 1, 0}, rows_[2] = {0, 0, 1}, rows_[3] = {0, 0, 0}; }
  // The row must be 0 to 3; neither this nor SetRow checks it.
  Point3 GetRow(int i) const { return rows_[i]; }
  void SetRow(int i, const Point3& p) { rows_[i] = p; }
  Point3 GetTrans() const { return rows_[3]; }
  void SetTrans(const Point3& p) { rows_[3] = p; }
  Point3 PointTransform(const Point3& p) const;
  // This matrix, then b.
  Matrix3 operator*(const Matrix3& b) const;
  // Compares the floats exactly, so matrices that differ by rounding alone are unequal.
  bool operator==(const Matrix3&) const = default;
 private:
  Point3 rows_[4];
};
// The inverse of an affine matrix; the identity for a singular one.
Matrix3 Inverse(const Matrix3& m);

class BitArray {
 public:
  BitArray() = default;
  explicit BitArray(int n) : bits_(static_cast<std::size_t>(std::max(n, 0)), false) {}
  int GetSize() const { return static_cast<int>(bits_.size()); }
  // Bits below the new size keep their state, added ones start cleared, and a negative size counts
  // as 0.
  void SetSize(int n) { bits_.resize(static_cast<std::size_t>(std::max(n, 0)), false); }
  bool operator[](int i) const { return i >= 0 && i < GetSize() && bits_[static_cast<std::size_t>(i)]; }
  // Setting a bit outside the size is ignored and does not grow the array, so SetSize comes first.
  // Reading there gives false.
  void Set(int i, bool on = true) { if (i >= 0 && i < GetSize()) bits_[static_cast<std::size_t>(i)] = on; }
  void Clear(int i) { Set(i, false); }
  void ClearAll() { std::fill(bits_.begin(), bits_.end(), false); }
  int NumberSet() const { return static_cast<int>(std::count(bits_.begin(), bits_.end(), true)); }
 private:
  std::vector<bool> bits_;
};

// The SDK's table: a growable array of plain values.
template <typename T>
class Tab {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T& operator[](int i) { return items_[static_cast<std::size_t>(i)]; }
  const T& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
  // Returns the index of the first new item: appending 2 to a table of 3 returns 3. The source
  // must not lie in this table, since growing may move the storage it points to.
  int Append(int n, const T* items) {
    for (int i = 0; i < n; ++i) items_.push_back(items[i]);
    return Count() - n;
  }
  // The count is cut at the end of the table: with 5 items, Delete(3, 10) removes items 3 and 4.
  // The start must lie within 0 to Count().
  void Delete(int start, int n) {
    items_.erase(items_.begin() + start, items_.begin() + std::min(start + n, Count()));
  }
  // New items are value-initialised, so pointers start null and numbers 0; a negative count
  // empties the table.
  void SetCount(int n) { items_.resize(static_cast<std::size_t>(std::max(n, 0))); }
  void ZeroCount() { items_.clear(); }
  // Sorts with a comparison of two element pointers, as qsort takes it.
  void Sort(int (*compare)(const void*, const void*)) {
    // A negative result puts a first. The function receives pointers to the items, so for a table
    // of pointers it gets pointers to pointers. Items that compare equal may change their order.
    std::sort(items_.begin(), items_.end(), [compare](const T& a, const T& b) { return compare(&a, &b) < 0; });
  }
 private:
  std::vector<T> items_;
};
