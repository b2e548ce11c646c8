// Dialog templates that parts of the framework keep in their own sources,
// registered beside the library's other resources.
#pragma once

#include "platform/win32/resources.h"

// Registers the template of a dialog in English and French under the
// library's resource module, once per id (both templates must outlive the
// process); answers the module.
HINSTANCE AddFrameworkDialog(UINT id, const DialogTemplate& english, const DialogTemplate& french);
