// String resources: each library (module) registers one table of its
// user-visible texts, keyed by the system's numeric ids, with an English and
// a French text per id. xLoadString searches the registered modules in the
// order they joined, as the class library's resource chain does, and picks
// the text of the calling thread's resource language.
#pragma once

#include <cstddef>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

struct XStringResource {
  unsigned int id;
  const wchar_t* english;
  const wchar_t* french;  // null: the English text serves
};

// Language identifiers as Windows numbers them; the primary language is
// the low 10 bits.
inline constexpr unsigned short XLANG_ENGLISH_US = 0x0409;
inline constexpr unsigned short XLANG_FRENCH = 0x040C;

// Adds a module's table to the end of the chain (rows need not be sorted;
// the table is copied). A module registered again has its table replaced.
void xRegisterStringTable(HINSTANCE module, const XStringResource* rows, size_t count);
// Takes a module's table out of the chain.
void xUnregisterStringTable(HINSTANCE module);

// The module of the chain that holds string id, or null.
HINSTANCE xFindStringResourceHandle(unsigned int id);

// The resource language of the process (English unless set) and of the
// calling thread (0: the process's).
void xSetDefaultResourceLanguage(unsigned short languageId);
unsigned short xGetDefaultResourceLanguage();
void xSetThreadResourceLanguage(unsigned short languageId);
unsigned short xGetThreadResourceLanguage();

// The foundation library's own module in the chain.
HINSTANCE xGetQorlToolsResourceHandle();
