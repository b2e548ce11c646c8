// C3DSectionPlaneEdit: what the section-plane commands do to a view, apart
// from the command machinery: while editing, the OpenGL 3 renderer's
// overlay slot (13) holds a section layer and the view holds exactly the
// edited plane; a left drag turns the plane about the camera's viewing
// direction and right axis, a middle drag moves it in the view plane; the
// section display switch flips the view's section flag unless an edit is
// open. The commands call it from their open, close, mouse and apply
// handlers.
#pragma once

#include "3dqorl/geometry/matrix.h"
#include "3dqorl/render/view_settings.h"
#include "platform/win32/geometry.h"

class C3DView;

class C3DSectionPlaneEdit {
 public:
  // Click kinds of a drag.
  enum : unsigned int { CLICK_LEFT = 0x20000, CLICK_MIDDLE = 0x40000 };
  // Results as the commands give them.
  enum : int { RESULT_OK = 0, RESULT_REFUSED = 3, RESULT_NOTHING = 4 };

  explicit C3DSectionPlaneEdit(C3DView* view) : m_view(view) {}

  // Both commands work only with the OpenGL 3 renderer.
  static bool IsEnabled(const C3DView* view);
  // Attaches the section layer, takes the view's first plane (or one
  // through the scene centre with angles (0, 0, 1)), switches the section
  // display on and applies the plane; RESULT_REFUSED with another renderer.
  int Open();
  // Applies the plane once more and detaches the layer; the plane and the
  // section flag stay in the view.
  void Close();
  bool IsOpen() const { return m_open; }
  // One mouse move of a drag of click kind from last to point (window
  // pixels, y down); false when nothing changed.
  bool Drag(unsigned int click, POINT last, POINT point);
  const C3DPlaneSection& GetPlane() const { return m_plane; }

  // Flips the view's section flag and returns RESULT_OK; RESULT_NOTHING,
  // nothing changed, while an edit is open.
  static int ToggleDisplay(C3DView* view, bool editing);

  // The rotation of the angles (degrees: about Y, then X, then Z), in the
  // scene model's matrix form.
  static C4x4TMatrix<float> Rotation(const C3DTVector<float>& degrees);
  // The angles (degrees) of a rotation, scale removed first; near the poles
  // (|m6| > 0.998) the third angle is 0.
  static C3DTVector<float> Angles(const C4x4TMatrix<float>& rotation);

 private:
  void Apply();

  C3DView* m_view;
  C3DPlaneSection m_plane;
  bool m_open = false;
};
