// Application services: start-up and shut-down of the foundation library at
// application level, exit callbacks, the main thread, and the application,
// data and preference folders.
//
// Folders follow the XDG rules: user data under $XDG_DATA_HOME (default
// ~/.local/share) and user preferences under $XDG_CONFIG_HOME (default
// ~/.config), each followed by "Kelvane" and the product's internal name;
// common data under $TESSARIN_COMMON_DIR (default /var/lib/kelvane), followed
// by the product's internal name, replaced by the user data folder when it
// cannot be written. Every folder handed out ends with a '/'.
#pragma once

#include "qorltools/runtime/xstring.h"
#include "qorltools/services/thread_tree.h"

// Application start-up, once until the next close: records the calling
// thread as the main thread and, when given, the application path. reserved
// and logFile are not read here.
void InitKelvaneApplication(const char* reserved, const wchar_t* applicationPath, unsigned flags,
                            const wchar_t* logFile);
// Application shut-down: runs every exit callback in ascending order of its
// number; with flag 0x10 it then deletes the process-wide registries, the
// run-time class registry last.
void CloseKelvaneApplication(unsigned flags);

// Registers a function that CloseKelvaneApplication calls once. A function
// already registered keeps its first number; null is ignored.
void AddApplicationExitCallback(void (*callback)(), unsigned order);

// The system id of the thread that started the application (0 before).
unsigned long long GetApplicationMainThreadID();

// The program file (from the running executable unless set), or its folder.
CXTString<wchar_t> GetApplicationPath(bool folderOnly);
// Sets the program file; a path whose folder does not exist is ignored, a
// folder gets the running executable's file name.
void SetApplicationPath(const CXTString<wchar_t>& path);
// The file-name part of the application path, with or without extension.
CXTString<wchar_t> GetApplicationName(bool withoutExtension);

// The product's internal name that names its folders (default: the
// application name without extension). With resetPaths the folders derived
// from it are computed again.
CXTString<wchar_t> GetInternalProductName();
void SetInternalProductName(const CXTString<wchar_t>& name, bool resetPaths);

// The user and common data folders of product, or with null of the product
// itself (kept once computed). Both are created when missing.
CXTString<wchar_t> GetUserApplicationDataPath(const wchar_t* product);
CXTString<wchar_t> GetCommonApplicationDataPath(const wchar_t* product);
// The user preferences folder, created on request.
CXTString<wchar_t> GetUserPreferencesPath(bool create);
// The product's ".prefs" record file in the user preferences folder: the
// internal name without its last run of digits, e.g. "Tessarin 13" gives
// "Tessarin.prefs".
CXTString<wchar_t> GetPreferencesFile();

// The switch that allows preference files to be written (on at start).
void EnablePreferencesSaving(bool enable);
bool IsPreferencesSavingEnabled();

// A display description of the program at path from its version resource;
// programs of this platform carry none, so the text is empty.
CXTString<wchar_t> GetApplicationDescription(const CXTString<wchar_t>& path, bool);

// Shows the wait cursor while it lives (constructed with true). Without a
// display there is no cursor; the object only records its state.
class CXWaitCursor {
 public:
  explicit CXWaitCursor(bool show) : m_bShown(show) {}
  ~CXWaitCursor() { m_bShown = false; }
  CXWaitCursor(const CXWaitCursor&) = delete;
  CXWaitCursor& operator=(const CXWaitCursor&) = delete;
  bool IsShown() const { return m_bShown; }

 private:
  bool m_bShown;
};
