// Start-up and shut-down of the bitmap library.
#include "bitmapqorl/bitmaps/bitmap_library.h"

#include "bitmapqorl/bitmaps/windows_bitmap.h"

#include "bitmapqorl/bitmaps/image_library.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "platform/win32/gdiplus.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/io_plugins.h"

namespace {

// Start-up runs on the caller's main thread during program or plug-in start
// and exit: the count is a plain integer.
int g_startCount = 0;
// Kept across shut-down, so hooks installed once also serve a later start.
BitmapQorlCommandHooks g_commandHooks;
ULONG_PTR g_gdiplusToken = 0;
Gdiplus::NotificationUnhookProc g_gdiplusUnhook = nullptr;
ULONG_PTR g_gdiplusHookToken = 0;

constexpr unsigned int kImagePluginKind = 4096;

struct CategoryName {
  unsigned int code;
  unsigned int text;
  bool filter;  // the text follows "&Filters "
};

const CategoryName kCategoryNames[] = {
    {FCC("EDIT"), IDS_CATEGORY_MODIFY, false},      {FCC("MODI"), IDS_CATEGORY_MODIFY, false},
    {FCC("FILE"), IDS_CATEGORY_FILE, false},        {FCC("VIEW"), IDS_CATEGORY_VIEW, false},
    {FCC("COLO"), IDS_CATEGORY_MODES_COLORS, true}, {FCC("FGEO"), IDS_CATEGORY_GEOMETRY, true},
    {FCC("FTSP"), IDS_CATEGORY_SPECIAL_EFFECTS, true}, {FCC("FTCL"), IDS_CATEGORY_COLORS, true},
    {FCC("FTNS"), IDS_CATEGORY_NOISE, true},        {FCC("FTSH"), IDS_CATEGORY_BLUR_SHARPEN, true},
};

void RegisterCommandNames() {
  if (g_commandHooks.registerGroupName != nullptr)
    g_commandHooks.registerGroupName(FCC("BITM"), LoadResourceString(IDS_GROUP_BITMAP, nullptr));
  if (g_commandHooks.registerCategoryName == nullptr) return;
  // Loaded once and put before the text of the rows marked filter: a text "Noise" is registered as
  // "&Filters Noise".
  const CXTString<wchar_t> filters = LoadResourceString(IDS_CATEGORY_FILTERS, nullptr) + L" ";
  for (const CategoryName& c : kCategoryNames) {
    const CXTString<wchar_t> text = LoadResourceString(c.text, nullptr);
    g_commandHooks.registerCategoryName(c.code, c.filter ? filters + text : text);
  }
}

void StartDrawingService() {
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  // With its background thread suppressed, GDI+ requires the caller to run the notification hook
  // itself, so the output structure must be passed.
  input.SuppressBackgroundThread = TRUE;
  input.SuppressExternalCodecs = FALSE;
  Gdiplus::GdiplusStartupOutput output;
  if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, &output) != Gdiplus::Ok) return;
  g_gdiplusUnhook = output.NotificationUnhook;
  if (output.NotificationHook != nullptr) output.NotificationHook(&g_gdiplusHookToken);
}

void StopDrawingService() {
  // The hook has to go while GDI+ is still running, hence before GdiplusShutdown.
  if (g_gdiplusUnhook != nullptr) g_gdiplusUnhook(g_gdiplusHookToken);
  g_gdiplusUnhook = nullptr;
  g_gdiplusHookToken = 0;
  Gdiplus::GdiplusShutdown(g_gdiplusToken);
  g_gdiplusToken = 0;
}

}  // namespace

void InitBitmapQorl(unsigned int flags) {
  // Done ahead of the count test, so a later module joins the resource chain even though the rest
  // is already up.
  if (flags & BITMAPQORL_JOIN_RESOURCES) JoinBitmapQorlResources();
  // A second call makes the count 2 and returns here; its plug-in and command bits have no effect.
  if (++g_startCount > 1) return;
  if (g_commandHooks.initCommandToolbarImages != nullptr) g_commandHooks.initCommandToolbarImages();
  ImageLibraryStart();
  if (!(flags & BITMAPQORL_NO_PLUGINS)) RegisterIOPlugins(kImagePluginKind, CXTString<wchar_t>());
  if (!(flags & BITMAPQORL_NO_COMMANDS)) RegisterCommandNames();
  StartDrawingService();
}

void CloseBitmapQorl(unsigned int flags) {
  // Compares the old value and stores the new one: after two starts the first close sees 2 and
  // returns, the second sees 1 and shuts down.
  if (g_startCount-- != 1) return;
  StopDrawingService();
  NTBitmap::ReleaseThreadCaches();
  ImageLibraryStop();
  // The bits come from this closing call, as those of start-up are not stored; the last close must
  // pass the same ones as the first start.
  if (!(flags & BITMAPQORL_NO_PLUGINS)) FreeIOPlugins(kImagePluginKind);
  if (!(flags & BITMAPQORL_NO_COMMANDS) && g_commandHooks.closeBitmapCache != nullptr)
    g_commandHooks.closeBitmapCache();
}

HINSTANCE QorlBitmapResourceHandle() { return BitmapQorlStringModule(); }

int GetBitmapQorlStartCount() { return g_startCount; }

BitmapQorlCommandHooks SetBitmapQorlCommandHooks(const BitmapQorlCommandHooks& hooks) {
  const BitmapQorlCommandHooks previous = g_commandHooks;
  // Start-up reads the hooks at the first InitBitmapQorl, so they must be installed before it for
  // the toolbar pictures and names to be set up.
  g_commandHooks = hooks;
  return previous;
}
