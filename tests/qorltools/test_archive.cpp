// The binary archive: primitive values, counts, string lengths and strings,
// class and object tags, errors, and the buffer over memory and disk files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xobject.h"
#include "tests/qorltools/test_stream_support.h"
#include "tests/support/exception_support.h"

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------------------
// Serializable test classes

// The class of the stream example: schema 2, a four-letter name, one int.
class ABCD : public CXObject {
  XDECLARE_CREATABLE_CLASS(ABCD)
 public:
  // The default is part of the expected bytes in the object tests: an untouched ABCD stores its
  // value as 07 00 00 00.
  int m_value = 7;
  // One function serves both directions, and the archive's mode picks the branch. The value goes
  // out as a bare four-byte int with no tag, so both branches have to name the same type.
  void Serialize(CXArchive& ar) override {
    if (ar.IsStoring())
      ar << m_value;
    else
      ar >> m_value;
  }
};
XIMPLEMENT_CREATABLE_CLASS(ABCD, CXObject, 2)

// A node of a graph: strings, values of every width, children and a back
// reference to its parent (a cycle).
class CArchiveTestNode : public CXObject {
  // Schema 3 goes into the class record, and as the versionable flag is not set, a stream with
  // another schema number for this class is refused on loading.
  XDECLARE_CREATABLE_CLASS(CArchiveTestNode)
 public:
  ~CArchiveTestNode() override { ++s_destroyed; }

  CXTString<wchar_t> m_name;
  CXTString<char> m_tag;
  long long m_big = 0;
  double m_ratio = 0;
  short m_small = 0;
  bool m_flag = false;
  CArchiveTestNode* m_parent = nullptr;
  std::vector<CXObject*> m_children;  // owned, may repeat, may hold null

  // Nothing in the stream names a field, so the loading branch must read the same fields, in the
  // same order and with the same widths, as the storing branch writes them. A field added to one
  // branch alone shifts everything read after it.
  void Serialize(CXArchive& ar) override {
    if (ar.IsStoring()) {
      ar << m_name << m_tag << m_big << m_ratio << m_small << m_flag;
      // The parent is normally in the middle of its own Serialize here. It already has an index by
      // then, so a short object tag comes out instead of a second copy, and that is what ends the
      // cycle.
      ar << static_cast<const CXObject*>(m_parent);
      ar.WriteCount(m_children.size());
      for (CXObject* c : m_children) ar << static_cast<const CXObject*>(c);
    } else {
      ar >> m_name >> m_tag >> m_big >> m_ratio >> m_small >> m_flag;
      // The archive hands back a plain CXObject pointer, hence the local and the cast. The cast
      // checks nothing, so the stream must hold a node here. A parent that is still being read has
      // only the fields read so far.
      CXObject* parent = nullptr;
      ar >> parent;
      m_parent = static_cast<CArchiveTestNode*>(parent);
      // ReadCount refuses a count larger than the number of bytes left. Each child takes at least
      // a two-byte tag, so a valid list passes, while a damaged count is stopped before the vector
      // grows to it.
      m_children.resize(ar.ReadCount());
      for (CXObject*& c : m_children) ar >> c;
    }
  }

  static inline int s_destroyed = 0;
};
XIMPLEMENT_CREATABLE_CLASS(CArchiveTestNode, CXObject, 3)

class CArchiveTestLeaf : public CArchiveTestNode {
  // The leaf adds no data and inherits Serialize. In a stream only its class record tells it from
  // its base class, which makes it a check that the derived class is the one created on loading.
  XDECLARE_CREATABLE_CLASS(CArchiveTestLeaf)
};
XIMPLEMENT_CREATABLE_CLASS(CArchiveTestLeaf, CArchiveTestNode, 3)

// Accepts any stored schema and remembers the one it was read with.
class CArchiveTestVersioned : public CXObject {
  XDECLARE_CREATABLE_CLASS(CArchiveTestVersioned)
 public:
  unsigned int m_readSchema = 0;
  void Serialize(CXArchive& ar) override {
    // The schema is asked for while the archive is reading this very object. Storing writes no
    // data at all, so a stored object of this class consists of its class or class tag alone.
    if (ar.IsLoading()) m_readSchema = ar.GetObjectSchema();
  }
};
// The flag is combined with the schema number 5. Without it a stored schema other than 5 would be
// refused, as happens with ABCD.
XIMPLEMENT_CREATABLE_CLASS(CArchiveTestVersioned, CXObject, CXRuntimeClass::versionable | 5)

// An exception that tells when it is destroyed.
class CArchiveTestException : public CXUserException {
 public:
  // The destructor writes through this pointer, so the bool must outlive the exception. The tests
  // pass static members or a local that is still in scope when the exception is released.
  explicit CArchiveTestException(bool* destroyed) : m_destroyed(destroyed) {}
  ~CArchiveTestException() override { *m_destroyed = true; }
  bool* m_destroyed;
};

// Raises and handles an exception of its own while reading, without
// releasing it, or fails when asked to.
class CArchiveTestGuarded : public CXObject {
  XDECLARE_CREATABLE_CLASS(CArchiveTestGuarded)
 public:
  // The counter is not reset between tests, so a test compares it with a value taken beforehand.
  ~CArchiveTestGuarded() override { ++s_destroyed; }
  // The stored data is one bool, so the choice between failing and succeeding travels in the
  // stream. The value of s_fail at loading time plays no part.
  void Serialize(CXArchive& ar) override {
    if (ar.IsStoring()) {
      ar << s_fail;
      return;
    }
    bool fail = false;
    ar >> fail;
    if (fail) {
      CXUserException* e = new CArchiveTestException(&s_failureDestroyed);
      // Setting the exception as the thread's current one is what lets XDeleteThreadException find
      // and destroy it later. A throw of the bare pointer alone would not tie it to the thread.
      XSetThreadException(e);
      throw e;
    }
    // This exception is caught below but not deleted, so it is still the thread's current
    // exception when Serialize returns. Releasing it is left to the archive, which the test checks
    // through s_innerDestroyed.
    CArchiveTestException* inner = new CArchiveTestException(&s_innerDestroyed);
    XSetThreadException(inner);
    try {
      throw inner;
    } catch (CXException*) {
    }
  }
  static inline bool s_fail = false;
  static inline bool s_innerDestroyed = false;
  static inline bool s_failureDestroyed = false;
  static inline int s_destroyed = 0;
};
XIMPLEMENT_CREATABLE_CLASS(CArchiveTestGuarded, CXObject, 1)

// ---------------------------------------------------------------------------
// Helpers

namespace {

// The bytes are copied, so the result stays valid after the memory file is gone. A file without a
// buffer gives an empty vector, which avoids building a range from a null pointer.
Bytes Content(const CXMemFile& file) {
  const unsigned char* p = file.GetBuffer();
  return p != nullptr ? Bytes(p, p + file.GetLength()) : Bytes();
}

// Everything the block stores into a fresh archive over a memory file.
Bytes Store(const std::function<void(CXArchive&)>& block) {
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    block(ar);
    // The length of the memory file grows only as the archive flushes, so the archive has to be
    // closed before Content looks at the file.
    ar.Close();
  }
  return Content(file);
}

