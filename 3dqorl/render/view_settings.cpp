/*
 * Copies and resets a view's settings, stores section planes in a property bag and converts old
 * view-flag words. Copying the settings clones the plane array, while assignment and destruction
 * delete the one held. Load and Save share one layout: a nested bag with one item per plane, each
 * item holding two raw triples of floats that GetFloats and SetFloats move.
 */
#include "3dqorl/render/view_settings.h"

#include <cstring>

namespace {

constexpr unsigned int kSectionsKey = FCC("SECT");
constexpr unsigned int kAnglesKey = FCC("ANGL");
constexpr unsigned int kPositionKey = FCC("POS ");

template <class V>
bool GetFloats(const CCustomData& bag, unsigned int key, V& v) {
  float xyz[3];
  // The exact size is checked first and v is written only after a successful read, so a failed
  // call leaves v as it was.
  if (bag.GetDataSize(key) != sizeof xyz || !bag.GetBinary(key, xyz, sizeof xyz)) return false;
  v.x = xyz[0], v.y = xyz[1], v.z = xyz[2];
  return true;
}

template <class V>
void SetFloats(CCustomData& bag, unsigned int key, const V& v) {
  const float xyz[3] = {v.x, v.y, v.z};
  bag.SetBinary(key, xyz, sizeof xyz);
}

}  // namespace

C3DPlaneSection::Array* C3DPlaneSection::Load(const CCustomData& bag) {
  CCustomData sections;
  if (!bag.GetCustomData(kSectionsKey, sections)) return nullptr;
  Array* planes = new Array;
  CCustomData item;
  for (unsigned int key = 0; sections.GetCustomData(key, item); ++key) {
    C3DPlaneSection plane;
    // An incomplete item is skipped while the key still advances: keys 0 to 2 with a bad item 1
    // give two planes.
    if (GetFloats(item, kAnglesKey, plane.angles) && GetFloats(item, kPositionKey, plane.position)) planes->Add(plane);
  }
  if (planes->GetSize() == 0) {
    delete planes;
    return nullptr;
  }
  return planes;
}

bool C3DPlaneSection::Save(const Array* planes, CCustomData& bag) {
  if (planes == nullptr || planes->GetSize() == 0) {
    bag.RemoveCustom(kSectionsKey);
    return false;
  }
  CCustomData sections;
  for (int i = 0; i < planes->GetSize(); ++i) {
    CCustomData item;
    SetFloats(item, kAnglesKey, (*planes)[i].angles);
    SetFloats(item, kPositionKey, (*planes)[i].position);
    // Keys run from 0 without a gap because Load stops at the first one it does not find.
    sections.SetCustomData(unsigned(i), item);
  }
  bag.SetCustomData(kSectionsKey, sections);
  return true;
}

GlViewSettings::GlViewSettings(const GlViewSettings& o) { CopyFields(o); }

GlViewSettings& GlViewSettings::operator=(const GlViewSettings& o) {
  // Without this test, self-assignment would delete the array that CopyFields is about to clone.
  if (this != &o) {
    delete sections;
    sections = nullptr;
    CopyFields(o);
  }
  return *this;
}

GlViewSettings::~GlViewSettings() { delete sections; }

void GlViewSettings::CopyFields(const GlViewSettings& o) {
  settingsFlags = o.settingsFlags, changeMask = o.changeMask, aspectRatio = o.aspectRatio;
  sceneSize = o.sceneSize, safeNear = o.safeNear, safeFar = o.safeFar;
  // The old pointer is overwritten, not deleted, so a caller that holds an array must release it
  // first.
  sections = o.sections != nullptr ? new C3DPlaneSection::Array(*o.sections) : nullptr;
  camera = o.camera;
  cameraNode = o.cameraNode, excludedKinds = o.excludedKinds, viewFlags = o.viewFlags;
  direction = o.direction, brightness = o.brightness;
  background = o.background, wireframe = o.wireframe, selection = o.selection, light = o.light;
}

void GlViewSettings::Init() {
  direction = C3DCameraManager::RVIEW_FRONT;
  excludedKinds = 0;
  settingsFlags = 0;
  changeMask = 0;
  viewFlags = GLVIEW_DEFAULT_FLAGS;
  sections = nullptr;
  sceneSize = 1.0f;
  safeNear = 0.0f;
  safeFar = 1.0f;
  brightness = 1.0f;
  cameraNode = -1;
}

unsigned long long GlViewModeFlagsBackwardCompatibility(unsigned int version, unsigned long long old) {
  if (version == 6) return old;
  if (version > 6) return 0;
  if (version < 5) return GLVIEW_DEFAULT_FLAGS;
  unsigned long long flags = 0;
  const auto bit = [old](int n) { return (old >> n) & 1; };
  if ((old & 0x7) == 1) {
    flags = GLVIEWMODE_WIREFRAME;
  } else if (bit(1) || bit(2)) {
    // Bit 0 adds wireframe to solid: old 0x3 gives mode 3, while old 0x206 gives mode 2 with
    // Gouraud and texture.
    flags = bit(0) + 2;
    if (bit(2)) flags |= GLVIEW_GOURAUD;
    if (bit(4)) flags |= GLVIEW_TRANSPARENCY;
    if (bit(9)) flags |= GLVIEW_TEXTURE;
    if (bit(10)) flags |= GLVIEW_VERTEX_COLORS;
    if (bit(11)) flags |= GLVIEW_SPEC_NORMALS;
  }
  if (bit(32)) flags |= GLVIEW_SINGLE_LIGHT;
  // Without a mode the default replaces the whole word, including a single-light bit set just
  // above.
  if ((flags & GLVIEW_MODE_MASK) == 0) flags = GLVIEW_DEFAULT_FLAGS;
  return flags;
}
