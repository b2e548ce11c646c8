/*
 * Draws UTF-8 text as textured quads. Each font caches its glyphs in hash buckets; a TrueType
 * glyph is rasterised on first use at a given size and packed into a page texture, while bitmap
 * glyphs are registered beforehand over existing textures. Drawing only appends vertices to the
 * queue of the glyph's page, and a flush turns each non-empty queue into one draw call. Colour and
 * matrix are read at the flush, so they apply to whatever is queued by then. Creation, deletion,
 * drawing and measuring can all issue GL calls and need the GL context current.
 */
#include "3dqorl/render/gl_text.h"

#include "platform/gl/gl_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kMaxRows = 128;
// GLTextDraw flushes before a page would reach this number. Counts grow by five, so the fullest
// queue holds 767995 vertices, or 153599 glyphs.
constexpr int kQueueVertices = 768000;
constexpr int kSlot = 5;  // vertices per glyph slot; the fifth stays unused

// The kind decides who frees the font data: GLTextDelete frees it for kTrueTypeOwned only. A
// kBitmap font has no data, and its glyphs come solely from GLTextAddGlyph.
enum FontKind { kTrueTypeOwned = 1, kTrueTypeCaller = 2, kBitmap = 3 };

// A shelf of a page: x is the next free column, y the top, and height the glyph height rounded up
// to a multiple of eight.
struct Row {
  uint16_t x = 0, y = 0, height = 0;
};

// One texture with its shelves and its waiting vertices. Pages of bitmap fonts leave the rows
// unused and are found by texture name instead.
struct Page {
  GLuint texture = 0;
  Row rows[kMaxRows];
  int rowCount = 0;
  std::vector<float> queue;  // five floats per vertex, at most kQueueVertices
  int count = 0;
  Page* next = nullptr;
};

// x0 to y1 are the pixel rectangle in the page; the offsets lead from the pen to the top left
// corner, with y counted downwards. Chains link by index rather than by pointer, because the glyph
// vector moves its elements when it grows.
struct Glyph {
  uint32_t codePoint = 0;
  uint16_t size = 0;  // tenths of a pixel (bitmap fonts: pixels)
  Page* page = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float advance = 0, xOffset = 0, yOffset = 0;
  int nextInBucket = -1;
};

// The three metrics are fractions of ascent minus descent, to be multiplied by a pixel size. Each
// bucket holds the index of its newest glyph, or -1 when empty.
struct Font {
  int id = 0;
  int kind = kTrueTypeOwned;
  stbtt_fontinfo info{};
  unsigned char* data = nullptr;
  std::vector<Glyph> glyphs;
  int buckets[256];
  float ascender = 0, descender = 0, lineHeight = 0;
  Font* next = nullptr;
  Font() { std::fill(std::begin(buckets), std::end(buckets), -1); }
};

// The text colour is one value for the process.
float g_colour[4] = {1, 1, 1, 1};
// Shared by all contexts, so an id handed out by one context is not found in another. Ids start at
// 1, which keeps them apart from the negative error codes.
int g_nextFontId = 1;

// A nonzero z is negated and moved by 0.01, so 0.5 becomes -0.49; a z of exactly zero is passed on
// without the shift.
const char* const kVertexShader =
    "#version 330 core\n"
    "layout(location = 0) in vec3 vertexPosition_modelspace;\n"
    "layout(location = 1) in vec2 vertexUV;\n"
    "out vec2 UV;\n"
    "uniform mat4 MVP;\n"
    "void main() {\n"
    "  if (vertexPosition_modelspace.z != 0.0)\n"
    "    gl_Position = MVP * vec4(vertexPosition_modelspace.xy, -vertexPosition_modelspace.z + 0.01, 1.0);\n"
    "  else\n"
    "    gl_Position = MVP * vec4(vertexPosition_modelspace.xy, 0.0, 1.0);\n"
    "  UV = vertexUV;\n"
    "}\n";

