// Vector lists: the coordinate checksum, rotation-only transforms and axis
// swaps.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/geometry/vector_list.h"
#include "geometry_test_support.h"

using geomtest::Translation;

namespace {

using M4 = C4x4TMatrix<float>;

// Sizes the list to exactly the vectors given, so a second call replaces what an earlier one left.
// Indexing yields a pointer to the element, hence the dereference before the assignment.
void Fill(C3DVectorList& list, std::initializer_list<C3DTVector<float>> vectors) {
  list.SetSize(int(vectors.size()));
  int i = 0;
  for (const auto& v : vectors) *list[i++] = v;
}

}  // namespace

TEST(VectorList, Checksum) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 0, 0)});
  // For this single vector the arguments 1, 2 and 3 give the same sum, while 4 gives 0.
  EXPECT_EQ(list.GetChecksum(1), 0x85B6B9C9u);
  EXPECT_EQ(list.GetChecksum(2), 0x85B6B9C9u);
  EXPECT_EQ(list.GetChecksum(4), 0u);
  list[0]->flags = 0x30;  // flags do not count
  EXPECT_EQ(list.GetChecksum(3), 0x85B6B9C9u);
  // An invalid vector is left out of the sum, so a list holding nothing else gives 0, as if it
  // were empty.
  list[0]->flags = POINT_INVALID;
  EXPECT_EQ(list.GetChecksum(1), 0u);
  Fill(list, {C3DTVector<float>(1, 0, 0), C3DTVector<float>(0, 1, 0)});
  EXPECT_EQ(list.GetChecksum(1), 0x645FA1ECu);
  // -0 counts as +0.
  Fill(list, {C3DTVector<float>(1, -0.0f, 0), C3DTVector<float>(-0.0f, 1, -0.0f)});
  EXPECT_EQ(list.GetChecksum(1), 0x645FA1ECu);
}

TEST(VectorList, TranslationAndUniformScaleLeaveVectors) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 2, 3)});
  M4 scale;
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2.5f;
  // None of these matrices turns anything, so the call returns false and the vectors stay exactly
  // equal. The scale of 2.5 has to be divided out before the matrix is compared with the identity.
  for (const M4& m : {Translation(4, 5, 6), scale, M4()}) {
    EXPECT_FALSE(list.MatrixTransform(m, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
    EXPECT_EQ(*list[0], C3DTVector<float>(1, 2, 3));
  }
}

TEST(VectorList, RotationWithoutScale) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 0, 0)});
  M4 r;
  r.SetRotation(M_PI / 2, 0, 0, 1);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] *= 3.0f;
  // Neither this element nor the factor 3 may reach the vector: (1, 0, 0) becomes (0, -1, 0) with
  // length 1, where an unnormalised matrix would give length 3.
  r.m[0][3] = 9;
  EXPECT_TRUE(list.MatrixTransform(r, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
  EXPECT_NEAR(list[0]->x, 0.0f, 1e-6);
  EXPECT_NEAR(list[0]->y, -1.0f, 1e-6);
  EXPECT_NEAR(list[0]->Length(), 1.0, 1e-6);
}

TEST(VectorList, RotationsWithinTheIdentityBandAreSkipped) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 0, 0)});
  M4 r;
  // sin 0.004 stays within 0.005 of the identity; sin 0.01 does not.
  r.SetRotation(0.004, 0, 0, 1);
  EXPECT_FALSE(list.MatrixTransform(r, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
  EXPECT_EQ(*list[0], C3DTVector<float>(1, 0, 0));
  // The skipped call left the vector at (1, 0, 0), so y ends at -sin 0.01 alone, with no earlier
  // turn added.
  r.SetRotation(0.01, 0, 0, 1);
  EXPECT_TRUE(list.MatrixTransform(r, static_cast<_POINT_PROPERTIES>(0), true, 0, -1));
  EXPECT_NEAR(list[0]->y, -std::sin(0.01), 1e-7);
}

TEST(VectorList, RangeAndFilter) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 0, 0), C3DTVector<float>(1, 0, 0), C3DTVector<float>(1, 0, 0)});
  list[1]->flags = POINT_SPECIFIED_NORMAL;
  M4 r;
  r.SetRotation(M_PI, 0, 0, 1);
  // Start index 3 lies past the last vector, index 2, so even a half turn changes nothing and
  // returns false.
  EXPECT_FALSE(list.MatrixTransform(r, static_cast<_POINT_PROPERTIES>(0), true, 3, -1));
  // With false, vectors carrying the flag are passed over: 0 and 2 turn, 1 stays. The end index
  // 100 is cut to the list's last.
  EXPECT_TRUE(list.MatrixTransform(r, POINT_SPECIFIED_NORMAL, false, 0, 100));
  EXPECT_NEAR(list[0]->x, -1.0f, 1e-6);
  EXPECT_EQ(list[1]->x, 1.0f);
  EXPECT_NEAR(list[2]->x, -1.0f, 1e-6);
  // With true, only vectors carrying the flag turn. The end index is inclusive, so 1 to 1 covers
  // one vector.
  EXPECT_TRUE(list.MatrixTransform(r, POINT_SPECIFIED_NORMAL, true, 1, 1));
  EXPECT_NEAR(list[1]->x, -1.0f, 1e-6);
}

TEST(VectorList, SwapCoordinates) {
  C3DVectorList list;
  Fill(list, {C3DTVector<float>(1, 2, 3)});
  list[0]->flags = POINT_INVALID;  // every vector, whatever its flags
  // The new x is the old y, the new y is the old x negated, and z stays: (1, 2, 3) becomes (2, -1,
  // 3).
  EXPECT_TRUE(list.SwapCoordinates(0x21));
  EXPECT_EQ(*list[0], C3DTVector<float>(2, -1, 3));
  // Both codes are refused with false and leave the vector alone, so the check below still sees
  // the first swap's result.
  EXPECT_FALSE(list.SwapCoordinates(0));
  EXPECT_FALSE(list.SwapCoordinates(0x30));
  EXPECT_EQ(*list[0], C3DTVector<float>(2, -1, 3));
}

TEST(VectorList, AccessAndCopy) {
  C3DVectorList list;
  EXPECT_EQ(list.GetFirst(), nullptr);
  Fill(list, {C3DTVector<float>(1, 2, 3), C3DTVector<float>(4, 5, 6)});
  EXPECT_EQ(list.GetNext(list.GetFirst()), list[1]);
  // An index past the end gives null, so callers have to test the pointer before using it.
  EXPECT_EQ(list[2], nullptr);
  C3DVectorList* copy = C3DVectorList::Create(&list);
  *copy = list;
  EXPECT_EQ(*(*copy)[1], C3DTVector<float>(4, 5, 6));
  EXPECT_TRUE(DeleteMe(copy));
}
