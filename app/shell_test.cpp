/*
 * Drives the start-up pieces of vantorix_main against real sockets, lock files and small shell
 * scripts that stand in for browsers, with a fake web-view where a window is needed. Much of what
 * it touches is shared by the whole process: _launch, _state, the platform hooks and the
 * environment. Tests therefore set what they depend on before the call, and the two fixtures empty
 * their hooks again in TearDown. Several tests measure time: a lower bound proves that a call
 * waited, an upper bound that it did not wait too long. The browser tests judge by traces left on
 * disk, since a recorder's log exists only if that browser was started.
 */
#include "app/shell.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "app/launch_app.h"
#include "settings/paths.h"
#include "app/testing/shell_env.h"
#include "base/json_io.h"
#include "platform/fake/webview_fake.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;
using namespace vantorix_main;
using namespace std::chrono_literals;
using vantorix_main::testing::read_file;

// A live listener on the port.
struct Held {
  // -1 means that no port is held, either because bind or listen failed or because release has
  // run. Tests read it to decide whether to skip.
  int fd = -1;
  // Takes the port on the loopback address only. It does not throw when the port is taken: fd
  // becomes -1 and the caller decides what that means.
  explicit Held(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  void release() {
    // The reset to -1 makes a second call harmless. Without it the destructor would close the same
    // number again after an early release, and by then that number could belong to another open
    // file.
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~Held() { release(); }
};

// 32 bytes are 256 bits and a base64 character carries 6, so 42 characters hold 252 bits and a
// 43rd is needed for the last 4. Padding would make it 44, and "=" is not in the accepted
// alphabet.
TEST(Token, FortyThreeUrlSafeCharactersFromThirtyTwoRandomBytes) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string t = _make_token();
    ASSERT_EQ(t.size(), 43u);
    EXPECT_EQ(t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    seen.insert(t);
  }
  // A set drops duplicates, so a size below 50 means that a token was repeated.
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(page_address(47861, "abc"), "http://127.0.0.1:47861/?k=abc");
}

// With the preferred port held and no waiting asked for, the pick has to settle on another port
// straight away.
TEST(Port, ATakenPortIsNotFreeAndThePickFallsBackAtOnce) {
  vantorix_main::testing::PortTurn turn(PREFERRED_PORT);
  Held pref(PREFERRED_PORT);
  if (pref.fd < 0) GTEST_SKIP() << "the preferred port is in use by something else";
  EXPECT_FALSE(_port_free(PREFERRED_PORT));
  auto t0 = std::chrono::steady_clock::now();
  int p = _pick_port(false);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);  // one test, no sleep
  EXPECT_NE(p, PREFERRED_PORT);
  EXPECT_GT(p, 0);
  // The pick only chooses a number. The port must still be free afterwards, because the server has
  // yet to bind it.
  EXPECT_TRUE(_port_free(p));
}

// The listener lets go after 700 ms. A pick that waits has to keep trying and still come back with
// the preferred port, not with a substitute.
TEST(Port, ARestartedCopyWaitsForThePreferredPort) {
  vantorix_main::testing::PortTurn turn(PREFERRED_PORT);
  Held pref(PREFERRED_PORT);
  if (pref.fd < 0) GTEST_SKIP() << "the preferred port is in use by something else";
  std::thread([&] {
    std::this_thread::sleep_for(700ms);
    pref.release();
  }).detach();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(_pick_port(true), PREFERRED_PORT);
  auto took = std::chrono::steady_clock::now() - t0;
  // The bound is 600 ms and not 700 because the other thread may begin its sleep shortly before t0
  // is read, which makes the measured wait a little shorter.
  EXPECT_GE(took, 600ms);
  EXPECT_LT(took, 3s);
}

