#pragma once
// A device on loopback that speaks one datagram protocol: it records every datagram it gets and
// answers each with a scripted reply (or stays silent). Stops when destroyed.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class UdpSocket;
}

namespace fakes {

class FakeUdp {
 public:
  FakeUdp();  // on 127.0.0.1, port chosen by the system
  ~FakeUdp();
  FakeUdp(const FakeUdp&) = delete;
  FakeUdp& operator=(const FakeUdp&) = delete;

  int port() const { return port_; }
  // The answer to every later datagram; no value: no answer at all.
  void reply_with(std::optional<std::string> bytes);
  std::vector<std::string> received() const;
  // True once `n` datagrams have come, false after timeout_s without them.
  bool wait_for(std::size_t n, double timeout_s) const;

 private:
  void run();
  std::unique_ptr<platform::UdpSocket> sock_;
  int port_ = 0;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::optional<std::string> reply_ = std::string("{}");
  std::vector<std::string> got_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace fakes
