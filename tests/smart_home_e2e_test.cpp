// Spoken smart-home commands typed into the real routes, answered by the router's smart-home rule
// and carried out on Tuya and WiZ devices faked on loopback, with the library the registration entry installs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/agent/frame.h"
#include "core/agent/router_face.h"
#include "core/agent/smart_home_face.h"
#include "core/agent/wiring.h"
#include "core/router/router.h"
#include "core/router/wire.h"
#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/tuya/device.h"
#include "core/skills/smart_home/wire.h"
#include "platform/fake/protect_fake.h"
#include "settings/paths.h"
#include "tests/fakes/fake_tuya.h"
#include "tests/fakes/fake_udp.h"
#include "tests/interop/tuya/peers.h"
#include "tests/testing/assistant.h"

namespace {

// Adds a device to the book, points the matching global port at a fake or a peer process, types a
// command, then compares the reply with the state the device itself holds. The ports, the HTTP
// function and the device store are shared by the whole process, so SetUp and TearDown reset them
// and a test talks to one Tuya device at a time. Fakes and book records share this key, except
// where a test wants a mismatch.
constexpr const char* KEY = "k3y0f7he4ake0ne1";

class SmartHomeEndToEnd : public testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-e2e-home-key-0000"});
    // These records are global, so a question left pending by an earlier test could otherwise
    // catch this test's first command.
    for (agent::Record* r : {&agent::_current, &agent::_pending_send, &agent::_pending_contact, &agent::_ask_dev,
                             &agent::_turn})
      r->reset();
    // Set before a test adds its first device, so that no record is stored under the platform's
    // real protection.
    platform::set_data_protection(std::make_shared<platform::FakeProtection>());
    std::error_code ec;
    // Starts each test with an empty book, which the lookups at index 0 count on. The error code
    // keeps a failed removal from throwing.
    std::filesystem::remove(smarthome::STORE(), ec);
    router::LISTS.clear();
    router::wire(registry_);
    smarthome::wire(registry_);
    unbind_at_stop({"smart_home"});
    srv();
  }
  void TearDown() override {
    // Stops the assistant first, so the globals below are not changed under a command still being
    // carried out.
    stop();
    smarthome::TUYA_LIB = nullptr;
    smarthome::HTTP_FN = nullptr;
    // Back to the ports real Tuya and WiZ devices listen on, since the tests overwrite both.
    tuya::PORT = 6668;
    smarthome::WIZ_PORT = 38899;
    platform::set_data_protection(nullptr);
  }

  // The plug in the device book, pointed at the fake.
  static void add_plug(const fakes::FakeTuya& fake, const std::string& key) {
    tuya::PORT = fake.port();
    // No version is given here, yet the book is expected to hold 3.3 afterwards. Adding also
    // succeeds with a wrong key, which shows up only when a command is sent.
    auto added = smarthome::add("bedroom plug", "tuya", "127.0.0.1", "",
                                json{{"dev_id", "bf0fake0device0id"}, {"local_key", key}});
    // A failed ASSERT leaves only this helper; the test that called it goes on, already marked as
    // failed.
    ASSERT_TRUE(added.first) << added.second;
  }
  // A Tuya device in the book at 127.0.0.1 (devices listen on one port: the peer's).
  static void add_tuya(const std::string& name, const std::string& kind, const std::string& version) {
    // Unlike add_plug, this states version and kind outright and leaves the port to the caller,
    // who must set tuya::PORT from the running peer.
    auto added = smarthome::add(name, "tuya", "127.0.0.1", "",
                                json{{"dev_id", PEER_ID}, {"local_key", KEY}, {"version", version}, {"kind", kind}});
    ASSERT_TRUE(added.first) << added.second;
  }
  // Given both to the peer process and to its record in the book, so the two agree on the device.
  static constexpr const char* PEER_ID = "bf0interop0device0";
  // The reply, and whether it came within the six seconds a turn may wait on a device.
  std::pair<std::string, bool> timed(const std::string& text) {
    auto start = std::chrono::steady_clock::now();
    // The reply must be complete before the clock is read again, or the time would not cover the
    // device's answer.
    std::string r = reply(text);
    return {r, std::chrono::steady_clock::now() - start < std::chrono::seconds(6)};
  }

 private:
  wiring::Registry registry_;
  seams::Scoped<seams::SmartHome> smart_home_face{seams::smart_home};
  seams::Scoped<seams::Router> router_face{seams::router};
};

