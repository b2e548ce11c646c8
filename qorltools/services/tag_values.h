// Tag values: one value in one of the tag data types, the parameters that
// derive another value from it (file-name parts, file dates and sizes, date
// forms), its conversions to the type a caller asks for (above all to the
// text a template shows), and its place in a property bag.
#pragma once

#include <cstdint>
#include <memory>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xtime.h"

// The data type of a value: the low 12 bits give the storage, the higher
// bits the reading of it.
using _TAGDATA_INFO = uint32_t;
inline constexpr _TAGDATA_INFO TAGDATA_EMPTY = 0;
inline constexpr _TAGDATA_INFO TAGDATA_TEXT = 0x1;
inline constexpr _TAGDATA_INFO TAGDATA_FILENAME = 0x1001;
inline constexpr _TAGDATA_INFO TAGDATA_UINT = 0x2;
inline constexpr _TAGDATA_INFO TAGDATA_INT = 0x2002;
inline constexpr _TAGDATA_INFO TAGDATA_BOOL = 0x4002;
inline constexpr _TAGDATA_INFO TAGDATA_FILESIZE = 0x8002;
inline constexpr _TAGDATA_INFO TAGDATA_COLOR = 0x10002;
inline constexpr _TAGDATA_INFO TAGDATA_FLOAT = 0x4;
inline constexpr _TAGDATA_INFO TAGDATA_DURATION = 0x20004;
inline constexpr _TAGDATA_INFO TAGDATA_LENGTH = 0x40004;
inline constexpr _TAGDATA_INFO TAGDATA_RESOLUTION = 0x80004;
inline constexpr _TAGDATA_INFO TAGDATA_DATE = 0x8;
inline constexpr _TAGDATA_INFO TAGDATA_CUSTOMDATA = 0x10;
inline constexpr _TAGDATA_INFO TAGDATA_BINARY = 0x100010;
inline constexpr _TAGDATA_INFO TAGDATA_TEXTARRAY = 0x100;
inline constexpr _TAGDATA_INFO TAGDATA_UINTARRAY = 0x200;
inline constexpr _TAGDATA_INFO TAGDATA_INTARRAY = 0x200200;
inline constexpr _TAGDATA_INFO TAGDATA_FLOATARRAY = 0x400;

// Flags of tags and of parameter results above the data type.
inline constexpr uint32_t TAGFLAG_NOT_COMPARABLE = 0x1000000;  // cannot be compared or re-imported
inline constexpr uint32_t TAGFLAG_NO_SUBMENU = 0x2000000;
inline constexpr uint32_t TAGFLAG_NO_SUBMENU_WRITABLE = 0x4000000;

// One row of the parameters a tag may carry: "<name(param)>".
struct _TagParametersList {
  const wchar_t* name;
  _TAGDATA_INFO appliesTo;  // the data type the parameter reads
  uint32_t resultFlags;     // low 24 bits: the data type it gives
  unsigned menuTextId;
  const wchar_t* menuText;  // the English text of menuTextId
  unsigned exampleId;       // 0: none
  const wchar_t* example;
};

// The rows, and the row of a parameter name (exact, lower case), or null.
const _TagParametersList* GetTagParameterRows(int& count);
const _TagParametersList* FindTagParameter(const CXTString<wchar_t>& name);
// The name of nesting level level of a parameter text "(p1(p2))": the
// text after the level's opening parenthesis up to the next parenthesis;
// false past the last level.
bool GetTagParameterLevel(const CXTString<wchar_t>& parameters, int level, CXTString<wchar_t>& name);

// The shell's type text of a file ("jpg file"). Left uninstalled by the
// programs: the shell of this system names a type by its extension too, so
// the default, the extension followed by " file", is what it would say;
// the tests install one. Null puts back the default.
using TagFileKindHook = CXTString<wchar_t> (*)(const CXTString<wchar_t>& path);
void SetTagFileKindHook(TagFileKindHook hook);

class CTagValue {
 public:
  using CStringArray = CCustomData::CStringArray;
  // Both integer arrays hold 32-bit elements, shown signed ("%d").
  using CUIntArray = CXArray<int, int>;
  using CFloatArray = CXArray<float, float>;

  CTagValue() = default;
  CTagValue(const CTagValue& other) { *this = other; }
  CTagValue& operator=(const CTagValue& other);
  virtual ~CTagValue();

