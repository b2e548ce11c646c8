#include "plugins/objio/obj_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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
  int v = -1, t = -1, n = -1;
};

struct Group {
  std::wstring name;
  std::vector<Corner> corners;
  std::vector<unsigned int> faceStart;  // faces' first corners, then the end
  std::vector<int> material;            // per face, -1 for none
  bool hasUV = false, hasNormals = false;
};

struct Parsed {
  std::vector<float> positions, uvs, normals;  // 3 per entry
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
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(value);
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

// One index of a face corner as read, before it is resolved against the
// entries read so far.
struct RawIndex {
  long long value = 0;
  enum State : uint8_t { absent, bad, given } state = absent;
};

// A face corner as read: its three indices, or more than three parts.
struct RawCorner {
  RawIndex index[3];
  bool tooManyParts = false;
};

// What a line holds, read on its own: its tag, the rest after the tag,
// and for vectors their numbers or the error they give, for faces their
// corners as read. Which entries a face names and the groups and materials
// depend on the lines before: those are settled in the file's order.
struct ReadLine {
  enum Kind : uint8_t { empty, position, uv, normal, face, group, material, other } kind = empty;
  int number = 0;  // within its part
  std::string_view rest;
  float value[3] = {0, 0, 0};
  int error = -1;                   // a vector's error in its part's errors
  uint32_t corner = 0, corners = 0;  // a face's corners in its part's corners
};

// A stretch of whole lines of the text with what its lines hold; the
// lines that hold nothing (blank, comments, unused statements) are left out.
struct ReadPart {
  std::string_view text;
  int lineCount = 0;  // the file's lines in text
  std::vector<ReadLine> lines;
  std::vector<RawCorner> corners;
  std::vector<std::string> errors;
  std::deque<std::string> joined;  // lines continued by a final backslash
};

// The first word of a corner's part as an index of the file; bad when it
// is no number or 0.
RawIndex ReadIndex(std::string_view word) {
  RawIndex raw;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), raw.value);
  raw.state = ec != std::errc() || end != word.data() + word.size() || raw.value == 0 ? RawIndex::bad : RawIndex::given;
  return raw;
}

// At least required values; missing ones up to three are 0, a fourth
// (the homogeneous weight of "v") is accepted and dropped.
void ReadVector(ReadLine& line, int required, const char* what, std::vector<std::string>& errors) {
  auto fail = [&](std::string message) {
    line.error = int(errors.size());
    errors.push_back(std::move(message));
  };
  std::string_view rest = line.rest;
  int count = 0;
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    float f = 0;
    if (!ParseFloat(word, f)) return fail(std::string("bad number in a ") + what + ": \"" + std::string(word) + "\"");
    if (count < 3) line.value[count] = f;
    if (++count > 4) return fail(std::string("too many numbers in a ") + what);
  }
  if (count < required) fail(std::string("too few numbers in a ") + what);
}

void ReadFace(ReadLine& line, std::vector<RawCorner>& corners) {
  line.corner = uint32_t(corners.size());
  std::string_view rest = line.rest;
  for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
    RawCorner c;
    std::string_view parts[3];
    int n = 0;
    for (size_t start = 0;; ++n) {
      const size_t slash = word.find('/', start);
      if (n == 3) {
        c.tooManyParts = true;
        break;
      }
      parts[n] = word.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    if (!c.tooManyParts) {
      c.index[0] = ReadIndex(parts[0]);
      for (int k = 1; k <= n && k < 3; ++k)
        if (!parts[k].empty()) c.index[k] = ReadIndex(parts[k]);
    }
    corners.push_back(c);
    // The face is refused at its first bad corner: the rest need no reading.
    if (c.tooManyParts || c.index[0].state == RawIndex::bad) break;
  }
  line.corners = uint32_t(corners.size() - line.corner);
}

void ReadOne(ReadLine& line, std::string_view text, ReadPart& part) {
  const size_t hash = text.find('#');
  if (hash != std::string_view::npos) text = text.substr(0, hash);
  std::string_view rest = text;
  const std::string_view tag = NextWord(rest);
  line.rest = rest;
  if (tag.empty()) {
    line.kind = ReadLine::empty;
  } else if (tag == "v") {
    line.kind = ReadLine::position;
    ReadVector(line, 3, "vertex", part.errors);
  } else if (tag == "vt") {
    line.kind = ReadLine::uv;
    ReadVector(line, 1, "texture coordinate", part.errors);
  } else if (tag == "vn") {
    line.kind = ReadLine::normal;
    ReadVector(line, 3, "normal", part.errors);
  } else if (tag == "f") {
    line.kind = ReadLine::face;
    ReadFace(line, part.corners);
  } else if (tag == "g" || tag == "o") {
    line.kind = ReadLine::group;
  } else if (tag == "usemtl") {
    line.kind = ReadLine::material;
  } else {
    line.kind = ReadLine::other;
  }
}

