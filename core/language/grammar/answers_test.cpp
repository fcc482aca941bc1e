#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/language/grammar/grammar.h"

namespace agent {
namespace {

TEST(GrammarAnswers, ContactQuestion) {
  EXPECT_EQ(_contact_question({"Tanvi"}), "Did you mean Tanvi, sir? Say yes or no.");
  EXPECT_EQ(_contact_question({"Tanvi"}, "call"), "Did you mean Tanvi, sir? Say yes or no.");
  EXPECT_EQ(_contact_question({"Kavi", "Kavita"}), "Which one, sir? 1) Kavi   2) Kavita   -- say the number.");
  EXPECT_EQ(_contact_question({"A", "B", "C"}, "call"),
            "Which one shall I call, sir? 1) A   2) B   3) C   -- say the number.");
}

TEST(GrammarAnswers, AnswerShaped) {
  struct Case {
    const char* text;
    bool shaped;
  };
  const Case cases[] = {
      {"2", true},
      {"number 5", true},
      {"dusra wala", true},       // a number stem
      {"teesre ko bhejo", true},  // stem at the word start, fillers around it
      {"haan ji", true},
      {"option four please", true},
      {"", true},
      {"2 ko message bhejo aur call bhi karo", false},  // aur, bhi are no answer words
      {"kavita", false},
      {"youtube kholo", false},
      {"mere dusre dost", false},  // a stem inside a longer command is not enough
  };
  for (const Case& c : cases) EXPECT_EQ(_answer_shaped(c.text), c.shaped) << c.text;
}

TEST(GrammarAnswers, DropPendingContactRestoresTheStart) {
  _pending_contact.update(json{{"spoken", "kavi"},
                               {"message", "hi"},
                               {"options", json::array({"Kavi", "Kavita"})},
                               {"numbers", json::array({"1"})},
                               {"where", "phone"},
                               {"intent", "call"},
                               {"at", 5.0},
                               {"asked", "kavi ko call karo"}});
  _drop_pending_contact();
  EXPECT_EQ(_pending_contact.snapshot(), json({{"spoken", nullptr},
                                               {"message", nullptr},
                                               {"options", json::array()},
                                               {"at", 0.0},
                                               {"asked", ""},
                                               {"where", "pc"},
                                               {"numbers", json::array()},
                                               {"intent", "message"}}));
}

TEST(GrammarAnswers, InMemoryBookForgetsAndLearns) {
  BookInMemory book;
  book.learn("  papa ", "Rajesh Kumar");
  book.learn("daddy", "Rajesh Kumar");
  book.learn("dost", "Amit");
  book.learn("", "Amit");
  book.learn("yaar", std::string(41, 'a'));
  EXPECT_EQ(book.resolve("Papa"), "Rajesh Kumar");
  EXPECT_FALSE(book.is_known("yaar"));
  // By the alias, in any case: only that alias goes.
  EXPECT_EQ(book.forget("PAPA"), 1);
  EXPECT_EQ(book.resolve("papa"), "papa");
  // By the contact's name: every alias of it goes, its own entry too.
  EXPECT_EQ(book.forget("rajesh kumar"), 2);
  EXPECT_EQ(book.forget("nobody"), 0);
  EXPECT_EQ(book.forget("!!"), 0);
  EXPECT_EQ(book.resolve("dost"), "Amit");
}

}  // namespace
}  // namespace agent
