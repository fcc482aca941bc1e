#include "base/regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bitset>
#include <cctype>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/regex_literals.h"

namespace {

using V = std::vector<std::string>;

TEST(Regex, UnicodeClassesAsPython) {
  struct Case {
    const char* pattern;
    re::Flags flags;
    const char* subject;
    V want;
  } cases[] = {
      // Vowel signs (Mc, U+093E U+0947) and the virama (Mn, U+094D) are not word characters.
      {R"(\w+)", 0, "नमस्ते दुनिया a_b", {"नमस", "त", "द", "न", "य", "a_b"}},
      {R"(\w+)", 0, "क्या", {"क", "य"}},
      {R"(\w)", 0, "\u093E", {}},
      // Devanagari digits are \d; superscripts are not.
      {R"(\d)", 0, "४२ 42 ²", {"४", "२", "4", "2"}},
      {R"(\d+)", 0, "\u0966\u096F", {"\u0966\u096F"}},
      {R"(\bhi\b)", 0, "hi, chi hi-fi", {"hi", "hi"}},
      {R"(है\b)", 0, "यह है", {}},
      {"ÉCOLE", re::I, "école École", {"école", "École"}},
      {"k", re::I, "\u212A K k", {"\u212A", "K", "k"}},
      // Python's \s includes the information separators and NEL; PCRE2's does not by itself.
      {R"(\s+)", 0, "a\x1c" "b\u0085c\u00A0d\u2003e", {"\x1c", "\u0085", "\u00A0", "\u2003"}},
      {R"(\S+)", 0, "a\x1c" "b", {"a", "b"}},
      {R"([\u0900-\u097F]+)", 0, "hello नमस्ते ok", {"नमस्ते"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(re::Pattern(c.pattern, c.flags).findall(c.subject), c.want) << c.pattern << " on " << c.subject;
}

TEST(Regex, PythonSyntaxAndAnchors) {
  struct Case {
    const char* pattern;
    re::Flags flags;
    const char* subject;
    V want;
  } cases[] = {
      {R"(b\Z)", 0, "ab\n", {}},  // \Z is the absolute end
      {R"(b\Z)", 0, "ab", {"b"}},
      {R"(b$)", 0, "ab\n", {"b"}},  // $ also before a final newline
      {R"(^\w)", re::M, "a\nb\n", {"a", "b"}},
      {"^", re::M, "a\n", {"", ""}},  // ^ matches after a final newline too
      {"a{,2}", 0, "aaaa", {"aa", "aa", ""}},
      {R"(\v)", 0, "a\x0b" "b\nc", {"\x0b"}},
      {R"((?P<q>['"]).*?(?P=q))", 0, R"(say 'hi' and "yo")", {"'", "\""}},
      {R"(\d+\s*(min|sec) # a unit [not a class)", re::X, "5 min and 10sec", {"min", "sec"}},
      {"(?x) a b # c", 0, "ab a b", {"ab"}},
      {".", 0, "a\nb", {"a", "b"}},
      {".", re::S, "a\nb", {"a", "\n", "b"}},
      {"[]a]", 0, "]a[", {"]", "a"}},
      {"a|ab", 0, "abab", {"a", "a"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(re::Pattern(c.pattern, c.flags).findall(c.subject), c.want) << c.pattern << " on " << c.subject;
  EXPECT_TRUE(re::fullmatch("a|ab", "ab"));  // fullmatch backtracks into the other alternative
  EXPECT_FALSE(re::fullmatch("a", "ab"));
  EXPECT_TRUE(re::match("b", "ab") == std::nullopt);
  EXPECT_TRUE(re::Pattern("b").match("ab", 1));
  EXPECT_FALSE(re::Pattern("^b").search("ab", 1));  // ^ is the real start, not pos
}

TEST(Regex, AnchoredCallsAgreeWithSearchOnOnePattern) {
  // match and fullmatch run their own compiled copies; each call keeps Python's meaning.
  const re::Pattern p(R"((?:KO|b)+$)", re::I);
  EXPECT_TRUE(p.search("a kob"));
  EXPECT_FALSE(p.match("a kob"));
  EXPECT_EQ(p.match("a kob", 2)->group(), "kob");
  EXPECT_TRUE(p.match("kob\n"));      // $ before a final newline
  EXPECT_FALSE(p.fullmatch("kob\n"));  // but a full match spans the newline too
  EXPECT_TRUE(p.fullmatch("\u212Aob"));  // the Kelvin sign is a k without case
  EXPECT_EQ(p.sub("!", "kob a"), "kob a");
  EXPECT_EQ(p.sub("!", "a kob"), "a !");
  // The copies are made once, by whichever thread asks first.
  const re::Pattern q(R"(\d+)");
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      if (q.match("42x") && q.match("42x")->group() == "42" && q.fullmatch("42") && !q.fullmatch("42x")) ++ok;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 8);
}

TEST(Regex, MatchGroupsAndByteOffsets) {
  static const re::Pattern P(R"((?P<who>\w+) ko (?P<msg>.+?)(?P<end>!)?$)");
  auto m = P.search("रमन ko hello bolo");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group("who"), "रमन");
  EXPECT_EQ(m->group(2), "hello bolo");
  EXPECT_EQ(m->start("msg"), 13);  // bytes (Python would say 7 code points)
  EXPECT_EQ(m->string().substr(m->start(2), m->end(2) - m->start(2)), "hello bolo");
  EXPECT_FALSE(m->has("end"));
  EXPECT_EQ(m->group("end"), "");
  EXPECT_EQ(m->start(3), -1);
  EXPECT_EQ(m->groups()[2], std::nullopt);
  EXPECT_EQ(m->groupdict().at("who"), "रमन");
  EXPECT_EQ(m->lastindex(), 2);
  EXPECT_EQ(m->lastgroup(), "msg");
  EXPECT_EQ(m->size(), 4u);
  EXPECT_THROW(m->group("nobody"), std::out_of_range);
  EXPECT_THROW(m->group(4), std::out_of_range);

  EXPECT_EQ(re::search("((a)b)", "ab")->lastindex(), 1);
  EXPECT_EQ(re::search("(a)()", "ab")->lastindex(), 2);
  EXPECT_EQ(re::search("a", "a")->lastindex(), std::nullopt);
  EXPECT_EQ(re::findall_groups(R"((\w)=(\d)?)", "a=1 b= c=3"),
            (std::vector<V>{{"a", "1"}, {"b", ""}, {"c", "3"}}));
}

TEST(Regex, SubSplitAndEmptyMatches) {
  struct Case {
    const char* pattern;
    const char* repl;
    const char* subject;
    const char* want;
  } subs[] = {
      {R"((\w+) (\w+))", R"(\2 \1)", "hello world", "world hello"},
      {R"((?P<a>\d))", R"(<\g<a>\g<0>>)", "a1b2", "a<11>b<22>"},
      {R"((a)|b)", R"([\1])", "ab", "[a][]"},
      {"a", R"(\n\\\&)", "a", "\n\\\\&"},
      {"x*", "-", "abxd", "-a-b--d-"},  // an empty match right after a match is allowed
      {R"(\s+)", " ", "  too   many\tspaces ", " too many spaces "},
      {R"((b)?c)", R"(<\1>)", "ac bc", "a<> <b>"},  // a group past the last one set reads as ""
      {"ü", "ue", "Müller über", "Mueller ueber"},
  };
  for (const auto& c : subs) EXPECT_EQ(re::sub(c.pattern, c.repl, c.subject), c.want) << c.pattern;

  EXPECT_EQ(re::findall("x*", "axxb"), (V{"", "xx", "", ""}));
  EXPECT_EQ(re::split("x*", "axbc"), (V{"", "a", "", "b", "c", ""}));
  EXPECT_EQ(re::split("(,)|;", "a,b;c"), (V{"a", ",", "b", "", "c"}));
  EXPECT_EQ(re::split(R"(\s+)", "a b  c", 1), (V{"a", "b  c"}));
  EXPECT_EQ(re::subn("o", "0", "foo boo", 3), (std::pair<std::string, size_t>{"f00 b0o", 3}));
  EXPECT_EQ(re::sub("o", "0", "foo", 1), "f0o");
  EXPECT_EQ(re::Pattern(R"(\d+)").sub([](const re::Match& m) { return "<" + m.group() + ">"; }, "a12b3"),
            "a<12>b<3>");

  EXPECT_THROW(re::sub("(a)", R"(\2)", "a"), std::invalid_argument);
  EXPECT_THROW(re::sub("(a)", R"(\g<nobody>)", "a"), std::invalid_argument);
  EXPECT_THROW(re::sub("a", R"(\q)", "a"), std::invalid_argument);
}

TEST(Regex, EveryMatchKeepsOneCopyOfItsText) {
  std::vector<re::Match> all;
  {
    std::string text = "a1 b22 c333";
    all = re::Pattern(R"(\d+)").finditer(text);
    text.assign(text.size(), 'x');  // the caller's text changes and goes; the matches keep theirs
  }
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].group(), "333");
  EXPECT_EQ(all[0].string(), "a1 b22 c333");
  EXPECT_EQ(&all[0].string(), &all[2].string());
}

TEST(Regex, BadPatternsEscapeAndInvalidInput) {
  try {
    re::Pattern bad("(unclosed");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("(unclosed"), std::string::npos);
  }
  EXPECT_EQ(re::escape("a.b*c d-e#f_ग"), R"(a\.b\*c\ d\-e\#f_ग)");
  EXPECT_TRUE(re::fullmatch(re::escape("1+1=(2)?"), "1+1=(2)?"));
  // Ill-formed UTF-8 in the subject is no error; the valid parts still match.
  EXPECT_EQ(re::findall(R"(\w+)", "ab\xff\xfe" "cd"), (V{"ab", "cd"}));
}

