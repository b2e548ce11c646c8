// CFormatSelection: the choices of a file-format chooser kept in a property
// bag, read and written without any dialog: the chosen format ('FSFC'),
// whether only common types are listed ('FSCE'), whether the source's own
// format is kept when possible ('FSMO'), and the option values of each
// format used for saving ('FSSA') or loading ('FSLO'), one nested bag per
// file class.
//
// CDlgFormatSelection drives those choices through the controls of a host
// dialog: 24 the format list, 25 and 26 the convert-mode radio group, 27
// the properties button, 28 the "common types only" check box. It reaches
// the host only through CFormatSelectionHost, the few calls of a dialog it
// needs.
#pragma once

#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"

class CWnd;

// What GetFormat's default is chosen for.
enum FormatSelectionType : int {
  FORMAT_SELECTION_IMAGE = 1,
  FORMAT_SELECTION_3D = 2,
  FORMAT_SELECTION_WEB = 4,
};

enum FormatSelectionConvertMode : unsigned int {
  FORMAT_KEEP_SOURCE_IF_POSSIBLE = 0,
  FORMAT_ALWAYS_CONVERT = 1,
};

class CFormatSelection {
 public:
  static constexpr unsigned int kFormatKey = FCC("FSFC");
  static constexpr unsigned int kCommonKey = FCC("FSCE");
  static constexpr unsigned int kModeKey = FCC("FSMO");
  static constexpr unsigned int kSavePropertiesKey = FCC("FSSA");
  static constexpr unsigned int kLoadPropertiesKey = FCC("FSLO");

  CFormatSelection() = default;
  CFormatSelection(const CFormatSelection&) = default;
  // The chooser keeps nothing of its own: assignments change nothing.
  CFormatSelection& operator=(const CFormatSelection&) { return *this; }
  CFormatSelection& operator=(CFormatSelection&&) noexcept { return *this; }
  virtual ~CFormatSelection() = default;

  // 'FSFC'; when absent 'WAVF' for 3D, 'IHTM' for web images, 'JPEG'
  // otherwise.
  static unsigned int GetFormat(const CCustomData& record, FormatSelectionType type);
  static void SetFormat(CCustomData& record, unsigned int format);
  // 'FSMO', keeping the source format by default.
  static FormatSelectionConvertMode GetMode(const CCustomData& record);
  static void SetMode(CCustomData& record, FormatSelectionConvertMode mode);
  // The option values stored for a format under 'FSLO' (loading not 0) or
  // 'FSSA'; empty when none were stored.
  static CCustomData GetFormatProperties(int loading, unsigned int format, const CCustomData& record);
  static void SetFormatProperties(int loading, unsigned int format, CCustomData& record, const CCustomData& values);
};

// What the chooser needs of the dialog that hosts its controls.
class CFormatSelectionHost {
 public:
  virtual ~CFormatSelectionHost() = default;
  // The host's window (null before it exists); parent of the option dialogs.
  virtual CWnd* GetHostWindow() = 0;
  virtual void ShowControl(unsigned int id, bool show) = 0;
  virtual void EnableControl(unsigned int id, bool enable) = 0;
  // Layout mode 8 hides the control and closes the gap below it.
  virtual void ModifyControl(unsigned int id, int mode, int value) = 0;
  // The entries of a list control (emptied first) and its selection.
  virtual void SetListEntries(unsigned int id, const std::vector<CXTString<wchar_t>>& entries) = 0;
  virtual void SetListSelection(unsigned int id, int index) = 0;
  // Data exchange in the host's current direction: the control's value
  // into value when saving, value into the control otherwise.
  virtual void ExchangeInt(unsigned int id, int& value) = 0;
  // The same for a radio group from first to last: the checked index.
  virtual void ExchangeGroup(unsigned int first, unsigned int last, int& index) = 0;
};

// Flags of Init.
enum : int {
  FORMAT_LIST_ALL = 0xFF,
  FORMAT_LIST_IMAGES = 1,
  FORMAT_LIST_3D = 2,
  FORMAT_LIST_WEB = 4,
  FORMAT_HAS_MODE = 0x100,
  FORMAT_HAS_PROPERTIES = 0x200,
  FORMAT_FOR_LOADING = 0x400,
  FORMAT_FOR_SAVING = 0x800,
  FORMAT_NO_COMMON_CHECK = 0x1000,
};

class CDlgFormatSelection : public CFormatSelection {
 public:
  static constexpr unsigned int kFormatList = 24;
  static constexpr unsigned int kKeepSource = 25;
  static constexpr unsigned int kAlwaysConvert = 26;
  static constexpr unsigned int kProperties = 27;
  static constexpr unsigned int kCommonOnly = 28;

  CDlgFormatSelection() = default;
  // Copies carry the host binding and the data.
  CDlgFormatSelection(const CDlgFormatSelection&) = default;
  CDlgFormatSelection& operator=(const CDlgFormatSelection&) = default;
  ~CDlgFormatSelection() override = default;

  void Init(CFormatSelectionHost* host, int flags);
  void InitData(const CCustomData& record);
  void SaveData(CCustomData& record) const;
  void ExchangeData();
  void VerifyData(unsigned int control, unsigned int notification);
  void UpdateDialog();
  void InitFileFormatsList();

  // Opens the option dialog of the current format (image kinds only here)
  // and keeps the values when it was confirmed.
  virtual void ShowFormatProperty(int loading, CCustomData& values);
  // The image driver's option dialog of the format; nonzero when
  // confirmed.
  static int ShowBitmapFormatProperty(int loading, unsigned int format, CCustomData& values, CWnd* parent);

  unsigned int GetCurrentFormat() const { return m_nFormat; }
  unsigned int GetCurrentMode() const { return m_nMode; }
  bool GetCommonOnly() const { return m_bCommonOnly != 0; }
  const CCustomData& GetProperties() const { return m_properties; }
  // The classes of the list's entries, in order.
  const std::vector<unsigned int>& GetListedClasses() const { return m_classes; }

 protected:
  int FindFormat(unsigned int format) const;
  CFormatSelectionHost* GetHost() const { return m_pHost; }
  // Keeps the confirmed option values of a format.
  void StoreFormatProperties(unsigned int format, const CCustomData& values) {
    m_properties.SetCustomData(format, values);
  }
  void InitControls();

 private:
  bool Loading() const { return (m_nFlags & FORMAT_FOR_LOADING) != 0; }
  void UpdateButton();

  int m_nFlags = 0xFF;
  int m_nSelection = 0;
  int m_bCommonOnly = 1;
  unsigned int m_nFormat = 0;
  unsigned int m_nMode = 0;
  CCustomData m_properties;
  CFormatSelectionHost* m_pHost = nullptr;
  bool m_bControls = false;
  std::vector<unsigned int> m_classes;
};
