// Channels and channel sets: ids per type, lookups and removals, copies,
// the connection graph, the generic clean and weld, and the records of a
// channel and of a set at both scene archive versions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "channel_test_support.h"
#include "geometry_test_support.h"
#include "test_face_graph_support.h"
#include "qorltools/runtime/fourcc.h"

using namespace geomtest;

namespace {

using graphtest::Corners;
using graphtest::Fill;

Corners CornersOf(const CFaceList& list) { return graphtest::AllCorners(list); }

// The set releases itself at the end of a scope.
struct Set {
  CDependentChannels* set = CDependentChannels::Create();
  ~Set() { DeleteMe(set); }
  CDependentChannels* operator->() const { return set; }
};

// A texture channel that counts two values as equal when their u differ by
// at most the tolerance.
class CCloseUChannel : public CUVWChannel {
 public:
  explicit CCloseUChannel(unsigned int id) : CUVWChannel(id) {}
  bool Compare(const CPt* a, const CPt* b, double tolerance) const override {
    return std::fabs(double(static_cast<const CUVWPoint*>(a)->u) - static_cast<const CUVWPoint*>(b)->u) <=
           tolerance;
  }

 protected:
  ~CCloseUChannel() override {}
};

// The unit square as two triangles (0 1 2) and (0 2 3), with a texture
// channel of six values: face 0 uses 0 1 2, face 1 uses 3 4 5, so that
// point 0 carries values 0 and 3 and point 2 carries 2 and 4.
struct Square {
  C3DPointList* points = new C3DPointList;
  C3DFaceList* faces = new C3DFaceList;
  Set channels;
  CCloseUChannel* uv = new CCloseUChannel(kNoChannelID);
  CGeomInfo info{faces, points};

  explicit Square(const std::vector<float>& u) {
    points->SetSize(4);
    (*points)[0]->Set(0, 0, 0), (*points)[1]->Set(1, 0, 0), (*points)[2]->Set(1, 1, 0), (*points)[3]->Set(0, 1, 0);
    Fill(*faces, {{0, 1, 2}, {0, 2, 3}});
    Fill(*uv->GetFaceList(), {{0, 1, 2}, {3, 4, 5}});
    CPointList& values = *uv->GetPointList();
    values.SetSize(int(u.size()));
    for (int i = 0; i < values.GetSize(); ++i) static_cast<CUVWPoint*>(values.ElementAt(i))->u = u[size_t(i)];
    channels->AddChannel(uv, kNoChannelID);
    info.SetChannels(channels.set, nullptr, 0);
  }
  ~Square() {
    DeleteMe(points);
    DeleteMe(faces);
  }
  std::vector<float> U() const {
    std::vector<float> out;
    for (int i = 0; i < uv->GetPointList()->GetSize(); ++i)
      out.push_back(static_cast<const CUVWPoint*>(uv->GetPointList()->ElementAt(i))->u);
    return out;
  }
};

// The entries of a point's record: header first, then (value, face).
std::vector<std::pair<int, int>> Record(const CChannel& channel, int point) {
  int count = 0, corners = 0;
  const _ChannelConnectionInfo* e = channel.GetChannelPointsConnectedToPoint(point, count, corners);
  std::vector<std::pair<int, int>> out;
  if (e == nullptr) return out;
  out.emplace_back(-1, corners);
  for (int i = 0; i < count; ++i) out.emplace_back(e[i].value, e[i].face);
  return out;
}

}  // namespace

TEST(Channels, KindsAndNames) {
  struct Case {
    unsigned int type;
    const char* runtimeClass;
    bool faceList;
    unsigned int properties;
    const wchar_t* name;
  };
  const Case cases[] = {
      {CHANNEL_UVW, "CUVWChannel", true, 0, L"texture coordinates"},
      {CHANNEL_VC, "CVCChannel", true, 0, L"vertex colors"},
      {CHANNEL_WEIGHT, "CWeightChannel", false, 0, L"Weight"},
      {CHANNEL_POINT_NORMAL, "CPointNormalChannel", true, 0xE, L"point normals"},
      {CHANNEL_FACE_NORMAL, "CFaceNormalChannel", false, 0xE, L"face normals"},
      {CHANNEL_EXPLICIT_NORMAL, "CSpecNormalChannel", true, 0x16, L"specified normals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtimeClass);
    CChannel* channel = CChannel::Create(_Channel3DType(c.type), 7);
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(channel->GetRuntimeClassDescriptor()->m_pszClassName, c.runtimeClass);
    EXPECT_EQ(channel->GetType(), c.type);
    EXPECT_EQ(channel->GetChannelID(), 7u);
    EXPECT_EQ(channel->GetFaceList() != nullptr, c.faceList);
    EXPECT_NE(channel->GetPointList(), nullptr);
    EXPECT_EQ(channel->GetFlags(), c.properties);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(channel->GetTypeString())), c.name);
    DeleteMe(channel);
  }
  EXPECT_EQ(CChannel::Create(_Channel3DType(2), 0), nullptr);
  EXPECT_EQ(static_cast<const wchar_t*>(CChannel::GetTypeString(2)) == nullptr ||
                CChannel::GetTypeString(2).GetLength() == 0,
            true);
}

