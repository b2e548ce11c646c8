// CCompressOptions: the one quality value the image library's writer asks
// for before saving EPS3, FPX, JP2, MNG, MPEG, PDF and PNG files. A quality
// kept in the picture's bitmap data ('2DBP' of the option record) applies to
// this save only; else the option record's own 'QUAL' (75 when absent) is
// the starting value and takes the new one.
#pragma once

#include "qorltools/framework/default_dialog.h"

class CLayerBitmap;

class CCompressOptions : public CQorlDialog {
 public:
  CCompressOptions(CLayerBitmap* bitmap, CCustomData* options, CWnd* parent);
  ~CCompressOptions() override;

  BOOL OnInitDialog() override;
  // The option record; the bitmap-data bag is its nested '2DBP'.
  void InitData(CCustomData& options) override;
  void SaveData(CCustomData& options) override;
  void InitData(const CCustomData& options, const CCustomData& bitmapData);
  void SaveData(CCustomData& options, CCustomData& bitmapData) const;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  unsigned int GetQuality() const { return m_quality; }
  bool QualityFromBitmapData() const { return m_fromBitmapData; }

 private:
  void ShowNumber();

  CLayerBitmap* m_bitmap;
  unsigned int m_quality = 75;
  bool m_fromBitmapData = false;
};
