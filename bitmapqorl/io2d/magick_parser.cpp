// The image-library parser: reading and writing through the image library.
//
// Files never reach the library by name: their bytes are read here and
// handed over in memory with the coder of the file's class named
// explicitly, so that no name is taken as a pipe, a coder prefix or a
// scene range, and content that merely looks like another format (drawing
// scripts, text) never reaches that format's coder.
#include "bitmapqorl/io2d/magick_parser.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <list>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "bitmapqorl/bitmaps/exif_attributes.h"
#include "bitmapqorl/bitmaps/image_library.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/thread_tree.h"

namespace {

// The bitmap library starts and stops the image library through this
// layer, which sets it when the library loads.
const bool g_imageLibraryHooked = [] {
  SetImageLibraryStartStop(&CMagickParser::InitMagick, &CMagickParser::DestroyMagick);
  return true;
}();

}  // namespace

namespace {

// A field of the library's image that a coder filled from the file: read as
// the integer it holds, since a file may carry any number there. Empty when
// the number is none of the enum's, from 0 to last.
template <typename E>
std::optional<unsigned> FileEnum(const E& field, E last) {
  // Copying the bytes avoids loading the enum itself, since the compiler may assume that an enum
  // holds a value in its range and drop the test below. The assertion makes sure the copy covers
  // the whole field.
  std::underlying_type_t<E> stored;
  static_assert(sizeof stored == sizeof field);
  std::memcpy(&stored, &field, sizeof stored);
  const long long number = static_cast<long long>(stored);
  // With last at 3, a stored 2 gives 2, while 7 or -1 gives the empty result; callers then leave
  // the matching attribute unset.
  if (number < 0 || number > static_cast<long long>(last)) return std::nullopt;
  return unsigned(number);
}

constexpr unsigned int kGenericErrorText = 7469;
constexpr unsigned int kFormatSupportText = 7271;
constexpr unsigned int kPreviewFlag = 16;

// Class codes are made of four characters, shorter names being filled up with blanks, so the
// blanks in these strings are part of the match. A class listed here is read through Ghostscript:
// MagickPrepareReadImage refuses it when that is not available.
bool IsPostScriptClass(unsigned int c) {
  for (const char* n : {"AI  ", "EPDF", "EPI ", "EPS ", "EPSF", "EPSI", "EPT ", "EPT2", "EPT3", "PDF ", "PDFA", "PS  "})
    if (MagickClassCode(n) == c) return true;
  return false;
}

// These classes get a density instead of a size hint in MagickPrepareReadImage, and they also
// trigger the notice in MagickCheckDelegates.
bool IsMetafileClass(unsigned int c) {
  return c == FCC("EMF ") || c == FCC("WMF ") || c == FCC("WMFW") || c == FCC("WMZ ");
}

// Widens byte by byte, so each character keeps the code of its byte and null gives an empty text.
// The cast to unsigned char matters for bytes from 0x80 up: where char is signed, 0xE9 would
// otherwise become a negative number instead of the code 0xE9.
CXTString<wchar_t> Wide(const char* text) {
  CXTString<wchar_t> out;
  if (text != nullptr)
    for (const char* c = text; *c != 0; ++c) out += wchar_t(static_cast<unsigned char>(*c));
  return out;
}

// The reverse of Wide for codes below 0x100, so a comment or label read through Wide goes back to
// the same bytes. Higher codes have no single byte here: 0x20AC becomes a question mark.
std::string Narrow(const CXTString<wchar_t>& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    out += c < 0x100 ? char(c) : '?';
  }
  return out;
}

void SetUInt(CLayerBitmap& layers, const char* id, unsigned long long v) {
  CTagValue value;
  value.SetUInt(v);
  layers.SetImageAttribute(MagickClassCode(id), value);
}

// True when the attribute is present and could be delivered in the requested format; callers use
// value just in that case.
bool GetAttribute(const CLayerBitmap& layers, const char* id, _TAGDATA_INFO format, CTagValue& value) {
  return layers.HasImageAttribute(MagickClassCode(id)) && layers.GetImageAttribute(MagickClassCode(id), value, format) != 0;
}

// Frees a library image list on every exit.
struct ImageList {
  // Owns the whole list, not one image of it. Read takes the wanted frame out first and then
  // stores the new head here, so that the frame is not destroyed along with its neighbours.
  MagickCore::Image* list = nullptr;
  ~ImageList() {
    if (list != nullptr) MagickCore::DestroyImageList(list);
  }
};

struct ExceptionRecord {
  MagickCore::ExceptionInfo* info = MagickCore::AcquireExceptionInfo();
  ~ExceptionRecord() { MagickCore::DestroyExceptionInfo(info); }
  bool IsError() const { return info->severity >= MagickCore::ErrorException; }
  CXTString<wchar_t> Text() const {
    // A reason "bad header" with the description "x.png" gives "bad header (x.png)". When the
    // library left neither, the text is empty and HandleErrorException puts its generic message in
    // place.
    CXTString<wchar_t> text = Wide(info->reason);
    if (info->description != nullptr && *info->description != 0) text += L" (" + Wide(info->description) + L")";
    return text;
  }
};

}  // namespace

// Turns a file class into the coder name passed to the library, or an empty string if the class
// may not be used. The bits of use select the tests: 1 asks that the class is loaded by the image
// library, 2 that it is saved by it. With 0 both tests are skipped, which suits callers that
// merely want a name for a message.
std::string CMagickParser::GetCoderName(unsigned int classId, unsigned int use) {
  CFileExt record;
  if (!CRegisteredFile::GetFileExt(classId, record)) return std::string();
  // Only the classes registered for the image library: drawing scripts,
  // text, URLs and the library's other pseudo-formats never are.
  if ((use & 1) && record.loader != FILE_CODE_MAGICK) return std::string();
  if ((use & 2) && record.saver != FILE_CODE_MAGICK) return std::string();
  // The record's first extension serves as the coder name: ".tif|.tiff" is cut at the bar to
  // ".tif", loses its dot and ends up as "TIF".
  std::string name = Narrow(record.extensions);
  const size_t bar = name.find('|');
  if (bar != std::string::npos) name.resize(bar);
  if (!name.empty() && name[0] == '.') name.erase(0, 1);
  // toupper is undefined for negative arguments other than EOF, hence the cast before the call.
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  // Only a name the library knows as a coder.
  ExceptionRecord e;
  const MagickCore::MagickInfo* info = MagickCore::GetMagickInfo(name.c_str(), e.info);
  return info == nullptr ? std::string() : name;
}

