// Rich edit controls: the text with a character format per character and a
// paragraph format per paragraph, the selection and the insertion format, an RTF reader and writer for the
// words of RTF that carry text and character formats, and a layout of
// lines that both painting and EM_FORMATRANGE use.
#include "platform/win32/rich_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/item_view_support.h"

using namespace kwin;

namespace {

// Runs of text are cut wherever two neighbouring formats compare unequal: the layout, the RTF
// writer and the font cache all rely on operator==. A new field must join the comparison, or
// characters that differ in it are drawn and written as one run.
struct Format {
  DWORD effects = 0;  // CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT
  // 20 twips make a point, so the default of 160 is 8 points.
  LONG height = 160;  // twips
  COLORREF color = 0;
  bool autoColor = true;
  std::wstring face = L"MS Shell Dlg";
  bool operator==(const Format& o) const {
    return effects == o.effects && height == o.height && color == o.color && autoColor == o.autoColor && face == o.face;
  }
};

// The effect bits FillFormat reports. The automatic colour is also an effect bit in a CHARFORMATW,
// but it is held in autoColor here and added separately.
constexpr DWORD kEffects = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED | CFE_LINK;

// A paragraph's format: bullets or numbering, indents (twips) and alignment.
struct Para {
  WORD numbering = 0;
  WORD alignment = PFA_LEFT;
  // Twips. Without a number or bullet, offset moves the lines after the first; with one, it moves
  // the first line's text as well.
  LONG start = 0, right = 0, offset = 0;
  bool operator==(const Para& o) const {
    return numbering == o.numbering && alignment == o.alignment && start == o.start && right == o.right &&
           offset == o.offset;
  }
};

// The state of one control. text, formats and paras run in parallel, one entry per character, and
// must keep equal lengths: edits go through Replace, and setting the whole text assigns all three
// together. Positions count '\r' as one character; line feeds are added only to text that leaves
// the control.
struct RichEdit {
  std::wstring text;  // paragraphs end with '\r'
  std::vector<Format> formats;  // one per character
  // One per character; a paragraph's format is the one of its '\r', the
  // last paragraph's (which has none) is last.
  std::vector<Para> paras;
  // In "ab\rcd" this is the format of "cd". An empty text has this paragraph and no other.
  Para last;
  // Taken again from the text whenever the selection moves, so a format set at a bare caret lasts
  // until the caret goes elsewhere.
  Format insertion;             // what typing and plain text take
  // The starting format of RTF that is read in, and the one \plain returns to.
  Format defaults;
  // selStart is the anchor and selEnd the moving end, where the caret is drawn. Extending
  // leftwards leaves selStart greater than selEnd, so code that needs an ordered range calls
  // Selection.
  LONG selStart = 0, selEnd = 0;
  // CLR_DEFAULT stands for the system's window colour, looked up at each painting so that it
  // follows a change of the system colours.
  COLORREF back = CLR_DEFAULT;
  DWORD eventMask = 0;
  WPARAM textMode = TM_RICHTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE;
  LONG limit = 32767;
  bool modified = false;
};

LONG Length(const RichEdit* r) { return LONG(r->text.size()); }
// A negative position goes to the end, not to 0: with 10 characters, both -5 and 12 become 10.
void Clamp(const RichEdit* r, LONG* a) { *a = (*a < 0 || *a > Length(r)) ? Length(r) : *a; }
std::pair<LONG, LONG> Selection(const RichEdit* r) { return {std::min(r->selStart, r->selEnd), std::max(r->selStart, r->selEnd)}; }

// The text as the window holds it, paragraphs ended by "\r\n".
std::wstring WithLineFeeds(const std::wstring& text) {
  // "a\rb" has 3 characters in the control and 4 here, so positions in this form do not fit the
  // control's own.
  std::wstring out;
  for (wchar_t c : text) {
    out += c;
    if (c == L'\r') out += L'\n';
  }
  return out;
}
// Text from outside: "\r\n" and a lone "\n" end a paragraph ("\r").
std::wstring Paragraphs(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The '\r' of a pair is dropped because the '\n' after it becomes the '\r': "a\r\nb\nc" gives
    // "a\rb\rc". A lone '\r' is kept.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out += text[i] == L'\n' ? L'\r' : text[i];
  }
  return out;
}

void Changed(HWND hwnd, RichEdit* r) {
  // The window's own copy is set through DefWindowProcW directly. Sending WM_SETTEXT to the window
  // would come back to this control's handler, which resets the formats and the selection.
  DefWindowProcW(hwnd, WM_SETTEXT, 0, LPARAM(WithLineFeeds(r->text).c_str()));
  InvalidateRect(hwnd, nullptr, TRUE);
  if (r->eventMask & ENM_CHANGE) NotifyParentCommand(hwnd, EN_CHANGE);
}

// The redraw comes before the event mask is tested, since the highlight and the caret must follow
// whether or not the parent asked to be told.
void SelectionChanged(HWND hwnd, RichEdit* r) {
  InvalidateRect(hwnd, nullptr, TRUE);
  if (!(r->eventMask & ENM_SELCHANGE)) return;
  SELCHANGE s{};
  const auto [a, b] = Selection(r);
  s.chrg = CHARRANGE{a, b};
  s.seltyp = WORD(a == b ? 0 : 1);
  NotifyParent(hwnd, &s.nmhdr, EN_SELCHANGE);
}

// The paragraph format of the paragraph holding character at.
const Para& ParaAt(const RichEdit* r, LONG at) {
  // A position on a '\r' belongs to the paragraph that mark ends: in "ab\rcd", 0 to 2 give
  // paras[2], and 3 to 5 give last. The reference points into the control's arrays, so copy it
  // before changing the text.
  const size_t mark = r->text.find(L'\r', size_t(std::max<LONG>(0, at)));
  return mark == std::wstring::npos ? r->last : r->paras[mark];
}
// The first character of the paragraph holding at.
LONG ParagraphStart(const RichEdit* r, LONG at) {
  while (at > 0 && r->text[size_t(at - 1)] != L'\r') --at;
  return at;
}

// Replaces the selection with text in one format; the caret after it. The
// paragraphs the text makes take the format of the one it goes into.
void Replace(RichEdit* r, const std::wstring& text, const std::vector<Format>& formats) {
  // formats must hold one entry for each character of text. The three arrays are cut and filled at
  // the same places, which keeps them parallel.
  const auto [a, b] = Selection(r);
  // A copy, as the erase below would leave a reference dangling. It is taken at the end of the
  // selection because that paragraph's mark survives: deleting 1 to 4 of "ab\rcd" joins "a" and
  // "d" in the format of the "cd" paragraph.
  const Para into = ParaAt(r, b);
  r->text.replace(size_t(a), size_t(b - a), text);
  r->formats.erase(r->formats.begin() + a, r->formats.begin() + b);
  r->formats.insert(r->formats.begin() + a, formats.begin(), formats.end());
  r->paras.erase(r->paras.begin() + a, r->paras.begin() + b);
  r->paras.insert(r->paras.begin() + a, text.size(), into);
  r->selStart = r->selEnd = a + LONG(text.size());
  // Set for any replacement, so a caller that loads a document has to clear it afterwards.
  r->modified = true;
}

// With an empty text this deletes the selection, and the format goes unused.
void ReplaceIn(RichEdit* r, const std::wstring& text, const Format& format) {
  Replace(r, text, std::vector<Format>(text.size(), format));
}

// The format typing at the caret takes: that of the character before it.
Format FormatAt(const RichEdit* r, LONG at) {
  if (at > 0 && at <= Length(r)) return r->formats[size_t(at - 1)];
  // Nothing stands before position 0, so the first character lends its format there; an empty text
  // leaves the insertion format. A caller wanting the format of character i itself passes i + 1.
  if (!r->formats.empty()) return r->formats.front();
  return r->insertion;
}

