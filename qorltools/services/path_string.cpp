/*
 * Picks the drive, file name and extension out of a path text, and splits or joins paths at their
 * separators. The file-name methods rest on LastSeparator and ExtensionDot, which return an index
 * or -1. Only the text is handled, so a path need not exist; StripArguments and Combine change it
 * in place, the other methods leave it as it is.
 */
#include "qorltools/services/path_string.h"

namespace {

bool IsFileSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsRegistrySeparator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// The last file separator after the first position, or -1.
int LastSeparator(const CXTString<wchar_t>& text) {
  // Stopping before index 0 makes "/etc" a plain name without a separator.
  for (int i = text.GetLength() - 1; i > 0; --i)
    if (IsFileSeparator(text[i])) return i;
  return -1;
}

// The dot that begins the extension: the last one after the last
// separator, never in the first position; -1 when there is none.
int ExtensionDot(const CXTString<wchar_t>& text) {
  const int start = LastSeparator(text) + 1;
  // The excluded first position is that of the whole text, not of the file name: ".profile" has no
  // extension, "d/.profile" has "profile".
  for (int i = text.GetLength() - 1; i >= start && i > 0; --i)
    if (text[i] == L'.') return i;
  return -1;
}

}  // namespace

CXTString<wchar_t> CPathString::GetDrive() const { return GetLength() >= 2 && GetAt(1) == L':' ? Left(2) : CXTString<wchar_t>(); }

CXTString<wchar_t> CPathString::GetExtension() const {
  const int dot = ExtensionDot(*this);
  return dot < 0 ? CXTString<wchar_t>() : Mid(dot + 1);
}

CXTString<wchar_t> CPathString::GetFileName() const {
  const int slash = LastSeparator(*this);
  return slash < 0 ? CXTString<wchar_t>(*this) : Mid(slash + 1);
}

CXTString<wchar_t> CPathString::GetFileTitle() const {
  const int slash = LastSeparator(*this);
  const int dot = ExtensionDot(*this);
  // A slash of -1 needs no case of its own: "b.txt" has its dot at 1, so Mid(0, 1 + 1 - 1) gives
  // "b".
  return Mid(slash + 1, (dot < 0 ? GetLength() : dot) - slash - 1);
}

int CPathString::CountParts() const {
  int parts = 1;
  for (int i = 0; i < GetLength(); ++i)
    if (IsRegistrySeparator(GetAt(i)) && !IsRegistrySeparator(GetAt(i + 1))) ++parts;
  return parts;
}

void CPathString::SplitParts(CXArray<CXTString<wchar_t>>& parts) const {
  parts.RemoveAll(false);
  int start = 0;
  int end = 0;
  for (;;) {
    while (end < GetLength() && !IsRegistrySeparator(GetAt(end))) ++end;
    parts.Add(Mid(start, end - start));
    if (end >= GetLength()) return;
    while (end < GetLength() && IsRegistrySeparator(GetAt(end))) ++end;
    start = end;
  }
}

void CPathString::StripArguments() {
  // The order of the marks outranks their position: "prog -x /y" is cut before the slash and keeps
  // "-x".
  for (const wchar_t mark : {L'"', L'/', L'-'}) {
    for (int i = 1; i + 1 < GetLength(); ++i) {
      if (GetAt(i) == L' ' && GetAt(i + 1) == mark) {
        *this = Left(i);
        return;
      }
    }
  }
}

void CPathString::Combine(const CXTString<wchar_t>& rel) {
  int dots = 0;
  while (dots < rel.GetLength() && rel[dots] == L'.') ++dots;
  // "a/b/c" with "../d": two dots make one cut to "a/b", then "/d" is appended. ".name" fails this
  // test and is joined as an ordinary name.
  if (dots > 0 && (dots == rel.GetLength() || IsFileSeparator(rel[dots]))) {
    for (int step = 1; step < dots; ++step) {
      int cut = -1;
      for (int i = GetLength() - 1; i >= 0 && cut < 0; --i)
        if (IsFileSeparator(GetAt(i))) cut = i;
      // Stepping above the first name leaves nothing.
      *this = cut < 0 ? CXTString<wchar_t>() : Left(cut);
    }
    *this += rel.Mid(dots);
    return;
  }
  const bool joined = (!IsEmpty() && IsFileSeparator(GetAt(GetLength() - 1))) ||
                      (!rel.IsEmpty() && IsFileSeparator(rel[0]));
  if (!joined) *this += L'/';
  *this += rel;
}
