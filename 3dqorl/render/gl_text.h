// The OpenGL text engine: anti-aliased TrueType text in the OpenGL 3 view.
// Glyphs are rasterised on demand (stb_truetype) into single-channel
// texture pages, cached per font, code point and size, queued as one
// textured quad each and drawn with a small GLSL 330 program in one
// indexed draw per page. Bitmap fonts take their glyphs from textures the
// caller made. Every function does nothing (or returns 0, or -3 for the
// font functions) for a null context; a context is created and deleted
// with its GL context current.
#pragma once

#include <cstddef>
#include <cstdint>

struct GLTextContext;

// Errors of the font functions.
enum : int {
  GLTEXT_CANNOT_OPEN = -1,
  GLTEXT_NOT_A_FONT = -2,
  GLTEXT_NO_SUCH = -3,
  GLTEXT_NO_MEMORY = -4,
};

// Null when the program, the first page or its texture cannot be made.
GLTextContext* GLTextCreate(int width, int height);
void GLTextDelete(GLTextContext* context);

// A font id (1 up, never reused in the process) or an error.
int GLTextAddFontFile(GLTextContext* context, const char* path);
// The data stays the caller's and must outlive the context.
int GLTextAddFontMemory(GLTextContext* context, const unsigned char* data, size_t size);
// A font whose glyphs the caller adds from its own textures; metrics in
// pixels of the font's design size.
int GLTextAddBitmapFont(GLTextContext* context, float ascent, float descent, float lineGap);
// A glyph of a bitmap font: the atlas rectangle (x, y, w, h) of texture,
// of the design size in pixels; base is the baseline's row in the
// rectangle, so the glyph's top lies base rows above the baseline plus
// yOffset. 0 or an error.
int GLTextAddGlyph(GLTextContext* context, int fontId, unsigned int texture, unsigned int codePoint, int size,
                   int base, int x, int y, int w, int h, float xOffset, float yOffset, float advance);

// The projection of the next draws (16 floats, OpenGL column order).
void GLTextSetMatrix(GLTextContext* context, const float* matrix);
// Draws what is queued when a draw is open, then opens one in that colour.
void GLTextBeginDraw(GLTextContext* context, float r, float g, float b, float a);
// Queues the text (UTF-8; an invalid byte ends it) with its baseline at
// (x, y); z = 0 draws at depth 0, any other z at window depth z − 0.01.
// The pen position after the last glyph goes to outX when given.
void GLTextDraw(GLTextContext* context, int fontId, float size, float x, float y, float z, const char* text,
                float* outX);
void GLTextEndDraw(GLTextContext* context);
// The advance width (floor of the pen position); the bounds of the quads.
float GLTextMeasure(GLTextContext* context, int fontId, float size, const char* text, float* minX, float* minY,
                    float* maxX, float* maxY);
void GLTextVerticalMetrics(GLTextContext* context, int fontId, float size, float* ascender, float* descender,
                           float* lineHeight);

// What tests and the layer look at: the glyph records of a font, the pages
// of TrueType fonts, and the glyphs and vertices queued on them.
struct GLTextStats {
  int glyphs = 0;
  int pages = 0;
  int queuedVertices = 0;
  int draws = 0;
};
GLTextStats GLTextGetStats(GLTextContext* context, int fontId);
// Decodes UTF-8 as the engine does: the code points up to the first
// invalid byte. count is the room in out; the number decoded.
int GLTextDecodeUTF8(const char* text, uint32_t* out, int count);
// The six indices of the glyph slot starting at vertex b, as drawn.
void GLTextSlotIndices(unsigned int b, unsigned int out[6]);
