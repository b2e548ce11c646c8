/*
 * Routes the smoothing preference calls through one atomic pointer to a table of four functions.
 * The table is at first kStandIn, whose functions read and write the two atomics here.
 */
#include "3dqorl/scene/smooth_preferences.h"

#include <atomic>

#include "3dqorl/scene/scene.h"

namespace {

std::atomic<float> g_angle{C3DScene::kDefaultSmoothAngle};
std::atomic<unsigned int> g_mode{C3DScene::kDefaultSmoothMode};

float StandInAngle() { return g_angle.load(); }
void StandInSetAngle(float radians) { g_angle.store(radians); }
unsigned int StandInMode() { return g_mode.load(); }
void StandInSetMode(unsigned int mode) { g_mode.store(mode); }

constexpr C3DSmoothPreferences kStandIn{&StandInAngle, &StandInSetAngle, &StandInMode, &StandInSetMode};

std::atomic<const C3DSmoothPreferences*> g_accessors{&kStandIn};

}  // namespace

void Set3DSmoothPreferences(const C3DSmoothPreferences* accessors) {
  g_accessors.store(accessors != nullptr ? accessors : &kStandIn);
}

// The table is looked up on each call, so a newly installed one takes effect at once. Values set
// through the previous table are not carried over.
float Get3DPreferencesSmoothAngle() { return g_accessors.load()->getAngle(); }
void Set3DPreferencesSmoothAngle(float radians) { g_accessors.load()->setAngle(radians); }
unsigned int Get3DPreferencesSmoothMode() { return g_accessors.load()->getMode(); }
void Set3DPreferencesSmoothMode(unsigned int mode) { g_accessors.load()->setMode(mode); }
