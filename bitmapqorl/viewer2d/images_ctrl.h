// CImagesCtrl: a list view in icon mode that shows thumbnails, one item per
// file of a file list or per layer and frame of layered images. Thumbnails
// that cannot be made at insertion are computed by one worker thread per
// control, one item at a time and the items in view first; the control
// polls the worker on a timer and redraws each item when its thumbnail
// arrives. Selection changes are debounced and reported with the registered
// message "ImagesCtrlNotify".
//
// The worker's state lives in a replaceable record (CThreadImagesCtrlInfo)
// so that another library can supply its own worker body. The hand-over
// between the two threads is a mutex and a condition variable: the record
// is idle or busy, the interface thread hands the worker one item only
// while it is idle, and a stop request is seen under the same mutex, so a
// wake-up can never be lost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bitmapqorl/commands/command_id.h"  // WM_IMAGESCTRL_NOTIFICATION, "ImagesCtrlNotify"
#include "bitmapqorl/viewer2d/layer_file_list.h"
#include "platform/mfc/geometry_types.h"
#include "platform/mfc/image_list.h"
#include "qorltools/controls/custom_list_ctrl.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xthread.h"

class C2DIo;
class CFrameBitmap;
class CLayerBitmap;
class NTBitmap;

// Notification codes of "ImagesCtrlNotify" (wParam).
inline constexpr WPARAM IMAGESCTRL_SELECTION_CHANGED = 1;   // posted
inline constexpr WPARAM IMAGESCTRL_SELECTION_CHANGING = 2;  // sent, first change of a burst

enum _IMAGESCTRL_FLAGS : unsigned int {
  IMAGESCTRL_STANDARD_LAYER = 0x02,   // one item per listed frame, the standard layer
  IMAGESCTRL_SINGLE_SELECTION = 0x04,
  IMAGESCTRL_FIRST_LAYER = 0x08,      // only layer 0 of an entry
  IMAGESCTRL_FIRST_LAYER_ANIM = 0x10, // only layer 0 of an entry with several frames
  IMAGESCTRL_ONE_PER_ENTRY = 0x20,    // one item per entry
  IMAGESCTRL_ONLY_VISIBLE = 0x40,     // thumbnails computed only while visible and not empty
  IMAGESCTRL_GROUP_VIEW = 0x80,
};

inline constexpr UINT_PTR kImagesSelectionTimer = 964;
inline constexpr UINT_PTR kImagesThumbnailTimer = 965;

// One list item: what it stands for and its thumbnail (owned).
struct ImagesCtrlItem {
  bool pending = true;
  LayerDocumentInfo info;
  NTBitmap* thumbnail = nullptr;
  ~ImagesCtrlItem();
};

// The state shared by a thumbnail list and its worker thread.
class CThreadImagesCtrlInfo {
 public:
  using ThreadProc = bool (*)(void*);

  CThreadImagesCtrlInfo() = default;
  CThreadImagesCtrlInfo(const CThreadImagesCtrlInfo&) = delete;
  CThreadImagesCtrlInfo& operator=(const CThreadImagesCtrlInfo&) = delete;
  // Ends a worker still running.
  virtual ~CThreadImagesCtrlInfo();

  // ---- The interface thread ----
  // Starts the worker on threadProc; false without one or when it cannot start.
  bool StartThread();
  bool HasThread() const { return thread != nullptr; }
  // The worker is idle (tested without waiting); true without a worker.
  bool IsIdle() const;
  // Returns once the worker is idle (at once without a worker).
  void WaitIdle() const;
  // Hands `current` to the idle worker; false when it is busy or missing.
  bool Resume();
  // Called on the interface thread as an item is handed over, before the
  // worker wakes: a derived record takes here what its worker needs of
  // windows or frames.
  virtual void OnHandOver() {}
  // Sets stop, wakes the worker and returns once its thread has ended and
  // the thread object is deleted; current becomes null.
  void EndThread();
  // For a worker that has already ended: deletes the thread object; thread
  // and current become null.
  void CloseThread();

  // ---- The worker thread ----
  // Marks the worker idle and waits for the next hand-over; false when
  // stop was asked (the worker stays idle and must return).
  bool WaitForRequest();
  // Marks the worker idle for good, as it leaves.
  void SignalEnd();
  bool IsStopping() const { return stop.load(); }

  // A thumbnail of that layer ((unsigned)-1: the standard layer) fitted into
  // size, the caller's; null without a bitmap, for another frame than the
  // bitmap's current one ((unsigned)-1 accepts any), or a missing layer.
  static NTBitmap* GetNTBitmapFromLayer(const CLayerBitmap* bitmap, unsigned layer, unsigned frame, const CSize& size);

  ThreadProc threadProc = nullptr;
  CXThread* thread = nullptr;
  // Written by the interface thread only while the worker is idle; read
  // and completed by the worker between a hand-over and its return to idle.
  ImagesCtrlItem* current = nullptr;
  const CDocumentFileList* documentList = nullptr;
  CSize size{150, 150};
  std::atomic<bool> stop{false};

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_idle = false;
  bool m_handedOver = false;
};

// The 2D worker: files read through the 2D reader, one reader kept open
// between items of the same file.
class CThreadThumbnailInfo : public CThreadImagesCtrlInfo {
 public:
  CThreadThumbnailInfo();
  ~CThreadThumbnailInfo() override;

  // The worker body; data is the record.
  static bool ThumbnailThreadProc(void* data);