// Reads the lines of part.text: a backslash at the end of a line continues
// it on the next, and the line has the number of its last part.
void ReadPartLines(ReadPart& part) {
  part.lines.clear(), part.corners.clear(), part.errors.clear(), part.joined.clear();
  const std::string_view text = part.text;
  size_t start = 0;
  auto physical = [&](std::string_view& piece) {
    if (start >= text.size()) return false;
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    piece = text.substr(start, stop - start);
    start = stop + 1;
    return true;
  };
  int number = 0;
  for (std::string_view line; physical(line);) {
    ++number;
    if (!line.empty() && line.back() == '\\') {
      std::string& whole = part.joined.emplace_back(line);
      while (!whole.empty() && whole.back() == '\\') {
        whole.pop_back();
        std::string_view next;
        if (!physical(next)) break;
        ++number;
        whole.append(next);
      }
      line = whole;
    }
    ReadLine read;
    read.number = number;
    ReadOne(read, line, part);
    if (read.kind != ReadLine::empty && read.kind != ReadLine::other) part.lines.push_back(read);
  }
  part.lineCount = number;
}

// The end of the line of text that holds position, continued lines
// included: just after its final newline, or the end of text.
size_t LineEnd(std::string_view text, size_t position) {
  for (size_t at = position; at < text.size(); ++at) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) break;
    if (at == 0 || text[at - 1] != '\\') return at + 1;
  }
  return text.size();
}

class Parser {
 public:
  Parser(const std::wstring& defaultName, ReadError& error) : m_error(error) {
    m_parsed.groups.push_back(Group{defaultName, {}, {}, {}, false, false});
  }

  bool Line(const ReadLine& line, int number, const ReadPart& part) {
    m_line = number;
    const std::string_view rest = line.rest;
    switch (line.kind) {
      case ReadLine::empty:
      case ReadLine::other:
        // Smoothing groups, material libraries, lines, points, curves and
        // surfaces carry nothing the polygon objects keep.
        return true;
      case ReadLine::position:
        return Vector(line, part, m_parsed.positions);
      case ReadLine::uv:
        return Vector(line, part, m_parsed.uvs);
      case ReadLine::normal:
        return Vector(line, part, m_parsed.normals);
      case ReadLine::face:
        return Face(rest, part.corners.data() + line.corner, line.corners);
      case ReadLine::group: {
        const std::string_view name = Trim(rest);
        StartGroup(name.empty() ? L"default" : Widen(name));
        return true;
      }
      case ReadLine::material: {
        const std::string_view name = Trim(rest);
        if (name.empty()) return Fail("usemtl without a material name");
        m_material = MaterialIndex(Widen(name));
        return true;
      }
    }
    return true;
  }

  Parsed& Result() { return m_parsed; }

 private:
  bool Fail(const std::string& message) {
    m_error.line = m_line;
    m_error.message = message;
    return false;
  }

  bool Vector(const ReadLine& line, const ReadPart& part, std::vector<float>& out) {
    if (line.error >= 0) return Fail(part.errors[size_t(line.error)]);
    if (out.size() >= size_t(std::numeric_limits<int>::max()) - 3) return Fail("too many entries");
    out.insert(out.end(), line.value, line.value + 3);
    return true;
  }

  // The corner'th word of a face's line, for its message.
  static std::string Word(std::string_view rest, size_t corner) {
    std::string_view word = NextWord(rest);
    for (size_t k = 0; k < corner; ++k) word = NextWord(rest);
    return std::string(word);
  }

