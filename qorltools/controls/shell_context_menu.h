// The shell's context menu of an item inside the program's own pop-up
// menus: the shell's commands get a range of window command ids chosen by
// the caller, and while the menu shows, the owning window's menu messages
// are offered to the shell first (through the window property
// "ShellContextMenu"), so that menus the shell draws itself work.
#pragma once

#include "platform/mfc/menu.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/shell.h"
#include "qorltools/runtime/xstring.h"

class CShellContextMenu {
 public:
  CShellContextMenu() = default;
  CShellContextMenu(const CShellContextMenu&) = delete;
  CShellContextMenu& operator=(const CShellContextMenu&) = delete;
  // Detaches a window still attached and releases the menu.
  virtual ~CShellContextMenu();

  // Asks the parent folder for the item's menu; false without an owner.
  bool GetItemContextMenu(IShellFolder* parent, LPCITEMIDLIST item, CWnd* owner);
  // Fills menu at index with the shell's commands numbered from firstId up
  // to at most lastId (CMF_ flags); with CMF_NODEFAULT the menu's previous
  // default item stays the default.
  bool QueryContextMenu(CMenu& menu, unsigned int index, unsigned int firstId, unsigned int lastId,
                        unsigned int flags);
  bool GetCommandVerb(unsigned int id, CXTString<wchar_t>& verb) const;
  bool GetCommandHelp(unsigned int id, CXTString<wchar_t>& text) const;
  // The offset of the first command whose verb matches (without case), or
  // 0xFFFFFFFF.
  unsigned int FindVerb(const wchar_t* verb) const;
  bool InvokeCommand(unsigned int id);
  bool InvokeVerb(const wchar_t* verb, bool noUi);

  void Attach(CWnd* window);
  void Detach();

  IContextMenu* GetMenu() const { return m_menu; }
  unsigned int GetFirstId() const { return m_firstId; }
  unsigned int GetLastId() const { return m_lastId; }
  CWnd* GetAttached() const { return m_attached; }

  // Offers a menu message to the shell; true when it was handled, with
  // the answer in result.
  bool HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  bool InRange(unsigned int id) const { return m_menu != nullptr && id >= m_firstId && id <= m_lastId && m_lastId != 0; }
  bool Invoke(const char* verb, DWORD mask);

  IContextMenu* m_menu = nullptr;
  unsigned int m_firstId = 0;
  unsigned int m_lastId = 0;
  CWnd* m_owner = nullptr;
  CWnd* m_attached = nullptr;
  WNDPROC m_savedProc = nullptr;
};