// Loads bytes through an archive over a memory file that reads them in place.
void Load(const Bytes& bytes, const std::function<void(CXArchive&)>& block) {
  // The last argument keeps the file from taking over the buffer, which belongs to the caller's
  // vector. Objects read by the block outlive both the archive and the file, so the block has to
  // delete them or pass them out.
  CXMemFile file(bytes.data(), bytes.size(), false);
  CXArchive ar(&file, CXArchive::load);
  block(ar);
}

// The cause of the archive exception the block throws; -1 when it throws
// none. Releases the exception.
int CauseOf(const std::function<void()>& block) { return ThrownCause<CXArchiveException>(block); }

// The first argument is taken by value and extended, so the caller's vector stays as it was and
// calls can be nested to join several parts.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The terminating NUL is left out, as class names in the stream carry a length instead.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A scratch file, removed at the end of the test.
class TempPath {
 public:
  TempPath() {
    // The process id separates test programs running at the same time, and the serial number
    // separates the files within one program.
    static int serial = 0;
    m_path = "/tmp/archive_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".bin";
  }
  ~TempPath() { std::remove(m_path.c_str()); }
  CXTString<wchar_t> Wide() const { return CXTString<wchar_t>(m_path.c_str()); }

 private:
  std::string m_path;
};

// Creating also empties a file that exists. FlushingRules depends on this, since it opens one path
// three times and expects a length of 0 in the second round after 4 bytes in the first.
constexpr unsigned int kWriteFlags = CXFile::modeCreate | CXFile::modeWrite;
constexpr unsigned int kReadFlags = CXFile::modeRead;

}  // namespace

// ---------------------------------------------------------------------------
// Primitive values

TEST(ArchivePrimitives, LittleEndianWidths) {
  const Bytes bytes = Store([](CXArchive& ar) {
    // The casts choose the stored width: a bare 0xFE or 0x1234 is an int and would take four bytes
    // instead of one or two.
    ar << true << false << 'a' << static_cast<unsigned char>(0xFE) << static_cast<short>(-2)
       << static_cast<unsigned short>(0x1234) << L'\u00e9' << -1 << 0x89ABCDEFu << 1.0f << -2ll
       << 0x0102030405060708ull << 1.0 << u'\u20ac';
  });
  // The list is 48 bytes, lowest byte first: -2 as a short is FE FF, 0x89ABCDEF is EF CD AB 89 and
  // 1.0f is 00 00 80 3F. A wchar_t takes two bytes whatever its size in memory, so U+00E9 becomes
  // E9 00.
  const Bytes expected = {1,    0,    'a',  0xFE, 0xFE, 0xFF, 0x34, 0x12, 0xE9, 0x00, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00, 0x80, 0x3F, 0xFE, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0xAC, 0x20};
  EXPECT_EQ(bytes, expected);

  Load(bytes, [](CXArchive& ar) {
    // The starting values differ from the expected ones, so a variable the archive failed to fill
    // in would show up.
    bool t = false, f = true;
    char c = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    wchar_t w = 0;
    int i = 0;
    unsigned int u = 0;
    float fl = 0;
    long long ll = 0;
    unsigned long long ull = 0;
    double d = 0;
    char16_t unit = 0;
    ar >> t >> f >> c >> uc >> s >> us >> w >> i >> u >> fl >> ll >> ull >> d >> unit;
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(w, L'\u00e9');
    EXPECT_EQ(i, -1);
    EXPECT_EQ(u, 0x89ABCDEFu);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(ll, -2);
    EXPECT_EQ(ull, 0x0102030405060708ull);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(unit, u'\u20ac');
  });
}

TEST(ArchivePrimitives, AnyNonZeroByteReadsAsTrue) {
  Load({0x02}, [](CXArchive& ar) {
    bool b = false;
    ar >> b;
    EXPECT_TRUE(b);
  });
}

// ---------------------------------------------------------------------------
// Counts

