#include "bitmapqorl/commands/picture_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// The distance of a point to a segment.
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((px - x0) * dx + (py - y0) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

double Cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

void CPictureCanvas::Set(int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= m_size || y >= m_size) return;
  m_pixels[size_t(y) * size_t(m_size) + size_t(x)] = colour;
}

void CPictureCanvas::Rect(int left, int top, int right, int bottom, uint32_t colour) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) Set(x, y, colour);
}

void CPictureCanvas::Frame(int left, int top, int right, int bottom, int width, uint32_t colour) {
  Rect(left, top, right, top + width - 1, colour);
  Rect(left, bottom - width + 1, right, bottom, colour);
  Rect(left, top, left + width - 1, bottom, colour);
  Rect(right - width + 1, top, right, bottom, colour);
}

void CPictureCanvas::Disc(double cx, double cy, double radius, uint32_t colour) {
  for (int y = 0; y < m_size; ++y)
    for (int x = 0; x < m_size; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= radius * radius) Set(x, y, colour);
    }
}

void CPictureCanvas::Ring(double cx, double cy, double radius, double width, uint32_t colour) {
  for (int y = 0; y < m_size; ++y)
    for (int x = 0; x < m_size; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d <= radius && d >= radius - width) Set(x, y, colour);
    }
}

void CPictureCanvas::Line(double x0, double y0, double x1, double y1, double width, uint32_t colour) {
  for (int y = 0; y < m_size; ++y)
    for (int x = 0; x < m_size; ++x)
      if (SegmentDistance(x + 0.5, y + 0.5, x0, y0, x1, y1) <= width / 2) Set(x, y, colour);
}

void CPictureCanvas::Triangle(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t colour) {
  const double area = Cross(x0, y0, x1, y1, x2, y2);
  if (area == 0) return;
  for (int y = 0; y < m_size; ++y)
    for (int x = 0; x < m_size; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double a = Cross(x0, y0, x1, y1, px, py) * area, b = Cross(x1, y1, x2, y2, px, py) * area,
                   c = Cross(x2, y2, x0, y0, px, py) * area;
      if (a >= 0 && b >= 0 && c >= 0) Set(x, y, colour);
    }
}

void CPictureCanvas::Arrow(double x0, double y0, double x1, double y1, double width, uint32_t colour) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0) return;
  const double ux = dx / length, uy = dy / length;
  const double head = std::min(length / 2, width * 3);
  const double bx = x1 - ux * head, by = y1 - uy * head;
  Line(x0, y0, bx, by, width, colour);
  Triangle(x1, y1, bx - uy * head * 0.8, by + ux * head * 0.8, bx + uy * head * 0.8, by - ux * head * 0.8, colour);
}

CPictureSet::CPictureSet(const std::vector<CommandPicture>& pictures) {
  m_canvases.reserve(pictures.size());
  for (const CommandPicture& picture : pictures) {
    m_canvases.emplace_back(32);
    picture.draw(m_canvases.back());
  }
  for (size_t i = 0; i < pictures.size(); ++i)
    m_bitmaps.push_back({pictures[i].id, m_canvases[i].GetSize(), m_canvases[i].GetSize(), m_canvases[i].GetPixels()});
}
