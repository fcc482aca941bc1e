#include "core/services/recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/testing/scoped_settings.h"
#include "tests/fakes/fake_obs.h"
#include "tests/fakes/tcp_listener.h"

namespace {

using fakes::FakeObs;
using fakes::ObsScript;
using Strings = std::vector<std::string>;

const std::string WS_OFF =
    "The OBS WebSocket is off. Open OBS -> Tools -> WebSocket Server Settings -> tick 'Enable WebSocket server' "
    "-> OK. It is a one-time setup.";
const std::string PASSWORD_HINT = "OBS is asking for a password. Put that password in config.json under \"obs_password\".";

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override { settings.fresh({"OBS_PORT", "OBS_PASSWORD"}); }
  // A fake on its own port, which the settings name.
  FakeObs& obs(const std::function<void(ObsScript&)>& edit = {}) {
    ObsScript script;
    if (edit) edit(script);
    fake.reset();
    fake.emplace(std::move(script));
    settings.set("obs_port", std::to_string(fake->port()));
    return *fake;
  }
  config::testing::ScopedSettings settings;
  std::optional<FakeObs> fake;
};

TEST_F(Recorder, StartStopRoundTripAsksOnlyWhatIsNeeded) {
  FakeObs& o = obs();
  EXPECT_EQ(recorder::start(), "Recording started -- full screen, with sound.");
  EXPECT_TRUE(o.recording());
  EXPECT_EQ(o.requests(), (Strings{"GetRecordStatus", "StartRecord"}));
  EXPECT_EQ(o.connections().size(), 2u);  // one connection per request

  // A second start sends no StartRecord.
  EXPECT_EQ(recorder::start(), "Recording is already running, sir.");
  EXPECT_EQ(o.requests().back(), "GetRecordStatus");

  EXPECT_EQ(recorder::stop(), "Recording stopped. File: /home/user/Videos/rec.mkv");
  EXPECT_FALSE(o.recording());
  // Stopping again: the refusal is followed by a status query that finds nothing running.
  EXPECT_EQ(recorder::stop(), "No recording was running, sir.");
  auto all = o.requests();
  EXPECT_EQ(Strings(all.end() - 2, all.end()), (Strings{"StopRecord", "GetRecordStatus"}));
}

TEST_F(Recorder, RequestAndIdentifyCarryTheProtocolFields) {
  FakeObs& o = obs();
  EXPECT_TRUE(recorder::available());
  auto c = o.connections().at(0);
  ASSERT_EQ(c.sent.size(), 2u);
  EXPECT_EQ(c.sent[0], (json{{"op", 1}, {"d", {{"rpcVersion", 1}}}}));
  EXPECT_EQ(c.sent[1], (json{{"op", 6},
                                       {"d", {{"requestType", "GetVersion"}, {"requestId", "ostrel"}, {"requestData", json::object()}}}}));
}

TEST_F(Recorder, StopWithoutAPathSaysSo) {
  obs([&](ObsScript& s) { s.stop_without_path = true; s.recording = true; });
  EXPECT_EQ(recorder::stop(), "Recording stopped.");
}

TEST_F(Recorder, StatusSentences) {
  struct Case {
    bool recording;
    double duration_ms, bytes;
    bool omit;
    std::string want;
  };
  const Case cases[] = {
      {false, 0, 0, false, "Recording is stopped."},
      {true, 65999, 1572864, false, "Recording is running -- 1:05, 1.5 MB."},
      {true, 3725400, 0, false, "Recording is running -- 62:05, 0.0 MB."},
      {true, 0, 0, true, "Recording is running -- 0:00, 0.0 MB."},
      {true, 1000, 262144, false, "Recording is running -- 0:01, 0.2 MB."},  // 0.25 MB: half to even
      {true, 1000, 393216, false, "Recording is running -- 0:01, 0.4 MB."},  // 0.375 MB
  };
  for (const Case& k : cases) {
    obs([&](ObsScript& s) { s.recording = k.recording; s.duration_ms = k.duration_ms; s.bytes = k.bytes; s.omit_counters = k.omit; });
    EXPECT_EQ(recorder::status(), k.want) << k.duration_ms << " ms, " << k.bytes << " bytes";
    EXPECT_EQ(recorder::is_recording(), k.recording);
  }
}

TEST_F(Recorder, EventsBeforeTheAnswersAreSkipped) {
  obs([&](ObsScript& s) { s.events_first = true; s.recording = true; s.duration_ms = 5000; });
  EXPECT_EQ(recorder::status(), "Recording is running -- 0:05, 0.0 MB.");
}

TEST_F(Recorder, HelloWithoutDataIdentifiesAsVersionOne) {
  FakeObs& o = obs([&](ObsScript& s) { s.hello_without_d = true; });
  EXPECT_TRUE(recorder::available());
  EXPECT_EQ(o.connections().at(0).identify()->at("d"), (json{{"rpcVersion", 1}}));
}

