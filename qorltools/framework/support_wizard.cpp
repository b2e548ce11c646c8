/*
 * Guides the user through a wizard that collects a bug report, an information request or a
 * suggestion and mails it to support. A table of page specs in English and French drives
 * everything: SupportResources turns it into dialog templates, and one page class, CSupportPage,
 * serves every page by looking at its role. The choice on the first page selects the branch, and
 * each page keeps a copy of its texts. The sheet asks its pages for these when the last page is
 * shown and again when the user finishes, and builds message, subject and attachments from them.
 * RunTechnicalSupport is the way in.
 */
#include "qorltools/framework/support_wizard.h"

#include <mutex>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/file_dialog.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "qorltools/framework/added_dialogs.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/mail.h"
#include "qorltools/services/online_upgrade.h"
#include "qorltools/runtime/version.h"

IMPLEMENT_DYNAMIC(CTechnicalSupport, CPropertySheet)

namespace {

using String = CXTString<wchar_t>;

// These ids are filled in both languages by SupportResources and read through LoadText.
constexpr UINT kCaptionString = 5354;
constexpr UINT kReleaseString = 5373;
constexpr UINT kFilterString = 5150;
constexpr UINT kBrowseTitleString = 5315;
constexpr UINT kSendFailedString = 5316;
constexpr const wchar_t* kRule = L"------------------------------------------";  // 42

// Guards g_address, which SetSupportAddress and GetSupportAddress may use from different threads.
std::mutex g_addressLock;
String g_address = L"support@kelvane.com";

// Page kinds, as the pages behave.
enum class Role { Begin, Lists, Text, Optional, File, End };

// One page as data. CSupportPage keeps a reference to its spec, so a spec must outlive the wizard;
// the static tables in Specs see to that.
struct PageSpec {
  UINT id;
  const wchar_t* caption;
  Role role;
  std::vector<DialogItemTemplate> items;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// A simple combo box shows its list all the time above which sits an edit line the user can type
// in. That is why the pages handle CBN_EDITCHANGE as well as CBN_SELCHANGE.
constexpr DWORD kSimpleList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_SIMPLE | CBS_AUTOHSCROLL;
constexpr DWORD kTextBox = kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
// The id shared by all labels; OnInitDialog skips controls that carry it.
constexpr int kStatic = -1;

DialogItemTemplate Label(short x, short y, short cx, short cy, const wchar_t* text) {
  return {kChild | SS_LEFT, 0, x, y, cx, cy, kStatic, WC_STATIC, text};
}

// The pages in English, or in French.
std::vector<PageSpec> MakeSpecs(bool french) {
  // Both texts stand side by side at each use, so the two languages cannot differ in page order,
  // ids or layout. SupportResources pairs their templates by index and needs this.
  auto t = [french](const wchar_t* english, const wchar_t* frenchText) { return french ? frenchText : english; };
  const wchar_t* support = t(L"Technical Support", L"Support technique");
  const wchar_t* bug = t(L"Bug report", L"Rapport de bogue");
  const wchar_t* information = t(L"Information request", L"Demande d'information");
  const wchar_t* suggestion = t(L"Suggestion", L"Suggestion");
  // The order matters: when OnWizardNext or OnWizardBack returns 0, the sheet moves to the
  // neighbour in this list. The pages of a branch must therefore stay together and in sequence.
  // There are ten entries, as many as m_pagesList holds, so a new page needs a larger array too.
  return {
      {IDD_SUPPORT_BEGIN, support, Role::Begin,
       {Label(7, 7, 303, 26,
              t(L"Welcome in the Kelvane technical support.\nThis wizard allows you to report a bug, to get help on the "
                L"software or to send us ideas for improving it.",
                L"Bienvenue dans le support technique Kelvane.\nCet assistant vous permet de signaler un bogue, "
                L"d'obtenir de l'aide sur le logiciel ou de nous envoyer des id\u00e9es pour l'am\u00e9liorer.")),
        Label(7, 40, 303, 10,
              t(L"Select the kind of information you want to send us",
                L"Choisissez le type d'information que vous voulez nous envoyer")),
        {kSimpleList, 0, 7, 54, 303, 60, IDC_SUPPORT_KIND, WC_COMBOBOX, L""}}},
      {IDD_SUPPORT_BUG1, bug, Role::Lists,
       {Label(7, 7, 303, 10, t(L"Bug importance", L"Importance du bogue")),
        {kSimpleList, 0, 7, 18, 303, 52, IDC_SUPPORT_IMPORTANCE, WC_COMBOBOX, L""},
        Label(7, 74, 303, 10, t(L"Bug frequency", L"Fr\u00e9quence du bogue")),
        {kSimpleList, 0, 7, 85, 303, 52, IDC_SUPPORT_FREQUENCY, WC_COMBOBOX, L""}}},
      {IDD_SUPPORT_BUG2, bug, Role::Text,
       {Label(7, 7, 303, 10,
              t(L"Describe the bug the more accurately you can", L"D\u00e9crivez le bogue le plus pr\u00e9cis\u00e9ment possible")),
        {kTextBox, 0, 7, 20, 303, 116, IDC_SUPPORT_DESCRIPTION, WC_EDIT, L""}}},
      {IDD_SUPPORT_BUG3, bug, Role::Optional,
       {Label(7, 7, 303, 18,
              t(L"If it's possible, tell us actions we must do in order to reproduce the bug.",
                L"Si possible, indiquez-nous les actions \u00e0 faire pour reproduire le bogue.")),
        {kTextBox, 0, 7, 28, 303, 108, IDC_SUPPORT_STEPS, WC_EDIT, L""}}},
      {IDD_SUPPORT_BUG4, bug, Role::File,
       {Label(7, 7, 303, 26,
              t(L"If this is necessary, you can send us a file implied in the bug process. If the file is too big, "
                L"please send it in a compressed format.",
                L"Si n\u00e9cessaire, vous pouvez nous envoyer un fichier concern\u00e9 par le bogue. Si le fichier est "
                L"trop gros, envoyez-le sous forme compress\u00e9e.")),
        Label(7, 36, 303, 10,
              t(L"This file will be use for debugging purpose only.\n",
                L"Ce fichier ne servira qu'\u00e0 la correction du bogue.\n")),
        {kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 7, 52, 240, 12, IDC_SUPPORT_FILE, WC_EDIT,
         L""},
        {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 253, 51, 57, 14, IDC_SUPPORT_BROWSE, WC_BUTTON,
         t(L"Browse...", L"Parcourir...")}}},
      {IDD_SUPPORT_INFO1, information, Role::Lists,
       {Label(7, 7, 303, 10,
              t(L"Select the kind of information you want to ask us",
                L"Choisissez le type d'information que vous voulez nous demander")),
        {kSimpleList, 0, 7, 20, 303, 60, IDC_SUPPORT_INFO_KIND, WC_COMBOBOX, L""}}},
      {IDD_SUPPORT_INFO2, information, Role::Text,
       {Label(7, 7, 303, 10, t(L"Explain your request:", L"Expliquez votre demande :")),
        {kTextBox, 0, 7, 20, 303, 116, IDC_SUPPORT_REQUEST, WC_EDIT, L""}}},
      {IDD_SUPPORT_SUGGEST1, suggestion, Role::Lists,
       {Label(7, 7, 303, 10, t(L"Your suggest is about:", L"Votre suggestion concerne :")),
        {kSimpleList | CBS_SORT, 0, 7, 20, 303, 110, IDC_SUPPORT_TOPIC, WC_COMBOBOX, L""}}},
      {IDD_SUPPORT_SUGGEST2, suggestion, Role::Text,
       {Label(7, 7, 303, 10, t(L"Explain your suggestion:", L"Expliquez votre suggestion :")),
        {kTextBox, 0, 7, 20, 303, 116, IDC_SUPPORT_SUGGESTION, WC_EDIT, L""}}},
      {IDD_SUPPORT_END, support, Role::End,
       {Label(7, 7, 303, 18,
              t(L"Thanks for these information.\nHere is the information that we send to our technical support.",
                L"Merci pour ces informations.\nVoici le message que nous envoyons \u00e0 notre support technique.")),
        {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 7, 27, 303, 90,
         IDC_SUPPORT_MESSAGE, WC_EDIT, L""},
        Label(7, 120, 303, 18,
              t(L"To send the email to our support, click on the Finish button.\nWe will reply you as soon as possible.",
                L"Pour envoyer le message \u00e0 notre support, cliquez sur le bouton Terminer.\nNous vous "
                L"r\u00e9pondrons d\u00e8s que possible."))}},
  };
}

// Compares the primary language only, so French of any region counts as French; every other
// language gets English.
bool FrenchNow() { return PRIMARYLANGID(GetThreadUILanguage()) == LANG_FRENCH; }

const std::vector<PageSpec>& Specs(bool french) {
  // Built once on first use and kept until the program ends, so references to single specs stay
  // valid.
  static const std::vector<PageSpec> english = MakeSpecs(false);
  static const std::vector<PageSpec> frenchSpecs = MakeSpecs(true);
  return french ? frenchSpecs : english;
}
const std::vector<PageSpec>& Specs() { return Specs(FrenchNow()); }

// The list items of a page's lists, by control id, in the thread's language.
const std::vector<const wchar_t*>& ItemsOf(int id) {
  struct Lists {
    std::vector<const wchar_t*> kinds, importance, frequency, information, topics;
  };
  // The position in kinds is the number GetKind returns: 0 is a bug, 1 an information request, 2 a
  // suggestion. OnWizardNext, OnWizardBack and ComposeMessage all rely on it. The topics list is
  // sorted by its control, so there only the text of an item is used, not its position.
  static const Lists english = {
      {L"Bug report", L"Information request on how to use the software", L"Suggestion to improve the software"},
      {L"Low (display problems, incomprehensible messages...)", L"Medium (usability, slow algorithm...)",
       L"Important (tool malfunction, file import/export error...)", L"Major (software crash, OS crash...)"},
      {L"Sometimes", L"Frequent", L"Systematic"},
      {L"Help on the way to use the software", L"Commercial information", L"Others..."},
      {L"Setup process", L"Help file", L"Contextual help", L"Improve an existing tool", L"Usability improvement",
       L"Adding a new tool", L"Display", L"Preferences", L"Software organization (menu, keyboard shortcuts...)",
       L"Others..."}};
  // Must keep the order of the English lists, above all in kinds, where the position selects the
  // branch.
  static const Lists french = {
      {L"Rapport de bogue", L"Demande d'information sur l'utilisation du logiciel",
       L"Suggestion pour am\u00e9liorer le logiciel"},
      {L"Faible (probl\u00e8mes d'affichage, messages incompr\u00e9hensibles...)",
       L"Moyenne (ergonomie, algorithme lent...)",
       L"Importante (outil d\u00e9faillant, erreur d'import/export de fichier...)",
       L"Majeure (plantage du logiciel, du syst\u00e8me...)"},
      {L"Parfois", L"Fr\u00e9quent", L"Syst\u00e9matique"},
      {L"Aide sur l'utilisation du logiciel", L"Information commerciale", L"Autres..."},
      {L"Installation", L"Fichier d'aide", L"Aide contextuelle", L"Am\u00e9liorer un outil existant",
       L"Am\u00e9liorer l'ergonomie", L"Ajouter un nouvel outil", L"Affichage", L"Pr\u00e9f\u00e9rences",
       L"Organisation du logiciel (menus, raccourcis clavier...)", L"Autres..."}};
  // Returned for a control that is not a list. OnInitDialog then adds no items, and OnCommand uses
  // the empty result to tell that a notification did not come from a list.
  static const std::vector<const wchar_t*> none;
  const Lists& lists = FrenchNow() ? french : english;
  switch (id) {
    case IDC_SUPPORT_KIND: return lists.kinds;
    case IDC_SUPPORT_IMPORTANCE: return lists.importance;
    case IDC_SUPPORT_FREQUENCY: return lists.frequency;
    case IDC_SUPPORT_INFO_KIND: return lists.information;
    case IDC_SUPPORT_TOPIC: return lists.topics;
    default: return none;
  }
}

// Registers the texts and page templates and returns the module they are found in. LoadText and
// the page constructor both go through here, so neither depends on an earlier setup call.
HINSTANCE SupportResources() {
  // Static because AddResources is given the address of the set.
  static const ResourceSet english = {kEnglishUs,
                                      {{kCaptionString, L"Technical Support"},
                                       {kReleaseString, L"Release %s"},
                                       {kFilterString, L"All files (*.*)|*.*|"},
                                       {kBrowseTitleString, L"Select a file to join with your mail"},
                                       {kSendFailedString,
                                        L"The message could not be handed to your mail program. It is still shown "
                                        L"on this page: copy it to keep it, or try again."}},
                                      {},
                                      {},
                                      {},
                                      {}};
  static const ResourceSet french = {kFrench,
                                     {{kCaptionString, L"Support technique"},
                                      {kReleaseString, L"Version %s"},
                                      {kFilterString, L"Tous les fichiers (*.*)|*.*|"},
                                      {kBrowseTitleString, L"Choisissez un fichier \u00e0 joindre \u00e0 votre message"},
                                      {kSendFailedString,
                                       L"Le message n'a pas pu \u00eatre transmis \u00e0 votre messagerie. Il reste "
                                       L"affich\u00e9 sur cette page : copiez-le pour le garder, ou r\u00e9essayez."}},
                                     {},
                                     {},
                                     {},
                                     {}};
  // Controls start at x = 7 and the widest are 303 wide, which leaves the same margin of 7 on the
  // right of a page 317 wide.
  auto pages = [](bool french) {
    std::vector<DialogTemplate> out;
    for (const PageSpec& s : Specs(french))
      out.push_back(DialogTemplate{DS_SETFONT | WS_CHILD | WS_CAPTION | WS_DISABLED, 0, 0, 0, 317, 143, s.caption,
                                   L"MS Shell Dlg", 8, s.items});
    return out;
  };
  // Index 0 is English and index 1 French; equal positions in both describe the same page.
  static const std::vector<DialogTemplate> templates[2] = {pages(false), pages(true)};
  HINSTANCE module = nullptr;
  for (size_t i = 0; i < templates[0].size(); ++i)
    module = AddFrameworkDialog(Specs(false)[i].id, templates[0][i], templates[1][i]);
  AddResources(module, &english);
  AddResources(module, &french);
  return module;
}

// With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
// its length. That text need not end in a zero, so the length n goes into the string. An id that
// is not found gives an empty string.
String LoadText(UINT id) {
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(SupportResources(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text != nullptr ? String(text, n) : String();
}

String ControlText(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  // One place more than the text length, for the closing zero, which the second call writes but
  // does not count: "abc" needs 4 places, returns 3 and is cut back to 3.
  std::wstring text(size_t(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(control, text.data(), int(text.size()))));
  return String(text.c_str());
}

}  // namespace

// One page of the wizard: what it keeps and how it sets the buttons.
class CSupportPage : public CPropertyPage {
 public:
  CSupportPage(const PageSpec& spec, CTechnicalSupport* sheet)
      : CPropertyPage(FindDialogResource(SupportResources(), MAKEINTRESOURCEW(WORD(spec.id))), spec.caption),
        m_spec(spec),
        m_wizard(sheet) {
    m_nIDTemplate = spec.id;
  }

  // The text of the page's list edit line or edit control, by control id.
  String Text(int id) const {
    // Answers from the kept copy, not from the control. A page the user never opened has no
    // entries yet, so its texts come back empty.
    for (const auto& [control, text] : m_texts)
      if (control == id) return text;
    return String();
  }
  int Selection(int id) const {
    // Both a page whose window does not exist and a list with nothing selected give -1.
    return m_hWnd != nullptr ? int(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0)) : -1;
  }
  // Reads the list item itself rather than the edit line, which the user may have changed by
  // typing.
  String SelectedItem(int id) const {
    const int at = Selection(id);
    if (at < 0) return String();
    std::wstring text(size_t(::SendDlgItemMessageW(m_hWnd, id, CB_GETLBTEXTLEN, WPARAM(at), 0)) + 1, L'\0');
    text.resize(size_t(::SendDlgItemMessageW(m_hWnd, id, CB_GETLBTEXT, WPARAM(at), LPARAM(text.data()))));
    return String(text.c_str());
  }
  void SetText(int id, const String& text) {
    // Updates the copy and the control together. The message box of the last page has no copy, so
    // for it only the control changes.
    for (auto& [control, kept] : m_texts)
      if (control == id) kept = text;
    if (m_hWnd != nullptr) ::SetDlgItemTextW(m_hWnd, id, text);
  }

  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    for (const DialogItemTemplate& item : m_spec.items) {
      if (item.id == kStatic) continue;
      for (const wchar_t* entry : ItemsOf(item.id)) ::SendDlgItemMessageW(m_hWnd, item.id, CB_ADDSTRING, 0, LPARAM(entry));
      // The first page keeps no text because its choice is read straight from the list through
      // GetKind. The message is left out because it is composed, not entered.
      if (m_spec.role != Role::Begin && item.id != IDC_SUPPORT_MESSAGE) m_texts.emplace_back(item.id, String());
    }
    return TRUE;
  }
  BOOL OnSetActive() override {
    const BOOL shown = CPropertyPage::OnSetActive();
    // Composed afresh each time the page appears, so answers changed after going back show up in
    // it.
    if (m_spec.role == Role::End) SetText(IDC_SUPPORT_MESSAGE, m_wizard->ComposeMessage());
    UpdateButtons();
    return shown;
  }
  BOOL OnKillActive() override {
    // Without a kind there is no branch to go to, so the first page cannot be left.
    if (m_spec.role == Role::Begin && m_wizard->GetKind() < 0) return FALSE;
    if (!CPropertyPage::OnKillActive()) return FALSE;
    // The optional and file pages never set the buttons themselves. Going back from the last page
    // to the file page would otherwise leave Finish showing there; with this reset it has Back and
    // Next again. Pages of the other roles set their own buttons afterwards in OnSetActive.
    if (m_spec.role == Role::Begin || m_spec.role == Role::End) Buttons(PSWIZB_BACK | PSWIZB_NEXT);
    return TRUE;
  }
  LRESULT OnWizardNext() override {
    if (m_spec.role == Role::Begin) {
      static const UINT kBranches[] = {IDD_SUPPORT_BUG1, IDD_SUPPORT_INFO1, IDD_SUPPORT_SUGGEST1};
      const int kind = m_wizard->GetKind();
      // Returning -1 keeps the wizard on this page, and a page id jumps to that page.
      return kind >= 0 && kind <= 2 ? LRESULT(kBranches[kind]) : -1;
    }
    // The last page of each branch skips the branches behind it. Inside a branch 0 is enough: from
    // IDD_SUPPORT_BUG2 it leads to IDD_SUPPORT_BUG3.
    if (m_spec.id == IDD_SUPPORT_BUG4 || m_spec.id == IDD_SUPPORT_INFO2 || m_spec.id == IDD_SUPPORT_SUGGEST2)
      return IDD_SUPPORT_END;
    return 0;
  }
  LRESULT OnWizardBack() override {
    // The neighbour before IDD_SUPPORT_INFO1 is the last bug page, so the first page of a branch
    // has to name its way back.
    if (m_spec.id == IDD_SUPPORT_BUG1 || m_spec.id == IDD_SUPPORT_INFO1 || m_spec.id == IDD_SUPPORT_SUGGEST1)
      return IDD_SUPPORT_BEGIN;
    if (m_spec.role == Role::End) {
      // In the order of the kinds, like kBranches. The user returns to the end of the branch he
      // came through; with kind 2 that is IDD_SUPPORT_SUGGEST2.
      static const UINT kLast[] = {IDD_SUPPORT_BUG4, IDD_SUPPORT_INFO2, IDD_SUPPORT_SUGGEST2};
      const int kind = m_wizard->GetKind();
      return LRESULT(kLast[kind >= 0 && kind <= 2 ? kind : 0]);
    }
    return 0;
  }
  BOOL OnWizardFinish() override { return m_wizard->Send() ? TRUE : FALSE; }

