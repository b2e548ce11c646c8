// CCustomButton: the picture button of dialogs and panels. It draws a
// picture (from a resource, a GDI bitmap or a library bitmap) fitted into
// the button or at its size with a transparent key colour, text in the
// enhanced-text markup, a background colour, an edge, and calls a drawing
// callback last. It draws itself in the push button's custom draw, or as
// an owner-drawn button where the common controls are not themed.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dc.h"

class Bitmap;
class NTBitmap;

enum CUSTOM_BUTTON_DRAW : unsigned int {
  CBD_BACKGROUND = 0x1,
  CBD_FIT_PICTURE = 0x2,
  CBD_TRANSPARENT_PICTURE = 0x4,
  CBD_EDGE = 0x100,
  CBD_NO_ERASE = 0x200,
  CBD_CENTER = 0x400,
  CBD_TEXT_LEFT = 0x800,
  CBD_TEXT_RIGHT = 0x1000,
  CBD_RESIZE_TO_PICTURE = 0x2000,
  CBD_STRETCH_PICTURE = 0x4000,
};

// Drawing states.
inline constexpr unsigned int CBD_STATE_DISABLED = 1;
inline constexpr unsigned int CBD_STATE_HOT = 2;

class CCustomButton : public CButton {
  DECLARE_DYNCREATE(CCustomButton)
 public:
  CCustomButton();
  ~CCustomButton() override;

  // The flags become flags | CBD_FIT_PICTURE and the picture is replaced;
  // a resource that cannot be loaded keeps the previous picture.
  void SetBitmap(const CBitmap& bitmap, int flags);
  void SetBitmap(int resourceId, int flags);
  void SetBitmap(const Bitmap* bitmap, int flags);
  void SetBitmap(const NTBitmap* bitmap, int flags);
  // The flags become flags | CBD_TRANSPARENT_PICTURE; the picture's masked
  // parts (the mask resource's dark parts, else its transparent pixels), or
  // its pixels of keyColour, take the parent's background colour.
  void SetTransparentBitmap(int resourceId, int flags, int maskResourceId);
  void SetTransparentBitmap(int resourceId, unsigned long keyColour, int flags);
  NTBitmap& GetBitmap() { return *m_picture; }

  // Also turns on CBD_BACKGROUND and CBD_EDGE.
  void SetBackgroundColor(unsigned long colour);
  unsigned long GetBackgroundColor() const { return m_background; }
  // Opacity of the picture, 0 to 1; -1 chooses by state.
  void SetTransparency(float transparency) { m_transparency = transparency; }
  float GetTransparency() const { return m_transparency; }
  // Applied only below 1.
  void SetBitmapScale(float scale) { m_scale = scale; }
  void SetFlag(CUSTOM_BUTTON_DRAW flag, int on) { SetFlags(int(flag), on != 0); }
  void SetFlags(int flags, bool on) { m_flags = on ? (m_flags | unsigned(flags)) : (m_flags & ~unsigned(flags)); }
  int IsFlagSet(CUSTOM_BUTTON_DRAW flags) const { return (m_flags & unsigned(flags)) == unsigned(flags); }
  unsigned int GetFlags() const { return m_flags; }
  void SetDrawingCallback(void (*callback)(CDC&, void*), void* data) {
    m_callback = callback;
    m_callbackData = data;
  }
  COLORREF GetKeyColor() const { return m_keyColour; }
  COLORREF GetParentColor() const { return m_parentColour; }

  // Draws the button into rect in a state (CBD_STATE_DISABLED, CBD_STATE_HOT).
  void Draw(CDC* dc, CRect& rect, unsigned int state);
  // The client rectangle, inside the edge and margin with CBD_EDGE.
  CRect GetUsefulRect() const;

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  void PreSubclassWindow() override;
  // The client size of a picture of w x h with the edge and margin, as the
  // window's size, keeping the button's centre.
  void ResizeButton(int width, int height);
  // Fits the picture into the useful rectangle, keeping its aspect.
  void Stretch();

 private:
  // The dotted mark of the keyboard focus, inside the face.
  static void DrawFocusMark(HDC dc, const RECT& face);
  void TakeParentColour();
  // Resizes, fits or repaints after a new picture.
  void PictureChanged();
  // Takes a library bitmap as the picture, fitted as the flags ask, with
  // the key colour.
  void SetPicture(Bitmap* bitmap, COLORREF key);

  int m_margin = 0;
  NTBitmap* m_picture;
  COLORREF m_background = 0;
  COLORREF m_keyColour = 0;
  COLORREF m_parentColour = 0;
  void (*m_callback)(CDC&, void*) = nullptr;
  void* m_callbackData = nullptr;
  float m_transparency = -1.0f;
  float m_scale = 1.0f;
  unsigned int m_flags = CBD_EDGE;
};

// A colour swatch's two ways of choosing its colour. The colour dialog
// (initial colour given, fully open) and the screen eyedropper, during
// which the swatch follows the colour under the cursor; either repaints
// the swatch with the colour it ends on. True when a colour was chosen,
// colour then holding it.
bool ChooseSwatchColour(CWnd* owner, CCustomButton& swatch, unsigned long& colour);
bool PickSwatchColour(CWnd* owner, CCustomButton& swatch, unsigned long& colour);
