// Helpers shared by the sources of the x primitives; not for other callers.
#pragma once

#include <string>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

// File handles carry the descriptor plus one, so that descriptor 0 is not
// the null handle.
HANDLE xHandleFromFd(int fd);
int xFdFromHandle(HANDLE handle);

// Records errnoValue as the last error of an operation on host, telling a
// missing file (its folder exists) from a missing path.
void xSetLastErrorForPath(int errnoValue, const std::string& host);
