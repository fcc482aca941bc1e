// The roads through start-up, each run in a child process (the program ends itself), with the
// fake window host, recording stand-ins for the browser and the ADB tool, and the real server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>

#include "settings/paths.h"
#include "app/shell.h"
#include "app/testing/shell_env.h"
#include "base/json_io.h"
#include "platform/exit.h"
#include "platform/fake/webview_fake.h"
#include "platform/message_box.h"
#include "server/serve.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorix_main;
using namespace std::chrono_literals;
using vantorix_main::testing::lines;
using vantorix_main::testing::read_file;

// Checks made in the child: each failure is written to the child's error stream (the log file
// once output is redirected) and turns the exit status into 90.
struct Checks {
  // Goes false at the first failed check and is never set back, so a later check that passes can't
  // hide it.
  bool ok = true;
  // Doesn't stop the child: the checks after a failed one still run and report. A check that
  // indexes or dereferences must therefore guard itself.
  void expect(bool cond, const std::string& what) {
    if (!cond) {
      ok = false;
      std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
    }
  }
  // Flushes every open output stream before the process ends, so the failure lines get out. With
  // one failed check, finish(0) ends with 90 and an EXPECT_EXIT that wants 0 fails.
  [[noreturn]] void finish(int code) {
    std::fflush(nullptr);
    platform::end_process(ok ? code : 90);
  }
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Hooks, environment and files are set up in the parent and reach the child through the fork. What
// the child changes in memory stays there, so results come back by exit status and by files.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blocks until any other holder of this port's lock file has let go. The forked child shares
    // the open file, so the turn lasts until both have closed it.
    turn_.emplace(PREFERRED_PORT);
    // The child is forked at EXPECT_EXIT and goes on from there. The "threadsafe" style would
    // start the test program anew and run this SetUp again, which would wait for the port lock its
    // waiting parent holds.
    GTEST_FLAG_SET(death_test_style, "fast");
    _launch = {};
    // Called for its side effect: it sets VANTORIX_DATA and XDG_RUNTIME_DIR, so it must come
    // before the first paths::data call below.
    vantorix_main::testing::data_dir();
    root_ = vantorix_main::testing::make_dir("vtx-start");
    fs::create_directories(root_ / "bin");
    fs::path lockdir = root_ / "lock";
    fs::create_directories(lockdir);
    // Keeps the instance lock in this test's own folder, so a copy running elsewhere on the
    // machine isn't taken for the first instance. lockdir is captured by value because the factory
    // outlives SetUp.
    platform::set_instance_mutex_factory(
        [lockdir](const std::string& name) { return platform::make_flock_mutex(name, lockdir); });
    adb_log_ = root_ / "adb.log";
    vantorix_main::testing::write_recorder(root_ / "adb", adb_log_);
    ::setenv("ADB_PATH", (root_ / "adb").c_str(), 1);
    ::unsetenv("ADB_SERVER_PORT");
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    // Cleared so that values from the session running the tests don't reach the program.
    for (const char* v : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA", "WAYLAND_DISPLAY"}) ::unsetenv(v);
    ::setenv("DISPLAY", ":987", 1);  // a display that is there as far as the program can tell
    ::setenv("VANTORIX_WAIT_PORT", "yes", 1);
    // The sites listener on a loopback port of its own, beside the developer server's 8000.
    ::setenv("SITES_PORT", "0", 1);
    ::setenv("SITES_LAN", "false", 1);
    ::unsetenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    messages_ = root_ / "messages";
    // Writes to a file because a variable filled in the child would be lost to the parent. It
    // appends, so a second message would show as an extra line.
    platform::set_message_box([m = messages_](const std::string& caption, const std::string& text) {
      std::FILE* f = std::fopen(m.c_str(), "a");
      std::fprintf(f, "%s|%s\n", caption.c_str(), text.c_str());
      std::fclose(f);
    });
    browser_log_ = root_ / "browser.log";
    // The data folder is shared by the tests of this process. A "[webview]" line left by one test
    // would break the check in another that there is none.
    fs::remove(paths::data("vantorix.log"));
  }
  // Runs in the parent only, since the child ends inside the death test. The hooks are
  // process-wide and would otherwise carry over into the next test.
  void TearDown() override {
    platform::fake::FakeWebViewLibrary::uninstall();
    platform::set_instance_mutex_factory(nullptr);
    platform::set_message_box(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The run's bin folder comes first on PATH, so this "chromium" is found before one in /usr/bin.
  void fake_browser() { vantorix_main::testing::write_recorder(root_ / "bin" / "chromium", browser_log_); }
  std::string log() { return read_file(paths::data("vantorix.log")); }
  // The shutdown's mark: "kill-server" sent to the fake ADB tool at the private server port.
  void expect_shutdown(Checks& c) {
    // The recorder appends one line per argument, so equality also fails when the tool was never
    // run (no file, no lines) or was run twice.
    c.expect(lines(adb_log_) == std::vector<std::string>{"kill-server"}, "kill-server sent to ADB");
    c.expect(vantorix_main::testing::env_has(adb_log_.string() + ".env", "ANDROID_ADB_SERVER_PORT"), "ADB server port set");
    c.expect(!vantorix_main::testing::env_has(adb_log_.string() + ".env", "VANTORIX_WAIT_PORT"), "no restart flag for ADB");
  }
  void expect_browser(Checks& c) {
    auto args = lines(browser_log_);
    c.expect(args.size() == 5, "five browser arguments");
    // The emptiness test guards args[0], because a failed size check above doesn't stop the child.
    c.expect(!args.empty() && std::regex_match(args[0], std::regex(R"(--app=http://127\.0\.0\.1:\d+/\?k=[A-Za-z0-9_-]{43})")),
             "the page address");
    c.expect(contains(args, "--user-data-dir=" + paths::data(".edgeapp").string()), "the profile");
    c.expect(!vantorix_main::testing::env_has(browser_log_.string() + ".env", "VANTORIX_WAIT_PORT"), "no restart flag");
  }

  fs::path root_, adb_log_, messages_, browser_log_;
  // Optional so that a test which never binds the port can give its turn back early.
  std::optional<vantorix_main::testing::PortTurn> turn_;  // the start-up takes the preferred port
};

TEST_F(Startup, WindowModeShowsTheSplashThenLoadsThePage) {
  platform::fake::FakeWebViewLibrary lib;
  lib.close_on_load = true;
  lib.install();
  // The checks run inside EXIT_FN, at the moment the program ends itself. Passing its own code on
  // to finish lets the one expected status cover both the checks and the program's result.
  EXPECT_EXIT(
      {
        EXIT_FN = [&](int code) {
          Checks c;
          auto ev = lib.snapshot();
          c.expect(ev.size() == 6, "six window events");
          std::regex page(R"(load:http://127\.0\.0\.1:\d+/\?k=[A-Za-z0-9_-]{43})");
          // The size is tested again first, so that a short event list ends the condition before
          // any index is read.
          c.expect(ev.size() == 6 && ev[0] == "make" && ev[1] == "start" && ev[2] == "dark" &&
                       ev[3] == std::string("script:") + FADE_SCRIPT && std::regex_match(ev[4], page) &&
                       ev[5] == "close",
                   "window events in order");
          c.expect(lib.made && lib.made->title == "Vantorix" && lib.made->html == SPLASH && lib.made->width == 1440 &&
                       lib.made->height == 900 && lib.made->min_width == 960 && lib.made->min_height == 600 &&
                       lib.made->background == "#03050a" && lib.made->text_select && lib.made->maximized,
                   "window settings");
          c.expect(lib.started && lib.started->storage_dir == paths::data(".webview") && !lib.started->debug &&
                       !lib.started->private_mode,
                   "start settings");
          c.expect(lib.has_permission_handler(), "permission rule installed");
          const char* wv = std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
          c.expect(wv && std::string(wv) == "--autoplay-policy=no-user-gesture-required", "autoplay variable");
          // SetUp set this variable to "yes", so its absence shows that the program removed it.
          c.expect(!std::getenv("VANTORIX_WAIT_PORT"), "restart flag removed");
          expect_shutdown(c);
          c.finish(code);
        };
        main_({});
      },
      ::testing::ExitedWithCode(0), "")
      << log();
}

TEST_F(Startup, AServerThatNeverStartsEndsInTheMessageAndNoPage) {
  turn_.reset();  // its server never binds, so it need not wait for the port's turn
  platform::fake::FakeWebViewLibrary lib;
  lib.install();
  EXPECT_EXIT(
      {
        SERVE_FN = [](server::Server&, const server::ServeOptions&) {};
        auto t0 = std::chrono::steady_clock::now();
        EXIT_FN = [&](int code) {
          Checks c;
          auto ev = lib.snapshot();
          c.expect(lines(messages_) == std::vector<std::string>{std::string("Vantorix|") + START_FAILED}, "message");
          c.expect(contains(ev, "close"), "window closed");
          // rfind with position 0 matches only at the start of the event, which makes it a prefix
          // test.
          for (const auto& e : ev) c.expect(e.rfind("load:", 0) != 0, "no page loaded");
          // A lower bound only: the clock starts just before main_, so this test takes at least 15
          // seconds.
          c.expect(std::chrono::steady_clock::now() - t0 >= 15s, "the full start wait");
          expect_shutdown(c);
          c.finish(code);
        };
        main_({});
      },
      ::testing::ExitedWithCode(0), "")
      << log();
}

TEST_F(Startup, WithoutAWebViewTheBrowserWindowOpensQuietly) {
  // Set before the fork, so the child inherits a loader that throws, as if no web-view could be
  // loaded.
  platform::set_webview_loader([]() -> platform::WebViewLibrary& { throw std::runtime_error("not here"); });
  fake_browser();
  EXPECT_EXIT(
      {
        EXIT_FN = [&](int code) {
          Checks c;
          expect_browser(c);
          c.expect(log().find("[webview]") == std::string::npos, "no [webview] line");
          expect_shutdown(c);
          c.finish(code);
        };
        main_({});
      },
      ::testing::ExitedWithCode(0), "")
      << log();
  // The parent still has the throwing loader after the child has ended. EXPECT_EXIT doesn't leave
  // the test on failure, so this line is reached either way.
  platform::set_webview_loader(nullptr);
}

TEST_F(Startup, AWebViewThatFailsToStartGivesOneLineAndTheBrowserWindow) {
  platform::fake::FakeWebViewLibrary lib;
  lib.start_error = "no usable web-view";
  lib.install();
  fake_browser();
  EXPECT_EXIT(
      {
        std::atomic<int> serves{0};
        SERVE_FN = [&](server::Server& s, const server::ServeOptions& o) {
          // Counts the call and then starts the real server, so the browser still gets a page
          // address.
          ++serves;
          s.start(o);
        };
        EXIT_FN = [&](int code) {
          Checks c;
          c.expect(log().find("[webview] runtime_error: no usable web-view\n") != std::string::npos, "[webview] line");
          // Falling back to the browser must use the server already started for the window, not
          // start a second one.
          c.expect(serves.load() == 1, "one server");
          expect_browser(c);
          expect_shutdown(c);
          c.finish(code);
        };
        main_({});
      },
      ::testing::ExitedWithCode(0), "")
      << log();
}

TEST_F(Startup, EdgeSwitchAnywhereSkipsTheWebView) {
  platform::fake::FakeWebViewLibrary lib;
  lib.install();
  fake_browser();
  EXPECT_EXIT(
      {
        EXIT_FN = [&](int code) {
          Checks c;
          // The fake is installed although it should stay unused: an attempt to open a window
          // would leave events here.
          c.expect(lib.snapshot().empty(), "no window made");
          expect_browser(c);
          expect_shutdown(c);
          c.finish(code);
        };
        main_({"--foo", "--edge"});
      },
      ::testing::ExitedWithCode(0), "")
      << log();
}

TEST_F(Startup, SelftestSwitchCountsOnlyFirstWithAPath) {
  // The switch without a path, then the path before the switch: both must give a normal start with
  // the same six window events as the window test.
  for (std::vector<std::string> args : {std::vector<std::string>{"--selftest"}, {"r.json", "--selftest"}}) {
    platform::fake::FakeWebViewLibrary lib;
    lib.close_on_load = true;
    lib.install();
    EXPECT_EXIT(
        {
          EXIT_FN = [&](int code) {
            Checks c;
            c.expect(lib.snapshot().size() == 6, "a normal start");
            c.finish(code);
          };
          main_(args);
        },
        ::testing::ExitedWithCode(0), "")
        << args[0];
  }
  fs::path report = root_ / "r.json";
  EXPECT_EXIT(
      {
        EXIT_FN = [&](int code) {
          Checks c;
          auto r = json_io::read(report);
          // The self-test may pass or fail on this machine. Either is accepted as long as "ok" is
          // true exactly when the status is 0.
          c.expect(r && (*r)["ok"] == (code == 0), "the report agrees with the exit status");
          c.expect(std::getenv("VANTORIX_WAIT_PORT") != nullptr, "the restart variable is left alone");
          // Ends with 0 rather than code, because a failed self-test is no failure here; a failed
          // check still gives 90.
          c.finish(0);
        };
        main_({"--selftest", report.string(), "extra"});
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Startup, ASecondStartRaisesTheWindowAndEndsAtOnce) {
  // The parent holds the instance lock until the test ends, so the child's main_ finds it taken.
  auto first = platform::open_instance_mutex(MUTEX_NAME);
  ASSERT_EQ(first->state(), platform::InstanceMutex::State::owned);
  // Here main_ returns instead of ending the process, and the child goes on to its checks. The
  // status 7 is reached only that way, so an end inside main_ with 0 would fail the test.
  EXPECT_EXIT(
      {
        std::vector<std::string> raised;
        platform::set_raise_window([&](const std::string& t) {
          raised.push_back(t);
          return true;
        });
        auto t0 = std::chrono::steady_clock::now();
        int rc = main_({});
        Checks c;
        c.expect(rc == 0, "returns 0");
        c.expect(std::chrono::steady_clock::now() - t0 < 1s, "within a second");
        c.expect(raised == std::vector<std::string>{"Vantorix"}, "window raised");
        c.expect(_launch.token.empty() && _launch.port == 0, "no token, no port");
        c.expect(!std::getenv("VANTORIX_WAIT_PORT"), "restart flag removed");
        c.finish(7);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
