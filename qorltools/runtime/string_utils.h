// String utilities over the wide string: messages built from string
// resources (formats, '|'-separated fields, yes/no lines, unit and key names,
// file sizes and dates), text cleaning (case, menu ampersands, markup tags,
// accents), comparing and finding with or without case, arrays and sets of
// strings (split, find, copy, sort, fill a set, unique names) and date-time
// parsing; CExLCString, a wide string kept in lower case, and CSwitchLocale,
// which switches the C run time's locale for the life of a scope.
//
// None of these functions throws on its own account; the array functions pass
// on the CXInvalidArgException of the array template.
#pragma once

#include <cstdint>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CXTime;

using CXStringArrayW = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;
using CXStringSetW = CHashTable<CXTString<wchar_t>>;

// A wide string whose text is lower case by construction: built or assigned
// from a wide string, every character goes through towlower; copies of a
// CExLCString keep the text as it is.
class CExLCString : public CXTString<wchar_t> {
 public:
  CExLCString() = default;
  CExLCString(const CXTString<wchar_t>& s);
  CExLCString(const CExLCString& s) = default;
  // A move copies: the source keeps its text.
  CExLCString(CExLCString&& s) : CXTString<wchar_t>(s) {}
  CExLCString& operator=(const CXTString<wchar_t>& s);
  CExLCString& operator=(const CExLCString& s) = default;
  CExLCString& operator=(CExLCString&& s) {
    CXTString<wchar_t>::operator=(s);
    return *this;
  }
};

// As a key, a CExLCString hashes and compares as a wide string.
template <>
struct CHashMethods<CExLCString> : XHashMethodsString<wchar_t> {};

// Switches the C run time's locale of one category (0 is every category, as
// LC_ALL on Windows) for the life of the object. "English" is the "C" locale.
class CSwitchLocale {
 public:
  CSwitchLocale(int category = 0, const wchar_t* locale = L"English");
  CSwitchLocale(const CSwitchLocale& other) = default;
  CSwitchLocale& operator=(const CSwitchLocale& other) = default;
  ~CSwitchLocale();

 private:
  int m_category;
  CXTString<wchar_t> m_saved;
};

// Length units, by the values stored in files.
enum _UNIT_MODE : int32_t {
  UNIT_UNDEFINED = 0,
  UNIT_MICROMETER = 2,
  UNIT_MILLIMETER = 3,
  UNIT_CENTIMETER = 4,
  UNIT_METER = 5,
  UNIT_KILOMETER = 6,
  UNIT_INCH = 7,
  UNIT_FOOT = 8,
  UNIT_YARD = 9,
  UNIT_MILE = 10,
  UNIT_PIXEL = 11,
};

// Sort modes of SortStringArray.
enum _CompareStringsEnum : int32_t {
  COMPARE_NO_CASE = 1,          // _wcsicmp
  COMPARE_ORDINAL = 2,          // UTF-16 code units as unsigned numbers
  COMPARE_COLLATE_NO_CASE = 3,  // _wcsicoll
  COMPARE_COLLATE = 4,          // wcscoll
  COMPARE_FILE_NUMBER = 5,      // file names by their number
};

// --- text from resources -----------------------------------------------------

// The resource text (or the format) used as a printf-style format over the
// further arguments; empty when formatting fails or the format is null.
CXTString<wchar_t> FormatString(unsigned int id, ...);
CXTString<wchar_t> FormatString(const wchar_t* format, ...);
// The resource text, a blank unless text begins with one, then text, used as
// the format; a line feed follows when newline is set. Empty for a null text.
// newline is an int (callers pass true or false): the variable arguments
// follow it, and va_start after a promoted type such as bool is undefined.
CXTString<wchar_t> FormatStringEx(unsigned int id, const wchar_t* text, int newline, ...);
// Field index (from 0) of the resource text, fields separated by '|'; empty
// when there are fewer fields.
CXTString<wchar_t> ExtractString(unsigned int id, unsigned int index, bool newline);
// FormatString(formatId, that field).
CXTString<wchar_t> ExtractString(unsigned int formatId, unsigned int id, unsigned int index, bool newline);
// "Yes" or "No" from the resources.
CXTString<wchar_t> YesNoString(bool value);
// The label of resource id with the yes/no text: placed by the label's own
// "%s", or after the label and ": ".
CXTString<wchar_t> YesNoString(unsigned int id, bool value, bool newline);
// The long name of a unit, or its short form.
CXTString<wchar_t> GetUnitText(_UNIT_MODE unit, bool shortForm);
// The text of a key combination: "Ctrl+", "Alt+", "Shift+" for the hot-key
// modifier bits 2, 4 and 1, then the key's name; empty for key 0.
CXTString<wchar_t> Key2String(unsigned int key, unsigned int modifiers);
// The size with a unit of 1024: "Bytes", "Kb", "Mb" or "Gb".
CXTString<wchar_t> GetFileSizeString(uint64_t size);
// The time as local date text and/or 24-hour time text (a time alone begins
// with a blank).
CXTString<wchar_t> GetFileDateString(const CXTime& time, bool withDate, bool withTime, bool longDate);

