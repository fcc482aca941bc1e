#pragma once
// The neighbours heard-speech repair reads, as fakes a test sets up: the target device, the
// phone's contacts and packages, a contacts book with family entries, the PC's app test and
// the clock. Everything is put back when the fixture ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/testing/fakes.h"
#include "core/pc/pc.h"
#include "core/repair/repair.h"
#include "settings/paths.h"
#include "tests/testing/assistant.h"

namespace repair::testing {

namespace fs = std::filesystem;

// One data folder for the whole test program: the server harness's, so the end-to-end tests
// in the same program agree on it.
using DataFolder = e2e::testing::DataFolder;

// A book whose reads can be made to fail.
class FakeBook : public agent::BookInMemory {
 public:
  using agent::BookInMemory::BookInMemory;
  bool fail = false;
  std::vector<std::pair<std::string, std::string>> book() override {
    if (fail) throw std::runtime_error("contacts.json unreadable");
    return agent::BookInMemory::book();
  }
  std::optional<std::string> family_of(std::string_view name) override {
    if (fail) throw std::runtime_error("contacts.json unreadable");
    return agent::BookInMemory::family_of(name);
  }
};

class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(paths::MEMORY_DIR(), ec)) fs::remove_all(e.path(), ec);
    agent::TARGET_DEV_FN = [this] { return target; };
    guard_.calling->phone_contacts = [this](bool) {
      if (phone_fails) throw std::runtime_error("phone gone");
      return phone;
    };
    phone_apps_face->phone_packages = [this] { return packages; };
    agent::set_contacts(book);
    pc::LOOKS_LIKE_APP_FN = [this](const std::string& w) {
      if (pc_fails) throw std::runtime_error("start menu unreadable");
      return std::find(pc_apps.begin(), pc_apps.end(), w) != pc_apps.end();
    };
    CLOCK_FN = [this] { return clock; };
    _reset_vocab_cache();
    agent::_turn.reset();
    agent::_current.reset();
    agent::_current.set("tool_ran", false);  // a reset keeps fields added since
  }
  void TearDown() override {
    pc::LOOKS_LIKE_APP_FN = nullptr;
    CLOCK_FN = nullptr;
    _reset_vocab_cache();
    agent::_turn.reset();
    agent::_current.reset();
  }

  agent::testing::NeighbourGuard guard_;
  seams::Scoped<seams::PhoneApps> phone_apps_face{seams::phone_apps};
  std::string target = "pc";
  std::vector<std::pair<std::string, std::string>> phone;
  bool phone_fails = false;
  std::vector<std::string> packages;
  std::shared_ptr<FakeBook> book = std::make_shared<FakeBook>();
  std::vector<std::string> pc_apps;
  bool pc_fails = false;
  double clock = 1'800'000'000.0;
};

}  // namespace repair::testing
