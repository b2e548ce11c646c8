// Animation clips: what the writer makes reads back frame for frame, and
// bytes that are no uncompressed clip, or that run past their end, are
// refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/animation_clip.h"

namespace {

// Writes a small clip to bytes and reads it back, then feeds the reader bytes that are empty, cut
// short or patched in one place. Both tests start from the same two 3 by 2 frames; the six pixels
// of the first all differ, so a flipped row or column would show in the comparison.
AnimationClip TwoFrames() {
  AnimationClip clip;
  clip.width = 3, clip.height = 2, clip.frameMicroseconds = 50000;
  clip.frames = {{0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x000001},
                 {0xFFFFFF, 0, 0, 0, 0, 0x123456}};
  return clip;
}

// Overwrites four bytes in place, lowest first as RIFF stores numbers, so 5000 (0x1388) becomes 88
// 13 00 00. The string must already reach at + 4.
void SetDword(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

TEST(AnimationClip, WrittenClipsReadBackFrameForFrame) {
  const std::string bytes = WriteAnimationClip(TwoFrames());
  AnimationClip read;
  ASSERT_TRUE(ReadAnimationClip(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  EXPECT_EQ(read.frameMicroseconds, 50000u);
  EXPECT_EQ(read.frames, TwoFrames().frames);
}

TEST(AnimationClip, BytesThatAreNoPlayableClipAreRefused) {
  const std::string good = WriteAnimationClip(TwoFrames());
  const size_t strf = good.find("strf");
  ASSERT_NE(strf, std::string::npos);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string compressed = good, wide = good, paletted = good, longChunk = good;
  // The bitmap header starts 8 bytes after the tag, past the tag and the chunk's size. Within it
  // the width is at 4, the bit count at 14 and the compression at 16.
  SetDword(compressed, strf + 8 + 16, 1);  // run-length coded
  SetDword(wide, strf + 8 + 4, 5000);
  paletted[strf + 8 + 14] = 8;
  SetDword(longChunk, good.find("00db") + 4, 0x7FFFFFFF);
  const Case cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + good.substr(4)},
      {"cut short", good.substr(0, good.size() - 5)},
      {"compressed frames", compressed},
      {"too wide", wide},
      {"8 bits", paletted},
      {"a chunk past the end", longChunk},
  };
  for (const Case& c : cases) {
    // Starts with frames in it, so that the check below proves a refusal clears them.
    AnimationClip clip = TwoFrames();
    EXPECT_FALSE(ReadAnimationClip(c.bytes.data(), c.bytes.size(), &clip)) << c.what;
    EXPECT_TRUE(clip.frames.empty()) << c.what;
  }
}

}  // namespace
