// Four-character codes: 32-bit values whose most significant byte is the
// first character, as the multi-character constant 'CUS5' gives on the
// original compiler.
#pragma once

#include <cstdint>

namespace qorl {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

}  // namespace qorl

// The system's code spells four-character codes as FCC("CUS5").
#define FCC(s) (::qorl::FourCC(s))
