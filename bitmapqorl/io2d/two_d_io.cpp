// The 2D I/O driver: parser choice, option dialogs, reading with retries,
// conversions before saving and numbered frame files.
#include "bitmapqorl/io2d/two_d_io.h"

#include "bitmapqorl/io2d/magick_parser.h"

#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/io2d/bmp_file.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "bitmapqorl/io2d/flash_io.h"
#include "bitmapqorl/io2d/html_io.h"
#include "bitmapqorl/io2d/gif_io.h"
#include "bitmapqorl/io2d/hdr_file.h"
#include "bitmapqorl/io2d/rla_file.h"
#include "bitmapqorl/io2d/iff_file.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/files/io_file.h"
#include "qorltools/files/file_system.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/xexception.h"

namespace {

constexpr unsigned int kKindAnimated = 0x2000;
constexpr unsigned int kKindVideo = 0x10000;
// Mask of the colour layer types: it finds the layer a conversion starts from and cuts the wanted
// type down to the bitmap type to make.
constexpr unsigned int kColourLayers = 0xFFF;
constexpr unsigned int kYesNo = 4;
constexpr int kAnswerNo = 7;

// Frames whose first frame exists.
CLayerBitmap* FirstFrame(CFrameBitmap* frames) {
  // Null frames and an empty frame list both give null, so callers need a single test.
  return frames != nullptr && frames->GetFrameNbr() > 0 ? frames->GetFrame(0) : nullptr;
}

void SaveFailedBox() {
  WarningBox(LoadResourceString(IDS_SAVE_IMAGE_FAILED, nullptr), LoadResourceString(IDS_EXPORT_CANT_SAVE, nullptr));
}

}  // namespace

// --- the parser interface ------------------------------------------------------------

IoShowDialog C2DParser::MustShowDialog(CFrameBitmap*) { return CFileParser::MustShowDialog(); }

CXTString<wchar_t> C2DParser::GetParametersInfo(const CCustomData&) {
  return LoadResourceString(IDS_NO_PARAMETERS, nullptr);
}

// A parser that does not override this refuses to save, with the unknown type error.
bool C2DParser::Save(const CXTString<wchar_t>&, CFrameBitmap&, int) {
  SetIoError(IO_FILE_UNKNOWN_TYPE);
  return false;
}

bool C2DParser::Save(const CXTString<wchar_t>& fileName, CLayerBitmap& layer, int index) {
  // The layer stays the caller's: it is only lent to a temporary frame list, so that the virtual
  // Save for frames can do the work. DetachAll must run on the throwing path as well, before the
  // list is destroyed.
  CFrameBitmap frames(&layer);
  bool saved = false;
  try {
    saved = Save(fileName, frames, index);
  } catch (...) {
    frames.DetachAll();
    throw;
  }
  frames.DetachAll();
  return saved;
}

bool C2DParser::ReadFileBytes(const CXTString<wchar_t>& fileName, std::vector<uint8_t>& bytes) {
  IoFile file(true, 0);
  if (!file.OpenFile(fileName, true)) {
    SetIoError(IO_FILE_CANNOT_OPEN);
    return false;
  }
  const unsigned long long length = file.FileGetLength();
  // FileRead is given its length as an unsigned int and the whole file goes into memory, so
  // 0x7FFFFFFF bytes is the largest file accepted; one byte more is refused as out of memory.
  if (length > 0x7FFFFFFFull) {
    file.CloseFile();
    SetIoError(IO_FILE_NO_MEMORY);
    return false;
  }
  bytes.resize(size_t(length));
  // An empty file counts as read and gives an empty vector, without calling FileRead.
  const bool read = length == 0 || file.FileRead(bytes.data(), unsigned(length));
  file.CloseFile();
  if (!read) SetIoError(IO_FILE_CANNOT_OPEN);
  return read;
}

bool C2DParser::WriteFileBytes(const CXTString<wchar_t>& fileName, const std::vector<uint8_t>& bytes) {
  IoFile file(true, 0);
  if (!file.OpenFile(fileName, false)) {
    // In silent mode the false result is the only sign of the failure: no error is set here.
    if (!IsSilentMode()) SetIoError(IO_FILE_CANNOT_OPEN);
    return false;
  }
  if (!bytes.empty()) file.FileWrite(bytes.data(), unsigned(bytes.size()));
  file.CloseFile();
  return true;
}

