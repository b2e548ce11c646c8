/*
 * Turns a line-based text script into a scene of the host, and a scene back into such text.
 * Reading takes one line at a time, splits it into words and hands them to a Reader, which keeps
 * the thing last begun open so that the following lines fill it in. Writing walks the node tree
 * and puts out objects, materials and maps before the nodes that name them, because the Reader
 * resolves a name only among things already made. Both directions signal trouble by throwing a
 * Failure, which the two public functions turn into an error text.
 */
#include "platform/maxsdk/scene_script.h"

#include <charconv>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <optional>
#include <vector>

#include "platform/maxsdk/max_materials.h"
#include "platform/maxsdk/max_nodes.h"
#include "platform/win32/unicode_units.h"

namespace maxhost {
namespace {

// Carries a message from any depth of reading or writing up to ReadSceneScript or
// WriteSceneScript. They catch this type alone, so other exceptions pass through them.
struct Failure {
  std::string text;
};

// Blanks are space, tab and carriage return, the last so that lines ended with CR LF read the
// same. A word that starts with a double quote runs to the next quote and may hold blanks or be
// empty; there is no escape. A quote later in a word is an ordinary character: "My box" is one
// word, but parent="My box" splits into two at the blank.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Blanks at the end of the line leave nothing to read, and line[i] below would lie past the
    // end.
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) throw Failure{"unterminated quote"};
      word.assign(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::wstring Wide(const std::string& s) {
  std::wstring out;
  if (!win32_text::FromUtf8(s.data(), s.size(), out)) throw Failure{"text is not UTF-8"};
  return out;
}

// strtof stops at the first character it cannot use, so comparing its end with the end of the
// string refuses trailing text: 1.5 passes, 1.5x does not. The empty string is refused first,
// because there the two ends would be equal.
float Number(const std::string& s) {
  if (s.empty()) throw Failure{"missing number"};
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size()) throw Failure{"not a number: " + s};
  return v;
}

// Base 0 lets a script write 255, 0xFF or 0377 for the same value, so a leading zero means octal.
// Both limits are inclusive. Callers choose them to fit the narrower type they cast the result to,
// so widen a range only together with its cast.
long long Integer(const std::string& s, long long low, long long high) {
  if (s.empty()) throw Failure{"missing integer"};
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (end != s.c_str() + s.size() || errno == ERANGE) throw Failure{"not an integer: " + s};
  if (v < low || v > high) throw Failure{"out of range: " + s};
  return v;
}

// Two digits make one byte, high digit first and in either case: 4a gives 4 * 16 + 10 = 74. The
// bytes come back raw, and the caller checks them as UTF-8.
std::string FromHex(const std::string& s) {
  if (s.size() % 2 != 0) throw Failure{"odd number of hex digits"};
  std::string out;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int v = 0;
    for (const char c : {s[i], s[i + 1]}) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) throw Failure{"not hex: " + s};
      v = v * 16 + d;
    }
    out += char(v);
  }
  return out;
}

// Builds the scene statement by statement and remembers what it made under the script's names. At
// most one of object_, base_ and node_ is set, since a statement that begins a thing calls Leave
// first. The tables outlast that, so later lines can still refer to earlier things. The pointers
// are kept for lookup; nothing here deletes what they point to.
class Reader {
 public:
  explicit Reader(Interface& core) : core_(core) {}

  // Needs at least one word. Time and folder lines leave the open thing open, lines that begin a
  // thing replace it, and the rest is offered to whatever is open. A handler returns false for a
  // verb that does not fit the open thing, which ends in the failure at the bottom, and throws
  // when the verb fits but its words are bad.
  void Statement(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (verb == "time") return Need(w, 2), core_.SetTime(int(Integer(w[1], -(1ll << 30), 1ll << 30)));
    if (verb == "folder") return Need(w, 2), core_.SetCurFilePath(Wide(w[1]).c_str());
    if (verb == "mapfolder") return Need(w, 2), TheManager->folders.push_back(Wide(w[1]));
    if (verb == "object") return NewObject(w);
    // The verb has two meanings: with more than two words it defines a modifier, with two it falls
    // through and NodeStatement puts a defined one on the open node. Were the node asked first, a
    // definition after a node would fail on its word count.
    if (verb == "modifier" && w.size() > 2) return NewModifier(w);
    if (verb == "material") return NewMaterial(w);
    if (verb == "texmap") return NewTexmap(w);
    if (verb == "node") return NewNode(w);
    if (node_ != nullptr && NodeStatement(w)) return;
    if (object_ != nullptr && ObjectStatement(w)) return;
    if (base_ != nullptr && MaterialStatement(w)) return;
    throw Failure{"unknown or misplaced statement: " + verb};
  }

 private:
  // The count includes the verb itself, so a box line with its six numbers needs 7.
  static void Need(const std::vector<std::string>& w, std::size_t n) {
    if (w.size() != n) throw Failure{w[0] + ": wrong number of words"};
  }
  // Forgetting the map channel too means that tv and tf need a map line of their own in each
  // object.
  void Leave() { object_ = nullptr, base_ = nullptr, node_ = nullptr, map_ = -1; }