TEST(Permission, MicrophoneOnlyForExactlyTheProgramsOwnOrigin) {
  // on_permission receives no port, so the program's own port has to be in _launch before the
  // first case runs.
  _launch.port = 47861;
  using platform::Decision;
  using platform::Permission;
  struct Case {
    const char* uri;
    Permission kind;
    Decision want;
  } cases[] = {
      {"http://127.0.0.1:47861/?k=abc", Permission::microphone, Decision::allow},
      {"http://127.0.0.1:47861", Permission::microphone, Decision::allow},
      {"http://127.0.0.1:47861/", Permission::camera, Decision::deny},
      {"http://127.0.0.1:47861/", Permission::notifications, Decision::deny},
      {"http://127.0.0.1:47861/", Permission::geolocation, Decision::deny},
      {"http://127.0.0.1:8080/", Permission::microphone, Decision::deny},      // another loopback port
      {"http://127.0.0.1:478610/", Permission::microphone, Decision::deny},    // a longer port
      {"http://127.0.0.1/", Permission::microphone, Decision::deny},
      {"http://localhost:47861/", Permission::microphone, Decision::deny},
      {"https://127.0.0.1:47861/", Permission::microphone, Decision::deny},
      {"http://127.0.0.1:47861.evil.example/", Permission::microphone, Decision::deny},
      {"https://example.com/", Permission::microphone, Decision::deny},
      {"", Permission::microphone, Decision::deny},
  };
  for (const auto& c : cases) EXPECT_EQ(on_permission(c.uri, c.kind), c.want) << c.uri;
}

TEST(Permission, TheRuleIsInstalledOncePerProcess) {
  platform::fake::FakeWebViewLibrary lib;
  lib.install();
  _launch.port = 5555;
  _allow_own_mic();
  _allow_own_mic();
  // Two calls but one installation: the second call must find the rule in place and leave it
  // alone.
  EXPECT_EQ(lib.handler_sets, 1);
  EXPECT_EQ(lib.request("http://127.0.0.1:5555/", platform::Permission::microphone), platform::Decision::allow);
  // lib is local to this test, so it is uninstalled before it goes out of scope.
  platform::fake::FakeWebViewLibrary::uninstall();
}

// A web-view that cannot be loaded must not stop the start-up: the exception is caught inside
// _allow_own_mic and becomes one line with a tag, the kind without "std::", and the message.
TEST(Permission, WithoutAWebViewOneLineIsPrinted) {
  platform::set_webview_loader([]() -> platform::WebViewLibrary& { throw std::runtime_error("no web-view here"); });
  ::testing::internal::CaptureStdout();
  _allow_own_mic();
  std::string out = ::testing::internal::GetCapturedStdout();
  // Takes the throwing loader out again, so that it does not reach later tests.
  platform::set_webview_loader(nullptr);
  EXPECT_EQ(out, "[webview mic] runtime_error: no web-view here\n");
}

// Gives each test its own lock directory, so a copy of the program running on the same machine
// cannot influence the result. Requests to raise a window are recorded by title and answered with
// success.
class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vantorix_main::testing::make_dir("vtx-lock");
    platform::set_instance_mutex_factory(
        [d = dir_](const std::string& name) { return platform::make_flock_mutex(name, d); });
    // The hook holds a pointer to this fixture, which is why TearDown has to empty it before the
    // fixture is destroyed.
    platform::set_raise_window([this](const std::string& t) {
      raised_.push_back(t);
      return true;
    });
    _state.mutex.reset();
  }
  void TearDown() override {
    platform::set_instance_mutex_factory(nullptr);
    platform::set_raise_window(nullptr);
    // Releases the lock before the directory with its file is removed.
    _state.mutex.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::vector<std::string> raised_;
};

TEST_F(SingleInstance, FirstRunsSecondRaisesTheWindowAndStops) {
  ASSERT_TRUE(_single_instance(false));
  ASSERT_TRUE(_state.mutex);
  // Moving the mutex out keeps the lock held while _state looks like that of a fresh process. A
  // flock belongs to the opened file and not to the process, so the next attempt is refused even
  // though it comes from the same process.
  auto first = std::move(_state.mutex);  // still held: "another process"
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(_single_instance(false));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 200ms);
  EXPECT_EQ(raised_, std::vector<std::string>{"Vantorix"});
  EXPECT_FALSE(_state.mutex);
  // Without focus the answer is still a refusal, but no window is raised: the count stays at the 1
  // from the call before.
  EXPECT_FALSE(_single_instance(false, /*focus=*/false));
  EXPECT_EQ(raised_.size(), 1u);
}

