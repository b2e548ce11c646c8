// The file drop target.
#include "qorltools/framework/file_drop_target.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/drag_drop.h"
#include "platform/win32/unicode_units.h"
#include "platform/win32/window_tree.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/file_system_ops.h"
#include "qorltools/framework/progress_windows.h"
#include "qorltools/runtime/report_hooks.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_paths.h"

IMPLEMENT_DYNAMIC(CFileDropTarget, COleDropTarget)

namespace {

using String = CXTString<wchar_t>;
namespace fs = std::filesystem;

constexpr unsigned kYesNoCancel = 0x3, kQuestion = 0x20, kDefaultSecond = 0x100;
constexpr int kCancel = 2, kNo = 7;
constexpr unsigned kCopyPiece = 102400;
constexpr UINT kImportStatus = 5234, kCopyStatus = 5185, kReplaceQuestion = 5300;

// A file over a stream medium: reads from its start, writes nothing.
class CStreamFile final : public CXFile {
 public:
  // The object holds its own reference, paired with the Release in the destructor, so the stream
  // outlives a medium that is released first.
  explicit CStreamFile(IStream* stream) : CXFile(false), m_stream(stream) { m_stream->AddRef(); }
  ~CStreamFile() override { m_stream->Release(); }
  // A stream that fails is no end of the content: the copy fails.
  unsigned int Read(void* buffer, unsigned int count) override {
    ULONG read = 0;
    if (FAILED(m_stream->Read(buffer, count, &read))) ThrowLastError(1);
    return read;
  }
  // The origin is passed on as a bare number, so SeekPosition has to number start, current and end
  // as the stream's own origins are numbered. A failing stream gives kBadPosition instead of
  // throwing as Read does.
  unsigned long long Seek(long long offset, SeekPosition from) override {
    unsigned long long at = 0;
    return FAILED(m_stream->Seek(offset, DWORD(from), &at)) ? kBadPosition : at;
  }
  void Write(const void*, unsigned int) override {}

 private:
  IStream* m_stream;
};

// The readable file of a medium, or null for a medium of no such kind.
std::unique_ptr<CXFile> FileOfMedium(const STGMEDIUM& medium) {
  switch (medium.tymed) {
    case TYMED_HGLOBAL:
    case TYMED_MFPICT: {
      const auto* bytes = static_cast<const unsigned char*>(GlobalLock(medium.hGlobal));
      if (bytes == nullptr) return nullptr;
      // A copy of its own: the medium is released apart from the file.
      auto file = std::make_unique<CXMemFile>(1024, false);
      file->Write(bytes, unsigned(GlobalSize(medium.hGlobal)));
      // Writing left the position at the end, where a reader that does not seek first would find
      // nothing.
      file->SeekToBegin();
      return file;
    }
    case TYMED_ISTREAM:
      return medium.pstm != nullptr ? std::make_unique<CStreamFile>(medium.pstm) : nullptr;
    case TYMED_FILE: {
      if (medium.lpszFileName == nullptr) return nullptr;
      // Another program's file is only read, and others may read it too.
      auto file = std::make_unique<CXFile>(false);
      if (!file->Open(medium.lpszFileName, CXFile::modeRead | CXFile::shareDenyWrite | CXFile::typeBinary))
        return nullptr;
      return file;
    }
    default: return nullptr;
  }
}

// True for units below 0x20 and for 0x7F: a tab (0x09) is caught, a space (0x20) is not.
// GetDropDestination refuses such names.
bool HasControlCharacter(const String& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (uint32_t(text[i]) < 0x20 || text[i] == 0x7F) return true;
  return false;
}

std::string Host(const String& path) { return win32_text::ToUtf8(std::wstring(static_cast<const wchar_t*>(path))); }

// The folder of a dragged name.
String FolderOf(const String& path) { return fileStripName(path); }

}  // namespace

// Both formats are registered up front. The results can be ignored because each getter keeps its
// number in a static.
CFileDropTarget::CFileDropTarget() {
  GetFileGroupDescriptorFormat();
  GetFileContentsFormat();
}

CFileDropTarget::~CFileDropTarget() = default;

// The system returns the same number for the same format name in every process, which is how
// source and target agree on it. The static limits registration to the first call.
CLIPFORMAT CFileDropTarget::GetFileGroupDescriptorFormat() {
  static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormatW(L"FileGroupDescriptorW"));
  return format;
}

