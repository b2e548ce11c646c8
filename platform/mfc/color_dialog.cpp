/*
 * Wraps one CHOOSECOLORW record: the constructor fills it, DoModal lends it to ChooseColorW, and
 * the chosen colour comes back in the rgbResult that held the initial one.
 */
#include "platform/mfc/color_dialog.h"

#include "platform/mfc/wnd.h"
#include "platform/win32/dialog_manager.h"

// Writable and static because the dialog stores the user's edits through lpCustColors; all start
// white.
COLORREF CColorDialog::c_CustColors[kCustomColourCount] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_cc{} {
  m_cc.lStructSize = sizeof m_cc;
  m_cc.hwndOwner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  m_cc.rgbResult = initial;
  m_cc.lpCustColors = c_CustColors;
  // Without CC_RGBINIT the dialog would ignore rgbResult as its starting colour.
  m_cc.Flags = flags | CC_RGBINIT;
}

void CColorDialog::SetCurrentColor(COLORREF color) {
  m_cc.rgbResult = color;
  m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() { return ChooseColorW(&m_cc) ? IDOK : IDCANCEL; }
