/*
 * Checks the file lock behind the single-instance rule, the names of its files, and raising a
 * window without a display. The tests that take a lock work in a temporary folder, apart from the
 * lock of a running program. One of them holds the lock in a forked child, because the hand-over
 * at the end of a process needs a second process.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "base/testing/temp_dir.h"

namespace {

using platform::InstanceMutex;
using namespace std::chrono_literals;

// flock belongs to the open file, not to the process, so two opens within this one process
// conflict as two programs would.
TEST(InstanceMutex, FirstOwnsSecondSeesItHeldAndCannotTakeIt) {
  base::testing::TempDir dir;
  auto first = platform::make_flock_mutex("Local\\App.One", dir.path());
  ASSERT_EQ(first->state(), InstanceMutex::State::owned);
  EXPECT_TRUE(std::filesystem::exists(dir / "Local_App.One.lock"));

  auto second = platform::make_flock_mutex("Local\\App.One", dir.path());
  EXPECT_EQ(second->state(), InstanceMutex::State::held_elsewhere);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(second->wait(300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);

  // Another name is another lock.
  EXPECT_EQ(platform::make_flock_mutex("Local\\App.Two", dir.path())->state(), InstanceMutex::State::owned);
}

TEST(InstanceMutex, WaiterTakesTheLockWhenTheHoldingProcessEnds) {
  base::testing::TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    auto held = platform::make_flock_mutex("x", dir.path());
    char b = held->state() == InstanceMutex::State::owned ? '1' : '0';
    (void)!::write(ready[1], &b, 1);
    ::usleep(400 * 1000);
    ::_exit(0);  // ends without letting go, like the program does
  }
  char b = 0;
  // The byte arrives once the child has the lock; a waiter opened sooner could win it instead.
  ASSERT_EQ(::read(ready[0], &b, 1), 1);
  ASSERT_EQ(b, '1');
  auto waiter = platform::make_flock_mutex("x", dir.path());
  ASSERT_EQ(waiter->state(), InstanceMutex::State::held_elsewhere);
  EXPECT_TRUE(waiter->wait(5s));
  EXPECT_EQ(waiter->state(), InstanceMutex::State::owned);
  ::waitpid(pid, nullptr, 0);
}

TEST(InstanceMutex, NoLockFolderMeansUnavailable) {
  auto m = platform::make_flock_mutex("x", "/nonexistent/folder");
  // A lock file that cannot be made is a state, not an exception, and waiting does not change it.
  EXPECT_EQ(m->state(), InstanceMutex::State::unavailable);
  EXPECT_FALSE(m->wait(10ms));
}

TEST(InstanceMutex, LockFileNames) {
  EXPECT_EQ(platform::lock_file_name("Local\\VantorixApp.SingleInstance"), "Local_VantorixApp.SingleInstance.lock");
  // Slashes become underscores and dots stay, so no part of the name is read as a folder.
  EXPECT_EQ(platform::lock_file_name("a/../b"), "a_.._b.lock");
}

TEST(RaiseWindow, WithoutADisplayNothingIsRaised) {
  const char* d = std::getenv("DISPLAY");
  // Copied because unsetenv may invalidate the pointer from getenv.
  std::string keep = d ? d : "";
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(platform::raise_window("Vantorix"));
  if (d) ::setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
