// Registry stand-in: keys holding typed values, addressed below predefined
// root keys, kept in hive files in the registry editor's text form
// (registry_text.h).
//
// Hives:
//   HKEY_CURRENT_USER   the user hive, $XDG_CONFIG_HOME/Kelvane/user.reg
//                       ($XDG_CONFIG_HOME defaults to ~/.config);
//   HKEY_LOCAL_MACHINE  the machine hive, $TESSARIN_MACHINE_REGISTRY when set,
//                       else machine.reg in $TESSARIN_COMMON_DIR (default
//                       /var/lib/kelvane); writing it needs the right to write
//                       that folder, as writing the machine's keys needs
//                       rights on Windows;
//   HKEY_CLASSES_ROOT   a view of HKEY_LOCAL_MACHINE\Software\Classes;
//   HKEY_CURRENT_CONFIG a view of the key "Current" of
//                       HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles;
//   HKEY_USERS and HKEY_DYN_DATA are not kept: every call on them gives
//   ERROR_INVALID_HANDLE.
// The variables are read at every call, so a process (a test) may point
// them elsewhere at any time. Every change is written at once: the whole
// hive goes to a temporary file beside it, which then replaces it by
// rename, under an exclusive lock on the file "<hive>.lock", after the hive
// has been read again when another process changed it; so readers always
// see a whole file and two processes never lose each other's writes. A
// reader picks up another process's changes at its next call. A hive file
// that cannot be read as a hive is left untouched and every call on its
// keys fails with ERROR_REGISTRY_CORRUPT until it is mended or removed.
//
// Names of keys and values compare without case. In lpSubKey "\" separates
// key names; an empty or null lpSubKey names the key itself. Key names are
// 1 to 255 characters, value names at most 16383, without control
// characters; values hold at most 1 MiB.
//
// Text data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) cross this interface as
// wchar_t units, sizes counting bytes of those units; the hive stores them
// as UTF-16LE, as Windows does. Other types cross as their bytes.
//
// Handles carry their access mask and check it as Windows checks a key's
// rights: querying and enumerating values needs KEY_QUERY_VALUE, setting
// and deleting values KEY_SET_VALUE, enumerating sub-keys
// KEY_ENUMERATE_SUB_KEYS, creating a key KEY_CREATE_SUB_KEY on its parent's
// handle (the predefined keys have every right). A handle whose key was
// deleted gives ERROR_KEY_DELETED. Results are the Windows error codes of
// kernel.h; the functions are safe to call from any thread.
#pragma once

#include "platform/win32/kernel.h"
#include "platform/win32/windows_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

// The predefined keys, with the values Windows gives them (macros, as
// there, so that they are usable during static initialisation).
#define WIN32_PREDEFINED_KEY(value) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(value))))
#define HKEY_CLASSES_ROOT WIN32_PREDEFINED_KEY(0x80000000)
#define HKEY_CURRENT_USER WIN32_PREDEFINED_KEY(0x80000001)
#define HKEY_LOCAL_MACHINE WIN32_PREDEFINED_KEY(0x80000002)
#define HKEY_USERS WIN32_PREDEFINED_KEY(0x80000003)
#define HKEY_CURRENT_CONFIG WIN32_PREDEFINED_KEY(0x80000005)
#define HKEY_DYN_DATA WIN32_PREDEFINED_KEY(0x80000006)

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creation options (only non-volatile keys are kept) and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key; *result is null on failure. options must be 0.
LSTATUS RegOpenKeyEx(HKEY key, const wchar_t* subKey, DWORD options, REGSAM access, PHKEY result);
// Opens a key, creating it and its missing parents. className and security
// are not kept; options other than REG_OPTION_NON_VOLATILE give
// ERROR_INVALID_PARAMETER. disposition may be null.
LSTATUS RegCreateKeyEx(HKEY key, const wchar_t* subKey, DWORD reserved, wchar_t* className, DWORD options,
                       REGSAM access, const void* security, PHKEY result, DWORD* disposition);
// Closes a handle; the predefined keys need no closing.
LSTATUS RegCloseKey(HKEY key);

// The type and data of a value (null or empty name: the default value).
// With data null only *size (when given) and *type are filled; when *size
// is below the data's size, *size receives it and the result is
// ERROR_MORE_DATA with data left as it is. reserved must be null.
LSTATUS RegQueryValueEx(HKEY key, const wchar_t* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Creates or replaces a value with size bytes of data.
LSTATUS RegSetValueEx(HKEY key, const wchar_t* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValue(HKEY key, const wchar_t* name);

// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some),
// with its values; an empty subKey deletes the key of the handle. The root
// of a hive and the keys of the views cannot be deleted.
LSTATUS RegDeleteKey(HKEY key, const wchar_t* subKey);
// Deletes a key with everything below it.
LSTATUS SHDeleteKey(HKEY key, const wchar_t* subKey);

// The sub-key at index in name order: *nameSize gives the room of name in
// characters with the terminator and receives the length without it
// (ERROR_MORE_DATA when it does not fit, ERROR_NO_MORE_ITEMS past the
// last). Keys have no class (an empty one is returned) and no time of
// change (zero).
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, wchar_t* name, DWORD* nameSize, DWORD* reserved, wchar_t* className,
                     DWORD* classSize, FILETIME* lastWriteTime);
// The value at index in the order of creation, with its name as for
// RegEnumKeyEx and its type and data as for RegQueryValueEx.
LSTATUS RegEnumValue(HKEY key, DWORD index, wchar_t* name, DWORD* nameSize, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
// Counts and longest sizes (names in characters, data in bytes) of the
// sub-keys and values of a key; any pointer may be null.
LSTATUS RegQueryInfoKey(HKEY key, wchar_t* className, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, FILETIME* lastWriteTime);
