#pragma once
// A routine book of the test's own in a fresh folder, recorded pauses, scripted screens and web
// steps, and the console lines a call printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "core/learned/learned.h"

namespace learned::testing {

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<base::testing::TempDir>();
    _use_file_for_tests(book_file());
    clear_last_options();
    SLEEP_FN = [this](double s) {
      std::lock_guard<std::mutex> g(mu);
      waits.push_back(s);
    };
    READ_FN = [this](const std::string& where, const std::string& serial, const std::string& window) {
      std::lock_guard<std::mutex> g(mu);
      reads.push_back(where + "|" + serial + "|" + window);
      if (screens.empty()) return std::vector<screen::Item>{};
      std::vector<screen::Item> s = screens.front();
      if (screens.size() > 1) screens.pop_front();
      return s;
    };
  }
  void TearDown() override {
    SLEEP_FN = nullptr;
    READ_FN = nullptr;
    WEB_ACT_FN = nullptr;
    WEB_GOTO_FN = nullptr;
    PAGE_TEXTS_FN = nullptr;
    clear_last_options();
    _use_file_for_tests(dir->path() / "gone" / "learned.json");
    dir.reset();
  }

  std::filesystem::path book_file() const { return dir->path() / "learned.json"; }
  std::filesystem::path bak_file() const { return dir->path() / "learned.json.bak"; }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A routine put straight into the book file, read at the next lookup.
  void store(const json& book) {
    write(book_file(), book.dump(2));
    _use_file_for_tests(book_file());
  }
  json routine(const std::string& name) { return _load().value(name, json()); }

  static screen::Item item(std::string text, int y = 100, std::string kind = "TextView", std::string rid = "") {
    return screen::Item{std::move(text), 50, y, true, std::move(kind), "uiautomator", std::move(rid)};
  }

  std::unique_ptr<base::testing::TempDir> dir;
  std::mutex mu;
  std::vector<double> waits;
  std::vector<std::string> reads;
  // Each reading takes the next screen; the last one stays.
  std::deque<std::vector<screen::Item>> screens;
};

// A routine book of its own in a fresh folder whose replays run their web steps against a script:
// how the router's and the skills' tests reach taught routines through the book's own calls.
class WebBook {
 public:
  WebBook() {
    _use_file_for_tests(file());
    clear_last_options();
    SLEEP_FN = [](double) {};
    WEB_ACT_FN = [this](int, const std::string& by, const std::string& val, const std::string& what,
                        const std::string& text) {
      acts.push_back(what + " " + by + "=" + val + (text.empty() ? "" : ": " + text));
      bool shown = std::find(missing.begin(), missing.end(), val) == missing.end();
      return std::make_pair(shown, std::string(shown ? "" : "not on the page"));
    };
    PAGE_TEXTS_FN = [this](int) { return page; };
  }
  ~WebBook() {
    SLEEP_FN = nullptr;
    WEB_ACT_FN = nullptr;
    PAGE_TEXTS_FN = nullptr;
    clear_last_options();
    _use_file_for_tests(dir_.path() / "gone" / "learned.json");
  }
  WebBook(const WebBook&) = delete;
  WebBook& operator=(const WebBook&) = delete;

  // The routine in place of the whole book; its steps are web taps and typing, in order.
  void only(const std::string& name, const std::string& where, const std::vector<std::string>& slots, json steps) {
    store({{name, {{"name", name}, {"where", where}, {"app", ""}, {"slots", slots}, {"steps", std::move(steps)}}}});
  }
  void store(const json& book) {
    std::ofstream(file(), std::ios::binary) << book.dump(2);
    _use_file_for_tests(file());
  }
  static json tap(const std::string& locator) { return {{"do", "tap"}, {"find", {{"web", locator}}}}; }
  static json type(const std::string& locator, const std::string& value) {
    return {{"do", "type"}, {"find", {{"web", locator}}}, {"value", value}};
  }

  std::vector<std::string> acts;     // "tap text=Ravi", "type aria=Message: hello"
  std::vector<std::string> missing;  // locator values the page does not show
  std::vector<std::string> page;     // the page's short texts, where near names are looked for

 private:
  std::filesystem::path file() const { return dir_.path() / "learned.json"; }
  base::testing::TempDir dir_;
};

// Standard output while it lives, as lines.
class Console {
 public:
  Console() { ::testing::internal::CaptureStdout(); }
  ~Console() {
    if (!done_) (void)::testing::internal::GetCapturedStdout();
  }
  std::vector<std::string> lines() {
    done_ = true;
    std::stringstream ss(::testing::internal::GetCapturedStdout());
    std::vector<std::string> out;
    for (std::string l; std::getline(ss, l);) out.push_back(l);
    return out;
  }

 private:
  bool done_ = false;
};

}  // namespace learned::testing
