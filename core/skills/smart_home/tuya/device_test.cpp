// Plugs and bulbs of each protocol version against the fake device on loopback, driven the way
// device control drives the library: make, set the version, the brightness, switch.
#include "core/skills/smart_home/tuya/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/loopback.h"
#include "platform/tcp.h"
#include "tests/fakes/fake_tuya.h"
#include "tests/fakes/tcp_listener.h"

namespace {

using fakes::FakeTuya;
using Answer = FakeTuya::Answer;

// The plug code does not send "9", so a comparison with the whole object also shows that switching
// leaves other data points alone.
const json OUTLET = {{"1", false}, {"9", 0}};
// The two bulbs differ in what layout_for looks at: this one has "20", the older one has "1" and
// no "20".
const json NEW_BULB = {{"20", false}, {"21", "white"}, {"22", 10}};
const json OLD_BULB = {{"1", false}, {"2", "white"}, {"3", 25}};

class TuyaDevices : public ::testing::Test {
 protected:
  // PORT is a global that act changes, so it is put back for whatever test runs next.
  void TearDown() override { tuya::PORT = 6668; }

  // Makes a new device per call, so nothing is carried over: a bulb asks for its status again each
  // time. The version is set first because setting the brightness already opens the connection.
  static void act(int port, const std::string& key, bool bulb, const std::string& version, bool on,
                  std::optional<int> pct = std::nullopt, std::optional<std::array<int, 3>> rgb = std::nullopt) {
    tuya::PORT = port;
    auto d = tuya::library()(bulb, "bf0fake0device0id", "127.0.0.1", key);
    d->set_version(std::stod(version));
    if (pct && d->has_brightness()) d->set_brightness_percentage(*pct);
    if (rgb && d->has_colour()) d->set_colour(*rgb, pct);
    if (on) {
      d->turn_on();
    } else {
      d->turn_off();
    }
  }
  static void act(FakeTuya& fake, bool bulb, const std::string& version, bool on, std::optional<int> pct = std::nullopt,
                  std::optional<std::array<int, 3>> rgb = std::nullopt) {
    act(fake.port(), fake.key(), bulb, version, on, pct, rgb);
  }
  // The marker returned when nothing was thrown matches no expected reason, so a missing failure
  // shows up as a mismatch. Exceptions of other types pass through and fail the test.
  template <typename... A>
  static std::string failure(A&&... a) {
    try {
      act(std::forward<A>(a)...);
    } catch (const smarthome::DeviceError& e) {
      return e.what();
    }
    return "<no failure>";
  }