  template <typename T>
  static T* Find(std::map<std::string, T*>& table, const std::string& name, const char* kind) {
    auto it = table.find(name);
    if (it == table.end()) throw Failure{std::string("no ") + kind + " " + name};
    return it->second;
  }
  // Each kind has its own table: a material and a texture map may share a name, two materials may
  // not.
  template <typename T>
  static void Enter(std::map<std::string, T*>& table, const std::string& name, T* thing) {
    if (!table.emplace(name, thing).second) throw Failure{"name used twice: " + name};
  }

  void NewObject(const std::vector<std::string>& w) {
    // A bare object line has no second word; the fallback keeps from reading past the end and lets
    // Need report the count.
    const std::string& kind = w.size() > 1 ? w[1] : w[0];
    // A helper may carry its class ids in two further words: object helper h 7 9 makes one with
    // Class_ID(7, 9).
    if (kind == "helper" && w.size() == 5) {
      Leave();
      object_ = core_.Make<HelperObject>(ClassOf(w));
      return Enter(objects_, w[2], object_);
    }
    Need(w, 3);
    Leave();
    if (kind == "tri") object_ = core_.Make<TriObject>();
    else if (kind == "edit") object_ = core_.Make<EditTriObject>();
    else if (kind == "poly") object_ = core_.Make<PolyObject>();
    else if (kind == "shape") object_ = core_.Make<SplineShape>();
    else if (kind == "helper") object_ = core_.Make<HelperObject>();
    else if (kind == "dummy") object_ = core_.Make<DummyObject>();
    else throw Failure{"unknown object kind " + kind};
    Enter(objects_, w[2], object_);
  }

  // Called before an element is added, with the size the list has then, so a list stops growing at
  // kScriptElementLimit.
  static void Limit(std::size_t count) {
    if (count >= kScriptElementLimit) throw Failure{"too many elements"};
  }

  // Which verbs are known depends on the object's dynamic type, and a verb of another type returns
  // false so that Statement calls it misplaced. Elements are appended, so the order of the lines
  // gives the indices by which faces, texture faces and normals refer to them.
  bool ObjectStatement(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    auto* tri = dynamic_cast<TriObject*>(object_);
    auto* poly = dynamic_cast<PolyObject*>(object_);
    if (verb == "v" && (tri || poly)) {
      if (w.size() != 4 && !(w.size() == 5 && w[4] == "sel")) throw Failure{"v: X Y Z [sel]"};
      const Point3 p(Number(w[1]), Number(w[2]), Number(w[3]));
      if (poly) return Limit(poly->verts.size()), poly->verts.push_back(p), true;
      Mesh& m = tri->mesh;
      Limit(m.verts.size());
      m.setNumVerts(m.getNumVerts() + 1);
      m.verts.back() = p;
      if (w.size() == 5) m.vertSel.Set(m.getNumVerts() - 1);
      return true;
    }
    if (verb == "f" && tri) {
      if (w.size() < 4 || w.size() > 7) throw Failure{"f: A B C [SMOOTH [MATID [EDGES]]]"};
      Mesh& m = tri->mesh;
      Limit(m.faces.size());
      Face f;
      f.setVerts(int(Integer(w[1], -1, 0x7FFFFFFF)), int(Integer(w[2], -1, 0x7FFFFFFF)),
                 int(Integer(w[3], -1, 0x7FFFFFFF)));
      if (w.size() > 4) f.setSmGroup(unsigned(Integer(w[4], 0, 0xFFFFFFFFll)));
      if (w.size() > 5) f.setMatID(static_cast<unsigned short>(Integer(w[5], 0, 0xFFFF)));
      if (w.size() > 6) {
        const auto edges = Integer(w[6], 0, 7);
        // The bits are passed as they stand: an edge word of 5 gives 1, 0 and 4, so a visible edge
        // arrives as nonzero, not as 1.
        f.setEdgeVisFlags(int(edges & 1), int(edges & 2), int(edges & 4));
      }
      m.faces.push_back(f);
      // Channels already in use are kept at one texture face for each mesh face.
      for (int c = 0; c < MAX_MESHMAPS; ++c)
        if (m.mapSupport(c)) m.Map(c).setNumFaces(m.getNumFaces());
      return true;
    }
    if (verb == "p" && poly) {
      if (w.size() < 6) throw Failure{"p: SMOOTH MATID A B C..."};
      // The word count is added in so that a single line with a huge number of corners is stopped
      // as well.
      Limit(poly->polygons.size() + w.size());
      PolyObject::Polygon p;
      p.smGroup = unsigned(Integer(w[1], 0, 0xFFFFFFFFll));
      p.matId = static_cast<unsigned short>(Integer(w[2], 0, 0xFFFF));
      for (std::size_t i = 3; i < w.size(); ++i) p.corners.push_back(int(Integer(w[i], -1, 0x7FFFFFFF)));
      poly->polygons.push_back(std::move(p));
      return true;
    }
    if (verb == "k" || verb == "closed") {
      auto* shape = dynamic_cast<SplineShape*>(object_);
      if (!shape) return false;
      if (verb == "closed") return Need(w, 1), shape->closed = true, true;
      Need(w, 4);
      Limit(shape->knots.size());
      shape->knots.emplace_back(Number(w[1]), Number(w[2]), Number(w[3]));
      return true;
    }
    if (verb == "box") {
      auto* dummy = dynamic_cast<DummyObject*>(object_);
      if (!dummy) return false;
      Need(w, 7);
      dummy->box.pmin = Point3(Number(w[1]), Number(w[2]), Number(w[3]));
      dummy->box.pmax = Point3(Number(w[4]), Number(w[5]), Number(w[6]));
      return true;
    }
    if (!tri) return false;
    Mesh& m = tri->mesh;
    if (verb == "map") {
      Need(w, 2);
      map_ = int(Integer(w[1], 0, MAX_MESHMAPS - 1));
      m.setMapSupport(map_, true);
      // The tf lines append, so the list must start empty or the script's texture faces would land
      // at the wrong indices. An f line between map and tf would lengthen the list again, which is
      // why the mesh's faces have to come first.
      m.Map(map_).tf.clear();
      return true;
    }
    if ((verb == "tv" || verb == "tf") && map_ < 0) throw Failure{verb + " outside a map channel"};
    if (verb == "tv") {
      Need(w, 4);
      MeshMap& map = m.Map(map_);
      Limit(map.tv.size());
      map.tv.emplace_back(Number(w[1]), Number(w[2]), Number(w[3]));
      return true;
    }
    if (verb == "tf") {
      Need(w, 4);
      MeshMap& map = m.Map(map_);
      Limit(map.tf.size());
      map.tf.emplace_back(unsigned(Integer(w[1], 0, 0xFFFFFFFFll)), unsigned(Integer(w[2], 0, 0xFFFFFFFFll)),
                          unsigned(Integer(w[3], 0, 0xFFFFFFFFll)));
      return true;
    }
    if (verb == "vcdisplay") {
      Need(w, 2);
      const int c = int(Integer(w[1], 0, MAX_MESHMAPS - 1));
      // Channel 0 passes without being in use; another channel must have had its map line before.
      if (c != 0 && !m.mapSupport(c)) throw Failure{"vcdisplay: channel not in use"};
      m.setVCDisplayData(c);
      return true;
    }
    if (verb == "n") {
      if (w.size() != 4 && !(w.size() == 5 && w[4] == "explicit")) throw Failure{"n: X Y Z [explicit]"};
      MeshNormalSpec& spec = m.SpecifyNormals();
      Limit(std::size_t(spec.GetNumNormals()));
      spec.SetNumNormals(spec.GetNumNormals() + 1);
      spec.Normal(spec.GetNumNormals() - 1) = Point3(Number(w[1]), Number(w[2]), Number(w[3]));
      spec.SetNormalExplicit(spec.GetNumNormals() - 1, w.size() == 5);
      return true;
    }
    if (verb == "nflags") {
      Need(w, 2);
      m.SpecifyNormals().SetFlag(unsigned(Integer(w[1], 0, 0xFFFFFFFFll)));
      return true;
    }
    if (verb == "nf") {
      // Five words leave the mask out and six give it; Need is called to report any other count.
      if (w.size() != 6) Need(w, 5);
      MeshNormalSpec& spec = m.SpecifyNormals();
      // Without faces the upper limit is -1 and every index is refused, so the f lines must come
      // before the nf lines.
      const int face = int(Integer(w[1], 0, m.getNumFaces() - 1));
      if (spec.GetNumFaces() <= face) spec.SetNumFaces(face + 1);
      MeshNormalFace& nf = spec.Face(face);
      // Without a mask a corner is specified when it has a normal.
      const long long mask = w.size() == 6 ? Integer(w[5], 0, 7) : -1;
      // A mask of 5 marks corners 0 and 2 as specified and corner 1 as not. Without a mask the ids
      // 4 -1 6 give the same result.
      for (int c = 0; c < 3; ++c) {
        const int id = int(Integer(w[2 + std::size_t(c)], -1, 0x7FFFFFFF));
        nf.SetNormalID(c, id);
        nf.SetSpecified(c, mask < 0 ? id >= 0 : ((mask >> c) & 1) != 0);
      }
      return true;
    }
    return false;
  }