// The red channel is the glyph's coverage and scales all four colour components: coverage 0.5 with
// colour (1, 0, 0, 1) gives (0.5, 0, 0, 0.5). Blending is left to the caller's GL state.
const char* const kFragmentShader =
    "#version 330 core\n"
    "in vec2 UV;\n"
    "out vec4 color;\n"
    "uniform sampler2D myTextureSampler;\n"
    "uniform vec4 myTextureColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "void main() {\n"
    "  float r = texture(myTextureSampler, UV).r;\n"
    "  color = vec4(r, r, r, r) * myTextureColor;\n"
    "}\n";

// The class table of the bytes, then the transitions: 16 entries a state;
// state 0 accepts, state 1 rejects.
const uint8_t kUtf8[] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  // 00..7f
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,                  // 80..8f
    9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,  9,                  // 90..9f
    7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,  7,
    7,  7,  7,  7,  7,                                                              // a0..bf
    8,  8,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
    2,  2,  2,  2,  2,                                                              // c0..df
    10, 3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  4,  3,  3,                  // e0..ef
    11, 6,  6,  6,  5,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,                  // f0..ff
    0,  1,  2,  3,  5,  8,  7,  1,  1,  1,  4,  6,  1,  1,  1,  1,                  // s0
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,                  // s1
    1,  0,  1,  1,  1,  1,  1,  0,  1,  0,  1,  1,  1,  1,  1,  1,                  // s2
    1,  2,  1,  1,  1,  1,  1,  2,  1,  2,  1,  1,  1,  1,  1,  1,                  // s3
    1,  1,  1,  1,  1,  1,  1,  2,  1,  1,  1,  1,  1,  1,  1,  1,                  // s4
    1,  2,  1,  1,  1,  1,  1,  1,  1,  2,  1,  1,  1,  1,  1,  1,                  // s5
    1,  1,  1,  1,  1,  1,  1,  3,  1,  3,  1,  1,  1,  1,  1,  1,                  // s6
    1,  3,  1,  1,  1,  1,  1,  3,  1,  3,  1,  1,  1,  1,  1,  1,                  // s7
    1,  3,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,                  // s8
};
static_assert(sizeof(kUtf8) == 256 + 9 * 16);

constexpr uint32_t kAccept = 0, kReject = 1;

// Feeds one byte to the state machine. codePoint is complete only when the state returns to
// kAccept; until then it holds the bits gathered so far. For C3 A9 the lead byte leaves 3, and the
// second byte gives (3 << 6) | 0x29 = 0xE9.
uint32_t Decode(uint32_t& state, uint32_t& codePoint, uint8_t byte) {
  const uint32_t type = kUtf8[byte];
  codePoint = state != kAccept ? (byte & 0x3Fu) | (codePoint << 6) : (0xFFu >> type) & byte;
  state = kUtf8[256 + state * 16 + type];
  return state;
}

// Mixes the high bits down, since callers keep just the low eight bits as the bucket number.
uint32_t Hash(uint32_t a) {
  a += ~(a << 15);
  a ^= (a >> 10);
  a += (a << 3);
  a ^= (a >> 6);
  a += ~(a << 11);
  a ^= (a >> 16);
  return a;
}

// The texture starts out as zeros because linear filtering also samples the pixels around a glyph,
// and undefined contents there would show as specks along its edges. Returns 0 when no texture
// name is available.
GLuint MakePageTexture(int width, int height, const unsigned char* empty) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are packed without padding. Under GL's default alignment of 4, a width of 10 would be
  // read as 12 bytes a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, empty);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void LogShader(GLuint object, bool program, const char* what, const char* source) {
  GLint status = 0, length = 0;
  if (program) {
    glGetProgramiv(object, GL_LINK_STATUS, &status);
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_COMPILE_STATUS, &status);
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The length includes the terminating zero, so 1 means an empty log.
  if (length <= 1) return;
  std::vector<char> log(size_t(length) + 1, '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  std::printf("%s compilation result (%u)\n%s\n", what, unsigned(status), log.data());
  if (source != nullptr) std::printf("%s\n", source);
}

// Returns the shader even when compilation failed; GLTextCreate notices through the link status.
GLuint Compile(GLenum type, const char* source, const char* what) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  LogShader(shader, false, what, source);
  return shader;
}

}  // namespace

