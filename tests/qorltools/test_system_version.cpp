#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "qorltools/runtime/system_version.h"

namespace {

TEST(SystemVersionTest, ReportsKernelAndDistribution) {
  int code = -1;
  CXTString<wchar_t> name;
  EXPECT_EQ(GetWinVer(&code, &name), 1);
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  int major = 0;
  ASSERT_EQ(sscanf(u.release, "%d", &major), 1);
  // A kernel of 4.0 or later stands with the newest code; every kernel is
  // of the NT family, Windows 2000 or later.
  if (major >= 4)
    EXPECT_EQ(code, 112);
  else
    EXPECT_GE(code, 103);
  XCA2W release(u.release, xEncodingUtf8);
  EXPECT_NE(name.Find(static_cast<const wchar_t*>(release)), -1);
  EXPECT_NE(name.Find(L"Linux"), -1);

  // Kept for the process; the name is optional.
  int again = 0;
  EXPECT_EQ(GetWinVer(&again, nullptr), 1);
  EXPECT_EQ(again, code);
}

}  // namespace
