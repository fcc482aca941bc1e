#pragma once
// A small WebSocket server with an event loop on a thread of its own.
//
//     ws::Server srv([](std::shared_ptr<ws::Session> s) {        // on the loop thread
//       std::weak_ptr<ws::Session> w = s;                       // no cycle through the handlers
//       s->on_message([w](const ws::Message& m) { if (auto s = w.lock()) s->send_text(m.data); });
//     }, {.thread_name = "echo"});
//     ws::Listening l = srv.listen("127.0.0.1", 0);             // l.port, or l.error
//     ...
//     srv.close_listener();                                     // from any thread
//
// Every event of a session (its messages, then its end) arrives on the loop thread in order, and
// the next message of a session is read only once the previous one's handler has returned.
// Keep-alive: after `ping_interval` without traffic a ping goes out, and the connection is
// dropped when nothing at all arrives for as long again.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/ws_message.h"

namespace ws {

class Session {
 public:
  virtual ~Session() = default;
  // Set these from the session callback; both run on the loop thread. A handler that throws
  // ends its session with close code 1011.
  virtual void on_message(std::function<void(const Message&)> handler) = 0;
  virtual void on_closed(std::function<void(const Closed&)> handler) = 0;
  // From any thread. False when the session is closed or closing; the frame is queued
  // otherwise, after everything sent before it.
  virtual bool send_text(std::string data) = 0;
  virtual bool send_binary(std::string data) = 0;
  // From any thread: sends the close frame once everything queued is written.
  virtual void close(int code = 1000, std::string reason = "") = 0;
  virtual bool is_open() const = 0;
  // "address:port" of the peer.
  virtual const std::string& peer() const = 0;
  // Loop thread: runs for every pong the peer sends.
  virtual void on_pong(std::function<void()> handler) = 0;
  // Loop thread: the largest incoming message from the next read on.
  virtual void set_max_message(std::size_t bytes) = 0;
};

struct ServerOptions {
  std::size_t max_message = 8 * 1024 * 1024;  // bigger incoming messages end the session (1009)
  std::chrono::seconds ping_interval{20};
  std::chrono::seconds handshake_timeout{10};
  std::string thread_name = "ws-server";  // also the tag of the lines it prints
};

struct Listening {
  int port = 0;       // the bound port (the chosen one for port 0)
  std::string error;  // the failure's description ("<kind>: <text>"), empty when listening
  bool ok() const { return error.empty(); }
};

class Server {
 public:
  using SessionHandler = std::function<void(std::shared_ptr<Session>)>;

  // Starts the loop thread; opens nothing yet. `on_session` runs on the loop thread for every
  // connection whose handshake succeeded.
  explicit Server(SessionHandler on_session, ServerOptions options = {});
  // Closes the listening socket and every session and ends the loop thread (waiting a couple of
  // seconds at most for the sessions to wind down).
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds host:port on the loop thread and starts accepting. `host` is an address, or a name
  // that is resolved. Never throws: a failure comes back in `error`. Waits for the loop, so
  // not for the loop thread itself (use listen_async there).
  Listening listen(const std::string& host, int port);
  // The same without waiting: `done` runs on the loop thread.
  void listen_async(const std::string& host, int port, std::function<void(const Listening&)> done);

  // From any thread; returns at once. Stops accepting and closes the listening socket; open
  // sessions stay as they are.
  void close_listener();
  bool listening() const;
  // The listened-on port, 0 before listening.
  int port() const;

  // Runs `fn` on the loop thread, from any thread.
  void post(std::function<void()> fn);
  // Runs `fn` on the loop thread once `delay` has passed; never when the server goes first.
  void post_after(std::chrono::milliseconds delay, std::function<void()> fn);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ws