// --- construction and parsers -----------------------------------------------------------

C2DIo::C2DIo(const CFileNameSpec& file, unsigned int flags, CWnd* parent) : CFileIo(file, flags, parent) {}

C2DIo::C2DIo(unsigned int classId, unsigned int flags, CWnd* parent) : CFileIo(classId, flags, parent) {}

C2DIo::~C2DIo() { CloseParser(); }

// Picks the parser by file class. GIF and the classes not listed also depend on the parser code
// chosen by the base class; when it is not FILE_CODE_MAGICK, the result is null with the error
// already set.
C2DParser* C2DIo::MakeParser() {
  switch (GetClass()) {
    case FCC("AVI "): return new aviIO(*this);
    case FCC("IFF "): return new iffIO(*this);
    case FCC("PIC "): return new PicIO(*this);
    case FCC("ZFIL"): return new zIO(*this);
    case FCC("ZPIC"): return new zPicIO(*this);
    case FCC("BMP "):
    case FCC("ICON"):
    case FCC("CURS"): return new bmpIO(*this);
    case FCC("HDR "): return new HDRIo(*this);
    case FCC("RLA "): return new rlaIO(*this);
    case FCC("FLAS"): return new FlashIO(*this);
    case FCC("IHTM"): return new HtmlIO(*this);
    case FCC("GIF "):
      // The base class is named because its GetParser gives the code of the chosen parser, while
      // GetParser of this class gives the parser object.
      if (CFileIo::GetParser() == FILE_CODE_MAGICK) return new gifIO(*this);
      SetIoError(IO_FILE_UNKNOWN_TYPE, nullptr, IoLogInfo::levelError);
      return nullptr;
    default:
      if (CFileIo::GetParser() == FILE_CODE_MAGICK) return new CMagickParser(*this);
      // Every other format goes to the image library or has no parser.
      SetIoError(IO_FILE_UNKNOWN_TYPE, nullptr, IoLogInfo::levelError);
      return nullptr;
  }
}

// A parser from the base class goes first. Otherwise the code decides: an unknown one moves on to
// the next candidate and loops until none is left, and a plugin or callback code ends in null,
// since the base class has just failed to supply that parser. The remaining codes are served by
// MakeParser.
CFileParser* C2DIo::InitParser() {
  for (;;) {
    if (CFileParser* plugin = CFileIo::InitParser()) return plugin;
    const unsigned int code = CFileIo::GetParser();
    if (code == FCC("UNKN")) {
      if (!CanTryAnotherParser()) return nullptr;
      TryNextParser();
      continue;
    }
    if (code == FILE_CODE_PLUGIN || code == FILE_CODE_CALLBACK) return nullptr;
    // Clears what an earlier attempt left, so that m_result afterwards tells about this parser
    // alone; PrepareReading and PrepareSaving test it to see whether a cause was set.
    m_result = IO_FILE_SUCCESS;
    m_parser = MakeParser();
    // A size of -1 means none was asked for. One set before the parser existed, or before a switch
    // to another parser, is handed on here.
    if (m_parser != nullptr && (m_nNeededWidth != -1 || m_nNeededHeight != -1))
      GetParser()->SetNeededBitmapSize(m_nNeededWidth, m_nNeededHeight, m_bShrink);
    return m_parser;
  }
}

void C2DIo::ReportUnlessSilent() {
  if (!IsSilentMode()) ReportIoError(nullptr, 0xFFFFFFFFu);
}

// --- dialogs ---------------------------------------------------------------------------------

