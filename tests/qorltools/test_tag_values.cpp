// Tag values: parameters, conversions to and from text, and their place in
// property bags.
#include "qorltools/services/tag_values.h"

#include <gtest/gtest.h>

#include <string>

#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xplatform.h"

namespace {

std::wstring W(const CXTString<wchar_t>& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// The text of value after the parameters, or "<false>".
std::wstring AsText(CTagValue value, const wchar_t* parameters = L"") {
  // Parameters are applied before the conversion, so "(ext)" on a file name yields the extension
  // as text. The value is a copy, and the caller's keeps its type.
  if (!value.HandleParametersAndConvertToType(TAGDATA_TEXT, CXTString<wchar_t>(parameters))) return L"<false>";
  EXPECT_EQ(value.GetDataType(), TAGDATA_TEXT);
  return W(value.GetText());
}

TEST(TagValue, NumbersToText) {
  CTagValue v;
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*set)(CTagValue&);
    const wchar_t* text;
  };
  // The unit follows the size: seconds turn into minutes and then hours, millimetres into
  // centimetres and then metres. 4000000000 does not fit a signed int, so it would show a mistaken
  // signed conversion. The colour 0x030201 has red in its low byte and reads 1 2 3.
  const Case cases[] = {
      {[](CTagValue& x) { x.SetDuration(3725); }, L"01 h 02 mn 05 s"},
      {[](CTagValue& x) { x.SetDuration(75); }, L"1:15 mn"},
      {[](CTagValue& x) { x.SetDuration(12.5f); }, L"12.50 s"},
      {[](CTagValue& x) { x.SetLength(2500); }, L"2.50 m"},
      {[](CTagValue& x) { x.SetLength(25); }, L"2.50 cm"},
      {[](CTagValue& x) { x.SetLength(4); }, L"4.00 mm"},
      {[](CTagValue& x) { x.SetResolution(72); }, L"72.000000 dpi"},
      {[](CTagValue& x) { x.SetFloat(1.5f); }, L"1.5000"},
      {[](CTagValue& x) { x.SetUInt(4000000000u); }, L"4000000000"},
      {[](CTagValue& x) { x.SetInt(-12); }, L"-12"},
      {[](CTagValue& x) { x.SetBool(true); }, L"True"},
      {[](CTagValue& x) { x.SetBool(false); }, L"False"},
      {[](CTagValue& x) { x.SetColor(0x030201); }, L"RGB: 1 2 3"},
  };
  for (const Case& c : cases) {
    // Clears the previous case, as v is shared by the whole loop.
    v.Init();
    c.set(v);
    EXPECT_EQ(AsText(v), c.text);
  }
  v.SetFileSize(2048);
  EXPECT_EQ(AsText(v), W(GetFileSizeString(2048)));
}

TEST(TagValue, ListsAndArrays) {
  CTagValue v;
  // The blank piece between the second and third separators is skipped, so three numbers come out
  // of four pieces.
  v.SetText(L"1 ; 2 ;  ; 3");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_UINTARRAY, CXTString<wchar_t>()));
  ASSERT_EQ(v.GetUIntArray().GetSize(), 3);
  EXPECT_EQ(v.GetUIntArray()[2], 3);
  EXPECT_EQ(AsText(v), L"1; 2; 3; ");
  v.SetText(L"a ; b");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_TEXTARRAY, CXTString<wchar_t>()));
  // The separator follows each item, the last one included. Texts use " ; " and numbers "; ".
  EXPECT_EQ(AsText(v), L"a ; b ; ");
  v.SetText(L"0.5 ; 2");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_FLOATARRAY, CXTString<wchar_t>()));
  EXPECT_EQ(AsText(v), L"0.500000; 2.000000; ");
  v.SetText(L"1 ; x");
  // One bad piece refuses the whole list, and the value remains the text it was.
  EXPECT_FALSE(v.HandleParametersAndConvertToType(TAGDATA_UINTARRAY, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetDataType(), TAGDATA_TEXT);  // left as it was

  CTagValue a;
  a.AddInt(-4);
  a.AddInt(9);
  EXPECT_EQ(a.GetDataType(), TAGDATA_INTARRAY);
  CTagValue first(a);
  // Turning a list into a single value takes its first item.
  ASSERT_TRUE(first.HandleParametersAndConvertToType(TAGDATA_INT, CXTString<wchar_t>()));
  EXPECT_EQ(first.GetInt(), -4);
  CTagValue empty;
  empty.InitType(TAGDATA_UINTARRAY);
  // An empty list has no first item to take, so the conversion fails instead of giving 0.
  EXPECT_FALSE(empty.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));

  CTagValue one;
  one.SetUInt(7);
  ASSERT_TRUE(one.HandleParametersAndConvertToType(TAGDATA_FLOATARRAY, CXTString<wchar_t>()));
  EXPECT_EQ(one.GetFloatArray()[0], 7.0f);
  CTagValue f;
  f.SetFloat(3.9f);
  ASSERT_TRUE(f.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));
  // The fraction is cut off, not rounded: 3.9 becomes 3.
  EXPECT_EQ(f.GetUInt(), 3u);
}

