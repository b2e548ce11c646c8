// Conversions between the Unicode encoding forms for callers that hold raw
// code units: UTF-16 units to UTF-32 values, NUL-terminated UTF-8 bytes to
// UTF-16 units. They sit on the string layer's UTF-16 and UTF-8 forms
// (xFromUtf16, xToUtf16, xConvertToWide) and keep every character, those
// beyond U+FFFF included.
#pragma once

// Converts count UTF-16 units; returns the number of UTF-32 values written
// to out, which must hold count values (0 for a count of 0 or a null
// argument). A high surrogate followed by a low one gives one value beyond
// U+FFFF; every other unit, a lone surrogate included, is written unchanged
// and the unit after it is converted on its own. A high surrogate that is
// the last unit is left for the caller's next block and gives nothing.
unsigned long long xUTF16ToUTF32(const unsigned short* units, unsigned long long count, unsigned int* out);

// Converts NUL-terminated UTF-8. Accepted forms: one byte below 0x80, a lead
// byte of a 2-, 3- or 4-byte form (0xC0 to 0xF4) followed by its
// continuation bytes (0x80 to 0xBF); a 4-byte form gives a surrogate pair.
// Any other byte where a character starts, or a missing continuation byte,
// makes the result 0 and nothing is written. Well-formed sequences that name
// no character (over-long forms, encoded surrogates, values beyond
// U+10FFFF) are written as U+FFFD, one unit per byte at most.
//
// With out: writes the units and a terminating 0 and returns the number of
// units written including the terminator. Without out (null): returns the
// number of bytes before the terminator, an upper bound of the units needed
// (the terminator not counted), or 0.
unsigned long long xUTF8ToUTF16(const unsigned char* utf8, unsigned short* out);
