// The cursors of the viewer's navigation and section tools: pictures of
// 32 x 32 pixels with their hot spots, under the resource ids the tools ask
// for.
#pragma once

#include "platform/win32/resources.h"

enum : unsigned int {
  IDC_VIEWER_WHEEL = 9055,
  IDC_VIEWER_PAN = 9139,
  IDC_VIEWER_ORBIT = 9146,
  IDC_VIEWER_HORIZONTAL = 9147,
  IDC_VIEWER_FREE = 9149,
  IDC_VIEWER_VERTICAL = 9150,
  IDC_VIEWER_ROLL = 9152,
};

// The module that holds them (registered at the first call).
HINSTANCE ViewerCursorResources();
// The cursor of one id; null for an id that is none of the above.
HCURSOR LoadViewerCursor(unsigned int id);
