/*
 * Passes once the test program links and starts; nothing else is checked.
 */
#include <gtest/gtest.h>
TEST(Geometry3D, LibraryLinks) { SUCCEED(); }
