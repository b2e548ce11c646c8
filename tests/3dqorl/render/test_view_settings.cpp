// View settings: the stored view-flag word of older profiles, the section
// planes' bag form against a fixture written from the layout, and the
// deep copy of the settings record.
#include <gtest/gtest.h>

#include "3dqorl/render/view_settings.h"
#include "bag_record_support.h"

using namespace bagtest;

// Each row is a version, a stored word and the word expected back. Version 6 comes back unchanged,
// version 7 gives 0, and versions 0 and 4 give the defaults whatever was stored. Version 5 alone
// is translated bit by bit: in 0x6, bit 1 stays and bit 2 moves to bit 20, giving 0x100002, while
// bit 32 moves to bit 48. A version 5 word with none of the low mode bits falls back to the
// defaults, even when bit 32 is set.
TEST(ViewFlags, OlderVersionsConvert) {
  struct Case {
    unsigned version;
    unsigned long long old, converted;
  };
  const Case cases[] = {
      {6, 0x123456789ull, 0x123456789ull},
      {7, 0x7001021E1002ull, 0},
      {4, 0x1, GLVIEW_DEFAULT_FLAGS},
      {0, 0x3, GLVIEW_DEFAULT_FLAGS},
      {5, 0x6, 0x100002},                           // shaded, smooth
      {5, 0x7, 0x100003},                           // with old bit 0
      {5, 0x1, 0x1},                                // wireframe
      {5, 0x1ull | (1ull << 32), 0x1000000000001},  // single light kept
      {5, 0x2 | 0x10 | 0x200 | 0x400 | 0x800,
       0x2 | GLVIEW_TRANSPARENCY | GLVIEW_TEXTURE | GLVIEW_VERTEX_COLORS | GLVIEW_SPEC_NORMALS},
      {5, 0x0, GLVIEW_DEFAULT_FLAGS},  // no mode: the default
      {5, 1ull << 32, GLVIEW_DEFAULT_FLAGS},
  };
  // EXPECT lets the remaining rows run after a mismatch, so the message has to name the row.
  for (const Case& c : cases)
    EXPECT_EQ(GlViewModeFlagsBackwardCompatibility(c.version, c.old), c.converted)
        << "version " << c.version << " old " << std::hex << c.old;
  // The mask is compared whole, so a flag added to or dropped from it must be changed here too.
  EXPECT_EQ(GetViewFlagsSuspendMask(), GLVIEW_FACE_NUMBERS | GLVIEW_POINT_NUMBERS | GLVIEW_SELECTION_NORMALS |
                                           GLVIEW_ORBIT_GIZMO | GLVIEW_CAMERAS | GLVIEW_LIGHTS);
}

namespace {

// The stored form of one plane, built by hand: Item(10, 1) holds the angles 10, 11, 12 and then
// the position 1, 2, 3. It must step its values just as Plane does, or the byte comparison fails.
Bytes Item(float a, float p) {
  return Concat({Record(FCC("ANGL"), CCustomData::typeBinary, Concat({F32(a), F32(a + 1), F32(a + 2)})),
                 Record(FCC("POS "), CCustomData::typeBinary, Concat({F32(p), F32(p + 1), F32(p + 2)}))});
}

C3DPlaneSection Plane(float a, float p) {
  C3DPlaneSection s;
  s.angles = C3DTVector<float>(a, a + 1, a + 2);
  s.position = C3DTPoint<float>(p, p + 1, p + 2);
  return s;
}

}  // namespace

// Saving and loading are each checked against the handmade bytes, not against each other, so a
// layout error made alike in both still shows.
TEST(PlaneSection, StoredBytesAndReadBack) {
  C3DPlaneSection::Array planes;
  planes.Add(Plane(10, 1));
  planes.Add(Plane(-90, 0.5f));
  CCustomData bag;
  ASSERT_TRUE(C3DPlaneSection::Save(&planes, bag));
  // Inside SECT the key of each record is the plane's index in the array, counted from 0.
  const Bytes fixture = Record(FCC("SECT"), CCustomData::typeCustomData,
                               Concat({Record(0, CCustomData::typeCustomData, Item(10, 1)),
                                       Record(1, CCustomData::typeCustomData, Item(-90, 0.5f))}));
  EXPECT_EQ(BufferOf(bag), fixture);

  CCustomData read;
  Load(read, fixture);
  // Load hands back a heap array that the caller deletes.
  C3DPlaneSection::Array* loaded = C3DPlaneSection::Load(read);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetSize(), 2);
  EXPECT_EQ((*loaded)[1].angles, C3DTVector<float>(-90, -89, -88));
  EXPECT_EQ((*loaded)[1].position, C3DTPoint<float>(0.5f, 1.5f, 2.5f));
  delete loaded;
}

