// CFormatSelection: the choices of a file-format chooser kept in a property
// bag, read and written without any dialog: the chosen format ('FSFC'),
// whether only common types are listed ('FSCE'), whether the source's own
// format is kept when possible ('FSMO'), and the option values of each
// format used for saving ('FSSA') or loading ('FSLO'), one nested bag per
// file class.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/fourcc.h"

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
