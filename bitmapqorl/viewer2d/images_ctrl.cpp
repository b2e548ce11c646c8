/*
 * Shows files, layers and frames as thumbnails that a worker thread computes one at a time. On a
 * timer tick the interface thread redraws the item just finished, picks the next pending one and
 * hands it over. While the worker is busy the current record belongs to it, so methods that change
 * or delete records first call WhileBitmapNotComputed. The list items carry the records as item
 * data, and the control deletes them. A second timer gathers a burst of selection changes into one
 * notification.
 */
#include "bitmapqorl/viewer2d/images_ctrl.h"

#include <algorithm>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_timers.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/services/crash_handler.h"

IMPLEMENT_DYNCREATE(CImagesCtrl, CCustomListCtrl)

namespace {

constexpr unsigned kAny = LayerDocumentInfo::kAny;
constexpr unsigned kAllLayers = 0xFFFFFFF;
constexpr unsigned kMaxFrames = 30;
constexpr UINT kTimerElapse = 250;
constexpr long long kSelectionDelay = 300;
// Reads of the worker: loading, silent, no dialog.
constexpr unsigned kWorkerReadFlags = 19;

}  // namespace

ImagesCtrlItem::~ImagesCtrlItem() { delete thumbnail; }

// ---- The worker record ----

CThreadImagesCtrlInfo::~CThreadImagesCtrlInfo() { EndThread(); }

bool CThreadImagesCtrlInfo::StartThread() {
  // Does nothing when a worker exists already, or when no thread procedure was set.
  if (threadProc == nullptr || thread != nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The worker counts as busy from the start, because its procedure looks at the current item
    // before it first waits.
    m_idle = false;
    m_handedOver = false;
  }
  stop = false;
  thread = CXThread::BeginThread(threadProc, this, 0, CXThread::createKeepObject, 0);
  return thread != nullptr;
}

bool CThreadImagesCtrlInfo::IsIdle() const {
  // Without a thread nobody computes, so the record counts as idle and the interface thread may
  // change items.
  if (thread == nullptr) return true;
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_idle;
}

void CThreadImagesCtrlInfo::WaitIdle() const {
  if (thread == nullptr) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_idle; });
}

bool CThreadImagesCtrlInfo::Resume() {
  if (thread == nullptr || !IsIdle()) return false;
  // Called without the mutex held, so it may call methods such as IsIdle that lock the same
  // non-recursive mutex. The idle state is therefore tested again under the lock below.
  OnHandOver();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_idle) return false;
  // Busy from now on, so that the next tick waits for this item.
  m_idle = false;
  m_handedOver = true;
  m_changed.notify_all();
  return true;
}

void CThreadImagesCtrlInfo::EndThread() {
  if (thread == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex although it can be read without it: otherwise the worker could test the
    // condition, miss this notification and then sleep for good.
    stop = true;
    m_changed.notify_all();
  }
  // The worker sees stop at its next wait, or at once when it waits already.
  WaitIdle();
  while (!thread->IsTerminated()) CXThread::SleepCurrentThread(1);
  CloseThread();
}

void CThreadImagesCtrlInfo::CloseThread() {
  // A thread that still runs is left alone, since deleting it would block until it ended.
  if (thread != nullptr && !thread->IsTerminated()) return;
  delete thread;  // joins the ended thread
  thread = nullptr;
  current = nullptr;
}

bool CThreadImagesCtrlInfo::WaitForRequest() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Going idle also wakes a WaitIdle on the interface thread; from here on the finished record is
  // no longer the worker's.
  m_idle = true;
  m_changed.notify_all();
  // The m_handedOver flag tells a real request from a spurious wake-up. When stop is set as well,
  // stop wins and the item handed over is not computed.
  m_changed.wait(lock, [this] { return m_handedOver || stop.load(); });
  if (stop.load()) return false;
  m_handedOver = false;
  return true;
}

void CThreadImagesCtrlInfo::SignalEnd() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Leaves the state idle for good, so that a WaitIdle that begins after the last item does not
  // block.
  m_idle = true;
  m_changed.notify_all();
}

