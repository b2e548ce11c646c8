/*
 * Turns a search expression into a list of wildcard patterns and evaluates it, left to right,
 * against words cut from the texts. PrepareMatch lets InitExpression write out the implied
 * operators, ExtractWords split at operators and groups, and AddExpression store each piece. Match
 * then builds the candidates and InternalMatch combines the results, using a temporary matcher for
 * a nested group. PrepareMatch has to run before the Match overloads without an expression.
 * Matching writes the matched flags into the list, so threads must not share one object without a
 * lock.
 */
#include "qorltools/runtime/string_match.h"

#include <cwctype>
#include <mutex>

namespace {

using String = CXTString<wchar_t>;

constexpr wchar_t kQuote = L'"';
constexpr wchar_t kEscape = L'\\';
constexpr wchar_t kBlank = L' ';

bool IsSpecial(wchar_t c) { return c != 0 && CXStringMatch::hashChar().IsFound(c); }

// A special character that no backslash escapes.
bool IsUnescapedSpecial(const String& text, int i) {
  return IsSpecial(text[i]) && !(i > 0 && text[i - 1] == kEscape);
}

// '*' matches any run of characters (none included), '?' any one; the
// characters compare after upper-casing both.
bool MatchWildcards(const wchar_t* name, const wchar_t* pattern) {
  const wchar_t* starPattern = nullptr;  // just past the last '*' met
  const wchar_t* starName = nullptr;     // where that '*' resumes in name
  while (*name) {
    if (*pattern == L'*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == L'?' || (*pattern && std::towupper(*pattern) == std::towupper(*name))) {
      ++pattern, ++name;
    } else if (starPattern) {
      // On a mismatch the last '*' takes one more character and matching resumes after it. Going
      // back to the latest '*' is enough, so no recursion is needed. With "a*bd" against "abcbd"
      // the first b fails at c, the '*' grows to cover "bc", and "bd" then fits.
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  // What remains of the pattern needs characters that the name no longer has: "ab?" does not match
  // "ab".
  return *pattern == 0;
}

// The candidates of one text: its blank-separated tokens, each followed by
// the parts it splits into at '-' and '_' when it holds either.
void AddTokens(const String& text, bool lower, CXStringMatch::StringArray& out) {
  // "foo-bar baz" yields foo-bar, foo, bar and baz, so a word can match the compound or one of its
  // parts.
  const int n = text.GetLength();
  int p = 0;
  while (p < n) {
    while (p < n && text[p] == kBlank) ++p;
    int q = p;
    while (q < n && text[q] != kBlank) ++q;
    if (q == p) break;
    String token = text.Mid(p, q - p);
    if (lower) token.MakeLower();
    out.Add(token);
    if (token.FindOneOf(L"-_") >= 0) {
      int start = 0;
      // Running one step past the end flushes the last part; empty parts, as between two dashes,
      // are dropped.
      for (int i = 0; i <= token.GetLength(); ++i) {
        if (i < token.GetLength() && token[i] != L'-' && token[i] != L'_') continue;
        if (i > start) out.Add(token.Mid(start, i - start));
        start = i + 1;
      }
    }
    p = q;
  }
}

}  // namespace

const CHashTable<wchar_t>& CXStringMatch::hashChar() {
  static CHashTable<wchar_t> set;
  static std::once_flag filled;
  // Threads that arrive during the first call wait here until the set is filled.
  std::call_once(filled, [] {
    for (const wchar_t* p = L"()\"&^!"; *p; ++p) set.Insert(*p);
  });
  return set;
}

CXStringMatch::CXStringMatch() { hashChar(); }

CXStringMatch::~CXStringMatch() = default;

bool CXStringMatch::PrepareMatch(const String& expression, Mode mode, bool caseSensitive) {
  m_mode = mode;
  m_caseSensitive = caseSensitive;
  String text(expression);
  if (!caseSensitive) text.MakeLower();
  InitExpression(text, mode);
  // Taken from the expression as given, because InitExpression has already rewritten the copy.
  m_hasQuote = expression.Find(kQuote) >= 0;
  return true;
}

bool CXStringMatch::InitExpression(String& text, Mode mode) {
  RemoveAll(false);
  text.Trim();
  // Operators and parentheses turn into blanks here, so "a&b" becomes two words, which the joiner
  // below links by the mode's own operator.
  if (mode == kAnyWord || mode == kAllWords) RemoveSpecialChar(text, kQuote);

  const wchar_t* joiner = mode == kAnyWord ? L" ^ " : L" & ";
  // A joiner goes in where a blank separates two words and no operator stands between them. "red
  // car !blue" gets an '&' before car but none before blue, since '!' clears joinAllowed.
  bool inQuote = false, blankSeen = false, joinAllowed = true;
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t c = text[i];
    const bool special = IsUnescapedSpecial(text, i);
    if (special && c == kQuote) {
      inQuote = !inQuote;
    } else if (inQuote) {
      // Quoted text stays literal: its special characters get escaped.
      if (special) text.Insert(i++, kEscape);
    } else if (c == kBlank) {
      blankSeen = true;
    } else if (special && (c == L'!' || c == L'&' || c == L'^')) {
      joinAllowed = false;
    } else if (special && c == L'(') {
      while (i + 1 < text.GetLength() && text[i + 1] == kBlank) ++i;
    } else if (special && c == L')') {
      // a closing parenthesis changes no state
    } else {
      if (blankSeen && joinAllowed) {
        text.Insert(i, String(joiner));
        // Steps over the three inserted characters; otherwise the joiner would itself be read as
        // an operator.
        i += 3;
      }
      blankSeen = false;
      joinAllowed = true;
    }
  }
  return ExtractWords(text);
}

bool CXStringMatch::ExtractWords(String& text) {
  _Operator op = _Operator::And;
  auto addPiece = [&](const String& piece) {
    // The pending operator is used up only when a word was really stored. In "a ^ (b)" the blank
    // before the parenthesis is rejected, so OR is still pending for b.
    if (AddExpression(piece, op)) op = _Operator::And;
  };
  while (!text.IsEmpty()) {
    const int n = text.GetLength();
    int i = 0;
    while (i < n && !IsUnescapedSpecial(text, i)) ++i;
    if (i == n) {
      addPiece(text);
      break;
    }
    const wchar_t c = text[i];
    if (i > 0) addPiece(text.Left(i));
    if (c == L'(' || c == kQuote) {
      // The group ends at the next quote, or at the ')' that balances the
      // '('; an unclosed group runs to the end.
      int end = i + 1, depth = 1;
      for (; end < n; ++end) {
        if (!IsUnescapedSpecial(text, end)) continue;
        if (c == kQuote) {
          if (text[end] == kQuote) break;
        } else if (text[end] == L'(') {
          ++depth;
        } else if (text[end] == L')' && --depth == 0) {
          break;
        }
      }
      // The group is passed on without its delimiters. Quoted text had its special characters
      // escaped by InitExpression, so it becomes one pattern, while a parenthesised group that
      // still holds operators becomes a sub-expression.
      if (end > i + 1) addPiece(text.Mid(i + 1, end - i - 1));
      text = end < n ? text.Mid(end + 1) : String();
    } else {
      // In a run of operators the last one counts: "a & !b" ends with AndNot for b.
      if (c == L'&') op = _Operator::And;
      if (c == L'^') op = _Operator::Or;
      if (c == L'!') op = _Operator::AndNot;
      text = text.Mid(i + 1);  // an operator, or a stray ')' that is skipped
    }
  }
  return true;
}

bool CXStringMatch::AddExpression(const String& text, _Operator op) {
  String word(text);
  word.Trim();
  // A piece of blanks alone (between a group and an operator, or left by a
  // special character read as a blank) is no word.
  if (word.IsEmpty()) return false;
  const bool subExpression = ShouldRecurse(word);
  if (!subExpression) {
    for (int i = 0; i + 1 < word.GetLength(); ++i)
      if (word[i] == kEscape && IsSpecial(word[i + 1])) word.Delete(i, 1);
    const wchar_t last = word[word.GetLength() - 1];
    // A plain word matches anywhere inside a candidate: "car" becomes "*car*". A wildcard typed at
    // an end is kept there, so "?ar" becomes "?ar*" and allows exactly one character before "ar".
    if (last != L'*' && last != L'?') word += L'*';
    if (word[0] != L'*' && word[0] != L'?') word.Insert(0, L'*');
  }
  // Nothing precedes the first word, so an OR there starts the result.
  if (GetSize() == 0 && op == _Operator::Or) op = _Operator::And;
  Add(WordOperation{word, op, false, subExpression});
  return true;
}

void CXStringMatch::RemoveSpecialChar(String& text, wchar_t keep) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != keep && IsUnescapedSpecial(text, i)) text.SetAt(i, kBlank);
}

