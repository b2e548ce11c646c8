// Command-line batches over small scenes that once lost objects or faces:
// what each writes is read back and checked against the scene it came from
// and against what the program printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "samples/sample_save.h"
#include "samples/sample_scene.h"
#include "tessarincore/multiresolution/mr_object.h"
#include "tessarincore/multiresolution/mr_reader.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(TESSARIN_BIN_DIR) + "/TessarinApp";

// An OBJ file written object by object; indices are 1-based as in the file.
class ObjText {
 public:
  void Object(const std::string& name) { m_text << "o " << name << "\n"; }
  void Material(const std::string& name) { m_text << "usemtl " << name << "\n"; }
  int Point(double x, double y, double z) {
    m_text << "v " << x << " " << y << " " << z << "\n";
    return ++m_points;
  }
  void Face(const std::vector<int>& corners) {
    m_text << "f";
    for (int c : corners) m_text << " " << c;
    m_text << "\n";
  }
  // A UV sphere of rings x segments cells around centre; each pole is one
  // point, or a row of segments + 1 points at one place (as texture-mapped
  // primitives lay them out), its cells then two triangles each, the one of
  // no area with its coincident corners first (0 and 1) or last (1 and 2).
  enum class Poles { kPoints, kRowsFirst, kRowsLast };
  void Sphere(double cx, double cy, double cz, double radius, int rings, int segments, Poles poles) {
    std::vector<std::vector<int>> row(size_t(rings + 1));
    for (int i = 0; i <= rings; ++i) {
      const double theta = M_PI * i / rings;
      const bool pole = i == 0 || i == rings;
      const int count = pole && poles == Poles::kPoints ? 1 : segments + (poles == Poles::kPoints ? 0 : 1);
      for (int j = 0; j < count; ++j) {
        const double phi = 2 * M_PI * j / segments;
        row[size_t(i)].push_back(Point(cx + radius * std::sin(theta) * std::cos(phi),
                                       cy + radius * std::sin(theta) * std::sin(phi), cz + radius * std::cos(theta)));
      }
    }
    auto at = [&](int i, int j) {
      const std::vector<int>& r = row[size_t(i)];
      return r.size() == 1 ? r[0] : r[size_t(poles == Poles::kPoints ? j % segments : j)];
    };
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j) {
        const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        if (poles == Poles::kPoints && i == 0) {
          Face({a, b, c});
        } else if (poles == Poles::kPoints && i == rings - 1) {
          Face({a, b, d});
        } else if (poles != Poles::kPoints && (i == 0 || i == rings - 1)) {
          // The pole's two points are a and d (top) or b and c (bottom).
          const bool top = i == 0;
          const std::vector<int> sound = top ? std::vector<int>{a, b, c} : std::vector<int>{a, b, d};
          const int p = top ? d : b, q = top ? a : c, r = top ? c : d;
          Face(sound);
          Face(poles == Poles::kRowsFirst ? std::vector<int>{p, q, r} : std::vector<int>{r, p, q});
        } else {
          Face({a, b, c}), Face({a, c, d});
        }
      }
  }
  // A grid of nx x ny cells of side cell and two triangles each from x0,
  // waved as z = 0.05 sin 7x cos 5y.
  void WavyGrid(double x0, int nx, int ny, double cell = 0.1) {
    const int first = m_points + 1;
    for (int y = 0; y <= ny; ++y)
      for (int x = 0; x <= nx; ++x) {
        const double px = x0 + cell * x, py = cell * y;
        Point(px, py, 0.05 * std::sin(7 * px) * std::cos(5 * py));
      }
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) {
        const int a = first + y * (nx + 1) + x;
        Face({a, a + 1, a + nx + 2}), Face({a, a + nx + 2, a + nx + 1});
      }
  }
  void Write(const fs::path& path) const { std::ofstream(path) << m_text.str(); }

 private:
  std::ostringstream m_text;
  int m_points = 0;
};

