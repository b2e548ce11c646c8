// Kernel stand-ins: grows as the libraries ask more of the platform.
#include "platform/win32/windows_types.h"