bool CXStringMatch::ShouldRecurse(const String& text) const {
  for (int i = 0; i < text.GetLength(); ++i)
    if (IsUnescapedSpecial(text, i)) return true;
  return false;
}

bool CXStringMatch::IsChar(const String& text, char c, int index) const {
  return index >= 0 && index < text.GetLength() && text[index] == wchar_t(static_cast<unsigned char>(c));
}

bool CXStringMatch::Match(const StringArray& texts) {
  StringArray candidates;
  for (int i = 0; i < texts.GetSize(); ++i) {
    const String& text = texts[i];
    if (text.IsEmpty()) continue;
    // A quoted phrase may contain blanks, which no single token does, so the whole text has to be
    // a candidate as well.
    if (m_hasQuote) candidates.Add(text);
    AddTokens(text, !m_caseSensitive, candidates);
  }
  return InternalMatch(candidates, m_mode);
}

bool CXStringMatch::Match(const String& text) {
  StringArray texts;
  texts.Add(text);
  return Match(texts);
}

bool CXStringMatch::Match(const String& expression, const String& text, Mode mode, bool caseSensitive) {
  PrepareMatch(expression, mode, caseSensitive);
  return Match(text);
}

bool CXStringMatch::Match(const String& expression, const StringArray& texts, Mode mode, bool caseSensitive) {
  PrepareMatch(expression, mode, caseSensitive);
  return Match(texts);
}

// One fitting candidate is enough, and each word searches them all; "a & b" therefore also holds
// when a is in one text and b in another.
bool CXStringMatch::MatchWord(const String& word, const StringArray& candidates) const {
  for (int i = 0; i < candidates.GetSize(); ++i)
    if (MatchWildcards(candidates[i], word)) return true;
  return false;
}

bool CXStringMatch::InternalMatch(const StringArray& candidates, Mode) {
  // Starting from true makes an empty list match and lets the first word decide alone. There is no
  // operator precedence: "a ^ b & c" is evaluated as (a OR b) AND c.
  bool r = true;
  for (int i = 0; i < GetSize(); ++i) {
    WordOperation& w = (*this)[i];
    if (w.subExpression) {
      CXStringMatch sub;
      sub.PrepareMatch(w.word, kExpression, false);
      // The candidates serve as texts for the nested matcher, which splits them into tokens again.
      w.matched = sub.Match(candidates);
    } else {
      w.matched = MatchWord(w.word, candidates);
    }
    switch (w.op) {
      case _Operator::Or: r = r || w.matched; break;
      case _Operator::AndNot: r = r && !w.matched; break;
      default: r = r && w.matched; break;
    }
  }
  return r;
}
