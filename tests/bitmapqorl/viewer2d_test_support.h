// Test helpers for the 2D viewer: a profile of the test's own, images
// written with the image library, and a viewer frame on the window layer.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Magick++.h>

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/viewer2d/two_d_frame_viewer.h"
#include "command_test_support.h"
#include "io2d_test_support.h"
#include "platform/win32/window_timers.h"
#include "qorltools/services/app_profile.h"

namespace viewer2d_test {

using command_test::String;

// Writes an image of width x height filled by pixel(x, y) ("#RRGGBBAA").
template <typename F>
void WriteImage(const std::string& path, int width, int height, F pixel) {
  Magick::Image image(Magick::Geometry(size_t(width), size_t(height)), Magick::Color("white"));
  image.matte(true);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixelColor(size_t(x), size_t(y), Magick::Color(pixel(x, y)));
  image.write(path);
}

// The red of every pixel of an RGB or RGBA layer.
inline void SetRed(Bitmap* layer, uint8_t red) {
  if (auto* rgba = dynamic_cast<rgbaBitmap*>(layer)) {
    for (size_t i = 0; i < rgba->GetPixelCount(); ++i) rgba->GetPixels()[i].r = red;
  } else if (auto* rgb = dynamic_cast<rgbBitmap*>(layer)) {
    for (size_t i = 0; i < rgb->GetPixelCount(); ++i) rgb->GetPixels()[i].r = red;
  } else {
    ADD_FAILURE() << "a layer of type " << layer->GetType();
  }
}

// The pixel bytes of an RGB or RGBA layer.
inline std::vector<uint8_t> Bytes(const Bitmap* layer) {
  const uint8_t* p = nullptr;
  size_t size = 0;
  if (const auto* rgba = dynamic_cast<const rgbaBitmap*>(layer)) {
    p = reinterpret_cast<const uint8_t*>(rgba->GetPixels()), size = rgba->GetPixelCount() * sizeof(rgbaPixel);
  } else if (const auto* rgb = dynamic_cast<const rgbBitmap*>(layer)) {
    p = reinterpret_cast<const uint8_t*>(rgb->GetPixels()), size = rgb->GetPixelCount() * sizeof(rgbPixel);
  }
  return std::vector<uint8_t>(p, p + size);
}

// The viewer as a test drives it; it is not deleted by its window.
class TestViewer : public C2DFrameViewer {
 public:
  explicit TestViewer(const CRect& rect = CRect(0, 0, 400, 300)) {
    command_test::UseTestPreferences();
    SetFlag(CFRAME_NO_STATE, true);  // the size given, no stored placement
    Create(nullptr, L"Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect);
  }
  ~TestViewer() override { DestroyWindow(); }
  void PostNcDestroy() override {}
  unsigned int Stored() const {
    return GetApplicationProfile()->GetProfileInt(VIEWER2D_SECTION, VIEWER2D_SETTINGS, -1);
  }
  using C2DFrameViewer::AddOwnedCommand;
};

// The viewer with a hand in the modal loops it owns: each step gets the
// dialog or box that waits.
class ScriptedViewer : public TestViewer {
 public:
  std::deque<std::function<void(HWND)>> steps;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && !steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      step(reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return TestViewer::WindowProc(message, wParam, lParam);
  }
};

// A profile file in a folder of the test's own, images in the folder, and
// the manual clock.
class ViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  void SetUp() override {
    m_profile.SetProfileFile(CXTString<wchar_t>(folder.Host("profile.ini").c_str()));
    SetApplicationProfile(&m_profile);
    UseManualClock(100000);
  }
  void TearDown() override {
    UseSystemClock();
    SetApplicationProfile(nullptr);
  }
  CXTString<wchar_t> Image(const char* name, int width, int height, const char* colour = "#FF000080") {
    WriteImage(folder.Host(name), width, height, [&](int, int) { return colour; });
    return folder.Path(name);
  }
  static void Advance(unsigned int ms) {
    for (unsigned int done = 0; done < ms; done += 10) {
      AdvanceManualClock(10);
      command_test::Pump();
    }
  }
  TempFolder folder;
  CApplicationProfile m_profile;
};

}  // namespace viewer2d_test
