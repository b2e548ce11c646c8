// CAnimGifDlg: the settings of an animated GIF before it is written: the
// palette conversion, the output size (resized or cropped, proportions
// kept or not, the colour around centred frames), the loops and LZW, and
// per image its delay, disposal and transparency. The per-image controls
// show and change the images selected in the frame list; values that
// differ among them show in bold.
//
// Option record: 'KPPR', 'KPSZ', 'BACK', 'TRSP', 'TRCL', 'DELA', 'DISP',
// 'ITER', 'LZWC', 'WIDY', 'HEIG' and the palette keys. Frame attributes
// written on OK: 'ALPH', 'BKCL', 'ANDE' (hundredths of a second), 'GFDS',
// 'COMP' and 'INTE'.
#pragma once

#include <set>
#include <vector>

#include "bitmapqorl/bitmaps/convert_index_dialog.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "bitmapqorl/io2d/bitmap_options_dialog.h"
#include "bitmapqorl/io2d/frame_list_box.h"
#include "platform/mfc/dc.h"

class CFrameBitmap;

// A colour of the option record ('BACK', 'TRCL'): an unsigned long, or an
// unsigned int as records written before held it; fallback without either.
unsigned long GifColourOption(const CCustomData& options, unsigned int key, unsigned long fallback);

class CAnimGifDlg : public CIOBmapOptions {
 public:
  CAnimGifDlg(CFrameBitmap& frames, CCustomData* options, CWnd* parent);
  ~CAnimGifDlg() override;

  BOOL OnInitDialog() override;
  using CIOBmapOptions::InitData;
  using CIOBmapOptions::SaveData;
  void InitData(const CCustomData& options, const CCustomData& bitmapData) override;
  void SaveData(CCustomData& options, CCustomData& bitmapData) const override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // Ctrl+A selects every image.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The colour buttons painted with their colours, the transparency colour
  // usable only with transparency on.
  void UpdateDialogControls();
  // Paints the button with the colour under the eyedropper; 1.
  static int ColorCallback(unsigned long& color, void* button);

  // The settings of one image: transparency, its colour, delay, disposal.
  const CCustomData& GetImageSettings(int frame) const { return m_images[size_t(frame)]; }
  // Whether the control shows a value that differs among the selection.
  bool IsMixed(unsigned int id) const { return m_mixed.count(id) != 0; }

  unsigned int m_width = 0, m_height = 0, m_sizeMode = 0, m_loops = 0, m_disposal = 2;
  int m_keepProportions = 1, m_lzw = 1, m_transparency = 0;
  unsigned long m_background = 0, m_transparencyColor = 0;
  float m_delay = 1.0f;

 private:
  // The first selected image's values into the controls, the differing
  // ones marked.
  void ShowSelection();
  // One value of the controls into every selected image.
  void WriteSelection(unsigned int id);
  void SetMixed(unsigned int id, bool mixed);
  void WriteFrameAttributes();
  // The colour dialog on the background (0) or transparency colour (1).
  void ChooseColor(int which);
  // The eyedropper for that colour.
  void PickScreenColor(int which);
  unsigned long& ColorOf(int which) { return which == 0 ? m_background : m_transparencyColor; }

  CFrameBitmap& m_frames;
  // The palette modes (7105), declared before the settings that grey one.
  CCustomComboBox m_modeCombo;
  CCommonConvertIndexDlg m_palette;
  CCustomComboBox m_paletteMode;
  CComboBox m_paletteDepth;
  CFrameListBox m_list;
  std::vector<CCustomData> m_images;
  std::set<unsigned int> m_mixed;
  CFont m_bold;
  // The background colour and its eyedropper, the transparency colour and
  // its eyedropper.
  CCustomButton m_colorButtons[2];
  CCustomButton m_pickButtons[2];
  int m_firstWidth = 0, m_firstHeight = 0;
  // The per-image values the controls showed before the change.
  float m_shownDelay = 1.0f;
  unsigned int m_shownDisposal = 2;
  int m_shownTransparency = 0;
};
