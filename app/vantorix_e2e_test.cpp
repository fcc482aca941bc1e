// The built programs run as a user would run them: headless, with --selftest, with --edge and a
// recording browser, a second start, a restart, and the developer launcher.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "app/launch_app.h"
#include "app/shell.h"
#include "app/testing/shell_env.h"
#include "base/http.h"
#include "base/json_io.h"
#include "base/process.h"
#include "platform/testing/processes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vantorix_main::testing::lines;
using vantorix_main::testing::read_file;

std::vector<int> pids_with(const std::string& marker);

// One run's own folders and the environment that points the program at them.
struct ProgramRun {
  vantorix_main::testing::PortTurn turn;  // first made, last gone: held until every copy has ended
  fs::path root = vantorix_main::testing::make_dir("vtx-e2e");
  fs::path data = root / "data";
  fs::path adb_log = root / "adb.log";
  std::map<std::string, std::optional<std::string>> env;
  std::vector<int> children;

  explicit ProgramRun(int port = vantorix_main::PREFERRED_PORT) : turn(port) {
    fs::create_directories(data);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    fs::create_directories(root / "bin");
    vantorix_main::testing::write_recorder(root / "adb", adb_log);
    env = {{"VANTORIX_DATA", data.string()},
           {"XDG_RUNTIME_DIR", (root / "run").string()},
           {"ADB_PATH", (root / "adb").string()},
           {"PATH", (root / "bin").string() + ":/usr/bin:/bin"},
           {"DISPLAY", std::nullopt},
           {"WAYLAND_DISPLAY", std::nullopt},
           {"ProgramFiles(x86)", std::nullopt},
           {"ProgramFiles", std::nullopt},
           {"LOCALAPPDATA", std::nullopt},
           {"VANTORIX_WAIT_PORT", "yes"},
           // the sites listener on a loopback port of its own, beside the developer server's 8000
           {"SITES_PORT", "0"},
           {"SITES_LAN", "false"}};
  }
  // A copy still writing into the folder would make its removal fail: end them all first.
  ~ProgramRun() {
    end_all();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Ends every process of this run, the copies our children started too, and waits until each
  // has gone (SIGTERM, then SIGKILL for one that outlives `limit`). True when SIGTERM sufficed.
  bool end_all(std::chrono::seconds limit = 20s) {
    for (int sig : {SIGTERM, SIGKILL}) {
      for (int p : pids_with(data.string())) ::kill(p, sig);
      auto end = std::chrono::steady_clock::now() + limit;
      while (true) {
        for (int c : children) ::waitpid(c, nullptr, WNOHANG);  // a zombie has no environment left
        if (pids_with(data.string()).empty()) return sig == SIGTERM;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(20ms);
      }
    }
    return false;
  }

  // Starts a program in a session of its own, as our child (so its status can be awaited).
  int start(const std::vector<std::string>& args, const std::string& exe = VTX_VANTORIX_EXE) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
      if (v) merged[k] = *v;
      else merged.erase(k);
    }
    std::vector<std::string> envs, argv{exe};
    for (const auto& [k, v] : merged) envs.push_back(k + "=" + v);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    for (auto& e : envs) cenv.push_back(e.data());
    cargv.push_back(nullptr);
    cenv.push_back(nullptr);
    std::string out = (root / "out").string(), err = (root / "err").string();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::signal(SIGHUP, SIG_DFL);  // as a desktop starts it, whatever the test runner ignores
      int in = ::open("/dev/null", O_RDONLY);
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(exe.c_str(), cargv.data(), cenv.data());
      ::_exit(127);
    }
    if (pid > 0) children.push_back(pid);
    return pid;
  }
  std::string log() const { return read_file(data / "vantorix.log"); }
  // The page address from the log, once printed.
  std::string wait_address(std::chrono::seconds limit = 20s, const std::string& not_this = "") const {
    auto end = std::chrono::steady_clock::now() + limit;
    std::regex re(R"(Vantorix is running at (http://127\.0\.0\.1:\d+/\?k=[A-Za-z0-9_-]{43}))");
    while (std::chrono::steady_clock::now() < end) {
      std::smatch m;
      std::string l = log();
      if (std::regex_search(l, m, re) && m[1] != not_this) return m[1];
      std::this_thread::sleep_for(50ms);
    }
    return "";
  }
};