TEST(Channels, IdsArePerType) {
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(CHANNEL_UVW), 100u);
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(CHANNEL_VC), 300u);
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(CHANNEL_WEIGHT), 400u);
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(CHANNEL_EXPLICIT_NORMAL), 700u);
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(CHANNEL_UVW | CHANNEL_VC), kNoChannelID);
  EXPECT_EQ(CDependentChannels::GetFirstChannelIDByType(0), kNoChannelID);

  Set s;
  for (unsigned int expected : {100u, 101u, 102u})
    EXPECT_EQ(s->AddChannel(CChannel::Create(CHANNEL_UVW, kNoChannelID), kNoChannelID), expected);
  EXPECT_EQ(s->AddChannel(CChannel::Create(CHANNEL_UVW, 5), 101), 103u);
  EXPECT_EQ(s->AddChannel(CChannel::Create(CHANNEL_VC, kNoChannelID), 100), 100u);  // another type
  EXPECT_EQ(s->AddChannel(static_cast<CChannel*>(nullptr), 3), kNoChannelID);
  EXPECT_EQ(s->AddChannel(_Channel3DType(kNoChannelID), kNoChannelID), nullptr);
  EXPECT_EQ(s->AddChannel(_Channel3DType(2), kNoChannelID), nullptr);
  CChannel* weight = s->AddChannel(CHANNEL_WEIGHT, kNoChannelID);
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(weight->GetChannelID(), 400u);
  EXPECT_EQ(s->GetFaceNormalChannel()->GetChannelID(), 600u);
  EXPECT_EQ(s->GetFaceNormalChannel(), s->GetFaceNormalChannel());  // made once
  EXPECT_EQ(s->GetPointNormalChannel()->GetChannelID(), 500u);
  EXPECT_EQ(s->GetSpecNormalChannel(), nullptr);  // never made here

  // Renaming: the channel's own key leaves first, so 102 asking for the
  // taken 100 ends at its own 102 again.
  EXPECT_EQ(s->ModifyChannelIDByID(100, 102, CHANNEL_UVW), 102u);
  EXPECT_EQ(s->ModifyChannelIDByID(150, 102, CHANNEL_UVW), 150u);
  EXPECT_EQ(s->GetChannelByID(150, CHANNEL_UVW), s->GetChannelByIndex(2, CHANNEL_UVW, false));
  EXPECT_EQ(s->ModifyChannelIDByIndex(kNoChannelID, 0, CHANNEL_VC, false), 300u);
  EXPECT_EQ(s->ModifyChannelIDByIndex(101, 0, CHANNEL_UVW, false), 102u);
  EXPECT_EQ(s->ModifyChannelIDByID(1, 999, CHANNEL_UVW), kNoChannelID);
  // The freed key can be taken again.
  EXPECT_EQ(s->AddChannel(CChannel::Create(CHANNEL_UVW, kNoChannelID), 100), 100u);
}

