/*
 * Holds a registry path and reads, writes, enumerates and deletes values and sub-keys below it.
 * The SetPath forms end in InitPath, which stores the parts and tries the path once. After that
 * the key is normally open only during a call: ScopedBase opens it through OpenBase and closes it
 * on return. StartSubKeyEnum and StartValueSection instead keep a key open until their End method,
 * and calls in between use that open key. The result of a registry call is kept in m_status.
 */
#include "qorltools/services/reg_util.h"

#include <vector>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/report_hooks.h"

namespace {

constexpr REGSAM kSubKeyAccess = 0x2001F;  // read, create sub-key, set value
constexpr DWORD kExpandRoom = 260;
constexpr unsigned kErrorBoxStyle = 0x10;  // an OK button and the error icon

struct RootName {
  const wchar_t* name;
  HKEY key;
};

const RootName kRoots[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

}  // namespace

// Opens the base key for one call when it is not open, and closes it again.
class CRegUtil::ScopedBase {
 public:
  // Whether this object opens the base is decided before OpenBase runs; a base already open for an
  // enumeration or an outer call is therefore left open by the destructor.
  explicit ScopedBase(CRegUtil& owner) : m_owner(owner), m_opened(owner.m_baseKey == nullptr) {
    m_ok = owner.OpenBase(false);
  }
  ~ScopedBase() {
    if (m_opened) m_owner.CloseBase();
  }
  ScopedBase(const ScopedBase&) = delete;
  ScopedBase& operator=(const ScopedBase&) = delete;
  // At depth 0 OpenBase succeeds with whatever root is set, so a null root is caught here.
  bool Ok() const { return m_ok && m_owner.m_baseKey != nullptr; }

