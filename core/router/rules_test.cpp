// The rules, turn by turn: what is said, the state before, the calls made and the reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/testing/temp_dir.h"
#include "base/testing/trace_log.h"
#include "base/text.h"
#include "core/language/grammar/grammar.h"
#include "core/language/tables/vocab.h"
#include "core/router/rules.h"
#include "core/router/testing/table.h"
#include "settings/config.h"
#include "settings/paths.h"

namespace router {
namespace {

using testing::Calls;
using testing::RouterEnv;

using testing::phone_focus;
using testing::rows;
using testing::run;

const std::string NOTHING_DONE = "Okay, sir -- nothing done.";

// The pretests that keep texts from the engine never change an answer: each of these patterns
// gives, for commands said in every way, what the same pattern without any pretest gives (an
// empty \Q\E in front leaves nothing for the pretests to read).
TEST(RouterPatterns, PretestsNeverChangeAnAnswer) {
  const re::Pattern* patterns[] = {
      &agent::QUESTION_RE(), &agent::WAKE_RE(),      &agent::CHATTER_RE(), &agent::SEND_RE(),
      &agent::SEND_RE2(),    &agent::SEND_RE3(),     &agent::SEND_NOARG_RE(), &agent::OPEN_SEND_RE(),
      &agent::PC_WORD_RE(),  &agent::PHONE_AT_RE(),  &UNCAUGHT_RE(),        &ON_PHONE_RE(),
      &YES_SEND_RE(),        &PLAIN_YES_RE(),        &SAVE_NUM_RE(),        &CHAT_CALL_RE(),
      &STOP_SONG_RE(),       &PAGE_ASK_RE(),         &LEADING_FILLER_RE(),  &CHECK_TAIL_RE(),
      &BARE_NUMBER_RE(),     &WHOLE_NEXT_RE(),       &VISION_CMD_RE(),      &FORGET_RE(),
      &REC_RE(),             &OPEN_VERB_RE(),        &SERVICE_RE(),         &NON_WORD_RE(),
  };
  const char* said[] = {
      "Vantorix, youtube kholo", "hey vanto: time kya hai", "bhai ko message bhejo", "Tanvi ko bolo kal milte hain",
      "whatsapp Tanvi hello", "send hi", "haan bhej do", "yes", "papa ka number 98765 43210 hai",
      "papa ko whatsapp call karo", "gaana band karo", "screen pe kya likha hai", "zara Tanvi ka message check karo",
      "number", "agla", "vision task: wifi band karo", "forget contact papa", "recording band karo",
      "what is this", "kaun sa gaana hai", "are you there", "okay", "I did not catch that, sir.", "",
      "मम्मी को बोलो मैं आ रहा हूँ", "phone पे whatsapp खोलो", "Tanvi ko “hello” bhejo", "...ok which one",
  };
  auto variants = [](const std::string& s) {
    std::vector<std::string> out{s, text::upper(s), "  " + s, "..." + s, s + " ?"};
    std::string kelvin, long_s;
    for (char c : s) {
      kelvin += (c == 'k' || c == 'K') ? std::string("\u212A") : std::string(1, c);
      long_s += (c == 's' || c == 'S') ? std::string("\u017F") : std::string(1, c);
    }
    out.push_back(kelvin);
    out.push_back(long_s);
    return out;
  };
  for (const re::Pattern* p : patterns) {
    re::Pattern raw("\\Q\\E(?:" + p->pattern() + ")", p->flags());
    for (const char* base : said)
      for (const std::string& s : variants(base)) {
        EXPECT_EQ(p->search(s).has_value(), raw.search(s).has_value()) << p->pattern() << " / " << s;
        EXPECT_EQ(p->match(s).has_value(), raw.match(s).has_value()) << p->pattern() << " / " << s;
        EXPECT_EQ(p->fullmatch(s).has_value(), raw.fullmatch(s).has_value()) << p->pattern() << " / " << s;
        EXPECT_EQ(p->sub("#", s), raw.sub("#", s)) << p->pattern() << " / " << s;
      }
  }
}

TEST(RouterWords, CountedAsTheSplitSplits) {
  for (const char* s : {"", "   ", "  a  b ", "one", "a\x1f" "b", "गाना\u3000बजाओ", "a\u00A0b", "\xff x", "नमस्ते जी"})
    EXPECT_EQ(word_count(s), text::split(s).size()) << s;
}

TEST(RouterChoices, PickSayNoOrYesAndHandOverByKind) {
  const std::string long_url = "https://example.com/" + std::string(80, 'a');
  run({
      {"2", [](RouterEnv& e) { e.offer_rows("pcapp", rows({"A", "B", "C"}), rows({"A", "B", "C"})); }, {"pc_open_app(app=B)"},
       "pc_open_app done."},
      {"dusra wala", [](RouterEnv& e) { e.offer_rows("pcapp", rows({"A", "B"}), rows({"A", "B"})); }, {"pc_open_app(app=B)"},
       "pc_open_app done."},
      // A number beyond the rows, or an offer that is too old, is not answered here.
      {"7", [](RouterEnv& e) { e.offer_rows("pcapp", rows({"A", "B"}), rows({"A", "B"})); }, {}, std::nullopt},
      {"2", [](RouterEnv& e) { e.offer_rows("pcapp", rows({"A", "B"}), rows({"A", "B"}), 180); }, {}, std::nullopt},
      // A contact offer put after the numbered offer takes the number from it.
      {"2",
       [](RouterEnv& e) {
         e.offer_rows("pcapp", rows({"A", "B"}), rows({"A", "B"}), 20);
         agent::_pending_contact.update(json{{"options", rows({"Asha", "Amit"})}, {"at", e.clock - 5}});
       },
       {"contact_pick(choice=2)"},
       "contact_pick done."},
      {"nahi", [](RouterEnv& e) { e.offer_rows("approw", rows({"Row"}), json::array({rows({"p", "Row"})})); }, {},
       NOTHING_DONE},
      {"nahi", [](RouterEnv& e) { e.offer_rows("site", rows({"Row"}), rows({"https://a.in"})); }, {}, std::nullopt},
      {"haan ji",
       [](RouterEnv& e) { e.offer_rows("appchat", rows({"Asha"}), json::array({rows({"whatsapp", "Asha V", "hi"})})); },
       {"_phone_message_in_app(whatsapp, Asha V, hi, true)"},
       "_phone_message_in_app done."},
      {"haan", [](RouterEnv& e) { e.offer_rows("approw", rows({"A", "B"}), rows({"a", "b"})); }, {}, std::nullopt},
      {"1", [](RouterEnv& e) { e.offer_rows("approw", rows({"A"}), json::array({rows({"pkg", "A"})})); },
       {"_phone_open_result([\"pkg\",\"A\"])"}, "_phone_open_result done."},
      {"1", [long_url](RouterEnv& e) { e.offer_rows("site", rows({"T"}), json::array({long_url})); },
       {"open_in_browser(" + long_url + ", )"}, "Opened " + long_url.substr(0, 70) + "."},
      {"1",
       [](RouterEnv& e) {
         e.offer_rows("site", rows({"T"}), json::array({"https://a.in"}));
         e.answer("open_in_browser", false);
       },
       {"open_in_browser(https://a.in, )"}, "I could not open https://a.in, sir -- no browser window could be started on this PC."},
      {"1", [](RouterEnv& e) { e.offer_rows("phoneapp", rows({"Camera"}), json::array({rows({"Camera", "close", "kamra"})})); },
       {"_learn_app(kamra, Camera)", "phone_close_app(app=Camera, which=)"}, "phone_close_app done."},
      {"1", [](RouterEnv& e) { e.offer_rows("phoneapp", rows({"Camera"}), json::array({rows({"Camera", "open", ""})})); },
       {"phone_open_app(app=Camera, which=)"}, "phone_open_app done."},
      {"1", [](RouterEnv& e) { e.offer_rows("phoneapp", rows({"Camera"}), rows({"Camera"})); },
       {"phone_open_app(app=Camera, which=)"}, "phone_open_app done."},
      {"2", [](RouterEnv& e) { e.offer_rows("searchwhere", rows({"G", "Y"}), json::array({rows({"google", "lofi"}), rows({"youtube", "lofi"})})); },
       {"phone_search(query=lofi, app=youtube)"}, "phone_search done."},
  });
}

// A picked site opens through PC control, whose lines stand once, one level inside the turn's,
// whether the browser opened or not.
TEST(RouterChoices, APickedSiteOpensThroughPcControlTracedInsideTheTurn) {
  base::testing::TempDir dir;
  base::testing::ScopedEnv traced("VANTORIX_TEST", std::nullopt);
  for (bool opens : {true, false}) {
    RouterEnv env;
    env.offer_rows("site", rows({"T"}), json::array({"https://a.in"}));
    env.answer("open_in_browser", opens);
    trace::testing::fresh(dir / "trace.log");
    std::string said = env.say("1").value_or("");
    EXPECT_EQ(trace::testing::calls_of({"agent._fast_route", "pc.open_in_browser"}),
              (Calls{"-> agent._fast_route ('1',)", "  -> pc.open_in_browser ('https://a.in', '')",
                     std::string("  <- pc.open_in_browser  N.Ns  ") + (opens ? "True" : "False"),
                     "<- agent._fast_route  N.Ns  " + said}))
        << opens;
  }
}

TEST(RouterChoices, PickedPhoneBecomesTheTargetAndResumesAFreshAction) {
  struct Case {
    double parked_age;
    std::function<std::string()> action;
    std::string reply;
  };
  const Case cases[] = {
      {130, [] { return std::string("Opened WhatsApp."); }, "Now working only on Bench 1."},
      {10, [] { return std::string("Opened WhatsApp."); }, "Now working only on Bench 1. Opened WhatsApp."},
      {10, [] { return std::string(); }, "Now working only on Bench 1."},
  };
  for (const Case& c : cases) {
    RouterEnv env;
    env.devices->phones({{"S1", "Bench 1"}, {"S2", "Bench 2"}});
    env.offer_rows("phone", rows({"Bench 1", "Bench 2"}), rows({"S1", "S2"}));
    bool ran = false;
    agent::_after_phone_pick.park([&] { ran = true; return c.action(); }, "whatsapp", env.clock - c.parked_age);
    EXPECT_EQ(env.say("1"), c.reply);
    EXPECT_EQ(ran, c.parked_age < 120);
    EXPECT_EQ(env.devices->target("phone"), json("S1"));
    EXPECT_FALSE(agent::_after_phone_pick.action());
  }
  RouterEnv env;
  env.devices->phones({{"S1", "Bench 1"}});
  env.offer_rows("phone", rows({"Bench 1"}), rows({"S1"}));
  agent::_after_phone_pick.park([]() -> std::string { throw std::runtime_error("phone went away"); }, "x", env.clock);
  std::string got = env.say("1").value_or("");
  EXPECT_EQ(got.rfind("Now working only on Bench 1. (", 0), 0u) << got;
  EXPECT_NE(got.find("phone went away"), std::string::npos) << got;
}

TEST(RouterPhoneMention, PhoneWordsDeviceOfTheTurnAndMedia) {
  run({
      {"phone pe whatsapp kholo", nullptr,
       {"_route_on_phone(whatsapp kholo)", "_phone_scroll_or_type(whatsapp kholo, whatsapp kholo)",
        "_phone_call_or_search(whatsapp kholo, whatsapp kholo)", "_phone_app_missing(whatsapp, open)"},
       "_phone_app_missing done."},
      {"open the camera on the phone", [](RouterEnv& e) { e.answer("_route_on_phone", "Opened Camera on 1 phone(s)."); },
       {"_route_on_phone(open the camera)"}, "Opened Camera on 1 phone(s)."},
      {"recording band karo", nullptr, {"screen_record(what=stop)"}, "screen_record done."},
      {"recording kitni hui", nullptr, {"screen_record(what=status)"}, "screen_record done."},
      {"screen record karo", nullptr, {"screen_record(what=start)"}, "screen_record done."},
      {"recording ko thodi der ke liye band karo", nullptr, {"screen_record(what=stop)"}, "screen_record done."},
      {"band karo youtube", nullptr, {"close_youtube()"}, "close_youtube done."},
      {"youtube band karo", nullptr, {"close_youtube()"}, "close_youtube done."},
      {"youtube. band karo", nullptr, {}, std::nullopt},
      {"skip this song", nullptr, {"next_song()"}, "next_song done."},
      {"agla gaana", nullptr, {"next_song()"}, "next_song done."},
  });
}

TEST(RouterPhoneMention, CutTextsAndTheRecordedDevice) {
  RouterEnv env;
  env.say("Call Mummy on the phone");
  EXPECT_EQ(agent::_current.get_str("text"), "call mummy");
  EXPECT_EQ(agent::_ask_dev.get_str("dev"), "phone");
  EXPECT_EQ(env.acts.front(), "_route_on_phone(call mummy)");

  env.say("on the phone");  // the phone is named but nothing is left to route
  EXPECT_EQ(env.acts.front(), "_phone_scroll_or_type(on the phone, on the phone)");
  EXPECT_EQ(agent::_ask_dev.get_str("dev"), "phone");

  env.clock += 100;
  phone_focus(env);
  env.say("Open Notepad");
  EXPECT_EQ(env.acts.front(), "_route_on_phone(Open Notepad)");
  EXPECT_EQ(agent::_current.get_str("text"), "open notepad");
  EXPECT_EQ(agent::_ask_dev.get_str("dev"), "phone");

  env.say("open notepad on the computer");
  EXPECT_EQ(agent::_ask_dev.get_str("dev"), "pc");
  for (const std::string& c : env.acts) EXPECT_EQ(c.find("_route_on_phone"), std::string::npos) << c;
  EXPECT_EQ(agent::_ask_dev.get_num("at"), env.clock);
}

TEST(RouterDeviceBranch, PhoneHandlersAndPcRules) {
  run({
      {"scroll down", [](RouterEnv& e) { phone_focus(e); e.answer("_phone_scroll_or_type", "Scrolled down on your phone."); },
       {"_route_on_phone(scroll down)", "_phone_scroll_or_type(scroll down, scroll down)"}, "Scrolled down on your phone."},
      {"Mummy ko call karo", [](RouterEnv& e) { phone_focus(e); e.answer("_phone_call_or_search", "Calling Mummy."); },
       {"_route_on_phone(Mummy ko call karo)", "_phone_scroll_or_type(Mummy ko call karo, mummy ko call karo)",
        "_phone_call_or_search(Mummy ko call karo, mummy ko call karo)"},
       "Calling Mummy."},
      {"scroll up", [](RouterEnv& e) { e.answer("_scroll_direction", "up"); }, {"scroll_page(direction=up)"},
       "scroll_page done."},
      {"does scroll up do anything?", [](RouterEnv& e) { e.answer("_scroll_direction", "up"); }, {}, std::nullopt},
      {"chrome band karo", [](RouterEnv& e) { e.answer("_pc_close_target", "chrome"); }, {"close_app(name=chrome)"},
       "close_app done."},
      {"fan band karo", [](RouterEnv& e) { e.answer("_pc_close_target", "fan"); }, {}, std::nullopt},
      {"Mummy ko video call karo", [](RouterEnv& e) { e.answer("_parse_video_call", json::array({"Mummy", "video"})); },
       {"call_anyone(who=Mummy, kind=video)"}, "call_anyone done."},
  });
  RouterEnv env;
  env.answer("_pc_close_target", "chrome");
  env.say("chrome band karo aur phir sab kuch bhi band karo");  // nine words
  for (const std::string& c : env.calls) EXPECT_EQ(c.find("_pc_close_target"), std::string::npos) << c;
}

TEST(RouterClick, SiteSearchClickTypeAndKeys) {
  auto parse = [](const char* q, const char* app) {
    return [q, app](RouterEnv& e) { e.answer("_parse_phone_search", json::array({q, app ? json(app) : json()})); };
  };
  run({
      {"search red shoes on amazon", parse("red shoes", "amazon"),
       {"open_in_chrome(" + agent::search_url("amazon", "red shoes", true).value() + ")"},
       "Searching 'red shoes' on Amazon."},
      {"search red shoes on amazon",
       [parse](RouterEnv& e) {
         parse("red shoes", "amazon")(e);
         e.answer("open_in_chrome", false);
       },
       {"open_in_chrome(" + agent::search_url("amazon", "red shoes", true).value() + ")"},
       "I could not search on Amazon, sir -- no browser window could be started on this PC."},
      {"spotify pe lofi search karo", parse("lofi", "spotify"), {}, std::nullopt},
      {"shoes search karo",
       [parse](RouterEnv& e) { parse("shoes", nullptr)(e); e.answer("_front_site", "amazon"); },
       {"_pc_site_search(shoes, )"}, "_pc_site_search done."},
      {"press enter", nullptr, {"pc_press(keys=enter)"}, "pc_press done."},
      {"press enter", phone_focus,
       {"_route_on_phone(press enter)", "_phone_scroll_or_type(press enter, press enter)",
        "_phone_call_or_search(press enter, press enter)", "phone_press_key(key=enter, which=)"},
       "phone_press_key done."},
      {"click enter", nullptr, {"click_on_screen(what=enter)"}, "click_on_screen done."},
      {"press the enter key", nullptr, {"click_on_screen(what=enter key)"}, "click_on_screen done."},
      {"press up", nullptr, {}, std::nullopt},
      {"press page  up", nullptr, {"pc_press(keys=pageup)"}, "pc_press done."},
      {"click on login", nullptr, {"click_on_screen(what=login)"}, "click_on_screen done."},
  });
  const std::string tap = "search box pe tap karo aur likho pizza";
  const Calls phone_first = {"_route_on_phone(" + tap + ")", "_phone_scroll_or_type(" + tap + ", " + tap + ")",
                             "_phone_call_or_search(" + tap + ", " + tap + ")"};
  auto with = [&](Calls tail) {
    Calls c = phone_first;
    c.insert(c.end(), tail.begin(), tail.end());
    return c;
  };
  const json tapped = json::array({true, "Tapped 'Search' on your phone."});
  run({
      {tap,
       [&](RouterEnv& e) {
         phone_focus(e);
         e.answer("click_on_screen", tapped);
         e.answer("phone_type_text", json::array({true, "Typed on 1 phone(s)."}));
         agent::_search_focus.set("at", e.clock);
       },
       with({"click_on_screen(search box)", "phone_type_text(pizza, )"}),
       "Tapped 'Search' on your phone, then typed 'pizza'."},
      {tap,
       [](RouterEnv& e) {
         phone_focus(e);
         e.answer("click_on_screen", json::array({false, "'search box' is not on your phone's screen, sir."}));
       },
       with({"click_on_screen(search box)"}), "'search box' is not on your phone's screen, sir."},
      // The outcome decides, not the words: a miss worded like a tap types nothing.
      {tap,
       [](RouterEnv& e) {
         phone_focus(e);
         e.answer("click_on_screen", json::array({false, "Tapped nothing: the screen is locked."}));
       },
       with({"click_on_screen(search box)"}), "Tapped nothing: the screen is locked."},
      {tap,
       [&](RouterEnv& e) {
         phone_focus(e);
         e.answer("click_on_screen", tapped);
         e.answer("phone_type_text", json::array({false, "I could not type on your phone, sir."}));
       },
       with({"click_on_screen(search box)", "phone_type_text(pizza, )"}),
       "Tapped 'Search' on your phone. I could not type on your phone, sir."},
      {tap,
       [&](RouterEnv& e) {
         phone_focus(e);
         e.answer("click_on_screen", tapped);
         e.answer("phone_type_text", json::array({false, "Typed nothing: it did not appear in the box."}));
       },
       with({"click_on_screen(search box)", "phone_type_text(pizza, )"}),
       "Tapped 'Search' on your phone. Typed nothing: it did not appear in the box."},
  });
  RouterEnv env;
  phone_focus(env);
  agent::_search_focus.set("at", env.clock);
  env.answer("click_on_screen", tapped);
  env.say(tap);
  EXPECT_EQ(agent::_search_focus.get_num("at"), 0.0);
  env.say("search box pe tap karo aur likho pizza margherita extra cheese");  // seven words to click
  for (const std::string& c : env.acts) EXPECT_EQ(c.find("click_on_screen"), std::string::npos) << c;
}

class RouterDomains : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings) << R"({"sites": ["examples.com"]})";
    config::_reset_for_tests();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(settings, ec);
    config::_reset_for_tests();
  }
  const std::filesystem::path settings = paths::data("settings.json");
};

