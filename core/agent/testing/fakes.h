#pragma once
// Fakes of the grammar's neighbours for tests, and a guard that puts the stand-ins back.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/agent/calling_face.h"
#include "core/agent/neighbours.h"

namespace agent::testing {

// A device registry whose calls can be made to fail and are counted.
class FakeDevices : public DevicesInMemory {
 public:
  bool fail_list = false;
  bool fail_rows = false;
  bool fail_focus = false;
  int list_calls = 0;
  int select_calls = 0;
  json last_selection;

  // Phones as rows of {id, kind, label}.
  void phones(const std::vector<std::pair<std::string, std::string>>& id_label) {
    json rows = json::array();
    for (const auto& [id, label] : id_label)
      rows.push_back(json{{"id", id}, {"kind", "phone"}, {"label", label}});
    set_phones(rows);
  }

  std::string focus() override {
    if (fail_focus) throw std::runtime_error("registry down");
    return DevicesInMemory::focus();
  }
  json list_all(bool fresh = false) override {
    ++list_calls;
    if (fail_list) throw std::runtime_error("adb did not answer");
    return DevicesInMemory::list_all(fresh);
  }
  json rows(bool fresh = false) override {
    if (fail_rows) throw std::runtime_error("adb did not answer");
    return DevicesInMemory::rows(fresh);
  }
  std::string select(std::string_view kind, const json& which) override {
    ++select_calls;
    last_selection = which;
    return DevicesInMemory::select(kind, which);
  }
};

// The target phone's own contact list: names asked for are recorded.
struct FakePhone {
  std::vector<std::string> contacts;  // names the phone holds (matched case-insensitively, trimmed)
  std::vector<std::string> asked;     // every name looked up, as passed
  bool fail = false;

  auto fn() {
    return [this](std::string_view name, int limit) {
      asked.emplace_back(name);
      if (fail) throw std::runtime_error("phone unreachable");
      std::vector<std::pair<std::string, std::string>> out;
      std::string want = lower(std::string(name));
      want.erase(0, want.find_first_not_of(' '));
      want.erase(want.find_last_not_of(' ') + 1);
      for (const std::string& c : contacts)
        if (lower(c) == want && static_cast<int>(out.size()) < limit) out.emplace_back(c, "+911234567890");
      return out;
    };
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
};

// Installs fresh stand-ins for the test and restores them at the end of the scope.
class NeighbourGuard {
 public:
  NeighbourGuard() {
    reset();
    *calling = seams::calling_stand_ins();
  }
  ~NeighbourGuard() { reset(); }
  NeighbourGuard(const NeighbourGuard&) = delete;
  NeighbourGuard& operator=(const NeighbourGuard&) = delete;

  // The phone's contacts as the calling face gives them; a test sets its slots.
  seams::Scoped<seams::Calling> calling{seams::calling};

 private:
  static void reset() {
    set_contacts(nullptr);
    set_devices(nullptr);
    set_choices(nullptr);
    TARGET_DEV_FN = nullptr;
  }
};

}  // namespace agent::testing
