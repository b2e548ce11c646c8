// Flash movies (SWF) as far as the library reads them itself: the header
// (signature, version, stage, frame rate and frame count) of an
// uncompressed ("FWS") or zlib-compressed ("CWS") movie, and the list of
// tags, walked to make the copy of a movie that stops at one of its frames
// and tells the player's page so. LZMA-compressed movies ("ZWS") are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class SwfStatus { ok, notSwf, truncated, lzmaRefused, badCompression, tooLarge };

struct SwfHeader {
  int version = 0;
  // The stage in twips (1/20 pixel).
  int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  // Frames per second (8.8 fixed point in the file).
  double frameRate = 0.0;
  // As the header says; 0 in some movies.
  int frameCount = 0;
  // The actionscript 3 flag of the file attributes: such a movie's timeline
  // ignores the actions of its frames.
  bool actionScript3 = false;
};

struct SwfMovie {
  SwfHeader header;
  // The whole movie, uncompressed, with the "FWS" signature and its real
  // length in the header.
  std::vector<uint8_t> bytes;
  // Where the first tag starts.
  size_t firstTag = 0;
};

// The largest uncompressed movie read.
inline constexpr size_t kSwfMaxSize = size_t(256) << 20;

// Reads a whole movie file's bytes: its header and, for "CWS", its
// uncompressed body. A body shorter than its header says is kept as it is
// (a player shows what there is); the header itself must be whole.
SwfStatus DecodeSwf(const uint8_t* data, size_t size, SwfMovie& movie);

// What a capture copy traces, with its frame number after a space, when its
// frame is on screen.
inline constexpr char kSwfFrameCommand[] = "tessarin_frame";

// A copy of the movie that ends at frame (0 first) and, when that frame
// shows, stops and traces kSwfFrameCommand and the frame number (a trace
// needs no script access to the page): the frame's tags are followed by a
// frame action, its ShowFrame and the end tag, and the header counts
// frame + 1 frames. As going to a frame does, the copy runs the actions of
// that frame only: the frame actions of the frames before it are left out. False when the
// movie has no such frame or its tags run out before it.
inline constexpr int kSwfHoldFrames = 10;
bool MakeSwfFrameCapture(const SwfMovie& movie, int frame, std::vector<uint8_t>& out);
