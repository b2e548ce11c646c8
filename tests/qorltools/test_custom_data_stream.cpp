// The property bag's binary form, its byte-block exchange and its dump.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// FCC puts the first letter in the high byte, so a little-endian stream shows it last: 'ABCD'
// appears in the byte lists as 0x44, 0x43, 0x42, 0x41.
constexpr unsigned int kA = FCC("ABCD");
constexpr unsigned int kB = FCC("BBBB");

// SerializeToData hands over a block that must go back through CCustomData::Free, so the bytes are
// copied out first. An empty bag returns null, which becomes an empty vector here.
Bytes Serialized(const CCustomData& bag) {
  unsigned long long size = 7;
  void* block = bag.SerializeToData(size);
  Bytes out;
  if (block) out.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  CCustomData::Free(block);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The ' INT' 5 under 'ABCD' bag in the current form, with the given magic
// (as bytes in stream order) and header version.
Bytes OneIntForm(Bytes magic = {'5', 'S', 'U', 'C'}, uint8_t version = 1, uint8_t valueBytes = 4) {
  // The total counts what follows the first 8 bytes: 20 of header and one 16-byte record (id,
  // value size, type, value) make 36, or 44 with magic and total. The tests patch this form by
  // offset: version at 8, count at 12, kind at 20, the record's value size at 32.
  return Concat({magic, Bytes{44 - 8, 0, 0, 0},                                 // total size
                 Bytes{version, 0, 0, 0, 1, 0, 0, 0, valueBytes, 0, 0, 0},      // version, count, value bytes
                 Bytes{0, 0, 0, 0, 0, 0, 0, 0},                                 // kind, reserved
                 Bytes{0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0, 0x54, 0x4E, 0x49, 0x20, 5, 0, 0, 0}});
}

// What reading the bytes through Serialize raises: -1 nothing, else the
// file exception's cause, or 100 + the archive exception's cause.
int LoadCause(CCustomData& bag, const Bytes& bytes) {
  CXMemFile file(bytes.data(), bytes.size(), false);
  CXArchive ar(&file, CXArchive::load);
  int cause = -1;
  try {
    bag.Serialize(ar);
    ar.Close();
  } catch (CXFileException* e) {
    cause = e->m_cause;
    // The throw has skipped the Close above, so the archive is ended here, before it and the file
    // go out of scope.
    ar.Abort();
  } catch (CXArchiveException* e) {
    cause = 100 + e->m_cause;
    ar.Abort();
  }
  // The handlers have copied the cause into an int, so nothing reads the exception object after
  // this call.
  XDeleteThreadException();
  return cause;
}

// The using declaration makes ReadPreviousVersion callable from a test, so it can be given an
// archive directly instead of through Serialize.
class CBagAccess : public CCustomData {
 public:
  using CCustomData::ReadPreviousVersion;
};

}  // namespace

TEST(CustomDataStream, EmptyBag) {
  CCustomData empty;
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    empty.Serialize(ar);
    ar.Close();
  }
  const Bytes eight{0x35, 0x53, 0x55, 0x43, 0, 0, 0, 0};
  ASSERT_EQ(file.GetLength(), 8u);
  EXPECT_EQ(Bytes(file.GetBuffer(), file.GetBuffer() + 8), eight);
  // A start value other than 0 shows that the size is written even when no block is returned.
  unsigned long long size = 9;
  EXPECT_EQ(empty.SerializeToData(size), nullptr);
  EXPECT_EQ(size, 0u);

  CCustomData bag;
  bag.SetInt(kA, 1);
  EXPECT_EQ(LoadCause(bag, eight), -1);
  EXPECT_FALSE(bag.HasData());
  EXPECT_EQ(bag.GetLegacyStringKind(), 0);
  // An empty form gives false here yet raises nothing through Serialize, so false alone does not
  // tell an empty bag from a damaged one.
  EXPECT_FALSE(bag.SerializeFromData(eight.data(), eight.size()));
  EXPECT_FALSE(bag.SerializeFromData(eight.data(), 0));
  // A total of exactly 20: an empty bag as well.
  const Bytes twenty = Concat({Bytes{0x35, 0x53, 0x55, 0x43, 20, 0, 0, 0, 1}, Bytes(19, 0)});
  EXPECT_EQ(LoadCause(bag, twenty), -1);
  EXPECT_FALSE(bag.HasData());
}