TEST(Channels, LookupsByIndexAndId) {
  Set s;
  CChannel* uv0 = chtest::AddChannel(*s.set, CHANNEL_UVW, kNoChannelID);
  CChannel* vc = chtest::AddChannel(*s.set, CHANNEL_VC, kNoChannelID);
  CChannel* uv1 = chtest::AddChannel(*s.set, CHANNEL_UVW, kNoChannelID);
  uv0->SetFlag(CHANNEL_INVALID, true);

  EXPECT_EQ(s->GetChannelsNumber(0, false), 0);
  EXPECT_EQ(s->GetChannelByIndex(2, 0, false), uv1);  // mask 0: the array position
  EXPECT_EQ(s->GetChannelByIndex(3, 0, false), nullptr);
  EXPECT_EQ(s->GetChannelByIndex(1, CHANNEL_UVW, false), uv1);
  EXPECT_EQ(s->GetChannelByIndex(0, CHANNEL_UVW, true), uv1);
  EXPECT_EQ(s->GetChannelByIndex(1, CHANNEL_UVW | CHANNEL_VC, false), vc);
  EXPECT_EQ(s->GetChannelsNumber(CHANNEL_UVW, false), 2);
  EXPECT_EQ(s->GetChannelsNumber(CHANNEL_UVW, true), 1);
  CXArray<unsigned int, unsigned int> positions;
  EXPECT_EQ(s->GetChannels(CHANNEL_UVW, positions, false), 2);
  EXPECT_EQ(positions[0], 0u);
  EXPECT_EQ(positions[1], 2u);

  EXPECT_EQ(s->GetChannelByID(100, 0), uv0);  // any type
  EXPECT_EQ(s->GetChannelByID(300, CHANNEL_UVW), nullptr);
  EXPECT_EQ(s->GetChannelIndex(101, CHANNEL_UVW, false), 1u);
  EXPECT_EQ(s->GetChannelIndex(101, CHANNEL_UVW, true), 0u);
  EXPECT_EQ(s->GetChannelIndex(100, CHANNEL_UVW, true), kNoChannelID);
  EXPECT_EQ(s->GetChannelIndex(vc), 1);
  EXPECT_EQ(s->GetChannelType(1), unsigned(CHANNEL_VC));
  EXPECT_EQ(s->GetChannelType(7), 0u);
  CUVWFaceList* uvFaces = nullptr;
  CUVWPointList* uvValues = nullptr;
  EXPECT_EQ(s->GetUVWChannelByIndex(0, uvFaces, uvValues), uv1);
  EXPECT_EQ(uvValues, uv1->GetPointList());
  EXPECT_EQ(s->GetUVWChannelByID(100, uvFaces, uvValues), uv0);  // invalid ones included
  CVCFaceList* vcFaces = nullptr;
  CVCPointList* vcValues = nullptr;
  EXPECT_EQ(s->GetVCChannelByID(100, vcFaces, vcValues), nullptr);
  EXPECT_EQ(vcFaces, nullptr);
}

TEST(Channels, Removals) {
  Set s;
  CChannel* uv0 = chtest::AddChannel(*s.set, CHANNEL_UVW, kNoChannelID);
  chtest::AddChannel(*s.set, CHANNEL_VC, kNoChannelID)->SetFlag(CHANNEL_INVALID, true);
  chtest::AddChannel(*s.set, CHANNEL_UVW, kNoChannelID)->SetFlag(CHANNEL_INVALID, true);
  chtest::AddChannel(*s.set, CHANNEL_WEIGHT, kNoChannelID);

  EXPECT_FALSE(s->RemoveChannelsByFlag(0, 0xFFFF, true, true));
  EXPECT_TRUE(s->RemoveChannelsByFlag(CHANNEL_INVALID, 0xFFFF, true, true));
  EXPECT_EQ(s->GetSize(), 2);
  EXPECT_EQ(s->GetChannelsNumber(0xFFFF, true), 2);
  // The removed keys are free again.
  EXPECT_EQ(s->AddChannel(CChannel::Create(CHANNEL_UVW, kNoChannelID), kNoChannelID), 101u);

  uv0->AddRef();
  EXPECT_TRUE(s->RemoveChannel(uv0, true));
  EXPECT_EQ(uv0->GetRefCount(), 1);
  EXPECT_FALSE(s->RemoveChannel(uv0, true));
  DeleteMe(uv0);
  EXPECT_FALSE(s->RemoveChannelByID(400, CHANNEL_UVW, true));
  EXPECT_TRUE(s->RemoveChannelByID(400, CHANNEL_WEIGHT | CHANNEL_VC, true));
  EXPECT_FALSE(s->RemoveChannelByIndex(1, CHANNEL_UVW, true));
  EXPECT_TRUE(s->RemoveChannelByIndex(0, CHANNEL_UVW, true));
  EXPECT_EQ(s->GetSize(), 0);
  chtest::AddChannel(*s.set, CHANNEL_VC, kNoChannelID);
  EXPECT_FALSE(s->RemoveChannelsByType(CHANNEL_UVW, true));
  EXPECT_TRUE(s->RemoveChannelsByType(CHANNEL_VC, true));
}