  void SetInt(long long value) { SetNumber(TAGDATA_INT, value); }
  void SetUInt(unsigned long long value) { SetNumber(TAGDATA_UINT, static_cast<long long>(value)); }
  void SetBool(bool value) { SetNumber(TAGDATA_BOOL, value ? 1 : 0); }
  void SetColor(uint32_t rgb) { SetNumber(TAGDATA_COLOR, rgb); }
  void SetFileSize(unsigned long long bytes) { SetNumber(TAGDATA_FILESIZE, static_cast<long long>(bytes)); }
  void SetFloat(float value) { SetReal(TAGDATA_FLOAT, value); }
  void SetDuration(float seconds) { SetReal(TAGDATA_DURATION, seconds); }
  void SetLength(float millimetres) { SetReal(TAGDATA_LENGTH, millimetres); }
  void SetResolution(float dpi) { SetReal(TAGDATA_RESOLUTION, dpi); }
  void SetDate(const CXTime& date);
  void SetText(const CXTString<wchar_t>& text);
  void SetText(const wchar_t* text) { SetText(CXTString<wchar_t>(text)); }
  void SetFilename(const CXTString<wchar_t>& path);
  void SetCustomData(const CCustomData& data);
  // A binary block: a copy of the bytes.
  void SetCustomInfo(const void* data, unsigned int size);
  void SetStringArray(const CStringArray& texts);
  void SetUIntArray(const CUIntArray& values);
  void SetFloatArray(const CFloatArray& values);

  // Append an element, making the value an array of that kind (AddInt keeps
  // an unsigned array unsigned); AddText appends to a text or sets one.
  void AddInt(int value);
  void AddUInt(unsigned int value);
  void AddFloat(float value);
  void AddText(const CXTString<wchar_t>& text);

  // The stored member whatever the type.
  long long GetInt() const { return m_number; }
  unsigned long long GetUInt() const { return static_cast<unsigned long long>(m_number); }
  bool GetBool() const { return m_number != 0; }
  uint32_t GetColor() const { return static_cast<uint32_t>(m_number); }
  unsigned long long GetFileSize() const { return static_cast<unsigned long long>(m_number); }
  float GetFloat() const { return m_float; }
  float GetDuration() const { return m_float; }
  float GetLength() const { return m_float; }
  float GetResolution() const { return m_float; }
  // Created when missing; the const forms give an empty member instead.
  CXTString<wchar_t>& GetText();
  const CXTString<wchar_t>& GetText() const;
  CXTString<wchar_t>& GetFilename() { return GetText(); }
  const CXTString<wchar_t>& GetFilename() const { return GetText(); }
  CXTime& GetDate();
  const CXTime& GetDate() const;
  CCustomData& GetCustomData();
  // Created when missing, else emptied when clear.
  CStringArray& GetStringArray(bool clear);
  CUIntArray& GetUIntArray(bool clear);
  CFloatArray& GetFloatArray(bool clear);
  const CStringArray& GetStringArray() const;
  const CUIntArray& GetUIntArray() const;
  const CFloatArray& GetFloatArray() const;
  // The binary block and its size; null with 0 when there is none.
  const void* GetCustomInfo(unsigned int& size) const;
  const void* GetCustomPtr(unsigned int& size) const { return GetCustomInfo(size); }

  _TAGDATA_INFO GetDataType() const { return m_type; }
  bool IsEmpty() const { return m_type == TAGDATA_EMPTY; }
  void TrimText();
  // The type (low 24 bits) with empty storage for it; a type kept only in
  // the number or the float becomes empty (its setter sets it).
  void InitType(_TAGDATA_INFO type);
  // Empty, with every member emptied.
  void Init();

  // Reads the value under key of a bag as type (by its storage); true when
  // one was found. The value is untouched otherwise.
  bool GetValueFromData(const CCustomData& data, unsigned int key, _TAGDATA_INFO type);
  // Writes the value under key by its storage; an empty array removes the
  // key. False for an empty value.
  bool SetValueToData(CCustomData& data, unsigned int key) const;
  // A text (TAGDATA_TEXT, TAGDATA_FILENAME: a wchar_t string) or a 32-bit
  // integer (the integer types) from a pointer.
  bool GetValueFromVoid(const void* data, _TAGDATA_INFO type);

  // Applies one parameter (see the rows) and gives the resulting type.
  virtual _TAGDATA_INFO HandleParameters(const CXTString<wchar_t>& name);
  // Applies every known level of parameters, then converts to target (low
  // 24 bits; 0 keeps the value). False, the value as the last step left it,
  // when the value is or becomes empty or the conversion does not exist.
  bool HandleParametersAndConvertToType(unsigned int target, const CXTString<wchar_t>& parameters);

 private:
  void SetNumber(_TAGDATA_INFO type, long long value);
  void SetReal(_TAGDATA_INFO type, float value);
  bool Convert(_TAGDATA_INFO target);
  bool FromText(_TAGDATA_INFO target);
  bool ToText(CXTString<wchar_t>& text) const;

  _TAGDATA_INFO m_type = TAGDATA_EMPTY;
  std::unique_ptr<CCustomData> m_bag;
  std::unique_ptr<CStringArray> m_texts;
  std::unique_ptr<CUIntArray> m_ints;
  std::unique_ptr<CFloatArray> m_floats;
  std::unique_ptr<CXTString<wchar_t>> m_text;
  std::unique_ptr<CXTime> m_date;
  long long m_number = 0;
  float m_float = 0.0f;
};
