// What the 2D viewer plays a movie through: the frame count, a frame by its
// index and the frame rate. One player is made per playback for a file,
// by the maker registered for the file's class ('AVI ' and 'FLAS' come with
// the viewer: the frames through the library's AVI reader, and through the
// viewer's own Flash control where the Flash player's files are).
#pragma once

#include <memory>

#include "qorltools/runtime/xstring.h"

class CLayerBitmap;

class CMoviePlayer {
 public:
  virtual ~CMoviePlayer() = default;
  virtual int GetFrameCount() const = 0;
  // Frame index (0 first) as a new image the caller owns; null when it
  // cannot be read.
  virtual CLayerBitmap* GetFrame(int index) = 0;
  // Frames per second, above 0.
  virtual double GetRate() const = 0;
};

// Makes the player of a file; null when the file cannot be played.
using MoviePlayerMaker = std::unique_ptr<CMoviePlayer> (*)(const CXTString<wchar_t>& path);
// The maker for a file class (null removes it).
void RegisterMoviePlayer(unsigned int classId, MoviePlayerMaker maker);
bool HasMoviePlayer(unsigned int classId);
// The player of the file, by its class; null without a maker or when the
// maker refuses the file.
std::unique_ptr<CMoviePlayer> MakeMoviePlayer(const CXTString<wchar_t>& path);
