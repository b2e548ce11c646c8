/*
 * Offers GIF save options and prepares animation frames for the writer in the base class. A single
 * picture goes straight to CMagickParser::Save; with more frames, Save copies them,
 * ReadAnimationOptions loads the settings into members, and PrepareBitmap brings each frame to a
 * common size and an indexed palette before the base class writes them. Frames that cannot be
 * prepared are dropped. Settings for a picture or frame travel as attributes in its data, under
 * codes such as 'ALPH', which the options dialog and the preparation share.
 */
#include "bitmapqorl/io2d/gif_io.h"

#include <algorithm>
#include <memory>

#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/anim_gif_dialog.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/dialog_manager.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/geometry_values.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/tag_values.h"

namespace {

unsigned int UIntOf(const CCustomData& bag, unsigned int key, unsigned int fallback) {
  unsigned int value = fallback;
  bag.GetUInt(key, value, fallback);
  return value;
}

// An attribute of the bitmap data or of a frame, fallback when absent.
unsigned long long Attribute(const CCustomData& data, unsigned int key, unsigned long long fallback) {
  CTagValue value;
  if (!CLayerBitmap::HasImageAttribute(data, key) ||
      CLayerBitmap::GetImageAttribute(data, key, value, TAGDATA_UINT, CXTString<wchar_t>()) == 0)
    return fallback;
  return value.GetUInt();
}

// A number attribute of the bitmap data or a frame (colours included).
void SetUIntAttribute(CCustomData& data, unsigned int key, unsigned long colour) {
  CTagValue value;
  value.SetUInt(colour);
  CLayerBitmap::SetImageAttribute(data, key, value);
}

}  // namespace

// ---- the settings of a single picture

CGIFOptions::CGIFOptions(CLayerBitmap* layer, CCustomData* options, CWnd* parent)
    : CIOBmapOptions(layer, options, IDD_GIF_SETTINGS, GifSettingsTemplate(), parent) {}

CGIFOptions::~CGIFOptions() = default;

void CGIFOptions::InitData(const CCustomData&, const CCustomData& bitmapData) {
  // SaveData writes 3 for progressive and 1 for not; here everything but 1, a missing attribute
  // included, switches it on.
  m_progressive = Attribute(bitmapData, FCC("INTE"), 3) != 1;
  m_lzw = 1;
  m_transparency = Attribute(bitmapData, FCC("ALPH"), 2) == 2;
}

void CGIFOptions::SaveData(CCustomData&, CCustomData& bitmapData) const {
  SetUIntAttribute(bitmapData, FCC("COMP"), 11);
  SetUIntAttribute(bitmapData, FCC("INTE"), m_progressive ? 3 : 1);
  SetUIntAttribute(bitmapData, FCC("ALPH"), m_transparency ? 2 : 1);
}

void CGIFOptions::ExchangeData() {
  ExchangeBool(IDC_GIF_LZW, m_lzw);
  ExchangeBool(IDC_GIF_PROGRESSIVE, m_progressive);
  ExchangeBool(IDC_GIF_TRANSPARENCY, m_transparency);
}

int CGIFOptions::VerifyData(unsigned int id, unsigned int) {
  // The user's values are fetched before anything is changed and pushed back at the end, so the
  // forced m_lzw shows in its disabled box.
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  if (id == 0) EnableControl(IDC_GIF_LZW, false);
  m_lzw = 1;
  SetDataToDialog();
  return 1;
}

// ---- the parser

bool gifIO::SaveOptionsDialog(CFrameBitmap* frames, int count) {
  // With nothing to ask about, the answer is true, the same as a confirmed dialog; false comes
  // from a dialog not closed with OK.
  if (frames == nullptr || frames->GetFrameNbr() == 0) return true;
  C2DIo* driver = dynamic_cast<C2DIo*>(m_manager);
  if (driver == nullptr) return true;
  if (count == 1 || frames->GetFrameNbr() == 1) {
    CGIFOptions dialog(frames->GetFrame(0), &driver->GetCustomData(), m_manager->GetParentWnd());
    return dialog.DoModal() == IDOK;
  }
  CAnimGifDlg dialog(*frames, &driver->GetCustomData(), m_manager->GetParentWnd());
  return dialog.DoModal() == IDOK;
}

