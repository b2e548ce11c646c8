// CShockwaveFlash: the Flash player as a window control. The player is
// the open player Ruffle, installed beside the library (the folder
// "ruffle" of the library's folder), running in a local page of the page
// renderer's Flash session (TessarinHtmlRender --flash): a WebKitGTK view
// off screen, at the control's size, which reads nothing but the player's
// files and the movie, and reaches no network.
//
// The operations of the control: SetMovie, SetFrameNum, SetBackgroundColor,
// GetTotalFrames and Play. The frame on screen is drawn into a bitmap with
// DrawFrame (what a drawing of the control's view gives), and the control's
// window, when it is created, shows it and, after Play, plays the movie.
//
// The player has no way to go to a frame: a frame is shown by playing
// forward from the start a copy of the movie that ends at that frame and
// there stops and tells the page, and the picture is taken then. A movie
// whose timeline ignores frame actions (actionscript 3) is played at its
// own rate and taken after the frame's time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmapqorl/io2d/swf_movie.h"
#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

class rgbBitmap;
class NTBitmap;

class CShockwaveFlash : public CWnd {
  DECLARE_DYNCREATE(CShockwaveFlash)
 public:
  CShockwaveFlash();
  ~CShockwaveFlash() override;
  CShockwaveFlash(const CShockwaveFlash&) = delete;
  CShockwaveFlash& operator=(const CShockwaveFlash&) = delete;

  // The player's folder: "ruffle" beside the library unless set (empty
  // sets it back).
  static std::string GetPlayerFolder();
  static void SetPlayerFolder(const std::string& folder);
  // Whether the player's files are there.
  static bool IsPlayerInstalled();

  // The control's window, a child of parent.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;

  // Starts the player at the control's size (its window's, else the size
  // set) and waits for it; false with the cause in error when the player's
  // files, the renderer or a display are missing or the page does not load.
  bool StartPlayer(CXTString<wchar_t>* error = nullptr);
  bool IsPlayerStarted() const;

  // The movie, a local SWF file read at once; false (and no movie) when
  // it cannot be read or is not a movie this player can show.
  bool SetMovie(const CXTString<wchar_t>& path);
  bool HasMovie() const { return m_hasMovie; }
  // The frame shown (0 first); the control's window is redrawn.
  void SetFrameNum(long frame);
  long GetFrameNum() const { return m_frame; }
  // 0x00BBGGRR over the movie's own background; -1 for the movie's own.
  void SetBackgroundColor(long colour);
  long GetBackgroundColor() const { return m_background; }
  // The header's frame count; 0 without a movie.
  long GetTotalFrames() const;
  // Plays the movie in the control's window from the frame shown, at its
  // frame rate, looping at the end. Nothing without a window.
  void Play();
  void StopPlay();
  bool IsPlaying() const { return m_playing; }
  const SwfHeader& GetMovieHeader() const { return m_movie.header; }

  // The size the player draws at when there is no window (800 x 600 until
  // set); with a window, its client size.
  void SetDrawSize(int width, int height);
  int GetDrawWidth() const { return m_width; }
  int GetDrawHeight() const { return m_height; }
  // How long starting the player or drawing one frame may take, in ms.
  void SetTimeLimit(int milliseconds) { m_timeLimit = milliseconds > 0 ? milliseconds : 1; }
  static constexpr int kDefaultTimeLimit = 20000;

  // The frame shown, drawn into a new RGB bitmap of the draw size (the
  // caller owns it); null with the cause in error when it cannot be drawn.
  // A player that ends or does not answer within 5 s (half the time limit
  // when shorter) is ended and the frame asked of a new one within the
  // rest of the limit; one that does not answer then either is ended too
  // (the next drawing starts it again).
  rgbBitmap* DrawFrame(CXTString<wchar_t>& error);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Session;
  // One request to the running page: the picture, or why there is none.
  struct FrameAnswer {
    rgbBitmap* picture = nullptr;
    bool timedOut = false, cancelled = false, refused = false;
  };
  FrameAnswer RequestFrame(const std::vector<uint8_t>& copy, std::chrono::steady_clock::time_point deadline);
  void EndPlayer();
  void ShowFrameInWindow();
  void Paint();

  std::unique_ptr<Session> m_session;
  SwfMovie m_movie;
  bool m_hasMovie = false;
  long m_frame = 0;
  long m_background = -1;
  int m_width = 800;
  int m_height = 600;
  int m_timeLimit = kDefaultTimeLimit;
  bool m_playing = false;
  std::unique_ptr<NTBitmap> m_shown;
};