TEST(Regex, OnePatternFromManyThreads) {
  static const re::Pattern P(R"((?P<n>\d+) (?P<unit>min|sec))", re::I);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        std::string n = std::to_string(t * 1000 + i);
        std::string s = "wait " + n + " MIN or " + n + " sec";
        auto all = P.finditer(s);
        if (all.size() != 2 || all[0].group("n") != n || all[1].group("unit") != "sec") ++wrong;
        if (re::sub(R"(\d)", "#", n + "x", 0, re::I) != std::string(n.size(), '#') + "x") ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

// A search skips the engine only for texts that cannot match: every case here must come out
// as PCRE2 alone would give it.
TEST(RegexLiterals, ASkippedSearchIsNeverAMissedMatch) {
  struct Case {
    const char* pattern;
    re::Flags flags;
    const char* subject;
    bool found;
  } cases[] = {
      {R"(\bk\b)", re::I, "\u212A", true},  // KELVIN SIGN folds to k
      {R"(\bst\b)", re::I, "\u017Ft", true},  // so does LONG S to s
      {R"(\bkya\b)", re::I, "\u212AYA हाल है", true},
      {R"(\bkya\b)", re::I, "क्या हाल है", false},
      {R"(\bstop\b)", re::I, "गाना \u017FTOP", true},
      {R"(song|gaana)", re::I, "गाना SONG बजाओ", true},
      {R"(song|gaana)", re::I, "Ünïcödé ßöng", false},
      {R"(colou?r)", re::I, "COLOR", true},
      {R"((?i)HELLO)", 0, "hello", true},
      {R"(hello)", 0, "HELLO", false},
      {R"(ab|cd)", 0, "xcdx", true},
      {R"((?<=foo)bar)", 0, "foobar", true},
      {R"(x(?=yz))", 0, "xy", false},
      {R"(\.com\b)", 0, "site.com", true},
      {R"(\.com\b)", 0, "sitecom", false},
      {R"([ab]c)", 0, "bc", true},
      {R"((ab)+c)", 0, "ababc", true},
      {R"((?:x|)y)", 0, "y", true},
      {R"(\d+ minutes?)", re::I, "5 MINUTES", true},
      {R"(^$)", 0, "", true},
      {R"(a{2}b)", 0, "aab", true},
      {R"(x{,2}y)", 0, "y", true},
      {R"(\Qa.b\E)", 0, "a.b", true},
      {"नमस्ते", 0, "नमस्ते जी", true},
      {"गाना|song", re::I, "गाना बंद", true},
      {"song (?:band|बंद)", re::I, "song बंद", true},
      {R"((?P<who>\w+) ko call)", re::I, "Tanvi KO Call", true},
      {R"((?P<who>\w+) ko call)", re::I, "Tanvi ko bolo", false},
      {R"(\bgaana\b.{0,40}?\b(?:band|stop)\b|\b(?:band|stop)\b.{0,25}?\bgaana\b)", re::I, "Gaana STOP karo", true},
      {R"(\bgaana\b.{0,40}?\b(?:band|stop)\b)", re::I, "gaana chalao", false},
      {R"(a\x{62}c)", 0, "abc", true},
      {R"(a\bc)", 0, "a c", false},
      {R"((a)\1)", 0, "aa", true},
  };
  for (const Case& c : cases) {
    re::Pattern p(c.pattern, c.flags);
    EXPECT_EQ(p.search(c.subject).has_value(), c.found) << c.pattern << " on " << c.subject;
    // The same through the other entries that look for a first match.
    EXPECT_EQ(!p.findall(c.subject).empty(), c.found) << c.pattern;
  }
  // From a later position, only the rest of the text counts.
  EXPECT_FALSE(re::Pattern("call").search("call me", 1));
  EXPECT_TRUE(re::Pattern("call").search("a call", 1));
}

TEST(RegexLiterals, TheWordsEveryMatchHolds) {
  using re::detail::needed_literals;
  struct Case {
    const char* pattern;
    std::optional<V> want;
  } cases[] = {
      {"youtube", V{"youtube"}},
      {"YouTube Kholo", V{"youtube kholo"}},
      {R"(\b(?:band|bandh|stop|rok\w*)\b)", V{"band", "rok", "stop"}},  // bandh holds band
      // Thirty alternatives, 22 words once those holding a shorter one are dropped.
      {"(?:kab|kaun|kaunsa|kaunse|kahan|kaise|kitna|kitne|kyu|kyun|who|whom|which|where|what|when|why|how|"
       "how much|how many|tell|tell me|bata|batao|name|there|you|does|konsa|konse)",
       V{"bata", "does", "how", "kab", "kahan", "kaise", "kaun", "kitna", "kitne", "konsa", "konse", "kyu",
         "name", "tell", "there", "what", "when", "where", "which", "who", "why", "you"}},
      {R"(\bopen\s+(?P<app>\w+))", V{"open"}},
      {R"(colou?r)", V{"colo"}},
      {R"(ab(?:cd|ef)gh)", V{"ab"}},  // shortest word first: 2 letters each way, one word wins
      {R"((?:call|phone) karo)", V{" karo"}},
      {R"(\.com)", V{".com"}},
      {R"(a|\d)", std::nullopt},
      {R"(x*)", std::nullopt},
      {R"((?:ab)?)", std::nullopt},
      {R"([abc]+)", std::nullopt},
      {R"((?=abc))", std::nullopt},
      {R"((?x) a b)", std::nullopt},
      {R"(\Qab\E)", std::nullopt},
      {R"(a(?R)?b)", std::nullopt},  // a recursion is no empty step between a and b
      {"नमस्ते", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(needed_literals(c.pattern, false), c.want) << c.pattern;
  EXPECT_EQ(needed_literals("abc", true), std::nullopt);  // verbose: spaces and # mean something else

  using re::detail::may_match;
  EXPECT_TRUE(may_match({"stop"}, "Gaana STOP"));
  EXPECT_FALSE(may_match({"stop", "band"}, "gaana chalao"));
  EXPECT_FALSE(may_match({"stop"}, "gaana रोको"));  // other characters are no ASCII letter
  EXPECT_TRUE(may_match({"stop"}, "गाना STOP करो"));
  EXPECT_TRUE(may_match({"kya"}, "\u212AYA हाल"));    // the KELVIN SIGN is a k
  EXPECT_TRUE(may_match({"stop"}, "\u017Ftop करो"));  // the LONG S is an s
  EXPECT_TRUE(may_match({"ok"}, "o\u212A"));          // at the very end
  EXPECT_FALSE(may_match({"ok"}, "o\xE2\x84"));      // a cut-off sign is no k
  EXPECT_FALSE(may_match({"stop"}, std::string(400, 'x')));
  EXPECT_TRUE(may_match({"stop"}, std::string(400, 'x') + "Stop"));
}

TEST(RegexLiterals, TheCharactersEveryMatchBeginsWith) {
  using re::detail::first_bytes;
  auto set = [](std::string_view chars) {
    std::bitset<128> b;
    for (char c : chars) b.set(static_cast<unsigned char>(c));
    return b;
  };
  const std::pair<const char*, std::optional<std::bitset<128>>> cases[] = {
      {"abc", set("aA")},
      {"(?:x)?abc", set("xXaA")},
      {"a*b", set("aAbB")},
      {"^(?:ok|hey)\\b", set("oOhH")},
      {"(?P<w>go)\\s", set("gG")},
      {"\\.com", set(".")},
      {"(?=q)ab", set("aA")},  // what a look-ahead wants is not counted: more, never less
      {"x|", std::nullopt},     // a match may be empty
      {"(?:)", std::nullopt},
      {"\\d+", set("0123456789")},
      {"[ab]c", std::nullopt},
      {".x", std::nullopt},
      {"^\\s*go", set(" \t\n\v\f\rgG")},
      {"\\h?x", set(" \txX")},
      {"\\1a", std::nullopt},  // a back-reference may be empty, then anything follows
      {"गाना", std::nullopt},
  };
  for (const auto& [pattern, want] : cases) EXPECT_EQ(first_bytes(pattern, false), want) << pattern;
  // A capital class is the rest of ASCII: \W* then a word begins with any non-word character or
  // the word's letter.
  std::bitset<128> not_word = set("aA");
  for (int b = 0; b < 128; ++b)
    if (!std::isalnum(b) && b != '_') not_word.set(static_cast<size_t>(b));
  EXPECT_EQ(first_bytes("^\\W*an", false), not_word);

  // Through the matches: a place holding another ASCII character is no start, any other is.
  struct Case {
    const char* pattern;
    const char* subject;
    bool found;
  } matches[] = {
      {R"(^(?:bro|bhai)\s+)", "Bro hi", true},  {R"(^(?:bro|bhai)\s+)", "hey bro ", false},
      {"(?:x)?abc", "abc", true},               {"a*b", "b", true},
      {"a*b", "cb", false},                     {"(?i)k", "\u212A", true},
      {"(?i)st", "\u017Ft", true},               {"(?:ab|cd)e", "cde", true},
      {"(?:ab|cd)e", "xe", false},               {"(a)\\1b", "aab", true},
      {"", "x", true},                           {"x?", "y", true},
      {R"(^\W*(?:ok|hey)\s+x)", "youtube x", false}, {R"(^\W*(?:ok|hey)\s+x)", "...ok x", true},
      {R"(^\W*(?:ok|hey)\s+x)", "¿ok x", true},     {R"(\s*(haan|yes)?\s*(bhejo|send))", " Send", true},
      {R"(\s*(haan|yes)?\s*(bhejo|send))", "nahi", false},
  };
  for (const Case& c : matches) {
    re::Pattern p(c.pattern, re::I);
    EXPECT_EQ(p.match(c.subject).has_value(), c.found) << c.pattern << " on " << c.subject;
  }
  EXPECT_TRUE(re::Pattern("ab").match("xab", 1));
  EXPECT_FALSE(re::Pattern("ab").match("xab", 0));
  EXPECT_TRUE(re::Pattern("^ab", re::I).search("AB"));
  EXPECT_FALSE(re::Pattern("^ab").search("xab"));
  EXPECT_TRUE(re::Pattern("ab").fullmatch("ab"));
  EXPECT_FALSE(re::Pattern("ab").fullmatch("b"));
  EXPECT_TRUE(re::Pattern("a|").fullmatch(""));
}

TEST(RegexLiterals, EveryWordIsLookedForWhateverItsFirstLetters) {
  using re::detail::may_match;
  struct Case {
    std::vector<std::string> needs;
    const char* subject;
    bool maybe;
  } cases[] = {
      {{"band", "bandh", "bajao"}, "gaana bajao", true},  // a later word of the same first pair
      {{"band", "bandh"}, "ba nd", false},                 // its first pair alone is not the word
      {{"kholo", "x"}, "Box", true},                       // a one-letter word
      {{"kholo", "x"}, "khol do", false},
      {{"open", ""}, "anything", true},                    // an empty word is in every text
      {{"youtube", " karo"}, "call KARO", true},
      {{"youtube", " karo"}, "karo", false},
      {{"chalao"}, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(may_match(c.needs, c.subject), c.maybe) << c.subject;
}

}  // namespace
