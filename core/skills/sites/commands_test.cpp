#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/sites_face.h"
#include "core/agent/wiring.h"
#include "core/agent/server_face.h"
#include "core/agent/text_types.h"
#include "core/language/tables/words.h"
#include "core/pc/pc.h"
#include "core/skills/sites/site_commands.h"
#include "core/skills/sites/wire.h"
#include "core/skills/sites/testing/sites_fixture.h"

namespace {

using site_builder::testing::SitesTest;
using Kind = std::optional<std::pair<std::string, std::string>>;

class SiteCommands : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    agent::_current.set("question", false);
    site_builder::NOW_FN = [this] { return now; };
  }
  void TearDown() override {
    agent::_current.set("question", false);
    pc::OPEN_IN_CHROME_FN = nullptr;
    SitesTest::TearDown();
  }
  // A site built `ago` seconds before now.
  void built(double ago) { site_builder::_set_last({"shop", now - ago}); }
  double now = 100000.0;
};

TEST_F(SiteCommands, BuildAskOrEdit) {
  auto build = [](const char* t) { return Kind{{"build", t}}; };
  const Kind ask{{"ask", ""}};
  const std::pair<const char*, Kind> cases[] = {
      {"meri phone shop ki website bana", build("meri phone shop ki website bana")},
      {"meri dukaan ki website bana", build("meri dukaan ki website bana")},
      {"  ek todo app bana ", build("ek todo app bana")},
      {"can you make a website", ask},
      {"kya tum website bana sakti ho", ask},
      {"Can you build me a portfolio site?", ask},
      {"website bana do", ask},
      {"make a website", ask},
      {"design a web app", ask},
      {"website mein phone number jod do", std::nullopt},
      {"website mein contact form bana do", build("website mein contact form bana do")},
      {"ek calculator app bana ke khol do", std::nullopt},
      {"what is the weather", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(site_builder::_site_command(std::string(t)), want) << t;

  built(1799);
  EXPECT_EQ(site_builder::_site_command(std::string("website mein phone number jod do")),
            (Kind{{"edit", "website mein phone number jod do"}}));
  EXPECT_EQ(site_builder::_site_command(std::string("website mein contact form bana do")),
            (Kind{{"edit", "website mein contact form bana do"}}));
  built(1800);
  EXPECT_EQ(site_builder::_site_command(std::string("website mein phone number jod do")), std::nullopt);

  agent::_current.set("question", true);
  EXPECT_EQ(site_builder::_site_command(std::string("meri dukaan ki website bana")), std::nullopt);
  EXPECT_EQ(site_builder::_site_command(std::string("kya tum website bana sakti ho")), ask);
}

TEST_F(SiteCommands, SubjectIsWhatTheGenericWordsLeave) {
  EXPECT_EQ(site_builder::_site_subject(std::string("meri phone shop ki website bana")), "phone shop ki");
  EXPECT_EQ(site_builder::_site_subject(std::string("ek todo app bana!")), "todo");
  EXPECT_EQ(site_builder::_site_subject(std::nullopt), "");
}

TEST_F(SiteCommands, ToolsBuildChangeAndOpen) {
  std::vector<std::string> opened;
  pc::OPEN_IN_CHROME_FN = [&](const agent::Text& url) {
    opened.push_back(url);
    return true;
  };
  site_builder::LLM_FN = [](const std::string&) { return std::string("<html><title>Todo Pal</title>" + std::string(50, 'x') + "</html>"); };

  agent::_current.set("tool_ran", false);
  EXPECT_EQ(site_builder::build_website("", " "), agent::SITE_ASK);
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(site_builder::build_website("", "Shop"), "What should the website be about, sir?");

  base::testing::ScopedEnv shown("VANTORIX_TEST", std::nullopt);
  EXPECT_EQ(site_builder::build_website("ek todo app bana"),
            "Done, sir -- I made the web app 'Todo Pal' and opened it. To install it as an app, use the install icon "
            "in Chrome's address bar.");
  // The links name the server's static listener: its port, and its LAN address for the phone.
  seams::Scoped<seams::Server> listener(seams::server);
  listener->listener_address = [] { return seams::ListenerAddress{8123, "192.168.1.9"}; };
  EXPECT_EQ(site_builder::update_website("make it blue"), "Done, sir -- I updated 'Todo Pal' and opened it again.");
  EXPECT_EQ(site_builder::build_website("ek todo app bana", "Tea Shop"),
            "Done, sir -- I made the web app 'Todo Pal' and opened it. To install it as an app, use the install icon "
            "in Chrome's address bar. On your phone (same WiFi): http://192.168.1.9:8123/sites/tea-shop/");
  listener->listener_address = seams::server_stand_ins().listener_address;
  EXPECT_EQ(opened, (std::vector<std::string>{"http://localhost:8000/sites/todo-pal/", "http://localhost:8123/sites/todo-pal/",
                                              "http://localhost:8123/sites/tea-shop/"}));

  base::testing::ScopedEnv hidden("VANTORIX_TEST", "1");
  site_builder::LLM_FN = [](const std::string&) { return std::string("no page"); };
  EXPECT_EQ(site_builder::update_website("again"), "The AI did not give me a good updated page, sir -- I kept the old one.");
  EXPECT_EQ(opened.size(), 3u);
}

// In phone mode the LAN link goes to the selected phone and the reply says it opened there; a
// site that opened nowhere is said so.
TEST_F(SiteCommands, TheToolsOpenTheLanLinkOnThePhone) {
  wiring::Registry r;
  seams::Scoped<seams::Sites> sites_face(seams::sites);
  site_builder::wire(r);
  seams::Scoped<seams::AppControl> app(seams::app_control);
  std::vector<std::string> on_phone, on_pc;
  seams::UrlOpened phone_says{true, true, "Opened on your phone: Todo Pal"};
  app->open_url = [&](const std::string& url, const std::string& label) {
    on_phone.push_back(url + " " + label);
    return phone_says;
  };
  bool chrome_starts = true;
  pc::OPEN_IN_CHROME_FN = [&](const agent::Text& url) {
    on_pc.push_back(url);
    return chrome_starts;
  };
  std::string dev = "phone";
  agent::TARGET_DEV_FN = [&] { return dev; };
  seams::Scoped<seams::Server> listener(seams::server);
  listener->listener_address = [] { return seams::ListenerAddress{8123, "192.168.1.9"}; };
  site_builder::LLM_FN = [](const std::string&) { return std::string("<html><title>Todo Pal</title>" + std::string(50, 'x') + "</html>"); };
  base::testing::ScopedEnv shown("VANTORIX_TEST", std::nullopt);
  auto call = [](const char* tool, const json& args) { return agent::TOOLS.call(tool, args); };

  EXPECT_EQ(call("build_website", {{"request", "ek todo app bana"}}),
            "Done, sir -- I made the web app 'Todo Pal' and opened it on your phone. To install it as an app, use the "
            "install icon in Chrome's address bar. On your phone (same WiFi): http://192.168.1.9:8123/sites/todo-pal/");
  EXPECT_EQ(call("update_website", {{"change", "make it blue"}}), "Done, sir -- I updated 'Todo Pal' and opened it again on your phone.");
  EXPECT_EQ(on_phone, (std::vector<std::string>{"http://192.168.1.9:8123/sites/todo-pal/ Todo Pal",
                                                "http://192.168.1.9:8123/sites/todo-pal/ Todo Pal"}));
  EXPECT_TRUE(on_pc.empty());

  phone_says = {false, true, "I could not open Todo Pal on your phone, sir -- the phone did not answer in time."};
  EXPECT_EQ(call("update_website", {{"change", "make it red"}}),
            "Done, sir -- I updated 'Todo Pal'. I could not open Todo Pal on your phone, sir -- the phone did not answer "
            "in time.");

  // Without a LAN link the PC opens it, and says so in phone mode; in PC mode nothing is added.
  listener->listener_address = [] { return seams::ListenerAddress{8123, ""}; };
  EXPECT_EQ(call("update_website", {{"change", "make it green"}}), "Done, sir -- I updated 'Todo Pal' and opened it again on the PC.");
  dev = "pc";
  chrome_starts = false;
  EXPECT_EQ(call("build_website", {{"request", "ek todo app bana"}}),
            "Done, sir -- I made the web app 'Todo Pal'. I could not open it, sir -- no browser window could be started "
            "on this PC.");
  EXPECT_EQ(on_pc.size(), 2u);
  EXPECT_EQ(on_phone.size(), 3u);

  agent::TARGET_DEV_FN = nullptr;
  for (const std::string& name : r.bound_tools()) agent::TOOLS.unbind(name);
}

}  // namespace
