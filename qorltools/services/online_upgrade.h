// The online upgrade check: at most once every 11 days, or when asked, the
// maker's upgrade service is queried; the answer is kept in the product's
// preference file ('SE64'/'CHKU' and 'SE64'/'DWUP'), the upgrade can be
// downloaded in the background (resuming an interrupted download) and the
// installer is run once it is complete and its signature verifies.
//
// What runs is always checked: the installer carries a detached Ed25519
// signature (the answer's "signature" field) over its bytes, verified with
// the publisher's public key pinned in the settings. Without a key nothing
// verifies and nothing runs. Installer and news addresses are taken only
// over https from the configured web server (plain http only when that
// server is this machine); the download lives in a private folder, is
// opened without following links, and what runs is a private copy made
// from the verified bytes.
#pragma once

#include "qorltools/runtime/xstring.h"

class CWnd;

enum _ONLINE_UPGRADE : int {
  ouUnknown = 0,
  ouFailed = 1,
  ouCheckDue = 2,
  ouUpToDate = 3,
  ouUpgradeAvailable = 4,
  ouDownloading = 5,
  ouDownloaded = 6,
};

// What the product tells the check about itself.
struct XOnlineUpgradeSettings {
  int productId = 0;
  int majorVersion = 0;
  int minorVersion = 0;
  CXTString<wchar_t> versionText;
  // The maker's web server: "https://host[:port]".
  CXTString<wchar_t> webServer;
  // The installer's file name without extension.
  CXTString<wchar_t> installerBaseName = L"Setup";
  // The publisher's Ed25519 public key: base64 of its 32 raw bytes.
  CXTString<wchar_t> publisherKey;
};
void SetOnlineUpgradeSettings(const XOnlineUpgradeSettings& settings);
XOnlineUpgradeSettings GetOnlineUpgradeSettings();

// The first argument is not used. See the source for the state rules.
_ONLINE_UPGRADE OnlineCheckUpgrade(bool unused, bool force);
// Offers the known upgrade (state 4 or above, with a connection) in the
// download dialog; true, with the download started, when the user accepts.
bool DownloadUpgradeDlg(CWnd* parent);
// Runs the complete download once its signature verifies (state 6).
bool LaunchDowloadedUpgrade();
void WWWCheckUpgrade();
void WWWTechnicalSupport();
// Opens an http or https address with "productid=" added to its query.
void ConnectKelvane(const CXTString<wchar_t>& url);
// The running download's progress in percent; 0 without a download.
int GetUpgradeDownloadProgress();

// The hooks of the layers above and of tests. The dialog shows the
// upgrade's name and news page and answers whether the user accepted; the
// program launcher runs a verified program file; the URL opener opens an
// address in the browser. Null restores the default (no dialog: not
// accepted; programs and addresses start through posix_spawn, without a
// shell).
using XUpgradeDialogHook = bool (*)(CWnd* parent, const CXTString<wchar_t>& name, const CXTString<wchar_t>& newsUrl);
using XProgramLauncher = bool (*)(const CXTString<wchar_t>& program);
using XUrlOpener = bool (*)(const CXTString<wchar_t>& url, bool maximized);
void SetDownloadUpgradeDialogHook(XUpgradeDialogHook hook);
void SetUpgradeLaunchers(XProgramLauncher program, XUrlOpener url);

// The build stamp this library writes into the check record.
CXTString<wchar_t> GetUpgradeBuildDate();
CXTString<wchar_t> GetUpgradeBuildTime();

// For tests: waits for a running download (true when none is left after
// at most milliseconds), then forgets the process state as a new process.
bool WaitForUpgradeDownload(unsigned int milliseconds);
void ResetOnlineUpgradeState();