// Checks a format name supplied by a caller, with the same bits in use as GetCoderName: 1 for
// reading, 2 for writing. The format must be registered with every ability asked for, so 3 demands
// both, and the library must have a coder to match.
bool CMagickParser::IsLibraryFormat(const char* format, unsigned int use) {
  if (format == nullptr || *format == 0) return false;
  if ((GetFormatAbilities(GetFormatClass(format)) & use) != use) return false;
  ExceptionRecord e;
  const MagickCore::MagickInfo* info = MagickCore::GetMagickInfo(format, e.info);
  // The lookup may answer with an entry of another name, for instance for a wildcard, so the entry
  // found is compared with the name asked for, ignoring case.
  if (info == nullptr || strcasecmp(info->name, format) != 0) return false;
  // A raw coder reads bare samples without a header and would need the dimensions from elsewhere,
  // so it is refused for reading. For writing it is accepted as long as it has an encoder.
  if ((use & 1) && (info->decoder == nullptr || info->raw != MagickCore::MagickFalse)) return false;
  return (use & 2) == 0 || info->encoder != nullptr;
}

// Needs two things: an entry for "ps:alpha" in the library's delegate configuration and a security
// policy that lets the PDF coder read. Neither test starts Ghostscript.
bool CMagickParser::IsGhostscriptAvailable() {
  ExceptionRecord e;
  const MagickCore::DelegateInfo* d = MagickCore::GetDelegateInfo("ps:alpha", nullptr, e.info);
  return d != nullptr && MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights,
                                                        "PDF") != MagickCore::MagickFalse;
}

// An alternative class set on the manager wins over its ordinary class; 0 means there is none.
// Coder choice, read hints and export layers here all depend on this answer.
unsigned int CMagickParser::GetFileClass() const {
  const unsigned int alternative = m_manager->GetAlternativeClass();
  return alternative != 0 ? alternative : m_manager->GetClass();
}

// Reports a library failure to the manager. With cancelAware, a thread that was asked to stop
// reports a cancellation instead of the text, because stopping the library in the middle of its
// work surfaces as an ordinary library error.
void CMagickParser::HandleErrorException(CXTString<wchar_t> text, bool cancelAware) {
  if (text.IsEmpty())
    text = LoadResourceString(kGenericErrorText,
                              L"An exception caused by an unknown error has been launched.\n\nIf you wish, you can send "
                              L"the file which causes this error\nto our technical support in order to improve the "
                              L"software.");
  if (cancelAware && ShouldCancelThread(0))
    m_manager->SetIoError(IO_FILE_CANCELLED, nullptr, IoLogInfo::levelError);
  else
    m_manager->SetIoError(text, nullptr, IoLogInfo::levelError);
}

namespace {
// True when bytes are a PNG stream with a chunk that announces far more than
// the bytes present: libpng allocates a chunk's announced size outside the
// image library's resource limits, so a few damaged bytes could ask for
// gigabytes. A plainly truncated file (a chunk cut short) still reads what
// it holds.
bool PngAnnouncesOversizedChunk(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 64 MiB, the amount by which a chunk may exceed the data before the file is refused.
  constexpr uint64_t kSlack = 64u << 20;
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  uint64_t at = 8;
  // A chunk is a four-byte big-endian length, a four-byte type, the data and a four-byte checksum.
  // The loop condition guarantees that length and type are present, so the subtraction for left
  // cannot wrap.
  while (at + 8 <= size) {
    const uint64_t length = (uint64_t(data[at]) << 24) | (uint64_t(data[at + 1]) << 16) |
                            (uint64_t(data[at + 2]) << 8) | uint64_t(data[at + 3]);
    // The PNG format limits a chunk length to 2^31 - 1, so a larger number is refused whatever the
    // size of the file.
    if (length > 0x7FFFFFFFu) return true;
    const uint64_t left = size - at - 8;
    // With 100 bytes left, an announced 1,000,000 exceeds them by 999,900 and passes as a
    // truncated file; an announced 268,435,456 exceeds them by more than the slack and is refused.
    // Either way the walk ends, as no further chunk can follow.
    if (length > left) return length - left > kSlack;
    // Steps over length, type, data and checksum: from 8, a first chunk of 13 data bytes leads to
    // 33. The position is 64 bits wide, so adding a length of up to 2^31 - 1 does not wrap.
    at += 12 + length;
  }
  return false;
}
}  // namespace