IoShowDialog C2DIo::MustShowDialog(CFrameBitmap* frames) {
  // The order of the tests matters. The explicit flag wins even over silent mode. A required
  // dialog is returned before silent mode is looked at, so that the callers can fail with bad
  // options instead of going on without them.
  if (IsFlagSet(FILE_PARSER_SHOW_DIALOG)) return IO_DIALOG_OFFERED;
  C2DParser* parser = GetParser();
  const IoShowDialog asked = parser != nullptr ? parser->MustShowDialog(frames) : IO_DIALOG_NONE;
  if (asked == IO_DIALOG_REQUIRED && !IsFlagSet(FILE_PARSER_IGNORE_PARAMETERS)) return IO_DIALOG_REQUIRED;
  if (IsSilentMode()) return IO_DIALOG_NONE;
  if (IsLoading()) return asked;
  // When saving, the parser's own answer counts only if the frames already carry this file class
  // under FLCL. Frames marked "GIF " and saved as "BMP " are offered the dialog, since their
  // options belong to another format.
  unsigned int savedClass = 0;
  if (frames == nullptr || !frames->GetCustomData().GetUInt(FCC("FLCL"), savedClass) || savedClass == 0 ||
      savedClass != GetClass())
    return IO_DIALOG_OFFERED;
  return asked;
}

bool C2DIo::LoadOptionsDialog() {
  C2DParser* parser = GetParser();
  return parser == nullptr || parser->LoadOptionsDialog();
}

bool C2DIo::SaveOptionsDialog(CFrameBitmap* frames, int frameCount) {
  GetParserParametersFromBitmap(frames);
  C2DParser* parser = GetParser();
  return parser == nullptr || parser->SaveOptionsDialog(frames, frameCount);
}

void C2DIo::GetBitmapData(CCustomData& out) const { m_parameters.GetCustomData(kBitmapDataKey, out); }

void C2DIo::SetBitmapData(const CCustomData& data) { m_parameters.SetCustomData(kBitmapDataKey, data); }

void C2DIo::GetParserParametersFromBitmap(CFrameBitmap* frames) {
  // The parser data is taken out of m_parameters, merged with that of the first frame and put
  // back. Without a first frame the parameters stay as they were.
  CLayerBitmap* first = FirstFrame(frames);
  if (first == nullptr) return;
  CCustomData data;
  GetBitmapData(data);
  data.Copy(&first->GetCustomData(), 2);
  SetBitmapData(data);
}

void C2DIo::SetParserParametersToBitmap(CFrameBitmap* frames, IoShowDialog shown) {
  CLayerBitmap* first = FirstFrame(frames);
  if (first == nullptr) return;
  CCustomData data;
  GetBitmapData(data);
  // The copy mode is 2 when a dialog was due or stored parameters are ignored, and 3 otherwise.
  first->GetCustomData().Copy(&data, shown != IO_DIALOG_NONE || IsFlagSet(FILE_PARSER_IGNORE_PARAMETERS) ? 2 : 3);
}

// --- reading -------------------------------------------------------------------------------------

IoBitmapResult C2DIo::PrepareReading() {
  if (!fileExists(GetCompleteName())) {
    SetIoError(IO_FILE_CANNOT_OPEN, nullptr, IoLogInfo::levelError);
    ReportUnlessSilent();
    return IO_BITMAP_FAILED;
  }
  if (InitParser() == nullptr || GetParser() == nullptr) {
    // Only fills in a cause when none was set, so that a more exact error from InitParser is kept.
    if (m_result == IO_FILE_SUCCESS) SetIoError(IO_FILE_UNKNOWN_TYPE, nullptr, IoLogInfo::levelError);
    ReportUnlessSilent();
    return IO_BITMAP_FAILED;
  }
  LoadIoParameters(true, m_parameters, GetClass());
  const IoShowDialog d = MustShowDialog(nullptr);
  // Nobody can be asked in silent mode, so a format that cannot do without its options fails here.
  if (IsSilentMode() && d == IO_DIALOG_REQUIRED) {
    SetIoError(IO_FILE_BAD_OPTIONS, nullptr, IoLogInfo::levelError);
    return IO_BITMAP_FAILED;
  }
  // A cancelled dialog is a result of its own: no error is set and nothing is reported.
  if (d != IO_DIALOG_NONE && !LoadOptionsDialog()) return IO_BITMAP_CANCELLED;
  const IoBitmapResult r = GetParser()->PrepareReading(GetCompleteName());
  // Options are stored only after a dialog was due and the parser accepted the file, so a
  // cancelled or failed attempt leaves the stored ones alone.
  if (d != IO_DIALOG_NONE && r == IO_BITMAP_READY) SaveIoParameters(true, m_parameters, GetClass());
  return r;
}