TEST_F(SmartHomeEndToEnd, ATuyaPlugSwitchesOnAndOffFromSpokenCommands) {
  fakes::FakeTuya plug("3.3", KEY, {{"1", false}});
  add_plug(plug, KEY);
  EXPECT_EQ(smarthome::devices().at(0)["version"], "3.3");
  EXPECT_EQ(reply("bedroom plug on karo"), "Turned on the bedroom plug, sir.");
  // The fake's own data point is checked beside the reply, so a reply that claims a switch that
  // never happened fails.
  EXPECT_EQ(plug.dps()["1"], true);
  EXPECT_EQ(reply("bedroom plug band karo"), "Turned off the bedroom plug, sir.");
  EXPECT_EQ(plug.dps()["1"], false);
  EXPECT_EQ(gem.count(), 0u);
}

TEST_F(SmartHomeEndToEnd, ATuyaBulbOfProtocol34TakesItsBrightnessBeforeSwitchingOn) {
  fakes::FakeTuya bulb("3.4", KEY, {{"20", false}, {"21", "white"}, {"22", 10}});
  tuya::PORT = bulb.port();
  ASSERT_TRUE(smarthome::add("bedroom light", "tuya", "127.0.0.1", "",
                             json{{"dev_id", "bf0fake0device0id"}, {"local_key", KEY}, {"version", "3.4"}})
                  .first);
  EXPECT_EQ(reply("bedroom light 40 percent"), "Turned on the bedroom light at 40 percent, sir.");
  // 40 percent becomes 400 in data point 22, ten steps to the percent, and the mode in 21 stays
  // white.
  EXPECT_EQ(bulb.dps(), (json{{"20", true}, {"21", "white"}, {"22", 400}}));
}

TEST_F(SmartHomeEndToEnd, AWrongKeyOrASilentPlugIsToldInTimeAndTheNextCommandIsAnswered) {
  fakes::FakeTuya plug("3.3", KEY, {{"1", false}});
  // Sixteen characters like the real key, so it differs in value and not in length.
  add_plug(plug, "ffffffffffffffff");
  EXPECT_EQ(timed("bedroom plug on karo"),
            std::make_pair(std::string("I could not reach bedroom plug (the local key does not match), sir."), true));
  EXPECT_EQ(plug.dps()["1"], false);

  add_plug(plug, KEY);  // the same name replaces the record
  plug.answer(fakes::FakeTuya::Answer::silent);
  EXPECT_EQ(timed("bedroom plug on karo"), std::make_pair(std::string("I could not reach bedroom plug (timed out), sir."), true));
  plug.answer(fakes::FakeTuya::Answer::normal);
  EXPECT_EQ(reply("bedroom plug band karo"), "Turned off the bedroom plug, sir.");
}

TEST_F(SmartHomeEndToEnd, ATuyaOutletOnAnIndependentDeviceSwitchesFromSpokenCommands) {
  // Has to stand in the test body itself: the skip and the assertion inside it return from the
  // function they are in.
  VTX_NEED_TUYA_PEERS();
  // The emulator at 3.1; a device on tuyapi's codec at 3.5, as current plugs ship.
  for (std::string v : {"3.1", "3.5"}) {
    SCOPED_TRACE(v);
    // Built anew on each pass; its destructor ends the node process before the next version
    // starts.
    interop::TuyaPeer plug(v, KEY, PEER_ID, json{{"1", false}});
    tuya::PORT = plug.port();
    add_tuya("bedroom plug", "switch", v);
    // On the second pass the record of the same name has been replaced, so index 0 holds 3.5 and
    // not the 3.1 of the first.
    EXPECT_EQ(smarthome::devices().at(0)["version"], v);
    EXPECT_EQ(reply("bedroom plug on karo"), "Turned on the bedroom plug, sir.");
    // The peer reports changes from another process, so the test waits for a matching one. If none
    // comes, the last reported state is returned and the comparison fails.
    EXPECT_EQ(plug.state_when([](const json& s) { return s["1"] == true; })["1"], true);
    EXPECT_EQ(reply("bedroom plug band karo"), "Turned off the bedroom plug, sir.");
    EXPECT_EQ(plug.state_when([](const json& s) { return s["1"] == false; })["1"], false);
  }
}