  // Takes a key, a name, the input type, topology or plain, three offset numbers and an optional
  // channel mask. Nothing is open afterwards, and the modifier reaches a node only through a later
  // two-word modifier line.
  void NewModifier(const std::vector<std::string>& w) {
    if (w.size() != 9) Need(w, 8);
    Leave();
    Class_ID input;
    if (w[3] == "tri") input = triObjectClassID;
    else if (w[3] == "deform") input = defObjectClassID;
    else if (w[3] == "map") input = mapObjectClassID;
    else if (w[3] == "patch") input = patchObjectClassID;
    else throw Failure{"unknown modifier input " + w[3]};
    if (w[4] != "topology" && w[4] != "plain") throw Failure{"modifier: topology or plain"};
    auto* mod = core_.Make<Modifier>(Wide(w[2]), input, w[4] == "topology");
    mod->offset = Point3(Number(w[5]), Number(w[6]), Number(w[7]));
    if (w.size() > 8) {
      // The 9 below is the length of channels=, and a mask of 0 is refused.
      if (w[8].rfind("channels=", 0) != 0) throw Failure{"modifier: channels=MASK"};
      mod->channels = static_cast<ChannelMask>(Integer(w[8].substr(9), 1, 0xFFFFFFFFll));
    }
    Enter(modifiers_, w[1], mod);
  }

  // The two ids are words 3 and 4, after the kind and the name, in object, material and texmap
  // lines alike.
  static Class_ID ClassOf(const std::vector<std::string>& w) {
    if (w.size() != 5) throw Failure{w[0] + ": generic classes need their two ids"};
    return Class_ID(static_cast<unsigned long>(Integer(w[3], 0, 0xFFFFFFFFll)), static_cast<unsigned long>(Integer(w[4], 0, 0xFFFFFFFFll)));
  }

