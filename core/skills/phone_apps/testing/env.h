#pragma once
// A target phone made of lists: its packages, the app in front, the companion app's labels, a
// contacts book that folds names the way the real one does, a data folder of its own, a clock,
// and every face and hook put back after the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/contacts/contacts.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "settings/paths.h"

namespace phone_apps::testing {

class FoldingBook : public agent::BookInMemory {
 public:
  std::string norm(std::string_view name) override { return contacts::_norm(name); }
};

class Env : public ::testing::Test {
 protected:
  void SetUp() override {
    // One data folder for the whole test program: the folder is fixed on first use.
    static const std::filesystem::path dir = [] {
      auto d = std::filesystem::temp_directory_path() / ("vtx_phone_apps_" + std::to_string(::getpid()));
      std::filesystem::create_directories(d);
      setenv("VANTORIX_DATA", d.c_str(), 0);
      return d;
    }();
    data_dir = dir;
    std::error_code ec;
    std::filesystem::remove(learned_file(), ec);
    _reset_learned();
    _reset_labels();
    agent::NOW_FN = [this] { return clock; };
    agent::set_contacts(std::make_shared<FoldingBook>());
    agent::set_choices(nullptr);
    app_control_face->phone_target = [this](const std::string&) { return target; };
    phone_apps_face->phone_packages = [this] { return packages; };
    phone_apps_face->live_labels = _live_labels;
    phone_apps_face->phone_app_pkg = _phone_app_pkg;
    phone_apps_face->phone_app_missing = _phone_app_missing;
    BRIDGE_IDS_FN = [this] { return bridge_ids; };
    BRIDGE_APPS_FN = [this](const std::string& id) {
      ++bridge_asks;
      auto it = bridge_apps.find(id);
      if (it == bridge_apps.end()) throw std::runtime_error("timeout: app list not received yet");
      return it->second;
    };
    // A reset keeps fields that writers added, so the ones read here are set outright.
    agent::_current.reset();
    agent::_current.update(json{{"text", ""}, {"question", false}, {"tool_ran", false}, {"live", false}});
    agent::_ask_dev.reset();
  }
  void TearDown() override {
    agent::NOW_FN = nullptr;
    agent::set_contacts(nullptr);
    agent::set_choices(nullptr);
    agent::TARGET_DEV_FN = nullptr;
    agent::set_devices(nullptr);
    BRIDGE_IDS_FN = nullptr;
    BRIDGE_APPS_FN = nullptr;
    SLEEP_FN = nullptr;
    agent::_current.reset();
    agent::_ask_dev.reset();
    _reset_learned();
    _reset_labels();
    std::error_code ec;
    std::filesystem::remove(learned_file(), ec);
  }
  std::filesystem::path learned_file() const { return paths::data("learned_apps.json"); }

  std::filesystem::path data_dir;
  double clock = 1'000'000.0;
  std::vector<std::string> packages;
  json target = nullptr;
  seams::Scoped<seams::AppControl> app_control_face{seams::app_control};
  seams::Scoped<seams::PhoneApps> phone_apps_face{seams::phone_apps};
  std::vector<std::string> bridge_ids;
  std::map<std::string, json> bridge_apps;
  int bridge_asks = 0;
};

}  // namespace phone_apps::testing
