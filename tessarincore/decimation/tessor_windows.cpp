/*
 * Keeps one process-wide pointer to the front end's windows; release store and acquire load
 * publish it across threads.
 */
#include "tessarincore/decimation/tessor_windows.h"

#include <atomic>

namespace {

std::atomic<CTessorWindows*> g_windows{nullptr};

}  // namespace

void TessorInstallWindows(CTessorWindows* windows) { g_windows.store(windows, std::memory_order_release); }

CTessorWindows* TessorGetWindows() { return g_windows.load(std::memory_order_acquire); }