BitmapExport gifIO::CheckBitmap(CLayerBitmap& layers, int& wanted, int& needed) {
  wanted = 0x20000020;
  needed = 0x40001000;
  const C2DIo* driver = dynamic_cast<const C2DIo*>(m_manager);
  // Several frames go through unconverted because Save reduces their colours itself; a single
  // picture is converted unless it already has an indexed layer.
  if ((driver != nullptr && driver->GetFrameCount() > 1) || layers.GetLayerByType(BITMAP_INDEXED) != nullptr)
    return BITMAP_EXPORT_AS_IS;
  return BITMAP_EXPORT_CONVERT;
}

CXTString<wchar_t> gifIO::GetParametersInfo() {
  CCustomData data;
  if (const C2DIo* driver = dynamic_cast<const C2DIo*>(m_manager)) driver->GetBitmapData(data);
  CXTString<wchar_t> text, line;
  line.Format(LoadResourceString(7323, L"Compression: %s\n"),
              static_cast<const wchar_t*>(YesNoString(Attribute(data, FCC("COMP"), 11) != 1)));
  text += line;
  line.Format(LoadResourceString(7324, L"Progressive: %s\n"),
              static_cast<const wchar_t*>(YesNoString(Attribute(data, FCC("INTE"), 3) != 1)));
  text += line;
  line.Format(LoadResourceString(7321, L"Alpha: %s\n"),
              static_cast<const wchar_t*>(YesNoString(Attribute(data, FCC("ALPH"), 2) != 1)));
  text += line;
  return text;
}

void gifIO::ReadAnimationOptions() {
  const CCustomData& options = m_manager->GetCustomData();
  m_width = UIntOf(options, FCC("WIDY"), 0);
  m_height = UIntOf(options, FCC("HEIG"), 0);
  m_dither = UIntOf(options, FCC("DITH"), 0);
  m_mode = UIntOf(options, FCC("MODE"), 0);
  // A GIF palette holds at most 256 colours, so a request for 1000 becomes 256.
  m_colors = std::min(UIntOf(options, FCC("CONB"), 256), 256u);
  m_sizeMode = UIntOf(options, FCC("KPSZ"), 0);
  m_background = GifColourOption(options, FCC("BACK"), 0);
  // Without 'ITER' each frame keeps the loops it came with ('ANIT').
  m_loops = 0;
  // The return value tells an absent 'ITER' from a stored 0, which means endless looping.
  m_hasLoops = options.GetUInt(FCC("ITER"), m_loops, 0);
  m_loops = std::min(m_loops, 65535u);
}

bool gifIO::PrepareBitmap(CLayerBitmap* frame) {
  if (frame == nullptr || m_width == 0 || m_height == 0) return false;
  Bitmap* picture = frame->GetLayerByType(BITMAP_INDEXED);
  if (picture == nullptr) picture = frame->GetStandardLayer(0);
  if (picture == nullptr) return false;
  // Detached first, because RemoveAll clears the frame's layers; from here until AddLayer the
  // picture belongs to this method, which must release it on failure.
  frame->DetachBitmap(picture);
  frame->RemoveAll();
  const int width = int(m_width), height = int(m_height);
  // Size mode 0 resizes to the exact size, which leaves nothing for the crop and centring below.
  // In other modes the axes are handled separately: a 140 x 60 picture for 100 x 100 is cropped
  // from left 20 to 100 x 60, then centred to 100 x 100.
  if (m_sizeMode == 0 && (picture->GetWidth() != width || picture->GetHeight() != height))
    picture->Resize(width, height, 1);
  // Larger: the middle is kept; smaller: centred on the background.
  if (picture->GetWidth() > width || picture->GetHeight() > height) {
    const int left = picture->GetWidth() > width ? (picture->GetWidth() - width) / 2 : 0;
    const int top = picture->GetHeight() > height ? (picture->GetHeight() - height) / 2 : 0;
    const CXRect keep(left, top, left + std::min(width, picture->GetWidth()), top + std::min(height, picture->GetHeight()));
    picture->Crop(keep, 0);
  }
  if (picture->GetWidth() < width || picture->GetHeight() < height) picture->CenterBitmap(width, height, m_background);
  CCustomData& attributes = frame->GetCustomData();
  alphaBitmap* alpha = nullptr;
  // Taken after the sizing, so the mask matches the final picture, and before the colour
  // reduction, which may replace and delete the picture.
  if (Attribute(attributes, FCC("ALPH"), 1) == 2)
    alpha = picture->ExtractAlpha(static_cast<unsigned long>(Attribute(attributes, FCC("BKCL"), 0)), 0);
  for (const char* page : {"PAGX", "PAGY", "PAGW", "PAGH"}) attributes.RemoveCustom(MagickClassCode(page));
  // The animation's loops (0: endless) set in the options go with every
  // frame to the writer.
  if (m_hasLoops) SetUIntAttribute(attributes, FCC("ANIT"), m_loops);
  auto* indexed = dynamic_cast<indexedBitmap*>(picture);
  if (indexed == nullptr || indexed->GetColorNbr() > m_colors) {
    // Example: m_mode 2 with dithering gives 1 | 0x10, that is 0x11; any m_mode other than 1 and 2
    // starts from 33.
    const unsigned int mode = (m_mode == 1 ? 2u : m_mode == 2 ? 1u : 33u) | (m_dither != 0 ? 0x10u : 0u);
    indexedBitmap* reduced = indexedBitmap::Create(picture, 0, int(m_colors), mode);
    // The comparison covers Create handing back the same object, which must then be kept. On a
    // null result this still frees the source, so just alpha is left to release.
    if (reduced != picture) picture->DeleteBitmap();
    if (reduced == nullptr) {
      if (alpha != nullptr) alpha->DeleteBitmap();
      return false;
    }
    indexed = reduced;
  }
  frame->AddLayer(indexed);
  if (alpha != nullptr) {
    frame->AddLayer(alpha);
    // The first pixel that shows gives the frame's transparency colour.
    bool found = false;
    for (int y = 0; y < alpha->GetHeight() && !found; ++y) {
      const g8Pixel* a = alpha->GetLine(y);
      const indexedPixel* p = indexed->GetLine(y);
      for (int x = 0; x < alpha->GetWidth() && !found; ++x) {
        if (a[x].v == 0) continue;
        const rgbPixel& c = indexed->GetLut()[p[x].v];
        // Red goes in the low byte: 0x10, 0x20, 0x30 become 0x302010.
        SetUIntAttribute(attributes, FCC("BKCL"), unsigned(c.r) | unsigned(c.g) << 8 | unsigned(c.b) << 16);
        found = true;
      }
    }
  }
  return true;
}