CLIPFORMAT CFileDropTarget::GetFileContentsFormat() {
  static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormatW(L"FileContents"));
  return format;
}

// ---- Reading what is offered ----

int GetFilesFromHDrop(COleDataObject* data, CShellPathArray& paths, DROPEFFECT& effect) {
  // Both outputs are reset before the null check, so a null data object yields no paths and the
  // copy effect rather than the caller's old values.
  effect = DROPEFFECT_COPY;
  paths.RemoveAll(false);
  if (data == nullptr) return 0;
  if (HGLOBAL list = data->GetGlobalData(CF_HDROP)) {
    // The list is read once: asking for each name by its index would read
    // it again from the start for every name.
    const std::vector<std::wstring> names = ReadFileList(static_cast<const BYTE*>(GlobalLock(list)), GlobalSize(list));
    GlobalUnlock(list);
    for (const std::wstring& name : names) {
      // Names longer than the system returns are left out.
      if (name.empty() || name.size() > 260) continue;
      paths.Add(String(name.c_str()));
    }
    GlobalFree(list);
  }
  if (HGLOBAL preferred = data->GetGlobalData(CLIPFORMAT(PreferredDropEffectFormat()))) {
    // A block of fewer than 4 bytes is ignored and the copy effect set above stands.
    if (GlobalSize(preferred) >= 4) std::memcpy(&effect, GlobalLock(preferred), 4);
    GlobalFree(preferred);
  }
  return paths.GetSize();
}

bool CFileDropTarget::ReadDescriptors(COleDataObject* data, std::vector<VirtualEntry>& entries) {
  entries.clear();
  HGLOBAL block = data->GetGlobalData(GetFileGroupDescriptorFormat());
  if (block == nullptr) return false;
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  const size_t size = GlobalSize(block);
  uint32_t count = 0;
  if (size >= 4) std::memcpy(&count, bytes, 4);
  // Only the descriptors the block holds are read, whatever the count says.
  const size_t held = size >= 4 ? (size - 4) / kFileDescriptorSize : 0;
  // For example, a block of 1188 bytes holds (1188 - 4) / 592 = 2 descriptors, so a count of 5
  // still reads two.
  for (size_t i = 0; i < count && i < held; ++i) {
    // The second descriptor (i = 1) starts at 4 + 592 = 596, with its attributes at 632 and its
    // name at 668.
    const unsigned char* d = bytes + 4 + i * kFileDescriptorSize;
    uint32_t attributes = 0;
    std::memcpy(&attributes, d + kFileDescriptorAttributes, 4);
    std::u16string name;
    // The name's 520 bytes from offset 72 end exactly at 592, so a name without a terminator stops
    // at 260 units and does not run into the next descriptor.
    for (size_t c = 0; c < 260; ++c) {
      const char16_t unit = char16_t(d[kFileDescriptorName + 2 * c] | (d[kFileDescriptorName + 2 * c + 1] << 8));
      if (unit == 0) break;
      name.push_back(unit);
    }
    // Entries with an empty name are kept too: the position in this list is the index by which
    // DropVirtualFiles asks for the contents, and skipping one would shift all later files.
    entries.push_back(VirtualEntry{String(win32_text::FromUtf16(name.data(), name.size()).c_str()),
                                   (attributes & 0x10) != 0});
  }
  GlobalFree(block);
  return true;
}

bool CFileDropTarget::IsFileDrop(COleDataObject* data) {
  if (data == nullptr) return false;
  // The kinds are determined anew on each call, but the several-folders bit is carried over: it
  // comes from the names, which are not read again once m_sourceFolder is set.
  m_dropTypes &= FILEDROP_SEVERAL_FOLDERS;
  if (data->IsDataAvailable(CF_HDROP)) m_dropTypes |= FILEDROP_HDROP;
  // Descriptors give only names and contents give only bytes, so a virtual drop counts only when
  // both formats are offered.
  if (data->IsDataAvailable(GetFileGroupDescriptorFormat()) && data->IsDataAvailable(GetFileContentsFormat()))
    m_dropTypes |= FILEDROP_CONTENTS;
  // This runs on each pointer move of a drag, so the names are fetched only while no source folder
  // is known. OnDragLeave and OnDropEx empty it, which makes the next drag read its own names.
  if (m_sourceFolder.IsEmpty() && (m_dropTypes & (FILEDROP_HDROP | FILEDROP_CONTENTS))) {
    CShellPathArray names;
    if (m_dropTypes & FILEDROP_HDROP) {
      DROPEFFECT unused;
      GetFilesFromHDrop(data, names, unused);
    } else {
      std::vector<VirtualEntry> entries;
      ReadDescriptors(data, entries);
      for (const VirtualEntry& e : entries)
        if (!e.name.IsEmpty()) names.Add(e.name);
    }
    if (names.GetSize() > 0) {
      // The first name's folder is the reference for the others, and folders that differ only in
      // case count as the same one.
      m_sourceFolder = FolderOf(names[0]);
      for (int i = 1; i < names.GetSize(); ++i)
        if (FolderOf(names[i]).CompareNoCase(m_sourceFolder) != 0) m_dropTypes |= FILEDROP_SEVERAL_FOLDERS;
    }
  }
  return (m_dropTypes & (FILEDROP_HDROP | FILEDROP_CONTENTS)) != 0;
}

