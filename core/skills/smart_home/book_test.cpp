#include <gtest/gtest.h>

#include "core/skills/smart_home/smarthome.h"
#include "core/skills/smart_home/testing/home_fixture.h"

namespace {

namespace fs = std::filesystem;

class Book : public smarthome::testing::HomeTest {};

TEST_F(Book, UnreadableOrMisshapenFilesReadAsEmpty) {
  EXPECT_TRUE(smarthome::devices().empty());
  EXPECT_EQ(smarthome::remove("  Hall  "), (smarthome::Result{false, "No device named   Hall  , sir."}));
  EXPECT_FALSE(fs::exists(smarthome::STORE()));
  for (const char* text : {"null", "{}", R"({"devices": {"name": "x"}})", R"([{"name": "x"}])", "{not json", "0"}) {
    store(text);
    EXPECT_TRUE(smarthome::devices().empty()) << text;
    EXPECT_TRUE(smarthome::status_list().empty()) << text;
  }
}

TEST_F(Book, AByteOrderMarkBeforeTheBookIsAccepted) {
  store("\xEF\xBB\xBF" R"({"devices": [{"name": "hall bulb", "type": "wiz", "ip": "10.0.0.9", "kind": "light"}]})");
  ASSERT_EQ(smarthome::devices().size(), 1u);
  EXPECT_EQ(smarthome::field(smarthome::devices()[0], "name"), "hall bulb");
  // An add keeps what was there.
  ASSERT_TRUE(smarthome::add("fan", "webhook", "http://r/on").first);
  EXPECT_EQ(smarthome::devices().size(), 2u);
}

TEST_F(Book, SkipsRecordsWithoutANameAndCarriesUnknownMembers) {
  store(R"({"devices": [1, {"name": null}, {"name": ""}, {"type": "wiz"},
           {"name": "old bulb", "type": "wiz", "ip": "10.0.0.9", "kind": "light", "room": "hall"}]})");
  ASSERT_EQ(smarthome::devices().size(), 1u);
  ASSERT_TRUE(smarthome::add("fan", "webhook", "http://r/on").first);
  EXPECT_EQ(stored(),
            "{\n  \"devices\": [\n    {\n      \"name\": \"old bulb\",\n      \"type\": \"wiz\",\n"
            "      \"ip\": \"10.0.0.9\",\n      \"kind\": \"light\",\n      \"room\": \"hall\"\n    },\n"
            "    {\n      \"name\": \"fan\",\n      \"type\": \"webhook\",\n      \"on_url\": \"http://r/on\",\n"
            "      \"off_url\": \"\",\n      \"method\": \"GET\",\n      \"kind\": \"switch\"\n    }\n  ]\n}");
}

TEST_F(Book, AddChecksEachTypeAndWritesNothingOnRefusal) {
  const json tuya{{"dev_id", "bf01"}, {"local_key", "k"}};
  struct Case {
    const char* name;
    const char* type;
    const char* addr;
    json extra;
    const char* said;
  } cases[] = {
      {"  ", "gadget", "", json::object(), "Give the device a name, sir (for example: hall bulb, main door)."},
      {"bulb", " WIZ ", "192.168.0.300:38899", json::object(), "A WiZ bulb needs its IP address (like 192.168.0.50), sir."},
      {"bulb", "wiz", "192.168.0", json::object(), "A WiZ bulb needs its IP address (like 192.168.0.50), sir."},
      {"relay", "webhook", "HTTP://r/on", json::object(), "A relay needs its ON/OPEN URL (starting with http), sir."},
      {"plug", "tuya", "10.0.0.4", json{{"dev_id", "bf01"}}, "A Tuya device needs its IP, device id and local key, sir."},
      {"plug", "tuya", "", tuya, "A Tuya device needs its IP, device id and local key, sir."},
      {"thing", "zigbee", "x", json::object(), "Unknown device type, sir."},
  };
  for (const Case& c : cases) EXPECT_EQ(smarthome::add(c.name, c.type, c.addr, "", c.extra), (smarthome::Result{false, c.said})) << c.said;
  EXPECT_FALSE(fs::exists(smarthome::STORE()));

  EXPECT_EQ(smarthome::add("bulb", " WIZ ", " 192.168.0.999 ").second, "Added bulb, sir.");
  EXPECT_TRUE(smarthome::add("plug", "tuya", "10.0.0.4", "", json{{"dev_id", "bf01"}, {"local_key", "k"}, {"version", 3.4}}).first);
  EXPECT_TRUE(smarthome::add("gate", "webhook", "https://r/open", " https://r/close ", json{{"method", "post"}, {"kind", "lock"}}).first);
  auto devs = smarthome::devices();
  ASSERT_EQ(devs.size(), 3u);
  EXPECT_EQ(devs[0], (json{{"name", "bulb"}, {"type", "wiz"}, {"ip", "192.168.0.999"}, {"kind", "light"}}));
  EXPECT_EQ(devs[1], (json{{"name", "plug"}, {"type", "tuya"}, {"ip", "10.0.0.4"}, {"dev_id", "bf01"},
                           {"local_key", "k"}, {"version", "3.4"}, {"kind", "switch"}}));
  EXPECT_EQ(devs[2], (json{{"name", "gate"}, {"type", "webhook"}, {"on_url", "https://r/open"},
                           {"off_url", "https://r/close"}, {"method", "POST"}, {"kind", "lock"}}));
}