// Builds an image without pixels whose settings carry the hints for the decoder: density, size,
// scene and coder options. The caller owns the result. Null means that Ghostscript is lacking, and
// the error has then already been set. Read clones the settings for its own call, while
// LoadFromMemory reads straight into the image.
Magick::Image* CMagickParser::MagickPrepareReadImage(int frame, int sceneCount) {
  std::unique_ptr<Magick::Image> image(magickBitmap::NewMagickImage());
  const unsigned int classId = GetFileClass();
  const bool preview = m_manager->IsFlagSet(kPreviewFlag);
  const bool needed = m_nNeededWidth > 0 && m_nNeededHeight > 0;
  MagickCore::ImageInfo* info = image->imageInfo();
  // Comes before the Ghostscript test, so that the user can get the explanatory notice even when
  // the read is refused just below.
  MagickCheckDelegates();
  if (IsPostScriptClass(classId)) {
    if (!IsGhostscriptAvailable()) {
      CXTString<wchar_t> notice;
      CXTString<wchar_t> extension = Wide(GetCoderName(classId, 0).c_str());
      notice.Format(LoadResourceString(kFormatSupportText, L"%s format support"), static_cast<const wchar_t*>(extension));
      m_manager->SetIoError(notice + L": Ghostscript is needed and is not allowed or not installed.", nullptr,
                            IoLogInfo::levelError);
      return nullptr;
    }
    int density = 150;
    if (!needed) {
      // This writes the parser's members, not local copies, so MagickReleaseReadImage later sees a
      // needed size of 4096 by 4096. The local flag needed was computed earlier and stays false.
      m_nNeededWidth = m_nNeededHeight = 4096;
    } else {
      // Dots per inch that spread the longer needed side over 8.5 inches, with a margin of 1.5 for
      // previews and 2 otherwise. For 800 by 600 that is 800 * 2 / 8.5 = 188, or 141 for a
      // preview.
      density = int(std::max(m_nNeededWidth, m_nNeededHeight) * (preview ? 1.5 : 2.0) / 8.5);
    }
    image->density(Magick::Geometry(size_t(density), size_t(density)));
    info->number_scenes = size_t(sceneCount);
    info->scene = size_t(frame);
    image->size(Magick::Geometry(size_t(m_nNeededWidth), size_t(m_nNeededHeight)));
  } else if (IsMetafileClass(classId)) {
    // A metafile is drawn at the density given. Without a needed size it is 300, even for a
    // preview; with one it is 144 for a preview and 192 otherwise.
    const int density = !needed ? 300 : preview ? 144 : 192;
    image->density(Magick::Geometry(size_t(density), size_t(density)));
  } else if (preview || needed) {
    // A preview without a size gets no hint: the picture is decoded whole.
    if (!needed) return image.release();
    const Magick::Geometry size{size_t(m_nNeededWidth), size_t(m_nNeededHeight)};
    // How the needed size is passed on depends on the class. These two get twice the size, so 200
    // by 100 is passed as 400 by 200. The SVG and BMPM branch is empty on purpose of the chain: it
    // keeps those classes out of the final branch, so they receive no size.
    if (classId == FCC("BIE ") || classId == FCC("FPX1")) {
      image->size(Magick::Geometry(size_t(m_nNeededWidth) * 2, size_t(m_nNeededHeight) * 2));
    } else if (classId == FCC("BMPM") || classId == FCC("MSVG") || classId == FCC("SVG ") || classId == FCC("SVGZ")) {
    } else if (classId == FCC("JPEG")) {
      // Trades some quality for speed: a faster, less exact transform, no smoothing between blocks
      // and plain upsampling of the colour channels.
      image->defineValue("jpeg", "dct-method", "ifast");
      image->defineValue("jpeg", "block-smoothing", "false");
      image->defineValue("jpeg", "fancy-upsampling", "false");
      // Lets the JPEG decoder reduce the picture while decoding. Its scaling works in coarse
      // steps, so the result may still be larger than asked; MagickReleaseReadImage can shrink it
      // further.
      image->defineValue("jpeg", "size", std::to_string(m_nNeededWidth) + "x" + std::to_string(m_nNeededHeight));
    } else {
      image->size(size);
    }
  }
  return image.release();
}

// Reads one frame, counted from 0: coder from the class, bytes from the file, hints from
// MagickPrepareReadImage, decoding in memory, then MagickReleaseReadImage for the layers. The
// result is null on failure, and a negative frame gives null before anything is read.
CLayerBitmap* CMagickParser::Read(const CXTString<wchar_t>& name, int frame) {
  if (frame < 0) return nullptr;
  const std::string coder = GetCoderName(GetFileClass(), 1);
  if (coder.empty()) {
    SetIoError(IO_FILE_UNKNOWN_TYPE);
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(name, bytes)) return nullptr;
  // Has to run before the library sees the bytes, because the allocation it guards against happens
  // during decoding.
  if (PngAnnouncesOversizedChunk(bytes.data(), bytes.size())) {
    SetIoError(IO_FILE_BAD_FORMAT);
    return nullptr;
  }
  std::unique_ptr<Magick::Image> prepared(MagickPrepareReadImage(frame, 1));
  if (prepared == nullptr) return nullptr;
  CMagickReadCancelScope cancelCheck;
  ImageList list;
  try {
    // Released however the read ends, a progress callback that cancels included.
    std::unique_ptr<MagickCore::ImageInfo, MagickCore::ImageInfo* (*)(MagickCore::ImageInfo*)> held(
        MagickCore::CloneImageInfo(prepared->imageInfo()), &MagickCore::DestroyImageInfo);
    MagickCore::ImageInfo* info = held.get();
    // The coder is named both as a filename prefix, such as "PNG:", and in the magick field.
    // Together with affirm this makes the library keep that coder instead of picking one from the
    // leading bytes of the data.
    std::snprintf(info->filename, sizeof info->filename, "%s:", coder.c_str());
    std::snprintf(info->magick, sizeof info->magick, "%s", coder.c_str());
    info->affirm = MagickCore::MagickTrue;
    // Set on the settings because no image exists yet; the picked frame gets its own monitor
    // further down for the work that follows decoding.
    MagickCore::SetImageInfoProgressMonitor(info, DispatchMagickProgress, nullptr);
    ExceptionRecord e;
    list.list = MagickCore::BlobToImage(info, bytes.data(), bytes.size(), e.info);
    held.reset();
    // Warnings never fail a read; an error keeps what was read.
    if (list.list == nullptr) {
      HandleErrorException(e.Text(), true);
      return nullptr;
    }
    if (size_t(frame) >= MagickCore::GetImageListLength(list.list)) return nullptr;
    // Counted before the frame is taken out: picking one frame out of five must still report five,
    // not the four left in the list.
    const size_t count = MagickCore::GetImageListLength(list.list);
    MagickCore::Image* rest = MagickCore::GetImageFromList(list.list, ssize_t(frame));
    // Detaches the frame and moves rest to a neighbour, or to null if it was the sole image. The
    // head is looked up again afterwards, since the removed frame may have been the head itself.
    MagickCore::Image* picked = MagickCore::RemoveImageFromList(&rest);
    list.list = rest != nullptr ? MagickCore::GetFirstImageInList(rest) : nullptr;
    // The prepared image takes over the picked frame, which is why it had to leave the list first;
    // otherwise both would free it.
    prepared->replaceImage(picked);
    magickBitmap::InstallProgressMonitor(*prepared);
    MagickCore::ImageInfo* settings = prepared->imageInfo();
    // InheritFromMagickImage takes the frame number and the frame count from these two settings,
    // so they must be filled in before the call that ends this block.
    settings->scene = size_t(frame);
    settings->number_scenes = count;
    if (ShouldCancelThread(0)) {
      m_manager->SetIoError(IO_FILE_CANCELLED, nullptr, IoLogInfo::levelError);
      return nullptr;
    }
    return MagickReleaseReadImage(prepared.release());
  } catch (const Magick::Exception& e) {
    HandleErrorException(Wide(e.what()), true);
  } catch (const std::exception& e) {
    HandleErrorException(Wide(e.what()), true);
  }
  return nullptr;
}

