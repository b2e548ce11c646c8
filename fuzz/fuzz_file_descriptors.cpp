// The virtual-file descriptor block another program offers in a drag: read
// into names and folder flags, then each name turned into a destination in
// a folder of ours. The reading stays inside the block, however the count
// and names are made, and a destination is either refused or a path inside
// the folder with no climbing element.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "qorltools/framework/file_drop_target.h"
#include "tests/qorltools/virtual_files_support.h"

namespace {

// The reader is the target's own; a target that drops nothing reaches it.
class Reader final : public CFileDropTarget {
 public:
  using CFileDropTarget::ReadDescriptors;
  using CFileDropTarget::VirtualEntry;
  BOOL CanDrop(CWnd*, unsigned int, DROPEFFECT&, CPoint&) override { return FALSE; }
};

// Offers the input as the descriptor block and nothing as contents.
class Offer final : public IDataObject {
 public:
  Offer(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryGetData(FORMATETC* f) override {
    return f->cfFormat == CFileDropTarget::GetFileGroupDescriptorFormat() ||
                   f->cfFormat == CFileDropTarget::GetFileContentsFormat()
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    *m = STGMEDIUM{};
    if (f->cfFormat != CFileDropTarget::GetFileGroupDescriptorFormat()) return DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = droptest::Block(bytes_);
    return S_OK;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }

 private:
  std::vector<BYTE> bytes_;
};

const std::wstring& Folder() {
  static const std::wstring folder = [] {
    const std::filesystem::path& dir = fuzz::ProcessFolder("fuzz_file_descriptors");
    std::filesystem::create_directories(dir / "inside");
    return (dir / "inside").wstring();
  }();
  return folder;
}

// Every element of a destination past the folder names something inside.
void CheckInside(const std::wstring& destination) {
  const std::wstring& folder = Folder();
  if (destination.compare(0, folder.size(), folder) != 0 || destination.size() <= folder.size() + 1 ||
      destination[folder.size()] != L'/')
    std::abort();
  const std::wstring rest = destination.substr(folder.size() + 1);
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(L'/', start);
    if (end == std::wstring::npos) end = rest.size();
    const std::wstring element = rest.substr(start, end - start);
    if (element.empty() || element == L"." || element == L"..") std::abort();
    for (wchar_t c : element)
      if (uint32_t(c) < 0x20 || c == 0x7F || c == L'\\') std::abort();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
    seeds.push_back({"files", droptest::Descriptors({{"a.txt", false}, {"b.txt", false}})});
    seeds.push_back({"folder", droptest::Descriptors({{"sub", true}, {"sub\\c.txt", false}})});
    seeds.push_back({"climbing", droptest::Descriptors({{"..\\up.txt", false}, {"/abs", false}, {"c:x", false}})});
    fuzz::Bytes cut = droptest::Descriptors({{"cut.txt", false}});
    cut.resize(4 + 100);
    seeds.push_back({"cut", cut});
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Offer offer(data, size);
  COleDataObject object;
  object.Attach(&offer, FALSE);
  std::vector<Reader::VirtualEntry> entries;
  if (!Reader::ReadDescriptors(&object, entries)) std::abort();
  // No more entries than the block has room for.
  if (entries.size() > (size >= 4 ? (size - 4) / kFileDescriptorSize : 0)) std::abort();
  const CXTString<wchar_t> folder(Folder().c_str());
  for (const Reader::VirtualEntry& entry : entries) {
    const CXTString<wchar_t> destination = CFileDropTarget::GetDropDestination(folder, entry.name);
    if (!destination.IsEmpty()) CheckInside(static_cast<const wchar_t*>(destination));
  }
  // The drag's own look at the names: which kinds and which source folder.
  Reader target;
  target.IsFileDrop(&object);
  return 0;
}
