// Start-up and shut-down of the bitmap library, reference counted so that
// several modules of one process start and stop it independently: the
// first InitBitmapQorl brings up the command toolbar pictures, the image
// library, the image-file plug-ins, the names of the library's command group
// and categories and the drawing service; the CloseBitmapQorl that brings
// the count back to 0 shuts them down. Calls must be balanced.
//
// The command framework sits above the bitmap classes: what start-up and
// shut-down ask of it goes through hooks that the command layer installs
// when it loads.
#pragma once

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

// Bits of the flag word of both calls (other bits are ignored).
enum : unsigned int {
  BITMAPQORL_JOIN_RESOURCES = 0x100,  // start-up: join the caller's resource chain
  BITMAPQORL_NO_PLUGINS = 2,          // neither register nor free the image-file plug-ins
  BITMAPQORL_NO_COMMANDS = 1,         // neither register the command names nor close the picture cache
};

void InitBitmapQorl(unsigned int flags);
void CloseBitmapQorl(unsigned int flags);
// The library's own module, through which other modules reach its
// resources; the same before and after start-up.
HINSTANCE QorlBitmapResourceHandle();
// The start count (0 when the library is not started).
int GetBitmapQorlStartCount();

// What start-up and shut-down ask of the command framework. Null entries
// are skipped.
struct BitmapQorlCommandHooks {
  // Creates the toolbar picture lists of the command menus.
  void (*initCommandToolbarImages)() = nullptr;
  // Registers the display name of a command group or category (the text
  // still carries its '&' marks).
  void (*registerGroupName)(unsigned int group, const CXTString<wchar_t>& name) = nullptr;
  void (*registerCategoryName)(unsigned int category, const CXTString<wchar_t>& name) = nullptr;
  // Saves the command picture cache when it changed and frees it.
  void (*closeBitmapCache)() = nullptr;
};

// Installs the hooks (a copy is kept); returns the ones held before.
BitmapQorlCommandHooks SetBitmapQorlCommandHooks(const BitmapQorlCommandHooks& hooks);