  void NewMaterial(const std::vector<std::string>& w) {
    if (w.size() < 3) throw Failure{"material: KIND NAME"};
    Leave();
    Mtl* mtl = nullptr;
    if (w[1] == "std" && w.size() == 3) mtl = core_.Make<StdMat>();
    else if (w[1] == "multi" && w.size() == 3) mtl = core_.Make<MultiMtl>();
    else if (w[1] == "generic") mtl = core_.Make<GenericMtl>(ClassOf(w));
    else throw Failure{"unknown material kind " + w[1]};
    // The script's key serves as the scene name until a name line replaces it. The key in the
    // table stays the same, so materials with equal scene names can still be told apart by
    // different keys.
    mtl->SetName(Wide(w[2]).c_str());
    Enter(materials_, w[2], mtl);
    base_ = mtl;
    core_.GetSceneMtls()->count++;
  }

  void NewTexmap(const std::vector<std::string>& w) {
    if (w.size() < 3) throw Failure{"texmap: KIND NAME"};
    Leave();
    Texmap* map = nullptr;
    if (w[1] == "bitmap" && w.size() == 3) map = core_.Make<BitmapTex>();
    else if (w[1] == "vcolor" && w.size() == 3) map = core_.Make<VertexColorMap>();
    else if (w[1] == "generic") map = core_.Make<GenericTexmap>(ClassOf(w));
    else throw Failure{"unknown texmap kind " + w[1]};
    map->SetName(Wide(w[2]).c_str());
    Enter(texmaps_, w[2], map);
    base_ = map;
  }

  // The open thing is a material or a texture map, so a verb meant for one type casts to it first
  // and returns false when the cast fails. The verbs name, slot, block and channel work for both.
  bool MaterialStatement(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    auto* mtl = dynamic_cast<Mtl*>(base_);
    if (mtl && (verb == "ambient" || verb == "diffuse" || verb == "specular")) {
      Need(w, 4);
      const Color c(Number(w[1]), Number(w[2]), Number(w[3]));
      (verb == "ambient" ? mtl->ambient : verb == "diffuse" ? mtl->diffuse : mtl->specular) = c;
      return true;
    }
    if (mtl && verb == "shininess") return Need(w, 2), mtl->shininess = Number(w[1]), true;
    if (verb == "name") return Need(w, 2), base_->SetName(Wide(w[1]).c_str()), true;
    if (verb == "flags") {
      auto* std = dynamic_cast<StdMat*>(base_);
      if (!std) return false;
      Need(w, 2);
      const auto bits = Integer(w[1], 0, 0x7FFFFFFF);
      // Bits 0 to 30 are each set or cleared, so the word replaces the flags in that range: 5 sets
      // bits 0 and 2 and clears the other 29.
      for (int bit = 0; bit < 31; ++bit) std->SetMtlFlag(1 << bit, ((bits >> bit) & 1) != 0);
      return true;
    }
    if (verb == "uvw") {
      auto* bitmap = dynamic_cast<BitmapTex*>(base_);
      if (!bitmap) return false;
      Need(w, 3);
      bitmap->GetTheUVGen()->SetUVWSource(int(Integer(w[1], -0x7FFFFFFFll, 0x7FFFFFFF)));
      bitmap->GetTheUVGen()->SetMapChannel(int(Integer(w[2], -0x7FFFFFFFll, 0x7FFFFFFF)));
      return true;
    }
    if (verb == "opacity") {
      auto* std = dynamic_cast<StdMat*>(base_);
      if (!std) return false;
      Need(w, 2);
      std->SetOpacity(Number(w[1]), 0);
      return true;
    }
    if (verb == "sub") {
      auto* multi = dynamic_cast<MultiMtl*>(base_);
      if (!multi) return false;
      Need(w, 3);
      const int i = int(Integer(w[1], 0, 999));
      // Grows the list to reach the index but never shrinks it: sub 4 on a material with three
      // places makes five. A dash as the name empties the place.
      if (multi->NumSubMtls() <= i) multi->SetNumSubMtls(i + 1);
      multi->SetSubMtl(i, w[2] == "-" ? nullptr : Find(materials_, w[2], "material"));
      return true;
    }
    if (verb == "slot") {
      Need(w, 3);
      base_->SetSubTexmap(int(Integer(w[1], 0, MAX_MESHMAPS - 1)), Find(texmaps_, w[2], "texmap"));
      return true;
    }
    if (verb == "block") {
      Need(w, 5);
      const int b = int(Integer(w[1], 0, 15));
      const int id = int(Integer(w[2], 0, 0xFFFF));
      // As with sub, naming block 2 when there is one block makes three.
      if (base_->NumParamBlocks() <= b) base_->SetParamBlockCount(b + 1);
      IParamBlock2* block = base_->GetParamBlock(b);
      if (w[3] == "int") block->SetValue(id, 0, int(Integer(w[4], -0x80000000ll, 0x7FFFFFFF)));
      else if (w[3] == "float") block->SetValue(id, 0, Number(w[4]));
      else if (w[3] == "map") block->SetValue(id, 0, Find(texmaps_, w[4], "texmap"));
      else throw Failure{"block: int, float or map"};
      return true;
    }
    if (verb == "file") {
      auto* bitmap = dynamic_cast<BitmapTex*>(base_);
      if (!bitmap) return false;
      Need(w, 2);
      bitmap->SetMapName(Wide(w[1]).c_str());
      return true;
    }
    if (verb == "channel") {
      Need(w, 2);
      base_->requiredChannels.push_back(int(Integer(w[1], 0, MAX_MESHMAPS - 1)));
      return true;
    }
    return false;
  }

