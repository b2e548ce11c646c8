// Merging coplanar faces: groups merged into one polygon or copied, the
// outline and its dropped collinear points, channel faces following the
// merged polygon, the seam tests, progress and cancel, bundles refused, and
// the flat regions of a CAD reference mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "3dqorl/objects/face_merge.h"
#include "channel_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/progress.h"
#include "test_face_mesh_support.h"
#include "test_obj_reader.h"

namespace {

using Corners = std::vector<std::vector<int>>;

void FillFaces(CFaceList& list, const Corners& corners) {
  list.SetSize(int(corners.size()));
  for (unsigned int f = 0; f < corners.size(); ++f) {
    int* c = list.SetFaceSize(f, int(corners[f].size()));
    for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
  }
}

std::vector<int> CornersOf(const CFaceList& list, unsigned int f) {
  int n = 0;
  const int* c = list.GetIndexes(f, n);
  return c ? std::vector<int>(c, c + n) : std::vector<int>();
}

// Rotated so that the smallest index comes first: cyclic orders compare.
std::vector<int> Canonical(std::vector<int> c) {
  if (c.empty()) return c;
  std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
  return c;
}

// The bundle of a mesh with its destination faces and both channel sets
// (the bundle owns these three).
struct MergeMesh : meshtest::Mesh {
  C3DFaceList* merged = new C3DFaceList;
  CDependentChannels* sourceChannels = new CDependentChannels;
  CDependentChannels* destinationChannels = new CDependentChannels;

  MergeMesh(const std::vector<float>& xyz, const Corners& corners) : Mesh(xyz, corners) {
    info.SetFaceList(faces.get(), merged, 0x2);
    info.SetChannels(sourceChannels, destinationChannels, 0x3);
  }

  // A vertex-colour channel whose face lists copy the geometry corners and
  // whose colours are one per point; the destination counterpart is empty.
  CFaceList* AddColours(int id, const Corners& corners, const std::vector<unsigned char>& reds) {
    auto* sourceFaces = new CVCFaceList;
    FillFaces(*sourceFaces, corners);
    auto* values = new CVCPointList;
    values->SetSize(int(reds.size()));
    for (int i = 0; i < values->GetSize(); ++i) static_cast<CVCPoint*>(values->ElementAt(i))->color.r = reds[i];
    chtest::AddChannel(*sourceChannels, CHANNEL_VC, id, sourceFaces, values);
    auto* targetFaces = new CVCFaceList;
    chtest::AddChannel(*destinationChannels, CHANNEL_VC, id, targetFaces, new CVCPointList);
    return targetFaces;
  }

  void SetMaterial(unsigned int face, unsigned int material) { faces->SetFaceMaterial(face, material); }
  int Merge(double angle = 0.0) { return faces->MergeCoplanarFaces(&info, angle); }
};

// The unit square split along its diagonal 0-2, counter-clockwise from +z.
const std::vector<float> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const Corners kSquareFaces = {{0, 1, 2}, {0, 2, 3}};

// The unit normal of face f of a list over points.
C3DTVector<float> NormalOf(const CGeomInfo& info, C3DFaceList& list, unsigned int f) {
  C3DFace face;
  C3DTVector<float> n;
  list.GetFace(f, face);
  face.GetNormal(&info, n, true);
  return n;
}

}  // namespace