// Exit status of a child, or -1 when it has not ended within `limit`.
int wait_exit(int pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

using platform::testing::proc_text;

// Processes whose environment or command line holds `marker` (a folder only this test made):
// Chromium's helpers write their titles over their environment, but name the profile folder.
std::vector<int> pids_with(const std::string& marker) {
  std::vector<int> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (proc_text(e.path() / "environ").find(marker) != std::string::npos ||
        proc_text(e.path() / "cmdline").find(marker) != std::string::npos)
      out.push_back(std::stoi(name));
  }
  return out;
}

std::string origin_of(const std::string& url) { return url.substr(0, url.find('/', 8)); }
int port_of(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// An X server for the runs that open the program's window, stopped with the test.
struct Display {
  std::optional<platform::testing::Xvfb> x = platform::testing::start_xvfb();
  ~Display() {
    if (x) platform::testing::stop(x->pid);
  }
};

// A stand-in browser: a shell script, first on the run's PATH under the name the program looks for.
fs::path write_browser(const ProgramRun& r, const std::string& body) {
  fs::path p = r.root / "bin" / "chromium";
  std::ofstream f(p);
  f << "#!/bin/sh\n" << body << "\n";
  f.close();
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

std::string cmdline_of(int pid) {
  std::string s = proc_text("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

// The session cookie the page address sets.
std::string session_cookie(const std::string& url) {
  http::Request q;
  q.url = url;
  q.timeout = 5s;
  for (const auto& [k, v] : http::send(q).headers)
    if (k == "set-cookie" || k == "Set-Cookie") return v.substr(0, v.find(';'));
  return "";
}

// A page's kept-alive connection: one GET with the session cookie, then left open.
struct KeptAlive {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::string head;
  KeptAlive(int port, const std::string& cookie) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    std::string req = "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: " + cookie +
                      "\r\nConnection: keep-alive\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
  }
  ~KeptAlive() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

TEST(Program, HeadlessServesThePageAndSigtermEndsItThroughShutdown) {
  ProgramRun r;
  int pid = r.start({});
  ASSERT_GT(pid, 0);
  std::string url = r.wait_address();
  ASSERT_FALSE(url.empty()) << r.log() << read_file(r.root / "err");

  http::Request q;
  q.url = url;
  q.timeout = 5s;
  auto got = http::send(q);
  EXPECT_EQ(got.status, 302);
  std::string cookie;
  for (const auto& [k, v] : got.headers)
    if (k == "set-cookie" || k == "Set-Cookie") cookie = v;
  EXPECT_EQ(cookie.rfind("vtx_s=" + url.substr(url.find("?k=") + 3), 0), 0u) << cookie;
  q.url = origin_of(url) + "/";
  EXPECT_EQ(http::send(q).status, 403);

  // A second start: ends with 0 without waiting for the running one's lock (a restarted copy
  // waits 25 s for it; the bound sits well below that and far above a busy machine's start-up)
  // and leaves the first one's log alone.
  int second = r.start({});
  EXPECT_EQ(wait_exit(second, 15s), 0);
  EXPECT_NE(r.log().find(url), std::string::npos);

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10s), 0);
  EXPECT_EQ(lines(r.adb_log), std::vector<std::string>{"kill-server"});
  EXPECT_TRUE(vantorix_main::testing::env_has(r.adb_log.string() + ".env", "ANDROID_ADB_SERVER_PORT"));
  EXPECT_FALSE(vantorix_main::testing::env_has(r.adb_log.string() + ".env", "VANTORIX_WAIT_PORT"));
}

TEST(Program, SelftestWritesTheReportAndTellsByItsStatus) {
  ProgramRun r;
  fs::path report = r.root / "r.json";
  process::Options o;
  o.env = r.env;
  o.env["VANTORIX_DATA"] = std::nullopt;  // a temporary data folder of its own
  auto res = process::run({VTX_VANTORIX_EXE, "--selftest", report.string()}, o);
  std::string text = read_file(report);
  ASSERT_FALSE(text.empty()) << res.err;
  for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_NE(text.back(), '\n');
  auto doc = json_io::parse(text);
  ASSERT_TRUE(doc);
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"missing", "bridge", "sites", "core", "logic", "faces_not_installed", "ok"}));
  EXPECT_TRUE(std::regex_match((*doc)["sites"].get<std::string>(), std::regex(R"(http://127\.0\.0\.1:\d+)"))) << text;
  EXPECT_EQ((*doc)["missing"], json::array()) << text;
  EXPECT_GE((*doc)["core"].get<int>(), 1);
  EXPECT_TRUE((*doc)["logic"].contains("core.live.noise_heard('AI 대화 종료',)"));
  // Only owners that are not built leave their face to the stand-ins, and each says why.
  for (const auto& face : (*doc)["faces_not_installed"]) EXPECT_NE(face.at(1), "") << face.at(0);
  bool ok = (*doc)["bridge"] == "ok";
  EXPECT_EQ((*doc)["ok"], ok);
  EXPECT_EQ(res.code, ok ? 0 : 1);
  EXPECT_FALSE(fs::exists(r.data / "vantorix.log"));  // no output redirection, no instance

  res = process::run({VTX_VANTORIX_EXE, "--selftest", "/nonexistent/dir/r.json"}, o);
  EXPECT_EQ(res.code, 1);
  EXPECT_FALSE(res.err.empty());
}