// ---- The drag ----

DROPEFFECT CFileDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  // The data is tested first, so BeginDrag is called only for drags that carry files. The effect
  // itself is worked out by OnDragOver, so entering and moving follow the same rules.
  if (!IsFileDrop(data) || !BeginDrag(window, point)) return DROPEFFECT_NONE;
  return OnDragOver(window, data, keyState, point);
}

DROPEFFECT CFileDropTarget::OnDragOver(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  if (!IsFileDrop(data)) return DROPEFFECT_NONE;
  // Move is the default. Ctrl or names from several folders turn it into a copy, and CanDrop gets
  // the effect by reference and can still change it.
  DROPEFFECT effect =
      (keyState & MK_CONTROL) || (m_dropTypes & FILEDROP_SEVERAL_FOLDERS) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (!CanDrop(window, m_dropTypes, effect, point)) return DROPEFFECT_NONE;
  return effect;
}

void CFileDropTarget::OnDragLeave(CWnd* window) {
  m_dropTypes = 0;
  m_sourceFolder.Empty();
  EndDrag(window);
}

// There is no pointer position, so the handlers get the point (0, 0). OnDropEx calls EndDrag
// although no BeginDrag came before, so an override of EndDrag has to cope with that.
bool CFileDropTarget::DoDrop(CWnd* window, COleDataObject* data, bool copy) {
  DROPEFFECT effect = copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (!IsFileDrop(data)) return false;
  CPoint origin(0, 0);
  if (!CanDrop(window, m_dropTypes, effect, origin)) return false;
  return OnDropEx(window, data, effect, effect, origin) != DROPEFFECT_NONE;
}

// The source's preferred effect is read but not used; the caller's effect counts. DropFiles can
// change it through the reference, and that value is the result, while its return value is
// ignored.
DROPEFFECT CFileDropTarget::DropFileList(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint& point) {
  CShellPathArray paths;
  DROPEFFECT preferred;
  if (GetFilesFromHDrop(data, paths, preferred) == 0) return DROPEFFECT_NONE;
  DROPEFFECT result = effect;
  DropFiles(window, paths, result, point);
  return result;
}

