// Dialog data exchange: CDataExchange and the DDX_/DDV_ helpers that move
// values between a dialog's members and its controls.
//
// Towards the controls (m_bSaveAndValidate FALSE) each helper writes the
// member into the control; from them (TRUE) it reads and checks the
// control's text. A value that does not parse or is out of range shows the
// framework's message, puts the focus on the field (its text selected) and
// ends the exchange with CUserException, which UpdateData turns into FALSE.
// A control id that does not exist is such a failure too, never a crash.
#pragma once

#include <string>
#include <type_traits>

#include "platform/mfc/object.h"
#include "platform/win32/user_types.h"

class CWnd;

// The exchange was stopped after the user was told why.
class CUserException {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  // The control of an id, remembered as the field a failure points at;
  // a failure when there is none.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last prepared field and ends the exchange.
  [[noreturn]] void Fail();

  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  BOOL m_bEditLastControl = FALSE;
  int m_idLastControl = 0;
  HWND m_hWndLastControl = nullptr;
};

// The messages of a failed exchange; a program may put its own in place
// (%1 and %2 are the limits).
struct AfxDataExchangeTexts {
  const wchar_t* parseInt = L"Please enter an integer.";
  const wchar_t* parseUInt = L"Please enter a positive integer.";
  const wchar_t* parseReal = L"Please enter a number.";
  const wchar_t* intRange = L"Please enter an integer between %1 and %2.";
  const wchar_t* realRange = L"Please enter a number between %1 and %2.";
  const wchar_t* maxChars = L"Please enter no more than %1 characters.";
};
AfxDataExchangeTexts& AfxGetDataExchangeTexts();

void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long long& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, std::wstring& value);
void DDX_Text(CDataExchange* dx, int id, LPWSTR buffer, int size);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of a group that starts at id (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, std::wstring& value);
void DDX_CBStringExact(CDataExchange* dx, int id, std::wstring& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, std::wstring& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
// Attaches the control to its object the first time (subclassing it).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// The same helpers for any wide string class of the libraries above: one
// that reads as a wide character pointer and takes one in assignment.
template <typename S>
concept AfxWideStringObject = !std::is_same_v<S, std::wstring> && !std::is_pointer_v<S> && !std::is_array_v<S> &&
                              std::is_convertible_v<const S&, const wchar_t*> && std::is_assignable_v<S&, const wchar_t*>;

template <AfxWideStringObject S, void (*Exchange)(CDataExchange*, int, std::wstring&)>
void AfxExchangeThroughText(CDataExchange* dx, int id, S& value) {
  const wchar_t* now = static_cast<const wchar_t*>(value);
  std::wstring text = now != nullptr ? now : L"";
  Exchange(dx, id, text);
  if (dx->m_bSaveAndValidate) value = text.c_str();
}

template <AfxWideStringObject S>
void DDX_Text(CDataExchange* dx, int id, S& value) { AfxExchangeThroughText<S, &DDX_Text>(dx, id, value); }
template <AfxWideStringObject S>
void DDX_CBString(CDataExchange* dx, int id, S& value) { AfxExchangeThroughText<S, &DDX_CBString>(dx, id, value); }
template <AfxWideStringObject S>
void DDX_CBStringExact(CDataExchange* dx, int id, S& value) {
  AfxExchangeThroughText<S, &DDX_CBStringExact>(dx, id, value);
}
template <AfxWideStringObject S>
void DDX_LBString(CDataExchange* dx, int id, S& value) { AfxExchangeThroughText<S, &DDX_LBString>(dx, id, value); }

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue);
void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int count);
template <AfxWideStringObject S>
void DDV_MaxChars(CDataExchange* dx, const S& value, int count) {
  const wchar_t* text = static_cast<const wchar_t*>(value);
  DDV_MaxChars(dx, std::wstring(text != nullptr ? text : L""), count);
}