// Takes ownership of image whatever the outcome and turns it into layers, or returns null with the
// error set.
CLayerBitmap* CMagickParser::MagickReleaseReadImage(Magick::Image* image) {
  try {
    // Asking for a single pixel finds out whether the image has pixel data at all. No bitmap owns
    // the image at this stage, so both failure paths delete it by hand.
    if (image->getConstPixels(0, 0, 1, 1) == nullptr) {
      delete image;
      SetIoError(IO_FILE_BAD_FORMAT);
      return nullptr;
    }
  } catch (const Magick::Exception& e) {
    delete image;
    HandleErrorException(Wide(e.what()), true);
    return nullptr;
  }
  magickBitmap* adopted = new magickBitmap(image);
  // Gives back this function's own reference on every way out, exceptions included. Layers that
  // keep the bitmap need a reference of their own.
  struct Release {
    magickBitmap* b;
    ~Release() { DeleteMe(b); }
  } release{adopted};
  try {
    // Shrinks just when both sides exceed the needed size: for 800 by 600, a picture of 1600 by
    // 1200 is resized, while one of 1000 by 500 stays as it is.
    if (m_nNeededWidth > 0 && m_nNeededHeight > 0 && m_bShrink && adopted->GetWidth() > m_nNeededWidth &&
        adopted->GetHeight() > m_nNeededHeight)
      adopted->Resize(unsigned(m_nNeededWidth), unsigned(m_nNeededHeight), 1);
    if (GetFileClass() == FCC("AFM ")) image->channel(MagickCore::OpacityChannel);
    CLayerBitmap* layers;
    if (m_manager->IsFlagSet(kPreviewFlag)) {
      layers = new CLayerBitmap();
      // A preview keeps the library's bitmap itself as its layer. This reference belongs to the
      // layers and outlives the one dropped on return.
      adopted->AddRef();
      layers->AddLayer(adopted);
    } else {
      // A full read converts the picture into layers instead, and the library's bitmap is let go
      // on return.
      layers = adopted->ConvertToLayer(false);
      if (layers == nullptr) {
        SetIoError(IO_FILE_BAD_FORMAT);
        return nullptr;
      }
    }
    // Runs after the resize and the conversion, so the attributes describe the image as it stands
    // then.
    InheritFromMagickImage(layers, *adopted->GetImage());
    return layers;
  } catch (const Magick::Exception& e) {
    HandleErrorException(Wide(e.what()), true);
  }
  return nullptr;
}

// Copies the library image's properties into attributes of the layers; InheritFromLayerBitmap
// carries most of them back when saving. Numbers that a file may set freely pass through FileEnum,
// and an unknown one leaves its attribute out rather than storing a value the library cannot
// interpret later.
void CMagickParser::InheritFromMagickImage(CLayerBitmap* layers, const Magick::Image& image) const {
  const MagickCore::Image* raw = image.constImage();
  const MagickCore::ImageInfo* settings = image.constImageInfo();
  SetUInt(*layers, "ALPH", raw->matte != MagickCore::MagickFalse ? 1 : 0);
  layers->SetFileFrameInfo(unsigned(settings->scene), unsigned(settings->number_scenes));
  if (GetFileClass() == FCC("GIF ")) {
    // Zero leaves no attribute for delay or iterations, so a later save does not set them on the
    // library's image.
    if (raw->delay != 0) SetUInt(*layers, "ANDE", raw->delay);
    if (raw->iterations != 0) SetUInt(*layers, "ANIT", raw->iterations);
    const auto dispose = FileEnum(raw->dispose, MagickCore::PreviousDispose);
    // Method 1 is not stored, while 0, 2 and 3 are. A file carrying 5 gives an empty result and no
    // attribute either.
    if (dispose && *dispose != 1) SetUInt(*layers, "GFDS", *dispose);
  }
  CTagValue colour;
  colour.SetColor(uint32_t(MagickColorToWord(Magick::Color(raw->background_color))));
  layers->SetImageAttribute(FCC("BKCL"), colour);
  const auto setFloat = [&](const char* id, double v) {
    CTagValue value;
    value.SetFloat(float(v));
    layers->SetImageAttribute(MagickClassCode(id), value);
  };
  const MagickCore::ChromaticityInfo& chroma = raw->chromaticity;
  setFloat("RCHX", chroma.red_primary.x), setFloat("RCHY", chroma.red_primary.y);
  setFloat("GCHX", chroma.green_primary.x), setFloat("GCHY", chroma.green_primary.y);
  setFloat("BCHX", chroma.blue_primary.x), setFloat("BCHY", chroma.blue_primary.y);
  setFloat("WCHX", chroma.white_point.x), setFloat("WCHY", chroma.white_point.y);
  if (const auto colorspace = FileEnum(raw->colorspace, MagickCore::LinearGRAYColorspace))
    SetUInt(*layers, "CLSP", *colorspace);
  if (const char* comment = MagickCore::GetImageProperty(raw, "comment"); comment != nullptr && *comment != 0) {
    CTagValue text;
    text.SetText(Wide(comment));
    layers->SetImageAttribute(FCC("COMM"), text);
  }
  const auto compression = FileEnum(raw->compression, MagickCore::WebPCompression);
  // Compression 10 is recorded as 8, which is then what a later save asks of the library; other
  // known values are kept. Zero, meaning undefined, leaves no attribute.
  if (compression && *compression != 0) SetUInt(*layers, "COMP", *compression == 10 ? 8 : *compression);
  SetUInt(*layers, "DEPH", raw->depth);
  CTagValue gamma;
  gamma.SetFloat(float(raw->gamma));
  layers->SetImageAttribute(FCC("GAMM"), gamma);
  const auto interlace = FileEnum(raw->interlace, MagickCore::PNGInterlace);
  if (interlace && *interlace != 0) SetUInt(*layers, "INTE", *interlace);
  if (const char* label = MagickCore::GetImageProperty(raw, "label"); label != nullptr && *label != 0) {
    CTagValue text;
    text.SetText(Wide(label));
    layers->SetImageAttribute(FCC("LABE"), text);
  }
  // Offsets may be negative: stored as their 32-bit pattern.
  SetUInt(*layers, "PAGX", uint32_t(int32_t(raw->page.x)));
  SetUInt(*layers, "PAGY", uint32_t(int32_t(raw->page.y)));
  SetUInt(*layers, "PAGW", uint32_t(raw->page.width));
  SetUInt(*layers, "PAGH", uint32_t(raw->page.height));
  if (const auto orientation = FileEnum(raw->orientation, MagickCore::LeftBottomOrientation))
    SetUInt(*layers, "ORTA", *orientation);
  if (raw->quality != 0) SetUInt(*layers, "QUAL", raw->quality);
  const auto intent = FileEnum(raw->rendering_intent, MagickCore::RelativeIntent);
  if (intent && *intent != 0) SetUInt(*layers, "RENI", *intent);
  double x = raw->x_resolution, y = raw->y_resolution;
  const auto units = FileEnum(raw->units, MagickCore::PixelsPerCentimeterResolution);
  // Brings both values to dots per inch: 100 per centimetre becomes 254. An unknown unit is an
  // empty optional, equal to no number, so its values are left as they are.
  if (units == unsigned(MagickCore::PixelsPerCentimeterResolution)) x *= 2.54, y *= 2.54;
  // A missing axis is taken from the other one, so 300 by 0 becomes 300 by 300. If both are below
  // 1, the fallback is 72 by 72.
  if (x >= 1 && y < 1) y = x;
  if (y >= 1 && x < 1) x = y;
  if (x < 1 && y < 1) x = y = 72;
  // Keeps the unit of the file, with undefined (0) recorded as 1. The two resolutions below are
  // per inch whichever unit is stored here.
  if (units) SetUInt(*layers, "RESU", *units == 0 ? 1 : *units);
  CTagValue resolution;
  resolution.SetResolution(float(x));
  layers->SetImageAttribute(FCC("RESX"), resolution);
  resolution.SetResolution(float(y));
  layers->SetImageAttribute(FCC("RESY"), resolution);
  // The profiles in the library's order: names and bytes at the same index.
  MagickCore::Image* profiled = const_cast<MagickCore::Image*>(raw);
  // The library walks profiles with a cursor kept inside the image, hence the non-const pointer
  // and the need to rewind before the loop.
  MagickCore::ResetImageProfileIterator(profiled);
  const MagickCore::StringInfo* exif = nullptr;
  CCustomData names, blocks;
  unsigned int count = 0;
  for (const char* name = MagickCore::GetNextImageProfile(profiled); name != nullptr;
       name = MagickCore::GetNextImageProfile(profiled)) {
    const MagickCore::StringInfo* profile = MagickCore::GetImageProfile(raw, name);
    // Skipping without raising count keeps both lists in step: the name at index 2 belongs to the
    // bytes at index 2, which InheritFromLayerBitmap relies on.
    if (profile == nullptr) continue;
    names.SetString(count, Wide(name));
    blocks.SetBinary(count, MagickCore::GetStringInfoDatum(profile), unsigned(MagickCore::GetStringInfoLength(profile)));
    ++count;
    // Points into the image's own profile, so it stays valid as long as the image does and must
    // not be freed here.
    if (strcasecmp(name, "exif") == 0) exif = profile;
  }
  if (count != 0) {
    layers->GetCustomData().SetCustomData(FCC("GPNM"), names);
    layers->GetCustomData().SetCustomData(FCC("GPDT"), blocks);
  }
  // An EXIF profile gives the EXIF attributes.
  if (exif != nullptr) {
    ReadExifBlock(*layers, MagickCore::GetStringInfoDatum(exif), MagickCore::GetStringInfoLength(exif));
  } else {
    // Without a profile, the attributes come from the image's text properties that start with
    // "exif:". The prefix is five characters long, so "exif:Model" is passed on as "Model".
    MagickCore::Image* mutableRaw = const_cast<MagickCore::Image*>(raw);
    MagickCore::ResetImagePropertyIterator(mutableRaw);
    for (const char* property = MagickCore::GetNextImageProperty(mutableRaw); property != nullptr;
         property = MagickCore::GetNextImageProperty(mutableRaw)) {
      if (strncasecmp(property, "exif:", 5) != 0) continue;
      SetExifImageAttribute(layers, property + 5, MagickCore::GetImageProperty(raw, property));
    }
  }
}