  bool Face(std::string_view rest, const RawCorner* raw, size_t count) {
    Group& g = m_parsed.groups.back();
    const size_t first = g.corners.size();
    bool uv = false, normal = false;
    // The entries an index may name: those read before this line.
    const size_t entries[3] = {m_parsed.positions.size() / 3, m_parsed.uvs.size() / 3, m_parsed.normals.size() / 3};
    static const char* const kNames[3] = {"vertex", "texture coordinate", "normal"};
    for (size_t k = 0; k < count; ++k) {
      if (raw[k].tooManyParts) return Fail("bad face corner \"" + Word(rest, k) + "\"");
      int index[3] = {-1, -1, -1};
      for (int part = 0; part < 3; ++part) {
        const RawIndex& r = raw[k].index[part];
        if (r.state == RawIndex::absent) continue;
        const long long resolved = r.value > 0 ? r.value - 1 : (long long)entries[part] + r.value;
        if (r.state == RawIndex::bad || resolved < 0 || resolved >= (long long)entries[part])
          return Fail("face corner \"" + Word(rest, k) + "\" names no " + kNames[part]);
        index[part] = int(resolved);
      }
      uv |= index[1] >= 0;
      normal |= index[2] >= 0;
      g.corners.push_back(Corner{index[0], index[1], index[2]});
      if (g.corners.size() - first > CFaceList::kMaxCorners) return Fail("face with too many corners");
    }
    if (g.corners.size() - first < 3) return Fail("face with fewer than three corners");
    if (g.corners.size() >= size_t(std::numeric_limits<int>::max())) return Fail("too many face corners");
    if (g.faceStart.empty()) g.faceStart.push_back(0);
    g.faceStart.push_back(unsigned(g.corners.size()));
    g.material.push_back(m_material);
    g.hasUV |= uv;
    g.hasNormals |= normal;
    return true;
  }

