// Our client and our fake device against independent implementations of the local protocol:
// tuyapi's client, the @tuyapi/stub emulator (3.1) and a device on tuyapi's codec (3.3-3.5).
#include <gtest/gtest.h>

#include "core/skills/smart_home/tuya/device.h"
#include "tests/fakes/fake_tuya.h"
#include "tests/interop/tuya/peers.h"

namespace {

// Sixteen characters, since the key serves directly as an AES-128 key.
constexpr const char* PEER_KEY = "k3y0f7he4ake0ne1";
constexpr const char* PEER_ID = "bf0interop0device0";

class TuyaInterop : public ::testing::Test {
 protected:
  // tuya::PORT is a global that the first test points at each peer in turn. Resetting it here
  // keeps a peer's port from leaking into later tests, even after a failed expectation.
  void TearDown() override { tuya::PORT = 6668; }
};

TEST_F(TuyaInterop, OurClientSwitchesIndependentDevicesAndReadsTheirStatus) {
  VTX_NEED_TUYA_PEERS();
  for (std::string v : {"3.1", "3.3", "3.4", "3.5"}) {
    SCOPED_TRACE(v);
    interop::TuyaPeer peer(v, PEER_KEY, PEER_ID, json{{"1", false}, {"9", 0}});
    tuya::PORT = peer.port();
    tuya::OutletDevice plug(PEER_ID, "127.0.0.1", PEER_KEY);
    plug.set_version(std::stod(v));
    // Reading before any switch proves the starting state, so the true seen later must come from
    // turn_on. Data point 9 stays 0 throughout, which shows that switching touches only data point
    // 1.
    EXPECT_EQ(plug.status(), (json{{"1", false}, {"9", 0}}));
    plug.turn_on();
    EXPECT_EQ(peer.state_when([](const json& s) { return s["1"] == true; })["1"], true);
    EXPECT_EQ(plug.status(), (json{{"1", true}, {"9", 0}}));
    plug.turn_off();
    EXPECT_EQ(peer.state_when([](const json& s) { return s["1"] == false; })["1"], false);
    EXPECT_EQ(plug.status(), (json{{"1", false}, {"9", 0}}));
  }
}

TEST_F(TuyaInterop, TheIndependentClientSwitchesOurFake) {
  VTX_NEED_TUYA_PEERS();
  for (std::string v : {"3.1", "3.3", "3.4", "3.5"}) {
    SCOPED_TRACE(v);
    fakes::FakeTuya fake(v, PEER_KEY, json{{"1", false}, {"9", 0}}, PEER_ID);
    process::Result r = interop::tuyapi_client(v, PEER_KEY, PEER_ID, fake.port());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    // With exceptions off, unparsable output becomes a discarded value that fails the comparison,
    // so r.out is still printed.
    EXPECT_EQ(json::parse(r.out, nullptr, false),
              (json{{"on", {{"1", true}, {"9", 0}}}, {"off", {{"1", false}, {"9", 0}}}}))
        << r.out;
    std::vector<std::string> controls;
    for (const std::string& line : fake.log()) {
      // A prefix match, so CONTROL_NEW lines count as well. What follows the first space is
      // compared as the command's JSON.
      if (line.rfind("CONTROL", 0) == 0) controls.push_back(line.substr(line.find(' ') + 1));
    }
    EXPECT_EQ(controls, (std::vector<std::string>{R"({"1":true})", R"({"1":false})"}));
    EXPECT_EQ(fake.dps()["1"], false);
  }
}

}  // namespace
