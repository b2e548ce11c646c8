// Tests of process-wide state (start-up, shut-down, what is loaded once per
// process) run in a fresh process of the test program, which reports through
// its exit code. That process ends by exit, where no destructor of the test
// body and no TearDown runs: cleanup runs there first, so that what its own
// set-up made does not stay behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define EXPECT_IN_CHILD_THEN(body, cleanup)           \
  do {                                                \
    GTEST_FLAG_SET(death_test_style, "threadsafe");   \
    EXPECT_EXIT(                                      \
        {                                             \
          const bool passed = (body);                 \
          cleanup;                                    \
          std::exit(passed ? 0 : 1);                  \
        },                                            \
        testing::ExitedWithCode(0), "");              \
  } while (0)
