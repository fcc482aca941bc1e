#pragma once
// A Tuya plug or bulb on loopback TCP: speaks the local protocol 3.1, 3.3, 3.4 or 3.5 with a key
// of its own, keeps its data points, and can be told to answer wrongly. One connection at a time,
// as the devices themselves; stops when destroyed.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"

namespace fakes {

class LoopbackAcceptor;

class FakeTuya {
 public:
  enum class Answer {
    normal,
    other_key,  // every answer sealed with a key other than its own
    bad_crc,    // the frame's CRC (or HMAC) spoilt
    truncated,  // half a frame, then the connection closed
    silent,     // reads, never answers
    close,      // closes the connection instead of answering
    oversized,  // a frame header announcing more than 64 KiB
    garbage,    // bytes without the frame prefix
    reject,     // a return code that is not 0
    no_retcode, // answers without a return code, as many devices do
    chatty,     // before each answer: a late answer to the last request and a status push
    ack_twice,  // acknowledges a change twice, then closes and answers no connection again
  };

  FakeTuya(std::string version, std::string key, json dps, std::string dev_id = "bf0fake0device0id");
  ~FakeTuya();
  FakeTuya(const FakeTuya&) = delete;
  FakeTuya& operator=(const FakeTuya&) = delete;

  int port() const;
  const std::string& key() const { return key_; }
  void answer(Answer a);
  // The next n requests reset the connection unanswered, whatever the answer mode.
  void drop_next(int n);
  json dps() const;
  // What the device understood, one line each: "DP_QUERY", "CONTROL {"1":true}", ...
  std::vector<std::string> log() const;
  int connections() const;

 private:
  struct Conn;
  void serve(int fd);

  std::string version_, key_, dev_id_;
  mutable std::mutex mu_;
  json dps_;
  Answer answer_ = Answer::normal;
  int drop_ = 0;
  int connections_ = 0;
  bool gone_ = false;  // after ack_twice
  std::vector<std::string> log_;
  std::atomic<bool> stop_{false};
  std::unique_ptr<LoopbackAcceptor> acceptor_;
};

}  // namespace fakes
