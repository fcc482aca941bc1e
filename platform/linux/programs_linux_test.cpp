// Application entries, program starts and ending processes by name on this machine.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "base/process.h"
#include "base/testing/temp_dir.h"
#include "platform/programs.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 15s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return cond();
}

platform::AppEntry entry_with(const std::string& exec) {
  platform::AppEntry e;
  e.id = "x.desktop";
  e.name = "My App";
  e.exec = exec;
  e.path = "/apps/x.desktop";
  return e;
}

TEST(DesktopEntries, ExecLinesSplitWithoutAShell) {
  using V = std::vector<std::string>;
  EXPECT_EQ(platform::exec_argv(entry_with("gedit %U")), (V{"gedit"}));
  EXPECT_EQ(platform::exec_argv(entry_with(R"("/opt/my app/run" --name=%c --file %k 100%%)")),
            (V{"/opt/my app/run", "--name=My App", "--file", "/apps/x.desktop", "100%"}));
  EXPECT_EQ(platform::exec_argv(entry_with(R"(sh -c "echo \"hi\"; rm x")")), (V{"sh", "-c", "echo \"hi\"; rm x"}));
  EXPECT_THROW(platform::exec_argv(entry_with(R"(run "open)")), std::invalid_argument);
  EXPECT_THROW(platform::exec_argv(entry_with("%f")), std::invalid_argument);
}

TEST(DesktopEntries, OnlyApplicationsAreRead) {
  base::testing::TempDir dir;
  std::ofstream(dir / "a.desktop") << "[Desktop Entry]\nType=Application\nName=Text\\sEditor\nExec=ed\n"
                                      "Categories=Utility;TextEditor;\nNoDisplay=true\n[Desktop Action new]\nName=New\n";
  std::ofstream(dir / "l.desktop") << "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.com\n";
  auto a = platform::read_desktop_entry(dir / "a.desktop", "a.desktop");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Text Editor");
  EXPECT_EQ(a->categories, (std::vector<std::string>{"Utility", "TextEditor"}));
  EXPECT_TRUE(a->hidden);
  EXPECT_FALSE(platform::read_desktop_entry(dir / "l.desktop", "l.desktop"));
  EXPECT_FALSE(platform::read_desktop_entry(dir / "missing.desktop", "missing.desktop"));
}

TEST(DesktopEntries, FoldersFollowTheEnvironment) {
  base::testing::ScopedEnv dirs("XDG_DATA_DIRS", "/one:relative:/two");
  base::testing::ScopedEnv home("XDG_DATA_HOME", "/home/me/.data");
  EXPECT_EQ(platform::application_dirs(),
            (std::vector<fs::path>{"/one/applications", "/two/applications", "/home/me/.data/applications"}));
}

TEST(SystemPrograms, LaunchingAnEntryRunsItsProgram) {
  base::testing::TempDir dir;
  fs::path marker = dir / "ran";
  fs::create_directories(dir / "data" / "applications" / "sub");
  std::ofstream(dir / "data" / "applications" / "sub" / "mark.desktop")
      << "[Desktop Entry]\nType=Application\nName=Mark\nExec=touch \"" << marker.string() << "\"\n";
  base::testing::ScopedEnv home("XDG_DATA_HOME", (dir / "data").string());
  base::testing::ScopedEnv sys("XDG_DATA_DIRS", (dir / "none").string());
  auto progs = platform::make_system_programs();
  progs->launch_app("sub-mark.desktop");
  EXPECT_TRUE(eventually([&] { return fs::exists(marker); }));
  EXPECT_THROW(progs->launch_app("nothing.desktop"), std::runtime_error);
  EXPECT_THROW(progs->start({"vtx-no-such-program"}), std::runtime_error);
}

TEST(SystemPrograms, EndsOnlyProcessesOfThatExactName) {
  base::testing::TempDir dir;
  // A copy of sleep under a name no other process has.
  std::string name = "vtxsleep" + std::to_string(std::random_device{}() % 1000000);
  fs::path prog = dir / name;
  auto sleep_bin = process::which("sleep");
  ASSERT_TRUE(sleep_bin);
  fs::copy_file(*sleep_bin, prog);
  fs::permissions(prog, fs::perms::owner_all);
  auto pid = process::start_detached({prog.string(), "60"});
  ASSERT_TRUE(pid);
  auto progs = platform::make_system_programs();
  auto running = [&] {
    for (const auto& p : progs->processes())
      if (p.pid == *pid && p.name == name) return true;
    return false;
  };
  ASSERT_TRUE(eventually(running));
  EXPECT_FALSE(progs->end_processes(name.substr(0, name.size() - 1), 2s));
  EXPECT_TRUE(running());
  EXPECT_TRUE(progs->end_processes(name, 15s));
  EXPECT_FALSE(running());
  EXPECT_FALSE(progs->end_processes(name, 1s));
}

}  // namespace
