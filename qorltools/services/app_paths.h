// Application and preference paths: the program file and its folder, the
// internal product name that names the data folders, the user and common
// data and "Preferences" folders, the product's ".prefs" record file, the
// plug-ins folder and the switch that allows saving preferences.
//
// Folders follow the XDG rules: user data under $XDG_DATA_HOME (default
// ~/.local/share) and user preferences under $XDG_CONFIG_HOME (default
// ~/.config), each followed by "Kelvane" and the internal product name;
// common data under $TESSARIN_COMMON_DIR (default /var/lib/kelvane) followed
// by the internal product name, replaced by the user data folder when it
// cannot be written. Every folder handed out ends with a '/'. Values are
// computed on first use, kept for the life of the process and guarded by
// the services lock.
#pragma once

#include "qorltools/runtime/xstring.h"

// The program file (from the running executable unless set), or its folder.
CXTString<wchar_t> GetApplicationPath(bool folderOnly);
// Sets the program file. A relative path is taken from the executable's
// folder; a path whose folder does not exist is ignored; a folder gets the
// executable's file name.
void SetApplicationPath(const CXTString<wchar_t>& path);
// The file-name part of the application path, with or without extension.
CXTString<wchar_t> GetApplicationName(bool withoutExtension);

// The product's internal name (default: the application name without
// extension). With resetPaths the folders derived from it are computed
// again from the new name.
CXTString<wchar_t> GetInternalProductName();
void SetInternalProductName(const CXTString<wchar_t>& name, bool resetPaths);

// The user and common data folders of product, or with null of the product
// itself (then kept once computed). Both are created when missing.
CXTString<wchar_t> GetUserApplicationDataPath(const wchar_t* product);
CXTString<wchar_t> GetCommonApplicationDataPath(const wchar_t* product);

// The "Preferences" folders (created, one level, on request) and their
// setters (a '/' is appended when missing).
CXTString<wchar_t> GetUserPreferencesPath(bool create);
CXTString<wchar_t> GetCommonPreferencesPath(bool create);
void SetUserPreferencesPath(const CXTString<wchar_t>& path);
void SetCommonPreferencesPath(const CXTString<wchar_t>& path);

// The product's ".prefs" record file in the user preferences folder: the
// internal name without its last run of digits, trimmed at both ends;
// "Tessarin 13" gives "Tessarin.prefs".
CXTString<wchar_t> GetPreferencesFile();

class CWinApp;

// True the first time this build of the library runs for the product: the
// build's date and time ("May  4 2022", "09:54:57") are compared with those
// stored in the record 'SE64'/'1STL' of the preferences file ('DATE',
// 'TIME', and 'VERM'/'VERN' for the version), and stored there when they
// differ. With major given, *major and *minor are stored too and receive
// the previous version (-1 when none was stored). The host has no
// application profile: the record serves with or without usePreferencesFile,
// and app and resetProfile are not read.
bool IsFirstLaunch(CWinApp* app, bool resetProfile, bool usePreferencesFile, int* major, int* minor);

// The switch that allows preference files to be written (on at start).
void EnablePreferencesSaving(bool enable);
bool IsPreferencesSavingEnabled();

// The user-interface language of the calling thread. The host keeps no
// per-thread language, so nothing changes.
void SetThreadLanguage(unsigned short languageId);

// The folder where the I/O plug-in loader looks: the folder set, or the
// application folder when none is.
CXTString<wchar_t> GetPluginsDirectory();
// Sets it from path (relative: from the application folder; a file name is
// dropped); with appendPlugins "Plugins/" is appended unless the folder
// already holds it. Nothing for an empty path.
void SetPluginsDirectory(const CXTString<wchar_t>& path, bool appendPlugins);

// The product block of error reports and support messages: the system's
// name and version, productLine and "64-bit version" between hyphen lines,
// every line ended with "\r\n".
CXTString<wchar_t> GetProductInformation(const CXTString<wchar_t>& productLine);

// Not exported: application close forgets the application path and the
// internal product name; the plug-in loader's exit empties the plug-ins
// folder.
void FreeApplicationPaths();
void ResetPluginsDirectory();
