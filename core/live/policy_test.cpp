#include "core/live/policy.h"

#include <gtest/gtest.h>

#include "core/agent/frame.h"

namespace {

using std::nullopt;
using Answer = std::optional<std::string>;

TEST(LiveYesNo, ReadsShortRepliesInEveryScriptTheUserSpeaks) {
  struct Case {
    const char* text;
    Answer want;
  } cases[] = {
      {"haan bhej do", "yes"}, {"nahi rehne do", "no"}, {"confirm hai", "yes"}, {"Yes.", "yes"}, {"OK", "yes"},
      {"hmm", nullopt}, {"", nullopt}, {"   ", nullopt},
      // a no anywhere outweighs a yes
      {"haan nahi", "no"}, {"yes no", "no"}, {"no problem, send it", "no"},
      // negations are no words; phrases count only as whole words
      {"not now", "no"}, {"do not send", "no"}, {"don't send it", "no"}, {"never mind", "no"},
      {"badal do", nullopt},
      // "na" after a verb softens, elsewhere it refuses; the Gurmukhi one always refuses
      {"kar do na", "yes"}, {"bhej do na", "yes"}, {"karo na", "yes"}, {"theek hai na", "yes"},
      {"ok na", "no"}, {"na bhai", "no"}, {"ruk na", "no"}, {"ਹਾਂ ਨਾ", "no"},
      // dandas end a token
      {"हाँ।", "yes"}, {"हां भेज दो।", "yes"},
      // weak words only in short replies
      {"go", "yes"}, {"chalo", "yes"}, {"lagao", "yes"}, {"chalo phir dekhte hain baad mein", nullopt},
      {"chalo abhi ek minute ruko", "no"},
      {"please go ahead now", "yes"}, {"haanजी", "yes"},
  };
  for (const auto& c : cases) EXPECT_EQ(live::yes_no(c.text), c.want) << c.text;
}

TEST(LiveYesNo, AssentAlsoTakesTheActionNamedAgain) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {{"confirm hai", true}, {"do it", true}, {"go on then do it now", true},
               {"ek second", false},  {"nahi, mat bhejo", false}, {"call laga", true}};
  for (const auto& c : cases) EXPECT_EQ(live::assent(c.text), c.want) << c.text;
}