TEST(ArchiveCounts, EscapedWidths) {
  struct Case {
    unsigned long long count;
    Bytes bytes;
  };
  // A count below 0xFFFF takes two bytes. FF FF is the escape to four bytes, so 0xFFFF itself
  // already needs six: FF FF, then FF FF 00 00. Four more FF bytes are the escape to eight, so
  // 0xFFFFFFFF needs 2 + 4 + 8 = 14 bytes.
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {0x123456789Aull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(Store([&](CXArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
  }
}

TEST(ArchiveCounts, ReadBackWhenTheStreamCanHoldThem) {
  // A count is read back when the bytes of its items follow.
  for (unsigned long long count : {0ull, 1ull, 0xFFFEull, 0xFFFFull, 0x10000ull}) {
    SCOPED_TRACE(count);
    // One zero byte is appended per item, the least that ReadCount accepts. For 0x10000 that is a
    // six-byte count followed by 65536 zeros.
    const Bytes bytes = Concat(Store([&](CXArchive& ar) { ar.WriteCount(count); }), Bytes(count, 0));
    Load(bytes, [&](CXArchive& ar) { EXPECT_EQ(ar.ReadCount(), count); });
  }
  // The widest escape also decodes a small count.
  Load({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z'},
       [](CXArchive& ar) { EXPECT_EQ(ar.ReadCount(), 3u); });
}

TEST(ArchiveCounts, CountsNoStreamCanHoldAreRefused) {
  // Above INT_MAX: refused whatever follows.
  const Bytes huge = Store([](CXArchive& ar) { ar.WriteCount(0xFFFFFFFFull); });
  EXPECT_EQ(CauseOf([&] { Load(huge, [](CXArchive& ar) { ar.ReadCount(); }); }), 5);
  // 0x80000000 is INT_MAX + 1, the smallest count refused for its size alone.
  const Bytes above = Store([](CXArchive& ar) { ar.WriteCount(0x80000000ull); });
  EXPECT_EQ(CauseOf([&] { Load(above, [](CXArchive& ar) { ar.ReadCount(); }); }), 5);
  // More items than bytes left.
  const Bytes big = Store([](CXArchive& ar) { ar.WriteCount(0x7FFFFFFF); });
  EXPECT_EQ(CauseOf([&] { Load(big, [](CXArchive& ar) { ar.ReadCount(); }); }), 3);
  // The count says five and four bytes follow, so it is one item short.
  EXPECT_EQ(CauseOf([&] { Load({0x05, 0x00, 1, 2, 3, 4}, [](CXArchive& ar) { ar.ReadCount(); }); }), 3);
}

TEST(ArchiveCounts, BytesLeftOfADiskFileBoundTheCount) {
  TempPath path;
  {
    CXFile file(path.Wide(), kWriteFlags);
    // The archive is declared after the file and so is destroyed first, writing its buffered bytes
    // while the file is still open. The order matters wherever a test relies on the destructor to
    // flush.
    CXArchive ar(&file, CXArchive::store);
    ar.WriteCount(10000);
    // One byte fewer than the count promises, so the refusal hinges on an exact reckoning of what
    // is left.
    ar.Write(Bytes(9999, 1).data(), 9999);
  }
  CXFile file(path.Wide(), kReadFlags);
  CXArchive ar(&file, CXArchive::load);
  EXPECT_EQ(CauseOf([&] { ar.ReadCount(); }), 3);
}

// ---------------------------------------------------------------------------
// String lengths and strings

TEST(ArchiveStrings, NarrowLengthEscapes) {
  struct Case {
    int length;
    size_t header;
  };
  // These lengths sit on the edges of the header forms. 254 is the last to fit one byte, because
  // FF is the escape to two. 0xFFFB is the last to fit two, because 0xFFFC to 0xFFFE mark
  // encodings and 0xFFFF is the next escape. So 0xFFFC takes 1 + 2 + 4 = 7 bytes.
  for (const Case& c : {Case{0, 1}, Case{254, 1}, Case{255, 3}, Case{0xFFFB, 3}, Case{0xFFFC, 7}}) {
    SCOPED_TRACE(c.length);
    const CXTString<char> s('x', c.length);
    const Bytes bytes = Store([&](CXArchive& ar) { ar << s; });
    ASSERT_EQ(bytes.size(), c.header + size_t(c.length));
    // The old text shows that reading replaces the string, also when the stored length is 0.
    CXTString<char> back("old");
    Load(bytes, [&](CXArchive& ar) { ar >> back; });
    EXPECT_TRUE(back == s);
  }
  EXPECT_EQ(Store([](CXArchive& ar) { ar << CXTString<char>('x', 255); }).front(), 0xFF);
  const Bytes header7 = Store([](CXArchive& ar) { ar << CXTString<char>('x', 0xFFFC); });
  // The seven bytes are the escape FF, the escape FF FF, and then 0x0000FFFC as FC FF 00 00.
  EXPECT_EQ(Bytes(header7.begin(), header7.begin() + 7), (Bytes{0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0x00, 0x00}));
}

TEST(ArchiveStrings, LengthForms) {
  struct Case {
    unsigned long long length;
    xStringEncoding encoding;
    Bytes bytes;
  };
  // An encoding mark is FF followed by 0xFFFD for UTF-8, 0xFFFE for UTF-16 or 0xFFFC for the
  // alternative UTF-16, and the length starts afresh behind it. An encoding without a mark gives
  // the plain form: 1252 is 0x04E4, stored as FF E4 04. The last case passes every escape, 1 + 2 +
  // 4 + 8 = 15 bytes.
  const Case cases[] = {
      {2, xEncodingAnsi, {0x02}},
      {2, xEncodingUtf8, {0xFF, 0xFD, 0xFF, 0x02}},
      {2, xEncodingUtf16, {0xFF, 0xFE, 0xFF, 0x02}},
      {2, xEncodingUtf16Alt, {0xFF, 0xFC, 0xFF, 0x02}},
      {1252, static_cast<xStringEncoding>(1252), {0xFF, 0xE4, 0x04}},
      {0x12345678, xEncodingAnsi, {0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
      {0x100000000ull,
       xEncodingAnsi,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(Store([&](CXArchive& ar) { ar.WriteStringLength(c.length, c.encoding); }), c.bytes);
  }
  // Read back with the data behind them.
  const Bytes utf8 = Concat({0xFF, 0xFD, 0xFF, 0xFF, 0x00, 0x01}, Bytes(256, 'a'));
  // Behind the UTF-8 mark the length is FF 00 01, that is 0x0100 = 256. The 256 bytes of text have
  // to be there even though they are not read, since a length beyond the bytes left is refused.
  Load(utf8, [](CXArchive& ar) {
    xStringEncoding e = xEncodingDefault;
    EXPECT_EQ(ar.ReadStringLength(e), 256u);
    EXPECT_EQ(e, xEncodingUtf8);
  });
  Load({0x01, 'a'}, [](CXArchive& ar) {
    xStringEncoding e = xEncodingDefault;
    EXPECT_EQ(ar.ReadStringLength(e), 1u);
    EXPECT_EQ(e, xEncodingAnsi);
  });
}

TEST(ArchiveStrings, WideStringsAreUtf16Units) {
  // The length counts units, not bytes: 2 for "ab", with four bytes behind it. An empty wide
  // string still writes its mark, four bytes in all, whereas an empty narrow one is a single 00.
  EXPECT_EQ(Store([](CXArchive& ar) { ar << CXTString<wchar_t>(L"ab"); }),
            (Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x61, 0x00, 0x62, 0x00}));
  EXPECT_EQ(Store([](CXArchive& ar) { ar << CXTString<wchar_t>(); }), (Bytes{0xFF, 0xFE, 0xFF, 0x00}));
  EXPECT_EQ(Store([](CXArchive& ar) { ar << CXTString<char>(); }), (Bytes{0x00}));

  // A character beyond U+FFFF takes a surrogate pair and counts two units.
  const CXTString<wchar_t> smile(L"\U0001F600!");
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the unit D83D and its lower
  // ten, 0x200, give DE00. With the exclamation mark that makes three units.
  const Bytes bytes = Store([&](CXArchive& ar) { ar << smile; });
  EXPECT_EQ(bytes, (Bytes{0xFF, 0xFE, 0xFF, 0x03, 0x3D, 0xD8, 0x00, 0xDE, '!', 0x00}));
  CXTString<wchar_t> back;
  Load(bytes, [&](CXArchive& ar) { ar >> back; });
  EXPECT_TRUE(back == smile);
}

TEST(ArchiveStrings, EmbeddedNulEndsTheStoredText) {
  CXTString<char> narrow("a?b");
  // The NUL is planted afterwards, because the constructor only gets a pointer to characters and
  // would end the text at a NUL in the literal.
  narrow.SetAt(1, '\0');
  CXTString<wchar_t> wide(L"a?b");
  wide.SetAt(1, L'\0');
  EXPECT_EQ(Store([&](CXArchive& ar) { ar << narrow; }), (Bytes{0x01, 'a'}));
  EXPECT_EQ(Store([&](CXArchive& ar) { ar << wide; }), (Bytes{0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00}));

  // A NUL inside stored characters cuts what is read; the rest is consumed.
  Load({0x03, 'a', 0x00, 'b', 0xFF, 0xFE, 0xFF, 0x02, 'c', 0x00, 0x00, 0x00, 0x2A}, [](CXArchive& ar) {
    CXTString<char> a;
    CXTString<wchar_t> c;
    unsigned char tail = 0;
    // The first string announces three bytes and keeps "a"; the second announces two units and
    // keeps "c". The tail reads as 2A only if the characters behind each NUL were consumed as
    // well.
    ar >> a >> c >> tail;
    EXPECT_EQ(a.GetLength(), 1);
    EXPECT_TRUE(a == "a");
    EXPECT_TRUE(c == L"c");
    EXPECT_EQ(tail, 0x2A);
  });
}

TEST(ArchiveStrings, ConvertedBetweenWidthsOnReading) {
  // Wide text read into 8-bit text arrives in the system code page
  // (Windows-1252: the euro sign is 0x80).
  const Bytes wide = Store([](CXArchive& ar) { ar << CXTString<wchar_t>(L"caf\u00e9 \u20ac"); });
  CXTString<char> narrow;
  Load(wide, [&](CXArchive& ar) { ar >> narrow; });
  EXPECT_TRUE(narrow == "caf\xE9 \x80");

  // 8-bit text read into wide text is converted from the system code page.
  const Bytes ansi = Store([](CXArchive& ar) { ar << CXTString<char>("caf\xE9 \x80"); });
  CXTString<wchar_t> back;
  Load(ansi, [&](CXArchive& ar) { ar >> back; });
  EXPECT_TRUE(back == L"caf\u00e9 \u20ac");

  // UTF-8 text: converted into wide text, kept as it is in 8-bit text.
  const Bytes utf8 = {0xFF, 0xFD, 0xFF, 0x05, 'c', 'a', 'f', 0xC3, 0xA9};
  // The length 5 counts bytes: C3 A9 is a single character, U+00E9, so the wide result has four
  // characters.
  Load(utf8, [&](CXArchive& ar) { ar >> back; });
  EXPECT_TRUE(back == L"caf\u00e9");
  Load(utf8, [&](CXArchive& ar) { ar >> narrow; });
  EXPECT_TRUE(narrow == "caf\xC3\xA9");
}

namespace {
// Reaches the protected string writers, which take any encoding.
class CEncodingArchive : public CXArchive {
 public:
  using CXArchive::CXArchive;
  using CXArchive::WriteString;
};
}  // namespace

TEST(ArchiveStrings, WritersOfEveryEncoding) {
  CXMemFile file;
  {
    // There is no Close here; the end of the block destroys the archive and so flushes it before
    // Content reads the file.
    CEncodingArchive ar(&file, CXArchive::store);
    ar.WriteString(L"ab", xEncodingUtf16Alt);
    ar.WriteString("c\xC3\xA9", xEncodingUtf8);
    // The cast selects the narrow overload. A null pointer is stored like an empty string, as the
    // single byte 00.
    ar.WriteString(static_cast<const char*>(nullptr), xEncodingAnsi);
  }
  const Bytes bytes = Content(file);
  EXPECT_EQ(bytes, (Bytes{0xFF, 0xFC, 0xFF, 0x02, 'a', 0x00, 'b', 0x00, 0xFF, 0xFD, 0xFF, 0x03, 'c', 0xC3, 0xA9, 0x00}));
  // Encoding 4 reads as UTF-16 into wide text.
  Load(bytes, [](CXArchive& ar) {
    // The third string starts out non-empty, so finding it empty proves that the stored empty
    // string was read into it.
    CXTString<wchar_t> a, b, c(L"x");
    ar >> a >> b >> c;
    EXPECT_TRUE(a == L"ab");
    EXPECT_TRUE(b == L"c\u00e9");
    EXPECT_TRUE(c.IsEmpty());
  });
}

TEST(ArchiveStrings, LengthsNoStreamCanHoldAreRefused) {
  // A length beyond the bytes left is refused before anything is allocated.
  EXPECT_EQ(CauseOf([] {
              // The length is 0x7FFFFFFF and a single byte follows, so it fails for lack of data
              // with cause 3.
              Load({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](CXArchive& ar) {
                CXTString<char> s;
                ar >> s;
              });
            }),
            3);
  // After the UTF-16 mark come all the escapes and then eight FF bytes, a length of 2^64 - 1
  // units. Twice that does not fit 64 bits, so it cannot be weighed against the bytes left by a
  // plain multiplication, and the cause is 5 instead of 3.
  EXPECT_EQ(CauseOf([] {
              Load({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF},
                   [](CXArchive& ar) {
                     CXTString<wchar_t> s;
                     ar >> s;
                   });
            }),
            5);
  // A wide string whose units run past the end of the stream.
  EXPECT_EQ(CauseOf([] {
              // Three units need six bytes and only five follow.
              Load({0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 'b', 0x00, 'c'}, [](CXArchive& ar) {
                CXTString<wchar_t> s;
                ar >> s;
              });
            }),
            3);
}

// A stream that cannot say how much is left cannot refuse a length up
// front: the text is read in bounded pieces and ends at the stream's end,
// with the archive exception and no allocation of the whole length.
TEST(ArchiveStrings, LengthsOfAStreamOfUnknownSizeAreReadInPieces) {
  // This does what Load does, but over a file that does not reveal its length, so the check
  // against the bytes left cannot apply.
  const auto loadUnknown = [](const Bytes& bytes, const std::function<void(CXArchive&)>& block) {
    CUnknownLengthFile file(bytes);
    CXArchive ar(&file, CXArchive::load);
    block(ar);
  };
  const Bytes eight = Text("abcdefgh");
  // Both headers announce 0x7FFFFFFF characters or units, with eight bytes of text behind them.
  const Bytes narrow = Concat({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, eight);
  const Bytes wide = Concat({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, eight);
  // Each stream is read into narrow and into wide text, so the reads that convert between widths
  // are tried as well as the direct ones.
  for (const Bytes& bytes : {narrow, wide}) {
    EXPECT_EQ(CauseOf([&] {
                loadUnknown(bytes, [](CXArchive& ar) {
                  CXTString<char> s;
                  ar >> s;
                });
              }),
              CXArchiveException::endOfFile);
    EXPECT_EQ(CauseOf([&] {
                loadUnknown(bytes, [](CXArchive& ar) {
                  CXTString<wchar_t> s;
                  ar >> s;
                });
              }),
              CXArchiveException::endOfFile);
  }
  // Texts longer than one piece still arrive whole.
  const std::string longText(3 << 20, 'x');
  const Bytes stored = Store([&](CXArchive& ar) { ar << CXTString<char>(longText.c_str()); });
  loadUnknown(stored, [&](CXArchive& ar) {
    CXTString<char> s;
    ar >> s;
    EXPECT_EQ(s.GetLength(), int(longText.size()));
  });
  // 3 << 19 units of two bytes are 3 MiB, the same amount of data as the 3 << 20 narrow characters
  // above.
  const std::wstring longWide(3 << 19, L'\u00e9');
  const Bytes storedWide = Store([&](CXArchive& ar) { ar << CXTString<wchar_t>(longWide.c_str()); });
  loadUnknown(storedWide, [&](CXArchive& ar) {
    CXTString<wchar_t> s;
    ar >> s;
    // Comparing the whole text, not just its length, would also reveal pieces joined in the wrong
    // place.
    EXPECT_TRUE(std::wstring(static_cast<const wchar_t*>(s)) == longWide);
  });
}

// ---------------------------------------------------------------------------
// Objects and classes

TEST(ArchiveObjects, StreamExample) {
  ABCD object;
  const Bytes bytes = Store([&](CXArchive& ar) { ar << &object << &object; });
  // FF FF announces a new class, followed by schema 2, name length 4 and the name, then the value
  // 7. Classes and objects share one numbering: the class is 1 and the object 2, so storing the
  // object again gives just 02 00.
  const Bytes expected = {0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00, 'A', 'B', 'C', 'D', 0x07, 0x00, 0x00, 0x00, 0x02, 0x00};
  EXPECT_EQ(bytes, expected);

  Load(bytes, [](CXArchive& ar) {
    CXObject* first = nullptr;
    CXObject* second = nullptr;
    ar >> first >> second;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first->IsKindOf(ABCD::GetThisRuntimeClassDescriptor()));
    EXPECT_EQ(static_cast<ABCD*>(first)->m_value, 7);
    // Both pointers are the same object, so it is deleted once. The archive leaves the objects it
    // read to the caller.
    delete first;
  });
}

TEST(ArchiveObjects, SecondObjectOfAKnownClassTakesAClassTag) {
  ABCD a, b;
  b.m_value = 9;
  const Bytes bytes = Store([&](CXArchive& ar) { ar << static_cast<const CXObject*>(nullptr) << &a << &b; });
  // Null is 00 00 and takes no index. The class becomes 1 and the first object 2, so the second
  // object starts with 01 80, that is 0x8001: the top bit marks a class and the rest is its index.
  const Bytes expected = Concat(Concat({0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00}, Text("ABCD")),
                                {0x07, 0x00, 0x00, 0x00, 0x01, 0x80, 0x09, 0x00, 0x00, 0x00});
  EXPECT_EQ(bytes, expected);

  Load(bytes, [](CXArchive& ar) {
    // The made-up address is not dereferenced; it only shows that reading a null reference
    // overwrites the pointer.
    CXObject* none = reinterpret_cast<CXObject*>(1);
    CXObject* first = nullptr;
    CXObject* second = nullptr;
    ar >> none >> first >> second;
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<ABCD*>(second)->m_value, 9);
    delete first;
    delete second;
  });
}

TEST(ArchiveObjects, WriteClassAndReadClassShareTheTags) {
  const Bytes bytes = Store([](CXArchive& ar) {
    ar.WriteClass(ABCD::GetThisRuntimeClassDescriptor());
    // On a storing archive SerializeClass writes. The class already has index 1, so only its tag
    // 01 80 comes out.
    ar.SerializeClass(ABCD::GetThisRuntimeClassDescriptor());
  });
  EXPECT_EQ(bytes, Concat(Concat({0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00}, Text("ABCD")), {0x01, 0x80}));
  Load(bytes, [](CXArchive& ar) {
    unsigned int schema = 0;
    // The schema returned is the one found in the stream, 2 here. With no class requested, any
    // registered class is accepted.
    EXPECT_EQ(ar.ReadClass(nullptr, &schema), ABCD::GetThisRuntimeClassDescriptor());
    EXPECT_EQ(schema, 2u);
    // ABCD satisfies a request for its base class CXObject, and the short tag leads back to the
    // same descriptor as the full record.
    EXPECT_EQ(ar.ReadClass(CXObject::GetThisRuntimeClassDescriptor()), ABCD::GetThisRuntimeClassDescriptor());
  });
}

TEST(ArchiveObjects, StreamErrors) {
  const Bytes abcd = Concat({0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00}, Text("ABCD"));
  // Two objects are read, because in several cases the first is valid and the error sits in the
  // second tag. The inner closure copies the bytes: it runs later, in the loop, when the
  // temporaries it was made from are gone.
  auto readObject = [](const Bytes& bytes, const CXRuntimeClass* requested = nullptr) {
    return [bytes, requested] {
      Load(bytes, [&](CXArchive& ar) {
        CXObject* o = ar.ReadObject(requested);
        delete o;
        o = ar.ReadObject(requested);
        delete o;
      });
    };
  };
  struct Case {
    const char* what;
    std::function<void()> block;
    int cause;
  };
  // Most tags can be worked out from the numbering, with ABCD as 1 and its object as 2. 0x8002
  // asks for a class and finds an object, 0x0001 asks for an object and finds a class. FF 7F
  // switches to a four-byte tag, here index 0x1000, far past the two entries loaded.
  const Case cases[] = {
      {"unregistered class", readObject(Concat({0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Text("NoSuchClass"))), 6},
      {"schema of a class that is not versionable",
       readObject(Concat(Concat({0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00}, Text("ABCD")), {7, 0, 0, 0})), 7},
      {"not of the requested class",
       readObject(Concat(abcd, {7, 0, 0, 0}), CArchiveTestNode::GetThisRuntimeClassDescriptor()), 6},
      {"reference to an object of another class",
       [abcd] {
         // This case cannot use readObject, which deletes the first object before the second read.
         // The object must still exist when its class is compared, so it is deleted in the handler
         // and the exception is passed on.
         Load(Concat(abcd, {7, 0, 0, 0, 0x02, 0x00}), [](CXArchive& ar) {
           CXObject* o = ar.ReadObject(nullptr);
           try {
             ar.ReadObject(CArchiveTestNode::GetThisRuntimeClassDescriptor());
           } catch (...) {
             delete o;
             throw;
           }
         });
       },
       6},
      {"class tag before any class", readObject({0x01, 0x80}), 5},
      {"class tag 0", readObject({0x00, 0x80}), 5},
      {"class tag naming an object", readObject(Concat(abcd, {7, 0, 0, 0, 0x02, 0x80})), 5},
      {"object tag naming a class", readObject(Concat(abcd, {7, 0, 0, 0, 0x01, 0x00})), 5},
      {"object tag past the load array", readObject(Concat(abcd, {7, 0, 0, 0, 0xFF, 0x7F, 0x00, 0x10, 0x00, 0x00})), 5},
      {"object tag where a class must stand",
       [] { Load({0x01, 0x00}, [](CXArchive& ar) { ar.ReadClass(); }); }, 5},
      {"class name of 256 bytes",
       readObject(Concat({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x01}, Bytes(256, 'N'))), 6},
      {"class record cut short", readObject({0xFF, 0xFF, 0x02, 0x00, 0x04, 0x00, 'A', 'B'}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CauseOf(c.block), c.cause);
  }
}

TEST(ArchiveObjects, VersionableClassAcceptsAnyStoredSchema) {
  // The record carries schema 9 while the class declares 5, and 0x15 is 21, the length of the
  // name. No data follows, as this class stores none.
  const Bytes bytes = Concat({0xFF, 0xFF, 0x09, 0x00, 0x15, 0x00}, Text("CArchiveTestVersioned"));
  Load(bytes, [](CXArchive& ar) {
    CXObject* o = ar.ReadObject(nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(static_cast<CArchiveTestVersioned*>(o)->m_readSchema, 9u);
    // The schema stays available after the read has finished, until another read changes it.
    EXPECT_EQ(ar.GetObjectSchema(), 9u);
    delete o;
  });
  // Only the low 16 bits of the schema word are stored.
  CArchiveTestVersioned v;
  EXPECT_EQ(Store([&](CXArchive& ar) { ar << &v; }), Concat({0xFF, 0xFF, 0x05, 0x00, 0x15, 0x00}, Text("CArchiveTestVersioned")));
}

TEST(ArchiveObjects, IndexesBeyondTheSmallTagsUseBigTags) {
  // 0x8000 objects of one class, then the last one again, then a second
  // class whose index no longer fits a small class tag.
  std::vector<ABCD> many(0x8000);
  // Distinct values let the test tell afterwards whether an object landed in its proper place.
  for (size_t i = 0; i < many.size(); ++i) many[i].m_value = int(i);
  CArchiveTestVersioned v1, v2;
  const Bytes bytes = Store([&](CXArchive& ar) {
    for (ABCD& o : many) ar << &o;
    ar << &many.back() << &v1 << &v2;
  });
  // Class ABCD is index 1, objects 2 to 0x8001; then the repeated object,
  // the new class (0x8002) with v1 (0x8003), and v2 after a big class tag.
  const size_t objects = 10 + 4 + (0x8000 - 1) * 6;
  // The slice below would run past the end of a shorter vector, so the test has to stop here if
  // the size is wrong.
  ASSERT_GT(bytes.size(), objects + 6);
  // 7FFF is the escape to a four-byte tag and the last object has index 0x8001, hence FF 7F 01 80
  // 00 00.
  EXPECT_EQ(Bytes(bytes.begin() + objects, bytes.begin() + objects + 6), (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
  const Bytes tail(bytes.end() - 6, bytes.end());
  // In a four-byte tag the class mark is the top bit of all 32: class 0x8002 becomes 0x80008002.
  // The object has no data of its own, so this tag ends the stream.
  EXPECT_EQ(tail, (Bytes{0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80}));

  Load(bytes, [&](CXArchive& ar) {
    std::vector<CXObject*> read(0x8000);
    for (CXObject*& o : read) ar >> o;
    CXObject* again = nullptr;
    CXObject* r1 = nullptr;
    CXObject* r2 = nullptr;
    ar >> again >> r1 >> r2;
    EXPECT_EQ(again, read.back());
    EXPECT_EQ(static_cast<ABCD*>(read[12345])->m_value, 12345);
    ASSERT_NE(r2, nullptr);
    EXPECT_TRUE(r2->IsKindOf(CArchiveTestVersioned::GetThisRuntimeClassDescriptor()));
    EXPECT_NE(r1, r2);
    // The repeated reference is the last element of the vector, so deleting it separately would
    // delete it twice.
    for (CXObject* o : read) delete o;
    delete r1;
    delete r2;
  });
}

namespace {

// A graph with shared children, nulls, a derived class and parent cycles.
struct Graph {
  CArchiveTestNode root;
  CArchiveTestNode child;
  CArchiveTestLeaf leaf;
  ABCD shared;

  Graph() {
    // The name mixes a character above ASCII with one beyond U+FFFF, so the round trip covers
    // surrogate pairs too.
    root.m_name = L"root \u00e9\U0001F600";
    root.m_tag = "tag";
    root.m_big = -123456789012345ll;
    root.m_ratio = 0.25;
    root.m_small = -7;
    root.m_flag = true;
    child.m_name = L"child";
    child.m_parent = &root;
    leaf.m_name = L"leaf";
    leaf.m_parent = &child;
    // The child is stored first and takes the leaf along with it. The leaf's place in this list
    // and the second mention of the shared object are therefore only tags.
    root.m_children = {&child, &shared, nullptr, &leaf, &shared};
    // The child also lists the root, which gives a second kind of cycle, through the children as
    // well as through the parent pointer.
    child.m_children = {&leaf, &root};
  }
  ~Graph() {
    root.m_children.clear();
    child.m_children.clear();
  }
};

// Collecting comes first and deleting second, because the walk still reads the child lists of
// objects found earlier. Parents are not followed, so an object reachable only through m_parent
// would be missed; in this graph the children lead to every object.
void DeleteGraph(CXObject* root) {
  // Every object of the graph read back, each once.
  std::vector<CXObject*> seen;
  std::function<void(CXObject*)> walk = [&](CXObject* o) {
    if (o == nullptr || std::find(seen.begin(), seen.end(), o) != seen.end()) return;
    seen.push_back(o);
    // Only nodes have children to follow. A leaf passes as well, being derived from the node
    // class, while an ABCD ends the walk.
    if (o->IsKindOf(CArchiveTestNode::GetThisRuntimeClassDescriptor())) {
      auto* n = static_cast<CArchiveTestNode*>(o);
      for (CXObject* c : n->m_children) walk(c);
    }
  };
  walk(root);
  for (CXObject* o : seen) delete o;
}

}  // namespace

TEST(ArchiveObjects, GraphRoundTripsByteForByteOverMemoryAndDiskFiles) {
  Graph graph;
  const Bytes first = Store([&](CXArchive& ar) {
    ar << &graph.root;
    // The number behind the graph reads back correctly only if loading consumed exactly the bytes
    // that storing wrote.
    ar << 42;
  });

  // Memory file: read back and store again.
  CXObject* root = nullptr;
  Load(first, [&](CXArchive& ar) {
    int after = 0;
    ar >> root >> after;
    EXPECT_EQ(after, 42);
  });
  ASSERT_NE(root, nullptr);
  // The class of the root is known from what was stored, so the cast is not checked here.
  auto* r = static_cast<CArchiveTestNode*>(root);
  EXPECT_TRUE(r->m_name == graph.root.m_name);
  EXPECT_TRUE(r->m_tag == "tag");
  EXPECT_EQ(r->m_big, graph.root.m_big);
  ASSERT_EQ(r->m_children.size(), 5u);
  EXPECT_EQ(r->m_children[1], r->m_children[4]);
  EXPECT_EQ(r->m_children[2], nullptr);
  auto* child = static_cast<CArchiveTestNode*>(r->m_children[0]);
  EXPECT_EQ(child->m_parent, r);
  EXPECT_EQ(child->m_children[1], r);
  EXPECT_TRUE(r->m_children[3]->IsKindOf(CArchiveTestLeaf::GetThisRuntimeClassDescriptor()));
  EXPECT_EQ(child->m_children[0], r->m_children[3]);
  const Bytes second = Store([&](CXArchive& ar) {
    ar << root;
    ar << 42;
  });
  // Tags depend on the order in which objects are met, not on their addresses, so a faithful copy
  // of the graph gives identical bytes.
  EXPECT_EQ(second, first);
  DeleteGraph(root);

  // Disk file: the same bytes, read back the same way.
  TempPath path;
  {
    CXFile file(path.Wide(), kWriteFlags);
    CXArchive ar(&file, CXArchive::store);
    ar << &graph.root << 42;
  }
  CXMemFile copy;
  {
    CXFile file(path.Wide(), kReadFlags);
    EXPECT_EQ(file.GetLength(), first.size());
    CXArchive in(&file, CXArchive::load);
    CXObject* back = nullptr;
    int after = 0;
    in >> back >> after;
    EXPECT_EQ(after, 42);
    // The graph is stored again while the loading archive is still open, this time from the
    // objects that came off the disk file.
    CXArchive out(&copy, CXArchive::store);
    out << back << 42;
    out.Close();
    DeleteGraph(back);
  }
  EXPECT_EQ(Content(copy), first);
}

TEST(ArchiveObjects, ReleasesOnlyExceptionsRaisedWhileReading) {
  CArchiveTestGuarded::s_fail = false;
  CArchiveTestGuarded object;
  const Bytes bytes = Store([&](CXArchive& ar) { ar << &object; });

  // An enclosing handler still holds its exception while the read runs.
  bool outerDestroyed = false;
  // The exception is set without being thrown, which puts the thread in the state of a handler
  // that still holds one.
  XSetThreadException(new CArchiveTestException(&outerDestroyed));
  CArchiveTestGuarded::s_innerDestroyed = false;
  Load(bytes, [](CXArchive& ar) { delete ar.ReadObject(nullptr); });
  EXPECT_TRUE(CArchiveTestGuarded::s_innerDestroyed);
  EXPECT_FALSE(outerDestroyed);
  // This releases the thread's current exception. That the outer one is destroyed now proves it
  // was still the current one after the read had dealt with the inner one.
  XDeleteThreadException();
  EXPECT_TRUE(outerDestroyed);
}

TEST(ArchiveObjects, FailedReadDeletesTheObjectAndKeepsTheException) {
  CArchiveTestGuarded::s_fail = true;
  CArchiveTestGuarded object;
  const Bytes bytes = Store([&](CXArchive& ar) { ar << &object; });
  // The flag is cleared as soon as it is stored, so the failure below can only come from the byte
  // in the stream.
  CArchiveTestGuarded::s_fail = false;

  CArchiveTestGuarded::s_failureDestroyed = false;
  // The object on the stack lives to the end of the test. The count can therefore rise by one only
  // through the object that the failed read created and deleted.
  const int destroyed = CArchiveTestGuarded::s_destroyed;
  CXException* caught = nullptr;
  try {
    Load(bytes, [](CXArchive& ar) { ar.ReadObject(nullptr); });
  } catch (CXException* e) {
    // The handler only remembers the pointer. Releasing the exception waits until the test has
    // seen that it is still alive.
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_EQ(CArchiveTestGuarded::s_destroyed, destroyed + 1);
  EXPECT_FALSE(CArchiveTestGuarded::s_failureDestroyed);
  XDeleteThreadException();
  EXPECT_TRUE(CArchiveTestGuarded::s_failureDestroyed);
}

// ---------------------------------------------------------------------------
// Errors of direction and of the stream

TEST(ArchiveErrors, DirectionAndArguments) {
  CXMemFile file;
  CXArchive storing(&file, CXArchive::store);
  CXMemFile input(reinterpret_cast<const unsigned char*>("abcdefgh"), 8, false);
  CXArchive loading(&input, CXArchive::load);
  CXObject* object = nullptr;
  CXTString<wchar_t> s;
  struct Case {
    const char* what;
    std::function<void()> block;
    int cause;
  };
  // Class calls report a wrong direction with cause 1, the same as for a class that cannot be
  // serialized. The other calls distinguish 2 and 4 by direction. A null class is a third kind of
  // error, 6.
  const Case cases[] = {
      {"<< on a loading archive", [&] { loading << 1; }, 2},
      {"Write on a loading archive", [&] { loading.Write("x", 1); }, 2},
      {"string << on a loading archive", [&] { loading << CXTString<char>("x"); }, 2},
      {"WriteObject on a loading archive", [&] { loading.WriteObject(nullptr); }, 2},
      {"WriteCount on a loading archive", [&] { loading.WriteCount(1); }, 2},
      {">> on a storing archive", [&] { int i; storing >> i; }, 4},
      {"Read on a storing archive", [&] { char c; storing.Read(&c, 1); }, 4},
      {"string >> on a storing archive", [&] { storing >> s; }, 4},
      {"ReadCount on a storing archive", [&] { storing.ReadCount(); }, 4},
      {"ReadObject on a storing archive", [&] { storing >> object; }, 4},
      {"ReadClass on a storing archive", [&] { storing.ReadClass(); }, 1},
      {"WriteClass on a loading archive", [&] { loading.WriteClass(ABCD::GetThisRuntimeClassDescriptor()); }, 1},
      {"WriteClass of a class that cannot be serialized",
       [&] { storing.WriteClass(CXMemFile::GetThisRuntimeClassDescriptor()); }, 1},
      {"ReadClass of a class that cannot be serialized",
       [&] { loading.ReadClass(CXFile::GetThisRuntimeClassDescriptor()); }, 1},
      {"WriteClass of null", [&] { storing.WriteClass(nullptr); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CauseOf(c.block), c.cause);
  }

  bool invalid = false;
  try {
    CXArchive none(nullptr, CXArchive::load);
  } catch (CXInvalidArgException*) {
    invalid = true;
  }
  // The handler does not release the exception, so this does.
  XDeleteThreadException();
  EXPECT_TRUE(invalid);
}

TEST(ArchiveErrors, EndOfFileCarriesNoFileName) {
  TempPath path;
  {
    CXFile file(path.Wide(), kWriteFlags);
    file.Write("abc", 3);
  }
  CXFile file(path.Wide(), kReadFlags);
  CXArchive ar(&file, CXArchive::load);
  CXArchiveException* caught = nullptr;
  try {
    int i;
    // The file holds three bytes and an int needs four, so the read runs into the end.
    ar >> i;
  } catch (CXArchiveException* e) {
    caught = e;
  }
  ASSERT_NE(caught, nullptr);
  EXPECT_EQ(caught->m_cause, CXArchiveException::endOfFile);
  EXPECT_TRUE(caught->m_fileName.IsEmpty());
  XDeleteThreadException();

  // Other causes name the archive's file.
  try {
    // Storing into a loading archive fails with a cause other than the end of the file, so this
    // time the exception carries the path.
    ar << 1;
  } catch (CXArchiveException* e) {
    caught = e;
  }
  EXPECT_TRUE(caught->m_fileName == path.Wide());
  XDeleteThreadException();

  // EnsureRead treats a short read as an error, three bytes for four here, whereas Read returns
  // the smaller number.
  EXPECT_EQ(CauseOf([] { Load({1, 2, 3}, [](CXArchive& ar) { char b[4]; ar.EnsureRead(b, 4); }); }), 3);
}

TEST(ArchiveErrors, NoTransferAfterClose) {
  CXMemFile file;
  CXArchive ar(&file, CXArchive::store);
  ar << 1;
  ar.Close();
  // Closing detaches the archive from the file but leaves the file usable, as its length is still
  // asked for below.
  EXPECT_EQ(ar.GetFile(), nullptr);
  // A closed archive gives cause 1, not a direction error, and the length of 4 shows that the
  // second int did not reach the file.
  EXPECT_EQ(CauseOf([&] { ar << 2; }), 1);
  EXPECT_EQ(file.GetLength(), 4u);
}

// ---------------------------------------------------------------------------
// The buffer over memory and disk files

TEST(ArchiveBuffer, LoadingArchiveLeavesTheFileJustPastWhatItRead) {
  TempPath path;
  {
    CXFile file(path.Wide(), kWriteFlags);
    CXArchive ar(&file, CXArchive::store);
    for (int i = 0; i < 1000; ++i) ar << i;
  }
  // Both ways of ending the archive, Close and the destructor, must give the same file position.
  for (bool closeExplicitly : {true, false}) {
    CXFile file(path.Wide(), kReadFlags);
    {
      CXArchive ar(&file, CXArchive::load);
      int a = 0, b = 0, c = 0;
      ar >> a >> b >> c;
      EXPECT_EQ(c, 2);
      if (closeExplicitly) ar.Close();
    }
    // Three ints are 12 bytes. The archive may have buffered more of the 4000, so whatever it did
    // not hand out must be given back to the file; a direct read then finds the fourth int, 3.
    EXPECT_EQ(file.GetPosition(), 12u);
    int next = 0;
    EXPECT_EQ(file.Read(&next, 4), 4u);
    EXPECT_EQ(next, 3);
  }

  CXMemFile memory;
  {
    CXArchive ar(&memory, CXArchive::store);
    for (int i = 0; i < 1000; ++i) ar << i;
  }
  // Storing left the position at the end of the data, so it must go back before anything can be
  // loaded.
  memory.SeekToBegin();
  {
    CXArchive ar(&memory, CXArchive::load);
    int a = 0;
    ar >> a >> a;
  }
  EXPECT_EQ(memory.GetPosition(), 8u);
}

TEST(ArchiveBuffer, BulkTransfersAcrossBufferBoundaries) {
  Bytes block(10000);
  // Multiplying by 7 runs through all 256 byte values before repeating, so data shifted by less
  // than 256 bytes does not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
  auto write = [&](CXArchive& ar) {
    // The single byte in front puts the block at an odd offset, so it does not line up with the
    // buffer.
    ar << 'x';
    ar.Write(block.data(), block.size());
    ar << 0x11223344;
    ar.Write(block.data(), 300);
    ar << 'y';
  };
  auto read = [&](CXArchive& ar) {
    char x = 0, y = 0;
    int mid = 0;
    Bytes got(block.size()), small(300);
    ar >> x;
    EXPECT_EQ(ar.Read(got.data(), got.size()), got.size());
    ar >> mid;
    ar.EnsureRead(small.data(), small.size());
    ar >> y;
    EXPECT_EQ(x, 'x');
    EXPECT_EQ(got, block);
    EXPECT_EQ(mid, 0x11223344);
    EXPECT_EQ(small, Bytes(block.begin(), block.begin() + 300));
    EXPECT_EQ(y, 'y');
    // At the end the read is short.
    char c;
    // Asking for more at the end is not an error for Read; it returns 0. The zero also shows that
    // nothing was left over.
    EXPECT_EQ(ar.Read(&c, 1), 0u);
  };
  const size_t total = 1 + block.size() + 4 + 300 + 1;

  // Memory file, the archive in the file's own buffer.
  const Bytes stored = Store(write);
  ASSERT_EQ(stored.size(), total);
  Load(stored, read);

  // Disk file with the default buffer and with a caller's 128-byte buffer.
  for (unsigned int size : {CXArchive::kDefaultBufferSize, 128u}) {
    SCOPED_TRACE(size);
    TempPath path;
    // The archives use this memory as their buffer without owning it, so it is declared before
    // them and outlives both.
    std::vector<unsigned char> own(size);
    {
      CXFile file(path.Wide(), kWriteFlags);
      CXArchive ar(&file, CXArchive::store, size, own.data());
      write(ar);
    }
    CXFile file(path.Wide(), kReadFlags);
    EXPECT_EQ(file.GetLength(), total);
    CXArchive ar(&file, CXArchive::load, size, own.data());
    read(ar);
  }
  // A buffer below 128 bytes is raised to 128.
  CXMemFile small;
  {
    CXArchive ar(&small, CXArchive::store, 16);
    write(ar);
  }
  // The buffer size must not show in the result: the bytes are the same as with the memory file's
  // own buffer.
  EXPECT_EQ(Content(small), stored);
}

TEST(ArchiveBuffer, FlushingRules) {
  // Without bNoFlushOnDelete a destroyed archive writes what it buffered;
  // with it the bytes are dropped unless Flush or Close was called.
  TempPath path;
  struct Case {
    unsigned int mode;
    bool flush;
    unsigned long long length;
  };
  // The load flag is what makes an archive load, so bNoFlushOnDelete on its own still gives a
  // storing archive. One int is four bytes, which leaves 4, 0 and 4 as the lengths.
  for (const Case& c : {Case{CXArchive::store, false, 4}, Case{CXArchive::bNoFlushOnDelete, false, 0},
                        Case{CXArchive::bNoFlushOnDelete, true, 4}}) {
    CXFile file(path.Wide(), kWriteFlags);
    {
      CXArchive ar(&file, c.mode);
      ar << 5;
      if (c.flush) ar.Flush();
    }
    EXPECT_EQ(file.GetLength(), c.length);
  }

  // Over a memory file the length grows as the archive flushes.
  CXMemFile memory;
  CXArchive ar(&memory, CXArchive::store);
  ar << 1 << 2;
  // The flush makes the first two ints count in the length, and the archive can go on storing
  // afterwards: the third int brings it to 12.
  ar.Flush();
  EXPECT_EQ(memory.GetLength(), 8u);
  ar << 3;
  ar.Close();
  EXPECT_EQ(memory.GetLength(), 12u);
}

TEST(ArchiveBuffer, UserData) {
  CXMemFile file;
  CXArchive ar(&file, CXArchive::store);
  EXPECT_EQ(ar.GetData(), nullptr);
  int context = 0;
  // The archive hands back the very pointer it was given, so the data behind it has to live as
  // long as anyone asks for it.
  ar.SetData(&context);
  EXPECT_EQ(ar.GetData(), &context);
  EXPECT_TRUE(ar.IsStoring());
  EXPECT_FALSE(ar.IsLoading());
  EXPECT_EQ(ar.GetFile(), &file);
  // No object has been read through this archive, so there is no schema to report.
  EXPECT_EQ(ar.GetObjectSchema(), CXArchive::kNoSchema);
}