TEST_F(RouterDomains, SpokenDomainPhoneChoiceTabsAndDialogs) {
  run({
      {"example dot com kholo", nullptr, {"open_website(site=examples.com)"}, "open_website done."},
      {"zorbaqua dot com kholo", nullptr, {"open_website(site=zorbaqua.com)"}, "open_website done."},
      {"example dot com", nullptr, {}, std::nullopt},
      {"phone badlo", nullptr, {"_route_on_phone(badlo)", "_phone_scroll_or_type(badlo, badlo)",
                                "_phone_call_or_search(badlo, badlo)", "phone_choose()"},
       "phone_choose done."},
      {"device badlo", nullptr, {"phone_choose()"}, "phone_choose done."},
      {"mobile list", nullptr, {"_route_on_phone(list)", "_phone_scroll_or_type(list, list)",
                                "_phone_call_or_search(list, list)", "phone_choose()"},
       "phone_choose done."},
      {"sare tab band karo", nullptr, {"close_all_tabs(name=)"}, "close_all_tabs done."},
      {"close all tabs", nullptr, {"close_all_tabs(name=)"}, "close_all_tabs done."},
      {"sab type band karo", nullptr, {"close_all_tabs(name=)"}, "close_all_tabs done."},
      {"tab band karo", nullptr, {}, std::nullopt},
      {"ye popup band karo", nullptr, {"close_dialog()"}, "close_dialog done."},
      {"inbox band karo", nullptr, {"close_dialog()"}, "close_dialog done."},
      {"cancel it", nullptr, {"close_dialog()"}, "close_dialog done."},
  });
}