// Puts the attributes of the layers onto a library image about to be written. An attribute that is
// absent leaves the library's value alone. ALPH, CLSP, DEPH and RESU are not read back: the depth
// is fixed at 8 bits and the resolution is written per inch.
void CMagickParser::InheritFromLayerBitmap(Magick::Image& image, const CLayerBitmap& layers) const {
  // Copies of a library image share their data. This call gives the image data of its own, so that
  // the direct writes through raw do not reach other copies; raw must therefore be fetched after
  // it.
  image.modifyImage();
  image.depth(8);
  CTagValue v;
  if (GetAttribute(layers, "ANDE", TAGDATA_UINT, v)) image.animationDelay(size_t(v.GetUInt()));
  if (GetAttribute(layers, "ANIT", TAGDATA_UINT, v)) image.animationIterations(size_t(v.GetUInt()));
  if (GetAttribute(layers, "BKCL", TAGDATA_COLOR, v)) image.backgroundColor(WordToMagickColor(v.GetColor()));
  MagickCore::Image* raw = image.image();
  // Sets a point when both coordinates are present, so that an x from the picture is not paired
  // with a y from the library.
  const auto pair = [&](const char* x, const char* y, MagickCore::PrimaryInfo& into) {
    CTagValue a, b;
    if (!GetAttribute(layers, x, TAGDATA_FLOAT, a) || !GetAttribute(layers, y, TAGDATA_FLOAT, b)) return;
    into.x = a.GetFloat(), into.y = b.GetFloat();
  };
  pair("RCHX", "RCHY", raw->chromaticity.red_primary);
  pair("GCHX", "GCHY", raw->chromaticity.green_primary);
  pair("BCHX", "BCHY", raw->chromaticity.blue_primary);
  pair("WCHX", "WCHY", raw->chromaticity.white_point);
  if (GetAttribute(layers, "COMM", TAGDATA_TEXT, v)) image.comment(Narrow(v.GetText()));
  if (GetAttribute(layers, "COMP", TAGDATA_UINT, v)) image.compressType(MagickCore::CompressionType(v.GetUInt()));
  if (GetAttribute(layers, "GAMM", TAGDATA_FLOAT, v)) raw->gamma = v.GetFloat();
  if (GetAttribute(layers, "GFDS", TAGDATA_UINT, v)) image.gifDisposeMethod(size_t(v.GetUInt()));
  if (GetAttribute(layers, "LABE", TAGDATA_TEXT, v)) image.label(Narrow(v.GetText()));
  CTagValue px, py, pw, ph;
  if (GetAttribute(layers, "PAGX", TAGDATA_UINT, px) && GetAttribute(layers, "PAGY", TAGDATA_UINT, py) &&
      GetAttribute(layers, "PAGW", TAGDATA_UINT, pw) && GetAttribute(layers, "PAGH", TAGDATA_UINT, ph)) {
    // Undoes the 32-bit pattern used for storage: 4294967291 turns back into -5. The four page
    // values are applied together or not at all.
    raw->page.x = int32_t(uint32_t(px.GetUInt())), raw->page.y = int32_t(uint32_t(py.GetUInt()));
    raw->page.width = uint32_t(pw.GetUInt()), raw->page.height = uint32_t(ph.GetUInt());
  }
  if (GetAttribute(layers, "ORTA", TAGDATA_UINT, v)) image.orientation(MagickCore::OrientationType(v.GetUInt()));
  if (GetAttribute(layers, "RENI", TAGDATA_UINT, v)) image.renderingIntent(MagickCore::RenderingIntent(v.GetUInt()));
  // A quality of 0 stands for "not set" in the library, so an explicit 0 is raised to 1, the
  // lowest real quality.
  if (GetAttribute(layers, "QUAL", TAGDATA_UINT, v)) image.quality(v.GetUInt() == 0 ? 1 : size_t(v.GetUInt()));
  if (GetAttribute(layers, "INTE", TAGDATA_UINT, v)) image.interlaceType(MagickCore::InterlaceType(v.GetUInt()));
  CTagValue rx, ry;
  if (GetAttribute(layers, "RESX", TAGDATA_RESOLUTION, rx) && GetAttribute(layers, "RESY", TAGDATA_RESOLUTION, ry) &&
      rx.GetResolution() >= 1 && ry.GetResolution() >= 1) {
    image.resolutionUnits(MagickCore::PixelsPerInchResolution);
    // The conversion drops fractions, so 72.5 is written as 72. The check for at least 1 on both
    // axes keeps a zero density from reaching the library.
    image.density(Magick::Geometry(size_t(rx.GetResolution()), size_t(ry.GetResolution())));
  }
  CCustomData names, blocks;
  if (layers.GetCustomData().GetCustomData(FCC("GPNM"), names) && layers.GetCustomData().GetCustomData(FCC("GPDT"), blocks)) {
    for (unsigned int i = 0; i < blocks.GetIDCount(); ++i) {
      unsigned int type = 0;
      // The id of a data block is also the key of its name. A block without bytes or without a
      // name is passed over, and the remaining profiles are still written.
      const unsigned int id = blocks.GetIDByIndex(i, type);
      unsigned int size = 0;
      const void* bytes = blocks.GetCustomPtr(id, size);
      CXTString<wchar_t> name;
      if (bytes == nullptr || size == 0 || !names.GetString(id, name) || name.IsEmpty()) continue;
      image.profile(Narrow(name), Magick::Blob(bytes, size));
    }
  }
}