 private:
  CRegUtil& m_owner;
  bool m_opened;
  bool m_ok;
};

CRegUtil::CRegUtil(unsigned long access) : m_access(access) {}

CRegUtil::CRegUtil(CXTString<wchar_t> appName, unsigned long access) : m_appName(appName), m_access(access) {}

// The copy is built from the path text, so it shares no open key with the original and starts
// closed. The root given here applies when the text names none.
CRegUtil::CRegUtil(const CRegUtil& other) : m_access(other.m_access), m_rootKey(HKEY_CURRENT_USER) {
  SetPath(CPathString(other.m_path), false);
}

CRegUtil::~CRegUtil() { CloseBase(); }

HKEY CRegUtil::StrToRootKey(const wchar_t* name) {
  if (name == nullptr) return nullptr;
  for (const RootName& root : kRoots)
    if (CXTString<wchar_t>(name).CompareNoCase(root.name) == 0) return root.key;
  return nullptr;
}

bool CRegUtil::SetPath(CPathString path, bool create) {
  m_path = path;
  m_split = path;
  CXArray<CXTString<wchar_t>> parts;
  path.SplitParts(parts);
  int first = 0;
  // "HKEY_CURRENT_USER\Software\X" sets the root and leaves two names. Without a root name the
  // first part is an ordinary key name and m_rootKey stays as it was. parts[0] exists even for an
  // empty text, since SplitParts adds at least one part.
  if (HKEY root = StrToRootKey(parts[0])) {
    m_rootKey = root;
    first = 1;
  }
  std::vector<const wchar_t*> names;
  // The pointers lead into parts, which outlives the call; InitPath makes its own copies.
  for (int i = first; i < parts.GetSize(); ++i) names.push_back(parts[i]);
  return InitPath(names.data(), static_cast<int>(names.size()), create);
}

bool CRegUtil::SetPath(const wchar_t** parts, int count, HKEY root, bool create) {
  m_rootKey = root;
  return InitPath(parts, count, create);
}

bool CRegUtil::SetPath() {
  if (m_appName.IsEmpty()) {
    xMessageBox(L"Default form of SetPath requires you to specify the appname in the constructor.",
                kErrorBoxStyle, 0);
    return false;
  }
  const wchar_t* parts[] = {L"Software", L"Test", m_appName};
  // Works below the root already set, and creates the keys that are missing.
  return InitPath(parts, 3, true);
}

bool CRegUtil::SetRelPath(CPathString rel, bool create) {
  if (m_path.IsEmpty()) return false;
  CPathString joined = m_path;
  // "..\B" on "HKEY_CURRENT_USER\Software\A" gives "HKEY_CURRENT_USER\Software\B", which SetPath
  // then parses anew from its root name.
  joined.Combine(rel);
  return SetPath(joined, create);
}

bool CRegUtil::InitPath(const wchar_t** parts, int count, bool create) {
  // This must come first: the open key belongs to the old path, and CloseBase needs the old
  // m_depth to decide whether to close it.
  CloseBase();
  m_parts.RemoveAll(false);
  for (int i = 0; i < count; ++i) m_parts.Add(CXTString<wchar_t>(parts[i]));
  m_depth = count > 0 ? count : 0;
  if (count <= 0) return true;
  // A trial open. Missing keys are created here when asked, since the later calls open the base
  // with create false. The path is kept even when this fails, so a later call tries it again.
  OpenBase(create);
  const bool open = m_baseKey != nullptr;
  CloseBase();
  return open;
}

bool CRegUtil::OpenBase(bool create) {
  if (m_baseKey != nullptr) return true;
  if (m_depth == 0) {
    // An empty path works on the root itself, which is borrowed and not opened.
    m_baseKey = m_rootKey;
    return true;
  }
  HKEY at = m_rootKey;
  // Goes down one key per part, creating a key only after opening it has failed. The parent is
  // closed whether or not the step succeeded, so a failure leaves nothing open. Three parts open
  // three keys and close two; the last becomes m_baseKey.
  for (int i = 0; i < m_depth; ++i) {
    HKEY next = nullptr;
    m_status = RegOpenKeyEx(at, m_parts[i], 0, m_access, &next);
    if (m_status != ERROR_SUCCESS && create)
      m_status = RegCreateKeyEx(at, m_parts[i], 0, nullptr, REG_OPTION_NON_VOLATILE, m_access, nullptr, &next,
                                nullptr);
    if (at != m_rootKey) RegCloseKey(at);
    if (m_status != ERROR_SUCCESS) return false;
    at = next;
  }
  m_baseKey = at;
  return true;
}

void CRegUtil::CloseBase() {
  // At depth 0 the base is the predefined root and is not closed. A value section is a key opened
  // here at whatever depth, hence the extra flag.
  if (m_baseKey != nullptr && (m_depth > 0 || m_section)) RegCloseKey(m_baseKey);
  m_baseKey = nullptr;
  m_section = false;
}

bool CRegUtil::GetKeyBin(const wchar_t* name, void* data, unsigned long& size) {
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  // The size is in bytes: the room on entry, what the query reports on return, even when it fails.
  // It stays unchanged when the base cannot be opened.
  DWORD bytes = static_cast<DWORD>(size);
  m_status = RegQueryValueEx(m_baseKey, name, nullptr, nullptr, static_cast<BYTE*>(data), &bytes);
  size = bytes;
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::GetKeyInt(const wchar_t* name, unsigned long& value) {
  // An unsigned long can be wider than the 4-byte registry number, so the read goes through a
  // DWORD. The stored type is not checked, and value is untouched on failure.
  DWORD number = 0;
  unsigned long size = sizeof number;
  const bool ok = GetKeyBin(name, &number, size);
  if (ok) value = number;
  return ok;
}

CXTString<wchar_t> CRegUtil::ReadString(HKEY key, const wchar_t* name, bool expand, bool& ok) {
  ok = false;
  DWORD type = 0;
  DWORD size = 0;
  m_status = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
  if (m_status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) || size == 0)
    return CXTString<wchar_t>();
  // One element more than the data fills leaves room for the terminator. With a 4-byte wchar_t, 10
  // bytes give 2 + 1 elements; the terminator then goes to index 2, over the two stray bytes.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  m_status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (m_status != ERROR_SUCCESS) return CXTString<wchar_t>();
  buffer[size / sizeof(wchar_t)] = L'\0';  // bytes without a terminator give what is there
  // The text ends at the first terminator, so a REG_MULTI_SZ value gives its first string.
  CXTString<wchar_t> text(buffer.data());
  if (type == REG_EXPAND_SZ && expand) {
    wchar_t expanded[kExpandRoom];
    const DWORD needed = ExpandEnvironmentStrings(text, expanded, kExpandRoom);
    // An expansion longer than 259 characters does not fit with its terminator; the text then
    // stays unexpanded.
    if (needed > 0 && needed <= kExpandRoom) text = expanded;
  }
  // An empty text counts as not read, which makes GetSubKeyString return its default.
  ok = !text.IsEmpty();
  return text;
}

CXTString<wchar_t> CRegUtil::GetKeyString(const wchar_t* name, bool expand) {
  ScopedBase base(*this);
  bool ok = false;
  return base.Ok() ? ReadString(m_baseKey, name, expand, ok) : CXTString<wchar_t>();
}

// Tests for a value of the base key, not for a key. A value without data, such as the one
// WriteRegNoneKey writes, gives false.
bool CRegUtil::KeyExists(const wchar_t* name) {
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  DWORD size = 0;
  m_status = RegQueryValueEx(m_baseKey, name, nullptr, nullptr, nullptr, &size);
  return m_status == ERROR_SUCCESS && size > 0;
}

bool CRegUtil::Write(const wchar_t* name, DWORD type, const void* data, unsigned long size) {
  // The base is opened, not created, so the path must already exist, for example through SetPath
  // with create true.
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  m_status = RegSetValueEx(m_baseKey, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::WriteKeyBin(const wchar_t* name, const void* data, unsigned long size) {
  return Write(name, REG_BINARY, data, size);
}

bool CRegUtil::WriteKeyInt(const wchar_t* name, unsigned long value) {
  const DWORD number = static_cast<DWORD>(value);
  return Write(name, REG_DWORD, &number, sizeof number);
}

bool CRegUtil::WriteKeyString(const wchar_t* name, const wchar_t* text) {
  // The size is in bytes and includes the terminator: "ab" takes 3 characters, 12 bytes with a
  // 4-byte wchar_t. Null writes a REG_SZ value without data.
  const unsigned long size = text != nullptr ? (wcslen(text) + 1) * sizeof(wchar_t) : 0;
  return Write(name, REG_SZ, text, size);
}

bool CRegUtil::WriteRegNoneKey(const wchar_t* name) { return Write(name, REG_NONE, nullptr, 0); }

// The caller owns the returned key and must close it; it stays valid after ScopedBase has closed
// the base. The access asked for is independent of m_access, which applies to the base.
HKEY CRegUtil::OpenSubKey(const wchar_t* subKey, REGSAM access, bool create) {
  ScopedBase base(*this);
  if (!base.Ok()) return nullptr;
  HKEY key = nullptr;
  m_status = RegOpenKeyEx(m_baseKey, subKey, 0, access, &key);
  if (m_status != ERROR_SUCCESS && create)
    m_status = RegCreateKeyEx(m_baseKey, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  return m_status == ERROR_SUCCESS ? key : nullptr;
}

int CRegUtil::GetSubKeyInt(const wchar_t* subKey, const wchar_t* name, int defaultValue) {
  HKEY key = OpenSubKey(subKey, KEY_READ, false);
  int32_t value = defaultValue;
  if (key == nullptr) return value;
  // Limits the answer to 4 bytes: a longer value makes the query fail and gives the default.
  DWORD size = sizeof value;
  m_status = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return m_status == ERROR_SUCCESS ? value : defaultValue;
}

CXTString<wchar_t> CRegUtil::GetSubKeyString(const wchar_t* subKey, const wchar_t* name, const wchar_t* defaultText,
                                             bool expand) {
  const CXTString<wchar_t> fallback(defaultText);
  HKEY key = OpenSubKey(subKey, KEY_READ, false);
  if (key == nullptr) return fallback;
  bool ok = false;
  const CXTString<wchar_t> text = ReadString(key, name, expand, ok);
  RegCloseKey(key);
  return ok ? text : fallback;
}

bool CRegUtil::WriteSubKeyInt(const wchar_t* subKey, const wchar_t* name, unsigned long value) {
  // Writing creates a missing sub-key, while the reading methods and DeleteValue only open one.
  HKEY key = OpenSubKey(subKey, kSubKeyAccess, true);
  if (key == nullptr) return false;
  const DWORD number = static_cast<DWORD>(value);
  m_status = RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::WriteSubKeyString(const wchar_t* subKey, const wchar_t* name, const wchar_t* text) {
  HKEY key = OpenSubKey(subKey, kSubKeyAccess, true);
  if (key == nullptr) return false;
  const DWORD size = text != nullptr ? static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
  m_status = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
  RegCloseKey(key);
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::DeleteValue(const wchar_t* subKey, const wchar_t* name) {
  HKEY key = OpenSubKey(subKey, kSubKeyAccess, false);
  if (key == nullptr) return false;
  m_status = RegDeleteValue(key, name);
  RegCloseKey(key);
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::DeleteKey(const wchar_t* subKey, bool recursive) {
  if (subKey == nullptr) return false;
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  // SHDeleteKey removes the sub-key with everything below it; RegDeleteKey refuses one that still
  // has sub-keys.
  m_status = recursive ? SHDeleteKey(m_baseKey, subKey) : RegDeleteKey(m_baseKey, subKey);
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::StartSubKeyEnum() {
  // OpenBase is called without a ScopedBase, so the key stays open between the calls of
  // GetNextSubKeyName until EndSubKeyEnum closes it.
  if (!OpenBase(false) || m_baseKey == nullptr) return false;
  m_subKeyIndex = 0;
  m_status = RegQueryInfoKey(m_baseKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
  return m_status == ERROR_SUCCESS;
}

bool CRegUtil::GetNextSubKeyName(wchar_t* name, unsigned long size) {
  if (name == nullptr || size == 0) return false;
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  DWORD room = static_cast<DWORD>(size);
  // The index moves on even when the call fails, so the next call passes over a name too long for
  // the buffer. False means the end of the list or such a failure; m_status tells which. The size
  // counts characters, with the terminator.
  m_status = RegEnumKeyEx(m_baseKey, static_cast<DWORD>(m_subKeyIndex++), name, &room, nullptr, nullptr, nullptr,
                          nullptr);
  return m_status == ERROR_SUCCESS;
}

void CRegUtil::EndSubKeyEnum() { CloseBase(); }

bool CRegUtil::StartValueSection(const wchar_t* subKey) {
  // The section is opened relative to the current base, so this must come before CloseBase, which
  // also clears m_section. When it fails, no key is left open.
  HKEY section = OpenSubKey(subKey, m_access, false);
  CloseBase();
  if (section == nullptr) return false;
  // From here the section stands in for the base: GetNextValueName, but also methods such as
  // GetKeyString and WriteKeyInt, work on it until EndValueSection.
  m_baseKey = section;
  m_section = true;
  m_valueIndex = 0;
  return true;
}

bool CRegUtil::GetNextValueName(wchar_t* name, unsigned long size) {
  if (name == nullptr || size == 0) return false;
  // Leaves the caller an empty name when the list is at its end or the base cannot be opened.
  name[0] = L'\0';
  ScopedBase base(*this);
  if (!base.Ok()) return false;
  DWORD room = static_cast<DWORD>(size);
  m_status = RegEnumValue(m_baseKey, static_cast<DWORD>(m_valueIndex++), name, &room, nullptr, nullptr, nullptr,
                          nullptr);
  return m_status == ERROR_SUCCESS;
}

void CRegUtil::EndValueSection() { CloseBase(); }
