#include "plugins/objio/obj_format.h"

#include <algorithm>
#include <memory>
#include <deque>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/dependent_channels.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/worker_count.h"

namespace objio {
namespace {

// One face corner: 0-based indices into the file's positions, texture
// coordinates and normals; -1 when the corner gives none.
struct Corner {
  int v, t, n;
};
constexpr Corner kNoCorner{-1, -1, -1};

// The reader's lists grow by their size alone: the elements a parallel
// reading makes room for are written by the team, which also takes their
// pages' first touch, rather than zero-filled on the calling thread first.
template <class T>
struct GrownUnfilled : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = GrownUnfilled<U>;
  };
  GrownUnfilled() = default;
  template <class U>
  GrownUnfilled(const GrownUnfilled<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using List = std::vector<T, GrownUnfilled<T>>;

// A face's corners as the short way parsed them (1-based indices into the
// positions, texture coordinates and normals, 0 where a corner gives none):
// whether each names an entry of the lists as long as counts, and a corner
// as the groups keep it.
bool NamesEntries(const uint32_t (*corners)[3], int n, const size_t (&counts)[3]) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      if (corners[i][k] > counts[k]) return false;
  return true;
}
Corner CornerOf(const uint32_t (&c)[3]) { return Corner{int(c[0]) - 1, int(c[1]) - 1, int(c[2]) - 1}; }

struct Group {
  std::wstring name;
  List<Corner> corners;
  List<unsigned int> faceStart;  // faces' first corners, then the end
  List<int> material;            // per face, -1 for none
  bool hasUV = false, hasNormals = false;
};

struct Parsed {
  List<float> positions, uvs, normals;  // 3 per entry
  std::vector<std::wstring> materials;
  std::vector<Group> groups;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The next blank-separated word of s, removed from it.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool ParseFloat(std::string_view word, float& value) {
  if (word.empty()) return false;
  if (word.front() == '+') word.remove_prefix(1);
  const char* last = word.data() + word.size();
  const auto [end, ec] = std::from_chars(word.data(), last, value);
  if (ec == std::errc::result_out_of_range && end == last) {
    // Too small for a float (1e-50): the nearest float, subnormal or zero
    // of its sign. Too large is refused, as an infinity is.
    double wide = 0.0;
    const auto [wideEnd, wideEc] = std::from_chars(word.data(), last, wide);
    if (wideEnd != last) return false;
    const size_t exponent = word.find_first_of("eE");
    const bool tiny = wideEc == std::errc() ? std::fabs(wide) < 1.0
                                            : exponent != std::string_view::npos && exponent + 1 < word.size() &&
                                                  word[exponent + 1] == '-';
    if (!tiny) return false;
    value = wideEc == std::errc() ? float(wide) : (word.front() == '-' ? -0.0f : 0.0f);
    return true;
  }
  return ec == std::errc() && end == last && std::isfinite(value);
}

// An index of the file (1-based, negative counting back from the last
// entry) as a 0-based index below count; false when it names no entry.
bool ParseIndex(std::string_view word, size_t count, int& index) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc() || end != word.data() + word.size() || value == 0) return false;
  const long long resolved = value > 0 ? value - 1 : (long long)count + value;
  if (resolved < 0 || resolved >= (long long)count) return false;
  index = int(resolved);
  return true;
}

// ParseIndex, with plain positive numbers of up to nine digits read here.
bool QuickIndex(std::string_view word, size_t count, int& index) {
  if (word.empty() || word.size() > 9) return ParseIndex(word, count, index);
  long long value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return ParseIndex(word, count, index);
    value = value * 10 + (c - '0');
  }
  if (value == 0 || value > (long long)count) return false;
  index = int(value - 1);
  return true;
}

std::wstring Widen(std::string_view s) {
  // Names are UTF-8; a byte that is no part of well-formed UTF-8 becomes the
  // replacement character.
  CXTString<wchar_t> wide;
  xConvertToWide(s.data(), int64_t(s.size()), xEncodingUtf8, wide);
  std::wstring out(static_cast<const wchar_t*>(wide), size_t(wide.GetLength()));
  // Control characters have no place in a name.
  for (wchar_t& c : out)
    if (unsigned(c) < 0x20) c = L'_';
  return out;
}

std::string Narrow(const std::wstring& s) {
  CXTString<char> narrow;
  xConvertToNarrow(s.data(), int64_t(s.size()), xEncodingUtf8, narrow);
  std::string out(static_cast<const char*>(narrow), size_t(narrow.GetLength()));
  // Blanks would end the name on reading, a '#' would start a comment and
  // a final backslash would join the next line.
  for (char& c : out)
    if (c == ' ' || c == '\t' || c == '#' || c == '\\' || c == '\r' || c == '\n') c = '_';
  return out;
}

// The lines of a stream, read a block at a time: each without its line
// feed, as getline gives them (a last line without one is a line when it
// holds anything).
class Lines {
 public:
  explicit Lines(std::istream& in) : m_in(in), m_block(kBlockBytes) {}

  // The next line, valid until the next call; false at the end.
  bool Next(std::string_view& line) {
    for (;;) {
      if (m_pos < m_size) {
        const char* start = m_block.data() + m_pos;
        const void* feed = std::memchr(start, '\n', m_size - m_pos);
        if (feed != nullptr) {
          const size_t length = size_t(static_cast<const char*>(feed) - start);
          m_pos += length + 1;
          if (m_carry.empty()) {
            line = std::string_view(start, length);
          } else {
            m_carry.append(start, length);
            m_line.swap(m_carry);
            m_carry.clear();
            line = m_line;
          }
          return true;
        }
        // The line goes on in the next block.
        m_carry.append(start, m_size - m_pos);
        m_pos = m_size;
      }
      if (m_ended || !Fill()) {
        m_ended = true;
        if (m_carry.empty()) return false;
        m_line.swap(m_carry);
        m_carry.clear();
        line = m_line;
        return true;
      }
    }
  }

 private:
  static constexpr size_t kBlockBytes = 1 << 20;

  bool Fill() {
    m_pos = m_size = 0;
    if (!m_in) return false;
    m_in.read(m_block.data(), std::streamsize(m_block.size()));
    m_size = size_t(m_in.gcount());
    return m_size > 0;
  }

  std::istream& m_in;
  std::vector<char> m_block;
  size_t m_pos = 0, m_size = 0;
  bool m_ended = false;
  std::string m_carry, m_line;
};

class Parser {
 public:
  Parser(const std::wstring& defaultName, ReadError& error) : m_error(error) {
    m_parsed.groups.push_back(Group{defaultName, {}, {}, {}, false, false});
  }