// Tries the candidates in turn: a parser that gives no image is closed, the next one is prepared
// on the same file and the same frame is asked of it. Preparing may show an options dialog again,
// and cancelling that ends the reading with null.
CLayerBitmap* C2DIo::Read(int frame) {
  for (;;) {
    C2DParser* parser = GetParser();
    if (parser == nullptr) return nullptr;
    CLayerBitmap* image = nullptr;
    try {
      image = parser->Read(GetCompleteName(), frame);
    } catch (...) {
      // An exception does not lead to the next parser: it is reported, in silent mode too, and
      // passed on to the caller.
      SetIoError(IO_FILE_PARSER_EXCEPTION, nullptr, IoLogInfo::levelError);
      ReportIoError(nullptr, 0xFFFFFFFFu);
      throw;
    }
    if (image == nullptr) {
      if (!CanTryAnotherParser()) {
        ReportUnlessSilent();
        return nullptr;
      }
      // Must come before the next preparation, because InitParser overwrites m_parser.
      CloseParser();
      TryNextParser();
      if (PrepareReading() != IO_BITMAP_READY) {
        ReportUnlessSilent();
        return nullptr;
      }
      continue;
    }
    // Both sides must exceed the needed size. For 100 x 100, an image of 400 x 300 is resized,
    // while one of 400 x 80 is left as it is.
    if (m_bShrink && (m_nNeededWidth != -1 || m_nNeededHeight != -1) && image->GetWidth() > m_nNeededWidth &&
        image->GetHeight() > m_nNeededHeight)
      image->Resize(unsigned(m_nNeededWidth), unsigned(m_nNeededHeight), true);
    SetFileAttributes(image->GetCustomData());
    return image;
  }
}

void C2DIo::SetFileAttributes(CCustomData& data) const { SetFileAttributes(data, GetCompleteName(), GetClass()); }

void C2DIo::SetFileAttributes(CCustomData& data, const CXTString<wchar_t>& file, unsigned int classId) {
  CTagValue name;
  name.SetFilename(file);
  CLayerBitmap::SetImageAttribute(data, FCC("FLNM"), name);
  // MustShowDialog reads this class back at a later save to tell whether the format has changed.
  data.SetUInt(FCC("FLCL"), classId);
}

void C2DIo::SetNeededBitmapSize(int width, int height, bool shrink) {
  // Kept here as well as passed on, so that InitParser can give the size to parsers made later.
  m_nNeededWidth = width, m_nNeededHeight = height, m_bShrink = shrink;
  if (C2DParser* parser = GetParser()) parser->SetNeededBitmapSize(width, height, shrink);
}

void C2DIo::SetBackgroundColor(unsigned long colour) {
  // Unlike the needed size, the colour is not kept: it reaches only the parser that exists at the
  // time of the call, and without one the call does nothing.
  if (C2DParser* parser = GetParser()) parser->SetBackgroundColor(colour);
}

// --- saving ----------------------------------------------------------------------------------------

