/*
 * Wraps the shell's IContextMenu of one item, merges its commands into a caller's pop-up menu and
 * runs them by id or by verb. The menu is fetched from the parent folder first; querying it into a
 * pop-up then fixes the id range from which later calls compute the offsets the shell expects.
 * While attached, the object replaces the window's procedure, and a window property leads from the
 * handle back to the object. That link has to be undone before the window or the object goes,
 * which WM_DESTROY and the destructor both see to.
 */
#include "qorltools/controls/shell_context_menu.h"

#include <strings.h>

#include <string>

#include "platform/mfc/frame_wnd.h"
#include "platform/win32/menus.h"

namespace {

using String = CXTString<wchar_t>;

constexpr const wchar_t* kProperty = L"ShellContextMenu";
constexpr UINT kVerbSize = 260;

// The verb calls used here take bytes, so a character outside ASCII becomes '?': a verb of one
// accented letter and "pen" gives "?pen". A null verb gives an empty string.
std::string NarrowVerb(const wchar_t* verb) {
  std::string out;
  for (const wchar_t* p = verb; p != nullptr && *p != 0; ++p) out += static_cast<char>(*p < 0x80 ? *p : '?');
  return out;
}

// Puts the active window back after a command of the shell ran.
class KeepActive {
 public:
  KeepActive() : m_active(::GetActiveWindow()) {}
  // Runs when Invoke returns, after the command has finished. The IsWindow test covers a command
  // that closed the window remembered here.
  ~KeepActive() {
    if (m_active != nullptr && ::IsWindow(m_active)) ::SetActiveWindow(m_active);
  }

 private:
  HWND m_active;
};

}  // namespace

CShellContextMenu::~CShellContextMenu() {
  // Detached while m_menu still exists, because the replaced window procedure passes messages on
  // to it.
  Detach();
  if (m_menu != nullptr) m_menu->Release();
}

bool CShellContextMenu::GetItemContextMenu(IShellFolder* parent, LPCITEMIDLIST item, CWnd* owner) {
  if (owner == nullptr) return false;
  m_owner = owner;
  // The old menu and its id range are dropped before the new request, so a failure below leaves
  // the object empty and InRange refuses ids of the earlier item.
  if (m_menu != nullptr) {
    m_menu->Release();
    m_menu = nullptr;
  }
  m_firstId = m_lastId = 0;
  if (parent == nullptr || item == nullptr) return false;
  LPCITEMIDLIST items[] = {item};
  void* menu = nullptr;
  if (FAILED(parent->GetUIObjectOf(owner->m_hWnd, 1, items, IID_IContextMenu, nullptr, &menu)) || menu == nullptr)
    return false;
  m_menu = static_cast<IContextMenu*>(menu);
  return true;
}

bool CShellContextMenu::QueryContextMenu(CMenu& menu, unsigned int index, unsigned int firstId, unsigned int lastId,
                                         unsigned int flags) {
  if (m_menu == nullptr) return false;
  // Read before the shell adds its entries, since a shell handler may set a default of its own.
  // The value -1 means the menu had no default, and then nothing is put back.
  const UINT previousDefault = ::GetMenuDefaultItem(menu.GetSafeHmenu(), FALSE, 0);
  const HRESULT hr = m_menu->QueryContextMenu(menu.GetSafeHmenu(), index, firstId, lastId, flags);
  if (FAILED(hr)) {
    m_firstId = m_lastId = 0;
    return false;
  }
  if ((flags & CMF_NODEFAULT) && previousDefault != static_cast<UINT>(-1))
    ::SetMenuDefaultItem(menu.GetSafeHmenu(), previousDefault, FALSE);
  m_firstId = firstId;
  // On success the low word of the HRESULT is the largest offset used plus one. With firstId 100
  // and an answer of 5 the shell owns ids 100 to 104; an answer of 0 gives 99, which is below
  // m_firstId, so InRange accepts nothing.
  m_lastId = firstId + static_cast<unsigned int>(hr & 0xFFFF) - 1;
  return true;
}

