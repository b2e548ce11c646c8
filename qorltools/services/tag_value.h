// Typed tag values and the catalogue entry of a tag.
//
// CTagValue holds one value in one of the tag data types, reads it from and
// writes it to a property bag, and converts it to the type a caller asks
// for (above all to text). CTags registers tags with their data type,
// class, id, names and category; CTagInfo describes one tag as a lookup
// gives it, with the parameters written after its name.
#pragma once

#include <cstdint>
#include <map>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xtime.h"

// Data type of a tag value: the low 12 bits give the storage class, the
// higher bits the reading of it.
using _TAGDATA_INFO = uint32_t;
enum : uint32_t {
  TAGDATA_EMPTY = 0,
  TAGDATA_TEXT = 0x1,
  TAGDATA_FILENAME = 0x1001,
  TAGDATA_UINT = 0x2,
  TAGDATA_INT = 0x2002,
  TAGDATA_BOOL = 0x4002,
  TAGDATA_FILESIZE = 0x8002,
  TAGDATA_COLOR = 0x10002,
  TAGDATA_FLOAT = 0x4,
  TAGDATA_DURATION = 0x20004,
  TAGDATA_LENGTH = 0x40004,
  TAGDATA_RESOLUTION = 0x80004,
  TAGDATA_DATE = 0x8,
  TAGDATA_CUSTOMDATA = 0x10,
  TAGDATA_BINARY = 0x100010,
  TAGDATA_TEXTARRAY = 0x100,
  TAGDATA_UINTARRAY = 0x200,
  TAGDATA_INTARRAY = 0x200200,
  TAGDATA_FLOATARRAY = 0x400,
};

class CTagValue {
 public:
  CTagValue() = default;
  CTagValue(const CTagValue& other) { *this = other; }
  CTagValue& operator=(const CTagValue& other);
  virtual ~CTagValue();

  // The type and empty storage for it; a type stored only as a number or a
  // float becomes empty (the setters set those).
  void InitType(_TAGDATA_INFO type);
  // Empty.
  void Init();
  bool IsEmpty() const { return m_type == TAGDATA_EMPTY; }
  _TAGDATA_INFO GetDataType() const { return m_type; }

  void SetUInt(unsigned long long v) { SetNumber(TAGDATA_UINT, (long long)v); }
  void SetInt(long long v) { SetNumber(TAGDATA_INT, v); }
  void SetBool(bool v) { SetNumber(TAGDATA_BOOL, v ? 1 : 0); }
  void SetColor(uint32_t colour) { SetNumber(TAGDATA_COLOR, colour); }
  void SetFloat(float v) { SetReal(TAGDATA_FLOAT, v); }
  void SetDuration(float seconds) { SetReal(TAGDATA_DURATION, seconds); }
  void SetLength(float millimetres) { SetReal(TAGDATA_LENGTH, millimetres); }
  void SetResolution(float dpi) { SetReal(TAGDATA_RESOLUTION, dpi); }
  void SetDate(const CXTime& date);
  void SetText(const CXTString<wchar_t>& text);
  void SetFilename(const CXTString<wchar_t>& path);
  void SetCustomData(const CCustomData& data);
  // A binary block (a copy of the bytes).
  void SetCustomInfo(const void* data, unsigned int size);

  // Appends, making the value an array of that kind when it is not one.
  void AddUInt(unsigned int v);
  void AddInt(int v);
  void AddFloat(float v);
  // Appends to the text, or sets it when the value is not text.
  void AddText(const CXTString<wchar_t>& text);

  // The stored member whatever the type.
  unsigned long long GetUInt() const { return (unsigned long long)m_number; }
  long long GetInt() const { return m_number; }
  bool GetBool() const { return m_number != 0; }
  uint32_t GetColor() const { return uint32_t(m_number); }
  float GetFloat() const { return m_float; }
  float GetResolution() const { return m_float; }
  const CXTString<wchar_t>& GetText() const { return m_text; }
  const CXTString<wchar_t>& GetFilename() const { return m_text; }
  const CXTime& GetDate() const { return m_date; }
  CCustomData& GetCustomData() { return m_bag; }
  // The binary block; null with size 0 when there is none.
  const void* GetCustomInfo(unsigned int& size) const;
  CXArray<int, int>& GetUIntArray(bool clear);
  CXArray<float, float>& GetFloatArray(bool clear);
  const CXArray<int, int>& GetUIntArray() const { return m_ints; }
  const CXArray<float, float>& GetFloatArray() const { return m_floats; }
  // Trims the blanks at both ends of a text value.
  void TrimText();

