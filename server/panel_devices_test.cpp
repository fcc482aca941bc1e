// The device panel, its companion-app box and the Wi-Fi panel, end to end through the server with
// the session cookie, over the fake ADB tool and a companion-app phone on a loopback bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_io.h"
#include "core/bridge/bridge.h"
#include "core/phones/wifi_adb.h"
#include "server/testing/panels.h"
#include "tests/fakes/fake_companion.h"

namespace {

using server::testing::PanelTest;

std::vector<std::string> keys(const json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

class DevicePanel : public PanelTest {
 protected:
  // Phones listed by ADB, each answering its brand, model, Android version and battery.
  void phones(const std::vector<std::tuple<std::string, std::string, std::string>>& rows) {
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& [id, brand, model] : rows) {
      listed.emplace_back(id, "device");
      adb.on({"-s", id, "shell", "getprop", "ro.product.brand"}, {brand + "\n"});
      adb.on({"-s", id, "shell", "getprop", "ro.product.model"}, {model + "\n"});
      adb.on({"-s", id, "shell", "getprop", "ro.build.version.release"}, {"14\n"});
      adb.on({"-s", id, "shell", "getprop", "ro.serialno"}, {"HW-" + id + "\n"});
      adb.on({"-s", id, "shell", "dumpsys", "battery"}, {"  level: 81\n  health: 2\n"});
    }
    adb.devices(listed);
  }
};

TEST_F(DevicePanel, ListsPhonesAndThisPcAndSelectionShowsInTheNextList) {
  phones({{"S1", "samsung", "SM-A525F"}, {"S2", "Google", "Pixel 7"}});
  json list = get("/api/devices");
  EXPECT_EQ(keys(list), (std::vector<std::string>{"phones", "pcs", "target", "focus", "assistant"}));
  ASSERT_EQ(list["phones"].size(), 2u) << list.dump();
  EXPECT_EQ(list["phones"][0]["label"], "samsung SM-A525F");
  EXPECT_EQ(list["phones"][1]["id"], "S2");
  EXPECT_EQ(list["phones"][1]["android"], "14");
  EXPECT_EQ(list["pcs"][0]["id"], "this");
  EXPECT_EQ(list["pcs"][0]["this"], true);
  EXPECT_EQ(list["target"], (json{{"phone", json::array()}, {"pc", json::array()}}));
  EXPECT_EQ(list["focus"], "pc");
  EXPECT_EQ(list["assistant"], "Vantorix");
  EXPECT_FALSE(list.contains("said"));

  json picked = post("/api/select", R"({"kind":"phone","id":"S2"})");
  EXPECT_EQ(picked["said"], "Now working only on Google Pixel 7.");
  EXPECT_EQ(keys(picked), (std::vector<std::string>{"phones", "pcs", "target", "focus", "said"}));
  EXPECT_TRUE(server::testing::PanelTest::trace().back() == "### DEVICE: Now working only on Google Pixel 7.");
  json next = get("/api/devices");
  EXPECT_EQ(next["target"]["phone"], json::array({"S2"}));
  EXPECT_EQ(next["focus"], "phone");
}

TEST_F(DevicePanel, SelectReadsKindIdAndIds) {
  phones({{"S1", "samsung", "SM-A525F"}, {"7", "Google", "Pixel 7"}});
  struct Case {
    const char* body;
    const char* said;
    json target_phone, target_pc;
  } cases[] = {
      {R"({"kind":"pc"})", "Now working on ALL PCs.", json::array(), json::array()},
      {R"({"kind":"Phones","ids":["  ", ""],"id":"S1"})", "Now working only on samsung SM-A525F.", json::array({"S1"}),
       json::array()},
      {R"({"kind":"PH","ids":[7]})", "Now working only on Google Pixel 7.", json::array({"7"}), json::array()},
      {R"({"kind":"phone","ids":["S1","7"]})", "Now working on 2 phones: samsung SM-A525F, Google Pixel 7.",
       json::array({"S1", "7"}), json::array()},
      {R"({"kind":"desktop","id":"this"})", "Now working only on ", json::array({"S1", "7"}), json::array({"this"})},
  };
  for (const auto& c : cases) {
    json r = post("/api/select", c.body);
    EXPECT_EQ(r["said"].get<std::string>().rfind(c.said, 0), 0u) << c.body << " -> " << r.dump();
    EXPECT_EQ(r["target"]["phone"], c.target_phone) << c.body;
    EXPECT_EQ(r["target"]["pc"], c.target_pc) << c.body;
  }
  EXPECT_EQ(srv().post("/api/select", R"({"kind":1})").status, 422);
  EXPECT_EQ(srv().post("/api/select", "[]").status, 422);
  EXPECT_EQ(srv().get("/api/devices?fresh=perhaps").status, 422);
  EXPECT_EQ(srv().get("/api/devices", /*with_cookie=*/false).status, 403);
}

TEST_F(DevicePanel, ARegistryFailureAnswersTheErrorForm) {
  devices::NOW_FN = []() -> double { throw std::runtime_error("clock broke"); };
  testing::internal::CaptureStdout();
  json r = get("/api/devices");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.dump(), R"j({"phones":[],"pcs":[],"target":{"phone":"","pc":""},"assistant":"Vantorix",)j"
                      R"j("error":"runtime_error('clock broke')"})j");
  EXPECT_NE(printed.find("[api devices] runtime_error('clock broke')"), std::string::npos) << printed;
}

