// "Load ZPIC File": the options of reading a ZPIC depth file, kept in the
// application profile ("io", "zpic": 1 delete the ZPIC file after its
// conversion, 2 convert it to the qorl compressed 'ZFIL' form, 4 the
// Windows NT (little-endian) byte order).
#pragma once

#include "platform/mfc/dialog.h"

class ZPicLoadOptions : public CDialog {
 public:
  explicit ZPicLoadOptions(CWnd* parent = nullptr);

  // The options word of the profile, 4 when it holds none.
  static int GetProfileOptions();
  static void StoreProfileOptions(int options);

  int m_bDelete = 0;
  int m_bConvert = 0;
  int m_bNTByteOrder = 0;

 protected:
  BOOL OnInitDialog() override;
  // Stores the three values in the profile and closes.
  void OnOK() override;
  // The dialog closes only through OK.
  void OnCancel() override {}
};

inline constexpr int IDD_ZPIC_LOAD_OPTIONS = 7177;
inline constexpr int IDC_ZPIC_CONVERT = 7094;
inline constexpr int IDC_ZPIC_DELETE = 7095;
inline constexpr int IDC_ZPIC_NT = 7167;