TEST(CustomDataStream, OneIntIsWrittenExactly) {
  CCustomData bag;
  bag.SetInt(kA, 5);
  EXPECT_EQ(Serialized(bag), OneIntForm());
  CCustomData back;
  // The form is a temporary that ends with this statement, so the comparisons below need the bag
  // to hold its own copy of the value.
  ASSERT_TRUE(back.SerializeFromData(OneIntForm().data(), 44));
  EXPECT_TRUE(back.IsEqual(bag));
  EXPECT_TRUE(CCustomData::SerializeFromData(back, OneIntForm().data(), 44));
  int v;
  EXPECT_TRUE(back.GetInt(kA, v));
  EXPECT_EQ(v, 5);
}

TEST(CustomDataStream, WritingTrimsAndKeepsOrder) {
  CCustomData bag;
  // Of 100 doubles one is removed from the middle and a string is added last, which leaves 99 + 1
  // = 100 records, with 'TEXT' at index 99.
  for (unsigned int id = 1; id <= 100; ++id) bag.SetDouble(id, id * 0.5);
  bag.RemoveCustom(50);
  bag.SetString(FCC("TEXT"), L"t\u00e9xt");
  const Bytes bytes = Serialized(bag);
  unsigned int bufferSize;
  const void* buffer = bag.GetData(bufferSize);
  // The stream is 8 bytes of magic and total, 20 of header, then the bag's own buffer unchanged,
  // so the layout in memory is also the stored layout.
  ASSERT_EQ(bytes.size(), 28u + bufferSize);
  EXPECT_EQ(std::memcmp(bytes.data() + 28, buffer, bufferSize), 0);
  EXPECT_EQ(bytes[12], 100);  // record count
  CCustomData back;
  ASSERT_TRUE(back.SerializeFromData(bytes.data(), bytes.size()));
  EXPECT_TRUE(back.IsEqual(bag));
  unsigned int type;
  EXPECT_EQ(back.GetIDByIndex(99, type), FCC("TEXT"));
}

TEST(CustomDataStream, PreviousCurrentFormReadsTheSame) {
  CCustomData bag;
  ASSERT_EQ(LoadCause(bag, OneIntForm({'4', 'S', 'U', 'C'})), -1);
  int v;
  EXPECT_TRUE(bag.GetInt(kA, v));
  EXPECT_EQ(v, 5);
  // The value-bytes field is not checked.
  ASSERT_EQ(LoadCause(bag, OneIntForm({'5', 'S', 'U', 'C'}, 1, 99)), -1);
  EXPECT_TRUE(bag.GetInt(kA, v));
}

TEST(CustomDataStream, OlderTextForm) {
  // 'CUST': one older record holding 7 under 'ABCD', then 3 padding bytes.
  const Bytes cust{0x54, 0x53, 0x55, 0x43, 19, 0, 0, 0, 0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0,
                   0,    0,    0,    0,    7,  0, 0, 0, 0,    0,    0};
  // An older record is id, value size, more flag and value, with no type: 12 + 4 bytes and 3 of
  // padding give the total of 19.
  CCustomData bag;
  ASSERT_EQ(LoadCause(bag, cust), -1);
  EXPECT_EQ(bag.GetLegacyStringKind(), CCustomData::kindText);
  EXPECT_EQ(bag.GetDataKindOf(kA), CCustomData::typeUntyped);
  int v = 0;
  EXPECT_TRUE(bag.GetInt(kA, v));
  EXPECT_EQ(v, 7);
  // Saving moves the older content into the current form: kind 2 is kept in the header, the
  // missing type is written as four spaces and the padding is gone, so the total is 20 + 16 = 36.
  const Bytes again{0x35, 0x53, 0x55, 0x43, 36, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                    0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0, 0x20, 0x20, 0x20, 0x20, 7, 0, 0, 0};
  EXPECT_EQ(Serialized(bag), again);
  CCustomData back;
  ASSERT_TRUE(back.SerializeFromData(again.data(), again.size()));
  EXPECT_EQ(back.GetLegacyStringKind(), CCustomData::kindText);
  EXPECT_TRUE(back.GetInt(kA, v));
  // An older form with size 0: empty, with its kind.
  EXPECT_EQ(LoadCause(bag, Bytes{0x54, 0x53, 0x55, 0x43, 0, 0, 0, 0}), -1);
  EXPECT_FALSE(bag.HasData());
}