TEST(RouterOpenApp, AppsSitesAndRepliesToTheOpenChat) {
  run({
      {"spotify kholo", nullptr, {"pc_open_app(app=spotify)"}, "pc_open_app done."},
      {"notepad kholo", nullptr, {"pc_open_app(app=notepad)"}, "pc_open_app done."},
      {"Vantorix, youtube kholo", nullptr, {"open_website(site=youtube)"}, "open_website done."},
      {"chrome kholo", nullptr, {"pc_open_app(app=chrome)"}, "pc_open_app done."},
      {"search app kholo", nullptr, {}, std::nullopt},
      {"what happens when you open youtube", nullptr, {}, std::nullopt},
      {"reply karo: theek hai", nullptr, {"send_reply(text=theek hai)"}, "send_reply done."},
      {"Vantorix reply: OK Boss", nullptr, {"send_reply(text=OK Boss)"}, "send_reply done."},
      {"reply karo", nullptr, {}, std::nullopt},
  });
  auto phone_app = [](const char* site_key) {
    return [site_key](RouterEnv& e) {
      phone_focus(e);
      if (site_key) e.answer("_site_key", site_key);
    };
  };
  auto phone_calls = [](const std::string& s, const std::string& last) {
    return Calls{"_route_on_phone(" + s + ")", "_phone_scroll_or_type(" + s + ", " + s + ")",
                 "_phone_call_or_search(" + s + ", " + s + ")", last};
  };
  run({
      {"instagram kholo", phone_app("instagram"), phone_calls("instagram kholo", "phone_open_app(app=instagram, which=)"),
       "phone_open_app done."},
      {"camera kholo", phone_app(nullptr), phone_calls("camera kholo", "_phone_app_missing(camera, open)"),
       "_phone_app_missing done."},
  });
}