// pages holds at least one page once GLTextCreate has succeeded, and Place relies on that: it
// extends the list from its last page and cannot start an empty one. Members begin as null or zero
// so that GLTextDelete can take a half-built context.
struct GLTextContext {
  int width = 0, height = 0;
  float inverseWidth = 0, inverseHeight = 0;
  // A page-sized block of zeros, kept for the context's lifetime to initialise each page added
  // later.
  unsigned char* empty = nullptr;
  Page* pages = nullptr;        // pages of TrueType fonts
  Page* bitmapPages = nullptr;  // pages of bitmap fonts' textures
  Font* fonts = nullptr;
  bool drawing = false;
  GLuint program = 0;
  GLint mvp = -1, sampler = -1, colour = -1;
  // Column order, as it is uploaded without transposing.
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int draws = 0;
};

namespace {

void DeletePages(Page* page) {
  while (page != nullptr) {
    Page* next = page->next;
    if (page->texture != 0) glDeleteTextures(1, &page->texture);
    delete page;
    page = next;
  }
}

Font* FindFont(GLTextContext* context, int id) {
  for (Font* f = context != nullptr ? context->fonts : nullptr; f != nullptr; f = f->next)
    if (f->id == id) return f;
  return nullptr;
}

// Registers the font at the head of the context's list and returns its id, or a negative code. On
// failure data is not freed here; that stays with the caller.
int AddTrueType(GLTextContext* context, unsigned char* data, size_t size, int kind) {
  if (size < 12) return GLTEXT_NOT_A_FONT;
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || size_t(offset) >= size) return GLTEXT_NOT_A_FONT;
  Font* font = new (std::nothrow) Font;
  if (font == nullptr) return GLTEXT_NO_MEMORY;
  if (stbtt_InitFont(&font->info, data, offset) == 0) {
    delete font;
    return GLTEXT_NOT_A_FONT;
  }
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&font->info, &ascent, &descent, &lineGap);
  const float range = float(ascent - descent);
  // The range divides the metrics below, so it has to be positive.
  if (range <= 0) {
    delete font;
    return GLTEXT_NOT_A_FONT;
  }
  // With ascent 1500, descent -500 and line gap 100 the range is 2000, giving an ascender of 0.75,
  // a descender of -0.25 and a line height of 1.05.
  font->ascender = float(ascent) / range;
  font->descender = float(descent) / range;
  font->lineHeight = float(ascent + lineGap - descent) / range;
  font->kind = kind;
  font->data = data;
  font->id = g_nextFontId++;
  font->next = context->fonts;
  context->fonts = font;
  return font->id;
}

// The page and place of a new glyph of gw x gh pixels; null when none.
Page* Place(GLTextContext* context, int gw, int gh, int& x, int& y) {
  // Heights are rounded up to a multiple of eight so that similar glyphs share a row: 9 to 16
  // pixels all use 16. A glyph without pixels, such as a space, gets height 0 and so still has a
  // page.
  const int rh = (gh + 7) & ~7;
  Page* page = context->pages;
  while (page != nullptr) {
    // The last row of this height with room.
    for (int r = page->rowCount - 1; r >= 0; --r) {
      Row& row = page->rows[r];
      if (row.height == rh && row.x + gw < context->width) {
        x = row.x, y = row.y;
        // The extra column keeps linear filtering from picking up the neighbouring glyph.
        row.x = uint16_t(row.x + gw + 1);
        return page;
      }
    }
    // One free line separates rows for the same reason: after a row at 0 of height 16 the next
    // starts at 17.
    const int top = page->rowCount == 0 ? 0 : page->rows[page->rowCount - 1].y + page->rows[page->rowCount - 1].height + 1;
    if (page->rowCount < kMaxRows && top + rh <= context->height) {
      Row& row = page->rows[page->rowCount++];
      row.x = uint16_t(gw + 1), row.y = uint16_t(top), row.height = uint16_t(rh);
      x = 0, y = top;
      return page;
    }
    if (page->next == nullptr) {
      auto* made = new (std::nothrow) Page;
      if (made == nullptr) return nullptr;
      made->texture = MakePageTexture(context->width, context->height, context->empty);
      if (made->texture == 0) {
        delete made;
        return nullptr;
      }
      page->next = made;
    }
    page = page->next;
  }
  return nullptr;
}

