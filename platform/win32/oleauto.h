// Automation strings (BSTR): length-prefixed wide strings owned by the
// system allocator. They live in memory only and cross no file or process
// boundary here, so a BSTR holds wchar_t like every other in-memory wide
// text; stored forms go through the UTF-16 conversion of the string layer.
#pragma once

#include <cstdint>

#include "platform/win32/windows_types.h"

using OLECHAR = wchar_t;
using BSTR = wchar_t*;

// A new BSTR holding the text of p up to its NUL; null for a null p.
BSTR SysAllocString(const OLECHAR* p);
// A new BSTR of n characters copied from p (left zeroed when p is null).
BSTR SysAllocStringLen(const OLECHAR* p, UINT n);
// Releases a BSTR; null is accepted.
void SysFreeString(BSTR s);
// The character count of a BSTR (0 for null).
UINT SysStringLen(BSTR s);