TEST_F(DevicePanel, BridgeCardAndTheRawProbeToACompanionPhone) {
  // Not running: the card still names the LAN address and the pairing code.
  json card = get("/api/bridge/status");
  EXPECT_EQ(keys(card), (std::vector<std::string>{"port", "ip", "pairing_code", "devices", "error"}));
  EXPECT_TRUE(card["port"].is_null());
  EXPECT_EQ(card["error"], "bridge is not running");
  EXPECT_EQ(card["pairing_code"].get<std::string>().size(), 6u);

  bridge::BridgeServer bs(0, "123456", "127.0.0.1");
  bs.start();
  bridge::set_call_for_test([&bs](const std::string& dev, const std::string& action, const json& params, double t) {
    return bs.call(dev, action, params, t);
  });
  fakes::FakeCompanion phone(bs.port(), "abc");
  ASSERT_TRUE(phone.paired());
  phone.answer("echo", {{"text", "नमस्ते"}, {"n", 1}});
  json r = get("/api/bridge/call?dev=br-abc&action=echo&params=");
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["result"]["text"], "नमस्ते");
  EXPECT_EQ(r["result"]["n"], 1);
  // The bridge may ask a new phone for its apps on its own, before or after the probe.
  std::vector<json> got = phone.commands();
  EXPECT_NE(std::find(got.begin(), got.end(), json{{"action", "echo"}, {"params", json::object()}}), got.end());

  // The size test is on the ASCII dump with ", " and ": ": 200000 characters are cut to 2000.
  for (std::size_t fill : {199990u, 199991u}) {
    phone.answer("big", {{"s", std::string(fill, 'x')}});
    json big = get("/api/bridge/call?dev=br-abc&action=big&params=%7B%22a%22%3A1%7D");
    std::string dumped = json_io::dump_line_ascii(json{{"s", std::string(fill, 'x')}});
    if (dumped.size() < 200000) {
      EXPECT_EQ(big["result"]["s"].get<std::string>().size(), fill);
    } else {
      EXPECT_EQ(big["result"], (json{{"truncated", dumped.substr(0, 2000)}}));
    }
  }
  got = phone.commands();
  EXPECT_NE(std::find(got.begin(), got.end(), json{{"action", "big"}, {"params", {{"a", 1}}}}), got.end());

  json bad = get("/api/bridge/call?dev=br-abc&action=echo&params=%7Bnope");
  EXPECT_EQ(bad["ok"], false);
  EXPECT_EQ(bad["error"].get<std::string>().rfind("parse_error(\"[json.exception.parse_error.101] ", 0), 0u) << bad.dump();
  json gone = get("/api/bridge/call?dev=br-x&action=echo");
  EXPECT_EQ(gone, (json{{"ok", false}, {"error", "BridgeError('offline: br-x is not connected')"}}));
  EXPECT_EQ(srv().get("/api/bridge/call?action=echo").status, 422);
  bridge::set_call_for_test(nullptr);
}

TEST_F(DevicePanel, InstallerDownloadWithAndWithoutThePackage) {
  auto none = srv().get("/bridge.apk");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.body, "");
  put(program.path() / "VantorixBridge-debug.apk", "PK\x03\x04 package");
  auto apk = srv().get("/bridge.apk");
  EXPECT_EQ(apk.status, 200);
  EXPECT_EQ(apk.body, "PK\x03\x04 package");
  EXPECT_EQ(apk.header("content-type"), "application/vnd.android.package-archive");
  EXPECT_EQ(apk.header("content-disposition"), "attachment; filename=\"VantorixBridge.apk\"");
}

// ---- Wi-Fi