  // The verb is followed by four rows of three numbers, so row r, column c is word 1 + r * 3 + c;
  // row 3 starts at word 10.
  static Matrix3 MatrixOf(const std::vector<std::string>& w) {
    Need(w, 13);
    Point3 rows[4];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) rows[r][c] = Number(w[1 + std::size_t(r * 3 + c)]);
    return Matrix3(rows[0], rows[1], rows[2], rows[3]);
  }

  void NewNode(const std::vector<std::string>& w) {
    if (w.size() < 3) throw Failure{"node: NAME OBJECT"};
    Leave();
    INode* parent = nullptr;
    Mtl* mtl = nullptr;
    // The options may come in any order and CreateNode needs the parent at once, so they are
    // gathered first and applied after the node exists.
    std::optional<std::uint32_t> wire;
    bool hidden = false, group = false, selected = false, open = false, member = false, memberOpen = false;
    for (std::size_t i = 3; i < w.size(); ++i) {
      const std::string& o = w[i];
      // The # form must be tested before the plain one, which would match it too and look for a
      // node called #3. The number counts nodes from 0 in script order. Only nodes made earlier
      // are in order_, so a node cannot become its own ancestor, and with none made every number
      // is refused.
      if (o.rfind("parent=#", 0) == 0) parent = order_[std::size_t(Integer(o.substr(8), 0, std::ssize(order_) - 1))];
      else if (o.rfind("parent=", 0) == 0) parent = Find(nodes_, o.substr(7), "node");
      else if (o.rfind("material=", 0) == 0) mtl = Find(materials_, o.substr(9), "material");
      else if (o.rfind("wire=", 0) == 0) wire = std::uint32_t(Integer(o.substr(5), 0, 0xFFFFFFFFll));
      else if (o == "hidden") hidden = true;
      else if (o == "group") group = true;
      else if (o == "selected") selected = true;
      else if (o == "open") open = true;
      else if (o == "member") member = true;
      else if (o == "memberopen") memberOpen = true;
      else throw Failure{"unknown node option " + o};
    }
    node_ = core_.CreateNode(parent, Wide(w[1]).c_str());
    if (w[2] != "-") node_->SetObjectRef(Find(objects_, w[2], "object"));
    node_->SetMtl(mtl);
    // Without the option the colour stays as CreateNode left it; the optional keeps that case
    // apart from wire=0.
    if (wire) node_->SetWireColor(*wire);
    node_->Hide(hidden);
    node_->SetGroupHead(group);
    node_->Select(selected);
    node_->SetGroupHeadOpen(open);
    node_->SetGroupMember(member);
    node_->SetGroupMemberOpen(memberOpen);
    // Nodes may share a name, unlike the other things: emplace keeps the first entry, so
    // parent=NAME means the first of them, and the # form reaches the rest.
    nodes_.emplace(w[1], node_);
    order_.push_back(node_);
  }

  bool NodeStatement(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (verb == "tm") return node_->SetNodeTM(0, MatrixOf(w)), true;
    if (verb == "offset") return node_->SetObjOffset(MatrixOf(w)), true;
    if (verb == "userprops") {
      Need(w, 2);
      const std::string bytes = FromHex(w[1]);
      std::wstring text;
      if (!win32_text::FromUtf8(bytes.data(), bytes.size(), text)) throw Failure{"userprops: text is not UTF-8"};
      node_->SetUserPropBuffer(MSTR(text.c_str()));
      return true;
    }
    if (verb == "modifier") {
      Need(w, 2);
      Modifier* mod = Find(modifiers_, w[1], "modifier");
      Object* object = node_->GetObjectRef();
      if (object == nullptr) throw Failure{"modifier on a node without object"};
      auto* derived = dynamic_cast<IDerivedObject*>(object);
      // The first modifier wraps the node's object in a derived object, and later ones join that
      // same stack. Only this node's reference changes, so other nodes with the same object keep
      // it unmodified.
      if (derived == nullptr) {
        derived = core_.Make<IDerivedObject>(object);
        node_->SetObjectRef(derived);
      }
      derived->AddModifier(mod);
      return true;
    }
    return false;
  }

  Interface& core_;
  std::map<std::string, Object*> objects_;
  std::map<std::string, Modifier*> modifiers_;
  std::map<std::string, Mtl*> materials_;
  std::map<std::string, Texmap*> texmaps_;
  std::map<std::string, INode*> nodes_;
  // The nodes in script order, which is what parent=# counts in; it also holds those whose name
  // was already taken in nodes_.
  std::vector<INode*> order_;
  Object* object_ = nullptr;
  MtlBase* base_ = nullptr;
  INode* node_ = nullptr;
  // The channel of the last map line in the open object, -1 before there is one.
  int map_ = -1;
};

}  // namespace