bool gifIO::Save(const CXTString<wchar_t>& name, CFrameBitmap& frames, int firstIndex) {
  const C2DIo* driver = dynamic_cast<const C2DIo*>(m_manager);
  if (driver == nullptr || driver->GetFrameCount() <= 1) return CMagickParser::Save(name, frames, 0);
  CFrameBitmap copy;
  // PrepareBitmap strips layers and rewrites attributes, so it works on a copy instead of the
  // caller's frames.
  copy.Copy(frames);
  ReadAnimationOptions();
  // Preparing the frames takes a while: the user sees it go, frame by frame.
  const int count = copy.GetFrameNbr();
  std::unique_ptr<CProgressDlg> progress;
  if (!IsSilentMode()) {
    progress = std::make_unique<CProgressDlg>(CProgressDlg::kNoCancel);
    progress->Create(AfxGetMainWnd(), CXTString<wchar_t>(), LoadResourceString(IDS_CONVERTING, L"Converting images"));
    progress->SetRange(0, count, true);
    progress->SetStep(1, true);
  }
  const CXTString<wchar_t> step = LoadResourceString(IDS_CONVERTING_FRAME, L"Converting image %d of the animated Gif file");
  // From the last frame, so that a frame dropped leaves the indices of the
  // ones still to prepare as they are; each line names the frame's own index.
  for (int k = count - 1; k >= 0; --k) {
    if (progress != nullptr) {
      progress->SetStatus(static_cast<const wchar_t*>(FormatString(static_cast<const wchar_t*>(step), k)));
      // k counts down while the bar counts up: with 5 frames, k = 4 sets 0 and k = 0 sets 4.
      progress->SetPos(count - 1 - k, true);
    }
    if (!PrepareBitmap(copy.GetFrame(k))) copy.RemoveFrame(k, 1);
  }
  // Closes the progress window before the base writer starts or the message box opens.
  progress.reset();
  // An empty set is not written: a zero width or height in the options, for instance, makes
  // PrepareBitmap refuse all frames.
  if (copy.GetFrameNbr() > 0) return CMagickParser::Save(name, copy, firstIndex);
  if (!IsSilentMode())
    CaptionedMessageBox(CXTString<wchar_t>(),
                        LoadResourceString(IDS_NO_IMAGE, L"No image to add to the GIF file with the selected\n"
                                                         L"colors conversion options."),
                        MB_OK | MB_ICONWARNING);
  return false;
}