  void DoDataExchange(CDataExchange* dx) override {
    CPropertyPage::DoDataExchange(dx);
    // Loading writes the kept texts into the controls, saving reads them back. The save takes in
    // text typed on the optional page, for which OnCommand does not react to changes.
    if (!dx->m_bSaveAndValidate)
      for (const auto& [control, text] : m_texts) ::SetDlgItemTextW(m_hWnd, control, text);
    else
      ReadTexts();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_SUPPORT_BROWSE && code == BN_CLICKED) {
      ChooseFile();
      return TRUE;
    }
    // Notification codes are numbered separately for each control class, so the same number can
    // mean something else from a button or an edit box. The test with ItemsOf makes sure the
    // sender is a list.
    const bool listChange = code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
    if ((listChange && !ItemsOf(id).empty()) || (code == EN_CHANGE && m_spec.role == Role::Text)) {
      if (code == CBN_SELCHANGE) ::PostMessageW(m_hWnd, WM_APP, 0, 0);  // the edit line follows after the message
      ReadTexts();
      UpdateButtons();
    }
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Posted by OnCommand after a new selection; by now the edit line shows the selected item and
    // can be read.
    if (message == WM_APP) {
      ReadTexts();
      UpdateButtons();
      return TRUE;
    }
    return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
  }

