// Helpers shared by the sources of the x primitives; not for other callers.
#pragma once

#include <string>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

// A wide path as the host's UTF-8 name, every '\\' read as '/'. False when
// the text cannot be converted.
bool xHostPath(const wchar_t* path, std::string& host);
// A host name as wide text (byte by byte when it is not UTF-8).
CXTString<wchar_t> xFromHostName(const char* name);

// File handles carry the descriptor plus one, so that descriptor 0 is not
// the null handle.
HANDLE xHandleFromFd(int fd);
int xFdFromHandle(HANDLE handle);

// Records errnoValue as the last error of an operation on host, telling a
// missing file (its folder exists) from a missing path.
void xSetLastErrorForPath(int errnoValue, const std::string& host);