TEST_F(SingleInstance, ARestartedCopyWaitsForTheOldOne) {
  auto old = platform::make_flock_mutex(MUTEX_NAME, dir_);
  ASSERT_EQ(old->state(), platform::InstanceMutex::State::owned);
  EXPECT_FALSE(_single_instance(true, true, 300));
  // A copy that waits gives up after its 300 ms without raising the window, although focus was
  // true. The window it would raise belongs to the copy that is on its way out.
  EXPECT_TRUE(raised_.empty());
  std::thread([&] {
    std::this_thread::sleep_for(300ms);
    old.reset();  // not owned any more once closed: stands for the old process ending
  }).join();
  EXPECT_TRUE(_single_instance(true, true, 2000));
  EXPECT_TRUE(_state.mutex);
}

// The profile directory does not exist yet, so seeding has to create it along with "Default". The
// address carries a token and a fragment to show that only the origin becomes the key.
TEST(PreGrant, AFreshProfileGetsTheMicrophoneEntryOnly) {
  vantorix_main::testing::data_dir();
  fs::path profile = vantorix_main::testing::make_dir("vtx-profile") / "p";
  launch_app::seed_mic_permission_for(profile, "http://127.0.0.1:47861/?k=secret#x");
  fs::path prefs = profile / "Default" / "Preferences";
  auto doc = json_io::read(prefs);
  ASSERT_TRUE(doc);
  const auto& ex = (*doc)["profile"]["content_settings"]["exceptions"];
  ASSERT_EQ(ex.size(), 1u);  // never the camera
  const auto& e = ex["media_stream_mic"]["http://127.0.0.1:47861,*"];
  EXPECT_EQ(e["setting"], 1);
  // get<std::string> throws if the stamp was written as a number. Its value, around 1.3e16, is
  // above 2^53 (about 9.0e15), past which a double can no longer hold every whole number.
  std::string stamp = e["last_modified"].get<std::string>();
  // Microseconds since 1601: 17 digits for the present era.
  EXPECT_EQ(stamp.size(), 17u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  std::string text = read_file(prefs);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.find("\"setting\": 1"), std::string::npos);
  EXPECT_FALSE(fs::exists(prefs.string() + ".tmp"));
  // The token in the address grants access to the page and must not end up in the browser's
  // profile.
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

// The file starts with an unrelated setting, an entry for another origin and an old entry for this
// one with setting 2. Seeding may change only the last of these.
TEST(PreGrant, KeepsWhatIsThereAndReplacesOnlyThisOrigin) {
  fs::path profile = vantorix_main::testing::make_dir("vtx-profile");
  fs::create_directories(profile / "Default");
  json_io::write_atomic(profile / "Default" / "Preferences",
                       R"({"browser": {"x": "é"}, "profile": {"content_settings": {"exceptions": {)"
                       R"("media_stream_mic": {"http://127.0.0.1:5000,*": {"setting": 1},)"
                       R"( "http://127.0.0.1:47861,*": {"last_modified": "1", "setting": 2}}}}}})");
  launch_app::seed_mic_permission_for(profile, "http://127.0.0.1:47861/?k=t");
  std::string text = read_file(profile / "Default" / "Preferences");
  EXPECT_NE(text.find("\"x\": \"\\u00e9\""), std::string::npos);  // ASCII only
  auto doc = *json_io::parse(text);
  auto& mic = doc["profile"]["content_settings"]["exceptions"]["media_stream_mic"];
  // Still two entries: the old one for this origin was replaced, not joined by a second.
  EXPECT_EQ(mic.size(), 2u);
  EXPECT_EQ(mic.begin().key(), "http://127.0.0.1:5000,*");  // order kept
  EXPECT_EQ(mic["http://127.0.0.1:47861,*"]["setting"], 1);
  EXPECT_NE(mic["http://127.0.0.1:47861,*"]["last_modified"], "1");
}

TEST(PreGrant, ABrokenFileIsLeftAloneWithOneLine) {
  fs::path profile = vantorix_main::testing::make_dir("vtx-profile");
  fs::create_directories(profile / "Default");
  // The two texts fail at different stages. The first is not JSON at all; the second parses, but
  // "profile" is an array, so the failure comes only on the way down to the exceptions.
  for (std::string bad : {std::string("{not json"), std::string(R"({"profile": [1]})")}) {
    json_io::write_atomic(profile / "Default" / "Preferences", bad);
    ::testing::internal::CaptureStdout();
    launch_app::seed_mic_permission_for(profile, "http://127.0.0.1:47861/");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("mic-permission seed skipped: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    // The text must be unchanged to the byte, so nothing may be written before the whole document
    // has proved usable.
    EXPECT_EQ(read_file(profile / "Default" / "Preferences"), bad);
  }
}

TEST(PreGrant, Origins) {
  EXPECT_EQ(launch_app::_origin("http://127.0.0.1:47861/?k=abc"), "http://127.0.0.1:47861");
  EXPECT_EQ(launch_app::_origin("http://localhost:8000"), "http://localhost:8000");
  EXPECT_EQ(launch_app::_origin("https://a.b:1#frag"), "https://a.b:1");
  // An address without a scheme has no origin and is refused with an exception, not turned into a
  // key that would match nothing.
  EXPECT_THROW(launch_app::_origin("127.0.0.1:80"), std::invalid_argument);
}

// Hides the machine's real browsers by clearing the variables that lead to them and pointing PATH
// at a bin directory of its own. A test then sees only the browsers it has written itself.
class Fallback : public ::testing::Test {
 protected:
  void SetUp() override {
    vantorix_main::testing::data_dir();
    root_ = vantorix_main::testing::make_dir("vtx-edge");
    for (const char* v : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA", "PATH"}) {
      const char* cur = std::getenv(v);
      // The value is copied before unsetenv, since the pointer from getenv may not outlive the
      // change. nullopt records "was not set", which TearDown must tell apart from an empty value.
      saved_.emplace_back(v, cur ? std::optional<std::string>(cur) : std::nullopt);
      ::unsetenv(v);
    }
    ::setenv("PATH", (root_ / "bin").c_str(), 1);
    fs::create_directories(root_ / "bin");
    platform::set_message_box([this](const std::string& c, const std::string& t) { boxes_.push_back(c + "|" + t); });
  }
  void TearDown() override {
    for (auto& [k, v] : saved_) v ? (void)::setenv(k.c_str(), v->c_str(), 1) : (void)::unsetenv(k.c_str());
    platform::set_message_box(nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Sets the variable to a directory of its own and puts a recorder where Edge is looked for
  // beneath it. The log is created under root_, so its presence tells which candidate ran.
  fs::path edge_under(const std::string& var, const std::string& log) {
    fs::path base = root_ / var;
    ::setenv(var.c_str(), base.c_str(), 1);
    return vantorix_main::testing::write_recorder(base / "Microsoft" / "Edge" / "Application" / "msedge.exe", root_ / log);
  }
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::vector<std::string> boxes_;
};

TEST_F(Fallback, EdgeUnderProgramFilesX86WinsAndGetsExactlyTheseArguments) {
  edge_under("ProgramFiles(x86)", "x86.log");
  edge_under("ProgramFiles", "pf.log");
  vantorix_main::testing::write_recorder(root_ / "bin" / "chromium", root_ / "chromium.log");
  std::string url = "http://127.0.0.1:47861/?k=tok";
  ASSERT_EQ(_edge_fallback(url), WindowEnd::closed);
  fs::path profile = paths::data(".edgeapp");
  // The whole vector is compared, so an argument that is added, dropped or moved fails the test.
  EXPECT_EQ(vantorix_main::testing::lines(root_ / "x86.log"),
            (std::vector<std::string>{"--app=" + url, "--user-data-dir=" + profile.string(), "--no-first-run",
                                      "--autoplay-policy=no-user-gesture-required", "--start-maximized"}));
  EXPECT_FALSE(fs::exists(root_ / "pf.log"));
  EXPECT_FALSE(fs::exists(root_ / "chromium.log"));
  // The microphone entry has to be in the same profile that --user-data-dir names, or the browser
  // would not find it.
  EXPECT_TRUE(fs::exists(profile / "Default" / "Preferences"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Fallback, APerUserEdgeThenBrowsersOnPath) {
  edge_under("LOCALAPPDATA", "local.log");
  ASSERT_EQ(_edge_fallback("http://127.0.0.1:1/"), WindowEnd::closed);
  EXPECT_TRUE(fs::exists(root_ / "local.log"));

  ::unsetenv("LOCALAPPDATA");
  // Chrome is written first and Chromium second, so the result cannot come from the order of
  // creation. The Edge from the first round is still on disk but no longer reachable, as its
  // variable is unset.
  vantorix_main::testing::write_recorder(root_ / "bin" / "google-chrome", root_ / "chrome.log");
  vantorix_main::testing::write_recorder(root_ / "bin" / "chromium", root_ / "chromium.log");
  ASSERT_EQ(_edge_fallback("http://127.0.0.1:2/"), WindowEnd::closed);
  EXPECT_TRUE(fs::exists(root_ / "chromium.log"));  // before Chrome in the order
  EXPECT_FALSE(fs::exists(root_ / "chrome.log"));
}

TEST_F(Fallback, NoBrowserShowsTheMessageAndStartsNothing) {
  // Removes a profile left by an earlier test. Otherwise its absence at the end would prove
  // nothing about this call.
  fs::remove_all(paths::data(".edgeapp"));
  EXPECT_EQ(_edge_fallback("http://127.0.0.1:1/"), WindowEnd::no_browser);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], std::string("Vantorix|") + NO_BROWSER);
  EXPECT_FALSE(fs::exists(paths::data(".edgeapp")));
}

// A browser that ends at once with a failure never showed the window: its status and reason
// are printed and the caller serves without one. Ending at once with success (a window handed
// to a browser already running) is a window that closed.
TEST_F(Fallback, ABrowserThatFailsAtItsStartIsToldApartFromOneThatClosed) {
  struct Case {
    const char* script;
    WindowEnd want;
    // Null for a browser that counts as closed: no summary line is expected then, only the
    // browser's own output.
    const char* line;
  } cases[] = {
      {"echo 'sh: 9: [: unexpected operator' >&2\n"
       "echo '[7:7:1228/070440.539629:ERROR:zygote_host_impl_linux.cc(103)] Running as root without --no-sandbox "
       "is not supported.' >&2\nexit 1",
       WindowEnd::failed, "Running as root without --no-sandbox is not supported."},
      {"kill -USR1 $$", WindowEnd::failed, "with status 138, writing nothing"},  // 128 + SIGUSR1
      {"echo 'Opening in existing browser session.'\nexit 0", WindowEnd::closed, nullptr},
  };
  fs::path chromium = root_ / "bin" / "chromium";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    {
      // The inner block closes the stream before the script is run. Until then its text may sit in
      // the buffer, and Linux refuses to execute a file that is open for writing.
      std::ofstream f(chromium);
      // The scripts get by with echo, kill and exit, which the shell has built in, because PATH
      // leads to nothing but the test's bin directory.
      f << "#!/bin/sh\n" << c.script << "\n";
    }
    fs::permissions(chromium, fs::perms::owner_all);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    WindowEnd got = _edge_fallback("http://127.0.0.1:1/");
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.want);
    if (!c.line) {
      EXPECT_EQ(out, "Opening in existing browser session.\n");  // its own output, passed on
      continue;
    }
    EXPECT_EQ(out.rfind("[window] " + chromium.string() + " ended at its start with status ", 0), 0u) << out;
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    // One newline in all: when the start fails, stdout holds the summary line and not the
    // browser's own lines as well.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// A logged ERROR or FATAL wins even when a plain line comes before it, while a WARNING is passed
// over: the second case gives "this one", trimmed. A bracket at the start does not by itself make
// a log line, so the fourth case comes back whole.
TEST(BrowserReason, TheFirstLoggedErrorElseTheFirstLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string want;
  } cases[] = {
      {{"/usr/bin/chromium: 9: [: 25270337536: unexpected operator",
        "[25225:25225:1228/070440.539629:ERROR:content/browser/zygote_host/zygote_host_impl_linux.cc:103] Running as "
        "root without --no-sandbox is not supported. See https://crbug.com/638180."},
       "Running as root without --no-sandbox is not supported. See https://crbug.com/638180."},
      {{"[1:2:0101/000000.1:WARNING:x.cc(1)] not this", "[1:2:0101/000000.1:FATAL:y.cc(2)]  this one  "}, "this one"},
      {{"", "  ", "  Missing X server or $DISPLAY  ", "second"}, "Missing X server or $DISPLAY"},
      {{"[not a log line] as it stands"}, "[not a log line] as it stands"},
      {{}, ""},
      {{" ", ""}, ""},
  };
  // The label guards against the empty list, where lines[0] would be out of range.
  for (const auto& c : cases) EXPECT_EQ(_browser_reason(c.lines), c.want) << (c.lines.empty() ? "" : c.lines[0]);
}

TEST(Splash, FadeWaitsAtLeastThePauseAndAtMostTheScriptWaitMore) {
  platform::fake::FakeWebViewLibrary lib;
  auto win = lib.make_window({});
  auto t0 = std::chrono::steady_clock::now();
  _fade_splash(win);
  auto quick = std::chrono::steady_clock::now() - t0;
  // The splash body takes 280 ms to fade, so a return after at least 320 ms leaves the fade time
  // to finish.
  EXPECT_GE(quick, 320ms);
  EXPECT_LT(quick, 600ms);
  EXPECT_TRUE(lib.wait_for(std::string("script:") + FADE_SCRIPT, 1s));

  // From here the page does not answer the script. The call must still return, after a limited
  // extra wait, so that a stuck page cannot hold up the start.
  lib.script_hangs = true;
  t0 = std::chrono::steady_clock::now();
  _fade_splash(win);
  auto hung = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(hung, 900ms);
  EXPECT_LT(hung, 1300ms);
  win->close();  // lets the hanging script thread go
}

TEST(Splash, DarkTitleBarGivesUpAfterFiftyLooks) {
  platform::fake::FakeWebViewLibrary lib;
  lib.native_appears = false;
  auto win = lib.make_window({});
  ::testing::internal::CaptureStdout();
  auto t0 = std::chrono::steady_clock::now();
  _dark_title_bar(*win);
  auto took = std::chrono::steady_clock::now() - t0;
  std::string out = ::testing::internal::GetCapturedStdout();
  // Fifty looks in roughly five seconds are about 100 ms apart. The lower bound shows that the
  // looks are spread out, the upper one that they end.
  EXPECT_GE(took, 4800ms);
  EXPECT_LT(took, 6s);
  EXPECT_EQ(out.rfind("[dark title] runtime_error: the native window did not appear", 0), 0u) << out;
  // The dark style must not have been applied, as there was no native window to apply it to.
  for (const auto& e : lib.snapshot()) EXPECT_NE(e, "dark");
}

TEST(Splash, IsOneSelfContainedPage) {
  EXPECT_EQ(SPLASH.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(SPLASH.find("<script"), std::string::npos);
  // This also rules out an xmlns attribute on the svg element, which inline SVG in an HTML page
  // does not need.
  EXPECT_EQ(SPLASH.find("http"), std::string::npos);  // no address of any kind
  EXPECT_EQ(SPLASH.find("src="), std::string::npos);
  // FADE_SCRIPT sets the class "bye" on the root element and this rule answers to it. If either
  // name changed alone, the script would still run but nothing would fade.
  EXPECT_NE(SPLASH.find("html.bye body{opacity:0}"), std::string::npos);
  EXPECT_NE(SPLASH.find("prefers-reduced-motion:reduce"), std::string::npos);
  EXPECT_NE(SPLASH.find(">VANTORIX</h1>"), std::string::npos);
}

}  // namespace