// The objects of an OBJ file the program wrote: name and face count.
std::map<std::string, int> ObjObjects(const fs::path& path) {
  std::map<std::string, int> objects;
  std::ifstream in(path);
  std::string line, current = "(none)";
  while (std::getline(in, line)) {
    if (line.rfind("g ", 0) == 0 || line.rfind("o ", 0) == 0) current = line.substr(2);
    if (line.rfind("f ", 0) == 0) ++objects[current];
  }
  return objects;
}

// The sides of the faces of an OBJ file that no other face shares.
int OpenSides(const fs::path& path) {
  std::map<std::pair<int, int>, int> sides;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("f ", 0) != 0) continue;
    std::istringstream corners(line.substr(2));
    std::vector<int> f;
    for (std::string c; corners >> c;) f.push_back(std::stoi(c));
    for (size_t k = 0; k < f.size(); ++k) {
      const int a = f[k], b = f[(k + 1) % f.size()];
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  }
  int open = 0;
  for (const auto& [side, count] : sides) open += count == 1;
  return open;
}

// Each object of a multiresolution file: its faces at full resolution and
// at the lowest level.
struct Levels {
  unsigned int full = 0, lowest = 0;
};
std::vector<Levels> MRObjects(const fs::path& file, const fs::path& scratch) {
  std::vector<Levels> levels;
  CMRReader* reader = new CMRReader;
  if (reader->LoadMR(file.wstring().c_str(), nullptr, scratch.wstring().c_str()) && reader->BuildBegin()) {
    std::vector<std::unique_ptr<CMRObject>> objects;
    for (unsigned int i = 1; i <= reader->GetMRCount(); ++i) {
      objects.push_back(std::make_unique<CMRObject>());
      if (!reader->BuildAddObject(i, objects.back().get())) objects.pop_back();
    }
    if (reader->BuildEnd(0))
      for (auto& o : objects) {
        Levels l;
        o->SetObjectRatio(1.0, 0, MRRATIO_RATIO);
        l.full = o->GetFaces().GetSize();
        o->SetObjectRatio(0.0, 0, MRRATIO_RATIO);
        l.lowest = o->GetFaces().GetSize();
        levels.push_back(l);
      }
  }
  DeleteMe(reader);
  return levels;
}

class CommandLineObjects : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kProgram)) GTEST_SKIP() << "the program is not built";
    char pattern[] = "/tmp/tessarinapp_objects_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }
  // Runs a batch on one file of the folder "in" into the folder out.
  testsupport::ProgramRun Run(const std::string& file, const std::string& out, std::vector<std::string> options) {
    std::vector<std::string> args{"-input-files", (m_dir / "in" / file).string(), "-output-dir", (m_dir / out).string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-noui");
    return testsupport::RunProgram(kProgram, args);
  }
  fs::path In(const std::string& file) {
    fs::create_directories(m_dir / "in");
    return m_dir / "in" / file;
  }
  // The sample scene of detail 1 as "in/sample.3dif".
  void WriteSampleScene() {
    C3DScene* sample = sample::CreateSampleScene(1);
    ASSERT_NE(sample, nullptr);
    std::string error;
    const bool saved = sample::SaveSampleScene(*sample, In("sample.3dif").string(), error);
    DeleteMe(sample);
    ASSERT_TRUE(saved) << error;
  }
  fs::path m_dir;
};

