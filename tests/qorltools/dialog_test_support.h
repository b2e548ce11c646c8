// A dialog of the dialog layer bound to a property bag, its template, and an
// owner window that plays the user while a modal loop waits.
#pragma once

#include <cwctype>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/runtime/fourcc.h"
#include "tests/platform/win32/window_test_support.h"

namespace dlgtest {

// These ids tie the pieces together: the template creates controls under them, ExchangeData binds
// some of them to members of COptionsDlg, and OnInitDialog finds the combo box and the spin
// control by them. Values travel from the property bag through InitData into the members, and back
// through SaveData. CScriptOwner and the helpers at the end supply the user's side: scripted
// steps, window text, click points and typed keys.
enum : int {
  kCount = 101,
  kScale = 102,
  kStep = 104,
  kStepSpin = 105,
  kSmooth = 106,
  kFast = 107,
  kFine = 108,
  kMode = 109,
  kGroup = 110,
  kInGroupA = 111,
  kInGroupB = 112,
  kMore = 113,
  kName = 114,
  kBelow = 115,
};

// InitData and SaveData must use the same key for a value, or it will not survive a round trip. A
// code needs four characters, hence the trailing space in the first.
inline constexpr unsigned kKeyCount = qorl::FourCC("CNT ");
inline constexpr unsigned kKeyScale = qorl::FourCC("SCAL");
inline constexpr unsigned kKeySmooth = qorl::FourCC("SMTH");
inline constexpr unsigned kKeyName = qorl::FourCC("NAME");
inline constexpr unsigned kKeyMode = qorl::FourCC("MODE");
inline constexpr unsigned kKeyQuality = qorl::FourCC("QUAL");

// Dialog units; MS Shell Dlg 8 maps them to pixels at 1.5 horizontally and
// about 1.6 vertically.
inline const DialogTemplate& OptionsTemplate() {
  // Built once and kept for the life of the program, so a dialog may hold a pointer to it.
  // WS_GROUP on Fast opens the radio group and WS_GROUP on the combo box closes it, which makes
  // Fast and Fine exclude each other; a control inserted between them must keep that intact.
  static const DialogTemplate dialog = {
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 220, 200, L"Options", L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 80, 8, 60, 12, kCount, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 80, 24, 60, 12, kScale, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 80, 40, 50, 12, kStep, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 130, 40, 10, 12, kStepSpin, UPDOWN_CLASS, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 8, 56, 80, 10, kSmooth, WC_BUTTON, L"Smooth"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 8, 70, 60, 10, kFast, WC_BUTTON, L"Fast"},
          {WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 70, 70, 60, 10, kFine, WC_BUTTON, L"Fine"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, 0, 80, 84, 80, 60, kMode, WC_COMBOBOX, L""},
          {WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 4, 100, 212, 40, kGroup, WC_BUTTON, L"Detail"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 12, 112, 60, 12, kInGroupA, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 80, 112, 60, 12, kInGroupB, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_SPLITBUTTON, 0, 150, 150, 60, 14, kMore, WC_BUTTON, L"More"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 150, 100, 12, kName, WC_EDIT, L""},
          {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 8, 166, 100, 10, kBelow, WC_STATIC, L"below"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 106, 180, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 162, 180, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  return dialog;
}

// The defaulted comparison covers all three fields, so a test can compare logged changes with
// expected ones directly.
struct Change {
  unsigned id;
  int user;
  unsigned notification;
  bool operator==(const Change&) const = default;
};

// Options bound to the bag: a count (2 to 256, reported), a scale with two
// decimals, a stepped value, a check box, a radio pair, a mode and a name.
class COptionsDlg : public CQorlDialog {
 public:
  // Passes template id 0 and points the dialog at the template in memory instead.
  explicit COptionsDlg(CCustomData* record, CWnd* parent = nullptr) : CQorlDialog(record, 0, parent) {
    m_lpDialogTemplate = &OptionsTemplate();
  }
  // From the template registered under the current resource module.
  COptionsDlg(CCustomData* record, CWnd* parent, unsigned templateId) : CQorlDialog(record, templateId, parent) {}
  unsigned count = 0;
  float scale = 0;
  int smooth = 0;
  unsigned quality = 0;
  int mode = 0;
  CXTString<wchar_t> name;
  // Handed to the count's exchange on every call, so a test can change how that field behaves
  // without another dialog class.
  unsigned countFlags = 0x31;
  std::vector<Change> changes;
  std::function<void(const Change&)> onChange;
  int saves = 0;

  using CDefaultDlg::SetFlags;
  using CDefaultDlg::GetDialogRect;

  // With an empty bag the dialog starts with count 16, scale 1.5, smooth off, quality 0, mode 1
  // and the name "mesh". The unsigned members go through v because the bag stores signed integers.
  void InitData(CCustomData& bag) override {
    int v = 0;
    bag.GetInt(kKeyCount, v, 16);
    count = unsigned(v);
    bag.GetFloat(kKeyScale, scale, 1.5f);
    bag.GetInt(kKeySmooth, smooth, 0);
    bag.GetInt(kKeyQuality, v, 0);
    quality = unsigned(v);
    bag.GetInt(kKeyMode, mode, 1);
    bag.GetString(kKeyName, name, L"mesh");
  }
  // Kept to the limits the members expect: count 2 to 256, scale 0.5 to 10, mode 0 to 2, one value
  // for each string in the combo box. The step field and the two edits in the group box are not
  // bound to a member.
  void ExchangeData() override {
    ExchangeUInt(kCount, count, 0, countFlags, 2, 256, -1);
    ExchangeFloat(kScale, scale, 2, 0, 0x31, 0.5f, 10.0f, 1.0f);
    ExchangeBool(kSmooth, smooth);
    ExchangeGroup(kFast, kFine, quality);
    ExchangeInt(kMode, mode, 0, 0, 0, 2, 0);
    ExchangeString(kName, name, 0, 0);
  }
  void SaveData(CCustomData& bag) override {
    // Lets a test tell how often the dialog saved, even when the values did not change.
    ++saves;
    bag.SetInt(kKeyCount, int(count));
    bag.SetFloat(kKeyScale, scale);
    bag.SetInt(kKeySmooth, smooth);
    bag.SetInt(kKeyQuality, int(quality));
    bag.SetInt(kKeyMode, mode);
    bag.SetString(kKeyName, name);
  }
  // The change is logged first, then the test's hook runs, and the base class handles it last and
  // decides the result. A hook therefore sees the state before the base class has reacted.
  int DialogChange(unsigned id, int user, unsigned notification) override {
    changes.push_back({id, user, notification});
    if (onChange) onChange(changes.back());
    return CQorlDialog::DialogChange(id, user, notification);
  }
  BOOL OnInitDialog() override {
    // The strings go in before the base class initialises, so the list is already filled when it
    // runs. Their order gives the mode its meaning: the default 1 is "Count".
    HWND combo = ::GetDlgItem(m_hWnd, kMode);
    for (const wchar_t* m : {L"Ratio", L"Count", L"Error"}) ::SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(m));
    // The template does not set UDS_AUTOBUDDY, so the spin control has to be paired with its edit
    // field by hand.
    HWND spin = ::GetDlgItem(m_hWnd, kStepSpin);
    ::SendMessageW(spin, UDM_SETBUDDY, WPARAM(::GetDlgItem(m_hWnd, kStep)), 0);
    // Up raises the value, as with the platform's usual range.
    ::SendMessageW(spin, UDM_SETRANGE32, 100, 0);
    return CQorlDialog::OnInitDialog();
  }
};

// An owner window that runs one step of the script each time a modal loop
// it owns runs out of messages (its message map is in test_default_dialog.cpp).
class CScriptOwner : public CWnd {
 public:
  std::deque<std::function<void()>> steps;