TEST(PlaneSection, IncompleteAndMissingItems) {
  // Items 0 and 2: reading stops at the missing 1.
  CCustomData gap;
  Load(gap, Record(FCC("SECT"), CCustomData::typeCustomData,
                   Concat({Record(0, CCustomData::typeCustomData, Item(1, 2)),
                           Record(2, CCustomData::typeCustomData, Item(3, 4))})));
  C3DPlaneSection::Array* loaded = C3DPlaneSection::Load(gap);
  ASSERT_NE(loaded, nullptr);
  // Item 2 is complete in itself, so a size of 1 shows that the gap alone ends the reading.
  EXPECT_EQ(loaded->GetSize(), 1);
  delete loaded;

  // An item with a short position counts not; no item left is none.
  CCustomData shortItem;
  Load(shortItem, Record(FCC("SECT"), CCustomData::typeCustomData,
                         Record(0, CCustomData::typeCustomData,
                                Concat({Record(FCC("ANGL"), CCustomData::typeBinary, Concat({F32(1), F32(2), F32(3)})),
                                        Record(FCC("POS "), CCustomData::typeBinary, Concat({F32(1), F32(2)}))}))));
  EXPECT_EQ(C3DPlaneSection::Load(shortItem), nullptr);
  CCustomData none;
  EXPECT_EQ(C3DPlaneSection::Load(none), nullptr);

  // Saving no planes removes the key and reports false.
  CCustomData bag;
  bag.SetInt(FCC("KEEP"), 1);
  C3DPlaneSection::Array planes;
  planes.Add(Plane(1, 1));
  // SECT has to be in the bag first, or its absence after the empty save would prove nothing.
  ASSERT_TRUE(C3DPlaneSection::Save(&planes, bag));
  C3DPlaneSection::Array empty;
  EXPECT_FALSE(C3DPlaneSection::Save(&empty, bag));
  EXPECT_FALSE(bag.HasData(FCC("SECT")));
  EXPECT_TRUE(bag.HasData(FCC("KEEP")));
  // A null array is accepted and reports false, as an empty one does.
  EXPECT_FALSE(C3DPlaneSection::Save(nullptr, bag));
}

TEST(GlViewSettingsRecord, DefaultsAndDeepCopy) {
  GlViewSettings s;
  EXPECT_EQ(s.viewFlags, 0x7001021E1002ull);
  EXPECT_EQ(unsigned(s.direction), 5u);
  EXPECT_EQ(s.cameraNode, -1);
  EXPECT_EQ(s.sections, nullptr);

  s.sections = new C3DPlaneSection::Array;
  s.sections->Add(Plane(1, 2));
  s.camera.SetFov(90);
  s.background = CRGBColor(1, 2, 3);
  GlViewSettings copy(s);
  ASSERT_NE(copy.sections, nullptr);
  // Equal contents alone would also pass with a shared pointer, so the addresses must differ.
  EXPECT_NE(copy.sections, s.sections);
  EXPECT_EQ((*copy.sections)[0].position, C3DTPoint<float>(2, 3, 4));
  EXPECT_EQ(copy.camera.GetFov(), 90.0f);
  EXPECT_EQ(copy.background, CRGBColor(1, 2, 3));

  GlViewSettings assigned;
  assigned = s;
  // Growing the source after the assignment tells a deep copy from a shared array: the size stays
  // 1 instead of becoming 2.
  s.sections->Add(Plane(5, 5));
  EXPECT_EQ(assigned.sections->GetSize(), 1);
  GlViewSettings none;
  assigned = none;  // the copied array goes with the assignment
  EXPECT_EQ(assigned.sections, nullptr);
}