TEST_F(DevicePanel, PairThenConnectABarePortToThePairedAddress) {
  adb.on({"pair", "192.168.0.25:37123", "123456"}, {"Successfully paired to 192.168.0.25:37123 [guid=adb-x]\n"});
  adb.on({"connect", "192.168.0.25:43647"}, {"connected to 192.168.0.25:43647\n"});
  adb.devices({{"192.168.0.25:43647", "device"}});
  adb.on({"-s", "*", "shell", "getprop", "ro.serialno"}, {"HW1\n"});

  EXPECT_EQ(post("/api/phone/pair", R"({"host":" 192.168.0.25:37123 ","code":"123 456"})"),
            (json{{"ok", true},
                  {"said", "Paired. Now enter the IP:PORT from the main 'Wireless debugging' screen and press CONNECT -- "
                           "that port is a different one."}}));
  EXPECT_EQ(trace().back(), "### WIFI: pair 192.168.0.25 -> ok");
  EXPECT_EQ(server::_last_ip(), "192.168.0.25");
  EXPECT_EQ(post("/api/phone/connect", R"({"host":"43647"})"),
            (json{{"ok", true}, {"said", "Connected. 1 phone(s) connected now."}, {"count", 1}}));
  auto lines = adb.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "connect 192.168.0.25:43647"), lines.end());
  EXPECT_EQ(trace().back(), "### WIFI: connect 192.168.0.25 -> ok");
  EXPECT_EQ(wifi_adb::_load_known(), std::vector<std::string>{"192.168.0.25:43647"});
}

TEST_F(DevicePanel, PairingRefusalsRunNoAdb) {
  struct Case {
    const char* body;
    const char* said;
  } cases[] = {
      {R"({"host":"192.168.0.25","code":"12"})",
       "Enter the full address from the pairing window -- IP:PORT (for example 192.168.0.25:37123)."},
      {R"({"host":"-s:1","code":"123456"})",
       "Enter the full address from the pairing window -- IP:PORT (for example 192.168.0.25:37123)."},
      {R"({"host":"10.0.0.2:1 --x","code":"123456"})",
       "Enter the full address from the pairing window -- IP:PORT (for example 192.168.0.25:37123)."},
      {R"({"host":"192.168.0.25:65536","code":"123456"})",
       "Enter the full address from the pairing window -- IP:PORT (for example 192.168.0.25:37123)."},
      {R"({"host":"192.168.0.25:37123","code":"12-34-5"})", "Enter the 6-digit pairing code."},
      {R"({"host":"192.168.0.25:37123","code":"1234567"})", "Enter the 6-digit pairing code."},
      {R"({"host":"192.168.0.25:37123","code":"call 98 7654 3210 now"})", "Enter the 6-digit pairing code."},
  };
  for (const auto& c : cases) EXPECT_EQ(post("/api/phone/pair", c.body), (json{{"ok", false}, {"said", c.said}})) << c.body;
  EXPECT_TRUE(adb.lines().empty());
  EXPECT_EQ(srv().post("/api/phone/pair", R"({"host":"1.2.3.4:5"})").status, 422);
}

TEST_F(DevicePanel, PairingCodeDigitsGoToAdbAsAscii) {
  struct Case {
    const char* code;
    const char* sent;
  } cases[] = {{"123 456", "123456"}, {"१२३४५६", "123456"}, {"12-34-56-7", "1234567"}, {"¹²³ 456", "123456"}};
  for (const auto& c : cases) EXPECT_EQ(server::_code_digits(c.code), c.sent) << c.code;
  // Never more digits than it takes to tell a code that is too long.
  EXPECT_EQ(server::_code_digits(std::string(100000, '7')), "7777777");
  adb.on({"pair", "phone.lan:37123", "123456"}, {"", "failed: wrong code\n", 1});
  EXPECT_EQ(post("/api/phone/pair", R"({"host":"phone.lan:37123","code":"१२३४५६"})"),
            (json{{"ok", false}, {"said", "failed: wrong code"}}));
  EXPECT_EQ(trace().back(), "### WIFI: pair phone.lan -> failed: wrong code");
  EXPECT_EQ(server::_last_ip(), "");
}

TEST_F(DevicePanel, KnownIpForABarePort) {
  struct Case {
    std::string last;
    std::string file;
    std::string want;
  } cases[] = {
      {"phone.lan", R"(["192.168.0.9:5555"])", "phone.lan"},
      {"", R"(["10.0.0.7:5555", "192.168.0.30:5555", "phone.lan:5555"])", "192.168.0.30"},
      {"", R"(["phone.lan:5555", "fe80::1"])", ""},
      {"", "not json", ""},
      {"", R"({"a": 1})", ""},
  };
  for (const auto& c : cases) {
    server::_set_last_ip(c.last);
    put(wifi_adb::KNOWN_PATH(), c.file);
    EXPECT_EQ(server::_known_ip(), c.want) << c.last << " " << c.file;
  }
  server::_set_last_ip("");
  put(wifi_adb::KNOWN_PATH(), "[]");
  EXPECT_EQ(post("/api/phone/connect", R"({"host":"43647"})"),
            (json{{"ok", false},
                  {"said", "That is only a port. PAIR first, or enter the full address -- for example 192.168.0.25:43647"}}));
  EXPECT_EQ(post("/api/phone/connect", R"({"host":"  "})"), (json{{"ok", false}, {"said", "Enter IP:PORT."}}));
  EXPECT_TRUE(adb.lines().empty());
}