json videos(int n) {
  json v = json::array();
  for (int i = 1; i <= n; ++i) v.push_back(json::array({"Video " + std::to_string(i), "id" + std::to_string(i)}));
  return v;
}

std::function<void(RouterEnv&)> shown(int n, double age) {
  return [n, age](RouterEnv& e) {
    agent::_last_yt.update(json{{"query", "lofi"}, {"vids", videos(n)}, {"shown", std::min(n, 5)}, {"at", e.clock - age}});
  };
}

TEST(RouterVideos, ListAnswersAndSongRequests) {
  const std::string agla = "youtube_pick(choice=agla)";
  run({
      {"number", shown(12, 10), {}, "Which number, sir? Say 1 to 5."},
      {"no.", shown(3, 10), {}, "Which number, sir? Say 1 to 3."},
      {"number", shown(12, 200), {}, std::nullopt},
      {"next", shown(12, 10), {agla}, "youtube_pick done."},
      {"more!", shown(12, 10), {agla}, "youtube_pick done."},
      {"aage.", shown(12, 10), {agla}, "youtube_pick done."},
      {"aur dikhao", shown(12, 10), {agla}, "youtube_pick done."},
      {"our options", shown(12, 10), {agla}, "youtube_pick done."},
      {"aur videos dikhao na bhai yaar please", shown(12, 10), {}, std::nullopt},
      {"2", shown(12, 10), {"youtube_pick(choice=2)"}, "youtube_pick done."},
      {"second wala", shown(12, 10), {"youtube_pick(choice=2)"}, "youtube_pick done."},
      {"teesra", shown(12, 10), {"youtube_pick(choice=3)"}, "youtube_pick done."},
      {"number 3 chala do", shown(12, 10), {"youtube_pick(choice=3)"}, "youtube_pick done."},
      {"mujhe 3 chahiye yaar abhi", shown(12, 10), {}, std::nullopt},
      {"turant koi song lagao", nullptr, {"youtube_play(query=turant)"}, "youtube_play done."},
      {"play lofi beats", nullptr, {"youtube_options(query=lofi beats)"}, "youtube_options done."},
      {"gaana bajao", nullptr, {}, std::nullopt},
      {"is video ke bare mein batao", nullptr, {}, std::nullopt},
  });
}