  bool Line(std::string_view line, int number) {
    m_line = number;
    // Plain vertex and face lines, the bulk of a file, take a short way;
    // any line it does not take whole goes the full way below, which
    // reads it alike or names its fault.
    if (line.size() > 2 && line[1] == ' ') {
      if (line[0] == 'v' && QuickVertex(line.substr(2))) return true;
      if (line[0] == 'f' && QuickFace(line.substr(2))) return true;
    }
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view rest = line;
    const std::string_view tag = NextWord(rest);
    if (tag.empty()) return true;
    if (tag == "v") return Vector(rest, m_parsed.positions, 3, "vertex");
    if (tag == "vt") return Vector(rest, m_parsed.uvs, 1, "texture coordinate");
    if (tag == "vn") return Vector(rest, m_parsed.normals, 3, "normal");
    if (tag == "f") return Face(rest);
    if (tag == "g" || tag == "o") {
      const std::string_view name = Trim(rest);
      StartGroup(name.empty() ? L"default" : Widen(name));
      return true;
    }
    if (tag == "usemtl") {
      const std::string_view name = Trim(rest);
      if (name.empty()) return Fail("usemtl without a material name");
      m_material = MaterialIndex(Widen(name));
      return true;
    }
    // Smoothing groups, material libraries, lines, points, curves and
    // surfaces carry nothing the polygon objects keep.
    return true;
  }

  Parsed& Result() { return m_parsed; }
  // The material index faces take now, -1 for none.
  int Material() const { return m_material; }

  // A run of count entry lines of list (0 positions, 1 texture coordinates,
  // 2 normals) parsed the short way, three floats each; false where the
  // list would grow past its bounds.
  bool Entries(int list, const float* values, size_t count, int number) {
    List<float>& out = list == 0 ? m_parsed.positions : list == 1 ? m_parsed.uvs : m_parsed.normals;
    m_line = number;
    if (out.size() + 3 * count >= size_t(std::numeric_limits<int>::max()) - 3) return Fail("too many entries");
    out.insert(out.end(), values, values + 3 * count);
    return true;
  }

  // A face line whose corners the short way parsed (1-based, 0 where a
  // corner gives none); false, with the group as it was, when an index
  // names no entry yet.
  bool ParsedFace(const uint32_t (*corners)[3], int n, bool uv, bool normal) {
    Group& g = m_parsed.groups.back();
    if (g.corners.size() + size_t(n) >= size_t(std::numeric_limits<int>::max())) return false;
    const size_t counts[3] = {m_parsed.positions.size() / 3, m_parsed.uvs.size() / 3, m_parsed.normals.size() / 3};
    if (!NamesEntries(corners, n, counts)) return false;
    for (int i = 0; i < n; ++i) g.corners.push_back(CornerOf(corners[i]));
    return EndFace(g, uv, normal);
  }

  // A word of a line; left uninitialised until Words sets it.
  struct Word {
    const char* begin;
    size_t size;
    std::string_view View() const { return std::string_view(begin, size); }
  };

  // The blank-separated words of rest (a line's end of line removed) into
  // words: their count, or -1 past max words.
  static int Words(std::string_view rest, Word* words, int max) {
    const char* p = rest.data();
    const char* end = p + rest.size();
    while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    int n = 0;
    while (p < end) {
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      if (p == end) break;
      const char* start = p;
      while (p < end && *p != ' ' && *p != '\t') ++p;
      if (n == max) return -1;
      words[n++] = Word{start, size_t(p - start)};
    }
    return n;
  }

  // A face corner "v", "v/t", "v//n" or "v/t/n" split at its slashes, the
  // parts it does not have empty; false with more than two slashes.
  static bool CornerParts(std::string_view word, std::string_view (&parts)[3]) {
    size_t start = 0;
    for (int n = 0;; ++n) {
      const size_t slash = word.find('/', start);
      if (n == 3) return false;
      parts[n] = word.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  }

 private:
  bool Fail(const std::string& message) {
    m_error.line = m_line;
    m_error.message = message;
    return false;
  }

  // At least required values; missing ones up to three are 0, a fourth
  // (the homogeneous weight of "v") is accepted and dropped.
  bool Vector(std::string_view rest, List<float>& out, int required, const char* what) {
    float value[3] = {0, 0, 0};
    int count = 0;
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
      float f = 0;
      if (!ParseFloat(word, f)) return Fail(std::string("bad number in a ") + what + ": \"" + std::string(word) + "\"");
      if (count < 3) value[count] = f;
      if (++count > 4) return Fail(std::string("too many numbers in a ") + what);
    }
    if (count < required) return Fail(std::string("too few numbers in a ") + what);
    if (out.size() >= size_t(std::numeric_limits<int>::max()) - 3) return Fail("too many entries");
    out.insert(out.end(), value, value + 3);
    return true;
  }

  // "v" with three or four well-formed numbers; false leaves the line to
  // the full way.
  bool QuickVertex(std::string_view rest) {
    Word words[4];
    const int n = Words(rest, words, 4);
    if (n < 3) return false;
    float value[3];
    float weight = 0;
    for (int i = 0; i < n; ++i)
      if (!ParseFloat(words[i].View(), i < 3 ? value[i] : weight)) return false;
    List<float>& out = m_parsed.positions;
    if (out.size() >= size_t(std::numeric_limits<int>::max()) - 3) return false;
    out.insert(out.end(), value, value + 3);
    return true;
  }

  // "f" with well-formed corners only; false leaves the line to the full
  // way, with the group as it was.
  bool QuickFace(std::string_view rest) {
    Word words[16];
    const int n = Words(rest, words, 16);
    if (n < 3 || size_t(n) > CFaceList::kMaxCorners) return false;
    Group& g = m_parsed.groups.back();
    const size_t first = g.corners.size();
    if (first + size_t(n) >= size_t(std::numeric_limits<int>::max())) return false;
    bool uv = false, normal = false;
    for (int i = 0; i < n; ++i) {
      Corner c = kNoCorner;
      std::string_view parts[3];
      const bool ok = CornerParts(words[i].View(), parts) && QuickIndex(parts[0], m_parsed.positions.size() / 3, c.v) &&
                      (parts[1].empty() || QuickIndex(parts[1], m_parsed.uvs.size() / 3, c.t)) &&
                      (parts[2].empty() || QuickIndex(parts[2], m_parsed.normals.size() / 3, c.n));
      uv |= !parts[1].empty();
      normal |= !parts[2].empty();
      if (!ok) {
        g.corners.resize(first);
        return false;
      }
      g.corners.push_back(c);
    }
    return EndFace(g, uv, normal);
  }

  // The face whose corners were just appended to g ends there.
  bool EndFace(Group& g, bool uv, bool normal) {
    if (g.faceStart.empty()) g.faceStart.push_back(0);
    g.faceStart.push_back(unsigned(g.corners.size()));
    g.material.push_back(m_material);
    g.hasUV |= uv;
    g.hasNormals |= normal;
    return true;
  }

