// The dialog of the scene image command: render mode, point of view and
// background; image size and anti-aliasing; the turntable's movement,
// amplitude and number of images.
#pragma once

#include "bitmapqorl/commands/command_dialog.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "3dqorl/viewer3d/save_as_bitmap.h"

class C3DSaveAsBitmapDlg : public CCommandDlg {
 public:
  explicit C3DSaveAsBitmapDlg(C3DSaveAsBitmap* command);
  ~C3DSaveAsBitmapDlg() override;

  BOOL OnInitDialog() override;
  void InitData(CCustomData& record) override;
  void SaveData(CCustomData& record) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  const C3DSaveAsBitmap::Params& GetParams() const { return m_params; }

 private:
  void FillLists();
  void ShowColour();
  C3DSaveAsBitmap* m_command;
  C3DSaveAsBitmap::Params m_params;
  CCustomButton m_colour;
  CCustomButton m_picker;
};
