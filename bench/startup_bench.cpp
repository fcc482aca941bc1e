// Cold start to "server ready": the program started headless (no display) until it prints the
// page address, which it does right after its server reports that it serves. Aim: under 150 ms.
//
//     startup_bench [runs=15]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

static fs::path make_dir(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) std::exit(2);
  return t;
}

static bool printed(const fs::path& log) {
  std::ifstream f(log);
  std::string s((std::istreambuf_iterator<char>(f)), {});
  return s.find("Vantorix is running at ") != std::string::npos;
}

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 15;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    fs::path data = make_dir("vtx-bench-data"), run = make_dir("vtx-bench-run");
    std::string env_data = "VANTORIX_DATA=" + data.string(), env_run = "XDG_RUNTIME_DIR=" + run.string();
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("VANTORIX_TEST");
    ::setenv("VANTORIX_DATA", data.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("ADB_PATH", "/nonexistent/adb", 1);
    auto t0 = clk::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(VTX_VANTORIX_EXE, VTX_VANTORIX_EXE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    fs::path log = data / "vantorix.log";
    bool ok = false;
    while (clk::now() - t0 < std::chrono::seconds(20)) {
      if (printed(log)) {
        ok = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto t1 = clk::now();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    fs::remove_all(data);
    fs::remove_all(run);
    if (!ok) {
      std::fprintf(stderr, "run %d: no page address within 20 s\n", i);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("cold start to server ready (headless), %d runs: median %.1f ms, min %.1f ms, max %.1f ms (aim < 150 ms)\n",
              runs, ms[ms.size() / 2], ms.front(), ms.back());
  return 0;
}
