/*
 * Turns each progress code into calls on the front end's information box or progress window,
 * chosen by the code's display bits. Begin and end codes are counted separately for the two, so
 * nested runs share one window and the outermost end closes it. Without windows the counting and
 * the cancel state still work, and nothing is drawn.
 */
#include "tessarincore/decimation/optimizer_display.h"

namespace {

// Progress window layouts: one bar, or a second bar for the elements of
// the object the first bar counts.
constexpr unsigned int kOneObjectMode = 0x18000;
constexpr unsigned int kSeveralObjectsMode = 0x1C000;

}  // namespace

COptimizerDisplay::COptimizerDisplay() {
  if (CTessorWindows* windows = TessorGetWindows()) m_windows = windows->CreateProgressWindows();
}

COptimizerDisplay::~COptimizerDisplay() = default;

bool COptimizerDisplay::Show(unsigned int code, const TessorProgressInfo& info, TessorProgressInfo& record) {
  const unsigned int display = code & TESSOR_DISPLAY_MASK;
  CTessorProgressWindows* windows = m_windows.get();
  if (display == TESSOR_DISPLAY_INFOBOX) {
    if (code & TESSOR_PROGRESS_BEGIN) {
      if (m_infoBoxNesting == 0) {
        record.SetCancelState(false);
        if (windows != nullptr && !windows->IsInfoBoxOpen()) windows->OpenInfoBox(m_parent);
      }
      ++m_infoBoxNesting;
    } else if (code & TESSOR_PROGRESS_END) {
      // The count drops before the window tests, so it stays balanced without a front end; begin,
      // begin, end, end gives 1, 2, 1, 0 and closes at the last. A surplus end leaves it at 0.
      if (m_infoBoxNesting > 0 && --m_infoBoxNesting == 0 && windows != nullptr && windows->IsInfoBoxOpen())
        windows->CloseInfoBox();
      return false;
    }
    if ((code & TESSOR_PROGRESS_TEXT) && windows != nullptr) windows->SetInfoBoxTitle(info.GetText());
    return false;
  }
  if (display != TESSOR_DISPLAY_PROGRESS) return false;
  const bool open = windows != nullptr && windows->IsProgressOpen();
  if (code & TESSOR_PROGRESS_BEGIN) {
    if (m_progressNesting == 0 && !open) {
      record.SetCancelState(false);
      if (windows != nullptr)
        windows->OpenProgress(m_parent, info.IsSeveralObjects() ? kSeveralObjectsMode : kOneObjectMode);
    }
    ++m_progressNesting;
  } else if (code & TESSOR_PROGRESS_END) {
    if (m_progressNesting > 0 && --m_progressNesting == 0 && windows != nullptr) windows->CloseProgress();
    return false;
  }
  // Asked again because the begin above may just have opened the window; a begin code can also
  // carry range, text and cancel bits.
  if (windows != nullptr && windows->IsProgressOpen()) {
    const bool single = info.GetObjectCount() <= 1;
    // The last argument picks the first bar: with 3 objects, element values go to the second bar
    // and the object count to the first.
    if (code & TESSOR_PROGRESS_RANGE) windows->SetProgressRange(info.GetMin(), info.GetMax(), single);
    if (!single && (code & TESSOR_PROGRESS_OBJECT_COUNT)) windows->SetProgressRange(0, info.GetObjectCount(), true);
    if (!single && (code & TESSOR_PROGRESS_OBJECT_POS)) windows->SetProgressPos(info.GetObjectPos(), true);
    if (code & TESSOR_PROGRESS_POS) windows->SetProgressPos(info.GetPos(), single);
    if (code & TESSOR_PROGRESS_TEXT) windows->SetProgressStatus(info.GetText());
  }
  if (code & TESSOR_PROGRESS_CANCEL) {
    // A stored cancel is kept, so later questions still answer true after the button or window is
    // gone.
    const bool cancel =
        (windows != nullptr && windows->IsProgressOpen() && windows->IsCancelPressed()) || record.GetCancelState();
    record.SetCancelState(cancel);
    return cancel;
  }
  return false;
}
