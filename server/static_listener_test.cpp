// The sites listener answers the network, and every connection anyone opens there takes a
// descriptor from the budget the page server draws on too: it keeps to a share of them and
// lets idle connections go soon, so a flood of them leaves the page answering.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/limits.h"
#include "platform/tcp.h"
#include "platform/testing/processes.h"
#include "server/panel_routes.h"
#include "server/server.h"
#include "tests/testing/test_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using platform::TcpClient;

double seconds_left(Clock::time_point until) {
  return std::max(0.0, std::chrono::duration<double>(until - Clock::now()).count());
}

// Waits for the peer to close the connection: true when it did before `until` (a reset counts),
// false when it still held the connection then.
bool closed_by_peer(TcpClient& c, Clock::time_point until) {
  try {
    for (;;) {
      auto got = c.receive(4096, seconds_left(until));
      if (!got) return false;
      if (got->empty()) return true;
    }
  } catch (const std::system_error&) {
    return true;
  }
}

// One request on a new connection, answered whole (the server closes after it) before `until`;
// the answer, or no value (a connection closed unanswered too).
std::optional<std::string> answer_by(unsigned short port, const std::string& request, Clock::time_point until) {
  try {
    TcpClient c("127.0.0.1", port, seconds_left(until));
    c.send_all(request, seconds_left(until));
    std::string got;
    for (;;) {
      auto part = c.receive(64 * 1024, seconds_left(until));
      if (!part) return std::nullopt;
      if (part->empty()) return got.empty() ? std::nullopt : std::optional<std::string>(got);
      got += *part;
    }
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

const std::string NOTHING_HERE = "GET /nothing HTTP/1.1\r\nHost: localhost\r\n\r\n";
const std::string NOTHING_HERE_ONCE = "GET /nothing HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";

TEST(SitesListener, AnIdleConnectionIsLetGoInSeconds) {
  server::Context ctx;
  server::StaticListener sites(ctx, "127.0.0.1", 0);
  // Both kinds of idle: silent from the start, and kept open after an answer.
  TcpClient silent("127.0.0.1", sites.port(), 10);
  TcpClient kept("127.0.0.1", sites.port(), 10);
  kept.send_all(NOTHING_HERE, 10);
  auto answer = kept.receive(4096, 10);
  ASSERT_TRUE(answer && answer->starts_with("HTTP/1.1 404 ")) << answer.value_or("(nothing)");
  ASSERT_EQ(answer->find("Connection: close"), std::string::npos) << *answer;
  // Well above the listener's few seconds, well below the page server's minutes.
  const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
  EXPECT_TRUE(closed_by_peer(silent, until)) << "a connection that never sent a request";
  EXPECT_TRUE(closed_by_peer(kept, until)) << "a connection kept after its answer";
}

// The helper program: both servers in one process whose open-files limit is `open_files`, soft
// and hard. Ends when the test lets go of its standard input.
class PageAndSites {
 public:
  explicit PageAndSites(unsigned long open_files) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string limit = std::to_string(open_files);
    std::vector<char*> argv{const_cast<char*>(VTX_PAGE_AND_SITES_EXE), const_cast<char*>("--open-files"), limit.data(),
                            nullptr};
    const int rc = ::posix_spawn(&pid_, VTX_PAGE_AND_SITES_EXE, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    if (rc != 0) {
      pid_ = -1;
      ::close(out[0]);
      throw std::system_error(rc, std::generic_category(), "start " VTX_PAGE_AND_SITES_EXE);
    }
    // Its first line, or everything it said before it ended.
    FILE* f = ::fdopen(out[0], "r");
    char line[512] = {};
    if (!std::fgets(line, sizeof line, f)) line[0] = '\0';
    std::fclose(f);
    first_line_ = line;
    std::istringstream words(first_line_);
    std::string page, sites;
    words >> page >> page_ >> sites >> sites_;
  }

  ~PageAndSites() {
    if (input_ >= 0) ::close(input_);
    if (pid_ <= 0) return;
    int st = 0;
    const bool ended = platform::testing::eventually([&] { return ::waitpid(pid_, &st, WNOHANG) == pid_; },
                                                     std::chrono::seconds(30));
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &st, 0);
    }
  }

  const std::string& first_line() const { return first_line_; }
  unsigned short page_port() const { return page_; }
  unsigned short sites_port() const { return sites_; }
  // The descriptors it holds open now.
  std::size_t descriptors() const {
    std::size_t n = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
      ++n;
    return n;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string first_line_;
  unsigned short page_ = 0;
  unsigned short sites_ = 0;
};

TEST(SitesListener, AFloodOfIdleConnectionsLeavesThePageAnswering) {
  constexpr unsigned long LIMIT = 1024;
  constexpr int FLOOD = 1100;
  // This process holds the flood's client ends.
  if (platform::raise_open_files_limit() < FLOOD + 200) GTEST_SKIP() << "this process may not open " << FLOOD << " sockets";
  PageAndSites both(LIMIT);
  ASSERT_NE(both.page_port(), 0) << both.first_line();
  ASSERT_NE(both.sites_port(), 0) << both.first_line();

  std::vector<std::unique_ptr<TcpClient>> flood;
  for (int i = 0; i < FLOOD; ++i) flood.push_back(std::make_unique<TcpClient>("127.0.0.1", both.sites_port(), 10));
  // The listener has taken every connection it will (accepts go in the order of the connects).
  const Clock::time_point settled = Clock::now() + std::chrono::seconds(30);
  EXPECT_TRUE(closed_by_peer(*flood.back(), settled)) << "the last connection of the flood";

  const std::string page = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + std::string(server::SESSION_COOKIE) + "=" +
                           e2e::testing::TestServer::TOKEN + "\r\nConnection: close\r\n\r\n";
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    auto r = answer_by(both.page_port(), page, Clock::now() + std::chrono::seconds(1));
    if (r && r->starts_with("HTTP/1.1 200 ")) ++answered;
  }
  EXPECT_EQ(answered, 20) << "page requests answered within 1 s while the listener is flooded";
  // The connections beyond its share were closed, not kept: the process is far from its limit.
  EXPECT_LT(both.descriptors(), LIMIT / 2);

  // The flood gone, the listener serves again.
  flood.clear();
  const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
  std::optional<std::string> after;
  while (!after && Clock::now() < until) after = answer_by(both.sites_port(), NOTHING_HERE_ONCE, until);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->starts_with("HTTP/1.1 404 ")) << *after;
}

}  // namespace
