// AVI codecs through libavformat, libavcodec and libswscale: the module the
// library loads at its first movie (see avi_codecs.h).
#include "bitmapqorl/io2d/avi_codecs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"

namespace {

// Bounds either side of a picture, which keeps the int row arithmetic in range: 32768 * 3 is 98304
// bytes.
constexpr int kMaxSide = 32768;
// The alignment of rows handed to the scaler, and the slack after them.
constexpr int kRowAlign = 64;

void Quiet() { av_log_set_level(AV_LOG_QUIET); }

}  // namespace

// Declared early because the open functions close a half-built object when a step fails.
static void ModuleDecoderClose(AviDecoder* d);
static bool ModuleEncoderClose(AviEncoder* e, bool commit);

// --- decoding ----------------------------------------------------------------------------

struct AviDecoder {
  // Kept after opening because going back to an earlier frame opens the file again.
  std::string path;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  int stream = -1;
  int next = 0;  // the number of the next frame the decoder gives
  // Set once the decoder has been told that no more packets follow; when it then has no frame to
  // give, the movie is over.
  bool drained = false;
};

namespace {

// Works on a partly started decoder, since the FFmpeg free functions accept null. The path
// survives, so Start can follow directly.
void Release(AviDecoder& d) {
  sws_freeContext(d.scale), d.scale = nullptr;
  av_packet_free(&d.packet);
  av_frame_free(&d.frame);
  avcodec_free_context(&d.codec);
  avformat_close_input(&d.format);
  d.stream = -1, d.next = 0, d.drained = false;
}

// Returns false at the first failing step and leaves what it had opened in d; releasing that is up
// to the callers.
bool Start(AviDecoder& d) {
  Quiet();
  // Only the AVI demuxer: a file probed as another container (a playlist
  // naming other files or addresses) is not followed.
  const AVInputFormat* avi = av_find_input_format("avi");
  if (avi == nullptr || avformat_open_input(&d.format, d.path.c_str(), avi, nullptr) != 0) return false;
  if (avformat_find_stream_info(d.format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (d.stream < 0 || decoder == nullptr) return false;
  d.codec = avcodec_alloc_context3(decoder);
  if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, d.format->streams[d.stream]->codecpar) < 0)
    return false;
  if (avcodec_open2(d.codec, decoder, nullptr) != 0) return false;
  d.frame = av_frame_alloc();
  d.packet = av_packet_alloc();
  return d.frame != nullptr && d.packet != nullptr;
}

CLayerBitmap* ToImage(AviDecoder& d) {
  const AVFrame& f = *d.frame;
  if (f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide) return nullptr;
  // Uses the decoded frame's own size and format. The context is reused while they stay the same
  // and rebuilt when they change in mid-stream.
  d.scale = sws_getCachedContext(d.scale, f.width, f.height, AVPixelFormat(f.format), f.width, f.height,
                                 AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (d.scale == nullptr) return nullptr;
  auto* rgb = new rgbBitmap(f.width, f.height);
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(rgb->GetLine(0)), nullptr, nullptr, nullptr};
  const int strides[4] = {f.width * 3, 0, 0, 0};
  if (sws_scale(d.scale, f.data, f.linesize, 0, f.height, planes, strides) != f.height) {
    // The bitmap has not joined a layer yet, so it must be deleted here.
    rgb->DeleteBitmap();
    return nullptr;
  }
  auto* image = new CLayerBitmap();
  image->AddLayer(rgb);
  return image;
}

}  // namespace

static AviDecoder* ModuleDecoderOpen(const std::string& path) {
  auto* d = new AviDecoder;
  d->path = path;
  if (!Start(*d)) {
    ModuleDecoderClose(d);
    return nullptr;
  }
  return d;
}

// Frames come out in order only. With next at 3, asking for frame 5 decodes and drops 3 and 4 and
// leaves next at 6; asking for 5 again restarts the file and decodes 0 to 5. Reading forwards is
// therefore cheap and stepping back is not. A number past the end gives null.
static CLayerBitmap* ModuleDecoderFrame(AviDecoder* d, int frame) {
  if (d == nullptr || frame < 0) return nullptr;
  if (frame < d->next || d->codec == nullptr) {
    // Back to the start: frames are decoded from the first one on.
    Release(*d);
    if (!Start(*d)) return nullptr;
  }
  for (;;) {
    const int r = avcodec_receive_frame(d->codec, d->frame);
    if (r == 0) {
      // Counted before the conversion, so next stays in step with the decoder even when ToImage
      // fails.
      const bool wanted = d->next++ == frame;
      CLayerBitmap* image = wanted ? ToImage(*d) : nullptr;
      av_frame_unref(d->frame);
      if (wanted) return image;
      continue;
    }
    // EAGAIN means the decoder needs another packet. Any other code, or a want of input after
    // draining, ends the search.
    if (r != AVERROR(EAGAIN) || d->drained) return nullptr;
    if (av_read_frame(d->format, d->packet) < 0) {
      // A null packet flushes the decoder, which may still hold delayed frames; the loop goes on
      // to collect them.
      avcodec_send_packet(d->codec, nullptr);
      d->drained = true;
      continue;
    }
    // A packet the decoder refuses is skipped: the frames around it still
    // decode.
    if (d->packet->stream_index == d->stream) avcodec_send_packet(d->codec, d->packet);
    // Each packet read must be released, including those of other streams such as sound.
    av_packet_unref(d->packet);
  }
}

