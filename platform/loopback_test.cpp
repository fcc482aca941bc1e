#include "platform/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A listener as our servers make one (SO_REUSEADDR) on a port the system picks.
int listener(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// The port test answers what the listener's own bind will do: a live listener holds the port,
// while connections the server closed (left in TIME_WAIT) do not.
TEST(LoopbackPort, ALiveListenerHoldsItButTimeWaitDoesNot) {
  int port = 0;
  int lfd = listener(port);
  ASSERT_GE(lfd, 0);
  // A kept-alive connection that the server closes first, as a server that ends does.
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int served = ::accept(lfd, nullptr, nullptr);
  ASSERT_GE(served, 0);
  EXPECT_FALSE(platform::loopback_port_free(port));
  EXPECT_TRUE(platform::loopback_port_answers(port, 2s));
  ::close(lfd);
  ::close(served);
  char b;
  EXPECT_EQ(::read(client, &b, 1), 0);  // the server's end has gone
  ::close(client);

  EXPECT_FALSE(platform::loopback_port_answers(port, 2s));
  EXPECT_TRUE(platform::loopback_port_free(port));
}

}  // namespace
