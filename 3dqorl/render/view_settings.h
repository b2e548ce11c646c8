// GlViewSettings: the settings record of a 3D view (camera, view-flag word,
// view direction, brightness, colours, section planes), the names of the
// view-flag bits, the change mask a caller marks for C3DView::
// SetViewSettings, and the section plane C3DPlaneSection with its form in
// a property bag.
#pragma once

#include "3dqorl/geometry/point_types.h"
#include "3dqorl/render/camera_manager.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xarray.h"

// Render modes: bits 0 to 3 of the view-flag word.
enum GlViewMode : unsigned int {
  GLVIEWMODE_WIREFRAME = 0x1,
  GLVIEWMODE_SOLID = 0x2,
  GLVIEWMODE_NORMALMAP = 0x4,
  GLVIEWMODE_MATCAP = 0x8,
};

// The view-flag word. Bits not named here are kept as read and written.
enum : unsigned long long {
  GLVIEW_MODE_MASK = 0xF,
  GLVIEW_TRANSPARENCY = 1ull << 12,
  GLVIEW_GHOST_HIDDEN = 1ull << 15,
  GLVIEW_CULL_BACKFACES = 1ull << 16,
  GLVIEW_TEXTURE = 1ull << 17,
  GLVIEW_SPEC_NORMALS = 1ull << 18,
  GLVIEW_VERTEX_COLORS = 1ull << 19,
  GLVIEW_GOURAUD = 1ull << 20,
  GLVIEW_WIRE_OVERLAY = 1ull << 21,
  GLVIEW_FACE_NUMBERS = 1ull << 22,
  GLVIEW_POINT_NUMBERS = 1ull << 23,
  GLVIEW_SELECTION_NORMALS = 1ull << 24,
  GLVIEW_SELECTION_BBOX = 1ull << 25,
  GLVIEW_ORBIT_GIZMO = 1ull << 26,
  GLVIEW_SELECTION_AXES = 1ull << 27,
  GLVIEW_SECTION = 1ull << 28,
  GLVIEW_SHADOW = 1ull << 29,
  GLVIEW_MIRROR = 1ull << 30,
  GLVIEW_POSTFX = 1ull << 31,
  GLVIEW_NORMAL_MAP = 1ull << 32,
  GLVIEW_CAMERAS = 1ull << 42,
  GLVIEW_LIGHTS = 1ull << 43,
  GLVIEW_LOWRES_TEXTURES = 1ull << 44,
  GLVIEW_PERSPECTIVE_CORRECTION = 1ull << 45,
  GLVIEW_LINEAR_TEXTURES = 1ull << 46,
  GLVIEW_SINGLE_LIGHT = 1ull << 48,
  GLVIEW_DEFERRED_UPDATE = 1ull << 52,
  GLVIEW_UPDATES_SUSPENDED = 1ull << 53,
  GLVIEW_DEPTH_ONLY = 1ull << 54,
  GLVIEW_NO_CLEAR = 1ull << 55,
  GLVIEW_CULLING_ON = 1ull << 56,
  GLVIEW_CULL_RESTORE = 1ull << 57,
  // Solid mode with bits 12, 17 to 20, 25, 32 and 44 to 46.
  GLVIEW_DEFAULT_FLAGS = 0x7001021E1002ull,
};

// The overlays the section display suspends into the view's extra-mode
// word: face and point numbers, selection normals, orbit gizmo, cameras
// and lights.
constexpr unsigned long long GetViewFlagsSuspendMask() { return 0xC0005C00000ull; }

// A section plane: three rotation angles (degrees) and a position.
class C3DPlaneSection {
 public:
  C3DTVector<float> angles;
  C3DTPoint<float> position;

  using Array = CXArray<C3DPlaneSection, const C3DPlaneSection&>;

  // The planes under 'SECT' (items under the keys 0, 1, ... up to the
  // first missing one; an item counts when 'ANGL' and 'POS ' both hold
  // 12 bytes), a new array the caller owns; none without a plane.
  static Array* Load(const CCustomData& bag);
  // Writes the planes under 'SECT' and returns true; without planes removes
  // 'SECT' and returns false.
  static bool Save(const Array* planes, CCustomData& bag);
};

class GlViewSettings {
 public:
  enum GLVIEWSETTINGS_FLAGS : unsigned int { GLVS_INITIAL_CAMERA = 0x1 };
  // The change mask; bits from 0x10000 up are also update flags.
  enum : unsigned int {
    GLVS_APPLY_CAMERA = 0x1,
    GLVS_APPLY_CAMERA_NODE = 0x2,
    GLVS_APPLY_FLAGS = 0x4,
    GLVS_APPLY_DIRECTION = 0x8,
    GLVS_APPLY_SECTIONS = 0x10,
    GLVS_APPLY_BACKGROUND = 0x20,
    GLVS_APPLY_WIRE_COLOR = 0x40,
    GLVS_APPLY_SELECTION_COLOR = 0x80,
    GLVS_APPLY_LIGHT_COLOR = 0x100,
    GLVS_APPLY_EXCLUDED_KINDS = 0x200,
    GLVS_APPLY_ORBIT_AXIS = 0x400,
    GLVS_APPLY_UPDATE = 0x10000,
  };
  using _RVIEW_FLAG = C3DCameraManager::_RVIEW_FLAG;

  GlViewSettings() { Init(); }
  GlViewSettings(const GlViewSettings& o);
  GlViewSettings& operator=(const GlViewSettings& o);
  virtual ~GlViewSettings();

  // Resets every field but the camera and the colours; the section array
  // is dropped without being deleted.
  void Init();
  C4x4TMatrix<float> GetViewMatrix() { return camera.GetViewMatrix(); }
  void GetViewMatrix(C4x4TMatrix<float>& m) const { m = camera.GetViewMatrix(); }
  bool IsFlagsSet(GLVIEWSETTINGS_FLAGS f) const { return (settingsFlags & f) != 0; }

  unsigned int settingsFlags = 0;
  unsigned int changeMask = 0;
  float aspectRatio = 1.0f;
  float sceneSize = 1.0f;
  float safeNear = 0.0f;
  float safeFar = 1.0f;
  C3DPlaneSection::Array* sections = nullptr;
  C3DCameraManager camera;
  long long cameraNode = -1;
  unsigned int excludedKinds = 0;
  unsigned long long viewFlags = GLVIEW_DEFAULT_FLAGS;
  _RVIEW_FLAG direction = C3DCameraManager::RVIEW_FRONT;
  float brightness = 1.0f;
  CRGBColor background{128, 128, 128};
  CRGBColor wireframe;
  CRGBColor selection;
  CRGBColor light{192, 192, 192};

 private:
  void CopyFields(const GlViewSettings& o);
};

// Converts a view-flag word stored by an older profile version: 6 as it is,
// above 6 none (0), below 5 the default; version 5 maps its old bits.
unsigned long long GlViewModeFlagsBackwardCompatibility(unsigned int version, unsigned long long old);
