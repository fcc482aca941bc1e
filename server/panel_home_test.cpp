// The smart-home panel end to end: a relay on the scripted HTTP fake, a WiZ bulb on the loopback
// datagram fake, and the bulb search pointed at loopback through its seam.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "core/skills/smart_home/smarthome.h"
#include "server/testing/panels.h"
#include "tests/fakes/fake_udp.h"
#include "tests/fakes/script_http.h"

namespace {

class HomePanel : public server::testing::PanelTest {
 protected:
  void TearDown() override {
    smarthome::UDP_FN = nullptr;
    smarthome::WIZ_PORT = 38899;
    PanelTest::TearDown();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    json list = get("/api/home");
    for (const json& d : list["devices"]) out.push_back(d["name"]);
    return out;
  }
};

TEST_F(HomePanel, ARelayDoorLocksFromThePanelAndNeverOpens) {
  fakes::ScriptedHttp relay;
  json added = post("/api/home/add", json{{"name", "Main Door"}, {"type", "webhook"}, {"addr", relay.base() + "/on"},
                                          {"addr2", relay.base() + "/off"}}.dump());
  EXPECT_EQ(added["said"], "Added Main Door, sir.");
  EXPECT_EQ(added["devices"], json::array({{{"name", "Main Door"}, {"type", "webhook"}, {"kind", "lock"},
                                            {"addr", relay.base()}}}));

  relay.push(fakes::Reply::text(200, "ok"));
  EXPECT_EQ(post("/api/home/do", R"({"name":" main door ","action":"close"})"),
            (json{{"ok", true}, {"said", "Locked the Main Door, sir."}}));
  ASSERT_EQ(relay.count(), 1u);
  EXPECT_EQ(relay.requests()[0].path, "/off");
  // Opening waits for the spoken yes: "on" would open a lock as "open" does.
  for (const char* action : {"open", "OPEN", "on", " on", "dim", ""})
    EXPECT_EQ(post("/api/home/do", json{{"name", "Main Door"}, {"action", action}}.dump()),
              (json{{"ok", false}, {"said", "Say 'open the Main Door' to open it, sir -- I confirm doors first."}}))
        << action;
  EXPECT_EQ(relay.count(), 1u);
  EXPECT_EQ(post("/api/home/do", R"({"name":"back door","action":"open"})"),
            (json{{"ok", false}, {"said", "No such device, sir."}}));
}

TEST_F(HomePanel, ABulbSwitchesAndAnUnreachableOneSaysWhy) {
  fakes::FakeUdp bulb;
  smarthome::WIZ_PORT = bulb.port();
  EXPECT_EQ(post("/api/home/add", R"({"name":"hall  bulb","type":"wiz","addr":"127.0.0.1"})")["devices"][0]["kind"], "light");
  bulb.reply_with(R"({"result":{"success":true}})");
  EXPECT_EQ(post("/api/home/do", R"({"name":"Hall Bulb","action":"on"})"),
            (json{{"ok", true}, {"said", "Turned on the hall bulb, sir."}}));
  EXPECT_EQ(post("/api/home/do", R"({"name":"hall bulb","action":"close"})"),
            (json{{"ok", true}, {"said", "Locked the hall bulb, sir."}}));
  ASSERT_TRUE(bulb.wait_for(2, 5));
  EXPECT_NE(bulb.received()[0].find(R"("state": true)"), std::string::npos) << bulb.received()[0];
  EXPECT_NE(bulb.received()[1].find(R"("state": false)"), std::string::npos) << bulb.received()[1];
  bulb.reply_with(R"({"error":{"code":-32600,"message":"bad"}})");
  json r = post("/api/home/do", R"({"name":"hall bulb","action":"off"})");
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["said"].get<std::string>().rfind("I could not reach the hall bulb, sir -- ", 0), 0u) << r.dump();
  EXPECT_FALSE(r.contains("devices"));

  EXPECT_EQ(post("/api/home/add", R"({"name":"x","type":"wiz","addr":"bulb.lan"})"),
            (json{{"ok", false}, {"said", "A WiZ bulb needs its IP address (like 192.168.0.50), sir."},
                  {"devices", get("/api/home")["devices"]}}));
  EXPECT_EQ(srv().post("/api/home/add", R"({"name":1})").status, 422);
}

TEST_F(HomePanel, TheSearchAddsOnlyNewBulbsUnderNamesNotInUse) {
  EXPECT_EQ(get("/api/home"), (json{{"devices", json::array()}}));
  post("/api/home/add", R"({"name":"Bulb 2","type":"wiz","addr":"10.0.0.5"})");
  smarthome::UDP_FN = [](const std::string& ip, const json&) {
    EXPECT_EQ(ip, "discover");
    return json::array({"10.0.0.5", "10.0.0.6"});
  };
  json found = post("/api/home/find", "{}");
  EXPECT_EQ(found["ok"], true);
  EXPECT_EQ(found["said"], "Found 2 WiZ bulb(s), sir.");
  EXPECT_EQ(found["added"], 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Bulb 2", "bulb 3"}));
  EXPECT_EQ(found["devices"][1]["addr"], "10.0.0.6");

  smarthome::UDP_FN = [](const std::string&, const json&) { return json::array(); };
  EXPECT_EQ(post("/api/home/find", ""), (json{{"ok", false}, {"said", "No WiZ bulbs answered on this WiFi, sir."},
                                              {"added", 0}, {"devices", get("/api/home")["devices"]}}));

  EXPECT_EQ(post("/api/home/remove", R"({"name":"BULB 3 "})")["said"], "Removed BULB 3 , sir.");
  json again = post("/api/home/remove", R"({"name":"bulb 3"})");
  EXPECT_EQ(again["ok"], false);
  EXPECT_EQ(again["said"], "No device named bulb 3, sir.");
  EXPECT_EQ(names(), std::vector<std::string>{"Bulb 2"});
}

}  // namespace