// Looks the glyph up and, for a TrueType font, makes it on a miss. Bitmap glyphs match at any size
// because they are scaled when drawn; TrueType glyphs are cached per size. The pointer goes into
// the glyph vector, so it is good only until the next glyph is added. Null means there is nothing
// to draw.
Glyph* GetGlyph(GLTextContext* context, Font* font, uint32_t codePoint, int size) {
  const uint32_t bucket = Hash(codePoint) & 0xFF;
  for (int i = font->buckets[bucket]; i != -1; i = font->glyphs[size_t(i)].nextInBucket) {
    Glyph& g = font->glyphs[size_t(i)];
    if (g.codePoint == codePoint && (font->kind == kBitmap || g.size == size)) return &g;
  }
  if (font->kind == kBitmap) return nullptr;
  // The size is in tenths of a pixel: 125 stands for 12.5 pixels.
  const float scale = stbtt_ScaleForPixelHeight(&font->info, float(size) / 10.0f);
  const int index = stbtt_FindGlyphIndex(&font->info, int(codePoint));
  // Index 0 is the font's missing-glyph entry; such characters are skipped instead of shown as a
  // box.
  if (index == 0) return nullptr;
  int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphHMetrics(&font->info, index, &advance, &bearing);
  stbtt_GetGlyphBitmapBox(&font->info, index, scale, scale, &x0, &y0, &x1, &y1);
  const int gw = x1 - x0, gh = y1 - y0;
  if (gw >= context->width || gh >= context->height || gw < 0 || gh < 0) return nullptr;
  int px = 0, py = 0;
  Page* page = Place(context, gw, gh, px, py);
  if (page == nullptr) return nullptr;
  Glyph g;
  g.codePoint = codePoint;
  g.size = uint16_t(size);
  g.page = page;
  g.x0 = px, g.y0 = py, g.x1 = px + gw, g.y1 = py + gh;
  g.advance = float(advance) * scale;
  g.xOffset = float(x0), g.yOffset = float(y0);
  // The link to the old head must be stored before the push copies g, and the bucket may take the
  // new index only afterwards.
  g.nextInBucket = font->buckets[bucket];
  font->glyphs.push_back(g);
  font->buckets[bucket] = int(font->glyphs.size() - 1);
  // A blank glyph has nothing to upload but stays cached, since its advance still moves the pen.
  if (gw > 0 && gh > 0) {
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(gw) * size_t(gh)));
    if (pixels != nullptr) {
      stbtt_MakeGlyphBitmap(&font->info, pixels, gw, gh, gw, scale, scale, index);
      glBindTexture(GL_TEXTURE_2D, page->texture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, px, py, gw, gh, GL_RED, GL_UNSIGNED_BYTE, pixels);
      glBindTexture(GL_TEXTURE_2D, 0);
      std::free(pixels);
    }
  }
  return &font->glyphs.back();
}

struct Quad {
  float x0, y0, s0, t0, x1, y1, s1, t1;
};

// Places the glyph at the pen and moves the pen on. y grows upwards, so y0 is the top edge: with
// the pen at (10, 20), offsets (1, -9) and a 7 x 9 glyph, the quad runs from (11, 29) to (18, 20).
void GetGlyphQuad(GLTextContext* context, Font* font, const Glyph& g, int size, float& penX, float penY, Quad& q) {
  // A bitmap glyph made at 32 pixels and drawn at 240 tenths scales by 240 / 320 = 0.75. TrueType
  // glyphs were rasterised at the requested size and need no scaling.
  const float scale = font->kind == kBitmap ? float(size) / (float(g.size) * 10.0f) : 1.0f;
  // The corner is floored to whole units to keep glyphs sharp, while penX keeps its fraction, so
  // rounding errors do not add up along the text.
  const float rx = std::floor(penX + scale * g.xOffset);
  const float ry = std::floor(penY - scale * g.yOffset);
  q.x0 = rx, q.y0 = ry;
  q.x1 = rx + scale * float(g.x1 - g.x0);
  q.y1 = ry - scale * float(g.y1 - g.y0);
  q.s0 = float(g.x0) * context->inverseWidth, q.t0 = float(g.y0) * context->inverseHeight;
  q.s1 = float(g.x1) * context->inverseWidth, q.t1 = float(g.y1) * context->inverseHeight;
  penX += scale * g.advance;
}

