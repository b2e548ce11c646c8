// The modal "Log information" dialog: the messages collected while a file
// was read or written, each entry whose level matches the mask on a line.
// The input/output options show it through DisplayLog.
#pragma once

#include "platform/mfc/dialog.h"
#include "qorltools/files/file_io.h"

class CLogInfo : public CDialog {
  DECLARE_DYNAMIC(CLogInfo)
 public:
  // The log stays the caller's and is not changed.
  CLogInfo(const CIoOptions::CLog* log, unsigned mask, CWnd* parent);
  ~CLogInfo() override;

  void DoDataExchange(CDataExchange*) override {}
  BOOL OnInitDialog() override;
  // The text the dialog shows: each entry of a level in the mask followed by a line feed.
  static CXTString<wchar_t> LogText(const CIoOptions::CLog& log, unsigned mask);

 private:
  const CIoOptions::CLog* m_log;
  unsigned m_mask;
};
