// The controls of a find toolbar and a window that hears the toolbar's
// commands, for the tests of controls on command toolbars.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "bitmapqorl/commands/command_toolbar.h"

namespace command_test {

// An edit box (id 902, 80 pixels) and, after a separator, a drop-down list
// (id 901, 100 pixels) of "Fast" and "Fine", at the end of the toolbar.
struct FindControls {
  CMFCToolBarEditBoxButton* edit = nullptr;
  CMFCToolBarComboBoxButton* list = nullptr;
};

inline FindControls AddFindControls(CCustomToolbar& toolbar) {
  FindControls made;
  made.edit = dynamic_cast<CMFCToolBarEditBoxButton*>(toolbar.InsertControl(RUNTIME_CLASS(CEdit), 0, 0, 902, 80, nullptr));
  made.list =
      dynamic_cast<CMFCToolBarComboBoxButton*>(toolbar.InsertControl(RUNTIME_CLASS(CComboBox), 0, 0x1, 901, 100, nullptr));
  if (made.list != nullptr) {
    made.list->GetComboBox()->AddString(L"Fast");
    made.list->GetComboBox()->AddString(L"Fine");
  }
  return made;
}

// A hidden window that becomes a toolbar's owner and keeps the id and the
// notification code of every command it gets.
class CommandLog : public CWnd {
 public:
  ~CommandLog() override {
    if (m_hWnd != nullptr) DestroyWindow();
  }
  bool Own(CCustomToolbar& toolbar) {
    if (!CreateEx(0, L"Static", L"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return false;
    toolbar.CWnd::SetOwner(this);
    return true;
  }
  bool Heard(UINT id, UINT code) const {
    return std::count(commands.begin(), commands.end(), std::pair<UINT, UINT>(id, code)) > 0;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<UINT, UINT>> commands;
};

}  // namespace command_test