TEST_F(CommandLineObjects, TheSampleSceneKeepsEveryObjectAt99Percent) {
  // Its sphere and cones have poles of coincident points in triangles whose
  // coincident corners come in every order.
  ASSERT_NO_FATAL_FAILURE(WriteSampleScene());
  const testsupport::ProgramRun run = Run("sample.3dif", "out", {"-level1", "99", "-output-convertformat", ".obj"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::map<std::string, int> objects = ObjObjects(m_dir / "out" / "sample1.obj");
  EXPECT_EQ(objects.size(), 7u) << run.out;
  for (const char* name : {"Sphere", "Mirrored_cone", "Leaning_cone"}) {
    const auto found = objects.find(name);
    ASSERT_NE(found, objects.end()) << name;
    EXPECT_GT(found->second, 0) << name;
  }
}

TEST_F(CommandLineObjects, MirrorPlanesKeepEveryClosedPartSound) {
  // Ten small spheres in a row, the scene symmetric about each plane
  // through its centre: at 99 % each stays a closed part, whatever plane.
  ObjText obj;
  for (int i = 0; i < 10; ++i) {
    obj.Object("part" + std::to_string(i));
    obj.Sphere(3.0 * i - 13.5, 0, 0, 1, 4, 8, ObjText::Poles::kPoints);
  }
  obj.Write(In("spheres.obj"));
  for (const char* plane : {"-symmetry-yz", "-symmetry-xz", "-symmetry-xy"}) {
    SCOPED_TRACE(plane);
    const std::string out = std::string("out") + plane;
    const testsupport::ProgramRun run = Run("spheres.obj", out, {"-level1", "99", plane});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path file = m_dir / out / "spheres1.obj";
    EXPECT_EQ(ObjObjects(file).size(), 10u) << run.out;
    EXPECT_EQ(OpenSides(file), 0);
  }
}

TEST_F(CommandLineObjects, AMultiresolutionFileHoldsEveryObjectThePrintedCountsTell) {
  // Objects the reduction leaves polygons in: a quad whose points all lie
  // on its border beside a closed sphere, and quads of a material each.
  ObjText quadAndSphere;
  quadAndSphere.Object("quad");
  const int q = quadAndSphere.Point(3, 0, 0);
  quadAndSphere.Point(4, 0, 0), quadAndSphere.Point(4, 1, 0), quadAndSphere.Point(3, 1, 0);
  quadAndSphere.Face({q, q + 1, q + 2, q + 3});
  quadAndSphere.Object("sphere");
  quadAndSphere.Sphere(0, 0, 0, 1, 6, 8, ObjText::Poles::kPoints);
  quadAndSphere.Write(In("quad-and-sphere.obj"));
  ObjText strip;
  for (int x = 0; x <= 6; ++x) strip.Point(x, 0, 0), strip.Point(x, 1, 0.1 * (x % 2));
  for (int x = 0; x < 6; ++x) {
    strip.Material("m" + std::to_string(x));
    strip.Face({2 * x + 1, 2 * x + 3, 2 * x + 4, 2 * x + 2});
  }
  strip.Write(In("strip.obj"));

  struct Case {
    const char* file;
    const char* option;
    size_t objects;
  };
  const Case cases[] = {
      {"quad-and-sphere", "-border-exclude", 2}, {"quad-and-sphere", "-vc-exclude", 2},
      {"quad-and-sphere", "-matboundary-exclude", 2}, {"strip", "-border-exclude", 1},
      {"strip", "-matboundary-exclude", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.option);
    const std::string out = "out" + std::to_string(++n);
    const testsupport::ProgramRun run =
        Run(std::string(c.file) + ".obj", out, {"-level1", "50", "-output-convertformat", ".mr", c.option});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<Levels> objects = MRObjects(m_dir / out / (std::string(c.file) + "1.mr"), m_dir / "scratch");
    ASSERT_EQ(objects.size(), c.objects) << run.out;
    unsigned int full = 0, lowest = 0;
    for (const Levels& l : objects) {
      EXPECT_GT(l.lowest, 0u);
      full += l.full, lowest += l.lowest;
    }
    const std::string printed =
        "every level from " + std::to_string(full) + " triangles (full) down to " + std::to_string(lowest);
    EXPECT_NE(run.out.find(printed), std::string::npos) << printed << "\n" << run.out;
  }
}

TEST_F(CommandLineObjects, ALevelOrMultiresolutionFileWithNothingLeftIsRefused) {
  // A flat grid of 72 triangles at 100 %: nothing is left of the level,
  // while a multiresolution file keeps every level down to the last that
  // shows the grid. A triangle at 60 % (its share rounds to nothing)
  // leaves nothing in either format.
  ObjText grid;
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x <= 6; ++x) grid.Point(x, y, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const int a = y * 7 + x + 1;
      grid.Face({a, a + 1, a + 8}), grid.Face({a, a + 8, a + 7});
    }
  grid.Write(In("grid.obj"));
  ObjText triangle;
  triangle.Point(0, 0, 0), triangle.Point(1, 0, 0), triangle.Point(0, 1, 0);
  triangle.Face({1, 2, 3});
  triangle.Write(In("triangle.obj"));
  const struct {
    const char* file;
    const char* level;
    const char* format;
    bool refused;
  } cases[] = {{"grid", "100", ".obj", true},
               {"grid", "100", ".mr", false},
               {"triangle", "60", ".obj", true},
               {"triangle", "60", ".mr", true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = "out" + std::to_string(++n);
    SCOPED_TRACE(std::string(c.file) + " at " + c.level + " " + c.format);
    const testsupport::ProgramRun run =
        Run(std::string(c.file) + ".obj", out, {"-level1", c.level, "-output-convertformat", c.format});
    const fs::path written = m_dir / out / (std::string(c.file) + "1" + c.format);
    if (c.refused) {
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find(std::string(c.file) + ".obj: Nothing is left of the scene at " + c.level + " %"),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(fs::exists(written));
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<Levels> objects = MRObjects(written, m_dir / "scratch");
    ASSERT_EQ(objects.size(), 1u) << run.out;
    EXPECT_GT(objects[0].lowest, 0u);
    EXPECT_NE(run.out.find("down to " + std::to_string(objects[0].lowest) + " (reduced by 100 %)"), std::string::npos)
        << run.out;
  }
}

TEST_F(CommandLineObjects, ZeroAreaTrianglesCountAsDegenerateWhicheverCornersCoincide) {
  // A 16 x 8 sphere whose poles are rows of coincident points, as triangles
  // with the coincident corners of each pole triangle first or last, and as
  // quads: each reduces to one result at 90 %, and keeps its shape.
  const struct {
    const char* name;
    ObjText::Poles poles;
  } spheres[] = {{"first", ObjText::Poles::kRowsFirst}, {"last", ObjText::Poles::kRowsLast}};
  std::vector<int> faces;
  for (const auto& sphere : spheres) {
    ObjText obj;
    obj.Object("sphere");
    obj.Sphere(0, 0, 0, 1, 8, 16, sphere.poles);
    obj.Write(In(std::string(sphere.name) + ".obj"));
    const testsupport::ProgramRun run = Run(std::string(sphere.name) + ".obj", sphere.name, {"-level1", "90"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::map<std::string, int> objects = ObjObjects(m_dir / sphere.name / (std::string(sphere.name) + "1.obj"));
    ASSERT_EQ(objects.size(), 1u) << run.out;
    faces.push_back(objects.begin()->second);
  }
  EXPECT_EQ(faces[0], faces[1]);
  // 224 sound triangles less 90 %.
  EXPECT_GE(faces[0], 20);
  EXPECT_LE(faces[0], 24);
}

TEST_F(CommandLineObjects, ZeroAreaTrianglesOfThreeCornersOnALineCountAsDegenerate) {
  // A grid of 200 triangles with 50 triangles of three distinct corners on
  // one line beside it, in one object: each level is the grid's alone.
  ObjText grid, both;
  for (ObjText* obj : {&grid, &both}) obj->WavyGrid(0, 10, 10);
  for (int i = 0; i < 50; ++i) {
    const int a = both.Point(i, 5, 0);
    both.Point(i + 0.5, 5, 0), both.Point(i + 1, 5, 0);
    both.Face({a, a + 1, a + 2});
  }
  grid.Write(In("grid.obj"));
  both.Write(In("both.obj"));
  for (const char* level : {"50", "90"}) {
    SCOPED_TRACE(level);
    std::map<std::string, int> faces;
    for (const char* file : {"grid", "both"}) {
      const std::string out = std::string(file) + level;
      const testsupport::ProgramRun run = Run(std::string(file) + ".obj", out, {"-level1", level});
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      for (const auto& [name, count] : ObjObjects(m_dir / out / (std::string(file) + "1.obj"))) faces[file] += count;
    }
    EXPECT_EQ(faces["both"], faces["grid"]);
    EXPECT_EQ(faces["grid"], std::string(level) == "50" ? 100 : 20);
  }
}

TEST_F(CommandLineObjects, ASphereNearTheFloatMaximumReducesAsAtAnyOtherScale) {
  // 900 triangles at radii from 1e-30 to 3e38: the same count at 99 %.
  std::map<std::string, int> faces;
  for (const char* radius : {"1e-30", "1", "1e30", "2.97e38"}) {
    ObjText obj;
    obj.Sphere(0, 0, 0, std::stod(radius), 16, 30, ObjText::Poles::kPoints);
    const std::string name = std::string("sphere") + radius;
    obj.Write(In(name + ".obj"));
    const testsupport::ProgramRun run = Run(name + ".obj", name, {"-level1", "99"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& [object, count] : ObjObjects(m_dir / name / (name + "1.obj"))) faces[radius] += count;
  }
  for (const auto& [radius, count] : faces) EXPECT_EQ(count, faces["1"]) << radius;
  EXPECT_LE(faces["1"], 9);
}

TEST_F(CommandLineObjects, ABookKeepsItsSpineWhenAFaceIsToGo) {
  // Six square pages of two triangles round one spine, an edge of six
  // faces: at 1 % one face is to go. The spine's contraction would take
  // six: it stays, an edge of every page left. (Preserved without the
  // protect level's planes, a page's corner may fold onto the spine at no
  // cost, taking its two faces.)
  ObjText book;
  const int bottom = book.Point(0, 0, 0), top = book.Point(0, 0, 1);
  for (int page = 0; page < 6; ++page) {
    const double a = page * M_PI / 3;
    const int p = book.Point(std::cos(a), std::sin(a), 0);
    book.Point(std::cos(a), std::sin(a), 1);
    book.Face({bottom, p, p + 1}), book.Face({bottom, p + 1, top});
  }
  book.Write(In("book.obj"));
  const struct {
    const char* mode;
    int faces, pages;
  } modes[] = {{"-border-protect", 11, 6}, {"-border-preserve", 10, 5}};
  for (const auto& [mode, kept, pages] : modes) {
    SCOPED_TRACE(mode);
    const std::string out = std::string("out") + mode;
    const testsupport::ProgramRun run = Run("book.obj", out, {"-level1", "1", mode});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path file = m_dir / out / "book1.obj";
    const std::map<std::string, int> objects = ObjObjects(file);
    ASSERT_EQ(objects.size(), 1u) << run.out;
    EXPECT_EQ(objects.begin()->second, kept);
    // The spine: the side most faces share, one for each page.
    std::map<std::pair<int, int>, int> sides;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("f ", 0) != 0) continue;
      std::istringstream corners(line.substr(2));
      std::vector<int> f;
      for (std::string c; corners >> c;) f.push_back(std::stoi(c));
      for (size_t k = 0; k < f.size(); ++k) ++sides[{std::min(f[k], f[(k + 1) % f.size()]), std::max(f[k], f[(k + 1) % f.size()])}];
    }
    int spine = 0;
    for (const auto& [side, count] : sides) spine = std::max(spine, count);
    EXPECT_EQ(spine, pages);
  }
}

TEST_F(CommandLineObjects, FoldedQuadsOfAClosedMeshLeaveNoHole) {
  // The beast's quads include some folded over a diagonal; reduced by 1 %
  // the mesh stays closed as its input is.
  const fs::path beast = fs::path(TESSARIN_SHARED_DATA) / "meshes" / "beast.obj";
  if (!fs::exists(beast)) GTEST_SKIP() << "reference meshes absent";
  ASSERT_EQ(OpenSides(beast), 0);
  fs::create_directories(m_dir / "in");
  fs::copy_file(beast, In("beast.obj"));
  const testsupport::ProgramRun run = Run("beast.obj", "out", {"-level1", "1"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(OpenSides(m_dir / "out" / "beast1.obj"), 0);
}

TEST_F(CommandLineObjects, ObjectsOfOneTriangleStayUnlessTheirShareRoundsToNothing) {
  ObjText obj;
  for (int i = 0; i < 10; ++i) {
    obj.Object("tri" + std::to_string(i));
    const int a = obj.Point(2 * i, 0, 0);
    obj.Point(2 * i + 1, 0, 0), obj.Point(2 * i, 1, 0);
    obj.Face({a, a + 1, a + 2});
  }
  obj.Write(In("triangles.obj"));
  const struct {
    const char* level;
    int status;
    size_t objects;
  } cases[] = {{"1", 0, 10}, {"40", 0, 10}, {"50", 1, 0}, {"60", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const std::string out = std::string("out") + c.level;
    const testsupport::ProgramRun run = Run("triangles.obj", out, {"-level1", c.level});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    if (c.objects == 0) {
      EXPECT_NE(run.err.find(std::string("Nothing is left of the scene at ") + c.level + " %"), std::string::npos)
          << run.err;
      continue;
    }
    const std::map<std::string, int> objects = ObjObjects(m_dir / out / "triangles1.obj");
    EXPECT_EQ(objects.size(), c.objects) << run.out;
    for (const auto& [name, faces] : objects) EXPECT_EQ(faces, 1) << name;
  }
}

TEST_F(CommandLineObjects, MergingFacesLeavesEveryObjectItsFaces) {
  // A closed smooth sphere, alone and beside a quad: at 30 degrees its
  // faces bend round it step by step, a group within that angle does not.
  ObjText sphereAndQuad, sphere;
  for (ObjText* obj : {&sphereAndQuad, &sphere}) {
    obj->Object("sphere");
    obj->Sphere(0, 0, 0, 1, 16, 32, ObjText::Poles::kPoints);
  }
  sphereAndQuad.Object("quad");
  const int q = sphereAndQuad.Point(3, 0, 0);
  sphereAndQuad.Point(4, 0, 0), sphereAndQuad.Point(4, 1, 0), sphereAndQuad.Point(3, 1, 0);
  sphereAndQuad.Face({q, q + 1, q + 2}), sphereAndQuad.Face({q, q + 2, q + 3});
  sphereAndQuad.Write(In("sphere-and-quad.obj"));
  sphere.Write(In("sphere.obj"));
  const std::vector<std::string> merge{"-level1", "1", "-mergefaces", "-mergefaces-threshold", "30"};
  for (const char* file : {"sphere-and-quad", "sphere"}) {
    SCOPED_TRACE(file);
    const testsupport::ProgramRun run = Run(std::string(file) + ".obj", file, merge);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::map<std::string, int> objects = ObjObjects(m_dir / file / (std::string(file) + "1.obj"));
    ASSERT_NE(objects.find("sphere"), objects.end()) << run.out;
    // 960 triangles: the caps' fans merge, the bands between them stay.
    EXPECT_GT(objects.at("sphere"), 400) << run.out;
    if (std::string(file) == "sphere-and-quad") {
      EXPECT_EQ(objects.size(), 2u) << run.out;
    }
  }

  // The sample scene at 10 degrees: its capsule, cones and sphere keep
  // their shapes' share of faces beside the run without merging.
  ASSERT_NO_FATAL_FAILURE(WriteSampleScene());
  const testsupport::ProgramRun plain = Run("sample.3dif", "plain", {"-level1", "1", "-output-convertformat", ".obj"});
  const testsupport::ProgramRun merged = Run(
      "sample.3dif", "merged", {"-level1", "1", "-mergefaces", "-mergefaces-threshold", "10", "-output-convertformat", ".obj"});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  ASSERT_EQ(merged.status, 0) << merged.out << merged.err;
  const std::map<std::string, int> before = ObjObjects(m_dir / "plain" / "sample1.obj");
  const std::map<std::string, int> after = ObjObjects(m_dir / "merged" / "sample1.obj");
  EXPECT_EQ(after.size(), before.size()) << merged.out;
  for (const char* name : {"Capsule", "Sphere", "Mirrored_cone", "Leaning_cone"}) {
    ASSERT_NE(after.find(name), after.end()) << name;
    EXPECT_GT(after.at(name) * 10, before.at(name)) << name;
  }
}

TEST_F(CommandLineObjects, ObjectsWhoseShareRoundsToAFaceKeepOne) {
  // The last contraction of a small object takes two faces where one was
  // to go: a square of two triangles, a grid of 100 at 99 %, and a scene
  // of 1,200 squares at 1 %.
  ObjText square, grid, squares;
  const auto squareAt = [](ObjText& obj, double x) {
    const int a = obj.Point(x, 0, 0);
    obj.Point(x + 1, 0, 0), obj.Point(x + 1, 1, 0), obj.Point(x, 1, 0);
    obj.Face({a, a + 1, a + 2}), obj.Face({a, a + 2, a + 3});
  };
  squareAt(square, 0);
  square.Write(In("square.obj"));
  grid.WavyGrid(0, 10, 5);
  grid.Write(In("grid.obj"));
  for (int i = 0; i < 1200; ++i) {
    squares.Object("square" + std::to_string(i));
    squareAt(squares, 2.0 * i);
  }
  squares.Write(In("squares.obj"));
  const struct {
    const char* file;
    const char* level;
    size_t objects;
  } cases[] = {{"square", "1", 1}, {"square", "50", 1}, {"grid", "99", 1}, {"squares", "1", 1200}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + c.level);
    const std::string out = "out" + std::to_string(++n);
    const testsupport::ProgramRun run = Run(std::string(c.file) + ".obj", out, {"-level1", c.level});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::map<std::string, int> objects = ObjObjects(m_dir / out / (std::string(c.file) + "1.obj"));
    EXPECT_EQ(objects.size(), c.objects) << run.out;
    for (const auto& [name, faces] : objects) EXPECT_GE(faces, 1) << name;
  }
}

TEST_F(CommandLineObjects, ALevelIsTheSameWhateverLevelsAreAskedBeforeIt) {
  // Two grids of 100 triangles: at 99 % alone, after 50 and 90 %, and as
  // the lowest level of a multiresolution file, each keeps a face.
  ObjText grids;
  grids.Object("part0");
  grids.WavyGrid(0, 5, 10);
  grids.Object("part1");
  grids.WavyGrid(0.5, 5, 10);
  grids.Write(In("grids.obj"));
  const testsupport::ProgramRun alone = Run("grids.obj", "alone", {"-level1", "99"});
  const testsupport::ProgramRun after =
      Run("grids.obj", "after", {"-level1", "50", "-level2", "90", "-level3", "99"});
  ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  ASSERT_EQ(after.status, 0) << after.out << after.err;
  const std::map<std::string, int> objects = ObjObjects(m_dir / "alone" / "grids1.obj");
  EXPECT_EQ(objects.size(), 2u) << alone.out;
  EXPECT_EQ(testsupport::ReadAll(m_dir / "alone" / "grids1.obj"), testsupport::ReadAll(m_dir / "after" / "grids3.obj"));

  const testsupport::ProgramRun mr = Run("grids.obj", "mr", {"-level1", "99", "-output-convertformat", ".mr"});
  ASSERT_EQ(mr.status, 0) << mr.out << mr.err;
  const std::vector<Levels> levels = MRObjects(m_dir / "mr" / "grids1.mr", m_dir / "scratch");
  ASSERT_EQ(levels.size(), 2u) << mr.out;
  unsigned int lowest = 0;
  for (const Levels& l : levels) {
    EXPECT_GT(l.lowest, 0u);
    lowest += l.lowest;
  }
  EXPECT_NE(mr.out.find("down to " + std::to_string(lowest) + " "), std::string::npos) << lowest << "\n" << mr.out;
}

TEST_F(CommandLineObjects, ASimilaritySearchFileHoldsTheLevelsItsLinePrints) {
  // The search's logs go down to the last contraction: each object's
  // lowest level keeps a face, and the line tells the levels of the file
  // written, the one it opens at among them.
  ObjText grid;
  grid.WavyGrid(0, 8, 8, 0.125);
  grid.Write(In("grid.obj"));
  ASSERT_NO_FATAL_FAILURE(WriteSampleScene());
  const struct {
    const char* file;
    std::vector<std::string> options;
  } cases[] = {
      {"grid.obj", {"-magic-similarity", "1"}},
      {"sample.3dif", {"-magic-similarity", "3", "-magic-fast", "2"}},
      {"sample.3dif", {"-magic-similarity", "2"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = "out" + std::to_string(++n);
    SCOPED_TRACE(out);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-output-convertformat", ".mr"});
    const testsupport::ProgramRun run = Run(c.file, out, options);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(m_dir / out)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << run.out;
    const std::vector<Levels> objects = MRObjects(files[0], m_dir / "scratch");
    ASSERT_FALSE(objects.empty()) << run.out;
    unsigned int full = 0, lowest = 0;
    for (const Levels& l : objects) {
      EXPECT_GT(l.lowest, 0u);
      full += l.full, lowest += l.lowest;
    }
    // The level the program opens the file at, as it reads it back.
    const testsupport::ProgramRun back = testsupport::RunProgram(
        kProgram, {"-input-files", files[0].string(), "-output-dir", (m_dir / (out + "back")).string(),
                   "-convert-only", "-output-convertformat", ".obj", "-noui"});
    ASSERT_EQ(back.status, 0) << back.out << back.err;
    std::smatch read;
    ASSERT_TRUE(std::regex_search(back.out, read, std::regex(": (\\d+) triangles\n"))) << back.out;
    const std::string opening = read[1].str();
    std::string printed = "every level from " + std::to_string(full) + " triangles (full) down to " +
                          std::to_string(lowest);
    if (opening != std::to_string(full)) printed += ", opening at " + opening;
    EXPECT_NE(run.out.find(printed + " (reduced by "), std::string::npos) << printed << "\n" << run.out;
  }
}

TEST_F(CommandLineObjects, TheSimilaritySearchSummaryGivesEachFilesOwnPercentage) {
  // A flat grid and a sphere: the search takes far more of the one.
  ObjText flat;
  for (int y = 0; y <= 12; ++y)
    for (int x = 0; x <= 12; ++x) flat.Point(x, y, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const int a = y * 13 + x + 1;
      flat.Face({a, a + 1, a + 14, a + 13});
    }
  flat.Write(In("flat.obj"));
  ObjText sphere;
  sphere.Sphere(0, 0, 0, 1, 12, 24, ObjText::Poles::kPoints);
  sphere.Write(In("sphere.obj"));
  const std::string files = (m_dir / "in" / "flat.obj").string() + ";" + (m_dir / "in" / "sphere.obj").string();
  const testsupport::ProgramRun run = testsupport::RunProgram(
      kProgram, {"-input-files", files, "-output-dir", (m_dir / "out").string(), "-magic-similarity", "1", "-noui"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Per percentage the outputs found at it, and the summary's line for it.
  std::map<int, unsigned long> outputs;
  const std::regex output("-> [^\n]*: (\\d+) triangles \\(level 1, reduced by (\\d+) %\\)");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), output); it != std::sregex_iterator(); ++it)
    outputs[std::stoi((*it)[2].str())] += std::stoul((*it)[1].str());
  ASSERT_EQ(outputs.size(), 2u) << run.out;
  std::map<int, unsigned long> summary;
  const std::regex line("\n  level 1, reduced by (\\d+) %: \\d+ triangles in, (\\d+) out");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), line); it != std::sregex_iterator(); ++it)
    summary[std::stoi((*it)[1].str())] += std::stoul((*it)[2].str());
  EXPECT_EQ(summary, outputs) << run.out;
}

}  // namespace
