/*
 * Reads symbolic links and desktop entries into link records, writes desktop entries, and gathers
 * the links of a folder into an owning array. Reading a path tries it as a symbolic link first and
 * as a desktop entry second; either way the target is turned from host text into a completed path.
 * Writing goes the other way, from a path or URL to an escaped URL line. The escaping and the URL
 * coding each have a reading and a writing half here, which must be changed together.
 */
#include "qorltools/files/shortcut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qorltools/files/file_info.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xplatform.h"

using String = CXTString<wchar_t>;

namespace {

constexpr unsigned int kIdNoHotKey = 5319;
// Longest text kept from a link (the terminator of a MAX_PATH buffer aside).
constexpr int kMaxLinkText = MAX_PATH - 1;
// Desktop entries larger than this are no links.
constexpr off_t kMaxDesktopEntry = 64 * 1024;
// An array rather than a pointer, so that sizeof less the terminator gives the prefix length, 7.
constexpr const char kFileScheme[] = "file://";

String CompleteName(const String& path, _FILENAME_TYPE type) {
  CFileInfo info;
  info.Init(CFileNameSpec(path, 0), type);
  return info.GetCompleteName();
}

// Cuts the text without reporting it, so a longer target or comment is kept only by its first
// MAX_PATH - 1 characters.
String Limited(const String& text) { return text.GetLength() > kMaxLinkText ? text.Left(kMaxLinkText) : text; }

bool IsDesktopEntryName(const String& path) { return fileGetExtension(path).CompareNoCase(L".desktop") == 0; }

// --- desktop entries -----------------------------------------------------------

std::string Unescape(const std::string& value) {
  // A backslash at the very end stands for itself, and an unknown escape yields its second
  // character: "a\sb" becomes "a b" and "a\;b" becomes "a;b".
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += value[i]; break;
    }
  }
  return out;
}

std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  // The reader skips spaces after '=', so a leading space must be written as "\s". Only the first
  // one needs it, since the spaces after it no longer lead the value.
  if (!out.empty() && out[0] == ' ') out.replace(0, 1, "\\s");
  return out;
}

// The keys of the "Desktop Entry" group that a link uses.
struct DesktopLink {
  std::string type, url, comment, path;
};

// Fills link from the first "[Desktop Entry]" values found. A file that is a symbolic link, no
// regular file or too large leaves the text empty or is not opened, and so gives false like an
// entry without Type=Link or URL.
bool ReadDesktopEntry(const std::string& host, DesktopLink& link) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxDesktopEntry) {
    text.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t got = read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += size_t(got);
    }
    // A file that became shorter since fstat, or a read error, leaves only the bytes really read.
    text.resize(done);
  }
  close(fd);

  bool inEntry = false;
  bool sawEntry = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline; start then moves past the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Keys count only inside this group, so a URL in another group of the same file is passed
      // over.
      inEntry = line == "[Desktop Entry]";
      sawEntry = sawEntry || inEntry;
      continue;
    }
    const size_t equal = line.find('=');
    if (!inEntry || equal == std::string::npos) continue;
    std::string key = line.substr(0, equal);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t from = equal + 1;
    while (from < line.size() && line[from] == ' ') ++from;
    const std::string value = Unescape(line.substr(from));
    std::string* field = key == "Type" ? &link.type
                         : key == "URL" ? &link.url
                         : key == "Comment" ? &link.comment
                         : key == "Path" ? &link.path
                                         : nullptr;
    // The first value that is not empty wins. Keys are compared whole, so a translated
    // "Comment[de]" does not replace "Comment".
    if (field != nullptr && field->empty()) *field = value;
  }
  return sawEntry && link.type == "Link" && !link.url.empty();
}

// Gives -1 for a character that is no hexadecimal digit, which TargetOfUrl uses as its sign of a
// bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a local file URL, the URL itself for any other; false for a
// file URL of another host or one that cannot be decoded.
bool TargetOfUrl(const std::string& url, std::string& target) {
  if (url.compare(0, sizeof kFileScheme - 1, kFileScheme) != 0) {
    target = url;
    return true;
  }
  std::string rest = url.substr(sizeof kFileScheme - 1);
  // Ten characters are compared but nine erased, so that the slash that starts the path remains:
  // "localhost/a" becomes "/a".
  if (rest.compare(0, 10, "localhost/") == 0) rest.erase(0, 9);
  if (rest.empty() || rest[0] != '/') return false;
  target.clear();
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      target += rest[i];
      continue;
    }
    // Both digits must lie inside the text: "%20" gives 2 * 16 + 0 = 32, a space, while a final
    // "%2" is refused.
    const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
    // "%00" is refused as well, since a zero byte would end the path early wherever it is used as
    // a C string.
    if (low < 0 || (high == 0 && low == 0)) return false;
    target += char(high * 16 + low);
    i += 2;
  }
  return true;
}

