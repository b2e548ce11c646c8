// The context menu of file-system items: open with the desktop's
// application, cut, copy, paste into a folder, delete to the trash and
// rename. Opening runs the opener with an argument vector; cut and copy
// put the items on the clipboard as a file list with the preferred drop
// effect (move for a cut, copy and link for a copy), and paste copies or
// moves the clipboard's files into the folder. Renaming is the caller's to
// carry out (the menu only names it), as the folder tree does.
#include <spawn.h>
#include <sys/wait.h>

#include <strings.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/drag_drop.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_internal.h"

extern char** environ;

namespace {

using namespace shell_internal;

bool SpawnOpener(const char* const* argv) {
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  // xdg-open hands the file over and returns; it is not waited for long.
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::atomic<ShellOpener> g_opener{SpawnOpener};

// Puts the paths on the clipboard as a file list, with the effect a paste
// should have.
HRESULT PutOnClipboard(HWND owner, const std::vector<std::string>& paths, DWORD effect) {
  std::vector<std::wstring> wide;
  for (const std::string& path : paths) wide.push_back(Wide(path));
  if (wide.empty() || !OpenClipboard(owner)) return E_FAIL;
  EmptyClipboard();
  bool ok = SetClipboardData(CF_HDROP, DragCreateFileList(wide, POINT{0, 0}, FALSE)) != nullptr;
  HGLOBAL block = GlobalAlloc(GHND, 4);
  std::memcpy(GlobalLock(block), &effect, 4);
  ok = SetClipboardData(PreferredDropEffectFormat(), block) != nullptr && ok;
  CloseClipboard();
  return ok ? S_OK : E_FAIL;
}

// Copies (or, after a cut, moves) the clipboard's files into the folder; a
// name taken there gets a new one. A move empties the clipboard: its names
// are gone.
HRESULT PasteInto(HWND owner, const std::string& folder, bool quiet) {
  if (!OpenClipboard(owner)) return E_FAIL;
  std::vector<std::wstring> names;
  DWORD effect = DROPEFFECT_COPY;
  if (HANDLE list = GetClipboardData(CF_HDROP))
    names = ReadFileList(static_cast<const BYTE*>(GlobalLock(list)), GlobalSize(list));
  if (HANDLE preferred = GetClipboardData(PreferredDropEffectFormat()); preferred != nullptr && GlobalSize(preferred) >= 4)
    std::memcpy(&effect, GlobalLock(preferred), 4);
  CloseClipboard();
  if (names.empty()) return E_FAIL;
  const bool move = (effect & DROPEFFECT_MOVE) != 0;
  std::wstring from;
  for (const std::wstring& name : names) from += name + L'\0';
  from += L'\0';
  const std::wstring to = Wide(folder) + L'\0';
  SHFILEOPSTRUCTW operation{};
  operation.hwnd = owner;
  operation.wFunc = move ? FO_MOVE : FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_RENAMEONCOLLISION;
  if (quiet) operation.fFlags |= FOF_SILENT | FOF_NOERRORUI;
  if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted) return E_FAIL;
  if (move && OpenClipboard(owner)) {
    EmptyClipboard();
    CloseClipboard();
  }
  return S_OK;
}

struct Command {
  const char* verb;
  const wchar_t* text;
  const char* help;
};

constexpr Command kOpen = {"open", L"&Open", "Opens the item with its application."};
constexpr Command kCut = {"cut", L"Cu&t", "Removes the selected items and copies them onto the clipboard."};
constexpr Command kCopy = {"copy", L"&Copy", "Copies the selected items to the clipboard."};
constexpr Command kPaste = {"paste", L"&Paste", "Inserts the items you have copied or cut into the selected folder."};
constexpr Command kDelete = {"delete", L"&Delete", "Moves the selected items to the trash."};
constexpr Command kRename = {"rename", L"Rena&me", "Renames the selected item."};

class FileContextMenu final : public RefCounted<IContextMenu3> {
 public:
  FileContextMenu(HWND owner, std::vector<std::string> paths) : m_owner(owner), m_paths(std::move(paths)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IContextMenu) return Give(static_cast<IContextMenu*>(this), object);
    if (iid == IID_IContextMenu2) return Give(static_cast<IContextMenu2*>(this), object);
    if (iid == IID_IContextMenu3) return Give(static_cast<IContextMenu3*>(this), object);
    return E_NOINTERFACE;
  }

  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override {
    if (menu == nullptr || first > last) return E_INVALIDARG;
    m_commands.clear();
    bool allFolders = !m_paths.empty();
    std::error_code error;
    for (const std::string& path : m_paths) allFolders = allFolders && std::filesystem::is_directory(path, error);
    std::vector<const Command*> wanted = {&kOpen};
    if (!(flags & CMF_DEFAULTONLY)) {
      wanted.push_back(nullptr);
      wanted.push_back(&kCut);
      wanted.push_back(&kCopy);
      if (allFolders && m_paths.size() == 1) wanted.push_back(&kPaste);
      wanted.push_back(nullptr);
      wanted.push_back(&kDelete);
      if ((flags & CMF_CANRENAME) && m_paths.size() == 1) wanted.push_back(&kRename);
    }
    UINT at = index;
    for (const Command* command : wanted) {
      if (command == nullptr) {
        InsertMenuW(menu, at++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        continue;
      }
      if (first + m_commands.size() > last) break;
      InsertMenuW(menu, at++, MF_BYPOSITION | MF_STRING, first + m_commands.size(), command->text);
      m_commands.push_back(command);
    }
    if (!(flags & CMF_NODEFAULT) && !m_commands.empty()) SetMenuDefaultItem(menu, first, FALSE);
    // The code of the result is the number of ids used.
    return static_cast<HRESULT>(m_commands.size());
  }

  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override {
    if (info == nullptr || info->cbSize < sizeof(CMINVOKECOMMANDINFO)) return E_INVALIDARG;
    const Command* command = nullptr;
    const auto offset = reinterpret_cast<uintptr_t>(info->lpVerb);
    if (offset <= 0xFFFF) {
      if (offset < m_commands.size()) command = m_commands[offset];
    } else {
      for (const Command* c : {&kOpen, &kCut, &kCopy, &kPaste, &kDelete, &kRename})
        if (strcasecmp(c->verb, info->lpVerb) == 0) command = c;
    }
    if (command == nullptr) return E_INVALIDARG;
    if (command == &kOpen) {
      const ShellOpener opener = g_opener;
      bool all = true;
      for (const std::string& path : m_paths) {
        const char* argv[] = {"xdg-open", path.c_str(), nullptr};
        all = opener != nullptr && opener(argv) && all;
      }
      return all ? S_OK : E_FAIL;
    }
    if (command == &kDelete) {
      std::wstring from;
      for (const std::string& path : m_paths) from += Wide(path) + L'\0';
      from += L'\0';
      SHFILEOPSTRUCTW operation{};
      operation.hwnd = info->hwnd != nullptr ? info->hwnd : m_owner;
      operation.wFunc = FO_DELETE;
      operation.pFrom = from.c_str();
      operation.fFlags = FOF_ALLOWUNDO;
      if (info->fMask & CMIC_MASK_FLAG_NO_UI) operation.fFlags |= FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
      return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted ? S_OK : E_FAIL;
    }
    const HWND owner = info->hwnd != nullptr ? info->hwnd : m_owner;
    if (command == &kCopy) return PutOnClipboard(owner, m_paths, DROPEFFECT_COPY | DROPEFFECT_LINK);
    if (command == &kCut) return PutOnClipboard(owner, m_paths, DROPEFFECT_MOVE);
    if (command == &kPaste) {
      std::error_code error;
      if (m_paths.size() != 1 || !std::filesystem::is_directory(m_paths[0], error)) return E_FAIL;
      return PasteInto(owner, m_paths[0], (info->fMask & CMIC_MASK_FLAG_NO_UI) != 0);
    }
    // Renaming is carried out by the caller.
    return E_NOTIMPL;
  }

  HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT*, char* text, UINT size) override {
    if (offset >= m_commands.size() || text == nullptr || size == 0) return E_INVALIDARG;
    const Command* command = m_commands[offset];
    switch (type) {
      case GCS_VERBA:
      case GCS_HELPTEXTA: {
        const char* source = type == GCS_VERBA ? command->verb : command->help;
        std::strncpy(text, source, size - 1);
        text[size - 1] = 0;
        return S_OK;
      }
      case GCS_VERBW:
      case GCS_HELPTEXTW: {
        const std::wstring wide = Wide(type == GCS_VERBW ? command->verb : command->help);
        auto* out = reinterpret_cast<wchar_t*>(text);
        std::wcsncpy(out, wide.c_str(), size - 1);
        out[size - 1] = 0;
        return S_OK;
      }
      default:
        return E_INVALIDARG;
    }
  }

  // Nothing of these menus is drawn by the shell.
  HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_FALSE; }
  HRESULT HandleMenuMsg2(UINT, WPARAM, LPARAM, LRESULT* result) override {
    if (result != nullptr) *result = 0;
    return S_FALSE;
  }

 private:
  ~FileContextMenu() override = default;
  HWND m_owner;
  std::vector<std::string> m_paths;
  std::vector<const Command*> m_commands;
};

}  // namespace

void SHSetOpener(ShellOpener opener) { g_opener = opener != nullptr ? opener : SpawnOpener; }

bool SHOpenWithDesktop(const char* target) {
  if (target == nullptr || *target == 0) return false;
  const ShellOpener opener = g_opener;
  const char* argv[] = {"xdg-open", target, nullptr};
  return opener != nullptr && opener(argv);
}

namespace shell_internal {

IContextMenu3* CreateFileContextMenu(HWND owner, std::vector<std::string> paths) {
  return new FileContextMenu(owner, std::move(paths));
}

}  // namespace shell_internal