  bool Face(std::string_view rest) {
    Group& g = m_parsed.groups.back();
    const size_t first = g.corners.size();
    bool uv = false, normal = false;
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
      Corner c = kNoCorner;
      std::string_view parts[3];
      if (!CornerParts(word, parts)) return Fail("bad face corner \"" + std::string(word) + "\"");
      if (!ParseIndex(parts[0], m_parsed.positions.size() / 3, c.v))
        return Fail("face corner \"" + std::string(word) + "\" names no vertex");
      if (!parts[1].empty()) {
        if (!ParseIndex(parts[1], m_parsed.uvs.size() / 3, c.t))
          return Fail("face corner \"" + std::string(word) + "\" names no texture coordinate");
        uv = true;
      }
      if (!parts[2].empty()) {
        if (!ParseIndex(parts[2], m_parsed.normals.size() / 3, c.n))
          return Fail("face corner \"" + std::string(word) + "\" names no normal");
        normal = true;
      }
      g.corners.push_back(c);
      if (g.corners.size() - first > CFaceList::kMaxCorners) return Fail("face with too many corners");
    }
    if (g.corners.size() - first < 3) return Fail("face with fewer than three corners");
    if (g.corners.size() >= size_t(std::numeric_limits<int>::max())) return Fail("too many face corners");
    return EndFace(g, uv, normal);
  }

  void StartGroup(std::wstring name) {
    if (m_parsed.groups.back().corners.empty()) m_parsed.groups.back().name = std::move(name);
    else m_parsed.groups.push_back(Group{std::move(name), {}, {}, {}, false, false});
  }

  int MaterialIndex(const std::wstring& name) {
    for (size_t i = 0; i < m_parsed.materials.size(); ++i)
      if (m_parsed.materials[i] == name) return int(i);
    m_parsed.materials.push_back(name);
    return int(m_parsed.materials.size() - 1);
  }

  Parsed m_parsed;
  ReadError& m_error;
  int m_line = 0;
  int m_material = -1;
};

// Entries of a file list that a group uses, renumbered from 0 in the order
// of first use. The table spans only the entries between the smallest and
// the largest the group names (a group's entries are most often a run of
// the file's), so that groups renumbered side by side need little room.
class Remap {
 public:
  Remap(const Group& g, int Corner::*field) {
    int low = std::numeric_limits<int>::max(), high = -1;
    for (const Corner& c : g.corners) {
      const int index = c.*field;
      if (index < 0) continue;
      low = std::min(low, index);
      high = std::max(high, index);
    }
    m_first = high < 0 ? 0 : low;
    m_local.assign(high < 0 ? 0 : size_t(high - low) + 1, -1);
  }
  int Local(int index) {
    int& slot = m_local[size_t(index - m_first)];
    if (slot < 0) {
      slot = int(m_used.size());
      m_used.push_back(index);
    }
    return slot;
  }
  const std::vector<int>& Used() const { return m_used; }

 private:
  int m_first = 0;
  std::vector<int> m_local;
  std::vector<int> m_used;
};

// Fills a channel whose values are the group's entries of source (three
// floats each) picked through one corner field; corners without an entry
// share one extra value of zeros.
template <typename Assign>
void FillChannel(CChannel* channel, const Group& g, const List<float>& source, int Corner::*field,
                 Assign assign) {
  Remap remap(g, field);
  const unsigned int faces = unsigned(g.faceStart.size() - 1);
  CFaceList& list = *channel->GetFaceList();
  list.SetSize(int(faces));
  int missing = -1;
  std::vector<int> local(g.corners.size());
  for (size_t k = 0; k < g.corners.size(); ++k) {
    const int index = g.corners[k].*field;
    if (index >= 0) {
      local[k] = remap.Local(index);
    } else {
      if (missing < 0) missing = int(source.size() / 3);
      local[k] = -1;
    }
  }
  const int values = int(remap.Used().size()) + (missing >= 0 ? 1 : 0);
  CPointList& points = *channel->GetPointList();
  points.SetSize(values);
  for (size_t i = 0; i < remap.Used().size(); ++i) assign(points[int(i)], &source[size_t(remap.Used()[i]) * 3]);
  if (missing >= 0) {
    const float zero[3] = {0, 0, 0};
    assign(points[values - 1], zero);
  }
  for (unsigned int f = 0; f < faces; ++f) {
    const unsigned int begin = g.faceStart[f], end = g.faceStart[f + 1];
    int* c = list.SetFaceSize(f, int(end - begin));
    for (unsigned int k = begin; k < end; ++k) c[k - begin] = local[k] >= 0 ? local[k] : values - 1;
  }
}

C3DObject* BuildObject(const Group& g, const Parsed& parsed, const std::vector<unsigned int>& materialIds) {
  Remap remap(g, &Corner::v);
  std::vector<int> local(g.corners.size());
  for (size_t k = 0; k < g.corners.size(); ++k) local[k] = remap.Local(g.corners[k].v);

  auto* points = new C3DPointList;
  points->SetSize(int(remap.Used().size()));
  for (size_t i = 0; i < remap.Used().size(); ++i) {
    const float* p = &parsed.positions[size_t(remap.Used()[i]) * 3];
    (*points)[int(i)]->Set(p[0], p[1], p[2]);
  }
  const unsigned int faceCount = unsigned(g.faceStart.size() - 1);
  auto* faces = new C3DFaceList;
  faces->SetSize(int(faceCount));
  for (unsigned int f = 0; f < faceCount; ++f) {
    const unsigned int begin = g.faceStart[f], end = g.faceStart[f + 1];
    int* c = faces->SetFaceSize(f, int(end - begin));
    for (unsigned int k = begin; k < end; ++k) c[k - begin] = local[k];
    if (g.material[f] >= 0) faces->SetFaceMaterial(f, materialIds[size_t(g.material[f])]);
  }

  auto* object = new C3DObject(points, faces, nullptr);
  CDependentChannels* channels = object->GetChannels();
  if (g.hasUV && channels != nullptr) {
    CChannel* uv = channels->AddChannel(CHANNEL_UVW, kNoChannelID);
    FillChannel(uv, g, parsed.uvs, &Corner::t, [](CPt* value, const float* s) {
      auto* p = static_cast<CUVWPoint*>(value);
      p->u = s[0], p->v = s[1], p->w = s[2];
    });
  }
  if (g.hasNormals && channels != nullptr) {
    CChannel* normals = channels->AddChannel(CHANNEL_EXPLICIT_NORMAL, kNoChannelID);
    FillChannel(normals, g, parsed.normals, &Corner::n, [](CPt* value, const float* s) {
      auto* p = static_cast<C3DTVector<float>*>(value);
      p->x = s[0], p->y = s[1], p->z = s[2];
    });
  }
  faces->UpdateList(nullptr);
  return object;
}

}  // namespace

std::string Describe(const ReadError& error) {
  if (error.line <= 0) return error.message;
  return "line " + std::to_string(error.line) + ": " + error.message;
}