bool CShellContextMenu::GetCommandVerb(unsigned int id, String& verb) const {
  // InRange also rules out a missing menu, so m_menu needs no test of its own. The shell is asked
  // by offset: id 103 with m_firstId 100 becomes 3.
  if (!InRange(id)) return false;
  char text[kVerbSize] = {};
  if (FAILED(m_menu->GetCommandString(id - m_firstId, GCS_VERBA, nullptr, text, kVerbSize))) return false;
  verb = String(text);
  return true;
}

bool CShellContextMenu::GetCommandHelp(unsigned int id, String& text) const {
  if (!InRange(id)) return false;
  wchar_t wide[kVerbSize] = {};
  if (SUCCEEDED(m_menu->GetCommandString(id - m_firstId, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide),
                                         kVerbSize))) {
    text = String(wide);
    return true;
  }
  // Handlers that answer the Unicode request with an error get a second chance in ANSI. When both
  // fail, the caller's text is left as it was.
  char narrow[kVerbSize] = {};
  if (FAILED(m_menu->GetCommandString(id - m_firstId, GCS_HELPTEXTA, nullptr, narrow, kVerbSize))) return false;
  text = String(narrow);
  return true;
}

unsigned int CShellContextMenu::FindVerb(const wchar_t* verb) const {
  if (m_menu == nullptr || verb == nullptr) return 0xFFFFFFFFu;
  HMENU probe = ::CreatePopupMenu();
  unsigned int found = 0xFFFFFFFFu;
  // The commands go into a throw-away menu, numbered from 1 so that 0 stays free for separators;
  // id 4 is therefore offset 3. m_firstId and m_lastId are not touched, so the range of a menu
  // already queried stays in force.
  if (SUCCEEDED(m_menu->QueryContextMenu(probe, 0, 1, 0x7FFF, CMF_NORMAL))) {
    const std::string wanted = NarrowVerb(verb);
    const int count = ::GetMenuItemCount(probe);
    for (int i = 0; i < count && found == 0xFFFFFFFFu; ++i) {
      const UINT id = ::GetMenuItemID(probe, i);
      // Separators and sub-menus have no verb.
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      char text[kVerbSize] = {};
      if (SUCCEEDED(m_menu->GetCommandString(id - 1, GCS_VERBA, nullptr, text, kVerbSize)) &&
          strcasecmp(text, wanted.c_str()) == 0)
        found = id - 1;
    }
  }
  ::DestroyMenu(probe);
  return found;
}

// lpVerb holds either the address of a verb string or a small number that is the command's offset.
// S_OK alone counts as success; S_FALSE gives false too.
bool CShellContextMenu::Invoke(const char* verb, DWORD mask) {
  if (m_menu == nullptr) return false;
  KeepActive keep;
  CMINVOKECOMMANDINFO info{};
  info.cbSize = sizeof info;
  info.fMask = mask;
  info.hwnd = m_owner != nullptr ? m_owner->m_hWnd : nullptr;
  info.lpVerb = verb;
  info.nShow = SW_SHOWNORMAL;
  return m_menu->InvokeCommand(&info) == S_OK;
}

bool CShellContextMenu::InvokeCommand(unsigned int id) {
  if (!InRange(id)) return false;
  return Invoke(reinterpret_cast<const char*>(static_cast<uintptr_t>(id - m_firstId)), 0);
}

bool CShellContextMenu::InvokeVerb(const wchar_t* verb, bool noUi) {
  if (verb == nullptr) return false;
  // Kept in a local because lpVerb points into it until the shell's InvokeCommand returns.
  const std::string narrow = NarrowVerb(verb);
  return Invoke(narrow.c_str(), noUi ? CMIC_MASK_FLAG_NO_UI : 0);
}