// Fetches the entries one by one and hands each to DropCreateDirectory or DropCFile, where a
// return of 0 ends the import. handled turns true once DropCFile has been tried; until then the
// caller may fall back to the file list.
DROPEFFECT CFileDropTarget::DropVirtualFiles(CWnd* window, COleDataObject* data, DROPEFFECT effect, CPoint& point,
                                             bool& handled) {
  handled = false;
  std::vector<VirtualEntry> entries;
  if (!ReadDescriptors(data, entries)) return DROPEFFECT_NONE;
  CProgressDlg progress(0);
  if (!entries.empty()) {
    CWnd* main = AfxGetMainWnd();
    CWnd* frame = main != nullptr ? main->GetTopLevelFrame() : nullptr;
    progress.Create(frame != nullptr ? frame : main, xLoadString(kImportStatus), GetApplicationName(true));
    progress.SetRange(0, int(entries.size()), true);
  }
  bool stopped = false;
  for (size_t i = 0; i < entries.size() && !stopped; ++i) {
    const VirtualEntry& entry = entries[i];
    String status;
    status.Format(xLoadString(kCopyStatus), int(i + 1), int(entries.size()));
    progress.SetStatus(status);
    progress.SetPos(int(i), true);
    if (entry.folder) {
      if (DropCreateDirectory(window, entry.name, effect, point) == 0) stopped = true;
      continue;
    }
    // The index i selects the contents that belong to descriptor i. The media asked for are the
    // ones FileOfMedium can open, so a new kind has to be added in both places.
    FORMATETC format{GetFileContentsFormat(), nullptr, DVASPECT_CONTENT, LONG(i),
                     TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_MFPICT};
    STGMEDIUM medium{};
    if (!data->GetData(GetFileContentsFormat(), &medium, &format)) break;
    std::unique_ptr<CXFile> file = FileOfMedium(medium);
    if (file == nullptr) {
      ReleaseStgMedium(&medium);
      break;
    }
    // Cancel is looked at after the contents were fetched, which can take long, and before
    // anything of this entry is passed on.
    if (progress.CheckCancelButton(false)) {
      file.reset();
      ReleaseStgMedium(&medium);
      stopped = true;
      break;
    }
    int done = 0;
    try {
      done = DropCFile(window, file.get(), entry.name, effect, point);
    } catch (CXException* e) {
      // An exception counts as a failed file and stops the import. It ends here, so it has to be
      // deleted here.
      e->Delete();
      done = 0;
    }
    // The file goes before its medium, because it may still have the medium's stream or disk file
    // open.
    file.reset();
    ReleaseStgMedium(&medium);
    // Set for a failed file as well: otherwise OnDropEx would fall back to the file list after
    // some files had already been imported.
    handled = true;
    if (done == 0) stopped = true;
  }
  if (!handled) return DROPEFFECT_NONE;
  // An import that did not go through to the end has moved nothing: the
  // source must keep its files.
  if (stopped && (effect & DROPEFFECT_MOVE)) return DROPEFFECT_COPY;
  return effect;
}

DROPEFFECT CFileDropTarget::OnDropEx(CWnd* window, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT,
                                     CPoint point) {
  DROPEFFECT result = DROPEFFECT_NONE;
  if (dropDefault != DROPEFFECT_NONE && IsFileDrop(data)) {
    // A subclass can narrow the kinds here. If both remain, the file list wins over the virtual
    // files.
    unsigned int types = GetPreferredDropType(window, m_dropTypes);
    const bool list = data->IsDataAvailable(CF_HDROP);
    const bool contents =
        data->IsDataAvailable(GetFileGroupDescriptorFormat()) && data->IsDataAvailable(GetFileContentsFormat());
    if ((types & FILEDROP_HDROP) && list) {
      result = DropFileList(window, data, dropDefault, point);
    } else if ((types & FILEDROP_CONTENTS) && contents) {
      bool handled = false;
      result = DropVirtualFiles(window, data, dropDefault, point, handled);
      // No virtual file was tried, so the file list is the second choice if it is both wanted and
      // offered.
      if (!handled) {
        types &= ~FILEDROP_CONTENTS;
        result = (types & FILEDROP_HDROP) && list ? DropFileList(window, data, dropDefault, point) : DROPEFFECT_NONE;
      }
    }
  }
  // Cleared only after the handlers have run, so that they can still use GetDropTypes and
  // GetSourceFolder.
  m_dropTypes = 0;
  m_sourceFolder.Empty();
  // A drop ends the drag as a leave does, however far it got.
  EndDrag(window);
  return result;
}

// ---- What subclasses decide ----

int CFileDropTarget::DoFileDrop(const CShellPathArray& paths, const CXTString<wchar_t>& folder, DROPEFFECT effect) {
  if (paths.GetSize() == 0 || folder.IsEmpty()) return 0;
  return ShellCopyFiles(paths, folder, (effect & DROPEFFECT_MOVE) ? 2 : 0, nullptr, nullptr);
}

int CFileDropTarget::DropFiles(CWnd*, CShellPathArray&, DROPEFFECT&, CPoint&) { return 0; }

// Passes only the name on to DropFiles and leaves the content unread. A target that wants the
// bytes overrides this. A change DropFiles makes to the effect is lost, since it gets a local
// copy.
int CFileDropTarget::DropCFile(CWnd* window, CXFile*, const CXTString<wchar_t>& name, DROPEFFECT effect,
                               CPoint& point) {
  CShellPathArray paths;
  paths.Add(name);
  DROPEFFECT result = effect;
  return DropFiles(window, paths, result, point);
}

// The 0 makes DropVirtualFiles stop at the first folder entry, so a target that accepts folders
// has to override this.
int CFileDropTarget::DropCreateDirectory(CWnd*, const CXTString<wchar_t>&, DROPEFFECT, CPoint&) { return 0; }