// Text that cannot be converted comes out as a null pointer, which must not reach the std::string
// constructor; it gives an empty string instead.
std::string Utf8(const String& text) {
  const XCW2A utf8(text, xEncodingUtf8);
  return static_cast<const char*>(utf8) != nullptr ? std::string(utf8) : std::string();
}

// The target of a symbolic link, relative targets taken from the link's
// folder; false when path is no symbolic link.
bool ReadSymbolicLink(const std::string& host, const String& linkPath, String& target) {
  // lstat looks at the link itself, so a link whose target is gone is still recognised.
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char buffer[4096];
  const ssize_t n = readlink(host.c_str(), buffer, sizeof buffer);
  // readlink adds no terminator and cuts silently, so a result that fills the whole buffer may be
  // incomplete and is refused.
  if (n <= 0 || size_t(n) >= sizeof buffer) return false;
  target = xFromHostName(std::string(buffer, size_t(n)));
  if (fileIsPathRelative(target)) {
    // The link's folder by its text: the link itself may name a folder.
    target = linkPath.Left(linkPath.ReverseFind(L'/') + 1) + target;
    fileMakePathShortest(target);
  }
  return true;
}

}  // namespace

std::string fileUrlOfHostPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = kFileScheme;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url += char(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// ---------------------------------------------------------------------------
// CShortcut

CShortcut& CShortcut::operator=(const CShortcut& other) {
  // Init empties this record first, so assigning a record to itself would otherwise lose its
  // texts.
  if (this == &other) return *this;
  Init();
  m_path = other.m_path;
  m_linkPath = other.m_linkPath;
  m_arguments = other.m_arguments;
  m_description = other.m_description;
  m_workingDirectory = other.m_workingDirectory;
  m_hotKey = other.m_hotKey;
  // Icon handles do not exist on this host, so there is nothing to copy.
  return *this;
}

CShortcut::~CShortcut() { Init(); }

void CShortcut::Init() {
  m_path.Empty();
  m_linkPath.Empty();
  m_arguments.Empty();
  m_description.Empty();
  m_workingDirectory.Empty();
  m_hotKey = 0;
  m_linkIcon = nullptr;
  m_targetIcon = nullptr;
}

// Starts from an empty record, then sets m_path before anything can fail, so a caller can still
// tell which file was refused.
int CShortcut::Init(const String& path, int smallIcons) {
  Init();
  m_path = CompleteName(path, FILENAME_FILE);  // the link itself, never its target
  if (m_path.IsEmpty()) return false;
  const std::string host = xHostPath(m_path);
  if (host.empty()) return false;

  String target;
  // The order matters: a symbolic link named ".desktop" is taken by its own target, because
  // ReadDesktopEntry refuses to open through a link.
  if (!ReadSymbolicLink(host, m_path, target)) {
    DesktopLink link;
    std::string targetText;
    if (!IsDesktopEntryName(m_path) || !ReadDesktopEntry(host, link) || !TargetOfUrl(link.url, targetText))
      return false;
    target = xFromHostName(targetText);
    m_description = Limited(xFromHostName(link.comment));
    m_workingDirectory = Limited(xFromHostName(link.path));
  }
  m_linkPath = CompleteName(Limited(target), FILENAME_UNKNOWN);
  m_linkIcon = GetIcon(m_path, smallIcons);
  if (!m_linkPath.IsEmpty()) m_targetIcon = GetIcon(m_linkPath, smallIcons);
  return true;
}

String CShortcut::GetLinkName() const {
  CFileInfo info;
  info.Init(CFileNameSpec(m_linkPath, 0), FILENAME_UNKNOWN);
  return info.GetNameWithoutExt();
}

int CShortcut::TargetExists() const { return !m_linkPath.IsEmpty() && fileExists(m_linkPath); }

String CShortcut::GetLinkHotKeyString(unsigned short hotKey) {
  if (hotKey == 0) return xLoadString(kIdNoHotKey);
  // The low byte is the key and the high byte its modifiers: 0x0241 is passed on as key 0x41 with
  // modifiers 2, Ctrl.
  return Key2String(hotKey & 0xFFu, hotKey >> 8);
}

// Builds the whole entry in memory before the file is opened, so that an argument that is refused
// leaves an existing file untouched.
int CShortcut::CreateShortcut(const String& linkFile, const String& target, const String& /*arguments*/,
                              const String& workingDirectory, const String& description,
                              unsigned short /*hotKey*/) {
  if (linkFile.IsEmpty() || target.IsEmpty()) return false;
  CFileInfo linkInfo;
  linkInfo.Init(CFileNameSpec(linkFile, 0), FILENAME_FILE);

  std::string url;
  // A target that already is a URL is stored as it stands; a path is made absolute first, because
  // a file URL cannot express a relative one.
  if (xPathGetURLKind(target) != 0) {
    url = Utf8(target);
  } else {
    String absolute = target;
    absolute.Replace(L'\\', L'/');
    if (fileIsPathRelative(absolute)) absolute = fileMakeAbsolutePath(fileGetCurrentDirectory(), absolute, false);
    url = fileUrlOfHostPath(Utf8(absolute));
  }
  const String comment = !description.IsEmpty() ? description : linkInfo.GetName();

  std::string text = "[Desktop Entry]\nType=Link\n";
  text += "Name=" + Escape(Utf8(linkInfo.GetNameWithoutExt())) + "\n";
  text += "Comment=" + Escape(Utf8(comment)) + "\n";
  text += "URL=" + Escape(url) + "\n";
  if (!workingDirectory.IsEmpty()) text += "Path=" + Escape(Utf8(workingDirectory)) + "\n";

  const std::string host = xHostPath(linkFile);
  if (host.empty()) return false;
  // An existing regular file is overwritten, but a symbolic link at this name makes the open fail
  // instead of writing into its target.
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += size_t(put);
  }
  // close may report a write error late, so its result counts too; an incomplete entry is then
  // removed.
  const bool ok = close(fd) == 0 && done == text.size();
  if (!ok) unlink(host.c_str());
  return ok;
}