namespace {

// The file line by line on the calling thread: the reader's reference,
// and the path of a file with a fault, which it names.
bool ParseLines(std::istream& in, Parser& parser, ReadError& error) {
  Lines lines(in);
  std::string_view view;
  std::string joined;
  int number = 0;
  while (lines.Next(view)) {
    ++number;
    if (view.empty() || view.back() != '\\') {
      if (!parser.Line(view, number)) return false;
      continue;
    }
    // A backslash at the end continues the line.
    joined.assign(view);
    while (!joined.empty() && joined.back() == '\\') {
      joined.pop_back();
      std::string_view next;
      if (!lines.Next(next)) break;
      ++number;
      joined += next;
    }
    if (!parser.Line(joined, number)) return false;
  }
  if (in.bad()) {
    error.message = "read error";
    return false;
  }
  return true;
}

// On a team the file is read a window at a time and each window cut into
// chunks at line ends. The chunks are parsed side by side into what their
// lines hold; a chunk of plain vertex, texture-coordinate, normal and face
// lines (and lines that carry nothing) only adds entries and faces to the
// group open where it starts, so once the chunks before it are counted, its
// entries and faces are put in place side by side too. A chunk with any
// other line (a group, a material, a line the short way does not take) goes
// through the parser in order. A face whose index names no entry ends the
// parallel reading: the file is then read again line by line, which names
// the fault as it always has.
constexpr size_t kWindowBytes = size_t(32) << 20;
#ifndef TESSARIN_OBJ_CHUNK_BYTES
// The fuzz target takes chunks of a few bytes, so that its inputs cut them.
#define TESSARIN_OBJ_CHUNK_BYTES (size_t(128) << 10)
#endif
constexpr size_t kChunkBytes = TESSARIN_OBJ_CHUNK_BYTES;

// What one line of a chunk gave.
struct Op {
  enum Kind : uint8_t { kEntries, kFace, kLine } kind;
  // Of entries: 0 positions, 1 texture coordinates, 2 normals.
  uint8_t list = 0;
  bool uv = false, normal = false;
  uint8_t corners = 0;
  // The chunk's number of the line (of a run's first line; of a continued
  // line's last part).
  uint32_t line = 0;
  // Entries of a run; the first of its floats, or of the face's corners.
  uint32_t count = 0, first = 0;
  // Of a face: the entries of each list the chunk gave before it.
  uint32_t before[3] = {0, 0, 0};
  std::string_view text;
};

struct Chunk {
  std::string_view text;
  std::vector<Op> ops;
  std::vector<float> values[3];    // positions, texture coordinates, normals
  std::vector<uint32_t> corners;   // three per corner: 1-based, 0 for none
  std::deque<std::string> joined;  // continued lines, joined
  uint32_t lines = 0, faces = 0;
  // Whether every line is one of the short way's or carries nothing.
  bool plain = true;
  // Of a chunk that is not plain: where its first line that is not plain
  // starts and where its last one ends (both at a line's start).
  size_t otherBegin = 0, otherEnd = 0;
  bool uv = false, normal = false;
};

// Whether a chunk or window may end after the line feed at i: not after a
// line that a backslash continues.
bool CutAfter(std::string_view text, size_t i) { return i == 0 || text[i - 1] != '\\'; }

// The end of the first line at or after at that a chunk may end with; the
// text's end when none.
size_t CutFrom(std::string_view text, size_t at) {
  for (size_t i = at; i < text.size(); ++i) {
    const void* feed = std::memchr(text.data() + i, '\n', text.size() - i);
    if (feed == nullptr) break;
    i = size_t(static_cast<const char*>(feed) - text.data());
    if (CutAfter(text, i)) return i + 1;
  }
  return text.size();
}

// A positive index of up to nine digits as written, or 0.
uint32_t PlainIndex(std::string_view word) {
  if (word.empty() || word.size() > 9) return 0;
  uint32_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + uint32_t(c - '0');
  }
  return value;
}

// Whether Parser::Line leaves everything as it is for line: blank, a
// comment, or a statement the polygon objects do not keep.
bool CarriesNothing(std::string_view line) {
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  const std::string_view tag = NextWord(line);
  return tag != "v" && tag != "vt" && tag != "vn" && tag != "f" && tag != "g" && tag != "o" && tag != "usemtl";
}

// Numbers of an entry line the short way: at least required and at most
// four well-formed numbers (the fourth dropped), missing ones 0.
bool PlainEntry(std::string_view rest, int required, float (&value)[3]) {
  Parser::Word words[4];
  const int n = Parser::Words(rest, words, 4);
  if (n < required) return false;
  value[0] = value[1] = value[2] = 0;
  float extra = 0;
  for (int i = 0; i < n; ++i)
    if (!ParseFloat(words[i].View(), i < 3 ? value[i] : extra)) return false;
  return true;
}

void ParseChunk(Chunk& c) {
  const std::string_view text = c.text;
  size_t p = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (p >= text.size()) return false;
    const void* feed = std::memchr(text.data() + p, '\n', text.size() - p);
    const size_t end = feed != nullptr ? size_t(static_cast<const char*>(feed) - text.data()) : text.size();
    line = text.substr(p, end - p);
    p = end + 1;
    ++c.lines;
    return true;
  };
  size_t start = 0;  // where the line being read starts
  const auto other = [&](std::string_view line) {
    c.ops.push_back(Op{Op::kLine, 0, false, false, 0, c.lines, 0, 0, {}, line});
    if (c.plain) c.otherBegin = start;
    c.otherEnd = std::min(p, text.size());
    c.plain = false;
  };
  std::string_view line;
  while ((start = p, nextLine(line))) {
    if (!line.empty() && line.back() == '\\') {
      // A backslash at the end continues the line.
      std::string& joined = c.joined.emplace_back(line);
      while (!joined.empty() && joined.back() == '\\') {
        joined.pop_back();
        std::string_view next;
        if (!nextLine(next)) break;
        joined += next;
      }
      other(joined);
      continue;
    }
    // The list an entry line adds to, and its numbers' minimum.
    int list = -1, required = 0;
    std::string_view rest;
    if (line.size() > 2 && line[0] == 'v' && line[1] == ' ') {
      list = 0, required = 3, rest = line.substr(2);
    } else if (line.size() > 3 && line[0] == 'v' && line[2] == ' ' && (line[1] == 't' || line[1] == 'n')) {
      list = line[1] == 't' ? 1 : 2, required = line[1] == 't' ? 1 : 3, rest = line.substr(3);
    }
    if (list >= 0) {
      float value[3];
      if (PlainEntry(rest, required, value)) {
        std::vector<float>& values = c.values[list];
        Op* last = c.ops.empty() ? nullptr : &c.ops.back();
        if (last != nullptr && last->kind == Op::kEntries && last->list == list && last->line + last->count == c.lines)
          ++last->count;
        else
          c.ops.push_back(
              Op{Op::kEntries, uint8_t(list), false, false, 0, c.lines, 1, uint32_t(values.size()), {}, {}});
        values.insert(values.end(), value, value + 3);
        continue;
      }
    } else if (line.size() > 2 && line[0] == 'f' && line[1] == ' ') {
      Parser::Word words[16];
      const int n = Parser::Words(line.substr(2), words, 16);
      bool ok = n >= 3 && size_t(n) <= CFaceList::kMaxCorners;
      bool uv = false, normal = false;
      const size_t first = c.corners.size();
      for (int i = 0; ok && i < n; ++i) {
        std::string_view parts[3];
        ok = Parser::CornerParts(words[i].View(), parts);
        for (int k = 0; ok && k < 3; ++k) {
          const uint32_t index = parts[k].empty() ? 0 : PlainIndex(parts[k]);
          ok = (k != 0 && parts[k].empty()) || index != 0;
          c.corners.push_back(index);
        }
        uv |= !parts[1].empty();
        normal |= !parts[2].empty();
      }
      if (ok) {
        Op op{Op::kFace, 0, uv, normal, uint8_t(n), c.lines, 0, uint32_t(first / 3), {}, line};
        for (int k = 0; k < 3; ++k) op.before[k] = uint32_t(c.values[k].size() / 3);
        c.ops.push_back(op);
        ++c.faces;
        c.uv |= uv;
        c.normal |= normal;
        continue;
      }
      c.corners.resize(first);
    } else if (CarriesNothing(line)) {
      continue;
    }
    other(line);
  }
}