TEST(FaceMerge, CoplanarTrianglesBecomeOneQuadrangle) {
  MergeMesh m(kSquare, kSquareFaces);
  ASSERT_EQ(m.Merge(0.0), 1);  // an angle of 0 still merges exactly coplanar faces
  EXPECT_EQ(Canonical(CornersOf(*m.merged, 0)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NEAR(NormalOf(m.info, *m.merged, 0).z, 1.0, 1e-6);
  // The source faces are left as they were.
  EXPECT_EQ(m.faces->GetSize(), 2u);
  EXPECT_EQ(CornersOf(*m.faces, 1), (std::vector<int>{0, 2, 3}));
}

TEST(FaceMerge, PointBetweenItsOutlineNeighboursIsDropped) {
  // Point 4 halves the bottom side: a fan of three triangles.
  std::vector<float> xyz = kSquare;
  xyz.insert(xyz.end(), {0.5f, 0, 0});
  MergeMesh m(xyz, {{0, 4, 2}, {4, 1, 2}, {0, 2, 3}});
  ASSERT_EQ(m.Merge(0.01), 1);
  EXPECT_EQ(Canonical(CornersOf(*m.merged, 0)), (std::vector<int>{0, 1, 2, 3}));
  // The point no face uses any more is cleaned from the bundle's points.
  EXPECT_EQ(m.points->GetSize(), 4);
}

TEST(FaceMerge, MergedPolygonFacesLikeItsSeed) {
  MergeMesh m(kSquare, {{0, 2, 1}, {0, 3, 2}});
  m.SetMaterial(0, 7);
  m.SetMaterial(1, 7);
  ASSERT_EQ(m.Merge(), 1);
  EXPECT_NEAR(NormalOf(m.info, *m.merged, 0).z, -1.0, 1e-6);
  EXPECT_EQ(m.merged->GetFaceMaterial(0), 7u);
}

TEST(FaceMerge, FacesThatMayNotJoinAreCopied) {
  struct Case {
    const char* what;
    std::vector<float> xyz;
    unsigned int secondMaterial;
    bool colourSeam;
    double angle;
  };
  std::vector<float> folded = kSquare;
  folded[11] = 0.5f;  // point 3 lifted: the second triangle leaves the plane
  const Case cases[] = {
      {"other material", kSquare, 3, false, 0.1},
      {"fold beyond the angle", folded, 0, false, 0.1},
      {"vertex-colour seam", kSquare, 0, true, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeMesh m(c.xyz, kSquareFaces);
    m.SetMaterial(1, c.secondMaterial);
    // With the seam the second face takes its own colours for points 0 and 2.
    const Corners colourCorners = c.colourSeam ? Corners{{0, 1, 2}, {4, 5, 3}} : kSquareFaces;
    CFaceList* colours = m.AddColours(1, colourCorners, {10, 10, 10, 10, 99, 99});
    ASSERT_EQ(m.Merge(c.angle), 2);
    EXPECT_EQ(CornersOf(*m.merged, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(CornersOf(*m.merged, 1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(m.merged->GetFaceMaterial(1), c.secondMaterial);
    ASSERT_EQ(colours->GetSize(), 2u);
    EXPECT_EQ(CornersOf(*colours, 1), colourCorners[1]);
  }
  // A fold within the angle joins.
  MergeMesh m(folded, kSquareFaces);
  EXPECT_EQ(m.Merge(0.7), 1);
}

TEST(FaceMerge, ChannelFacesFollowTheMergedPolygon) {
  MergeMesh m(kSquare, kSquareFaces);
  // Value 3 - p at point p, all of one colour: colours that differ between
  // the corners of a face are a colour break.
  CFaceList* colours = m.AddColours(4, {{3, 2, 1}, {3, 1, 0}}, {40, 40, 40, 40});
  ASSERT_EQ(m.Merge(), 1);
  ASSERT_EQ(colours->GetSize(), 1u);
  EXPECT_FALSE(colours->IsFaceOneFlagSet(0, kFaceSkipMask));
  // Each corner takes the value the source channel face has at that point.
  const std::vector<int> geometry = CornersOf(*m.merged, 0);
  const std::vector<int> values = CornersOf(*colours, 0);
  ASSERT_EQ(values.size(), geometry.size());
  for (size_t k = 0; k < geometry.size(); ++k) EXPECT_EQ(values[k], 3 - geometry[k]);
  // The destination channel's values are those of the source.
  CChannel* target = m.destinationChannels->GetChannelByID(4, CHANNEL_VC);
  EXPECT_EQ(target->GetPointList()->GetSize(), 4);
}

TEST(FaceMerge, RingAroundAHoleAndDeletedFaces) {
  // A 3 x 3 grid of unit quads without its centre: two outline loops.
  std::vector<float> xyz;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) xyz.insert(xyz.end(), {float(x), float(y), 0});
  Corners ring;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      if (x != 1 || y != 1) ring.push_back({4 * y + x, 4 * y + x + 1, 4 * y + x + 5, 4 * y + x + 4});
  MergeMesh m(xyz, ring);
  ASSERT_EQ(m.Merge(), 8);
  std::set<std::vector<int>> before, after;
  for (unsigned int f = 0; f < 8; ++f) {
    before.insert(CornersOf(*m.faces, f));
    after.insert(CornersOf(*m.merged, f));
  }
  EXPECT_EQ(before, after);
  // Copied in the order of the group's hash set, which differs from the
  // index order.
  CHashTable<int> set;
  for (int f = 0; f < 8; ++f) set.Insert(f);
  std::vector<std::vector<int>> tableOrder, written;
  for (unsigned int pos = set.GetFirst(); pos != 0xFFFFFFFFu;) tableOrder.push_back(ring[unsigned(set.GetNext(pos))]);
  for (unsigned int f = 0; f < 8; ++f) written.push_back(CornersOf(*m.merged, f));
  EXPECT_EQ(written, tableOrder);
  EXPECT_NE(written, ring);

  // A deleted face produces nothing; the rest still merges.
  MergeMesh d(kSquare, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
  d.faces->SetFaceFlag(2, FACE_INVALID, true);
  ASSERT_EQ(d.Merge(), 1);
  EXPECT_EQ(Canonical(CornersOf(*d.merged, 0)), (std::vector<int>{0, 1, 2, 3}));
}

TEST(FaceMerge, ClosedGroupIsKeptAsItIs) {
  // A tetrahedron: at an angle wider than any two of its faces make (at
  // most 125.3 degrees) they form one group without an outline, which
  // bounds no polygon.
  MergeMesh m({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
  ASSERT_EQ(m.Merge(2.5), 4);
  std::set<std::vector<int>> before, after;
  for (unsigned int f = 0; f < 4; ++f) {
    before.insert(Canonical(CornersOf(*m.faces, f)));
    after.insert(Canonical(CornersOf(*m.merged, f)));
  }
  EXPECT_EQ(before, after);
}

TEST(FaceMerge, GroupStaysWithinTheAngleOfItsSeed) {
  // Six quads (two triangles each) round an arc, each turned 10 degrees
  // from the last: at 11.5 degrees each quad may join its neighbour, but
  // a group keeps to the faces within the angle of its seed, two quads.
  std::vector<float> xyz;
  for (int i = 0; i <= 6; ++i) {
    const double a = i * 10.0 * 3.14159265358979 / 180.0;
    xyz.insert(xyz.end(), {float(std::cos(a)), float(std::sin(a)), 0, float(std::cos(a)), float(std::sin(a)), 1});
  }
  Corners strip;
  for (int i = 0; i < 6; ++i) {
    const int a = 2 * i, b = 2 * i + 2;
    strip.push_back({a, b, b + 1});
    strip.push_back({a, b + 1, a + 1});
  }
  MergeMesh m(xyz, strip);
  ASSERT_EQ(m.Merge(0.2), 3);
  for (unsigned int f = 0; f < 3; ++f) EXPECT_EQ(CornersOf(*m.merged, f).size(), 6u) << f;
}

namespace {

struct ProgressLog {
  std::vector<unsigned int> codes;
  int cancelAtQuery = -1;  // the cancel query (0-based) answered with true
  int queries = 0;
};

bool Record(unsigned int flags, const ProcessProgressInfo& info, void* user) {
  auto* log = static_cast<ProgressLog*>(user);
  log->codes.push_back(flags);
  if (flags == 0x0F) {
    EXPECT_EQ(info.maximum, 100);
  }
  if ((flags & PROGRESS_CANCEL) == 0) return false;
  return log->queries++ == log->cancelAtQuery;
}

// Two separate squares: four faces, so several percents are reported.
MergeMesh TwoSquares() {
  std::vector<float> xyz = kSquare;
  for (int i = 0; i < 4; ++i) xyz.insert(xyz.end(), {kSquare[3 * i] + 5, kSquare[3 * i + 1], 0});
  return MergeMesh(xyz, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}});
}

}  // namespace

TEST(FaceMerge, ProgressIsReportedInOrder) {
  MergeMesh m = TwoSquares();
  ProgressLog log;
  progressPushCallback(Record, &log);
  const int result = m.Merge();
  progressPopCallback();
  EXPECT_EQ(result, 2);
  ASSERT_GE(log.codes.size(), 4u);
  EXPECT_EQ(log.codes.front(), 0x0Fu);
  EXPECT_EQ(log.codes.back(), 0x20u);
  // Between start and end: position reports, each followed by its cancel
  // query.
  ASSERT_EQ(log.codes.size() % 2, 0u);
  for (size_t i = 1; i + 1 < log.codes.size(); i += 2) {
    EXPECT_EQ(log.codes[i], 0x02u);
    EXPECT_EQ(log.codes[i + 1], 0x12u);
  }
}

TEST(FaceMerge, CancelLeavesEveryDestinationFaceListEmpty) {
  for (int at : {0, 2}) {
    SCOPED_TRACE(at);
    MergeMesh m = TwoSquares();
    CFaceList* colours = m.AddColours(1, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}, std::vector<unsigned char>(8));
    ProgressLog log;
    log.cancelAtQuery = at;
    progressPushCallback(Record, &log);
    const int result = m.Merge();
    progressPopCallback();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m.merged->GetSize(), 0u);
    // The channel faces go with the geometry faces, not left half written.
    EXPECT_EQ(colours->GetSize(), m.merged->GetSize());
    EXPECT_EQ(log.codes.back(), 0x20u);
    // The source is intact.
    EXPECT_EQ(m.faces->GetSize(), 4u);
    EXPECT_EQ(m.points->GetSize(), 8);
  }
}

TEST(FaceMerge, IncompleteBundleIsRefusedUnchanged) {
  struct Case {
    const char* what;
    // Sets up a bundle over the mesh's lists (or spoils the mesh).
    void (*prepare)(MergeMesh&, CGeomInfo&);
  };
  const Case cases[] = {
      {"no destination faces",
       [](MergeMesh& m, CGeomInfo& b) {
         b.SetPointList(m.points.get(), nullptr, 0);
         b.SetFaceList(m.faces.get(), nullptr, 0);
         b.SetChannels(m.sourceChannels, m.destinationChannels, 0);
       }},
      {"no points",
       [](MergeMesh& m, CGeomInfo& b) {
         b.SetFaceList(m.faces.get(), m.merged, 0);
         b.SetChannels(m.sourceChannels, m.destinationChannels, 0);
       }},
      {"no channel sets",
       [](MergeMesh& m, CGeomInfo& b) {
         b.SetPointList(m.points.get(), nullptr, 0);
         b.SetFaceList(m.faces.get(), m.merged, 0);
       }},
      {"another source face list",
       [](MergeMesh& m, CGeomInfo& b) {
         b.SetPointList(m.points.get(), nullptr, 0);
         b.SetFaceList(m.merged, m.merged, 0);
         b.SetChannels(m.sourceChannels, m.destinationChannels, 0);
       }},
      {"corner beyond the points", [](MergeMesh& m, CGeomInfo&) { m.faces->SetFaceSize(1, 3)[2] = 9; }},
      {"channel faces of another count",
       [](MergeMesh& m, CGeomInfo&) {
         m.AddColours(1, {{0, 1, 2}}, {0});
       }},
      {"destination channel without a source",
       [](MergeMesh& m, CGeomInfo&) {
         chtest::AddChannel(*m.destinationChannels, CHANNEL_VC, 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MergeMesh m(kSquare, kSquareFaces);
    m.merged->SetSize(5);
    CGeomInfo bundle;
    c.prepare(m, bundle);
    CGeomInfo* used =
        bundle.GetSrcFaceList(false) != nullptr || bundle.GetSrcPointList(false) != nullptr ? &bundle : &m.info;
    bool thrown = false;
    try {
      m.faces->MergeCoplanarFaces(used, 0.0);
    } catch (CXInvalidArgException*) {
      thrown = true;
    }
    XDeleteThreadException();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(m.merged->GetSize(), 5u);
    EXPECT_EQ(m.faces->GetSize(), 2u);
  }
  bool thrown = false;
  try {
    C3DFaceList list;
    list.MergeCoplanarFaces(nullptr, 0.0);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
}

TEST(FaceMerge, FlatRegionsOfCadMesh) {
  objtest::ObjMesh obj;
  if (!objtest::ReadObj(objtest::MeshFolder() + "fandisk.obj", obj)) GTEST_SKIP() << "reference meshes absent";
  MergeMesh m(obj.xyz, obj.faces);
  const unsigned int before = m.faces->GetSize();
  auto totalArea = [&](C3DFaceList& list) {
    double area = 0;
    for (unsigned int f = 0; f < list.GetSize(); ++f) area += meshtest::PolygonArea(*m.points, CornersOf(list, f));
    return area;
  };
  const double areaBefore = totalArea(*m.faces);
  const int after = m.Merge(0.001);
  ASSERT_GT(after, 0);
  // The large flat regions collapse into few polygons.
  EXPECT_LT(unsigned(after), before);
  EXPECT_TRUE(m.merged->CheckIndexes(unsigned(m.points->GetSize())));
  EXPECT_NEAR(totalArea(*m.merged), areaBefore, 1e-3 * areaBefore);
  for (unsigned int f = 0; f < m.merged->GetSize(); ++f) EXPECT_GE(m.merged->GetFaceSize(f), 3);
}

TEST(FaceMerge, SeamTestsCompareTheEdgeValues) {
  MergeMesh m(kSquare, kSquareFaces);
  m.AddColours(1, {{0, 1, 2}, {4, 2, 3}}, {10, 10, 10, 10, 10});
  CChannel& colours = *m.sourceChannels->GetChannelByIndex(0);
  const C3DEdge shared(0, 2);
  // Differing entries with the same colour are no seam, a differing byte
  // beyond the tolerance is.
  EXPECT_FALSE(IsVCFrontier(&m.info, colours, 0, shared, 0, 1));
  static_cast<CVCPoint*>(colours.GetPointList()->ElementAt(4))->color.g = 5;
  EXPECT_TRUE(IsVCFrontier(&m.info, colours, 0, shared, 0, 1));
  EXPECT_FALSE(IsVCFrontier(&m.info, colours, 5, shared, 0, 1));
  // One face without values against one with them; both without.
  colours.GetFaceList()->SetFaceFlag(1, FACE_UNDEFINED, true);
  EXPECT_TRUE(IsVCFrontier(&m.info, colours, 0, shared, 0, 1));
  colours.GetFaceList()->SetFaceFlag(0, FACE_UNDEFINED, true);
  EXPECT_FALSE(IsVCFrontier(&m.info, colours, 0, shared, 0, 1));
  // An edge point that is not a corner of both faces.
  colours.GetFaceList()->SetFacesFlags(FACE_UNDEFINED, false);
  EXPECT_TRUE(IsVCFrontier(&m.info, colours, 0, C3DEdge(1, 2), 0, 1));

  // Texture coordinates: any difference without a tolerance, else a
  // distance beyond it.
  auto* uvFaces = new CUVWFaceList;
  FillFaces(*uvFaces, {{0, 1, 2}, {4, 2, 3}});
  auto* uvValues = new CUVWPointList;
  uvValues->SetSize(5);
  static_cast<CUVWPoint*>(uvValues->ElementAt(4))->u = 0.5f;
  CChannel* uv = chtest::AddChannel(*m.sourceChannels, CHANNEL_UVW, 2, uvFaces, uvValues);
  EXPECT_TRUE(IsUVFrontier(&m.info, *uv, 0.0f, shared, 0, 1));
  EXPECT_TRUE(IsUVFrontier(&m.info, *uv, 0.1f, shared, 0, 1));
  EXPECT_FALSE(IsUVFrontier(&m.info, *uv, 0.6f, shared, 0, 1));

  // Explicit normals: more than the angle apart; deleted faces never.
  auto* normalFaces = new CNormalFaceList;
  FillFaces(*normalFaces, {{0, 0, 0}, {1, 0, 0}});
  auto* vectors = new C3DVectorList;
  vectors->SetSize(2);
  *(*vectors)[0] = C3DTVector<float>(0, 0, 1);
  *(*vectors)[1] = C3DTVector<float>(0, std::sin(0.3f), std::cos(0.3f));
  CChannel* normal = chtest::AddChannel(*m.sourceChannels, CHANNEL_EXPLICIT_NORMAL, 3, normalFaces, vectors);
  EXPECT_TRUE(IsNormalFrontier(&m.info, *normal, 0.17453292519943295, shared, 0, 1));
  EXPECT_FALSE(IsNormalFrontier(&m.info, *normal, 0.4, shared, 0, 1));
  normalFaces->SetFaceFlag(0, FACE_INVALID, true);
  EXPECT_FALSE(IsNormalFrontier(&m.info, *normal, 0.17453292519943295, shared, 0, 1));
}