  const PageSpec& Spec() const { return m_spec; }

 private:
  // Posted rather than sent, so the sheet handles it after the page change in progress. Posted
  // requests keep their order, so when OnKillActive of one page and OnSetActive of the next both
  // ask, the later one wins.
  void Buttons(DWORD flags) {
    if (CPropertySheet* sheet = GetSheet(); sheet != nullptr && sheet->m_hWnd != nullptr)
      ::PostMessageW(sheet->m_hWnd, PSM_SETWIZBUTTONS, 0, LPARAM(flags));
  }
  void ReadTexts() {
    // Without a window the copies keep their last values instead of being emptied.
    if (m_hWnd == nullptr) return;
    for (auto& [control, text] : m_texts) text = ControlText(m_hWnd, control);
  }
  void UpdateButtons() {
    ReadTexts();
    switch (m_spec.role) {
      case Role::Begin: Buttons(m_wizard->GetKind() >= 0 ? PSWIZB_NEXT : 0); break;
      case Role::Lists: {
        bool all = true;
        // Goes by selection, not by text: words typed into the edit line do not open the Next
        // button while no item is selected.
        for (const auto& [control, text] : m_texts) all = all && Selection(control) >= 0;
        Buttons(all ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
        break;
      }
      // Only the first edit control of the page decides; it must hold some text.
      case Role::Text: Buttons(!m_texts.empty() && !m_texts[0].second.IsEmpty() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK); break;
      case Role::Optional:
      case Role::File: break;  // the buttons of the description page stay
      case Role::End: Buttons(PSWIZB_BACK | PSWIZB_FINISH); break;
    }
  }
  void ChooseFile() {
    String filter = LoadText(kFilterString);
    // The file dialog expects the filter to end in two bars. The resource string ends in one, and
    // this adds the second.
    filter += L"|";
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, this);
    // Needs its own variable: the dialog structure holds only a pointer, which must stay valid
    // until DoModal returns.
    const String title = LoadText(kBrowseTitleString);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK) return;
    SetText(IDC_SUPPORT_FILE, String(dialog.GetPathName().c_str()));
  }

  const PageSpec& m_spec;
  // The sheet that owns this page and outlives it; not to be deleted here.
  CTechnicalSupport* m_wizard;
  // Pairs of control id and last text read, filled by OnInitDialog and refreshed by ReadTexts.
  std::vector<std::pair<int, String>> m_texts;
};