TEST_F(SmartHomeEndToEnd, AColourAndABrightnessReachTuyaBulbsOfBothLayoutsAndARelayIsNotSaidToTakeThem) {
  VTX_NEED_TUYA_PEERS();
  const std::string said = "Turned on the desk lamp at 40 percent in colour, sir.";
  {
    // A newer bulb on tuyapi's codec: mode "colour" and the colour as hue, saturation, value.
    interop::TuyaPeer lamp("3.3", KEY, PEER_ID, json{{"20", false}, {"21", "white"}, {"22", 10}, {"24", "000003e803e8"}});
    tuya::PORT = lamp.port();
    add_tuya("desk lamp", "light", "3.3");
    EXPECT_EQ(reply("desk lamp 40 percent laal kar do"), said);
    // The wait looks only at the switch, so mode, brightness and colour must already be in place
    // when it turns on. In 24, hue is 0000, saturation 03e8 (1000) and value 0190 (400, the 40
    // percent).
    EXPECT_EQ(lamp.state_when([](const json& s) { return s["20"] == true; }),
              (json{{"20", true}, {"21", "colour"}, {"22", 400}, {"24", "000003e80190"}}));
  }
  {
    // An older one on the emulator: mode and the colour as red, green, blue with hue, saturation, value.
    interop::TuyaPeer lamp("3.1", KEY, PEER_ID, json{{"1", false}, {"2", "white"}, {"3", 25}, {"5", "ffffff0000ffff"}});
    tuya::PORT = lamp.port();
    add_tuya("desk lamp", "light", "3.1");
    EXPECT_EQ(reply("desk lamp 40 percent laal kar do"), said);
    // Here the scale ends at 255: 40 percent is 102, hex 66. So 5 reads red 66, green 00, blue 00,
    // then hue 0000, saturation ff and value 66.
    EXPECT_EQ(lamp.state_when([](const json& s) { return s["1"] == true; }),
              (json{{"1", true}, {"2", "colour"}, {"3", 102}, {"5", "6600000000ff66"}}));
  }
  std::vector<std::string> called;
  // Records the address and answers 200 without touching the network. It holds a reference to a
  // local list, so it must not be called once the test body has ended; TearDown clears it.
  smarthome::HTTP_FN = [&](const std::string& url, const std::string&) -> std::optional<long> {
    called.push_back(url);
    return 200;
  };
  ASSERT_TRUE(smarthome::add("desk lamp", "webhook", "http://127.0.0.1:9/lamp/on", "http://127.0.0.1:9/lamp/off").first);
  // A webhook can only switch, so the reply leaves out the percentage and the colour that were
  // asked for.
  EXPECT_EQ(reply("desk lamp 40 percent laal kar do"), "Turned on the desk lamp, sir.");
  EXPECT_EQ(called, std::vector<std::string>{"http://127.0.0.1:9/lamp/on"});
}

TEST_F(SmartHomeEndToEnd, AnAnswerWithoutReturnCodeIsASwitchAndADeviceThatAcknowledgedTwiceAndWentIsNot) {
  fakes::FakeTuya plug("3.3", KEY, {{"1", false}});
  add_plug(plug, KEY);
  plug.answer(fakes::FakeTuya::Answer::no_retcode);
  EXPECT_EQ(reply("bedroom plug on karo"), "Turned on the bedroom plug, sir.");
  EXPECT_EQ(plug.dps()["1"], true);

  plug.answer(fakes::FakeTuya::Answer::ack_twice);
  // The first command in this mode is still confirmed; it is the next one that finds the
  // connection gone.
  EXPECT_EQ(reply("bedroom plug band karo"), "Turned off the bedroom plug, sir.");
  auto [said, in_time] = timed("bedroom plug on karo");
  // The end of the connection may show up as a close or as a reset, so either wording passes.
  EXPECT_THAT(said, ::testing::MatchesRegex(R"(I could not reach bedroom plug \(the device (closed|reset) the connection\), sir\.)"));
  EXPECT_TRUE(in_time);
  EXPECT_EQ(plug.dps()["1"], false);
}

TEST_F(SmartHomeEndToEnd, AWizBulbIsOnOnlyWhenItsReplyIsAnObjectWithoutAnError) {
  fakes::FakeUdp bulb;
  smarthome::WIZ_PORT = bulb.port();
  ASSERT_TRUE(smarthome::add("desk bulb", "wiz", "127.0.0.1").first);
  bulb.reply_with(R"({"method":"setPilot","env":"pro","result":{"success":true}})");
  EXPECT_EQ(reply("desk bulb on karo"), "Turned on the desk bulb, sir.");
  // Each reply is paired with the reason the user is told. In the second, the error outweighs the
  // success beside it and is quoted with single quotes.
  const std::pair<const char*, const char*> failures[] = {
      // Dropping the bad bytes would leave an empty error, which reads as none.
      {"{\"result\":\"\xff\xfe\xfd\",\"error\":\"\xc0\xaf\"}", "the bulb's reply is not valid UTF-8"},
      {R"({"result":{"success":true},"error":{"code":-32601}})", "{'code': -32601}"},
      {R"(["ok"])", "the bulb's reply is not an object"},
      {R"({"result":)", "the bulb's reply is not JSON"},
  };
  for (auto [bytes, why] : failures) {
    bulb.reply_with(std::string(bytes));
    EXPECT_EQ(reply("desk bulb on karo"), "I could not reach desk bulb (" + std::string(why) + "), sir.") << bytes;
  }
}

}  // namespace
