/*
 * Runs real programs, mostly sh, through process::run, start_detached and LineStream, and checks
 * what comes back: status, captured text, a log file, lines. Where a wait could hang, the test
 * takes the elapsed time on the steady clock and sets a bound well below the child's sleep, so
 * waiting for the wrong thing shows up as a failure. The tests share no state; each one starts its
 * own programs.
 */
#include "base/process.h"
#include "base/testing/temp_dir.h"

#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <thread>

TEST(ProcessRun, CapturesOutputAndStatusWithoutAShell) {
  auto r = process::run({"sh", "-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  // Arguments reach the program as they are: no shell sees them.
  auto q = process::run({"printf", "%s|", "a b", "$(whoami)", ";rm -rf x"});
  // printf uses its format again for each argument left, so three arguments give three "%s|"
  // fields.
  EXPECT_EQ(q.out, "a b|$(whoami)|;rm -rf x|");
}

TEST(ProcessRun, InputEnvironmentAndFolder) {
  base::testing::TempDir d;
  process::Options o;
  // cat ends only at the end of its input, so this also needs run() to close the pipe after
  // writing.
  o.input = "hello";
  o.env["VTX_X"] = "42";
  // ${HOME-unset} gives "unset" only for a variable that does not exist; one set to an empty text
  // would print nothing.
  o.env["HOME"] = std::nullopt;
  o.cwd = d.path().string();
  auto r = process::run({"sh", "-c", "cat; echo \" $VTX_X ${HOME-unset}\"; pwd"}, o);
  EXPECT_EQ(r.out, "hello 42 unset\n" + d.path().string() + "\n");
}

TEST(ProcessRun, TimeOutKillsTheWholeGroup) {
  process::Options o;
  o.timeout = std::chrono::milliseconds(300);
  auto t0 = std::chrono::steady_clock::now();
  // The grandchild holds the pipe open; only killing the group ends the wait.
  auto r = process::run({"sh", "-c", "sleep 30 & sleep 30"}, o);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.code, -1);
  // Far above the 300 ms time-out and far below the 30 s sleeps.
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(ProcessRun, EndsWhenTheProgramEndsThoughAChildKeepsThePipes) {
  // Like a tool that forks a server of its own: the server inherits the pipes and lives on.
  process::Options o;
  // Longer than the background sleep, so timed_out stays false even if run() waited for that
  // sleep; the 4 s bound below is what tells the two apart.
  o.timeout = std::chrono::seconds(20);
  auto t0 = std::chrono::steady_clock::now();
  auto r = process::run({"sh", "-c", "sleep 5 & printf 'out\\r\\n'; echo err >&2; exit 4"}, o);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.out, "out\r\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_LT(took, std::chrono::seconds(4));
}

TEST(ProcessRun, MissingProgramIsAValueNotACrash) {
  auto r = process::run({"no-such-program-vtx"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.error.find("not found"), std::string::npos);
}

TEST(ProcessDetached, OutlivesNothingAndWritesItsLog) {
  base::testing::TempDir d;
  process::DetachOptions o;
  o.stdout_path = (d / "out.log").string();
  std::string err;
  auto pid = process::start_detached({"sh", "-c", "echo started; [ -t 0 ] || echo noinput"}, o, &err);
  ASSERT_TRUE(pid) << err;
  // "started\n" and "noinput\n" are 8 bytes each, hence 16. The program runs on its own, so its
  // log is polled, for about 2 s at most.
  for (int i = 0; i < 100 && std::filesystem::file_size(d / "out.log") < 16; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(d / "out.log");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "started\nnoinput\n");
}

TEST(ProcessLineStream, LinesAsTheyComeThenTheEnd) {
  process::LineStream s({"sh", "-c", "printf 'one\\r\\ntwo\\n'; sleep 0.1; printf 'three'; echo gone >&2"});
  EXPECT_EQ(s.read_line(), "one");
  EXPECT_EQ(s.read_line(), "two");
  EXPECT_EQ(s.read_line(), "three");  // a last line without its end still counts
  EXPECT_EQ(s.read_line(), std::nullopt);
  EXPECT_EQ(s.read_line(), std::nullopt);
}

TEST(ProcessLineStream, KillEndsAReadWaitingInAnotherThread) {
  // The shell's own child holds the pipe too: the kill must end the read all the same.
  process::LineStream s({"sh", "-c", "echo ready; sleep 60 & sleep 60"});
  ASSERT_EQ(s.read_line(), "ready");
  // Starts with a value, so the nullopt expected below can only come from read_line().
  std::optional<std::string> got = "unset";
  std::thread reader([&] { got = s.read_line(); });
  auto t0 = std::chrono::steady_clock::now();
  // The reader may or may not be waiting yet; the result must be the same in either order.
  s.kill();
  reader.join();
  EXPECT_EQ(got, std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST(ProcessLineStream, AMissingProgramThrows) {
  EXPECT_THROW(process::LineStream({"no-such-program-vtx"}), std::runtime_error);
}