CTechnicalSupport::CTechnicalSupport(CWnd* parent) : CPropertySheet(static_cast<const wchar_t*>(LoadText(kCaptionString)), parent) {
  const std::vector<PageSpec>& specs = Specs();
  for (size_t i = 0; i < specs.size(); ++i) {
    // The sheet owns the pages through m_pagesList and deletes them in its destructor.
    m_pagesList[i] = new CSupportPage(specs[i], this);
    AddPage(m_pagesList[i]);
  }
  SetWizardMode();
  const String release = GetOnlineUpgradeSettings().versionText;
  // A version text in the upgrade settings takes precedence; if it is empty, QorlToolsVersion
  // supplies one. With "2.1" the English line reads "Release 2.1". The temporary strings live
  // until Format has returned.
  m_productLine.Format(static_cast<const wchar_t*>(LoadText(kReleaseString)),
                       static_cast<const wchar_t*>(release.IsEmpty() ? String(QorlToolsVersion()) : release));
}

CTechnicalSupport::~CTechnicalSupport() {
  for (CSupportPage*& page : m_pagesList) {
    delete page;
    page = nullptr;
  }
}

namespace {
CSupportPage* PageWith(CSupportPage* const (&pages)[10], UINT id) {
  // Searches by id, so callers do not depend on a page's position. Empty slots are skipped, and an
  // id that is not found gives nullptr, which the callers check.
  for (CSupportPage* p : pages)
    if (p != nullptr && p->Spec().id == id) return p;
  return nullptr;
}
}  // namespace

