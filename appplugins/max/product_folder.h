// Where the plug-ins take the product libraries from: the folder named by
// the machine-wide setup value "DIR" under "SOFTWARE\Kelvane\Tessarin 13",
// and the loading of one library from it by absolute path.
#pragma once

#include <string>

namespace maxplugin {

inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\Kelvane\\Tessarin 13";
inline constexpr wchar_t kProductValue[] = L"DIR";
inline constexpr wchar_t kSetupMessage[] = L"Tessarin incorrectly setup.\nPlease reinstall the application.";
// The longest folder accepted, in characters, terminator included.
inline constexpr std::size_t kProductFolderChars = 260;

// The value "DIR" as it is set: a string of at most kProductFolderChars - 1
// characters; empty when the key or the value is missing, of another type
// or too long.
std::wstring ReadProductFolderValue();
// The folder the product is looked for in: the value "DIR"; when the key
// or the value is absent (no setup ran, the programs are used where they
// were built or unpacked), the folder of the plug-in's own module, which
// the product libraries lie beside.
std::wstring ProductFolderCandidate();
// The product folder, '/'-terminated: the candidate when it names an
// absolute, existing folder that only its owner (root or this user) may
// write; empty otherwise, after the setup message (a host message box with
// an error icon) when showMessage.
std::wstring GetProductFolder(bool showMessage);
// The absolute path of a library of the product folder; a name with a
// folder part, a link that leads out of the folder or a missing library
// gives an empty path with *error set.
std::string ProductLibraryPath(const std::wstring& folder, const std::string& name, std::string* error);
// Loads a library of the product folder by that path; null with *error
// set when it cannot. No other place is searched.
void* LoadProductLibrary(const std::wstring& folder, const std::string& name, std::string* error);

}  // namespace maxplugin
