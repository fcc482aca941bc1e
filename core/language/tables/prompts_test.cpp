#include "core/language/tables/prompts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/regex.h"
#include "core/agent/tables/tools.h"
#include "settings/config.h"

namespace agent {
namespace {

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

TEST(Prompts, DefaultNamesAndTheMaker) {
  std::string work = build_system("Vantorix", "Sir", false);
  std::string chat = build_chat_system("Vantorix", "Sir", false);
  EXPECT_TRUE(work.starts_with("You are Vantorix, Sir's personal AI assistant --"));
  EXPECT_TRUE(has(work, " Address Sir as 'Sir'. "));
  EXPECT_TRUE(has(work, " Sir built you: if asked who made you, say Quorvane built you. "));
  EXPECT_TRUE(has(chat, " If asked, you are Vantorix, Sir's AI assistant -- never pretend to be human; "
                        "Quorvane built you. "));
  EXPECT_TRUE(has(work, " Call tools only for real actions. Rules: (1) Call a tool ONLY when"));
}

TEST(Prompts, CreatorIsNamedAsTheMaker) {
  std::string work = build_system("Vantorix", "Tarun", true);
  EXPECT_TRUE(has(work, " Tarun built you: if asked who made you, say Tarun built you. "));
  EXPECT_FALSE(has(work, "Quorvane"));
  EXPECT_TRUE(has(build_chat_system("Vantorix", "Tarun", true), "; Tarun built you. "));
}

TEST(Prompts, ShapeOfBothTexts) {
  std::string work = build_system("Vantorix", "Tarun", false);
  std::string chat = build_chat_system("Vantorix", "Tarun", false);
  EXPECT_TRUE(chat.starts_with("You are Vantorix, Tarun's personal AI assistant, currently in CHAT mode. "));
  for (const std::string* p : {&work, &chat}) {
    EXPECT_FALSE(has(*p, "{")) << *p;
    EXPECT_FALSE(has(*p, "\n"));
    EXPECT_FALSE(has(*p, "  "));
    // The manner block keeps its capital "Sir" whatever the user's name is.
    EXPECT_TRUE(has(*p, "('I have no reliable data on that, Sir.')"));
  }
  EXPECT_TRUE(work.ends_with("never start the whole job again."));
  EXPECT_TRUE(chat.ends_with("asks for detail."));
  // The same manner block stands in the middle of both.
  std::string_view first = "HOW YOU CARRY YOURSELF (the chosen personality):";
  std::string_view last = "Be genuine: real thought about what he actually said, never canned lines. ";
  size_t w0 = work.find(first), c0 = chat.find(first);
  ASSERT_NE(w0, std::string::npos);
  ASSERT_NE(c0, std::string::npos);
  size_t w1 = work.find(last), c1 = chat.find(last);
  ASSERT_NE(w1, std::string::npos);
  ASSERT_NE(c1, std::string::npos);
  EXPECT_EQ(work.substr(w0, w1 - w0), chat.substr(c0, c1 - c0));
  EXPECT_TRUE(has(work.substr(w0, w1 - w0), "a British butler's manners with a supercomputer's precision. "));
  EXPECT_TRUE(has(work, ": calm, precise, warm underneath. HOW YOU CARRY"));
  EXPECT_TRUE(has(chat, "warm underneath and genuinely interested in Tarun. HOW YOU CARRY"));
}

TEST(Prompts, ValuesAreNotSearchedForPlacesAgain) {
  std::string work = build_system("{user}", "A{maker}", false);
  EXPECT_TRUE(work.starts_with("You are {user}, A{maker}'s personal AI assistant"));
  EXPECT_EQ(_fill_prompt("{name}{user}{maker}{other}", "n", "u", "m"), "num{other}");
}

TEST(Prompts, BuiltOnceFromTheSettings) {
  const config::Attributes& a = config::attrs();
  std::string user = a.USER_NAME.is_string() ? a.USER_NAME.get<std::string>() : config::text_form(a.USER_NAME);
  EXPECT_EQ(SYSTEM(), build_system(a.ASSISTANT_NAME, user, a.IS_CREATOR));
  EXPECT_EQ(CHAT_SYSTEM(), build_chat_system(a.ASSISTANT_NAME, user, a.IS_CREATOR));
  EXPECT_EQ(&SYSTEM(), &SYSTEM());
}

// The work rules call tools by name; each must exist (read_text is named beside see_screen
// but is no tool of the table).
TEST(ToolDescriptions, EveryToolTheWorkRulesNameIsInTheTable) {
  static const re::Pattern ident(R"(\b[a-z]+(?:_[a-z]+)+\b)");
  std::set<std::string> named;
  for (const std::string& w : ident.findall(_work_template())) named.insert(w);
  EXPECT_TRUE(named.count("read_text"));
  EXPECT_GE(named.size(), 25u);
  for (const std::string& w : named) {
    if (w != "read_text") {
      EXPECT_NE(TOOLS.find(w), nullptr) << w;
    }
  }
}

}  // namespace
}  // namespace agent