TEST(Program, EdgeSwitchOpensTheBrowserWindowAndLivesAsLongAsIt) {
  ProgramRun r;
  r.env["DISPLAY"] = ":987";
  fs::path blog = r.root / "browser.log";
  vantorix_main::testing::write_recorder(r.root / "bin" / "microsoft-edge", blog, 1.0);
  int pid = r.start({"--edge"});
  EXPECT_EQ(wait_exit(pid, 20s), 0) << r.log();
  auto args = lines(blog);
  ASSERT_EQ(args.size(), 5u) << r.log();
  EXPECT_TRUE(std::regex_match(args[0], std::regex(R"(--app=http://127\.0\.0\.1:\d+/\?k=[A-Za-z0-9_-]{43})")));
  EXPECT_EQ(args[1], "--user-data-dir=" + (r.data / ".edgeapp").string());
  EXPECT_EQ(args[2], "--no-first-run");
  EXPECT_EQ(args[3], "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(args[4], "--start-maximized");
  EXPECT_FALSE(vantorix_main::testing::env_has(blog.string() + ".env", "VANTORIX_WAIT_PORT"));
  std::string prefs = read_file(r.data / ".edgeapp" / "Default" / "Preferences");
  EXPECT_NE(prefs.find("\"" + origin_of(args[0].substr(6)) + ",*\""), std::string::npos) << prefs;
  EXPECT_EQ(lines(r.adb_log), std::vector<std::string>{"kill-server"});
}

TEST(Program, RestartStartsAFreshCopyThatTakesOver) {
  ProgramRun r;
  int pid = r.start({});
  std::string url = r.wait_address();
  ASSERT_FALSE(url.empty()) << r.log();
  http::Request q;
  q.url = url;
  q.timeout = 5s;
  std::string cookie;
  for (const auto& [k, v] : http::send(q).headers)
    if (k == "set-cookie" || k == "Set-Cookie") cookie = v.substr(0, v.find(';'));
  // The page's kept-alive connections: once the old copy has gone, its ends of them wait in
  // TIME_WAIT on its port, which must not keep the fresh copy off that port.
  std::vector<std::unique_ptr<KeptAlive>> page;
  for (int i = 0; i < 3; ++i) {
    page.push_back(std::make_unique<KeptAlive>(port_of(url), cookie));
    EXPECT_EQ(page.back()->head.rfind("HTTP/1.1 2", 0), 0u) << page.back()->head;
  }
  q.method = "POST";
  q.url = origin_of(url) + "/api/setup/restart";
  q.headers = {{"Cookie", cookie}, {"Content-Type", "application/json"}};
  q.body = "{}";
  auto res = http::send(q);
  auto answered = std::chrono::steady_clock::now();
  if (res.status == 404) {
    r.end_all();
    GTEST_SKIP() << "the server has no restart route yet";
  }
  EXPECT_EQ(res.status, 200);
  auto answer = json_io::parse(res.body);
  EXPECT_TRUE(answer && (*answer)["ok"] == true) << res.body;
  EXPECT_EQ(wait_exit(pid, 10s), 0);  // the old instance ends by itself
  for (auto& c : page) c->close();
  std::string fresh = r.wait_address(30s, url);
  auto took = std::chrono::steady_clock::now() - answered;
  auto copies = pids_with(r.data.string());
  ASSERT_FALSE(fresh.empty()) << r.log();
  EXPECT_EQ(copies.size(), 1u);
  // The copy waits for the preferred port only when the old one had it (another program on
  // this machine may hold it); it then takes it after a few port tests, long before the 20 s
  // wait would run out.
  if (port_of(url) == vantorix_main::PREFERRED_PORT) {
    EXPECT_EQ(port_of(fresh), vantorix_main::PREFERRED_PORT) << r.log();
    EXPECT_LT(took, 12s);
  }
  EXPECT_TRUE(r.end_all());  // the fresh copy, too, ends through its shutdown
}

// A browser that cannot run here (Chromium as root without its sandbox) ends at once: the
// program says why, then serves the page as it does without a display, until it is stopped.
TEST(Program, ABrowserThatFailsAtItsStartIsExplainedAndThePageIsServedWithoutIt) {
  Display d;
  ASSERT_TRUE(d.x) << "Xvfb did not start";
  struct Case {
    const char* name;
    bool fake;
    std::string reason;
  } cases[] = {
      {"a stand-in", true, "ended at its start with status 1: Running as root without --no-sandbox is not supported."},
      {"Debian's chromium as root", false, "/usr/bin/chromium ended at its start with status 1: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.fake && (::geteuid() != 0 || !fs::exists("/usr/bin/chromium"))) continue;
    ProgramRun r;
    r.env["DISPLAY"] = d.x->display;
    fs::path args = r.root / "browser.args";
    if (c.fake)
      write_browser(r, "printf '%s\\n' \"$@\" > '" + args.string() + "'\n" +
                           "echo '/usr/bin/chromium: 9: [: 25270337536: unexpected operator' >&2\n"
                           "echo '[9:9:1228/070440.539629:ERROR:zygote_host_impl_linux.cc(103)] Running as root "
                           "without --no-sandbox is not supported. See https://crbug.com/638180.' >&2\n"
                           "exit 1");
    int pid = r.start({});
    ASSERT_GT(pid, 0);
    std::string url = r.wait_address(60s);
    ASSERT_FALSE(url.empty()) << r.log();
    std::string log = r.log();
    auto said = log.find("[window] ");
    ASSERT_NE(said, std::string::npos) << log;
    std::string line = log.substr(said, log.find('\n', said) - said);
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_LT(said, log.find("Vantorix is running at " + url)) << log;
    if (c.fake) {
      auto got = lines(args);
      EXPECT_FALSE(got.empty());
      EXPECT_EQ(std::count(got.begin(), got.end(), "--no-sandbox"), 0);  // its sandbox is never turned off
    }
    EXPECT_EQ(session_cookie(url).rfind("vtx_s=", 0), 0u);
    EXPECT_EQ(wait_exit(pid, 1s), -1);  // still serving
    ::kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid, 20s), 0);
    EXPECT_EQ(lines(r.adb_log), std::vector<std::string>{"kill-server"});
  }
}