// Where a plain chunk's entries and faces go, found in order.
struct Placement {
  size_t chunk;
  size_t entries[3];  // the first float of each list
  size_t group;       // the group's index
  size_t corner;      // its first corner
  size_t face;        // its first face (faceStart, less the leading 0)
  int material;
};

// The entries and faces of a plain chunk put in place; false at a face
// whose index names no entry at its line.
bool Place(const Chunk& c, const Placement& at, Parsed& parsed) {
  List<float>* lists[3] = {&parsed.positions, &parsed.uvs, &parsed.normals};
  for (int k = 0; k < 3; ++k)
    if (!c.values[k].empty()) std::memcpy(lists[k]->data() + at.entries[k], c.values[k].data(), c.values[k].size() * 4);
  Group& g = parsed.groups[at.group];
  size_t corner = at.corner, face = at.face;
  for (const Op& op : c.ops) {
    if (op.kind != Op::kFace) continue;
    const uint32_t(*corners)[3] = reinterpret_cast<const uint32_t(*)[3]>(c.corners.data()) + op.first;
    // The entries given before the face's line: those before the chunk and
    // the chunk's own before it.
    const size_t counts[3] = {at.entries[0] / 3 + op.before[0], at.entries[1] / 3 + op.before[1],
                              at.entries[2] / 3 + op.before[2]};
    if (!NamesEntries(corners, op.corners, counts)) return false;
    for (int i = 0; i < op.corners; ++i) g.corners[corner++] = CornerOf(corners[i]);
    g.faceStart[1 + face] = unsigned(corner);
    g.material[face++] = at.material;
  }
  return true;
}

// A chunk that is not plain goes through the parser whole, in order: a
// chunk that has a plain run before its first other line or after its last
// one (an object's first chunk, its "o" line followed by a run of entries)
// is cut into up to three, parsed again on the team, so that only the lines
// from its first other line to its last one go through the parser.
void SplitAroundOthers(std::vector<Chunk>& chunks) {
  constexpr size_t kWorthCutting = kChunkBytes / 32;
  std::vector<Chunk> cut;
  std::vector<size_t> fresh;  // the pieces to parse
  const auto worth = [](const Chunk& c) {
    return !c.plain && (c.otherBegin >= kWorthCutting || c.text.size() - c.otherEnd >= kWorthCutting);
  };
  const size_t cuts = size_t(std::count_if(chunks.begin(), chunks.end(), worth));
  if (cuts == 0) return;
  // Room for every piece: a chunk is copied, not moved, when the list grows.
  cut.reserve(chunks.size() + 2 * cuts);
  for (Chunk& c : chunks) {
    if (!worth(c)) {
      cut.push_back(std::move(c));
      continue;
    }
    const size_t bounds[4] = {0, c.otherBegin, c.otherEnd, c.text.size()};
    for (int k = 0; k < 3; ++k) {
      if (bounds[k + 1] == bounds[k]) continue;
      fresh.push_back(cut.size());
      cut.emplace_back().text = c.text.substr(bounds[k], bounds[k + 1] - bounds[k]);
    }
  }
  OMPForEach(int(fresh.size()), [&](int i) { ParseChunk(cut[fresh[size_t(i)]]); });
  chunks = std::move(cut);
}

// Parses text (whole lines, the last one's feed optional) into parser;
// false at the first fault. number counts the lines before it.
bool ParseWindow(std::string_view text, Parser& parser, int& number) {
  std::vector<Chunk> chunks;
  for (size_t at = 0; at < text.size();) {
    const size_t end = CutFrom(text, std::min(text.size(), at + kChunkBytes));
    chunks.emplace_back().text = text.substr(at, end - at);
    at = end;
  }
  OMPForEach(int(chunks.size()), [&](int i) { ParseChunk(chunks[size_t(i)]); });
  SplitAroundOthers(chunks);

  // In order: the plain chunks' places, the list sizes grown to hold them,
  // and the other chunks through the parser.
  Parsed& parsed = parser.Result();
  List<float>* lists[3] = {&parsed.positions, &parsed.uvs, &parsed.normals};
  const size_t limit = size_t(std::numeric_limits<int>::max()) - 3;
  std::vector<Placement> placements;
  // The lists grow once for the whole window.
  for (int k = 0; k < 3; ++k) {
    size_t total = lists[k]->size();
    for (const Chunk& c : chunks) total += c.values[k].size();
    if (total < limit) lists[k]->reserve(total);
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    Chunk& c = chunks[i];
    Group& g = parsed.groups.back();
    bool fits = c.plain && g.corners.size() + c.corners.size() / 3 < size_t(std::numeric_limits<int>::max());
    for (int k = 0; k < 3; ++k) fits = fits && lists[k]->size() + c.values[k].size() < limit;
    if (fits) {
      Placement& at = placements.emplace_back();
      at.chunk = i;
      for (int k = 0; k < 3; ++k) {
        at.entries[k] = lists[k]->size();
        lists[k]->resize(lists[k]->size() + c.values[k].size());
      }
      at.group = parsed.groups.size() - 1;
      at.corner = g.corners.size();
      if (c.faces > 0 && g.faceStart.empty()) g.faceStart.push_back(0);
      at.face = g.material.size();
      at.material = parser.Material();
      if (g.corners.capacity() < g.corners.size() + c.corners.size() / 3) {
        // The group's lists grow once for the run of plain chunks from here.
        size_t corners = 0, faces = 0;
        for (size_t j = i; j < chunks.size() && chunks[j].plain; ++j)
          corners += chunks[j].corners.size() / 3, faces += chunks[j].faces;
        g.corners.reserve(g.corners.size() + corners);
        g.faceStart.reserve(g.faceStart.size() + faces + 1);
        g.material.reserve(g.material.size() + faces);
      }
      g.corners.resize(g.corners.size() + c.corners.size() / 3);
      g.faceStart.resize(g.faceStart.size() + c.faces);
      g.material.resize(g.material.size() + c.faces);
      g.hasUV |= c.uv;
      g.hasNormals |= c.normal;
    } else {
      for (const Op& op : c.ops) {
        const int line = number + int(op.line);
        switch (op.kind) {
          case Op::kEntries:
            if (!parser.Entries(op.list, c.values[op.list].data() + op.first, op.count, line)) return false;
            break;
          case Op::kFace:
            if (!parser.ParsedFace(reinterpret_cast<const uint32_t(*)[3]>(c.corners.data()) + op.first, op.corners,
                                   op.uv, op.normal))
              return false;
            break;
          case Op::kLine:
            if (!parser.Line(op.text, line)) return false;
            break;
        }
      }
    }
    number += int(c.lines);
  }
  std::atomic<bool> placed{true};
  OMPForEach(int(placements.size()), [&](int i) {
    const Placement& at = placements[size_t(i)];
    if (!Place(chunks[at.chunk], at, parsed)) placed.store(false);
  });
  return placed.load();
}