  static constexpr const char* KEY = "k3y0f7he4ake0ne1";
  // As long as KEY, so it passes the length check in connect and is caught by the checks on the
  // data instead.
  static constexpr const char* WRONG = "ffffffffffffffff";
  static inline const std::vector<std::string> VERSIONS = {"3.1", "3.3", "3.4", "3.5"};
};

TEST_F(TuyaDevices, EveryVersionSwitchesPlugsAndBulbs) {
  for (const std::string& v : VERSIONS) {
    SCOPED_TRACE(v);
    FakeTuya plug(v, KEY, OUTLET);
    act(plug, false, v, true);
    EXPECT_EQ(plug.dps(), (json{{"1", true}, {"9", 0}}));
    act(plug, false, v, false, 40);  // a plug has no brightness
    EXPECT_EQ(plug.dps(), OUTLET);

    FakeTuya bulb(v, KEY, NEW_BULB);
    act(bulb, true, v, true, 40);
    // 40 percent of 1000 is 400. Turning on touches "20" alone, so the mode stays white.
    EXPECT_EQ(bulb.dps(), (json{{"20", true}, {"21", "white"}, {"22", 400}}));
    act(bulb, true, v, false);
    EXPECT_EQ(bulb.dps()["20"], false);
    EXPECT_EQ(bulb.dps()["22"], 400);

    FakeTuya old(v, KEY, OLD_BULB);
    act(old, true, v, true, 40);
    // 40 percent of 255 is 102, above the older layout's floor of 25.
    EXPECT_EQ(old.dps(), (json{{"1", true}, {"2", "white"}, {"3", 102}}));
  }
}

TEST_F(TuyaDevices, BulbsOfBothLayoutsTakeAColourAtTheBrightnessAsked) {
  for (std::string v : {"3.3", "3.5"}) {
    SCOPED_TRACE(v);
    FakeTuya bulb(v, KEY, NEW_BULB);
    // The percentage arrives twice: act sets "22" to 400 first, then set_colour puts the same 400
    // into the last four digits as 0190.
    act(bulb, true, v, true, 40, std::array<int, 3>{255, 0, 0});
    // red: hue 0, saturation 1000, value 400 of 1000
    EXPECT_EQ(bulb.dps(), (json{{"20", true}, {"21", "colour"}, {"22", 400}, {"24", "000003e80190"}}));
    FakeTuya old(v, KEY, OLD_BULB);
    // Without a percentage the value comes from the colour's own highest part, 255, and "3" keeps
    // its 25. The hue is 60 * (4 - 70/255) = 223.5, rounded to 224, or e0.
    act(old, true, v, true, std::nullopt, std::array<int, 3>{0, 70, 255});
    // red, green, blue in hex, then hue 224, saturation and value of 255
    EXPECT_EQ(old.dps(), (json{{"1", true}, {"2", "colour"}, {"3", 25}, {"5", "0046ff00e0ffff"}}));
  }
  const auto fresh = tuya::BulbDevice::layout_for(NEW_BULB), old = tuya::BulbDevice::layout_for(OLD_BULB);
  // The rows cover a plain colour, a percentage on white, one above 100 and black. White at 5
  // percent is 50 of 1000 (0032) and 12.75 of 255, rounded to 13 (0d). 250 percent is cut to 100,
  // and black is lifted to the floors 10 and 1.
  const struct {
    std::array<int, 3> rgb;
    std::optional<int> pct;
    const char* fresh;
    const char* old;
  } cases[] = {
      {{0, 200, 60}, std::nullopt, "008a03e80310", "00c83c008affc8"},
      {{255, 255, 255}, 5, "000000000032", "0d0d0d0000000d"},
      {{150, 0, 255}, 250, "011303e803e8", "9600ff0113ffff"},
      {{0, 0, 0}, std::nullopt, "00000000000a", "01010100000001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tuya::BulbDevice::colour_value(fresh, c.rgb, c.pct), c.fresh) << c.rgb[0] << "," << c.rgb[1];
    EXPECT_EQ(tuya::BulbDevice::colour_value(old, c.rgb, c.pct), c.old) << c.rgb[0] << "," << c.rgb[1];
  }
}

// Each pair of hex digits within one of the other's, as two roundings of one colour differ.
::testing::AssertionResult SameColour(const std::string& got, const std::string& want) {
  // Lengths must agree first, since the loop reads both strings at positions taken from got.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got << " vs " << want;
  for (std::size_t i = 0; i < got.size(); i += 2)
    if (std::abs(std::stoi(got.substr(i, 2), nullptr, 16) - std::stoi(want.substr(i, 2), nullptr, 16)) > 1)
      return ::testing::AssertionFailure() << got << " vs " << want << " at digit " << i;
  return ::testing::AssertionSuccess();
}

TEST_F(TuyaDevices, TheOlderColourCarriesItsRedGreenBlueAtTheBrightnessSent) {
  // Computed by a widely used plugin on tuyapi.
  const auto old = tuya::BulbDevice::layout_for(OLD_BULB);
  // Red at 40 percent has value 102, so both the red part and the last pair are 66. In the third
  // row our green is 80 where the table has 7f, the kind of difference SameColour lets through.
  const struct {
    std::array<int, 3> rgb;
    std::optional<int> pct;
    const char* want;
  } cases[] = {
      {{255, 0, 0}, 40, "6600000000ff66"},
      {{64, 224, 208}, 70, "34b3a600aeb5b3"},
      {{255, 128, 0}, std::nullopt, "ff7f00001effff"},
      {{0, 0, 255}, 100, "0000ff00f0ffff"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameColour(tuya::BulbDevice::colour_value(old, c.rgb, c.pct), c.want)) << c.rgb[0] << "," << c.rgb[1];
}

// Relies on await comparing command and number together, and on opened treating a reply without a
// return code as accepted.
TEST_F(TuyaDevices, OnlyTheAnswerToOurRequestAnswersIt) {
  // Before each answer the device sends a late refusal under the last request's number and a push
  // of another state; neither is taken for the answer, nor is an answer without a return code
  // taken for a refusal.
  for (const std::string& v : VERSIONS) {
    SCOPED_TRACE(v);
    for (Answer a : {Answer::chatty, Answer::no_retcode}) {
      FakeTuya bulb(v, KEY, OLD_BULB);
      bulb.answer(a);
      // A bulb takes three exchanges here, the status, the brightness and the switch, so the stray
      // frames have three chances to be mistaken for an answer.
      act(bulb, true, v, true, 40);
      EXPECT_EQ(bulb.dps(), (json{{"1", true}, {"2", "white"}, {"3", 102}}));
      FakeTuya plug(v, KEY, OUTLET);
      plug.answer(a);
      act(plug, false, v, true);
      EXPECT_EQ(plug.dps()["1"], true);
    }
  }
}

TEST_F(TuyaDevices, ALeftoverAcknowledgementNeverAnswersTheNextCommand) {
  for (std::string v : {"3.1", "3.4"}) {
    SCOPED_TRACE(v);
    FakeTuya plug(v, KEY, OUTLET);
    plug.answer(Answer::ack_twice);
    tuya::PORT = plug.port();
    // One object for both calls, unlike act, so the second command meets what the first left on
    // the connection. Both use the same command, so the sequence number is what tells the leftover
    // acknowledgement from a real answer.
    tuya::OutletDevice d("bf0fake0device0id", "127.0.0.1", KEY);
    d.set_version(std::stod(v));
    d.turn_on();
    try {
      d.turn_off();
      ADD_FAILURE() << "switched off a device that had gone";
    } catch (const smarthome::DeviceError& e) {
      // Closed or reset: whichever the peer's close and our write made of it.
      EXPECT_THAT(e.what(), ::testing::MatchesRegex("the device (closed|reset) the connection"));
    }
    // Still on: the failure reported for turn_off matches what the device holds.
    EXPECT_EQ(plug.dps()["1"], true);
  }
}

TEST_F(TuyaDevices, OneConnectionCarriesTheWholeAction) {
  // 3.4 is used so that the key negotiation shows in the log. The status query appears once
  // although brightness and switch both need the layout, because the bulb object keeps it.
  FakeTuya bulb("3.4", KEY, NEW_BULB);
  act(bulb, true, "3.4", true, 40);
  // The status pushes the device sends after each change are passed over.
  EXPECT_EQ(bulb.log(), (std::vector<std::string>{"SESS_KEY_NEG_START", "SESS_KEY_NEG_FINISH", "DP_QUERY_NEW",
                                                  R"(CONTROL_NEW {"22":400})", R"(CONTROL_NEW {"20":true})"}));
  EXPECT_EQ(bulb.connections(), 1);
}

TEST_F(TuyaDevices, BrightnessMapsOntoEachRangeAndClamps) {
  const auto fresh = tuya::BulbDevice::layout_for(NEW_BULB), old = tuya::BulbDevice::layout_for(OLD_BULB);
  EXPECT_EQ(fresh.brightness, "22");
  EXPECT_EQ(old.brightness, "3");
  // A status without data points falls to the newer layout.
  EXPECT_EQ(tuya::BulbDevice::layout_for(json::object()).power, "20");
  // Percentage, then the value expected on the newer and the older range. 5 percent gives 50 on
  // the newer one, but 13 on the older, which its floor raises to 25; -5 and 250 are cut to 0 and
  // 100.
  const int cases[][3] = {{0, 10, 25}, {5, 50, 25}, {40, 400, 102}, {100, 1000, 255}, {250, 1000, 255}, {-5, 10, 25}};
  for (const auto& c : cases) {
    EXPECT_EQ(tuya::BulbDevice::brightness_value(fresh, c[0]), c[1]) << c[0];
    EXPECT_EQ(tuya::BulbDevice::brightness_value(old, c[0]), c[2]) << c[0];
  }
}

TEST_F(TuyaDevices, AnotherKeyIsToldAsSuch) {
  for (const std::string& v : VERSIONS) {
    SCOPED_TRACE(v);
    FakeTuya plug(v, KEY, OUTLET);
    EXPECT_EQ(failure(plug.port(), WRONG, false, v, true), "the local key does not match");
    FakeTuya bulb(v, KEY, NEW_BULB);
    EXPECT_EQ(failure(bulb.port(), WRONG, true, v, true, 40), "the local key does not match");
    // A wrong key must not only be reported but also leave the devices as they were.
    EXPECT_EQ(plug.dps(), OUTLET);
    EXPECT_EQ(bulb.dps(), NEW_BULB);
    // A bare acknowledgement carries nothing to check, nor does 3.1's plain status; the
    // encrypted status a bulb asks for does.
    if (v == "3.1") continue;
    // Here our key is the right one and the reply is at fault, so the mismatch has to be noticed
    // while reading the answer.
    bulb.answer(Answer::other_key);
    EXPECT_EQ(failure(bulb, true, v, true), "the local key does not match");
  }
}

TEST_F(TuyaDevices, BrokenAnswersEndWithAShortReason) {
  struct Case {
    const char* version;
    Answer answer;
    const char* reason;
  } cases[] = {
      {"3.3", Answer::bad_crc, "the device's reply failed its CRC check"},
      {"3.4", Answer::bad_crc, "the local key does not match"},  // the HMAC is keyed
      {"3.5", Answer::bad_crc, "the local key does not match"},  // so is the GCM tag
      {"3.5", Answer::reject, "the device rejected the session key"},
      {"3.3", Answer::truncated, "the device sent a truncated reply"},
      {"3.1", Answer::close, "the device closed the connection"},
      {"3.3", Answer::oversized, "the device's reply is too large"},
      {"3.4", Answer::garbage, "the device sent a malformed reply"},
      {"3.3", Answer::reject, "the device rejected the command"},
  };
  for (const Case& c : cases) {
    FakeTuya plug(c.version, KEY, OUTLET);
    plug.answer(c.answer);
    // A plug sends its switch command without a status query, so the broken answer meets that
    // command or, on 3.4 and 3.5, the negotiation before it.
    EXPECT_EQ(failure(plug, false, c.version, true), c.reason) << c.version << " " << c.reason;
  }
  FakeTuya plug("3.3", KEY, OUTLET);
  plug.answer(Answer::close);
  (void)failure(plug, false, "3.3", true);
  // The first close leads to a fresh connection, the second ends the call, which makes two.
  EXPECT_EQ(plug.connections(), 2) << "one reconnect, no more";
}

TEST_F(TuyaDevices, AResetConnectionIsMadeAgainOnce) {
  for (std::string v : {"3.3", "3.4", "3.5"}) {
    FakeTuya plug(v, KEY, OUTLET);
    // One drop is used up by the first attempt, and the second attempt switches the plug.
    plug.drop_next(1);
    act(plug, false, v, true);
    EXPECT_EQ(plug.dps()["1"], true) << v;
    EXPECT_EQ(plug.connections(), 2) << v;
    // Both attempts are dropped now, so the command fails and the plug stays on.
    plug.drop_next(2);
    EXPECT_EQ(failure(plug, false, v, false), "the device reset the connection") << v;
    EXPECT_EQ(plug.dps()["1"], true) << v;
  }
}

TEST_F(TuyaDevices, ASilentDeviceTimesOutAndTheNextActionIsAnswered) {
  FakeTuya plug("3.3", KEY, OUTLET);
  plug.answer(Answer::silent);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure(plug, false, "3.3", true), "timed out");
  // The reply timeout is 5 seconds and a timeout is not retried; a second attempt would bring the
  // wait to about 10.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  plug.answer(Answer::normal);
  act(plug, false, "3.3", true);
  EXPECT_EQ(plug.dps()["1"], true);
}

TEST_F(TuyaDevices, ConnectionsThatFailAndRecordsThatCannotWork) {
  EXPECT_EQ(failure(platform::pick_loopback_port(), KEY, false, "3.3", true), "the device refused the connection");

  // A listener that accepts nothing and has a queue of length 0. Once first has filled it, a
  // further connection gets no answer and runs into the connect timeout of 3 seconds, hence the
  // limit of 4 below.
  fakes::TcpListener full("127.0.0.1", 0, 0);
  platform::TcpClient first("127.0.0.1", full.port(), 1.0);  // fills the queue
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure(full.port(), KEY, false, "3.3", true), "timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

  FakeTuya plug("3.3", KEY, OUTLET);
  EXPECT_EQ(failure(plug, false, "3.6", true), "Tuya protocol 3.6 is not supported");
  EXPECT_EQ(failure(plug.port(), "short", false, "3.3", true), "the local key is not 16 characters");
  // Both records are refused before a socket is opened: the version in set_version, the key length
  // at the top of connect.
  EXPECT_EQ(plug.connections(), 0);
}

}  // namespace
