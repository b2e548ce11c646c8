#include <gtest/gtest.h>

#include "qorltools/runtime/string_match.h"

namespace {

using String = CXTString<wchar_t>;

struct MatchCase {
  const wchar_t* expression;
  CXStringMatch::Mode mode;
  const wchar_t* text;
  bool expected;
};

TEST(StringMatchTest, ExpressionTable) {
  const auto E = CXStringMatch::kExpression;
  const auto Any = CXStringMatch::kAnyWord;
  const auto All = CXStringMatch::kAllWords;
  const MatchCase cases[] = {
      {L"", E, L"anything", true},
      {L"   ", Any, L"anything", true},
      {L"cat", E, L"Bobcat 2", true},
      {L"cat", E, L"dog", false},
      {L"cat !dog", E, L"cat house", true},
      {L"cat !dog", E, L"cat and dog", false},
      {L"cat dog", E, L"dog house", false},
      {L"cat dog", E, L"dog cat", true},
      {L"cat dog", Any, L"dog house", true},
      {L"cat dog", Any, L"bird house", false},
      {L"cat dog", All, L"dog house", false},
      {L"cat dog", All, L"hotdog catalog", true},
      {L"\"big dog\"", E, L"a big dog", true},
      {L"\"big dog\"", E, L"big red dog", false},
      {L"(red ^ blue)&car", E, L"blue car", true},
      {L"(red ^ blue)&car", E, L"blue bike", false},
      {L"?art", E, L"spare_part-02", true},
      {L"?art", E, L"spare", false},
      {L"a\\&b", E, L"xa&by", true},
      {L"a\\&b", E, L"xa by", false},
      {L"\"a&b\"", E, L"a b", false},
      {L"red ^ blue !dark", E, L"dark blue", false},
      {L"red ^ blue !dark", E, L"light blue", true},
      {L"red ^ blue !dark", E, L"green", false},
      {L"cat !dog", All, L"cat house", false},  // '!' reads as a blank: both words needed
      {L"cat !dog", All, L"cat and dog", true},
      {L"(cat", E, L"a cat", true},             // unclosed group runs to the end
      {L"cat) dog", E, L"cat dog", true},       // stray ')' skipped
      {L"& cat", E, L"cat", true},              // operator with nothing before it
      {L"CAT", E, L"bobcat", true},
      {L"b*t", E, L"bit", true},
      {L"b*t", E, L"bite", true},               // a plain word matches inside a token
  };
  for (const MatchCase& c : cases) {
    CXStringMatch m;
    EXPECT_EQ(m.Match(String(c.expression), String(c.text), c.mode, false), c.expected)
        << "expression '" << String(c.expression).GetLength() << "' mode " << int(c.mode) << ": "
        << static_cast<const wchar_t*>(String(c.expression)) << " vs " << static_cast<const wchar_t*>(String(c.text));
  }
}

// Pieces of blanks alone (between a group or phrase and an operator, or left
// by a special character read as a blank) add no word.
TEST(StringMatchTest, BlankPiecesAddNoWord) {
  const MatchCase cases[] = {
      {L"(red ^ blue) & car", CXStringMatch::kExpression, L"blue car", true},
      {L"(red ^ blue) & car", CXStringMatch::kExpression, L"red bike", false},
      {L"\"big dog\" cat", CXStringMatch::kExpression, L"a big dog cat", true},
      {L"\"big dog\" cat", CXStringMatch::kExpression, L"a big dog", false},
      {L"\"big dog\" cat", CXStringMatch::kAnyWord, L"tom cat", true},
      // A mode 2 expression that begins with a special character keeps
      // "any word" meaning: the first word starts the result.
      {L"!cat dog", CXStringMatch::kAnyWord, L"dog house", true},
      {L"!cat dog", CXStringMatch::kAnyWord, L"cat house", true},
      {L"!cat dog", CXStringMatch::kAnyWord, L"bird house", false},
  };
  for (const MatchCase& c : cases) {
    CXStringMatch m;
    EXPECT_EQ(m.Match(String(c.expression), String(c.text), c.mode, false), c.expected)
        << static_cast<const wchar_t*>(String(c.expression)) << " vs " << static_cast<const wchar_t*>(String(c.text));
  }
  CXStringMatch m;
  m.PrepareMatch(L"(red ^ blue) & car", CXStringMatch::kExpression, false);
  ASSERT_EQ(m.GetSize(), 2);
  EXPECT_STREQ(m[0].word, L"red ^ blue");
  EXPECT_STREQ(m[1].word, L"*car*");
}

TEST(StringMatchTest, PreparedWordList) {
  CXStringMatch m;
  EXPECT_EQ(m.GetMode(), CXStringMatch::kExpression);
  EXPECT_TRUE(m.Match(String(L"whatever")));  // unprepared: matches

  EXPECT_TRUE(m.PrepareMatch(L"red ^ blue !dark", CXStringMatch::kExpression, false));
  ASSERT_EQ(m.GetSize(), 3);
  EXPECT_STREQ(m[0].word, L"*red*");
  EXPECT_EQ(m[0].op, CXStringMatch::_Operator::And);
  EXPECT_STREQ(m[1].word, L"*blue*");
  EXPECT_EQ(m[1].op, CXStringMatch::_Operator::Or);
  EXPECT_STREQ(m[2].word, L"*dark*");
  EXPECT_EQ(m[2].op, CXStringMatch::_Operator::AndNot);
  EXPECT_FALSE(m.HasQuote());

  // Every word is evaluated and keeps its result.
  EXPECT_TRUE(m.Match(String(L"light blue")));
  EXPECT_FALSE(m[0].matched);
  EXPECT_TRUE(m[1].matched);
  EXPECT_FALSE(m[2].matched);

  // Quoted text stays literal: its special characters are escaped, and the
  // phrase keeps them as ordinary characters.
  m.PrepareMatch(L"\"a&b (c)\"", CXStringMatch::kExpression, false);
  EXPECT_TRUE(m.HasQuote());
  ASSERT_EQ(m.GetSize(), 1);
  EXPECT_STREQ(m[0].word, L"*a&b (c)*");
  EXPECT_TRUE(m.Match(String(L"x a&b (c) y")));

  // The expression is lowered unless case matters; wildcards ignore case.
  m.PrepareMatch(L"Cat", CXStringMatch::kExpression, true);
  EXPECT_STREQ(m[0].word, L"*Cat*");
  EXPECT_TRUE(m.Match(String(L"BOBCAT")));
}

TEST(StringMatchTest, SeveralTexts) {
  CXStringMatch m;
  CXStringMatch::StringArray texts;
  texts.Add(String(L"red box"));
  texts.Add(String());
  texts.Add(String(L"blue_sphere"));
  EXPECT_TRUE(m.Match(L"red sphere", texts, CXStringMatch::kExpression, false));
  EXPECT_FALSE(m.Match(L"red cone", texts, CXStringMatch::kExpression, false));
  EXPECT_TRUE(m.Match(L"(cone ^ sphere) !green", texts, CXStringMatch::kExpression, false));
}

}  // namespace
