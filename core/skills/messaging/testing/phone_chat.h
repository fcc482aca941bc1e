#pragma once
// A messaging test on one fake phone "S1": the calling skills' phone test (fake ADB tool, clock,
// no waits, the one-phone choice) plus screens from this folder's UI dumps that follow the flow
// (after the typing, after the Send tap).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/skills/calling/testing/phone_fixture.h"
#include "core/skills/messaging/messaging.h"

namespace messaging::testing {

using fakes::FakeAdb;

inline std::string fixture(const std::string& name, const std::string& dir = "core/skills/messaging/testing") {
  const char* src = std::getenv("VTX_SOURCE_DIR");
  std::filesystem::path p = std::filesystem::path(src ? src : ".") / dir / name;
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The click-to-chat hand-over page and other screens of the calling skills' tests.
inline std::string calling_fixture(const std::string& name) { return fixture(name, "core/skills/calling/testing"); }

// The Send button's centre in the WhatsApp chat dumps.
inline const std::vector<std::string> SEND_TAP = {"-s", "S1", "shell", "input", "tap", "970", "2300"};

class PhoneChat : public calling::testing::CallingTest {
 protected:
  void SetUp() override {
    CallingTest::SetUp();
    messaging::SLEEP_FN = [this](double s) { waits.push_back(s); };
    messaging::_reset_last_sent();
    phones_on({"S1"});
  }
  void TearDown() override {
    messaging::SLEEP_FN = nullptr;
    CallingTest::TearDown();
  }
  // A phone with no rules and no state yet (for one table row after another).
  void fresh() {
    adb.clear_log();
    std::error_code ec;
    std::filesystem::remove(adb.dir() / "state", ec);
    std::filesystem::remove_all(adb.dir() / "rules", ec);
    std::filesystem::create_directories(adb.dir() / "rules", ec);
    listing_.clear();
    phones_on({"S1"});
    messaging::_reset_last_sent();
  }
  // The screen in state `when` ("" at first), as a dump of this folder or as given.
  void screen(const std::string& xml, const std::string& when = "") {
    std::string body = xml.starts_with("<") ? xml : fixture(xml);
    // Read for the default phone, or for a chosen one by its id.
    for (std::vector<std::string> argv : {std::vector<std::string>{"exec-out", "uiautomator dump /dev/tty"},
                                          std::vector<std::string>{"-s", "*", "exec-out", "uiautomator dump /dev/tty"}}) {
      std::filesystem::path r = adb.on(argv, {body});
      if (!when.empty()) FakeAdb::states(r, when);
    }
  }
  // A command line that moves the phone into state `then`.
  void leads_to(const std::vector<std::string>& argv, const std::string& then) { FakeAdb::moves(adb.on(argv), then); }
  // `before` until Send is tapped, `after` from then on. Later states go first: the first rule
  // that answers wins.
  void chat(const std::string& before, const std::string& after) {
    leads_to(SEND_TAP, "sent");
    screen(after, "sent");
    screen(before);
  }
  std::vector<std::string> taps() const {
    std::vector<std::string> out;
    for (const std::string& l : sent())
      if (l.find("input tap") != std::string::npos) out.push_back(l.substr(l.find("tap ") + 4));
    return out;
  }
  std::vector<std::string> typed() const {
    std::vector<std::string> out;
    for (const std::string& l : sent())
      if (l.find("input text") != std::string::npos) out.push_back(l.substr(l.find("text ") + 5));
    return out;
  }
  size_t reads() const {
    size_t n = 0;
    for (const std::string& l : adb.lines()) n += l.find("uiautomator dump") != std::string::npos;
    return n;
  }
};

}  // namespace messaging::testing