 protected:
  // The thumbnail of the current item, or null.
  NTBitmap* ComputeCurrent();
  // The reader for the item's file, reused for the same path; null when the
  // file cannot be prepared for reading.
  C2DIo* OpenReader(const CFileNameSpec& path);

  C2DIo* reader = nullptr;
  CXTString<wchar_t> readerPath;
};

class CImagesCtrl : public CCustomListCtrl {
  DECLARE_DYNCREATE(CImagesCtrl)
 public:
  // Takes ownership of info; a CThreadThumbnailInfo when null.
  explicit CImagesCtrl(CThreadImagesCtrlInfo* info = nullptr);
  ~CImagesCtrl() override;

  // ---- Filling ----
  void SetFileList(CXArray<CFileNameSpec>* files, const CSize& size);
  void SetFileList(const CDocumentFileList* list, const CSize& size);
  void SetFrames(CFrameBitmap* frames, const CSize& size);
  void InsertFile(const CXTString<wchar_t>& path, unsigned position);

  // ---- Editing ----
  void InvalidateFile(const CXTString<wchar_t>& path, const CLayerBitmap* bitmap);
  void InvalidateFile(unsigned index, const CLayerBitmap* bitmap);
  bool RemoveFile(const CXTString<wchar_t>& path);
  bool RenameFile(const CXTString<wchar_t>& oldPath, const CXTString<wchar_t>& newPath);

  // ---- Lookups ----
  unsigned FindFileIndex(const CXTString<wchar_t>& path) const;
  CXTString<wchar_t> GetFilePath(unsigned index);
  bool IsFileSelected(const CXTString<wchar_t>& path);
  int GetSelectedIndexes(CXArray<unsigned>& out);
  int GetSelectedItem();
  // The item's record; null for an index not below the count.
  const ImagesCtrlItem* GetItemRecord(unsigned index) const;

  // ---- Selection ----
  bool SelectFile(const CXTString<wchar_t>& path, bool select);
  void SelectFrame(unsigned layer, unsigned frame, bool select);
  void SelectIndex(unsigned index, bool select);
  void SelectItems(_LIST_SELECTION_MODE mode) override;

  // ---- Flags and worker ----
  void SetFlag(_IMAGESCTRL_FLAGS bits, bool on) { m_imageFlags = on ? m_imageFlags | bits : m_imageFlags & ~bits; }
  void SetFlags(int flags) { m_imageFlags = unsigned(flags); }
  bool IsFlagSet(_IMAGESCTRL_FLAGS bits) const { return (m_imageFlags & bits) == bits; }
  CSize GetThumbnailSize() const { return m_info->size; }
  void SetThumbnailThread(CThreadImagesCtrlInfo* info);
  CThreadImagesCtrlInfo* GetThumbnailThread() const { return m_info; }
  // Starts or stops the thumbnail timer (Algorithms of the timer); whether
  // it runs afterwards.
  bool EnableThumbnailsTimer(bool enable);
  bool IsThumbnailTimerRunning() const { return m_thumbnailTimer != 0; }

  // ---- Hooks ----
  int IsNotifyItemDraw() override { return 1; }
  int IsItemDraw(int, UINT, LPARAM) override { return 1; }
  int OnItemDraw(CDC* dc, int item, UINT state, LPARAM lParam) override;
  // The picture of an item whose file gave no thumbnail.
  static constexpr COLORREF kMissingFill = RGB(236, 236, 236), kMissingEdge = RGB(150, 150, 150),
                            kMissingCross = RGB(200, 40, 40);
  static void DrawMissingThumbnail(CDC* dc, const CRect& icon, const CSize& size);
  virtual CXTString<wchar_t> GetThumbnailItemName(const CXTString<wchar_t>& name, unsigned frame);
  virtual CXTString<wchar_t> GetThumbnailItemName(const CXTString<wchar_t>& name, const CLayerBitmap* bitmap,
                                                  unsigned layer, unsigned frame);

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* message) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int InsertLayer(const CXTString<wchar_t>& name, const CLayerBitmap* bitmap, unsigned position,
                  unsigned currentFrame);
  bool ReplaceThumbnail(const CXTString<wchar_t>& path, NTBitmap* thumbnail);
  bool ReplaceThumbnail(unsigned index, NTBitmap* thumbnail);
  bool ReplaceCurrentThumbnail(NTBitmap* thumbnail);
  void LockNotify(bool lock) { m_notifyLock += lock ? 1 : -1; }
  void WhileBitmapNotComputed() { m_info->WaitIdle(); }
  void WhileEndOfThread() { m_info->EndThread(); }
  void DeleteAllItems();
  // The handler of "ImagesCtrlNotify": passed on to the parent; 1.
  virtual LRESULT OnImagesCtrlNotification(WPARAM code, LPARAM lParam);

 private:
  void Init(const CSize& size);
  ImagesCtrlItem* Record(int index) const;
  void OnThumbnailTick();
  void OnSelectionTick();
  bool GroupView() const { return false; }

  CThreadImagesCtrlInfo* m_info;
  unsigned m_imageFlags = 0;
  int m_notifyLock = 0;
  UINT_PTR m_selectionTimer = 0;
  UINT_PTR m_thumbnailTimer = 0;
  long long m_selectionChangeTick = -1;
  CImageList m_imageList;
  int m_lastSelectedItem = -1;
  int m_groupCount = 0;
};
