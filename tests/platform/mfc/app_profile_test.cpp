/*
 * Stores numbers, strings and binary blocks through an application profile and reads them back,
 * also through a second object with the same key and name. Each test gets a configuration folder
 * of its own, set through XDG_CONFIG_HOME before the profile is given its key.
 */
#include "platform/mfc/app_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/user_types.h"

namespace {

class AppProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's name into this array, so it cannot be a pointer to a literal.
    char pattern[] = "/tmp/app_profile_XXXXXX";
    folder_ = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    profile_.SetRegistryKey(L"Kelvane");
    profile_.SetProfileName(L"Tessarin");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
  CWinAppProfile profile_;
};

TEST_F(AppProfile, IntegersStringsAndBinariesRoundTrip) {
  EXPECT_EQ(profile_.GetProfileInt(L"Settings", L"Level", 7), 7u);
  EXPECT_TRUE(profile_.WriteProfileInt(L"Settings", L"Level", -3));
  // The value comes back unsigned, so the cast is needed to see -3 again.
  EXPECT_EQ(int(profile_.GetProfileInt(L"settings", L"LEVEL", 7)), -3);  // names compare without case
  EXPECT_TRUE(profile_.WriteProfileString(L"Settings", L"Last", L"C:\\maps\\wood.jpg"));
  EXPECT_EQ(profile_.GetProfileString(L"Settings", L"Last", L""), L"C:\\maps\\wood.jpg");
  EXPECT_EQ(profile_.GetProfileString(L"Settings", L"Level", L"dflt"), L"dflt");  // a number is no string
  WINDOWPLACEMENT wp{sizeof(wp), 0, 1, {-1, -1}, {-1, -1}, {10, 20, 300, 400}};
  EXPECT_TRUE(profile_.WriteProfileBinary(L"Frame", L"Placement", reinterpret_cast<const BYTE*>(&wp), sizeof wp));
  BYTE* data = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(profile_.GetProfileBinary(L"Frame", L"Placement", &data, &bytes));
  // Three 4-byte fields, two points of 8 bytes and a rectangle of 16 make 44.
  ASSERT_EQ(bytes, 44u);
  EXPECT_EQ(std::memcmp(data, &wp, 44), 0);
  // The block was allocated for the caller, who has to free it with delete[].
  delete[] data;
  EXPECT_FALSE(profile_.GetProfileBinary(L"Frame", L"Missing", &data, &bytes));
  // A failed read must reset the pointer, which still holds the freed address.
  EXPECT_EQ(data, nullptr);
  // A null value deletes the entry; a null entry name, as used below, deletes the whole section.
  EXPECT_TRUE(profile_.WriteProfileString(L"Settings", L"Last", nullptr));
  EXPECT_EQ(profile_.GetProfileString(L"Settings", L"Last", L"gone"), L"gone");
  EXPECT_TRUE(profile_.WriteProfileString(L"Frame", nullptr, nullptr));
  EXPECT_FALSE(profile_.GetProfileBinary(L"Frame", L"Placement", &data, &bytes));
  // Another profile object over the same key sees what was stored.
  CWinAppProfile other;
  other.SetRegistryKey(L"Kelvane");
  other.SetProfileName(L"Tessarin");
  EXPECT_EQ(int(other.GetProfileInt(L"Settings", L"Level", 0)), -3);
}

TEST_F(AppProfile, WithoutARegistryKeyNothingIsStored) {
  CWinAppProfile bare;
  bare.SetProfileName(L"Tessarin");
  EXPECT_FALSE(bare.WriteProfileInt(L"Settings", L"Level", 1));
  // The default comes back, so the refused write left nothing behind.
  EXPECT_EQ(bare.GetProfileInt(L"Settings", L"Level", 5), 5u);
}

}  // namespace
