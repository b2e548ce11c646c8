// The version of the operating system the process runs on, as a code that
// callers compare against and a display name.
//
// The codes are those of the Windows versions: 1 to 7 the Windows 95 family,
// 101 to 112 the NT family (103 and above Windows 2000 or later, 106 and
// above Vista or later, 112 Windows 10 and later), 201 Windows CE, 0 not
// known. On Linux the code is the one of the Windows version contemporary
// with the running kernel (a kernel of 4.0 or later gives 112), and the name
// is the distribution's with the kernel release, as
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
#pragma once

#include "qorltools/runtime/xstring.h"

// Stores the code in *code and, when name is not null, the name in *name;
// returns 1. Worked out once per process and kept; a code of 0 (not known)
// is worked out again at the next call.
int GetWinVer(int* code, CXTString<wchar_t>* name);
