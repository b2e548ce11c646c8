// The file-type registry: the process-wide table of registered file types,
// asked by extension (what is this file?) and by class code (what are this
// type's extensions, description, abilities?).
//
// The registry is created with its built-in types by the application's
// start-up or by the first function that needs it, and deleted at the
// application's close; each function below that reads or changes it creates
// it when missing, fileUnregisterFile excepted. Extensions compare without
// case. Every operation runs under the registry's own lock.
#pragma once

#include "qorltools/files/file_ext.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/runtime/xthread.h"

// The registry itself: the class-code map (one record per class) with the
// extension map (lower-case extension with its dot to the class codes
// registered for it, in preference order).
class CRegisteredFile : public CHashMap<unsigned int, unsigned int, CFileExt> {
 public:
  CRegisteredFile();
  ~CRegisteredFile() override;
  CRegisteredFile(const CRegisteredFile&) = delete;
  CRegisteredFile& operator=(const CRegisteredFile&) = delete;

  // The process's registry, created with the built-in types when missing.
  static CRegisteredFile& Get();

  // Registers record under classId (see fileRegisterFile); record is changed
  // in place as it is stored.
  void Register(unsigned int classId, CFileExt& record);
  // Removes the class: its record, and the class from the class list of
  // every extension (an extension left without a class is dropped).
  void Remove(unsigned int classId);
  // Reading or writing ability taken away (what 1 or 2); false when the
  // class is unknown.
  bool RemoveAbility(unsigned int classId, unsigned int what);

  // The record of the index-th class registered for extension.
  static bool FindExtension(const CXTString<wchar_t>& extension, CFileExt& record, unsigned int index);
  // How many classes are registered for extension.
  static int GetParserCount(const CXTString<wchar_t>& extension);
  // The record of a class.
  static bool GetFileExt(unsigned int classId, CFileExt& record);

  // The lock of every operation; recursive.
  CXCriticalSection& GetLock() { return m_lock; }
  // The class codes registered for a lower-case extension, or null.
  const CXArray<unsigned int>* GetClassList(const CXTString<wchar_t>& lowerExtension) const;

 private:
  CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CXArray<unsigned int>*> m_extensions;
  CXCriticalSection m_lock;
};

// Creates the registry with its built-in types, once.
void fileInitRegisteredFiles();
// Deletes the registry; a later call of a registry function makes a fresh
// one with the built-in types only.
void fileCloseRegisteredFiles();

// Registers a type. A 3D type that can be written (0x4002) gets 0x80 first.
// The caller's record is changed in place: its extension list lower-cased
// and possibly reordered, its description prefixed with its main extension,
// its loader, saver and properties possibly completed from the record the
// class had.
void fileRegisterFile(CFileExt& record);
// what 3: removes the class; 1: it can no longer be read; 2: no longer be
// written. Nothing when the registry does not exist or classId is 0.
void fileUnregisterFile(unsigned int classId, unsigned int what);

// A new array of copies of the records that pass filter (0: all; kind bits:
// any shared kind; 0x1: loadable; 0x2: savable), sorted by description
// without case; null and 0 when none. Free it with fileFreeRegisteredFiles.
CFileExt* fileGetRegisteredFiles(unsigned int& count, unsigned int filter);
void fileFreeRegisteredFiles(CFileExt* files, unsigned int count);

// The first type registered for the path's extension: its class (0 when
// none), loader and saver ('UNKN' when none).
unsigned int fileGetClass(const CXTString<wchar_t>& path);
unsigned int fileGetLoader(const CXTString<wchar_t>& path);
unsigned int fileGetSaver(const CXTString<wchar_t>& path);
// Resets record, then copies the first type registered for extension (with
// its dot) into it; false when none.
bool fileGetFileExt(const CXTString<wchar_t>& extension, CFileExt& record);
// Copies the class's record; false, record untouched, when unknown.
bool fileGetExtensionInfo(unsigned int classId, CFileExt& record);

// Kind bits or properties of a path's file information (a folder gives
// 0x100000), or of a class (0 when unknown).
unsigned int fileGetKindOf(const CXTString<wchar_t>& path);
unsigned int fileGetProperties(const CXTString<wchar_t>& path);
unsigned int fileGetKindOf(unsigned int classId);
unsigned int fileGetProperties(unsigned int classId);

// The class's main extension ("" when unknown), or the main extension of
// the class of a path or extension (the argument itself when it has none).
// The class a save dialog's answer is written as: the type chosen, unless
// the name typed ends in an extension of another registered type that the
// dialog offers for saving (kinds as the dialog's: kind bits and the save
// bit), as desktop save dialogs do; that type then wins.
class CFileNameSpec;
unsigned int fileSaveClassOfName(const CFileNameSpec& chosen, unsigned int kinds);
CXTString<wchar_t> fileGetMainExtension(unsigned int classId);
CXTString<wchar_t> fileGetMainExtension(const CXTString<wchar_t>& pathOrExtension);

// Fills array (emptied first) with the class's extensions, "*.bmp" with
// wildcard; returns the count.
int fileGetExtensionArray(unsigned int classId, CXStringArrayW& array, bool wildcard);
// Appends the extensions (or only the main ones) of every type whose kinds
// meet the kind bits of wanted (any shared bit; none accepts every kind) and
// whose properties hold every low-12 bit of wanted; returns the array's
// count. The records are visited in no particular order.
int fileGetExtensionArrayByProperty(unsigned int wanted, CXStringArrayW& array, bool wildcard, bool mainOnly);

// The class of the first type registered for the path's extension, in
// preference order, whose properties hold every bit of wanted; 0 when none.
unsigned int fileFindParser(const CXTString<wchar_t>& path, unsigned int wanted);

// Empties set, replaces list by its cleaned form (fileCleanExtensionList)
// and returns the number of entries of the set.
int fileGetHashFromExtensionList(CXTString<wchar_t>& list, CXStringSetW& set, bool wildcard);
// A free-form list typed by a user (separated by spaces, commas or
// semicolons) as space-separated file patterns (wildcard: "*.bmp") or name
// filters ("*tree*", a double-quoted text literally, a text with '?' as it
// is), lower-cased, without duplicates; kept entries are added to set when
// one is given.
CXTString<wchar_t> fileCleanExtensionList(const CXTString<wchar_t>& list, bool wildcard, CXStringSetW* set);
