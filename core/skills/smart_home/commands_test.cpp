/*
 * Checks the sentence side of the smart home skill, from text to reply. The first test runs
 * parse() alone over a table; the others speak to handle() or the tool through a fixture that
 * replaces the UDP, HTTP and clock hooks, so an action becomes an entry in a list and time moves
 * only when a test moves it. Steps inside a test build on each other: the device book, the
 * recorded actions and a waiting door question carry over from one say() to the next.
 */
#include <gtest/gtest.h>

#include "core/agent/frame.h"
#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/testing/home_fixture.h"

namespace {

using smarthome::Rgb;

TEST(Parse, KindActionPercentAndColour) {
  // Several rows pin the tie rules: 40% beats "dim", red beats blue although blue is said first,
  // and light beats fan. The row with ४० checks that digits outside ASCII are read as a number
  // too.
  struct Case {
    const char* text;
    const char* kind;  // nullptr: refused
    const char* action;
    std::optional<int> pct;
    std::optional<Rgb> rgb;
  } cases[] = {
      {"lock the door", nullptr, nullptr, {}, {}},
      {"lock it", "lock", "close", {}, {}},
      {"door lock karo", "lock", "close", {}, {}},
      {"darwaza band karo", "lock", "close", {}, {}},
      {"Close the door", "lock", "close", {}, {}},
      {"unlock the door", "lock", "open", {}, {}},
      {"main gate kholo", "lock", "open", {}, {}},
      {"pankha band karo", "switch", "off", {}, {}},
      {"turn on dark mode", nullptr, nullptr, {}, {}},
      {"switch off the screen light", nullptr, nullptr, {}, {}},
      {"start the video", nullptr, nullptr, {}, {}},
      {"switch on", "switch", "on", {}, {}},
      {"fan full", nullptr, nullptr, {}, {}},
      {"light full", "light", "on", 100, {}},
      {"batti tez karo", "light", "on", 100, {}},
      {"light dim karo", "light", "on", 30, {}},
      {"light 40% dim", "light", "on", 40, {}},
      {"set the lamp to 5 percent", "light", "on", 5, {}},
      {"door 50 percent", nullptr, nullptr, {}, {}},
      {"bedroom light red", "light", "on", {}, Rgb{255, 0, 0}},
      {"blue and red light", "light", "on", {}, Rgb{255, 0, 0}},
      {"lights green karo", "light", "on", {}, Rgb{0, 200, 60}},
      {"turn on the light and the fan", "light", "on", {}, {}},
      {"all doors close karo", nullptr, nullptr, {}, {}},
      {"sare darwaze band karo", "lock", "close", {}, {}},
      {"sab batti jalao", "light", "on", {}, {}},
      {"bedroom light ४० percent", "light", "on", 40, {}},
      {"  ", nullptr, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    auto cmd = smarthome::parse(std::string(c.text));
    // A refused row ends here, so its action, percent and colour are not compared.
    if (!c.kind) {
      EXPECT_FALSE(cmd) << c.text;
      continue;
    }
    // An ASSERT, because the lines below dereference cmd; a failure ends the test and the later
    // rows do not run.
    ASSERT_TRUE(cmd) << c.text;
    EXPECT_EQ(cmd->kind, c.kind) << c.text;
    EXPECT_EQ(cmd->action, c.action) << c.text;
    EXPECT_EQ(cmd->pct, c.pct) << c.text;
    EXPECT_EQ(cmd->rgb, c.rgb) << c.text;
  }
  EXPECT_FALSE(smarthome::parse(std::nullopt));
  // words must hold the trimmed, lowercased sentence, since _pick() matches device names against
  // it.
  auto sab = smarthome::parse(std::string("  SAB Lights Band  "));
  ASSERT_TRUE(sab);
  EXPECT_EQ(sab->words, "sab lights band");
  EXPECT_TRUE(sab->all);
}

// The book of the examples: five lights, a fan and a lock; every action is recorded.
class Commands : public smarthome::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    const char* lights[] = {"hall light", "bedroom light", "desk lamp", "porch bulb", "bulb 2"};
    int n = 1;
    for (const char* name : lights) ASSERT_TRUE(smarthome::add(name, "wiz", "10.0.0." + std::to_string(n++)).first);
    ASSERT_TRUE(smarthome::add("hall fan", "webhook", "http://relay/fan/on", "http://relay/fan/off").first);
    ASSERT_TRUE(smarthome::add("main door", "webhook", "http://relay/door/open", "http://relay/door/close").first);
    // The reply has to be a non-empty object without an error, or _do() would throw and the action
    // would be told as a failure.
    smarthome::UDP_FN = [this](const std::string& ip, const json& payload) {
      actions.push_back(ip + (payload["params"]["state"].get<bool>() ? " on" : " off"));
      return json{{"method", "setPilot"}, {"result", {{"success", true}}}};
    };
    smarthome::HTTP_FN = [this](const std::string& url, const std::string&) -> std::optional<long> {
      actions.push_back(url);
      return 200;
    };
    // Reads the member at each call, so "now += 59" in a test ages a waiting question without any
    // sleeping.
    smarthome::NOW_FN = [this] { return now; };
  }
  std::optional<std::string> say(const char* text) { return smarthome::handle(std::string(text)); }