unsigned int CFileDropTarget::GetPreferredDropType(CWnd*, unsigned int dropTypes) { return dropTypes; }

BOOL CFileDropTarget::BeginDrag(CWnd*, CPoint&) { return TRUE; }

void CFileDropTarget::EndDrag(CWnd*) {}

// ---- Writing dropped contents ----

CXTString<wchar_t> CFileDropTarget::GetDropDestination(const CXTString<wchar_t>& folder,
                                                        const CXTString<wchar_t>& name) {
  // With one kind of separator the checks below cover both spellings: "sub\a.txt" is treated as
  // "sub/a.txt".
  String relative = name;
  relative.Replace(L'\\', L'/');
  if (folder.IsEmpty() || relative.IsEmpty() || HasControlCharacter(relative) || relative[0] == L'/' ||
      relative[relative.GetLength() - 1] == L'/' || (relative.GetLength() >= 2 && relative[1] == L':'))
    return String();
  // Each element must name something inside: no "..", no ".", nothing empty.
  for (int start = 0; start <= relative.GetLength();) {
    // For "a/../b" the elements are "a" and then "..", where the name is refused.
    int end = relative.Find(L'/', start);
    if (end < 0) end = relative.GetLength();
    const String element = relative.Mid(start, end - start);
    if (element.IsEmpty() || element == L"." || element == L"..") return String();
    start = end + 1;
  }
  String base = folder;
  if (base[base.GetLength() - 1] != L'/') base += L"/";
  const String destination = base + relative;
  // Where it lands once links are followed must still be inside the folder.
  std::error_code error;
  // weakly_canonical resolves the part of a path that exists and only normalizes the rest, so the
  // destination need not exist yet.
  const fs::path inside = fs::weakly_canonical(Host(base), error);
  if (error) return String();
  const fs::path lands = fs::weakly_canonical(Host(destination), error);
  if (error) return String();
  // Comparing element by element keeps "/inner/x" from passing as inside "/in", which a comparison
  // of text prefixes would allow. An empty element left by the trailing separator ends the
  // comparison.
  auto i = inside.begin(), l = lands.begin();
  for (; i != inside.end() && !i->empty(); ++i, ++l)
    if (l == lands.end() || *i != *l) return String();
  // Nothing remains after the folder's own elements, so the name would land on the folder itself.
  if (l == lands.end()) return String();
  return destination;
}

int CFileDropTarget::CopyFileW(CXFile* source, const CXTString<wchar_t>& folder, const CXTString<wchar_t>& name,
                               bool ask) {
  if (source == nullptr) return 0;
  const String destination = GetDropDestination(folder, name);
  if (destination.IsEmpty()) return 0;
  if (ask && fileExists(destination)) {
    String question;
    question.Format(xLoadString(kReplaceQuestion), static_cast<const wchar_t*>(name));
    // The second button, No, is the default, so pressing Enter by habit keeps the existing file.
    const int answer = xMessageBox(question, kYesNoCancel | kQuestion | kDefaultSecond, 0);
    if (answer == kCancel) return 0;
    if (answer == kNo) return 1;
  }
  CXFile out(false);
  if (!out.Open(destination, CXFile::modeCreate | CXFile::modeWrite | CXFile::shareExclusive | CXFile::typeBinary))
    return 0;
  bool failed = false;
  try {
    // The source may have been read before, so the copy does not rely on its current position.
    source->SeekToBegin();
    std::unique_ptr<unsigned char[]> piece(new unsigned char[kCopyPiece]);
    for (;;) {
      const unsigned int got = source->Read(piece.get(), kCopyPiece);
      if (got != 0) {
        // A write that does not take the whole piece has failed.
        const long long put = xWriteFile(out.GetHandle(), piece.get(), got);
        if (put < 0 || (unsigned long long)put != got) {
          failed = true;
          break;
        }
      }
      // A read shorter than the piece ends the copy. 250000 bytes come as 102400, 102400 and
      // 45200; 204800 bytes need a third read that returns 0 and writes nothing.
      if (got < kCopyPiece) break;
    }
  } catch (CXException* e) {
    e->Delete();
    failed = true;
  }
  // The file was opened for exclusive use, so it is closed before the deletion below.
  out.Close();
  if (failed) {
    fileDelete(destination);
    return 0;
  }
  return 1;
}