TEST(RouterLastResorts, UnknownWordsAndTheSearchBoxFollowUp) {
  const std::string again(UNCAUGHT);
  auto tapped = [](double age) {
    return [age](RouterEnv& e) {
      phone_focus(e);
      agent::_search_focus.set("at", e.clock - age);
    };
  };
  auto typed = [](const std::string& said, const std::string& put) {
    return Calls{"_route_on_phone(" + said + ")", "_phone_scroll_or_type(" + said + ", " + text::lower(said) + ")",
                 "_phone_call_or_search(" + said + ", " + text::lower(said) + ")", "_phone_search_here(" + put + ")"};
  };
  run({
      {"hmm", nullptr, {}, again},
      {"ok", nullptr, {}, std::nullopt},
      {"whatsapp", nullptr, {}, std::nullopt},
      {"42", nullptr, {}, std::nullopt},
      {"hello?", nullptr, {}, std::nullopt},
      {"नमस्ते", nullptr, {}, std::nullopt},
      {"zorbix", [](RouterEnv& e) { e.answer("looks_like_app", true); }, {}, std::nullopt},
      {"asha", [](RouterEnv&) { agent::set_contacts(std::make_shared<agent::BookInMemory>(std::vector<std::string>{"Asha Verma"})); },
       {}, std::nullopt},
      {"blue running shoes", tapped(10), typed("blue running shoes", "blue running shoes"), "_phone_search_here done."},
      {"search karo red kurta", tapped(10), typed("search karo red kurta", "red kurta"), "_phone_search_here done."},
      {"Search", tapped(10), typed("Search", "Search"), "_phone_search_here done."},
      {"blue running shoes", tapped(30),
       {"_route_on_phone(blue running shoes)", "_phone_scroll_or_type(blue running shoes, blue running shoes)",
        "_phone_call_or_search(blue running shoes, blue running shoes)"},
       std::nullopt},
      {"qwe rty uio", [](RouterEnv& e) { e.answer("_all_gibberish", true); }, {}, again},
  });
  agent::set_contacts(nullptr);
}

TEST(RouterLastResorts, FollowUpUsesTheMarkOnce) {
  RouterEnv env;
  phone_focus(env);
  agent::_search_focus.set("at", env.clock - 5);
  EXPECT_EQ(env.say("zxqv"), std::string(UNCAUGHT));  // the single-word rule comes first
  EXPECT_EQ(agent::_search_focus.get_num("at"), env.clock - 5);
  EXPECT_EQ(env.say("hello"), std::nullopt);  // a greeting is never typed
  EXPECT_EQ(env.say("...!"), std::nullopt);   // used up, nothing typed
  EXPECT_EQ(agent::_search_focus.get_num("at"), 0.0);
  EXPECT_EQ(env.say("blue shoes"), std::nullopt);
}

}  // namespace
}  // namespace router