// Draws the page's queue through temporary buffers and empties it. No vertex array object is bound
// here, so the attribute settings go into the caller's. Afterwards the program, both buffer
// bindings and the 2D texture binding are zero, and texture unit 0 is active.
void FlushPage(GLTextContext* context, Page* page) {
  if (page->count == 0) return;
  const int slots = page->count / kSlot;
  std::vector<GLuint> indices;
  indices.reserve(size_t(slots) * 6);
  for (int s = 0; s < slots; ++s) {
    GLuint six[6];
    GLTextSlotIndices(GLuint(s * kSlot), six);
    indices.insert(indices.end(), six, six + 6);
  }
  // Quads are filled whatever the view's polygon mode.
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(context->program);
  if (context->mvp != -1) glUniformMatrix4fv(context->mvp, 1, GL_FALSE, context->matrix);
  GLuint buffers[2] = {0, 0};
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  // kSlot serves here as the number of floats per vertex, which is also five; changing the slot
  // size means separating the two.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(page->count) * kSlot * GLsizeiptr(sizeof(float)), page->queue.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, page->texture);
  if (context->sampler != -1) glUniform1i(context->sampler, 0);
  if (context->colour != -1) glUniform4fv(context->colour, 1, g_colour);
  glEnableVertexAttribArray(0);
  // A vertex takes 20 bytes: three position floats, then the two texture coordinates at byte 12.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(intptr_t(12)));
  glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDeleteBuffers(2, buffers);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glPolygonMode(GL_FRONT, GLenum(polygonMode[0]));
  glPolygonMode(GL_BACK, GLenum(polygonMode[1]));
  // Both are reset together, because GLTextDraw computes its write position from count.
  page->count = 0;
  page->queue.clear();
  ++context->draws;
}

// Flushes the pages of both font types, since one piece of work may have queued quads in several.
void FlushGlyphQuads(GLTextContext* context) {
  for (Page* list : {context->pages, context->bitmapPages})
    for (Page* p = list; p != nullptr; p = p->next) FlushPage(context, p);
}

// Calls f (glyph) for every glyph of the text that has one, up to the
// first invalid byte.
template <class F>
void EachGlyph(GLTextContext* context, Font* font, int tenths, const char* text, F f) {
  // A sequence cut off by the end of the text never returns to kAccept and yields nothing.
  uint32_t state = kAccept, codePoint = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (Decode(state, codePoint, *p) == kReject) break;
    if (state != kAccept) continue;
    if (Glyph* g = GetGlyph(context, font, codePoint, tenths)) f(*g);
  }
}

// A bitmap font has no data pointer, so only TrueType fonts are tested for one.
bool Usable(const Font* font) { return font != nullptr && (font->kind == kBitmap || font->data != nullptr); }

}  // namespace

// Two triangles sharing the diagonal from corner 1 to corner 3; for b = 5 they are 5, 6, 8 and 6,
// 7, 8. The slot's fifth vertex, b + 4, is not referenced.
void GLTextSlotIndices(unsigned int b, unsigned int out[6]) {
  const unsigned int order[6] = {0, 1, 3, 1, 2, 3};
  for (int k = 0; k < 6; ++k) out[k] = b + order[k];
}

// Writes at most count code points and returns how many, without a terminator. It stops at the
// first invalid byte, as drawing does, and keeps what came before.
int GLTextDecodeUTF8(const char* text, uint32_t* out, int count) {
  if (text == nullptr) return 0;
  uint32_t state = kAccept, codePoint = 0;
  int n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && n < count; ++p)
    if (Decode(state, codePoint, *p) == kReject) break;
    else if (state == kAccept) out[n++] = codePoint;
  return n;
}

