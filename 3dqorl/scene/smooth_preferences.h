// The smoothing angle and mode of the 3D preferences. The preferences belong
// to the viewer layer above, which installs its accessors; until it does,
// a process-wide pair stands in, starting at a fresh profile's values
// (31 degrees, mode 2). Safe to call from any thread.
#pragma once

struct C3DSmoothPreferences {
  float (*getAngle)();
  void (*setAngle)(float radians);
  unsigned int (*getMode)();
  void (*setMode)(unsigned int mode);
};

// Installs the accessors (they must stay valid); null puts the stand-in
// pair back.
void Set3DSmoothPreferences(const C3DSmoothPreferences* accessors);

float Get3DPreferencesSmoothAngle();
void Set3DPreferencesSmoothAngle(float radians);
unsigned int Get3DPreferencesSmoothMode();
void Set3DPreferencesSmoothMode(unsigned int mode);
