#include "platform/gl/wgl.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <list>
#include <vector>

namespace {

// One glyph's contours flattened to points in ems, and what the
// tessellator made up where contours cross.
struct Contours {
  std::vector<std::vector<double>> rings;  // x, y, 0 triples
  double scale = 1.0;                      // font units to ems
  int steps = 8;                           // segments of a curve
  std::list<std::vector<double>> made;
  void Add(const FT_Vector* p) {
    rings.back().insert(rings.back().end(), {p->x * scale, p->y * scale, 0.0});
  }
  const double* Last() const { return &rings.back()[rings.back().size() - 3]; }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  c->rings.emplace_back();
  c->Add(to);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  if (!c->rings.empty()) c->Add(to);
  return 0;
}
// Quadratic and cubic pieces as fixed steps of their parameter.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  if (c->rings.empty()) return 0;
  const double x0 = c->Last()[0], y0 = c->Last()[1];
  const double x1 = control->x * c->scale, y1 = control->y * c->scale;
  const double x2 = to->x * c->scale, y2 = to->y * c->scale;
  for (int s = 1; s <= c->steps; ++s) {
    const double t = double(s) / c->steps, u = 1 - t;
    c->rings.back().insert(c->rings.back().end(),
                           {u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2, 0.0});
  }
  return 0;
}
int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Contours*>(user);
  if (c->rings.empty()) return 0;
  const double x0 = c->Last()[0], y0 = c->Last()[1];
  const double x1 = control1->x * c->scale, y1 = control1->y * c->scale;
  const double x2 = control2->x * c->scale, y2 = control2->y * c->scale;
  const double x3 = to->x * c->scale, y3 = to->y * c->scale;
  for (int s = 1; s <= c->steps; ++s) {
    const double t = double(s) / c->steps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    c->rings.back().insert(c->rings.back().end(),
                           {a * x0 + b * x1 + d * x2 + e * x3, a * y0 + b * y1 + d * y2 + e * y3, 0.0});
  }
  return 0;
}

void GLAPIENTRY OnBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY OnVertex(void* vertex) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
void GLAPIENTRY OnEnd() { glEnd(); }
void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user) {
  auto* c = static_cast<Contours*>(user);
  c->made.push_back({coords[0], coords[1], coords[2]});
  *out = c->made.back().data();
}

// The glyph's filled outline, sent to the list being compiled.
void DrawOutline(GLUtesselator* tess, Contours& contours) {
  gluTessBeginPolygon(tess, &contours);
  for (std::vector<double>& ring : contours.rings) {
    if (ring.size() < 9) continue;
    gluTessBeginContour(tess);
    for (size_t k = 0; k + 2 < ring.size(); k += 3) gluTessVertex(tess, &ring[k], &ring[k]);
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
}

}  // namespace

BOOL wglUseFontOutlinesW(HDC dc, DWORD first, DWORD count, DWORD listBase, float deviation, float extrusion,
                         int format, GLYPHMETRICSFLOAT* metrics) {
  if (format != WGL_FONT_POLYGONS || extrusion != 0 || wglGetCurrentContext() == nullptr) return FALSE;
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  LOGFONTW logical{};
  if (font == nullptr || GetObjectW(font, sizeof logical, &logical) == 0) return FALSE;
  const std::string file = GetFontOutlineFile(logical);
  if (file.empty()) return FALSE;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return FALSE;
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0 || face->units_per_EM == 0) {
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return FALSE;
  }
  GLUtesselator* tess = gluNewTess();
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(&OnBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(&OnVertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(&OnEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&OnCombine));
  const double scale = 1.0 / face->units_per_EM;
  // Steps of a curve: a deviation of a fraction of an em asks for fewer.
  const int steps = deviation > 0 ? std::max(2, std::min(16, int(std::ceil(0.1 / deviation)))) : 8;
  FT_Outline_Funcs funcs{};
  funcs.move_to = &MoveTo;
  funcs.line_to = &LineTo;
  funcs.conic_to = &ConicTo;
  funcs.cubic_to = &CubicTo;
  for (DWORD k = 0; k < count; ++k) {
    Contours contours;
    contours.scale = scale;
    contours.steps = steps;
    double advance = 0;
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(first + k));
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0) {
      advance = face->glyph->advance.x * scale;
      if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Decompose(&face->glyph->outline, &funcs, &contours);
    }
    glNewList(listBase + k, GL_COMPILE);
    DrawOutline(tess, contours);
    glTranslated(advance, 0, 0);
    glEndList();
    if (metrics != nullptr) {
      GLYPHMETRICSFLOAT& m = metrics[k];
      m = GLYPHMETRICSFLOAT{};
      m.gmfCellIncX = float(advance);
      if (face->glyph != nullptr) {
        m.gmfBlackBoxX = float(face->glyph->metrics.width * scale);
        m.gmfBlackBoxY = float(face->glyph->metrics.height * scale);
        m.gmfptGlyphOrigin = POINTFLOAT{float(face->glyph->metrics.horiBearingX * scale),
                                        float(face->glyph->metrics.horiBearingY * scale)};
      }
    }
  }
  gluDeleteTess(tess);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return TRUE;
}