// Changes just the attributes whose bits are set in dwMask; the others keep their values, so one
// record can be applied across characters of mixed formats.
void ApplyFormat(Format& f, const CHARFORMATW& in) {
  const DWORD m = in.dwMask;
  for (const auto& [mask, effect] : {std::pair{CFM_BOLD, CFE_BOLD}, std::pair{CFM_ITALIC, CFE_ITALIC}, std::pair{CFM_UNDERLINE, CFE_UNDERLINE},
                                     std::pair{CFM_STRIKEOUT, CFE_STRIKEOUT}, std::pair{CFM_PROTECTED, CFE_PROTECTED}, std::pair{CFM_LINK, CFE_LINK}})
    if (m & mask) f.effects = (f.effects & ~effect) | (in.dwEffects & effect);
  // At least 1 point. At 96 dpi that is still 1 pixel (20 * 96 / 1440), whereas a font height of 0
  // would make GDI choose a default size.
  if (m & CFM_SIZE) f.height = std::max<LONG>(20, in.yHeight);
  if (m & CFM_COLOR) f.autoColor = (in.dwEffects & CFE_AUTOCOLOR) != 0, f.color = in.crTextColor;
  // The name may fill the array without a terminator, so the search for its end is bounded.
  if (m & CFM_FACE) f.face = std::wstring(in.szFaceName, wcsnlen(in.szFaceName, LF_FACESIZE));
  // wWeight exists in the longer record alone; cbSize tells which one the caller passed, and
  // reading it from the shorter one would run past its end.
  if ((m & CFM_WEIGHT) && in.cbSize >= sizeof(CHARFORMAT2W)) {
    const auto& two = static_cast<const CHARFORMAT2W&>(in);
    // This comes after CFM_BOLD and so wins over it: a weight of 700 is bold, 500 is not.
    f.effects = (f.effects & ~CFE_BOLD) | (two.wWeight >= 600 ? CFE_BOLD : 0);
  }
}

// A format into a record; the mask keeps the bits on which every
// character of the range agrees.
void FillFormat(const RichEdit* r, LONG a, LONG b, CHARFORMATW* out) {
  const Format first = a < b ? r->formats[size_t(a)] : FormatAt(r, a);
  // Starts with the bits of CFM_ALL and loses one for each attribute that differs from the first
  // character. For a bold "a" followed by a plain "b", CFM_BOLD is dropped while dwEffects still
  // says bold.
  DWORD agree = CFM_ALL;
  for (LONG i = a + 1; i < b; ++i) {
    const Format& f = r->formats[size_t(i)];
    for (const auto& [mask, effect] : {std::pair{CFM_BOLD, CFE_BOLD}, std::pair{CFM_ITALIC, CFE_ITALIC}, std::pair{CFM_UNDERLINE, CFE_UNDERLINE},
                                       std::pair{CFM_STRIKEOUT, CFE_STRIKEOUT}, std::pair{CFM_PROTECTED, CFE_PROTECTED}, std::pair{CFM_LINK, CFE_LINK}})
      if ((f.effects & effect) != (first.effects & effect)) agree &= ~mask;
    if (f.height != first.height) agree &= ~CFM_SIZE;
    if (f.color != first.color || f.autoColor != first.autoColor) agree &= ~CFM_COLOR;
    if (f.face != first.face) agree &= ~CFM_FACE;
  }
  out->dwMask = agree;
  // The values are the first character's even where the range disagrees; the mask tells the caller
  // which of them hold for the whole range.
  out->dwEffects = (first.effects & kEffects) | (first.autoColor ? CFE_AUTOCOLOR : 0);
  out->yHeight = first.height;
  out->yOffset = 0;
  out->crTextColor = first.color;
  out->bCharSet = 0;
  out->bPitchAndFamily = 0;
  CopyTextOut(first.face, out->szFaceName, LF_FACESIZE);
  if (out->cbSize >= sizeof(CHARFORMAT2W)) static_cast<CHARFORMAT2W*>(out)->wWeight = (first.effects & CFE_BOLD) ? 700 : 400;
}

// ---- RTF ----

struct RtfState {
  Format format;
  int skipAfterUnicode = 1;
  // Nested groups are copied from the enclosing one, so they are skipped too.
  bool skip = false;  // a destination whose text is not the document's
};

// Turns RTF into parallel text and formats in one pass over the bytes, with a stack holding the
// state of each open group. The colour and font tables are read by separate scans the first time
// they are needed. The reader refers to the RTF string without copying it, so the string must
// outlive the reader.
class RtfReader {
 public:
  RtfReader(const std::string& rtf, const Format& base) : s_(rtf), base_(base) {}

