// Extended points: the record, its layout and the list that holds them,
// with the stored form that leaves the quadrics out.
#include <gtest/gtest.h>

#include <vector>

#include "decimation_test_support.h"
#include "tests/3dqorl/geometry_test_support.h"

using dectest::MakePoints;
using dectest::PlaneQuadric;

namespace {

using P = C3DTPoint<float>;

C3DPointList* MakePlain(const std::vector<dectest::XYZ>& xyz) {
  C3DPointList* list = new C3DPointList;
  list->SetSize(int(xyz.size()));
  for (size_t i = 0; i < xyz.size(); ++i) (*list)[int(i)]->Set(xyz[i].x, xyz[i].y, xyz[i].z);
  return list;
}

}  // namespace

TEST(ExtPoint, RecordAssignments) {
  C3DExtPoint a(1, 2, 3);
  a.flags = 0x30;
  EXPECT_TRUE(a.quadric == CSymMatrix(true));
  a.quadric = PlaneQuadric(0, 0, 1, -2);

  // Copy: coordinates and quadric, fresh flags.
  C3DExtPoint b(a);
  EXPECT_EQ(b.flags, 0u);
  EXPECT_EQ(P(b), P(1, 2, 3));
  EXPECT_TRUE(b.quadric == a.quadric);

  // From a plain point: flags and coordinates; the quadric stays.
  C3DExtPoint c;
  c.quadric = PlaneQuadric(1, 0, 0, 0);
  P plain(4, 5, 6);
  plain.flags = 0x10;
  c = plain;
  EXPECT_EQ(c.flags, 0x10u);
  EXPECT_EQ(P(c), P(4, 5, 6));
  EXPECT_TRUE(c.quadric == PlaneQuadric(1, 0, 0, 0));

  // Through the virtual assignment from CPt: read as an extended point.
  CPt& asBase = c;
  asBase = static_cast<const CPt&>(a);
  EXPECT_EQ(c.flags, 0x30u);
  EXPECT_TRUE(c.GetQuadric() == a.quadric);
}

TEST(ExtPoint, Layout) {
  CExtPointList list;
  const CElementMethods* m = list.GetMethods();
  EXPECT_EQ(m->GetType(), FCC("3DEP"));
  EXPECT_EQ(m->GetBaseType(), FCC("PNTS"));
  EXPECT_EQ(m->GetSizeof(), sizeof(C3DExtPoint));
  EXPECT_TRUE(m->IsObject());
  // The layout answers the plain 3D point layout's class.
  EXPECT_EQ(m->GetRuntimeClassDescriptor(), C3DPointMethods::GetThisRuntimeClassDescriptor());
  C3DPointList plain;
  EXPECT_TRUE(m->IsKindOf(plain.GetMethods()));
  CUVWPointMethods* uvw = new CUVWPointMethods;
  EXPECT_FALSE(m->IsKindOf(uvw));
  DeleteMe(uvw);

  const CXRuntimeClass* cls = CXRuntimeClass::FromName("CExtPointList");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->m_nSchema, 1u);
  CXObject* created = cls->CreateObject();
  ASSERT_NE(created, nullptr);
  CExtPointList* made = dynamic_cast<CExtPointList*>(created);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetSize(), 0);
  EXPECT_EQ(made->GetTypeOfElement(), FCC("3DEP"));
  DeleteMe(made);
}

