#pragma once
// The phone bench with what the find skills read around it: the contacts book in the data
// folder, the phone's contact list, the model's answers, the PC screen's text, the pages opened
// in Chrome and the tools the skills hand over to, each recorded.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/testing/temp_dir.h"
#include "core/agent/calling_face.h"
#include "core/agent/neighbours.h"
#include "core/agent/search_face.h"
#include "core/agent/tables/tools.h"
#include "core/agent/web_face.h"
#include "core/contacts/contacts.h"
#include "core/pc/pc.h"
#include "core/screen/screen.h"
#include "core/skills/app_control/testing/bench.h"
#include "core/skills/find/find.h"
#include "platform/fake/accessibility_fake.h"

namespace finding::testing {

using Lines = std::vector<std::string>;

// A uiautomator dump of a phone screen whose rows carry these texts, top to bottom.
inline std::string dump(const Lines& rows, const std::string& pkg = "com.whatsapp") {
  std::string x = "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?><hierarchy rotation=\"0\">";
  int y = 100;
  for (const std::string& r : rows) {
    x += "<node index=\"0\" text=\"" + r + "\" resource-id=\"\" class=\"android.widget.TextView\" package=\"" + pkg +
         "\" content-desc=\"\" clickable=\"true\" enabled=\"true\" bounds=\"[0," + std::to_string(y) + "][1080," +
         std::to_string(y + 100) + "]\" />";
    y += 120;
  }
  return x + "</hierarchy>";
}

class FindBench : public app_control::testing::Bench {
 protected:
  void SetUp() override {
    Bench::SetUp();
    finding::SLEEP_FN = [this](double s) { waits.push_back(s); };
    calling_face->phone_contacts = [this](bool) { return phone_book; };
    web_face->answer_llm = [this](const std::string& system, const std::string& prompt) {
      prompts.emplace_back(system, prompt);
      std::string a = answers.empty() ? "" : answers.front();
      if (!answers.empty()) answers.pop_front();
      return std::make_pair(a, a.empty() ? std::string() : std::string("gemini"));
    };
    pc::OPEN_IN_CHROME_FN = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    search_face->phone_search_ui = [this](const std::string& q, const std::string& a, const json& target) {
      searched.push_back(q + " in " + a + " on " + target.dump());
      seams::AppSearch out = search_says.empty()
                                 ? seams::AppSearch{seams::SearchDone::typed, "Searched '" + q + "' in " + a + " on your phone."}
                                 : search_says.front();
      if (!search_says.empty()) search_says.pop_front();
      return out;
    };
    for (const char* tool : {"vision_task", "pc_task", "see_screen", "phone_search"})
      agent::TOOLS.bind(tool, [this, tool](const json& a) {
        handed.push_back(std::string(tool) + " " + a.dump());
        return std::string(tool) + " done";
      });
    std::filesystem::remove(contacts::STORE());
    agent::_current.set("tool_ran", false);  // a reset keeps fields added later
    tree = std::make_shared<platform::FakeAccessibility>();
    platform::set_accessibility(tree);
    screen::_reset_for_tests();
  }
  void TearDown() override {
    for (const char* tool : {"vision_task", "pc_task", "see_screen", "phone_search"}) agent::TOOLS.unbind(tool);
    pc::OPEN_IN_CHROME_FN = nullptr;
    finding::SLEEP_FN = nullptr;
    platform::set_accessibility(nullptr);
    screen::_reset_for_tests();
    std::error_code ec;
    std::filesystem::remove(contacts::STORE(), ec);
    Bench::TearDown();
  }

  void book(const json& entries) {
    std::filesystem::create_directories(contacts::STORE().parent_path());
    std::ofstream(contacts::STORE()) << entries.dump();
  }
  // S1 connected and chosen for phone commands.
  void one_phone() {
    phones_on({{"S1", "Samsung", "SM-A515F"}});
    agent::devices()->select("phone", "S1");
  }
  // What phone S1's screen shows (one screen a test: the first rule for a command line wins).
  void phone_screen(const Lines& rows) { adb.on({"-s", "S1", "exec-out", "uiautomator dump /dev/tty"}, {dump(rows)}); }

  // A window in front on the PC whose controls read as these texts, top to bottom.
  std::shared_ptr<platform::FakeAccessWindow> pc_screen(const std::string& title, const Lines& rows) {
    desk->set_foreground(win(title));
    auto w = tree->add(title);
    int y = 60;
    for (const std::string& r : rows) {
      w->add(r, platform::ctl::text, 120, y, 700, y + 20);
      y += 24;
    }
    return w;
  }

  seams::Scoped<seams::WebSkill> web_face{seams::web};
  seams::Scoped<seams::SearchSkill> search_face{seams::search};
  std::shared_ptr<platform::FakeAccessibility> tree;
  base::testing::ScopedEnv no_browser{"PC_CDP_PORT", "1"};  // no DevTools browser answers here
  std::vector<std::pair<std::string, std::string>> phone_book;
  std::deque<std::string> answers;
  std::vector<std::pair<std::string, std::string>> prompts;
  std::deque<seams::AppSearch> search_says;
  Lines opened, searched, handed;
  std::vector<double> waits;
  seams::Scoped<seams::Calling> calling_face{seams::calling};
};

}  // namespace finding::testing