// Whether in can be read again from where it was when start was taken.
bool Rewound(std::istream& in, std::streampos start) {
  in.clear();
  in.seekg(start);
  return bool(in);
}

// Where the windows' bytes come from: read(at, n) puts up to n bytes at at
// and gives their count, with ended set at the end of the bytes (or a read
// error) and bad at a read error.
using ReadBytes = std::function<size_t(char* at, size_t n, bool& ended, bool& bad)>;

// A stream's bytes, read in turn.
ReadBytes StreamBytes(std::istream& in) {
  return [&in](char* at, size_t n, bool& ended, bool& bad) {
    size_t got = 0;
    while (!ended && got < n) {
      in.read(at + got, std::streamsize(n - got));
      got += size_t(in.gcount());
      if (!in) ended = true;
    }
    bad = in.bad();
    return got;
  };
}

// A file's bytes from offset on, a window's blocks read side by side by the
// team (the copy from the system's cache is most of a read's time).
ReadBytes FileBytes(int fd, off_t offset) {
  return [fd, offset](char* at, size_t n, bool& ended, bool& bad) mutable {
    constexpr size_t kBlock = size_t(1) << 20;
    const int blocks = int((n + kBlock - 1) / kBlock);
    std::vector<ssize_t> got(size_t(blocks), 0);
    OMPForEach(blocks, [&](int b) {
      const size_t begin = size_t(b) * kBlock, want = std::min(kBlock, n - begin);
      size_t done = 0;
      while (done < want) {
        const ssize_t r = pread(fd, at + begin + done, want - done, offset + off_t(begin + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          got[size_t(b)] = -1;
          return;
        }
        if (r == 0) break;
        done += size_t(r);
      }
      got[size_t(b)] = ssize_t(done);
    });
    // The bytes up to the first short block: the file's end, or its end as
    // it was when that block was read.
    size_t total = 0;
    for (int b = 0; b < blocks; ++b) {
      if (got[size_t(b)] < 0) {
        bad = ended = true;
        break;
      }
      total += size_t(got[size_t(b)]);
      if (size_t(got[size_t(b)]) < std::min(kBlock, n - size_t(b) * kBlock)) {
        ended = true;
        break;
      }
    }
    offset += off_t(total);
    return total;
  };
}

// The file on a team, window by window; false at any fault (the caller then
// reads it line by line), with the read error named.
bool ParseParsed(const ReadBytes& read, Parser& parser, ReadError& error) {
  size_t capacity = kWindowBytes, used = 0;
  std::unique_ptr<char[]> buffer(new char[capacity]);
  int number = 0;
  bool ended = false;
  for (;;) {
    bool bad = false;
    if (!ended && used < capacity) used += read(buffer.get() + used, capacity - used, ended, bad);
    if (bad) {
      error.message = "read error";
      return false;
    }
    if (used == 0) break;
    const std::string_view bytes(buffer.get(), used);
    // The window ends after its last line that continues on no other.
    size_t cut = used;
    if (!ended) {
      cut = 0;
      for (size_t i = used; i-- > 0;)
        if (bytes[i] == '\n' && CutAfter(bytes, i)) {
          cut = i + 1;
          break;
        }
      if (cut == 0) {
        // One line longer than the window: read on into a larger one.
        std::unique_ptr<char[]> larger(new char[2 * capacity]);
        std::memcpy(larger.get(), buffer.get(), used);
        buffer = std::move(larger);
        capacity *= 2;
        continue;
      }
    }
    if (!ParseWindow(bytes.substr(0, cut), parser, number)) return false;
    // The start of a line the window did not hold whole goes first.
    std::memmove(buffer.get(), buffer.get() + cut, used - cut);
    used -= cut;
    if (ended && used == 0) break;
  }
  return true;
}

// A file's bytes as a stream, from where the file is: the line-by-line
// reading of a file read side by side first. A read error sets the
// stream's bad state.
class FileStream : public std::streambuf {
 public:
  explicit FileStream(int fd) : m_fd(fd), m_block(size_t(1) << 20) {}

 protected:
  int_type underflow() override {
    const size_t n = Read(m_block.data(), m_block.size());
    if (n == 0) return traits_type::eof();
    setg(m_block.data(), m_block.data(), m_block.data() + n);
    return traits_type::to_int_type(m_block[0]);
  }

  // A large read goes straight to its place, past the block.
  std::streamsize xsgetn(char* at, std::streamsize count) override {
    std::streamsize got = std::min<std::streamsize>(count, egptr() - gptr());
    if (got > 0) {
      std::memcpy(at, gptr(), size_t(got));
      gbump(int(got));
    }
    while (got < count) {
      const size_t n = Read(at + got, size_t(count - got));
      if (n == 0) break;
      got += std::streamsize(n);
    }
    return got;
  }

 private:
  // Up to n bytes, 0 at the end.
  size_t Read(char* at, size_t n) {
    ssize_t r;
    do r = ::read(m_fd, at, n);
    while (r < 0 && errno == EINTR);
    if (r < 0) throw std::ios_base::failure("read error");
    return size_t(r);
  }

  int m_fd;
  std::vector<char> m_block;
};

// The parsed lists into the scene: its materials, and each group with
// faces as a node of its own.
void AddParsed(Parsed& parsed, C3DScene& scene) {
  std::vector<unsigned int> materialIds;
  for (const std::wstring& name : parsed.materials) {
    CMaterials& table = scene.GetMaterials();
    C3DMaterial* material = table.FindByName(name.c_str());
    if (material == nullptr) {
      unsigned int id = 1;
      material = table.CreateNewMaterial(id);
      if (material != nullptr) material->SetName(name.c_str());
    }
    materialIds.push_back(material != nullptr ? material->GetMaterialID() : 0u);
  }
  // Each group's object depends on that group alone: the objects are built
  // side by side, then bound to the scene in the file's order (which gives
  // them their ids).
  std::vector<const Group*> groups;
  for (const Group& g : parsed.groups)
    if (g.faceStart.size() >= 2) groups.push_back(&g);
  std::vector<C3DObject*> objects(groups.size(), nullptr);
  try {
    OMPForEach(int(groups.size()),
               [&](int i) { objects[size_t(i)] = BuildObject(*groups[size_t(i)], parsed, materialIds); });
  } catch (...) {
    for (C3DObject* object : objects) DeleteMe(object);
    throw;
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    auto* node = new C3DSceneNode(objects[i]);
    node->SetName(groups[i]->name.c_str());
    scene.AddNode(nullptr, node, true);
  }
}

// The reading of both sources: line by line without windows (one thread);
// otherwise the windows parsed side by side, and a file with a fault read
// again line by line once rewind has taken in back to the start, which
// names the fault. A read error ends it.
bool ReadInto(std::istream& in, const ReadBytes* windows, const std::function<bool()>& rewind,
              const std::wstring& defaultName, C3DScene& scene, ReadError& error) {
  error = ReadError();
  Parser first(defaultName, error);
  Parser* parser = &first;
  std::unique_ptr<Parser> again;
  if (windows == nullptr) {
    if (!ParseLines(in, first, error)) return false;
  } else {
    bool readFailed = false;
    const ReadBytes read = [&readFailed, windows](char* at, size_t n, bool& ended, bool& bad) {
      const size_t got = (*windows)(at, n, ended, bad);
      readFailed = readFailed || bad;
      return got;
    };
    if (!ParseParsed(read, first, error)) {
      if (readFailed || !rewind()) return false;
      error = ReadError();
      again = std::make_unique<Parser>(defaultName, error);
      parser = again.get();
      if (!ParseLines(in, *parser, error)) return false;
    }
  }
  // Everything parsed: only now does the scene change.
  AddParsed(parser->Result(), scene);
  return true;
}

}  // namespace

