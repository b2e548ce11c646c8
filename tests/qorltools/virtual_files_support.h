// What a mail program offers in a drag: virtual files (a file group
// descriptor written out by hand from its layout, and each entry's
// contents by index, as a memory block or a stream).
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qorltools/framework/file_drop_target.h"

namespace droptest {

// The file group descriptor of virtual files, written out from the layout:
// the count, then per entry 592 bytes with the attributes at 36 and the
// UTF-16 name at 72.
inline std::vector<BYTE> Descriptors(const std::vector<std::pair<std::string, bool>>& entries) {
  std::vector<BYTE> bytes(4 + entries.size() * 592, 0);
  bytes[0] = BYTE(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    BYTE* d = bytes.data() + 4 + i * 592;
    if (entries[i].second) d[36] = 0x10;
    for (size_t c = 0; c < entries[i].first.size(); ++c) d[72 + 2 * c] = BYTE(entries[i].first[c]);
  }
  return bytes;
}

inline HGLOBAL Block(const std::vector<BYTE>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  return block;
}

// What a mail program offers: virtual files, each entry's contents given
// by index, as a memory block or as a stream.
class VirtualFiles final : public IDataObject {
 public:
  VirtualFiles(std::vector<std::pair<std::string, bool>> entries, std::vector<std::string> contents, bool streams)
      : entries_(std::move(entries)), contents_(std::move(contents)), streams_(streams) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryGetData(FORMATETC* f) override {
    if (f->cfFormat == CFileDropTarget::GetFileGroupDescriptorFormat() ||
        f->cfFormat == CFileDropTarget::GetFileContentsFormat())
      return S_OK;
    if (f->cfFormat == CF_HDROP && !fileList.empty()) return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT GetData(FORMATETC* f, STGMEDIUM* m) override {
    *m = STGMEDIUM{};
    if (f->cfFormat == CFileDropTarget::GetFileGroupDescriptorFormat()) {
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = Block(Descriptors(entries_));
      return S_OK;
    }
    if (f->cfFormat == CF_HDROP && !fileList.empty()) {
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = DragCreateFileList(fileList, POINT{}, FALSE);
      return S_OK;
    }
    if (f->cfFormat != CFileDropTarget::GetFileContentsFormat() || f->lindex < 0 ||
        size_t(f->lindex) >= contents_.size())
      return DV_E_FORMATETC;
    asked.push_back(int(f->lindex));
    const std::string& c = contents_[size_t(f->lindex)];
    if (streams_ && (f->tymed & TYMED_ISTREAM)) {
      m->tymed = TYMED_ISTREAM;
      m->pstm = CreateMemoryStream(c.data(), c.size());
    } else {
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = Block(std::vector<BYTE>(c.begin(), c.end()));
    }
    return S_OK;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  std::vector<int> asked;
  std::vector<std::wstring> fileList;

 private:
  std::vector<std::pair<std::string, bool>> entries_;
  std::vector<std::string> contents_;
  bool streams_;
};

}  // namespace droptest