TEST(TagValue, TextToOtherTypesAndBack) {
  CTagValue v;
  v.SetText(L"-42");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_INT, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetInt(), -42);
  v.SetText(L"2.25");
  // The text is taken as a bare number with no unit to interpret.
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_LENGTH, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetLength(), 2.25f);
  v.SetText(L"none");
  EXPECT_FALSE(v.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));
  // Same storage: only the type changes.
  v.SetText(L"/tmp/a.jpg");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_FILENAME, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetDataType(), TAGDATA_FILENAME);
  // A binary block reads back through its text, unprintable bytes blank.
  v.SetText(L"ab\x01" L"c");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_BINARY, CXTString<wchar_t>()));
  unsigned size = 0;
  ASSERT_NE(v.GetCustomInfo(size), nullptr);
  // One byte for each of the four characters, with no terminator counted.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(AsText(v), L"ab c");
  // A date converts to text only.
  CTagValue date;
  date.SetDate(CXTime(2003, 9, 1, 10, 0, 0, -1));
  // Each target gets a fresh copy, so one refusal cannot influence the next.
  for (unsigned target : {TAGDATA_UINT, TAGDATA_FLOAT, TAGDATA_UINTARRAY, TAGDATA_BINARY})
    EXPECT_FALSE(CTagValue(date).HandleParametersAndConvertToType(target, CXTString<wchar_t>())) << target;
  EXPECT_EQ(AsText(date), W(GetFileDateString(CXTime(2003, 9, 1, 10, 0, 0, -1), true, true, false)));
  // The parameters select the parts of the date: the expected texts differ only in the three flags
  // passed to GetFileDateString.
  EXPECT_EQ(AsText(date, L"(d+t)"), W(GetFileDateString(CXTime(2003, 9, 1, 10, 0, 0, -1), true, false, true)));
  EXPECT_EQ(AsText(date, L"(h)"), W(GetFileDateString(CXTime(2003, 9, 1, 10, 0, 0, -1), false, true, false)));
  // Empty values and a target of 0.
  EXPECT_FALSE(CTagValue().HandleParametersAndConvertToType(TAGDATA_TEXT, CXTString<wchar_t>()));
  CTagValue keep;
  keep.SetDuration(5);
  // A target of 0 means that no type is asked for, so a filled value succeeds and stays a
  // duration.
  EXPECT_TRUE(keep.HandleParametersAndConvertToType(0, CXTString<wchar_t>()));
  EXPECT_EQ(keep.GetDataType(), TAGDATA_DURATION);
  EXPECT_FALSE(keep.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));  // no such pair
}