  // Reads the value stored under id with that type (its storage class);
  // false, value untouched, when absent or unreadable.
  bool GetValueFromData(const CCustomData& data, unsigned int id, _TAGDATA_INFO type);
  // Stores the value under id by its storage class; false for an empty
  // value. An empty array removes the id.
  bool SetValueToData(CCustomData& data, unsigned int id) const;

  // Applies the parameters and converts the value to format (the low 24
  // bits; 0 keeps the value); false, value kept, when it cannot.
  virtual bool HandleParametersAndConvertToType(_TAGDATA_INFO format, const CXTString<wchar_t>& parameters);

 private:
  void SetNumber(_TAGDATA_INFO type, long long v) { m_type = type, m_number = v; }
  void SetReal(_TAGDATA_INFO type, float v) { m_type = type, m_float = v; }
  bool ConvertTo(_TAGDATA_INFO target);
  bool TextTo(_TAGDATA_INFO target);
  bool ToText(CXTString<wchar_t>& text) const;

  _TAGDATA_INFO m_type = TAGDATA_EMPTY;
  CCustomData m_bag;
  CCustomData::CStringArray m_texts;
  CXArray<int, int> m_ints;
  CXArray<float, float> m_floats;
  CXTString<wchar_t> m_text;
  CXTime m_date;
  long long m_number = 0;
  float m_float = 0.0f;
};

class CTags;

// One tag as the catalogue holds it.
class CTagInfo {
 public:
  unsigned int GetTagID() const { return m_id; }
  unsigned int GetTagClass() const { return m_class; }
  unsigned int GetTagFlags() const { return m_flags; }
  _TAGDATA_INFO GetTagDataType() const { return m_flags & 0xFFFFFF; }
  const CXTString<wchar_t>& GetTagName() const { return m_name; }
  // The friendly-name string when it has an id, else the narrow text.
  CXTString<wchar_t> GetTagFriendlyName() const;
  unsigned int GetClassNameID() const { return m_classNameId; }
  const CXTString<wchar_t>& GetParameters() const { return m_parameters; }
  void SetParameters(const CXTString<wchar_t>& parameters) { m_parameters = parameters; }

  using Callback = int (*)(const CTagInfo&, CTagValue&, _TAGDATA_INFO);

 private:
  friend class CTags;
  unsigned int m_id = 0;
  unsigned int m_class = 0;
  CXTString<wchar_t> m_name;
  const char* m_friendlyText = nullptr;
  unsigned int m_flags = 0;
  unsigned int m_friendlyId = 0;
  unsigned int m_classNameId = 0xFFFFFFFFu;
  void* m_callbackData = nullptr;
  Callback m_callback = nullptr;
  CXTString<wchar_t> m_parameters;
};

// The catalogue of tags.
class CTags {
 public:
  virtual ~CTags() = default;

  // Adds or replaces the tag of that (lower-cased) name.
  void InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                 unsigned int friendlyNameId, unsigned int classNameId, CTagInfo::Callback callback = nullptr,
                 void* callbackData = nullptr);
  void InsertTag(const CXTString<wchar_t>& name, unsigned int flags, unsigned int tagClass, unsigned int tagId,
                 const char* friendlyName, unsigned int classNameId, CTagInfo::Callback callback = nullptr,
                 void* callbackData = nullptr);
  // The entry of a name (any case); false when unknown.
  bool GetTagInfo(const CXTString<wchar_t>& name, CTagInfo& info) const;
  int GetTagCount() const { return int(m_tags.size()); }
  bool IsInit() const { return !m_tags.empty(); }

 private:
  std::map<CXTString<wchar_t>, CTagInfo> m_tags;
};
