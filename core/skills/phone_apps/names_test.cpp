// Labels, spoken names and the lookups from a spoken name to an installed app.
#include <fstream>

#include "core/phones/neighbours.h"
#include "core/skills/phone_apps/testing/env.h"

namespace phone_apps {
namespace {

using testing::Env;
using Names = Env;

TEST_F(Names, PackageWordsLabelsAndNames) {
  EXPECT_EQ(_pkg_tokens("com.meri_panchayat"), (Words{"meri", "panchayat"}));
  EXPECT_EQ(_pkg_tokens("cn.wps.moffice_eng"), (Words{"cn", "wps", "moffice", "eng"}));
  EXPECT_TRUE(_pkg_tokens("com.google.android.apps").empty());
  EXPECT_EQ(_pkg_label("com.google.android.apps"), "Com.Google.Android.Apps");
  EXPECT_EQ(_pkg_label("com.android.dialer"), "Phone");
  EXPECT_EQ(_pkg_label("org.chromium.webapk.a1b2"), "Web app");
  EXPECT_EQ(_pkg_label(""), "");
  EXPECT_EQ(_pkg_label("com.example.notes"), "Example");
  EXPECT_EQ(_pkg_names("com.graymatrix.did"), (Words{"zee5", "zeefive", "graymatrix", "did"}));
  EXPECT_EQ(_pkg_names("com.android.vending"), (Words{"playstore", "vending"}));
}

TEST_F(Names, LiveLabelsComeAfterTheTableAndAreCachedAMinute) {
  target = "br-7";
  bridge_apps["br-7"] = json{{"apps",
                              {{{"package", "com.example.notes"}, {"label", "  My Notes! "}},
                               {{"package", "com.twitter.android"}, {"label", "Twitter"}},
                               {{"package", "com.hidden"}, {"label", "Hidden"}, {"launchable", false}},
                               {{"package", "com.same"}, {"label", "com.same"}},
                               {{"package", "com.blank"}, {"label", "  "}}}}};
  EXPECT_EQ(_pkg_label("com.example.notes"), "My Notes!");
  EXPECT_EQ(_pkg_names("com.example.notes"), (Words{"mynotes", "example", "notes"}));
  EXPECT_EQ(_pkg_label("com.twitter.android"), "X");
  json map = _live_labels();
  EXPECT_EQ(map, (json{{"com.example.notes", "My Notes!"}, {"com.twitter.android", "Twitter"}}));
  int asked = bridge_asks;
  clock += 59;
  (void)_live_labels();
  EXPECT_EQ(bridge_asks, asked);
  clock += 1;
  (void)_live_labels();
  EXPECT_EQ(bridge_asks, asked + 1);
  // An ADB phone has no labels and asks no bridge.
  target = "ABC123";
  EXPECT_TRUE(_live_labels().empty());
  EXPECT_EQ(bridge_asks, asked + 1);
}

TEST_F(Names, LaterBridgePhoneWinsAndASilentOneIsSkipped) {
  bridge_ids = {"br-1", "br-2", "br-3"};
  bridge_apps["br-1"] = json{{"apps", {{{"package", "com.a"}, {"label", "First"}}}}};
  bridge_apps["br-3"] = json{{"apps", {{{"package", "com.a"}, {"label", "Third"}}}}};
  EXPECT_EQ(_live_labels(), (json{{"com.a", "Third"}}));
}

TEST_F(Names, NameRatioFoldsSoundAlikes) {
  EXPECT_DOUBLE_EQ(_name_ratio("fonepe", "phonepe"), 0.98);
  EXPECT_DOUBLE_EQ(_name_ratio("YouTube", "youtube"), 0.98);
  EXPECT_NEAR(_name_ratio("zee5", "zee 5"), 8.0 / 9.0, 1e-9);
  EXPECT_DOUBLE_EQ(_name_ratio("", ""), 1.0);
}

TEST_F(Names, SpokenNameToPackage) {
  Words pkgs = {"com.google.android.youtube", "com.whatsapp"};
  EXPECT_FALSE(_pkg_for_spoken("yt", pkgs));
  EXPECT_FALSE(_pkg_for_spoken("W-A", pkgs));
  EXPECT_EQ(_pkg_for_spoken("You Tube", pkgs), "com.google.android.youtube");
  EXPECT_EQ(_pkg_for_spoken("whats-app", pkgs), "com.whatsapp");
  EXPECT_FALSE(_pkg_for_spoken("whatsapp", {}));
  EXPECT_EQ(_pkg_for_spoken("whatsap", pkgs), "com.whatsapp");
  EXPECT_FALSE(_pkg_for_spoken("whatsap", pkgs, true));
  // Equal best scores: the earlier package stays.
  EXPECT_EQ(_pkg_for_spoken("examplx", {"com.examplz", "com.exampla"}), "com.examplz");
}

TEST_F(Names, LookupOrderTaughtThenTableThenInstalled) {
  packages = {"com.whatsapp"};
  EXPECT_EQ(_phone_app_pkg("WhatsApp"), "com.whatsapp");
  packages = {};
  EXPECT_EQ(_phone_app_pkg("WhatsApp"), "com.whatsapp");
  EXPECT_EQ(_phone_app_pkg("fb"), "com.facebook.katana");
  EXPECT_EQ(_phone_app_pkg("my notes"), "");
  // Business stands in for a missing WhatsApp only by an exact name.
  packages = {"com.whatsapp.w4b", "com.instagram.android"};
  EXPECT_EQ(_phone_app_pkg("whatsapp"), "com.whatsapp.w4b");
  EXPECT_EQ(_phone_app_pkg("fb"), "");
  // A taught name wins; a label equal to the name but for case is not followed.
  packages = {"com.whatsapp", "com.instagram.android"};
  _learn_app("whats up", "Instagram");
  EXPECT_EQ(_phone_app_pkg("What's Up"), "com.instagram.android");
  _learn_app("whatsapp", "WhatsApp");
  EXPECT_EQ(_phone_app_pkg("whatsapp"), "com.whatsapp");
}

TEST_F(Names, TaughtNamesInACycleEnd) {
  packages = {"com.whatsapp"};
  _learn_app("alpha app", "Beta App");
  _learn_app("beta app", "Alpha App");
  EXPECT_EQ(_phone_app_pkg("alpha app"), "");
  EXPECT_EQ(_phone_app_pkg("whatsapp"), "com.whatsapp");
}

TEST_F(Names, NearAppsAndNamesInsideACommand) {
  packages = {"com.instagram.android", "com.google.android.youtube"};
  EXPECT_TRUE(_phone_app_near("yt").empty());
  auto near = _phone_app_near("instagrm");
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(near[0].second, "Instagram");
  EXPECT_EQ(_phone_app_in("open battlegrounds india now"), "battlegrounds india");
  EXPECT_FALSE(_phone_app_in("WhatsApp"));
}

TEST_F(Names, CloseCommandAppName) {
  struct Case {
    const char* low;
    const char* name;
  } cases[] = {{"whatsapp band kar do", "whatsapp"},
               {"close the play store app", "play store"},
               {"turn off bluetooth", "bluetooth"},
               {"close it", ""},
               {"chrome chrome band karo", "chrome"}};
  for (const Case& c : cases) EXPECT_EQ(_close_name(std::string(c.low)), c.name) << c.low;
}

TEST_F(Names, MissingAppOffersNearAppsAndItsAnswerTeaches) {
  packages = {"com.instagram.android"};
  EXPECT_EQ(_phone_app_missing("insta"),
            "'insta' is not on your phone, sir. Did you mean one of these? 1) Instagram   -- say the number.");
  agent::ChoicePending p = agent::choices()->pending();
  EXPECT_EQ(p.kind, "phoneapp");
  EXPECT_EQ(p.data, (json::array({json::array({"Instagram", "open", "insta"})})));
  // Nothing to offer: the earlier offer stays open.
  EXPECT_EQ(_phone_app_missing("zzzz"), "'zzzz' is not installed on your phone, sir.");
  EXPECT_EQ(agent::choices()->pending().kind, "phoneapp");
  packages = {"com.whatsapp"};
  EXPECT_NE(_phone_app_missing("").find("'that app' is not on your phone, sir."), std::string::npos);
}

TEST_F(Names, CloseOffersTheFrontAppFirst) {
  packages = {"com.google.android.youtube", "org.telegram.messenger"};
  target = "ABC";
  phones::set_front_app([](const std::string&) { return std::string("com.google.android.youtube"); });
  EXPECT_EQ(_phone_app_missing("qqqqq", "close"),
            "'qqqqq' is not on your phone, sir. Did you mean one of these? 1) YouTube (in front)   -- say the number.");
  EXPECT_EQ(_phone_app_missing("youtub", "close"),
            "'youtub' is not on your phone, sir. Did you mean one of these? 1) YouTube (in front)   -- say the number.");
  EXPECT_EQ(_phone_app_missing("youtub", "open"),
            "'youtub' is not on your phone, sir. Did you mean one of these? 1) YouTube   -- say the number.");
  phones::set_front_app(nullptr);
}

TEST_F(Names, FrontAppLabel) {
  int asked = 0;
  std::string front = "com.whatsapp";
  phones::set_front_app([&](const std::string&) {
    ++asked;
    return front;
  });
  target = "ABC";
  EXPECT_EQ(_front_app_label(), "WhatsApp");
  for (const char* home : {"com.sec.android.app.launcher", "com.android.systemui", "android", ""}) {
    front = home;
    EXPECT_EQ(_front_app_label(), "") << home;
  }
  target = json::array({"ABC", "DEF"});
  asked = 0;
  EXPECT_EQ(_front_app_label(), "");
  EXPECT_EQ(asked, 0);
  phones::set_front_app(nullptr);
}

TEST_F(Names, LearnedNamesFile) {
  _learn_app("ok", "Instagram");
  _learn_app("WhatsApp", "WhatsApp");
  _learn_app("व्हाट्सएप", "WhatsApp");
  EXPECT_FALSE(std::filesystem::exists(learned_file()));
  _learn_app("whats app", "WhatsApp");
  _learn_app("insta gram", "Instagram");
  _learn_app("whats app", "WhatsApp Business");
  std::ifstream f(learned_file());
  std::string body((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(body, "{\n \"whats app\": \"WhatsApp Business\",\n \"insta gram\": \"Instagram\"\n}");
  // Deleted while running: the table in memory is written back whole.
  std::filesystem::remove(learned_file());
  _learn_app("you tube", "YouTube");
  _reset_learned();
  EXPECT_EQ(_learned_apps().size(), 3u);
}

TEST_F(Names, AFileThatIsNoTableIsKeptAside) {
  { std::ofstream(learned_file()) << "[1, 2]"; }
  EXPECT_TRUE(_learned_apps().empty());
  _learn_app("insta gram", "Instagram");
  EXPECT_EQ(_learned_apps(), (json{{"insta gram", "Instagram"}}));
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::exists(learned_file().string() + ".bad", ec));
  std::filesystem::remove(learned_file().string() + ".bad", ec);
}

TEST(PhonesNamed, ModelBeatsDigitsBeatsMaker) {
  json rows = json::array({json{{"id", "A1"}, {"model", "Pixel 7"}, {"brand", "Google"}},
                           json{{"id", "B2"}, {"model", "CPH2467"}, {"brand", "OPPO"}},
                           json{{"id", "10.0.0.5:2467"}, {"model", "SM-A515F"}, {"brand", "samsung"}},
                           json{{"id", "D4"}, {"brand", "OPPO"}}});
  auto ids = [&](const std::string& name) {
    std::vector<std::string> out;
    for (const auto& r : _phones_named(name, rows)) out.push_back(r["id"]);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids("pixel 7 wala"), V{"A1"});
  EXPECT_EQ(ids("is 2467 wale phone ke saath connect kar"), (V{"B2", "10.0.0.5:2467"}));
  EXPECT_EQ(ids("oppo wala phone"), (V{"B2", "D4"}));
  EXPECT_EQ(ids("oppo cph2467"), V{"B2"});            // the model named outranks the maker
  EXPECT_EQ(ids("sm-a515f"), V{"10.0.0.5:2467"});     // a stored hyphen never matches; its digits do
  EXPECT_EQ(ids("iphone"), V{});                      // "phone" inside a word stays
  EXPECT_EQ(ids("sirf phone par"), V{});
  EXPECT_EQ(ids("24 wala"), V{});                     // under three digits
}

}  // namespace
}  // namespace phone_apps