TEST(TagValue, FileNameParameters) {
  CTagValue name;
  name.SetFilename(L"C:\\tmp\\example.jpg");
  struct Case {
    const wchar_t* parameters;
    const wchar_t* text;
  };
  // These parameters work on the name alone, so the file need not exist. The topdir parameter
  // gives the same result inside path and by itself, and an unknown parameter leaves the full
  // name.
  const Case cases[] = {
      {L"(ext)", L".jpg"},        {L"(name)", L"example.jpg"},  {L"(shortname)", L"example"},
      {L"(path(topdir))", L"tmp"}, {L"(topdir)", L"tmp"},        {L"(fullpath)", L"C:\\tmp\\example.jpg"},
      {L"(kind)", L"jpg file"},   {L"(unknown)", L"C:\\tmp\\example.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(AsText(name, c.parameters), c.text) << c.parameters;
  CTagValue missing;
  missing.SetFilename(L"/no/such/file.jpg");
  // Size and dates come from the disk, so a file that is not there makes the conversion fail.
  EXPECT_EQ(AsText(missing, L"(size)"), L"<false>");
  EXPECT_EQ(AsText(missing, L"(createdate(d))"), L"<false>");

  // mkdtemp writes the final name over the six X characters, so this must be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/tagvalueXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/data.bin";
  FILE* f = fopen(file.c_str(), "wb");
  fwrite("12345", 1, 5, f);
  // Closing flushes the five bytes, without which the size read below could still be 0.
  fclose(f);
  CTagValue real;
  real.SetFilename(xFromHostName(file));
  CTagValue size(real);
  // With target 0 the parameter alone sets the type, here from file name to file size.
  ASSERT_TRUE(size.HandleParametersAndConvertToType(0, CXTString<wchar_t>(L"(size)")));
  EXPECT_EQ(size.GetDataType(), TAGDATA_FILESIZE);
  EXPECT_EQ(size.GetFileSize(), 5u);
  CTagValue written(real);
  ASSERT_TRUE(written.HandleParametersAndConvertToType(TAGDATA_DATE, CXTString<wchar_t>(L"(lastwritedate)")));
  EXPECT_GT(written.GetDate().GetTime(), 0);
  // The file goes first, as rmdir removes only an empty directory.
  remove(file.c_str());
  rmdir(dir);
}

TEST(TagValue, BagsKeepEveryStorage) {
  CCustomData bag;
  CTagValue text;
  text.SetText(L"T\u00e9");
  CTagValue number;
  number.SetInt(-3);
  CTagValue real;
  real.SetResolution(300);
  CTagValue date;
  date.SetDate(CXTime(2020, 2, 29, 12, 30, 15, -1));
  CTagValue block;
  const unsigned char bytes[] = {1, 2, 3};
  block.SetCustomInfo(bytes, 3);
  CTagValue ints;
  ints.AddUInt(7);
  ints.AddUInt(8);
  CTagValue floats;
  floats.AddFloat(0.25f);
  CTagValue texts;
  texts.GetStringArray(true).Add(CXTString<wchar_t>(L"x"));
  texts.InitType(TAGDATA_TEXTARRAY);
  texts.GetStringArray(false).Add(CXTString<wchar_t>(L"y"));
  // One value for each way of storing: text, integer, float, date, bytes and the three kinds of
  // array.
  const CTagValue* values[] = {&text, &number, &real, &date, &block, &ints, &floats, &texts};
  // FCC puts the last character in the low byte, so adding i to V000 gives the keys V000 to V007.
  for (unsigned i = 0; i < 8; ++i) ASSERT_TRUE(values[i]->SetValueToData(bag, FCC("V000") + i)) << i;
  EXPECT_EQ(bag.GetDataSize(FCC("V003")), 16u);  // the system-time record

  for (unsigned i = 0; i < 8; ++i) {
    CTagValue back;
    // The type is supplied by the reader and has to match the one the value was stored with.
    ASSERT_TRUE(back.GetValueFromData(bag, FCC("V000") + i, values[i]->GetDataType())) << i;
    EXPECT_EQ(back.GetDataType(), values[i]->GetDataType());
    // Comparing the texts covers all eight kinds with one check, without a getter for each.
    EXPECT_EQ(AsText(back), AsText(*values[i])) << i;
  }
  CTagValue none;
  none.SetText(L"kept");
  EXPECT_FALSE(none.GetValueFromData(bag, FCC("NONE"), TAGDATA_UINT));
  // A missing key leaves both the text and the type of the receiver as they were.
  EXPECT_EQ(W(none.GetText()), L"kept");
  EXPECT_EQ(none.GetDataType(), TAGDATA_TEXT);
  // An empty array removes its key.
  CTagValue emptyArray;
  emptyArray.InitType(TAGDATA_UINTARRAY);
  // V005 held the list of 7 and 8. Storing an empty list counts as success, whereas the value with
  // no type two lines below is refused.
  EXPECT_TRUE(emptyArray.SetValueToData(bag, FCC("V005")));
  EXPECT_FALSE(bag.HasData(FCC("V005")));
  EXPECT_FALSE(CTagValue().SetValueToData(bag, FCC("V006")));

  const int32_t raw = -5;
  CTagValue fromVoid;
  ASSERT_TRUE(fromVoid.GetValueFromVoid(&raw, TAGDATA_INT));
  EXPECT_EQ(fromVoid.GetInt(), -5);
  ASSERT_TRUE(fromVoid.GetValueFromVoid(L"text", TAGDATA_TEXT));
  EXPECT_EQ(W(fromVoid.GetText()), L"text");
  // A pointer to raw memory is not accepted as a date.
  EXPECT_FALSE(fromVoid.GetValueFromVoid(&raw, TAGDATA_DATE));
}

TEST(TagValue, CopiesOwnTheirMembers) {
  CTagValue a;
  a.SetText(L"one");
  a.AddFloat(1);
  CTagValue b(a);
  // GetText returns a reference, so this writes into a itself; b must not change with it.
  a.GetText() = L"changed";
  a.GetFloatArray(true);
  EXPECT_EQ(W(b.GetText()), L"one");
  EXPECT_EQ(b.GetFloatArray().GetSize(), 1);
  CTagValue t;
  t.SetText(L"  padded ");
  t.TrimText();
  EXPECT_EQ(W(t.GetText()), L"padded");
  t.AddText(L"+");
  EXPECT_EQ(W(t.GetText()), L"padded+");
  t.InitType(TAGDATA_UINT);  // kept only in the number: empty until set
  EXPECT_TRUE(t.IsEmpty());
}

TEST(TagValue, ParameterLevels) {
  CXTString<wchar_t> name;
  const CXTString<wchar_t> params(L"(path(topdir))");
  ASSERT_TRUE(GetTagParameterLevel(params, 0, name));
  EXPECT_EQ(W(name), L"path");
  ASSERT_TRUE(GetTagParameterLevel(params, 1, name));
  EXPECT_EQ(W(name), L"topdir");
  // Level 0 is the outermost name. Asking beyond the innermost one fails, as does asking an empty
  // parameter text for level 0.
  EXPECT_FALSE(GetTagParameterLevel(params, 2, name));
  EXPECT_FALSE(GetTagParameterLevel(CXTString<wchar_t>(), 0, name));
  int count = 0;
  GetTagParameterRows(count);
  // Adding or removing a row in the parameter table means changing this count.
  EXPECT_EQ(count, 16);
  // The combined form is a row of its own, found as one name and not as three separate parameters.
  EXPECT_EQ(FindTagParameter(CXTString<wchar_t>(L"d+h+t"))->appliesTo, TAGDATA_DATE);
}

}  // namespace