TEST(Channels, CopiesKeepIdsSkipGeneratedAndShare) {
  Set source;
  CChannel* generated = chtest::AddChannel(*source.set, CHANNEL_UVW, 200);
  generated->SetFlag(CHANNEL_GENERATED, true);
  generated->GetPointList()->SetSize(3);
  CChannel* texture = chtest::AddChannel(*source.set, CHANNEL_UVW, 100);
  texture->GetPointList()->SetSize(2);
  Fill(*texture->GetFaceList(), {{0, 1, 1}});
  texture->GetCustomData().SetUInt(FCC("NAME"), 9);

  Set target;
  chtest::AddChannel(*target.set, CHANNEL_VC, kNoChannelID);
  CXArray<unsigned int, unsigned int> positions;
  EXPECT_EQ(target->CopyChannels(source.set, 0xFFFF, 0x11, &positions), 1);
  ASSERT_EQ(target->GetSize(), 1);  // emptied first without flag 4
  CChannel* copy = target->GetChannelByIndex(0);
  EXPECT_NE(copy, texture);
  EXPECT_EQ(copy->GetChannelID(), 100u);
  EXPECT_EQ(copy->GetPointList()->GetSize(), 2);
  EXPECT_EQ(CornersOf(*copy->GetFaceList()), (Corners{{0, 1, 1}}));
  unsigned int name = 0;
  EXPECT_TRUE(copy->GetCustomData().GetUInt(FCC("NAME"), name));
  EXPECT_EQ(name, 9u);
  ASSERT_EQ(positions.GetSize(), 1);
  EXPECT_EQ(positions[0], 1u);

  // Appending without values and without ids; a mask of 0 copies nothing.
  EXPECT_EQ(target->CopyChannels(source.set, 0, 0x4), 0);
  EXPECT_EQ(target->CopyChannels(source.set, CHANNEL_UVW, 0x4 | 0x8), 2);
  ASSERT_EQ(target->GetSize(), 3);
  EXPECT_EQ(target->GetChannelByIndex(1)->GetPointList()->GetSize(), 0);
  EXPECT_EQ(target->GetChannelByIndex(1)->GetChannelID(), 101u);

  // Sharing gives the same channel object one more reference.
  Set shared;
  EXPECT_EQ(shared->CopyChannels(source.set, CHANNEL_UVW, 0x20 | 0x1), 2);
  EXPECT_EQ(shared->GetChannelByIndex(1), texture);
  EXPECT_EQ(texture->GetRefCount(), 2);

  // Assignment copies every channel with its id.
  Set assigned;
  *assigned.set = *source.set;
  ASSERT_EQ(assigned->GetSize(), 2);
  EXPECT_EQ(assigned->GetChannelByIndex(0)->GetChannelID(), 200u);
  EXPECT_NE(assigned->GetChannelByIndex(0), generated);
  *assigned.set = static_cast<const CDependentChannels*>(nullptr);
  EXPECT_EQ(assigned->GetSize(), 0);

  // An invalid channel copies no values; a refreshable one is then out of
  // date.
  CChannel* normals = CChannel::Create(CHANNEL_EXPLICIT_NORMAL, 700);
  normals->GetPointList()->SetSize(4);
  normals->SetFlag(CHANNEL_INVALID | CHANNEL_OUTDATED, true);
  normals->SetFlag(CHANNEL_OUTDATED, false);
  CChannel* empty = normals->Copy(0x1);
  EXPECT_EQ(empty->GetPointList()->GetSize(), 0);
  EXPECT_TRUE(empty->IsFlagSet(CHANNEL_OUTDATED | CHANNEL_INVALID));
  EXPECT_EQ(empty->GetChannelID(), 700u);
  CChannel* renumbered = normals->Copy(0);
  EXPECT_EQ(renumbered->GetChannelID(), kNoChannelID);
  DeleteMe(normals), DeleteMe(empty), DeleteMe(renumbered);
}