  std::vector<std::string> actions;
  double now = 1000.0;
};

TEST_F(Commands, PicksByNameThenByKind) {
  // "Light" is a kind word and names no device, so all five lights are candidates; the question
  // stops at four names.
  EXPECT_EQ(say("light on"), "Which one, sir -- hall light or bedroom light or desk lamp or porch bulb?");
  EXPECT_TRUE(actions.empty());

  // "Sab" sets the all flag, which skips the question and takes the whole kind.
  EXPECT_EQ(say("sab lights band karo"), "Done, sir -- 5 lights turned off.");
  EXPECT_EQ(actions.size(), 5u);

  actions.clear();
  // A name match comes before the all flag, so just the two devices with "hall" in their names are
  // switched. The noun in the reply follows the kind of the command, hence "lights" although one
  // is the fan.
  EXPECT_EQ(say("turn off all lights except the hall"), "Done, sir -- 2 lights turned off.");
  EXPECT_EQ(actions, (std::vector<std::string>{"10.0.0.1 off", "http://relay/fan/off"}));

  actions.clear();
  EXPECT_EQ(say("turn on the hall fan"), "Done, sir -- 2 devices turned on.");
  // The "2" matches the name "bulb 2" and is not taken as a count of lights.
  EXPECT_EQ(say("turn on 2 lights"), "Turned on the bulb 2, sir.");
  EXPECT_EQ(say("desk lamp 40 percent laal"), "Turned on the desk lamp at 40 percent in colour, sir.");
  // A relay is switched on and nothing more: the reply claims no more.
  EXPECT_EQ(say("fan 40 percent laal karo"), "Turned on the hall fan, sir.");
  EXPECT_EQ(say("main door lock karo"), "Locked the main door, sir.");
  // A light command that names the door picks among the lights, never the lock.
  actions.clear();
  EXPECT_EQ(say("main door ki light jala do"), "Which one, sir -- hall light or bedroom light or desk lamp or porch bulb?");
  // "Switch" decides the kind here, and a lock cannot be picked by name for it. That leaves the
  // fan, the one switch in the book, so no question is needed.
  EXPECT_EQ(say("main door switch on karo"), "Turned on the hall fan, sir.");
  EXPECT_EQ(actions, std::vector<std::string>{"http://relay/fan/on"});
  EXPECT_EQ(say("what time is it"), std::nullopt);
  EXPECT_EQ(say(""), std::nullopt);
}