TEST(LiveNeedsYes, HoldsCallsThatActOnOtherPeopleMoneyOrFiles) {
  struct Case {
    const char* name;
    json args;
    const char* heard;
    bool want;
  } cases[] = {
      {"whatsapp_message", {{"to", "Papa"}, {"message", "hi"}}, "", true},
      {"whatsapp_message", {{"to", "Papa"}, {"message", "   "}}, "", false},
      {"vantorix_command", {{"command", "WhatsApp kholo"}}, "", false},
      {"vantorix_command", {{"command", "mummy ko message bhejo"}}, "", true},
      {"vantorix_command", {{"command", "papa ko bol do main late hoon"}}, "", true},
      {"vantorix_command", {{"command", "mummy ko phone lagao"}}, "", true},
      {"vantorix_command", {{"command", "number milao"}}, "", true},
      {"vantorix_command", json::object(), "", false},
      {"pc_task", {{"goal", "open notepad and type hello"}}, "", false},
      {"pc_task", {{"goal", "add this to cart"}}, "", true},
      {"vision_task", {{"goal", "open notepad"}}, "", false},
      {"phone_call", json::object(), "", true},
      {"phone_press_key", {{"key", "call"}}, "", true},
      {"phone_press_key", {{"key", "5"}}, "", true},
      {"phone_press_key", {{"key", "back"}}, "", false},
      {"open_website", {{"site", "youtube"}}, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(live::needs_yes(c.name, c.args, c.heard), c.want) << c.name << " " << c.args.dump();
}

TEST(LiveNeedsYes, ContactPickWaitsUnlessTheUserNamedTheOptionOrOkayedTheOnlyOne) {
  struct Case {
    int options;
    const char* heard;
    bool want;
  } cases[] = {{0, "haan", false}, {2, "pehla wala", false}, {2, "do", false}, {2, "do it", true},
               {1, "haan", false}, {2, "haan", true}};
  for (const auto& c : cases) {
    json opts = json::array();
    for (int i = 0; i < c.options; ++i) opts.push_back("Option " + std::to_string(i));
    agent::_pending_contact.set("options", opts);
    EXPECT_EQ(live::needs_yes("contact_pick", {{"n", "1"}}, c.heard), c.want) << c.options << " " << c.heard;
  }
  agent::_pending_contact.reset();
}

TEST(LiveFixName, TakesTheFullerNameHeardBeforeKo) {
  const std::string heard = "Zorin Matel ko message bhejo ki main aa raha hoon";
  struct Case {
    const char* tool;
    json args;
    std::string heard;
    json want_to;
  } cases[] = {
      {"whatsapp_message", {{"to", "Zorin"}}, heard, "Zorin Matel"},
      {"whatsapp_message", {{"to", "Zorin"}}, "ok vantorix " + heard, "Zorin Matel"},
      {"whatsapp_message", {{"to", "Joran"}}, heard, "Zorin Matel"},  // ratio exactly 0.6
      {"whatsapp_message", {{"to", "Papa"}}, heard, "Papa"},
      {"whatsapp_message", {{"to", "Zorin Matel"}}, heard, "Zorin Matel"},
      {"whatsapp_message", {{"to", "ज़ोरिन"}}, heard, "ज़ोरिन"},
      {"whatsapp_message", {{"to", "Zorin"}}, "Zorin Matel se baat karo", "Zorin"},
      {"whatsapp_message", {{"to", "Zorin"}}, "", "Zorin"},
  };
  for (const auto& c : cases) {
    json out = live::fix_name(c.tool, c.args, c.heard);
    EXPECT_EQ(out["to"], c.want_to) << c.args.dump() << " / " << c.heard;
  }
  json number = {{"number", "+91 98-765 43210"}};
  EXPECT_EQ(live::fix_name("phone_call", number, "Zorin Matel ko call karo"), number);
  EXPECT_EQ(live::fix_name("open_website", {{"site", "x"}}, heard), json({{"site", "x"}}));
  EXPECT_EQ(live::fix_name("call_anyone", {{"who", "Ilesh"}}, "Ilesh Oshma Bhai ko call karo")["who"],
            "Ilesh Oshma Bhai");
}

TEST(LiveNoise, ForeignScriptCountsOnlyWhenItOutweighsLatinAndIndicLetters) {
  EXPECT_TRUE(live::noise_heard("ありがとう"));
  EXPECT_TRUE(live::noise_heard("AI 대화 종료"));
  EXPECT_FALSE(live::noise_heard("ok あ"));
  EXPECT_FALSE(live::noise_heard("абв abc"));  // three and three
  EXPECT_FALSE(live::noise_heard("haan bhej do"));
  EXPECT_FALSE(live::noise_heard(""));
}

TEST(LiveFinal, QuestionsOffersAndFailuresAreNotFinished) {
  EXPECT_TRUE(live::_final("Message sent, sir."));
  for (const char* r : {"Which phone?", "1) a 2) b -- say the number.", "Send it? Say yes or no now",
                        "  I could not find him.", "That did not work: X('y')", "not done yet", ""})
    EXPECT_FALSE(live::_final(r)) << r;
}

TEST(LiveCallKey, SameCallSameKeyWhateverTheOrderAndScript) {
  json a = {{"to", "पापा"}, {"message", "hi"}, {"n", {{"b", 1}, {"a", "x, y: z"}}}};
  json b = {{"n", {{"a", "x, y: z"}, {"b", 1}}}, {"message", "hi"}, {"to", "पापा"}};
  EXPECT_EQ(live::call_key("t", a), live::call_key("t", b));
  EXPECT_EQ(live::call_key("t", a), R"(t:{"message": "hi", "n": {"a": "x, y: z", "b": 1}, "to": "पापा"})");
  EXPECT_EQ(live::call_key("see_screen", json::object()), "see_screen:{}");
}

}  // namespace