  bool Read(std::wstring* text, std::vector<Format>* formats) {
    // Without the header nothing is written to text or formats, and StreamIn relies on this when
    // it falls back to plain text.
    if (s_.compare(0, 5, "{\\rtf") != 0) return false;
    std::vector<RtfState> stack{RtfState{base_, 1, false}};
    int pendingSkip = 0;
    for (size_t i = 0; i < s_.size(); ++i) {
      const char c = s_[i];
      RtfState& st = stack.back();
      if (c == '{') {
        // A group starts with a copy of the state around it, and its changes vanish when it is
        // popped. The push may move the stack's storage, so st must not be used after it; each
        // turn of the loop fetches it anew.
        stack.push_back(st);
      } else if (c == '}') {
        // The bottom entry stays even with surplus closing braces, as stack.back() needs an entry
        // on every turn.
        if (stack.size() > 1) stack.pop_back();
      } else if (c == '\\') {
        if (i + 1 >= s_.size()) break;
        const char n = s_[i + 1];
        if (n == '\\' || n == '{' || n == '}') {
          Put(st, wchar_t(n), text, formats, &pendingSkip);
          ++i;
        } else if (n == '\'') {
          // Two hex digits give a character code: \'e9 is 14 * 16 + 9 = 233. A bad digit makes the
          // sum negative and nothing is put.
          const int v = i + 3 < s_.size() ? Hex(s_[i + 2]) * 16 + Hex(s_[i + 3]) : -1;
          if (v >= 0) Put(st, wchar_t(v), text, formats, &pendingSkip);
          // Passes the quote and the first digit to stand on the second; the loop's own step then
          // moves beyond it.
          i += 3;
        } else if (n == '*') {
          // The mark of a destination that a reader may ignore. The rest of the group is dropped,
          // whatever its word.
          st.skip = true;
          ++i;
        } else if (n == '~') {
          Put(st, L'\u00A0', text, formats, &pendingSkip);
          ++i;
        } else if (n == '\r' || n == '\n') {
          // A backslash before a line break is a paragraph mark. With "\r\n" the '\r' is taken
          // here and the '\n' is passed over as an ordinary source line break.
          Put(st, L'\r', text, formats, &pendingSkip);
          ++i;
        } else {
          // A control word is letters, an optional signed number and one optional space. In "\fs24
          // x" the word is "fs", the value 24, the space is swallowed and the text goes on at "x".
          size_t j = i + 1;
          while (j < s_.size() && std::isalpha(static_cast<unsigned char>(s_[j]))) ++j;
          const std::string word = s_.substr(i + 1, j - i - 1);
          bool hasValue = false;
          long value = 0;
          bool negative = false;
          if (j < s_.size() && s_[j] == '-') negative = true, ++j;
          while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j])))  // a parameter past a billion stays there
            value = std::min(value * 10 + (s_[j++] - '0'), 1000000000L), hasValue = true;
          if (negative) value = -value;
          if (j < s_.size() && s_[j] == ' ') ++j;  // the delimiting space belongs to the word
          // The loop's step then lands on j, the first byte after the word.
          i = j - 1;
          Word(stack, word, hasValue, value, text, formats, &pendingSkip);
        }
      } else if (c == '\r' || c == '\n') {
        // Line breaks in the source only wrap the RTF and are not part of the text.
        continue;
      } else {
        // The cast to unsigned keeps bytes from 0x80 up from turning into negative, and so wrong,
        // character codes.
        Put(st, wchar_t(static_cast<unsigned char>(c)), text, formats, &pendingSkip);
      }
    }
    // "a\par b\par}" gives "a\rb". A final \line or escaped line break stays, as trailingPar_ is
    // set for \par alone.
    if (!text->empty() && text->back() == L'\r' && trailingPar_) {
      text->pop_back();  // the document's last paragraph mark is the control's own
      formats->pop_back();
    }
    return true;
  }

 private:
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Low enough to outweigh the largest first digit, 15 * 16 = 240, so a single bad digit makes
    // the pair negative.
    return -1000;
  }
  void Put(const RtfState& st, wchar_t c, std::wstring* text, std::vector<Format>* formats, int* pendingSkip) {
    if (st.skip) return;
    if (*pendingSkip > 0) {
      --*pendingSkip;
      return;
    }
    // Any character added after a \par means that the mark was not the last thing in the document.
    trailingPar_ = false;
    text->push_back(c);
    formats->push_back(st.format);
  }
  // Applies one control word to the innermost group's state or puts the character it stands for. A
  // word not listed here does nothing, and the text around it is kept.
  void Word(std::vector<RtfState>& stack, const std::string& w, bool hasValue, long v, std::wstring* text,
            std::vector<Format>* formats, int* pendingSkip) {
    RtfState& st = stack.back();
    static const char* const kDestinations[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header",
                                                "footer", "listtable", "listoverridetable", "generator", "themedata", "datastore",
                                                "fldinst"};
    for (const char* d : kDestinations)
      if (w == d) {
        // The skip ends with the group, when its state is popped. The words inside still arrive
        // here, but Put drops their text.
        st.skip = true;
        if (w == "colortbl") ReadColours();
        return;
      }
    // A switch without a number is on: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasValue || v != 0;
    auto effect = [&](DWORD e) { st.format.effects = on ? st.format.effects | e : st.format.effects & ~e; };
    if (w == "b") effect(CFE_BOLD);
    else if (w == "i") effect(CFE_ITALIC);
    else if (w == "ul") effect(CFE_UNDERLINE);
    else if (w == "ulnone") st.format.effects &= ~CFE_UNDERLINE;
    else if (w == "strike") effect(CFE_STRIKEOUT);
    else if (w == "fs" && hasValue) st.format.height = std::max(20L, v * 10);  // half-points
    else if (w == "cf" && hasValue) {
      // \cf0 and numbers beyond the table give the automatic colour.
      if (v > 0 && size_t(v) < colours_.size()) st.format.color = colours_[size_t(v)], st.format.autoColor = false;
      else st.format.autoColor = true;
    } else if (w == "f" && hasValue) {
      // The table is scanned at the first \fN. A number it does not list leaves the face as it
      // was.
      ScanFonts();
      const auto it = fonts_.find(v);
      if (it != fonts_.end()) st.format.face = it->second;
    } else if (w == "plain") {
      st.format = base_;
    } else if (w == "par" || w == "line") {
      Put(st, L'\r', text, formats, pendingSkip);
      // This must follow Put, which clears the flag when it adds a character.
      trailingPar_ = w == "par";
    } else if (w == "tab") {
      Put(st, L'\t', text, formats, pendingSkip);
    } else if (w == "uc" && hasValue) {
      st.skipAfterUnicode = int(v);
    } else if (w == "u" && hasValue) {
      // RTF writes the code as a signed 16-bit number, so values from 32768 up arrive negative:
      // -3913 becomes 61623.
      const long code = v < 0 ? v + 65536 : v;
      Put(st, code >= 0 && code <= 0x10FFFF ? wchar_t(code) : L'?', text, formats, pendingSkip);
      *pendingSkip = st.skipAfterUnicode;
    } else if (w == "emdash") {
      Put(st, L'\u2014', text, formats, pendingSkip);
    } else if (w == "endash") {
      Put(st, L'\u2013', text, formats, pendingSkip);
    } else if (w == "bullet") {
      Put(st, L'\u2022', text, formats, pendingSkip);
    } else if (w == "lquote" || w == "rquote") {
      Put(st, w == "lquote" ? L'\u2018' : L'\u2019', text, formats, pendingSkip);
    }
  }
  // The colour table's entries: ";" ends each, "\redN\greenN\blueN" set it.
  void ReadColours() {
    // The entries are appended, so a second reading would add them all again.
    if (coloursRead_) return;
    coloursRead_ = true;
    const size_t at = s_.find("\\colortbl");
    if (at == std::string::npos) return;
    int red = 0, green = 0, blue = 0;
    // 9 is the length of "\colortbl". For "{\colortbl ;\red255\green0\blue0;}" the first ';' makes
    // entry 0 and the second makes red entry 1, which is how \cf1 finds it.
    for (size_t i = at + 9; i < s_.size() && s_[i] != '}'; ++i) {
      if (s_[i] == ';') {
        colours_.push_back(RGB(red, green, blue));
        red = green = blue = 0;
      } else if (s_[i] == '\\') {
        int* slot = s_.compare(i, 4, "\\red") == 0 ? &red : s_.compare(i, 6, "\\green") == 0 ? &green : s_.compare(i, 5, "\\blue") == 0 ? &blue : nullptr;
        // For another word only the backslash is passed; its letters are then stepped over one by
        // one, as they are neither ';' nor a backslash.
        if (slot == nullptr) continue;
        size_t j = i + 1;
        while (j < s_.size() && std::isalpha(static_cast<unsigned char>(s_[j]))) ++j;
        *slot = int(std::clamp(std::strtol(s_.c_str() + j, nullptr, 10), 0L, 255L));
      }
    }
  }
  // The font table: "{\fN ... Name;}" for each font.
  void ScanFonts() {
    if (fontsRead_) return;
    fontsRead_ = true;
    const size_t at = s_.find("\\fonttbl");
    if (at == std::string::npos) return;
    // The scan begins inside the table's own group, so each font's braces bring the depth back to
    // 0 and the table's closing brace takes it to -1, which ends the scan.
    int depth = 0;
    for (size_t i = at; i < s_.size(); ++i) {
      if (s_[i] == '{') ++depth;
      if (s_[i] == '}' && --depth < 0) break;
      // The digit tells \f0 from words such as \fnil and \fcharset0, which also begin with "\f".
      if (s_.compare(i, 2, "\\f") == 0 && i + 2 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i + 2]))) {
        const long n = std::strtol(s_.c_str() + i + 2, nullptr, 10);
        const size_t semi = s_.find(';', i);
        if (semi == std::string::npos) break;
        // The name is what follows the last control word before the semicolon.
        size_t start = s_.rfind('\\', semi);
        // In "{\f0\fnil Times New Roman;}" the last backslash is that of \fnil and the first space
        // after it starts the name, so spaces within the name are kept.
        start = s_.find(' ', start);
        if (start == std::string::npos || start > semi) continue;
        std::wstring name;
        for (size_t k = start + 1; k < semi; ++k) name += wchar_t(static_cast<unsigned char>(s_[k]));
        fonts_[n] = name;
      }
    }
  }

  const std::string& s_;
  Format base_;
  std::vector<COLORREF> colours_;  // entry 0 is the automatic colour
  std::map<long, std::wstring> fonts_;
  bool coloursRead_ = false, fontsRead_ = false, trailingPar_ = false;
};

