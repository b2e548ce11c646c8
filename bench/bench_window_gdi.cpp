// The drawing interface against plain cairo doing the same work: filling and
// copying a 1920x1080 image, and drawing 10,000 short text runs.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <cstring>
#include <string>

#include "platform/win32/gdi.h"

namespace {

// Times three drawing jobs, each written once for the GDI calls and once for cairo on an image of
// the same size. The GDI side draws through a memory device context backed by a 32-bit bitmap, the
// cairo side into an RGB24 image surface, so neither touches a screen. Fills and copies count one
// whole image per iteration, while text counts single runs.
constexpr int kWidth = 1920, kHeight = 1080, kRuns = 10000;

// Owns a device context with its bitmap selected into it; the two live and die together.
struct Dib {
  HDC dc;
  HBITMAP bitmap;
  Dib() {
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down. At 32 bits a pixel a row takes
    // 7,680 bytes.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
  }
  ~Dib() {
    // The context goes first, since a bitmap should not be deleted while it is still selected into
    // one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

void BM_GdiFill(benchmark::State& state) {
  Dib d;
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  const RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(d.dc, &all, brush);
  DeleteObject(brush);
}
BENCHMARK(BM_GdiFill)->Unit(benchmark::kMicrosecond);

void BM_CairoFill(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  for (auto _ : state) {
    // The context is made and released inside the loop, so its setup counts towards the time of
    // each fill.
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 30 / 255.0, 20 / 255.0, 10 / 255.0);
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
  }
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoFill)->Unit(benchmark::kMicrosecond);

void BM_GdiBitBlt(benchmark::State& state) {
  Dib a, b;
  for (auto _ : state) BitBlt(b.dc, 0, 0, kWidth, kHeight, a.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_GdiBitBlt)->Unit(benchmark::kMicrosecond);

void BM_CairoPaint(benchmark::State& state) {
  cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_t* b = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(b);
    // SOURCE replaces the target pixels, as SRCCOPY does, where cairo's default operator would
    // blend.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, a, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(b);
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
}
BENCHMARK(BM_CairoPaint)->Unit(benchmark::kMicrosecond);

void BM_GdiTextRuns(benchmark::State& state) {
  Dib d;
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading, which corresponds to
  // the size of 11 set on the cairo side.
  lf.lfHeight = -11;
  std::wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(d.dc, font);
  // Only the glyphs are drawn, with no background box behind them, as cairo does.
  SetBkMode(d.dc, TRANSPARENT);
  for (auto _ : state)
    for (int i = 0; i < kRuns; ++i) TextOutW(d.dc, (i * 37) % (kWidth - 100), (i * 13) % (kHeight - 20), L"Vertices 12345", 14);
  state.SetItemsProcessed(state.iterations() * kRuns);
}
BENCHMARK(BM_GdiTextRuns)->Unit(benchmark::kMillisecond);

void BM_CairoTextRuns(benchmark::State& state) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto _ : state)
    for (int i = 0; i < kRuns; ++i) {
      // Same positions as the GDI runs, but cairo places text by its baseline and TextOutW by its
      // top edge, hence the 10 added. Run 100 lands at x = 3700 % 1820 = 60 and y = 1300 % 1060 +
      // 10 = 250.
      cairo_move_to(cr, (i * 37) % (kWidth - 100), (i * 13) % (kHeight - 20) + 10);
      cairo_show_text(cr, "Vertices 12345");
    }
  state.SetItemsProcessed(state.iterations() * kRuns);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoTextRuns)->Unit(benchmark::kMillisecond);

}  // namespace
