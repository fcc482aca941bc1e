#include <gtest/gtest.h>

#include "core/skills/app_control/app_control.h"
#include "core/skills/app_control/testing/bench.h"

namespace app_control {
namespace {

using testing::Bench;
using Lines = testing::Lines;

TEST_F(Bench, SiteKeysOfSpokenNames) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"Insta", "insta"},
      {"telegram", "telegram"},
      {"git hub", "git hub"},
      {"x", "x"},
      {" You  Tube ", "youtube"},
      {"hotstaar", "hotstar"},
      {"myntra", "myntra"},
      {"maps.google", "maps.google"},
      {"  Example.COM ", "example.com"},
      {"a.b", "a.b"},
      {"whats app", ""},
      {"WhatsApp", ""},
      {"Google Chrome", ""},
      {"chrome", ""},  // a web search template, but never a site
      {"play store", ""},
      {"abc", ""},
      {"   ", ""},
      {std::nullopt, ""},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(_site_key(name), want) << name.value_or("<none>");
}

TEST_F(Bench, PhoneAddressesOfSiteNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"myntra", "https://www.myntra.com"},      {"telegram", "https://web.telegram.org"},
      {"hotstar", "https://www.hotstar.com"},    {"spotify", "https://open.spotify.com"},
      {" Shop.Example.in ", "https://shop.example.in"}, {"whatsapp", ""},
      {"", ""},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(_phone_site_for(name), want) << name;
}

TEST_F(Bench, OpenWebsiteBuildsTheAddressAndNamesIt) {
  touch(home->path() / "chrome");
  struct Case {
    std::string site, url, label;
  };
  const Case cases[] = {
      {"YouTube ", "https://www.youtube.com", "youtube"},
      {"new shoes", "https://www.google.com/search?q=new+shoes", ""},
      {"a+b & c", "https://www.google.com/search?q=a+b+&+c", ""},
      {"Example.com/Page", "https://Example.com/Page", ""},
      {"http://a.example/x", "http://a.example/x", ""},
      {"whatsapp web", "https://www.google.com/search?q=whatsapp+web", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_website(c.site), "Opened in Chrome: " + (c.label.empty() ? c.url : c.label)) << c.site;
    ASSERT_FALSE(progs->started().empty());
    EXPECT_EQ(progs->started().back().back(), c.url) << c.site;
  }
}

TEST_F(Bench, OpenWebsiteWithoutChromeUsesTheDefaultBrowser) {
  EXPECT_EQ(open_website("amazon"), "Opened in the browser: amazon");
  EXPECT_EQ(progs->calls(), Lines{"open https://www.amazon.in"});
  EXPECT_EQ(agent::_last_site.get_str("name"), "amazon");
  EXPECT_EQ(open_website("google"), "Opened in the browser: google");
  EXPECT_EQ(agent::_last_site.get_str("name"), "amazon");  // google is no search site to remember
}

TEST_F(Bench, WhatsappPrefersTheDesktopAppOnThePc) {
  entry("whatsapp.desktop", "WhatsApp");
  pc::_startapps(true);
  pc::app_index(true);
  agent::_current.set("text", "whatsapp kholo");
  EXPECT_EQ(open_website("whatsapp"), "Opened Whatsapp.");  // as the opener names it
  EXPECT_EQ(progs->calls(), Lines{"app whatsapp.desktop"});
  // Named with a browser word: WhatsApp Web.
  agent::_current.set("text", "chrome mein whatsapp kholo");
  EXPECT_EQ(open_website("whatsapp"), "Opened in the browser: whatsapp");
  // Aimed at the phone: never the desktop app.
  dev = "phone";
  agent::_current.set("text", "whatsapp kholo");
  EXPECT_EQ(open_website("whatsapp"), "Opened in the browser: whatsapp");  // no phone chosen: the PC
}

TEST_F(Bench, WhatsappWebWhenTheDesktopAppIsMissing) {
  agent::_current.set("text", "whatsapp kholo");
  EXPECT_EQ(open_website("whatsapp"), "Opened in the browser: whatsapp");
  EXPECT_EQ(progs->calls(), Lines{"open https://web.whatsapp.com"});
  EXPECT_EQ(open_website("wa"), "Opened in the browser: https://www.google.com/search?q=wa");
}

TEST_F(Bench, OpenUrlOnTheChosenPhone) {
  phones_on({{"S1", "Samsung", "SM-A515F"}, {"S2", "OnePlus", "CPH2467"}});
  dev = "phone";
  agent::devices()->select("phone", "S1");
  EXPECT_EQ(open_website("youtube"), "Opened on your phone: youtube");
  EXPECT_EQ(sent_to("S1"), Lines{"shell am start -a android.intent.action.VIEW -d 'https://www.youtube.com'"});
  EXPECT_TRUE(sent_to("S2").empty());
  EXPECT_TRUE(progs->calls().empty());

  adb.on({"-s", "S2", "shell", "am", "**"}, {"", "error: device unauthorized.", 1});
  agent::devices()->select("phone", "S2");
  EXPECT_EQ(open_website("amazon"),
            "I could not open amazon on your phone, sir -- the phone has not allowed USB debugging from this PC.");
  EXPECT_EQ(pc_search_web("flipkart deals"),
            "I could not open search on your phone, sir -- the phone has not allowed USB debugging from this PC.");
  EXPECT_TRUE(progs->calls().empty());  // a phone failure does not fall back to the PC
}

TEST_F(Bench, PcSearchWebQuotesTheQueryAndForgetsTheApp) {
  agent::_last_app.set("name", "youtube");
  EXPECT_EQ(pc_search_web("flipkart deals"), "Searched for: flipkart deals");
  EXPECT_EQ(progs->calls(), Lines{"open https://www.google.com/search?q=flipkart%20deals"});
  EXPECT_EQ(agent::_last_site.get_str("name"), "flipkart");
  EXPECT_TRUE(agent::_last_app.get("name").is_null());
}

TEST_F(Bench, PcListAppsCountsAtMostForty) {
  EXPECT_EQ(pc_list_apps(), "No app found.");
  EXPECT_EQ(pc_list_apps("zz"), "No app found for 'zz'.");
  for (int i = 10; i < 55; ++i) entry("tool" + std::to_string(i) + ".desktop", "Tool" + std::to_string(i));
  pc::_startapps(true);
  pc::app_index(true);
  std::string all = pc_list_apps();
  EXPECT_EQ(all.rfind("40 apps: Tool10, Tool11", 0), 0u) << all;
  EXPECT_EQ(pc_list_apps("tool5"), "5 apps: Tool50, Tool51, Tool52, Tool53, Tool54");
}

}  // namespace
}  // namespace app_control