// Two passes over [a, b): the first collects the faces and colours in order of appearance, because
// the tables stand before the text; the second writes the characters, with control words wherever
// the format changes.
std::string WriteRtf(const RichEdit* r, LONG a, LONG b) {
  std::vector<std::wstring> faces;
  std::vector<COLORREF> colours;
  for (LONG i = a; i < b; ++i) {
    const Format& f = r->formats[size_t(i)];
    if (std::find(faces.begin(), faces.end(), f.face) == faces.end()) faces.push_back(f.face);
    if (!f.autoColor && std::find(colours.begin(), colours.end(), f.color) == colours.end()) colours.push_back(f.color);
  }
  // An empty range has no faces, but \deff0 in the header still needs a font 0.
  if (faces.empty()) faces.push_back(r->insertion.face);
  auto narrow = [](const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 128 ? char(c) : '?';
    return s;
  };
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t k = 0; k < faces.size(); ++k) out += "{\\f" + std::to_string(k) + "\\fnil " + narrow(faces[k]) + ";}";
  out += "}";
  if (!colours.empty()) {
    // The lone ';' is entry 0, the automatic colour, so colours[0] is written as \cf1.
    out += "{\\colortbl ;";
    for (COLORREF c : colours)
      out += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" + std::to_string(GetBValue(c)) + ";";
    out += "}";
  }
  const WORD alignment = ParaAt(r, a).alignment;
  const char* align = alignment == PFA_CENTER ? "\\qc" : alignment == PFA_RIGHT ? "\\qr" : "";
  out += "\\viewkind4\\uc1\\pard";
  out += align;
  Format current;
  // No character has a height of -1, so the first one differs and gets a full set of control
  // words.
  current.effects = 0, current.height = -1;
  for (LONG i = a; i < b; ++i) {
    const Format& f = r->formats[size_t(i)];
    if (!(f == current)) {
      std::string words;
      const auto face = size_t(std::find(faces.begin(), faces.end(), f.face) - faces.begin());
      words += "\\f" + std::to_string(face);
      words += (f.effects & CFE_BOLD) ? "\\b" : "\\b0";
      words += (f.effects & CFE_ITALIC) ? "\\i" : "\\i0";
      words += (f.effects & CFE_UNDERLINE) ? "\\ul" : "\\ulnone";
      words += (f.effects & CFE_STRIKEOUT) ? "\\strike" : "\\strike0";
      words += "\\cf" + std::to_string(f.autoColor ? 0 : 1 + (std::find(colours.begin(), colours.end(), f.color) - colours.begin()));
      // \fs counts half-points of 10 twips each: 160 twips become \fs16.
      words += "\\fs" + std::to_string(f.height / 10);
      // The space ends the last word. Without it a text starting with "5" would turn \fs16 into
      // \fs165. Readers drop it.
      out += words + " ";
      current = f;
    }
    const wchar_t c = r->text[size_t(i)];
    if (c == L'\r') out += "\\par\r\n";
    else if (c == L'\t') out += "\\tab ";
    else if (c == L'\\' || c == L'{' || c == L'}') out += '\\', out += char(c);
    else if (c >= 32 && c < 128) out += char(c);
    else out += "\\u" + std::to_string(c > 32767 ? int(c) - 65536 : int(c)) + "?";
  }
  // RtfReader drops this last mark again, so a text written and read back gains no paragraph.
  out += "\\par\r\n}\r\n";
  return out;
}

// ---- Streaming ----

std::string ReadStream(EDITSTREAM* stream) {
  std::string bytes;
  if (stream == nullptr || stream->pfnCallback == nullptr) return bytes;
  BYTE buffer[4096];
  for (;;) {
    LONG got = 0;
    const DWORD error = stream->pfnCallback(stream->dwCookie, buffer, LONG(sizeof(buffer)), &got);
    // The error goes to the caller's record, and the bytes received before it are still returned
    // and used.
    if (error != 0) {
      stream->dwError = error;
      break;
    }
    if (got <= 0) break;
    // The count comes from the callback, so it is limited to the size of the buffer.
    bytes.append(reinterpret_cast<const char*>(buffer), size_t(std::min<LONG>(got, LONG(sizeof(buffer)))));
  }
  return bytes;
}

void WriteStream(EDITSTREAM* stream, const std::string& bytes) {
  if (stream == nullptr || stream->pfnCallback == nullptr) return;
  size_t at = 0;
  while (at < bytes.size()) {
    // A copy of the piece, because the callback takes a pointer to bytes it could write to.
    std::string piece = bytes.substr(at, 4096);
    LONG done = 0;
    const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<BYTE*>(piece.data()), LONG(piece.size()), &done);
    if (error != 0) {
      stream->dwError = error;
      return;
    }
    // A callback that takes nothing ends the writing; the loop would otherwise offer the same
    // piece for ever.
    if (done <= 0) return;
    // Moves on by what was taken: if 1000 of 4096 bytes were accepted, the next piece starts at
    // byte 1000 of this one.
    at += size_t(done);
  }
}

std::wstring DecodePlain(const std::string& bytes, WPARAM format) {
  std::wstring out;
  if (format & SF_UNICODE) {
    // Whole wchar_t units; bytes left over at the end that do not fill one are dropped.
    for (size_t i = 0; i + sizeof(wchar_t) <= bytes.size(); i += sizeof(wchar_t)) {
      wchar_t c;
      std::memcpy(&c, bytes.data() + i, sizeof(c));
      out += c;
    }
    return out;
  }
  // The code page travels in the high word of the format.
  if ((format & SF_USECODEPAGE) && HIWORD(format) == CP_UTF8) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      // The shifted mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
      // further bytes. E2 82 AC gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364.
      unsigned v = extra == 0 ? c : c & (0x3F >> extra);
      size_t k = 1;
      // The test against the size stops a sequence cut off by the end of the data from reading
      // beyond it.
      for (; k <= size_t(extra) && i + k < bytes.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      out += wchar_t(v);
      i += k;
    }
    return out;
  }
  // Otherwise each byte is the character with the same code, 0 to 255.
  for (char c : bytes) out += wchar_t(static_cast<unsigned char>(c));
  return out;
}

// The counterpart of DecodePlain, with the same three encodings chosen in the same way. Outside
// Unicode and UTF-8, a character above 255 becomes '?'.
std::string EncodePlain(const std::wstring& text, WPARAM format) {
  std::string out;
  if (format & SF_UNICODE) {
    out.resize(text.size() * sizeof(wchar_t));
    std::memcpy(out.data(), text.data(), out.size());
    return out;
  }
  const bool utf8 = (format & SF_USECODEPAGE) && HIWORD(format) == CP_UTF8;
  for (wchar_t c : text) {
    const unsigned v = unsigned(c);
    if (utf8 && v >= 0x80) {
      if (v < 0x800) out += char(0xC0 | (v >> 6)), out += char(0x80 | (v & 0x3F));
      else if (v < 0x10000) out += char(0xE0 | (v >> 12)), out += char(0x80 | ((v >> 6) & 0x3F)), out += char(0x80 | (v & 0x3F));
      else out += char(0xF0 | (v >> 18)), out += char(0x80 | ((v >> 12) & 0x3F)), out += char(0x80 | ((v >> 6) & 0x3F)), out += char(0x80 | (v & 0x3F));
    } else {
      out += v < 256 ? char(v) : '?';
    }
  }
  return out;
}

// The kind of data is in the two low bits; masking them off keeps SFF_SELECTION and the code page
// above them from disturbing the test.
bool IsRtfFormat(WPARAM format) { return (format & 0x3) == SF_RTF || (format & 0x3) == SF_RTFNOOBJS; }