void CShellContextMenu::Attach(CWnd* window) {
  // One object has room for a single saved procedure, so an earlier attachment is undone first.
  // Passing null therefore just detaches.
  if ((m_attached != nullptr || window == nullptr) && m_savedProc != nullptr) Detach();
  m_attached = window;
  if (window == nullptr || window->m_hWnd == nullptr) return;
  const auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(window->m_hWnd, GWLP_WNDPROC));
  // Attached twice: the procedure is not chained onto itself.
  if (current == m_savedProc || current == &MenuWindowProc) return;
  // The saved procedure and the property are in place before the window procedure changes, so the
  // first message to reach MenuWindowProc finds both.
  m_savedProc = current;
  ::SetPropW(window->m_hWnd, kProperty, reinterpret_cast<HANDLE>(this));
  ::SetWindowLongPtrW(window->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuWindowProc));
}

void CShellContextMenu::Detach() {
  if (m_savedProc != nullptr && m_attached != nullptr && m_attached->m_hWnd != nullptr) {
    ::RemovePropW(m_attached->m_hWnd, kProperty);
    ::SetWindowLongPtrW(m_attached->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_savedProc));
  }
  m_savedProc = nullptr;
  m_attached = nullptr;
}

LRESULT CShellContextMenu::MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<CShellContextMenu*>(::GetPropW(hwnd, kProperty));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  if (self->HandleMenuMsg(message, wParam, lParam, result)) return result;
  // Copied before Detach clears the member, so that WM_DESTROY still reaches the window's own
  // procedure.
  WNDPROC saved = self->m_savedProc;
  // A window going away gets its own procedure back first.
  if (message == WM_DESTROY) self->Detach();
  return saved != nullptr ? ::CallWindowProcW(saved, hwnd, message, wParam, lParam)
                          : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool CShellContextMenu::HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // A false return sends the message on to the window's own procedure. IContextMenu2 and
  // IContextMenu3 are optional for a handler, so they are asked for per message and released
  // again.
  if (m_menu == nullptr) return false;
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
      // Only menu items; other controls' drawing is the window's own.
      const UINT type = message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType
                                               : reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType;
      if (lParam == 0 || type != ODT_MENU) return false;
      void* second = nullptr;
      if (FAILED(m_menu->QueryInterface(IID_IContextMenu2, &second)) || second == nullptr) return false;
      auto* menu2 = static_cast<IContextMenu2*>(second);
      const bool handled = menu2->HandleMenuMsg(message, wParam, lParam) == S_OK;
      menu2->Release();
      if (handled) result = 1;
      return handled;
    }
    case WM_INITMENUPOPUP: {
      void* second = nullptr;
      if (FAILED(m_menu->QueryInterface(IID_IContextMenu2, &second)) || second == nullptr) return false;
      auto* menu2 = static_cast<IContextMenu2*>(second);
      const bool handled = menu2->HandleMenuMsg(message, wParam, lParam) == S_OK;
      menu2->Release();
      if (handled) result = 0;
      return handled;
    }
    case WM_MENUCHAR: {
      void* third = nullptr;
      if (FAILED(m_menu->QueryInterface(IID_IContextMenu3, &third)) || third == nullptr) return false;
      auto* menu3 = static_cast<IContextMenu3*>(third);
      LRESULT answer = 0;
      const bool handled = menu3->HandleMenuMsg2(message, wParam, lParam, &answer) == S_OK;
      menu3->Release();
      if (handled) result = answer;
      return handled;
    }
    case WM_MENUSELECT: {
      CFrameWnd* frame = m_attached != nullptr ? m_attached->GetTopLevelFrame() : nullptr;
      if (frame == nullptr) return false;
      const UINT flags = HIWORD(wParam);
      if (flags == 0xFFFF) return false;  // the menu closes
      UINT id = LOWORD(wParam);
      // For an entry that opens a sub-menu the low word is a position, not an id. The id of the
      // sub-menu's first entry is used in its place to look up the help text.
      if (flags & MF_POPUP) {
        HMENU sub = ::GetSubMenu(reinterpret_cast<HMENU>(lParam), static_cast<int>(id));
        id = sub != nullptr ? ::GetMenuItemID(sub, 0) : 0;
      }
      if (flags & MF_SEPARATOR) {
        frame->SetMessageText(L"");
        result = 0;
        return true;
      }
      String help;
      if (!InRange(id) || !GetCommandHelp(id, help)) return false;
      frame->SetMessageText(help);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}