TEST(ExtPoint, IndexingAndSetAt) {
  auto list = MakePoints({{1, 1, 1}, {2, 2, 2}});
  EXPECT_EQ((*list)[2], nullptr);
  EXPECT_EQ((*list)[-1], nullptr);
  EXPECT_EQ(list->ElementAt(2), nullptr);
  EXPECT_EQ(list->GetNext(list->GetFirst()), (*list)[1]);

  C3DExtPoint e(7, 8, 9);
  e.flags = 0x100;
  e.quadric = PlaneQuadric(0, 1, 0, 0);
  list->SetAt(1, &e);
  EXPECT_EQ(P(*(*list)[1]), P(7, 8, 9));
  EXPECT_TRUE((*list)[1]->quadric == e.quadric);
  P plain(3, 3, 3);
  list->SetAt(1, &plain);
  EXPECT_EQ(P(*(*list)[1]), P(3, 3, 3));
  EXPECT_EQ((*list)[1]->flags, 0u);
  EXPECT_TRUE((*list)[1]->quadric == e.quadric);
  // Outside the list nothing happens.
  list->SetAt(2, &e);
  list->SetAt(-1, &plain);
  EXPECT_EQ(list->GetSize(), 2);
}

TEST(ExtPoint, CopiesBetweenLayouts) {
  auto ext = MakePoints({{1, 2, 3}, {4, 5, 6}});
  (*ext)[0]->quadric = PlaneQuadric(1, 0, 0, -1);
  (*ext)[0]->flags = 0x1000000;

  // Extended to extended: the quadric comes along.
  dectest::ExtPointsPtr other(new CExtPointList);
  *other = *ext;
  ASSERT_EQ(other->GetSize(), 2);
  EXPECT_TRUE((*other)[0]->quadric == (*ext)[0]->quadric);
  EXPECT_EQ((*other)[0]->flags, 0x1000000u);

  // Plain into extended: flags and coordinates only; new records start with
  // a zero quadric.
  C3DPointList* plain = MakePlain({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}});
  (*plain)[2]->flags = 0x20;
  *other = *plain;
  ASSERT_EQ(other->GetSize(), 3);
  EXPECT_EQ(other->GetTypeOfElement(), FCC("3DEP"));
  EXPECT_EQ(P(*(*other)[2]), P(7, 7, 7));
  EXPECT_EQ((*other)[2]->flags, 0x20u);
  EXPECT_TRUE((*other)[0]->quadric == (*ext)[0]->quadric);
  EXPECT_TRUE((*other)[2]->quadric == CSymMatrix(true));

  // Extended into plain: the plain list keeps its own layout.
  *plain = *ext;
  EXPECT_EQ(plain->GetTypeOfElement(), FCC("3DPT"));
  EXPECT_EQ(P(*(*plain)[1]), P(4, 5, 6));
  DeleteMe(plain);
}

TEST(ExtPoint, StoredLikeAPlainPointListAndReadBackExtended) {
  auto ext = MakePoints({{1, 2, 3}, {-4, 0.5f, 6}});
  (*ext)[1]->flags = 0x1000010;
  (*ext)[0]->quadric = PlaneQuadric(0, 0, 1, -3);
  C3DPointList* plain = MakePlain({{1, 2, 3}, {-4, 0.5f, 6}});
  (*plain)[1]->flags = 0x1000010;

  const geomtest::Bytes stored = geomtest::Store([&](CXArchive& ar) { ext->Serialize(ar); });
  const geomtest::Bytes reference = geomtest::Store([&](CXArchive& ar) { plain->Serialize(ar); });
  EXPECT_EQ(stored, reference);
  // The element layout is named as the plain 3D point layout.
  const std::string text(stored.begin(), stored.end());
  EXPECT_NE(text.find("C3DPointMethods"), std::string::npos);
  DeleteMe(plain);

  dectest::ExtPointsPtr back(new CExtPointList);
  geomtest::Load(stored, [&](CXArchive& ar) { back->Serialize(ar); });
  ASSERT_EQ(back->GetSize(), 2);
  EXPECT_EQ(back->GetTypeOfElement(), FCC("3DEP"));
  EXPECT_EQ(P(*(*back)[1]), P(-4, 0.5f, 6));
  EXPECT_EQ((*back)[1]->flags, 0x1000010u);
  // The quadrics are not part of the stored form.
  EXPECT_TRUE((*back)[0]->quadric == CSymMatrix(true));
}
