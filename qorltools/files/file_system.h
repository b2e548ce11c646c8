// File system operations of the file family: the tests that touch the disk.
//
// I/O time-out: the tests take an optional pointer to a time limit in
// milliseconds that guards slow network paths (only UNC paths, unless bit
// 0x80000000 is set; 0 and 0xFFFFFFFF mean no guard). An expired guard makes
// the test fail and leaves 0xFFFFFFFF in the caller's variable.
#pragma once

#include "qorltools/runtime/xstring.h"

// The path exists (file or folder).
bool fileExists(const CXTString<wchar_t>& path, unsigned int* timeOut = nullptr);

// The path names a folder: false for an empty path. Without checkOnDisk a
// path ending with a separator is a folder at once and a network path is
// not one, neither being touched. Then a root is a folder; anything else is
// asked of the file system.
bool fileIsDirectory(const CXTString<wchar_t>& path, bool checkOnDisk, unsigned int* timeOut = nullptr);
