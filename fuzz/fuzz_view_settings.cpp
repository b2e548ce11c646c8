// Reads arbitrary bytes as the chunk buffer of a bag holding a view's
// section planes and the default view settings of the 3D preferences (as
// the preferences file and a scene's settings bag keep them), loads both
// and moves the loaded camera. A malformed input may be refused, never read
// out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "3dqorl/render/view_settings.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "fuzz_support.h"
#include "qorltools/files/custom_data.h"

namespace {

fuzz::Bytes Buffer(const CCustomData& bag) {
  unsigned int size = 0;
  const auto* p = static_cast<const unsigned char*>(bag.GetData(size));
  return p != nullptr ? fuzz::Bytes(p, p + size) : fuzz::Bytes();
}

// Two planes and a default entry in each settings bag.
fuzz::Bytes Seed() {
  CCustomData bag;
  C3DPlaneSection::Array planes;
  planes.Add(C3DPlaneSection());
  planes.Add(C3DPlaneSection());
  C3DPlaneSection::Save(&planes, bag);
  GlViewSettings settings;
  C3DPreferences::SetGLViewSettings(bag, settings, 0);
  settings.camera.ResetOrbitAxis(C3DCameraManager::UP_AXIS_Y, true);
  C3DPreferences::SetGLViewSettings(bag, settings, FCC("MAYA"));
  return Buffer(bag);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] { return std::vector<std::pair<std::string, fuzz::Bytes>>{{"view_bag", Seed()}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCustomData bag;
  try {
    bag.SetData(data, unsigned(size));
  } catch (CXException*) {
    XDeleteThreadException();
    return 0;
  }
  delete C3DPlaneSection::Load(bag);
  for (unsigned int fileClass : {0u, unsigned(FCC("MAYA")), unsigned(C3DPreferences::kSpecialClassKey)}) {
    GlViewSettings settings;
    C3DPreferences::HasGLViewSettings(bag, settings, fileClass);
    if (C3DPreferences::GetGLViewSettings(bag, settings, fileClass)) {
      settings.camera.RotateOrbit(0.1f, 0.2f);
      settings.camera.Move(1, 1);
      settings.camera.AlignToView(C3DCameraManager::RVIEW_TOP);
    }
  }
  XDeleteThreadException();
  return 0;
}