NTBitmap* CThreadImagesCtrlInfo::GetNTBitmapFromLayer(const CLayerBitmap* bitmap, unsigned layer, unsigned frame,
                                                     const CSize& size) {
  if (bitmap == nullptr) return nullptr;
  // A bitmap holds the pixels of one frame only. For another frame the result is null, and
  // InsertLayer then leaves the item pending for the worker to read from the file.
  if (frame != kAny && frame != bitmap->GetFileCurrentFrame()) return nullptr;
  const Bitmap* source = nullptr;
  if (layer == kAny)
    source = const_cast<CLayerBitmap*>(bitmap)->GetStandardLayer(0);
  else if (layer < unsigned(bitmap->GetLayersNumber(kAllLayers)))
    source = bitmap->GetLayer(layer);
  if (source == nullptr) return nullptr;
  // The resize works on a copy, so the caller's layer keeps its size. The copy is released below
  // whether or not the conversion threw.
  Bitmap* copy = source->Copy();
  if (copy == nullptr) return nullptr;
  NTBitmap* result = nullptr;
  try {
    copy->Resize(size.cx, size.cy, 1);
    result = new NTBitmap(copy, true);
  } catch (...) {
    result = nullptr;
  }
  copy->DeleteBitmap();
  return result;
}

// ---- The 2D worker ----

CThreadThumbnailInfo::CThreadThumbnailInfo() { threadProc = &CThreadThumbnailInfo::ThumbnailThreadProc; }

CThreadThumbnailInfo::~CThreadThumbnailInfo() {
  // The worker must be gone before the reader it uses.
  EndThread();
  delete reader;
}

C2DIo* CThreadThumbnailInfo::OpenReader(const CFileNameSpec& path) {
  // Consecutive frames of one file share an open reader. The test needs a reader that exists, so a
  // file that failed to open is tried afresh on the next call.
  if (reader != nullptr && readerPath.CompareNoCase(path.GetFileName()) == 0) return reader;
  delete reader;
  reader = nullptr;
  readerPath = path.GetFileName();
  // No parent window: only the interface thread touches windows.
  auto* opened = new C2DIo(path, kWorkerReadFlags, nullptr);
  if (opened->PrepareReading() != IO_BITMAP_READY) {
    delete opened;
    readerPath.Empty();
    return nullptr;
  }
  opened->SetNeededBitmapSize(size.cx, size.cy, false);
  opened->SetBackgroundColor(0xFFFFFF);
  reader = opened;
  return reader;
}

NTBitmap* CThreadThumbnailInfo::ComputeCurrent() {
  const LayerDocumentInfo& info = current->info;
  CLayerBitmap* bitmap = nullptr;
  // The document's cache serves only items that stand for the whole file; an item with a frame
  // number is read from the file. Either way the bitmap belongs to this method, which deletes it.
  if (documentList != nullptr && info.frame == kAny && documentList->IsInCache(info)) {
    bitmap = documentList->GetFileBitmap(info.GetFilePath(), size, 1, nullptr);
  } else if (C2DIo* io = OpenReader(info.GetFilePath())) {
    bitmap = io->Read(info.frame == kAny ? 0 : int(info.frame));
  }
  NTBitmap* thumbnail = GetNTBitmapFromLayer(bitmap, info.layer, info.frame, size);
  delete bitmap;
  return thumbnail;
}

bool CThreadThumbnailInfo::ThumbnailThreadProc(void* data) {
  auto* self = static_cast<CThreadThumbnailInfo*>(data);
  CrashThreadInstall();
  // The item set before the thread started is computed first, and only then does the worker wait
  // for a request.
  do {
    if (self->current != nullptr) {
      NTBitmap* thumbnail = nullptr;
      try {
        thumbnail = self->ComputeCurrent();
      } catch (...) {
        thumbnail = nullptr;  // a file that cannot be read keeps no thumbnail
      }
      delete self->current->thumbnail;
      self->current->thumbnail = thumbnail;
      // Cleared on failure too, so that an unreadable file is not tried on each tick. A null
      // thumbnail that is no longer pending is what OnItemDraw shows crossed out.
      self->current->pending = false;
    }
  } while (self->WaitForRequest());
  delete self->reader;
  // Set to null so that neither the destructor nor a worker started later meets the deleted
  // reader.
  self->reader = nullptr;
  self->readerPath.Empty();
  self->SignalEnd();
  CrashThreadUninstall();
  return false;
}

// ---- The control ----

