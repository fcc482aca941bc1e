#pragma once
// Serving an App over HTTP/1.1 and WebSocket on one address: a few event-loop threads, each
// owning the connections it was given, that read requests, run the middleware, the checks of
// small bodies, the quick answers and the loop handlers, and write answers; plus a worker pool
// for the pool handlers (a worker also sends its handler's answer, as far as the socket takes it
// at once) that grows as work needs it and shrinks when idle. Every WebSocket session gets a
// thread of its own. A loop and one worker poll only for a moment after their last event, and
// never once the scheduler has had to take their core: an idle server uses no CPU.
//
//     server::Server http(app);
//     http.start({.host = "127.0.0.1", .port = 47861});   // throws when it cannot listen
//     ... http.port(), http.started() ...
//     http.request_exit();   // from any thread, a handler too
//     http.wait();           // joins the loops and the pool
//
// Limits: request headers 16 KiB; a body over its route's limit gets 413 and the connection is
// closed (a refused or unrouted request with a body is closed too, never read); idle
// keep-alive connections are dropped after `idle_timeout`; beyond `max_connections` open at once
// a new connection is closed as soon as it is accepted.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/http.h"

namespace server {

struct ServeOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 0;  // 0: a free port chosen by the system
  unsigned pool_threads = 32;  // the most the pool grows to
  unsigned loop_threads = 0;   // 0: two, or one on a machine of under four cores
  std::chrono::seconds idle_timeout{75};
  // HTTP connections and WebSocket sessions open at once; 0: no bound. Servers of one process
  // share its descriptors, so one that others can flood keeps to a share of them.
  std::size_t max_connections = 0;
  // How long a loop polls after its last event before it sleeps; 0: it sleeps at once.
  std::chrono::microseconds loop_poll{50};
  // How long one worker watches for the next task after its last before it sleeps; 0: never.
  std::chrono::microseconds pool_poll{50};
};

class Server {
 public:
  // The app must outlive the server.
  explicit Server(const App& app);
  ~Server();  // request_exit() and wait()
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and listens, starts the loop and the pool, and returns once the loop serves.
  // Throws std::system_error when the address cannot be bound; std::logic_error when started
  // twice.
  void start(const ServeOptions& options = {});
  // True from the moment the loop serves until it has stopped.
  bool started() const;
  // The port listened on (the chosen one for port 0); 0 before start.
  unsigned short port() const;
  // WebSocket sessions the server still keeps track of (a finished one is let go at once).
  std::size_t websocket_sessions() const;
  // Stops accepting, closes every connection and WebSocket and ends the loop; returns at once.
  void request_exit();
  bool exit_requested() const;
  // Waits for the loop, the pool and the WebSocket handlers (at most a few seconds for those).
  void wait();
  void stop() {
    request_exit();
    wait();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
