/*
 * Opens two AVI files in turn in one viewer, sends each the Control and Space keys, and prints the
 * viewer's state to standard error; only the viewer's creation is asserted.
 */
#include "tests/tessarinapp/image_viewer_support.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
namespace {
using Probe = viewertest::ProgramViewer;
TEST_F(Probe, Movie) {
  C2DFrameViewer* viewer = OpenFromMaterial(L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png");
  ASSERT_NE(viewer, nullptr);
  for (const wchar_t* f : {L"/tmp/h6av/mjpeg.avi", L"/tmp/h6av/raw.avi"}) {
    // VIA_SET chooses the opening call by being present: even an empty value selects
    // SetCurrentFile.
    unsigned r = getenv("VIA_SET") ? viewer->SetCurrentFile(CFileNameSpec(f, 0), false, false) : viewer->OpenFile(CFileNameSpec(f, 0), 6);
    Loop([] { return false; }, 1);
    CLayerBitmap* b = viewer->GetCurrentBitmap();
    wchar_t t[256] = {}; ::GetWindowTextW(viewer->m_hWnd, t, 256);
    // Zero frames can also mean a null bitmap; the printed pointer tells which.
    fprintf(stderr, "open %u bitmap %p frames %u canplay %d title %ls\n", r, (void*)b, b ? b->GetFileFrameNbr() : 0, viewer->CanPlayVideo(), t);
    Input().Keys({XK_Control_L, XK_space});
    Loop([] { return false; }, 1);
    fprintf(stderr, "frame %u playing %d\n", viewer->GetCurrentFrame(), viewer->IsPlayingVideo(false));
    viewer->CloseVideo(0, 1);
  }
  std::string cmd = "import -display " + display_.name() + " -window root /tmp/h6shot.png"; system(cmd.c_str());
}
}
