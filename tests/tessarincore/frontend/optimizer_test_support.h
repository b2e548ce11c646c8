// What the optimizer window's tests share: a real click of the display's
// pointer on a control, the slider of the ratio bar dropped at a tenth of
// its range, and the faces of a scene.
#pragma once

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "tessarincore/frontend/tessor_validate.h"
#include "tessarincore/resources/tessor_dialogs.h"

namespace optwintest {

inline bool ClickOn(HWND top, HWND control) {
  RECT frame, r;
  ::GetWindowRect(top, &frame);
  ::GetWindowRect(control, &r);
  return SendDisplayClick(top, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top);
}

inline void DropSliderAtTenth(CTessorValidate& bar) {
  HWND slider = ::GetDlgItem(bar.m_hWnd, IDC_RATIO_SLIDER);
  const int low = int(::SendMessageW(slider, TBM_GETRANGEMIN, 0, 0));
  const int high = int(::SendMessageW(slider, TBM_GETRANGEMAX, 0, 0));
  const int position = low + (high - low) / 10;
  ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
  ::SendMessageW(bar.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(slider));
}

// The faces of every geometric object of a scene.
inline unsigned long long FacesOf(C3DScene& scene) {
  unsigned long long n = 0;
  C3DNodePos pos = scene.GetFirstNode(nullptr, 0, nullptr);
  C3DGeomObject* object = nullptr;
  while (scene.GetNextNode(object, pos) != nullptr)
    if (object != nullptr && object->GetFaceList() != nullptr) n += object->GetFaceList()->GetSize();
  return n;
}

}  // namespace optwintest