static void ModuleDecoderClose(AviDecoder* d) {
  if (d == nullptr) return;
  Release(*d);
  delete d;
}

// --- encoding ----------------------------------------------------------------------------------

struct AviEncoder {
  // The movie is written to temp and takes the name path only when closing succeeds.
  std::string path, temp;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  // The next frame's number, counted in units of the codec's time base: at 25 frames a second,
  // frame 50 stands at 2 seconds.
  int64_t pts = 0;
  // The frame's rows as the scaler reads them: each row padded to whole
  // vectors, and slack after the last, which the scaler reads past its
  // pixels.
  std::vector<uint8_t> rows;
  int stride = 0;
};

namespace {

// Goes from the four-character code to a codec id through the RIFF tag table, then to an encoder.
// The result is null for an unknown code and also for a codec FFmpeg was built to decode but not
// encode.
const AVCodec* EncoderOf(uint32_t code) {
  const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tags, code);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

// Sends frame (null: the end) and writes every packet that comes out.
bool Drain(AviEncoder& e, const AVFrame* frame) {
  // One frame may yield no packet or several. EAGAIN means the encoder wants more frames first,
  // EOF that the flush is complete; both count as success.
  if (avcodec_send_frame(e.codec, frame) < 0) return false;
  for (;;) {
    const int r = avcodec_receive_packet(e.codec, e.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // The muxer may pick another time base for the stream when the header is written, so the
    // encoder's timestamps have to be converted.
    av_packet_rescale_ts(e.packet, e.codec->time_base, e.stream->time_base);
    e.packet->stream_index = e.stream->index;
    if (av_interleaved_write_frame(e.format, e.packet) < 0) return false;
  }
}

}  // namespace

static bool ModuleEncoderAvailable(uint32_t code) {
  Quiet();
  return EncoderOf(code) != nullptr;
}

static int ModuleEncoderBits(uint32_t code) {
  Quiet();
  const AVCodec* encoder = EncoderOf(code);
  if (encoder == nullptr) return 0;
  const AVPixFmtDescriptor* d = encoder->pix_fmts != nullptr ? av_pix_fmt_desc_get(encoder->pix_fmts[0]) : nullptr;
  if (d == nullptr) return 24;
  // Judged by the first pixel format the encoder lists, the one ModuleEncoderOpen uses. A palette
  // or a single component of up to 8 bits gives 8; a three-component YUV format gives 24.
  const bool small = (d->flags & AV_PIX_FMT_FLAG_PAL) != 0 || (d->nb_components == 1 && d->comp[0].depth <= 8);
  return small ? 8 : 24;
}

static AviEncoder* ModuleEncoderOpen(const std::string& path, uint32_t code, int width, int height, int rate, long quality,
                           long dataRate, long keyRate) {
  Quiet();
  const AVCodec* encoder = EncoderOf(code);
  if (encoder == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  auto* e = new AviEncoder;
  e->path = path;
  // The temporary file lies in the same folder as the target, so the rename at the end stays
  // within one file system.
  std::string pattern = path + ".XXXXXX";
  // mkstemp creates the file and writes the unique name into pattern. The descriptor is closed
  // again because avio_open opens the file by name.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    delete e;
    return nullptr;
  }
  ::close(fd);
  e->temp = pattern;
  bool ok = avformat_alloc_output_context2(&e->format, nullptr, "avi", e->temp.c_str()) >= 0;
  if (ok) {
    e->codec = avcodec_alloc_context3(encoder);
    ok = e->codec != nullptr;
  }
  if (ok) {
    AVCodecContext& c = *e->codec;
    c.width = width, c.height = height;
    c.time_base = AVRational{1, rate < 1 ? 1 : rate};
    c.framerate = AVRational{rate < 1 ? 1 : rate, 1};
    c.pix_fmt = encoder->pix_fmts != nullptr ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    if (keyRate > 0) c.gop_size = int(keyRate);
    if (dataRate > 0) c.bit_rate = int64_t(dataRate) * 1024 * 8;  // kilobytes per second
    if (quality >= 0) {
      // 0 to 10000, best last, onto the encoder's quantiser 31 to 1.
      c.flags |= AV_CODEC_FLAG_QSCALE;
      // In whole numbers, quality 0 gives 31, 5000 gives 31 - 15 = 16, and 10000 or more gives 1.
      // A negative quality skips this and leaves the encoder's own rate control.
      c.global_quality = int(FF_QP2LAMBDA * (31 - (quality > 10000 ? 10000 : quality) * 30 / 10000));
    }
    // Must be set before avcodec_open2, which is when the encoder decides where its headers go.
    if (e->format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(e->codec, encoder, nullptr) == 0;
  }
  if (ok) {
    e->stream = avformat_new_stream(e->format, nullptr);
    ok = e->stream != nullptr && avcodec_parameters_from_context(e->stream->codecpar, e->codec) >= 0;
  }
  if (ok) {
    e->stream->time_base = e->codec->time_base;
    // Set after the parameters are copied, because the copy would replace it. The file then
    // carries the very code the caller asked for.
    e->stream->codecpar->codec_tag = code;
    e->frame = av_frame_alloc();
    e->packet = av_packet_alloc();
    ok = e->frame != nullptr && e->packet != nullptr;
  }
  if (ok) {
    e->frame->format = e->codec->pix_fmt, e->frame->width = width, e->frame->height = height;
    ok = av_frame_get_buffer(e->frame, 0) >= 0;
  }
  ok = ok && avio_open(&e->format->pb, e->temp.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(e->format, nullptr) >= 0;
  if (!ok) {
    // Any failed step above ends here; closing without commit frees what exists and removes the
    // temporary file.
    ModuleEncoderClose(e, false);
    return nullptr;
  }
  return e;
}

static bool ModuleEncoderFrame(AviEncoder* e, const Bitmap& rgb) {
  // The scaler only converts the pixel format here: a bitmap that is not RGB or differs from the
  // size given at opening is refused.
  if (e == nullptr || rgb.GetBaseClass() != BITMAP_RGB || rgb.GetWidth() != e->codec->width ||
      rgb.GetHeight() != e->codec->height)
    return false;
  e->scale = sws_getCachedContext(e->scale, rgb.GetWidth(), rgb.GetHeight(), AV_PIX_FMT_RGB24, rgb.GetWidth(),
                                  rgb.GetHeight(), e->codec->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a buffer of its own before it is overwritten.
  if (e->scale == nullptr || av_frame_make_writable(e->frame) < 0) return false;
  const int width = rgb.GetWidth(), height = rgb.GetHeight();
  const size_t line = size_t(width) * 3;
  // Made for the first frame, and again for a frame of another size.
  const int stride = FFALIGN(int(line), kRowAlign);
  // For a width of 101, a row of 303 bytes is padded to 320; with 10 rows the buffer takes 3200 +
  // 64 bytes.
  const size_t bytes = size_t(stride) * size_t(height) + kRowAlign;
  if (e->stride != stride || e->rows.size() != bytes) {
    e->stride = stride;
    e->rows.assign(bytes, 0);
  }
  for (int y = 0; y < height; ++y)
    std::memcpy(e->rows.data() + size_t(e->stride) * size_t(y), rgb.GetLine(y), line);
  const uint8_t* planes[4] = {e->rows.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {e->stride, 0, 0, 0};
  if (sws_scale(e->scale, planes, strides, 0, height, e->frame->data, e->frame->linesize) != height) return false;
  e->frame->pts = e->pts++;
  return Drain(*e, e->frame);
}

static bool ModuleEncoderClose(AviEncoder* e, bool commit) {
  if (e == nullptr) return false;
  // The delayed packets must be written before the trailer, and a failed flush skips the trailer.
  bool ok = commit && e->format != nullptr && e->format->pb != nullptr && Drain(*e, nullptr) &&
            av_write_trailer(e->format) == 0;
  // Closes the file even after an earlier failure. It comes before the rename, so an error while
  // writing out the last bytes still stops the commit.
  if (e->format != nullptr && e->format->pb != nullptr) ok = avio_closep(&e->format->pb) == 0 && ok;
  sws_freeContext(e->scale);
  av_packet_free(&e->packet);
  av_frame_free(&e->frame);
  avcodec_free_context(&e->codec);
  avformat_free_context(e->format);
  // Until this succeeds a file already at path is untouched; on any failure, or without commit,
  // the temporary file is deleted instead.
  if (ok) ok = std::rename(e->temp.c_str(), e->path.c_str()) == 0;
  if (!ok) ::unlink(e->temp.c_str());
  delete e;
  return ok;
}

// C linkage keeps the name plain for the loader's dlsym. The entries must follow the order of
// AviCodecTable's fields, and the table is static so that the returned pointer outlives the call.
extern "C" __attribute__((visibility("default"))) const AviCodecTable* TessarinAviCodecTable() {
  static const AviCodecTable table{&ModuleDecoderOpen,    &ModuleDecoderFrame, &ModuleDecoderClose,
                                   &ModuleEncoderAvailable, &ModuleEncoderBits,  &ModuleEncoderOpen,
                                   &ModuleEncoderFrame,   &ModuleEncoderClose};
  return &table;
}