TEST_F(Recorder, LoginWithThePassword) {
  // The published scheme, worked out independently for the fake's salt and challenge.
  EXPECT_EQ(recorder::_auth("supersecretpassword", FakeObs::SALT, FakeObs::CHALLENGE),
            "UFIaTqN4chAOQ5dZGQJC8MgRRshVl/UsrAoBrMYhnX0=");
  FakeObs& o = obs([&](ObsScript& s) { s.password = "supersecretpassword"; s.recording = true; s.duration_ms = 2000; });
  settings.set("obs_password", "  supersecretpassword \n");  // blanks around it are dropped
  EXPECT_EQ(recorder::status(), "Recording is running -- 0:02, 0.0 MB.");
  EXPECT_EQ(o.connections().at(0).identify()->at("d").value("authentication", ""),
            "UFIaTqN4chAOQ5dZGQJC8MgRRshVl/UsrAoBrMYhnX0=");
}

TEST_F(Recorder, MissingPasswordGivesTheHint) {
  for (const char* password : {"", "   "}) {
    FakeObs& o = obs([&](ObsScript& s) { s.password = "pw"; s.recording = true; });
    settings.set("obs_password", password);
    EXPECT_EQ(recorder::why_not(), PASSWORD_HINT);
    EXPECT_EQ(recorder::start(), PASSWORD_HINT);
    EXPECT_EQ(recorder::status(), PASSWORD_HINT);
    EXPECT_EQ(recorder::stop(), "No recording was running, sir.");
    EXPECT_FALSE(recorder::available());
    EXPECT_TRUE(o.requests().empty());  // nothing is asked without a login
  }
}

TEST_F(Recorder, WrongPasswordIsAConnectionTheApplicationCloses) {
  obs([&](ObsScript& s) { s.password = "right"; });
  settings.set("obs_password", "wrong");
  std::string s = recorder::status();
  EXPECT_EQ(s.rfind("Could not reach OBS: ", 0), 0u) << s;
  EXPECT_NE(s.find("4009"), std::string::npos) << s;
}

TEST_F(Recorder, NothingListening) {
  int port;
  {
    fakes::TcpListener l("127.0.0.1");
    port = l.port();
  }
  settings.set("obs_port", std::to_string(port));
  EXPECT_EQ(recorder::status(), WS_OFF);
  EXPECT_EQ(recorder::start(), WS_OFF);
  EXPECT_EQ(recorder::stop(), "No recording was running, sir.");
  EXPECT_FALSE(recorder::available());
  EXPECT_FALSE(recorder::is_recording());
}

TEST_F(Recorder, RefusedRequests) {
  // No comment and no code: "OBS refused"; the application itself answers, so no hint.
  obs([&](ObsScript& s) { s.refuse = "StartRecord"; s.refuse_status = {{"result", false}}; });
  EXPECT_EQ(recorder::start(), "Recording could not start: ObsError: OBS refused");
  obs([&](ObsScript& s) { s.refuse = "StartRecord"; s.refuse_status = {{"result", false}, {"code", 702}}; });
  EXPECT_EQ(recorder::start(), "Recording could not start: ObsError: 702");
  obs([&](ObsScript& s) { s.refuse = "StopRecord"; s.refuse_status = {{"result", false}, {"code", 702}, {"comment", "The output is busy"}}; s.recording = true; });
  EXPECT_EQ(recorder::stop(), "Could not stop it: ObsError: The output is busy");
  obs([&](ObsScript& s) { s.refuse = "GetRecordStatus"; s.refuse_status = {{"result", false}}; });
  EXPECT_EQ(recorder::status(), "Could not reach OBS.");
}

TEST_F(Recorder, BrokenHelloIsQuoted) {
  obs([&](ObsScript& s) { s.raw_hello = "not json"; });
  std::string s = recorder::status();
  EXPECT_EQ(s, "Could not reach OBS: ObsError: OBS sent a message that is not a JSON object");
  obs([&](ObsScript& s) { s.raw_hello = "[1]"; });
  EXPECT_EQ(recorder::why_not(), s);
}

TEST_F(Recorder, PortSetting) {
  struct Case {
    std::optional<std::string> file;  // settings.json
    int want;
  };
  const Case cases[] = {{std::nullopt, 4455}, {R"({"obs_port": ""})", 4455}, {R"({"obs_port": 0})", 4455},
                        {R"({"obs_port": "0"})", 4455}, {R"({"obs_port": 4460})", 4460}, {R"({"obs_port": " 4461 "})", 4461}};
  for (const Case& k : cases) {
    if (k.file) settings.write(*k.file);
    EXPECT_EQ(recorder::_port(), k.want) << k.file.value_or("unset");
  }
  settings.write(R"({"obs_port": "four"})");
  EXPECT_THROW(recorder::_port(), std::invalid_argument);
  EXPECT_EQ(recorder::status().rfind("Could not reach OBS: invalid_argument: ", 0), 0u);
}

}  // namespace