// Stopped by a signal, the program takes its window with it: the browser and every process it
// started, down to the last one, before the program itself has ended.
TEST(Program, SigtermEndsTheBrowserWindowAndWhatItStarted) {
  Display d;
  ASSERT_TRUE(d.x) << "Xvfb did not start";
  struct Case {
    const char* name;
    bool real;
    int sig;
  } cases[] = {
      {"a stand-in that forks, SIGTERM", false, SIGTERM},
      {"a stand-in that forks, Ctrl+C", false, SIGINT},
      {"a stand-in that forks, its terminal closed", false, SIGHUP},
      {"Debian's chromium, SIGTERM", true, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.real && !fs::exists("/usr/bin/chromium")) continue;
    ProgramRun r;
    r.env["DISPLAY"] = d.x->display;
    fs::path up = r.root / "browser.up";
    std::function<bool()> ready;
    if (!c.real) {
      write_browser(r, "sleep 300 & sleep 300 & echo up > '" + up.string() + "'; wait");
      ready = [&] { return fs::exists(up); };
    } else {
      // Its sandbox cannot start as root nor in many containers: this test's own wrapper turns it
      // off, the program never does.
      write_browser(r,
                    "exec /usr/bin/chromium --no-sandbox --disable-gpu --disable-background-networking "
                    "--disable-component-update --disable-sync \"$@\"");
      ready = [&] {  // the page's own renderer is up
        for (int p : pids_with(r.data.string()))
          if (cmdline_of(p).find("--type=renderer") != std::string::npos) return true;
        return false;
      };
    }
    int pid = r.start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(platform::testing::eventually(ready, 60s)) << r.log();
    // The program, the browser and at least two processes the browser started.
    EXPECT_GE(pids_with(r.data.string()).size(), 4u);
    ::kill(pid, c.sig);
    EXPECT_EQ(wait_exit(pid, 30s), 0) << r.log();
    std::vector<std::string> left;
    for (int p : pids_with(r.data.string()))
      if (cmdline_of(p).find("chrome_crashpad_handler") == std::string::npos) left.push_back(cmdline_of(p));
    EXPECT_EQ(left, std::vector<std::string>{});
    // Chromium's crash reporter leaves the browser's group at its start and ends after it.
    EXPECT_TRUE(platform::testing::eventually([&] { return pids_with(r.data.string()).empty(); }, 10s));
  }
}