GLTextContext* GLTextCreate(int width, int height) {
  // The upper limit also keeps row positions within the 16 bits that Row gives them.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  auto* context = new (std::nothrow) GLTextContext;
  if (context == nullptr) return nullptr;
  context->width = width, context->height = height;
  context->inverseWidth = 1.0f / float(width), context->inverseHeight = 1.0f / float(height);
  context->empty = static_cast<unsigned char*>(std::calloc(size_t(width) * size_t(height), 1));
  context->pages = new (std::nothrow) Page;
  if (context->empty == nullptr || context->pages == nullptr) {
    GLTextDelete(context);
    return nullptr;
  }
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, "Vertex shader");
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, "Fragment shader");
  context->program = glCreateProgram();
  glAttachShader(context->program, vs);
  glAttachShader(context->program, fs);
  glLinkProgram(context->program);
  LogShader(context->program, true, "Program link", nullptr);
  // The linked program keeps its own code, so the shader objects can go at once.
  glDetachShader(context->program, vs);
  glDetachShader(context->program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(context->program, GL_LINK_STATUS, &linked);
  context->pages->texture = MakePageTexture(width, height, context->empty);
  // A shader that failed to compile also ends up here, as the program then does not link.
  if (linked == 0 || context->pages->texture == 0) {
    GLTextDelete(context);
    return nullptr;
  }
  // A location of -1 means the uniform is not active; FlushPage skips those.
  context->mvp = glGetUniformLocation(context->program, "MVP");
  context->sampler = glGetUniformLocation(context->program, "myTextureSampler");
  context->colour = glGetUniformLocation(context->program, "myTextureColor");
  return context;
}

// Releases whatever exists, including a partly built context. The textures of bitmap pages are
// deleted as well, so names passed to GLTextAddGlyph belong to the context from then on.
void GLTextDelete(GLTextContext* context) {
  if (context == nullptr) return;
  if (context->program != 0) glDeleteProgram(context->program);
  DeletePages(context->pages);
  DeletePages(context->bitmapPages);
  for (Font* f = context->fonts; f != nullptr;) {
    Font* next = f->next;
    if (f->kind == kTrueTypeOwned) std::free(f->data);
    delete f;
    f = next;
  }
  std::free(context->empty);
  delete context;
}

// Reads the whole file into memory, which the font then owns because glyphs are rasterised from it
// later. Returns an id or a negative code.
int GLTextAddFontFile(GLTextContext* context, const char* path) {
  if (context == nullptr) return GLTEXT_NO_SUCH;
  FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return GLTEXT_CANNOT_OPEN;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // A failed ftell gives -1 and is treated like an empty file. Files over 1 GiB are refused before
  // allocating.
  if (size <= 0 || size > (1l << 30)) {
    std::fclose(file);
    return size <= 0 ? GLTEXT_NOT_A_FONT : GLTEXT_NO_MEMORY;
  }
  auto* data = static_cast<unsigned char*>(std::malloc(size_t(size)));
  if (data == nullptr) {
    std::fclose(file);
    return GLTEXT_NO_MEMORY;
  }
  const size_t read = std::fread(data, 1, size_t(size), file);
  std::fclose(file);
  const int id = read == size_t(size) ? AddTrueType(context, data, size_t(size), kTrueTypeOwned) : GLTEXT_CANNOT_OPEN;
  // A negative result means no font took the buffer over.
  if (id < 0) std::free(data);
  return id;
}

// The data is used in place and not copied, so it must stay unchanged until the context is
// deleted; new glyphs are rasterised from it at any time. The cast only fits the shared field:
// this kind is never freed here.
int GLTextAddFontMemory(GLTextContext* context, const unsigned char* data, size_t size) {
  if (context == nullptr) return GLTEXT_NO_SUCH;
  if (data == nullptr) return GLTEXT_NOT_A_FONT;
  return AddTrueType(context, const_cast<unsigned char*>(data), size, kTrueTypeCaller);
}

