#pragma once
// A small blocking WebSocket client (ws:// and wss://) with a time-out on every wait.
//
//     ws::Client c = ws::Client::connect("wss://host/path?q=1", {.headers = {{"Origin", "..."}}});
//     c.send_text("hello");
//     while (auto m = c.read()) use(*m);     // no value once the peer closed; c.closed() says how
//
// wss checks the server's certificate against the trusted roots (SSL_CERT_FILE, else the
// system's) and its host name. Every failure throws ws::ClientError; a refused handshake carries
// the HTTP status and headers of the answer. One Client is used by one thread at a time, until
// start_reader():
//
//     c.start_reader();                       // a thread of its own reads from now on
//     c.send_binary(pcm);                     // from any thread; sent in the order called
//     auto r = c.receive(100ms);              // what the reader queued, or timeout, or closed
//     c.close(1000, "bye");                   // once; later calls do nothing
//
// The reader keeps a read pending at all times, so the peer's pings are answered even while
// nobody takes messages from the queue.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/ws_message.h"

namespace ws {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ClientOptions {
  Headers headers{};                                // added to the upgrade request
  std::chrono::milliseconds connect_timeout{10000};  // name lookup, connect, TLS and upgrade
  std::chrono::milliseconds read_timeout{20000};     // each wait for a message
  std::chrono::milliseconds total_timeout{0};        // the whole life of the connection; 0: none
  std::size_t max_message = 16 * 1024 * 1024;
};

class ClientError : public std::runtime_error {
 public:
  enum Kind { bad_url, connect, tls, refused, timeout, io };
  ClientError(Kind kind, const std::string& message, int status = 0, Headers headers = {})
      : std::runtime_error(message), kind_(kind), status_(status), headers_(std::move(headers)) {}
  Kind kind() const { return kind_; }
  // For `refused`: the HTTP status of the answer to the upgrade request, and its headers.
  int status() const { return status_; }
  const Headers& headers() const { return headers_; }
  std::optional<std::string> header(std::string_view name) const;

 private:
  Kind kind_;
  int status_;
  Headers headers_;
};

// What receive() found.
struct Received {
  enum Kind { message, timeout, closed } kind = timeout;
  Message msg;  // for `message`
};

class Client {
 public:
  static Client connect(const std::string& url, const ClientOptions& options = {});
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();  // drops the connection without waiting for the peer

  void send_text(const std::string& data);
  void send_binary(const std::string& data);
  // The next message; no value when the peer closed the connection (see closed()).
  std::optional<Message> read();
  // Sends a close frame and waits briefly for the peer's. Only the first call does anything.
  void close(int code = 1000, const std::string& reason = "");
  // How the peer closed; meaningful after read() gave no value.
  Closed closed() const;
  // From any thread: drops the connection; a wait under way ends as if the peer went away.
  void interrupt();

  // Hands reading to a thread of the client's own (joined by close() or the destructor). From
  // then on sends may come from any thread, read() and receive() take from its queue.
  void start_reader();
  // The next queued message, waiting at most `wait`; `closed` once the queue is empty and the
  // connection has ended (closed() says how). Only after start_reader().
  Received receive(std::chrono::milliseconds wait);

 private:
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ws
