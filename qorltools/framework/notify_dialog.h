// The message box with memory: a borderless box with a bold title, a text
// with markup, one or two buttons and a "Do not display this dialog again"
// check box (or an "Always answer" variant). Each notification has an id;
// once the box is ticked, the answer is remembered under that id in the
// user's "notifydlg.prefs" and later calls return it without a box.
// Threads marked silent never see the box: they get the stored or the
// default answer and store nothing.
//
// Stored form: the record ('DLGP', 'NOTI') of the preference record file,
// one binary value of 8 bytes per notification id: remembered (32-bit,
// 1 = answer without showing), answer (32-bit button id).
#pragma once

#include "qorltools/framework/custom_static.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/default_dialog.h"

// Flags of the box.
inline constexpr unsigned NOTIFY_ONE_BUTTON = 0x1;
inline constexpr unsigned NOTIFY_ONE_BUTTON2 = 0x2;
inline constexpr unsigned NOTIFY_QUESTION = 0x4;
inline constexpr unsigned NOTIFY_NO_BUTTONS = 0x8;
inline constexpr unsigned NOTIFY_DEFAULT_NO = 0x100;
inline constexpr unsigned NOTIFY_PRESELECT_DEFAULT = 0x200;
inline constexpr unsigned NOTIFY_ALWAYS_YES = 0x1000;
inline constexpr unsigned NOTIFY_ALWAYS_NO = 0x2000;
inline constexpr unsigned NOTIFY_ALWAYS_CHOICE = 0x4000;
inline constexpr unsigned NOTIFY_FORCE = 0x8000;
inline constexpr unsigned NOTIFY_HINT = 0x10000;

class CNotifyDlg : public CQorlDialog {
  DECLARE_DYNAMIC(CNotifyDlg)
 public:
  // The two answers: the first (right, "OK" or "Yes") and the second button.
  static constexpr int kFirst = 44017;
  static constexpr int kSecond = 44016;

  CNotifyDlg(unsigned flags, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text);
  CNotifyDlg(unsigned flags, unsigned id, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
             const CXTString<wchar_t>& firstButton, const CXTString<wchar_t>& secondButton,
             const CXTString<wchar_t>& checkText);
  ~CNotifyDlg() override;

  static int ShowDialog(unsigned flags, unsigned id, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
                        const CXTString<wchar_t>& firstButton = CXTString<wchar_t>(),
                        const CXTString<wchar_t>& secondButton = CXTString<wchar_t>(),
                        const CXTString<wchar_t>& checkText = CXTString<wchar_t>());
  // True when id has an entry that is not remembered.
  static bool DialogIsShown(unsigned id);
  // The stored answer, 0 without one.
  static int GetDefaultAnswer(unsigned id);
  // A non-zero answer is stored as remembered and the file saved; 0 removes
  // the entry from the loaded record.
  static void SetDefaultAnswer(unsigned id, int answer);
  // For tests: forgets the loaded record, as in a new process.
  static void ForgetRecord();

  // Modeless, under the active window (hidden in a silent thread).
  bool Create();
  void SetInfo(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text);
  void PumpMessages();

  int GetAnswer() const { return m_answer; }

 protected:
  int ShowDialog2(unsigned flags, unsigned id, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
                  const CXTString<wchar_t>& firstButton, const CXTString<wchar_t>& secondButton,
                  const CXTString<wchar_t>& checkText);
  static CCustomData& Load();
  static void Save();
  void AdjustYesNoSize();

  void DoDataExchange(CDataExchange* dx) override;
  void ExchangeData() override;
  int VerifyData(unsigned id, unsigned notification) override;
  BOOL OnInitDialog() override;

 private:
  CCustomStatic m_text;
  CStatic m_titleCtrl;
  unsigned m_flags;
  unsigned m_id;
  CXTString<wchar_t> m_textValue;
  CXTString<wchar_t> m_title;
  CXTString<wchar_t> m_firstButton;
  CXTString<wchar_t> m_secondButton;
  CXTString<wchar_t> m_checkText;
  int m_remembered = 0;
  int m_answer = kFirst;
};