// --- cleaning and case -------------------------------------------------------

CXTString<wchar_t> LowerCaseString(const CXTString<wchar_t>& text);
// Lower case with the first character raised.
void CapitalizeText(CXTString<wchar_t>& text);
// Without the '&' menu marks.
CXTString<wchar_t> CleanText(const CXTString<wchar_t>& text);
// Without the markup tags between '<' and '>'; an unterminated '<' keeps the
// rest of the text.
CXTString<wchar_t> CleanEnhancedText(const CXTString<wchar_t>& text);
// Replaces the accented letters of the diacritics map by plain letters, up to
// the first NUL (the length becomes that of the text up to it).
void RemoveDiacritics(CXTString<wchar_t>& text);
void RemoveDiacritics(CXTString<char>& text);
// A reversible scramble of 8-bit characters (not a protection).
CXTString<wchar_t> CText(const CXTString<wchar_t>& text);
CXTString<wchar_t> DText(const CXTString<wchar_t>& text);

// --- comparing and finding ---------------------------------------------------

// Case sensitive: -1, 0 or 1 by the first differing UTF-16 code unit;
// otherwise as _wcsicmp.
int StringCompare(const CXTString<wchar_t>& a, const CXTString<wchar_t>& b, bool caseSensitive);
// Position of sub in text, or -1.
int StringFind(const CXTString<wchar_t>& text, const CXTString<wchar_t>& sub, bool caseSensitive);
// Position of sub in text without regard to case, or -1; with atStart only an
// occurrence at 0 counts.
int StringFindNoCase(const CXTString<wchar_t>& text, const CXTString<wchar_t>& sub, bool atStart);
// Removes the occurrence StringFindNoCase finds; false when there is none.
bool StringRemoveNoCase(CXTString<wchar_t>& text, const CXTString<wchar_t>& sub, bool atStart);

// --- string arrays and sets --------------------------------------------------

// Empties out, then adds the '|'-separated fields of text; returns how many.
int ExtractString(const CXTString<wchar_t>& text, CXStringArrayW& out);
// Index of the first element equal to text, or -1.
int FindInStringArray(const CXStringArrayW& array, const CXTString<wchar_t>& text, bool caseSensitive);
void CopyStringArray(CXStringArrayW& dst, const CXStringArrayW& src, bool removeAll, bool lowerCase);
// Sorts in place under the mode's comparison; any other mode leaves the array
// as it is.
void SortStringArray(CXStringArrayW& array, _CompareStringsEnum mode);
// The number of a file name, -1 for none: what the sort by file number
// reads, installed by the file layer (which parses names) when the library
// loads. Without it every name counts as having none.
using FileNumberParser = int (*)(const CXTString<wchar_t>& name);
void SetFileNumberParser(FileNumberParser parser);
// Puts the elements into the set (emptied first unless keep); returns the
// set's entry count.
int StringToHash(const CXStringArrayW& array, CXStringSetW& set, bool lowerCase, bool keep);
// base, else base followed by -0, -1, ... (0, 1, ... with noDash), cut so that
// it fits maxLength when that is above 0; the name is added to names.
CXTString<wchar_t> GetUniqueName(CXStringSetW& names, const CXTString<wchar_t>& base, int maxLength, bool noDash);

// --- parsing -----------------------------------------------------------------

// Reads "year:month:day hour:minute:second"; fields that cannot be read keep
// the current local time's values. A valid date sets out and gives true;
// nothing readable, a date out of range (years 1900 to 2037) or a time the
// run time cannot represent sets out to the current time and gives false.
bool ConvertText2Time(const CXTString<wchar_t>& text, CXTime& out);