 protected:
  // The step leaves the queue before it runs. If it opens another modal loop with this owner, the
  // next idle call takes the following step instead of repeating this one, and a step may append
  // further steps.
  void OnEnterIdle(UINT, CWnd*) {
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  }
  DECLARE_MESSAGE_MAP()
};

inline std::wstring WindowTextOf(HWND hwnd) {
  // The extra element is room for the terminator: for "Options" the buffer holds 8 characters, and
  // the resize to the copied length brings it back to 7.
  std::wstring text(size_t(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return text;
}

// GetWindowRect answers in screen coordinates, so the point needs no conversion before it is used
// for mouse input on the screen.
inline POINT CentreOf(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Sends key presses, not characters. Shift is never held, so "Ab" and "ab" press the same keys.
inline void Type(const wchar_t* text) {
  for (const wchar_t* c = text; *c != 0; ++c) {
    // Period and minus need their own key codes: their character values, 0x2E and 0x2D, are the
    // codes of the Delete and Insert keys.
    if (*c == L'.') {
      wintest::Tap(VK_OEM_PERIOD);
      continue;
    }
    if (*c == L'-') {
      wintest::Tap(VK_OEM_MINUS);
      continue;
    }
    // For letters and digits the virtual key code equals the upper-case character, so 'a' is sent
    // as 0x41 and '5' as 0x35.
    wintest::Tap(UINT(std::towupper(wint_t(*c))));
  }
}

}  // namespace dlgtest
