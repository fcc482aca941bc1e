#pragma once
// Frames waiting for one Beast WebSocket stream, written one at a time on the stream's loop
// thread (a stream allows one write in flight). Shared by the WebSocket servers of base/ and
// server/; include it only where Beast is already used.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>

#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace ws {

class WriteQueue {
 public:
  // Loop thread. Queues a frame and starts writing when idle. `settled(ec)` runs on the loop once
  // every queued frame has gone (ec clear) or a write failed (ec set; the frames behind it are
  // dropped). It is copied into each write's handler, so it is what keeps the stream's owner alive.
  template <class Stream, class Settled>
  void push(Stream& ws, bool binary, std::string data, Settled settled) {
    frames_.emplace_back(binary, std::move(data));
    if (!writing_) next(ws, std::move(settled));
  }

  bool writing() const { return writing_; }

  // Any thread. Frames leave in the order of these calls, whatever thread makes them: a handler
  // posted from the loop's own thread may run after one posted earlier from another thread, so
  // a post per frame could send a later frame first. True when the caller must post `drain`.
  bool stage(bool binary, std::string data) {
    std::lock_guard<std::mutex> g(staged_mu_);
    staged_.emplace_back(binary, std::move(data));
    return staged_.size() == 1;
  }

  // Loop thread: queues what `stage` holds, in order.
  template <class Stream, class Settled>
  void drain(Stream& ws, Settled settled) {
    std::deque<std::pair<bool, std::string>> batch;
    {
      std::lock_guard<std::mutex> g(staged_mu_);
      batch.swap(staged_);
    }
    for (auto& [binary, data] : batch) push(ws, binary, std::move(data), settled);
  }

  // Drops what waits. The frame being written stays until its write ends: the write reads it.
  void drop() { frames_.erase(writing_ && !frames_.empty() ? frames_.begin() + 1 : frames_.begin(), frames_.end()); }

 private:
  template <class Stream, class Settled>
  void next(Stream& ws, Settled settled) {
    writing_ = true;
    auto& [binary, data] = frames_.front();
    ws.binary(binary);
    ws.async_write(boost::asio::buffer(data),
                   [this, &ws, settled = std::move(settled)](boost::beast::error_code ec, std::size_t) mutable {
                     frames_.pop_front();
                     if (!ec && !frames_.empty()) return next(ws, std::move(settled));
                     writing_ = false;
                     if (ec) frames_.clear();
                     settled(ec);
                   });
  }

  std::deque<std::pair<bool, std::string>> frames_;
  bool writing_ = false;
  std::mutex staged_mu_;
  std::deque<std::pair<bool, std::string>> staged_;
};

}  // namespace ws