LRESULT StreamIn(HWND hwnd, RichEdit* r, WPARAM format, EDITSTREAM* stream) {
  // The whole stream is gathered before decoding, since a character or control word may be split
  // between two calls of the callback.
  const std::string bytes = ReadStream(stream);
  std::wstring text;
  std::vector<Format> formats;
  if (IsRtfFormat(format)) {
    RtfReader reader(bytes, r->defaults);
    if (!reader.Read(&text, &formats)) {
      // Not RTF after all: taken as plain text, as the control does.
      text = Paragraphs(DecodePlain(bytes, SF_TEXT));
      formats.assign(text.size(), r->insertion);
    }
  } else {
    text = Paragraphs(DecodePlain(bytes, format));
    // Text put into a selection blends in with the format found there; a whole new document takes
    // the insertion format.
    formats.assign(text.size(), (format & SFF_SELECTION) ? FormatAt(r, Selection(r).first) : r->insertion);
  }
  // Loading a document is a replacement of everything, so the same Replace serves both cases.
  if (!(format & SFF_SELECTION)) r->selStart = 0, r->selEnd = Length(r);
  Replace(r, text, formats);
  // After Replace, which leaves the caret at the end and marks the text as modified: a document
  // just loaded starts at the top and unmodified.
  if (!(format & SFF_SELECTION)) r->selStart = r->selEnd = 0, r->modified = false;
  Changed(hwnd, r);
  return LRESULT(text.size());
}

// Answers the bytes produced for RTF, but for plain text the characters with their line feeds,
// which can be fewer than the bytes sent: an "é" in UTF-8 counts as 1 and takes 2.
LRESULT StreamOut(RichEdit* r, WPARAM format, EDITSTREAM* stream) {
  auto [a, b] = (format & SFF_SELECTION) ? Selection(r) : std::pair<LONG, LONG>{0, Length(r)};
  if (IsRtfFormat(format)) {
    const std::string rtf = WriteRtf(r, a, b);
    WriteStream(stream, rtf);
    return LRESULT(rtf.size());
  }
  const std::wstring text = WithLineFeeds(r->text.substr(size_t(a), size_t(b - a)));
  WriteStream(stream, EncodePlain(text, format));
  return LRESULT(text.size());
}

// ---- Layout ----

struct Piece {
  // Characters [start, end) of one format, within one word, so that each can be drawn by a single
  // call. x is measured from the left edge of the layout once the alignment has been added.
  LONG start, end;
  int x, width;
};
struct Line {
  // [start, end) takes in the paragraph mark when the line ends with one, though no piece covers
  // it. top is measured from the top of the layout, and ascent is the largest on the line, which
  // sets the shared baseline.
  LONG start, end;
  int top, height, ascent;
  std::vector<Piece> pieces;
  std::wstring bullet;  // the bullet or number of a paragraph's first line
  int bulletX = 0;
};

// The mark a numbered paragraph shows: a bullet, or its number n (from 1)
// as a figure or a letter.
std::wstring NumberingMark(WORD numbering, int n) {
  switch (numbering) {
    case PFN_BULLET: return L"\u2022";
    case PFN_ARABIC: return std::to_wstring(n) + L".";
    case PFN_LCLETTER:
    case PFN_UCLETTER: {
      std::wstring letters;
      // Letters count a to z, then aa, ab and so on, with no zero digit, hence the k - 1. For n =
      // 28, 27 % 26 gives 'b' and k becomes 1, which puts 'a' in front: "ab)".
      for (int k = n; k > 0; k = (k - 1) / 26) letters.insert(letters.begin(), wchar_t((numbering == PFN_LCLETTER ? L'a' : L'A') + (k - 1) % 26));
      return letters + L")";
    }
    default: return std::wstring();
  }
}