  void StartGroup(std::wstring name) {
    if (m_parsed.groups.back().corners.empty())
      m_parsed.groups.back().name = std::move(name);
    else
      m_parsed.groups.push_back(Group{std::move(name), {}, {}, {}, false, false});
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
// of first use.
class Remap {
 public:
  explicit Remap(size_t count) : m_local(count, -1) {}
  int Local(int index) {
    int& slot = m_local[size_t(index)];
    if (slot < 0) {
      slot = int(m_used.size());
      m_used.push_back(index);
    }
    return slot;
  }
  const std::vector<int>& Used() const { return m_used; }

 private:
  std::vector<int> m_local;
  std::vector<int> m_used;
};

// Fills a channel whose values are the group's entries of source (three
// floats each) picked through one corner field; corners without an entry
// share one extra value of zeros.
template <typename Assign>
void FillChannel(CChannel* channel, const Group& g, const std::vector<float>& source, int Corner::*field,
                 Assign assign) {
  Remap remap(source.size() / 3);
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
  Remap remap(parsed.positions.size() / 3);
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

bool ReadObj(std::istream& in, const std::wstring& defaultName, C3DScene& scene, ReadError& error) {
  error = ReadError();
  Parser parser(defaultName, error);
  // The text is read a block at a time; each block is cut into parts of
  // whole lines, whose lines are read side by side, then taken in the
  // file's order.
  constexpr size_t kBlockBytes = size_t(4) << 20, kPartBytes = size_t(64) << 10;
  std::string block, carry;
  std::vector<ReadPart> parts;
  int number = 0;
  bool end = false;
  while (!end) {
    block.swap(carry);
    carry.clear();
    const size_t had = block.size();
    block.resize(had + kBlockBytes);
    in.read(block.data() + had, std::streamsize(kBlockBytes));
    block.resize(had + size_t(in.gcount()));
    if (in.bad()) {
      error.message = "read error";
      return false;
    }
    end = !in;
    // The block ends after its last line that no backslash continues; the
    // rest starts the next block.
    size_t cut = block.size();
    if (!end) {
      cut = 0;
      for (size_t at = block.size(); at > 0 && cut == 0;) {
        at = block.rfind('\n', at - 1);
        if (at == std::string::npos) break;
        if (at == 0 || block[at - 1] != '\\') cut = at + 1;
      }
      carry.assign(block, cut, std::string::npos);
    }
    const std::string_view text(block.data(), cut);
    const size_t count = text.size() / kPartBytes + 1;
    if (parts.size() < count) parts.resize(count);
    for (size_t i = 0, from = 0; i < count; ++i) {
      const size_t to = i + 1 == count ? text.size() : std::max(from, LineEnd(text, (i + 1) * kPartBytes));
      parts[i].text = text.substr(from, to - from);
      from = to;
    }
    OMPForBlocks(int(count), 1, 2, [&](int begin, int stop) {
      for (int i = begin; i < stop; ++i) ReadPartLines(parts[size_t(i)]);
    });
    for (size_t i = 0; i < count; ++i) {
      for (const ReadLine& line : parts[i].lines)
        if (!parser.Line(line, number + line.number, parts[i])) return false;
      number += parts[i].lineCount;
    }
  }

  // Everything parsed: only now does the scene change.
  Parsed& parsed = parser.Result();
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
  return true;
}

namespace {

void WriteFloat(std::ostream& out, float f) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, f);
  out.write(buffer, ec == std::errc() ? end - buffer : 0);
}

void WriteTriple(std::ostream& out, const char* tag, float a, float b, float c) {
  out << tag;
  out << ' ', WriteFloat(out, a);
  out << ' ', WriteFloat(out, b);
  out << ' ', WriteFloat(out, c);
  out << '\n';
}

}  // namespace

bool WriteObj(std::ostream& out, C3DScene& scene) {
  out << "# Tessarin\n";
  long long vBase = 1, tBase = 1, nBase = 1;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* geom = nullptr;
  while (C3DSceneNode* node = scene.GetNextNode(geom, pos)) {
    auto* object = dynamic_cast<C3DObject*>(geom);
    if (object == nullptr || object->GetFaceList() == nullptr || object->GetPointList() == nullptr) continue;
    const C3DFaceList& faces = *object->GetFaceList();
    const C3DPointList& points = *object->GetPointList();
    C4x4TMatrix<float> m;
    node->GetNodeTM(scene.GetCurrentTime(), m, true);
    // A mirroring matrix turns the faces over: the corners are written
    // backwards so that they keep facing out.
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                       double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                       double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    const bool mirrored = det < 0;

    CDependentChannels* channels = object->GetChannels();
    CChannel* uv = channels ? channels->GetChannelByIndex(0, CHANNEL_UVW, true) : nullptr;
    CChannel* nc = channels ? channels->GetChannelByIndex(0, CHANNEL_EXPLICIT_NORMAL, true) : nullptr;
    if (uv && (!uv->GetFaceList() || uv->GetFaceList()->GetSize() != faces.GetSize())) uv = nullptr;
    if (nc && (!nc->GetFaceList() || nc->GetFaceList()->GetSize() != faces.GetSize())) nc = nullptr;

    out << "g " << Narrow(std::wstring(node->GetName() ? (const wchar_t*)node->GetName() : L"")) << '\n';
    for (int i = 0; i < points.GetSize(); ++i) {
      float x = points[i]->x, y = points[i]->y, z = points[i]->z;
      m.TransformPoint(x, y, z);
      WriteTriple(out, "v", x, y, z);
    }
    if (uv) {
      const CPointList& values = *uv->GetPointList();
      for (int i = 0; i < values.GetSize(); ++i) {
        const auto* p = static_cast<const CUVWPoint*>(values[i]);
        WriteTriple(out, "vt", p->u, p->v, p->w);
      }
    }
    if (nc) {
      const CPointList& values = *nc->GetPointList();
      for (int i = 0; i < values.GetSize(); ++i) {
        const auto* p = static_cast<const C3DTVector<float>*>(values[i]);
        float x = p->x, y = p->y, z = p->z;
        m.TransformVector(x, y, z);
        const float len = std::sqrt(x * x + y * y + z * z);
        if (len > 0) x /= len, y /= len, z /= len;
        WriteTriple(out, "vn", x, y, z);
      }
    }
    unsigned int material = 0xFFFFFFFFu;
    for (unsigned int f = 0; f < faces.GetSize(); ++f) {
      if (faces.IsFaceSkipped(f) || faces.IsFaceFlagSet(f, FACE_INVALID)) continue;
      int n = 0;
      const int* c = faces.GetIndexes(f, n);
      if (c == nullptr || n < 3) continue;
      int tn = 0, nn = 0;
      const int* tc = uv ? uv->GetFaceList()->GetIndexes(f, tn) : nullptr;
      const int* ncs = nc ? nc->GetFaceList()->GetIndexes(f, nn) : nullptr;
      if (tn != n) tc = nullptr;
      if (nn != n) ncs = nullptr;
      const unsigned int id = faces.GetFaceMaterial(f);
      if (id != material && id != 0xFFFFFFFFu) {
        if (C3DMaterial* mat = scene.GetMaterialByID(id)) {
          const wchar_t* name = mat->GetName();
          out << "usemtl "
              << (name && *name ? Narrow(name) : "material_" + std::to_string(id)) << '\n';
        }
        material = id;
      }
      out << 'f';
      for (int j = 0; j < n; ++j) {
        const int k = mirrored ? n - 1 - j : j;
        out << ' ' << vBase + c[k];
        if (tc || ncs) out << '/';
        if (tc) out << tBase + tc[k];
        if (ncs) out << '/' << nBase + ncs[k];
      }
      out << '\n';
    }
    vBase += points.GetSize();
    if (uv) tBase += uv->GetPointList()->GetSize();
    if (nc) nBase += nc->GetPointList()->GetSize();
  }
  out.flush();
  return bool(out);
}

}  // namespace objio