IoBitmapResult C2DIo::PrepareSaving(CFrameBitmap& frames, int frameCount) {
  // Save looks at this count to decide whether file names are numbered.
  m_nFrameCount = frameCount;
  if (InitParser() == nullptr || GetParser() == nullptr) {
    if (m_result == IO_FILE_SUCCESS) SetIoError(IO_FILE_UNKNOWN_TYPE, nullptr, IoLogInfo::levelError);
    ReportUnlessSilent();
    return IO_BITMAP_FAILED;
  }
  LoadIoParameters(false, m_parameters, GetClass());
  const IoShowDialog d = MustShowDialog(&frames);
  if (IsSilentMode() && d == IO_DIALOG_REQUIRED) {
    SetIoError(IO_FILE_BAD_OPTIONS, nullptr, IoLogInfo::levelError);
    return IO_BITMAP_FAILED;
  }
  if (d != IO_DIALOG_NONE && !SaveOptionsDialog(&frames, frameCount)) return IO_BITMAP_CANCELLED;
  // Done before the parser prepares, so that the first frame already carries the chosen options
  // when it is handed over.
  SetParserParametersToBitmap(&frames, d);
  if (m_info.GetName().IsEmpty() || IsFlagSet(FILE_PARSER_ASK_NAME)) {
    // Without a file name the dialog starts from the path alone; otherwise it proposes the present
    // name.
    CFileNameSpec name(m_info.GetName().IsEmpty() ? m_info.GetPath() : GetCompleteName(), GetClass());
    if (!fileSaveFile(m_parent, name, GetKindOf(), GetClass(), false)) return IO_BITMAP_CANCELLED;
    SetNewFileName(name);
  }
  const IoBitmapResult r = GetParser()->PrepareSaving(GetCompleteName(), frames, frameCount);
  if (d != IO_DIALOG_NONE && r == IO_BITMAP_READY) SaveIoParameters(false, m_parameters, GetClass());
  return r;
}

bool C2DIo::PrepareBitmapToSave(CFrameBitmap& frames) {
  C2DParser* parser = GetParser();
  if (parser == nullptr) return false;
  // Silent mode counts as already asked, so conversions go ahead without a question. Otherwise one
  // answer covers all the frames.
  bool asked = IsSilentMode();
  bool ok = true;
  for (int i = 0; i < frames.GetFrameNbr() && ok; ++i) {
    CLayerBitmap* frame = frames.GetFrame(i);
    if (frame == nullptr) continue;
    int wanted = 0, needed = 0;
    const BitmapExport r = parser->CheckBitmap(*frame, wanted, needed);
    if (r == BITMAP_EXPORT_REFUSED) {
      ok = false;
      break;
    }
    if (r != BITMAP_EXPORT_CONVERT) continue;
    // A conversion needs the layers the parser asks for, a colour layer to start from and exactly
    // one wanted layer type; anything else makes the whole save fail.
    if (!frame->HasNeededLayers(unsigned(needed)) || frame->GetLayerByType(kColourLayers) == nullptr ||
        CLayerBitmap::NeededLayerNbr(unsigned(wanted)) != 1) {
      ok = false;
      break;
    }
    if (!asked) {
      asked = true;
      if (CMessageBox(IDS_IMAGE_MUST_BE_CONVERTED, kYesNo, 0) == kAnswerNo) {
        SaveFailedBox();
        return false;
      }
    }
    Bitmap* made = frame->GetLayerByType(kColourLayers)->ConvertToType(BitmapType(unsigned(wanted) & kColourLayers), false);
    if (made == nullptr || frame->AddLayer(made) < 0) {
      DeleteMe(made);
      ok = false;
      break;
    }
    // Noted so that ReleaseBitmapToSave can take the layer off again. After a failure at a later
    // frame the earlier ones still hold their added layers, so the release must follow whatever
    // the result.
    m_converted.Add(_convertedBitmap{frame, made});
  }
  if (!ok && !IsSilentMode()) SaveFailedBox();
  return ok;
}

void C2DIo::ReleaseBitmapToSave(bool saved) {
  for (int i = 0; i < m_converted.GetSize(); ++i) {
    // Detached first, so that the frame does not keep a pointer to a deleted layer.
    m_converted[i].frame->DetachBitmap(m_converted[i].layer);
    m_converted[i].layer->DeleteBitmap();
  }
  m_converted.RemoveAll(false);
  if (!saved) ReportUnlessSilent();
}

void C2DIo::UpdateName(int number) {
  CXTString<wchar_t> digits;
  // Padded with zeros to at least four digits: 7 becomes 0007, and 12345 stays as it is.
  digits.Format(L"%d", number);
  while (digits.GetLength() < 4) digits.Insert(0, L'0');
  CXTString<wchar_t> stem, run;
  m_info.GetDigitInfo(stem, run, false);
  SetNewFileName(CFileNameSpec(m_info.GetPath() + stem + digits + m_info.GetExtension(), GetClass()));
}