CImagesCtrl::CImagesCtrl(CThreadImagesCtrlInfo* info)
    : m_info(info != nullptr ? info : new CThreadThumbnailInfo) {}

CImagesCtrl::~CImagesCtrl() {
  WhileEndOfThread();
  // Items left by a window that was never destroyed.
  delete m_info;
}

ImagesCtrlItem* CImagesCtrl::Record(int index) const {
  // An index out of range gives null, so callers can pass on the result of a failed FindFileIndex
  // without testing it.
  if (m_hWnd == nullptr || index < 0 || index >= GetItemCount()) return nullptr;
  return reinterpret_cast<ImagesCtrlItem*>(GetItemData(index));
}

const ImagesCtrlItem* CImagesCtrl::GetItemRecord(unsigned index) const { return Record(int(index)); }

void CImagesCtrl::Init(const CSize& size) {
  ModifyStyleEx(WS_EX_NOPARENTNOTIFY, 0);
  // The image list is created without images and only gives the control its icon size; OnItemDraw
  // paints the thumbnails.
  m_imageList.Create(size.cx, size.cy, ILC_COLORDDB, 0, 1);
  SetImageList(&m_imageList, LVSIL_NORMAL);
  DeleteAllItems();
  m_groupCount = 0;
}

void CImagesCtrl::SetFileList(CXArray<CFileNameSpec>* files, const CSize& size) {
  if (files == nullptr) return;
  // The worker reads the size and the document list while it computes, so it must be idle before
  // they change.
  WhileBitmapNotComputed();
  m_info->size = size;
  m_info->documentList = nullptr;
  Init(size);
  for (int i = 0; i < files->GetSize(); ++i) InsertLayer((*files)[i].GetFileName(), nullptr, kAny, kAny);
}

void CImagesCtrl::SetFileList(const CDocumentFileList* list, const CSize& size) {
  if (list == nullptr) return;
  WhileBitmapNotComputed();
  m_info->size = size;
  m_info->documentList = list;
  Init(size);
  for (unsigned i = 0; i < list->GetFileNbr(); ++i) InsertLayer(list->GetFilePath(i).GetFileName(), nullptr, kAny, kAny);
}

void CImagesCtrl::SetFrames(CFrameBitmap* frames, const CSize& size) {
  if (frames == nullptr) return;
  WhileBitmapNotComputed();
  m_info->size = size;
  Init(size);
  for (int i = 0; i < frames->GetFrameNbr(); ++i) {
    const CLayerBitmap* frame = frames->GetFrame(i);
    if (frame != nullptr) InsertLayer(frame->GetFilename().GetFileName(), frame, kAny, kAny);
  }
}

void CImagesCtrl::InsertFile(const CXTString<wchar_t>& path, unsigned position) {
  InsertLayer(path, nullptr, position, kAny);
}

