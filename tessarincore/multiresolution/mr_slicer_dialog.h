// The parameter dialog of a command that cuts a scene into slices: either
// automatically, with a limit on the vertices of each slice, or into a
// fixed number of slices along X, Y and Z. It edits five values of the
// command's parameter bag and enables the controls of the chosen way.
#pragma once

#include "bitmapqorl/commands/command_dialog.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"

class CMRSlicerDlg : public CCommandDlg {
 public:
  // Keys of the parameter bag, each a 32-bit unsigned value.
  static constexpr unsigned int kModeKey = FCC("MODE");
  static constexpr unsigned int kVertexKey = FCC("VERT");
  static constexpr unsigned int kXKey = FCC("X   ");
  static constexpr unsigned int kYKey = FCC("Y   ");
  static constexpr unsigned int kZKey = FCC("Z   ");
  static constexpr unsigned int kDefaultVertexLimit = 65535;
  static constexpr unsigned int kDefaultSlices = 10;

  explicit CMRSlicerDlg(CQorlCommand* command);
  ~CMRSlicerDlg() override;

  void InitData(CCustomData& record) override;
  void SaveData(CCustomData& record) override;
  void ExchangeData() override;
  int VerifyData(unsigned int id, unsigned int notification) override;

  unsigned int GetMode() const { return m_mode; }

 private:
  // The dialog's own bag; nothing of the dialog uses it.
  CCustomData m_data;
  unsigned int m_mode = 0;
  unsigned int m_xSlices = kDefaultSlices;
  unsigned int m_ySlices = kDefaultSlices;
  unsigned int m_zSlices = kDefaultSlices;
  unsigned int m_vertexLimit = kDefaultVertexLimit;
};
