// CJPEGOptions: the JPEG save options dialog ("JPEG Settings"): quality
// and progressive encoding, taken from the picture being saved when it was
// read from a JPEG, else from the user's option record, with the texts the
// dialog shows for them.
//
// Attributes: 'QUAL' quality 0-100, 'INTE' interlace (1 none, 3 plane:
// progressive), 'QLFL' set once the options were confirmed. A quality read
// from the original file applies to this save only: it is not stored as
// the user's default.
#pragma once

#include <memory>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/bitmap_options_dialog.h"
#include "qorltools/files/custom_data.h"

class CCustomStatic;

class CJPEGOptions : public CIOBmapOptions {
 public:
  static constexpr unsigned int kDialogId = 7180;
  static constexpr unsigned int kQualitySlider = 7165;
  static constexpr unsigned int kQualityNumber = 7166;
  static constexpr unsigned int kProgressiveCheck = 7164;
  static constexpr unsigned int kMarkupText = 41;

  // The first layer bitmap of the frame being saved (may be null) and the
  // parser's option record (may be null while the dialog is not run).
  CJPEGOptions(CLayerBitmap* bitmap, CCustomData* options, CWnd* parent);
  ~CJPEGOptions() override;

  BOOL OnInitDialog() override;
  using CIOBmapOptions::InitData;
  using CIOBmapOptions::SaveData;
  // data: the option record; bitmapData: its bitmap-data bag ('2DBP').
  void InitData(const CCustomData& data, const CCustomData& bitmapData) override;
  void SaveData(CCustomData& data, CCustomData& bitmapData) const override;
  void ExchangeData() override;
  // A control changed: the values are read back and refused when invalid;
  // moving the slider drops the quality taken from the original file.
  int VerifyData(unsigned int id, unsigned int notification) override;
  // The same change without a window: a quality outside 0-100 is refused
  // (0), 1 otherwise.
  int ChangeValues(unsigned int control, unsigned int quality, bool progressive);

  unsigned int GetQuality() const { return m_nQuality; }
  bool GetProgressive() const { return m_bProgressive != 0; }
  bool QualityFromOriginal() const { return m_bFromOriginal; }
  // The number beside the slider and the markup text under it.
  CXTString<wchar_t> GetQualityText() const;
  CXTString<wchar_t> GetMarkupText() const;

 private:
  void ShowTexts();

  unsigned int m_nQuality = 75;
  int m_bProgressive = 1;
  bool m_bFromOriginal = false;
  unsigned int m_shownQuality = 75;
  std::unique_ptr<CCustomStatic> m_markup;
};
