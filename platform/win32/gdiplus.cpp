// Start-up tokens of the drawing service.
#include "platform/win32/gdiplus.h"

#include <mutex>
#include <set>

namespace Gdiplus {
namespace {

// One counter feeds both sets, so a start-up and a hook do not get the same number. Counting
// begins at 1, which leaves 0 free.
struct Tokens {
  std::mutex lock;
  std::set<ULONG_PTR> startups;
  std::set<ULONG_PTR> hooks;
  ULONG_PTR next = 1;
};

Tokens& TheTokens() {
  // Created on first use and not deleted, so calls made while static objects are being destroyed
  // still find the lock and the sets.
  static Tokens* tokens = new Tokens;
  return *tokens;
}

Status Hook(ULONG_PTR* token) {
  if (token == nullptr) return InvalidParameter;
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  *token = t.next++;
  t.hooks.insert(*token);
  return Ok;
}

void Unhook(ULONG_PTR token) {
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  t.hooks.erase(token);
}

}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  // The three checks come before the first write, so a refused call leaves both token and output
  // untouched.
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) {
    output->NotificationHook = input->SuppressBackgroundThread ? &Hook : nullptr;
    output->NotificationUnhook = input->SuppressBackgroundThread ? &Unhook : nullptr;
  }
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  *token = t.next++;
  t.startups.insert(*token);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  // Hook tokens are kept in the other set, so passing one here ends nothing.
  t.startups.erase(token);
}

int GdiplusActiveStartups() {
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  return int(t.startups.size());
}

int GdiplusActiveHooks() {
  Tokens& t = TheTokens();
  std::lock_guard guard(t.lock);
  return int(t.hooks.size());
}

}  // namespace Gdiplus