TEST_F(Commands, ADoorOpensOnlyAfterAYesWithinAMinute) {
  EXPECT_EQ(say("darwaza kholo"), "Open the main door, sir? Say yes or no.");
  EXPECT_TRUE(actions.empty());
  // Not a bare yes, so nothing opens, but the question survives for the next answer.
  EXPECT_EQ(say("yes please"), std::nullopt);
  now += 59;
  EXPECT_EQ(say("haan ji"), "Opened the main door, sir.");
  EXPECT_EQ(actions, (std::vector<std::string>{"http://relay/door/open"}));
  EXPECT_EQ(say("haan ji"), std::nullopt);  // answered once only

  // Capitals, punctuation and a trailing "sir" are accepted, and so is a repeated order to open.
  for (const char* yes : {"OK sir.", "khol do"}) {
    EXPECT_EQ(say("unlock the door"), "Open the main door, sir? Say yes or no.");
    EXPECT_EQ(say(yes), "Opened the main door, sir.") << yes;
  }

  EXPECT_EQ(say("darwaza kholo"), "Open the main door, sir? Say yes or no.");
  EXPECT_EQ(say("nahi"), "Okay, sir -- I did not open it.");
  // The no has used up the question, so this yes finds nothing to answer.
  EXPECT_EQ(say("yes"), std::nullopt);

  EXPECT_EQ(say("darwaza kholo"), "Open the main door, sir? Say yes or no.");
  // Exactly 60 seconds is already too late.
  now += 60;
  EXPECT_EQ(say("yes"), std::nullopt);
  // One opening came from "haan ji" and two from the loop; the refused and the expired question
  // added none.
  EXPECT_EQ(actions.size(), 3u);

  // Renamed or removed between the question and the yes.
  EXPECT_EQ(say("darwaza kholo"), "Open the main door, sir? Say yes or no.");
  ASSERT_TRUE(smarthome::remove("main door").first);
  // Differs from the old name in case only, which is enough: the yes looks for the exact name that
  // was in the question.
  ASSERT_TRUE(smarthome::add("Main Door", "webhook", "http://relay/door/open").first);
  EXPECT_EQ(say("yes"), "That device is gone, sir.");

  // A failed opening is told, and the question is over all the same.
  smarthome::HTTP_FN = [](const std::string&, const std::string&) -> std::optional<long> { return 503; };
  EXPECT_EQ(say("darwaza kholo"), "Open the Main Door, sir? Say yes or no.");
  EXPECT_EQ(say("yes"), "I could not open the Main Door, sir -- the relay answered 503.");
  EXPECT_EQ(say("yes"), std::nullopt);
}

TEST_F(Commands, FailuresAreToldPerDevice) {
  // This relay has no off address and shares "porch" with a bulb, so one command reaches a device
  // that works and one that fails.
  ASSERT_TRUE(smarthome::add("porch light", "webhook", "http://relay/porch/on").first);
  EXPECT_EQ(say("porch lights off"), "Done for porch bulb, sir, but not for porch light (no OFF/CLOSE URL is set).");
  // Now the bulb fails and the relay works, so the two change places in the reply.
  smarthome::UDP_FN = [](const std::string&, const json&) -> json { throw smarthome::DeviceError("timed out"); };
  EXPECT_EQ(say("porch lights on"), "Done for porch light, sir, but not for porch bulb (timed out).");
  // A bulb that answers with nothing an object holds took nothing: no "Turned on".
  smarthome::UDP_FN = [](const std::string&, const json&) { return json::object(); };
  EXPECT_EQ(say("desk lamp on"), "I could not reach desk lamp (the bulb sent an empty reply), sir.");
  smarthome::UDP_FN = [](const std::string&, const json&) { return json::array(); };
  EXPECT_EQ(say("desk lamp on"), "I could not reach desk lamp (the bulb's reply is not an object), sir.");
  // With the bulb gone the relay is the single match, so its failure is the whole result and the
  // reply no longer has a "Done for" part.
  ASSERT_TRUE(smarthome::remove("porch bulb").first);
  EXPECT_EQ(say("porch light off"), "I could not reach porch light (no OFF/CLOSE URL is set), sir.");
}

TEST_F(Commands, EmptyBookAndMissingKinds) {
  // The book still has devices but no lock, which must give a different reply from the empty book
  // below.
  ASSERT_TRUE(smarthome::remove("main door").first);
  EXPECT_EQ(say("darwaza kholo"), "I have no door lock set up, sir. Add it in SMART HOME in the sidebar.");
  smarthome::_write({});
  EXPECT_EQ(say("light on"),
            "No smart devices are set up yet, sir. Open SMART HOME in the sidebar: FIND WIZ BULBS finds WiZ bulbs, "
            "or add your door/fan relay there.");
}

TEST_F(Commands, TheToolAsksWhenTheHandlerHasNothing) {
  // Set to false first, so that the true read afterwards must come from the tool call.
  agent::_current.set("tool_ran", false);
  // handle() finds no command in this text; the tool then answers with a question instead of
  // nothing.
  EXPECT_EQ(smarthome::smart_home_tool("hello there"), "Which device, sir -- the light, the fan or the door?");
  EXPECT_TRUE(agent::_current.get_bool("tool_ran"));
  EXPECT_EQ(smarthome::smart_home_tool("bulb 2 on"), "Turned on the bulb 2, sir.");
}

}  // namespace
