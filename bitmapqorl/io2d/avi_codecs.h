// The codecs of AVI movies through libavformat/libavcodec: frames of a
// stream the library does not read itself are decoded, and movies saved
// with a compressor are encoded. Compressor codes are four-character codes
// as a movie file holds them (first character in the low byte).
//
// The codecs live in a module of their own (libbitmapqorl_avcodecs.so beside
// the library), opened at the first call, so that a program that never
// touches a movie does not load libavcodec and the hundred libraries behind
// it. Without the module no decoder opens and no encoder is available.
#pragma once

#include <cstdint>
#include <string>

class Bitmap;
class CLayerBitmap;
struct AviDecoder;
struct AviEncoder;

// Null when the file has no video stream that a decoder is known for.
AviDecoder* AviDecoderOpen(const std::string& path);
// Frame i of the stream as a new RGB image; null past the end or when the
// frame does not decode. Frames read in order are decoded once each.
CLayerBitmap* AviDecoderFrame(AviDecoder* decoder, int frame);
void AviDecoderClose(AviDecoder* decoder);

// Whether an encoder exists for the compressor code.
bool AviEncoderAvailable(uint32_t code);
// The bits per pixel the encoder of code keeps: 8 for palette and grey
// encoders, 24 for the others, 0 without an encoder.
int AviEncoderBits(uint32_t code);
// A movie of RGB frames of the given size written through the encoder of
// code into a temporary file beside path; null when it cannot be made.
AviEncoder* AviEncoderOpen(const std::string& path, uint32_t code, int width, int height, int rate, long quality,
                           long dataRate, long keyRate);
bool AviEncoderFrame(AviEncoder* encoder, const Bitmap& rgb);
// With commit the movie is finished and moved to its name (false when that
// fails); without it is dropped. The encoder is freed either way.
bool AviEncoderClose(AviEncoder* encoder, bool commit);

// What the module gives: the functions above, in their order.
struct AviCodecTable {
  AviDecoder* (*decoderOpen)(const std::string& path);
  CLayerBitmap* (*decoderFrame)(AviDecoder* decoder, int frame);
  void (*decoderClose)(AviDecoder* decoder);
  bool (*encoderAvailable)(uint32_t code);
  int (*encoderBits)(uint32_t code);
  AviEncoder* (*encoderOpen)(const std::string& path, uint32_t code, int width, int height, int rate, long quality,
                             long dataRate, long keyRate);
  bool (*encoderFrame)(AviEncoder* encoder, const Bitmap& rgb);
  bool (*encoderClose)(AviEncoder* encoder, bool commit);
};