int CImagesCtrl::InsertLayer(const CXTString<wchar_t>& name, const CLayerBitmap* bitmap, unsigned position,
                             unsigned currentFrame) {
  if (m_hWnd == nullptr) return -1;
  const unsigned count = unsigned(GetItemCount());
  unsigned index = position == kAny ? count : std::min(position, count);
  const bool onePerEntry = IsFlagSet(IMAGESCTRL_ONE_PER_ENTRY);
  const unsigned frames = bitmap != nullptr && !onePerEntry ? std::max(1u, bitmap->GetFileFrameNbr()) : 1u;
  // Without a bitmap the layer count is 0, so a bare file name gets an item only when
  // IMAGESCTRL_FIRST_LAYER or IMAGESCTRL_ONE_PER_ENTRY raises the count to 1 below.
  unsigned layers = bitmap != nullptr ? unsigned(std::max(0, bitmap->GetLayersNumber(kAllLayers))) : 0u;
  if (IsFlagSet(IMAGESCTRL_FIRST_LAYER) || onePerEntry || (frames > 1 && IsFlagSet(IMAGESCTRL_FIRST_LAYER_ANIM)))
    layers = 1;
  const bool firstLayerOnly = onePerEntry || IsFlagSet(IMAGESCTRL_STANDARD_LAYER);
  if (firstLayerOnly) layers = std::min(layers, 1u);

  // At most 30 frames get items, spread evenly over the file: 90 frames give a step of 3 and show
  // 0, 3, 6 up to 87.
  const unsigned shown = std::min(frames, kMaxFrames);
  float position0 = 0.f, step = float(frames) / float(shown);
  // With a current frame the items are consecutive frames around it. Of 100 frames, current frame
  // 50 gives 35 to 64; for frame 95 the start is clamped from 80 to 70, which gives 70 to 99.
  if (currentFrame != kAny) {
    const long long start = std::clamp<long long>(static_cast<long long>(currentFrame) - shown / 2, 0,
                                                  static_cast<long long>(frames - shown));
    position0 = float(start);
    step = 1.f;
  }
  int first = -1, currentItem = -1;
  float p = position0;
  for (unsigned n = 0; n < shown; ++n, p += step) {
    const unsigned frame = unsigned(p);
    for (unsigned i = 0; i < layers; ++i) {
      auto* record = new ImagesCtrlItem;
      record->info.SetFilePath(CFileNameSpec(name, 0));
      record->info.frame = onePerEntry ? kAny : frame;
      record->info.layer = firstLayerOnly ? kAny : i;
      const CXTString<wchar_t> label = bitmap != nullptr
                                           ? GetThumbnailItemName(name, bitmap, record->info.layer, record->info.frame)
                                           : GetThumbnailItemName(name, record->info.frame);
      const int at = CListCtrl::InsertItem(LVIF_TEXT | LVIF_PARAM, int(index), label, 0, 0, 0, LPARAM(record));
      // The list has not taken the record, so it is deleted here. The insert position does not
      // advance, and the next item goes to the same place.
      if (at < 0) {
        delete record;
        continue;
      }
      record->thumbnail = CThreadImagesCtrlInfo::GetNTBitmapFromLayer(bitmap, record->info.layer,
                                                                      record->info.frame, m_info->size);
      // A thumbnail made from the given bitmap needs no worker; clearing the pending mark makes
      // the ticks pass over the item.
      if (record->thumbnail != nullptr) {
        record->pending = false;
        // Redrawn by the next thumbnail tick.
        if (m_info->IsIdle()) m_info->current = record;
      }
      if (first < 0) first = at;
      if (currentFrame != kAny && frame == currentFrame && currentItem < 0) currentItem = at;
      ++index;
    }
  }
  if (currentItem >= 0) EnsureVisible(currentItem, FALSE);
  ++m_groupCount;
  EnableThumbnailsTimer(IsWindowVisible() != FALSE);
  return first;
}

CXTString<wchar_t> CImagesCtrl::GetThumbnailItemName(const CXTString<wchar_t>& name, unsigned frame) {
  CXTString<wchar_t> label;
  // In group view the label leaves out the file name. With the default text, frame 2 adds " -
  // Image 2" to whatever is there.
  if (!GroupView()) label = fileStripPath(name, false);
  if (frame != kAny) {
    CXTString<wchar_t> text;
    text.Format(LoadResourceString(IDS_THUMBNAIL_IMAGE, L"Image %d"), int(frame));
    label += L" - ";
    label += text;
  }
  return label;
}

CXTString<wchar_t> CImagesCtrl::GetThumbnailItemName(const CXTString<wchar_t>& name, const CLayerBitmap* bitmap,
                                                     unsigned layer, unsigned frame) {
  // The layer's type name serves only items that have a layer but no frame; the others get the
  // frame label.
  if (frame == kAny && layer != kAny && bitmap != nullptr && layer < unsigned(bitmap->GetLayersNumber(kAllLayers))) {
    CXTString<wchar_t> label = GroupView() ? CXTString<wchar_t>() : fileStripPath(name, false);
    CXTString<wchar_t> type;
    bitmap->GetLayer(layer)->GetTypeName(type);
    label += L" - ";
    label += type;
    return label;
  }
  return GetThumbnailItemName(name, frame);
}

// ---- Editing ----

void CImagesCtrl::InvalidateFile(const CXTString<wchar_t>& path, const CLayerBitmap* bitmap) {
  InvalidateFile(FindFileIndex(path), bitmap);
}

