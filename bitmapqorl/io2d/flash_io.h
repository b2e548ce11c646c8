// Flash movies ('FLAS', .swf), read frame by frame through the Flash
// player control (CShockwaveFlash): each frame is the player's picture at
// the rendering size, over the background colour.
//
// The control needs no window of its own here: its player draws off
// screen in the page renderer's process. Without the player's files, a
// renderer or a display, or for a file that is not a movie the player can
// show, preparing fails with the Flash preview notice (never on a silent
// I/O or thread).
#pragma once

#include <memory>

#include "bitmapqorl/io2d/two_d_io.h"

class CShockwaveFlash;

class FlashIO : public C2DParser {
 public:
  explicit FlashIO(CFileIo& io);
  FlashIO(const FlashIO&) = delete;
  FlashIO& operator=(const FlashIO&) = delete;
  ~FlashIO() override;

  // 1 with the player ready on the movie; 0 without a player or a movie,
  // after the notice (unless silent), with the cause as the I/O error.
  IoBitmapResult PrepareReading(const CXTString<wchar_t>& path) override;
  // The frame (0 first) drawn at the rendering size, with the frame and
  // the movie's frame count as its frame information; null without the
  // player. A frame the player cannot draw (or not in time) gives the
  // background alone, with the I/O error set and, unless silent, a message.
  CLayerBitmap* Read(const CXTString<wchar_t>& path, int frame) override;
  // 0x00BBGGRR; white until set.
  void SetBackgroundColor(unsigned long colour) override;
  // The rendering size (800 x 600 until set). The driver's three-argument
  // request does not reach it.
  void SetNeededBitmapSize(int width, int height);
  using C2DParser::SetNeededBitmapSize;
  // The movie's frame count; 1 without a player or when it says 0.
  int GetFrameNbr() const;
  // How long preparing or one frame may take, in milliseconds.
  void SetTimeLimit(int milliseconds);

  unsigned long GetBackgroundColor() const { return m_background; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  CShockwaveFlash* GetControl() const { return m_control.get(); }

  // The notification box: flags, notification id, title and text. Installed
  // by the notification dialog's code; without it a warning box shows the
  // title and the text.
  using NoticeHook = void (*)(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                              const CXTString<wchar_t>& text);
  static void SetNoticeHook(NoticeHook hook);

 private:
  bool IsQuiet() const;

  unsigned long m_background = 0xFFFFFF;
  int m_width = 800;
  int m_height = 600;
  int m_timeLimit;
  std::unique_ptr<CShockwaveFlash> m_control;
};
