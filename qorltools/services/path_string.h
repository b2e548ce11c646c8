// CPathString: a wide string with the operations on file and registry paths
// that CRegUtil and the command-line helpers use. File separators are "\"
// and "/"; registry paths also separate their parts by ":".
#pragma once

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CPathString : public CXTString<wchar_t> {
 public:
  using CXTString<wchar_t>::CXTString;
  CPathString() = default;
  CPathString(const CXTString<wchar_t>& text) : CXTString<wchar_t>(text) {}
  using CXTString<wchar_t>::operator=;

  // The first two characters when the second is ":", else empty.
  CXTString<wchar_t> GetDrive() const;
  // The text after the last "." that follows the last separator; a dot in
  // the first position is not seen.
  CXTString<wchar_t> GetExtension() const;
  // The text after the last separator (one in the first position is not
  // seen), or the whole text.
  CXTString<wchar_t> GetFileName() const;
  // The file name without its extension.
  CXTString<wchar_t> GetFileTitle() const;

  // Registry paths: one part more than there are separators not followed by
  // another separator; a run of separators counts as one, a separator at the
  // end leaves an empty last part.
  int CountParts() const;
  // The parts, outermost first (CountParts of them).
  void SplitParts(CXArray<CXTString<wchar_t>>& parts) const;

  // Turns a command line into its program: ends the text at the first blank
  // followed by a double quote, else by a slash, else by a minus sign; a
  // match in the first position is ignored.
  void StripArguments();

  // Joins rel to this text: leading dots followed by a separator or the end
  // step up (one dot stays, each further dot cuts the text at its last "\"
  // or "/"), the rest of rel is appended; any other rel is appended after a
  // "/" unless one of the two already has a separator at the joint.
  void Combine(const CXTString<wchar_t>& rel);
};