void CImagesCtrl::InvalidateFile(unsigned index, const CLayerBitmap* bitmap) {
  ImagesCtrlItem* record = Record(int(index));
  if (record == nullptr) return;
  // The worker may be about to replace this very thumbnail, so it must be idle before the old one
  // is deleted.
  WhileBitmapNotComputed();
  delete record->thumbnail;
  record->thumbnail = nullptr;
  if (bitmap != nullptr) {
    record->thumbnail = CThreadImagesCtrlInfo::GetNTBitmapFromLayer(bitmap, record->info.layer, record->info.frame,
                                                                    m_info->size);
    // Cleared even when the bitmap gave no thumbnail; the item is then drawn crossed out and not
    // read from the file.
    record->pending = false;
    RedrawItems(int(index), int(index));
  } else {
    // OnThumbnailTick picks an item only when it is pending and has no thumbnail, so both are set
    // here before the timer is started.
    record->pending = true;
    EnableThumbnailsTimer(IsWindowVisible() != FALSE);
  }
}

bool CImagesCtrl::RemoveFile(const CXTString<wchar_t>& path) {
  const unsigned index = FindFileIndex(path);
  ImagesCtrlItem* record = Record(int(index));
  if (record == nullptr) return false;
  WhileBitmapNotComputed();
  // The worker's record must not go on pointing to an item that is deleted below.
  if (m_info->current == record) m_info->current = nullptr;
  // The list item goes before its record, because drawing reaches the record through the item
  // data.
  CListCtrl::DeleteItem(int(index));
  delete record;
  Arrange(LVA_DEFAULT);
  return true;
}

bool CImagesCtrl::RenameFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath) {
  const unsigned index = FindFileIndex(oldPath);
  ImagesCtrlItem* record = Record(int(index));
  if (record == nullptr) return false;
  WhileBitmapNotComputed();
  // Only the path and the label change; the thumbnail stays, as the picture is the same.
  record->info.SetFilePath(CFileNameSpec(newPath, 0));
  return SetItemText(int(index), 0, GetThumbnailItemName(newPath, record->info.frame)) != FALSE;
}

bool CImagesCtrl::ReplaceThumbnail(const CXTString<wchar_t>& path, NTBitmap* thumbnail) {
  return ReplaceThumbnail(FindFileIndex(path), thumbnail);
}

bool CImagesCtrl::ReplaceThumbnail(unsigned index, NTBitmap* thumbnail) {
  ImagesCtrlItem* record = Record(int(index));
  // On false the thumbnail still belongs to the caller. On success the record owns it and deletes
  // it later.
  if (record == nullptr) return false;
  WhileBitmapNotComputed();
  delete record->thumbnail;
  record->thumbnail = thumbnail;
  record->pending = false;
  return true;
}

bool CImagesCtrl::ReplaceCurrentThumbnail(NTBitmap* thumbnail) {
  // With two or more items selected there is no single current one, so the call is refused. With
  // none selected the first item is used.
  if (GetSelectedCount() >= 2) return false;
  const int selected = GetSelectedItem();
  return ReplaceThumbnail(unsigned(selected < 0 ? 0 : selected), thumbnail);
}

void CImagesCtrl::DeleteAllItems() {
  WhileBitmapNotComputed();
  if (m_hWnd == nullptr) return;
  for (int i = GetItemCount() - 1; i >= 0; --i) {
    delete Record(i);
    // The item data is cleared with its record, so a redraw before the items are gone finds null
    // and not a deleted record.
    SetItemData(i, 0);
  }
  m_info->current = nullptr;
  CListCtrl::DeleteAllItems();
}

// ---- Lookups ----

unsigned CImagesCtrl::FindFileIndex(const CXTString<wchar_t>& path) const {
  if (m_hWnd == nullptr) return kAny;
  const int count = GetItemCount();
  // The first match wins: a file shown as several layers or frames is found at its first item
  // only.
  for (int i = 0; i < count; ++i) {
    const ImagesCtrlItem* record = Record(i);
    if (record != nullptr && fileIsSameFile(record->info.GetFilePath().GetFileName(), path)) return unsigned(i);
  }
  return kAny;
}

CXTString<wchar_t> CImagesCtrl::GetFilePath(unsigned index) {
  const ImagesCtrlItem* record = Record(int(index));
  return record != nullptr ? record->info.GetFilePath().GetFileName() : CXTString<wchar_t>();
}

