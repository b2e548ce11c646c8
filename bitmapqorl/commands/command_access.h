// CCommandAccess: how the user reaches a command: its key shortcuts, access
// option bits, picture ids and its places in menus and on toolbars.
#pragma once

#include <cstdint>

#include "qorltools/runtime/xarray.h"

// Modifier bits of a shortcut.
inline constexpr unsigned int KEY_SHIFT = 0x1;
inline constexpr unsigned int KEY_CONTROL = 0x2;
inline constexpr unsigned int KEY_ALT = 0x4;
inline constexpr unsigned int KEY_VIRTUAL = 0x200;

// Access option bits.
inline constexpr unsigned int ACCESS_NO_MENU = 0x10;
inline constexpr unsigned int ACCESS_CONTEXT_MENU = 0x20;
inline constexpr unsigned int ACCESS_TOOLBAR = 0x40;
inline constexpr unsigned int ACCESS_TOOLBAR_MENU = 0x80;
inline constexpr unsigned int ACCESS_MULTICHOICE = 0x100;
inline constexpr unsigned int ACCESS_MENU_BUTTON = 0x200;
inline constexpr unsigned int ACCESS_HIDDEN = 0x400;

// Place kind bits of a menu or toolbar place.
inline constexpr unsigned int PLACE_COMMAND = 0x1;
inline constexpr unsigned int PLACE_ITEM = 0x2;
inline constexpr unsigned int PLACE_INDEX = 0x4;
inline constexpr unsigned int PLACE_SECTION = 0x8;
inline constexpr unsigned int PLACE_AFTER = 0x10;
inline constexpr unsigned int PLACE_BEFORE_SECTION = 0x20;
inline constexpr unsigned int PLACE_END_OF_SECTION = 0x40;
inline constexpr unsigned int PLACE_OFFSET = 0x80;
inline constexpr unsigned int PLACE_SECTION_START = 0x100;

class CCommandAccess {
 public:
  // One shortcut, stored and serialised as its 8 bytes.
  struct _KeyAccess {
    uint32_t key;
    uint32_t modifiers;
  };
  static_assert(sizeof(_KeyAccess) == 8);
  using KeyList = CXArray<_KeyAccess, _KeyAccess&>;

  CCommandAccess() = default;
  CCommandAccess(unsigned int key, unsigned int modifiers, unsigned int options);
  CCommandAccess(const CCommandAccess& other);
  CCommandAccess& operator=(const CCommandAccess& other);
  virtual ~CCommandAccess() = default;

  // Appends a shortcut. A key of 0 adds nothing. A key given without
  // KEY_VIRTUAL is a character: it becomes the key that types it on the
  // keyboard layout, with that key's shift state as the modifiers (the
  // modifiers passed are not kept); a character no key types adds nothing.
  void AddKeyAccess(unsigned int key, unsigned int modifiers);
  // Empties the shortcuts, then AddKeyAccess.
  void SetKeyAccess(unsigned int key, unsigned int modifiers);
  // Empties the shortcuts, AddKeyAccess, then the options.
  void SetAccess(unsigned int key, unsigned int modifiers, unsigned int options);

  void SetOptions(unsigned int options) { m_options = options; }
  unsigned int GetOptions() const { return m_options; }

  void SetBitmap(unsigned int bitmapId, unsigned int toolbarBitmapId) {
    m_bitmapId = bitmapId;
    m_toolbarBitmapId = toolbarBitmapId;
  }
  unsigned int GetBitmapID() const { return m_bitmapId; }
  // The toolbar picture, or the picture when there is none of its own.
  unsigned int GetToolbarBitmapID() const { return m_toolbarBitmapId != 0 ? m_toolbarBitmapId : m_bitmapId; }
  bool HasSpecificToolbarBitmap() const { return m_toolbarBitmapId != 0; }

  void SetMenuPosition(unsigned int kind, int position, int sub);
  unsigned int GetMenuPosition(int& position, int& sub) const;
  void SetToolbarPosition(unsigned int kind, int position, int sub);
  unsigned int GetToolbarPosition(int& position, int& sub) const;

  int GetKeyNbr() const { return m_keys.GetSize(); }
  bool HasKeyShortcut() const { return m_keys.GetSize() > 0; }
  // The i-th shortcut's key or modifiers; 0 on an empty list, the framework's
  // invalid-argument exception for an index outside a non-empty one.
  unsigned int GetKey(int i) const;
  unsigned int GetModifier(int i) const;

  int IsInMenu() const { return (m_options & ACCESS_NO_MENU) == 0 ? 1 : 0; }
  int IsInContextualMenu() const { return (m_options & ACCESS_CONTEXT_MENU) != 0 ? 1 : 0; }
  int IsInToolbar() const { return (m_options & ACCESS_TOOLBAR) != 0 ? 1 : 0; }
  int HasToolbarMenu() const { return (m_options & ACCESS_TOOLBAR_MENU) != 0 ? 1 : 0; }
  int IsToolbarMultichoice() const { return (m_options & ACCESS_MULTICHOICE) != 0 ? 1 : 0; }
  int IsHidden() const { return (m_options & ACCESS_HIDDEN) != 0 ? 1 : 0; }

  // The shortcuts: an archive count, then the raw 8-byte elements.
  void SerializeKeys(CXArchive& ar) { m_keys.Serialize(ar); }

 protected:
  // The nine words to 0; the shortcuts stay.
  void Init();

 private:
  KeyList m_keys;
  uint32_t m_options = 0;
  uint32_t m_bitmapId = 0;
  uint32_t m_toolbarBitmapId = 0;
  uint32_t m_menuKind = 0;
  int32_t m_menuSub = 0;
  int32_t m_menuPosition = 0;
  uint32_t m_toolbarKind = 0;
  int32_t m_toolbarSub = 0;
  int32_t m_toolbarPosition = 0;
};
