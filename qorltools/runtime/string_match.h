// CXStringMatch: matches texts against a search expression typed by a user:
// words with the wildcards '*' and '?', quoted phrases, the operators
// '&' (AND), '^' (OR) and '!' (AND NOT), and parentheses.
//
// An expression is prepared once into a flat list of word operations; each
// word is a wildcard pattern or, when it still holds an unescaped special
// character, a sub-expression matched recursively. A special character
// preceded by a backslash is an ordinary character.
#pragma once

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

class CXStringMatch;

namespace string_match_detail {

enum class _Operator : int32_t { Or = 1, And = 2, AndNot = 3 };

struct WordOperation {
  CXTString<wchar_t> word;
  _Operator op = _Operator::And;
  bool matched = false;
  // The word is a sub-expression. Decided when the word is added: a pattern
  // whose escapes were removed may hold special characters as ordinary ones.
  bool subExpression = false;
};

}  // namespace string_match_detail

class CXStringMatch
    : public CXArray<string_match_detail::WordOperation, string_match_detail::WordOperation> {
 public:
  using WordOperation = string_match_detail::WordOperation;
  using _Operator = string_match_detail::_Operator;
  using StringArray = CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>;

  enum Mode : int32_t {
    // Special characters are operators, parentheses and quotes; words
    // separated by blanks are joined by AND.
    kExpression = 1,
    // Special characters other than the double quote read as blanks; words
    // are joined by OR.
    kAnyWord = 2,
    // As kAnyWord, with words joined by AND.
    kAllWords = 3,
  };

  CXStringMatch();
  ~CXStringMatch() override;

  // Builds the word list of expression; always true.
  bool PrepareMatch(const CXTString<wchar_t>& expression, Mode mode, bool caseSensitive);
  // The prepared expression against the texts; an empty list matches.
  bool Match(const StringArray& texts);
  bool Match(const CXTString<wchar_t>& text);
  bool Match(const CXTString<wchar_t>& expression, const CXTString<wchar_t>& text, Mode mode, bool caseSensitive);
  bool Match(const CXTString<wchar_t>& expression, const StringArray& texts, Mode mode, bool caseSensitive);

  Mode GetMode() const { return m_mode; }
  bool IsCaseSensitive() const { return m_caseSensitive; }
  bool HasQuote() const { return m_hasQuote; }

  // The six special characters: ( ) " & ^ !
  static const CHashTable<wchar_t>& hashChar();

 protected:
  bool InitExpression(CXTString<wchar_t>& text, Mode mode);
  bool ExtractWords(CXTString<wchar_t>& text);
  bool AddExpression(const CXTString<wchar_t>& text, _Operator op);
  void RemoveSpecialChar(CXTString<wchar_t>& text, wchar_t keep);
  bool ShouldRecurse(const CXTString<wchar_t>& text) const;
  bool IsChar(const CXTString<wchar_t>& text, char c, int index) const;
  bool InternalMatch(const StringArray& candidates, Mode mode);
  bool MatchWord(const CXTString<wchar_t>& word, const StringArray& candidates) const;

 private:
  CXStringMatch(const CXStringMatch&) = delete;
  CXStringMatch& operator=(const CXStringMatch&) = delete;

  Mode m_mode = kExpression;
  bool m_caseSensitive = false;
  bool m_hasQuote = false;
};
