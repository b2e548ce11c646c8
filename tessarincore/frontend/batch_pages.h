// The settings of the batch sheet's pages, without their controls: what the
// source, optimisation and destination pages read from the sheet's record
// and from the batch job, what they write back, and the checks with which
// they refuse a value (the message and the control it is shown on). The
// window layer binds these to the pages' controls; the controls' enabling
// and layout stay with it.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xstring.h"

class BatchInfo;
class CBatchSheet;

// The notification of a control that lost the focus.
inline constexpr unsigned int kBatchPageFocusLost = 512;
// VerifyData's ids: the page's start and the sheet's validation.
inline constexpr unsigned int kBatchPageStart = 0;
inline constexpr unsigned int kBatchPageValidate = 1;

// A refused value: the message (empty when the check told the user itself)
// and the control to focus.
struct BatchPageReport {
  CXTString<wchar_t> message;
  unsigned int control = 0;
};

class CBatchPage {
 public:
  explicit CBatchPage(CBatchSheet& sheet) : m_sheet(sheet) {}
  virtual ~CBatchPage() = default;
  CBatchPage(const CBatchPage&) = delete;
  CBatchPage& operator=(const CBatchPage&) = delete;

  virtual void PreInitData(const CCustomData& record) = 0;
  virtual void SaveData(CCustomData& record) const = 0;
  // A change of control id (kBatchPageStart, kBatchPageValidate); false with
  // a report when a value is refused.
  virtual bool VerifyData(unsigned int id, unsigned int notification) = 0;

  const BatchPageReport& GetReport() const { return m_report; }

 protected:
  BatchInfo& Job() const;
  bool Refuse(const CXTString<wchar_t>& message, unsigned int control);

  CBatchSheet& m_sheet;
  BatchPageReport m_report;
};

// "Source files": which files the batch reads.
class CVyrBatchSrcDlg : public CBatchPage {
 public:
  // The names the selection's text lists before ",...".
  static constexpr int kListedNames = 5;

  using CBatchPage::CBatchPage;
  void PreInitData(const CCustomData& record) override;
  void SaveData(CCustomData& record) const override;
  bool VerifyData(unsigned int id, unsigned int notification) override;

  // The files "Select..." chose (even none) become the job's selection.
  void SetSelectedFiles(const CXStringArrayW& files);
  // The text of the current-selection choice.
  CXTString<wchar_t> GetSelectionText() const;

  unsigned int m_filterMode = 0;
  CXTString<wchar_t> m_extensions;
  CXTString<wchar_t> m_sourceFolder;
  CXTString<wchar_t> m_selectedFolder;
};

// "Optimisation": the levels (the reduction keys stay with the record).
class CVyrBatchOptimize : public CBatchPage {
 public:
  using CBatchPage::CBatchPage;
  void PreInitData(const CCustomData& record) override;
  void SaveData(CCustomData& record) const override;
  bool VerifyData(unsigned int id, unsigned int notification) override;

  unsigned int m_levelMode = 2;
  unsigned int m_levels[5] = {0, 0, 0, 0, 0};
};

// "Optimized files": where and under which names the results go.
class CVyrBatchDstDlg : public CBatchPage {
 public:
  using CBatchPage::CBatchPage;
  void PreInitData(const CCustomData& record) override;
  void SaveData(CCustomData& record) const override;
  bool VerifyData(unsigned int id, unsigned int notification) override;

  unsigned int m_naming = 0;
  CXTString<wchar_t> m_prefix;
  CXTString<wchar_t> m_suffix;
  CXTString<wchar_t> m_logName;
  bool m_neverReplace = true;
  CXTString<wchar_t> m_subFolder;
  CXTString<wchar_t> m_selectedFolder;
  // The text of the destination edit, which shows the string of the mode.
  CXTString<wchar_t> m_destinationText;

 private:
  int m_previousMode = -1;
};