bool ReadObj(std::istream& in, const std::wstring& defaultName, C3DScene& scene, ReadError& error) {
  // On a team, when the stream can go back to where it is.
  const std::streampos start = OMPGetMaxThreadCount() > 1 ? in.tellg() : std::streampos(-1);
  const ReadBytes windows = StreamBytes(in);
  return ReadInto(in, start == std::streampos(-1) ? nullptr : &windows, [&] { return Rewound(in, start); },
                  defaultName, scene, error);
}

bool ReadObjFile(int fd, const std::wstring& defaultName, C3DScene& scene, ReadError& error) {
  const off_t start = lseek(fd, 0, SEEK_CUR);
  // A small file is read on the calling thread by the default team (some
  // 8 MiB take about 30 ms to parse there).
  struct stat status;
  const bool small = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= start &&
                     OMPMembersForWork(size_t(status.st_size - start), kTeamWorthyTextBytes) == 1;
  FileStream bytes(fd);
  std::istream in(&bytes);
  // On a team, when the file can go back to where it is.
  const ReadBytes windows = FileBytes(fd, start);
  const auto rewind = [&] {
    if (lseek(fd, start, SEEK_SET) == start) return true;
    error.message = "read error";
    error.line = 0;
    return false;
  };
  return ReadInto(in, OMPGetMaxThreadCount() > 1 && start >= 0 && !small ? &windows : nullptr, rewind, defaultName,
                  scene, error);
}

namespace {

// Text appended to a string: the writer formats pieces of the scene side by
// side into strings of their own, then writes them in order.
void AddInt(std::string& out, long long v) {
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, ec == std::errc() ? size_t(end - buffer) : 0);
}

void AddFloat(std::string& out, float f) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
  out.append(buffer, ec == std::errc() ? size_t(end - buffer) : 0);
}

void AddTriple(std::string& out, const char* tag, float a, float b, float c) {
  out += tag;
  out += ' ', AddFloat(out, a);
  out += ' ', AddFloat(out, b);
  out += ' ', AddFloat(out, c);
  out += '\n';
}

// What the writer needs of one node's polygon object.
struct NodeToWrite {
  const C3DFaceList* faces = nullptr;
  const C3DPointList* points = nullptr;
  C4x4TMatrix<float> m;
  bool mirrored = false;
  CChannel* uv = nullptr;
  CChannel* nc = nullptr;
  std::string name;
  long long vBase = 1, tBase = 1, nBase = 1;
};

// A piece of the text: the group line, or a run of one node's positions,
// texture values, normals or faces.
struct Piece {
  enum Kind { kGroup, kPositions, kUVs, kNormals, kFaces } kind;
  size_t node;
  int begin, end;
  // For faces: the material of the face written last before the run, and
  // the last of the run's own faces (0xFFFFFFFF for none).
  unsigned int materialBefore = 0xFFFFFFFFu, lastMaterial = 0xFFFFFFFFu;
};

// Lines per piece, and how many pieces a member of the team may format
// ahead of the writing: enough to keep the team busy, little enough that
// the text held at once stays a few megabytes a member.
constexpr int kPieceLines = 16384;
constexpr int kPiecesAhead = 4;
// Below this many lines (a few milliseconds of formatting) the default team
// writes on the calling thread.
constexpr size_t kTeamWorthyLines = size_t(kPieceLines) * 8;

// Whether face f is written, and its corners.
const int* WrittenFace(const C3DFaceList& faces, unsigned int f, int& n) {
  if (faces.IsFaceSkipped(f) || faces.IsFaceFlagSet(f, FACE_INVALID)) return nullptr;
  const int* c = faces.GetIndexes(f, n);
  return c == nullptr || n < 3 ? nullptr : c;
}

void FormatFaces(std::string& out, const NodeToWrite& w, const Piece& piece,
                 const std::unordered_map<unsigned int, std::string>& usemtl) {
  unsigned int material = piece.materialBefore;
  for (unsigned int f = unsigned(piece.begin); f < unsigned(piece.end); ++f) {
    int n = 0;
    const int* c = WrittenFace(*w.faces, f, n);
    if (c == nullptr) continue;
    int tn = 0, nn = 0;
    const int* tc = w.uv ? w.uv->GetFaceList()->GetIndexes(f, tn) : nullptr;
    const int* ncs = w.nc ? w.nc->GetFaceList()->GetIndexes(f, nn) : nullptr;
    if (tn != n) tc = nullptr;
    if (nn != n) ncs = nullptr;
    const unsigned int id = w.faces->GetFaceMaterial(f);
    if (id != material && id != 0xFFFFFFFFu) {
      if (const auto line = usemtl.find(id); line != usemtl.end()) out += line->second;
      material = id;
    }
    out += 'f';
    for (int j = 0; j < n; ++j) {
      const int k = w.mirrored ? n - 1 - j : j;
      out += ' ', AddInt(out, w.vBase + c[k]);
      if (tc || ncs) out += '/';
      if (tc) AddInt(out, w.tBase + tc[k]);
      if (ncs) out += '/', AddInt(out, w.nBase + ncs[k]);
    }
    out += '\n';
  }
}

