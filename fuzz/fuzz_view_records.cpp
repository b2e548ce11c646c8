// Reads arbitrary bytes as the chunk buffer of a camera object's bag and
// loads the view camera and point-of-interest records from it, directly and
// as the nested records a point of interest's camera carries; then the
// camera's and a light's parameters and icons. A malformed input may be
// refused, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/render/camera_manager.h"
#include "3dqorl/viewer3d/poi.h"
#include "fuzz_support.h"
#include "qorltools/files/custom_data.h"

namespace {

fuzz::Bytes Buffer(const CCustomData& bag) {
  unsigned int size = 0;
  const auto* p = static_cast<const unsigned char*>(bag.GetData(size));
  return p != nullptr ? fuzz::Bytes(p, p + size) : fuzz::Bytes();
}

// A camera object's bag with both records and every parameter.
fuzz::Bytes Seed() {
  CCustomData bag;
  C3DCustomDataHelper helper(bag);
  C3DCameraManager view;
  view.SetFov(60);
  helper.SetCameraMgr(view);
  C3DPoi poi;
  poi.SetTitle(CXTString<wchar_t>(L"title"));
  poi.SetNote(CXTString<wchar_t>(L"note"));
  helper.SetPoi(poi);
  bag.SetDouble(C3DCamera::kFovKey, 1.0);
  bag.SetInt(C3DCamera::kProjectionKey, 1);
  bag.SetULongInt(C3DCamera::kTargetKey, 5);
  bag.SetInt(C3DLight::kKindKey, 2);
  const unsigned char colour[4] = {1, 2, 3, 4};
  bag.SetBinary(C3DLight::kColorKey, colour, 4);
  return Buffer(bag);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] { return std::vector<std::pair<std::string, fuzz::Bytes>>{{"camera_bag", Seed()}}; });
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
  C3DCameraManager view;
  C3DPoi poi;
  view.Load(bag);
  poi.Load(bag);

  C3DCamera* camera = new C3DCamera(OBJECT_KIND_POI);
  camera->GetCustomData() = bag;
  C3DCustomDataHelper helper(camera);
  helper.GetCameraMgr(view);
  helper.GetPoi(poi);
  camera->GetChecksum(0);
  camera->HasTarget();
  camera->GetFinalObject(false);
  DeleteMe(camera);

  C3DLight* light = new C3DLight;
  light->GetCustomData() = bag;
  light->GetColor();
  light->GetFinalObject(false);
  DeleteMe(light);
  XDeleteThreadException();
  return 0;
}
