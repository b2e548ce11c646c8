// CCompressOptions: the one quality value the image library's writer asks
// for before saving EPS3, FPX, JP2, MNG, MPEG, PDF and PNG files. A quality
// kept in the picture's bitmap data ('2DBP' of the option record) applies to
// this save only; else the option record's own 'QUAL' (75 when absent) is
// the starting value and takes the new one.
#pragma once

#include "bitmapqorl/io2d/bitmap_options_dialog.h"

class CCompressOptions : public CIOBmapOptions {
 public:
  CCompressOptions(CLayerBitmap* bitmap, CCustomData* options, CWnd* parent);
  ~CCompressOptions() override;

  BOOL OnInitDialog() override;
  using CIOBmapOptions::InitData;
  using CIOBmapOptions::SaveData;
  void InitData(const CCustomData& options, const CCustomData& bitmapData) override;
  void SaveData(CCustomData& options, CCustomData& bitmapData) const override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  unsigned int GetQuality() const { return m_quality; }
  bool QualityFromBitmapData() const { return m_fromBitmapData; }

 private:
  void ShowNumber();

  unsigned int m_quality = 75;
  bool m_fromBitmapData = false;
};

// The save options the image-library parser offers (its options dialog
// hook): the JPEG or the compression settings on the parser's option
// record, whose 'QUAL' is the format's default kept in "io.prefs". True
// when accepted, or when nothing is asked: without a display, as the file
// dialogs do, the options stay as they are.
bool ShowImageLibrarySaveOptions(unsigned int classId, CLayerBitmap* first, CCustomData& options, CWnd* parent);
// The dialog of the class on that option record, whatever the display;
// true on OK with the chosen values in the record and its bitmap data.
bool RunSaveOptions(unsigned int classId, CLayerBitmap* first, CCustomData& options, CWnd* parent);