// Says which layer the class is to be saved from. wanted combines a layer type with flag bits, and
// the result tells whether the layers already satisfy it or must be converted. Without a manager,
// the class is taken to be JPEG.
BitmapExport CMagickParser::CheckBitmap(CLayerBitmap& layers, int& wanted, int& needed) {
  wanted = 0, needed = 0;
  const unsigned int c = m_manager != nullptr ? GetFileClass() : FCC("JPEG");
  if (c == FCC("BIE ") || c == FCC("FAX ") || c == FCC("MONO") || c == FCC("WBMP")) {
    wanted = 0x20000040;
  } else if (c == FCC("CMYK")) {
    wanted = 0x20000080, needed = 0x40001000;
  } else if (c == FCC("FITS") || c == FCC("FTS ") || c == FCC("GRAY") || c == FCC("VICA")) {
    wanted = 0x20000004;
  } else if (c == FCC("PM  ")) {
    wanted = 0x20000020, needed = 0x40001000;
  } else {
    needed = 0x40001000;
    const Bitmap* first = layers.GetLayerByType(0xFFF);
    // Other classes take the type of the layer the picture has: a first layer of type 4 gives
    // 0x20000004. Without such a layer, type 1 is asked for.
    wanted = int(0x20000000u | (first != nullptr ? unsigned(first->GetType()) : 1u));
  }
  return layers.HasNeededLayers(unsigned(wanted)) ? BITMAP_EXPORT_AS_IS : BITMAP_EXPORT_CONVERT;
}

// Picks the layer to write and its alpha. Both stay the property of layers, unless alphaCreated
// comes back true: the caller must then release alpha with DeleteBitmap once the conversion is
// over.
Bitmap* CMagickParser::GetBitmapToExport(CLayerBitmap& layers, alphaBitmap*& alpha, bool& alphaCreated) {
  int wanted = 0, needed = 0;
  CheckBitmap(layers, wanted, needed);
  alpha = nullptr, alphaCreated = false;
  // The mask removes the four highest bits, which hold flags, and leaves the layer type:
  // 0x20000004 becomes 4.
  Bitmap* layer = layers.GetLayerByType(unsigned(wanted) & 0xFFFFFFFu);
  if (layer == nullptr) return nullptr;
  alpha = static_cast<alphaBitmap*>(layers.GetLayerByType(BITMAP_ALPHA));
  if (alpha == nullptr && (unsigned(wanted) & 0x10000000u) && (unsigned(wanted) & 0x1000u)) {
    alpha = new alphaBitmap(layer->GetWidth(), layer->GetHeight());
    alphaCreated = true;
  }
  return layer;
}

// Runs a write and turns exceptions into errors on the manager; without an exception, the answer
// is that of write itself. Warning derives from Exception, so its handler must stay first. Because
// a warning counts as success even if it cut the write short, callers also check that the blob is
// not empty.
template <class F>
bool CMagickParser::Reported(F write) {
  try {
    return write();
  } catch (const Magick::Warning&) {
    // Warnings never fail a write.
    return true;
  } catch (const Magick::Exception& e) {
    HandleErrorException(Wide(e.what()), false);
  } catch (const std::exception& e) {
    HandleErrorException(Wide(e.what()), false);
  }
  return false;
}