TEST_F(Book, NamesAreCleanedAndUniqueWithoutRegardToCase) {
  EXPECT_EQ(smarthome::add("  Hall \t  Bulb ", "wiz", "10.0.0.1").second, "Added Hall Bulb, sir.");
  ASSERT_TRUE(smarthome::add("fan", "webhook", "http://r/on").first);
  EXPECT_EQ(smarthome::add("HALL BULB", "wiz", "10.0.0.2").second, "Added HALL BULB, sir.");
  auto devs = smarthome::devices();
  ASSERT_EQ(devs.size(), 2u);
  EXPECT_EQ(devs[1]["name"], "HALL BULB");
  EXPECT_EQ(devs[1]["ip"], "10.0.0.2");

  std::string long_name = std::string(39, 'a') + " and more";
  ASSERT_TRUE(smarthome::add(long_name, "wiz", "10.0.0.3").first);
  EXPECT_EQ(smarthome::devices().back()["name"], std::string(39, 'a') + " ");

  EXPECT_FALSE(smarthome::remove("hall  bulb").first);  // inner spaces are not folded
  EXPECT_EQ(smarthome::remove(" hall bulb "), (smarthome::Result{true, "Removed  hall bulb , sir."}));
  EXPECT_EQ(smarthome::devices().size(), 2u);
}

TEST_F(Book, NonAsciiNamesAreEscapedOnDiskAndReadBack) {
  ASSERT_TRUE(smarthome::add("रसोई light", "wiz", "10.0.0.1").first);
  EXPECT_NE(stored().find(R"(\u0930\u0938\u094b\u0908 light)"), std::string::npos);
  EXPECT_EQ(smarthome::devices()[0]["name"], "रसोई light");
}

TEST_F(Book, KindComesFromTheEarliestTableEntryAsAWholeWord) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Door Light", "webhook", "light"}, {"tube light", "webhook", "light"}, {"Tubelight", "", "light"},
      {"doorbell", "webhook", "switch"},  {"doorbell", "wiz", "light"},      {"main gate", "webhook", "lock"},
      {"pankha", "tuya", "switch"},       {"desk", "wiz", "light"},
  };
  for (const auto& [name, type, kind] : cases) EXPECT_EQ(smarthome::kind_of(name, type), kind) << name;
}

TEST_F(Book, StatusRowsShowAddressesButNoSecrets) {
  ASSERT_TRUE(smarthome::add("bulb", "wiz", "10.0.0.1").first);
  ASSERT_TRUE(smarthome::add("gate", "webhook", "http://relay.local:8080/api/open?x=1", "http://relay.local:8080/close").first);
  ASSERT_TRUE(smarthome::add("plug", "tuya", "10.0.0.4", "", json{{"dev_id", "bf01"}, {"local_key", "s3cret"}}).first);
  store(json_io::dump_indent(json{{"devices", json::array({smarthome::devices()[0], smarthome::devices()[1],
                                                          smarthome::devices()[2], json{{"name", "bare"}, {"ip", ""}}})}},
                             2, true));
  auto rows = smarthome::status_list();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (json{{"name", "bulb"}, {"type", "wiz"}, {"kind", "light"}, {"addr", "10.0.0.1"}}));
  EXPECT_EQ(rows[1], (json{{"name", "gate"}, {"type", "webhook"}, {"kind", "lock"}, {"addr", "http://relay.local:8080"}}));
  EXPECT_EQ(rows[2]["addr"], "10.0.0.4");
  EXPECT_EQ(rows[3], (json{{"name", "bare"}, {"type", nullptr}, {"kind", nullptr}, {"addr", ""}}));
  for (const json& r : rows) EXPECT_EQ(r.dump().find("s3cret"), std::string::npos);
}

TEST_F(Book, LocalKeysAreProtectedAtRest) {
  ASSERT_TRUE(smarthome::add("plug", "tuya", "10.0.0.4", "", json{{"dev_id", "bf01"}, {"local_key", "s3cret-key"}}).first);
  EXPECT_EQ(stored().find("s3cret-key"), std::string::npos);
  EXPECT_EQ(smarthome::devices()[0]["local_key"], "s3cret-key");

  // A key written in the clear by hand is read as it is and protected at the next write.
  store(R"({"devices": [{"name": "plug2", "type": "tuya", "ip": "1.2.3.4", "dev_id": "d", "local_key": "plain-k"}]})");
  EXPECT_EQ(smarthome::devices()[0]["local_key"], "plain-k");
  ASSERT_TRUE(smarthome::add("fan", "webhook", "http://r/on").first);
  EXPECT_EQ(stored().find("plain-k"), std::string::npos);
  EXPECT_EQ(smarthome::devices()[0]["local_key"], "plain-k");

  // Keys of another account: the book still reads, and the key is kept as stored.
  platform::set_data_protection(std::make_shared<platform::FakeProtection>("someone else"));
  auto devs = smarthome::devices();
  ASSERT_EQ(devs.size(), 2u);
  EXPECT_NE(devs[0]["local_key"], "plain-k");

  // Protection refused: the key is never written in the clear.
  platform::set_data_protection(protection);
  protection->fail = true;
  EXPECT_ANY_THROW(smarthome::add("plug3", "tuya", "1.2.3.5", "", json{{"dev_id", "d"}, {"local_key", "clear-k"}}));
  EXPECT_EQ(stored().find("clear-k"), std::string::npos);
}

TEST_F(Book, ABookThatCannotBeReadIsSetAsideBeforeAnAdd) {
  store("{\"devices\": [truncated");
  ASSERT_TRUE(smarthome::add("bulb", "wiz", "10.0.0.1").first);
  EXPECT_EQ(json_io::read_bytes(smarthome::STORE().string() + ".bad"), "{\"devices\": [truncated");
  EXPECT_EQ(smarthome::devices().size(), 1u);
}

}  // namespace