bool CImagesCtrl::IsFileSelected(const CXTString<wchar_t>& path) {
  const unsigned index = FindFileIndex(path);
  return index != kAny && (GetItemState(int(index), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

int CImagesCtrl::GetSelectedIndexes(CXArray<unsigned>& out) {
  out.RemoveAll(true);
  if (m_hWnd == nullptr) return 0;
  for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED)) out.Add(unsigned(i));
  return int(out.GetSize());
}

int CImagesCtrl::GetSelectedItem() { return m_hWnd != nullptr ? GetNextItem(-1, LVNI_SELECTED) : -1; }

// ---- Selection ----

bool CImagesCtrl::SelectFile(const CXTString<wchar_t>& path, bool select) {
  const unsigned index = FindFileIndex(path);
  if (index == kAny) return false;
  // The list sends its change notifications during SetItemState, so the lock must be held around
  // it. Otherwise a selection made by the program would be reported as the user's.
  LockNotify(true);
  SetItemState(int(index), select ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (select) EnsureVisible(int(index), FALSE);
  LockNotify(false);
  return true;
}

void CImagesCtrl::SelectIndex(unsigned index, bool select) {
  if (Record(int(index)) == nullptr) return;
  // Unlike SelectFile, this neither moves the focus nor scrolls to the item.
  LockNotify(true);
  SetItemState(int(index), select ? LVIS_SELECTED : 0, LVIS_SELECTED);
  LockNotify(false);
}

void CImagesCtrl::SelectFrame(unsigned layer, unsigned frame, bool select) {
  for (int i = 0; i < GetItemCount(); ++i) {
    const ImagesCtrlItem* record = Record(i);
    if (record != nullptr && record->info.layer == layer && record->info.frame == frame) {
      SelectIndex(unsigned(i), select);
      return;
    }
  }
}

void CImagesCtrl::SelectItems(_LIST_SELECTION_MODE mode) {
  if (IsFlagSet(IMAGESCTRL_SINGLE_SELECTION)) {
    // In single-selection mode only clearing the selection makes sense, so the other modes are
    // ignored.
    if (mode == LIST_DESELECT_ALL) CCustomListCtrl::SelectItems(mode);
    return;
  }
  CCustomListCtrl::SelectItems(mode);
  if (m_notifyLock == 0) PostMessage(WM_IMAGESCTRL_NOTIFICATION, IMAGESCTRL_SELECTION_CHANGED, 0);
}

// ---- The worker protocol on the interface thread ----

void CImagesCtrl::SetThumbnailThread(CThreadImagesCtrlInfo* info) {
  // The control takes over the new record. The old worker is ended before its record is deleted,
  // and the size and document list are carried over.
  if (info == nullptr || info == m_info) return;
  WhileEndOfThread();
  info->size = m_info->size;
  info->documentList = m_info->documentList;
  delete m_info;
  m_info = info;
  m_info->StartThread();
}

bool CImagesCtrl::EnableThumbnailsTimer(bool enable) {
  if (m_hWnd == nullptr) return false;
  // Only with this flag can the timer be stopped here. Without it a false argument is ignored and
  // the timer starts as usual.
  if (IsFlagSet(IMAGESCTRL_ONLY_VISIBLE)) {
    CRect client;
    GetClientRect(&client);
    if (!enable || client.IsRectEmpty()) {
      if (m_thumbnailTimer != 0) KillTimer(m_thumbnailTimer);
      m_thumbnailTimer = 0;
      return false;
    }
  }
  if (m_thumbnailTimer == 0) m_thumbnailTimer = SetTimer(kImagesThumbnailTimer, kTimerElapse, nullptr);
  return true;
}

void CImagesCtrl::OnThumbnailTick() {
  // The worker still has its item; the next tick looks again, so the interface thread does not
  // wait here.
  if (!m_info->IsIdle()) return;
  const int count = GetItemCount();
  if (m_info->current != nullptr) {
    for (int i = 0; i < count; ++i)
      if (Record(i) == m_info->current) {
        RedrawItems(i, i);
        break;
      }
  }
  // The search begins at the top visible item and wraps round, so what the user sees is computed
  // first: with 10 items and start 7 the order is 7, 8, 9, 0 up to 6.
  const int start = std::max(0, GetTopLeftItem());
  for (int k = 0; k < count; ++k) {
    ImagesCtrlItem* record = Record((start + k) % count);
    if (record != nullptr && record->pending && record->thumbnail == nullptr) {
      // Set while the worker is idle and before Resume, whose mutex makes the new value visible to
      // the worker.
      m_info->current = record;
      // A worker that failed to start leaves the item for the next tick.
      if (!m_info->Resume() && !m_info->HasThread()) break;
      return;
    }
  }
  // With no item pending the timer stops. Inserting or invalidating a file, showing the window or
  // resizing it starts the timer again.
  m_info->current = nullptr;
  if (m_thumbnailTimer != 0) KillTimer(m_thumbnailTimer);
  m_thumbnailTimer = 0;
}

void CImagesCtrl::OnSelectionTick() {
  // A negative tick means that no change is waiting. A difference of 299 still waits and 300
  // passes, and each further change starts the count again.
  if (m_selectionChangeTick < 0 || static_cast<long long>(LayerTickCount()) - m_selectionChangeTick < kSelectionDelay)
    return;
  m_selectionChangeTick = -1;
  // A selection that went from item 3 to item 5 and back to 3 within the quiet time is not
  // reported.
  if (IsFlagSet(IMAGESCTRL_SINGLE_SELECTION) && GetSelectedItem() == m_lastSelectedItem) return;
  PostMessage(WM_IMAGESCTRL_NOTIFICATION, IMAGESCTRL_SELECTION_CHANGED, 0);
}

LRESULT CImagesCtrl::OnImagesCtrlNotification(WPARAM code, LPARAM lParam) {
  // By default the parent window gets the notification; a derived list can override this and
  // handle it itself.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_IMAGESCTRL_NOTIFICATION, code, lParam);
  return 1;
}

// ---- Drawing ----

void CImagesCtrl::DrawMissingThumbnail(CDC* dc, const CRect& icon, const CSize& size) {
  // A pale square of the thumbnail size (fitted into the icon) with a grey
  // edge, crossed out in red: the file was read and gave no picture.
  const int side = std::max(0, std::min({int(size.cx), int(size.cy), icon.Width() - 4, icon.Height() - 4}));
  if (side < 4) return;
  const CPoint centre = icon.CenterPoint();
  const CRect box(centre.x - side / 2, centre.y - side / 2, centre.x - side / 2 + side, centre.y - side / 2 + side);
  dc->FillSolidRect(&box, kMissingFill);
  CPen edge(PS_SOLID, 1, kMissingEdge);
  CGdiObject* old = dc->SelectObject(&edge);
  HGDIOBJ oldBrush = dc->SelectStockObject(NULL_BRUSH);
  dc->Rectangle(box.left, box.top, box.right, box.bottom);
  CPen cross(PS_SOLID, 2, kMissingCross);
  dc->SelectObject(&cross);
  // For a 150 by 150 thumbnail in an icon of the same size the side is 146, so the cross starts 36
  // pixels inside the box.
  const int inset = side / 4;
  dc->MoveTo(box.left + inset, box.top + inset);
  dc->LineTo(box.right - inset, box.bottom - inset);
  dc->MoveTo(box.right - inset, box.top + inset);
  dc->LineTo(box.left + inset, box.bottom - inset);
  // The old objects go back into the device context before the pens are destroyed at the end of
  // the scope, since GDI cannot delete a selected pen.
  dc->SelectObject(oldBrush);
  dc->SelectObject(old);
}

int CImagesCtrl::OnItemDraw(CDC* dc, int item, UINT state, LPARAM lParam) {
  CRect client, bounds;
  GetClientRect(&client);
  if (!CListCtrl::GetItemRect(item, &bounds, LVIR_BOUNDS)) return 1;
  if (bounds.top >= client.bottom || bounds.bottom <= client.top) return 1;
  const auto* record = reinterpret_cast<const ImagesCtrlItem*>(lParam);
  if (record == nullptr) return 0;
  // The item the worker is computing is its own until the worker is idle.
  if (record == m_info->current && !m_info->IsIdle()) return 0;
  // An item still waiting for the worker draws nothing; only one that was computed without a
  // result gets the crossed box.
  if (record->thumbnail == nullptr && record->pending) return 0;
  CRect icon;
  CListCtrl::GetItemRect(item, &icon, LVIR_ICON);
  if (record->thumbnail != nullptr)
    record->thumbnail->AlphaDrawToFit(dc, icon, 1.f, 6);
  else
    DrawMissingThumbnail(dc, icon, m_info->size);
  if (state & CDIS_FOCUS) {
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CGdiObject* old = dc->SelectObject(&pen);
    HGDIOBJ oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(icon.left + 1, icon.top + 1, icon.right - 1, icon.bottom - 1);
    dc->SelectObject(oldBrush);
    dc->SelectObject(old);
  }
  return 0;
}

// ---- Messages ----

void CImagesCtrl::PreSubclassWindow() {
  m_selectionTimer = SetTimer(kImagesSelectionTimer, kTimerElapse, nullptr);
  if (IsFlagSet(IMAGESCTRL_SINGLE_SELECTION)) ModifyStyle(0, LVS_SINGLESEL);
  // A worker that runs already, for instance one set through SetThumbnailThread, is kept.
  if (!m_info->HasThread()) m_info->StartThread();
  CCustomListCtrl::PreSubclassWindow();
}

BOOL CImagesCtrl::PreTranslateMessage(MSG* message) {
  // GetKeyState is negative while the key is held down.
  if (message->message == WM_KEYDOWN && message->wParam == 'A' && ::GetKeyState(VK_CONTROL) < 0) {
    SelectItems(LIST_SELECT_ALL);
    return TRUE;
  }
  return CCustomListCtrl::PreTranslateMessage(message);
}

BOOL CImagesCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const UINT code = message == WM_NOTIFY && lParam != 0 ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
  // Only these two carry a whole NMLISTVIEW.
  if (code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    // The exclusive-or leaves only the bits that differ, so a change of focus alone does not count
    // as a selection change.
    const bool selectionMoves = (change->uChanged & LVIF_STATE) != 0 &&
                                ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) != 0;
    // Sent only while no earlier change is waiting to be reported. The list has not changed yet,
    // so GetSelectedItem still gives the old item for OnSelectionTick to compare with.
    if (change->hdr.code == LVN_ITEMCHANGING && m_notifyLock == 0 && m_selectionChangeTick < 0 && selectionMoves) {
      m_lastSelectedItem = IsFlagSet(IMAGESCTRL_SINGLE_SELECTION) ? GetSelectedItem() : -1;
      SendMessage(WM_IMAGESCTRL_NOTIFICATION, IMAGESCTRL_SELECTION_CHANGING, 0);
    } else if (change->hdr.code == LVN_ITEMCHANGED && m_notifyLock == 0 && selectionMoves) {
      m_selectionChangeTick = static_cast<long long>(LayerTickCount());
    }
  }
  return CCustomListCtrl::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CImagesCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IMAGESCTRL_NOTIFICATION) return OnImagesCtrlNotification(wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CCustomListCtrl::WindowProc(message, wParam, lParam);
      // The selection timer shows whether PreSubclassWindow has run for this window, so its set-up
      // is not done twice.
      if (result != -1 && m_selectionTimer == 0) PreSubclassWindow();
      return result;
    }
    case WM_TIMER:
      if (wParam == kImagesThumbnailTimer) {
        OnThumbnailTick();
        return 0;
      }
      if (wParam == kImagesSelectionTimer) {
        OnSelectionTick();
        return 0;
      }
      break;
    case WM_DESTROY:
      // The records can be reached only through the list items, so they are deleted while the
      // window still exists.
      DeleteAllItems();
      if (m_thumbnailTimer != 0) KillTimer(m_thumbnailTimer);
      if (m_selectionTimer != 0) KillTimer(m_selectionTimer);
      m_thumbnailTimer = m_selectionTimer = 0;
      break;
    case WM_SHOWWINDOW:
      // This message arrives before the visibility changes, so its own parameter is used and not
      // IsWindowVisible.
      EnableThumbnailsTimer(wParam != 0);
      break;
    case WM_SIZE: {
      // The base handles the new size first; with IMAGESCTRL_ONLY_VISIBLE an empty client area
      // then stops the timer.
      const LRESULT result = CCustomListCtrl::WindowProc(message, wParam, lParam);
      EnableThumbnailsTimer(IsWindowVisible() != FALSE);
      return result;
    }
    default: break;
  }
  return CCustomListCtrl::WindowProc(message, wParam, lParam);
}