void FormatPiece(std::string& out, const NodeToWrite& w, const Piece& piece,
                 const std::unordered_map<unsigned int, std::string>& usemtl) {
  switch (piece.kind) {
    case Piece::kGroup:
      out += "g ", out += w.name, out += '\n';
      break;
    case Piece::kPositions:
      for (int i = piece.begin; i < piece.end; ++i) {
        float x = (*w.points)[i]->x, y = (*w.points)[i]->y, z = (*w.points)[i]->z;
        w.m.TransformPoint(x, y, z);
        AddTriple(out, "v", x, y, z);
      }
      break;
    case Piece::kUVs: {
      const CPointList& values = *w.uv->GetPointList();
      for (int i = piece.begin; i < piece.end; ++i) {
        const auto* p = static_cast<const CUVWPoint*>(values[i]);
        AddTriple(out, "vt", p->u, p->v, p->w);
      }
      break;
    }
    case Piece::kNormals: {
      const CPointList& values = *w.nc->GetPointList();
      for (int i = piece.begin; i < piece.end; ++i) {
        const auto* p = static_cast<const C3DTVector<float>*>(values[i]);
        float x = p->x, y = p->y, z = p->z;
        w.m.TransformVector(x, y, z);
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len > 0) x /= len, y /= len, z /= len;
        AddTriple(out, "vn", x, y, z);
      }
      break;
    }
    case Piece::kFaces:
      FormatFaces(out, w, piece, usemtl);
      break;
  }
}

}  // namespace

bool WriteObj(std::ostream& out, C3DScene& scene) {
  out << "# Tessarin\n";
  // The nodes' objects and where their indices start in the file.
  std::vector<NodeToWrite> nodes;
  long long vBase = 1, tBase = 1, nBase = 1;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* geom = nullptr;
  while (C3DSceneNode* node = scene.GetNextNode(geom, pos)) {
    auto* object = dynamic_cast<C3DObject*>(geom);
    if (object == nullptr || object->GetFaceList() == nullptr || object->GetPointList() == nullptr) continue;
    NodeToWrite& w = nodes.emplace_back();
    w.faces = object->GetFaceList();
    w.points = object->GetPointList();
    node->GetNodeTM(scene.GetCurrentTime(), w.m, true);
    // A mirroring matrix turns the faces over: the corners are written
    // backwards so that they keep facing out.
    const C4x4TMatrix<float>& m = w.m;
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    w.mirrored = det < 0;
    CDependentChannels* channels = object->GetChannels();
    w.uv = channels ? channels->GetChannelByIndex(0, CHANNEL_UVW, true) : nullptr;
    w.nc = channels ? channels->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, true) : nullptr;
    if (w.uv && (!w.uv->GetFaceList() || w.uv->GetFaceList()->GetSize() != w.faces->GetSize())) w.uv = nullptr;
    if (w.nc && (!w.nc->GetFaceList() || w.nc->GetFaceList()->GetSize() != w.faces->GetSize())) w.nc = nullptr;
    w.name = Narrow(std::wstring(node->GetName() ? (const wchar_t*)node->GetName() : L""));
    w.vBase = vBase, w.tBase = tBase, w.nBase = nBase;
    vBase += w.points->GetSize();
    if (w.uv) tBase += w.uv->GetPointList()->GetSize();
    if (w.nc) nBase += w.nc->GetPointList()->GetSize();
  }

  // The pieces, in the order of the file.
  std::vector<Piece> pieces;
  const auto addRuns = [&pieces](Piece::Kind kind, size_t node, int count) {
    for (int begin = 0; begin < count; begin += kPieceLines)
      pieces.push_back(Piece{kind, node, begin, std::min(count, begin + kPieceLines)});
  };
  for (size_t i = 0; i < nodes.size(); ++i) {
    const NodeToWrite& w = nodes[i];
    pieces.push_back(Piece{Piece::kGroup, i, 0, 0});
    addRuns(Piece::kPositions, i, w.points->GetSize());
    if (w.uv) addRuns(Piece::kUVs, i, w.uv->GetPointList()->GetSize());
    if (w.nc) addRuns(Piece::kNormals, i, w.nc->GetPointList()->GetSize());
    addRuns(Piece::kFaces, i, int(w.faces->GetSize()));
  }

  // A small file is written on the calling thread by the default team: its
  // members would be woken for a few milliseconds, then spin.
  size_t lines = 0;
  for (const Piece& piece : pieces) lines += size_t(piece.end - piece.begin);
  const int members = OMPMembersForWork(lines, kTeamWorthyLines);

  // A run of faces starts a material when its first face of a material
  // differs from the one written last: first each run's last material, and
  // the materials the runs name, side by side.
  std::vector<std::vector<unsigned int>> named(pieces.size());
  OMPForEach(int(pieces.size()), [&](int p) {
    Piece& piece = pieces[size_t(p)];
    if (piece.kind != Piece::kFaces) return;
    const C3DFaceList& faces = *nodes[piece.node].faces;
    for (unsigned int f = unsigned(piece.begin); f < unsigned(piece.end); ++f) {
      int n = 0;
      if (WrittenFace(faces, f, n) == nullptr) continue;
      const unsigned int id = faces.GetFaceMaterial(f);
      if (id == 0xFFFFFFFFu || id == piece.lastMaterial) continue;
      piece.lastMaterial = id;
      std::vector<unsigned int>& ids = named[size_t(p)];
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }, members);
  // Then, in order, what each run follows, and the material lines.
  std::unordered_map<unsigned int, std::string> usemtl;
  unsigned int material = 0xFFFFFFFFu;
  for (size_t p = 0; p < pieces.size(); ++p) {
    Piece& piece = pieces[p];
    if (piece.kind == Piece::kGroup) material = 0xFFFFFFFFu;
    if (piece.kind != Piece::kFaces) continue;
    piece.materialBefore = material;
    if (piece.lastMaterial != 0xFFFFFFFFu) material = piece.lastMaterial;
    for (const unsigned int id : named[p]) {
      if (usemtl.count(id) != 0) continue;
      if (C3DMaterial* mat = scene.GetMaterialByID(id)) {
        const wchar_t* name = mat->GetName();
        usemtl.emplace(id, "usemtl " + (name && *name ? Narrow(name) : "material_" + std::to_string(id)) + '\n');
      }
    }
  }

  // The text, formatted side by side and written in order as each piece is
  // ready, the team a few pieces a member ahead of the writing.
  std::vector<std::string> texts(pieces.size());
  const auto format = [&](int i) {
    const Piece& piece = pieces[size_t(i)];
    FormatPiece(texts[size_t(i)], nodes[piece.node], piece, usemtl);
  };
  const auto write = [&](int i) {
    std::string& text = texts[size_t(i)];
    if (out) out.write(text.data(), std::streamsize(text.size()));
    std::string().swap(text);
  };
  OMPForEachInOrder(int(pieces.size()), members * kPiecesAhead, format, write, members);
  out.flush();
  return bool(out);
}

}  // namespace objio