// Read from the live list each time, so a changed choice takes effect at once. It works from later
// pages too, since a property sheet hides a page that was left and keeps its window.
int CTechnicalSupport::GetKind() const {
  const CSupportPage* begin = PageWith(m_pagesList, IDD_SUPPORT_BEGIN);
  return begin != nullptr ? begin->Selection(IDC_SUPPORT_KIND) : -1;
}

// Builds the text from product information, a title, a rule and the answers of the chosen branch
// only. Answers left over in another branch do not get in. The title is English in both languages,
// while list items appear as the user saw them.
CXTString<wchar_t> CTechnicalSupport::ComposeMessage() const {
  auto text = [this](UINT page, int id) {
    const CSupportPage* p = PageWith(m_pagesList, page);
    return p != nullptr ? p->Text(id) : String();
  };
  String message = GetProductInformation(m_productLine);
  const int kind = GetKind();
  static const wchar_t* const kTitles[] = {L"Bug information", L"Information request", L"Suggestion"};
  // Kind 0 and also -1 take the bug title, in step with the final else below, so title and body
  // always belong together.
  message += kTitles[kind == 1 || kind == 2 ? kind : 0];
  message += L"\r\n";
  message += kRule;
  message += L"\r\n";
  auto line = [&message](const String& s) {
    // Lines end in a carriage return and a line feed, which the multi-line edit box needs to show
    // a break.
    message += s;
    message += L"\r\n";
  };
  if (kind == 1) {
    line(text(IDD_SUPPORT_INFO1, IDC_SUPPORT_INFO_KIND));
    line(String());
    line(text(IDD_SUPPORT_INFO2, IDC_SUPPORT_REQUEST));
  } else if (kind == 2) {
    line(text(IDD_SUPPORT_SUGGEST1, IDC_SUPPORT_TOPIC));
    line(String());
    line(text(IDD_SUPPORT_SUGGEST2, IDC_SUPPORT_SUGGESTION));
  } else {
    line(text(IDD_SUPPORT_BUG1, IDC_SUPPORT_IMPORTANCE));
    line(text(IDD_SUPPORT_BUG1, IDC_SUPPORT_FREQUENCY));
    line(String());
    line(text(IDD_SUPPORT_BUG2, IDC_SUPPORT_DESCRIPTION));
    // Steps and file are optional. Each one given is set off by an empty line, and an empty one
    // leaves no gap. The file's path appears in the text in addition to the attachment.
    for (const auto& [page, id] : {std::pair{IDD_SUPPORT_BUG3, IDC_SUPPORT_STEPS}, std::pair{IDD_SUPPORT_BUG4, IDC_SUPPORT_FILE}}) {
      const String given = text(page, id);
      if (given.IsEmpty()) continue;
      line(String());
      line(given);
    }
  }
  return message;
}