bool C2DIo::Save(CFrameBitmap& frames, int firstIndex) {
  C2DParser* parser = GetParser();
  bool saved = false;
  try {
    if (parser != nullptr && PrepareBitmapToSave(frames)) {
      // Animated and video formats take all the frames in one call; the others get one file for
      // each frame, stopping at the first that fails.
      if (GetKindOf() & (kKindAnimated | kKindVideo)) {
        saved = parser->Save(GetCompleteName(), frames, firstIndex);
      } else {
        saved = true;
        for (int i = 0; i < frames.GetFrameNbr() && saved; ++i) {
          // With a first index of 5 and three frames announced, the files are numbered 0005, 0006
          // and 0007. A single frame keeps the name it was given.
          if (m_nFrameCount > 1) UpdateName(firstIndex + i);
          CLayerBitmap* frame = frames.GetFrame(i);
          // The qualified name reaches the overload for one layer, which a parser's own Save would
          // hide; that overload then calls the parser's virtual Save.
          saved = frame != nullptr && parser->C2DParser::Save(GetCompleteName(), *frame, firstIndex + i);
        }
      }
    }
  } catch (...) {
    SetIoError(IO_FILE_BAD_OPTIONS, nullptr, IoLogInfo::levelError);
    // The converted layers must come off the caller's frames on this path too, before the
    // exception leaves.
    ReleaseBitmapToSave(false);
    throw;
  }
  ReleaseBitmapToSave(saved);
  if (!saved) return false;
  // Set only after a successful save, so that a failed one does not change the file and class the
  // frames are marked with.
  SetFileAttributes(frames.GetCustomData());
  for (int i = 0; i < frames.GetFrameNbr(); ++i)
    if (CLayerBitmap* frame = frames.GetFrame(i)) SetFileAttributes(frame->GetCustomData());
  return true;
}

bool C2DIo::Save(CLayerBitmap& layer, int firstIndex) {
  // The caller keeps the layer, so it is detached from the temporary list on both ways out.
  CFrameBitmap frames(&layer);
  bool saved = false;
  try {
    saved = Save(frames, firstIndex);
  } catch (...) {
    frames.DetachAll();
    throw;
  }
  frames.DetachAll();
  return saved;
}

// --- outside any load or save ------------------------------------------------------------------

bool C2DIo::DisplayFormatDialog(unsigned int classId, bool loading, int frameCount, CFrameBitmap* frames,
                                CCustomData* options, CWnd* parent) {
  CFileExt type;
  // Serves only as a check that the class is known; the type it fills in is not used further.
  if (!fileGetExtensionInfo(classId, type)) return false;
  // The silent flag does not suppress the dialog, because the parser's dialog is called directly
  // and not through MustShowDialog.
  C2DIo io(classId, (loading ? FILE_PARSER_LOADING : 0u) | FILE_PARSER_SILENT |
                        (options != nullptr ? FILE_PARSER_IGNORE_PARAMETERS : 0u),
           parent);
  if (io.InitParser() == nullptr || io.GetParser() == nullptr) return false;
  // Must precede the dialog, which then works on the caller's options; they are copied back below
  // whatever the answer was.
  if (options != nullptr) io.m_parameters = *options;
  bool result;
  if (loading) {
    result = io.GetParser()->LoadOptionsDialog();
  } else {
    io.GetParserParametersFromBitmap(frames);
    result = io.GetParser()->SaveOptionsDialog(frames, frameCount);
  }
  if (options != nullptr) *options = io.m_parameters;
  return result;
}

CXTString<wchar_t> C2DIo::GetParametersInfo(const CCustomData& options, unsigned int classId, bool loading) {
  C2DIo io(classId, (loading ? FILE_PARSER_LOADING : 0u) | FILE_PARSER_IGNORE_PARAMETERS, nullptr);
  // Without a parser for the class the text is empty, which differs from the "no parameters" text
  // a parser gives by default.
  if (io.InitParser() == nullptr || io.GetParser() == nullptr) return CXTString<wchar_t>();
  return io.GetParser()->GetParametersInfo(options);
}
