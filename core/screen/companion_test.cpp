// A companion-app phone read and tapped end to end: the reader's command lines go through the
// bridge's emulation and a real bridge server to a fake companion app on loopback.
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/testing/data_folder.h"
#include "core/bridge/bridge.h"
#include "core/bridge/emulate.h"
#include "core/phones/neighbours.h"
#include "core/screen/screen.h"
#include "tests/fakes/fake_companion.h"

namespace screen {
namespace {

[[maybe_unused]] auto* const data_env =
    ::testing::AddGlobalTestEnvironment(new base::testing::DataFolderEnvironment);

// What the companion app reports for a chat screen.
const json SCAN = {
    {"app", "com.whatsapp"},
    {"elements",
     {{{"text", "Asha"}, {"rid", "com.whatsapp:id/conversation_contact_name"}, {"cls", "android.widget.TextView"},
       {"clickable", true}, {"bounds", {0, 63, 1080, 210}}},
      {{"text", ""}, {"rid", "com.whatsapp:id/entry"}, {"editable", true}, {"clickable", true},
       {"bounds", {40, 2200, 900, 2300}}},
      {{"text", ""}, {"desc", "Send"}, {"rid", "com.whatsapp:id/send"}, {"cls", "android.widget.ImageButton"},
       {"clickable", true}, {"bounds", {920, 2200, 1060, 2300}}}}}};

class Companion : public ::testing::Test {
 protected:
  void SetUp() override {
    _reset_for_tests();
    server = std::make_unique<bridge::BridgeServer>(0, "123456", "127.0.0.1");
    server->start();
    ASSERT_EQ(server->error(), "");
    bridge::set_call_for_test([this](const std::string& id, const std::string& a, const json& p, double t) {
      return server->call(id, a, p, t);
    });
    phones::set_bridge(
        [](const phones::AdbCommand& args, const std::string& s, bool binary, double timeout) {
          return bridge::adb_emulate(args, s, binary, timeout);
        },
        [this] { return server->ids(); });
    phone = std::make_unique<fakes::FakeCompanion>(server->port());
    ASSERT_TRUE(phone->paired());
    ASSERT_EQ(server->ids().size(), 1u);
    id = server->ids()[0];
    phone->answer("front_app", {{"package", "com.whatsapp"}, {"activity", "com.whatsapp.Conversation"}});
    phone->answer("scan_screen", SCAN);
    phone->answer("tap", json::object());
  }
  void TearDown() override {
    phones::set_bridge(nullptr, nullptr);
    bridge::set_call_for_test(nullptr);
    phone.reset();
    if (server) server->stop();
    server.reset();
  }
  std::unique_ptr<bridge::BridgeServer> server;
  std::unique_ptr<fakes::FakeCompanion> phone;
  std::string id;
};

TEST_F(Companion, TheScanIsReadAsAUiDumpAndTheTapBecomesTheAppsTap) {
  ASSERT_EQ(id.rfind("br-", 0), 0u) << id;
  EXPECT_EQ(phone_front_app(id), "com.whatsapp/com.whatsapp.Conversation");
  auto items = read("phone", id);
  EXPECT_FALSE(blind()) << last_error();
  std::vector<Item> want = {
      {"Asha", 540, 136, true, "TextView", "uiautomator", "com.whatsapp:id/conversation_contact_name"},
      {"", 470, 2250, true, "EditText", "uiautomator", "com.whatsapp:id/entry"},
      {"Send", 990, 2250, true, "ImageButton", "uiautomator", "com.whatsapp:id/send"},
  };
  EXPECT_EQ(items, want);

  TapResult r = tap("send", "phone", id);
  EXPECT_TRUE(r) << r.reason;
  auto cmds = phone->commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back()["action"], "tap");
  EXPECT_EQ(cmds.back()["params"]["x"], 990);
  EXPECT_EQ(cmds.back()["params"]["y"], 2250);
  EXPECT_TRUE(phone->signatures_ok());
}

TEST_F(Companion, AFailedAppTapIsAFailedTap) {
  phone->misbehave("tap", fakes::FakeCompanion::Mode::unsupported);
  TapResult r = phone_tap(10, 20, id);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.reason.rfind("bridge: ", 0), 0u) << r.reason;
}

}  // namespace
}  // namespace screen
