// The OpenGL text engine on Mesa off screen: fonts and their errors, the
// glyph cache per code point and size, UTF-8 decoding, page packing, the
// quad queue and its indices, and text read back as pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "3dqorl/render/gl_text.h"
#include "gl3_test_support.h"
#include "qorltools/services/app_paths.h"

using namespace gl3test;

namespace {

std::string FontPath() {
  CXTString<wchar_t> path = GetApplicationPath(true);
  path += L"fonts/Montserrat-Bold.ttf";
  return std::string(CXTString<char>(path));
}

class GLText : public GL3Fixture {
 protected:
  void TearDown() override {
    if (context_ != nullptr) {
      CGLActivate active(&View());
      GLTextDelete(context_);
    }
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  // A context of pages of the given size with the font; false without GL.
  bool Open(int page, int w = 64, int h = 32) {
    if (MakeView(w, h) == nullptr) return false;
    CGLActivate active(&View());
    context_ = GLTextCreate(page, page);
    if (context_ == nullptr) return false;
    font_ = GLTextAddFontFile(context_, FontPath().c_str());
    return font_ > 0;
  }
  // Pixels of window coordinates, bottom row first, grey levels.
  std::vector<int> Grey(int w, int h) {
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> grey(size_t(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = rgba[i * 4];
    return grey;
  }
  // Window pixels as the projection of the engine.
  void PixelProjection(int w, int h) {
    const glmatrix::Mat m = glmatrix::Ortho(0, w, 0, h, 0, 1);
    GLTextSetMatrix(context_, m.data());
  }

  GLTextContext* context_ = nullptr;
  int font_ = -1;
};

TEST(GLTextFree, NullContextsAndIndexOrder) {
  EXPECT_EQ(GLTextAddFontFile(nullptr, "x"), GLTEXT_NO_SUCH);
  EXPECT_EQ(GLTextAddBitmapFont(nullptr, 1, -1, 0), GLTEXT_NO_SUCH);
  EXPECT_EQ(GLTextMeasure(nullptr, 1, 20, "abc", nullptr, nullptr, nullptr, nullptr), 0.0f);
  GLTextDraw(nullptr, 1, 20, 0, 0, 0, "abc", nullptr);
  GLTextBeginDraw(nullptr, 1, 1, 1, 1);
  GLTextEndDraw(nullptr);
  GLTextDelete(nullptr);
  unsigned int six[6];
  GLTextSlotIndices(10, six);
  const unsigned int expected[6] = {10, 11, 13, 11, 12, 13};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(six[k], expected[k]);
}

TEST(GLTextFree, UTF8StopsAtTheFirstInvalidByte) {
  struct Case {
    const char* text;
    std::vector<uint32_t> decoded;
  } cases[] = {
      {"ab", {'a', 'b'}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", {0xE9, 0x20AC, 0x1D11E}},
      {"ab\xFF" "cd", {'a', 'b'}},
      {"a\xC0\x80z", {'a'}},          // an overlong form
      {"a\xED\xA0\x80z", {'a'}},      // a surrogate
      {"\x80z", {}},                  // a lone continuation byte
      {"a\xE2\x82", {'a'}},           // cut short
      {"a\xF4\x90\x80\x80z", {'a'}},  // beyond U+10FFFF
  };
  for (const Case& c : cases) {
    uint32_t out[8] = {};
    const int n = GLTextDecodeUTF8(c.text, out, 8);
    ASSERT_EQ(n, int(c.decoded.size())) << c.text;
    for (int k = 0; k < n; ++k) EXPECT_EQ(out[k], c.decoded[size_t(k)]) << c.text;
  }
}

TEST_F(GLText, FontErrorsAndVerticalMetrics) {
  if (!Open(512)) GTEST_SKIP() << "no OpenGL 3 off screen or no font";
  CGLActivate active(&View());
  EXPECT_EQ(GLTextAddFontFile(context_, (dir_ / "missing.ttf").c_str()), GLTEXT_CANNOT_OPEN);
  const fs::path junk = dir_ / "junk.ttf";
  std::ofstream(junk) << "this is no font at all, only some text";
  EXPECT_EQ(GLTextAddFontFile(context_, junk.c_str()), GLTEXT_NOT_A_FONT);
  // Ids count up for the process and are never given twice.
  const int second = GLTextAddFontFile(context_, FontPath().c_str());
  EXPECT_GT(second, font_);
  // A missing font draws nothing and measures nothing.
  EXPECT_EQ(GLTextMeasure(context_, 9999, 20, "abc", nullptr, nullptr, nullptr, nullptr), 0.0f);
  GLTextDraw(context_, 9999, 20, 0, 0, 0, "abc", nullptr);
  EXPECT_EQ(GLTextGetStats(context_, 9999).queuedVertices, 0);
  // Ascender and descender are fractions of the ascent-descent range.
  float a = 0, d = 0, l = 0;
  GLTextVerticalMetrics(context_, font_, 30, &a, &d, &l);
  EXPECT_NEAR(a - d, 30.0f, 1e-4);
  EXPECT_GT(a, 0.0f);
  EXPECT_LT(d, 0.0f);
  EXPECT_GE(l, 30.0f - 1e-4);
  const int bitmap = GLTextAddBitmapFont(context_, 12, -4, 2);
  GLTextVerticalMetrics(context_, bitmap, 16, &a, &d, &l);
  EXPECT_FLOAT_EQ(a, 12.0f);
  EXPECT_FLOAT_EQ(d, -4.0f);
  EXPECT_FLOAT_EQ(l, 18.0f);
}

TEST_F(GLText, GlyphsAreCachedPerCodePointAndSize) {
  if (!Open(512)) GTEST_SKIP() << "no OpenGL 3 off screen or no font";
  CGLActivate active(&View());
  GLTextBeginDraw(context_, 1, 1, 1, 1);
  float pen = 0;
  GLTextDraw(context_, font_, 20, 0, 0, 0, "AA", &pen);
  EXPECT_EQ(GLTextGetStats(context_, font_).glyphs, 1);
  EXPECT_GT(pen, 0.0f);
  GLTextDraw(context_, font_, 24, 0, 0, 0, "A", nullptr);
  EXPECT_EQ(GLTextGetStats(context_, font_).glyphs, 2);
  // Five vertices a glyph slot, all on the one page.
  EXPECT_EQ(GLTextGetStats(context_, font_).queuedVertices, 15);
  const float advance = GLTextMeasure(context_, font_, 20, "AA", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(advance, std::floor(pen));
  EXPECT_EQ(GLTextGetStats(context_, font_).glyphs, 2);
  // An invalid byte ends the text.
  GLTextDraw(context_, font_, 20, 0, 0, 0, "A\xFF" "A", nullptr);
  EXPECT_EQ(GLTextGetStats(context_, font_).queuedVertices, 20);
  const int draws = GLTextGetStats(context_, font_).draws;
  GLTextEndDraw(context_);
  EXPECT_EQ(GLTextGetStats(context_, font_).queuedVertices, 0);
  EXPECT_EQ(GLTextGetStats(context_, font_).draws, draws + 1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLText, AFullPageOpensASecondOne) {
  if (!Open(64)) GTEST_SKIP() << "no OpenGL 3 off screen or no font";
  CGLActivate active(&View());
  EXPECT_EQ(GLTextGetStats(context_, font_).pages, 1);
  GLTextBeginDraw(context_, 1, 1, 1, 1);
  GLTextDraw(context_, font_, 20, 0, 0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", nullptr);
  const GLTextStats filled = GLTextGetStats(context_, font_);
  EXPECT_GE(filled.pages, 2);
  EXPECT_EQ(filled.glyphs, 26);
  // A glyph as large as a page has no place: it is skipped, the rest drawn.
  GLTextDraw(context_, font_, 200, 0, 0, 0, "W", nullptr);
  EXPECT_EQ(GLTextGetStats(context_, font_).glyphs, 26);
  const int draws = filled.draws;
  GLTextEndDraw(context_);
  // One draw per page that had glyphs queued.
  EXPECT_EQ(GLTextGetStats(context_, font_).draws, draws + filled.pages);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLText, TextShowsInItsColourWithinItsBounds) {
  if (!Open(512, 64, 32)) GTEST_SKIP() << "no OpenGL 3 off screen or no font";
  CGLActivate active(&View());
  glViewport(0, 0, 64, 32);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  PixelProjection(64, 32);
  float lo[2], hi[2];
  GLTextMeasure(context_, font_, 24, "H", &lo[0], &lo[1], &hi[0], &hi[1]);
  GLTextBeginDraw(context_, 1, 1, 1, 1);
  GLTextDraw(context_, font_, 24, 10, 6, 0, "H", nullptr);
  GLTextEndDraw(context_);
  const std::vector<int> grey = Grey(64, 32);
  int inside = 0, outside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // The quad spans pen + (min, max), y going up from the baseline.
      const bool in = x >= 10 + lo[0] - 1 && x <= 10 + hi[0] + 1 && y >= 6 + lo[1] - 1 && y <= 6 + hi[1] + 1;
      if (grey[size_t(y) * 64 + x] > 128) (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  glDisable(GL_BLEND);
}

TEST_F(GLText, DepthIsZeroOrJustBeforeTheGivenDepth) {
  if (!Open(512, 64, 32)) GTEST_SKIP() << "no OpenGL 3 off screen or no font";
  CGLActivate active(&View());
  glViewport(0, 0, 64, 32);
  PixelProjection(64, 32);
  struct Case {
    float z;
    bool shown;
  } cases[] = {{0.0f, true}, {0.3f, true}, {0.8f, false}, {0.505f, true}};
  for (const Case& c : cases) {
    // The depth buffer at 0.5: the text passes the depth test when in front.
    glClearColor(0, 0, 0, 1);
    glClearDepth(0.5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    GLTextBeginDraw(context_, 1, 1, 1, 1);
    GLTextDraw(context_, font_, 24, 10, 6, c.z, "H", nullptr);
    GLTextEndDraw(context_);
    const std::vector<int> grey = Grey(64, 32);
    int lit = 0;
    for (int v : grey) lit += v > 128;
    EXPECT_EQ(lit > 0, c.shown) << c.z;
  }
  glClearDepth(1.0);
  glDepthFunc(GL_LESS);
}

}  // namespace