void* CShortcut::GetIcon(const String& /*path*/, int /*smallIcons*/) const { return nullptr; }

String CShortcut::GetIconLocation(const String& /*path*/, int& index) {
  index = 0;
  return String();
}

// ---------------------------------------------------------------------------
// CShortcutsArray

CShortcutsArray::~CShortcutsArray() { RemoveAll(); }

// Adds to the records already present, so the returned count includes them. The slash is added to
// a copy, which leaves the caller's folder text alone.
int CShortcutsArray::ReadShortcuts(String& folder, int smallIcons, int checkTarget) {
  String base = folder;
  fileSlashTerminate(base);
  XFIND_RECORD record;
  void* search = xFindFirstFile(base + L"*", record);
  for (bool more = search != nullptr; more; more = xFindNextFile(search, record)) {
    if (record.name == L"." || record.name == L"..") continue;
    const String entry = base + record.name;
    // Links are desktop entries and symbolic links; other names are not read.
    struct stat st;
    const std::string host = xHostPath(entry);
    // lstat again, not stat: a dangling symbolic link must pass here, and checkTarget alone
    // decides whether it is dropped.
    const bool symbolic = !host.empty() && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (!symbolic && !IsDesktopEntryName(entry)) continue;
    CShortcut* link = new CShortcut();
    if (!link->Init(entry, smallIcons) || (checkTarget != 0 && !link->TargetExists())) {
      // An unreachable target is skipped: the link file stays.
      delete link;
      continue;
    }
    Add(link);
  }
  if (search != nullptr) xFindClose(search);
  return GetSize();
}

int CShortcutsArray::Copy(CShortcutsArray& target) const {
  // Copying onto itself would delete the records before they are read.
  if (&target == this) return GetSize();
  target.RemoveAll();
  // Each record is duplicated because both arrays delete what they hold; a shared pointer would be
  // deleted twice.
  for (int i = 0; i < GetSize(); ++i) target.Add(new CShortcut(*(*this)[i]));
  return GetSize();
}

void CShortcutsArray::RemoveAll() {
  for (int i = 0; i < GetSize(); ++i) delete (*this)[i];
  CXArray::RemoveAll(false);
}

void CShortcutsArray::RemoveAt(int index, int count) {
  // The sum is formed in 64 bits: index 1 with count 2147483647 would overflow an int and slip
  // past the test. It comes before the first delete, so a refused range changes nothing.
  if (index < 0 || count < 0 || (long long)index + count > GetSize()) XThrowException<CXInvalidArgException>();
  for (int i = index; i < index + count; ++i) delete (*this)[i];
  CXArray::RemoveAt(index, count);
}