CXArray<CXTString<wchar_t>> CTechnicalSupport::Attachments() const {
  CXArray<String> files;
  const CSupportPage* file = PageWith(m_pagesList, IDD_SUPPORT_BUG4);
  // The kind is checked as well as the path: a user may choose a file for a bug, go back and
  // switch to a suggestion, and then the file must not go along.
  if (GetKind() == 0 && file != nullptr && !file->Text(IDC_SUPPORT_FILE).IsEmpty()) files.Add(file->Text(IDC_SUPPORT_FILE));
  return files;
}

// Puts the date as year/month/day before the kind. With tm_year 105, tm_mon 2 and tm_mday 7, (105
// + 1900) % 100 is 5, and the subject starts "05/03/07 - ". Months count from 0 in std::tm, hence
// the 1 added. Without a date it starts "0/00/00 - ".
CXTString<wchar_t> CTechnicalSupport::Subject(const std::tm* date, const CXTString<wchar_t>& kindText) {
  String year = L"0";
  int month = 0, day = 0;
  if (date != nullptr) {
    year.Format(L"%.2d", (date->tm_year + 1900) % 100);
    month = date->tm_mon + 1, day = date->tm_mday;
  }
  String subject;
  subject.Format(L"%s/%.2d/%.2d", static_cast<const wchar_t*>(year), month, day);
  return subject + L" - " + kindText;
}

