#include "3dqorl/viewer3d/poi.h"

#include "3dqorl/render/bag_vectors.h"
#include "qorltools/runtime/fourcc.h"

namespace {

constexpr unsigned int kVersionKey = FCC("VERS");
constexpr unsigned int kPositionKey = FCC("PIPO");
constexpr unsigned int kBoxKey = FCC("PIBX");
constexpr unsigned int kNodeKey = FCC("PINI");
constexpr unsigned int kTitleKey = FCC("PITT");
constexpr unsigned int kNoteKey = FCC("PIHT");
constexpr unsigned int kBackgroundKey = FCC("BKCL");
constexpr unsigned int kLayoutKey = FCC("POST");
constexpr unsigned int kWhite = 0xFFFFFF;

}  // namespace

void C3DPoi::Save(CCustomData& bag, bool clear) const {
  if (clear) bag.RemoveAll();
  bag.SetUInt(kVersionKey, kRecordVersion);
  SetBagTriple(bag, kPositionKey, position);
  SetBagTriple(bag, kBoxKey, box);
  bag.SetULongInt(kNodeKey, target);
  bag.SetString(kTitleKey, title);
  bag.SetString(kNoteKey, note);
  bag.SetUInt(kBackgroundKey, unsigned(background.r) + 256u * background.g + 65536u * background.b);
  bag.SetUInt(kLayoutKey, unsigned(layout));
}

bool C3DPoi::Load(const CCustomData& bag) {
  unsigned int version = kRecordVersion;
  bag.GetUInt(kVersionKey, version, kRecordVersion);
  if (version != kRecordVersion) return false;
  GetBagTriple(bag, kPositionKey, position);
  GetBagTriple(bag, kBoxKey, box);
  bag.GetULongInt(kNodeKey, target, 0);
  bag.GetString(kTitleKey, title);
  bag.GetString(kNoteKey, note);
  unsigned int colour = kWhite;
  bag.GetUInt(kBackgroundKey, colour, kWhite);
  background = CRGBColor((unsigned char)(colour & 0xFF), (unsigned char)((colour >> 8) & 0xFF),
                         (unsigned char)((colour >> 16) & 0xFF));
  unsigned int value = kDefaultLayout;
  bag.GetUInt(kLayoutKey, value, kDefaultLayout);
  if (value <= kLastLayout) layout = POI_LAYOUT(value);
  return true;
}