int GLTextAddBitmapFont(GLTextContext* context, float ascent, float descent, float lineGap) {
  if (context == nullptr) return GLTEXT_NO_SUCH;
  Font* font = new (std::nothrow) Font;
  if (font == nullptr) return GLTEXT_NO_MEMORY;
  const float range = ascent - descent;
  // With a range of zero the metrics stay 0 instead of being divided.
  if (range != 0) {
    font->ascender = ascent / range;
    font->descender = descent / range;
    font->lineHeight = (ascent + lineGap - descent) / range;
  }
  font->kind = kBitmap;
  font->id = g_nextFontId++;
  font->next = context->fonts;
  context->fonts = font;
  return font->id;
}

// x, y, w and h are pixels in the given texture. GetGlyphQuad divides them by the context's width
// and height, so the texture needs those dimensions. A later glyph for the same code point hides
// the earlier one, as it goes to the head of the chain.
int GLTextAddGlyph(GLTextContext* context, int fontId, unsigned int texture, unsigned int codePoint, int size,
                   int base, int x, int y, int w, int h, float xOffset, float yOffset, float advance) {
  Font* font = FindFont(context, fontId);
  // size is a divisor in GetGlyphQuad and is stored in 16 bits, hence both bounds.
  if (font == nullptr || font->kind != kBitmap || size <= 0 || size > 0xFFFF || w < 0 || h < 0) return GLTEXT_NO_SUCH;
  Page* page = context->bitmapPages;
  while (page != nullptr && page->texture != texture) page = page->next;
  if (page == nullptr) {
    page = new (std::nothrow) Page;
    if (page == nullptr) return GLTEXT_NO_MEMORY;
    page->texture = texture;
    page->next = context->bitmapPages;
    context->bitmapPages = page;
  }
  Glyph g;
  g.codePoint = codePoint;
  g.size = uint16_t(size);
  g.page = page;
  g.x0 = x, g.y0 = y, g.x1 = x + w, g.y1 = y + h;
  g.advance = advance;
  g.xOffset = xOffset;
  // Turns an offset from the line's top into one from the baseline: yOffset 6 with base 26 gives
  // -20, a top edge 20 pixels above the baseline.
  g.yOffset = yOffset - float(base);
  const uint32_t bucket = Hash(codePoint) & 0xFF;
  g.nextInBucket = font->buckets[bucket];
  font->glyphs.push_back(g);
  font->buckets[bucket] = int(font->glyphs.size() - 1);
  return 0;
}

// Copies the sixteen floats. Text already queued is drawn with the new matrix too, because the
// upload happens at the flush.
void GLTextSetMatrix(GLTextContext* context, const float* matrix) {
  if (context == nullptr || matrix == nullptr) return;
  std::memcpy(context->matrix, matrix, sizeof context->matrix);
}

void GLTextBeginDraw(GLTextContext* context, float r, float g, float b, float a) {
  if (context == nullptr) return;
  // Text queued under the previous colour has to be drawn before the colour changes.
  if (context->drawing) FlushGlyphQuads(context);
  g_colour[0] = r, g_colour[1] = g, g_colour[2] = b, g_colour[3] = a;
  context->drawing = true;
}

// Without a matching GLTextBeginDraw this does nothing, and quads queued outside such a pair wait
// for a later flush.
void GLTextEndDraw(GLTextContext* context) {
  if (context == nullptr || !context->drawing) return;
  FlushGlyphQuads(context);
  context->drawing = false;
}

