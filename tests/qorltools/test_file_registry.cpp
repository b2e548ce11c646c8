/*
 * Checks the registry that maps extensions to type classes and classes to records of description,
 * properties, loader and saver. Lookups create it with the built-in types when it does not exist,
 * registration adds or merges records, unregistering removes abilities or a whole class, and
 * closing drops everything so that the next lookup starts afresh. The registry is shared by the
 * whole process, so the fixture closes it around each test. Several classes may list the same
 * extension, and their order there decides which one a lookup by path returns. The last group
 * cleans extension lists typed by users and does not need the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "qorltools/files/file_registry.h"
#include "qorltools/runtime/fourcc.h"
#include "test_file_name_support.h"

using file_test::FreshRegistry;
using file_test::String;
using file_test::W;

namespace {

// Loader and saver default to "UNKN", the value the registry itself reports where there is none. A
// test that names neither therefore describes a type without those abilities.
CFileExt MakeType(const wchar_t* extensions, const wchar_t* description, unsigned int classId,
                  unsigned int properties, unsigned int loader = FCC("UNKN"), unsigned int saver = FCC("UNKN")) {
  CFileExt record;
  record.extensions = extensions;
  record.description = description;
  record.classId = classId;
  record.properties = properties;
  record.loader = loader;
  record.saver = saver;
  return record;
}

// A missing class is reported as a failure, but the test goes on with an empty record, so the
// checks that follow may fail as well. The first message is the one to read.
CFileExt Info(unsigned int classId) {
  CFileExt record;
  EXPECT_TRUE(fileGetExtensionInfo(classId, record));
  return record;
}

// Copies the array in its own order into a form that can be compared and printed. Where order is
// not under test, the caller sorts the copy or puts it in a set.
std::vector<std::wstring> Texts(const CXStringArrayW& array) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < array.GetSize(); ++i) texts.push_back(W(array[i]));
  return texts;
}

using FileRegistryTest = FreshRegistry;

// ---------------------------------------------------------------------------
// Built-in types

TEST_F(FileRegistryTest, ClassesByExtension) {
  // Case does not matter, and a bare extension such as ".aspx" works like a path. Two classes list
  // ".wmv", and the lookup returns "MPG4" because it comes first there. An unknown or absent
  // extension gives 0.
  const struct {
    const wchar_t* path;
    unsigned int classId;
  } cases[] = {
      {L"/x/Photo.BMP", FCC("BMP ")}, {L"C:\\x\\a.dib", FCC("BMP ")}, {L"/x/a.wmv", FCC("MPG4")},
      {L"/x/a.flv", FCC("MOV ")},     {L"/x/a.mov", FCC("MOV ")},     {L"/x/a.max", FCC("3MAX")},
      {L"/x/a.MIDI", FCC("MIDI")},    {L".aspx", FCC("IHTM")},        {L"/x/a.zip", FCC("ZIP ")},
      {L"/x/a.unknown", 0},           {L"/x/noext", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fileGetClass(c.path), c.classId) << c.path;
  // For an unregistered type the loader and saver are "UNKN" and not 0, so a test against 0 would
  // not notice the missing type.
  EXPECT_EQ(fileGetLoader(L"/x/a.unknown"), FCC("UNKN"));
  EXPECT_EQ(fileGetSaver(L"/x/a.unknown"), FCC("UNKN"));
  EXPECT_EQ(fileGetLoader(L"/x/a.zip"), FCC("KELV"));
  EXPECT_EQ(fileGetSaver(L"/x/a.zip"), FCC("KELV"));
  EXPECT_EQ(fileGetSaver(L"/x/a.bmp"), FCC("UNKN"));
}

TEST_F(FileRegistryTest, BuiltInRecords) {
  const CFileExt bmp = Info(FCC("BMP "));
  EXPECT_EQ(W(bmp.GetDescription()), L"BMP - Bmp files");
  EXPECT_EQ(W(bmp.GetExtension()), L".bmp|.dib");
  EXPECT_EQ(bmp.GetClass(), FCC("BMP "));
  EXPECT_EQ(bmp.GetProperties(), 0x1011u);
  // The kind is the properties without their low ability bits: 0x1011 splits into the kind 0x1000
  // and the abilities 0x011.
  EXPECT_EQ(bmp.GetKindOf(), 0x1000u);
  EXPECT_EQ(bmp.GetLoader(), FCC("KELV"));
  EXPECT_EQ(bmp.GetSaver(), FCC("UNKN"));
  EXPECT_EQ(bmp.initIo, nullptr);

  EXPECT_EQ(W(fileGetMainExtension(FCC("MPG4"))), L".mpeg");
  EXPECT_EQ(W(Info(FCC("AIMG")).GetDescription()), L"MP3 - MPEG Audio files");
  EXPECT_EQ(Info(FCC("3MAX")).GetProperties(), 0x4013u);  // the built-in 3D types keep their bits
  EXPECT_EQ(Info(FCC("ZFIL")).GetSaver(), FCC("KELV"));    // 0x8 is a write ability

  // Two rows of 'MOV ': the record of the last one, listing both extensions.
  const CFileExt mov = Info(FCC("MOV "));
  EXPECT_EQ(W(mov.GetDescription()), L"FLV - Flash video files");
  EXPECT_EQ(W(mov.GetExtension()), L".flv|.mov");

  unsigned int count = 0;
  // Filter 0 asks for every type. The caller gets an array of its own and must hand it back with
  // the same count. The expected 26 has to follow any change to the built-in types.
  CFileExt* all = fileGetRegisteredFiles(count, 0);
  EXPECT_EQ(count, 26u);
  fileFreeRegisteredFiles(all, count);
}

TEST_F(FileRegistryTest, LookupsByClassAndExtension) {
  // The record starts with old content on purpose: a failed lookup by extension must clear it, so
  // that the caller cannot take it for a result.
  CFileExt record = MakeType(L".x", L"stale", FCC("XXXX"), 7);
  EXPECT_TRUE(fileGetFileExt(L".DIB", record));
  EXPECT_EQ(record.GetClass(), FCC("BMP "));
  EXPECT_FALSE(fileGetFileExt(L".none", record));
  EXPECT_EQ(record.GetClass(), 0u);  // reset
  EXPECT_EQ(W(record.GetDescription()), L"");

  // The lookup by class behaves differently: on failure it leaves the caller's record exactly as
  // it was.
  CFileExt untouched = MakeType(L".x", L"kept", FCC("XXXX"), 7);
  EXPECT_FALSE(fileGetExtensionInfo(FCC("NONE"), untouched));
  EXPECT_EQ(W(untouched.GetDescription()), L"kept");

  EXPECT_EQ(fileGetKindOf(L"/x/a.bmp"), 0x1000u);
  EXPECT_EQ(fileGetProperties(L"/x/a.swf"), 0x23011u);
  // A path that ends in a separator is reported as a folder, with a kind of its own, without any
  // extension being looked up.
  EXPECT_EQ(fileGetKindOf(L"/x/"), 0x100000u);
  EXPECT_EQ(fileGetKindOf(L"/x/a.none"), 0u);
  EXPECT_EQ(fileGetKindOf(FCC("AVI ")), 0x10000u);
  EXPECT_EQ(fileGetProperties(FCC("AVI ")), 0x10113u);
  EXPECT_EQ(fileGetProperties(FCC("NONE")), 0u);

  // The answer is the main extension of the class and not the one passed in, so ".mpg" gives
  // ".mpeg". An unregistered extension is handed back as it came, but an unknown class has nothing
  // to give back and yields empty text.
  EXPECT_EQ(W(fileGetMainExtension(L"/x/a.mpg")), L".mpeg");
  EXPECT_EQ(W(fileGetMainExtension(L".dib")), L".bmp");
  EXPECT_EQ(W(fileGetMainExtension(L".qqq")), L".qqq");
  EXPECT_EQ(W(fileGetMainExtension(FCC("NONE"))), L"");
}

TEST_F(FileRegistryTest, ExtensionArrays) {
  CXStringArrayW array;
  // The old entry shows whether a call empties the array first. This function does so, even when
  // the class is unknown and nothing is added.
  array.Add(L"old");
  EXPECT_EQ(fileGetExtensionArray(FCC("BMP "), array, true), 2);
  EXPECT_EQ(Texts(array), (std::vector<std::wstring>{L"*.bmp", L"*.dib"}));
  EXPECT_EQ(fileGetExtensionArray(FCC("NONE"), array, false), 0);
  EXPECT_EQ(array.GetSize(), 0);

  array.Add(L"old");
  // This one appends and returns the size of the whole array: 1 old entry and 4 new ones make 5.
  // The last argument limits each type to its main extension, so ".ma" is missing here and appears
  // in the full list below.
  EXPECT_EQ(fileGetExtensionArrayByProperty(0x4000, array, false, true), 5);
  std::vector<std::wstring> texts = Texts(array);
  EXPECT_EQ(texts.front(), L"old");
  // Sorting starts after the first element, because "old" must stay in front while the order of
  // the added entries is left open.
  std::sort(texts.begin() + 1, texts.end());
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"old", L".3dif", L".max", L".mb", L".xsi"}));

  CXStringArrayW all;
  fileGetExtensionArrayByProperty(0x4000, all, true, false);
  const std::vector<std::wstring> allTexts = Texts(all);
  const std::set<std::wstring> patterns(allTexts.begin(), allTexts.end());
  EXPECT_EQ(patterns, (std::set<std::wstring>{L"*.3dif", L"*.max", L"*.mb", L"*.ma", L"*.xsi"}));

  // Abilities: every low bit asked must be there; kinds: any shared one.
  CXStringArrayW writable;
  // 0x10002 asks for the kind 0x10000 together with the ability 0x2. "AVI " with 0x10113 has both;
  // other types of that kind lack the 0x2.
  fileGetExtensionArrayByProperty(0x10002, writable, false, true);
  EXPECT_EQ(Texts(writable), (std::vector<std::wstring>{L".avi"}));
}

TEST_F(FileRegistryTest, RegisteredFilesByFilter) {
  // The count starts at a wrong value, so a call that forgot to set it would show.
  unsigned int count = 99;
  CFileExt* scenes = fileGetRegisteredFiles(count, 0x4002);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(W(scenes[0].description), L"3DIF - Kelvane 3D Format files");
  EXPECT_EQ(W(scenes[1].description), L"MAX - 3ds Max files (Dynamic Data Format Exchange)");
  EXPECT_EQ(W(scenes[2].description), L"MB - Maya files (Dynamic Data Format Exchange)");
  EXPECT_EQ(W(scenes[3].description), L"XSI - XSI Softimage files");
  fileFreeRegisteredFiles(scenes, count);

  CFileExt* loadable = fileGetRegisteredFiles(count, 0x1);
  EXPECT_EQ(count, 26u);
  // Neighbours are compared without case, which is the order the list promises. Starting at 1
  // keeps the index i - 1 valid.
  for (unsigned int i = 1; i < count; ++i)
    EXPECT_LE(loadable[i - 1].description.CompareNoCase(loadable[i].description), 0);
  fileFreeRegisteredFiles(loadable, count);

  CFileExt* savable = fileGetRegisteredFiles(count, 0x2);
  EXPECT_EQ(count, 7u);
  fileFreeRegisteredFiles(savable, count);

  // When nothing matches, the result is null and the count 0. Freeing null is allowed, so callers
  // can release the result without a test.
  EXPECT_EQ(fileGetRegisteredFiles(count, 0x80000), nullptr);  // no such kind
  EXPECT_EQ(count, 0u);
  fileFreeRegisteredFiles(nullptr, 0);
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(FileRegistryTest, RegistrationNormalisesTheCallersRecord) {
  // Registration rewrites the caller's own record. The extensions become lower case, the main one
  // moves to the front while the rest keep their order, and its name in capitals is put before the
  // description, giving "JPG - Jpeg files".
  CFileExt jpeg = MakeType(L".JPE|.JPEG|.JPG", L"Jpeg files", FCC("JPEG"), 0x1003);
  fileRegisterFile(jpeg);
  EXPECT_EQ(W(jpeg.extensions), L".jpg|.jpe|.jpeg");
  EXPECT_EQ(W(jpeg.description), L"JPG - Jpeg files");
  const CFileExt stored = Info(FCC("JPEG"));
  EXPECT_EQ(W(stored.extensions), L".jpg|.jpe|.jpeg");
  EXPECT_EQ(W(stored.description), L"JPG - Jpeg files");
  EXPECT_EQ(fileGetClass(L"/x/a.JPEG"), FCC("JPEG"));

  // Here ".tga" moves from last place to first, and ".vda" and ".icb" follow in their old order.
  CFileExt targa = MakeType(L".vda|.icb|.TGA", L"Targa files", FCC("TGA "), 0x1001);
  fileRegisterFile(targa);
  EXPECT_EQ(W(targa.extensions), L".tga|.vda|.icb");
  EXPECT_EQ(W(fileGetMainExtension(FCC("TGA "))), L".tga");
}

TEST_F(FileRegistryTest, DescriptionPrefixedOnce) {
  // The record read back already carries its prefix. Registering it again must not produce "BMP -
  // BMP - Bmp files".
  CFileExt again = Info(FCC("BMP "));
  fileRegisterFile(again);
  EXPECT_EQ(W(again.description), L"BMP - Bmp files");
  EXPECT_EQ(W(Info(FCC("BMP ")).description), L"BMP - Bmp files");
}

TEST_F(FileRegistryTest, PreferredTypeGoesFirst) {
  // Without the bit 0x0800 a new type goes behind those already listed for the extension, so the
  // built-in class still answers.
  CFileExt second = MakeType(L".bmp", L"Other bitmaps", FCC("BMP2"), 0x1001);
  fileRegisterFile(second);
  EXPECT_EQ(fileGetClass(L"/x/a.bmp"), FCC("BMP "));
  EXPECT_EQ(CRegisteredFile::GetParserCount(L".BMP"), 2);

  // 0x1801 carries the bit 0x0800, which puts the class in front. The order for ".bmp" is now
  // BMP3, BMP and BMP2 at positions 0 to 2, so position 3 finds nothing.
  CFileExt preferred = MakeType(L".bmp", L"Preferred bitmaps", FCC("BMP3"), 0x1801);
  fileRegisterFile(preferred);
  EXPECT_EQ(fileGetClass(L"/x/a.bmp"), FCC("BMP3"));
  CFileExt record;
  EXPECT_TRUE(CRegisteredFile::FindExtension(L".bmp", record, 2));
  EXPECT_EQ(record.classId, FCC("BMP2"));
  EXPECT_FALSE(CRegisteredFile::FindExtension(L".bmp", record, 3));
  // A class already listed keeps its place.
  fileRegisterFile(second);
  EXPECT_TRUE(CRegisteredFile::FindExtension(L".bmp", record, 2));
  EXPECT_EQ(record.classId, FCC("BMP2"));
}

TEST_F(FileRegistryTest, WritableSceneTypesOfferSaveOptions) {
  // 0x4013 has the kind 0x4000 and the write bit 0x2, so registration adds 0x80 and gives 0x4093,
  // in the caller's record too. The second type, 0x4011, lacks 0x2 and stays as it is.
  CFileExt scene = MakeType(L".scn", L"Scene files", FCC("SCN "), 0x4013, FCC("PLGP"), FCC("PLGP"));
  fileRegisterFile(scene);
  EXPECT_EQ(scene.properties, 0x4093u);
  EXPECT_EQ(Info(FCC("SCN ")).properties, 0x4093u);
  CFileExt readOnly = MakeType(L".rdo", L"Read-only scenes", FCC("RDO "), 0x4011);
  fileRegisterFile(readOnly);
  EXPECT_EQ(readOnly.properties, 0x4011u);
}

TEST_F(FileRegistryTest, ReRegistrationKeepsTheAbilitiesItDoesNotBring) {
  // The new record brings a saver but no loader. The merge keeps the stored loader "KELV", takes
  // the new saver "PLGP" and joins both sets of property bits, 0x4008 and 0x4013, into 0x401B.
  CFileExt xsi = MakeType(L".xsi", L"XSI Softimage files", FCC("XSI "), 0x4008, FCC("UNKN"), FCC("PLGP"));
  fileRegisterFile(xsi);
  const CFileExt stored = Info(FCC("XSI "));
  EXPECT_EQ(stored.loader, FCC("KELV"));
  EXPECT_EQ(stored.saver, FCC("PLGP"));
  EXPECT_EQ(stored.properties, 0x4008u | 0x4013u);
  EXPECT_EQ(xsi.loader, FCC("KELV"));  // the caller's record too
}

TEST_F(FileRegistryTest, TypeWithoutExtension) {
  // An empty extension list covers names without an extension. It is no catch-all: ".txt" still
  // has no class.
  CFileExt plain = MakeType(L"", L"Plain files", FCC("PLN "), 0x1);
  fileRegisterFile(plain);
  EXPECT_EQ(fileGetClass(L"/x/README"), FCC("PLN "));
  EXPECT_EQ(fileGetClass(L"/x/a.txt"), 0u);
}

// ---------------------------------------------------------------------------
// Removal

TEST_F(FileRegistryTest, UnregisterAbilities) {
  // The fixture has just closed the registry, and unregistering does not create it. Without this
  // call the removal would do nothing.
  fileInitRegisteredFiles();
  // Operation 2 takes away saving: the saver becomes "UNKN" and 0x10113 loses its 0x2. Operation 1
  // below does the same for loading and the bit 0x1. The record itself survives the loss of both,
  // and the extension still leads to its class.
  fileUnregisterFile(FCC("AVI "), 2);
  CFileExt avi = Info(FCC("AVI "));
  EXPECT_EQ(avi.saver, FCC("UNKN"));
  EXPECT_EQ(avi.loader, FCC("KELV"));
  EXPECT_EQ(avi.properties, 0x10111u);
  EXPECT_EQ(fileGetClass(L"/x/a.avi"), FCC("AVI "));

  fileUnregisterFile(FCC("AVI "), 1);
  avi = Info(FCC("AVI "));
  EXPECT_EQ(avi.loader, FCC("UNKN"));
  EXPECT_EQ(avi.properties, 0x10110u);

  fileUnregisterFile(FCC("BMP "), 4);  // no such operation
  fileUnregisterFile(FCC("NONE"), 3);
  // Class 0 is what lookups return for an unknown type, so passing such a result on must change
  // nothing.
  fileUnregisterFile(0, 3);
  EXPECT_EQ(Info(FCC("BMP ")).properties, 0x1011u);
}

TEST_F(FileRegistryTest, UnregisterRemovesTheClassOnly) {
  fileInitRegisteredFiles();
  // Operation 3 removes the class altogether: neither its extension nor the class itself can be
  // found afterwards.
  fileUnregisterFile(FCC("3MAX"), 3);
  EXPECT_EQ(fileGetClass(L"/x/a.max"), 0u);
  CFileExt record;
  EXPECT_FALSE(fileGetExtensionInfo(FCC("3MAX"), record));

  // ".wmv" stays with the other class that registered it.
  fileUnregisterFile(FCC("WMV "), 3);
  EXPECT_EQ(fileGetClass(L"/x/a.wmv"), FCC("MPG4"));
  EXPECT_EQ(CRegisteredFile::GetParserCount(L".wmv"), 1);
  fileUnregisterFile(FCC("MPG4"), 3);
  EXPECT_EQ(fileGetClass(L"/x/a.wmv"), 0u);
  EXPECT_EQ(CRegisteredFile::GetParserCount(L".wmv"), 0);
}

TEST_F(FileRegistryTest, UnregisterReachesExtensionsARegistrationDropped) {
  // The second registration shortens the record to ".aaa", but the entry under ".bbb" stays.
  // Removal therefore has to go beyond the extensions in the stored record, or ".bbb" would still
  // lead to a class that is gone.
  CFileExt wide = MakeType(L".aaa|.bbb", L"Test files", FCC("TST1"), 0x1);
  fileRegisterFile(wide);
  CFileExt narrow = MakeType(L".aaa", L"Test files", FCC("TST1"), 0x1);
  fileRegisterFile(narrow);
  EXPECT_EQ(fileGetClass(L"/x/a.bbb"), FCC("TST1"));  // still listed there
  fileUnregisterFile(FCC("TST1"), 3);
  EXPECT_EQ(fileGetClass(L"/x/a.aaa"), 0u);
  EXPECT_EQ(fileGetClass(L"/x/a.bbb"), 0u);
}

TEST_F(FileRegistryTest, CloseGoesBackToTheBuiltInTypes) {
  CFileExt custom = MakeType(L".cst", L"Custom files", FCC("CST "), 0x1);
  fileRegisterFile(custom);
  EXPECT_EQ(fileGetClass(L"/x/a.cst"), FCC("CST "));
  fileCloseRegisteredFiles();
  // Had this call created the registry and removed the type, the last check would no longer find
  // "BMP ".
  fileUnregisterFile(FCC("BMP "), 3);  // no registry: nothing
  EXPECT_EQ(fileGetClass(L"/x/a.cst"), 0u);
  EXPECT_EQ(fileGetClass(L"/x/a.bmp"), FCC("BMP "));
}

TEST_F(FileRegistryTest, CreatedOnceWhenThreadsAskTogether) {
  // The registry is closed at this point, so the eight threads compete to create it.
  std::vector<std::thread> threads;
  // The vector gets its full size before the threads start, and each thread writes one element of
  // its own. No lock is needed, and the join below makes the results readable here.
  std::vector<unsigned int> classes(8, 0);
  for (size_t i = 0; i < classes.size(); ++i)
    threads.emplace_back([&classes, i] { classes[i] = fileGetClass(L"/x/a.bmp"); });
  for (std::thread& t : threads) t.join();
  for (unsigned int c : classes) EXPECT_EQ(c, FCC("BMP "));
  // If two threads had both filled the registry, the class could be listed twice under ".bmp".
  EXPECT_EQ(CRegisteredFile::GetParserCount(L".bmp"), 1);
}

TEST_F(FileRegistryTest, FindParserWalksThePreferenceOrder) {
  // The search goes through the classes listed for the extension in order and returns the first
  // with the ability asked for. "MPG4" has 0x4 but no class for ".wmv" has 0x2, hence the 0.
  EXPECT_EQ(fileFindParser(L"/v/a.wmv", 0x4), FCC("MPG4"));
  EXPECT_EQ(fileFindParser(L"/v/a.wmv", 0x2), 0u);
  // The new type has both 0x2 and 0x4 but goes behind the built-in ones. It is found for 0x2
  // because those in front are passed over.
  CFileExt writer = MakeType(L".wmv", L"Video writer", FCC("WMVW"), 0x10006, FCC("PLGP"), FCC("PLGP"));
  fileRegisterFile(writer);
  EXPECT_EQ(fileFindParser(L"/v/a.wmv", 0x2), FCC("WMVW"));
  EXPECT_EQ(fileFindParser(L"/v/a.none", 0x1), 0u);
}

// ---------------------------------------------------------------------------
// Extension lists typed by users

TEST(FileExtensionList, Cleaning) {
  // Spaces, commas and semicolons separate entries, and quotes keep several words together. The
  // flag chooses the form: "bmp" becomes "*.bmp" with it and "*bmp*" without. Repeats are dropped
  // after this step, so "bmp bmp .BMP" leaves one entry.
  const struct {
    const wchar_t* list;
    bool wildcard;
    const wchar_t* cleaned;
  } cases[] = {
      {L" BMP, .tif;jpg ", true, L"*.bmp *.tif *.jpg"},
      {L"*.BMP name.txt", true, L"*.bmp name.txt"},
      {L"bmp bmp .BMP", true, L"*.bmp"},
      {L"tree \"my house\" a?c", false, L"*tree* my house a?c"},
      {L"*.bmp bmp*", false, L"*.bmp* *bmp*"},
      {L"\"open", false, L"open"},
      {L"\" x", false, L"*x*"},
      {L"\"\"", false, L""},
      {L"", true, L""},
      {L" ,; ", false, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(W(fileCleanExtensionList(c.list, c.wildcard, nullptr)), c.cleaned) << c.list;
}

TEST(FileExtensionList, LongListsAreCut) {
  // The 100 repeats fill 500 characters before "late" begins. The list is cut before that point,
  // so the last entry never shows, and the repeats fall together into one.
  String list;
  for (int i = 0; i < 100; ++i) list += L"abcd ";
  list += L"late";
  EXPECT_EQ(W(fileCleanExtensionList(list, true, nullptr)), L"*.abcd");
  String longToken(L'x', 400);
  // A single entry of 400 characters is cut to 259, and the added "*." makes 261.
  EXPECT_EQ(fileCleanExtensionList(longToken, true, nullptr).GetLength(), 2 + 259);
}

TEST(FileExtensionList, IntoASet) {
  // The set is emptied first, so "stale" goes. The list text is rewritten in cleaned form, and the
  // result counts the distinct entries, 1 for "bmp bmp".
  CXStringSetW set;
  set.Insert(L"stale");
  String list(L"bmp bmp");
  EXPECT_EQ(fileGetHashFromExtensionList(list, set, true), 1);
  EXPECT_EQ(W(list), L"*.bmp");
  EXPECT_TRUE(set.IsFound(L"*.bmp"));
  EXPECT_FALSE(set.IsFound(L"stale"));

  // A given set also drops what it holds already.
  CXStringSetW seen;
  seen.Insert(L"*.tif");
  EXPECT_EQ(W(fileCleanExtensionList(L"tif png", true, &seen)), L"*.png");
  // The set is also filled by the call: "*.png" joins "*.tif", so passing the same set again
  // removes repeats across several lists.
  EXPECT_EQ(seen.GetCount(), 2u);
}

}  // namespace
