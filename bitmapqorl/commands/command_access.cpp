/*
 * Keeps the shortcuts, options, picture ids and places of a command as plain values that other
 * code reads back. The constructor, SetKeyAccess and SetAccess all go through AddKeyAccess, so a
 * shortcut given that way is stored as a virtual key with KEY_VIRTUAL set. Assignment, which the
 * copy constructor also uses, takes the entries over as they stand. Menu and toolbar places are
 * held as given, without a check.
 */
#include "bitmapqorl/commands/command_access.h"

#include "platform/win32/window_input.h"
#include "qorltools/runtime/xexception.h"

CCommandAccess::CCommandAccess(unsigned int key, unsigned int modifiers, unsigned int options) {
  AddKeyAccess(key, modifiers);
  m_options = options;
}

CCommandAccess::CCommandAccess(const CCommandAccess& other) { *this = other; }

CCommandAccess& CCommandAccess::operator=(const CCommandAccess& other) {
  if (this == &other) return *this;
  // The list is emptied before it is refilled, so the self test has to come first: an object
  // assigned to itself would otherwise lose its shortcuts.
  m_keys.RemoveAll(false);
  for (int i = 0; i < other.m_keys.GetSize(); ++i) m_keys.Add(const_cast<_KeyAccess&>(other.m_keys[i]));
  m_options = other.m_options;
  m_bitmapId = other.m_bitmapId;
  m_toolbarBitmapId = other.m_toolbarBitmapId;
  m_menuKind = other.m_menuKind;
  m_menuSub = other.m_menuSub;
  m_menuPosition = other.m_menuPosition;
  m_toolbarKind = other.m_toolbarKind;
  m_toolbarSub = other.m_toolbarSub;
  m_toolbarPosition = other.m_toolbarPosition;
  return *this;
}

void CCommandAccess::Init() {
  m_options = m_bitmapId = m_toolbarBitmapId = m_menuKind = m_toolbarKind = 0;
  m_menuSub = m_menuPosition = m_toolbarSub = m_toolbarPosition = 0;
}

void CCommandAccess::AddKeyAccess(unsigned int key, unsigned int modifiers) {
  if (key == 0) return;
  _KeyAccess entry{key, modifiers};
  if ((modifiers & KEY_VIRTUAL) == 0) {
    // VkKeyScanW gives the virtual key in the low byte and the shift state in the high one. On a
    // US layout 'A' gives 0x0141, stored as key 0x41 with modifiers 0x201 (KEY_VIRTUAL and
    // KEY_SHIFT).
    const SHORT scan = VkKeyScanW(static_cast<WCHAR>(key));
    // A character that no key of the layout types has no shortcut.
    if (scan == -1) return;
    const unsigned int shift = (static_cast<unsigned int>(scan) >> 8) & 0xFF;
    entry.key = static_cast<unsigned int>(scan) & 0xFF;
    entry.modifiers = KEY_VIRTUAL | (shift & 0x1 ? KEY_SHIFT : 0) | (shift & 0x2 ? KEY_CONTROL : 0) |
                      (shift & 0x4 ? KEY_ALT : 0);
  }
  m_keys.Add(entry);
}

void CCommandAccess::SetKeyAccess(unsigned int key, unsigned int modifiers) {
  // A key that AddKeyAccess turns down leaves the list empty, so a key of 0 clears the shortcuts.
  m_keys.RemoveAll(true);
  AddKeyAccess(key, modifiers);
}

void CCommandAccess::SetAccess(unsigned int key, unsigned int modifiers, unsigned int options) {
  SetKeyAccess(key, modifiers);
  m_options = options;
}

void CCommandAccess::SetMenuPosition(unsigned int kind, int position, int sub) {
  m_menuKind = kind;
  m_menuPosition = position;
  m_menuSub = sub;
}

unsigned int CCommandAccess::GetMenuPosition(int& position, int& sub) const {
  position = m_menuPosition;
  sub = m_menuSub;
  return m_menuKind;
}

void CCommandAccess::SetToolbarPosition(unsigned int kind, int position, int sub) {
  m_toolbarKind = kind;
  m_toolbarPosition = position;
  m_toolbarSub = sub;
}

unsigned int CCommandAccess::GetToolbarPosition(int& position, int& sub) const {
  position = m_toolbarPosition;
  sub = m_toolbarSub;
  return m_toolbarKind;
}

unsigned int CCommandAccess::GetKey(int i) const {
  if (m_keys.GetSize() == 0) return 0;
  return m_keys[i].key;
}

unsigned int CCommandAccess::GetModifier(int i) const {
  if (m_keys.GetSize() == 0) return 0;
  return m_keys[i].modifiers;
}
