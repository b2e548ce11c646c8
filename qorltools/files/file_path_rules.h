// Rules of path text shared by the file family (not exported).
#pragma once

#include "qorltools/runtime/xstring.h"

namespace qorl_files {

inline bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

inline bool EndsWithSeparator(const CXTString<wchar_t>& path) {
  const int n = path.GetLength();
  return n > 0 && IsSeparator(path[n - 1]);
}

// Index of the last separator of the first count characters, -1 when none.
int LastSeparator(const CXTString<wchar_t>& path, int count = -1);

// True when the text is in Windows form: a drive ("C:") or a UNC start
// ("\\\\server"), whichever separators it uses.
bool IsWindowsForm(const CXTString<wchar_t>& path);

// Two names compared as the system compares them: both separators alike,
// without case when both are in Windows form, else exactly as host names.
bool SamePathText(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b);

// True when path begins with prefix, by the rule of SamePathText.
bool PathTextStartsWith(const CXTString<wchar_t>& path, const CXTString<wchar_t>& prefix);

// Reads the shell link at path into target (may be null); false when path
// is no readable link. The host keeps no shell links of its own, so no
// name is one.
bool ReadShellLink(const CXTString<wchar_t>& path, CXTString<wchar_t>* target);

}  // namespace qorl_files