// Fonts for formats at a resolution (pixels per inch), made on demand and
// freed with the cache.
class FontCache {
 public:
  explicit FontCache(int dpi) : dpi_(dpi) {}
  ~FontCache() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
  }
  // The destructor deletes the fonts, so a copy would delete them a second time.
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  // The font stays the cache's own: callers select it but do not delete it, and the cache must
  // live as long as they draw with it.
  HFONT Of(const Format& f) {
    for (auto& [key, font] : fonts_)
      if (key == f) return font;
    LOGFONTW lf{};
    // A negative height asks for the size of the characters, not of the cell. 160 twips at 96 dpi
    // are 160 * 96 / 1440, cut to 10, so -10.
    lf.lfHeight = -LONG((long long)f.height * dpi_ / 1440);
    lf.lfWeight = (f.effects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (f.effects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (f.effects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (f.effects & CFE_STRIKEOUT) ? 1 : 0;
    CopyTextOut(f.face, lf.lfFaceName, LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_.emplace_back(f, font);
    return font;
  }

 private:
  int dpi_;
  std::vector<std::pair<Format, HFONT>> fonts_;
};

// Lays out characters [from, to) in lines as wide as width; the lines, the
// last character placed when a height runs out first.
std::vector<Line> LayOut(const RichEdit* r, HDC dc, FontCache& fonts, LONG from, LONG to, int width, int maxHeight, LONG* placedTo) {
  // Each turn of the outer loop builds one line: indents and bullet, then words until one does not
  // fit or the paragraph ends, then height, alignment and position. Measuring selects fonts into
  // dc, and the last one is left selected.
  std::vector<Line> lines;
  int y = 0;
  LONG i = from;
  *placedTo = from;
  const int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  // 720 twips, half an inch, are 48 pixels at 96 dpi. The wider type keeps the product from
  // overflowing.
  auto pixels = [dpiX](LONG twips) { return int((long long)twips * dpiX / 1440); };
  // The number of a paragraph in its run of paragraphs numbered alike.
  auto numberOf = [r](LONG start) {
    // Walks back one paragraph at a time while the numbering is the same: the third of three
    // numbered paragraphs gets 3. It looks before the range being laid out too, so numbers run on
    // from page to page.
    int n = 1;
    for (LONG k = start; k > 0; ++n) {
      const LONG before = ParagraphStart(r, k - 1);
      if (ParaAt(r, before).numbering != ParaAt(r, start).numbering) break;
      k = before;
    }
    return n;
  };
  // The second condition gives an empty range one line, so that an empty control still has a
  // height and a place for the caret.
  while (i < to || (i == to && lines.empty())) {
    Line line{i, i, y, 0, 0, {}, {}, 0};
    const Para& para = ParaAt(r, i);
    // False when the layout starts in the middle of a paragraph, as on a second page, so the
    // bullet is not repeated there.
    const bool first = i == ParagraphStart(r, i);
    // A paragraph's first line starts at the start indent, its other lines
    // (and the first one's text after a bullet) that far and the offset.
    int left = pixels(para.start) + (first && para.numbering == 0 ? 0 : pixels(para.offset));
    if (first && para.numbering != 0) {
      line.bullet = NumberingMark(para.numbering, numberOf(i));
      line.bulletX = pixels(para.start);
      // i + 1 asks for the format of character i itself, as FormatAt looks at the character before
      // its position. Draw does the same, so the mark is measured in the font it is drawn in.
      SelectObject(dc, fonts.Of(FormatAt(r, i + 1)));
      SIZE s{0, 0};
      GetTextExtentPoint32W(dc, line.bullet.c_str(), int(line.bullet.size()), &s);
      // Text never runs over its mark.
      left = std::max(left, line.bulletX + int(s.cx) + pixels(60));
    }
    // At least 1, so that indents wider than the window still leave a width to work with.
    const int lineWidth = std::max(1, width - left - pixels(para.right));
    int x = 0;
    // The line's words, each split where the format changes.
    while (i < to && r->text[size_t(i)] != L'\r') {
      // A word takes the spaces after it along: "ab  cd" splits into "ab  " and "cd", so a wrapped
      // line does not begin with the spaces between words.
      LONG wordEnd = i;
      while (wordEnd < to && r->text[size_t(wordEnd)] != L'\r' && r->text[size_t(wordEnd)] != L' ') ++wordEnd;
      while (wordEnd < to && r->text[size_t(wordEnd)] == L' ') ++wordEnd;
      int wordWidth = 0;
      std::vector<Piece> pieces;
      for (LONG k = i; k < wordEnd;) {
        LONG e = k;
        while (e < wordEnd && r->formats[size_t(e)] == r->formats[size_t(k)]) ++e;
        SelectObject(dc, fonts.Of(r->formats[size_t(k)]));
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, r->text.c_str() + k, int(e - k), &s);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        line.height = std::max(line.height, int(tm.tmHeight));
        line.ascent = std::max(line.ascent, int(tm.tmAscent));
        pieces.push_back(Piece{k, e, x + wordWidth, int(s.cx)});
        wordWidth += int(s.cx);
        k = e;
      }
      // A word that is first on its line is placed even when it is too wide. Without the test of x
      // it would fit on no line and the layout would never advance.
      if (x > 0 && x + wordWidth > lineWidth) break;  // the word goes to the next line
      line.pieces.insert(line.pieces.end(), pieces.begin(), pieces.end());
      x += wordWidth;
      i = wordEnd;
    }
    // A line without words, such as an empty paragraph, takes the height of the font at its
    // position.
    if (line.height == 0) {
      SelectObject(dc, fonts.Of(FormatAt(r, i)));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      line.height = int(tm.tmHeight), line.ascent = int(tm.tmAscent);
    }
    // A maxHeight of 0 means no limit. The first line is kept even if it is too tall, so a caller
    // printing page by page makes progress.
    if (maxHeight > 0 && y + line.height > maxHeight && !lines.empty()) break;
    if (i < to && r->text[size_t(i)] == L'\r') ++i;  // the paragraph mark ends the line
    line.end = i;
    // Alignment within the width between the indents.
    const int slack = std::max(0, lineWidth - x);
    // With a lineWidth of 200 and 120 used, the slack is 80: centred text moves by 40 and
    // right-aligned text by 80, on top of the indent.
    const int shift = left + (para.alignment == PFA_CENTER ? slack / 2 : para.alignment == PFA_RIGHT ? slack : 0);
    for (Piece& p : line.pieces) p.x += shift;
    y += line.height;
    lines.push_back(line);
    *placedTo = i;
    if (i >= to) break;
  }
  return lines;
}

void Draw(const RichEdit* r, HDC dc, FontCache& fonts, const std::vector<Line>& lines, POINT origin, bool selection) {
  const auto [a, b] = Selection(r);
  for (const Line& line : lines) {
    if (!line.bullet.empty()) {
      // In the format of the paragraph's first character.
      const Format f = FormatAt(r, line.start + 1);
      SelectObject(dc, fonts.Of(f));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      SetTextColor(dc, f.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : f.color);
      TextOutW(dc, origin.x + line.bulletX, origin.y + line.top + line.ascent - int(tm.tmAscent), line.bullet.c_str(),
               int(line.bullet.size()));
    }
    for (const Piece& p : line.pieces) {
      const Format& f = r->formats[size_t(p.start)];
      SelectObject(dc, fonts.Of(f));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      // Puts text of different sizes on one baseline: with a line ascent of 20 and a font ascent
      // of 12, the text starts 8 pixels below the line's top.
      const int y = origin.y + line.top + line.ascent - int(tm.tmAscent);
      const bool selected = selection && p.start < b && p.end > a && a != b;
      if (selected) {
        RECT hi{origin.x + p.x, origin.y + line.top, origin.x + p.x + p.width, origin.y + line.top + line.height};
        FillRect(dc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      // Selected text takes the system's highlight colour in place of its own, so it stays
      // readable on the highlight.
      SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : f.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : f.color);
      TextOutW(dc, origin.x + p.x, y, r->text.c_str() + p.start, int(p.end - p.start));
    }
  }
}

// At least 1, because the resolution is also used as a divisor.
int Dpi(HDC dc, int index) { return std::max(1, GetDeviceCaps(dc, index)); }

LRESULT FormatRange(HWND, RichEdit* r, BOOL render, FORMATRANGE* range) {
  if (range == nullptr) return 0;  // the cache is cleared: nothing is kept between calls
  HDC dc = range->hdc;
  if (dc == nullptr) return 0;
  const int dpiX = Dpi(dc, LOGPIXELSX), dpiY = Dpi(dc, LOGPIXELSY);
  LONG from = range->chrg.cpMin, to = range->chrg.cpMax;
  // A negative cpMax, such as -1, stands for the end of the text, as does one beyond it.
  if (to < 0 || to > Length(r)) to = Length(r);
  from = std::clamp<LONG>(from, 0, to);
  const RECT rc = range->rc;
  // The rectangle is in twips: 14400 wide at 300 dpi is 3000 pixels.
  const int width = int((long long)(rc.right - rc.left) * dpiX / 1440);
  const int height = int((long long)(rc.bottom - rc.top) * dpiY / 1440);
  SaveDC(dc);
  FontCache fonts(dpiY);
  LONG placed = from;
  const auto lines = LayOut(r, dc, fonts, from, to, width, height, &placed);
  int used = 0;
  // The lines run downwards, so the last one's lower edge is what remains: the height used.
  for (const Line& l : lines) used = l.top + l.height;
  // Without render this only measures; the answer and the rectangle are the same either way.
  if (render) {
    SetBkMode(dc, TRANSPARENT);
    Draw(r, dc, fonts, lines, POINT{int((long long)rc.left * dpiX / 1440), int((long long)rc.top * dpiY / 1440)}, false);
  }
  // Gives the caller's context its own font and modes back, before the cache is destroyed and
  // deletes the fonts that were selected.
  RestoreDC(dc, -1);
  range->rc.bottom = rc.top + LONG((long long)used * 1440 / dpiY);
  // The first character that did not fit, which the caller passes as cpMin for the next page.
  return placed;
}

// The character nearest a point of the client area.
LONG CharAt(HWND hwnd, RichEdit* r, POINT p) {
  HDC dc = GetDC(hwnd);
  FontCache fonts(Dpi(dc, LOGPIXELSY));
  RECT c;
  GetClientRect(hwnd, &c);
  LONG placed = 0;
  // The width must match the one Paint uses, or lines would break at other places than on the
  // screen.
  const auto lines = LayOut(r, dc, fonts, 0, Length(r), int(c.right) - 4, 0, &placed);
  LONG at = Length(r);
  for (const Line& line : lines) {
    if (p.y >= line.top + line.height + 1 && &line != &lines.back()) continue;
    // To the right of the text the answer is the place before the paragraph mark, so the caret
    // stays on the line that was clicked.
    at = line.end > line.start && r->text[size_t(line.end - 1)] == L'\r' ? line.end - 1 : line.end;
    for (const Piece& piece : line.pieces) {
      SelectObject(dc, fonts.Of(r->formats[size_t(piece.start)]));
      for (LONG k = piece.start; k < piece.end; ++k) {
        SIZE s{0, 0};
        // Measures from the start of the piece up to and including character k; the first one
        // whose right edge lies beyond the point is the answer.
        GetTextExtentPoint32W(dc, r->text.c_str() + piece.start, int(k - piece.start + 1), &s);
        if (p.x - 2 < piece.x + s.cx) {
          at = k;
          ReleaseDC(hwnd, dc);
          return at;
        }
      }
    }
    break;
  }
  ReleaseDC(hwnd, dc);
  return at;
}

void Paint(HWND hwnd, RichEdit* r) {
  ControlPaintScope p(hwnd, nullptr, -1);
  const COLORREF back = r->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : r->back;
  FillColor(p.dc, p.client, back);
  FontCache fonts(Dpi(p.dc, LOGPIXELSY));
  LONG placed = 0;
  // 4 pixels less than the client area: a margin of 2 on each side, the left one being the x of
  // the origin passed to Draw.
  const auto lines = LayOut(r, p.dc, fonts, 0, Length(r), int(p.client.right) - 4, 0, &placed);
  const bool focused = GetFocus() == hwnd;
  // Without the focus the selection is hidden unless the window has ES_NOHIDESEL.
  Draw(r, p.dc, fonts, lines, POINT{2, 1}, focused || (ControlStyle(hwnd) & ES_NOHIDESEL));
  if (focused && !(ControlStyle(hwnd) & ES_READONLY)) {
    // The caret before the selection's end.
    const LONG at = r->selEnd;
    for (const Line& line : lines) {
      // A position where two lines meet belongs to the start of the later one; the last line also
      // takes the position at its end.
      if (at < line.start || (at >= line.end && &line != &lines.back() && !(at == line.end && line.end == Length(r)))) continue;
      int x = line.pieces.empty() ? 0 : line.pieces.front().x;
      // Keeps the right edge of the text before the caret: whole pieces are passed over, and the
      // one holding the caret is measured up to it.
      for (const Piece& piece : line.pieces) {
        if (at < piece.start) break;
        SelectObject(p.dc, fonts.Of(r->formats[size_t(piece.start)]));
        SIZE s{0, 0};
        GetTextExtentPoint32W(p.dc, r->text.c_str() + piece.start, int(std::min(at, piece.end) - piece.start), &s);
        x = piece.x + int(s.cx);
      }
      RECT caret{2 + x, 1 + line.top, 3 + x, 1 + line.top + line.height};
      FillRect(p.dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
      break;
    }
  }
}

// The window procedure. Edits run through Replace or ReplaceIn and then Changed; moves of the
// selection refresh the insertion format and then call SelectionChanged. A new message that edits
// or moves should do the same, or the window's text, the screen and the parent fall behind.
LRESULT CALLBACK_RichEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RichEdit* r = ControlLifetime<RichEdit>(hwnd, message);
  if (r == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The initial text is stored directly, without Changed, so the parent hears of no change
      // while the window is being created.
      if (cs != nullptr && cs->lpszName != nullptr && *cs->lpszName != 0) {
        const std::wstring text = Paragraphs(cs->lpszName);
        r->text = text;
        r->formats.assign(text.size(), r->insertion);
        r->paras.assign(text.size(), Para{});
      }
      return 0;
    }
    case WM_SETTEXT: {
      const std::wstring text = Paragraphs(TextOf(reinterpret_cast<LPCWSTR>(lParam)));
      r->text = text;
      r->formats.assign(text.size(), r->insertion);
      r->paras.assign(text.size(), Para{});
      r->last = Para{};
      r->selStart = r->selEnd = 0;
      Changed(hwnd, r);
      // Cleared once more at the end: text set by the program does not count as an edit by the
      // user.
      r->modified = false;
      return TRUE;
    }
    case WM_GETTEXT: {
      const std::wstring text = WithLineFeeds(r->text);
      return CopyTextOut(text, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    }
    case WM_GETTEXTLENGTH: return LRESULT(WithLineFeeds(r->text).size());
    case EM_GETTEXTLENGTHEX: {
      const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
      // "a\rb" counts 4 with GTL_USECRLF and 3 without.
      return (how != nullptr && (how->flags & GTL_USECRLF)) ? LRESULT(WithLineFeeds(r->text).size()) : LRESULT(Length(r));
    }
    case EM_SETTEXTMODE:
      if (!r->text.empty()) return 1;  // a mode changes only while the control is empty
      r->textMode = wParam;
      return 0;
    case EM_GETTEXTMODE: return LRESULT(r->textMode);
    case EM_SETBKGNDCOLOR: {
      const COLORREF old = r->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : r->back;
      // A nonzero wParam goes back to the system's colour and ignores lParam.
      r->back = wParam ? CLR_DEFAULT : COLORREF(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LRESULT(old);
    }
    case EM_SETTARGETDEVICE: return TRUE;
    case EM_SETEVENTMASK: {
      const DWORD old = r->eventMask;
      r->eventMask = DWORD(lParam);
      return old;
    }
    case EM_GETEVENTMASK: return r->eventMask;
    case EM_EXLIMITTEXT: r->limit = lParam == 0 ? 32767 : LONG(lParam); return 0;
    case EM_LIMITTEXT: r->limit = wParam == 0 ? 32767 : LONG(wParam); return 0;
    case EM_GETLIMITTEXT: return r->limit;
    case EM_SETREADONLY:
      // Read-only is held in the window style, where the typing, cutting and painting code looks
      // it up each time.
      SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(wParam ? (ControlStyle(hwnd) | ES_READONLY) : (ControlStyle(hwnd) & ~ES_READONLY)));
      return TRUE;
    case EM_GETMODIFY: return r->modified;
    case EM_SETMODIFY: r->modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return LRESULT(1 + std::count(r->text.begin(), r->text.end(), L'\r'));
    case EM_SETSEL:
    case EM_EXSETSEL: {
      LONG a, b;
      if (message == EM_SETSEL) {
        // Going through a signed type keeps a start of -1 recognisable after its trip through the
        // unsigned wParam.
        a = LONG(intptr_t(wParam)), b = LONG(lParam);
      } else {
        const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        if (range == nullptr) return 0;
        a = range->cpMin, b = range->cpMax;
      }
      if (a == -1) {
        r->selStart = r->selEnd;  // a start of -1 only drops the selection
      } else {
        // 0 and -1 together therefore select the whole text.
        if (b == -1) b = Length(r);
        Clamp(r, &a);
        Clamp(r, &b);
        r->selStart = a, r->selEnd = b;
      }
      // Typing at the new place then takes the format found there.
      r->insertion = FormatAt(r, Selection(r).first);
      SelectionChanged(hwnd, r);
      return Selection(r).second;
    }
    case EM_GETSEL:
    case EM_EXGETSEL: {
      const auto [a, b] = Selection(r);
      if (message == EM_EXGETSEL) {
        if (lParam != 0) *reinterpret_cast<CHARRANGE*>(lParam) = CHARRANGE{a, b};
        return 0;
      }
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = DWORD(a);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = DWORD(b);
      // The packed answer holds at most 65535 for each end; the two pointers receive the full
      // values.
      return MAKELRESULT(WORD(std::min<LONG>(a, 0xFFFF)), WORD(std::min<LONG>(b, 0xFFFF)));
    }
    case EM_GETSELTEXT: {
      const auto [a, b] = Selection(r);
      const std::wstring text = r->text.substr(size_t(a), size_t(b - a));
      // Copies the terminator too, so the caller's buffer needs room for the selection and one
      // more character.
      if (lParam != 0) std::wmemcpy(reinterpret_cast<LPWSTR>(lParam), text.c_str(), text.size() + 1);
      return LRESULT(text.size());
    }
    case EM_GETTEXTRANGE: {
      auto* range = reinterpret_cast<TEXTRANGEW*>(lParam);
      if (range == nullptr || range->lpstrText == nullptr) return 0;
      LONG a = range->chrg.cpMin, b = range->chrg.cpMax;
      // The end comes first, as the start is limited by it. A cpMax of -1 becomes the end of the
      // text.
      Clamp(r, &b);
      a = std::clamp<LONG>(a, 0, b);
      const std::wstring text = r->text.substr(size_t(a), size_t(b - a));
      std::wmemcpy(range->lpstrText, text.c_str(), text.size() + 1);
      return LRESULT(text.size());
    }
    case EM_REPLACESEL: {
      const std::wstring text = Paragraphs(TextOf(reinterpret_cast<LPCWSTR>(lParam)));
      ReplaceIn(r, text, FormatAt(r, Selection(r).first));
      Changed(hwnd, r);
      return 0;
    }
    case EM_SETCHARFORMAT: {
      const auto* in = reinterpret_cast<const CHARFORMATW*>(lParam);
      if (in == nullptr || in->cbSize < sizeof(CHARFORMATW)) return 0;
      const auto [a, b] = Selection(r);
      if (wParam & SCF_ALL) {
        for (Format& f : r->formats) ApplyFormat(f, *in);
        ApplyFormat(r->insertion, *in);
      } else if (wParam & SCF_SELECTION) {
        for (LONG i = a; i < b; ++i) ApplyFormat(r->formats[size_t(i)], *in);
        // With nothing selected no character changes; the format waits for the next one typed.
        if (a == b) ApplyFormat(r->insertion, *in);
      } else {
        ApplyFormat(r->defaults, *in);
        ApplyFormat(r->insertion, *in);
        // In an empty control the next text takes the defaults whole, dropping whatever had been
        // set at the caret.
        if (r->text.empty()) r->insertion = r->defaults;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case EM_GETCHARFORMAT: {
      auto* out = reinterpret_cast<CHARFORMATW*>(lParam);
      if (out == nullptr || out->cbSize < sizeof(CHARFORMATW)) return 0;
      const auto [a, b] = Selection(r);
      if (wParam & SCF_SELECTION) {
        if (a == b) {
          RichEdit one;
          one.formats = {r->insertion};
          one.text = L" ";
          FillFormat(&one, 0, 1, out);
        } else {
          FillFormat(r, a, b, out);
        }
      } else {
        RichEdit one;
        one.formats = {r->defaults};
        one.text = L" ";
        FillFormat(&one, 0, 1, out);
      }
      return out->dwMask;
    }
    case EM_SETPARAFORMAT: {
      const auto* in = reinterpret_cast<const PARAFORMAT*>(lParam);
      if (in == nullptr || in->cbSize < sizeof(PARAFORMAT)) return FALSE;
      // Every paragraph the selection touches.
      auto apply = [in](Para& p) {
        if (in->dwMask & PFM_ALIGNMENT) p.alignment = in->wAlignment;
        if (in->dwMask & PFM_STARTINDENT) p.start = in->dxStartIndent;
        if (in->dwMask & PFM_RIGHTINDENT) p.right = in->dxRightIndent;
        if (in->dwMask & PFM_OFFSET) p.offset = in->dxOffset;
        if (in->dwMask & PFM_NUMBERING) p.numbering = in->wNumbering;
      };
      const auto [a, b] = Selection(r);
      const size_t end = r->text.find(L'\r', size_t(b));
      // Runs from the first paragraph's start to the mark that ends the last one. In "ab\rcd" a
      // caret at 1 changes entries 0 to 2. At 4 no mark follows, end is npos, and the loop runs to
      // the end of the text; last is then changed below.
      for (size_t k = size_t(ParagraphStart(r, a)); k < r->text.size() && k <= end; ++k) apply(r->paras[k]);
      if (end == std::wstring::npos) apply(r->last);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_GETPARAFORMAT: {
      auto* out = reinterpret_cast<PARAFORMAT*>(lParam);
      if (out == nullptr || out->cbSize < sizeof(PARAFORMAT)) return 0;
      // The first paragraph of the selection's, with the bits on which all
      // its paragraphs agree.
      const auto [a, b] = Selection(r);
      const Para first = ParaAt(r, a);
      DWORD agree = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_NUMBERING;
      // Each mark inside the selection means that the paragraph after it is touched as well, so
      // that one is compared with the first.
      for (size_t mark = r->text.find(L'\r', size_t(a)); mark != std::wstring::npos && LONG(mark) < b;
           mark = r->text.find(L'\r', mark + 1)) {
        const Para& next = ParaAt(r, LONG(mark) + 1);
        if (next.alignment != first.alignment) agree &= ~PFM_ALIGNMENT;
        if (next.start != first.start) agree &= ~PFM_STARTINDENT;
        if (next.right != first.right) agree &= ~PFM_RIGHTINDENT;
        if (next.offset != first.offset) agree &= ~PFM_OFFSET;
        if (next.numbering != first.numbering) agree &= ~PFM_NUMBERING;
      }
      // Saved because the reset below clears the whole record, the caller's size included.
      const UINT size = out->cbSize;
      *out = PARAFORMAT{};
      out->cbSize = size;
      out->dwMask = agree;
      out->wNumbering = first.numbering;
      out->dxStartIndent = first.start;
      out->dxRightIndent = first.right;
      out->dxOffset = first.offset;
      out->wAlignment = first.alignment;
      return out->dwMask;
    }
    case EM_STREAMIN: return StreamIn(hwnd, r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT: return StreamOut(r, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_FORMATRANGE: return FormatRange(hwnd, r, BOOL(wParam), reinterpret_cast<FORMATRANGE*>(lParam));
    case WM_CLEAR:
    case WM_CUT:
      if (ControlStyle(hwnd) & ES_READONLY) return 0;
      ReplaceIn(r, L"", r->insertion);
      Changed(hwnd, r);
      return 0;
    case WM_CHAR: {
      if (ControlStyle(hwnd) & ES_READONLY) return 0;
      const wchar_t c = wchar_t(wParam);
      if (c == L'\b') {
        // Without a selection, Backspace first selects the character before the caret; the empty
        // replacement then deletes it, just as it deletes a real selection.
        if (r->selStart == r->selEnd && r->selEnd > 0) r->selStart = r->selEnd - 1;
        ReplaceIn(r, L"", r->insertion);
      } else if (c == L'\r') {
        if (!(ControlStyle(hwnd) & ES_MULTILINE)) return 0;
        ReplaceIn(r, L"\r", r->insertion);
      } else if (c >= L' ' || c == L'\t') {
        // Counts what is left once the selection is replaced: with a limit of 10, a full text and
        // 3 characters selected, 7 remain and the key is accepted.
        if (Length(r) - (Selection(r).second - Selection(r).first) >= r->limit) return 0;
        ReplaceIn(r, std::wstring(1, c), r->insertion);
      } else {
        return 0;
      }
      Changed(hwnd, r);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      LONG to = r->selEnd;
      switch (wParam) {
        case VK_LEFT: to = std::max<LONG>(0, to - 1); break;
        case VK_RIGHT: to = std::min(Length(r), to + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = Length(r); break;
        case VK_DELETE:
          if (ControlStyle(hwnd) & ES_READONLY) return 0;
          // Delete works as Backspace does, but selects the character after the caret.
          if (r->selStart == r->selEnd && r->selEnd < Length(r)) r->selEnd++;
          ReplaceIn(r, L"", r->insertion);
          Changed(hwnd, r);
          return 0;
        default: return 0;
      }
      r->selEnd = to;
      // With Shift held the anchor stays and the selection grows or shrinks at its moving end.
      if (!shift) r->selStart = to;
      r->insertion = FormatAt(r, Selection(r).first);
      SelectionChanged(hwnd, r);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const LONG at = CharAt(hwnd, r, POINT{GET_X_LPARAM(lParam) - 2, GET_Y_LPARAM(lParam) - 1});
      r->selEnd = at;
      if (!(wParam & MK_SHIFT)) r->selStart = at;
      r->insertion = FormatAt(r, Selection(r).first);
      SelectionChanged(hwnd, r);
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // Asks for Enter as well, which a dialog would otherwise use for its default button.
      if ((ControlStyle(hwnd) & ES_MULTILINE) && (ControlStyle(hwnd) & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Painting depends on the focus for both the caret and the highlight, so gaining or losing
      // it needs a redraw.
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParentCommand(hwnd, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    // Paint fills the whole client area itself; erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, r); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

namespace kwin {

// Registers both class names with the same window procedure, so either name gives the same
// control. It has to run before a window of either class is created.
void RegisterRichEdit() {
  for (const wchar_t* name : {RICHEDIT_CLASSW, MSFTEDIT_CLASS})
    RegisterControlClass(name, &CALLBACK_RichEdit, CS_DBLCLKS, IDC_IBEAM);
}

}  // namespace kwin