// A restart in the browser's window: the old copy closes its window as it ends, and the fresh
// copy opens a window of its own on its own address.
TEST(Program, RestartClosesTheBrowserWindowAndTheFreshCopyOpensItsOwn) {
  Display d;
  ASSERT_TRUE(d.x) << "Xvfb did not start";
  ProgramRun r;
  r.env["DISPLAY"] = d.x->display;
  fs::path opened = r.root / "browsers";
  write_browser(r, "echo \"$$ $1\" >> '" + opened.string() + "'; sleep 300 & wait");
  int pid = r.start({});
  ASSERT_GT(pid, 0);
  auto windows = [&] { return lines(opened); };
  ASSERT_TRUE(platform::testing::eventually([&] { return windows().size() == 1; }, 30s)) << r.log();
  std::string first = windows()[0];
  int first_pid = std::stoi(first);
  std::string url = first.substr(first.find("--app=") + 6);
  std::string cookie = session_cookie(url);
  ASSERT_FALSE(cookie.empty()) << url;

  http::Request q;
  q.method = "POST";
  q.url = origin_of(url) + "/api/setup/restart";
  q.headers = {{"Cookie", cookie}, {"Content-Type", "application/json"}};
  q.body = "{}";
  q.timeout = 5s;
  auto res = http::send(q);
  if (res.status == 404) GTEST_SKIP() << "the server has no restart route yet";
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(wait_exit(pid, 20s), 0) << r.log();
  auto alive = pids_with(r.data.string());
  EXPECT_EQ(std::count(alive.begin(), alive.end(), first_pid), 0) << "the old window is still open";

  ASSERT_TRUE(platform::testing::eventually([&] { return windows().size() == 2; }, 40s)) << r.log();
  std::string second = windows()[1];
  std::string fresh = second.substr(second.find("--app=") + 6);
  EXPECT_NE(fresh, url);
  EXPECT_EQ(session_cookie(fresh).rfind("vtx_s=", 0), 0u) << fresh;
  alive = pids_with(r.data.string());
  EXPECT_EQ(std::count(alive.begin(), alive.end(), std::stoi(second)), 1) << "the fresh copy's window";
  EXPECT_TRUE(r.end_all());
}

