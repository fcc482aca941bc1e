// Screen recording typed end to end: the real routes, router and Agent, the recording tool of
// the device tools, and the recorder client against the fake recording application.
#include <gtest/gtest.h>

#include "core/agent/services_face.h"
#include "core/agent/wiring.h"
#include "core/router/wire.h"
#include "core/services/wire.h"
#include "core/skills/devices/wire.h"
#include "tests/fakes/fake_obs.h"
#include "tests/testing/assistant.h"

namespace {

[[maybe_unused]] auto* const data_env = ::testing::AddGlobalTestEnvironment(new e2e::testing::DataFolder);

class RecordingCommand : public ::testing::Test, protected e2e::testing::Assistant {
 protected:
  void SetUp() override {
    start({.gemini_key = "AIza-e2e-services-key-0000"});
    env("OBS_PORT", std::to_string(obs.port()));
    env("OBS_PASSWORD", "hunter2-obs");
    wiring::Registry r;
    router::wire(r);
    device_tools::wire(r);
    services::wire(r);
    unbind_at_stop(r.bound_tools());
    srv();
  }
  void TearDown() override {
    stop();
  }
  fakes::FakeObs obs{[] {
    fakes::ObsScript s;
    s.password = "hunter2-obs";
    s.duration_ms = 0;
    return s;
  }()};
  seams::Scoped<seams::Services> services_face{seams::services};
};

TEST_F(RecordingCommand, StartStatusAndStopReachTheRecordingApplication) {
  EXPECT_EQ(reply("screen record karo"), "Recording started -- full screen, with sound.");
  EXPECT_TRUE(obs.recording());
  EXPECT_EQ(reply("recording kitni hui"), "Recording is running -- 0:00, 0.0 MB.");
  EXPECT_EQ(reply("screen record karo"), "Recording is already running, sir.");
  EXPECT_EQ(reply("recording band karo"), "Recording stopped. File: /home/user/Videos/rec.mkv");
  EXPECT_FALSE(obs.recording());
  EXPECT_EQ(reply("recording band karo"), "No recording was running, sir.");
  EXPECT_TRUE(gem.requests().empty());  // every turn was the router's
}

}  // namespace
