// The string layer's formatter and scanner, with the conversions of the
// Windows C run time whatever the host C library does. Internal to the
// string layer: callers use CXTString::Format, AppendFormat and ScanS.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "qorltools/runtime/xstring.h"

namespace qorl_detail {

// Formats into out (replacing its text). False for an invalid format, with
// out left as it was.
bool FormatInto(CXTString<char>& out, const char* format, va_list args);
bool FormatInto(CXTString<wchar_t>& out, const wchar_t* format, va_list args);

// Reads n characters of text by format; a size (unsigned) follows each %s,
// %c and %[ target. Returns the number of fields assigned, or -1 when the
// text ends before the first conversion.
int ScanText(const char* text, int64_t n, const char* format, va_list args);
int ScanText(const wchar_t* text, int64_t n, const wchar_t* format, va_list args);

}  // namespace qorl_detail
