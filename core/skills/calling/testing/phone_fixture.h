#pragma once
// A calling test: the contacts book's own data folder and settings, a fake ADB tool with the
// phones and contact rows a test sets up, one clock for the frame, the phone layer and the AI
// call, and no screen waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/agent/calling_face.h"
#include "core/agent/frame.h"
#include "core/agent/messaging_face.h"
#include "core/agent/whatsapp_pc_face.h"
#include "core/calls/ai_call.h"
#include "core/contacts/testing/book_fixture.h"
#include "core/phones/neighbours.h"
#include "core/phones/phones.h"
#include "core/skills/calling/calling.h"
#include "tests/fakes/fake_adb.h"

namespace calling::testing {

using Rows = std::vector<std::pair<std::string, std::string>>;

// "Row: n display_name=..., data1=..." as the contacts provider prints them.
inline std::string content_rows(const Rows& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i)
    out += "Row: " + std::to_string(i) + " display_name=" + rows[i].first + ", data1=" + rows[i].second + "\n";
  return out;
}

class CallingTest : public contacts::testing::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    phones::_reset_for_tests();
    phones::set_bridge(nullptr, nullptr);
    phones::SLEEP_FN = [](double) {};
    phones::NOW_FN = [this] { return clock; };
    agent::NOW_FN = [this] { return clock; };
    ai_call::NOW_FN = [this] { return clock; };
    ai_call::_reset_for_tests();
    agent::SEND_WAIT = 0.0;
    SLEEP_FN = [this](double s) { waits.push_back(s); };
    for (agent::Record* r : {&agent::_current, &agent::_last_app, &agent::_last_contact, &agent::_pending_contact,
                             &agent::_pending_call, &agent::_pending_msg, &agent::_number_confirm})
      r->reset();
    agent::_current.update({{"live", false}, {"tool_ran", false}});
    agent::_after_phone_pick.reset();
    _reset_pending_ai_call();
  }
  void TearDown() override {
    phones::SLEEP_FN = nullptr;
    phones::NOW_FN = nullptr;
    agent::NOW_FN = nullptr;
    ai_call::NOW_FN = nullptr;
    agent::SEND_WAIT = 1.0;
    SLEEP_FN = nullptr;
    PHONE_CONTACTS_FN = nullptr;
    BookTest::TearDown();
  }

  // The connected phones, awake, each its own hardware serial. A later call changes the listing.
  void phones_on(const std::vector<std::string>& ids) {
    std::string out = "List of devices attached\n";
    for (const auto& id : ids) out += id + "\tdevice\n";
    if (!listing_.empty()) {
      std::ofstream(listing_ / "out", std::ios::binary | std::ios::trunc) << out << "\n";
      phones::_reset_for_tests();
      return;
    }
    listing_ = adb.on({"devices"}, {out + "\n"});
    adb.on({"-s", "*", "shell", "getprop", "ro.serialno"}, {""});
    adb.on({"-s", "*", "shell", "dumpsys", "power"}, {"  mWakefulness=Awake\n"});
    adb.on({"-s", "*", "shell", "dumpsys", "window"}, {"  mDreamingLockscreen=false\n"});
  }
  // The contacts provider's answer on one phone.
  void contact_rows(const std::string& id, const Rows& rows) {
    adb.on({"-s", id, "shell", "content", "query", "**"}, {content_rows(rows)});
  }
  // Every other command line succeeds (add last: the first matching rule answers).
  void rest_ok() { adb.on({"**"}); }
  // The phone commands that went out, without the listing and the wake checks.
  std::vector<std::string> sent() const { return adb.phone_lines(); }
  // The contact list as the matchers see it, without a phone.
  void listed(const Rows& rows) {
    PHONE_CONTACTS_FN = [this, rows](bool) {
      ++list_reads;
      return rows;
    };
  }

  fakes::FakeAdb adb;
  std::filesystem::path listing_;
  double clock = 1'000'000.0;
  int list_reads = 0;
  std::vector<double> waits;
  seams::Scoped<seams::Messaging> messaging_face{seams::messaging};
  seams::Scoped<seams::Calling> calling_face{seams::calling};
  seams::Scoped<seams::WhatsappPc> whatsapp_pc_face{seams::whatsapp_pc};
};

}  // namespace calling::testing