TEST(CustomDataStream, OlderUnicodeForm) {
  // 'CUSU': two records chained by the more flag, stride 15 + value size.
  const Bytes cusu = Concat({Bytes{0x55, 0x53, 0x55, 0x43, 35, 0, 0, 0},
                             Bytes{0x44, 0x43, 0x42, 0x41, 6, 0, 0, 0, 1, 0, 0, 0, 'h', 0, 0xE9, 0, 0, 0, 0, 0, 0},
                             Bytes{'B', 'B', 'B', 'B', 2, 0, 0, 0, 0, 0, 0, 0, 9, 0}});
  // The first record takes 15 + 6 = 21 bytes and the last 12 + 2 = 14, which gives 35: the last
  // record may stand without padding.
  CCustomData bag;
  ASSERT_EQ(LoadCause(bag, cusu), -1);
  EXPECT_EQ(bag.GetLegacyStringKind(), CCustomData::kindUnicode);
  CXTString<wchar_t> w;
  EXPECT_TRUE(bag.GetString(kA, w));
  EXPECT_EQ(w, L"h\u00e9");
  EXPECT_EQ(bag.GetDataSize(kB), 2u);
}

TEST(CustomDataStream, DamagedFormsEmptyTheBag) {
  const Bytes good = OneIntForm();
  Bytes version2 = good;
  version2[8] = 2;
  Bytes pastEnd = good;
  pastEnd[32] = 5;  // the record's value size runs past the payload
  Bytes shortPayload(good.begin(), good.end() - 1);
  Bytes shortHeader(good.begin(), good.begin() + 20);
  Bytes hugeTotal = good;
  hugeTotal[4] = hugeTotal[5] = hugeTotal[6] = hugeTotal[7] = 0xFF;
  Bytes totalBelow20 = good;
  // 19 is one short of the 20-byte header; EmptyBag shows the other side of this limit, where
  // exactly 20 loads.
  totalBelow20[4] = 19;
  const Bytes unknown = OneIntForm({'6', 'S', 'U', 'C'});
  const Bytes oldPastEnd{0x54, 0x53, 0x55, 0x43, 16, 0, 0, 0, 0x44, 0x43, 0x42, 0x41, 9, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0};
  // The more flag promises another record, but after 12 + 4 + 3 bytes just 3 of the 22 are left,
  // fewer than the 12 a record head takes.
  const Bytes oldPartialNext{0x54, 0x53, 0x55, 0x43, 22, 0, 0, 0, 0x44, 0x43, 0x42, 0x41, 4, 0,
                             0,    0,    1,    0,    0,  0, 7, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  const Bytes oldShort{0x54, 0x53, 0x55, 0x43, 100, 0, 0, 0, 1, 2, 3};
  for (const Bytes* damaged : std::initializer_list<const Bytes*>{&version2, &pastEnd, &shortPayload, &shortHeader, &hugeTotal, &totalBelow20, &unknown,
                               &oldPastEnd, &oldPartialNext, &oldShort}) {
    CCustomData bag;
    bag.SetInt(kB, 1);
    EXPECT_EQ(LoadCause(bag, *damaged), CXFileException::generic);
    EXPECT_FALSE(bag.HasData());
    // The load above has emptied the bag, so it is filled again to show that the block reader
    // empties it too.
    bag.SetInt(kB, 1);
    EXPECT_FALSE(bag.SerializeFromData(damaged->data(), damaged->size()));
    EXPECT_FALSE(bag.HasData());
  }
  // A stream that ends inside the total size: the archive's end of file.
  CCustomData bag;
  // Here the archive itself raises the error, whereas shortHeader, which is cut after a complete
  // total, is reported as a file exception.
  EXPECT_EQ(LoadCause(bag, Bytes{0x35, 0x53, 0x55, 0x43, 1}), 100 + CXArchiveException::endOfFile);
}

TEST(CustomDataStream, PreviousVersionNeedsLoadingArchive) {
  CBagAccess bag;
  CXMemFile file;
  CXArchive ar(&file, CXArchive::store);
  int cause = -1;
  try {
    bag.ReadPreviousVersion(ar);
  } catch (CXArchiveException* e) {
    cause = e->m_cause;
  }
  XDeleteThreadException();
  EXPECT_EQ(cause, CXArchiveException::writeOnly);
  ar.Abort();
}

TEST(CustomDataStream, ExchangeLeavesCallerExceptionAlone) {
  // A caller inside a handler keeps its registered exception.
  CXException* outer = new CXException(L"outer");
  XSetThreadException(outer);
  CCustomData bag;
  const Bytes bad{1, 2, 3, 4};
  EXPECT_FALSE(bag.SerializeFromData(bad.data(), bad.size()));
  // Reading through outer needs it still alive: a failed load that gave up the registered
  // exception would leave a dangling pointer here.
  EXPECT_EQ(outer->m_message, L"outer");
  XDeleteThreadException();
}

TEST(CustomDataStream, Dump) {
  CCustomData one;
  one.SetInt(kA, 5);
  EXPECT_EQ(one.DumpCustomData(false, 0), L"ABCD ( INT) : 5\r\n");
  EXPECT_EQ(CCustomData().DumpCustomData(true, 2), L"");

  CCustomData bag;
  const uint8_t bin[3] = {0x0A, 0xFF, 0x00};
  bag.SetBinary(FCC("BIN1"), bin, 3);
  bag.SetBool(FCC("BOOL"), 7);
  bag.SetChar(FCC("CHR1"), -3);
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so a signed print would show a
  // negative number.
  bag.SetUInt(FCC("UIN1"), 4000000000u);
  bag.SetUChar(FCC("UCH1"), 250);
  bag.SetLongInt(FCC("LL01"), -(1LL << 40));
  bag.SetULongInt(FCC("ULL1"), 18446744073709551615ull);
  bag.SetFloat(FCC("FLT1"), 1.5f);
  bag.SetDouble(FCC("DBL1"), 0.1);
  bag.SetPtr(FCC("PTR1"), reinterpret_cast<void*>(0x1234ABCDull));
  bag.SetString(FCC("STR1"), L"h\u00e9");
  CCustomData::CStringArray list;
  list.Add(L"a");
  list.Add(L"b");
  bag.SetStringArray(FCC("LST1"), list);
  bag.SetArray(FCC("ARR1"), nullptr, 1, 1);
  CCustomData inner;
  inner.SetInt(kB, 2);
  bag.SetCustomData(FCC("SUB1"), inner);
  EXPECT_EQ(bag.DumpCustomData(true, 1),
            L"\tBIN1 ( BIN) : 0xA 0xFF 0x0 \r\n"
            L"\tBOOL (BOOL) : 1\r\n"
            L"\tCHR1 (CHAR) : -3\r\n"
            L"\tUIN1 (UINT) : 4000000000\r\n"
            L"\tUCH1 (UCHR) : 250\r\n"
            L"\tLL01 (LLON) : -1099511627776\r\n"
            L"\tULL1 (ULLO) : 18446744073709551615\r\n"
            L"\tFLT1 (FLOA) : 1.500000\r\n"
            L"\tDBL1 (DOUB) : 0.100000\r\n"
            L"\tPTR1 (PTR6) : 0x1234ABCD\r\n"
            L"\tSTR1 (UNIC) : h\u00e9\r\n"
            L"\tLST1 (USTR) : a), b), \r\n"
            L"\tARR1 (ARRA) : ?\r\n"
            L"\tSUB1 (CDA2) : Sub data\r\n"
            L"\t\tBBBB ( INT) : 2\r\n");
  // Without indent, nested lines get no tabs either.
  CCustomData outer;
  outer.SetCustomData(FCC("SUB1"), inner);
  EXPECT_EQ(outer.DumpCustomData(false, 3), L"SUB1 (CDA2) : Sub data\r\nBBBB ( INT) : 2\r\n");
}

TEST(CustomDataStream, DumpOfUnreadableValues) {
  // Values of the wrong size print as 0, untyped ones as "?".
  CCustomData bag;
  const Bytes records{0x44, 0x43, 0x42, 0x41, 3, 0, 0, 0, 0x54, 0x4E, 0x49, 0x20, 1, 2, 3,
                      'B',  'B',  'B',  'B',  1, 0, 0, 0, 0x20, 0x20, 0x20, 0x20, 9};
  // SetData takes bare records without magic or header, one directly after the other: 12 + 3
  // bytes, then 12 + 1. The first falls short of the four bytes an ' INT' needs.
  bag.SetData(records.data(), static_cast<unsigned int>(records.size()));
  EXPECT_EQ(bag.DumpCustomData(), L"ABCD ( INT) : 0\r\nBBBB (    ) : ?\r\n");
}

// The legacy-kind field of the current form holds one of the known kinds;
// any other is a damaged bag, not a bag whose types go unchecked.
TEST(CustomDataStream, UnknownLegacyKindIsDamaged) {
  for (const uint8_t kind : {uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(0x80)}) {
    Bytes form = OneIntForm();
    form[20] = kind;
    CCustomData bag;
    // The kind is cast for the message because a uint8_t would print as a character.
    EXPECT_EQ(LoadCause(bag, form), kind <= 2 ? -1 : int(CXFileException::generic)) << int(kind);
    EXPECT_EQ(bag.GetLegacyStringKind(), kind <= 2 ? int(kind) : 0);
  }
}

// A bag that holds one id twice reads as the later record, and equals its
// own copy and a bag built with that value.
TEST(CustomDataStream, RepeatedIdKeepsTheLaterRecord) {
  // One id is counted as two records, so the total is 20 + 2 * 16 = 52, with the value 5 stored
  // ahead of 6.
  const Bytes twice = Concat({Bytes{'5', 'S', 'U', 'C', 52, 0, 0, 0},
                              Bytes{1, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                              Bytes{0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0, 0x54, 0x4E, 0x49, 0x20, 5, 0, 0, 0},
                              Bytes{0x44, 0x43, 0x42, 0x41, 4, 0, 0, 0, 0x54, 0x4E, 0x49, 0x20, 6, 0, 0, 0}});
  CCustomData bag;
  ASSERT_EQ(LoadCause(bag, twice), -1);
  int v = 0;
  EXPECT_TRUE(bag.GetInt(kA, v));
  EXPECT_EQ(v, 6);
  const CCustomData copy(bag);
  EXPECT_TRUE(bag.IsEqual(copy));
  EXPECT_TRUE(copy.IsEqual(bag));
  CCustomData built;
  built.SetInt(kA, 6);
  EXPECT_TRUE(bag.IsEqual(built));
  EXPECT_TRUE(built.IsEqual(bag));
  // 5 is the value of the earlier record, which must not make the bags equal. Both directions are
  // checked because either bag may be the one that repeats the id.
  built.SetInt(kA, 5);
  EXPECT_FALSE(bag.IsEqual(built));
  EXPECT_FALSE(built.IsEqual(bag));
}
