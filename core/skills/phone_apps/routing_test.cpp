// The phone-mode router, its parsers and the call-or-search step, with every skill recorded.
#include "base/text.h"
#include "core/agent/calling_face.h"
#include "core/agent/chat_apps_face.h"
#include "core/agent/repair_face.h"
#include "core/agent/text_types.h"
#include "core/agent/watchers_face.h"
#include "core/agent/web_face.h"
#include "core/skills/phone_apps/testing/env.h"

namespace phone_apps {
namespace {

using testing::Env;

class Routing : public Env {
 protected:
  void SetUp() override {
    Env::SetUp();
    SKILL_FN = [this](const std::string& name, const json& args) {
      ran.push_back(name + " " + args.dump());
      return "did " + name;
    };
    watchers_face->ad_watch_stop = [this] {
      ++watch_stops;
      if (watch_fails) throw std::runtime_error("watcher stuck");
      return std::string("Watcher stopped.");
    };
    repair_face->scroll_direction = [](const std::string& low) -> MaybeText {
      if (low == "scroll karo") return "down";
      return std::nullopt;
    };
  }
  void TearDown() override {
    SKILL_FN = nullptr;
    Env::TearDown();
  }
  std::string route(const std::string& rest) {
    ran.clear();
    MaybeText r = _route_on_phone(rest);
    return r ? (ran.empty() ? *r : ran.back()) : std::string("none");
  }
  std::vector<std::string> ran;
  int watch_stops = 0;
  bool watch_fails = false;
  seams::Scoped<seams::Watchers> watchers_face{seams::watchers};
  seams::Scoped<seams::Repair> repair_face{seams::repair};
  seams::Scoped<seams::ChatApps> chat_apps_face{seams::chat_apps};
  seams::Scoped<seams::Calling> calling_face{seams::calling};
};

TEST_F(Routing, RouterRules) {
  packages = {"com.whatsapp", "com.instagram.android", "com.google.android.youtube"};
  struct Case {
    const char* rest;
    const char* did;
  } cases[] = {{"", "none"},
               {"what is open on my phone", "none"},
               {"spotify pe lofi gaane bajao", "none"},
               {"call band karo", "phone_end_call {}"},
               {"hang up", "phone_end_call {}"},
               {"youtube band karo", "phone_close_app {\"app\":\"youtube\"}"},
               {"sab band karo", "phone_close_all {}"},
               {"recording band karo", "none"},
               {"whatsapp", "phone_open_app {\"app\":\"whatsapp\"}"},
               {"com.example.notes kholo", "phone_open_app {\"app\":\"com.example.notes\"}"},
               {"gaana bajao", "none"},
               {"instagram kholo", "phone_open_app {\"app\":\"instagram\"}"},
               {"open app", "none"},
               {"xyz", "none"},
               {"tell my friend something nice today", "none"},
               {"open instagrm", "phone_open_app {\"app\":\"instagrm\"}"}};
  for (const Case& c : cases) EXPECT_EQ(route(c.rest), c.did) << c.rest;
  EXPECT_EQ(watch_stops, 2);
  watch_fails = true;
  EXPECT_EQ(route("youtube band karo"), "phone_close_app {\"app\":\"youtube\"}");
}

TEST_F(Routing, NearMatchThresholds) {
  // The near list is scripted: scores and labels as the installed apps would give them.
  std::vector<std::pair<double, std::string>> near;
  auto with = [&](std::vector<std::pair<double, std::string>> n, const std::string& rest) {
    near = std::move(n);
    ran.clear();
    phone_apps_face->phone_app_near = [&](const std::string&) { return near; };
    MaybeText r = _route_on_phone(rest);
    return r ? ran.back() : std::string("none");
  };
  EXPECT_EQ(with({{0.8, "Zomato"}}, "open zomto"), "phone_open_app {\"app\":\"Zomato\"}");
  EXPECT_EQ(with({{0.85, "Google Pay"}}, "gogle pay"), "none");
  EXPECT_EQ(with({{0.95, "Zomato"}, {0.85, "Zepto"}}, "zomatoo"), "phone_open_app {\"app\":\"Zomato\"}");
  EXPECT_EQ(with({{0.92, "Zomato"}, {0.88, "Zepto"}}, "zomatoo"), "none");
  EXPECT_EQ(with({{0.85, "Truecaller"}}, "truecalr"), "phone_open_app {\"app\":\"Truecaller\"}");
  repair_face->name_token = [](std::string_view w) { return w == "truecalr"; };
  EXPECT_EQ(with({{0.85, "Truecaller"}}, "truecalr"), "none");
}

TEST_F(Routing, ChatsAndChatCallsAreHandedOn) {
  chat_apps_face->parse_app_chat = [](const std::string& t) -> std::optional<std::pair<std::string, std::string>> {
    if (t == "telegram pe Ravi ki chat kholo") return std::make_pair(std::string("telegram"), std::string("Ravi"));
    return std::nullopt;
  };
  calling_face->parse_video_call = [](const std::string& t) -> seams::MaybePair {
    if (t == "ravi ko whatsapp video call karo") return {std::string("ravi"), std::string("video")};
    return {};
  };
  EXPECT_EQ(route("telegram pe Ravi ki chat kholo"), "_phone_open_chat {\"name\":\"Ravi\",\"app\":\"telegram\"}");
  EXPECT_EQ(route("ravi ko whatsapp video call karo"), "_whatsapp_call_on_phone {\"who\":\"ravi\",\"video\":true}");
}

TEST_F(Routing, CallsAndSearches) {
  auto step = [&](const std::string& orig) {
    ran.clear();
    MaybeText r = _phone_call_or_search(orig, text::lower(orig));
    return r ? ran.back() : std::string("none");
  };
  struct Case {
    const char* said;
    const char* did;
  } cases[] = {{"end the call", "phone_end_call {}"},
               {"call 9876543210", "_dial_on_phone {\"name\":\"9876543210\",\"number\":\"9876543210\"}"},
               {"call +91 98765 43210", "_dial_on_phone {\"name\":\"919876543210\",\"number\":\"919876543210\"}"},
               {"call room 1234567", "_call_on_phone {\"who\":\"room 1234567\"}"},
               {"ring mom and say I am late", "_call_on_phone {\"who\":\"mom\"}"},
               {"mummy ko call karo", "_call_on_phone {\"who\":\"mummy\"}"},
               {"missed call dikhao", "none"},
               {"call back", "none"},
               {"call a", "none"},
               {"call open karo", "none"},
               {"call whatsapp", "none"},
               {"amazon pe shoes search karo", "phone_search {\"query\":\"shoes\",\"app\":\"amazon\"}"},
               {"search cricket score", "phone_search {\"query\":\"cricket score\",\"app\":\"\"}"}};
  for (const Case& c : cases) EXPECT_EQ(step(c.said), c.did) << c.said;
  agent::_current.set("question", true);
  EXPECT_EQ(step("call mom"), "none");
}

TEST_F(Routing, ScrollTypePlayAndMessage) {
  auto step = [&](const std::string& orig) {
    ran.clear();
    MaybeText r = _phone_scroll_or_type(orig, text::lower(orig));
    return r ? *r : std::string("none");
  };
  EXPECT_EQ(step("scroll karo"), "did phone_scroll");
  SKILL_FN = [this](const std::string& name, const json& args) {
    ran.push_back(name + " " + args.dump());
    return "did " + name;
  };
  agent::Done typing{true, "Typed on 1 phone(s)."};
  app_control_face->phone_type_text = [&](const std::string& text, const std::string&) {
    ran.push_back("type " + text);
    return typing;
  };
  EXPECT_EQ(step("yahan likho hello world"), "Typed 'hello world' on your phone.");
  EXPECT_EQ(ran, std::vector<std::string>{"type hello world"});
  typing = {false, "Typed nothing -- it did not appear in the box on your phone, sir."};
  EXPECT_EQ(step("yahan likho hello world"), typing.said);
  EXPECT_EQ(step("spotify pe lofi beats laga"), "did phone_play_on");
  EXPECT_EQ(ran.back(), "phone_play_on {\"query\":\"lofi beats\",\"app\":\"spotify\"}");
  chat_apps_face->phone_app_message = [](const std::string& t) -> MaybeText { return "messaged: " + t; };
  EXPECT_EQ(step("insta pe Ravi ko hi bolo"), "messaged: insta pe Ravi ko hi bolo");
  agent::_current.set("question", true);
  EXPECT_EQ(step("scroll karo"), "none");
}

TEST_F(Routing, SearchParse) {
  using P = std::pair<MaybeText, MaybeText>;
  const P none{std::nullopt, std::nullopt};
  EXPECT_EQ(_parse_phone_search("amazon pe iphone search karo"), (P{"iphone", "amazon"}));
  EXPECT_EQ(_parse_phone_search("search cricket score"), (P{"cricket score", ""}));
  EXPECT_EQ(_parse_phone_search("google maps pe petrol pump search karo"), (P{"petrol pump", "google maps"}));
  EXPECT_EQ(_parse_phone_search("gaana search karo"), none);
  EXPECT_EQ(_parse_phone_search("youtube pe gaana search karo"), (P{"gaana", "youtube"}));
  EXPECT_EQ(_parse_phone_search("search karo"), none);
  EXPECT_EQ(_parse_phone_search("open amazon"), none);
  EXPECT_EQ(_parse_phone_search("search " + std::string(61, 'a')), none);
  EXPECT_EQ(_parse_phone_search("isko amazon pe search karo"), none);
  // A capital whose lower case is longer than itself does not shift the place's cut.
  auto [q, app] = _parse_phone_search("\u0130stanbul amazon pe shoes search karo");
  EXPECT_EQ(app, "amazon");
  EXPECT_EQ(q, text::lower("\u0130stanbul") + " shoes");
  seams::Scoped<seams::WebSkill> web_face(seams::web);
  web_face->fresh_subject = [](double) -> MaybeText { return "Nothing Phone 3"; };
  web_face->product_of = [](const std::string& s) { return s; };
  EXPECT_EQ(_parse_phone_search("isko amazon pe search karo"), (P{"Nothing Phone 3", "amazon"}));
}

TEST_F(Routing, RoutinePlaceWords) {
  struct Case {
    const char* said;
    const char* left;
  } cases[] = {{"whatsapp pe bhai ko hello bhejo", "bhai ko hello bhejo"},
               {"bhai ko hello bhejo whatsapp pe", "bhai ko hello bhejo"},
               {"bhai ko bhejo whatsapp pe hello", "bhai ko bhejo hello"},
               {"message bhai ko hello", "bhai ko hello"},
               {"whatsapp", "whatsapp"}};
  for (const Case& c : cases) EXPECT_EQ(_strip_where(std::string(c.said), "whatsapp message"), c.left) << c.said;
}

}  // namespace
}  // namespace phone_apps