TEST_F(DevicePanel, ConnectFailuresWordTheToolsAnswer) {
  adb.on({"connect", "nowhere.lan:5555"}, {"failed to resolve host: 'nowhere.lan': Name or service not known\n"});
  adb.on({"connect", "192.168.0.40:5555"}, {"failed to connect to '192.168.0.40:5555': Connection refused\n"});
  adb.devices({});
  json r = post("/api/phone/connect", R"({"host":"nowhere.lan"})");
  EXPECT_EQ(r, (json{{"ok", false},
                     {"said", "I could not understand 'nowhere.lan'. Enter the full address -- for example "
                              "192.168.0.25:43647 -- or just the port."}}));
  EXPECT_EQ(trace().back(), "### WIFI: connect nowhere.lan -> I could not understand 'nowhere.lan'. Enter the full "
                            "address -- for example 192.");
  EXPECT_EQ(post("/api/phone/connect", R"({"host":"192.168.0.40"})"),
            (json{{"ok", false}, {"said", "failed to connect to '192.168.0.40:5555': Connection refused"}}));
  // A host ADB would read as an option is refused before ADB runs.
  adb.clear_log();
  for (const char* body : {R"({"host":"--one-device x"})", R"({"host":"192.168.0.40:65536"})", R"({"host":"192.168.0.40:0"})"})
    EXPECT_EQ(post("/api/phone/connect", body)["ok"], false) << body;
  // A bare port past the last one is no port, whatever address would complete it.
  server::_set_last_ip("192.168.0.25");
  EXPECT_EQ(post("/api/phone/connect", R"({"host":"65536"})"),
            (json{{"ok", false},
                  {"said", "I could not understand '192.168.0.25:65536'. Enter the full address -- for example "
                           "192.168.0.25:43647 -- or just the port."}}));
  server::_set_last_ip("");
  EXPECT_TRUE(adb.lines().empty());
}

TEST_F(DevicePanel, UsbToWifiMovesWhatItCanAndCounts) {
  adb.devices({{"S1", "device"}, {"S2", "device"}});
  adb.on({"-s", "S1", "shell", "ip", "-f", "inet", "addr", "show", "wlan0"},
         {"3: wlan0    inet 192.168.0.31/24 brd 192.168.0.255 scope global wlan0\n"});
  adb.on({"-s", "S2", "shell", "ip", "-f", "inet", "addr", "show", "wlan0"}, {""});
  adb.on({"-s", "S1", "tcpip", "5555"}, {"restarting in TCP mode port: 5555\n"});
  adb.on({"connect", "192.168.0.31:5555"}, {"connected to 192.168.0.31:5555\n"});
  adb.on({"-s", "*", "shell", "getprop", "ro.serialno"}, {"HW\n"});
  wifi_adb::SLEEP_FN = [](double) {};
  EXPECT_EQ(post("/api/phone/usb-to-wifi", "{}"),
            (json{{"ok", true},
                  {"said", "1 phone(s) moved to WiFi (192.168.0.31). You can unplug the cable now. 1 could not move."},
                  {"count", 1}}));
  EXPECT_EQ(trace().back(), "### WIFI: usb->wifi 1 gaye, 1 nahi");
  EXPECT_EQ(post("/api/phone/usb-to-wifi", R"({"serial":" S2 "})"),
            (json{{"ok", false},
                  {"said", "Could not move to WiFi. Check that the phone is on the same WiFi as this PC and that USB "
                           "debugging is allowed."}}));
  wifi_adb::SLEEP_FN = nullptr;
}

TEST_F(DevicePanel, RejoinRetriesTheKnownAndScansTheSubnetOnLoopback) {
  put(wifi_adb::KNOWN_PATH(), R"(["127.0.0.1:5"])");
  adb.on({"connect", "127.0.0.1:5"}, {"failed to connect\n"});
  adb.devices({{"S1", "device"}});
  adb.on({"-s", "*", "shell", "getprop", "ro.serialno"}, {"HW\n"});
  wifi_adb::LOCAL_SUBNET_FN = [] { return std::optional<std::string>(); };
  EXPECT_EQ(post("/api/phone/rejoin", "{}"),
            (json{{"ok", true}, {"said", "1 phone(s) connected."}, {"count", 1}, {"found", json::array({"S1"})}}));
  EXPECT_EQ(trace().back(), "### WIFI: rejoin -> 1 jude");
  wifi_adb::LOCAL_SUBNET_FN = nullptr;
}

}  // namespace
