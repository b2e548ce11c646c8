/*
 * Carries the five slicing parameters between the command's parameter bag, the members and the
 * controls. InitData fills the members from the bag or with defaults, ExchangeData ties them to
 * the controls, and SaveData puts them back. VerifyData reads the controls first, then switches
 * those of the chosen way on and the others off.
 */
#include "tessarincore/multiresolution/mr_slicer_dialog.h"

#include "tessarincore/resources/slicer_dialog.h"

CMRSlicerDlg::CMRSlicerDlg(CQorlCommand* command) : CCommandDlg(command, IDD_MR_SLICER) {
  m_lpDialogTemplate = FindSlicerTemplate();
}

CMRSlicerDlg::~CMRSlicerDlg() = default;

void CMRSlicerDlg::InitData(CCustomData& record) {
  record.GetUInt(kModeKey, m_mode, 0);
  record.GetUInt(kVertexKey, m_vertexLimit, kDefaultVertexLimit);
  record.GetUInt(kXKey, m_xSlices, kDefaultSlices);
  record.GetUInt(kYKey, m_ySlices, kDefaultSlices);
  record.GetUInt(kZKey, m_zSlices, kDefaultSlices);
}

void CMRSlicerDlg::SaveData(CCustomData& record) {
  // Every value is written, the defaults too.
  record.SetUInt(kModeKey, m_mode);
  record.SetUInt(kVertexKey, m_vertexLimit);
  record.SetUInt(kXKey, m_xSlices);
  record.SetUInt(kYKey, m_ySlices);
  record.SetUInt(kZKey, m_zSlices);
}

void CMRSlicerDlg::ExchangeData() {
  ExchangeGroup(IDC_SLICER_AUTOMATIC, IDC_SLICER_XYZ, m_mode);
  ExchangeUInt(IDC_SLICER_VERTEX_LIMIT, m_vertexLimit, 0, 0, 0, 0, 0);
  ExchangeUInt(IDC_SLICER_X, m_xSlices, 0, 0, 0, 0, 0);
  ExchangeUInt(IDC_SLICER_Y, m_ySlices, 0, 0, 0, 0, 0);
  ExchangeUInt(IDC_SLICER_Z, m_zSlices, 0, 0, 0, 0, 0);
}

int CMRSlicerDlg::VerifyData(unsigned int id, unsigned int) {
  GetDataFromDialog();
  // Returning here leaves the enabled controls as they were and writes nothing back to the dialog.
  if (!AreParamsValid()) return 0;
  if (id == 0 || id == static_cast<unsigned int>(IDC_SLICER_AUTOMATIC) ||
      id == static_cast<unsigned int>(IDC_SLICER_XYZ)) {
    const bool automatic = m_mode == 0;
    EnableControl(IDC_SLICER_VERTEX_LIMIT, automatic);
    EnableControl(IDC_SLICER_VERTEX_SPIN, automatic);
    // Counts through the resource ids, so those from IDC_SLICER_X to IDC_SLICER_Z_SPIN must stay
    // consecutive, with no other control's id among them.
    for (int control = IDC_SLICER_X; control <= IDC_SLICER_Z_SPIN; ++control) EnableControl(control, !automatic);
  }
  SetDataToDialog();
  return 1;
}
