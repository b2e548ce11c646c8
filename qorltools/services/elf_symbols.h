// Reading the dynamic symbol table of a shared library from its file,
// without loading it, so that no code of the library runs before it is
// known to be one of ours (not exported).
#pragma once

#include <initializer_list>
#include <string>

// True when the file at hostPath is a shared object of this host's kind
// whose dynamic symbol table defines every function of names. Otherwise
// false, with why in reason. Every offset and size read from the file is
// checked against the file.
bool ElfDefinesFunctions(const std::string& hostPath, std::initializer_list<const char*> names, std::string& reason);
