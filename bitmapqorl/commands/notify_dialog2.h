// CNotifyDlg2: the window framework's notification box with a picture that
// tells the kind of message: information (flag 0x2), warning (0x1 or 0x8
// without 0x2) or question (0x4 alone among the four); no picture without
// any of them. The pictures are bitmaps of this library.
#pragma once

#include "bitmapqorl/bitmaps/custom_button.h"
#include "qorltools/framework/notify_dialog.h"

inline constexpr unsigned int IDB_NOTIFY_INFORMATION = 7021;
inline constexpr unsigned int IDB_NOTIFY_WARNING = 7044;
inline constexpr unsigned int IDB_NOTIFY_QUESTION = 7034;

class CNotifyDlg2 : public CNotifyDlg {
 public:
  CNotifyDlg2(unsigned int flags, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text);
  CNotifyDlg2(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
              const CXTString<wchar_t>& okText, const CXTString<wchar_t>& cancelText,
              const CXTString<wchar_t>& checkText);

  // The id of the button that closed the box (44017 OK, 44016 Cancel), the
  // answer remembered for the id, or the default answer when the box
  // cannot be shown.
  static int ShowDialog(unsigned int flags, unsigned int id, const CXTString<wchar_t>& title,
                        const CXTString<wchar_t>& text, const CXTString<wchar_t>& okText = CXTString<wchar_t>(),
                        const CXTString<wchar_t>& cancelText = CXTString<wchar_t>(),
                        const CXTString<wchar_t>& checkText = CXTString<wchar_t>());
  // The picture of a set of flags; 0 for none.
  static unsigned int PictureOf(unsigned int flags);
  CCustomButton& GetPicture() { return m_picture; }
  unsigned int GetPictureId() const { return m_pictureId; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

 private:
  CCustomButton m_picture;
  unsigned int m_flags;
  unsigned int m_pictureId = 0;
};

// The module that holds the library's pictures.
HINSTANCE BitmapQorlPictureModule();