// Replaces the current scene: the reset comes before the first line is read, so the old content is
// gone even when the script fails. Reading stops at the first bad line, whose number, counted from
// 1, goes into the result.
ScriptResult ReadSceneScript(Interface& core, std::string_view text) {
  core.Reset();
  // The map folders are kept in TheManager, so they are cleared beside each reset; otherwise
  // folders of the previous scene would stay in the list.
  TheManager->folders.clear();
  ScriptResult result;
  Reader reader(core);
  std::size_t start = 0;
  int line = 0;
  // A last line without a newline is read too. Text that ends in a newline gives one more, empty
  // line, which is skipped: for an a and a newline the starts are 0 and 2, and 3 ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    const std::string_view current = text.substr(start, end - start);
    start = end + 1;
    try {
      std::wstring checked;
      // The whole line is checked, comments included; the converted text itself is not used.
      if (!win32_text::FromUtf8(current.data(), current.size(), checked)) throw Failure{"text is not UTF-8"};
      const std::vector<std::string> words = SplitWords(current);
      // A # marks a comment only where it begins the first word; in parent=#3 it belongs to the
      // word.
      if (words.empty() || words[0][0] == '#') continue;
      reader.Statement(words);
    } catch (const Failure& f) {
      // Drops what the lines before the bad one built, so the caller does not get half a scene.
      core.Reset();
      TheManager->folders.clear();
      result.ok = false;
      result.line = line;
      result.error = f.text;
      return result;
    }
  }
  return result;
}

namespace {

// Builds the text of a scene script; a thing it cannot write throws.
class Writer {
 public:
  explicit Writer(Interface& core) : core_(core) {}

  // Good for one call, since the text is moved out at the end. Modifiers are never written as
  // such: a node with a stack gets the object that the stack yields at the current time.
  std::string Write() {
    Line("# scene");
    Line("time " + std::to_string(core_.GetTime()));
    if (!core_.GetCurFilePath().str().empty()) Line("folder " + Quote(core_.GetCurFilePath().str()));
    for (int i = 0; i < TheManager->GetMapDirCount(); ++i) Line("mapfolder " + Quote(TheManager->GetMapDir(i)));
    std::vector<INode*> nodes;
    Collect(core_.GetRootNode(), nodes);
    // What the nodes show and wear goes first: a statement names only what
    // is already there.
    std::vector<std::string> objects(nodes.size()), materials(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      objects[i] = ObjectOf(nodes[i]);
      if (Mtl* mtl = nodes[i]->GetMtl()) materials[i] = Base(mtl);
    }
    std::map<INode*, std::size_t> index;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      INode* n = nodes[i];
      index[n] = i;
      std::string line = "node " + Quote(n->GetName()) + " " + (objects[i].empty() ? "-" : objects[i]);
      INode* parent = n->GetParentNode();
      // Collect lists a parent before its children, so its index is already known and at cannot
      // throw. Indices are used because names may repeat. Children of the root get no parent
      // option, and the reader then passes null.
      if (parent != nullptr && !parent->IsRootNode()) line += " parent=#" + std::to_string(index.at(parent));
      if (!materials[i].empty()) line += " material=" + materials[i];
      if (n->GetWireColor() != 0) line += " wire=" + std::to_string(n->GetWireColor());
      if (n->IsHidden()) line += " hidden";
      if (n->IsGroupHead()) line += " group";
      if (n->IsGroupHeadOpen()) line += " open";
      if (n->IsGroupMember()) line += " member";
      if (n->IsGroupMemberOpen()) line += " memberopen";
      if (n->Selected()) line += " selected";
      Line(line);
      // Written straight after its node, so a parent is in place before a child is attached to it.
      Line("tm " + MatrixText(n->GetNodeTM(core_.GetTime())));
      Line("offset " + MatrixText(n->GetObjOffset()));
      const std::wstring props = n->GetUserPropBuffer().str();
      if (!props.empty()) Line("userprops " + Hex(win32_text::ToUtf8(props)));
    }
    return std::move(text_);
  }

 private:
  void Line(const std::string& line) { text_ += line, text_ += '\n'; }

