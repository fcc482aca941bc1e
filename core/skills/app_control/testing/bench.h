#pragma once
// A phone bench on the fake ADB tool and a fake desktop: phones by id with their bench reports,
// the real device registry over them, a clock, recorded waits, and the neighbours' real functions in
// place (phone apps, WhatsApp Desktop), with a fake ad watcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/agent/app_control_face.h"
#include "core/agent/frame.h"
#include "core/agent/neighbours.h"
#include "core/agent/phone_apps_face.h"
#include "core/agent/watchers_face.h"
#include "core/pc/testing/fake_pc.h"
#include "core/phones/devices.h"
#include "core/phones/neighbours.h"
#include "core/phones/phones.h"
#include "core/phones/shop.h"
#include "core/skills/app_control/app_control.h"
#include "core/skills/phone_apps/phone_apps.h"
#include "core/skills/whatsapp_pc/whatsapp.h"
#include "tests/fakes/fake_adb.h"

namespace app_control::testing {

using Lines = std::vector<std::string>;

// The ad watcher as its callers see it, without the watching thread: its record and texts.
struct FakeWatch {
  bool alive = false;
  std::string where = "pc";
  bool awake = false;
  int skipped = 0;
  double since = 0.0;
};
inline std::mutex& watch_mu() {
  static std::mutex m;
  return m;
}
inline FakeWatch& watch_record() {
  static FakeWatch w;
  return w;
}
inline std::string watch_status_of(const FakeWatch& w) {
  if (!w.alive) return "the watcher is not running";
  long secs = static_cast<long>(agent::now_seconds() - w.since);
  return "watcher " + w.where + " | " + (w.awake ? "awake" : "asleep") + " | " + std::to_string(w.skipped) +
         " ads skipped so far | running " + std::to_string(secs) + "s";
}
inline std::string watch_start(const std::string& where, const nlohmann::ordered_json&) {
  std::lock_guard<std::mutex> g(watch_mu());
  FakeWatch& w = watch_record();
  if (w.alive) return watch_status_of(w);
  w = FakeWatch{true, where.empty() ? std::string("pc") : where, true, 0, agent::now_seconds()};
  return "Watching -- ads will be skipped automatically.";
}
inline std::string watch_stop() {
  std::lock_guard<std::mutex> g(watch_mu());
  FakeWatch& w = watch_record();
  if (!w.alive) return "The watcher was already off.";
  w.alive = w.awake = false;
  return "Watcher stopped" + (w.skipped > 0 ? " -- " + std::to_string(w.skipped) + " ad hataye the" : "") + ".";
}
inline std::string watch_status() {
  std::lock_guard<std::mutex> g(watch_mu());
  return watch_status_of(watch_record());
}
inline void watch_skipped() {
  std::lock_guard<std::mutex> g(watch_mu());
  ++watch_record().skipped;
}
inline void reset_watch() {
  std::lock_guard<std::mutex> g(watch_mu());
  watch_record() = FakeWatch{};
}

class Bench : public pc::testing::PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    phones::_reset_for_tests();
    devices::_reset_for_tests();
    phones::SLEEP_FN = [](double) {};
    phones::NOW_FN = [this] { return clock; };
    devices::NOW_FN = [this] { return clock; };
    agent::NOW_FN = [this] { return clock; };
    app_control::SLEEP_FN = [this](double s) { tool_waits.push_back(s); };
    shop::REPORT_FN = [this](const std::string& id) {
      auto it = reports.find(id);
      if (it == reports.end()) throw std::runtime_error("no report for " + id);
      return it->second;
    };
    phones::set_front_app([this](const std::string& serial) { return front_fn ? front_fn(serial) : std::string(); });
    agent::set_devices(std::make_shared<devices::Registry>());
    agent::set_choices(nullptr);
    agent::TARGET_DEV_FN = [this] { return dev; };
    install_neighbours();
    whatsapp_pc_face->clear_search = [] { return whatsapp_pc::whatsapp_clear_search(); };
    app_control_face->phone_target = [](const std::string& w) { return _phone_target(w); };
    watchers_face->ad_watch_start = watch_start;
    watchers_face->ad_watch_stop = watch_stop;
    reset_watch();
    agent::_last_app.reset();
    agent::_last_app.update(json{{"pc_window", nullptr}, {"pc_at", 0.0}});  // a reset keeps added fields
    agent::_last_site.reset();
    agent::_current.reset();
    agent::_after_phone_pick.reset();
    // Anything not scripted succeeds with no output.
    auto rule = adb.dir() / "rules" / "9999";
    std::filesystem::create_directories(rule);
    std::ofstream(rule / "argv.json") << R"(["**"])";
  }
  void TearDown() override {
    agent::TARGET_DEV_FN = nullptr;
    agent::set_devices(nullptr);
    agent::set_choices(nullptr);
    agent::_last_app.reset();
    agent::_last_site.reset();
    agent::_current.reset();
    agent::_after_phone_pick.reset();
    reset_watch();
    shop::REPORT_FN = nullptr;
    phones::set_front_app(nullptr);
    phones::SLEEP_FN = nullptr;
    phones::NOW_FN = nullptr;
    devices::NOW_FN = nullptr;
    agent::NOW_FN = nullptr;
    app_control::SLEEP_FN = nullptr;
    devices::_reset_for_tests();
    phones::_reset_for_tests();
    PcTest::TearDown();
  }

  // Connected phones: (id, brand, model[, hardware serial: the id when not given]). The device
  // registry's cached rows are left to expire.
  void phones_on(const std::vector<std::vector<std::string>>& rows) {
    clock += devices::TTL + 1;
    std::vector<std::pair<std::string, std::string>> listing;
    for (const auto& r : rows) {
      listing.emplace_back(r[0], "device");
      shop::BenchReport b;
      b.serial = r[0];
      b.hw_serial = r.size() > 3 ? r[3] : r[0];
      b.brand = r.size() > 1 ? r[1] : "";
      b.model = r.size() > 2 ? r[2] : "";
      b.android = "13";
      b.battery_pct = "87";
      reports[r[0]] = b;
      adb.on({"-s", r[0], "shell", "getprop", "ro.serialno"}, {b.hw_serial + "\n"});
    }
    adb.devices(listing);
  }
  // The launcher apps a phone lists.
  void apps_on(const std::string& id, const std::vector<std::string>& pkgs) {
    std::string out;
    for (const auto& p : pkgs) out += p + "/.Main\n";
    adb.on({"-s", id, "shell", "cmd", "package", "query-activities", "**"}, {out});
  }
  // The commands one phone got, without the device selection; the waking steps left out.
  Lines sent_to(const std::string& id) const {
    Lines out;
    for (const auto& c : adb.calls()) {
      if (c.argv.size() < 3 || c.argv[0] != "-s" || c.argv[1] != id) continue;
      std::string l;
      for (size_t i = 2; i < c.argv.size(); ++i) l += (l.empty() ? "" : " ") + c.argv[i];
      if (l.rfind("shell dumpsys", 0) == 0 || l == "shell input keyevent 224" || l == "shell getprop ro.serialno")
        continue;
      out.push_back(l);
    }
    return out;
  }
  agent::ChoicePending offer() { return agent::choices()->pending(); }

  // The neighbours as their owners' registration entries fill them.
  void install_neighbours() {
    phone_apps_face->phone_packages = phone_apps::_phone_packages;
    phone_apps_face->phone_app_pkg = phone_apps::_phone_app_pkg;
    phone_apps_face->phone_app_missing = phone_apps::_phone_app_missing;
    phone_apps_face->pkg_label = phone_apps::_pkg_label;
    phone_apps_face->name_ratio = phone_apps::_name_ratio;
    phone_apps_face->phones_named = phone_apps::_phones_named;
  }

  fakes::FakeAdb adb;
  std::map<std::string, shop::BenchReport> reports;
  std::string dev = "pc";
  double clock = 10000.0;
  seams::Scoped<seams::AppControl> app_control_face{seams::app_control};
  seams::Scoped<seams::PhoneApps> phone_apps_face{seams::phone_apps};
  // The fake ad watcher.
  seams::Scoped<seams::Watchers> watchers_face{seams::watchers};
  std::vector<double> tool_waits;
  // The component in front on a phone ("pkg/activity"), by serial ("" for the default phone).
  std::function<std::string(const std::string&)> front_fn;
};

}  // namespace app_control::testing