bool CTechnicalSupport::Send() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // If the local time cannot be determined, the mail still goes out, with the zero date from
  // Subject.
  const bool dated = localtime_r(&now, &local) != nullptr;
  const CSupportPage* begin = PageWith(m_pagesList, IDD_SUPPORT_BEGIN);
  const String subject = Subject(dated ? &local : nullptr, begin != nullptr ? begin->SelectedItem(IDC_SUPPORT_KIND) : String());
  CXArray<String> recipients;
  recipients.Add(GetSupportAddress());
  CXArray<String> files = Attachments();
  // Any result other than 0 counts as handed over. The message is composed again from the pages
  // rather than read from the box on the last page.
  if (SendMail(ComposeMessage(), subject, String(), &recipients, &files, true) != 0) return true;
  // The report is not lost: the wizard stays on the message, which the user
  // can copy or send again.
  CaptionedMessageBox(LoadText(kCaptionString), LoadText(kSendFailedString), MB_OK | MB_ICONERROR);
  return false;
}

void CTechnicalSupport::SetSupportAddress(const CXTString<wchar_t>& address) {
  std::lock_guard<std::mutex> guard(g_addressLock);
  g_address = address;
}

CXTString<wchar_t> CTechnicalSupport::GetSupportAddress() {
  std::lock_guard<std::mutex> guard(g_addressLock);
  // The copy for the caller is made while the lock is still held.
  return g_address;
}

void RunTechnicalSupport(CWnd* parent) {
  // Checked before the wizard is built, so nobody fills in pages that could not be mailed;
  // WWWTechnicalSupport takes over in that case.
  if (!CanSendMail()) {
    WWWTechnicalSupport();
    return;
  }
  CTechnicalSupport wizard(parent);
  wizard.DoModal();
}
