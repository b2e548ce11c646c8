// Text units at the platform boundary: the stand-ins keep wide text as
// wchar_t (whole code points) in memory, write UTF-16LE where a stored form
// holds wide text, and exchange UTF-8 with the host (environment, file
// names). The libraries convert through their string layer; these serve
// the platform layer, which lies below it.
//
// UTF-16: characters beyond U+FFFF take a surrogate pair; lone surrogates
// pass through unchanged both ways, so any unit sequence round-trips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32_text {

std::u16string ToUtf16(const wchar_t* text, size_t length);
std::wstring FromUtf16(const char16_t* units, size_t count);

// UTF-8 of text; a value that is no character (a surrogate, beyond
// U+10FFFF) becomes U+FFFD.
std::string ToUtf8(const wchar_t* text, size_t length);
std::string ToUtf8(const std::wstring& text);
// The UTF-8 form of one value into out (at least 4 bytes), U+FFFD for a
// value that is no character; returns the bytes written.
int EncodeUtf8(uint32_t c, char* out);
// Strict decoding: false for a malformed, overlong or surrogate sequence.
bool FromUtf8(const char* bytes, size_t size, std::wstring& text);
// Lenient decoding for text from outside (window titles, the clipboard,
// HTTP headers): each byte that starts no well-formed sequence of a
// character becomes U+FFFD and decoding goes on with the next byte.
std::wstring FromUtf8Lenient(const char* bytes, size_t size);

}  // namespace win32_text