// Queues the text with its baseline at y and its first pen position at x. Characters without a
// glyph are left out and do not move the pen.
void GLTextDraw(GLTextContext* context, int fontId, float size, float x, float y, float z, const char* text,
                float* outX) {
  Font* font = FindFont(context, fontId);
  if (!Usable(font) || text == nullptr) return;
  // Truncated to tenths, so 12.34 becomes 123 and shares its cached glyphs with 12.3.
  const int tenths = int(size * 10.0f);
  EachGlyph(context, font, tenths, text, [&](const Glyph& g) {
    Page* page = g.page;
    if (page->count + kSlot > kQueueVertices - 1) FlushGlyphQuads(context);
    Quad q;
    GetGlyphQuad(context, font, g, tenths, x, y, q);
    const float corners[4][4] = {
        {q.x0, q.y0, q.s0, q.t0}, {q.x1, q.y0, q.s1, q.t0}, {q.x1, q.y1, q.s1, q.t1}, {q.x0, q.y1, q.s0, q.t1}};
    // The resize fills the slot with zeros, which is all the fifth vertex ever gets. It may also
    // move the queue, so the write pointer is taken after it.
    page->queue.resize(size_t(page->count + kSlot) * 5, 0.0f);
    float* v = page->queue.data() + size_t(page->count) * 5;
    // Top left, top right, bottom right, bottom left: the order GLTextSlotIndices expects.
    for (const auto& c : corners) {
      v[0] = c[0], v[1] = c[1], v[2] = z, v[3] = c[2], v[4] = c[3];
      v += 5;
    }
    page->count += kSlot;
  });
  // The final pen position keeps its fraction, so a following piece of text can continue from it.
  if (outX != nullptr) *outX = x;
}

// Runs the same layout as GLTextDraw from the origin without queueing. It still rasterises and
// uploads uncached glyphs. With an unusable font or null text it returns 0 and leaves the outputs
// untouched.
float GLTextMeasure(GLTextContext* context, int fontId, float size, const char* text, float* minX, float* minY,
                    float* maxX, float* maxY) {
  Font* font = FindFont(context, fontId);
  if (!Usable(font) || text == nullptr) return 0;
  const int tenths = int(size * 10.0f);
  float x = 0;
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  EachGlyph(context, font, tenths, text, [&](const Glyph& g) {
    Quad q;
    GetGlyphQuad(context, font, g, tenths, x, 0, q);
    lo[0] = std::min({lo[0], q.x0, q.x1}), hi[0] = std::max({hi[0], q.x0, q.x1});
    lo[1] = std::min({lo[1], q.y0, q.y1}), hi[1] = std::max({hi[1], q.y0, q.y1});
  });
  const float advance = std::floor(x);
  // The bounds are still inverted when no glyph was found; the box then collapses to zero.
  if (lo[0] > hi[0]) lo[0] = lo[1] = hi[0] = hi[1] = 0;
  // Trailing spaces have no ink but count towards the width: quads ending at 35 with an advance of
  // 40.6 give a maxX of 40.
  if (hi[0] < advance) hi[0] = advance;
  if (minX != nullptr) *minX = lo[0];
  if (minY != nullptr) *minY = lo[1];
  if (maxX != nullptr) *maxX = hi[0];
  if (maxY != nullptr) *maxY = hi[1];
  return advance;
}

// size is in pixels: 20 with an ascender of 0.75 gives 15. The outputs keep their values when the
// font is not usable.
void GLTextVerticalMetrics(GLTextContext* context, int fontId, float size, float* ascender, float* descender,
                           float* lineHeight) {
  Font* font = FindFont(context, fontId);
  if (!Usable(font)) return;
  if (ascender != nullptr) *ascender = size * font->ascender;
  if (descender != nullptr) *descender = size * font->descender;
  if (lineHeight != nullptr) *lineHeight = size * font->lineHeight;
}

// pages leaves out the bitmap fonts' pages, while queuedVertices covers both lists and counts five
// per glyph. draws accumulates over the context's lifetime.
GLTextStats GLTextGetStats(GLTextContext* context, int fontId) {
  GLTextStats stats;
  if (context == nullptr) return stats;
  if (Font* font = FindFont(context, fontId)) stats.glyphs = int(font->glyphs.size());
  for (Page* p = context->pages; p != nullptr; p = p->next) {
    ++stats.pages;
    stats.queuedVertices += p->count;
  }
  for (Page* p = context->bitmapPages; p != nullptr; p = p->next) stats.queuedVertices += p->count;
  stats.draws = context->draws;
  return stats;
}
