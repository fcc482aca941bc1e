// The text pieces: hit fitting, cleaners, site names, the subject record and documents' text.
#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/skills/web/web.h"

namespace web {
namespace {

// Checks the text helpers with tables of inputs and exact outputs, with no server involved. The
// tables favour edges: words that only partly match, half-formed references, malformed addresses
// and odd Markdown. The subject tests share one global record, so their fixture clears it before
// and after each test and drives its age with a clock moved by hand. The last tests cover the
// clean-up of a written document, its prompt and its list of sources.
TEST(HitFits, PlaceWordsMustAppearAndHalfTheWordsMust) {
  // Both rules must hold. "Gold price 22 carat" has two of the three counted words, gold, price
  // and jaipur, yet is refused because the place is missing. "today" is not counted: "Gold news"
  // passes with one of two, and would fail with one of three.
  struct Case {
    const char* query;
    const char* title;
    const char* snippet;
    bool fits;
  } cases[] = {
      {"गोल्ड रेट", "anything", "", true},                       // no ASCII word of 3 letters
      {"ok hi", "anything", "", true},
      {"gold price today", "Gold news", "", true},                // no place words, 1 of 2
      {"gold price today", "Silver", "", false},
      {"gold price in jaipur today", "Gold price 22 carat", "rates", false},  // jaipur missing
      {"gold price in jaipur today", "Jaipur gold", "", true},    // 2 of 3
      {"rain delhi", "Delhi training camp", "", true},            // substrings count
      {"delhi delhi weather", "Delhi metro", "", true},           // repeats count: 2 of 3
      {"mumbai pune weather forecast", "Mumbai", "", false},      // 1 of 4
  };
  for (const auto& c : cases) EXPECT_EQ(_hit_fits(c.query, c.title, c.snippet), c.fits) << c.query << " / " << c.title;
  // The order of the three hit texts never matters.
  EXPECT_EQ(_hit_fits("gold jaipur", "", "", "https://jaipur.example/gold"), true);
}

TEST(Cleaners, BingTextAndSpokenAnswers) {
  EXPECT_EQ(clean("Gold <b>Rate</b> · Today&nbsp;in\n Delhi &amp; NCR"), "Gold Rate Today in Delhi & NCR");
  // &#x41; is hexadecimal for 65, the letter A, and &#66; is B. In "x&ampy" the name is recognised
  // without its semicolon, so the y stays.
  EXPECT_EQ(unescape("a &lt;b&gt; &#x41;&#66; &copy; x&ampy"), "a <b> AB © x&y");

  // Only the cited phrase is cut, so the punctuation around it stays, as in "rupees, .". A
  // Devanagari digit counts as a digit in [२], while a blank right after the bracket keeps "[ 1]".
  // A link runs to the next blank and takes the closing parenthesis with it.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"- https://x.y/z **", ""},
      {"Gold is 7,000 rupees, according to the provided sources [1][2].", "Gold is 7,000 rupees, ."},
      {"According to the search results, it rains.", ", it rains."},
      {"It is within the notes.", "It is within the notes."},
      {"In the notes it says so.", "it says so."},
      {"See [ 1] and [२] here.", "See [ 1] and here."},
      {"Read [the site](https://a.b/c) now", "Read [the site]( now"},
      {"a *b* c\n## Head\n• one\n- two\n-5 degrees", "a *b* c Head one two -5 degrees"},
      {"-5 degrees in Leh", "-5 degrees in Leh"},
      {"Prices 【3†source】 rose **sharply** in `x`", "Prices rose sharply in x"},
  };
  for (const auto& c : cases) EXPECT_EQ(_clean_answer(c.in), c.out) << c.in;
}

TEST(Site, HostWithoutOneLeadingWww) {
  // The host is lowered and keeps its port. Text without a scheme and a bracketed host that is
  // never closed both give an empty name instead of an error.
  struct Case {
    const char* url;
    const char* site;
  } cases[] = {
      {"https://WWW.Example.COM:8080/path?q=1", "example.com:8080"},
      {"https://www.www.a.in/", "www.a.in"},
      {"example.com/page", ""},
      {"http://[::1/x", ""},
      {"https://news.site.in#top", "news.site.in"},
  };
  for (const auto& c : cases) EXPECT_EQ(_site(c.url), c.site) << c.url;
}

class Subject : public ::testing::Test {
 protected:
  void SetUp() override {
    _reset_subject();
    agent::NOW_FN = [this] { return clock; };
  }
  void TearDown() override {
    agent::NOW_FN = nullptr;
    _reset_subject();
  }
  double clock = 1000.0;
};

TEST_F(Subject, RememberedWhenItFitsAndFreshForItsWindow) {
  // Inner blanks fold to one and the edges lose blanks and punctuation, so "gold price" is what
  // gets stored.
  _remember_subject("  gold  price. ", "web", "gold price India today");
  EXPECT_EQ(_fresh_subject(), "gold price");
  _remember_subject("x", "chat");                     // too short: the old one stays
  _remember_subject(std::string(81, 'a'), "chat");    // too long
  EXPECT_EQ(_fresh_subject("web"), "gold price");
  EXPECT_EQ(_fresh_subject("write"), "");
  clock += 599;
  EXPECT_EQ(_fresh_subject(), "gold price");
  // At 599 seconds the subject is fresh for the default window but long past a window of 300.
  EXPECT_EQ(_fresh_subject("web", 300), "");
  clock += 1;
  EXPECT_EQ(_fresh_subject(), "");
  EXPECT_EQ(_subject_note(), "");
}

TEST_F(Subject, NoteNamesTheSubjectTwice) {
  _remember_subject("Taj Mahal", "chat");
  std::string note = _subject_note();
  EXPECT_EQ(note.rfind("\n\nCONVERSATION SUBJECT: the user is talking about \"Taj Mahal\". ", 0), 0u) << note;
  EXPECT_NE(note.find("mean Taj Mahal -- stay on this subject"), std::string::npos);
}

TEST(ProductOf, DropsPriceAndShoppingWords) {
  EXPECT_EQ(_product_of("gold price today"), "gold");
  EXPECT_EQ(_product_of("iPhone 15 best price in India"), "iPhone 15");
  EXPECT_EQ(_product_of("Price Rate"), "");
  // Filler is matched against the whole word, so the question mark saves this one.
  EXPECT_EQ(_product_of("price?"), "price?");
}

TEST(Documents, CleanUpOfTheModelsText) {
  // Double marks are removed in one pass: "***" loses two stars and keeps the third, and my_var
  // keeps its single underscore. However many blank lines follow each other, one is left.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"## Heading", "Heading"},
      {"#tag line", "tag line"},
      {"x\n  * item", "x\n  - item"},  // the whole text is trimmed, not each line
      {"• item", "- item"},
      {"**bold** words", "bold words"},
      {"__init__ my_var", "init my_var"},
      {"***", "*"},
      {"1. item\n- item", "1. item\n- item"},
      {"a\r\n\n\n\n\n\nb   ", "a\n\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(_clean_doc(c.in), c.out) << c.in;
}

TEST(Documents, PromptAndSourceLines) {
  std::string p = _write_prompt("Solar power", 450, "hindi", {});
  // "hindi" in small letters gets the English instruction, while "Hindi" below gets Devanagari:
  // the language name is compared with its capitals.
  EXPECT_EQ(p.rfind("Write an article of about 450 words for the user, to be read in Windows Notepad.\nTopic: Solar "
                    "power\nWrite in clear, simple English.\n",
                    0),
            0u);
  EXPECT_TRUE(p.ends_with("\n\nRESEARCH NOTES:\n(none -- no web results)"));
  EXPECT_NE(_write_prompt("x", 80, "Hindi", {"A", "B"}).find("Write in Hindi, in Devanagari script."), std::string::npos);
  EXPECT_TRUE(_write_prompt("x", 80, "Hinglish", {"A", "B"}).ends_with("RESEARCH NOTES:\nA\n\nB"));
  EXPECT_EQ(_sources_lines({{"One", "https://a.in"}, {"Two", "https://b.in"}}), "1. One - https://a.in\n2. Two - https://b.in");
}

}  // namespace
}  // namespace web
