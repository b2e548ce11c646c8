// Flash movies ('FLAS', .swf), read frame by frame through a Flash player
// control drawn into a bitmap.
//
// No such player exists on Linux: preparing a movie fails with the Flash
// preview notice (never on a silent I/O or thread), and a read without the
// player gives null. The movie is never parsed here.
#pragma once

#include "bitmapqorl/io2d/two_d_io.h"

class FlashIO : public C2DParser {
 public:
  explicit FlashIO(CFileIo& io) : C2DParser(io) {}
  FlashIO(const FlashIO&) = default;
  FlashIO& operator=(const FlashIO&) = default;
  ~FlashIO() override = default;

  // 1 with the player ready on the movie; 0 without a player, after the
  // notice (unless silent), with the notice's text as the I/O error.
  IoBitmapResult PrepareReading(const CXTString<wchar_t>& path) override;
  // The frame drawn at the rendering size; null without a player.
  CLayerBitmap* Read(const CXTString<wchar_t>& path, int frame) override;
  // 0x00BBGGRR; white until set.
  void SetBackgroundColor(unsigned long colour) override { m_background = colour; }
  // The rendering size (800 x 600 until set). The driver's three-argument
  // request does not reach it.
  void SetNeededBitmapSize(int width, int height) { m_width = width, m_height = height; }
  using C2DParser::SetNeededBitmapSize;
  // The movie's frame count; 1 without a player.
  int GetFrameNbr() const { return 1; }

  unsigned long GetBackgroundColor() const { return m_background; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }

  // The notification box: flags, notification id, title and text. Installed
  // by the notification dialog's code; without it a warning box shows the
  // title and the text.
  using NoticeHook = void (*)(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                              const CXTString<wchar_t>& text);
  static void SetNoticeHook(NoticeHook hook);

 private:
  unsigned long m_background = 0xFFFFFF;
  int m_width = 800;
  int m_height = 600;
};
