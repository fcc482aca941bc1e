/*
 * Checks what each type of device is sent and which replies count as failures. Most tests call
 * _do() with a small JSON device, through failure() when the error text matters, and replace one
 * outside link: a hook or local sockets for UDP, a scripted server for HTTP, a recording object
 * for Tuya. Hooks, port and broadcast address are globals that must be set before the call that
 * uses them. Once UDP_FN is set the wire is bypassed, so the discovery test uses its sockets first
 * and the hook afterwards.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/testing/home_fixture.h"
#include "platform/udp.h"
#include "tests/fakes/fake_udp.h"
#include "tests/fakes/script_http.h"

namespace {

using smarthome::Rgb;

class Control : public smarthome::testing::HomeTest {
 protected:
  // The payload a WiZ action sends, through the hook.
  json wiz_sent(const std::string& action, std::optional<int> pct, std::optional<Rgb> rgb) {
    // Starts as null, so a hook that was never called shows up as a mismatch in the test. The hook
    // refers to this local and is valid only until the helper returns; each use installs a new
    // one.
    json sent;
    smarthome::UDP_FN = [&](const std::string& ip, const json& payload) {
      EXPECT_EQ(ip, "10.0.0.7");
      sent = payload;
      return json{{"method", "setPilot"}, {"result", {{"success", true}}}};
    };
    smarthome::_do(bulb, action, pct, rgb);
    return sent;
  }
  // Only DeviceError is turned into text; another exception type would fail the test. The marker
  // for success keeps it apart from an error with an empty message.
  std::string failure(const json& dev, const std::string& action) {
    try {
      smarthome::_do(dev, action);
    } catch (const smarthome::DeviceError& e) {
      return e.what();
    }
    return "<no failure>";
  }
  json bulb{{"name", "desk bulb"}, {"type", "wiz"}, {"ip", "10.0.0.7"}, {"kind", "light"}};
};

TEST_F(Control, WizPayloadsClampDimmingAndSendColourOnlyWhenSwitchingOn) {
  const json state_on = {{"state", true}};
  // The rows cover both ends of the clamp, 5 to 10 and 250 to 100. "Off" drops percent and colour,
  // and "open" on a light is the same as on.
  struct Case {
    const char* action;
    std::optional<int> pct;
    std::optional<Rgb> rgb;
    json params;
  } cases[] = {
      {"dim", 5, std::nullopt, {{"state", true}, {"dimming", 10}}},
      {"on", 250, std::nullopt, {{"state", true}, {"dimming", 100}}},
      {"on", std::nullopt, std::nullopt, state_on},
      {"off", 40, Rgb{255, 0, 0}, {{"state", false}}},
      {"close", std::nullopt, std::nullopt, {{"state", false}}},
      {"on", std::nullopt, Rgb{0, 70, 255}, {{"state", true}, {"r", 0}, {"g", 70}, {"b", 255}}},
      {"open", 50, Rgb{1, 2, 3}, {{"state", true}, {"dimming", 50}, {"r", 1}, {"g", 2}, {"b", 3}}},
  };
  for (const Case& c : cases) {
    json sent = wiz_sent(c.action, c.pct, c.rgb);
    EXPECT_EQ(sent, (json{{"method", "setPilot"}, {"params", c.params}})) << c.action;
    EXPECT_EQ(sent["params"].dump(), c.params.dump()) << "member order";
  }
}

TEST_F(Control, WizRepliesWithATrueErrorOrWithoutAnObjectFail) {
  // An empty reason stands for success. The rows with error "" and false must pass, an error
  // object is told in Python style, and a text of 100 characters is cut to 80.
  const std::pair<json, std::string> cases[] = {
      {json{{"method", "setPilot"}, {"result", {{"success", true}}}}, ""},
      {json::object(), "the bulb sent an empty reply"},
      {json::array({1, 2}), "the bulb's reply is not an object"},
      {json("ok"), "the bulb's reply is not an object"},
      {json(nullptr), "the bulb's reply is not an object"},
      {json{{"result", {{"success", true}}}, {"error", ""}}, ""},
      {json{{"result", {{"success", true}}}, {"error", false}}, ""},
      {json{{"error", "busy"}}, "busy"},
      {json{{"error", {{"code", -32600}, {"message", "Invalid Request"}}}}, "{'code': -32600, 'message': 'Invalid Request'}"},
      {json{{"error", std::string(100, 'x')}}, std::string(80, 'x')},
  };
  for (const auto& [reply, reason] : cases) {
    smarthome::UDP_FN = [&](const std::string&, const json&) { return reply; };
    EXPECT_EQ(reason.empty() ? "<no failure>" : reason, failure(bulb, "on")) << reply.dump();
  }
  // Neither device gets as far as the hook: the missing address is noticed before sending, and the
  // unknown type matches no branch.
  EXPECT_EQ(failure(json{{"name", "b"}, {"type", "wiz"}}, "on"), "the device has no ip");
  EXPECT_EQ(failure(json{{"name", "b"}, {"type", "zigbee"}}, "on"), "unknown device type");
}

TEST_F(Control, WizOverTheWire) {
  fakes::FakeUdp fake;
  smarthome::WIZ_PORT = fake.port();
  json dev = bulb;
  // Must equal the address the fake replies from, or _udp() would pass the reply over and time
  // out.
  dev["ip"] = "127.0.0.1";
  fake.reply_with(R"({"method":"setPilot","env":"pro","result":{"success":true}})");
  smarthome::Given given = smarthome::_do(dev, "on", 40, Rgb{255, 0, 0});
  EXPECT_EQ(given.pct, 40);
  EXPECT_EQ(given.rgb, (Rgb{255, 0, 0}));
  ASSERT_EQ(fake.received().size(), 1u);
  // Pins the exact text on the wire, including the space after each colon and comma and the order
  // of the members.
  EXPECT_EQ(fake.received()[0],
            R"({"method": "setPilot", "params": {"state": true, "dimming": 40, "r": 255, "g": 0, "b": 0}})");

  fake.reply_with("");  // an empty datagram: nothing says the bulb took it
  EXPECT_EQ(failure(dev, "on"), "the bulb sent an empty reply");

  // The remaining cases use "off", so failures are seen on that side of the switch too.
  fake.reply_with(R"({"error": {"code": -32600}})");
  EXPECT_EQ(failure(dev, "off"), "{'code': -32600}");
  fake.reply_with("not json");
  EXPECT_EQ(failure(dev, "off"), "the bulb's reply is not JSON");
  // With no reply at all, the call waits out its 1.5 s limit.
  fake.reply_with(std::nullopt);
  EXPECT_EQ(failure(dev, "off"), "timed out");
}

TEST_F(Control, OnlyTheBulbsOwnAddressAnswersForIt) {
  // The bulb stays silent; another address on the network answers the sender.
  platform::UdpSocket silent, other;
  // Port 0 lets the system choose a free port. The first socket stands for the bulb, the second
  // for another host, told apart by loopback address.
  silent.bind("127.0.0.1", 0);
  other.bind("127.0.0.2", 0);
  smarthome::WIZ_PORT = silent.local_port();
  // The answer goes straight back to the sender's port, so it does arrive and is well formed; only
  // its source address is wrong. The 10 s limit lets the thread end even if nothing was sent.
  std::thread impostor([&] {
    if (auto d = silent.receive(10.0)) other.send_to(d->from_ip, d->from_port, R"({"result": {"success": true}})");
  });
  json dev = bulb;
  dev["ip"] = "127.0.0.1";
  std::string why = failure(dev, "on");
  // The thread uses the two local sockets, and a std::thread that is still joinable when destroyed
  // terminates the program, so it is joined before the check.
  impostor.join();
  EXPECT_EQ(why, "timed out");
}

TEST_F(Control, DiscoveryListsEachAnsweringBulbOnce) {
  fakes::FakeUdp fake;
  smarthome::WIZ_PORT = fake.port();
  // Aims the broadcast at the loopback address, where the fake listens.
  smarthome::WIZ_BROADCAST = "127.0.0.1";
  // The question goes out more than once within this second, yet the address may appear only once.
  EXPECT_EQ(smarthome::discover_wiz(1.0), (std::vector<std::string>{"127.0.0.1"}));
  ASSERT_GE(fake.received().size(), 2u);  // sent again after each quiet 0.4 s
  EXPECT_EQ(fake.received()[0], R"({"method": "getPilot", "params": {}})");

  // The hook form of discovery: an agreed word in place of the address, an empty payload, and an
  // array of addresses as the answer.
  smarthome::UDP_FN = [](const std::string& ip, const json& payload) {
    EXPECT_EQ(ip, "discover");
    EXPECT_EQ(payload, json::object());
    return json::array({"10.0.0.1", "10.0.0.2"});
  };
  EXPECT_EQ(smarthome::discover_wiz(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST_F(Control, RelaysCallTheirUrlWithTheirMethod) {
  fakes::ScriptedHttp srv;
  json relay{{"name", "gate"}, {"type", "webhook"}, {"on_url", srv.base() + "/open"}, {"off_url", ""},
             {"method", "POST"}, {"kind", "lock"}};
  // Queues the answer for a coming request. The "close" below fails for want of an address before
  // anything is sent, so it uses up none.
  srv.push(fakes::Reply::text(200, "ok"));
  smarthome::Given given = smarthome::_do(relay, "open", 40, Rgb{255, 0, 0});
  EXPECT_FALSE(given.pct || given.rgb) << "a relay takes neither";
  EXPECT_EQ(failure(relay, "close"), "no OFF/CLOSE URL is set");
  relay["off_url"] = srv.base() + "/close";
  // An empty method falls back to GET, which the second recorded request confirms.
  relay["method"] = "";
  srv.push(fakes::Reply::text(500, "boom"));
  // "Off" on a lock takes the closing address, the same as "close" would.
  EXPECT_EQ(failure(relay, "off"), "the relay answered 500");
  srv.push(fakes::Reply::text(302, ""));  // below 400 is success
  EXPECT_NO_THROW(smarthome::_do(relay, "off"));
  auto got = srv.requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].path, "/open");
  EXPECT_EQ(got[0].body, "");
  EXPECT_EQ(got[1].method, "GET");
  EXPECT_EQ(got[1].path, "/close");

  // Switching a lock on never calls its opening address.
  for (const char* action : {"on", "dim"}) EXPECT_EQ(failure(relay, action), "a door lock only opens after its own question");
  // The count has not moved, so the refused "on" and "dim" sent nothing.
  EXPECT_EQ(srv.requests().size(), 3u);
  relay["on_url"] = "";
  EXPECT_EQ(failure(relay, "open"), "no ON/OPEN URL is set");
  relay["off_url"] = "http://127.0.0.1:1/x";  // nothing listens there
  // The wording of a connection error comes from the HTTP layer, so the test asks only that there
  // is a failure.
  EXPECT_NE(failure(relay, "off"), "<no failure>");
}

// A Tuya library that records what it was asked.
struct FakeTuya : smarthome::TuyaDevice {
  // The log belongs to the test. _tuya() creates a device object for each command and destroys it
  // on return, so a record kept inside the object would be lost.
  FakeTuya(bool bulb, std::vector<std::string>& log) : bulb(bulb), log(log) {}
  // std::to_string() gives "3.400000", which is cut to "3.4".
  void set_version(double v) override { log.push_back("version " + std::to_string(v).substr(0, 3)); }
  bool has_brightness() const override { return bulb; }
  void set_brightness_percentage(int pct) override { log.push_back("brightness " + std::to_string(pct)); }
  bool has_colour() const override { return bulb; }
  void set_colour(const std::array<int, 3>& rgb, std::optional<int> pct) override {
    log.push_back("colour " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) +
                  " at " + (pct ? std::to_string(*pct) : "its own"));
  }
  json turn_on() override {
    log.push_back("on");
    return true;
  }
  json turn_off() override {
    log.push_back("off");
    return true;
  }
  bool bulb;
  std::vector<std::string>& log;
};

TEST_F(Control, TuyaGoesThroughTheClientLibrary) {
  json plug{{"name", "plug"}, {"type", "tuya"}, {"ip", "10.0.0.4"}, {"dev_id", "bf01"}, {"local_key", "k"},
            {"version", "3.4"}, {"kind", "switch"}};
  // Has to run before the hook below is installed. rfind() with position 0 tests only how the
  // message begins, so the advice in brackets may change.
  EXPECT_EQ(failure(plug, "on").rfind("the Tuya helper is not installed (", 0), 0u);

  std::vector<std::string> log;
  smarthome::TUYA_LIB = [&](bool bulb, const std::string& id, const std::string& ip, const std::string& key) {
    log.push_back((bulb ? "bulb " : "outlet ") + id + " " + ip + " " + key);
    return std::make_unique<FakeTuya>(bulb, log);
  };
  // A device that is not a light is created as an outlet, which offers neither brightness nor
  // colour, so both requests are dropped.
  smarthome::Given plug_got = smarthome::_do(plug, "on", 40, Rgb{255, 0, 0});
  EXPECT_FALSE(plug_got.pct || plug_got.rgb) << "an outlet takes neither";
  json lamp = plug;
  lamp["kind"] = "light";
  // Without a stored version the log must show the default 3.3.
  lamp.erase("version");
  // Colour is not sent on the way off. Brightness is, as the number asked for, but Given does not
  // report it.
  smarthome::Given off = smarthome::_do(lamp, "off", 250, Rgb{255, 0, 0});
  EXPECT_FALSE(off.pct || off.rgb);
  smarthome::Given lit = smarthome::_do(lamp, "on", 40, Rgb{0, 70, 255});
  EXPECT_EQ(lit.pct, 40);
  EXPECT_EQ(lit.rgb, (Rgb{0, 70, 255}));
  // One log across three commands. Within each, the version comes first and the switching last,
  // with brightness before colour in between.
  EXPECT_EQ(log, (std::vector<std::string>{"outlet bf01 10.0.0.4 k", "version 3.4", "on", "bulb bf01 10.0.0.4 k",
                                           "version 3.3", "brightness 250", "off", "bulb bf01 10.0.0.4 k",
                                           "version 3.3", "brightness 40", "colour 0 70 255 at 40", "on"}));
}

TEST_F(Control, LabelsSayWhatWasDone) {
  json dev{{"name", "hall fan"}, {"kind", "switch"}};
  // The rows for "open", "close" and "off" show that percent and colour are left out there. The
  // 250 is repeated as given, since _label() does no clamping.
  const std::tuple<const char*, std::optional<int>, std::optional<Rgb>, const char*> cases[] = {
      {"open", std::nullopt, std::nullopt, "Opened the hall fan, sir."},
      {"close", 30, std::nullopt, "Locked the hall fan, sir."},
      {"off", 30, Rgb{1, 1, 1}, "Turned off the hall fan, sir."},
      {"dim", 30, std::nullopt, "Turned on the hall fan at 30 percent, sir."},
      {"on", std::nullopt, Rgb{255, 0, 0}, "Turned on the hall fan in colour, sir."},
      {"on", 250, Rgb{255, 0, 0}, "Turned on the hall fan at 250 percent in colour, sir."},
      {"on", std::nullopt, std::nullopt, "Turned on the hall fan, sir."},
  };
  for (const auto& [action, pct, rgb, said] : cases) EXPECT_EQ(smarthome::_label(action, dev, pct, rgb), said);
}

}  // namespace
