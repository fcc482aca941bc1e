/*
 * Answers datagrams on a loopback port from its own thread, which polls for input, stores each
 * datagram and sends the scripted reply. mu_ guards the reply, the stored datagrams and the stop
 * flag.
 */
#include "tests/fakes/fake_udp.h"

#include <chrono>

#include "platform/udp.h"

namespace fakes {

FakeUdp::FakeUdp() : sock_(std::make_unique<platform::UdpSocket>()) {
  sock_->bind("127.0.0.1", 0);
  port_ = sock_->local_port();
  // Started last, because run() uses the socket at once.
  thread_ = std::thread([this] { run(); });
}

FakeUdp::~FakeUdp() {
  {
    std::lock_guard<std::mutex> hold(mu_);
    stop_ = true;
  }
  thread_.join();
}

void FakeUdp::reply_with(std::optional<std::string> bytes) {
  std::lock_guard<std::mutex> hold(mu_);
  reply_ = std::move(bytes);
}

std::vector<std::string> FakeUdp::received() const {
  std::lock_guard<std::mutex> hold(mu_);
  return got_;
}

bool FakeUdp::wait_for(std::size_t n, double timeout_s) const {
  std::unique_lock<std::mutex> hold(mu_);
  return cv_.wait_for(hold, std::chrono::duration<double>(timeout_s), [&] { return got_.size() >= n; });
}

void FakeUdp::run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(mu_);
      if (stop_) return;
    }
    std::optional<platform::Datagram> d;
    try {
      // The short time-out brings the loop back to the stop_ test, so the destructor's join does
      // not wait for a datagram.
      d = sock_->receive(0.05);
    } catch (const std::exception&) {
      return;
    }
    if (!d) continue;
    std::optional<std::string> answer;
    {
      std::lock_guard<std::mutex> hold(mu_);
      got_.push_back(d->bytes);
      // Copied under the lock, so the send runs without it.
      answer = reply_;
    }
    cv_.notify_all();
    if (answer) {
      try {
        sock_->send_to(d->from_ip, d->from_port, *answer);
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace fakes