TEST(Channels, InvalidationAndTransforms) {
  Set s;
  CChannel* uv = chtest::AddChannel(*s.set, CHANNEL_UVW, kNoChannelID);
  EXPECT_FALSE(s->InvalidateChannels(0xFFFF));  // nothing refreshable
  CChannel* normals = chtest::AddChannel(*s.set, CHANNEL_EXPLICIT_NORMAL, kNoChannelID);
  normals->SetFlag(CHANNEL_OUTDATED, false);
  EXPECT_FALSE(s->InvalidateChannels(CHANNEL_UVW));
  EXPECT_TRUE(s->InvalidateChannels(0xFFFF));
  EXPECT_TRUE(normals->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_FALSE(uv->IsFlagSet(CHANNEL_OUTDATED));
  s->SetFlag(CHANNEL_UVW, CHANNEL_CONCATENATION_MARK, true);
  EXPECT_TRUE(uv->IsFlagSet(CHANNEL_CONCATENATION_MARK));
  EXPECT_FALSE(normals->IsFlagSet(CHANNEL_CONCATENATION_MARK));

  auto* vectors = static_cast<C3DVectorList*>(normals->GetPointList());
  vectors->SetSize(1);
  *(*vectors)[0] = C3DTVector<float>(1, 0, 0);
  C4x4TMatrix<float> nearly;
  nearly.m[0][0] = 1.004f, nearly.m[1][0] = -0.004f, nearly.m[2][3] = 0.005f;
  EXPECT_FALSE(s->MatrixTransform(nearly, 0xFFFF, _POINT_PROPERTIES(0), true));
  EXPECT_EQ((*vectors)[0]->x, 1.0f);
  C4x4TMatrix<float> turn;  // a quarter turn about z
  turn.m[0][0] = 0, turn.m[0][1] = -1, turn.m[1][0] = 1, turn.m[1][1] = 0;
  EXPECT_FALSE(s->MatrixTransform(turn, CHANNEL_UVW, _POINT_PROPERTIES(0), true));  // no vectors
  EXPECT_TRUE(s->MatrixTransform(turn, 0xFFFF, _POINT_PROPERTIES(0), true));
  EXPECT_NEAR((*vectors)[0]->y, 1.0f, 1e-6f);
  EXPECT_FALSE(s->SwapCoordinates(0, 0xFFFF));
}

TEST(Channels, ConnectionGraph) {
  Square sq({0, 0, 0, 0, 0, 0});
  CChannel& uv = *sq.uv;
  int count = -1;
  EXPECT_EQ(uv.GetChannelPointsConnectedToPoint(0, count), nullptr);  // no graph yet
  EXPECT_EQ(count, 0);
  uv.InitGraph(&sq.info);
  EXPECT_EQ(Record(uv, 0), (std::vector<std::pair<int, int>>{{-1, 2}, {0, 0}, {3, 1}}));
  EXPECT_EQ(Record(uv, 1), (std::vector<std::pair<int, int>>{{-1, 1}, {1, 0}}));
  EXPECT_EQ(Record(uv, 2), (std::vector<std::pair<int, int>>{{-1, 2}, {2, 0}, {4, 1}}));
  EXPECT_EQ(Record(uv, 3), (std::vector<std::pair<int, int>>{{-1, 1}, {5, 1}}));
  EXPECT_EQ(Record(uv, 9), (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(uv.GetChannelPointIndex(1, 2), uv.GetPointList()->ElementAt(4));
  EXPECT_EQ(uv.GetChannelPointIndex(1, 1), nullptr);

  // Nested users share the graph; a changed face list rebuilds it at the
  // next use without users.
  uv.InitGraph(&sq.info);
  EXPECT_EQ(uv.GetGraphUsers(), 2);
  uv.DeleteGraph(), uv.DeleteGraph(), uv.DeleteGraph();
  EXPECT_EQ(uv.GetGraphUsers(), 0);
  EXPECT_EQ(Record(uv, 0), (std::vector<std::pair<int, int>>{}));

  // A channel face without values and a deleted object face stay out; the
  // header still counts the corners of faces that are not deleted.
  uv.GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
  uv.InitGraph(&sq.info);
  EXPECT_EQ(Record(uv, 0), (std::vector<std::pair<int, int>>{{-1, 2}, {0, 0}}));
  EXPECT_EQ(Record(uv, 3), (std::vector<std::pair<int, int>>{}));
  uv.DeleteGraph();
  uv.GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, false);
  sq.faces->SetFaceFlags(0, FACE_INVALID, true);
  uv.InitGraph(&sq.info);
  EXPECT_EQ(Record(uv, 0), (std::vector<std::pair<int, int>>{{-1, 1}, {3, 1}}));
  uv.DeleteGraph();
}

TEST(Channels, WeldJoinsCloseValuesAtOnePointOnly) {
  // Values 0 and 3 meet at point 0 and are equal; value 1 equals them but
  // is used at point 1 only; values 2 and 4 meet at point 2, 0.01 apart.
  Square exact({0.5f, 0.5f, 0.2f, 0.5f, 0.21f, 0.9f});
  EXPECT_TRUE(exact.channels->Weld(&exact.info, 1.5, 0xFFFF));  // taken as 0
  EXPECT_EQ(CornersOf(*exact.uv->GetFaceList()), (Corners{{0, 1, 2}, {0, 3, 4}}));
  EXPECT_EQ(exact.U(), (std::vector<float>{0.5f, 0.5f, 0.2f, 0.21f, 0.9f}));
  EXPECT_EQ(exact.uv->GetGraphUsers(), 0);

  Square close({0.5f, 0.5f, 0.2f, 0.5f, 0.21f, 0.9f});
  EXPECT_FALSE(close.channels->Weld(&close.info, 0.05, CHANNEL_VC));
  EXPECT_TRUE(close.channels->Weld(&close.info, 0.05, CHANNEL_UVW));
  EXPECT_EQ(CornersOf(*close.uv->GetFaceList()), (Corners{{0, 1, 2}, {0, 2, 3}}));
  EXPECT_EQ(close.U(), (std::vector<float>{0.5f, 0.5f, 0.2f, 0.9f}));
  EXPECT_FALSE(close.channels->Weld(&close.info, 0.05, CHANNEL_UVW));  // nothing left

  // Generated and invalid channels are not welded.
  Square generated({0, 0, 0, 0, 0, 0});
  generated.uv->SetFlag(CHANNEL_GENERATED, true);
  EXPECT_FALSE(generated.uv->Weld(&generated.info, 0.0));
  CGeomInfo noPoints;
  EXPECT_FALSE(close.uv->Weld(&noPoints, 0.0));
}

TEST(Channels, CleanFollowsTheObjectsFaceMap) {
  // The object lost its face 0; the channel drops its face 0 and the values
  // only that face used, and renumbers the corners of the others.
  Square sq({0, 1, 2, 3, 4, 5});
  CXArray<unsigned int, unsigned int> faceMap;
  faceMap.Add(kNoChannelID), faceMap.Add(0);
  Fill(*sq.faces, {{0, 2, 3}});
  sq.uv->SetFlag(CHANNEL_REFRESHABLE, true);
  EXPECT_EQ(sq.channels->CleanChannels(&sq.info, &faceMap, nullptr), 1);
  EXPECT_EQ(CornersOf(*sq.uv->GetFaceList()), (Corners{{0, 1, 2}}));
  EXPECT_EQ(sq.U(), (std::vector<float>{3, 4, 5}));
  EXPECT_FALSE(sq.uv->IsFlagSet(CHANNEL_INVALID));
  EXPECT_TRUE(sq.uv->IsFlagSet(CHANNEL_OUTDATED));
  EXPECT_EQ(sq.channels->GetSize(), 1);
  EXPECT_FALSE(sq.uv->Clean(&sq.info, nullptr, nullptr));  // nothing more to do

  // Face counts that no longer match: the channel is invalid and the set
  // drops it.
  Fill(*sq.faces, {{0, 2, 3}, {0, 1, 2}});
  EXPECT_EQ(sq.channels->CleanChannels(&sq.info, nullptr, nullptr), 1);
  EXPECT_EQ(sq.channels->GetSize(), 0);
}

TEST(Channels, CleanKeepsTheCornersOfFacesWithoutValuesInRange) {
  // Face 1 has no values: its values 3 4 5 go with the clean, and its
  // corners must not be left pointing past the values, or the channel
  // would write a record that no reader takes back.
  Square sq({0, 1, 2, 3, 4, 5});
  sq.uv->GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
  EXPECT_TRUE(sq.uv->Clean(&sq.info, nullptr, nullptr));
  EXPECT_EQ(sq.U(), (std::vector<float>{0, 1, 2}));
  EXPECT_TRUE(sq.uv->GetFaceList()->CheckIndexes(3));
  EXPECT_TRUE(sq.uv->GetFaceList()->IsFaceFlagSet(1, FACE_UNDEFINED));
  const Bytes record = Store([&](CXArchive& ar) { sq.uv->Serialize(ar); });
  CChannel* read = CChannel::Create(CHANNEL_UVW, kNoChannelID);
  EXPECT_EQ(CauseOf([&] { Load(record, [&](CXArchive& ar) { read->Serialize(ar); }); }), -1);
  EXPECT_EQ(CornersOf(*read->GetFaceList())[0], (std::vector<int>{0, 1, 2}));
  DeleteMe(read);

  // Values that a face without values shares with a live face keep their
  // place in both.
  Square shared({0, 1, 2, 3, 4, 5});
  Fill(*shared.uv->GetFaceList(), {{3, 4, 5}, {0, 4, 1}});
  shared.uv->GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
  EXPECT_TRUE(shared.uv->Clean(&shared.info, nullptr, nullptr));
  EXPECT_EQ(CornersOf(*shared.uv->GetFaceList()), (Corners{{0, 1, 2}, {0, 1, 0}}));

  // A value marked for removal while a live face uses it: the face keeps
  // no values rather than a corner past the list.
  Square marked({0, 1, 2, 3, 4, 5});
  marked.uv->GetPointList()->ElementAt(4)->SetFlag(POINT_INVALID, true);
  EXPECT_TRUE(marked.uv->Clean(&marked.info, nullptr, nullptr));
  EXPECT_EQ(marked.U(), (std::vector<float>{0, 1, 2, 3, 5}));
  EXPECT_EQ(CornersOf(*marked.uv->GetFaceList()), (Corners{{0, 1, 2}, {3, 0, 4}}));
  EXPECT_TRUE(marked.uv->GetFaceList()->IsFaceFlagSet(1, FACE_UNDEFINED));
  EXPECT_FALSE(marked.uv->GetFaceList()->IsFaceFlagSet(0, FACE_UNDEFINED));
}

TEST(Channels, CleanOfAChannelPerObjectPoint) {
  CChannel* weights = CChannel::Create(CHANNEL_WEIGHT, 400);
  weights->GetPointList()->SetSize(3);
  CXArray<unsigned int, unsigned int> pointMap;
  pointMap.Add(0), pointMap.Add(kNoChannelID), pointMap.Add(1);
  EXPECT_TRUE(weights->Clean(nullptr, nullptr, &pointMap));
  EXPECT_EQ(weights->GetPointList()->GetSize(), 2);
  // A map of another length is not applied.
  pointMap.Add(kNoChannelID), pointMap.Add(kNoChannelID);
  EXPECT_FALSE(weights->Clean(nullptr, nullptr, &pointMap));
  DeleteMe(weights);
}

TEST(Channels, BreakFlagsNeedPointsAndAKnownMask) {
  Square sq({0, 0, 0, 0, 0, 0});
  (*sq.points)[1]->SetFlag(_POINT_PROPERTIES(0x7000), true);
  (*sq.points)[1]->SetFlag(_POINT_PROPERTIES(0x8000), true);
  EXPECT_FALSE(sq.channels->InitBreakFlags(&sq.info, CHANNEL_WEIGHT, 0, 0, 0));
  EXPECT_EQ((*sq.points)[1]->flags & 0x7000u, 0x7000u);
  CGeomInfo none;
  EXPECT_FALSE(sq.channels->InitBreakFlags(&none, 0xFFFF, 0, 0, 0));
  EXPECT_FALSE(sq.channels->InitBreakFlags(&sq.info, CHANNEL_VC, 0, 0, 0));  // no colour channel ran
  EXPECT_EQ((*sq.points)[1]->flags & 0xF000u, 0x8000u);                    // 0x7000 cleared all the same
  EXPECT_TRUE(sq.channels->InitBreakFlags(&sq.info, CHANNEL_UVW, 0, 0, 0));
}

namespace {

// A weight channel record with neither list: type 8, properties 0, id, no
// face list, no value list, an empty bag.
Bytes BareWeightRecord(bool withVersion, uint32_t id) {
  Bytes b;
  if (withVersion) PutU32(b, 1);
  PutU32(b, CHANNEL_WEIGHT);
  PutU32(b, 0);
  PutU32(b, id);
  PutU32(b, 0), PutU32(b, 0);
  PutFcc(b, "CUS5"), PutU32(b, 0);
  return b;
}

}  // namespace

TEST(Channels, ChannelRecord) {
  for (const uint32_t version : {2u, 3u}) {
    SCOPED_TRACE(version);
    CChannel* weights = CChannel::Create(CHANNEL_WEIGHT, kNoChannelID);
    weights->GetPointList()->SetSize(2);
    Load(BareWeightRecord(version > 2, 401), [&](CXArchive& ar) { weights->Serialize(ar); }, version);
    EXPECT_EQ(weights->GetChannelID(), 401u);
    EXPECT_EQ(weights->GetFaceList(), nullptr);
    EXPECT_EQ(weights->GetPointList()->GetSize(), 2);  // not stored: kept
    DeleteMe(weights);
  }

  // Written: the header fields, then the lists' own records and the bag.
  CChannel* normals = CChannel::Create(CHANNEL_EXPLICIT_NORMAL, 702);
  normals->SetFlag(CHANNEL_OUTDATED, false);
  normals->GetPointList()->SetSize(1);
  Fill(*normals->GetFaceList(), {{0, 0, 0}});
  Bytes expected;
  PutU32(expected, 1), PutU32(expected, CHANNEL_EXPLICIT_NORMAL), PutU32(expected, 0x12), PutU32(expected, 702);
  PutU32(expected, 1);
  const Bytes faces = Store([&](CXArchive& ar) { normals->GetFaceList()->Serialize(ar); });
  expected.insert(expected.end(), faces.begin(), faces.end());
  PutU32(expected, 1);
  const Bytes values = Store([&](CXArchive& ar) { normals->GetPointList()->Serialize(ar); });
  expected.insert(expected.end(), values.begin(), values.end());
  PutFcc(expected, "CUS5"), PutU32(expected, 0);
  const Bytes written = Store([&](CXArchive& ar) { normals->Serialize(ar); });
  EXPECT_EQ(written, expected);

  // Read back: a refreshable channel comes back out of date.
  CChannel* read = CChannel::Create(CHANNEL_EXPLICIT_NORMAL, kNoChannelID);
  Load(written, [&](CXArchive& ar) { read->Serialize(ar); });
  EXPECT_EQ(read->GetChannelID(), 702u);
  EXPECT_EQ(read->GetFlags(), 0x16u);
  EXPECT_EQ(read->GetPointList()->GetSize(), 1);
  EXPECT_EQ(CornersOf(*read->GetFaceList()), (Corners{{0, 0, 0}}));

  // A record of another type than the class, a corner past the values, and
  // a short record are refused.
  CChannel* uv = CChannel::Create(CHANNEL_UVW, kNoChannelID);
  EXPECT_EQ(CauseOf([&] { Load(written, [&](CXArchive& ar) { uv->Serialize(ar); }); }),
            CXArchiveException::badClass);
  Fill(*normals->GetFaceList(), {{0, 0, 5}});
  const Bytes dangling = Store([&](CXArchive& ar) { normals->Serialize(ar); });
  EXPECT_NE(CauseOf([&] { Load(dangling, [&](CXArchive& ar) { read->Serialize(ar); }); }), -1);
  Bytes cut = written;
  cut.resize(cut.size() - 3);
  EXPECT_EQ(CauseOf([&] { Load(cut, [&](CXArchive& ar) { read->Serialize(ar); }); }),
            CXArchiveException::endOfFile);
  DeleteMe(normals), DeleteMe(read), DeleteMe(uv);
}

TEST(Channels, SetRecord) {
  // An empty set and a set of derived normals alone write the same bytes.
  const Bytes empty = {1, 0, 0, 0, 0, 0};
  Set s;
  EXPECT_EQ(Store([&](CXArchive& ar) { s->Serialize(ar); }), empty);
  s->GetFaceNormalChannel();
  s->GetPointNormalChannel();
  EXPECT_EQ(Store([&](CXArchive& ar) { s->Serialize(ar); }), empty);
  // Schema 2 has no version word.
  Load({0, 0}, [&](CXArchive& ar) { s->Serialize(ar); }, 2);
  EXPECT_EQ(s->GetSize(), 0);

  // Two records of one key: the second takes the next free id.
  CChannel* weights = CChannel::Create(CHANNEL_WEIGHT, 400);
  const Bytes twice = Store([&](CXArchive& ar) {
    ar << 1u;
    ar.WriteCount(2);
    for (int i = 0; i < 2; ++i) {
      ar.WriteClass(weights->GetRuntimeClassDescriptor());
      weights->Serialize(ar);
    }
  });
  Bytes head = {1, 0, 0, 0, 2, 0};
  PutNewClass(head, "CWeightChannel");
  EXPECT_TRUE(std::equal(head.begin(), head.end(), twice.begin()));
  Load(twice, [&](CXArchive& ar) { s->Serialize(ar); });
  ASSERT_EQ(s->GetSize(), 2);
  EXPECT_EQ(s->GetChannelByIndex(0)->GetChannelID(), 400u);
  EXPECT_EQ(s->GetChannelByIndex(1)->GetChannelID(), 401u);
  EXPECT_STREQ(s->GetChannelByIndex(1)->GetRuntimeClassDescriptor()->m_pszClassName, "CWeightChannel");
  DeleteMe(weights);

  // A full round trip keeps kinds, ids, lists and bags.
  Set full;
  CChannel* uv = chtest::AddChannel(*full.set, CHANNEL_UVW, 104);
  uv->GetPointList()->SetSize(3);
  Fill(*uv->GetFaceList(), {{0, 1, 2}});
  CChannel* vc = chtest::AddChannel(*full.set, CHANNEL_VC, 104);
  vc->GetCustomData().SetUInt(FCC("HOST"), 3);
  full->GetFaceNormalChannel();
  const Bytes stored = Store([&](CXArchive& ar) { full->Serialize(ar); });
  EXPECT_EQ(stored[4], 2);  // the count leaves the face normals out
  Load(stored, [&](CXArchive& ar) { s->Serialize(ar); });
  ASSERT_EQ(s->GetSize(), 2);
  EXPECT_EQ(s->GetChannelByID(104, CHANNEL_UVW)->GetPointList()->GetSize(), 3);
  EXPECT_EQ(CornersOf(*s->GetChannelByID(104, CHANNEL_UVW)->GetFaceList()), (Corners{{0, 1, 2}}));
  unsigned int host = 0;
  EXPECT_TRUE(s->GetChannelByID(104, CHANNEL_VC)->GetCustomData().GetUInt(FCC("HOST"), host));
  EXPECT_EQ(host, 3u);

  // A class that is no channel is refused, and the set keeps no half-read
  // channel.
  Bytes wrong = {1, 0, 0, 0, 1, 0};
  PutNewClass(wrong, "C3DFaceList");
  EXPECT_EQ(CauseOf([&] { Load(wrong, [&](CXArchive& ar) { s->Serialize(ar); }); }), CXArchiveException::badClass);
  Bytes cut = stored;
  cut.resize(stored.size() - 2);
  EXPECT_NE(CauseOf([&] { Load(cut, [&](CXArchive& ar) { s->Serialize(ar); }); }), -1);
  EXPECT_EQ(s->GetSize(), 1);  // the channel read whole
}
