// The technical-support wizard: the user writes a bug report, an
// information request or a suggestion over a few pages; the last page shows
// the whole message after a block of product and system information, and
// Finish hands it to the mail program, with a file attached to a bug
// report when one was chosen.
#pragma once

#include <ctime>

#include "platform/mfc/property_sheet.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

// Pages (templates) and their controls.
inline constexpr UINT IDD_SUPPORT_BEGIN = 5106, IDD_SUPPORT_BUG1 = 5107, IDD_SUPPORT_BUG2 = 5108,
                      IDD_SUPPORT_BUG3 = 5109, IDD_SUPPORT_BUG4 = 5110, IDD_SUPPORT_END = 5111,
                      IDD_SUPPORT_INFO1 = 5112, IDD_SUPPORT_INFO2 = 5113, IDD_SUPPORT_SUGGEST1 = 5114,
                      IDD_SUPPORT_SUGGEST2 = 5115;
inline constexpr int IDC_SUPPORT_KIND = 5039, IDC_SUPPORT_IMPORTANCE = 5016, IDC_SUPPORT_FREQUENCY = 5015,
                     IDC_SUPPORT_DESCRIPTION = 5014, IDC_SUPPORT_STEPS = 5017, IDC_SUPPORT_FILE = 5034,
                     IDC_SUPPORT_BROWSE = 5013, IDC_SUPPORT_INFO_KIND = 5081, IDC_SUPPORT_REQUEST = 5066,
                     IDC_SUPPORT_TOPIC = 5079, IDC_SUPPORT_SUGGESTION = 5078, IDC_SUPPORT_MESSAGE = 5065;

class CSupportPage;

class CTechnicalSupport : public CPropertySheet {
  DECLARE_DYNAMIC(CTechnicalSupport)
 public:
  explicit CTechnicalSupport(CWnd* parent);
  ~CTechnicalSupport() override;

  // The kind chosen on the first page: -1 none, 0 bug report, 1
  // information request, 2 suggestion.
  int GetKind() const;
  // The message as the last page shows it (CR LF after each line).
  CXTString<wchar_t> ComposeMessage() const;
  // The files sent with the message: the chosen file of a bug report only.
  CXArray<CXTString<wchar_t>> Attachments() const;
  // "yy/mm/dd - " and the chosen kind's text ("0/00/00" without a date).
  static CXTString<wchar_t> Subject(const std::tm* date, const CXTString<wchar_t>& kindText);
  // Sends the message; false (and the wizard stays) when the mail program
  // did not take it.
  bool Send();

  // The technical support's address (a setting).
  static void SetSupportAddress(const CXTString<wchar_t>& address);
  static CXTString<wchar_t> GetSupportAddress();

  const CXTString<wchar_t>& GetProductLine() const { return m_productLine; }

 private:
  CSupportPage* m_pagesList[10] = {};
  CXTString<wchar_t> m_productLine;
};

// Opens the wizard modally when mail can be sent, else the support page.
void RunTechnicalSupport(CWnd* parent);