  // Goes depth first, each child ahead of its own children, and leaves out the node it starts
  // from.
  static void Collect(INode* node, std::vector<INode*>& out) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
      out.push_back(node->GetChildNode(i));
      Collect(node->GetChildNode(i), out);
    }
  }

  // SplitWords knows no escape and a newline ends a statement, so text with either character could
  // not be read back as it was.
  static std::string Quote(const std::wstring& text) {
    if (text.find_first_of(L"\"\n") != std::wstring::npos)
      throw Failure{"a name or path holds a double quote or a line break: " + win32_text::ToUtf8(text)};
    return '"' + win32_text::ToUtf8(text) + '"';
  }

  // User property text may hold quotes and line breaks, which Quote refuses, so it travels as hex:
  // an a and a newline become 610a. The loop takes unsigned char because a negative char would
  // give a negative index.
  static std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) out += kDigits[c >> 4], out += kDigits[c & 15];
    return out;
  }

  // The shortest text that reads back as the same float.
  static std::string Number(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars adds no closing null, so the string is made from the range up to r.ptr; 0.1f gives
    // the three characters 0.1.
    return std::string(buffer, r.ptr);
  }
  static std::string Numbers(const Point3& p) { return Number(p.x) + " " + Number(p.y) + " " + Number(p.z); }
  static std::string Numbers(const Color& c) { return Number(c.r) + " " + Number(c.g) + " " + Number(c.b); }
  static std::string MatrixText(const Matrix3& m) {
    return Numbers(m.GetRow(0)) + " " + Numbers(m.GetRow(1)) + " " + Numbers(m.GetRow(2)) + " " + Numbers(m.GetRow(3));
  }
  static std::string Id(const Class_ID& id) { return std::to_string(id.PartA()) + " " + std::to_string(id.PartB()); }

  // The object a node shows, written when it was not yet; its name in the
  // script, empty for none.
  std::string ObjectOf(INode* node) {
    Object* object = node->GetObjectRef();
    if (object == nullptr) return {};
    if (dynamic_cast<IDerivedObject*>(object) != nullptr) {
      // The stack applied: the mesh the node shows is its own.
      Object* shown = node->EvalWorldState(core_.GetTime()).obj;
      // The result is not entered in objects_: each node with a stack gets an object of its own in
      // the script, even when several share the stack.
      if (shown != nullptr) return NewObject(shown);
      object = object->FindBaseObject();
      if (object == nullptr) return {};
    }
    // Nodes that show the same object find its name here, so it is written once and is shared
    // again after reading.
    auto it = objects_.find(object);
    if (it != objects_.end()) return it->second;
    return objects_[object] = NewObject(object);
  }

  // Writes the object line and its elements with no other thing between them, since a line that
  // begins another thing would close this one in the reader. The counter is shared with materials
  // and maps, giving names such as obj1, mtl2, map3.
  std::string NewObject(Object* object) {
    const std::string name = "obj" + std::to_string(++count_);
    if (auto* tri = dynamic_cast<TriObject*>(object)) {
      Line(std::string("object ") + (object->ClassID() == EDITTRIOBJ_CLASS_ID ? "edit " : "tri ") + name);
      WriteMesh(tri->mesh);
    } else if (auto* poly = dynamic_cast<PolyObject*>(object)) {
      Line("object poly " + name);
      for (const Point3& p : poly->verts) Line("v " + Numbers(p));
      for (const PolyObject::Polygon& p : poly->polygons) {
        // The reader asks for at least six words on a p line, which leaves room for three corners.
        if (p.corners.size() < 3) throw Failure{"a polygon with fewer than three corners"};
        std::string line = "p " + std::to_string(p.smGroup) + " " + std::to_string(p.matId);
        for (const int c : p.corners) line += " " + std::to_string(c);
        Line(line);
      }
    } else if (auto* shape = dynamic_cast<SplineShape*>(object)) {
      Line("object shape " + name);
      for (const Point3& k : shape->knots) Line("k " + Numbers(k));
      if (shape->closed) Line("closed");
    } else if (auto* dummy = dynamic_cast<DummyObject*>(object)) {
      Line("object dummy " + name);
      Line("box " + Numbers(dummy->box.pmin) + " " + Numbers(dummy->box.pmax));
    } else if (dynamic_cast<HelperObject*>(object) != nullptr) {
      Line("object helper " + name + (object->ClassID() == dummyClassID ? "" : " " + Id(object->ClassID())));
    } else {
      throw Failure{"an object of a kind a scene script cannot hold: " + Id(object->ClassID())};
    }
    return name;
  }

  // A corner of 0xFFFFFFFF comes out as -1, the lowest value the reader takes in an f line.
  static std::string Corner(unsigned int v) { return std::to_string(static_cast<int>(v)); }

  // The faces must go ahead of the maps and normals: the reader checks nf indices against the
  // faces it has, and an f line resizes the channels in use.
  void WriteMesh(const Mesh& m) {
    for (int i = 0; i < m.getNumVerts(); ++i) Line("v " + Numbers(m.verts[std::size_t(i)]) + (m.vertSel[i] ? " sel" : ""));
    for (const Face& f : m.faces) {
      // Edge 0 goes to bit 0, edge 1 to bit 1 and edge 2 to bit 2; the shifts bind tighter than
      // the ors. Edges 0 and 2 visible give 1 | 4 = 5.
      const int edges = f.getEdgeVis(0) | f.getEdgeVis(1) << 1 | f.getEdgeVis(2) << 2;
      Line("f " + Corner(f.v[0]) + " " + Corner(f.v[1]) + " " + Corner(f.v[2]) + " " + std::to_string(f.smGroup) + " " +
           std::to_string(f.getMatID()) + " " + std::to_string(edges));
    }
    for (int c = 0; c < MAX_MESHMAPS; ++c) {
      if (!m.mapSupport(c)) continue;
      Line("map " + std::to_string(c));
      for (const UVVert& tv : m.Map(c).tv) Line("tv " + Numbers(tv));
      for (const TVFace& tf : m.Map(c).tf)
        Line("tf " + std::to_string(tf.t[0]) + " " + std::to_string(tf.t[1]) + " " + std::to_string(tf.t[2]));
    }
    // A channel that is not in use is left out because the reader would refuse the line.
    if (m.curVCChan != 0 && m.mapSupport(m.curVCChan)) Line("vcdisplay " + std::to_string(m.curVCChan));
    const MeshNormalSpec* spec = const_cast<Mesh&>(m).GetSpecifiedNormals();
    if (spec == nullptr) return;
    // Written even when there are no normals, so that the reader still calls SpecifyNormals for
    // this mesh.
    Line("nflags " + std::to_string(spec->GetFlags()));
    for (int i = 0; i < spec->GetNumNormals(); ++i)
      Line("n " + Numbers(spec->Normal(i)) + (spec->GetNormalExplicit(i) ? " explicit" : ""));
    if (spec->GetNumFaces() > m.getNumFaces()) throw Failure{"normal faces beyond the mesh's faces"};
    for (int i = 0; i < spec->GetNumFaces(); ++i) {
      const MeshNormalFace& nf = spec->Face(i);
      std::string line = "nf " + std::to_string(i);
      int mask = 0;
      // The mask is always given, because the ids alone cannot show a corner that has a normal but
      // is not marked as specified.
      for (int c = 0; c < 3; ++c) line += " " + std::to_string(nf.GetNormalID(c)), mask |= nf.GetSpecified(c) << c;
      Line(line + " " + std::to_string(mask));
    }
  }

  // A material or map with what it holds, each written once; its name in
  // the script.
  std::string Base(MtlBase* base) {
    if (auto it = bases_.find(base); it != bases_.end()) return it->second;
    // Holds the things whose contents are being walked; meeting one again means a cycle, which
    // would recurse without end. A map used in two slots is no cycle: it has left this set by
    // then, and bases_ answers for it.
    if (!writing_.insert(base).second) throw Failure{"a material or map that holds itself"};
    auto* mtl = dynamic_cast<Mtl*>(base);
    std::vector<std::string> subs;
    if (mtl != nullptr)
      for (int i = 0; i < mtl->NumSubMtls(); ++i) subs.push_back(mtl->GetSubMtl(i) ? Base(mtl->GetSubMtl(i)) : "-");
    // Empty slots are dropped, so each entry keeps its index. The subs list has a dash for an
    // empty place instead, so that the reader gets the full count back.
    std::vector<std::pair<int, std::string>> slots;
    for (int i = 0; i < base->NumSubTexmaps(); ++i)
      if (Texmap* map = base->GetSubTexmap(i)) slots.emplace_back(i, Base(map));
    std::vector<std::string> blocks;
    for (int b = 0; b < base->NumParamBlocks(); ++b) {
      IParamBlock2* block = base->GetParamBlock(b);
      if (block == nullptr) continue;
      const std::string head = "block " + std::to_string(b) + " ";
      for (const auto& [id, v] : block->StoredInts()) blocks.push_back(head + std::to_string(id) + " int " + std::to_string(v));
      for (const auto& [id, v] : block->StoredFloats()) blocks.push_back(head + std::to_string(id) + " float " + Number(v));
      for (const auto& [id, map] : block->StoredMaps())
        if (map != nullptr) blocks.push_back(head + std::to_string(id) + " map " + Base(map));
    }
    writing_.erase(base);

    const std::string name = (mtl != nullptr ? "mtl" : "map") + std::to_string(++count_);
    if (mtl != nullptr) {
      // The variable shares its name with the namespace, but std::to_string below still works,
      // because the lookup of a name before :: ignores variables.
      auto* std = dynamic_cast<StdMat*>(mtl);
      if (std != nullptr) Line("material std " + name);
      else if (dynamic_cast<MultiMtl*>(mtl) != nullptr) Line("material multi " + name);
      else Line("material generic " + name + " " + Id(mtl->ClassID()));
      Line("name " + Quote(mtl->GetName().str()));
      Line("ambient " + Numbers(mtl->ambient));
      Line("diffuse " + Numbers(mtl->diffuse));
      Line("specular " + Numbers(mtl->specular));
      Line("shininess " + Number(mtl->shininess));
      if (std != nullptr) {
        Line("opacity " + Number(std->GetOpacity(0)));
        int flags = 0;
        for (int bit = 0; bit < 31; ++bit) flags |= std->TestMtlFlag(1 << bit) << bit;
        if (flags != 0) Line("flags " + std::to_string(flags));
      }
      for (std::size_t i = 0; i < subs.size(); ++i) Line("sub " + std::to_string(i) + " " + subs[i]);
    } else {
      auto* bitmap = dynamic_cast<BitmapTex*>(base);
      if (bitmap != nullptr) Line("texmap bitmap " + name);
      else if (dynamic_cast<VertexColorMap*>(base) != nullptr) Line("texmap vcolor " + name);
      else Line("texmap generic " + name + " " + Id(base->ClassID()));
      Line("name " + Quote(base->GetName().str()));
      if (bitmap != nullptr) {
        if (*bitmap->GetMapName() != L'\0') Line("file " + Quote(bitmap->GetMapName()));
        Line("uvw " + std::to_string(bitmap->GetTheUVGen()->GetUVWSource()) + " " +
             std::to_string(bitmap->GetTheUVGen()->GetMapChannel()));
      }
    }
    for (const int c : base->requiredChannels) Line("channel " + std::to_string(c));
    for (const auto& [i, map] : slots) Line("slot " + std::to_string(i) + " " + map);
    for (const std::string& b : blocks) Line(b);
    return bases_[base] = name;
  }

  Interface& core_;
  std::string text_;
  std::map<Object*, std::string> objects_;
  std::map<MtlBase*, std::string> bases_;
  std::set<MtlBase*> writing_;
  int count_ = 0;
};

}  // namespace

// The caller gets either the whole text or none: on failure text is emptied and error tells why.
// On success error is left as it was.
bool WriteSceneScript(Interface& core, std::string& text, std::string& error) {
  try {
    text = Writer(core).Write();
    return true;
  } catch (const Failure& f) {
    error = f.text;
    text.clear();
    return false;
  }
}

}  // namespace maxhost
