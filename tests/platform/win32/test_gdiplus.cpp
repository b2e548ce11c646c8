/*
 * Checks how GDI+ is started and shut down, by the status codes and by two counters of active
 * startups and hooks. Each successful startup gives a token that must go to GdiplusShutdown.
 */
#include <gtest/gtest.h>

#include "platform/win32/gdiplus.h"

using namespace Gdiplus;

TEST(Gdiplus, StartupHandsOutTokensAndTheHookPair) {
  // The count belongs to the whole process, so the test compares with its value at the start and
  // not with 0.
  const int startups = GdiplusActiveStartups();
  GdiplusStartupInput input;
  input.SuppressBackgroundThread = TRUE;
  GdiplusStartupOutput output;
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
  EXPECT_NE(token, 0u);
  ASSERT_NE(output.NotificationHook, nullptr);
  ULONG_PTR hook = 0;
  EXPECT_EQ(output.NotificationHook(&hook), Ok);
  EXPECT_EQ(GdiplusActiveHooks(), 1);
  output.NotificationUnhook(hook);
  EXPECT_EQ(GdiplusActiveHooks(), 0);
  EXPECT_EQ(GdiplusActiveStartups(), startups + 1);
  GdiplusShutdown(token);
  GdiplusShutdown(token);  // a second shutdown of one token does nothing
  EXPECT_EQ(GdiplusActiveStartups(), startups);
}

TEST(Gdiplus, RefusesWhatItCannotServe) {
  GdiplusStartupInput input;
  ULONG_PTR token = 0;
  input.GdiplusVersion = 2;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  input.GdiplusVersion = 1;
  input.SuppressBackgroundThread = TRUE;
  // Without the background thread the caller must run the hooks itself, so a null output is
  // refused.
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);
  input.SuppressBackgroundThread = FALSE;
  GdiplusStartupOutput output;
  ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
  EXPECT_EQ(output.NotificationHook, nullptr);
  GdiplusShutdown(token);
}
