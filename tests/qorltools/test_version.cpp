/*
 * Checks that the version string contains a dot and that FCC puts the first character highest.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/version.h"

TEST(Version, IsDotted) { EXPECT_NE(std::strchr(QorlToolsVersion(), '.'), nullptr); }

TEST(FourCC, MostSignificantByteFirst) {
  static_assert(FCC("CUS5") == 0x43555335u);
  EXPECT_EQ(FCC(" INT"), 0x20494E54u);
}