// Encodes the frames into memory and writes the file at the end, so an encoding failure leaves an
// existing file untouched. Null frames and frames without a suitable layer are skipped; if none
// remains, the save fails with "nothing to save".
bool CMagickParser::Save(const CXTString<wchar_t>& name, CFrameBitmap& frames, int) {
  if (m_manager->GetParser() != FILE_CODE_MAGICK) return false;
  const std::string coder = GetCoderName(GetFileClass(), 2);
  if (coder.empty()) {
    SetIoError(IO_FILE_UNKNOWN_TYPE);
    return false;
  }
  MagickCheckDelegates();
  std::list<Magick::Image> images;
  Magick::Blob blob;
  const bool written = Reported([&] {
    for (int i = 0; i < frames.GetSize(); ++i) {
      CLayerBitmap* frame = frames.GetFrame(i);
      if (frame == nullptr) continue;
      alphaBitmap* alpha = nullptr;
      bool created = false;
      Bitmap* layer = GetBitmapToExport(*frame, alpha, created);
      if (layer == nullptr) continue;
      std::unique_ptr<Magick::Image> image;
      try {
        image.reset(magickBitmap::ConvertFromBitmap(layer, alpha, 1));
      } catch (...) {
        // An alpha made for this frame belongs to this loop, so it is released before the
        // exception travels on to Reported.
        if (created) alpha->DeleteBitmap();
        throw;
      }
      if (created) alpha->DeleteBitmap();
      if (image == nullptr) continue;
      image->magick(coder);
      InheritFromLayerBitmap(*image, *frame);
      // The list entry shares its data with the local image, so storing it does not duplicate the
      // pixels.
      images.push_back(*image);
    }
    if (images.empty()) {
      SetIoError(IO_FILE_NOTHING_TO_SAVE);
      return false;
    }
    // The last argument asks for the images to be joined in one blob, for formats that can hold
    // several.
    Magick::writeImages(images.begin(), images.end(), &blob, true);
    return true;
  });
  if (!written) return false;
  // Reached when a warning ended the write before it produced output. The empty text selects the
  // generic message.
  if (blob.length() == 0) {
    HandleErrorException(CXTString<wchar_t>(), false);
    return false;
  }
  const auto* data = static_cast<const uint8_t*>(blob.data());
  return WriteFileBytes(name, std::vector<uint8_t>(data, data + blob.length()));
}

// Decodes bytes with the coder the caller names. The name and the PNG chunks are checked before
// the library sees the data. The caller owns the returned bitmap; null means failure.
magickBitmap* CMagickParser::LoadFromMemory(const void* data, size_t length, const char* format) {
  if (data == nullptr || length == 0 || format == nullptr) return nullptr;
  if (!IsLibraryFormat(format, 1)) {
    SetIoError(IO_FILE_UNKNOWN_TYPE);
    return nullptr;
  }
  if (PngAnnouncesOversizedChunk(static_cast<const uint8_t*>(data), length)) {
    SetIoError(IO_FILE_BAD_FORMAT);
    return nullptr;
  }
  // The hints follow the manager's class and the needed size, not the format argument.
  std::unique_ptr<Magick::Image> image(MagickPrepareReadImage(0, 1));
  if (image == nullptr) return nullptr;
  try {
    image->magick(format);
    image->read(Magick::Blob(data, length));
  } catch (const Magick::Warning& w) {
    try {
      // A warning is tolerated if the image has pixels. If not, rethrowing it here lands in the
      // handler just below, which reports it like an error.
      if (image->getConstPixels(0, 0, 1, 1) == nullptr) throw w;
    } catch (const Magick::Exception& e) {
      HandleErrorException(Wide(e.what()), true);
      return nullptr;
    }
  } catch (const Magick::Exception& e) {
    HandleErrorException(Wide(e.what()), false);
    return nullptr;
  } catch (const std::exception& e) {
    HandleErrorException(Wide(e.what()), false);
    return nullptr;
  }
  return new magickBitmap(image.release());
}

magickBitmap* CMagickParser::LoadFromMemory(const void* data, size_t length, const char* format,
                                            MagickCore::ColorspaceType colorspace) {
  magickBitmap* bitmap = LoadFromMemory(data, length, format);
  // An undefined colour space means that the bitmap is returned as it was decoded.
  if (bitmap == nullptr || colorspace == MagickCore::UndefinedColorspace) return bitmap;
  bitmap->SetColorSpace(colorspace);
  if (colorspace == MagickCore::GRAYColorspace) {
    try {
      // Grey needs the image type changed as well as the colour space. If that fails, the bitmap
      // is released, so the caller gets either a finished bitmap or null.
      bitmap->SetImageType(MagickCore::GrayscaleType);
    } catch (const Magick::Exception& e) {
      HandleErrorException(Wide(e.what()), false);
      DeleteMe(bitmap);
      return nullptr;
    }
  }
  return bitmap;
}

// Encodes a single bitmap without layer attributes. On success data is an array from new[] that
// the caller frees with delete[]; on failure it is null and length is 0. The format must also be
// registered as a file extension, so "png" is looked up as ".png".
bool CMagickParser::SaveToMemory(Bitmap* bitmap, unsigned char*& data, size_t& length, const char* format) {
  data = nullptr, length = 0;
  if (bitmap == nullptr || format == nullptr) return false;
  CFileExt record;
  if (!fileGetFileExt(L"." + Wide(format), record) || !IsLibraryFormat(format, 2)) return false;
  const std::string coder = format;
  Magick::Blob blob;
  const bool written = Reported([&] {
    std::unique_ptr<Magick::Image> image(magickBitmap::ConvertFromBitmap(bitmap, nullptr, 1));
    if (image == nullptr) return false;
    image->magick(coder);
    image->write(&blob);
    return true;
  });
  if (!written) return false;
  if (blob.length() == 0) return false;
  length = blob.length();
  data = new unsigned char[length];
  std::memcpy(data, blob.data(), length);
  return true;
}

// Works in two stages: the chosen layer becomes a library image carrying the attributes and
// profiles, which then goes through the overload for a single bitmap. The format is tested up
// front to spare a conversion that could not be written.
bool CMagickParser::SaveToMemory(CLayerBitmap& layers, unsigned char*& data, size_t& length, const char* format) {
  data = nullptr, length = 0;
  if (format == nullptr) return false;
  CFileExt record;
  if (!fileGetFileExt(L"." + Wide(format), record) || !IsLibraryFormat(format, 2)) return false;
  alphaBitmap* alpha = nullptr;
  bool created = false;
  Bitmap* layer = GetBitmapToExport(layers, alpha, created);
  if (layer == nullptr) return false;
  std::unique_ptr<Magick::Image> image;
  const bool converted = Reported([&] {
    image.reset(magickBitmap::ConvertFromBitmap(layer, alpha, 1));
    if (image != nullptr) InheritFromLayerBitmap(*image, layers);
    return image != nullptr;
  });
  // Reported lets no library or standard exception through, so this one release covers both
  // success and failure of the conversion.
  if (created) alpha->DeleteBitmap();
  if (!converted) return false;
  std::unique_ptr<magickBitmap, bool (*)(CInstanciatedObject*)> work(new magickBitmap(image.release()), DeleteMe);
  return SaveToMemory(work.get(), data, length, format);
}

