// gifIO: the image library's parser for GIF files with the GIF save
// options. Reading and the writing itself are the image library's; an
// animation's frames are first prepared to one size, one palette of at most
// 256 colours each, and their transparency, as the option bag says:
// 'WIDY'/'HEIG' the animation's size, 'KPSZ' 0 resize or 1 crop and centre,
// 'BACK' the colour around centred frames, 'CONB' colours, 'MODE' palette
// mode and 'DITH' dithering of the reduction, 'ITER' the loops (0 endless;
// without it every frame keeps its own 'ANIT').
#pragma once

#include "bitmapqorl/io2d/magick_parser.h"
#include "bitmapqorl/io2d/bitmap_options_dialog.h"

// The GIF settings of a single picture, kept in the bitmap data ('2DBP' of
// the option record): 'COMP' always 11 (LZW, a box that cannot be
// cleared), 'INTE' 3 progressive or 1, 'ALPH' 2 transparency from the
// alpha channel or 1.
class CGIFOptions : public CIOBmapOptions {
 public:
  CGIFOptions(CLayerBitmap* layer, CCustomData* options, CWnd* parent);
  ~CGIFOptions() override;

  using CIOBmapOptions::InitData;
  using CIOBmapOptions::SaveData;
  void InitData(const CCustomData& options, const CCustomData& bitmapData) override;
  void SaveData(CCustomData& options, CCustomData& bitmapData) const override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  int m_progressive = 1, m_lzw = 1, m_transparency = 1;
};

class gifIO : public CMagickParser {
 public:
  explicit gifIO(CFileIo& manager) : CMagickParser(manager) {}

  // The settings of a single picture (CGIFOptions) or of an animation
  // (CAnimGifDlg) before it is saved; false when the user cancelled.
  bool SaveOptionsDialog(CFrameBitmap* frames, int count) override;
  // 1 when several frames are saved (they are prepared here) or the layer
  // is indexed already, else 2: the driver adds an indexed layer.
  BitmapExport CheckBitmap(CLayerBitmap& layers, int& wanted, int& needed) override;
  // One picture goes straight to the image library; an animation is saved
  // from prepared copies of its frames, those that cannot be prepared left
  // out, and fails when none is left.
  bool Save(const CXTString<wchar_t>& name, CFrameBitmap& frames, int firstIndex) override;
  // "Compression", "Progressive" and "Alpha" with yes or no, from the
  // bitmap data ('COMP', 'INTE', 'ALPH').
  CXTString<wchar_t> GetParametersInfo();

  // The text shown when no frame is left.
  static constexpr unsigned int IDS_NO_IMAGE = 7224;
  // The progress window while an animation's frames are prepared.
  static constexpr unsigned int IDS_CONVERTING = 7225;
  static constexpr unsigned int IDS_CONVERTING_FRAME = 7226;

 private:
  void ReadAnimationOptions();
  bool PrepareBitmap(CLayerBitmap* frame);

  unsigned int m_width = 0, m_height = 0, m_dither = 0, m_mode = 0, m_colors = 256, m_sizeMode = 0;
  unsigned long m_background = 0;
  unsigned int m_loops = 0;
  bool m_hasLoops = false;
};