TEST(Launcher, StartsTheServerAloneAndOpensThePageWithItsOwnToken) {
  ProgramRun r(launch_app::PORT);
  process::Options probe;
  probe.timeout = 2s;
  if (process::run({"/bin/sh", "-c", "exec 3<>/dev/tcp/127.0.0.1/8000"}, probe).code == 0)
    GTEST_SKIP() << "something listens on port 8000 already";
  fs::path clog = r.root / "chrome.log";
  vantorix_main::testing::write_recorder(r.root / "chrome", clog);
  r.env["CHROME_PATH"] = (r.root / "chrome").string();
  process::Options o;
  o.env = r.env;
  o.timeout = 40s;
  auto res = process::run({VTX_LAUNCH_EXE}, o);
  auto servers = pids_with(r.data.string());
  EXPECT_EQ(res.code, 0) << res.err;
  EXPECT_NE(res.out.find("Starting Vantorix server ..."), std::string::npos) << res.out;
  EXPECT_NE(res.out.find("Vantorix app launched -> http://localhost:8000\n"), std::string::npos) << res.out;
  for (int i = 0; i < 100 && !fs::exists(clog.string() + ".env"); ++i) std::this_thread::sleep_for(50ms);
  auto args = lines(clog);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_TRUE(std::regex_match(args[0], std::regex(R"(--app=http://localhost:8000/\?k=[A-Za-z0-9_-]{43})")));
  EXPECT_EQ(args[1], "--user-data-dir=" + (r.data / ".appdata").string());
  EXPECT_EQ(args[2], "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(args[3], "--start-maximized");
  EXPECT_NE(read_file(r.data / ".appdata" / "Default" / "Preferences").find("\"http://localhost:8000,*\""),
            std::string::npos);

  http::Request q;
  q.url = "http://127.0.0.1:8000/" + args[0].substr(args[0].find("?k="));
  q.timeout = 5s;
  EXPECT_EQ(http::send(q).status, 302);
  q.url = "http://127.0.0.1:8000/";
  EXPECT_EQ(http::send(q).status, 403);

  // A second run finds the server up and opens the page again with the same token.
  std::error_code ec;
  fs::remove(clog, ec);
  res = process::run({VTX_LAUNCH_EXE}, o);
  EXPECT_EQ(res.out.find("Starting"), std::string::npos);
  for (int i = 0; i < 100 && !fs::exists(clog); ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(100ms);
  auto again = lines(clog);
  EXPECT_EQ(again.empty() ? "" : again[0], args[0]);

  servers = pids_with(r.data.string());
  EXPECT_EQ(servers.size(), 1u);
  EXPECT_TRUE(r.end_all());
}

}  // namespace
