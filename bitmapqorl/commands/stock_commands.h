// Ready-made commands: five window commands every command frame creates
// (panels, layout, toolbars, status bar) and seven help commands the
// programs' frames may take (help, upgrades, support, forum, web site,
// about box). All are simple commands of group and module 'GNCD', passive,
// with a menu item and no toolbar button.
#pragma once

#include "bitmapqorl/commands/qorl_command.h"

class CWnd;

inline constexpr unsigned int STOCK_GROUP = FCC("GNCD");

// A stock command: its identity, texts and access.
class CStockCommand : public CQorlCommand {
 public:
  struct Definition {
    unsigned int category;
    unsigned int id;
    unsigned int nameId;
    unsigned int descriptionId;
    bool libraryTexts;  // texts from the library's own resource module
  };

  CCommandID GetCommandID() const override;
  // The name with the product name for %s.
  CXTString<wchar_t> GetName() const override;
  // Only the description; the base composes every other kind.
  int OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) override;

 protected:
  // key 0: no shortcut; bitmap 0: no picture; the menu place is
  // (PLACE_SECTION, order << 16 | section).
  CStockCommand(const Definition& definition, unsigned int key, unsigned int modifiers, unsigned int bitmap,
                int order, int section);
  CXTString<wchar_t> Text(unsigned int id) const;

 private:
  Definition m_definition;
};

class CTogglePanelCommand : public CStockCommand {
 public:
  CTogglePanelCommand();
  CommandResult OnApplyCommand() override;
};

class CShowAllPanelsCommand : public CStockCommand {
 public:
  CShowAllPanelsCommand();
  CommandResult OnApplyCommand() override;
};

class CResetWindowsCommand : public CStockCommand {
 public:
  CResetWindowsCommand();
  CommandResult OnApplyCommand() override;
};

class CShowToolBarCommand : public CStockCommand {
 public:
  CShowToolBarCommand();
  CommandResult OnApplyCommand() override;
};

class CShowStatusBarCommand : public CStockCommand {
 public:
  CShowStatusBarCommand();
  CommandResult OnApplyCommand() override;
};

// Opens the application's help file in the system's help viewer or
// browser ("xdg-open" with the path as its one argument, no shell), or
// tells the user it cannot.
class CHelpCommand : public CStockCommand {
 public:
  CHelpCommand();
  CommandResult OnApplyCommand() override;
};

// What the help command shows: the application's own help, else its help
// file in the desktop's viewer; false, the user told why, when neither
// opens.
bool ShowApplicationHelp();
// Tells the user that the help file could not be shown: that it is not
// installed, or that no program opened it in a web browser.
void TellHelpNotShown(const CXTString<wchar_t>& file);

class CHelpCheckUpgrade : public CStockCommand {
 public:
  CHelpCheckUpgrade();
  CommandResult OnApplyCommand() override;
};

class CHelpDownloadUpgrade : public CStockCommand {
 public:
  CHelpDownloadUpgrade();
  CommandResult OnApplyCommand() override;

 protected:
  // Enabled only while an upgrade is available.
  void UpdateState() override;
};

class CHelpTechnicalSupport : public CStockCommand {
 public:
  CHelpTechnicalSupport();
  CommandResult OnApplyCommand() override;
};

class CHelpForum : public CStockCommand {
 public:
  CHelpForum();
  CommandResult OnApplyCommand() override;
};

class CHelpAboutKelvane : public CStockCommand {
 public:
  CHelpAboutKelvane();
  CommandResult OnApplyCommand() override;
};

class CHelpAbout : public CStockCommand {
 public:
  CHelpAbout();
  CommandResult OnApplyCommand() override;
};

// Moves every help command made afterwards but CHelpCommand by that many
// menu sections.
void SetHelpCommandsPosition(unsigned int sections);

// What the help commands reach outside the library: the maker's addresses,
// the technical-support wizard and the about box. The wizard and the about
// box are the window framework's; until a program installs them the
// support command opens the support page and the about command does
// nothing.
struct StockHelpServices {
  CXTString<wchar_t> homePage = L"https://www.kelvane.com/";
  CXTString<wchar_t> forumPage = L"https://www.kelvane.com/forum/";
  void (*technicalSupport)(CWnd* parent) = nullptr;
  void (*showAbout)(unsigned int pictureId) = nullptr;
};
void SetStockHelpServices(const StockHelpServices& services);
const StockHelpServices& GetStockHelpServices();
