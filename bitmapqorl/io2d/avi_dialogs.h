// The windows of a movie save: "AVI Settings" (CAviOptionsDlg, the window
// of the CAviDlg values: depth, rate, size, proportions, resize or crop,
// background colour, and "&Settings" for the palette of an 8-bit movie)
// and the compressor chooser (CCompressorChooserDlg: full frames or one of
// the encoders the codecs offer, its quality, key frame and data rates).
// InstallAviDialogs gives both to the AVI parser.
#pragma once

#include <vector>

#include "bitmapqorl/bitmaps/custom_button.h"
#include "bitmapqorl/io2d/avi_file.h"
#include "bitmapqorl/io2d/bitmap_options_dialog.h"

class CAviOptionsDlg : public CIOBmapOptions {
 public:
  CAviOptionsDlg(CAviDlg& values, CLayerBitmap* first, CCustomData* options, CWnd* parent);
  ~CAviOptionsDlg() override;

  BOOL OnInitDialog() override;
  using CIOBmapOptions::InitData;
  using CIOBmapOptions::SaveData;
  void InitData(const CCustomData& options, const CCustomData& bitmapData) override;
  void SaveData(CCustomData& options, CCustomData& bitmapData) const override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 private:
  // "&Settings" usable in 8-bit mode only; the colour on its button.
  void UpdateDialogControls();

  CAviDlg& m_values;
  CCustomData* m_options;
  CCustomButton m_colour, m_pick;
  unsigned m_depthIndex = 0;
  int m_keepProportions = 1;
};

// The compressor chooser: the choice is read from and written to the
// Compressor record; code 0 is full frames (no compressor).
class CCompressorChooserDlg : public CQorlDialog {
 public:
  CCompressorChooserDlg(aviIO::Compressor& choice, int depth, CWnd* parent);
  ~CCompressorChooserDlg() override;

  BOOL OnInitDialog() override;
  void InitData(CCustomData& options) override;
  void SaveData(CCustomData& options) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  // The compressor codes listed after full frames: those of the common
  // codes whose encoder is available, for the movie's depth.
  const std::vector<unsigned long>& GetCodes() const { return m_codes; }

 private:
  void UpdateDialogControls();

  aviIO::Compressor& m_choice;
  CCustomData m_record;
  std::vector<unsigned long> m_codes;
  unsigned m_index = 0;
  unsigned m_quality = 75;
  int m_useKeyRate = 1, m_useDataRate = 0;
  unsigned m_keyRate = 15, m_dataRate = 300;
};

// The two windows as the AVI parser's hooks.
void InstallAviDialogs();