// --- option dialogs and notices ---------------------------------------------------

namespace {

CMagickParser::OptionsDialogHook g_optionsDialog = nullptr;
CMagickParser::NoticeHook g_notice = nullptr;
// Only ever set: the notice is offered once per process.
bool g_delegateWarningGiven = false;

constexpr unsigned int kQualityText = 7322;
constexpr unsigned int kProgressiveText = 7324;
constexpr unsigned int kGhostscriptText = 7289;

// JPEG is not in this list; callers test for it separately because it has the additional
// progressive setting.
bool IsCompressionDialogClass(unsigned int c) {
  for (const char* n : {"EPS3", "FPX ", "JP2 ", "MNG ", "MPEG", "PDF ", "PNG "})
    if (MagickClassCode(n) == c) return true;
  return false;
}

}  // namespace

void CMagickParser::SetOptionsDialogHook(OptionsDialogHook hook) { g_optionsDialog = hook; }

void CMagickParser::SetNoticeHook(NoticeHook hook) { g_notice = hook; }

IoShowDialog CMagickParser::MustShowDialog(CFrameBitmap* frames) {
  if (m_manager->IsLoading()) return IO_DIALOG_NONE;
  const unsigned int c = GetFileClass();
  bool asks = false;
  for (const char* n : {"FPX ", "JP2 ", "JPC ", "JPEG", "MIFF", "MPEG", "PDF ", "PNG ", "PS3 "})
    asks = asks || MagickClassCode(n) == c;
  if (!asks) return IO_DIALOG_NONE;
  CLayerBitmap* first = frames != nullptr && frames->GetSize() > 0 ? frames->GetFrame(0) : nullptr;
  CTagValue chosen;
  // A true QLFL on the first frame suppresses the dialog; later frames are not consulted.
  if (first != nullptr && GetAttribute(*first, "QLFL", TAGDATA_BOOL, chosen) && chosen.GetUInt() != 0)
    return IO_DIALOG_NONE;
  return IO_DIALOG_OFFERED;
}

// True lets the save go on, which is also the answer for classes without options and when no hook
// is installed. Otherwise the hook decides.
bool CMagickParser::SaveOptionsDialog(CFrameBitmap* frames, int) {
  const unsigned int c = GetFileClass();
  if (!IsCompressionDialogClass(c) && c != FCC("JPEG")) return true;
  if (g_optionsDialog == nullptr) return true;
  CLayerBitmap* first = frames != nullptr && frames->GetSize() > 0 ? frames->GetFrame(0) : nullptr;
  // The whole option record: the dialog keeps the format's default in it
  // and the picture's values in its bitmap data.
  return g_optionsDialog(c, first, m_manager->GetCustomData(), m_manager->GetParentWnd());
}

CXTString<wchar_t> CMagickParser::GetParametersInfo() {
  const unsigned int c = GetFileClass();
  if (!IsCompressionDialogClass(c) && c != FCC("JPEG")) return CXTString<wchar_t>();
  CCustomData options;
  // Bitmap options exist on a C2DIo manager. With another kind, options stays empty and the
  // defaults below are shown.
  if (C2DIo* driver = dynamic_cast<C2DIo*>(m_manager); driver != nullptr) driver->GetBitmapData(options);
  CTagValue v;
  // Shown when the options do not say otherwise. An interlace of 3 differs from 1, so a JPEG
  // without stored options is described as quality 75 and progressive.
  unsigned long long quality = 75, interlace = 3;
  if (CLayerBitmap::HasImageAttribute(options, FCC("QUAL")) &&
      CLayerBitmap::GetImageAttribute(options, FCC("QUAL"), v, TAGDATA_UINT, CXTString<wchar_t>()) != 0)
    quality = v.GetUInt();
  if (CLayerBitmap::HasImageAttribute(options, FCC("INTE")) &&
      CLayerBitmap::GetImageAttribute(options, FCC("INTE"), v, TAGDATA_UINT, CXTString<wchar_t>()) != 0)
    interlace = v.GetUInt();
  CXTString<wchar_t> text;
  text.Format(LoadResourceString(kQualityText, L"Quality: %d\n"), int(quality));
  if (c == FCC("JPEG")) {
    CXTString<wchar_t> progressive;
    progressive.Format(LoadResourceString(kProgressiveText, L"Progressive: %s\n"),
                       static_cast<const wchar_t*>(YesNoString(interlace != 1)));
    text += progressive;
  }
  return text;
}

// Offers the Ghostscript notice for the classes that depend on it. A silent thread returns before
// the flag is set, so it does not use up the one notice of the process.
void CMagickParser::MagickCheckDelegates() const {
  if (IsSilentThread(0) || g_delegateWarningGiven) return;
  const unsigned int c = GetFileClass();
  if (!IsPostScriptClass(c) && !IsMetafileClass(c)) return;
  // Set before Ghostscript is looked for, so the outcome of this first check holds for the rest of
  // the process, even if no notice was shown.
  g_delegateWarningGiven = true;
  if (IsGhostscriptAvailable() || g_notice == nullptr) return;
  CXTString<wchar_t> title, message;
  title.Format(LoadResourceString(kFormatSupportText, L"%s format support"),
               static_cast<const wchar_t*>(Wide(GetCoderName(c, 0).c_str())));
  message.Format(LoadResourceString(kGhostscriptText,
                                    L"<p>Ghostscript (9.15 or more) must be setup to allow reading / writing PDF, AI, "
                                    L"PS...</p><p>Ghostscript is free: you can download it from the <a "
                                    L"href=\"https://www.ghostscript.com/releases/gsdnld.html\">Ghostscript download "
                                    L"page</a>.</p><p>Select \"Ghostscript for Windows %s bits\".</p>"),
                 L"x64");
  g_notice(title, message);
}
